// SchedulerTest.cpp: timers, update lists, script entries and removal while running.
#include <chrono>
#include <cmath>
#include <future>
#include <string>
#include <vector>

#include "engine/core/support/CoreTestFixture.h"

#include "base/CCArray.h"
#include "nodes/CCNode.h"

namespace {

// A target that logs what the scheduler calls on it.
class Probe : public CCObject {
public:
    explicit Probe(std::vector<std::string>* log = nullptr, std::string name = "")
        : m_log(log), m_name(std::move(name)) {}

    void update(float dt) override {
        ++updates;
        lastDt = dt;
        if (m_log) {
            m_log->push_back(m_name);
        }
        if (onUpdate) {
            onUpdate();
        }
    }
    void tick(float dt) {
        ++ticks;
        lastDt = dt;
        if (m_log) {
            m_log->push_back(m_name + ".tick");
        }
        if (onTick) {
            onTick();
        }
    }
    void tock(float) {
        ++tocks;
        if (m_log) {
            m_log->push_back(m_name + ".tock");
        }
    }

    int updates = 0;
    int ticks = 0;
    int tocks = 0;
    float lastDt = 0;
    std::function<void()> onUpdate;
    std::function<void()> onTick;

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

class SchedulerTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        scheduler = new CCScheduler();
    }
    void TearDown() override {
        scheduler->release();
        CoreTest::TearDown();
    }
    void frames(int n, float dt) {
        for (int i = 0; i < n; ++i) {
            scheduler->update(dt);
        }
    }

    CCScheduler* scheduler = nullptr;
};

TEST_F(SchedulerTest, IntervalZeroFiresEveryFrameFromTheSecondUpdate) {
    Probe probe;
    scheduler->scheduleSelector(schedule_selector(Probe::tick), &probe, 0, false);
    scheduler->update(0.1f);
    EXPECT_EQ(probe.ticks, 0);  // the first update only starts the clock
    frames(3, 0.1f);
    EXPECT_EQ(probe.ticks, 3);
    scheduler->unscheduleAllForTarget(&probe);
}

TEST_F(SchedulerTest, RepeatAndDelayCountCalls) {
    struct Case {
        unsigned int repeat;
        float delay;
        float interval;
        int frames;
        int expectedCalls;
    };
    // Frames of 0.1 s; the first frame only starts the clock.
    const Case cases[] = {
        {2, 0.0f, 0.0f, 10, 3},   // repeat n: n + 1 calls
        {0, 0.0f, 0.0f, 10, 1},
        {0, 0.25f, 0.0f, 2, 0},   // 0.1 s elapsed: delay pending
        {0, 0.25f, 0.0f, 4, 1},   // 0.3 s >= 0.25 s
        {1, 0.25f, 0.5f, 12, 2},  // delay, then one interval
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "repeat " << c.repeat << " delay " << c.delay << " frames " << c.frames);
        Probe probe;
        scheduler->scheduleSelector(schedule_selector(Probe::tick), &probe, c.interval, c.repeat, c.delay, false);
        frames(c.frames, 0.1f);
        EXPECT_EQ(probe.ticks, c.expectedCalls);
        scheduler->unscheduleAllForTarget(&probe);
    }
}

TEST_F(SchedulerTest, FinishedTimerLeavesAndItsElementIsFreed) {
    Probe* probe = new Probe();
    scheduler->scheduleSelector(schedule_selector(Probe::tick), probe, 0, 2, 0, false);
    EXPECT_EQ(probe->retainCount(), 2u);  // the element holds the target
    frames(10, 0.1f);
    EXPECT_EQ(probe->ticks, 3);
    EXPECT_FALSE(scheduler->hasTimerElement(probe));
    EXPECT_EQ(probe->retainCount(), 1u);
    probe->release();
}

TEST_F(SchedulerTest, TimerThatEndsItsRepeatsLeavesItsOwnSchedulerNotTheDirectors) {
    Probe probe;
    // The same selector on the director's scheduler must survive.
    directorScheduler()->scheduleSelector(schedule_selector(Probe::tock), &probe, 1000.0f, false);
    scheduler->scheduleSelector(schedule_selector(Probe::tock), &probe, 0, 0, 0, false);
    frames(3, 0.1f);
    EXPECT_EQ(probe.tocks, 1);
    EXPECT_FALSE(scheduler->hasTimerElement(&probe));
    EXPECT_TRUE(directorScheduler()->isScheduled(schedule_selector(Probe::tock), &probe));
    directorScheduler()->unscheduleAllForTarget(&probe);
}

TEST_F(SchedulerTest, SchedulingAgainOnlyChangesTheInterval) {
    Probe probe;
    scheduler->scheduleSelector(schedule_selector(Probe::tick), &probe, 1.0f, false);
    scheduler->scheduleSelector(schedule_selector(Probe::tick), &probe, 0.0f, false);
    EXPECT_EQ(scheduler->getTimerCount(&probe), 1u);
    frames(3, 0.1f);
    EXPECT_EQ(probe.ticks, 2);
    scheduler->unscheduleAllForTarget(&probe);
}

TEST_F(SchedulerTest, TimerUnschedulingItselfFinishesAndTheNextTimerStillRuns) {
    std::vector<std::string> log;
    Probe* probe = new Probe(&log, "p");
    scheduler->scheduleSelector(schedule_selector(Probe::tick), probe, 0, false);
    scheduler->scheduleSelector(schedule_selector(Probe::tock), probe, 0, false);
    probe->onTick = [&] { scheduler->unscheduleSelector(schedule_selector(Probe::tick), probe); };
    frames(3, 0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"p.tick", "p.tock", "p.tock"}));
    scheduler->unscheduleAllForTarget(probe);
    probe->release();
}

TEST_F(SchedulerTest, TimerRemovingAllOfItsTargetAndReleasingItDuringItsCallIsSafe) {
    Probe* probe = new Probe();
    scheduler->scheduleSelector(schedule_selector(Probe::tick), probe, 0, false);
    scheduler->scheduleSelector(schedule_selector(Probe::tock), probe, 0, false);
    probe->onTick = [&] {
        scheduler->unscheduleAllForTarget(probe);
        scheduler->unscheduleAll();
    };
    frames(2, 0.1f);
    EXPECT_EQ(probe->ticks, 1);
    EXPECT_EQ(probe->tocks, 0);
    EXPECT_FALSE(scheduler->hasTimerElement(probe));
    EXPECT_EQ(probe->retainCount(), 1u);
    probe->release();
}

TEST_F(SchedulerTest, UpdatesRunByPriorityThenRegistrationOrder) {
    std::vector<std::string> log;
    Probe a(&log, "a"), b(&log, "b"), c(&log, "c"), d(&log, "d"), e(&log, "e");
    scheduler->scheduleUpdateForTarget(&a, 5, false);
    scheduler->scheduleUpdateForTarget(&b, 5, false);
    scheduler->scheduleUpdateForTarget(&c, -1, false);
    scheduler->scheduleUpdateForTarget(&d, 0, false);
    scheduler->scheduleUpdateForTarget(&e, kCCPrioritySystem, false);
    scheduler->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"e", "c", "d", "a", "b"}));
    scheduler->unscheduleAll();
    EXPECT_EQ(scheduler->getUpdateTargetCount(), 0u);
}

TEST_F(SchedulerTest, RescheduledUpdateKeepsItsPriorityAndPausedState) {
    std::vector<std::string> log;
    Probe a(&log, "a"), b(&log, "b");
    scheduler->scheduleUpdateForTarget(&a, 1, false);
    scheduler->scheduleUpdateForTarget(&b, 2, false);
    scheduler->scheduleUpdateForTarget(&a, 10, true);
    EXPECT_EQ(scheduler->getUpdateTargetCount(), 2u);
    scheduler->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    scheduler->unscheduleAll();
}

TEST_F(SchedulerTest, UpdateTargetUnschedulingDuringUpdateIsFreedAtTheEndOfTheFrame) {
    std::vector<std::string> log;
    Probe* a = new Probe(&log, "a");
    Probe* b = new Probe(&log, "b");
    scheduler->scheduleUpdateForTarget(a, 0, false);
    scheduler->scheduleUpdateForTarget(b, 0, false);
    // a removes itself and b; b is not called any more, even in this frame.
    a->onUpdate = [&] {
        scheduler->unscheduleUpdateForTarget(a);
        scheduler->unscheduleUpdateForTarget(b);
    };
    a->release();  // only the scheduler holds a now
    scheduler->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    EXPECT_EQ(scheduler->getUpdateTargetCount(), 0u);
    EXPECT_EQ(b->retainCount(), 1u);
    b->release();
}

TEST_F(SchedulerTest, UnscheduleThenRescheduleInTheSameFrameKeepsTheEntry) {
    Probe a;
    scheduler->scheduleUpdateForTarget(&a, 0, false);
    a.onUpdate = [&] {
        scheduler->unscheduleUpdateForTarget(&a);
        scheduler->scheduleUpdateForTarget(&a, 0, false);
    };
    frames(2, 0.1f);
    EXPECT_EQ(a.updates, 2);
    scheduler->unscheduleAll();
}

TEST_F(SchedulerTest, TimeScaleStretchesTime) {
    Probe probe;
    scheduler->setTimeScale(0.5f);
    scheduler->scheduleSelector(schedule_selector(Probe::tick), &probe, 1.0f, false);
    scheduler->update(0.25f);  // starts the clock
    frames(7, 0.25f);          // 1.75 s of frames = 0.875 s scaled
    EXPECT_EQ(probe.ticks, 0);
    frames(1, 0.25f);  // 2 s of frames
    EXPECT_EQ(probe.ticks, 1);
    EXPECT_FLOAT_EQ(probe.lastDt, 1.0f);
    scheduler->unscheduleAll();
}

TEST_F(SchedulerTest, NonFiniteScalesIntervalsAndStepsStopNoTimer) {
    RecordingScriptEngine* engine = installEngine();
    Probe probe;
    scheduler->scheduleSelector(schedule_selector(Probe::tick), &probe, 0.5f, false);
    scheduler->scheduleScriptFunc(31, 0.0f, false);
    const float nan = std::nanf("");
    const float inf = HUGE_VALF;
    for (float bad : {nan, inf, -inf}) {
        SCOPED_TRACE(bad);
        scheduler->setTimeScale(bad);
        EXPECT_EQ(scheduler->getTimeScale(), 1.0f);
        EXPECT_EQ(scheduler->scheduleScriptFunc(32, bad, false), 0u);
        scheduler->scheduleSelector(schedule_selector(Probe::tock), &probe, bad, false);
        scheduler->update(bad);  // a step without a length is no step
    }
    EXPECT_EQ(probe.tocks, 0);
    // A huge finite scale that overflows the step counts as no step either.
    scheduler->setTimeScale(3e38f);
    scheduler->update(10.0f);
    scheduler->setTimeScale(1.0f);
    const size_t before = engine->schedules.size();
    frames(5, 0.25f);
    EXPECT_EQ(probe.ticks, 2);
    EXPECT_EQ(engine->schedules.size(), before + 5);
    for (const ScheduleRecord& r : engine->schedules) {
        EXPECT_EQ(r.handler, 31);
    }

    CCTimer* timer = CCTimer::timerWithScriptHandler(0, 1.0f);
    timer->setInterval(nan);
    EXPECT_EQ(timer->getInterval(), 1.0f);
    EXPECT_EQ(CCTimer::timerWithScriptHandler(0, inf)->getInterval(), 0.0f);
    scheduler->unscheduleAll();
}

TEST_F(SchedulerTest, PausedTargetsNeitherUpdateNorFire) {
    Probe probe;
    scheduler->scheduleSelector(schedule_selector(Probe::tick), &probe, 0, true);
    scheduler->scheduleUpdateForTarget(&probe, 0, true);
    frames(3, 0.1f);
    EXPECT_EQ(probe.ticks + probe.updates, 0);
    EXPECT_TRUE(scheduler->isTargetPaused(&probe));
    scheduler->resumeTarget(&probe);
    frames(3, 0.1f);
    EXPECT_EQ(probe.updates, 3);
    EXPECT_EQ(probe.ticks, 2);
    scheduler->unscheduleAll();
}

TEST_F(SchedulerTest, ScriptEntriesRunLastRegisteredFirstAndKeepFiring) {
    RecordingScriptEngine* engine = installEngine();
    const unsigned int first = scheduler->scheduleScriptFunc(11, 0.0f, false);
    const unsigned int second = scheduler->scheduleScriptFunc(12, 0.0f, false);
    scheduler->scheduleScriptFunc(13, 0.0f, true);  // paused
    CCPoolManager::sharedPoolManager()->pop();      // the scheduler holds the only references
    EXPECT_EQ(second, first + 1);
    frames(4, 0.1f);
    // Script timers have repeat 0 but never end themselves.
    ASSERT_EQ(engine->schedules.size(), 6u);
    EXPECT_EQ(engine->schedules[0].handler, 12);
    EXPECT_EQ(engine->schedules[1].handler, 11);
    EXPECT_EQ(engine->schedules[0].node, nullptr);

    scheduler->unscheduleScriptEntry(9999);  // unknown: nothing
    frames(1, 0.1f);
    EXPECT_EQ(engine->schedules.size(), 8u);

    scheduler->unscheduleScriptEntry(first);
    EXPECT_TRUE(engine->removedHandlers.empty());
    frames(1, 0.1f);  // removed at the next pass; its handler goes back to the engine
    EXPECT_EQ(engine->schedules.size(), 9u);
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{11}));
    EXPECT_EQ(scheduler->getScriptHandlerEntries()->count(), 2u);
}

TEST_F(SchedulerTest, ScriptFunctionThatUnschedulesEverythingDuringThePassIsSafe) {
    RecordingScriptEngine* engine = installEngine();
    scheduler->scheduleScriptFunc(21, 0.0f, false);
    scheduler->scheduleScriptFunc(22, 0.0f, false);
    scheduler->scheduleScriptFunc(23, 0.0f, false);
    engine->onSchedule = [&](int handler, float, CCNode*) {
        if (handler == 22) {
            scheduler->unscheduleAll();
        }
    };
    frames(3, 0.1f);
    std::vector<int> called;
    for (const ScheduleRecord& r : engine->schedules) {
        called.push_back(r.handler);
    }
    EXPECT_EQ(called, (std::vector<int>{23, 22}));
    EXPECT_EQ(scheduler->getScriptHandlerEntries()->count(), 0u);
}

// A timer holds its handler for as long as it can call it, and gives it back
// once: when it is destroyed, or when another handler takes its place.
TEST_F(SchedulerTest, ScriptTimerGivesItsHandlerBackWhenItGoesOrIsReplaced) {
    RecordingScriptEngine* engine = installEngine();
    CCTimer::timerWithScriptHandler(51, 1.0f);  // nobody keeps it
    CCTimer::timerWithScriptHandler(0, 1.0f);   // no handler: nothing to give back
    CCTimer* kept = CCTimer::timerWithScriptHandler(52, 0.0f);
    kept->retain();
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{51}));

    kept->initWithScriptHandler(52, 0.0f);  // the same handler again stays
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{51}));
    kept->initWithScriptHandler(53, 0.0f);
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{51, 52}));
    kept->update(0.1f);
    kept->update(0.1f);
    ASSERT_EQ(engine->schedules.size(), 1u);
    EXPECT_EQ(engine->schedules[0].handler, 53);
    kept->release();
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{51, 52, 53}));
}

// A script entry and its timer share one handler: it goes back once, and not
// while a timer that can still call it lives.
TEST_F(SchedulerTest, ScriptEntryHandlerGoesBackOnceWhenItsTimerIsDone) {
    RecordingScriptEngine* engine = installEngine();
    const unsigned int dropped = scheduler->scheduleScriptFunc(61, 0.0f, false);
    const unsigned int held = scheduler->scheduleScriptFunc(62, 0.0f, false);
    CCArray* entries = scheduler->getScriptHandlerEntries();
    CCTimer* timer = static_cast<CCSchedulerScriptHandlerEntry*>(entries->objectAtIndex(1))->getTimer();
    timer->retain();
    CCPoolManager::sharedPoolManager()->pop();  // the scheduler holds the entries alone
    scheduler->unscheduleScriptEntry(dropped);
    scheduler->unscheduleScriptEntry(held);
    frames(1, 0.1f);
    EXPECT_EQ(entries->count(), 0u);
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{61}));

    timer->update(0.1f);
    timer->update(0.1f);
    ASSERT_EQ(engine->schedules.size(), 1u);
    EXPECT_EQ(engine->schedules[0].handler, 62);
    timer->release();
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{61, 62}));
}

// A game that schedules a function per object and stops them one by one: each
// stop finds its entry among all the others, and the entries left run on.
TEST_F(SchedulerTest, ManyScriptEntriesUnscheduledOneByOne) {
    RecordingScriptEngine* engine = installEngine();
    constexpr int kEntries = 200000;
    constexpr int kEveryKept = 50000;
    std::vector<unsigned int> ids;
    ids.reserve(kEntries);
    for (int handler = 1; handler <= kEntries; ++handler) {
        ids.push_back(scheduler->scheduleScriptFunc(handler, 0.0f, false));
    }
    CCPoolManager::sharedPoolManager()->pop();

    // Oldest first, the farthest from where the newest entries are. The bound
    // only guards a hang: the stops take a fraction of a second.
    std::future<void> stops = std::async(std::launch::async, [&] {
        for (int i = 0; i < kEntries; ++i) {
            if ((i + 1) % kEveryKept != 0) scheduler->unscheduleScriptEntry(ids[i]);
        }
    });
    ASSERT_EQ(stops.wait_for(std::chrono::minutes(3)), std::future_status::ready) << "unscheduling one by one hangs";
    stops.get();

    frames(1, 0.1f);  // removes the stopped entries; starts the clocks of the others
    EXPECT_EQ(engine->removedHandlers.size(), static_cast<size_t>(kEntries - kEntries / kEveryKept));
    EXPECT_EQ(scheduler->getScriptHandlerEntries()->count(), static_cast<unsigned int>(kEntries / kEveryKept));
    // Ids that are gone or were never given change nothing.
    scheduler->unscheduleScriptEntry(ids[0]);
    scheduler->unscheduleScriptEntry(0);
    scheduler->unscheduleScriptEntry(ids.back() + 1000);
    frames(1, 0.1f);
    std::vector<int> called;
    for (const ScheduleRecord& r : engine->schedules) called.push_back(r.handler);
    EXPECT_EQ(called, (std::vector<int>{200000, 150000, 100000, 50000}));
}

// A game that gives many objects an update of one priority: each still runs
// after those of its priority scheduled before it, and scheduling them no
// longer walks past all of those (400,000 took minutes). The bound only guards
// a hang.
TEST_F(SchedulerTest, ManyUpdatesOfOnePriorityAreScheduledInOrder) {
    constexpr int kTargets = 400000;
    std::vector<int> order;
    order.reserve(kTargets + 1);
    std::vector<Probe*> probes;
    for (int i = 0; i <= kTargets; ++i) {
        probes.push_back(new Probe());
        probes.back()->onUpdate = [&order, i] { order.push_back(i); };
    }
    std::future<void> scheduling = std::async(std::launch::async, [&] {
        for (int i = 0; i < kTargets; ++i) scheduler->scheduleUpdateForTarget(probes[i], i % 4 == 0 ? -2 : 4, false);
        // Below the last priority: before all of those.
        scheduler->scheduleUpdateForTarget(probes[kTargets], 3, false);
    });
    ASSERT_EQ(scheduling.wait_for(std::chrono::minutes(1)), std::future_status::ready) << "scheduling hangs";
    scheduling.get();

    frames(1, 0.1f);
    std::vector<int> expected;
    for (int i = 0; i < kTargets; i += 4) expected.push_back(i);
    expected.push_back(kTargets);
    for (int i = 0; i < kTargets; ++i) {
        if (i % 4 != 0) expected.push_back(i);
    }
    EXPECT_TRUE(order == expected) << "the updates ran out of order";
    scheduler->unscheduleAll();
    for (Probe* probe : probes) probe->release();
}

// A game that stops every other one of many scheduled functions: the stopped
// entries leave in the next pass, the newest first, and the others run on in
// their order. Taken out one by one, each moved every entry after it, and the
// pass over 600,000 took minutes. The bound only guards a hang.
TEST_F(SchedulerTest, ManyScriptEntriesStoppedTogetherLeaveInOnePass) {
    RecordingScriptEngine* engine = installEngine();
    constexpr int kEntries = 600000;
    std::vector<unsigned int> ids;
    ids.reserve(kEntries);
    for (int handler = 1; handler <= kEntries; ++handler) {
        ids.push_back(scheduler->scheduleScriptFunc(handler, 0.0f, false));
    }
    CCPoolManager::sharedPoolManager()->pop();
    for (int i = 0; i < kEntries; i += 2) scheduler->unscheduleScriptEntry(ids[i]);

    std::future<void> pass = std::async(std::launch::async, [&] { frames(1, 0.1f); });
    ASSERT_EQ(pass.wait_for(std::chrono::minutes(1)), std::future_status::ready) << "the pass hangs";
    pass.get();
    ASSERT_EQ(engine->removedHandlers.size(), static_cast<size_t>(kEntries / 2));
    EXPECT_EQ(engine->removedHandlers.front(), kEntries - 1);
    EXPECT_EQ(engine->removedHandlers.back(), 1);
    EXPECT_EQ(scheduler->getScriptHandlerEntries()->count(), static_cast<unsigned int>(kEntries / 2));

    frames(1, 0.1f);
    ASSERT_EQ(engine->schedules.size(), static_cast<size_t>(kEntries / 2));
    EXPECT_EQ(engine->schedules.front().handler, kEntries);
    EXPECT_EQ(engine->schedules[1].handler, kEntries - 2);
    EXPECT_EQ(engine->schedules.back().handler, 2);
}

TEST_F(SchedulerTest, SchedulerDestructionReleasesTargets) {
    Probe* probe = new Probe();
    CCScheduler* own = new CCScheduler();
    own->scheduleSelector(schedule_selector(Probe::tick), probe, 0, false);
    own->scheduleUpdateForTarget(probe, 3, false);
    EXPECT_EQ(probe->retainCount(), 3u);
    own->release();
    EXPECT_EQ(probe->retainCount(), 1u);
    probe->release();
}

}  // namespace
