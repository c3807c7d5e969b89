// CCSpriteFrame.cpp: sprite frames and their point/pixel conversions.
#include "sprite_nodes/CCSpriteFrame.h"

#include "director/CCDirector.h"
#include "sprite_nodes/SpriteSupport.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

namespace {

// Keeps a frame's rectangle, offset and untrimmed size in points and in pixels, where pixels are
// points times the director's content scale. Each factory and short init ends in the
// initWithTexture that takes pixels and derives the points from them. A frame made from a file
// name holds no texture of its own; getTexture asks the texture cache for it by name.
CCRect rectToPixels(const CCRect& rect) {
    const float f = directorContentScale();
    return CCRect(rect.origin.x * f, rect.origin.y * f, rect.size.width * f,
                  rect.size.height * f);
}

// With a content scale of 2, {{10,20},{64,32}} in pixels becomes {{5,10},{32,16}} in points.
CCRect rectToPoints(const CCRect& rect) {
    const float f = directorContentScale();
    return CCRect(rect.origin.x / f, rect.origin.y / f, rect.size.width / f,
                  rect.size.height / f);
}

}  // namespace

CCSpriteFrame::CCSpriteFrame()
    : m_obOffset(0, 0),
      m_obOriginalSize(0, 0),
      m_obRectInPixels(0, 0, 0, 0),
      m_bRotated(false),
      m_obRect(0, 0, 0, 0),
      m_obOffsetInPixels(0, 0),
      m_obOriginalSizeInPixels(0, 0),
      m_pobTexture(nullptr) {}

// Gives back the reference that setTexture took; a frame made from a file name usually has none.
CCSpriteFrame::~CCSpriteFrame() { CC_SAFE_RELEASE(m_pobTexture); }

CCSpriteFrame* CCSpriteFrame::create(const char* filename, const CCRect& rect) {
    CCSpriteFrame* frame = new CCSpriteFrame();
    frame->initWithTextureFilename(filename, rect);
    frame->autorelease();
    return frame;
}

CCSpriteFrame* CCSpriteFrame::create(const char* filename, const CCRect& rect, bool rotated,
                                     const CCPoint& offset, const CCSize& originalSize) {
    CCSpriteFrame* frame = new CCSpriteFrame();
    frame->initWithTextureFilename(filename, rect, rotated, offset, originalSize);
    frame->autorelease();
    return frame;
}

CCSpriteFrame* CCSpriteFrame::createWithTexture(CCTexture2D* pobTexture, const CCRect& rect) {
    CCSpriteFrame* frame = new CCSpriteFrame();
    frame->initWithTexture(pobTexture, rect);
    frame->autorelease();
    return frame;
}

CCSpriteFrame* CCSpriteFrame::createWithTexture(CCTexture2D* pobTexture, const CCRect& rect,
                                                bool rotated, const CCPoint& offset,
                                                const CCSize& originalSize) {
    CCSpriteFrame* frame = new CCSpriteFrame();
    frame->initWithTexture(pobTexture, rect, rotated, offset, originalSize);
    frame->autorelease();
    return frame;
}

// Converts to pixels first because the long form takes pixels. Passing the same size as the
// original size describes an unturned, untrimmed frame: at scale 2, a 32x32 point rectangle gives
// 64x64 pixels for both.
bool CCSpriteFrame::initWithTexture(CCTexture2D* pobTexture, const CCRect& rect) {
    const CCRect pixels = rectToPixels(rect);
    return initWithTexture(pobTexture, pixels, false, CCPoint(0, 0), pixels.size);
}

bool CCSpriteFrame::initWithTextureFilename(const char* filename, const CCRect& rect) {
    const CCRect pixels = rectToPixels(rect);
    return initWithTextureFilename(filename, pixels, false, CCPoint(0, 0), pixels.size);
}

// The point values are worked out once, with the scale in force now; a later change of scale does
// not reach a frame already made.
bool CCSpriteFrame::initWithTexture(CCTexture2D* pobTexture, const CCRect& rect, bool rotated,
                                    const CCPoint& offset, const CCSize& originalSize) {
    setTexture(pobTexture);
    const float f = directorContentScale();
    m_obRectInPixels = rect;
    m_obRect = rectToPoints(rect);
    m_obOffsetInPixels = offset;
    m_obOffset = CCPoint(offset.x / f, offset.y / f);
    m_obOriginalSizeInPixels = originalSize;
    m_obOriginalSize = CCSize(originalSize.width / f, originalSize.height / f);
    m_bRotated = rotated;
    return true;
}

bool CCSpriteFrame::initWithTextureFilename(const char* filename, const CCRect& rect,
                                            bool rotated, const CCPoint& offset,
                                            const CCSize& originalSize) {
    // A null name becomes the empty string, since a std::string cannot be built from null, and
    // getTexture then returns null.
    m_strTextureFilename = filename != nullptr ? filename : "";
    // The null texture also drops one held from an earlier init, so getTexture goes by the file
    // name.
    return initWithTexture(nullptr, rect, rotated, offset, originalSize);
}

void CCSpriteFrame::setRect(const CCRect& rect) {
    m_obRect = rect;
    m_obRectInPixels = rectToPixels(rect);
}

void CCSpriteFrame::setRectInPixels(const CCRect& rectInPixels) {
    m_obRectInPixels = rectInPixels;
    m_obRect = rectToPoints(rectInPixels);
}

void CCSpriteFrame::setOffset(const CCPoint& offsets) {
    const float f = directorContentScale();
    m_obOffset = offsets;
    m_obOffsetInPixels = CCPoint(offsets.x * f, offsets.y * f);
}

void CCSpriteFrame::setOffsetInPixels(const CCPoint& offsetInPixels) {
    const float f = directorContentScale();
    m_obOffsetInPixels = offsetInPixels;
    m_obOffset = CCPoint(offsetInPixels.x / f, offsetInPixels.y / f);
}

// A texture that was set wins over the file name.
CCTexture2D* CCSpriteFrame::getTexture() {
    if (m_pobTexture != nullptr) return m_pobTexture;
    if (!m_strTextureFilename.empty()) {
        return CCTextureCache::sharedTextureCache()->addImage(m_strTextureFilename.c_str());
    }
    return nullptr;
}

void CCSpriteFrame::setTexture(CCTexture2D* pobTexture) {
    // Setting the texture already held must not touch its reference count.
    if (m_pobTexture == pobTexture) return;
    // The new texture is retained before the old one is released, so nothing freed with the old
    // one can take the new one along.
    CC_SAFE_RETAIN(pobTexture);
    CC_SAFE_RELEASE(m_pobTexture);
    m_pobTexture = pobTexture;
}

CCObject* CCSpriteFrame::copyWithZone(CCZone* pZone) {
    (void)pZone;
    CCSpriteFrame* copy = new CCSpriteFrame();
    // The pixel values are passed because this init expects pixels; the points are derived again
    // at the current scale.
    copy->initWithTextureFilename(m_strTextureFilename.c_str(), m_obRectInPixels, m_bRotated,
                                  m_obOffsetInPixels, m_obOriginalSizeInPixels);
    // Must follow the init, which sets the texture to null.
    copy->setTexture(m_pobTexture);
    return copy;
}
