// NodeTest.cpp: properties, child order, transforms, visit and removal of nodes.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/support/CoreTestFixture.h"

#include "base/CCArray.h"
#include "base/CCPointExtension.h"
#include "nodes/CCCamera.h"
#include "nodes/CCNode.h"

namespace {

// Logs its draws and the model-view translation it was drawn with.
class DrawLogNode : public CCNode {
public:
    // The z is stored before the node has a parent, and the one-argument addChild then uses it.
    // The log must outlive every visit of the node.
    static DrawLogNode* create(std::vector<std::string>* log, const std::string& name, int z = 0) {
        DrawLogNode* node = new DrawLogNode();
        node->m_log = log;
        node->m_name = name;
        node->_setZOrder(z);
        node->autorelease();
        return node;
    }
    void draw() override {
        if (m_log) {
            m_log->push_back(m_name);
        }
        // Copies the top of the model-view stack while the node's own transform is applied; a
        // later draw overwrites it.
        kmGLGetMatrix(KM_GL_MODELVIEW, &drawnWith);
    }
    kmMat4 drawnWith{};

private:
    std::vector<std::string>* m_log = nullptr;
    std::string m_name;
};

// The tolerance absorbs float rounding from sines, cosines and inverted matrices.
void expectPointNear(const CCPoint& got, float x, float y) {
    EXPECT_NEAR(got.x, x, 1e-4f);
    EXPECT_NEAR(got.y, y, 1e-4f);
}

using NodeTest = CoreTest;

TEST_F(NodeTest, NewNodeDefaults) {
    CCNode* node = CCNode::create();
    EXPECT_EQ(node->getTag(), kCCNodeTagInvalid);
    EXPECT_FLOAT_EQ(node->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 1.0f);
    EXPECT_TRUE(node->isVisible());
    // The list is null, not empty, on a node that never had a child, so callers must check before
    // walking it.
    EXPECT_EQ(node->getChildren(), nullptr);
    EXPECT_EQ(node->getChildrenCount(), 0u);
    EXPECT_FALSE(node->isRunning());
    EXPECT_EQ(node->getScheduler(), directorScheduler());
    EXPECT_EQ(node->getActionManager(), CCDirector::sharedDirector()->getActionManager());
    EXPECT_STREQ(node->description(), "<CCNode | Tag = -1>");
}

TEST_F(NodeTest, ChildrenDrawByZThenArrival) {
    std::vector<std::string> log;
    DrawLogNode* parent = DrawLogNode::create(&log, "parent");
    DrawLogNode* a = DrawLogNode::create(&log, "a");
    DrawLogNode* b = DrawLogNode::create(&log, "b");
    DrawLogNode* c = DrawLogNode::create(&log, "c");
    parent->addChild(a);
    parent->addChild(b);
    parent->addChild(c);
    parent->visit();
    EXPECT_EQ(log, (std::vector<std::string>{"parent", "a", "b", "c"}));

    log.clear();
    // The z does not change, but reordering hands out a new arrival, which puts the node behind
    // its equals.
    parent->reorderChild(a, 0);
    parent->visit();
    EXPECT_EQ(log, (std::vector<std::string>{"parent", "b", "c", "a"}));

    log.clear();
    parent->addChild(DrawLogNode::create(&log, "back", -1));
    parent->addChild(DrawLogNode::create(&log, "front", 1));
    // Negative z draws before the parent, and the lowest goes first: -2, then -1, then the parent.
    // At z 0 the order of arrival still decides, and z 1 comes last.
    c->setZOrder(-2);
    parent->visit();
    EXPECT_EQ(log, (std::vector<std::string>{"c", "back", "parent", "b", "a", "front"}));
}

// Every add and reorder hands out the next arrival from one counter: a game
// that adds and takes off a thousand nodes a frame hands out 2^32 in a day.
// Past that, children of equal z still draw in the order they came: before,
// the counter wrapped to 0 and the newest children drew under the older ones
// (and were touched after them).
TEST_F(NodeTest, ChildrenOfEqualZKeepTheirOrderPastFourBillionArrivals) {
    // The setter returns the old count, which is put back at the end so that other tests are not
    // affected. The 1 passed here does not matter, as each round sets its own start.
    const unsigned long long before = CCNode::setArrivalsSoFar(1);
    // Each round uses four arrivals, three adds and one reorder, so starting from 2^32 - 4 up to
    // 2^32 moves the 32-bit limit across each of them. The loop variable needs 64 bits too: a
    // 32-bit one could never pass the end value and the loop would not stop.
    for (unsigned long long start = 0xFFFFFFFFull - 3; start <= 0xFFFFFFFFull + 1; ++start) {
        SCOPED_TRACE(testing::Message() << "counter at " << start);
        CCNode::setArrivalsSoFar(start);
        // Log and nodes are new in each round, so no arrival from an earlier start takes part in
        // the sort.
        std::vector<std::string> log;
        DrawLogNode* parent = DrawLogNode::create(&log, "parent");
        DrawLogNode* a = DrawLogNode::create(&log, "a");
        parent->addChild(a);
        parent->addChild(DrawLogNode::create(&log, "b"));
        parent->addChild(DrawLogNode::create(&log, "c"));
        parent->reorderChild(a, 0);
        parent->visit();
        EXPECT_EQ(log, (std::vector<std::string>{"parent", "b", "c", "a"}));
    }
    CCNode::setArrivalsSoFar(before);
}

TEST_F(NodeTest, AddChildRefusesNullParentedAndCyclicChildren) {
    CCNode* parent = CCNode::create();
    CCNode* other = CCNode::create();
    CCNode* child = CCNode::create();
    // The arguments after the child are its z and its tag.
    parent->addChild(child, 3, 7);
    EXPECT_EQ(child->getZOrder(), 3);
    EXPECT_EQ(parent->getChildByTag(7), child);

    // Each overload has to turn null away without touching the list of children.
    parent->addChild(nullptr);
    parent->addChild(nullptr, 1);
    parent->addChild(nullptr, 1, 2);
    other->addChild(child);   // already has a parent
    child->addChild(parent);  // would make a cycle
    // The shortest possible cycle: a node under itself.
    child->addChild(child);
    // The refused calls must leave both sides as they were, the lists of children as well as the
    // child's parent.
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    EXPECT_EQ(other->getChildrenCount(), 0u);
    EXPECT_EQ(child->getParent(), parent);
    EXPECT_EQ(child->getChildrenCount(), 0u);
}

TEST_F(NodeTest, AnchorPointInPointsFollowsSizeAndAnchor) {
    CCNode* node = CCNode::create();
    node->setContentSize(CCSize(100, 50));
    node->setAnchorPoint(CCPoint(0.5f, 0.5f));
    expectPointNear(node->getAnchorPointInPoints(), 50, 25);
    // The anchor is kept as a fraction, so a new size alone must update the point: 10 * 0.5 = 5.
    node->setContentSize(CCSize(10, 10));
    expectPointNear(node->getAnchorPointInPoints(), 5, 5);
}

TEST_F(NodeTest, TransformHonoursAnchorRotationAndAdditionalTransform) {
    CCNode* node = CCNode::create();
    node->setContentSize(CCSize(100, 100));
    node->setAnchorPoint(CCPoint(0.5f, 0.5f));
    CCAffineTransform t = node->nodeToParentTransform();
    // With the position at 0, 0 the anchor point lands on the origin, so the node's corner moves
    // by -(100 * 0.5) = -50.
    EXPECT_FLOAT_EQ(t.tx, -50);
    EXPECT_FLOAT_EQ(t.ty, -50);
    // Now the corner, not the anchor, sits on the position. The transform must be rebuilt, not
    // taken from the earlier call.
    node->ignoreAnchorPointForPosition(true);
    t = node->nodeToParentTransform();
    EXPECT_FLOAT_EQ(t.tx, 0);
    EXPECT_FLOAT_EQ(t.ty, 0);

    CCNode* rotated = CCNode::create();
    rotated->setRotation(90);  // clockwise
    // With y pointing up, a quarter turn clockwise takes 1, 0 to 0, -1.
    expectPointNear(CCPointApplyAffineTransform(CCPoint(1, 0), rotated->nodeToParentTransform()), 0, -1);

    CCNode* extra = CCNode::create();
    extra->setAdditionalTransform(CCAffineTransformMake(1, 0, 0, 1, 5, 0));
    EXPECT_FLOAT_EQ(extra->nodeToParentTransform().tx, 5);
    // Moving the node makes it rebuild its transform. Were the extra 5 still applied, the result
    // would be 6.
    extra->setPosition(CCPoint(1, 0));
    EXPECT_FLOAT_EQ(extra->nodeToParentTransform().tx, 1);  // taken once only
}

TEST_F(NodeTest, SkewScaleAndConversionsRoundTrip) {
    CCNode* root = CCNode::create();
    CCNode* child = CCNode::create();
    root->addChild(child);
    // Position and scale on the root with rotation, skew and anchor on the child make the
    // conversion go through two different matrices.
    root->setPosition(CCPoint(100, 50));
    root->setScale(2.0f);
    child->setPosition(CCPoint(10, 10));
    child->setRotation(30);
    child->setSkewX(10);
    child->setContentSize(CCSize(20, 20));
    child->setAnchorPoint(CCPoint(0.5f, 0.5f));

    const CCPoint world = child->convertToWorldSpace(CCPoint(3, 4));
    // Going there and back avoids working out the rotated and skewed position by hand.
    expectPointNear(child->convertToNodeSpace(world), 3, 4);
    const CCPoint worldAR = child->convertToWorldSpaceAR(CCPoint(0, 0));
    // The AR calls measure from the anchor, which lies at 20 * 0.5 = 10 in each direction, so 0, 0
    // there is 10, 10 in plain node space.
    expectPointNear(worldAR, child->convertToWorldSpace(CCPoint(10, 10)).x,
                    child->convertToWorldSpace(CCPoint(10, 10)).y);
    expectPointNear(child->convertToNodeSpaceAR(worldAR), 0, 0);
    // Unrotated, unskewed: the anchor lands on the position.
    CCNode* plain = CCNode::create();
    root->addChild(plain);
    plain->setContentSize(CCSize(20, 20));
    plain->setAnchorPoint(CCPoint(0.5f, 0.5f));
    plain->setPosition(CCPoint(10, 10));
    // The root doubles the position and adds its own: 10 * 2 + 100 = 120 and 10 * 2 + 50 = 70.
    expectPointNear(plain->convertToWorldSpaceAR(CCPointZero), 120, 70);
    // The box is in the parent's space, so the root's scale does not count: the origin is 10 - 10
    // = 0 and the width stays 20.
    const CCRect box = plain->boundingBox();
    EXPECT_FLOAT_EQ(box.origin.x, 0);
    EXPECT_FLOAT_EQ(box.size.width, 20);
}

TEST_F(NodeTest, VisitBalancesTheMatrixStackAndSkipsInvisibleNodes) {
    std::vector<std::string> log;
    DrawLogNode* root = DrawLogNode::create(&log, "root");
    DrawLogNode* hidden = DrawLogNode::create(&log, "hidden");
    DrawLogNode* below = DrawLogNode::create(&log, "below");
    DrawLogNode* shown = DrawLogNode::create(&log, "shown");
    root->addChild(hidden);
    // This node is visible itself and must be skipped only because its parent is hidden.
    hidden->addChild(below);
    root->addChild(shown);
    root->setPosition(CCPoint(10, 20));
    shown->setPosition(CCPoint(1, 2));
    shown->setVertexZ(3);
    hidden->setVisible(false);
    // Read before the visit, to show later that a hidden node is left untouched.
    const unsigned int hiddenArrival = hidden->getOrderOfArrival();

    const unsigned int depth = kmGLGetStackDepth(KM_GL_MODELVIEW);
    root->visit();
    // Each push made by a visit must have its pop, also when a hidden node returns early;
    // otherwise later drawing would inherit a stray transform.
    EXPECT_EQ(kmGLGetStackDepth(KM_GL_MODELVIEW), depth);
    EXPECT_EQ(log, (std::vector<std::string>{"root", "shown"}));
    // The matrix is stored by columns, so entries 12 to 14 hold the translation: 10 + 1, 20 + 2
    // and the vertex z of 3.
    EXPECT_FLOAT_EQ(shown->drawnWith.mat[12], 11);
    EXPECT_FLOAT_EQ(shown->drawnWith.mat[13], 22);
    EXPECT_FLOAT_EQ(shown->drawnWith.mat[14], 3);
    // A visited node's arrival is reset to 0 once it has drawn, while the hidden one keeps its
    // number.
    EXPECT_EQ(shown->getOrderOfArrival(), 0u);
    EXPECT_EQ(hidden->getOrderOfArrival(), hiddenArrival);
    kmMat4 after;
    kmGLGetMatrix(KM_GL_MODELVIEW, &after);
    EXPECT_TRUE(kmMat4IsIdentity(&after));
}

TEST_F(NodeTest, CameraAppliesAroundTheAnchorAndRebuildsOnlyWhenDirty) {
    std::vector<std::string> log;
    DrawLogNode* node = DrawLogNode::create(&log, "n");
    CCCamera* camera = node->getCamera();
    // A second call must return the same camera, or settings made through the first pointer would
    // be lost.
    EXPECT_EQ(node->getCamera(), camera);
    EXPECT_STREQ(camera->description(), "<CCCamera | center = (0.00,0.00,0.00)>");
    camera->setEyeXYZ(0, 0, 415);
    EXPECT_TRUE(camera->isDirty());
    camera->setEyeXYZ(5, 0, 415);
    camera->setCenterXYZ(5, 0, 0);
    node->visit();
    node->visit();
    // Three setter calls before the first visit cost a single rebuild, and the second visit reuses
    // the matrix.
    EXPECT_EQ(camera->getRebuildCount(), 1u);
    // Looking down from (5, 0, 415) at (5, 0, 0) shifts the scene by -5 in x.
    EXPECT_NEAR(node->drawnWith.mat[12], -5, 1e-3);
    EXPECT_NEAR(node->drawnWith.mat[14], -415, 1e-2);

    // Puts the eye back at its default distance and leaves the camera clean, so there is nothing
    // to rebuild.
    camera->restore();
    float x, y, z;
    camera->getEyeXYZ(&x, &y, &z);
    EXPECT_FLOAT_EQ(z, CCCamera::getZEye());
    EXPECT_FALSE(camera->isDirty());
}

TEST_F(NodeTest, RemovingChildrenByTagAndFromParent) {
    CCNode* parent = CCNode::create();
    CCNode* a = CCNode::create();
    CCNode* b = CCNode::create();
    parent->addChild(a, 0, 1);
    parent->addChild(b, 0, 2);
    parent->removeChildByTag(99);  // no such tag: nothing
    parent->removeChildByTag(1);
    // The removed node can still be read because create() left a reference to it with the pool.
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    b->removeFromParent();
    b->removeFromParent();  // no parent: nothing
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    parent->removeChild(a);  // not a child: nothing
}

TEST_F(NodeTest, DetachedChildIsKeptAliveThroughItsOwnExitEvent) {
    RecordingScriptEngine* engine = installEngine();
    CCNode* parent = new CCNode();
    CCNode* child = new CCNode();  // owned by the test until the handler lets go
    // The child now has two references, the test's and the parent's, and both go away during the
    // removal below.
    parent->addChild(child);
    parent->onEnter();
    // Runs inside removeChild, while the child is reporting its exit. After it only a reference
    // held by the removal itself can keep the child alive for its cleanup event.
    engine->onNodeEvent = [&](CCNode* node, int event) {
        if (node == child && event == kCCNodeOnExit) {
            child->removeFromParent();  // removing again must not re-enter the detach
            child->release();           // the test's own reference goes
        }
    };
    parent->removeChild(child, true);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    // exit once, then cleanup once, for the child.
    int childExits = 0;
    int childCleanups = 0;
    // The child may be gone by now, so its pointer is not used. Counting over all nodes gives the
    // same answer, since the parent has neither exited nor been cleaned up.
    for (const NodeEventRecord& r : engine->nodeEvents) {
        childExits += (r.event == kCCNodeOnExit) ? 1 : 0;
        childCleanups += (r.event == kCCNodeOnCleanup) ? 1 : 0;
    }
    EXPECT_EQ(childExits, 1);
    EXPECT_EQ(childCleanups, 1);
    // Cleared before the parent exits, because the handler still refers to the released child.
    engine->onNodeEvent = nullptr;
    parent->onExit();
    parent->release();
}

TEST_F(NodeTest, RemoveAllChildrenSurvivesHandlersThatRemoveOrReleaseSiblings) {
    RecordingScriptEngine* engine = installEngine();
    CCNode* parent = new CCNode();
    std::vector<CCNode*> children;
    for (int i = 0; i < 4; ++i) {
        CCNode* child = new CCNode();
        parent->addChild(child);
        children.push_back(child);
        child->release();  // the parent holds them
    }
    CCNode* late = nullptr;
    parent->onEnter();
    // Changes the parent's list from inside the removal of all children, so the removal cannot
    // rely on walking the live list.
    engine->onNodeEvent = [&](CCNode* node, int event) {
        if (event != kCCNodeOnExit) {
            return;
        }
        if (node == children[0]) {
            children[2]->removeFromParent();  // a later sibling goes early
            late = CCNode::create();
            // The parent is still running, so the new child enters as soon as it is added.
            parent->addChild(late);           // and a new child arrives
        }
        if (node == children[1]) {
            children[1]->removeFromParent();  // itself
        }
    };
    for (CCNode* child : children) {
        // Taken after the parent became the only owner, so a final count of 1 means that the
        // parent's reference was dropped exactly once.
        child->retain();  // to look at them afterwards
    }
    parent->removeAllChildrenWithCleanup(true);
    engine->onNodeEvent = nullptr;

    for (CCNode* child : children) {
        SCOPED_TRACE(child->m_uID);
        EXPECT_EQ(child->getParent(), nullptr);
        EXPECT_FALSE(child->isRunning());
        const std::vector<int> events = engine->eventsOf(child);
        // Exactly one each, also for the sibling removed early and for the one that removed
        // itself.
        EXPECT_EQ(std::count(events.begin(), events.end(), (int)kCCNodeOnExit), 1);
        EXPECT_EQ(std::count(events.begin(), events.end(), (int)kCCNodeOnCleanup), 1);
        EXPECT_EQ(child->retainCount(), 1u);
        child->release();
    }
    // The child added by a handler stays, entered.
    ASSERT_EQ(parent->getChildrenCount(), 1u);
    EXPECT_EQ(parent->getChildren()->objectAtIndex(0), late);
    EXPECT_TRUE(late->isRunning());
    parent->onExit();
    parent->cleanup();
    parent->release();
}

TEST_F(NodeTest, DestroyedParentForgetsItsChildren) {
    CCNode* parent = new CCNode();
    CCNode* child = new CCNode();
    // The parent's list adds a second reference to the test's own.
    parent->addChild(child);
    parent->release();
    CCPoolManager::sharedPoolManager()->pop();  // the children list was autoreleased
    EXPECT_EQ(child->getParent(), nullptr);
    // The list held the child until the pool let go of it, so the count is back to 1 only after
    // the pop.
    EXPECT_EQ(child->retainCount(), 1u);
    child->release();
}

TEST_F(NodeTest, GridsAreRefusedUntilGridEffectsExist) {
    CCNode* node = CCNode::create();
    node->setGrid(nullptr);
    EXPECT_EQ(node->getGrid(), nullptr);
}

TEST_F(NodeTest, UserObjectIsRetained) {
    CCNode* node = CCNode::create();
    CCObject* object = new CCObject();
    node->setUserObject(object);
    EXPECT_EQ(object->retainCount(), 2u);
    node->setUserObject(nullptr);
    EXPECT_EQ(object->retainCount(), 1u);
    node->setUserObject(object);
    // Leaves the node as the only owner, so the object survives only if the setter really took a
    // reference.
    object->release();
    EXPECT_EQ(node->getUserObject(), object);
}

}  // namespace
