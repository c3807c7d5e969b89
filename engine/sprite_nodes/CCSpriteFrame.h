// CCSpriteFrame.h: a named piece of a texture with how it was packed (rotated,
// trimmed offset, untrimmed size), kept both in points and in pixels.
#ifndef ENGINE_SPRITE_NODES_CCSPRITEFRAME_H
#define ENGINE_SPRITE_NODES_CCSPRITEFRAME_H

#include <string>

#include "base/CCGeometry.h"
#include "base/CCObject.h"

class CCTexture2D;

class CCSpriteFrame : public CCObject {
public:
    CCSpriteFrame();
    ~CCSpriteFrame() override;

    // Rect in points.
    static CCSpriteFrame* create(const char* filename, const CCRect& rect);
    // Everything in pixels.
    static CCSpriteFrame* create(const char* filename, const CCRect& rect, bool rotated,
                                 const CCPoint& offset, const CCSize& originalSize);
    static CCSpriteFrame* createWithTexture(CCTexture2D* pobTexture, const CCRect& rect);
    static CCSpriteFrame* createWithTexture(CCTexture2D* pobTexture, const CCRect& rect,
                                            bool rotated, const CCPoint& offset,
                                            const CCSize& originalSize);

    bool initWithTexture(CCTexture2D* pobTexture, const CCRect& rect);
    bool initWithTextureFilename(const char* filename, const CCRect& rect);
    bool initWithTexture(CCTexture2D* pobTexture, const CCRect& rect, bool rotated,
                         const CCPoint& offset, const CCSize& originalSize);
    bool initWithTextureFilename(const char* filename, const CCRect& rect, bool rotated,
                                 const CCPoint& offset, const CCSize& originalSize);

    const CCRect& getRectInPixels() { return m_obRectInPixels; }
    void setRectInPixels(const CCRect& rectInPixels);
    bool isRotated() { return m_bRotated; }
    void setRotated(bool bRotated) { m_bRotated = bRotated; }
    const CCRect& getRect() { return m_obRect; }
    void setRect(const CCRect& rect);
    const CCPoint& getOffsetInPixels() { return m_obOffsetInPixels; }
    void setOffsetInPixels(const CCPoint& offsetInPixels);
    const CCSize& getOriginalSizeInPixels() { return m_obOriginalSizeInPixels; }
    void setOriginalSizeInPixels(const CCSize& sizeInPixels) {
        m_obOriginalSizeInPixels = sizeInPixels;
    }
    const CCSize& getOriginalSize() { return m_obOriginalSize; }
    void setOriginalSize(const CCSize& sizeInPoints) { m_obOriginalSize = sizeInPoints; }
    // The held texture; else, for a frame made from a file name, the texture
    // cache's texture for it (looked up each time, not kept); else null.
    CCTexture2D* getTexture();
    void setTexture(CCTexture2D* pobTexture);
    const CCPoint& getOffset() { return m_obOffset; }
    void setOffset(const CCPoint& offsets);
    const std::string& getTextureFilename() { return m_strTextureFilename; }

    // Owned by the caller.
    CCObject* copyWithZone(CCZone* pZone) override;

private:
    CCPoint m_obOffset;
    CCSize m_obOriginalSize;
    CCRect m_obRectInPixels;
    bool m_bRotated;
    CCRect m_obRect;
    CCPoint m_obOffsetInPixels;
    CCSize m_obOriginalSizeInPixels;
    CCTexture2D* m_pobTexture;
    std::string m_strTextureFilename;
};

#endif  // ENGINE_SPRITE_NODES_CCSPRITEFRAME_H
