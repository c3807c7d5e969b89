// CCSprite.h: a node that shows one rectangular piece of a texture as a textured,
// coloured quad, drawing itself or, as a descendant of a batch node, through the
// batch node's atlas.
#ifndef ENGINE_SPRITE_NODES_CCSPRITE_H
#define ENGINE_SPRITE_NODES_CCSPRITE_H

#include "base/CCAffineTransform.h"
#include "base/CCGeometry.h"
#include "nodes/CCNodeRGBA.h"
#include "textures/CCProtocols.h"
#include "textures/ccVertexTypes.h"

class CCSpriteBatchNode;
class CCSpriteFrame;
class CCTexture2D;
class CCTextureAtlas;

// The atlas index of a sprite that holds no slot.
#define CCSpriteIndexNotInitialized 0xffffffff

class CCSprite : public CCNodeRGBA, public CCTextureProtocol {
public:
    CCSprite();
    ~CCSprite() override;

    // Each creator returns an autoreleased sprite, or null when it cannot be made.
    static CCSprite* create();
    static CCSprite* create(const char* pszFileName);
    static CCSprite* create(const char* pszFileName, const CCRect& rect);
    static CCSprite* createWithTexture(CCTexture2D* pTexture);
    static CCSprite* createWithTexture(CCTexture2D* pTexture, const CCRect& rect);
    static CCSprite* createWithSpriteFrame(CCSpriteFrame* pSpriteFrame);
    // The sprite-frame cache's frame of that name (or alias); null when it has none.
    static CCSprite* createWithSpriteFrameName(const char* pszSpriteFrameName);

    bool init() override;
    virtual bool initWithTexture(CCTexture2D* pTexture);
    virtual bool initWithTexture(CCTexture2D* pTexture, const CCRect& rect);
    virtual bool initWithTexture(CCTexture2D* pTexture, const CCRect& rect, bool rotated);
    virtual bool initWithSpriteFrame(CCSpriteFrame* pSpriteFrame);
    // False when the sprite-frame cache has no frame of that name.
    virtual bool initWithSpriteFrameName(const char* pszSpriteFrameName);
    virtual bool initWithFile(const char* pszFilename);
    virtual bool initWithFile(const char* pszFilename, const CCRect& rect);

    // CCTextureProtocol. A null texture stands for the shared 2x2 white texture.
    void setTexture(CCTexture2D* texture) override;
    CCTexture2D* getTexture() override { return m_pobTexture; }
    void setBlendFunc(ccBlendFunc blendFunc) override;
    ccBlendFunc getBlendFunc() override { return m_sBlendFunc; }

    virtual CCSpriteBatchNode* getBatchNode() { return m_pobBatchNode; }
    virtual void setBatchNode(CCSpriteBatchNode* pobSpriteBatchNode);

    virtual void setTextureRect(const CCRect& rect);
    virtual void setTextureRect(const CCRect& rect, bool rotated, const CCSize& untrimmedSize);
    virtual void setVertexRect(const CCRect& rect);

    virtual void setDisplayFrame(CCSpriteFrame* pNewFrame);
    virtual bool isFrameDisplayed(CCSpriteFrame* pFrame);
    // Autoreleased.
    virtual CCSpriteFrame* displayFrame();
    // Shows a frame of an animation of the animation cache; nothing (logged) for
    // an unknown animation or an index outside its frames.
    virtual void setDisplayFrameWithAnimationName(const char* animationName, int frameIndex);

    virtual bool isDirty() { return m_bDirty; }
    virtual void setDirty(bool bDirty) { m_bDirty = bDirty; }
    virtual void setTextureCoords(CCRect rect);
    virtual void updateBlendFunc();
    virtual void setReorderChildDirtyRecursively();
    virtual void setDirtyRecursively(bool bValue);

    // Node operations. The position, rotation, skew, scale, anchor, vertex z and
    // visibility setters mark a batched sprite's quad for rewriting.
    void setVertexZ(float fVertexZ) override;
    void setScaleX(float fScaleX) override;
    void setScaleY(float fScaleY) override;
    void setScale(float fScale) override;
    void setScale(float fScaleX, float fScaleY) override;
    void setPosition(const CCPoint& pos) override;
    using CCNode::setPosition;
    void setSkewX(float sx) override;
    void setSkewY(float sy) override;
    void setAnchorPoint(const CCPoint& anchor) override;
    void setVisible(bool bVisible) override;
    void setRotation(float fRotation) override;
    void setRotationX(float fRotationX) override;
    void setRotationY(float fRotationY) override;
    void ignoreAnchorPointForPosition(bool value) override;
    void setContentSize(const CCSize& size) override;
    void addChild(CCNode* pChild) override;
    void addChild(CCNode* pChild, int zOrder) override;
    // While batched only sprites of the batch node's texture are taken.
    void addChild(CCNode* pChild, int zOrder, int tag) override;
    void removeChild(CCNode* pChild, bool bCleanup) override;
    using CCNode::removeChild;
    void removeAllChildrenWithCleanup(bool bCleanup) override;
    void reorderChild(CCNode* pChild, int zOrder) override;
    void sortAllChildren() override;
    // A plain sprite (this class itself, not batched, without children, an active
    // grid or a camera) goes straight to the quad queue without the matrix stack;
    // every other sprite visits as any node does.
    void visit() override;
    void draw() override;
    void updateTransform() override;

    // CCRGBAProtocol.
    void setColor(const ccColor3B& color3) override;
    void updateDisplayedColor(const ccColor3B& parentColor) override;
    void setOpacity(GLubyte opacity) override;
    void updateDisplayedOpacity(GLubyte parentOpacity) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() override { return m_bOpacityModifyRGB; }

    void setFlipX(bool bFlipX);
    void setFlipY(bool bFlipY);
    bool isFlipX() { return m_bFlipX; }
    bool isFlipY() { return m_bFlipY; }

    const CCRect& getTextureRect() { return m_obRect; }
    bool isTextureRectRotated() { return m_bRectRotated; }
    const CCPoint& getOffsetPosition() { return m_obOffsetPosition; }
    ccV3F_C4B_T2F_Quad getQuad() { return m_sQuad; }
    unsigned int getAtlasIndex() { return m_uAtlasIndex; }
    void setAtlasIndex(unsigned int uAtlasIndex) { m_uAtlasIndex = uAtlasIndex; }
    CCTextureAtlas* getTextureAtlas() { return m_pobTextureAtlas; }
    void setTextureAtlas(CCTextureAtlas* pobTextureAtlas) { m_pobTextureAtlas = pobTextureAtlas; }

protected:
    void updateColor();
    void setLocalCorners();
    void markBatchedDirty();
    // Whether the texture is the one this sprite draws with: any for a sprite
    // drawn on its own, the batch node's (by GL name) for a batched one.
    bool drawsWithBatchTexture(CCTexture2D* texture);

    CCTextureAtlas* m_pobTextureAtlas;  // the batch node's, not retained
    unsigned int m_uAtlasIndex;
    CCSpriteBatchNode* m_pobBatchNode;  // not retained
    bool m_bDirty;
    bool m_bRecursiveDirty;
    bool m_bHasChildren;
    bool m_bShouldBeHidden;
    CCAffineTransform m_transformToBatch;
    ccBlendFunc m_sBlendFunc;
    CCTexture2D* m_pobTexture;  // retained
    CCRect m_obRect;
    bool m_bRectRotated;
    CCPoint m_obOffsetPosition;
    CCPoint m_obUnflippedOffsetPositionFromCenter;
    ccV3F_C4B_T2F_Quad m_sQuad;
    // m_sQuad's corners are the sprite's own rectangle at z 0 (setLocalCorners), not
    // corners in a batch node's space.
    bool m_bQuadInOwnSpace;
    bool m_bOpacityModifyRGB;
    bool m_bFlipX;
    bool m_bFlipY;
};

// Its draw() queues its quad, or draws it through the state cache.
template <>
struct ccDrawOnlyQueues<CCSprite> : std::true_type {};

#endif  // ENGINE_SPRITE_NODES_CCSPRITE_H
