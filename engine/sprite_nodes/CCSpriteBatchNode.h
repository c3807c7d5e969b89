// CCSpriteBatchNode.h: draws all its descendant sprites, which share its texture,
// with one draw call. The atlas keeps one quad per descendant in draw order.
#ifndef ENGINE_SPRITE_NODES_CCSPRITEBATCHNODE_H
#define ENGINE_SPRITE_NODES_CCSPRITEBATCHNODE_H

#include "nodes/CCNode.h"
#include "textures/CCProtocols.h"

class CCArray;
class CCSprite;
class CCTexture2D;
class CCTextureAtlas;

#define kDefaultSpriteBatchCapacity 29

class CCSpriteBatchNode : public CCNode, public CCTextureProtocol {
public:
    CCSpriteBatchNode();
    ~CCSpriteBatchNode() override;

    // Autoreleased; a file that gives no texture makes a node that draws nothing.
    // A capacity of 0, or one above CCTextureAtlas::kMaxCapacity (logged),
    // starts at kDefaultSpriteBatchCapacity; the atlas grows as sprites come.
    static CCSpriteBatchNode* createWithTexture(CCTexture2D* tex,
                                                unsigned int capacity = kDefaultSpriteBatchCapacity);
    static CCSpriteBatchNode* create(const char* fileImage,
                                     unsigned int capacity = kDefaultSpriteBatchCapacity);

    bool initWithTexture(CCTexture2D* tex, unsigned int capacity);
    bool initWithFile(const char* fileImage, unsigned int capacity);
    bool init() override;

    CCTextureAtlas* getTextureAtlas() { return m_pobTextureAtlas; }
    // Null is refused; the batch node's sprites follow the new atlas.
    void setTextureAtlas(CCTextureAtlas* textureAtlas);
    // Every sprite with a quad in the atlas, in atlas order.
    CCArray* getDescendants() { return m_pobDescendants; }

    void increaseAtlasCapacity();
    void removeChildAtIndex(unsigned int index, bool doCleanup);
    // The sprite (and its subtree) at an index of the atlas; the index must be at
    // most the number of descendants.
    virtual void insertChild(CCSprite* child, unsigned int index);
    virtual void appendChild(CCSprite* sprite);
    // Whether every node under the sprite is a sprite too: the batch node gives
    // each a quad and walks them all as sprites, so it takes no other tree.
    static bool holdsOnlySprites(CCSprite* sprite);
    // Whether its sprites may take sprites of their own. A tile layer's quads
    // are its tiles, in the tiles' order: its tile sprites take none.
    virtual bool takesNestedSprites() const { return true; }
    virtual void removeSpriteFromAtlas(CCSprite* sprite);
    // Renumbers the subtree in draw order without moving quads; returns the next index.
    // A tree with nodes other than sprites (or a parent that is none) is refused
    // with a log line, and the index comes back as given.
    virtual unsigned int rebuildIndexInOrder(CCNode* parent, unsigned int index);
    unsigned int highestAtlasIndexInChild(CCSprite* sprite);
    unsigned int lowestAtlasIndexInChild(CCSprite* sprite);
    unsigned int atlasIndexForChild(CCSprite* sprite, int z);
    void reorderBatch(bool reorder) { m_bReorderChildDirty = reorder; }

    // CCTextureProtocol.
    CCTexture2D* getTexture() override;
    void setTexture(CCTexture2D* texture) override;
    void setBlendFunc(ccBlendFunc blendFunc) override;
    ccBlendFunc getBlendFunc() override { return m_blendFunc; }

    void visit() override;
    void addChild(CCNode* child) override;
    void addChild(CCNode* child, int zOrder) override;
    // Only sprites of this node's texture are taken.
    void addChild(CCNode* child, int zOrder, int tag) override;
    void reorderChild(CCNode* child, int zOrder) override;
    void removeChild(CCNode* child, bool cleanup) override;
    using CCNode::removeChild;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void sortAllChildren() override;
    void draw() override;

    // For tile layers: a quad for a sprite that is not a child.
    void insertSpriteQuadAt(CCSprite* sprite, unsigned int index);
    // For tile layers: a descendant (whose atlas slot is z) without a new quad.
    CCSpriteBatchNode* addChildWithoutQuad(CCSprite* child, unsigned int z, int aTag);

protected:
    // What every draw of the atlas begins with: the program, its matrices, the
    // children's quads brought up to date and the blending. False when there is
    // nothing to draw (no atlas, no quads or no program), with nothing done.
    bool prepareAtlasDraw();
    // A few quads (a nine-patch's) go to the quad queue, to join the quads around
    // them in one draw. False when they were not queued.
    bool queueFewQuads();
    // Removes the children until none is left (their exit handlers may add
    // more), holding this node until the pool drains; false when handlers
    // still add children after a few rounds.
    bool removeEveryChild();
    void updateAtlasIndex(CCSprite* sprite, int* curIndex);
    void swap(int oldIndex, int newIndex);
    void updateBlendFunc();

    CCTextureAtlas* m_pobTextureAtlas;  // owned
    ccBlendFunc m_blendFunc;
    CCArray* m_pobDescendants;  // owned, elements retained
};

// Its draw() queues a few quads, or draws its atlas through the state cache.
template <>
struct ccDrawOnlyQueues<CCSpriteBatchNode> : std::true_type {};

#endif  // ENGINE_SPRITE_NODES_CCSPRITEBATCHNODE_H
