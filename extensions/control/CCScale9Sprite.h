// CCScale9Sprite.h: one image cut into a three-by-three grid, drawn at any size:
// the corners keep their size, the edges stretch along their side and the centre
// both ways. The nine pieces share one batch node, so the grid draws in one batch.
#ifndef EXTENSIONS_CONTROL_CCSCALE9SPRITE_H
#define EXTENSIONS_CONTROL_CCSCALE9SPRITE_H

#include "base/CCGeometry.h"
#include "base/ccTypes.h"
#include "nodes/CCNodeRGBA.h"

class CCSprite;
class CCSpriteBatchNode;
class CCSpriteFrame;

class CCScale9Sprite : public CCNodeRGBA {
public:
    CCScale9Sprite();
    ~CCScale9Sprite() override;

    // An empty sprite (no image yet); autoreleased, or null.
    static CCScale9Sprite* create();

    bool init() override;
    void setContentSize(const CCSize& size) override;
    void visit() override;

    GLubyte getOpacity() override;
    void setOpacity(GLubyte opacity) override;
    void updateDisplayedOpacity(GLubyte parentOpacity) override;
    const ccColor3B& getColor() override;
    void setColor(const ccColor3B& color) override;
    void updateDisplayedColor(const ccColor3B& parentColor) override;
    void setOpacityModifyRGB(bool bValue) override;
    bool isOpacityModifyRGB() override;

    virtual CCSize getOriginalSize();
    virtual CCSize getPreferredSize();
    virtual void setPreferredSize(const CCSize& size);
    virtual CCRect getCapInsets();
    virtual void setCapInsets(const CCRect& capInsets);
    virtual float getInsetLeft();
    virtual void setInsetLeft(float value);
    virtual float getInsetTop();
    virtual void setInsetTop(float value);
    virtual float getInsetRight();
    virtual void setInsetRight(float value);
    virtual float getInsetBottom();
    virtual void setInsetBottom(float value);

    // The initialisers return false, leaving the sprite as it was, when the image
    // or frame gives no texture.
    virtual bool initWithBatchNode(CCSpriteBatchNode* batchnode, const CCRect& rect, bool rotated,
                                   const CCRect& capInsets);
    virtual bool initWithBatchNode(CCSpriteBatchNode* batchnode, const CCRect& rect,
                                   const CCRect& capInsets);
    virtual bool initWithFile(const char* file, const CCRect& rect, const CCRect& capInsets);
    virtual bool initWithFile(const char* file, const CCRect& rect);
    virtual bool initWithFile(const CCRect& capInsets, const char* file);
    virtual bool initWithFile(const char* file);
    virtual bool initWithSpriteFrame(CCSpriteFrame* spriteFrame, const CCRect& capInsets);
    virtual bool initWithSpriteFrame(CCSpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const char* spriteFrameName, const CCRect& capInsets);
    virtual bool initWithSpriteFrameName(const char* spriteFrameName);
    // Rebuilds the nine pieces; false (nothing changed) when the batch node has no
    // texture to cut.
    virtual bool updateWithBatchNode(CCSpriteBatchNode* batchnode, const CCRect& rect, bool rotated,
                                     const CCRect& capInsets);
    virtual void setSpriteFrame(CCSpriteFrame* spriteFrame);

    // The piece of a grid cell (0..8: top left, top, top right, left, centre,
    // right, bottom left, bottom, bottom right), null before the first image.
    CCSprite* getPiece(int index) const;
    // The insets used for cutting (after the default thirds and clamping).
    const CCRect& getInternalCapInsets() const { return m_capInsetsInternal; }
    CCSpriteBatchNode* getBatchNode() const { return m_scale9Image; }

protected:
    void updateCapInset();
    void updatePositions();
    void releasePieces();

    CCSize m_originalSize;
    CCSize m_preferredSize;
    CCRect m_capInsets;
    float m_insetLeft;
    float m_insetTop;
    float m_insetRight;
    float m_insetBottom;
    bool m_spritesGenerated;
    CCRect m_spriteRect;
    bool m_spriteFrameRotated;
    CCRect m_capInsetsInternal;
    bool m_positionsAreDirty;
    CCSpriteBatchNode* m_scale9Image;
    CCSprite* m_topLeft;
    CCSprite* m_top;
    CCSprite* m_topRight;
    CCSprite* m_left;
    CCSprite* m_centre;
    CCSprite* m_right;
    CCSprite* m_bottomLeft;
    CCSprite* m_bottom;
    CCSprite* m_bottomRight;
    bool m_opacityModifyRGB;
    GLubyte m_opacity;
    ccColor3B m_color;
};

#endif  // EXTENSIONS_CONTROL_CCSCALE9SPRITE_H
