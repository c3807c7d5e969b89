// LifecycleConformanceTest.cpp: what nodes see and report while they enter and
// leave the stage when scripts and handlers change the tree under them, and what
// their timers, updates and actions do across those changes.
#include <string>
#include <vector>

#include "engine/core/support/CoreTestFixture.h"
#include "engine/core/support/CountingNodes.h"

#include "actions/CCActionInterval.h"
#include "actions/CCActionManager.h"
#include "nodes/CCNode.h"

namespace {

using core_test::OrderedNode;
using core_test::StepCounter;
using core_test::TickNode;

using LifecycleConformanceTest = CoreTest;

// A script handler's view of the running flags while a tree enters and leaves.
TEST_F(LifecycleConformanceTest, RunningFlagsSeenFromEnterAndExitEvents) {
    RecordingScriptEngine* engine = installEngine(kScriptTypeLua);
    CCNode* root = CCNode::create();
    CCNode* child = CCNode::create();
    root->addChild(child);
    std::vector<std::string> seen;
    engine->onNodeEvent = [&](CCNode* node, int event) {
        const char* who = node == root ? "root" : "child";
        seen.push_back(std::string(who) + ":" + std::to_string(event) + " self=" +
                       std::to_string(node->isRunning()) + " root=" + std::to_string(root->isRunning()) +
                       " child=" + std::to_string(child->isRunning()));
    };
    root->onEnter();
    root->onExit();
    const std::vector<std::string> expected = {
        "child:0 self=1 root=0 child=1",
        "root:0 self=1 root=1 child=1",
        "root:1 self=0 root=0 child=1",
        "child:1 self=0 root=0 child=0",
    };
    EXPECT_EQ(seen, expected);
}

// A child's enter handler adds a sibling to the entering parent: once the
// parent runs, every child of it runs and its work moves.
TEST_F(LifecycleConformanceTest, SiblingAddedByAChildsEnterHandlerRunsWithTheParent) {
    RecordingScriptEngine* engine = installEngine(kScriptTypeLua);
    CCNode* parent = CCNode::create();
    CCNode* first = CCNode::create();
    TickNode* late = TickNode::create();
    StepCounter* action = late->keepBusy();
    parent->addChild(first);
    engine->onNodeEvent = [&](CCNode* node, int event) {
        if (node == first && event == kCCNodeOnEnter && late->getParent() == nullptr) parent->addChild(late);
    };
    parent->onEnter();
    EXPECT_TRUE(parent->isRunning());
    EXPECT_TRUE(late->isRunning());
    tick(0.1f);
    tick(0.1f);
    EXPECT_EQ(action->steps, 2);
    EXPECT_EQ(late->updates, 2);
    parent->onExit();
    parent->cleanup();
}

// Pausing by hand lasts until the next enter; an exit and enter again resumes.
TEST_F(LifecycleConformanceTest, PauseByHandLastsUntilTheNextEnter) {
    CCNode* parent = CCNode::create();
    TickNode* node = TickNode::create();
    parent->addChild(node);
    StepCounter* action = node->keepBusy();
    parent->onEnter();
    tick(0.1f);
    node->pauseSchedulerAndActions();
    tick(0.1f);
    EXPECT_EQ(action->steps, 1);
    EXPECT_EQ(node->updates, 1);
    parent->onExit();
    parent->onEnter();
    tick(0.1f);
    EXPECT_EQ(action->steps, 2);
    EXPECT_EQ(node->updates, 2);
    parent->onExit();
    parent->cleanup();
}

// Cleanup takes every timer, update and action of the whole subtree, also of
// children that never ran; the nodes can be used again afterwards.
TEST_F(LifecycleConformanceTest, CleanupEmptiesTheWholeSubtreeAndTheNodesStayUsable) {
    CCNode* root = CCNode::create();
    TickNode* child = TickNode::create();
    TickNode* grandchild = TickNode::create();
    root->addChild(child);
    child->addChild(grandchild);
    child->keepBusy();
    grandchild->keepBusy();
    root->onEnter();
    tick(0.1f);
    root->onExit();
    root->cleanup();
    for (TickNode* n : {child, grandchild}) {
        EXPECT_EQ(n->numberOfRunningActions(), 0u);
        EXPECT_FALSE(n->isScheduled(schedule_selector(TickNode::tick)));
        EXPECT_EQ(n->retainCount(), 2u);  // its pool entry and its parent
    }
    root->onEnter();
    tick(0.1f);
    EXPECT_EQ(grandchild->updates, 1);  // nothing came back
    StepCounter* again = grandchild->keepBusy();
    tick(0.1f);
    EXPECT_EQ(again->steps, 1);
    EXPECT_EQ(grandchild->updates, 2);
    root->onExit();
    root->cleanup();
}

// A child that removes itself (with cleanup) in its own enter handler: the parent
// enters on, the child ends off the stage, with nothing left running.
TEST_F(LifecycleConformanceTest, ChildRemovingItselfInItsEnterHandler) {
    RecordingScriptEngine* engine = installEngine(kScriptTypeLua);
    CCNode* parent = CCNode::create();
    TickNode* leaver = TickNode::create();
    CCNode* stayer = CCNode::create();
    parent->addChild(leaver);
    parent->addChild(stayer);
    StepCounter* action = leaver->keepBusy();
    engine->onNodeEvent = [&](CCNode* node, int event) {
        if (node == leaver && event == kCCNodeOnEnter) leaver->removeFromParentAndCleanup(true);
    };
    leaver->retain();
    parent->onEnter();
    EXPECT_TRUE(parent->isRunning());
    EXPECT_TRUE(stayer->isRunning());
    EXPECT_FALSE(leaver->isRunning());
    EXPECT_EQ(leaver->getParent(), nullptr);
    EXPECT_EQ(leaver->numberOfRunningActions(), 0u);
    tick(0.1f);
    EXPECT_EQ(action->steps, 0);
    EXPECT_EQ(leaver->updates, 0);
    EXPECT_EQ(engine->eventsOf(leaver),
              (std::vector<int>{kCCNodeOnEnter, kCCNodeOnExit, kCCNodeOnCleanup}));
    leaver->release();
    parent->onExit();
    parent->cleanup();
}

// A script's update registered off the stage waits for the enter, pauses on exit,
// and is gone after cleanup, also when the node enters again.
TEST_F(LifecycleConformanceTest, ScriptUpdateRegisteredOffTheStageStartsOnEnter) {
    RecordingScriptEngine* engine = installEngine(kScriptTypeLua);
    CCNode* node = CCNode::create();
    node->scheduleUpdateWithPriorityLua(7, -3);
    tick(0.1f);
    EXPECT_TRUE(engine->schedules.empty());
    node->onEnter();
    tick(0.1f);
    ASSERT_EQ(engine->schedules.size(), 1u);
    EXPECT_EQ(engine->schedules[0].handler, 7);
    node->onExit();
    tick(0.1f);
    EXPECT_EQ(engine->schedules.size(), 1u);
    node->onEnter();
    tick(0.1f);
    EXPECT_EQ(engine->schedules.size(), 2u);
    node->onExit();
    node->cleanup();  // the entry goes; the handler stays with the node
    node->onEnter();
    tick(0.1f);
    EXPECT_EQ(engine->schedules.size(), 2u);
    node->onExit();
}

// Updates run by priority, lower first, and in order of registration within one
// priority, whichever nodes entered first.
TEST_F(LifecycleConformanceTest, UpdatesRunByPriorityThenRegistration) {
    std::vector<int> order;
    CCNode* root = CCNode::create();
    const int priorities[] = {0, 5, -5, 0, -5, 5};
    for (int i = 0; i < 6; ++i) {
        OrderedNode* n = new OrderedNode(&order, i);
        n->scheduleUpdateWithPriority(priorities[i]);
        root->addChild(n, 6 - i);
        n->release();
    }
    root->onEnter();
    tick(0.1f);
    EXPECT_EQ(order, (std::vector<int>{2, 4, 0, 3, 1, 5}));
    root->onExit();
    root->cleanup();
}

// Handlers that take nodes off the stage while their parent exits: every node
// hears exit once, after its enter, and cleanup only when its removal asked.
TEST_F(LifecycleConformanceTest, NodesTakenOffDuringTheirParentsExitHearItOnce) {
    enum Who { kParent, kFirst, kSecond };
    struct Case {
        const char* name;
        Who hearer;      // whose exit handler acts
        Who removed;     // which node it removes
        bool cleanup;
        std::vector<int> first;   // events of the first child
        std::vector<int> second;  // events of the second child
    };
    const std::vector<int> enterExit = {kCCNodeOnEnter, kCCNodeOnExit};
    const std::vector<int> enterExitCleanup = {kCCNodeOnEnter, kCCNodeOnExit, kCCNodeOnCleanup};
    const Case cases[] = {
        {"parent removes first", kParent, kFirst, true, enterExitCleanup, enterExit},
        {"parent removes first, kept", kParent, kFirst, false, enterExit, enterExit},
        {"first removes itself", kFirst, kFirst, true, enterExitCleanup, enterExit},
        {"first removes second", kFirst, kSecond, true, enterExit, enterExitCleanup},
        {"second removes first", kSecond, kFirst, true, enterExitCleanup, enterExit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingScriptEngine* engine = installEngine(kScriptTypeLua);
        CCNode* parent = CCNode::create();
        CCNode* first = CCNode::create();
        CCNode* second = CCNode::create();
        parent->addChild(first);
        parent->addChild(second);
        CCNode* nodes[] = {parent, first, second};
        for (CCNode* n : nodes) n->retain();
        bool done = false;
        engine->onNodeEvent = [&](CCNode* node, int event) {
            if (!done && node == nodes[c.hearer] && event == kCCNodeOnExit) {
                done = true;
                nodes[c.removed]->removeFromParentAndCleanup(c.cleanup);
            }
        };
        parent->onEnter();
        parent->onExit();
        EXPECT_EQ(engine->eventsOf(parent), enterExit);
        EXPECT_EQ(engine->eventsOf(first), c.first);
        EXPECT_EQ(engine->eventsOf(second), c.second);
        for (CCNode* n : nodes) EXPECT_FALSE(n->isRunning());
        engine->onNodeEvent = nullptr;
        parent->cleanup();
        for (CCNode* n : nodes) n->release();
        CCPoolManager::sharedPoolManager()->pop();
    }
}

// Whatever a busy node's trip through a running tree, it ends with the owners it
// had before: the timers, update and actions that held it went with its cleanup.
TEST_F(LifecycleConformanceTest, ATripThroughARunningTreeLeavesTheOwnersItHad) {
    enum Exit { kRemoveWithCleanup, kRemoveThenCleanup, kRemoveAllWithCleanup, kParentCleanupThenRemove };
    for (Exit how : {kRemoveWithCleanup, kRemoveThenCleanup, kRemoveAllWithCleanup, kParentCleanupThenRemove}) {
        SCOPED_TRACE(static_cast<int>(how));
        CCNode* parent = CCNode::create();
        parent->onEnter();
        TickNode* node = TickNode::create();
        TickNode* inner = TickNode::create();
        node->addChild(inner);
        node->retain();
        inner->retain();
        const unsigned int before = node->retainCount();
        const unsigned int innerBefore = inner->retainCount();
        parent->addChild(node);
        node->keepBusy();
        inner->keepBusy();
        inner->scheduleOnce(schedule_selector(TickNode::tick), 5.0f);
        tick(0.1f);
        switch (how) {
            case kRemoveWithCleanup:
                node->removeFromParentAndCleanup(true);
                break;
            case kRemoveThenCleanup:
                node->removeFromParentAndCleanup(false);
                node->cleanup();
                break;
            case kRemoveAllWithCleanup:
                parent->removeAllChildrenWithCleanup(true);
                break;
            case kParentCleanupThenRemove:
                parent->onExit();
                parent->cleanup();
                node->removeFromParentAndCleanup(false);
                break;
        }
        EXPECT_FALSE(node->isRunning());
        EXPECT_FALSE(inner->isRunning());
        EXPECT_EQ(node->retainCount(), before);
        EXPECT_EQ(inner->retainCount(), innerBefore);
        node->release();
        inner->release();
        parent->onExit();
        parent->cleanup();
        CCPoolManager::sharedPoolManager()->pop();
    }
}

// With an engine that hears transitions: a subtree added to a running parent
// enters and finishes its transition children first; taken off, it hears its
// exit start children first, then its exit parents first, then its cleanup.
TEST_F(LifecycleConformanceTest, SubtreeAddedToAndRemovedFromARunningParentReportsInTreeOrder) {
    RecordingScriptEngine* engine = installEngine(kScriptTypeOther);
    CCNode* parent = CCNode::create();
    parent->onEnter();
    CCNode* node = CCNode::create();
    CCNode* inner = CCNode::create();
    node->addChild(inner);
    engine->nodeEvents.clear();
    parent->addChild(node);
    node->removeFromParentAndCleanup(true);
    std::vector<std::pair<CCNode*, int>> got;
    for (const NodeEventRecord& r : engine->nodeEvents) got.emplace_back(r.node, r.event);
    const std::vector<std::pair<CCNode*, int>> expected = {
        {inner, kCCNodeOnEnter},
        {node, kCCNodeOnEnter},
        {inner, kCCNodeOnEnterTransitionFinish},
        {node, kCCNodeOnEnterTransitionFinish},
        {inner, kCCNodeOnExitTransitionStart},
        {node, kCCNodeOnExitTransitionStart},
        {node, kCCNodeOnExit},
        {inner, kCCNodeOnExit},
        {node, kCCNodeOnCleanup},
        {inner, kCCNodeOnCleanup},
    };
    EXPECT_EQ(got, expected);
    parent->onExit();
}

// A node that takes itself off the stage from its own timer, update or action
// callback, its parent its last owner: the frame goes on without it.
TEST_F(LifecycleConformanceTest, NodeRemovingItselfFromItsOwnCallbacks) {
    class Leaver : public CCNode {
    public:
        explicit Leaver(int where) : m_where(where) {}
        void tick(float) {
            if (m_where == 0) removeFromParentAndCleanup(true);
        }
        void update(float) override {
            if (m_where == 1) removeFromParentAndCleanup(true);
        }
        int m_where;
    };
    class LeaveStep : public CCActionInterval {
    public:
        void step(float) override { getTarget()->removeFromParentAndCleanup(true); }
    };
    for (int where = 0; where < 3; ++where) {
        SCOPED_TRACE(where);
        CCNode* parent = CCNode::create();
        parent->onEnter();
        TickNode* before = TickNode::create();
        TickNode* after = TickNode::create();
        Leaver* leaver = new Leaver(where);
        parent->addChild(before);
        parent->addChild(leaver);
        parent->addChild(after);
        leaver->release();  // the parent holds it alone
        before->keepBusy();
        leaver->schedule(schedule_selector(Leaver::tick));
        leaver->scheduleUpdate();
        LeaveStep* step = new LeaveStep();
        step->initWithDuration(10.0f);
        if (where == 2) leaver->runAction(step);
        step->release();
        after->keepBusy();
        tick(0.1f);
        tick(0.1f);
        EXPECT_EQ(parent->getChildrenCount(), 2u);
        EXPECT_EQ(before->updates + after->updates, 4);
        parent->onExit();
        parent->cleanup();
        CCPoolManager::sharedPoolManager()->pop();
    }
}

// A child's enter handler takes a sibling that entered already off the entering
// parent and puts it back: it runs with the parent. One that a handler only
// exits stays off the stage.
TEST_F(LifecycleConformanceTest, SiblingPutBackByAChildsEnterHandlerRunsWithTheParent) {
    RecordingScriptEngine* engine = installEngine(kScriptTypeLua);
    CCNode* parent = CCNode::create();
    CCNode* movedBack = CCNode::create();
    CCNode* exited = CCNode::create();
    CCNode* actor = CCNode::create();
    parent->addChild(movedBack);
    parent->addChild(exited);
    parent->addChild(actor);
    engine->onNodeEvent = [&](CCNode* node, int event) {
        if (node != actor || event != kCCNodeOnEnter) return;
        movedBack->retain();
        movedBack->removeFromParentAndCleanup(false);
        parent->addChild(movedBack);
        movedBack->release();
        exited->onExit();
    };
    parent->onEnter();
    EXPECT_TRUE(movedBack->isRunning());
    EXPECT_FALSE(exited->isRunning());
    EXPECT_EQ(engine->eventsOf(movedBack), (std::vector<int>{kCCNodeOnEnter, kCCNodeOnExit, kCCNodeOnEnter}));
    EXPECT_EQ(engine->eventsOf(exited), (std::vector<int>{kCCNodeOnEnter, kCCNodeOnExit}));
    engine->onNodeEvent = nullptr;
    parent->onExit();
    parent->cleanup();
}

// A script's update registered again with another priority moves to that
// priority, unlike a native second scheduleUpdate; the old handler is given back.
TEST_F(LifecycleConformanceTest, ScriptUpdateRegisteredAgainTakesTheNewPriority) {
    RecordingScriptEngine* engine = installEngine(kScriptTypeLua);
    CCNode* a = CCNode::create();
    CCNode* b = CCNode::create();
    a->scheduleUpdateWithPriorityLua(1, 1);
    b->scheduleUpdateWithPriorityLua(2, 2);
    a->scheduleUpdateWithPriorityLua(3, 5);
    a->onEnter();
    b->onEnter();
    tick(0.1f);
    std::vector<int> order;
    for (const ScheduleRecord& r : engine->schedules) order.push_back(r.handler);
    EXPECT_EQ(order, (std::vector<int>{2, 3}));
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{1}));
    for (CCNode* n : {a, b}) {
        n->onExit();
        n->cleanup();
    }
}

}  // namespace
