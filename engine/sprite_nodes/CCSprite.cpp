// CCSprite.cpp: the textured quad node in its self-rendered and batched modes.
#include "sprite_nodes/CCSprite.h"

#include <cstring>
#include <typeinfo>

#include "base/CCArray.h"
#include "base/CCCreateHelpers.h"
#include "director/CCDirector.h"
#include "effects/CCGrid.h"
#include "platform/CCCommon.h"
#include "platform/CCImage.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "shaders/ccQuadQueue.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCAnimationCache.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "sprite_nodes/SpriteSupport.h"
#include "support/ccLogOnce.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

namespace {

// The name under which the texture cache keeps the shared white texture; the lookup and the
// insertion below must use the same one.
const char* const kWhiteTextureKey = "cc_2x2_white_image";

// Finds the white texture in the texture cache or builds it there on demand, so all sprites
// without a picture share one texture. The result is borrowed, and null when the image cannot be
// made.
CCTexture2D* whiteTexture() {
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    CCTexture2D* texture = cache->textureForKey(kWhiteTextureKey);
    if (texture == nullptr) {
        // Two by two pixels of four bytes each make 16 bytes; setting every byte to 0xFF gives
        // opaque white.
        unsigned char pixels[16];
        std::memset(pixels, 0xFF, sizeof(pixels));
        CCImage* image = new CCImage();
        if (image->initWithImageData(pixels, sizeof(pixels), CCImage::kFmtRawData, 2, 2, 8)) {
            texture = cache->addUIImage(image, kWhiteTextureKey);
        }
        image->release();
    }
    return texture;
}

}  // namespace

// Leaves the sprite without texture and shader program, a state in which draw does nothing. One of
// the init methods has to run before the sprite can show anything.
CCSprite::CCSprite()
    : m_pobTextureAtlas(nullptr),
      m_uAtlasIndex(CCSpriteIndexNotInitialized),
      m_pobBatchNode(nullptr),
      m_bDirty(false),
      m_bRecursiveDirty(false),
      m_bHasChildren(false),
      m_bShouldBeHidden(false),
      m_transformToBatch(CCAffineTransformMakeIdentity()),
      m_sBlendFunc{CC_BLEND_SRC, CC_BLEND_DST},
      m_pobTexture(nullptr),
      m_obRect(0, 0, 0, 0),
      m_bRectRotated(false),
      m_obOffsetPosition(0, 0),
      m_obUnflippedOffsetPositionFromCenter(0, 0),
      m_sQuad(),
      m_bQuadInOwnSpace(true),
      m_bOpacityModifyRGB(true),
      m_bFlipX(false),
      m_bFlipY(false) {}

// Only the texture is owned. The batch node and its atlas are plain pointers that setBatchNode
// stores without retaining, so they are not released here.
CCSprite::~CCSprite() { CC_SAFE_RELEASE(m_pobTexture); }

CCSprite* CCSprite::create() {
    CCSprite* sprite = new CCSprite();
    return autoreleasedOrDeleted(sprite, sprite->init());
}

CCSprite* CCSprite::create(const char* pszFileName) {
    CCSprite* sprite = new CCSprite();
    return autoreleasedOrDeleted(sprite, sprite->initWithFile(pszFileName));
}

CCSprite* CCSprite::create(const char* pszFileName, const CCRect& rect) {
    CCSprite* sprite = new CCSprite();
    return autoreleasedOrDeleted(sprite, sprite->initWithFile(pszFileName, rect));
}

CCSprite* CCSprite::createWithTexture(CCTexture2D* pTexture) {
    CCSprite* sprite = new CCSprite();
    return autoreleasedOrDeleted(sprite, sprite->initWithTexture(pTexture));
}

CCSprite* CCSprite::createWithTexture(CCTexture2D* pTexture, const CCRect& rect) {
    CCSprite* sprite = new CCSprite();
    return autoreleasedOrDeleted(sprite, sprite->initWithTexture(pTexture, rect));
}

CCSprite* CCSprite::createWithSpriteFrame(CCSpriteFrame* pSpriteFrame) {
    if (pSpriteFrame == nullptr) return nullptr;
    CCSprite* sprite = new CCSprite();
    return autoreleasedOrDeleted(sprite, sprite->initWithSpriteFrame(pSpriteFrame));
}

CCSprite* CCSprite::createWithSpriteFrameName(const char* pszSpriteFrameName) {
    CCSpriteFrame* frame =
        CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(pszSpriteFrameName);
    if (frame == nullptr) {
        CCLogCall("CCSprite: no sprite frame named %s",
              pszSpriteFrameName != nullptr ? ccTextForLog(pszSpriteFrameName).c_str() : "(null)");
        return nullptr;
    }
    return createWithSpriteFrame(frame);
}

// Makes a sprite of zero size with the white texture, which setTexture puts in place of null.
// Giving it a rectangle with setTextureRect then shows a plain area in the sprite's colour.
bool CCSprite::init() { return initWithTexture(nullptr, CCRect(0, 0, 0, 0)); }

bool CCSprite::initWithTexture(CCTexture2D* pTexture) {
    // A null texture takes the white texture's (empty) rectangle.
    CCRect rect(0, 0, 0, 0);
    if (pTexture != nullptr) {
        const CCSize size = pTexture->getContentSize();
        rect.size = size;
    }
    return initWithTexture(pTexture, rect);
}

bool CCSprite::initWithTexture(CCTexture2D* pTexture, const CCRect& rect) {
    return initWithTexture(pTexture, rect, false);
}

// The initialiser that the other init methods end in. It detaches the sprite from its batch node
// for the duration, sets the defaults, takes the texture, attaches the batch node again and
// computes the quad last. The order matters, because setTexture, setTextureCoords and
// setTextureRect act differently depending on whether a batch node is set.
bool CCSprite::initWithTexture(CCTexture2D* pTexture, const CCRect& rect, bool rotated) {
    if (!CCNodeRGBA::init()) return false;
    // A sprite initialised again inside a batch node keeps its slot there: the
    // batch node still counts it among its sprites and draws that slot, which
    // gets the new look.
    CCSpriteBatchNode* batch = m_pobBatchNode;
    const unsigned int atlasIndex = m_uAtlasIndex;
    // With the pointer still set, setTexture would return without storing pTexture, and
    // setAnchorPoint would mark the sprite and its children dirty halfway through.
    m_pobBatchNode = nullptr;
    m_bRecursiveDirty = false;
    setDirty(false);

    m_bOpacityModifyRGB = true;
    m_sBlendFunc.src = CC_BLEND_SRC;
    m_sBlendFunc.dst = CC_BLEND_DST;
    m_bFlipX = m_bFlipY = false;

    setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_obOffsetPosition = CCPoint(0, 0);
    // None on a new sprite; one initialised again keeps its children.
    m_bHasChildren = m_pChildren != nullptr && m_pChildren->count() > 0;

    // The zeroed corners are filled in by setTextureRect below. The colours are set to white here
    // because nothing else in this method is certain to write them.
    std::memset(&m_sQuad, 0, sizeof(m_sQuad));
    const ccColor4B white = {255, 255, 255, 255};
    m_sQuad.bl.colors = white;
    m_sQuad.br.colors = white;
    m_sQuad.tl.colors = white;
    m_sQuad.tr.colors = white;

    CCShaderCache* shaders = CCShaderCache::sharedShaderCache();
    // Without a shader cache the program stays null, and draw then returns before touching GL.
    setShaderProgram(shaders != nullptr ? shaders->programForKey(kCCShader_PositionTextureColor)
                                        : nullptr);

    // Has to precede setTextureRect, which divides by the pixel size of the texture to get its
    // coordinates.
    setTexture(pTexture);
    if (batch != nullptr) {
        // Attached again after setTexture but before setTextureRect, so that the coordinates are
        // computed for the atlas texture and the sprite is marked dirty instead of getting corners
        // in its own space.
        setBatchNode(batch);
        m_uAtlasIndex = atlasIndex;
    }
    setTextureRect(rect, rotated, rect.size);
    // Clears the slot index and the atlas pointer and computes the corners in the sprite's own
    // space.
    if (batch == nullptr) setBatchNode(nullptr);
    return true;
}

// initWithTexture gets only the texture and the rectangle; setDisplayFrame then adds what it
// lacks, namely the trim offset, the rotation and the untrimmed size.
bool CCSprite::initWithSpriteFrame(CCSpriteFrame* pSpriteFrame) {
    if (pSpriteFrame == nullptr) return false;
    const bool ok = initWithTexture(pSpriteFrame->getTexture(), pSpriteFrame->getRect());
    setDisplayFrame(pSpriteFrame);
    return ok;
}

bool CCSprite::initWithSpriteFrameName(const char* pszSpriteFrameName) {
    CCSpriteFrame* frame =
        CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(pszSpriteFrameName);
    if (frame == nullptr) {
        CCLog("CCSprite: no sprite frame named %s",
              pszSpriteFrameName != nullptr ? ccTextForLog(pszSpriteFrameName).c_str() : "(null)");
        return false;
    }
    return initWithSpriteFrame(frame);
}

bool CCSprite::initWithFile(const char* pszFilename) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(pszFilename);
    // On failure the sprite has not been initialised at all, so the caller should not use it.
    if (texture == nullptr) return false;
    CCRect rect(0, 0, 0, 0);
    rect.size = texture->getContentSize();
    return initWithTexture(texture, rect);
}

bool CCSprite::initWithFile(const char* pszFilename, const CCRect& rect) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(pszFilename);
    if (texture == nullptr) return false;
    return initWithTexture(texture, rect);
}

void CCSprite::setTextureRect(const CCRect& rect) { setTextureRect(rect, false, rect.size); }

// Sets which part of the texture is shown and where it lies in the content area. rect is the
// trimmed picture in points, with width and height as they appear on screen even when it is stored
// rotated; untrimmedSize becomes the content size. The content size and m_obRect have to be set
// first, as the offset below is computed from both.
void CCSprite::setTextureRect(const CCRect& rect, bool rotated, const CCSize& untrimmedSize) {
    m_bRectRotated = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    CCPoint relativeOffset = m_obUnflippedOffsetPositionFromCenter;
    if (m_bFlipX) relativeOffset.x = -relativeOffset.x;
    if (m_bFlipY) relativeOffset.y = -relativeOffset.y;
    // Centres the trimmed picture in the content area and shifts it by the trim offset. With a
    // content size of 100 x 80, a rectangle of 60 x 40 and an offset of (5, -10), this gives x = 5
    // + 20 = 25 and y = -10 + 20 = 10. Flipped horizontally, x becomes -5 + 20 = 15.
    m_obOffsetPosition.x = relativeOffset.x + (m_obContentSize.width - m_obRect.size.width) / 2;
    m_obOffsetPosition.y = relativeOffset.y + (m_obContentSize.height - m_obRect.size.height) / 2;

    if (m_pobBatchNode != nullptr) {
        // A new size has marked the children too (setContentSize).
        setDirty(true);
    } else {
        // A batched sprite gets its corners later from updateTransform, in the space of the batch
        // node. A sprite drawn on its own needs them now, in its own space.
        setLocalCorners();
    }
}

// Puts the quad's corners at the offset position, untransformed and with z 0. An offset of (25,
// 10) and a rectangle of 60 x 40 span (25, 10) to (85, 50). The flag set at the end tells visit
// that the corners still need the node's transform, which its short path relies on.
void CCSprite::setLocalCorners() {
    const float x1 = m_obOffsetPosition.x;
    const float y1 = m_obOffsetPosition.y;
    const float x2 = x1 + m_obRect.size.width;
    const float y2 = y1 + m_obRect.size.height;
    m_sQuad.bl.vertices = vertex3(x1, y1, 0);
    m_sQuad.br.vertices = vertex3(x2, y1, 0);
    m_sQuad.tl.vertices = vertex3(x1, y2, 0);
    m_sQuad.tr.vertices = vertex3(x2, y2, 0);
    m_bQuadInOwnSpace = true;
}

void CCSprite::setVertexRect(const CCRect& rect) { m_obRect = rect; }

// Turns a rectangle in points into texture coordinates between 0 and 1. With a content scale of 2,
// (10, 20, 30, 40) becomes (20, 40, 60, 80) in pixels; in a texture of 400 x 200 pixels that is
// left 0.05, right 0.2, top 0.2 and bottom 0.6. rect is taken by value because it is scaled in
// place.
void CCSprite::setTextureCoords(CCRect rect) {
    const float factor = directorContentScale();
    rect = CCRect(rect.origin.x * factor, rect.origin.y * factor, rect.size.width * factor,
                  rect.size.height * factor);

    // In a batch node the atlas texture is the one drawn, so its size counts and not that of the
    // sprite's own texture.
    CCTexture2D* texture =
        m_pobBatchNode != nullptr && m_pobTextureAtlas != nullptr ? m_pobTextureAtlas->getTexture()
                                                                 : m_pobTexture;
    if (texture == nullptr) return;
    const float atlasWidth = static_cast<float>(texture->getPixelsWide());
    const float atlasHeight = static_cast<float>(texture->getPixelsHigh());
    // Avoids a division by zero; the coordinates keep their earlier values.
    if (atlasWidth == 0 || atlasHeight == 0) return;

    float left, right, top, bottom;
    // A rotated picture lies turned by 90 degrees in the texture, so its height runs along the
    // texture's width and its width along the height. A rectangle of 30 x 10 at the origin of a
    // 100 x 100 texture, at scale 1, covers 0.1 across and 0.3 down.
    if (m_bRectRotated) {
        left = rect.origin.x / atlasWidth;
        right = (rect.origin.x + rect.size.height) / atlasWidth;
        top = rect.origin.y / atlasHeight;
        bottom = (rect.origin.y + rect.size.width) / atlasHeight;
        // Because of the turn, a horizontal flip on screen exchanges top and bottom in the
        // texture, and a vertical flip exchanges left and right.
        if (m_bFlipX) CC_SWAP(top, bottom, float);
        if (m_bFlipY) CC_SWAP(left, right, float);
        m_sQuad.bl.texCoords = tex2(left, top);
        m_sQuad.br.texCoords = tex2(left, bottom);
        m_sQuad.tl.texCoords = tex2(right, top);
        m_sQuad.tr.texCoords = tex2(right, bottom);
    } else {
        left = rect.origin.x / atlasWidth;
        right = (rect.origin.x + rect.size.width) / atlasWidth;
        top = rect.origin.y / atlasHeight;
        bottom = (rect.origin.y + rect.size.height) / atlasHeight;
        if (m_bFlipX) CC_SWAP(left, right, float);
        if (m_bFlipY) CC_SWAP(top, bottom, float);
        // The bottom corners take the larger vertical coordinate, since rectangles count downwards
        // from the top of the picture while the node's y axis points up.
        m_sQuad.bl.texCoords = tex2(left, bottom);
        m_sQuad.br.texCoords = tex2(right, bottom);
        m_sQuad.tl.texCoords = tex2(left, top);
        m_sQuad.tr.texCoords = tex2(right, top);
    }
}

// Recomputes a dirty batched sprite's quad in the space of the batch node and writes it to the
// atlas. The base call at the end passes the update on to the children, so it has to come after
// this sprite's own work: a child reads m_transformToBatch and m_bShouldBeHidden of its parent.
void CCSprite::updateTransform() {
    if (isDirty()) {
        // The corners now include the transform, so visit may not apply it again; setLocalCorners
        // sets the flag back.
        m_bQuadInOwnSpace = false;
        CCSprite* parentSprite =
            m_pParent != nullptr && m_pParent != static_cast<CCNode*>(m_pobBatchNode)
                ? dynamic_cast<CCSprite*>(m_pParent)
                : nullptr;
        if (!m_bVisible || (parentSprite != nullptr && parentSprite->m_bShouldBeHidden)) {
            // A hidden sprite keeps its slot in the atlas, so its quad is collapsed to a single
            // point, which covers no pixels. The flag set below makes the children collapse in the
            // same way, whatever their own visibility.
            m_sQuad.br.vertices = m_sQuad.tl.vertices = m_sQuad.tr.vertices =
                m_sQuad.bl.vertices = vertex3(0, 0, 0);
            m_bShouldBeHidden = true;
        } else {
            m_bShouldBeHidden = false;
            if (parentSprite == nullptr) {
                m_transformToBatch = nodeToParentTransform();
            } else {
                // The sprite's own transform is applied first and its parent's result second. The
                // parent's matrix already contains all sprites above it, so a single step is
                // enough.
                m_transformToBatch =
                    CCAffineTransformConcat(nodeToParentTransform(), parentSprite->m_transformToBatch);
            }
            const CCAffineTransform& t = m_transformToBatch;
            const float x1 = m_obOffsetPosition.x;
            const float y1 = m_obOffsetPosition.y;
            const float x2 = x1 + m_obRect.size.width;
            const float y2 = y1 + m_obRect.size.height;
            // Maps a point of the sprite into the batch node's space. With a scale of 2 and a
            // translation of (100, 50), the corner (25, 10) lands at (2 * 25 + 100, 2 * 10 + 50) =
            // (150, 70). The z value is the sprite's vertex z, unaffected by the matrix.
            auto map = [&t, this](float px, float py) {
                return vertex3(t.a * px + t.c * py + t.tx, t.b * px + t.d * py + t.ty,
                               m_fVertexZ);
            };
            m_sQuad.bl.vertices = map(x1, y1);
            m_sQuad.br.vertices = map(x2, y1);
            m_sQuad.tl.vertices = map(x1, y2);
            m_sQuad.tr.vertices = map(x2, y2);
        }
        if (m_pobTextureAtlas != nullptr) m_pobTextureAtlas->updateQuad(&m_sQuad, m_uAtlasIndex);
        // Cleared only now that the atlas has the new corners. From here on markBatchedDirty
        // reacts to the next change again.
        m_bRecursiveDirty = false;
        setDirty(false);
    }
    CCNode::updateTransform();
}

void CCSprite::visit() {
    if (!m_bVisible) return;
    // A subclass may draw or transform otherwise, and whatever a child, a grid or a
    // camera needs is set up on the stack. Outside any visit the queue draws the
    // quad at once, as the end of this visit would.
    if (m_pobBatchNode == nullptr && m_bQuadInOwnSpace && m_pobTexture != nullptr && m_pCamera == nullptr &&
        (m_pChildren == nullptr || m_pChildren->data->num == 0) && (m_pGrid == nullptr || !m_pGrid->isActive()) &&
        typeid(*this) == typeid(CCSprite)) {
        const CCAffineTransform nodeToParent = nodeToParentTransform();
        // The queue is given the untransformed quad together with the matrix, so no matrix has to
        // be pushed on the stack. When it declines, the full visit below draws the sprite.
        if (ccQuadQueueAddRect(m_pShaderProgram, m_pobTexture->getName(), m_sBlendFunc, m_sQuad, nodeToParent,
                               m_fVertexZ)) {
            // Siblings added from now on sort after this one among equal z.
            m_uOrderOfArrival = 0;
            return;
        }
    }
    CCNode::visit();
}

void CCSprite::draw() {
    CCGLProgram* program = getShaderProgram();
    // A missing program or texture means there is nothing to draw; this must come before either
    // pointer is used below.
    if (program == nullptr || m_pobTexture == nullptr) return;
    // Sprites of one texture, program and blend that follow each other share a draw call.
    if (ccQuadQueueAdd(program, m_pobTexture->getName(), m_sBlendFunc, m_sQuad)) return;
    ccGLEnable(static_cast<ccGLServerState>(m_eGLServerState));
    program->use();
    program->setUniformsForBuiltins();

    ccGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
    ccGLBindTexture2D(m_pobTexture->getName());
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);

    const GLsizei stride = sizeof(ccV3F_C4B_T2F);
    // With no buffer bound, the attribute pointers below are read as addresses in client memory,
    // which is where m_sQuad lives. A buffer left bound by other code would turn them into
    // offsets.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // All three attributes start at the top left corner, so it has to be the first in memory; the
    // stride then steps through the four corners as one triangle strip.
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          &m_sQuad.tl.vertices);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          &m_sQuad.tl.texCoords);
    // GL_TRUE normalises the bytes, so that 255 reaches the shader as 1.0.
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          &m_sQuad.tl.colors);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    CC_INCREMENT_GL_DRAWS(1);
    CC_INCREMENT_GL_QUADS(1);
}

void CCSprite::addChild(CCNode* pChild) { CCNode::addChild(pChild); }

void CCSprite::addChild(CCNode* pChild, int zOrder) { CCNode::addChild(pChild, zOrder); }

// In a batch node the child shares the parent's draw call, so it has to fit the batch in every
// respect. All refusals come before appendChild, because from there on the batch node has taken
// the child in. Without a batch node any node is accepted.
void CCSprite::addChild(CCNode* pChild, int zOrder, int tag) {
    if (pChild == nullptr) return;
    if (m_pobBatchNode != nullptr) {
        CCSprite* childSprite = dynamic_cast<CCSprite*>(pChild);
        CCTexture2D* batchTexture =
            m_pobTextureAtlas != nullptr ? m_pobTextureAtlas->getTexture() : nullptr;
        // Textures are compared by GL name and not by pointer, so two objects for the same GL
        // texture match.
        if (childSprite == nullptr || childSprite->getTexture() == nullptr ||
            batchTexture == nullptr ||
            childSprite->getTexture()->getName() != batchTexture->getName()) {
            CCLogCall("CCSprite: a batched sprite only takes sprites of its batch node's texture");
            return;
        }
        if (!CCSpriteBatchNode::holdsOnlySprites(childSprite)) {
            CCLogCall("CCSprite: a batched sprite takes no sprite with nodes other than sprites below it");
            return;
        }
        // The node would refuse it as a child, after its quad was taken.
        if (childSprite->getParent() != nullptr || childSprite->getBatchNode() != nullptr) {
            CCLogCall("CCSprite: a batched sprite takes no sprite that has a parent or a batch node already");
            return;
        }
        if (!m_pobBatchNode->takesNestedSprites()) {
            CCLogCall("CCSprite: a tile of a tile layer takes no children");
            return;
        }
        m_pobBatchNode->appendChild(childSprite);
        // The new child's place among its siblings depends on zOrder, so the sprites on the way up
        // to the batch node are flagged for sorting.
        if (!m_bReorderChildDirty) setReorderChildDirtyRecursively();
    }
    // Set first: the child's enter handler may take this sprite off the stage,
    // dropping its last owner.
    m_bHasChildren = true;
    CCNode::addChild(pChild, zOrder, tag);
}

// Does nothing when the z order stays the same. In a batch node the order of the quads has to
// change too, so the batch node is told; while this sprite is already flagged, a further change
// needs no second notice.
void CCSprite::reorderChild(CCNode* pChild, int zOrder) {
    if (pChild == nullptr || zOrder == pChild->getZOrder()) return;
    if (m_pobBatchNode != nullptr && !m_bReorderChildDirty) {
        setReorderChildDirtyRecursively();
        m_pobBatchNode->reorderBatch(true);
    }
    CCNode::reorderChild(pChild, zOrder);
}

void CCSprite::removeChild(CCNode* pChild, bool bCleanup) {
    // Only a child of this sprite leaves; another node's sprite keeps its quad.
    if (pChild == nullptr || pChild->getParent() != this) return;
    // The quad is taken out first, because the base class may drop the last reference to the
    // child, which must not be touched after that.
    if (m_pobBatchNode != nullptr) {
        CCSprite* childSprite = dynamic_cast<CCSprite*>(pChild);
        if (childSprite != nullptr) m_pobBatchNode->removeSpriteFromAtlas(childSprite);
    }
    CCNode::removeChild(pChild, bCleanup);
}

void CCSprite::removeAllChildrenWithCleanup(bool bCleanup) {
    if (m_pobBatchNode != nullptr && m_pChildren != nullptr) {
        CCObject* object = nullptr;
        // Children leave the atlas while the array still holds them; the base call below empties
        // it.
        CCARRAY_FOREACH(m_pChildren, object) {
            CCSprite* child = dynamic_cast<CCSprite*>(object);
            if (child != nullptr) m_pobBatchNode->removeSpriteFromAtlas(child);
        }
    }
    // Before the children's handlers run: one of them may add a child again.
    m_bHasChildren = false;
    CCNode::removeAllChildrenWithCleanup(bCleanup);
}

void CCSprite::sortAllChildren() {
    // Read before the base class sorts, since that may clear the flag; the decision to go on to
    // the children depends on the state before.
    const bool wasDirty = m_bReorderChildDirty;
    CCNode::sortAllChildren();
    if (wasDirty && m_pobBatchNode != nullptr && m_pChildren != nullptr) {
        CCObject* object = nullptr;
        // Children are visited after their order is settled. A child sprite that is not flagged
        // stops the descent at itself.
        CCARRAY_FOREACH(m_pChildren, object) { static_cast<CCNode*>(object)->sortAllChildren(); }
    }
    m_bReorderChildDirty = false;
}

// Flags this sprite and the sprites above it, up to the batch node. sortAllChildren goes down only
// through flagged sprites, so an unflagged one in between would hide the change below it. The
// first line ends the climb where the flag is already set.
void CCSprite::setReorderChildDirtyRecursively() {
    if (m_bReorderChildDirty) return;
    m_bReorderChildDirty = true;
    CCNode* node = m_pParent;
    while (node != nullptr && node != static_cast<CCNode*>(m_pobBatchNode)) {
        CCSprite* sprite = dynamic_cast<CCSprite*>(node);
        if (sprite == nullptr) break;
        sprite->setReorderChildDirtyRecursively();
        node = node->getParent();
    }
}

// Marks the sprite and the sprites below it for updateTransform. The children are included because
// their corners are computed from their parent's matrix and go stale when it changes.
void CCSprite::setDirtyRecursively(bool bValue) {
    m_bRecursiveDirty = bValue;
    setDirty(bValue);
    if (m_bHasChildren && m_pChildren != nullptr) {
        CCObject* object = nullptr;
        CCARRAY_FOREACH(m_pChildren, object) {
            CCSprite* child = dynamic_cast<CCSprite*>(object);
            if (child != nullptr) child->setDirtyRecursively(true);
        }
    }
}

// Called after changes that move a sprite. Outside a batch node it does nothing, as visit reads
// the node's current transform then. m_bRecursiveDirty keeps repeated changes cheap: after
// setPosition has walked the children, a setRotation before the next updateTransform returns at
// once.
void CCSprite::markBatchedDirty() {
    if (m_pobBatchNode != nullptr && !m_bRecursiveDirty) {
        m_bRecursiveDirty = true;
        setDirty(true);
        if (m_bHasChildren) setDirtyRecursively(true);
    }
}

// Like the transform setters that follow, it lets the node store the value first and then marks
// the quad, whose corners in the atlas would otherwise stay at the old place.
void CCSprite::setPosition(const CCPoint& pos) {
    CCNode::setPosition(pos);
    markBatchedDirty();
}

void CCSprite::setRotation(float fRotation) {
    CCNode::setRotation(fRotation);
    markBatchedDirty();
}

void CCSprite::setRotationX(float fRotationX) {
    CCNode::setRotationX(fRotationX);
    markBatchedDirty();
}

void CCSprite::setRotationY(float fRotationY) {
    CCNode::setRotationY(fRotationY);
    markBatchedDirty();
}

void CCSprite::setSkewX(float sx) {
    CCNode::setSkewX(sx);
    markBatchedDirty();
}

void CCSprite::setSkewY(float sy) {
    CCNode::setSkewY(sy);
    markBatchedDirty();
}

void CCSprite::setScaleX(float fScaleX) {
    CCNode::setScaleX(fScaleX);
    markBatchedDirty();
}

void CCSprite::setScaleY(float fScaleY) {
    CCNode::setScaleY(fScaleY);
    markBatchedDirty();
}

void CCSprite::setScale(float fScale) {
    CCNode::setScale(fScale);
    markBatchedDirty();
}

// Unlike the node's own, this one marks the quad: a batched sprite scaled through
// it would otherwise keep drawing its old size.
void CCSprite::setScale(float fScaleX, float fScaleY) {
    CCNode::setScale(fScaleX, fScaleY);
    markBatchedDirty();
}

// The vertex z is written into each corner of a batched quad, so a change needs the same update as
// a move.
void CCSprite::setVertexZ(float fVertexZ) {
    CCNode::setVertexZ(fVertexZ);
    markBatchedDirty();
}

void CCSprite::setAnchorPoint(const CCPoint& anchor) {
    CCNode::setAnchorPoint(anchor);
    markBatchedDirty();
}

// Both move a batched sprite's quad, and its children's, as they move the
// sprite drawn on its own.
void CCSprite::ignoreAnchorPointForPosition(bool value) {
    CCNode::ignoreAnchorPointForPosition(value);
    markBatchedDirty();
}

void CCSprite::setContentSize(const CCSize& size) {
    // Compared before the base call, which overwrites the old size. An unchanged size, as when a
    // frame of equal size is shown, then leaves the children unmarked.
    const bool changed = !size.equals(m_obContentSize);
    CCNode::setContentSize(size);
    if (changed) markBatchedDirty();
}

// A batched sprite is not skipped by visit when hidden; its quad has to be collapsed in the atlas,
// or restored, by updateTransform.
void CCSprite::setVisible(bool bVisible) {
    CCNode::setVisible(bVisible);
    markBatchedDirty();
}

void CCSprite::setFlipX(bool bFlipX) {
    if (m_bFlipX == bFlipX) return;
    m_bFlipX = bFlipX;
    // Runs the whole rectangle setup again with the current values, since a flip changes both the
    // texture coordinates and the sign of the trim offset.
    setTextureRect(m_obRect, m_bRectRotated, m_obContentSize);
}

void CCSprite::setFlipY(bool bFlipY) {
    if (m_bFlipY == bFlipY) return;
    m_bFlipY = bFlipY;
    setTextureRect(m_obRect, m_bRectRotated, m_obContentSize);
}

// Writes the displayed colour and opacity, which include the parents' share, into the four
// corners. With m_bOpacityModifyRGB the colour is multiplied by the opacity: a red of 200 at
// opacity 128 becomes 200 * 128 / 255 = 100, cut to a whole number, while alpha stays 128.
void CCSprite::updateColor() {
    ccColor4B color4 = {_displayedColor.r, _displayedColor.g, _displayedColor.b,
                        _displayedOpacity};
    if (m_bOpacityModifyRGB) {
        const float factor = _displayedOpacity / 255.0f;
        color4.r = static_cast<GLubyte>(color4.r * factor);
        color4.g = static_cast<GLubyte>(color4.g * factor);
        color4.b = static_cast<GLubyte>(color4.b * factor);
    }
    m_sQuad.bl.colors = color4;
    m_sQuad.br.colors = color4;
    m_sQuad.tl.colors = color4;
    m_sQuad.tr.colors = color4;

    if (m_pobBatchNode != nullptr) {
        if (m_uAtlasIndex != CCSpriteIndexNotInitialized && m_pobTextureAtlas != nullptr) {
            // A sprite with a slot updates the atlas at once, as a colour change needs no new
            // corners. Without a slot there is nowhere to write yet, so the sprite is marked and
            // updateTransform writes it later.
            m_pobTextureAtlas->updateQuad(&m_sQuad, m_uAtlasIndex);
        } else {
            setDirty(true);
        }
    }
}

// The node works out the displayed opacity first; updateColor reads it from there and not from the
// argument.
void CCSprite::setOpacity(GLubyte opacity) {
    CCNodeRGBA::setOpacity(opacity);
    updateColor();
}

void CCSprite::setColor(const ccColor3B& color3) {
    CCNodeRGBA::setColor(color3);
    updateColor();
}

void CCSprite::setOpacityModifyRGB(bool modify) {
    if (m_bOpacityModifyRGB != modify) {
        m_bOpacityModifyRGB = modify;
        // The corners hold colours computed under the old setting, so they have to be computed
        // again.
        updateColor();
    }
}

void CCSprite::updateDisplayedColor(const ccColor3B& parentColor) {
    CCNodeRGBA::updateDisplayedColor(parentColor);
    updateColor();
}

void CCSprite::updateDisplayedOpacity(GLubyte parentOpacity) {
    CCNodeRGBA::updateDisplayedOpacity(parentOpacity);
    updateColor();
}

// Shows a frame by taking over its texture, rotation, rectangle, trim offset and untrimmed size. A
// frame that is refused changes nothing, as the test comes before the first assignment.
void CCSprite::setDisplayFrame(CCSpriteFrame* pNewFrame) {
    if (pNewFrame == nullptr) return;
    CCTexture2D* newTexture = pNewFrame->getTexture();
    // A batched sprite draws with its batch node's texture: the frame's rect
    // would show a piece of that texture, not the frame's picture. A frame of
    // the sprite's own texture is what displayFrame gives, to be handed back
    // (an animation restoring its first frame) after the batch node was given
    // another texture of the same layout.
    const bool ownTexture =
        m_pobTexture != nullptr && newTexture != nullptr && newTexture->getName() == m_pobTexture->getName();
    if (newTexture != nullptr && !ownTexture && !drawsWithBatchTexture(newTexture)) {
        CCLogCallOnce("CCSprite: a sprite in a batch node shows only frames of the batch node's texture; a frame of "
                      "another texture (%u x %u) is not shown",
                      newTexture->getPixelsWide(), newTexture->getPixelsHigh());
        return;
    }
    // Stored before setTextureRect, which computes the offset position from it.
    m_obUnflippedOffsetPositionFromCenter = pNewFrame->getOffset();
    // The texture goes first, since the coordinates computed below depend on its size. For a
    // batched sprite this call leaves m_pobTexture as it is.
    if (newTexture != m_pobTexture) setTexture(newTexture);
    m_bRectRotated = pNewFrame->isRotated();
    setTextureRect(pNewFrame->getRect(), m_bRectRotated, pNewFrame->getOriginalSize());
}

// Compares the rectangle, the GL texture and the trim offset. The rotation and the untrimmed size
// are not looked at, so frames that differ only in those count as equal.
bool CCSprite::isFrameDisplayed(CCSpriteFrame* pFrame) {
    if (pFrame == nullptr) return false;
    CCTexture2D* frameTexture = pFrame->getTexture();
    if (frameTexture == nullptr || m_pobTexture == nullptr) return false;
    return pFrame->getRect().equals(m_obRect) &&
           frameTexture->getName() == m_pobTexture->getName() &&
           pFrame->getOffset().equals(m_obUnflippedOffsetPositionFromCenter);
}

// Describes the present look as a new frame. The sprite keeps points while the frame is created
// from pixels, hence the factor: at a content scale of 2, a rectangle of 60 x 40 points is passed
// as 120 x 80. The unflipped offset is used, so a flip is not part of the frame.
CCSpriteFrame* CCSprite::displayFrame() {
    const float f = directorContentScale();
    return CCSpriteFrame::createWithTexture(
        m_pobTexture,
        CCRect(m_obRect.origin.x * f, m_obRect.origin.y * f, m_obRect.size.width * f,
               m_obRect.size.height * f),
        m_bRectRotated,
        CCPoint(m_obUnflippedOffsetPositionFromCenter.x * f,
                m_obUnflippedOffsetPositionFromCenter.y * f),
        CCSize(m_obContentSize.width * f, m_obContentSize.height * f));
}

void CCSprite::setDisplayFrameWithAnimationName(const char* animationName, int frameIndex) {
    CCAnimation* animation = CCAnimationCache::sharedAnimationCache()->animationByName(animationName);
    if (animation == nullptr) {
        CCLogCall("CCSprite: no animation named %s",
                  animationName != nullptr ? ccTextForLog(animationName).c_str() : "(null)");
        return;
    }
    CCArray* frames = animation->getFrames();
    // Indices start at 0, so the last valid one is count - 1. The sign is tested before the cast,
    // which would turn -1 into 4294967295.
    if (frames == nullptr || frameIndex < 0 ||
        static_cast<unsigned int>(frameIndex) >= frames->count()) {
        CCLogCall("CCSprite: animation %s has no frame %d", ccTextForLog(animationName).c_str(), frameIndex);
        return;
    }
    // setFrames of the animation takes any array, so the type of the element is checked here.
    CCAnimationFrame* frame = dynamic_cast<CCAnimationFrame*>(frames->objectAtIndex(frameIndex));
    if (frame == nullptr) return;
    setDisplayFrame(frame->getSpriteFrame());
}

// Switches between the two ways of drawing. Neither the batch node nor the atlas is retained, so
// the batch node has to pass null here before it goes away.
void CCSprite::setBatchNode(CCSpriteBatchNode* pobSpriteBatchNode) {
    m_pobBatchNode = pobSpriteBatchNode;
    if (m_pobBatchNode == nullptr) {
        m_uAtlasIndex = CCSpriteIndexNotInitialized;
        m_pobTextureAtlas = nullptr;
        m_bRecursiveDirty = false;
        setDirty(false);
        // The corners may still be in the batch node's space; a sprite drawn on its own needs them
        // in its own.
        setLocalCorners();
    } else {
        m_transformToBatch = CCAffineTransformMakeIdentity();
        m_pobTextureAtlas = m_pobBatchNode->getTextureAtlas();
    }
}

// Picks the blending that suits the texture. Premultiplied pixels have their colour already
// multiplied by alpha, so the vertex colours must be multiplied by the opacity too. Otherwise
// GL_SRC_ALPHA does that multiplication while blending, and doing it in the corners as well would
// darken the sprite twice.
void CCSprite::updateBlendFunc() {
    if (m_pobTexture != nullptr && m_pobTexture->hasPremultipliedAlpha()) {
        m_sBlendFunc.src = CC_BLEND_SRC;
        m_sBlendFunc.dst = CC_BLEND_DST;
        setOpacityModifyRGB(true);
    } else {
        m_sBlendFunc.src = GL_SRC_ALPHA;
        m_sBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
        setOpacityModifyRGB(false);
    }
}

// Tells whether a texture can be shown in the sprite's present mode. Without a batch node anything
// goes, null included; within one it must have the same GL name as the atlas texture, and null on
// either side gives false.
bool CCSprite::drawsWithBatchTexture(CCTexture2D* texture) {
    if (m_pobBatchNode == nullptr) return true;
    CCTexture2D* batchTexture = m_pobTextureAtlas != nullptr ? m_pobTextureAtlas->getTexture() : nullptr;
    return texture != nullptr && batchTexture != nullptr && texture->getName() == batchTexture->getName();
}

void CCSprite::setTexture(CCTexture2D* texture) {
    // A batched sprite draws with its batch node's texture.
    if (m_pobBatchNode != nullptr) {
        if (!drawsWithBatchTexture(texture)) {
            CCLogCallOnce("CCSprite: a sprite in a batch node draws with the batch node's texture; %s is not taken",
                          texture != nullptr ? "another texture" : "no texture (nil)");
        }
        return;
    }
    // Null stands for the white texture, so the sprite shows a plain area in its own colour.
    if (texture == nullptr) texture = whiteTexture();
    if (m_pobTexture != texture) {
        // The new texture is retained before the old one is released, so that it cannot disappear
        // in between.
        CC_SAFE_RETAIN(texture);
        CC_SAFE_RELEASE(m_pobTexture);
        m_pobTexture = texture;
        // Replaces a blend function set earlier, so a custom one has to be set after the texture.
        // Setting the same texture again does not get here and keeps it.
        updateBlendFunc();
    }
}

void CCSprite::setBlendFunc(ccBlendFunc blendFunc) {
    // A pair that the check rejects is ignored, and the present blend function stays in force.
    if (ccGLBlendFuncAccepted("CCSprite::setBlendFunc", blendFunc.src, blendFunc.dst)) m_sBlendFunc = blendFunc;
}
