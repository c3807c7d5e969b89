// CCScale9Sprite.cpp: cutting the image into nine pieces and laying them out.
#include "control/CCScale9Sprite.h"

#include <algorithm>
#include <cmath>

#include "base/CCAffineTransform.h"
#include "base/CCArray.h"
#include "base/CCCreateHelpers.h"
#include "base/CCPointExtension.h"
#include "base/ccMacros.h"
#include "platform/CCCommon.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

namespace {

// Its draw() is CCNode's: the batch node holding the nine pieces queues them
// (CCNode::declareQueuedDraw).
struct DeclareQueuedDraw {
    // Runs during static initialisation, so the class is declared without any sprite having been
    // created.
    DeclareQueuedDraw() { CCNode::declareQueuedDraw<CCScale9Sprite>(); }
} s_declareQueuedDraw;

// Tags the pieces carry as children of the batch node. They are not the indexes of getPiece(): tag
// 0 is the centre, while index 0 is the top left.
enum PieceTag {
    kCentre = 0,
    kTop = 1,
    kLeft = 2,
    kRight = 3,
    kBottom = 4,
    kTopRight = 5,
    kTopLeft = 6,
    kBottomRight = 7,
    kBottomLeft = 8,
};

// Insets outside the image would cut pieces of negative size; keep them within it.
CCRect clampInsets(const CCRect& insets, float width, float height) {
    // The upper bounds must not be negative, because std::clamp is undefined when its low bound
    // exceeds its high one.
    const float w = std::max(width, 0.0f);
    const float h = std::max(height, 0.0f);
    // NaN would pass through std::clamp unchanged, so non-finite values become 0 first.
    const float x = std::clamp(std::isfinite(insets.origin.x) ? insets.origin.x : 0.0f, 0.0f, w);
    const float y = std::clamp(std::isfinite(insets.origin.y) ? insets.origin.y : 0.0f, 0.0f, h);
    // The size is limited by what remains after the origin: in an image 30 wide, x = 25 with width
    // 10 is cut to 5.
    const float cw = std::clamp(std::isfinite(insets.size.width) ? insets.size.width : 0.0f, 0.0f, w - x);
    const float ch = std::clamp(std::isfinite(insets.size.height) ? insets.size.height : 0.0f, 0.0f, h - y);
    return CCRect(x, y, cw, ch);
}

float safeScale(float wanted, float have) { return have != 0.0f ? wanted / have : 0.0f; }

}  // namespace

CCScale9Sprite::CCScale9Sprite()
    : m_insetLeft(0),
      m_insetTop(0),
      m_insetRight(0),
      m_insetBottom(0),
      m_spritesGenerated(false),
      m_spriteFrameRotated(false),
      m_positionsAreDirty(false),
      m_scale9Image(nullptr),
      m_topLeft(nullptr),
      m_top(nullptr),
      m_topRight(nullptr),
      m_left(nullptr),
      m_centre(nullptr),
      m_right(nullptr),
      m_bottomLeft(nullptr),
      m_bottom(nullptr),
      m_bottomRight(nullptr),
      m_opacityModifyRGB(false),
      m_opacity(255),
      m_color(ccWHITE) {}

// Each piece and the batch node has a reference of its own here, besides the one its parent node
// holds as a child.
CCScale9Sprite::~CCScale9Sprite() {
    CC_SAFE_RELEASE(m_topLeft);
    CC_SAFE_RELEASE(m_top);
    CC_SAFE_RELEASE(m_topRight);
    CC_SAFE_RELEASE(m_left);
    CC_SAFE_RELEASE(m_centre);
    CC_SAFE_RELEASE(m_right);
    CC_SAFE_RELEASE(m_bottomLeft);
    CC_SAFE_RELEASE(m_bottom);
    CC_SAFE_RELEASE(m_bottomRight);
    CC_SAFE_RELEASE(m_scale9Image);
}

CCScale9Sprite* CCScale9Sprite::create() {
    CCScale9Sprite* sprite = new CCScale9Sprite();
    return autoreleasedOrDeleted(sprite, sprite->init());
}

bool CCScale9Sprite::init() {
    if (!CCNodeRGBA::init()) return false;
    return initWithBatchNode(nullptr, CCRectZero, CCRectZero);
}

// Common end of the initialisers. A null batch node is accepted: init() uses that to make an empty
// sprite, which setSpriteFrame() can fill later.
bool CCScale9Sprite::initWithBatchNode(CCSpriteBatchNode* batchnode, const CCRect& rect, bool rotated,
                                       const CCRect& capInsets) {
    if (batchnode != nullptr) {
        if (!updateWithBatchNode(batchnode, rect, rotated, capInsets)) return false;
        setAnchorPoint(ccp(0.5f, 0.5f));
    }
    m_positionsAreDirty = true;
    return true;
}

bool CCScale9Sprite::initWithBatchNode(CCSpriteBatchNode* batchnode, const CCRect& rect,
                                       const CCRect& capInsets) {
    return initWithBatchNode(batchnode, rect, false, capInsets);
}

bool CCScale9Sprite::initWithFile(const char* file, const CCRect& rect, const CCRect& capInsets) {
    if (file == nullptr || file[0] == '\0') return false;
    // Nine is the number of quads to reserve, one for each piece.
    CCSpriteBatchNode* batch = CCSpriteBatchNode::create(file, 9);
    if (batch == nullptr || batch->getTexture() == nullptr) {
        CCLogCall("CCScale9Sprite: cannot load image %s", ccTextForLog(file).c_str());
        return false;
    }
    return initWithBatchNode(batch, rect, capInsets);
}

bool CCScale9Sprite::initWithFile(const char* file, const CCRect& rect) {
    return initWithFile(file, rect, CCRectZero);
}

// Takes the insets first, which keeps it apart from the overload that takes the image rectangle;
// the whole image is used.
bool CCScale9Sprite::initWithFile(const CCRect& capInsets, const char* file) {
    return initWithFile(file, CCRectZero, capInsets);
}

bool CCScale9Sprite::initWithFile(const char* file) { return initWithFile(file, CCRectZero); }

bool CCScale9Sprite::initWithSpriteFrame(CCSpriteFrame* spriteFrame, const CCRect& capInsets) {
    if (spriteFrame == nullptr || spriteFrame->getTexture() == nullptr) return false;
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(spriteFrame->getTexture(), 9);
    if (batch == nullptr) return false;
    // The rotated flag must travel with the rectangle, since it decides how the pieces are mapped
    // into the texture.
    return initWithBatchNode(batch, spriteFrame->getRect(), spriteFrame->isRotated(), capInsets);
}

bool CCScale9Sprite::initWithSpriteFrame(CCSpriteFrame* spriteFrame) {
    return initWithSpriteFrame(spriteFrame, CCRectZero);
}

bool CCScale9Sprite::initWithSpriteFrameName(const char* spriteFrameName, const CCRect& capInsets) {
    if (spriteFrameName == nullptr) return false;
    CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(spriteFrameName);
    if (frame == nullptr) return false;
    return initWithSpriteFrame(frame, capInsets);
}

bool CCScale9Sprite::initWithSpriteFrameName(const char* spriteFrameName) {
    return initWithSpriteFrameName(spriteFrameName, CCRectZero);
}

// Drops only the references held in the members, and clears them so that a rebuild or the
// destructor cannot release them twice.
void CCScale9Sprite::releasePieces() {
    CC_SAFE_RELEASE_NULL(m_centre);
    CC_SAFE_RELEASE_NULL(m_top);
    CC_SAFE_RELEASE_NULL(m_topLeft);
    CC_SAFE_RELEASE_NULL(m_topRight);
    CC_SAFE_RELEASE_NULL(m_left);
    CC_SAFE_RELEASE_NULL(m_right);
    CC_SAFE_RELEASE_NULL(m_bottomLeft);
    CC_SAFE_RELEASE_NULL(m_bottom);
    CC_SAFE_RELEASE_NULL(m_bottomRight);
}

// Throws the current pieces away and cuts nine new ones from the batch node's texture. Used for
// the first image, for a new frame and for new insets. A zero rectangle means the whole texture,
// and zero insets mean a cut in thirds. Both early returns come before anything is changed, so a
// failed call leaves the present image in place.
bool CCScale9Sprite::updateWithBatchNode(CCSpriteBatchNode* batchnode, const CCRect& rectIn, bool rotated,
                                         const CCRect& capInsets) {
    if (batchnode == nullptr) return false;
    CCTexture2D* texture = batchnode->getTextureAtlas() != nullptr
                               ? batchnode->getTextureAtlas()->getTexture()
                               : nullptr;
    // Without a texture there is nothing to measure or cut.
    if (texture == nullptr) return false;

    const GLubyte opacity = getOpacity();
    const ccColor3B color = getColor();

    // Keep the new batch node alive while the old one (possibly the same) goes.
    batchnode->retain();
    // This removes every child of the sprite, including any that a caller has added, and not only
    // the batch node.
    removeAllChildrenWithCleanup(true);
    releasePieces();
    if (m_scale9Image != batchnode) {
        CC_SAFE_RELEASE(m_scale9Image);
        m_scale9Image = batchnode;
        m_scale9Image->retain();
    }
    batchnode->release();
    // When the same batch node is used again, as in setCapInsets(), the old pieces are still its
    // children and would be drawn with the new ones.
    m_scale9Image->removeAllChildrenWithCleanup(true);

    // Keeps the insets as they were asked for, which getCapInsets() returns; the filled-in and
    // clamped values go to m_capInsetsInternal.
    m_capInsets = capInsets;

    CCRect rect = rectIn;
    if (rect.equals(CCRectZero)) {
        const CCSize size = texture->getContentSize();
        rect = CCRect(0, 0, size.width, size.height);
    }

    // Remembered, with the rotated flag below, so that setCapInsets() can cut the same image
    // again.
    m_spriteRect = rect;
    m_originalSize = rect.size;
    m_preferredSize = m_originalSize;
    m_capInsetsInternal = capInsets;
    m_spriteFrameRotated = rotated;

    const float w = rect.size.width;
    const float h = rect.size.height;
    if (m_capInsetsInternal.equals(CCRectZero)) {
        m_capInsetsInternal = CCRect(w / 3, h / 3, w / 3, h / 3);
    }
    // Must come before the borders are worked out: it keeps right and bottom from becoming
    // negative. An image 30 wide with left 10 and centre 15 leaves 5 for the right.
    m_capInsetsInternal = clampInsets(m_capInsetsInternal, w, h);

    const float left = m_capInsetsInternal.origin.x;
    const float top = m_capInsetsInternal.origin.y;
    const float cw = m_capInsetsInternal.size.width;
    const float ch = m_capInsetsInternal.size.height;
    const float right = w - (left + cw);
    const float bottom = h - (top + ch);

    // Piece rectangles relative to the image, y = 0 on the top row.
    const CCRect pieces[9] = {
        CCRect(left, top, cw, ch),                 // centre
        CCRect(left, 0, cw, top),                  // top
        CCRect(left, top + ch, cw, bottom),        // bottom
        CCRect(0, top, left, ch),                  // left
        CCRect(left + cw, top, right, ch),         // right
        CCRect(0, 0, left, top),                   // top left
        CCRect(left + cw, 0, right, top),          // top right
        CCRect(0, top + ch, left, bottom),         // bottom left
        CCRect(left + cw, top + ch, right, bottom) // bottom right
    };
    // This array and the two below follow the order of pieces[], so they must be changed together.
    // Corners are drawn above edges, and edges above the centre.
    const int zOrders[9] = {0, 1, 1, 1, 1, 2, 2, 2, 2};
    const int tags[9] = {kCentre, kTop, kBottom, kLeft, kRight, kTopLeft, kTopRight, kBottomLeft,
                         kBottomRight};
    CCSprite** slots[9] = {&m_centre, &m_top, &m_bottom, &m_left, &m_right,
                           &m_topLeft, &m_topRight, &m_bottomLeft, &m_bottomRight};

    CCAffineTransform t = CCAffineTransformMakeIdentity();
    if (!rotated) {
        t = CCAffineTransformTranslate(t, rect.origin.x, rect.origin.y);
    } else {
        // A rotated frame lies turned by 90 degrees in the texture. The rotation is applied to a
        // point first and the shift second, so (px, py) goes to (x + height - py, y + px), where x
        // and y are the frame's origin. The shift by the height brings the turned image back to
        // the right of that origin.
        t = CCAffineTransformTranslate(t, rect.size.height + rect.origin.x, rect.origin.y);
        t = CCAffineTransformRotate(t, 1.57079633f);
    }
    for (int i = 0; i < 9; ++i) {
        CCRect pieceRect = CCRectApplyAffineTransform(pieces[i], t);
        CCSprite* piece = new CCSprite();
        if (rotated) {
            // The transform swaps width and height, but a rotated sprite takes its size unturned.
            // For a 30 x 20 frame at (100, 50), a 10 x 5 top left piece gets origin (115, 50) and
            // a box of 5 x 10, which is set back to 10 x 5.
            pieceRect.size = pieces[i].size;
            piece->initWithTexture(texture, pieceRect, true);
        } else {
            piece->initWithTexture(texture, pieceRect);
        }
        *slots[i] = piece;
        // The batch node retains the piece; the reference from new stays with the member until
        // releasePieces() or the destructor.
        m_scale9Image->addChild(piece, zOrders[i], tags[i]);
    }

    // Goes back to the image's own size and marks the layout as out of date. A caller that wants
    // to keep a stretched size must set it again afterwards.
    setContentSize(rect.size);
    addChild(m_scale9Image);

    // New pieces start with default opacity and colour, so a rebuild hands them the values read at
    // the top. The first build has no earlier pieces to match and skips this.
    if (m_spritesGenerated) {
        setOpacity(opacity);
        setColor(color);
    }
    m_spritesGenerated = true;
    return true;
}

// Indexes run row by row from the top left to the bottom right. The caller gets no reference of
// its own, and the next rebuild replaces the pieces.
CCSprite* CCScale9Sprite::getPiece(int index) const {
    switch (index) {
        case 0: return m_topLeft;
        case 1: return m_top;
        case 2: return m_topRight;
        case 3: return m_left;
        case 4: return m_centre;
        case 5: return m_right;
        case 6: return m_bottomLeft;
        case 7: return m_bottom;
        case 8: return m_bottomRight;
        default: return nullptr;
    }
}

// Corners keep their cut size, edges stretch along one axis and the centre along both. A 30 x 30
// image cut in thirds and sized 100 x 50 leaves 80 x 30 for the centre, so the scales are 8 and 3
// and the top right corner goes to (90, 40).
void CCScale9Sprite::updatePositions() {
    if (m_topLeft == nullptr || m_topRight == nullptr || m_bottomRight == nullptr ||
        m_bottomLeft == nullptr || m_centre == nullptr) {
        return;
    }
    const CCSize size = m_obContentSize;
    const float sizableWidth =
        size.width - m_topLeft->getContentSize().width - m_topRight->getContentSize().width;
    const float sizableHeight =
        size.height - m_topLeft->getContentSize().height - m_bottomRight->getContentSize().height;

    // A centre cut to nothing (insets covering the image) scales to nothing.
    const float horizontalScale = safeScale(sizableWidth, m_centre->getContentSize().width);
    const float verticalScale = safeScale(sizableHeight, m_centre->getContentSize().height);
    m_centre->setScaleX(horizontalScale);
    m_centre->setScaleY(verticalScale);

    // Taken from the scaled centre and not from sizableWidth: when the centre has no width this is
    // 0, and the right column sits directly against the left one.
    const float rescaledWidth = m_centre->getContentSize().width * horizontalScale;
    const float rescaledHeight = m_centre->getContentSize().height * verticalScale;
    const float leftWidth = m_bottomLeft->getContentSize().width;
    const float bottomHeight = m_bottomLeft->getContentSize().height;

    CCSprite* all[9] = {m_bottomLeft, m_bottomRight, m_topLeft, m_topRight, m_left,
                        m_right, m_top, m_bottom, m_centre};
    for (CCSprite* piece : all) {
        // Sprites are anchored at their middle by default; with a zero anchor the positions below
        // are lower left corners.
        if (piece != nullptr) piece->setAnchorPoint(CCPointZero);
    }

    m_bottomLeft->setPosition(ccp(0, 0));
    m_bottomRight->setPosition(ccp(leftWidth + rescaledWidth, 0));
    m_topLeft->setPosition(ccp(0, bottomHeight + rescaledHeight));
    m_topRight->setPosition(ccp(leftWidth + rescaledWidth, bottomHeight + rescaledHeight));
    if (m_left != nullptr) {
        m_left->setPosition(ccp(0, bottomHeight));
        m_left->setScaleY(verticalScale);
    }
    if (m_right != nullptr) {
        m_right->setPosition(ccp(leftWidth + rescaledWidth, bottomHeight));
        m_right->setScaleY(verticalScale);
    }
    if (m_bottom != nullptr) {
        m_bottom->setPosition(ccp(leftWidth, 0));
        m_bottom->setScaleX(horizontalScale);
    }
    if (m_top != nullptr) {
        m_top->setPosition(ccp(leftWidth, bottomHeight + rescaledHeight));
        m_top->setScaleX(horizontalScale);
    }
    m_centre->setPosition(ccp(leftWidth, bottomHeight));
}

// Only marks the layout, so several size changes before the next visit() cost one pass over the
// pieces.
void CCScale9Sprite::setContentSize(const CCSize& size) {
    CCNode::setContentSize(size);
    m_positionsAreDirty = true;
}

// The layout must be done before the base class visits the children, or this frame would draw them
// at their old places.
void CCScale9Sprite::visit() {
    if (m_positionsAreDirty) {
        updatePositions();
        m_positionsAreDirty = false;
    }
    CCNode::visit();
}

// The new frame is cut in thirds and the sprite takes that frame's size, so an earlier stretched
// size is lost.
void CCScale9Sprite::setSpriteFrame(CCSpriteFrame* spriteFrame) {
    if (spriteFrame == nullptr || spriteFrame->getTexture() == nullptr) return;
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(spriteFrame->getTexture(), 9);
    if (batch == nullptr) return;
    updateWithBatchNode(batch, spriteFrame->getRect(), spriteFrame->isRotated(), CCRectZero);
    // Set directly, because the setters would rebuild the pieces each time. The old side insets
    // belonged to the previous frame.
    m_insetLeft = 0;
    m_insetTop = 0;
    m_insetRight = 0;
    m_insetBottom = 0;
}

// Cuts the same image again with other insets. It leaves the four side insets alone, so a later
// setInsetLeft() or its like works from those and replaces what was set here. Without an image it
// does nothing.
void CCScale9Sprite::setCapInsets(const CCRect& capInsets) {
    if (m_scale9Image == nullptr) return;
    // Copied first, since the rebuild resets the content size to that of the image.
    const CCSize contentSize = m_obContentSize;
    updateWithBatchNode(m_scale9Image, m_spriteRect, m_spriteFrameRotated, capInsets);
    setContentSize(contentSize);
}

CCRect CCScale9Sprite::getCapInsets() { return m_capInsets; }

void CCScale9Sprite::updateCapInset() {
    CCRect insets;
    // Four zero sides mean that no insets are set, and the zero rectangle selects the cut in
    // thirds.
    if (m_insetLeft == 0 && m_insetTop == 0 && m_insetRight == 0 && m_insetBottom == 0) {
        insets = CCRectZero;
    } else if (m_spriteFrameRotated) {
        insets = CCRect(m_insetBottom, m_insetLeft,
                        m_spriteRect.size.width - m_insetRight - m_insetLeft,
                        m_spriteRect.size.height - m_insetTop - m_insetBottom);
    } else {
        // Turns distances from the sides into the centre rectangle: a width of 30 with left 5 and
        // right 10 gives x = 5 and width 15.
        insets = CCRect(m_insetLeft, m_insetTop, m_spriteRect.size.width - m_insetLeft - m_insetRight,
                        m_spriteRect.size.height - m_insetTop - m_insetBottom);
    }
    setCapInsets(insets);
}

void CCScale9Sprite::setPreferredSize(const CCSize& size) {
    setContentSize(size);
    m_preferredSize = size;
}

CCSize CCScale9Sprite::getPreferredSize() { return m_preferredSize; }
CCSize CCScale9Sprite::getOriginalSize() { return m_originalSize; }

float CCScale9Sprite::getInsetLeft() { return m_insetLeft; }
float CCScale9Sprite::getInsetTop() { return m_insetTop; }
float CCScale9Sprite::getInsetRight() { return m_insetRight; }
float CCScale9Sprite::getInsetBottom() { return m_insetBottom; }

// Each of the four side setters rebuilds all nine pieces at once, so setting every side costs four
// rebuilds. Before there is an image the value is only stored.
void CCScale9Sprite::setInsetLeft(float value) {
    m_insetLeft = value;
    updateCapInset();
}

void CCScale9Sprite::setInsetTop(float value) {
    m_insetTop = value;
    updateCapInset();
}

void CCScale9Sprite::setInsetRight(float value) {
    m_insetRight = value;
    updateCapInset();
}

void CCScale9Sprite::setInsetBottom(float value) {
    m_insetBottom = value;
    updateCapInset();
}

GLubyte CCScale9Sprite::getOpacity() { return m_opacity; }

// Without an image the value is not even recorded, so opacity has to be set after the image. The
// same holds for setColor() and setOpacityModifyRGB().
void CCScale9Sprite::setOpacity(GLubyte opacity) {
    if (m_scale9Image == nullptr) return;
    m_opacity = opacity;
    CCObject* child = nullptr;
    CCARRAY_FOREACH(m_scale9Image->getChildren(), child) {
        if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(child)) rgba->setOpacity(opacity);
    }
}

void CCScale9Sprite::updateDisplayedOpacity(GLubyte parentOpacity) {
    CCNodeRGBA::updateDisplayedOpacity(parentOpacity);
    // Passes the parent's value on to the pieces. It also becomes this sprite's own opacity, which
    // getOpacity() then returns and a rebuild applies again.
    setOpacity(parentOpacity);
}

const ccColor3B& CCScale9Sprite::getColor() { return m_color; }

void CCScale9Sprite::setColor(const ccColor3B& color) {
    if (m_scale9Image == nullptr) return;
    m_color = color;
    CCObject* child = nullptr;
    CCARRAY_FOREACH(m_scale9Image->getChildren(), child) {
        if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(child)) rgba->setColor(color);
    }
}

void CCScale9Sprite::updateDisplayedColor(const ccColor3B& parentColor) {
    CCNodeRGBA::updateDisplayedColor(parentColor);
    // As with opacity, the parent's colour replaces the one stored here.
    setColor(parentColor);
}

void CCScale9Sprite::setOpacityModifyRGB(bool bValue) {
    if (m_scale9Image == nullptr) return;
    m_opacityModifyRGB = bValue;
    CCObject* child = nullptr;
    CCARRAY_FOREACH(m_scale9Image->getChildren(), child) {
        if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(child)) rgba->setOpacityModifyRGB(bValue);
    }
}

bool CCScale9Sprite::isOpacityModifyRGB() { return m_opacityModifyRGB; }
