// InstantActionsTest.cpp: one-step actions, and call-function actions reaching
// native callbacks and the script engine with their handler, through copies and
// destruction.
#include <functional>

#include <gmock/gmock.h>

#include "engine/actions/ActionTestSupport.h"

#include "actions/CCActionInstant.h"
#include "actions/CCActionManager.h"
#include "actions/CCActionProperty.h"
#include "sprite_nodes/CCSprite.h"

namespace {

// Native callback target that counts hit calls and stores the nodes passed to hitNode. It owns
// neither the nodes nor the log.
class Receiver : public CCObject {
public:
    void hit() {
        ++hits;
        if (order) {
            order->push_back("native");
        }
    }
    void hitNode(CCNode* node) {
        nodes.push_back(node);
        if (order) {
            order->push_back("native");
        }
    }
    int hits = 0;
    std::vector<CCNode*> nodes;
    // Optional shared log. While it is null, callbacks are still counted but leave no order entry.
    // The log set here must outlive the last callback.
    Log* order = nullptr;
};

// Scripts cannot make one, but an action may carry both a callback and a handler.
class BothCallFunc : public CCCallFunc {
public:
    // initWithTarget takes only the selector target, so the selector and the handler are written
    // straight into the inherited fields. The result is autoreleased: a caller that needs it
    // beyond the next pool pop must retain it.
    static BothCallFunc* create(CCObject* target, SEL_CallFunc selector, int handler) {
        BothCallFunc* action = new BothCallFunc();
        action->initWithTarget(target);
        action->m_pCallFunc = selector;
        action->m_nScriptHandler = handler;
        action->autorelease();
        return action;
    }
};

class InstantActionsTest : public ActionTest {
protected:
    void SetUp() override {
        ActionTest::SetUp();
        manager = new CCActionManager();
    }
    // Releases the manager before the base fixture is torn down, the reverse of SetUp, so whatever
    // it still holds is let go while the base environment exists.
    void TearDown() override {
        manager->release();
        ActionTest::TearDown();
    }
    // One frame of this test's manager.
    void frame(float dt = 0.1f) { manager->update(dt); }

    CCActionManager* manager = nullptr;
};

TEST_F(InstantActionsTest, EffectsAndReverses) {
    // Each row gives the starting visibility, a factory for the action, a check on the node after
    // the action ran and a check on the action's reverse. Factories are used so that the action is
    // created inside the loop, under that row's trace.
    const struct {
        const char* name;
        bool visibleBefore;
        std::function<CCFiniteTimeAction*()> make;
        std::function<void(CCNode*)> check;
        std::function<void(CCFiniteTimeAction*)> checkReverse;
    } cases[] = {
        {"show", false, [] { return CCShow::create(); }, [](CCNode* n) { EXPECT_TRUE(n->isVisible()); },
         [](CCFiniteTimeAction* r) { EXPECT_NE(dynamic_cast<CCHide*>(r), nullptr); }},
        {"hide", true, [] { return CCHide::create(); }, [](CCNode* n) { EXPECT_FALSE(n->isVisible()); },
         [](CCFiniteTimeAction* r) { EXPECT_NE(dynamic_cast<CCShow*>(r), nullptr); }},
        {"toggle", true, [] { return CCToggleVisibility::create(); }, [](CCNode* n) { EXPECT_TRUE(n->isVisible()); },
         [](CCFiniteTimeAction* r) { EXPECT_NE(dynamic_cast<CCToggleVisibility*>(r), nullptr); }},
        {"place", true, [] { return CCPlace::create(CCPoint(5, 6)); },
         [](CCNode* n) { EXPECT_POINT_EQ(n->getPosition(), 5, 6); },
         [](CCFiniteTimeAction* r) {
             // The reverse of a place is a place at the same point, not a return to the old
             // position. A fresh node starts at the origin, so (5, 6) can only come from the
             // reversed action.
             CCNode* n = CCNode::create();
             r->startWithTarget(n);
             r->step(0);
             EXPECT_POINT_EQ(n->getPosition(), 5, 6);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCFiniteTimeAction* action = c.make();
        EXPECT_EQ(action->getDuration(), 0);
        CCNode* node = CCNode::create();
        node->setVisible(c.visibleBefore);
        if (dynamic_cast<CCToggleVisibility*>(action)) {
            // Toggled once here and once by the manager: visible again.
            runToEnd(action, node);
            EXPECT_FALSE(node->isVisible());
        }
        manager->addAction(action, node, false);
        // Adding only queues the action. It takes effect in the next frame, even with a duration
        // of 0.
        EXPECT_EQ(manager->numberOfRunningActionsInTarget(node), 1u);
        frame();
        EXPECT_EQ(manager->numberOfRunningActionsInTarget(node), 0u) << "done and removed in its first frame";
        c.check(node);
        CCFiniteTimeAction* reversed = action->reverse();
        // Stops the test on null, because the row's check may call methods on the reversed action.
        ASSERT_NE(reversed, nullptr);
        EXPECT_NE(reversed, action);
        c.checkReverse(reversed);
    }
}

TEST_F(InstantActionsTest, FlipsChangeSpritesOnly) {
    // Created with new and never autoreleased, so the test owns this reference and releases it
    // below.
    CCSprite* sprite = new CCSprite();
    CCFlipX* flipX = CCFlipX::create(true);
    runToEnd(flipX, sprite);
    EXPECT_TRUE(sprite->isFlipX());
    runToEnd(flipX->reverse(), sprite);
    EXPECT_FALSE(sprite->isFlipX());
    runToEnd(CCFlipY::create(true), sprite);
    EXPECT_TRUE(sprite->isFlipY());
    // This action is reversed without ever having run: the opposite flip comes from the value
    // given to create, not from the sprite's state.
    runToEnd(CCFlipY::create(true)->reverse(), sprite);
    EXPECT_FALSE(sprite->isFlipY());
    sprite->release();

    // Scripts can run them on any node.
    CCNode* node = CCNode::create();
    // A plain node has no flip state to inspect, so there is nothing to expect here. Getting
    // through both calls is the test.
    runToEnd(CCFlipX::create(true), node);
    runToEnd(CCFlipY::create(true), node);
}

TEST_F(InstantActionsTest, CallFuncCallsNativeFirstThenScriptWithItsTarget) {
    CallFuncScriptEngine* engine = installCallFuncEngine();
    Log order;
    engine->order = &order;
    Receiver* receiver = new Receiver();
    receiver->order = &order;
    CCNode* node = CCNode::create();

    CCCallFunc* plain = CCCallFunc::create(receiver, callfunc_selector(Receiver::hit));
    CCCallFuncN* withNode = CCCallFuncN::create(receiver, callfuncN_selector(Receiver::hitNode));
    // One reference from new plus one for each of the two native actions makes 3. The scripted
    // actions come later and have no selector target.
    EXPECT_EQ(receiver->retainCount(), 3u) << "each action keeps its selector target";
    CCCallFunc* scripted = CCCallFunc::create(11);
    CCCallFuncN* scriptedN = CCCallFuncN::create(12);
    for (CCAction* action : {static_cast<CCAction*>(plain), static_cast<CCAction*>(withNode),
                             static_cast<CCAction*>(scripted), static_cast<CCAction*>(scriptedN)}) {
        manager->addAction(action, node, false);
    }
    frame();
    // The second frame would expose an action that stayed in the manager and fired again: hits
    // would be 2 and there would be more than two script events.
    frame();
    EXPECT_EQ(receiver->hits, 1);
    EXPECT_EQ(receiver->nodes, std::vector<CCNode*>{node});
    ASSERT_EQ(engine->callFuncEvents.size(), 2u);
    EXPECT_EQ(engine->callFuncEvents[0].action, scripted);
    EXPECT_EQ(engine->callFuncEvents[0].handler, 11);
    // A plain call-function action reports no target to the script, while the node variant below
    // passes the node it runs on.
    EXPECT_EQ(engine->callFuncEvents[0].target, nullptr);
    EXPECT_EQ(engine->callFuncEvents[1].action, scriptedN);
    EXPECT_EQ(engine->callFuncEvents[1].handler, 12);
    EXPECT_EQ(engine->callFuncEvents[1].target, node);

    // A native callback and a script handler on one action: native first.
    order.clear();
    runToEnd(BothCallFunc::create(receiver, callfunc_selector(Receiver::hit), 13), node);
    EXPECT_EQ(order, (Log{"native", "script"}));

    // The actions are autoreleased, so they are destroyed, and drop the receiver, only when the
    // pool is popped. The test's own reference is then the last one.
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(receiver->retainCount(), 1u) << "released with the actions";
    receiver->release();
}

TEST_F(InstantActionsTest, CallFuncNAtTheEndOfASequenceFiresOnceWithTheNodeInPlace) {
    CallFuncScriptEngine* engine = installCallFuncEngine();
    CCNode* node = CCNode::create();
    std::vector<CCPoint> seenAt;
    // The position is recorded during the callback. Reading it after the loop could not show
    // whether the move had finished before the call.
    engine->onCallFunc = [&](CCCallFunc*, CCObject* target) {
        seenAt.push_back(static_cast<CCNode*>(target)->getPosition());
    };
    manager->addAction(CCSequence::create(CCMoveBy::create(0.3f, CCPoint(30, 0)), CCCallFuncN::create(5), nullptr),
                       node, false);
    // Ten frames of 0.1 s outlast the 0.3 s move by a wide margin, so a repeated call in a later
    // frame would add a second entry.
    for (int i = 0; i < 10; ++i) {
        frame();
    }
    ASSERT_EQ(seenAt.size(), 1u);
    EXPECT_POINT_EQ(seenAt[0], 30, 0);
}

TEST_F(InstantActionsTest, CopiesOwnTheirHandlerReference) {
    CallFuncScriptEngine* engine = installCallFuncEngine();
    // Makes the engine treat handler 9 as unknown, for the orphan case further down.
    engine->unknownHandler = 9;
    CCCallFunc* original = CCCallFunc::create(7);
    // The extra reference keeps the original alive independently of the pool until it is released
    // near the end.
    original->retain();
    original->setTag(3);

    CCCallFunc* copy = static_cast<CCCallFunc*>(original->copy());
    EXPECT_EQ(engine->reallocated, std::vector<int>{7});
    // The copy gets a new reference from the engine instead of sharing 7. This engine numbers them
    // from 100, so the next copy gets 101.
    EXPECT_EQ(copy->getScriptHandler(), 100);
    EXPECT_EQ(copy->getTag(), 3);
    copy->release();
    EXPECT_EQ(engine->removedHandlers, std::vector<int>{100}) << "only the copy's reference";

    runToEnd(original, CCNode::create());
    ASSERT_EQ(engine->callFuncEvents.size(), 1u);
    EXPECT_EQ(engine->callFuncEvents[0].handler, 7);

    CCCallFuncN* copyN = static_cast<CCCallFuncN*>(CCCallFuncN::create(8)->copy());
    // Going through CCObject forces a run-time type check. A dynamic_cast from CCCallFuncN to
    // itself would succeed without looking at the object.
    EXPECT_NE(dynamic_cast<CCCallFuncN*>(static_cast<CCObject*>(copyN)), nullptr);
    EXPECT_EQ(copyN->getScriptHandler(), 101);
    copyN->release();

    // A reference the engine does not know gives a copy without a handler.
    CCCallFunc* orphan = static_cast<CCCallFunc*>(CCCallFunc::create(9)->copy());
    EXPECT_EQ(orphan->getScriptHandler(), 0);
    orphan->release();

    // Drops the entries left by the copies, 100 and 101, so that only the originals' handlers are
    // counted below.
    engine->removedHandlers.clear();
    original->release();
    // Destroys the originals for 7, 8 and 9. The orphan had handler 0 and adds no entry, and the
    // order of destruction does not matter to the matcher.
    CCPoolManager::sharedPoolManager()->pop();
    // Each reference is let go exactly once, by the action that owned it.
    EXPECT_THAT(engine->removedHandlers, ::testing::UnorderedElementsAre(7, 8, 9));
}

TEST_F(InstantActionsTest, HandlerZeroAndMissingEngineAreHarmless) {
    CallFuncScriptEngine* engine = installCallFuncEngine();
    CCCallFunc* nothing = CCCallFunc::create(0);
    runToEnd(nothing, CCNode::create());
    // Copies and destroys in one step, so handler 0 passes through both the reallocation and the
    // removal path. Neither may reach the engine.
    static_cast<CCObject*>(nothing->copy())->release();
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_TRUE(engine->callFuncEvents.empty());
    EXPECT_TRUE(engine->reallocated.empty());
    EXPECT_TRUE(engine->removedHandlers.empty());

    // From here on there is no engine to run, duplicate or remove a handler. All expectations on
    // the engine come before this line.
    CCScriptEngineManager::sharedManager()->setScriptEngine(nullptr);
    CCCallFuncN* orphan = CCCallFuncN::create(4);
    runToEnd(orphan, CCNode::create());
    CCCallFuncN* copy = static_cast<CCCallFuncN*>(orphan->copy());
    // Without an engine no new reference can be made, so the copy carries 0 and not the original's
    // 4.
    EXPECT_EQ(copy->getScriptHandler(), 0);
    copy->release();
}

TEST_F(InstantActionsTest, CallFuncNTypeIdIsTheHistoricValue) {
    CCCallFuncN* action = CCCallFuncN::create(0);
    EXPECT_EQ(action->getClassTypeInfo(), 0xF5AC51AEu);
    // The same 32 bits read as a signed int: 4121711022 - 4294967296 = -173256274.
    EXPECT_EQ(static_cast<int>(action->getClassTypeInfo()), -173256274);
}

}  // namespace
