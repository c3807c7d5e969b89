// FrameLoopConformanceTest.cpp: the frame loop checked answer by answer: the
// times timers are handed, what pausing and unscheduling by priority leave, the
// director's frame delta and statistics on a stepped clock, the scene stack at
// its ends, and where transitions put their scenes and grids; the scheduler
// also runs against a plain model of its rules. The touch order stands in
// TouchDispatchConformanceTest.cpp.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <list>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "actions/CCActionManager.h"
#include "effects/CCGrid.h"
#include "layers_scenes/CCScene.h"
#include "layers_scenes/CCTransition.h"
#include "layers_scenes/CCTransitionPageTurn.h"
#include "platform/CCEGLView.h"
#include "platform/CCTime.h"
#include "engine/core/support/RecordingScriptEngine.h"
#include "engine/core/support/FrameLoopFixture.h"

namespace {

// A target that records the times its selectors and its update are handed.
class Clocked : public CCObject {
public:
    // Without a log the target keeps just the lists of times. With one it also writes name and
    // call, so the order among calls can be checked.
    explicit Clocked(Calls* log = nullptr, std::string name = "") : m_log(log), m_name(std::move(name)) {}

    void update(float dt) override {
        updates.push_back(dt);
        note("update");
    }
    void first(float dt) {
        firsts.push_back(dt);
        note("first");
        // The hook runs once the call is recorded, so what it changes can affect later calls but
        // not this record.
        if (onFirst) onFirst();
    }
    void second(float dt) {
        seconds.push_back(dt);
        note("second");
        if (onSecond) onSecond();
    }
    void third(float dt) {
        thirds.push_back(dt);
        note("third");
    }

    std::vector<float> updates, firsts, seconds, thirds;
    std::function<void()> onFirst, onSecond;

private:
    void note(const char* what) {
        if (m_log != nullptr) m_log->push_back(m_name + "." + what);
    }
    Calls* m_log;
    std::string m_name;
};

// The size check leaves the helper before the loop can read past the shorter list. It does not end
// the calling test, which goes on to its clean-up.
void expectTimes(const std::vector<float>& got, const std::vector<float>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << "call " << i;
}


// Frames of 0.1 s; the first only starts the clock. A timer is handed the time
// since its clock started or since its last call; a call after the delay keeps
// what went past the delay for the next interval.
TEST_F(FrameLoopTest, TimersAreHandedTheTimeSinceTheirLastCall) {
    struct Case {
        const char* name;
        float interval;
        unsigned int repeat;
        float delay;
        float timeScale;
        int frames;
        std::vector<float> calls;
    };
    // With a delay of 0.25 and an interval of 0.5, the first call comes at 0.3 and keeps 0.05.
    // Five more frames make 0.55, which is past the interval, and that is the time handed on.
    const Case cases[] = {
        {"every 0.25 s", 0.25f, kCCRepeatForever, 0, 1, 8, {0.3f, 0.3f}},
        {"every frame", 0, kCCRepeatForever, 0, 1, 4, {0.1f, 0.1f, 0.1f}},
        {"once", 0, 0, 0, 1, 6, {0.1f}},
        {"delay, then one interval", 0.5f, 1, 0.25f, 1, 14, {0.3f, 0.55f}},
        {"delay, then forever", 0.2f, kCCRepeatForever, 0.15f, 1, 8, {0.2f, 0.25f, 0.2f}},
        {"twice after a delay, every frame", 0, 1, 0.15f, 1, 8, {0.2f, 0.15f}},
        {"half speed", 0.25f, kCCRepeatForever, 0, 0.5f, 8, {0.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clocked target;
        scheduler->setTimeScale(c.timeScale);
        scheduler->scheduleSelector(schedule_selector(Clocked::first), &target, c.interval, c.repeat, c.delay, false);
        frames(c.frames, 0.1f);
        expectTimes(target.firsts, c.calls);
        // The target lives on the stack for one case, so the scheduler has to forget it before the
        // case ends. The time scale goes back to 1 for the next one.
        scheduler->unscheduleAllForTarget(&target);
        scheduler->setTimeScale(1);
    }
}

// A target's timers share one paused flag, set by the call that made the
// target's first timer; its update entry has a flag of its own.
TEST_F(FrameLoopTest, ATargetKeepsThePausedFlagOfItsFirstTimer) {
    // The first timer is added paused and the second is not, yet neither runs: the second call
    // finds the target known and its flag is ignored. The update, added unpaused, runs in all
    // three frames.
    Clocked target;
    scheduler->scheduleSelector(schedule_selector(Clocked::first), &target, 0, true);
    scheduler->scheduleSelector(schedule_selector(Clocked::second), &target, 0, false);
    scheduler->scheduleUpdateForTarget(&target, 0, false);
    frames(3, 0.1f);
    EXPECT_TRUE(target.firsts.empty());
    EXPECT_TRUE(target.seconds.empty());
    EXPECT_EQ(target.updates.size(), 3u);

    // Resuming reaches the timers and the update alike. In three frames the timers get 2 calls, as
    // the first frame starts their clocks, while the update gets 3.
    scheduler->resumeTarget(&target);
    frames(3, 0.1f);
    EXPECT_EQ(target.firsts.size(), 2u);  // a clock paused before it started starts now
    EXPECT_EQ(target.seconds.size(), 2u);
    EXPECT_EQ(target.updates.size(), 6u);

    scheduler->pauseTarget(&target);
    frames(2, 0.1f);
    EXPECT_EQ(target.firsts.size(), 2u);
    EXPECT_EQ(target.updates.size(), 6u);
    scheduler->unscheduleAllForTarget(&target);
}

// What unscheduling from a priority on leaves: negative entries below it, the
// priority-0 entries when it is above 0, positive ones below it; never a timer
// or a script function.
TEST_F(FrameLoopTest, UnschedulingFromAPriorityOnLeavesTheUpdatesBelowIt) {
    // Two entries below 0, one at 0 and two above, so the minimums below can fall between, on and
    // outside them.
    const int priorities[] = {-5, -1, 0, 3, 7};
    struct Case {
        int minimum;
        std::vector<int> left;
    };
    const Case cases[] = {
        {INT_MIN, {}}, {-10, {}}, {-3, {-5}}, {-1, {-5}}, {0, {-5, -1}}, {1, {-5, -1, 0}}, {5, {-5, -1, 0, 3}}, {8, {-5, -1, 0, 3, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.minimum);
        std::vector<Clocked*> targets;
        for (int p : priorities) {
            targets.push_back(new Clocked());
            scheduler->scheduleUpdateForTarget(targets.back(), p, false);
        }
        Clocked timed;
        scheduler->scheduleSelector(schedule_selector(Clocked::first), &timed, 0, false);
        scheduler->scheduleScriptFunc(1, 0, false);

        scheduler->unscheduleAllWithMinPriority(c.minimum);
        // An update needs no frame to start its clock, so one frame is enough to tell the entries
        // that are left from those taken off.
        frames(1, 0.1f);
        std::vector<int> left;
        for (size_t i = 0; i < targets.size(); ++i) {
            if (!targets[i]->updates.empty()) left.push_back(priorities[i]);
        }
        EXPECT_EQ(left, c.left);
        // The timer goes whatever the minimum is, even at 8, where all five updates stay.
        EXPECT_FALSE(scheduler->hasTimerElement(&timed));
        scheduler->unscheduleAll();
        for (Clocked* t : targets) {
            // The scheduler has given back its reference to each target, whichever of the two
            // calls took the entry off.
            EXPECT_EQ(t->retainCount(), 1u);
            t->release();
        }
    }
}

// A timer that unschedules an earlier timer of its target in its own call: the
// timers after it still run once each in that frame.
TEST_F(FrameLoopTest, ATimerThatUnschedulesAnEarlierOneSkipsNoLaterOne) {
    // Removing timer 0 during the call of timer 1 moves the third into place 1. A walk that then
    // went on to place 2 would miss it, so its index has to step back with the removal.
    Calls log;
    Clocked target(&log, "t");
    scheduler->scheduleSelector(schedule_selector(Clocked::first), &target, 0, false);
    scheduler->scheduleSelector(schedule_selector(Clocked::second), &target, 0, false);
    scheduler->scheduleSelector(schedule_selector(Clocked::third), &target, 0, false);
    frames(1, 0.1f);
    // Set after the first frame, which starts the clocks and makes no calls, so all three timers
    // are due in the frame where the hook first runs.
    target.onSecond = [&] { scheduler->unscheduleSelector(schedule_selector(Clocked::first), &target); };
    frames(2, 0.1f);
    EXPECT_EQ(log, (Calls{"t.first", "t.second", "t.third", "t.second", "t.third"}));
    scheduler->unscheduleAllForTarget(&target);
}

// The director's frame delta on a stepped clock: whatever the gap, no limit;
// paused frames measure it too but update nothing; resuming starts from 0.
TEST_F(FrameLoopTest, TheFrameDeltaIsTheGapSinceTheLastFrameWithoutLimit) {
    // Puts the real clock back when the scope ends, so a test that leaves early does not hand a
    // stopped clock to the next one.
    struct Stepped {
        Stepped() { CCTime::setSteppedClock(true); }
        ~Stepped() { CCTime::setSteppedClock(false); }
    } stepped;
    Clocked target;
    // drawScene steps the director's scheduler, so the target has to be scheduled on that one to
    // see the director's delta.
    CCScheduler* frameScheduler = director->getScheduler();
    frameScheduler->scheduleSelector(schedule_selector(Clocked::first), &target, 1.0f, false);
    frameScheduler->scheduleUpdateForTarget(&target, 0, false);
    director->resume();
    director->startAnimation();

    CCTime::stepClock(0.5);
    director->drawScene();
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.5f);
    // In the frame of 0.5 s the timer started its clock. This gap of an hour reaches it whole, as
    // one call handed 3600 and not 3600 calls of a second.
    CCTime::stepClock(3600);
    director->drawScene();
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 3600.0f);
    expectTimes(target.updates, {0.5f, 3600.0f});
    expectTimes(target.firsts, {3600.0f});  // one call, however many intervals passed

    director->pause();
    CCTime::stepClock(0.25);
    director->drawScene();
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.25f);
    EXPECT_EQ(target.updates.size(), 2u);
    // Five seconds pass while paused. Resuming restarts the measure, so the next frame reports 0.1
    // and not 5.1.
    CCTime::stepClock(5);
    director->resume();
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.0f);
    CCTime::stepClock(0.1);
    director->drawScene();
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.1f);
    expectTimes(target.updates, {0.5f, 3600.0f, 0.1f});

    frameScheduler->unscheduleAllForTarget(&target);
    director->pause();
}


// A scene with a timer that counts its calls.
class TimedScene : public CCScene {
public:
    static TimedScene* create() {
        TimedScene* scene = new TimedScene();
        scene->init();
        scene->autorelease();
        return scene;
    }
    void tick(float dt) { ticks.push_back(dt); }
    std::vector<float> ticks;
};

// A scene pushed over keeps its timer, paused, with the time it had run; one
// replaced loses it. Under a transition the scene it leaves runs on until the
// transition ends.
TEST_F(FrameLoopTest, APushedOverSceneKeepsItsTimerPausedAndAReplacedOneLosesIt) {
    // Each way leaves scene a with 0.3 s on a timer of 0.5 s. Pushed over directly it carries that
    // on; through the fade it goes on counting until the hand-over.
    for (bool withTransition : {false, true}) {
        SCOPED_TRACE(withTransition ? "through a fade" : "directly");
        TimedScene* a = TimedScene::create();
        a->schedule(schedule_selector(TimedScene::tick), 0.5f);
        director->replaceScene(a);
        frame();
        frame(0.1f);  // starts the clock
        frame(0.3f);
        EXPECT_TRUE(a->ticks.empty());

        CCScene* b = CCScene::create();
        if (withTransition) {
            director->pushScene(CCTransitionFade::create(1.0f, b));
            frame();
            // The timer had 0.3 s and gets another 0.3 s here, which takes it past 0.5 and gives
            // its one call under the transition.
            frame(0.3f);  // the fade's actions start their clocks
            EXPECT_EQ(a->ticks.size(), 1u) << "the scene left runs during the transition";
            frame(1.0f);  // the fade ends
            frame();      // and hands over
            ASSERT_EQ(director->getRunningScene(), b);
            // Calls made during the fade are expected. Dropping them leaves the list to show what
            // happens once the scene is covered.
            a->ticks.clear();
        } else {
            director->pushScene(b);
            frame();
        }
        frame(5.0f);
        EXPECT_TRUE(a->ticks.empty()) << "a covered scene's timer waits";
        // Silent but still scheduled: the timer was paused, not removed, and can go on after the
        // pop.
        EXPECT_TRUE(directorScheduler()->isScheduled(schedule_selector(TimedScene::tick), a));

        director->popScene();
        frame();
        frame(0.25f);
        if (!withTransition) {
            // 0.3 s before the push and 0.25 s after it: past the interval.
            expectTimes(a->ticks, {0.55f});
        } else {
            // The timer last fired during the fade and started again from 0, so 0.25 s after the
            // pop is short of its interval.
            EXPECT_TRUE(a->ticks.empty());
        }
        director->replaceScene(CCScene::create());
        frame();
        // Being replaced cleans the scene up, which takes its timers off the scheduler altogether.
        EXPECT_FALSE(directorScheduler()->hasTimerElement(a));
    }
}


// The statistics count the frames drawn while they are shown: switched on
// after a while, their first figures come after half a second of frames drawn
// since, and give those frames' rate.
TEST_F(FrameLoopTest, StatisticsSwitchedOnCountOnlyTheFramesSinceThen) {
    // The destructor matters here, as the check inside the loop below leaves the test at the first
    // failure.
    struct Stepped {
        Stepped() { CCTime::setSteppedClock(true); }
        ~Stepped() { CCTime::setSteppedClock(false); }
    } stepped;
    director->setDisplayStats(false);
    director->startAnimation();
    // These frames are drawn with the statistics hidden. Were they counted, the first figure would
    // be 130 frames over 10.5 s, about 12, instead of 60.
    for (int i = 0; i < 100; ++i) {  // ten seconds at 10 frames a second
        CCTime::stepClock(0.1);
        director->drawScene();
    }
    const std::string before = director->getFPSText();
    director->setDisplayStats(true);
    // 29 frames make 0.483 s, so the text must not change yet. The next frame completes 30 in half
    // a second, which gives 60.0.
    for (int i = 0; i < 29; ++i) {  // just under half a second at 60
        CCTime::stepClock(1.0 / 60);
        director->drawScene();
        ASSERT_EQ(director->getFPSText(), before) << "frame " << i;
    }
    CCTime::stepClock(1.0 / 60);
    director->drawScene();
    EXPECT_EQ(director->getFPSText(), "60.0");
    director->setDisplayStats(false);
}


// Where each moving kind has its scenes part-way: the eased ones follow an
// ease-out of rate 2 (the square root of the time), the jump zoom its quarters.
TEST_F(FrameLoopTest, MovingTransitionsPlaceTheirScenesPartWay) {
    using Factory = CCTransitionScene* (*)(float, CCScene*);
    // "in" and "out" are the places expected for the arriving scene and the leaving one at the
    // given fraction of the transition, and the scales follow the same order.
    struct Case {
        const char* name;
        Factory make;
        float at;  // fraction of the duration
        CCPoint in, out;
        float inScale, outScale;
    };
    // The eased progress at 1/2 is about 0.707 and at 1/4 it is 0.5. MoveInL at 1/2 therefore
    // stands at -64 * 0.293, about -18.7; SlideInR at 1/4 has gone half of its 63.5 points.
    const float w = 64, h = 48, e = std::sqrt(0.5f), q = std::sqrt(0.25f);
    const Case cases[] = {
        {"MoveInL", [](float t, CCScene* s) -> CCTransitionScene* { return CCTransitionMoveInL::create(t, s); }, 0.5f,
         {-w * (1 - e), 0}, {0, 0}, 1, 1},
        {"MoveInR", [](float t, CCScene* s) -> CCTransitionScene* { return CCTransitionMoveInR::create(t, s); }, 0.25f,
         {w * (1 - q), 0}, {0, 0}, 1, 1},
        {"MoveInT", [](float t, CCScene* s) -> CCTransitionScene* { return CCTransitionMoveInT::create(t, s); }, 0.5f,
         {0, h * (1 - e)}, {0, 0}, 1, 1},
        {"MoveInB", [](float t, CCScene* s) -> CCTransitionScene* { return CCTransitionMoveInB::create(t, s); }, 0.5f,
         {0, -h * (1 - e)}, {0, 0}, 1, 1},
        {"SlideInL", [](float t, CCScene* s) -> CCTransitionScene* { return CCTransitionSlideInL::create(t, s); },
         0.5f, {-(w - 0.5f) * (1 - e), 0}, {(w - 0.5f) * e, 0}, 1, 1},
        {"SlideInR", [](float t, CCScene* s) -> CCTransitionScene* { return CCTransitionSlideInR::create(t, s); },
         0.25f, {(w - 0.5f) * (1 - q), 0}, {-(w - 0.5f) * q, 0}, 1, 1},
        {"SlideInT", [](float t, CCScene* s) -> CCTransitionScene* { return CCTransitionSlideInT::create(t, s); },
         0.5f, {0, (h - 0.5f) * (1 - e)}, {0, -(h - 0.5f) * e}, 1, 1},
        {"SlideInB", [](float t, CCScene* s) -> CCTransitionScene* { return CCTransitionSlideInB::create(t, s); },
         0.5f, {0, -(h - 0.5f) * (1 - e)}, {0, (h - 0.5f) * e}, 1, 1},
        {"ShrinkGrow", [](float t, CCScene* s) -> CCTransitionScene* { return CCTransitionShrinkGrow::create(t, s); },
         0.5f, {0, 0}, {0, 0}, 0.001f + 0.999f * e, 1 - 0.99f * e},
        // Out: scaled to 0.5 by a quarter, jumped off by half; in: waits half, jumps on.
        {"JumpZoom at 1/4", [](float t, CCScene* s) -> CCTransitionScene* { return CCTransitionJumpZoom::create(t, s); },
         0.25f, {w, 0}, {0, 0}, 0.5f, 0.5f},
        {"JumpZoom at 1/2", [](float t, CCScene* s) -> CCTransitionScene* { return CCTransitionJumpZoom::create(t, s); },
         0.5f, {w, 0}, {-w, 0}, 0.5f, 0.5f},
        {"JumpZoom at 3/4", [](float t, CCScene* s) -> CCTransitionScene* { return CCTransitionJumpZoom::create(t, s); },
         0.75f, {0, 0}, {-w, 0}, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCScene* a = CCScene::create();
        CCScene* b = CCScene::create();
        director->replaceScene(a);
        frame();
        CCTransitionScene* t = c.make(2.0f, b);
        ASSERT_NE(t, nullptr);
        director->replaceScene(t);
        frame();
        frame();  // the actions' first step: their clocks start
        // With the clocks started, this puts the actions at an exact time: fraction 0.25 of the 2
        // s is 0.5 s.
        directorScheduler()->update(2.0f * c.at);
        EXPECT_NEAR(b->getPositionX(), c.in.x, 0.01f);
        EXPECT_NEAR(b->getPositionY(), c.in.y, 0.01f);
        EXPECT_NEAR(a->getPositionX(), c.out.x, 0.01f);
        EXPECT_NEAR(a->getPositionY(), c.out.y, 0.01f);
        EXPECT_NEAR(b->getScale(), c.inScale, 1e-4f);
        EXPECT_NEAR(a->getScale(), c.outScale, 1e-4f);
        if (std::string(c.name) == "ShrinkGrow") {
            EXPECT_FLOAT_EQ(b->getAnchorPoint().x, 2 / 3.0f);
            EXPECT_FLOAT_EQ(a->getAnchorPoint().x, 1 / 3.0f);
        }
        // Runs past the end from whatever fraction the case stopped at. The frame after it hands
        // the stage to b, which the next case needs as its clean start.
        frame(2.0f);
        frame();
        ASSERT_EQ(director->getRunningScene(), b);
    }
}


// The scheduler against a plain model of its rules: targets whose timers and
// updates schedule, unschedule, pause and resume timers and updates (their
// own and others') from inside their calls, over many seeded runs.
namespace scheduler_model {

const int kTargets = 4;
// Has to agree with the methods s0 to s2 and with the tables in selectorOf and
// Model::selectorName, which are indexed by numbers below this one.
const int kSelectors = 3;

// One operation in a form that both sides understand: the test applies the same value to the real
// scheduler and to the model.
struct Action {
    // 0 none, 1 schedule, 2 unschedule, 3 update, 4 no update, 5 all off, 6 pause, 7 resume,
    // 8 script function, 9 no script function, 10 all off from a priority on
    int kind;
    int target;
    // Chooses a script function among those made so far, by remainder, so it needs no knowledge of
    // how many there will be.
    unsigned int pick;
    int selector;
    float interval;
    unsigned int repeat;
    float delay;
    bool paused;
    // The priority of an update, or the minimum when the kind is 10.
    int priority;
};

// Takes raw numbers from the engine by remainder, not through a library distribution, whose
// results may differ between libraries. A seed thus gives the same run again.
Action randomAction(std::mt19937& random, bool inside) {
    static const float kIntervals[] = {0, 0.1f, 0.25f};
    static const unsigned int kRepeats[] = {0, 1, 2, kCCRepeatForever};
    static const float kDelays[] = {0, 0, 0.15f};
    static const int kPriorities[] = {-2, -1, 0, 0, 1, 2};
    Action a{};
    const unsigned int roll = random() % 100;
    // Inside a call 45 rolls in 100 do nothing and 15 schedule a timer. Between frames 15 do
    // nothing and 45 schedule, which keeps the targets supplied with timers.
    a.kind = roll < (inside ? 45u : 15u) ? 0 : roll < 60 ? 1 : roll < 70 ? 2 : roll < 77 ? 3 : roll < 80 ? 4
             : roll < 83 ? 5 : roll < 86 ? 6 : roll < 89 ? 7 : roll < 95 ? 8 : roll < 99 ? 9 : 10;
    a.pick = random();
    a.target = static_cast<int>(random() % kTargets);
    a.selector = static_cast<int>(random() % kSelectors);
    a.interval = kIntervals[random() % 3];
    a.repeat = kRepeats[random() % 4];
    a.delay = kDelays[random() % 3];
    a.paused = random() % 5 == 0;
    a.priority = kPriorities[random() % 6];
    if (a.kind == 10) {
        // From INT_MIN, which takes all updates off, to 3, which is above the highest priority in
        // use and leaves them while timers and script functions still go.
        static const int kMinimums[] = {INT_MIN, -1, 0, 1, 3};
        a.priority = kMinimums[random() % 5];
    }
    return a;
}

std::string callName(int target, const char* what, float time) {
    char text[64];
    std::snprintf(text, sizeof(text), "T%d.%s@%.5f", target, what, static_cast<double>(time));
    return text;
}

class Target : public CCObject {
public:
    // Keeps a reference to the function, not a copy: the test makes the targets first and fills
    // the function in afterwards.
    Target(int index, std::function<void(const std::string&)>& note) : m_index(index), m_note(note) {}
    void update(float dt) override { m_note(callName(m_index, "u", dt)); }
    void s0(float dt) { m_note(callName(m_index, "s0", dt)); }
    void s1(float dt) { m_note(callName(m_index, "s1", dt)); }
    void s2(float dt) { m_note(callName(m_index, "s2", dt)); }

private:
    int m_index;
    std::function<void(const std::string&)>& m_note;
};

SEL_SCHEDULE selectorOf(int i) {
    static const SEL_SCHEDULE kSelectorsOf[] = {schedule_selector(Target::s0), schedule_selector(Target::s1),
                                                schedule_selector(Target::s2)};
    return kSelectorsOf[i];
}

// A second scheduler in plain containers. update walks the update entries, the timers per target
// and the script functions, and reports each call through note. The test answers note by calling
// the other methods, so all of them may run in the middle of update and must leave its walks
// valid.
class Model {
public:
    std::function<void(const std::string&)> note;

    struct Timer {
        int selector;
        // Summed exactly; read as a float (the time a timer compares and hands on).
        double elapsed = -1;
        // The defaults serve script functions, which set the interval alone; schedule fills in the
        // rest for a target's timers.
        float interval = 0, delay = 0;
        float now() const { return static_cast<float>(elapsed); }
        // repeat counts the calls after the first one. The timer ends when executed exceeds it, so
        // 0 gives one call and 1 gives two.
        unsigned int repeat = 0, executed = 0;
        // scheduled is cleared when the timer is taken off. A step still in progress then knows
        // not to take off whatever holds the same selector by that time.
        bool forever = false, useDelay = false, scheduled = true;
    };
    struct Element {
        int target;
        std::vector<std::shared_ptr<Timer>> timers;
        // Signed, because removing the timer at place 0 in its own call sets it to -1 and the
        // loop's increment brings it back to 0.
        int index = 0;
        // A shared reference, so a timer erased during its own call stays valid until its step
        // returns.
        std::shared_ptr<Timer> current;
        bool currentSalvaged = false;
        bool paused = false;
    };
    struct Entry {
        int target;
        int priority;
        bool paused;
        bool marked;
    };

    void schedule(int sel, int target, float interval, unsigned int repeat, float delay, bool paused) {
        Element* e = element(target);
        if (e == nullptr) {
            // The paused argument counts just here, where the target gets its first timer. The new
            // element goes to the end of the list, so a pass already walking the elements reaches
            // it too.
            m_elements.push_back({target, {}, 0, nullptr, false, paused});
            e = &m_elements.back();
        }
        for (auto& t : e->timers) {
            // Scheduling a selector again changes its interval and nothing else: the time run so
            // far, the delay and the repeats stay.
            if (t->selector == sel) {
                t->interval = interval;
                return;
            }
        }
        auto t = std::make_shared<Timer>();
        t->selector = sel;
        t->interval = interval;
        t->delay = delay;
        t->useDelay = delay > 0;
        t->repeat = repeat;
        t->forever = repeat == kCCRepeatForever;
        e->timers.push_back(t);
    }
    // Takes one timer off, and the whole element with its last timer, unless update is standing on
    // that element.
    void unschedule(int sel, int target) {
        auto it = elementIt(target);
        if (it == m_elements.end()) return;
        Element& e = *it;
        for (size_t i = 0; i < e.timers.size(); ++i) {
            if (e.timers[i]->selector != sel) continue;
            if (e.timers[i] == e.current && !e.currentSalvaged) e.currentSalvaged = true;
            e.timers[i]->scheduled = false;
            e.timers.erase(e.timers.begin() + static_cast<long>(i));
            // Keeps the walk on course when a timer at or before it goes. At place 1, removing
            // place 0 makes the index 0, and the increment leads to the timer that was third.
            if (e.index >= static_cast<int>(i)) --e.index;
            if (e.timers.empty()) {
                // update holds an iterator to this element, so erasing it here would break the
                // walk. It is flagged instead and update erases it after its turn.
                if (m_current == &e) {
                    m_currentSalvaged = true;
                } else {
                    m_elements.erase(it);
                }
            }
            return;
        }
    }
    void scheduleUpdate(int target, int priority, bool paused) {
        for (auto* list : lists()) {
            for (Entry& entry : *list) {
                if (entry.target == target) {
                    // A target has one update entry. Scheduling it again takes back a removal made
                    // earlier in the same pass, and the old priority and paused flag stay.
                    entry.marked = false;
                    return;
                }
            }
        }
        Entry entry{target, priority, paused, false};
        if (priority == 0) {
            m_zero.push_back(entry);
            return;
        }
        std::list<Entry>& list = priority < 0 ? m_negative : m_positive;
        // Finds the first entry of a larger priority, so entries of equal priority keep the order
        // in which they were added.
        auto it = list.begin();
        while (it != list.end() && !(priority < it->priority)) ++it;
        list.insert(it, entry);
    }
    void unscheduleUpdate(int target) {
        for (auto* list : lists()) {
            for (auto it = list->begin(); it != list->end(); ++it) {
                if (it->target != target) continue;
                // During a pass entries are marked, not erased, so the iterators of the walk stay
                // valid. The end of update sweeps them out.
                if (m_locked) {
                    it->marked = true;
                } else {
                    list->erase(it);
                }
                return;
            }
        }
    }
    // unscheduleFrom passes false for updateToo, because there the updates are chosen by priority
    // and not by target.
    void unscheduleAll(int target, bool updateToo = true) {
        auto it = elementIt(target);
        if (it != m_elements.end()) {
            Element& e = *it;
            if (e.current && std::find(e.timers.begin(), e.timers.end(), e.current) != e.timers.end() &&
                !e.currentSalvaged) {
                e.currentSalvaged = true;
            }
            // Marks the timers before the list is emptied. The one in its call lives on through
            // current and must see that it is off.
            for (auto& t : e.timers) t->scheduled = false;
            e.timers.clear();
            if (m_current == &e) {
                m_currentSalvaged = true;
            } else {
                m_elements.erase(it);
            }
        }
        if (updateToo) unscheduleUpdate(target);
    }
    // Each call makes a new entry, even for a handler that has one already. The ordinal stands for
    // the id the real scheduler returns.
    void scheduleScript(int handler, float interval, bool paused) {
        auto entry = std::make_shared<ScriptEntry>();
        entry->ordinal = m_scriptsMade++;
        entry->handler = handler;
        entry->timer.interval = interval;
        entry->paused = paused;
        m_scripts.push_back(entry);
    }
    void unscheduleScript(int ordinal) {
        // Tests before it decrements, so the unsigned counter stops at 0 without wrapping round.
        for (size_t i = m_scripts.size(); i-- > 0;) {
            if (m_scripts[i]->ordinal == ordinal) {
                // Just a mark, inside or outside a pass. The walk in update erases the entry when
                // it next comes to it.
                m_scripts[i]->marked = true;
                return;
            }
        }
    }
    int scriptsMade() const { return m_scriptsMade; }
    void unscheduleFrom(int minimum) {
        for (auto it = m_elements.begin(); it != m_elements.end();) {
            // Taken first, since unscheduleAll may erase the element that the iterator stands on.
            auto next = std::next(it);
            unscheduleAll(it->target, false);
            it = next;
        }
        // Gathers the targets first, because unscheduleUpdate may erase from the very lists being
        // read.
        std::vector<int> leaving;
        if (minimum < 0) {
            for (const Entry& e : m_negative) {
                if (e.priority >= minimum) leaving.push_back(e.target);
            }
        }
        // A minimum of 1 keeps the priority-0 entries while 0 or less takes them all, in line with
        // the test of the priorities above.
        if (minimum <= 0) {
            for (const Entry& e : m_zero) leaving.push_back(e.target);
        }
        for (const Entry& e : m_positive) {
            if (e.priority >= minimum) leaving.push_back(e.target);
        }
        for (int target : leaving) unscheduleUpdate(target);
        // Clears at once even in the middle of a pass, which is why the script loop in update
        // checks its index against the size again.
        m_scripts.clear();
    }
    // Covers the target's timers and its update. Script functions belong to no target and keep the
    // flag they were made with. A target with neither is left alone.
    void setPaused(int target, bool paused) {
        if (Element* e = element(target)) e->paused = paused;
        for (auto* list : lists()) {
            for (Entry& entry : *list) {
                if (entry.target == target) entry.paused = paused;
            }
        }
    }

    // Updates come first, from negative to positive priorities, then timers, then script
    // functions, and last the sweep of marked updates. The logs are compared in order, so this
    // sequence is part of the rules.
    void update(float dt) {
        m_locked = true;
        for (auto* list : lists()) {
            for (auto it = list->begin(); it != list->end();) {
                // Taken before the call, so an entry put in right behind the current one during
                // its call waits for the next frame.
                auto next = std::next(it);
                if (!it->paused && !it->marked) note(callName(it->target, "u", dt));
                it = next;
            }
        }
        for (auto it = m_elements.begin(); it != m_elements.end();) {
            m_current = &*it;
            m_currentSalvaged = false;
            if (!it->paused) {
                // The size is read again on each round, so a timer added during a call is reached
                // in the same frame, where it starts its clock.
                for (it->index = 0; it->index < static_cast<int>(it->timers.size()); ++it->index) {
                    it->current = it->timers[static_cast<size_t>(it->index)];
                    it->currentSalvaged = false;
                    step(*it->current, it->target, dt);
                    it->current = nullptr;
                }
            }
            // Taken after the calls, unlike in the update lists above: a target added by the last
            // element's own timer is still walked in this pass.
            auto next = std::next(it);
            // Emptied during its turn, but a later call may have given the target a new timer. It
            // is erased just when it is still empty.
            if (m_currentSalvaged && it->timers.empty()) m_elements.erase(it);
            it = next;
        }
        m_current = nullptr;
        // Walks from the newest to the oldest, so a function added during the walk lies behind it
        // and waits for the next frame.
        for (int i = static_cast<int>(m_scripts.size()) - 1; i >= 0; --i) {
            // A call may have cleared the whole list, which leaves the index past its end.
            if (i >= static_cast<int>(m_scripts.size())) continue;
            // Holds the entry through its call, since that call may clear the list that owns it.
            std::shared_ptr<ScriptEntry> entry = m_scripts[static_cast<size_t>(i)];
            if (entry->marked) {
                m_scripts.erase(m_scripts.begin() + i);
            } else if (!entry->paused) {
                stepScript(*entry, dt);
            }
        }
        // Removes the updates marked during the pass. One scheduled again in the meantime lost its
        // mark and stays.
        for (auto* list : lists()) {
            for (auto it = list->begin(); it != list->end();) {
                it = it->marked ? list->erase(it) : std::next(it);
            }
        }
        m_locked = false;
    }

    // What the scheduler answers per target: its timer count, whether it has
    // a timer element, and which selectors are scheduled.
    std::string describe() const {
        std::string out;
        for (int i = 0; i < kTargets; ++i) {
            auto it = std::find_if(m_elements.begin(), m_elements.end(), [&](const Element& e) { return e.target == i; });
            const bool has = it != m_elements.end();
            // Has to match describeScheduler character for character. A target 0 with timers for
            // selectors 0 and 2 reads "T0:2e 02 ", and the "e" stands for a timer element.
            out += "T" + std::to_string(i) + ":" + std::to_string(has ? it->timers.size() : 0) + (has ? "e" : "") + " ";
            for (int sel = 0; sel < kSelectors; ++sel) {
                if (has && std::any_of(it->timers.begin(), it->timers.end(),
                                       [&](const std::shared_ptr<Timer>& t) { return t->selector == sel; })) {
                    out += std::to_string(sel);
                }
            }
            out += " ";
        }
        return out;
    }

private:
    static const char* selectorName(int sel) {
        static const char* const kNames[] = {"s0", "s1", "s2"};
        return kNames[sel];
    }
    void step(Timer& t, int target, float dt) {
        // The first step starts the clock and makes no call, whatever the interval. That is why
        // even a timer of interval 0 is silent in its first frame.
        if (t.elapsed == -1) {
            t.elapsed = 0;
            t.executed = 0;
            return;
        }
        t.elapsed += dt;
        if (t.forever && !t.useDelay) {
            if (t.now() >= t.interval) {
                note(callName(target, selectorName(t.selector), t.now()));
                // The whole time has been handed on, so what went past the interval is not carried
                // over.
                t.elapsed = 0;
            }
            return;
        }
        if (t.useDelay) {
            if (t.now() >= t.delay) {
                note(callName(target, selectorName(t.selector), t.now()));
                // Unlike an interval, a delay leaves its surplus: with a delay of 0.15 passed at
                // 0.2, the next interval starts at 0.05.
                t.elapsed = t.elapsed - t.delay;
                t.executed += 1;
                t.useDelay = false;
            }
        } else if (t.now() >= t.interval) {
            note(callName(target, selectorName(t.selector), t.now()));
            t.elapsed = 0;
            t.executed += 1;
        }
        // The call after the delay counts as well, so a repeat of 1 with a delay gives that call
        // and one more.
        if (!t.forever && t.executed > t.repeat && t.scheduled) unschedule(t.selector, target);
    }
    std::list<Element>::iterator elementIt(int target) {
        return std::find_if(m_elements.begin(), m_elements.end(), [&](const Element& e) { return e.target == target; });
    }
    Element* element(int target) {
        auto it = elementIt(target);
        return it == m_elements.end() ? nullptr : &*it;
    }
    // The order of the lists is the order of the walk, from negative through 0 to positive.
    std::vector<std::list<Entry>*> lists() { return {&m_negative, &m_zero, &m_positive}; }

    struct ScriptEntry {
        int ordinal = 0;
        int handler = 0;
        Timer timer;
        bool paused = false;
        bool marked = false;
    };
    // Like step without delay or repeats: a script function goes on until it is unscheduled.
    void stepScript(ScriptEntry& e, float dt) {
        Timer& t = e.timer;
        if (t.elapsed == -1) {
            t.elapsed = 0;
            t.executed = 0;
            return;
        }
        t.elapsed += dt;
        if (t.now() >= t.interval) {
            note(callName(e.handler, "h", t.now()));
            t.elapsed = 0;
            t.executed += 1;
        }
    }

    std::vector<std::shared_ptr<ScriptEntry>> m_scripts;
    int m_scriptsMade = 0;
    std::list<Entry> m_negative, m_zero, m_positive;
    std::list<Element> m_elements;
    // Set while update walks the elements. unschedule and unscheduleAll compare against it to
    // learn whether an element may be erased at once.
    Element* m_current = nullptr;
    bool m_currentSalvaged = false;
    // Held for the whole pass, so an update unscheduled from a timer or script call is marked as
    // well.
    bool m_locked = false;
};

std::string describeScheduler(CCScheduler* scheduler, const std::vector<Target*>& targets) {
    std::string out;
    // Update entries and timer elements are not listed by the scheduler: what
    // it answers per target is compared instead.
    for (size_t i = 0; i < targets.size(); ++i) {
        out += "T" + std::to_string(i) + ":" + std::to_string(scheduler->getTimerCount(targets[i])) +
               (scheduler->hasTimerElement(targets[i]) ? "e" : "") + " ";
        for (int sel = 0; sel < kSelectors; ++sel) {
            if (scheduler->isScheduled(selectorOf(sel), targets[i])) out += std::to_string(sel);
        }
        out += " ";
    }
    return out;
}

}  // namespace scheduler_model

// The real scheduler and the model get the same operations, those between frames directly and
// those inside calls by the number of the call. Each frame their logs and their answers per target
// have to agree.
TEST_F(FrameLoopTest, TheSchedulerFollowsItsRulesWhateverTargetsDoInTheirCalls) {
    using namespace scheduler_model;
    for (unsigned int seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        std::vector<Action> actions;
        // The k-th call on either side gets the k-th action, drawn when first asked for. The real
        // scheduler runs first and draws, and the model then reads the same ones.
        auto actionAt = [&](size_t k) {
            while (actions.size() <= k) actions.push_back(randomAction(random, true));
            // Returned by value, as a later call may grow the vector and move its elements.
            return actions[k];
        };
        Calls realLog, modelLog;
        size_t realCalls = 0, modelCalls = 0;
        // Ids in the order they were made, so a place in this list equals the model's ordinal. Ids
        // already unscheduled stay in, and both sides have to ignore them.
        std::vector<unsigned int> realIds;
        std::vector<Target*> targets;
        std::function<void(const std::string&)> realNote;
        for (int i = 0; i < kTargets; ++i) targets.push_back(new Target(i, realNote));
        Model model;
        auto applyReal = [&](const Action& a) {
            Target* t = targets[static_cast<size_t>(a.target)];
            switch (a.kind) {
            case 1: scheduler->scheduleSelector(selectorOf(a.selector), t, a.interval, a.repeat, a.delay, a.paused); break;
            case 2: scheduler->unscheduleSelector(selectorOf(a.selector), t); break;
            case 3: scheduler->scheduleUpdateForTarget(t, a.priority, a.paused); break;
            case 4: scheduler->unscheduleUpdateForTarget(t); break;
            case 5: scheduler->unscheduleAllForTarget(t); break;
            case 6: scheduler->pauseTarget(t); break;
            case 7: scheduler->resumeTarget(t); break;
            // 100 and up keeps the handlers apart from the target numbers in the log.
            case 8: realIds.push_back(scheduler->scheduleScriptFunc(100 + a.target, a.interval, a.paused)); break;
            case 9:
                if (!realIds.empty()) scheduler->unscheduleScriptEntry(realIds[a.pick % realIds.size()]);
                break;
            case 10: scheduler->unscheduleAllWithMinPriority(a.priority); break;
            default: break;
            }
        };
        auto applyModel = [&](const Action& a) {
            switch (a.kind) {
            case 1: model.schedule(a.selector, a.target, a.interval, a.repeat, a.delay, a.paused); break;
            case 2: model.unschedule(a.selector, a.target); break;
            case 3: model.scheduleUpdate(a.target, a.priority, a.paused); break;
            case 4: model.unscheduleUpdate(a.target); break;
            case 5: model.unscheduleAll(a.target); break;
            case 6: model.setPaused(a.target, true); break;
            case 7: model.setPaused(a.target, false); break;
            case 8: model.scheduleScript(100 + a.target, a.interval, a.paused); break;
            case 9:
                if (model.scriptsMade() > 0) model.unscheduleScript(static_cast<int>(a.pick % static_cast<unsigned int>(model.scriptsMade())));
                break;
            case 10: model.unscheduleFrom(a.priority); break;
            default: break;
            }
        };
        realNote = [&](const std::string& call) {
            // Logged before the action is applied, so the log holds the order of the calls
            // themselves.
            realLog.push_back(call);
            applyReal(actionAt(realCalls++));
        };
        RecordingScriptEngine* engine = new RecordingScriptEngine();
        CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        // Script functions reach the test through the script engine. This feeds them into the same
        // log and the same count of actions as the targets' calls.
        engine->onSchedule = [&](int handler, float dt, CCNode*) { realNote(callName(handler, "h", dt)); };
        model.note = [&](const std::string& call) {
            modelLog.push_back(call);
            applyModel(actionAt(modelCalls++));
        };
        static const float kSteps[] = {0.05f, 0.1f, 0.2f};
        for (int frame = 0; frame < 40; ++frame) {
            // Two operations between passes, when nothing is locked, so that direct removals are
            // covered and not just the marked ones.
            for (int i = 0; i < 2; ++i) {
                const Action outside = randomAction(random, false);
                applyReal(outside);
                applyModel(outside);
            }
            const float dt = kSteps[random() % 3];
            scheduler->update(dt);
            model.update(dt);
            // Stops at the first frame that differs, because later differences would merely follow
            // from it. The seed in the trace repeats the run.
            ASSERT_EQ(realLog, modelLog) << "frame " << frame;
            ASSERT_EQ(describeScheduler(scheduler, targets), model.describe()) << "frame " << frame;
        }
        scheduler->unscheduleAll();
        for (Target* t : targets) {
            EXPECT_EQ(t->retainCount(), 1u);
            t->release();
        }
        // The engine's callback refers to locals of this round, so it must be out of use before
        // they go.
        CCScriptEngineManager::sharedManager()->setScriptEngine(nullptr);
    }
}


// Tile transitions lay twelve rows of about square tiles over the window; the
// page turn sixteen cells along the window's longer side and twelve across.
TEST_F(FrameLoopTest, GridTransitionsFitTheirGridToTheWindow) {
    using Factory = CCTransitionScene* (*)(float, CCScene*);
    struct Window {
        float w, h;
        CCSize tiles, page;
    };
    // Twelve rows of square tiles need 12 * 480 / 320 = 18 columns in the first window and 12 *
    // 320 / 480 = 8 in the second. For the page, a square window counts as upright and gets 12x16.
    const Window windows[] = {{480, 320, CCSize(18, 12), CCSize(16, 12)},
                              {320, 480, CCSize(8, 12), CCSize(12, 16)},
                              {300, 300, CCSize(12, 12), CCSize(12, 16)}};
    struct Kind {
        const char* name;
        Factory make;
        bool tiles;
        // Turning a page back bends the arriving scene; the other kinds bend the one that leaves.
        bool bendsIn;
    };
    const Kind kinds[] = {
        {"fade TR", [](float t, CCScene* s) -> CCTransitionScene* { return CCTransitionFadeTR::create(t, s); }, true, false},
        {"fade down", [](float t, CCScene* s) -> CCTransitionScene* { return CCTransitionFadeDown::create(t, s); }, true,
         false},
        {"turn off", [](float t, CCScene* s) -> CCTransitionScene* { return CCTransitionTurnOffTiles::create(t, s); },
         true, false},
        {"page", [](float t, CCScene* s) -> CCTransitionScene* { return CCTransitionPageTurn::create(t, s, false); },
         false, false},
        {"page back", [](float t, CCScene* s) -> CCTransitionScene* { return CCTransitionPageTurn::create(t, s, true); },
         false, true},
    };
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    // The view outlives the test, so its design size and policy are kept here and put back at the
    // end.
    const CCSize design = view->getDesignResolutionSize();
    const ResolutionPolicy policy = view->getResolutionPolicy();
    for (const Window& win : windows) {
        view->setDesignResolutionSize(win.w, win.h, kResolutionExactFit);
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(testing::Message() << win.w << "x" << win.h << " " << kind.name);
            CCScene* out = CCScene::create();
            CCScene* in = CCScene::create();
            director->replaceScene(out);
            frame();
            director->replaceScene(kind.make(1, in));
            frame();
            // The transition is on stage after the frame before, and this one steps its action,
            // which gives the bent scene its grid.
            frame(0.1f);
            CCScene* bent = kind.bendsIn ? in : out;
            ASSERT_NE(bent->getGrid(), nullptr);
            const CCSize want = kind.tiles ? win.tiles : win.page;
            EXPECT_FLOAT_EQ(bent->getGrid()->getGridSize().width, want.width);
            EXPECT_FLOAT_EQ(bent->getGrid()->getGridSize().height, want.height);
            // Finishes the transition of one second, and the frame after it hands over, so the
            // next kind starts from a plain scene.
            frame(1);
            frame();
            EXPECT_EQ(director->getRunningScene(), in);
        }
    }
    view->setDesignResolutionSize(design.width, design.height, policy);
}


// Popping the last scene ends the game at the next pass, unless a scene is
// asked for after it in the same frame: the last scene change asked wins.
TEST_F(FrameLoopTest, ASceneAskedForAfterPoppingTheLastOneTakesTheStage) {
    struct Case {
        const char* name;
        std::function<void(CCScene*)> then;
    };
    // A local copy lets the lambdas in the table capture the pointer itself.
    CCDirector* d = director;
    const Case cases[] = {
        {"push", [d](CCScene* s) { d->pushScene(s); }},
        {"replace", [d](CCScene* s) { d->replaceScene(s); }},
        {"push through a fade", [d](CCScene* s) { d->pushScene(CCTransitionFade::create(0.5f, s)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCScene* a = CCScene::create();
        CCScene* b = CCScene::create();
        director->replaceScene(a);
        frame();
        director->popScene();
        // Popping the last scene does no more than ask for the end. Until the next pass a scene
        // change can still take that back.
        EXPECT_TRUE(director->isEnding());
        c.then(b);
        EXPECT_FALSE(director->isEnding());
        // A direct change needs just one of these frames. The fade needs the rest to start its
        // clocks, run out its 0.5 s and hand over to b.
        frame();
        frame();
        frame(1);
        frame();
        EXPECT_EQ(director->getRunningScene(), b);
        EXPECT_FALSE(a->isRunning());
        // The popped scene must not lie under the new one, even where the new one was pushed.
        EXPECT_EQ(director->getSceneStackDepth(), 1u);
    }
}

// An end asked for explicitly stays, whatever is asked after it.
TEST_F(FrameLoopTest, AnEndAskedForStaysWhateverSceneIsAskedForAfterIt) {
    director->replaceScene(CCScene::create());
    frame();
    director->endToLua();
    director->pushScene(CCScene::create());
    EXPECT_TRUE(director->isEnding());
    // Two pops take off the pushed scene and the one under it. That alone would ask for an end
    // which a later scene cancels, so the replace that follows shows the explicit end is the
    // stronger one.
    director->popScene();
    director->popScene();
    director->replaceScene(CCScene::create());
    EXPECT_TRUE(director->isEnding());
}

}  // namespace
