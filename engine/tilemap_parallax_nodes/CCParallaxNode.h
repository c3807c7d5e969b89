// CCParallaxNode.h: a node that moves each child by its own ratio of the node's
// movement, plus an offset, for parallax scrolling.
#ifndef ENGINE_TILEMAP_PARALLAX_NODES_CCPARALLAXNODE_H
#define ENGINE_TILEMAP_PARALLAX_NODES_CCPARALLAXNODE_H

#include "base/ccCArray.h"
#include "nodes/CCNode.h"

// A parallax child with its ratio and offset.
class CCPointObject : public CCObject {
public:
    CCPointObject() : m_tRatio(CCPointZero), m_tOffset(CCPointZero), m_pChild(nullptr) {}
    // Autoreleased, with no child.
    static CCPointObject* pointWithCCPoint(const CCPoint& ratio, const CCPoint& offset);
    bool initWithCCPoint(const CCPoint& ratio, const CCPoint& offset);

    virtual const CCPoint& getRatio() { return m_tRatio; }
    virtual void setRatio(const CCPoint& ratio) { m_tRatio = ratio; }
    virtual const CCPoint& getOffset() { return m_tOffset; }
    virtual void setOffset(const CCPoint& offset) { m_tOffset = offset; }
    virtual CCNode* getChild() { return m_pChild; }
    // Not retained: the parallax node holds its children.
    virtual void setChild(CCNode* child) { m_pChild = child; }

private:
    CCPoint m_tRatio;
    CCPoint m_tOffset;
    CCNode* m_pChild;
};

class CCParallaxNode : public CCNode {
public:
    CCParallaxNode();
    ~CCParallaxNode() override;

    // Autoreleased.
    static CCParallaxNode* create();

    virtual ccArray* getParallaxArray() { return m_pParallaxArray; }
    // Takes over the array (freed by this node).
    virtual void setParallaxArray(ccArray* array);

    // The child moves by ratio of this node's movement and sits at offset.
    virtual void addChild(CCNode* child, unsigned int z, const CCPoint& parallaxRatio,
                          const CCPoint& positionOffset);
    // Does nothing: children come only with a ratio and an offset.
    virtual void addChild(CCNode* child, unsigned int zOrder, int tag);
    void addChild(CCNode* child, int zOrder, int tag) override;
    using CCNode::addChild;
    void removeChild(CCNode* child, bool cleanup) override;
    using CCNode::removeChild;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void visit() override;

private:
    CCParallaxNode(const CCParallaxNode&) = delete;
    CCParallaxNode& operator=(const CCParallaxNode&) = delete;

    CCPoint absolutePosition();

    ccArray* m_pParallaxArray;
    CCPoint m_tLastPosition;
};

#endif  // ENGINE_TILEMAP_PARALLAX_NODES_CCPARALLAXNODE_H
