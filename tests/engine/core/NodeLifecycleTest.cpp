// NodeLifecycleTest.cpp: enter, exit and cleanup, script hooks, scheduling and
// components of nodes.
#include <algorithm>
#include <vector>

#include "engine/core/support/CoreTestFixture.h"
#include "engine/core/support/CountingNodes.h"

#include "actions/CCActionInterval.h"
#include "actions/CCActionManager.h"
#include "nodes/CCComponent.h"
#include "nodes/CCEngineVersion.h"
#include "nodes/CCNode.h"

namespace {

using core_test::OrderedNode;
using core_test::StepCounter;
using core_test::TickNode;

// Drives nodes by calling onEnter, onExit and cleanup directly, so no scene is needed, and moves
// time on with tick. Results are read from counters kept by helper nodes, actions and components,
// and from the events and handlers that the recording script engine notes down. The component
// helper can also count its destruction in an int outside itself, which can still be read once the
// component is gone. Work scheduled on a node runs only between enter and exit, and cleanup drops
// it.
class CountingComponent : public CCComponent {
public:
    // The int behind destroyed must outlive the component, since the destructor writes to it; null
    // means destruction is not counted. The result is autoreleased, so it lasts past the next pool
    // pop only if a node or the test holds it.
    static CountingComponent* create(const char* name, int* destroyed = nullptr) {
        CountingComponent* com = new CountingComponent();
        com->init();
        com->setName(name);
        com->m_destroyed = destroyed;
        com->autorelease();
        return com;
    }
    ~CountingComponent() override {
        if (m_destroyed) {
            ++*m_destroyed;
        }
    }
    void onEnter() override { ++enters; }
    void onExit() override { ++exits; }
    void update(float) override { ++updates; }
    int enters = 0;
    int exits = 0;
    int updates = 0;

private:
    int* m_destroyed = nullptr;
};

using NodeLifecycleTest = CoreTest;

TEST_F(NodeLifecycleTest, EventsGoChildrenFirstOnEnterAndParentsFirstOnExit) {
    RecordingScriptEngine* engine = installEngine(kScriptTypeLua);
    CCNode* root = CCNode::create();
    CCNode* child = CCNode::create();
    CCNode* grandchild = CCNode::create();
    root->addChild(child);
    child->addChild(grandchild);

    root->onEnter();
    root->onEnterTransitionDidFinish();
    EXPECT_TRUE(grandchild->isRunning());
    root->onExitTransitionDidStart();
    root->onExit();
    root->cleanup();

    // One list for the whole tree keeps the order between nodes, which a list of events per node
    // would lose.
    std::vector<std::pair<CCNode*, int>> got;
    for (const NodeEventRecord& r : engine->nodeEvents) {
        got.emplace_back(r.node, r.event);
    }
    // On enter a node reports after its children, so the deepest comes first; on exit and cleanup
    // it reports before them.
    const std::vector<std::pair<CCNode*, int>> expected = {
        {grandchild, kCCNodeOnEnter}, {child, kCCNodeOnEnter},   {root, kCCNodeOnEnter},
        {root, kCCNodeOnExit},        {child, kCCNodeOnExit},    {grandchild, kCCNodeOnExit},
        {root, kCCNodeOnCleanup},     {child, kCCNodeOnCleanup}, {grandchild, kCCNodeOnCleanup},
    };
    EXPECT_EQ(got, expected);  // a Lua engine never hears of transitions
}

TEST_F(NodeLifecycleTest, OnlyAnEngineOfTheOtherKindHearsOfTransitions) {
    // The engine has to be installed before the node is made, because a node takes its script type
    // when it is constructed.
    RecordingScriptEngine* engine = installEngine(kScriptTypeOther);
    CCNode* node = CCNode::create();
    node->onEnter();
    node->onEnterTransitionDidFinish();
    node->onExitTransitionDidStart();
    node->onExit();
    EXPECT_EQ(engine->eventsOf(node),
              (std::vector<int>{kCCNodeOnEnter, kCCNodeOnEnterTransitionFinish, kCCNodeOnExitTransitionStart,
                                kCCNodeOnExit}));
}

TEST_F(NodeLifecycleTest, NodeMadeBeforeTheEngineNeverReports) {
    // Made with no engine installed, so its type stays none and the engine that arrives later is
    // told nothing about it.
    CCNode* early = CCNode::create();
    EXPECT_EQ(early->getScriptType(), kScriptTypeNone);
    RecordingScriptEngine* engine = installEngine();
    early->onEnter();
    early->onExit();
    early->cleanup();
    EXPECT_TRUE(engine->eventsOf(early).empty());
}

TEST_F(NodeLifecycleTest, ScriptedNodeCopesWithTheEngineGoingAway) {
    installEngine();
    CCNode* node = CCNode::create();
    node->registerScriptHandler(5);
    // The node keeps its script type and handler 5, but there is no engine left to call. Each call
    // below must cope with that by itself.
    CCScriptEngineManager::sharedManager()->setScriptEngine(nullptr);
    node->onEnter();
    node->scheduleUpdateWithPriorityLua(6, 0);
    // Called directly, since the point is the path that would hand the time step to handler 6.
    node->update(0.1f);
    node->onExit();
    node->cleanup();  // nothing to tell, nothing breaks
    EXPECT_FALSE(node->isRunning());
}

TEST_F(NodeLifecycleTest, ScriptHandlersAreGivenBackWhenReplacedAndOnDestruction) {
    RecordingScriptEngine* engine = installEngine();
    // Made with new, so the test owns the only lasting reference and the release below destroys
    // the node on the spot.
    CCNode* node = new CCNode();
    node->registerScriptHandler(1);
    node->registerScriptHandler(2);
    // Only the replaced handler is given back here; 2 is still in use.
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{1}));
    node->scheduleUpdateWithPriorityLua(3, 0);
    node->scheduleUpdateWithPriorityLua(4, 0);
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{1, 3}));

    node->onEnter();
    tick(0.25f);
    // Stops the test here if nothing was recorded, as back() on an empty vector is undefined.
    ASSERT_FALSE(engine->schedules.empty());
    EXPECT_EQ(engine->schedules.back().handler, 4);
    EXPECT_EQ(engine->schedules.back().node, node);
    EXPECT_FLOAT_EQ(engine->schedules.back().dt, 0.25f);

    node->onExit();
    node->cleanup();
    node->release();
    // Sorted because the order in which 2 and 4 come back does not matter. The exact comparison
    // still catches a handler that is given back twice or not at all.
    std::vector<int> removed = engine->removedHandlers;
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(NodeLifecycleTest, ScheduledWorkWaitsForEnterAndPausesOnExit) {
    TickNode* node = TickNode::create();
    StepCounter* action = StepCounter::create();
    // The node has not entered yet, so the action, the timer and the update are all registered
    // paused.
    node->runAction(action);
    node->schedule(schedule_selector(TickNode::tick));
    node->scheduleUpdate();
    tick(0.1f);
    tick(0.1f);
    EXPECT_EQ(action->steps, 0);
    // Neither counter can go below zero, so a sum of 0 means both are 0.
    EXPECT_EQ(node->ticks + node->updates, 0);

    node->onEnter();
    tick(0.1f);
    tick(0.1f);
    EXPECT_EQ(action->steps, 2);
    EXPECT_EQ(node->updates, 2);
    // A timer's first tick only starts its clock, and the second one fires it. The update and the
    // action have no such start, so they count 2 over the same two ticks.
    EXPECT_EQ(node->ticks, 1);

    node->onExit();
    tick(0.1f);
    EXPECT_EQ(action->steps, 2);
    EXPECT_EQ(node->updates, 2);

    // Exit only paused the work; cleanup is what takes it out of the action manager and the
    // scheduler.
    node->cleanup();
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    EXPECT_FALSE(node->isScheduled(schedule_selector(TickNode::tick)));
    EXPECT_EQ(node->retainCount(), 1u);  // only the pool holds it now
}

TEST_F(NodeLifecycleTest, RemovedWithoutCleanupKeepsActionsPausedUntilAddedAgain) {
    CCNode* parent = CCNode::create();
    CCNode* child = CCNode::create();
    // The parent is running before the child is added, so the child enters at once and its action
    // steps on the first tick.
    parent->onEnter();
    parent->addChild(child);
    StepCounter* action = StepCounter::create();
    child->runAction(action);
    tick(0.1f);
    EXPECT_EQ(action->steps, 1);

    // Holds the child while it has no parent; given back once the parent holds it again.
    child->retain();
    // False means exit without cleanup: the action is paused but stays registered, so the count of
    // running actions is still 1.
    parent->removeChild(child, false);
    tick(0.1f);
    EXPECT_EQ(action->steps, 1);
    EXPECT_EQ(child->numberOfRunningActions(), 1u);

    // Adding to a running parent enters the child again, which resumes the same action: steps go
    // from 1 to 2.
    parent->addChild(child);
    child->release();
    tick(0.1f);
    EXPECT_EQ(action->steps, 2);
    parent->onExit();
    parent->cleanup();
}

TEST_F(NodeLifecycleTest, SecondScheduleUpdateKeepsTheFirstPriority) {
    std::vector<int> order;
    OrderedNode* a = new OrderedNode(&order, 1);
    OrderedNode* b = new OrderedNode(&order, 2);
    // Lower priorities update first. Had the third call moved the first node to 5, the order would
    // be 2, 1.
    a->scheduleUpdateWithPriority(1);
    b->scheduleUpdateWithPriority(2);
    a->scheduleUpdateWithPriority(5);  // keeps priority 1
    a->onEnter();
    b->onEnter();
    tick(0.1f);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    for (OrderedNode* n : {a, b}) {
        n->onExit();
        // Cleanup comes before release so that the scheduler no longer has the node as a target
        // when the test lets go of it.
        n->cleanup();
        n->release();
    }
}

TEST_F(NodeLifecycleTest, OwnSchedulerAndActionManagerTakeOverTheNodesWork) {
    TickNode* node = TickNode::create();
    node->onEnter();
    node->schedule(schedule_selector(TickNode::tick));
    node->runAction(StepCounter::create());
    // The director does not drive this scheduler, so time passes in it only through the
    // own->update calls below.
    CCScheduler* own = new CCScheduler();
    CCActionManager* ownActions = new CCActionManager();
    // Switching drops what was scheduled with the old scheduler instead of moving it, so the test
    // schedules again afterwards.
    node->setScheduler(own);
    node->setActionManager(ownActions);
    EXPECT_FALSE(directorScheduler()->isScheduled(schedule_selector(TickNode::tick), node));
    EXPECT_EQ(CCDirector::sharedDirector()->getActionManager()->numberOfRunningActionsInTarget(node), 0u);
    node->schedule(schedule_selector(TickNode::tick), 0, 0, 0);  // once
    // The first update starts the timer, the second fires it, and the third shows that it does not
    // fire again.
    own->update(0.1f);
    own->update(0.1f);
    own->update(0.1f);
    EXPECT_EQ(node->ticks, 1);
    node->onExit();
    node->cleanup();
    // The node took its own references in the setters; these releases only give up the test's.
    own->release();
    ownActions->release();
}

TEST_F(NodeLifecycleTest, ComponentsGetUpdatesAndNamesAreUnique) {
    TickNode* node = TickNode::create();
    CountingComponent* first = CountingComponent::create("move");
    EXPECT_TRUE(node->addComponent(first));
    // The name is already taken, so the second component is refused and the first stays in place.
    EXPECT_FALSE(node->addComponent(CountingComponent::create("move")));
    EXPECT_FALSE(node->addComponent(nullptr));
    EXPECT_EQ(node->getComponent("move"), first);
    EXPECT_EQ(first->getOwner(), node);
    // Adding a component calls its onEnter straight away, even though the node itself has not
    // entered.
    EXPECT_EQ(first->enters, 1);

    node->onEnter();  // the first component scheduled the node's update
    tick(0.1f);
    tick(0.1f);
    EXPECT_EQ(first->updates, 2);

    EXPECT_FALSE(node->removeComponent("missing"));
    EXPECT_FALSE(node->removeComponent(nullptr));
    // Keeps the component alive after the node drops it, so its exit count and owner can still be
    // read.
    first->retain();
    EXPECT_TRUE(node->removeComponent("move"));
    EXPECT_EQ(first->exits, 1);
    EXPECT_EQ(first->getOwner(), nullptr);
    EXPECT_EQ(node->getComponent("move"), nullptr);
    first->release();
    node->onExit();
    node->cleanup();
}

TEST_F(NodeLifecycleTest, RemoveAllComponentsReleasesEachOnceAndUnschedulesTheOwner) {
    int destroyed = 0;
    TickNode* node = TickNode::create();
    node->scheduleUpdate();  // the owner's own schedule goes too
    node->addComponent(CountingComponent::create("a", &destroyed));
    node->addComponent(CountingComponent::create("b", &destroyed));
    CCPoolManager::sharedPoolManager()->pop();  // the node is held by the scheduler alone
    ASSERT_EQ(node->retainCount(), 1u);
    // Removing the components unschedules the node and so drops the scheduler's reference. Without
    // this one the node would be destroyed in the middle of its own call.
    node->retain();
    node->removeAllComponents();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(directorScheduler()->getUpdateTargetCount(), 1u);  // only the action manager
    node->release();
}

TEST_F(NodeLifecycleTest, DestroyingANodeRemovesComponentsBeforeItsSchedulerGoes) {
    int destroyed = 0;
    CCNode* node = new CCNode();
    CCScheduler* own = new CCScheduler();
    node->setScheduler(own);
    own->release();  // the node holds the last reference
    // Adding the component schedules the node's update with its own scheduler, which then holds a
    // reference to the node.
    node->addComponent(CountingComponent::create("c", &destroyed));
    // Takes that reference away again; otherwise the release below would not be the last one and
    // the destructor would not run.
    node->unscheduleUpdate();
    CCPoolManager::sharedPoolManager()->pop();
    node->release();  // must not use the scheduler after releasing it
    EXPECT_EQ(destroyed, 1);
}

TEST_F(NodeLifecycleTest, EngineVersion) { EXPECT_STREQ(engineVersion(), "2.2.0"); }

}  // namespace
