// CCProgressTimer.cpp: the radial fan and the bar strips, mapped into the
// sprite's quad.
#include "misc_nodes/CCProgressTimer.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstddef>
#include <utility>

#include "base/CCCreateHelpers.h"
#include "base/CCPointExtension.h"
#include "base/ccMacros.h"
#include "platform/CCCommon.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSprite.h"
#include "textures/CCTexture2D.h"

namespace {
// The corners of the unit square clockwise from the top right, two bits each.
const char kProgressTextureCoords = 0x4b;
// The corner count is also the modulus that lets the edge walk in updateRadial wrap from the last
// corner back to the first.
const int kProgressTextureCoordsCount = 4;
}  // namespace

// A fresh object has no sprite, geometry or shader. initWithSprite sets the working defaults, such
// as the midpoint at the centre in place of the (0, 0) given here.
CCProgressTimer::CCProgressTimer()
    : m_eType(kCCProgressTimerTypeRadial),
      m_fPercentage(0.0f),
      m_pSprite(nullptr),
      m_nVertexDataCount(0),
      m_pVertexData(nullptr),
      m_tMidpoint(0, 0),
      m_tBarChangeRate(0, 0),
      m_bReverseDirection(false),
      m_tSpriteColor{255, 255, 255},
      m_bNaNSaid(false) {}

CCProgressTimer::~CCProgressTimer() {
    free(m_pVertexData);
    CC_SAFE_RELEASE(m_pSprite);
}

// The result of initWithSprite decides what the helper does with the new timer, so a failed init
// gives the caller no half-built object.
CCProgressTimer* CCProgressTimer::create(CCSprite* sp) {
    CCProgressTimer* timer = new CCProgressTimer();
    return autoreleasedOrDeleted(timer, timer->initWithSprite(sp));
}

// The percentage starts at 0 with no geometry. As setPercentage skips an equal value,
// setPercentage(0) right after this builds nothing, and the first different value makes the first
// geometry.
bool CCProgressTimer::initWithSprite(CCSprite* sp) {
    if (!CCNodeRGBA::init()) return false;
    m_fPercentage = 0.0f;
    dropVertexData();
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_eType = kCCProgressTimerTypeRadial;
    m_bReverseDirection = false;
    setMidpoint(CCPoint(0.5f, 0.5f));
    setBarChangeRate(CCPoint(1, 1));
    setSprite(sp);
    CCShaderCache* shaders = CCShaderCache::sharedShaderCache();
    setShaderProgram(shaders ? shaders->programForKey(kCCShader_PositionTextureColor) : nullptr);
    return true;
}

// Pointer and count are cleared together: a null array goes with a count of 0. The rebuilds
// allocate when they see null, and draw and updateColor return on it.
void CCProgressTimer::dropVertexData() {
    free(m_pVertexData);
    m_pVertexData = nullptr;
    m_nVertexDataCount = 0;
}

// The comparison uses the value before clamping. At 100, a call with 150 rebuilds again although
// the stored value stays 100, and NaN differs from every number, so it gets past this test each
// time. An equal value does nothing, even if the geometry was dropped in between: after setSprite
// at 40, another setPercentage(40) leaves the timer empty.
void CCProgressTimer::setPercentage(float fPercentage) {
    if (m_fPercentage != fPercentage) {
        // NaN would poison the geometry; it is taken as 0. A progress action
        // may give it every frame: it is said once a timer.
        if (std::isnan(fPercentage) && !m_bNaNSaid) {
            m_bNaNSaid = true;
            CCLogCall("CCProgressTimer::setPercentage: NaN is no percentage; taken as 0");
        }
        m_fPercentage = std::isnan(fPercentage) ? 0.0f : clampf(fPercentage, 0, 100);
        updateProgress();
    }
}

// The timer owns one reference to its sprite. The new one is retained before the old one is
// released, in case the old sprite held the last reference to the new. The old geometry goes
// because its positions and texture coordinates came from the old sprite's quad.
void CCProgressTimer::setSprite(CCSprite* pSprite) {
    if (m_pSprite == pSprite) return;
    CC_SAFE_RETAIN(pSprite);
    CC_SAFE_RELEASE(m_pSprite);
    m_pSprite = pSprite;
    setContentSize(m_pSprite ? m_pSprite->getContentSize() : CCSizeZero);
    if (m_pSprite) m_tSpriteColor = m_pSprite->getColor();
    dropVertexData();
}

// The fan and the bar share one array but order their vertices differently. A fan of four
// vertices, as at 25 percent, would otherwise pass for a bar in draw.
void CCProgressTimer::setType(CCProgressTimerType type) {
    if (type != m_eType) {
        dropVertexData();
        m_eType = type;
    }
}

void CCProgressTimer::setReverseProgress(bool reverse) {
    if (m_bReverseDirection != reverse) {
        m_bReverseDirection = reverse;
        dropVertexData();
    }
}

void CCProgressTimer::setAnchorPoint(const CCPoint& anchorPoint) { CCNodeRGBA::setAnchorPoint(anchorPoint); }

// The colour goes to the sprite first, because updateColor reads it back from the sprite's quad
// into the vertices.
void CCProgressTimer::setColor(const ccColor3B& color) {
    if (m_pSprite) {
        m_pSprite->setColor(color);
        m_tSpriteColor = m_pSprite->getColor();
    }
    updateColor();
}

const ccColor3B& CCProgressTimer::getColor() {
    if (!m_pSprite) return CCNodeRGBA::getColor();
    m_tSpriteColor = m_pSprite->getColor();
    return m_tSpriteColor;
}

GLubyte CCProgressTimer::getOpacity() { return m_pSprite ? m_pSprite->getOpacity() : CCNodeRGBA::getOpacity(); }

void CCProgressTimer::setOpacity(GLubyte opacity) {
    if (m_pSprite) m_pSprite->setOpacity(opacity);
    updateColor();
}

CCPoint CCProgressTimer::getMidpoint() { return m_tMidpoint; }

// A point of (-0.3, 1.4) becomes (0, 1). Existing geometry is left as it is, so the new midpoint
// shows at the next rebuild.
void CCProgressTimer::setMidpoint(CCPoint point) { m_tMidpoint = ccpClamp(point, CCPointZero, CCPoint(1, 1)); }

// The rate is stored even when it is not finite; updateBar checks the box made from it and drops
// the geometry.
void CCProgressTimer::setBarChangeRate(CCPoint rate) {
    m_tBarChangeRate = rate;
    if (!std::isfinite(rate.x) || !std::isfinite(rate.y)) {
        CCLogCallOncePerPlace("CCProgressTimer::setBarChangeRate: (%g, %g) is not a finite rate; the bar draws "
                              "nothing until it has one",
                              static_cast<double>(rate.x), static_cast<double>(rate.y));
    }
}

// Gives corner 0 to 3 in the order the sweep passes them. Clockwise that is (1,1), (1,0), (0,0),
// (0,1). Reversed, the same bits are read from the top down, which gives (0,1), (0,0), (1,0),
// (1,1).
CCPoint CCProgressTimer::boundaryTexCoord(char index) {
    if (index < kProgressTextureCoordsCount) {
        if (m_bReverseDirection) {
            return CCPoint((kProgressTextureCoords >> (7 - (index << 1))) & 1,
                           (kProgressTextureCoords >> (7 - ((index << 1) + 1))) & 1);
        }
        // For index 1, bit 3 of 0x4b is 1 and bit 2 is 0, which gives (1, 0), the bottom right.
        return CCPoint((kProgressTextureCoords >> ((index << 1) + 1)) & 1,
                       (kProgressTextureCoords >> (index << 1)) & 1);
    }
    return CCPointZero;
}

ccTex2F CCProgressTimer::textureCoordFromAlphaPoint(CCPoint alpha) {
    ccTex2F ret = {0.0f, 0.0f};
    if (!m_pSprite) return ret;
    const ccV3F_C4B_T2F_Quad quad = m_pSprite->getQuad();
    const CCPoint min(quad.bl.texCoords.u, quad.bl.texCoords.v);
    const CCPoint max(quad.tr.texCoords.u, quad.tr.texCoords.v);
    // A rotated rectangle stores the texture turned a quarter.
    if (m_pSprite->isTextureRectRotated()) std::swap(alpha.x, alpha.y);
    ret.u = min.x * (1.f - alpha.x) + max.x * alpha.x;
    ret.v = min.y * (1.f - alpha.y) + max.y * alpha.y;
    return ret;
}

// The same mapping for positions, without the swap: only the texture is turned for a rotated
// rectangle, while the quad's positions stay upright.
ccVertex2F CCProgressTimer::vertexFromAlphaPoint(CCPoint alpha) {
    ccVertex2F ret = {0.0f, 0.0f};
    if (!m_pSprite) return ret;
    const ccV3F_C4B_T2F_Quad quad = m_pSprite->getQuad();
    const CCPoint min(quad.bl.vertices.x, quad.bl.vertices.y);
    const CCPoint max(quad.tr.vertices.x, quad.tr.vertices.y);
    ret.x = min.x * (1.f - alpha.x) + max.x * alpha.x;
    ret.y = min.y * (1.f - alpha.y) + max.y * alpha.y;
    return ret;
}

// Spreads the colour of the quad's top left corner over all vertices. Both rebuilds call it after
// allocating, since new vertices are zeroed and would otherwise be fully transparent.
void CCProgressTimer::updateColor() {
    if (!m_pSprite || !m_pVertexData) return;
    const ccColor4B sc = m_pSprite->getQuad().tl.colors;
    for (int i = 0; i < m_nVertexDataCount; ++i) m_pVertexData[i].colors = sc;
}

// Within this class only setPercentage calls this, so a new midpoint, rate or direction reaches
// the geometry when the percentage next changes.
void CCProgressTimer::updateProgress() {
    switch (m_eType) {
        case kCCProgressTimerTypeRadial:
            updateRadial();
            break;
        case kCCProgressTimerTypeBar:
            updateBar();
            break;
    }
}

// Casts a ray from the midpoint at the sweep's angle and finds where it leaves the unit square.
// The fan is then the midpoint, the top point, the corners already passed and the hit, so it has
// index + 3 vertices: 3 at 0 percent, 7 at 100.
void CCProgressTimer::updateRadial() {
    if (!m_pSprite) return;
    const float alpha = m_fPercentage / 100.f;
    const float fullTurn = 2.f * static_cast<float>(M_PI);
    // The rotation runs counterclockwise, so a clockwise sweep uses the rest of the turn: 25
    // percent becomes 1.5π, which points the ray to the right.
    const float angle = fullTurn * (m_bReverseDirection ? alpha : 1.0f - alpha);

    // The sweep's ray from the midpoint, starting at 12 o'clock.
    const CCPoint topMid(m_tMidpoint.x, 1.f);
    const CCPoint percentagePt = ccpRotateByAngle(topMid, m_tMidpoint, angle);

    int index = 0;
    CCPoint hit = CCPointZero;
    // Below about 3e-6 % the clockwise turn 2π(1 - alpha) rounds to the float
    // 2π, which lies past a true full turn: the sweep would stop just left of
    // 12 o'clock and the fan cover the whole sprite. It has not left the top.
    if (alpha == 0.f || (!m_bReverseDirection && angle >= fullTurn)) {
        hit = topMid;
        index = 0;
    } else if (alpha == 1.f) {
        // A full turn brings the ray back to the top, where it looks the same as no turn. Index 4
        // keeps all four corners in the fan.
        hit = topMid;
        index = 4;
    } else {
        float minT = FLT_MAX;
        // Five passes cover four sides because the top is visited as two halves. Pass i joins
        // corner i to the one before it, so a hit on pass i means that i corners have been passed.
        for (int i = 0; i <= kProgressTextureCoordsCount; ++i) {
            const int pIndex = (i + (kProgressTextureCoordsCount - 1)) % kProgressTextureCoordsCount;
            CCPoint edgePtA = boundaryTexCoord(static_cast<char>(i % kProgressTextureCoordsCount));
            CCPoint edgePtB = boundaryTexCoord(static_cast<char>(pIndex));
            // The top edge is split at the midpoint: its halves are the first and
            // the last edge of the sweep.
            if (i == 0) {
                edgePtB = ccpLerp(edgePtA, edgePtB, 1 - m_tMidpoint.x);
            } else if (i == 4) {
                edgePtA = ccpLerp(edgePtA, edgePtB, 1 - m_tMidpoint.x);
            }
            float s = 0, t = 0;
            if (ccpLineIntersect(edgePtA, edgePtB, m_tMidpoint, percentagePt, &s, &t)) {
                // Both halves of the top lie on one line, so the ray meets both at the same t.
                // Only s tells which half was really hit, and so whether the index is 0 or 4.
                if ((i == 0 || i == 4) && !(0.f <= s && s <= 1.f)) continue;
                // A negative t lies behind the midpoint. The smallest remaining t is the side
                // reached first; on a tie the earlier pass keeps the hit.
                if (t >= 0.f && t < minT) {
                    minT = t;
                    index = i;
                }
            }
        }
        if (minT == FLT_MAX) minT = 0;
        // At 25 percent with a centred midpoint the ray runs from (0.5, 0.5) to (1, 0.5) and meets
        // the right side at t = 1. The hit is (1, 0.5), the index 1, and the fan has 4 vertices.
        hit = ccpAdd(m_tMidpoint, ccpMult(ccpSub(percentagePt, m_tMidpoint), minT));
    }

    // The array is reused while the number of corners passed stays the same, so a small step of
    // the percentage usually needs no allocation.
    if (m_nVertexDataCount != index + 3) dropVertexData();
    if (!m_pVertexData) {
        m_nVertexDataCount = index + 3;
        m_pVertexData = static_cast<ccV2F_C4B_T2F*>(calloc(m_nVertexDataCount, sizeof(ccV2F_C4B_T2F)));
        if (!m_pVertexData) {
            m_nVertexDataCount = 0;
            return;
        }
    }
    updateColor();

    // Written on every rebuild, not only when the count changes: the midpoint
    // and setReverseDirection change without dropping the fan, and a fan of the
    // same count would keep the old centre and the other direction's corners.
    m_pVertexData[0].texCoords = textureCoordFromAlphaPoint(m_tMidpoint);
    m_pVertexData[0].vertices = vertexFromAlphaPoint(m_tMidpoint);
    m_pVertexData[1].texCoords = textureCoordFromAlphaPoint(topMid);
    m_pVertexData[1].vertices = vertexFromAlphaPoint(topMid);
    for (int i = 0; i < index; ++i) {
        const CCPoint alphaPoint = boundaryTexCoord(static_cast<char>(i));
        m_pVertexData[i + 2].texCoords = textureCoordFromAlphaPoint(alphaPoint);
        m_pVertexData[i + 2].vertices = vertexFromAlphaPoint(alphaPoint);
    }
    m_pVertexData[m_nVertexDataCount - 1].texCoords = textureCoordFromAlphaPoint(hit);
    m_pVertexData[m_nVertexDataCount - 1].vertices = vertexFromAlphaPoint(hit);
}

// Builds a box around the midpoint, moves it inside the unit square and maps its corners into the
// sprite. A rate of (1, 0) with midpoint (0, 0.5) at 40 percent gives half sizes (0.2, 0.5), so x
// runs from -0.2 to 0.2; the shift makes it 0 to 0.4, a bar growing from the left.
void CCProgressTimer::updateBar() {
    if (!m_pSprite) return;
    const float alpha = m_fPercentage / 100.0f;
    const CCPoint alphaOffset = ccpMult(CCPoint(1.0f * (1.0f - m_tBarChangeRate.x) + alpha * m_tBarChangeRate.x,
                                                1.0f * (1.0f - m_tBarChangeRate.y) + alpha * m_tBarChangeRate.y),
                                        0.5f);
    CCPoint min = ccpSub(m_tMidpoint, alphaOffset);
    CCPoint max = ccpAdd(m_tMidpoint, alphaOffset);

    // A rate that is not a finite number leaves no box: nothing is drawn.
    if (!std::isfinite(min.x) || !std::isfinite(min.y) || !std::isfinite(max.x) || !std::isfinite(max.y)) {
        dropVertexData();
        return;
    }

    // Shift the box back inside the unit square.
    if (min.x < 0.f) {
        max.x += -min.x;
        min.x = 0.f;
    }
    // Both ends move by the same amount, so the box keeps its size. With midpoint x = 1 in the
    // same example, 0.8 to 1.2 becomes 0.6 to 1.
    if (max.x > 1.f) {
        min.x -= max.x - 1.f;
        max.x = 1.f;
    }
    if (min.y < 0.f) {
        max.y += -min.y;
        min.y = 0.f;
    }
    if (max.y > 1.f) {
        min.y -= max.y - 1.f;
        max.y = 1.f;
    }

    // setReverseDirection changes the layout without dropping the old one.
    const int wanted = m_bReverseDirection ? 8 : 4;
    if (m_pVertexData && m_nVertexDataCount != wanted) dropVertexData();

    if (!m_bReverseDirection) {
        if (!m_pVertexData) {
            m_pVertexData = static_cast<ccV2F_C4B_T2F*>(calloc(4, sizeof(ccV2F_C4B_T2F)));
            // The count is still 0 here and is set only once the memory exists, so the two stay in
            // step on failure.
            if (!m_pVertexData) return;
            m_nVertexDataCount = 4;
        }
        // Left top, left bottom, right top, right bottom: the zigzag order a triangle strip needs
        // to fill the rectangle.
        const CCPoint corners[4] = {CCPoint(min.x, max.y), CCPoint(min.x, min.y), CCPoint(max.x, max.y),
                                    CCPoint(max.x, min.y)};
        for (int i = 0; i < 4; ++i) {
            m_pVertexData[i].texCoords = textureCoordFromAlphaPoint(corners[i]);
            m_pVertexData[i].vertices = vertexFromAlphaPoint(corners[i]);
        }
    } else {
        if (!m_pVertexData) {
            m_pVertexData = static_cast<ccV2F_C4B_T2F*>(calloc(8, sizeof(ccV2F_C4B_T2F)));
            if (!m_pVertexData) return;
            m_nVertexDataCount = 8;
        }
        // The sprite's edges, written on every rebuild like the box: the sprite
        // may have taken another frame since the first one.
        const CCPoint outer[4] = {CCPoint(0, 1), CCPoint(0, 0), CCPoint(1, 1), CCPoint(1, 0)};
        // The outer corners take both ends of the array and the box the middle. Vertices 0 to 3
        // then span from the sprite's left edge to the box, and 4 to 7 from the box to the right
        // edge. With rate (1, 0), a centred midpoint and 40 percent, the gap is x 0.3 to 0.7.
        const int at[4] = {0, 1, 6, 7};
        for (int i = 0; i < 4; ++i) {
            m_pVertexData[at[i]].texCoords = textureCoordFromAlphaPoint(outer[i]);
            m_pVertexData[at[i]].vertices = vertexFromAlphaPoint(outer[i]);
        }
        const CCPoint inner[4] = {CCPoint(min.x, max.y), CCPoint(min.x, min.y), CCPoint(max.x, max.y),
                                  CCPoint(max.x, min.y)};
        for (int i = 0; i < 4; ++i) {
            m_pVertexData[i + 2].texCoords = textureCoordFromAlphaPoint(inner[i]);
            m_pVertexData[i + 2].vertices = vertexFromAlphaPoint(inner[i]);
        }
    }
    updateColor();
}

// Draws the array left by the last rebuild. Blend function and texture are read from the sprite on
// each call, so changes to them need no rebuild.
void CCProgressTimer::draw() {
    if (!m_pVertexData || !m_pSprite) return;
    CCGLProgram* program = getShaderProgram();
    if (!program) return;

    ccGLEnable(static_cast<ccGLServerState>(m_eGLServerState));
    program->use();
    program->setUniformsForBuiltins();

    const ccBlendFunc blend = m_pSprite->getBlendFunc();
    ccGLBlendFunc(blend.src, blend.dst);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    CCTexture2D* texture = m_pSprite->getTexture();
    ccGLBindTexture2D(texture ? texture->getName() : 0);

    // Client-side arrays are read only with no buffer and no vertex array object bound.
    ccGLBindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const GLsizei stride = sizeof(ccV2F_C4B_T2F);
    const char* base = reinterpret_cast<const char*>(m_pVertexData);
    // The attribute pointers lead straight into m_pVertexData, which GL reads during the draw
    // calls below, so the array must not be freed or replaced before them.
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV2F_C4B_T2F, vertices));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV2F_C4B_T2F, texCoords));
    // GL_TRUE scales the colour bytes to 0..1, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(ccV2F_C4B_T2F, colors));

    if (m_eType == kCCProgressTimerTypeRadial) {
        glDrawArrays(GL_TRIANGLE_FAN, 0, m_nVertexDataCount);
        CC_INCREMENT_GL_DRAWS(1);
    } else if (m_nVertexDataCount != 8) {
        // The layout the bar was built in: setReverseDirection flips the flag
        // alone, and a bar of four vertices has no second strip to draw.
        glDrawArrays(GL_TRIANGLE_STRIP, 0, m_nVertexDataCount);
        CC_INCREMENT_GL_DRAWS(1);
    } else {
        // Two separate strips leave the box between them empty; a single strip of eight vertices
        // would fill it with the triangles joining vertices 2 to 5.
        glDrawArrays(GL_TRIANGLE_STRIP, 0, m_nVertexDataCount / 2);
        glDrawArrays(GL_TRIANGLE_STRIP, 4, m_nVertexDataCount / 2);
        CC_INCREMENT_GL_DRAWS(2);
    }
}
