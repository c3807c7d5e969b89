// CCMotionStreak.cpp: the point list with fade states and the triangle strip.
#include "misc_nodes/CCMotionStreak.h"

#include <cmath>
#include <cstdlib>

#include "base/CCCreateHelpers.h"
#include "base/CCPointExtension.h"
#include "base/ccMacros.h"
#include "platform/CCCommon.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/CCVertex.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

// Draws a ribbon that follows a moving position and fades out behind it. setPosition only records
// the latest point; update, scheduled by initWithFade, ages the stored points, removes the expired
// ones, appends the recorded point if it lies far enough away and extends the geometry, which draw
// sends as one triangle strip. The arrays run in parallel: point i owns the vertices, colours and
// texture coordinates 2i and 2i + 1, and m_uNuPoints says how many points are live. initWithFade
// has to succeed before the arrays can be used.
CCMotionStreak::CCMotionStreak()
    : m_bFastMode(false),
      m_bStartingPositionInitialized(false),
      m_pTexture(nullptr),
      m_tBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
      m_tPositionR(CCPointZero),
      m_fStroke(0.0f),
      m_fFadeDelta(0.0f),
      m_fMinSeg(0.0f),
      m_uMaxPoints(0),
      m_uNuPoints(0),
      m_uPreviousNuPoints(0),
      m_pPointVertexes(nullptr),
      m_pPointState(nullptr),
      m_pVertices(nullptr),
      m_pColorPointer(nullptr),
      m_pTexCoords(nullptr) {}

CCMotionStreak::~CCMotionStreak() {
    CC_SAFE_RELEASE(m_pTexture);
    // free accepts null, so a streak whose initialisation stopped before or midway through the
    // allocations is destroyed the same way.
    free(m_pPointState);
    free(m_pPointVertexes);
    free(m_pVertices);
    free(m_pColorPointer);
    free(m_pTexCoords);
}

CCMotionStreak* CCMotionStreak::create(float fade, float minSeg, float stroke, const ccColor3B& color,
                                       const char* path) {
    CCMotionStreak* streak = new CCMotionStreak();
    return autoreleasedOrDeleted(streak, streak->initWithFade(fade, minSeg, stroke, color, path));
}

CCMotionStreak* CCMotionStreak::create(float fade, float minSeg, float stroke, const ccColor3B& color,
                                       CCTexture2D* texture) {
    CCMotionStreak* streak = new CCMotionStreak();
    return autoreleasedOrDeleted(streak, streak->initWithFade(fade, minSeg, stroke, color, texture));
}

bool CCMotionStreak::initWithFade(float fade, float minSeg, float stroke, const ccColor3B& color,
                                  const char* path) {
    if (path == nullptr) {
        CCLog("CCMotionStreak: no texture file given");
        return false;
    }
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(path);
    if (texture == nullptr) {
        CCLogCall("CCMotionStreak: the texture %s cannot be loaded", ccTextForLog(path).c_str());
        return false;
    }
    // The remaining checks, on fade, segment and stroke, are made by the texture overload, so both
    // ways of creating a streak obey the same limits.
    return initWithFade(fade, minSeg, stroke, color, texture);
}

bool CCMotionStreak::initWithFade(float fade, float minSeg, float stroke, const ccColor3B& color,
                                  CCTexture2D* texture) {
    // The point arrays are sized from the fade: a fade that is not a positive
    // time would divide by zero or ask for an unbounded allocation.
    if (!(fade > 0.0f && fade <= kCCMotionStreakMaxFade)) {
        CCLogCall("CCMotionStreak: fade %g is not in (0, %g] seconds", static_cast<double>(fade),
              static_cast<double>(kCCMotionStreakMaxFade));
        return false;
    }
    // Points fade by the step times the inverse of the fade: an infinite one
    // makes a step of 0 fade them by NaN.
    if (!std::isfinite(1.0f / fade)) {
        CCLogCall("CCMotionStreak: fade %g seconds is too short to fade by", static_cast<double>(fade));
        return false;
    }
    if (texture == nullptr) {
        CCLogCall("CCMotionStreak: no texture");
        return false;
    }
    if (!std::isfinite(minSeg) || !std::isfinite(stroke)) {
        CCLogCall("CCMotionStreak: the minimum segment and the stroke must be finite");
        return false;
    }
    if (!CCNodeRGBA::init()) return false;

    // The base version is named on purpose: this class's own setPosition would record a starting
    // point and let update begin. The node itself stays at the origin, since the ribbon's points
    // carry the positions.
    CCNode::setPosition(CCPointZero);
    setAnchorPoint(CCPointZero);
    ignoreAnchorPointForPosition(true);
    m_bStartingPositionInitialized = false;
    m_tPositionR = CCPointZero;
    m_bFastMode = true;

    // Exactly -1 asks for a default of a fifth of the stroke: a stroke of 10 gives a minimum
    // segment of 2.
    m_fMinSeg = (minSeg == -1.0f) ? stroke / 5.0f : minSeg;
    // Kept squared, 2 becoming 4, so that update can compare it with squared distances and needs
    // no square root.
    m_fMinSeg *= m_fMinSeg;
    m_fStroke = stroke;
    // A point's state runs from 1 down to 0, and this is its loss per second: a fade of 0.5
    // seconds gives 2.
    m_fFadeDelta = 1.0f / fade;
    // Room for sixty points per second of fade and two more: 0.5 seconds gives 30 + 2 = 32. The
    // count is fixed here, and update appends nothing beyond it.
    m_uMaxPoints = static_cast<unsigned int>(static_cast<int>(fade * 60.0f) + 2);
    m_uNuPoints = 0;
    m_uPreviousNuPoints = 0;

    m_pPointState = static_cast<float*>(malloc(sizeof(float) * m_uMaxPoints));
    m_pPointVertexes = static_cast<CCPoint*>(malloc(sizeof(CCPoint) * m_uMaxPoints));
    // Each point has two vertices, one for each edge of the ribbon, hence the factor 2 here and
    // below. With four colour bytes per vertex a point takes 8 bytes of m_pColorPointer.
    m_pVertices = static_cast<ccVertex2F*>(malloc(sizeof(ccVertex2F) * m_uMaxPoints * 2));
    m_pTexCoords = static_cast<ccTex2F*>(malloc(sizeof(ccTex2F) * m_uMaxPoints * 2));
    m_pColorPointer = static_cast<GLubyte*>(malloc(sizeof(GLubyte) * m_uMaxPoints * 2 * 4));
    // Arrays that were obtained before one failed stay in their fields, and the destructor frees
    // them.
    if (!m_pPointState || !m_pPointVertexes || !m_pVertices || !m_pTexCoords || !m_pColorPointer) {
        CCLog("CCMotionStreak: out of memory for %u points", m_uMaxPoints);
        return false;
    }
    for (unsigned int i = 0; i < m_uMaxPoints; ++i) m_pPointVertexes[i] = CCPointZero;

    m_tBlendFunc.src = GL_SRC_ALPHA;
    m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    CCShaderCache* shaders = CCShaderCache::sharedShaderCache();
    setShaderProgram(shaders ? shaders->programForKey(kCCShader_PositionTextureColor) : nullptr);

    setTexture(texture);
    setColor(color);
    scheduleUpdate();
    return true;
}

// Only records the point; of several calls between two updates the last one counts. A point that
// is not finite is recorded too, and update appends nothing until a finite one replaces it.
void CCMotionStreak::setPosition(const CCPoint& position) {
    m_bStartingPositionInitialized = true;
    m_tPositionR = position;
    if (!std::isfinite(position.x) || !std::isfinite(position.y)) {
        CCLogCallOncePerPlace("CCMotionStreak::setPosition: (%g, %g) is no finite point; the ribbon waits for one",
                              static_cast<double>(position.x), static_cast<double>(position.y));
    }
}

void CCMotionStreak::tintWithColor(ccColor3B colors) {
    setColor(colors);
    if (!m_pColorPointer) return;
    // Recolours the points already laid down, two vertices each. The fourth byte is left alone
    // because it holds the fade that update writes.
    for (unsigned int i = 0; i < m_uNuPoints * 2; ++i) {
        m_pColorPointer[i * 4] = colors.r;
        m_pColorPointer[i * 4 + 1] = colors.g;
        m_pColorPointer[i * 4 + 2] = colors.b;
    }
}

void CCMotionStreak::setTexture(CCTexture2D* texture) {
    if (m_pTexture == texture) return;
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pTexture);
    m_pTexture = texture;
}

// Dropping the count is enough, as the arrays are read only up to it. The recorded position stays,
// so the next update starts a new ribbon there if it is finite.
void CCMotionStreak::reset() { m_uNuPoints = 0; }

void CCMotionStreak::update(float delta) {
    if (!m_bStartingPositionInitialized || !m_pPointState) return;

    // Turns seconds into a share of a point's life: a step of 0.1 with a fade of 2 seconds takes
    // 0.05 from each state.
    delta *= m_fFadeDelta;

    // Fade, dropping the points that are gone and closing the gaps in order.
    unsigned int newIdx = 0;
    unsigned int mov = 0;
    for (unsigned int i = 0; i < m_uNuPoints; ++i) {
        m_pPointState[i] -= delta;
        if (m_pPointState[i] <= 0) {
            // Counts the points dropped so far, which is how far each later survivor moves down:
            // if points 0 and 1 expire, point 2 moves to index 0 and point 3 to index 1.
            ++mov;
            continue;
        }
        // Never above i, so a move overwrites only entries the loop has already handled, and the
        // survivors keep their order from oldest to newest.
        newIdx = i - mov;
        if (mov > 0) {
            m_pPointState[newIdx] = m_pPointState[i];
            m_pPointVertexes[newIdx] = m_pPointVertexes[i];
            // The vertices move along with their point, because fast mode does not build them
            // again.
            m_pVertices[newIdx * 2] = m_pVertices[i * 2];
            m_pVertices[newIdx * 2 + 1] = m_pVertices[i * 2 + 1];
            // Only red, green and blue are copied; the alpha of both vertices is written below
            // from the point's new state.
            for (unsigned int k = 0; k < 3; ++k) {
                m_pColorPointer[newIdx * 8 + k] = m_pColorPointer[i * 8 + k];
                m_pColorPointer[newIdx * 8 + 4 + k] = m_pColorPointer[i * 8 + 4 + k];
            }
        }
        // Both edges get the same alpha, taken from the remaining life: a state of 0.5 gives 127.
        const GLubyte alpha = static_cast<GLubyte>(m_pPointState[newIdx] * 255.0f);
        m_pColorPointer[newIdx * 8 + 3] = alpha;
        m_pColorPointer[newIdx * 8 + 7] = alpha;
    }
    m_uNuPoints -= mov;

    // Append the current position when it moved far enough.
    // A position that is not a finite number becomes no point: the segments on
    // both sides of it would be NaN.
    bool appendNewPoint = std::isfinite(m_tPositionR.x) && std::isfinite(m_tPositionR.y);
    // When the arrays are full nothing is appended until a point expires; this bound keeps the
    // writes below inside the allocations.
    if (!appendNewPoint || m_uNuPoints >= m_uMaxPoints) {
        appendNewPoint = false;
    } else if (m_uNuPoints > 0) {
        // Too close to the newest point: the segment would be shorter than the minimum.
        const bool a1 = ccpDistanceSQ(m_pPointVertexes[m_uNuPoints - 1], m_tPositionR) < m_fMinSeg;
        // The point before the newest is tested too, which catches a path that doubles back. The
        // doubled square is about 1.41 times the distance: with a minimum of 2 the limits are 4
        // and 8. With a single point there is no such neighbour.
        const bool a2 = (m_uNuPoints == 1)
                            ? false
                            : (ccpDistanceSQ(m_pPointVertexes[m_uNuPoints - 2], m_tPositionR) < (m_fMinSeg * 2.0f));
        if (a1 || a2) appendNewPoint = false;
    }

    if (appendNewPoint) {
        m_pPointVertexes[m_uNuPoints] = m_tPositionR;
        // A new point starts with its full life; the fade loop has already run, so it loses
        // nothing in this step.
        m_pPointState[m_uNuPoints] = 1.0f;

        const unsigned int offset = m_uNuPoints * 8;
        const ccColor3B& color = getDisplayedColor();
        m_pColorPointer[offset] = color.r;
        m_pColorPointer[offset + 1] = color.g;
        m_pColorPointer[offset + 2] = color.b;
        m_pColorPointer[offset + 3] = 255;
        m_pColorPointer[offset + 4] = color.r;
        m_pColorPointer[offset + 5] = color.g;
        m_pColorPointer[offset + 6] = color.b;
        m_pColorPointer[offset + 7] = 255;

        // Only the new segment's vertices are built.
        if (m_uNuPoints > 0 && m_bFastMode) {
            if (m_uNuPoints > 1) {
                // m_uNuPoints is still the old count and so the index of the new point: building
                // starts there and covers that one point.
                ccVertexLineToPolygon(m_pPointVertexes, m_fStroke, m_pVertices, m_uNuPoints, 1);
            } else {
                // The second point completes the first segment. A lone point has no direction to
                // spread its edges across, so its vertices were not built when it was added and
                // both points are done now.
                ccVertexLineToPolygon(m_pPointVertexes, m_fStroke, m_pVertices, 0, 2);
            }
        }
        // Raised last, because the writes above use the old count as the new point's index.
        ++m_uNuPoints;
    }

    // Outside fast mode the whole strip is built again on every update, from the points left after
    // fading and appending.
    if (!m_bFastMode) ccVertexLineToPolygon(m_pPointVertexes, m_fStroke, m_pVertices, 0, m_uNuPoints);

    // Texture coordinates run along the ribbon.
    if (m_uNuPoints && m_uPreviousNuPoints != m_uNuPoints) {
        // The coordinates depend only on the number of points, so they are rewritten only when it
        // changes. Four points get 0, 0.25, 0.5 and 0.75 along the ribbon.
        const float texDelta = 1.0f / static_cast<float>(m_uNuPoints);
        for (unsigned int i = 0; i < m_uNuPoints; ++i) {
            m_pTexCoords[i * 2] = tex2(0, texDelta * static_cast<float>(i));
            m_pTexCoords[i * 2 + 1] = tex2(1, texDelta * static_cast<float>(i));
        }
        m_uPreviousNuPoints = m_uNuPoints;
    }
}

void CCMotionStreak::draw() {
    // A strip needs at least two points, and in fast mode a first point has no vertices yet.
    if (m_uNuPoints <= 1 || !m_pTexture) return;
    CCGLProgram* program = getShaderProgram();
    if (!program) return;

    ccGLEnable(static_cast<ccGLServerState>(m_eGLServerState));
    program->use();
    program->setUniformsForBuiltins();
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    ccGLBindTexture2D(m_pTexture->getName());

    // Client-side arrays are read only with no buffer and no vertex array object bound.
    ccGLBindVAO(0);
    // With a buffer bound, OpenGL would take the pointers below as offsets into that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, m_pVertices);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, m_pTexCoords);
    // GL_TRUE makes OpenGL scale the colour bytes from 0 to 255 into 0 to 1.
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, m_pColorPointer);
    // The count is in vertices, two per point: 4 points give 8 vertices and 6 triangles.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(m_uNuPoints * 2));
    CC_INCREMENT_GL_DRAWS(1);
}

void CCMotionStreak::setBlendFunc(ccBlendFunc blendFunc) {
    // The blend function changes only when the pair is accepted; otherwise the previous one stays
    // in use.
    if (ccGLBlendFuncAccepted("CCMotionStreak::setBlendFunc", blendFunc.src, blendFunc.dst)) m_tBlendFunc = blendFunc;
}
