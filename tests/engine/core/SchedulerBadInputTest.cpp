// SchedulerBadInputTest.cpp: the scheduler driven the way scripts and the
// objects they own drive it: hostile numbers, and targets whose last owner is
// the scheduler itself and who take others out of the schedule as they die.
#include <cfloat>
#include <cmath>
#include <functional>

#include "engine/core/support/RecordingScriptEngine.h"
#include "input/CCTouchDispatcher.h"
#include "layers_scenes/CCTransition.h"
#include "support/PausedDirectorFixture.h"

namespace {

// A target with one timer; what it does when the timer fires and when it dies
// is up to the test.
class Target : public CCObject {
public:
    ~Target() override {
        if (onDestroy) onDestroy();
    }
    void tick(float) {
        ++ticks;
        if (onTick) onTick();
    }

    int ticks = 0;
    std::function<void()> onTick;
    std::function<void()> onDestroy;
};

// A scheduler of the test's own, and the director on a headless view, moved
// only by the frames the test gives it.
class SchedulerBadInput : public PausedDirectorTest {
protected:
    SchedulerBadInput() : PausedDirectorTest(64, 64) {}

    void SetUp() override {
        PausedDirectorTest::SetUp();
        scheduler = new CCScheduler();
    }
    void TearDown() override {
        scheduler->release();
        PausedDirectorTest::TearDown();
    }
    // Owned by the engine manager until the test ends.
    RecordingScriptEngine* installEngine() {
        RecordingScriptEngine* engine = new RecordingScriptEngine(kScriptTypeLua);
        CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        return engine;
    }
    void frames(int n, float dt) {
        for (int i = 0; i < n; ++i) scheduler->update(dt);
    }

    CCScheduler* scheduler = nullptr;
};

// A target whose last owner is its timer element ends its own timer; freed with
// that element, it takes the target that comes next in the walk out of the
// schedule (as a widget cleans up the nodes it shows).
TEST_F(SchedulerBadInput, ATargetDyingAtTheEndOfItsTimersMayUnscheduleTheNextTarget) {
    Target* dying = new Target();
    Target* next = new Target();
    scheduler->scheduleSelector(schedule_selector(Target::tick), dying, 0, false);
    scheduler->scheduleSelector(schedule_selector(Target::tick), next, 0, false);
    bool destroyed = false;
    dying->onTick = [&] { scheduler->unscheduleSelector(schedule_selector(Target::tick), dying); };
    dying->onDestroy = [&] {
        destroyed = true;
        scheduler->unscheduleAllForTarget(next);
    };
    dying->release();  // the timer element holds it alone now
    frames(3, 0.1f);
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(scheduler->hasTimerElement(next));
    EXPECT_EQ(next->retainCount(), 1u);
    next->release();
}

// Time never runs backwards: a frame under a negative time scale must not
// leave the timers and script functions owing that time (a scale near -FLT_MAX
// pushed their clocks to -infinity, silencing them for good).
TEST_F(SchedulerBadInput, ANegativeTimeScaleStopsNoTimerForGood) {
    RecordingScriptEngine* engine = installEngine();
    Target target;
    scheduler->scheduleSelector(schedule_selector(Target::tick), &target, 0.5f, false);
    const unsigned int entry = scheduler->scheduleScriptFunc(41, 0.5f, false);
    scheduler->update(0.1f);  // starts the clocks
    for (float bad : {-1.0f, -FLT_MAX}) {
        SCOPED_TRACE(bad);
        scheduler->setTimeScale(bad);
        frames(3, 1.0f);
        scheduler->setTimeScale(1.0f);
        const int ticks = target.ticks;
        const size_t calls = engine->schedules.size();
        frames(2, 0.5f);
        EXPECT_EQ(target.ticks, ticks + 2);
        EXPECT_EQ(engine->schedules.size(), calls + 2);
    }
    scheduler->unscheduleScriptEntry(entry);
    scheduler->unscheduleAll();
}

// A script steps a timer of its own: a step backwards must not leave the timer
// owing that time (near -FLT_MAX, twice, its clock reached -infinity and it
// never fired again).
TEST_F(SchedulerBadInput, AScriptTimerSteppedBackwardsStillFires) {
    RecordingScriptEngine* engine = installEngine();
    CCTimer* timer = CCTimer::timerWithScriptHandler(51, 0.5f);
    timer->update(0);  // starts the clock
    for (float back : {-2.0f, -FLT_MAX}) {
        SCOPED_TRACE(back);
        timer->update(back);
        timer->update(back);
        const size_t calls = engine->schedules.size();
        timer->update(0.5f);
        EXPECT_EQ(engine->schedules.size(), calls + 1);
    }
}

// A transition hands the stage over after its duration; one given a length
// that is no length (not a number, below zero, infinite) takes none, rather
// than keeping the stage, with touches off, for good.
TEST_F(SchedulerBadInput, ATransitionOfNoUsableLengthHandsOverAtOnce) {
    CCScene* first = CCScene::create();
    director->runWithScene(first);
    frame();
    for (float bad : {std::nanf(""), -1.0f, HUGE_VALF, -HUGE_VALF}) {
        SCOPED_TRACE(bad);
        CCScene* next = CCScene::create();
        CCTransitionScene* transition = CCTransitionScene::create(bad, next);
        ASSERT_NE(transition, nullptr);
        EXPECT_EQ(transition->getDuration(), 0.0f);
        director->replaceScene(transition);
        for (int i = 0; i < 5 && director->getRunningScene() != next; ++i) frame(0.1f);
        EXPECT_EQ(director->getRunningScene(), next);
        EXPECT_TRUE(director->getTouchDispatcher()->isDispatchEvents());
    }
}

}  // namespace
