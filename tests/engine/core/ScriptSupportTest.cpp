// ScriptSupportTest.cpp: the script engine manager and the handler entries.
#include "engine/core/support/CoreTestFixture.h"

#include <string>
#include <vector>

#include "actions/CCActionInstant.h"
#include "base/CCSet.h"
#include "input/CCAccelerometerDelegate.h"
#include "input/CCTouch.h"
#include "layers_scenes/CCLayer.h"
#include "menu_nodes/CCMenuItem.h"
#include "scheduler/CCScheduler.h"
#include "support/StubScriptEngine.h"

namespace {

// Implements only what the protocol leaves abstract, to see its defaults.
using BareEngine = StubScriptEngine;

using ScriptSupportTest = CoreTest;

// The ids come from one running counter, so the test compares neighbours and asks of the first id
// only that it is above zero; how far other entries have already driven the counter does not
// matter. An entry created between these three create calls would break the +1 steps.
TEST_F(ScriptSupportTest, EntryIdsAreSharedByAllEntryClassesAndIncreaseByOne) {
    CCScriptHandlerEntry* a = CCScriptHandlerEntry::create(0);
    CCSchedulerScriptHandlerEntry* b = CCSchedulerScriptHandlerEntry::create(0, 1.0f, false);
    CCTouchScriptHandlerEntry* c = CCTouchScriptHandlerEntry::create(0, true, -5, true);
    EXPECT_GT(a->getEntryId(), 0);
    EXPECT_EQ(b->getEntryId(), a->getEntryId() + 1);
    EXPECT_EQ(c->getEntryId(), b->getEntryId() + 1);

    EXPECT_TRUE(c->isMultiTouches());
    EXPECT_EQ(c->getPriority(), -5);
    EXPECT_TRUE(c->getSwallowsTouches());
    EXPECT_FALSE(b->isPaused());
    EXPECT_FALSE(b->isMarkedForDeletion());
    // Marking only sets a flag: the entry stays alive, and its timer is still read below.
    b->markForDeletion();
    EXPECT_TRUE(b->isMarkedForDeletion());
    ASSERT_NE(b->getTimer(), nullptr);
    EXPECT_FLOAT_EQ(b->getTimer()->getInterval(), 1.0f);
}

// create() hands out autoreleased entries. The retain and the pool pop leave the test with the
// last reference, so a release destroys its entry at that moment, and the engine's list shows
// which handler came back and in what order. Handler 0 means no handler and is not reported.
TEST_F(ScriptSupportTest, DestroyingAnEntryGivesItsHandlerBackExactlyOnce) {
    RecordingScriptEngine* engine = installEngine();
    CCScriptHandlerEntry* zero = CCScriptHandlerEntry::create(0);
    CCSchedulerScriptHandlerEntry* sched = CCSchedulerScriptHandlerEntry::create(42, 0.5f, true);
    CCTouchScriptHandlerEntry* touch = CCTouchScriptHandlerEntry::create(43, false, 0, false);
    zero->retain();
    sched->retain();
    touch->retain();
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_TRUE(engine->removedHandlers.empty());

    zero->release();
    EXPECT_TRUE(engine->removedHandlers.empty());
    sched->release();
    touch->release();
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{42, 43}));
}

TEST_F(ScriptSupportTest, EntriesCopeWithNoEngineInstalled) {
    CCScriptHandlerEntry* entry = CCScriptHandlerEntry::create(7);
    entry->retain();
    CCPoolManager::sharedPoolManager()->pop();
    entry->release();  // no engine to tell: nothing happens
    SUCCEED();
}

// The two flags outlive the engines and tell of their deletion; the engine pointers cannot be
// looked through once the manager has deleted what they point to.
TEST_F(ScriptSupportTest, ManagerOwnsTheEngineAndKeepsTheOneInstalledAgain) {
    bool firstDestroyed = false;
    bool secondDestroyed = false;
    CCScriptEngineManager* manager = CCScriptEngineManager::sharedManager();
    RecordingScriptEngine* first = new RecordingScriptEngine(kScriptTypeLua, &firstDestroyed);
    manager->setScriptEngine(first);
    EXPECT_EQ(manager->getScriptEngine(), first);

    manager->setScriptEngine(first);  // the same engine: must not be deleted
    EXPECT_FALSE(firstDestroyed);
    EXPECT_EQ(manager->getScriptEngine(), first);

    RecordingScriptEngine* second = new RecordingScriptEngine(kScriptTypeOther, &secondDestroyed);
    manager->setScriptEngine(second);
    EXPECT_TRUE(firstDestroyed);
    EXPECT_EQ(manager->getScriptType(), kScriptTypeOther);

    // Installing null deletes the last engine and brings the type back to none, so nothing points
    // at the local flags when the test ends.
    manager->setScriptEngine(nullptr);
    EXPECT_TRUE(secondDestroyed);
    EXPECT_EQ(manager->getScriptEngine(), nullptr);
    EXPECT_EQ(manager->getScriptType(), kScriptTypeNone);
}

TEST_F(ScriptSupportTest, BaseProtocolDefaults) {
    // A stack object, so it must not be handed to the manager, which deletes the engine it owns.
    BareEngine engine;
    EXPECT_EQ(engine.getScriptType(), kScriptTypeNone);
    EXPECT_EQ(engine.reallocateScriptHandler(5), -1);
    EXPECT_EQ(engine.executeEventWithArgs(5, nullptr), 0);
    engine.removeScriptHandler(5);  // does nothing
}

// Writes down every event the engine core reports, in order; a began touch is
// claimed with the answer set.
class HookLog : public StubScriptEngine {
public:
    // The list is held by reference, so it has to outlive the engine; the test below deletes the
    // engine before its list goes out of scope.
    HookLog(ccScriptType type, std::vector<std::string>& calls) : m_type(type), m_calls(calls) {}
    ccScriptType getScriptType() override { return m_type; }
    int executeLayerTouchEvent(CCLayer*, int phase, CCTouch*) override {
        m_calls.push_back("touch" + std::to_string(phase));
        // The layer turns this number into its own answer: 1 makes ccTouchBegan return true, 0
        // makes it return false.
        return claim;
    }
    int executeLayerTouchesEvent(CCLayer*, int phase, CCSet* touches) override {
        // Phase and touch count, so a cancelled set with one touch reads "touches3:1".
        m_calls.push_back("touches" + std::to_string(phase) + ":" + std::to_string(touches->count()));
        return 0;
    }
    int executeLayerKeypadEvent(CCLayer*, int code) override {
        m_calls.push_back("keypad" + std::to_string(code));
        return 0;
    }
    int executeAccelerometerEvent(CCLayer*, CCAcceleration* reading) override {
        // The cast drops the fraction, so a reading of 3 gives "accelerate3" and not a text with
        // decimals.
        m_calls.push_back("accelerate" + std::to_string(static_cast<int>(reading->x)));
        return 0;
    }
    int executeMenuItemEvent(CCMenuItem*) override {
        m_calls.push_back("menu");
        return 0;
    }
    int executeCallFuncActionEvent(CCCallFunc*, CCObject* target) override {
        m_calls.push_back(target != nullptr ? "callFunc(node)" : "callFunc()");
        return 0;
    }
    int claim = 1;

private:
    ccScriptType m_type;
    std::vector<std::string>& m_calls;
};

// The native side of a menu item. It writes to the same list as the engine, so the list also shows
// that the native call comes before the script event.
class TapTarget : public CCObject {
public:
    explicit TapTarget(std::vector<std::string>& calls) : m_calls(calls) {}
    void tapped(CCObject*) { m_calls.push_back("native"); }

private:
    std::vector<std::string>& m_calls;
};

// Which of a layer's, a menu item's and a call-function action's events reach the
// installed engine, by the kind of engine that was installed when the node was made:
// none (the engine came later), the Lua kind, or the other kind, which also hears the
// back key of a layer without a keypad handler.
TEST_F(ScriptSupportTest, EachCallerReportsByTheKindItsNodeKept) {
    struct Case {
        const char* name;
        ccScriptType kind;
        bool engineBeforeNodes;
        std::vector<std::string> calls;
        // What ccTouchBegan returns once the engine answers 0. A layer made with no engine does
        // not ask it and keeps its default answer, true.
        bool claimedWithZero;
    };
    // The first row lacks the touch, accelerometer and menu events, since those follow the kind
    // kept by the node. Keypad and call-function events appear in each row, because they depend on
    // a registered handler. The last row differs from the Lua one by a single extra "keypad1".
    const Case kCases[] = {
        {"nodes made before the engine", kScriptTypeLua, false,
         {"keypad1", "keypad2", "native", "callFunc()", "callFunc(node)"}, true},
        {"Lua", kScriptTypeLua, true,
         {"touch0", "touch1", "touch2", "touch3", "touches0:1", "touches3:1", "accelerate3", "keypad1", "keypad2",
          "touch0", "native", "menu", "callFunc()", "callFunc(node)"},
         false},
        {"other", kScriptTypeOther, true,
         {"touch0", "touch1", "touch2", "touch3", "touches0:1", "touches3:1", "accelerate3", "keypad1", "keypad1",
          "keypad2", "touch0", "native", "menu", "callFunc()", "callFunc(node)"},
         false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> calls;
        HookLog* engine = new HookLog(c.kind, calls);
        if (c.engineBeforeNodes) CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        CCLayer* layer = CCLayer::create();
        CCMenuItem* item = CCMenuItem::create();
        CCNode* target = CCNode::create();
        // The engine comes in after the three nodes, which have by then kept "none" as their kind.
        if (!c.engineBeforeNodes) CCScriptEngineManager::sharedManager()->setScriptEngine(engine);

        CCTouch* touch = new CCTouch();
        touch->setTouchInfo(0, 1, 2);
        CCSet* touches = new CCSet();
        touches->addObject(touch);
        EXPECT_TRUE(layer->ccTouchBegan(touch, nullptr));
        layer->ccTouchMoved(touch, nullptr);
        layer->ccTouchEnded(touch, nullptr);
        layer->ccTouchCancelled(touch, nullptr);
        layer->ccTouchesBegan(touches, nullptr);
        layer->ccTouchesCancelled(touches, nullptr);
        CCAcceleration reading;
        reading.x = 3;
        layer->didAccelerate(&reading);
        // Only the "other" row logs this one, as its first "keypad1"; the menu key on the next
        // line is logged in no row.
        layer->keyBackClicked();  // no keypad handler yet
        layer->keyMenuClicked();
        layer->registerScriptKeypadHandler(7);
        layer->keyBackClicked();
        layer->keyMenuClicked();
        // From here the engine refuses the touch. The second "touch0" in the last two rows is this
        // call, so they expect false.
        engine->claim = 0;
        EXPECT_EQ(layer->ccTouchBegan(touch, nullptr), c.claimedWithZero);

        TapTarget tapTarget(calls);
        item->setTarget(&tapTarget, menu_selector(TapTarget::tapped));
        item->activate();
        item->setEnabled(false);
        item->activate();  // a disabled item reports nothing
        // Takes the stack object out of the item before either of them goes away.
        item->setTarget(nullptr, nullptr);

        CCCallFunc* plain = CCCallFunc::create(8);
        // Started and updated by hand, with no action manager: an instant action does its work in
        // update. The plain action passes no target, the N variant passes its node, hence the two
        // different texts.
        plain->startWithTarget(target);
        plain->update(1);
        CCCallFuncN* withNode = CCCallFuncN::create(9);
        withNode->startWithTarget(target);
        withNode->update(1);
        CCCallFunc::create(0)->update(1);  // no handler: nothing

        EXPECT_EQ(calls, c.calls);
        touches->release();
        touch->release();
        // The pool drops the nodes and actions while the engine is still installed; only then does
        // null delete the engine. The next row thus starts without one, which the row that makes
        // its nodes first relies on.
        CCPoolManager::sharedPoolManager()->pop();
        CCScriptEngineManager::sharedManager()->setScriptEngine(nullptr);
    }
}

}  // namespace
