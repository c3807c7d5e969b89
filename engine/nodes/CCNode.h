// CCNode.h: the element of the scene graph. A node has a 2D transform, an ordered
// list of retained children, a weak parent, and reaches the director's scheduler
// and action manager; visit() draws it depth-first on the matrix stack.
#ifndef ENGINE_NODES_CCNODE_H
#define ENGINE_NODES_CCNODE_H

#include <string>
#include <type_traits>
#include <typeinfo>

#include "base/CCAffineTransform.h"
#include "base/CCGeometry.h"
#include "base/CCObject.h"
#include "nodes/CCNodeStage.h"
#include "script_support/CCScriptSupport.h"

class CCArray;
class CCCamera;
class CCGridBase;
class CCGLProgram;
class CCScheduler;
class CCActionManager;
class CCAction;
class CCTouch;
class CCComponent;
class CCComponentContainer;

enum {
    kCCNodeTagInvalid = -1
};

// A node tree nests at most this many levels (its top, a scene, is level 1):
// the walks down a tree (visit, enter, exit, cleanup, the destructor) take one
// more call per level, and a deeper tree would run past the stack. addChild
// refuses a child that would end up deeper, and a clipping node such a stencil.
const unsigned int kCCNodeMaxDepth = 10000;

// True for a class C whose own draw() only queues what it draws (ccQuadQueue.h),
// goes through the state cache, or draws nothing; specialised beside C.
template <class C>
struct ccDrawOnlyQueues : std::false_type {};

class CCNode : public CCObject {
public:
    CCNode();
    ~CCNode() override;

    // Autoreleased, or null when init fails.
    static CCNode* create();
    virtual bool init();

    const char* description();

    // z order among siblings; setting it reorders this node in its parent.
    virtual void setZOrder(int zOrder);
    // Only stores the value.
    virtual void _setZOrder(int z);
    virtual int getZOrder();
    virtual void setVertexZ(float vertexZ);
    virtual float getVertexZ();

    virtual void setScaleX(float fScaleX);
    virtual float getScaleX();
    virtual void setScaleY(float fScaleY);
    virtual float getScaleY();
    virtual void setScale(float scale);
    // Scale X.
    virtual float getScale();
    virtual void setScale(float fScaleX, float fScaleY);

    // Points, in the parent's space. The other position setters all go through
    // setPosition(const CCPoint&), so subclasses overriding it see every change.
    virtual void setPosition(const CCPoint& position);
    virtual const CCPoint& getPosition();
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y);
    virtual void setPositionX(float x);
    virtual float getPositionX();
    virtual void setPositionY(float y);
    virtual float getPositionY();

    // Degrees.
    virtual void setSkewX(float fSkewX);
    virtual float getSkewX();
    virtual void setSkewY(float fSkewY);
    virtual float getSkewY();

    // Normalised: (0, 0) bottom left, (1, 1) top right of the content size.
    virtual void setAnchorPoint(const CCPoint& anchorPoint);
    virtual const CCPoint& getAnchorPoint();
    virtual const CCPoint& getAnchorPointInPoints();
    virtual void setContentSize(const CCSize& contentSize);
    virtual const CCSize& getContentSize();

    virtual void setVisible(bool visible);
    virtual bool isVisible();

    // Degrees, clockwise. setRotation sets both axes; getRotation returns X's.
    virtual void setRotation(float fRotation);
    virtual float getRotation();
    virtual void setRotationX(float fRotaionX);
    virtual float getRotationX();
    virtual void setRotationY(float fRotationY);
    virtual float getRotationY();

    // Tie-break among siblings of equal z; reset to 0 by every visit.
    virtual void setOrderOfArrival(unsigned int uOrderOfArrival);
    virtual unsigned int getOrderOfArrival();
    // Puts the counter of arrivals where a long session leaves it, so that the
    // next addChild or reorderChild hands out next (for tests); returns where
    // it stood.
    static unsigned long long setArrivalsSoFar(unsigned long long next);
    // The order of arrival addChild or reorderChild hands out next: it moves on
    // with every node added anywhere.
    static unsigned long long arrivalsSoFar();

    // GL capabilities the node's draw wants enabled.
    virtual void setGLServerState(unsigned int glServerState);
    virtual unsigned int getGLServerState();

    virtual void ignoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition();

    // A null child, one that already has a parent, and a scene the director
    // shows or holds on its stack are refused (logged).
    virtual void addChild(CCNode* child);
    virtual void addChild(CCNode* child, int zOrder);
    virtual void addChild(CCNode* child, int zOrder, int tag);
    // Null until the first child is added.
    virtual CCArray* getChildren();
    unsigned int getChildrenCount() const;
    CCNode* getChildByTag(int tag);
    virtual void setParent(CCNode* parent);
    virtual CCNode* getParent();
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(CCNode* child);
    virtual void removeChild(CCNode* child, bool cleanup);
    virtual void removeChildByTag(int tag);
    virtual void removeChildByTag(int tag, bool cleanup);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void reorderChild(CCNode* child, int zOrder);
    // Only when a child was added or reordered since the last sort.
    virtual void sortAllChildren();

    // While the node's grid is active, the node and its children draw through it.
    // setGrid retains the new grid and releases the old one.
    virtual CCGridBase* getGrid();
    virtual void setGrid(CCGridBase* pGrid);

    virtual int getTag() const;
    virtual void setTag(int nTag);
    // Not owned.
    virtual void* getUserData();
    virtual void setUserData(void* pUserData);
    // Retained.
    virtual CCObject* getUserObject();
    virtual void setUserObject(CCObject* pUserObject);

    // Retained.
    virtual CCGLProgram* getShaderProgram();
    virtual void setShaderProgram(CCGLProgram* pShaderProgram);

    // Created on first use; owned by the node.
    virtual CCCamera* getCamera();
    virtual bool isRunning();
    // Whether its enter is under way: its children enter before it is marked
    // running, and their handlers may take it off the stage meanwhile.
    bool isEntering() const { return m_stage.isEntering(); }
    // Whether its exit is under way: its exit handler runs before its children
    // exit, and theirs after that.
    bool isExiting() const { return m_stage.isExiting(); }
    // Where it stands on the stage and what its stage still owes.
    const CCNodeStage& getStage() const { return m_stage; }

    // A node drawn and run by an owner that is not its parent (a clipping
    // node's stencil): it takes no parent, or a parent would draw and run it
    // again. Set by the owner alone; null for every other node.
    CCNode* getDrawingOwner() const { return m_pDrawingOwner; }
    void setDrawingOwner(CCNode* owner);
    // The node this one draws and runs without being its parent, or null.
    virtual CCNode* getOwnedDrawing() const { return nullptr; }
    // True when visiting from draws target: target is from or below it,
    // through children and the nodes their owners draw. Each node is looked
    // at once, so a tree that already loops ends the walk too.
    static bool drawsNode(CCNode* from, CCNode* target);
    // True when node is, or holds below it, a transition that draws a scene
    // the director shows or holds, or owner or one of its ancestors: put under
    // owner (as a child or a stencil), it would enter such a scene once more,
    // or draw the node it hangs from, which draws it again.
    static bool holdsPlacedTransition(CCNode* node, CCNode* owner);
    // True when child, added to this node, would put a node of its tree (or of
    // what its owners draw) deeper than kCCNodeMaxDepth levels below the top
    // of this node's tree.
    bool wouldNestTooDeep(CCNode* child) const;

    // Life cycle and script hooks.
    virtual void registerScriptHandler(int handler);
    virtual void unregisterScriptHandler();
    int getScriptHandler() const { return m_nScriptHandler; }
    int getUpdateScriptHandler() const { return m_nUpdateScriptHandler; }
    // The script engine's kind when the node was made; decides which events it reports.
    ccScriptType getScriptType() const { return m_eScriptType; }

    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    // Removes the node's actions and schedules, then its children's and those of
    // the node it draws without being its parent (getOwnedDrawing).
    virtual void cleanup();

    // Empty in CCNode: subclasses draw themselves here.
    virtual void draw();
    virtual void visit();
    // Whether this node keeps all it holds from showing at the point (in world
    // coordinates): a node that clips its children to a window (a scroll view, a
    // layout's rectangle) answers true outside it. A touch there is on nothing it
    // holds. False in CCNode.
    virtual bool clipsChildrenAt(const CCPoint& worldPoint) {
        (void)worldPoint;
        return false;
    }
    // Whether a node above this one clips it away at the point (world
    // coordinates): a touch there is on nothing of this node's tree.
    bool isClippedAwayAt(const CCPoint& worldPoint);

    // Declares that nodes of class T (exactly T, not its subclasses) draw only
    // through the quad queue or the state cache, or draw nothing: visit() then
    // leaves the quads queued before them queued (see drawsThroughQueue). The
    // compiler checks that T's draw() is one marked by ccDrawOnlyQueues.
    template <class T>
    static void declareQueuedDraw();
    // True for a node of a class declared by declareQueuedDraw. For any other
    // one visit() draws the queued quads before its draw(), so that GL calls of
    // its own (a stencil set, pixels read) find them on the target.
    bool drawsThroughQueue() const;

    CCRect boundingBox();

    virtual void setActionManager(CCActionManager* actionManager);
    virtual CCActionManager* getActionManager();
    // Returns the action.
    CCAction* runAction(CCAction* action);
    void stopAllActions();
    void stopAction(CCAction* action);
    void stopActionByTag(int tag);
    CCAction* getActionByTag(int tag);
    unsigned int numberOfRunningActions();

    virtual void setScheduler(CCScheduler* scheduler);
    virtual CCScheduler* getScheduler();
    bool isScheduled(SEL_SCHEDULE selector);
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    // Replaces (and gives back to the engine) any previous update handler.
    void scheduleUpdateWithPriorityLua(int nHandler, int priority);
    void unscheduleUpdate();
    void schedule(SEL_SCHEDULE selector);
    void schedule(SEL_SCHEDULE selector, float interval);
    void schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay);
    void scheduleOnce(SEL_SCHEDULE selector, float delay);
    void unschedule(SEL_SCHEDULE selector);
    void unscheduleAllSelectors();
    void resumeSchedulerAndActions();
    void pauseSchedulerAndActions();

    // Called every frame once scheduled: the update script handler, then the components.
    void update(float fDelta) override;

    // Transforms.
    void transform();
    void transformAncestors();
    virtual void updateTransform();
    virtual CCAffineTransform nodeToParentTransform();
    virtual CCAffineTransform parentToNodeTransform();
    virtual CCAffineTransform nodeToWorldTransform();
    virtual CCAffineTransform worldToNodeTransform();
    // Taken into the next transform rebuild only (set it again to keep it).
    void setAdditionalTransform(const CCAffineTransform& additionalTransform);

    CCPoint convertToNodeSpace(const CCPoint& worldPoint);
    CCPoint convertToWorldSpace(const CCPoint& nodePoint);
    CCPoint convertToNodeSpaceAR(const CCPoint& worldPoint);
    CCPoint convertToWorldSpaceAR(const CCPoint& nodePoint);
    CCPoint convertTouchToNodeSpace(CCTouch* touch);
    CCPoint convertTouchToNodeSpaceAR(CCTouch* touch);

    // Components: named per-frame helpers.
    CCComponent* getComponent(const char* pName) const;
    virtual bool addComponent(CCComponent* pComponent);
    virtual bool removeComponent(const char* pName);
    virtual void removeAllComponents();

private:
    void childrenAlloc();
    void insertChild(CCNode* child, int z);
    // index: where the child stands in the children array.
    void detachChild(CCNode* child, unsigned int index, bool doCleanup);
    // Enters a child put on the stage, unless it runs or its enter is under
    // way already; true when this call entered it.
    static bool enterChild(CCNode* child);
    // Takes a node off the stage: one that runs exits (after its exit start
    // when asked); one whose enter is under way exits once that enter is over.
    static void leaveStage(CCNode* node, bool startExit);
    // Cleans a node up now or, while its exit is under way or due, once that
    // exit is over: its children and their handlers have not exited yet.
    static void cleanupAfterExit(CCNode* node);
    static void declareQueuedDrawType(const std::type_info& type);

protected:
    // Counts each change of a parent or drawing owner link anywhere.
    static unsigned long long treeShape();
    // Owner has just taken child (as a child, or as the node it draws), with no
    // other link changed since owner->wouldNestTooDeep(child) was asked at tree
    // shape `checkedAt`: keeps the levels that count found, so that a chain
    // grown one link at a time is not walked again for each link.
    static void keepLevelsAfterJoin(CCNode* owner, CCNode* child, unsigned long long checkedAt);

    // The enter itself, which onEnter makes. False when this very enter does
    // not leave the node running: a handler took it off the stage (it exited
    // as soon as its enter was over), exited it, or entered it once more in
    // the meantime. What a subclass does after the enter belongs to a true one.
    bool enterNode();

    // Brackets a visit's drawing with the active grid's capture (after the push
    // of the matrix, before the node's transform). Returns the capturing grid,
    // held until endGridCapture (before the matrix is popped) draws it, so a
    // grid replaced while the node draws still ends its own capture; or null.
    CCGridBase* beginGridCapture();
    // The same for nodes that draw their content where their ancestors put it
    // (batches, render textures, clipped views): the capture starts from an
    // identity model-view, so their transforms are applied first.
    CCGridBase* beginGridCaptureInPlace();
    void endGridCapture(CCGridBase* captured);

    // The transform to the parent, rebuilt when dirty. A given offset (in the
    // node's points, scaled and turned with it) moves what it shows within it
    // before the anchor is taken off: an armature places its bounding box so.
    CCAffineTransform parentTransformWithOffset(const CCPoint* offset);

    float m_fRotationX;
    float m_fRotationY;
    float m_fScaleX;
    float m_fScaleY;
    float m_fVertexZ;
    CCPoint m_obPosition;
    float m_fSkewX;
    float m_fSkewY;
    CCPoint m_obAnchorPointInPoints;
    CCPoint m_obAnchorPoint;
    CCSize m_obContentSize;
    CCAffineTransform m_sAdditionalTransform;
    CCAffineTransform m_sTransform;
    CCAffineTransform m_sInverse;
    CCCamera* m_pCamera;
    CCGridBase* m_pGrid;
    int m_nZOrder;
    CCArray* m_pChildren;
    CCNode* m_pParent;  // not retained
    int m_nTag;
    void* m_pUserData;
    CCObject* m_pUserObject;
    CCGLProgram* m_pShaderProgram;
    unsigned int m_eGLServerState;
    // Wider than what scripts set and read: the counter does not wrap in any
    // session, so the children that come later sort later.
    unsigned long long m_uOrderOfArrival;
    CCScheduler* m_pScheduler;
    CCActionManager* m_pActionManager;
    // A transition holds its enter mark while the scene it brings in enters.
    CCNodeStage m_stage;
    bool m_bTransformDirty;
    bool m_bInverseDirty;
    bool m_bAdditionalTransformDirty;
    bool m_bVisible;
    bool m_bIgnoreAnchorPointForPosition;
    bool m_bReorderChildDirty;
    int m_nScriptHandler;
    int m_nUpdateScriptHandler;
    ccScriptType m_eScriptType;
    CCComponentContainer* m_pComponentContainer;

private:
    // The one body of nodeToParentTransform and parentTransformWithOffset, built
    // into each (CCNode.cpp): the plain transform, rebuilt for every moved node
    // each frame, takes no step for an offset.
    template <bool kWithOffset>
    CCAffineTransform transformToParent(const CCPoint* offset);

    CCNode* m_pDrawingOwner;  // not retained: the owner clears it before it lets go
    // The levels wouldNestTooDeep counted, while the tree shape is still
    // m_uLevelsShape: from this node up to the top of its tree, this node
    // included, and those of this node's tree; 0 when not counted.
    mutable unsigned long long m_uLevelsShape = 0;
    mutable unsigned int m_uLevelsAbove = 0;
    mutable unsigned int m_uLevelsBelow = 0;
    static void treeReshaped();
    // The levels above (at most kCCNodeMaxDepth), and below (room + 1 for any
    // number past room).
    unsigned int levelsAbove() const;
    unsigned int levelsBelow(unsigned int room) const;
    void keepLevels(unsigned long long shape, unsigned int above, unsigned int below) const;
    std::string m_sDescription;
};

template <>
struct ccDrawOnlyQueues<CCNode> : std::true_type {};

// The class whose draw() a member pointer &T::draw names: T's own, or the base's
// T inherits it from.
template <class M>
struct ccDrawOwner;
template <class C>
struct ccDrawOwner<void (C::*)()> {
    using type = C;
};

// T's type, once the compiler has checked that T's draw() only queues.
template <class T>
const std::type_info& ccQueuedDrawType() {
    static_assert(ccDrawOnlyQueues<typename ccDrawOwner<decltype(&T::draw)>::type>::value,
                  "the class's draw() is not one that only queues or draws nothing");
    return typeid(T);
}

template <class T>
void CCNode::declareQueuedDraw() {
    declareQueuedDrawType(ccQueuedDrawType<T>());
}

// The colour and opacity node lives in its own header; it is included here
// because most users of nodes also want it.
#include "nodes/CCNodeRGBA.h"

#endif
