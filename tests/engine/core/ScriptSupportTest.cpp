// ScriptSupportTest.cpp: the script engine manager and the handler entries.
#include "engine/core/support/CoreTestFixture.h"

#include "scheduler/CCScheduler.h"
#include "support/StubScriptEngine.h"

namespace {

// Implements only what the protocol leaves abstract, to see its defaults.
using BareEngine = StubScriptEngine;

using ScriptSupportTest = CoreTest;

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
    b->markForDeletion();
    EXPECT_TRUE(b->isMarkedForDeletion());
    ASSERT_NE(b->getTimer(), nullptr);
    EXPECT_FLOAT_EQ(b->getTimer()->getInterval(), 1.0f);
}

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

    manager->setScriptEngine(nullptr);
    EXPECT_TRUE(secondDestroyed);
    EXPECT_EQ(manager->getScriptEngine(), nullptr);
    EXPECT_EQ(manager->getScriptType(), kScriptTypeNone);
}

TEST_F(ScriptSupportTest, BaseProtocolDefaults) {
    BareEngine engine;
    EXPECT_EQ(engine.getScriptType(), kScriptTypeNone);
    EXPECT_EQ(engine.reallocateScriptHandler(5), -1);
    EXPECT_EQ(engine.executeEventWithArgs(5, nullptr), 0);
    engine.removeScriptHandler(5);  // does nothing
}

}  // namespace
