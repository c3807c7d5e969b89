// FrameLoopConformanceTest.cpp: the frame loop checked answer by answer: the
// times timers are handed, what pausing and unscheduling by priority leave, the
// director's frame delta on a stepped clock, and the calls scenes get around
// transitions that are pushed and popped.
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "actions/CCActionManager.h"
#include "base/CCArray.h"
#include "base/CCSet.h"
#include "input/CCTouch.h"
#include "input/CCTouchDelegateProtocol.h"
#include "input/CCTouchDispatcher.h"
#include "input/CCTouchHandler.h"
#include "layers_scenes/CCScene.h"
#include "layers_scenes/CCTransition.h"
#include "platform/CCTime.h"
#include "support/PausedDirectorFixture.h"

namespace {

using Calls = std::vector<std::string>;

// A target that records the times its selectors and its update are handed.
class Clocked : public CCObject {
public:
    explicit Clocked(Calls* log = nullptr, std::string name = "") : m_log(log), m_name(std::move(name)) {}

    void update(float dt) override {
        updates.push_back(dt);
        note("update");
    }
    void first(float dt) {
        firsts.push_back(dt);
        note("first");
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

void expectTimes(const std::vector<float>& got, const std::vector<float>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << "call " << i;
}

class FrameLoopTest : public PausedDirectorTest {
protected:
    FrameLoopTest() : PausedDirectorTest(64, 48) {}

    void SetUp() override {
        PausedDirectorTest::SetUp();
        scheduler = new CCScheduler();
    }
    void TearDown() override {
        scheduler->release();
        PausedDirectorTest::TearDown();
    }
    void frames(int n, float dt) {
        for (int i = 0; i < n; ++i) scheduler->update(dt);
    }

    static CCScheduler* directorScheduler() { return CCDirector::sharedDirector()->getScheduler(); }

    CCScheduler* scheduler = nullptr;
};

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
        scheduler->unscheduleAllForTarget(&target);
        scheduler->setTimeScale(1);
    }
}

// A target's timers share one paused flag, set by the call that made the
// target's first timer; its update entry has a flag of its own.
TEST_F(FrameLoopTest, ATargetKeepsThePausedFlagOfItsFirstTimer) {
    Clocked target;
    scheduler->scheduleSelector(schedule_selector(Clocked::first), &target, 0, true);
    scheduler->scheduleSelector(schedule_selector(Clocked::second), &target, 0, false);
    scheduler->scheduleUpdateForTarget(&target, 0, false);
    frames(3, 0.1f);
    EXPECT_TRUE(target.firsts.empty());
    EXPECT_TRUE(target.seconds.empty());
    EXPECT_EQ(target.updates.size(), 3u);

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
        frames(1, 0.1f);
        std::vector<int> left;
        for (size_t i = 0; i < targets.size(); ++i) {
            if (!targets[i]->updates.empty()) left.push_back(priorities[i]);
        }
        EXPECT_EQ(left, c.left);
        EXPECT_FALSE(scheduler->hasTimerElement(&timed));
        scheduler->unscheduleAll();
        for (Clocked* t : targets) {
            EXPECT_EQ(t->retainCount(), 1u);
            t->release();
        }
    }
}

// A timer that unschedules an earlier timer of its target in its own call: the
// timers after it still run once each in that frame.
TEST_F(FrameLoopTest, ATimerThatUnschedulesAnEarlierOneSkipsNoLaterOne) {
    Calls log;
    Clocked target(&log, "t");
    scheduler->scheduleSelector(schedule_selector(Clocked::first), &target, 0, false);
    scheduler->scheduleSelector(schedule_selector(Clocked::second), &target, 0, false);
    scheduler->scheduleSelector(schedule_selector(Clocked::third), &target, 0, false);
    frames(1, 0.1f);
    target.onSecond = [&] { scheduler->unscheduleSelector(schedule_selector(Clocked::first), &target); };
    frames(2, 0.1f);
    EXPECT_EQ(log, (Calls{"t.first", "t.second", "t.third", "t.second", "t.third"}));
    scheduler->unscheduleAllForTarget(&target);
}

// The director's frame delta on a stepped clock: whatever the gap, no limit;
// paused frames measure it too but update nothing; resuming starts from 0.
TEST_F(FrameLoopTest, TheFrameDeltaIsTheGapSinceTheLastFrameWithoutLimit) {
    struct Stepped {
        Stepped() { CCTime::setSteppedClock(true); }
        ~Stepped() { CCTime::setSteppedClock(false); }
    } stepped;
    Clocked target;
    CCScheduler* frameScheduler = director->getScheduler();
    frameScheduler->scheduleSelector(schedule_selector(Clocked::first), &target, 1.0f, false);
    frameScheduler->scheduleUpdateForTarget(&target, 0, false);
    director->resume();
    director->startAnimation();

    CCTime::stepClock(0.5);
    director->drawScene();
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.5f);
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


// A receiver that logs the calls it gets and may act inside them.
class TouchLog : public CCObject, public CCTouchDelegate {
public:
    TouchLog(std::string name, Calls& log) : m_name(std::move(name)), m_log(log) {}
    bool claims = true;
    int claimsOnly = -1;  // the one touch id it claims, when not -1
    std::function<bool()> claimFn;  // its answer to a began call, when set
    bool logIds = false;
    std::function<void()> onCall;

    bool ccTouchBegan(CCTouch* t, CCEvent*) override {
        const bool claim = claimFn ? claimFn() : claimsOnly == -1 ? claims : t->getID() == claimsOnly;
        note("began" + id(t));
        return claim;
    }
    void ccTouchMoved(CCTouch* t, CCEvent*) override { note("moved" + id(t)); }
    void ccTouchEnded(CCTouch* t, CCEvent*) override { note("ended" + id(t)); }
    void ccTouchCancelled(CCTouch* t, CCEvent*) override { note("cancelled" + id(t)); }
    void ccTouchesBegan(CCSet* t, CCEvent*) override { note("touchesBegan" + std::to_string(t->count())); }
    void ccTouchesMoved(CCSet* t, CCEvent*) override { note("touchesMoved" + std::to_string(t->count())); }
    void ccTouchesEnded(CCSet* t, CCEvent*) override { note("touchesEnded" + std::to_string(t->count())); }
    void ccTouchesCancelled(CCSet* t, CCEvent*) override { note("touchesCancelled" + std::to_string(t->count())); }

private:
    std::string id(CCTouch* t) const { return logIds ? std::to_string(t->getID()) : ""; }
    void note(const std::string& what) {
        m_log.push_back(m_name + "." + what);
        if (onCall) onCall();
    }
    std::string m_name;
    Calls& m_log;
};

class TouchOrderTest : public FrameLoopTest {
protected:
    void SetUp() override {
        FrameLoopTest::SetUp();
        dispatcher = new CCTouchDispatcher();
        dispatcher->init();
    }
    void TearDown() override {
        dispatcher->release();
        for (TouchLog* r : receivers) r->release();
        FrameLoopTest::TearDown();
    }
    TouchLog* make(const std::string& name) {
        receivers.push_back(new TouchLog(name, log));
        return receivers.back();
    }
    void dispatch(unsigned int phase, std::initializer_list<CCTouch*> touches) {
        CCSet* set = new CCSet();
        for (CCTouch* t : touches) set->addObject(t);
        dispatcher->dispatchTouches(set, nullptr, phase);
        set->release();
    }

    Calls log;
    CCTouchDispatcher* dispatcher = nullptr;
    std::vector<TouchLog*> receivers;
};

// A receiver that changes its priority inside its call (a menu whose item's
// handler moves the menu): every receiver still gets each touch once in this
// dispatch, in the order it began with; the new order serves the next one.
TEST_F(TouchOrderTest, APriorityChangedDuringADispatchSkipsAndRepeatsNoReceiver) {
    CCTouch* touch = new CCTouch();
    touch->setTouchInfo(0, 1, 1);
    TouchLog* a = make("a");
    TouchLog* b = make("b");
    TouchLog* c = make("c");
    TouchLog* s1 = make("s1");
    TouchLog* s2 = make("s2");
    dispatcher->addTargetedDelegate(a, 0, false);
    dispatcher->addTargetedDelegate(b, 1, false);
    dispatcher->addTargetedDelegate(c, 2, false);
    dispatcher->addStandardDelegate(s1, 0);
    dispatcher->addStandardDelegate(s2, 1);

    a->onCall = [&] { dispatcher->setPriority(5, a); };
    s1->onCall = [&] { dispatcher->setPriority(5, s1); };
    dispatch(kCCTouchBegan, {touch});
    EXPECT_EQ(log, (Calls{"a.began", "b.began", "c.began", "s1.touchesBegan1", "s2.touchesBegan1"}));

    // Every claimer hears its touch end, also when one moves in its call.
    log.clear();
    a->onCall = nullptr;
    s1->onCall = nullptr;
    b->onCall = [&] { dispatcher->setPriority(-1, c); };
    dispatch(kCCTouchEnded, {touch});
    EXPECT_EQ(log, (Calls{"b.ended", "c.ended", "a.ended", "s2.touchesEnded1", "s1.touchesEnded1"}));
    for (TouchLog* r : {a, b, c}) {
        auto* handler = static_cast<CCTargetedTouchHandler*>(dispatcher->findHandler(r));
        EXPECT_EQ(handler->getClaimedTouches()->count(), 0) << "a touch left claimed";
    }

    // The new order serves the next touch.
    log.clear();
    b->onCall = nullptr;
    dispatch(kCCTouchBegan, {touch});
    EXPECT_EQ(log, (Calls{"c.began", "b.began", "a.began", "s2.touchesBegan1", "s1.touchesBegan1"}));
    dispatch(kCCTouchCancelled, {touch});
    touch->release();
}


// Two fingers through every phase: a swallowing claimer of one, a claimer of
// the other that lets it through, and a standard receiver of what is left. A
// cancel ends the claims as an end does.
TEST_F(TouchOrderTest, EachPhaseReachesTheClaimersAndWhatIsLeftReachesTheRest) {
    // A set walks its touches in address order: touch 0 is the lower one.
    CCTouch* x = new CCTouch();
    CCTouch* y = new CCTouch();
    CCTouch* t0 = x < y ? x : y;
    CCTouch* t1 = x < y ? y : x;
    t0->setTouchInfo(0, 1, 1);
    t1->setTouchInfo(1, 2, 2);
    TouchLog* a = make("a");
    TouchLog* b = make("b");
    TouchLog* s = make("s");
    a->claimsOnly = 0;
    for (TouchLog* r : {a, b, s}) r->logIds = true;
    dispatcher->addTargetedDelegate(b, 0, false);
    dispatcher->addTargetedDelegate(a, -1, true);
    dispatcher->addStandardDelegate(s, 0);

    struct Step {
        unsigned int phase;
        Calls calls;
    };
    const Step steps[] = {
        {kCCTouchBegan, {"a.began0", "a.began1", "b.began1", "s.touchesBegan1"}},
        {kCCTouchMoved, {"a.moved0", "b.moved1", "s.touchesMoved1"}},
        {kCCTouchCancelled, {"a.cancelled0", "b.cancelled1", "s.touchesCancelled1"}},
        {kCCTouchMoved, {"s.touchesMoved2"}},  // nothing is claimed any more
        {kCCTouchEnded, {"s.touchesEnded2"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "phase " << step.phase);
        log.clear();
        CCSet* set = new CCSet();
        set->addObject(t0);
        set->addObject(t1);
        dispatcher->dispatchTouches(set, nullptr, step.phase);
        set->release();
        EXPECT_EQ(log, step.calls);
    }
    t0->release();
    t1->release();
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
            frame(0.3f);  // the fade's actions start their clocks
            EXPECT_EQ(a->ticks.size(), 1u) << "the scene left runs during the transition";
            frame(1.0f);  // the fade ends
            frame();      // and hands over
            ASSERT_EQ(director->getRunningScene(), b);
            a->ticks.clear();
        } else {
            director->pushScene(b);
            frame();
        }
        frame(5.0f);
        EXPECT_TRUE(a->ticks.empty()) << "a covered scene's timer waits";
        EXPECT_TRUE(directorScheduler()->isScheduled(schedule_selector(TimedScene::tick), a));

        director->popScene();
        frame();
        frame(0.25f);
        if (!withTransition) {
            // 0.3 s before the push and 0.25 s after it: past the interval.
            expectTimes(a->ticks, {0.55f});
        } else {
            EXPECT_TRUE(a->ticks.empty());
        }
        director->replaceScene(CCScene::create());
        frame();
        EXPECT_FALSE(directorScheduler()->hasTimerElement(a));
    }
}


// The statistics count the frames drawn while they are shown: switched on
// after a while, their first figures come after half a second of frames drawn
// since, and give those frames' rate.
TEST_F(FrameLoopTest, StatisticsSwitchedOnCountOnlyTheFramesSinceThen) {
    struct Stepped {
        Stepped() { CCTime::setSteppedClock(true); }
        ~Stepped() { CCTime::setSteppedClock(false); }
    } stepped;
    director->setDisplayStats(false);
    director->startAnimation();
    for (int i = 0; i < 100; ++i) {  // ten seconds at 10 frames a second
        CCTime::stepClock(0.1);
        director->drawScene();
    }
    const std::string before = director->getFPSText();
    director->setDisplayStats(true);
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


// A receiver registered during a dispatch (a popup's menu opened by a button's
// callback) and given its priority at once: the priority holds when the
// registration is made after the dispatch, as it does outside one.
TEST_F(TouchOrderTest, APriorityGivenToAReceiverRegisteredDuringADispatchHolds) {
    CCTouch* touch = new CCTouch();
    touch->setTouchInfo(0, 1, 1);
    TouchLog* button = make("button");
    TouchLog* blocker = make("blocker");
    TouchLog* popup = make("popup");
    TouchLog* panel = make("panel");
    button->claims = false;
    blocker->claims = false;
    popup->claims = false;
    panel->claims = false;
    dispatcher->addTargetedDelegate(button, 0, false);
    bool opened = false;
    button->onCall = [&] {
        if (opened) return;
        opened = true;
        dispatcher->addTargetedDelegate(blocker, -150, false);
        dispatcher->addTargetedDelegate(popup, -128, false);
        dispatcher->setPriority(-200, popup);
        dispatcher->addStandardDelegate(panel, 5);
        dispatcher->setPriority(-1, panel);
    };
    dispatch(kCCTouchBegan, {touch});
    EXPECT_EQ(log, (Calls{"button.began"}));

    log.clear();
    dispatch(kCCTouchBegan, {touch});
    EXPECT_EQ(log, (Calls{"popup.began", "blocker.began", "button.began", "panel.touchesBegan1"}));
    EXPECT_EQ(dispatcher->findHandler(popup)->getPriority(), -200);
    EXPECT_EQ(dispatcher->findHandler(panel)->getPriority(), -1);
    touch->release();
}


// Where each moving kind has its scenes part-way: the eased ones follow an
// ease-out of rate 2 (the square root of the time), the jump zoom its quarters.
TEST_F(FrameLoopTest, MovingTransitionsPlaceTheirScenesPartWay) {
    using Factory = CCTransitionScene* (*)(float, CCScene*);
    struct Case {
        const char* name;
        Factory make;
        float at;  // fraction of the duration
        CCPoint in, out;
        float inScale, outScale;
    };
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
        frame(2.0f);
        frame();
        ASSERT_EQ(director->getRunningScene(), b);
    }
}


// The dispatcher against a plain model of its rules: receivers that register,
// unregister, change priorities and clear everything from inside their calls,
// over many seeded runs. Priorities are all different, so that every order is
// the one the rules give.
class TouchModelRun {
public:
    explicit TouchModelRun(unsigned int seed) : m_random(seed) {}

    enum Kind { None, AddTargeted, AddStandard, Remove, SetPriority, RemoveAll };
    struct Action {
        Kind kind;
        int receiver;
        int priority;
        bool swallows;
    };

    Action nextAction(bool inside) {
        const unsigned int roll = m_random() % 100;
        Action a{None, static_cast<int>(m_random() % kReceivers), freshPriority(), m_random() % 2 == 0};
        if (roll < (inside ? 55u : 30u)) a.kind = None;
        else if (roll < 68) a.kind = AddTargeted;
        else if (roll < 78) a.kind = AddStandard;
        else if (roll < 90) a.kind = Remove;
        else if (roll < 99) a.kind = SetPriority;
        else a.kind = RemoveAll;
        return a;
    }
    bool nextClaim() { return m_random() % 3 != 0; }
    unsigned int below(unsigned int n) { return m_random() % n; }

    static const int kReceivers = 6;

private:
    int freshPriority() {
        for (;;) {
            const int p = static_cast<int>(m_random() % 20001) - 10000;
            if (m_used.insert(p).second) return p;
        }
    }
    std::mt19937 m_random;
    std::set<int> m_used;
};

class ModelDispatcher {
public:
    struct Handler {
        int receiver;
        int priority;
        bool swallows;
        std::set<int> claimed;
    };

    std::function<void(const std::string&)> note;  // logs a call and runs the action it brings

    void add(bool targeted, int receiver, int priority, bool swallows) {
        if (m_locked) {
            auto r = std::find(m_removes.begin(), m_removes.end(), receiver);
            if (r != m_removes.end()) {
                m_removes.erase(r);
                return;
            }
            m_adds.push_back({targeted, {receiver, priority, swallows, {}}});
            return;
        }
        insert(targeted ? m_targeted : m_standard, {receiver, priority, swallows, {}});
    }
    void remove(int receiver) {
        if (m_locked) {
            for (auto it = m_adds.begin(); it != m_adds.end(); ++it) {
                if (it->second.receiver == receiver) {
                    m_adds.erase(it);
                    return;
                }
            }
            m_removes.push_back(receiver);
            return;
        }
        removeNow(receiver);
    }
    void setPriority(int priority, int receiver) {
        Handler* h = find(m_targeted, receiver);
        if (h == nullptr) h = find(m_standard, receiver);
        if (h == nullptr) {
            if (m_locked) {
                for (auto& pending : m_adds) {
                    if (pending.second.receiver == receiver) pending.second.priority = priority;
                }
            }
            return;
        }
        if (h->priority == priority) return;
        h->priority = priority;
        if (m_locked) {
            m_toSort = true;
        } else {
            sort();
        }
    }
    void removeAll() {
        if (m_locked) {
            m_toQuit = true;
        } else {
            m_targeted.clear();
            m_standard.clear();
        }
    }

    void dispatch(const std::vector<int>& touches, unsigned int phase) {
        static const char* const kOne[] = {"began", "moved", "ended", "cancelled"};
        static const char* const kSet[] = {"touchesBegan", "touchesMoved", "touchesEnded", "touchesCancelled"};
        m_locked = true;
        const size_t t = m_targeted.size();
        const size_t st = m_standard.size();
        const bool copied = t > 0 && st > 0;
        std::vector<int> working = touches;
        if (t > 0) {
            for (int touch : touches) {
                for (size_t i = 0; i < m_targeted.size(); ++i) {
                    bool claimed = false;
                    const int receiver = m_targeted[i].receiver;
                    if (phase == kCCTouchBegan) {
                        claimed = callBegan(receiver, touch);
                        if (claimed) m_targeted[i].claimed.insert(touch);
                    } else if (m_targeted[i].claimed.count(touch) != 0) {
                        claimed = true;
                        note(std::to_string(receiver) + "." + kOne[phase] + std::to_string(touch));
                        if (phase != kCCTouchMoved) m_targeted[i].claimed.erase(touch);
                    }
                    if (claimed && m_targeted[i].swallows) {
                        if (copied) working.erase(std::find(working.begin(), working.end(), touch));
                        break;
                    }
                }
            }
        }
        if (st > 0 && !working.empty()) {
            for (size_t i = 0; i < m_standard.size(); ++i) {
                note(std::to_string(m_standard[i].receiver) + "." + kSet[phase] + std::to_string(working.size()));
            }
        }
        m_locked = false;
        if (m_toSort) {
            m_toSort = false;
            sort();
        }
        for (int receiver : m_removes) removeNow(receiver);
        m_removes.clear();
        for (auto& pending : m_adds) insert(pending.first ? m_targeted : m_standard, pending.second);
        m_adds.clear();
        if (m_toQuit) {
            m_toQuit = false;
            m_standard.clear();
            m_targeted.clear();
        }
    }

    std::function<bool(int, int)> callBegan;  // receiver, touch: claims

    std::string describe() const {
        std::string out;
        for (const Handler& h : m_targeted) {
            out += "T" + std::to_string(h.receiver) + "@" + std::to_string(h.priority) + (h.swallows ? "s" : "") + "{";
            for (int c : h.claimed) out += std::to_string(c);
            out += "} ";
        }
        for (const Handler& h : m_standard) out += "S" + std::to_string(h.receiver) + "@" + std::to_string(h.priority) + " ";
        return out;
    }

private:
    static Handler* find(std::vector<Handler>& list, int receiver) {
        for (Handler& h : list) {
            if (h.receiver == receiver) return &h;
        }
        return nullptr;
    }
    static void insert(std::vector<Handler>& list, const Handler& h) {
        size_t index = 0;
        for (const Handler& other : list) {
            if (other.priority < h.priority) ++index;
            if (other.receiver == h.receiver) return;
        }
        list.insert(list.begin() + static_cast<long>(index), h);
    }
    void removeNow(int receiver) {
        for (std::vector<Handler>* list : {&m_standard, &m_targeted}) {
            for (auto it = list->begin(); it != list->end(); ++it) {
                if (it->receiver == receiver) {
                    list->erase(it);
                    break;
                }
            }
        }
    }
    void sort() {
        for (std::vector<Handler>* list : {&m_targeted, &m_standard}) {
            std::sort(list->begin(), list->end(), [](const Handler& a, const Handler& b) { return a.priority < b.priority; });
        }
    }

    std::vector<Handler> m_targeted, m_standard;
    bool m_locked = false, m_toQuit = false, m_toSort = false;
    std::vector<std::pair<bool, Handler>> m_adds;
    std::vector<int> m_removes;
};

// Describes the real dispatcher's lists as the model does.
std::string describeDispatcher(CCTouchDispatcher* dispatcher, const std::vector<CCObject*>& receivers,
                               const std::vector<CCTouch*>& touches) {
    auto indexOf = [&](CCTouchDelegate* d) {
        for (size_t i = 0; i < receivers.size(); ++i) {
            if (dynamic_cast<CCTouchDelegate*>(receivers[i]) == d) return static_cast<int>(i);
        }
        return -1;
    };
    std::string out;
    CCArray* targeted = dispatcher->getTargetedHandlers();
    for (unsigned int i = 0; i < targeted->count(); ++i) {
        auto* h = static_cast<CCTargetedTouchHandler*>(targeted->objectAtIndex(i));
        out += "T" + std::to_string(indexOf(h->getDelegate())) + "@" + std::to_string(h->getPriority()) +
               (h->isSwallowsTouches() ? "s" : "") + "{";
        for (size_t t = 0; t < touches.size(); ++t) {
            if (h->getClaimedTouches()->containsObject(touches[t])) out += std::to_string(t);
        }
        out += "} ";
    }
    CCArray* standard = dispatcher->getStandardHandlers();
    for (unsigned int i = 0; i < standard->count(); ++i) {
        auto* h = static_cast<CCTouchHandler*>(standard->objectAtIndex(i));
        out += "S" + std::to_string(indexOf(h->getDelegate())) + "@" + std::to_string(h->getPriority()) + " ";
    }
    return out;
}

TEST_F(TouchOrderTest, TheDispatcherFollowsItsRulesWhateverReceiversDoInTheirCalls) {
    const int kReceivers = TouchModelRun::kReceivers;
    for (unsigned int seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        TouchModelRun run(seed);
        CCTouchDispatcher* real = new CCTouchDispatcher();
        real->init();
        ModelDispatcher model;
        std::vector<TouchLog*> logs;
        std::vector<CCObject*> objects;
        Calls realLog, modelLog;
        for (int i = 0; i < kReceivers; ++i) {
            logs.push_back(new TouchLog(std::to_string(i), realLog));
            logs.back()->logIds = true;
            objects.push_back(logs.back());
        }
        // Touches, in the order a set walks them.
        std::vector<CCTouch*> touches;
        for (int i = 0; i < 3; ++i) touches.push_back(new CCTouch());
        std::sort(touches.begin(), touches.end());
        for (int i = 0; i < 3; ++i) touches[static_cast<size_t>(i)]->setTouchInfo(i, 0, 0);

        // The same action and claim, by call number, for both.
        std::vector<TouchModelRun::Action> actions;
        std::vector<bool> claims;
        auto actionAt = [&](size_t k) {
            while (actions.size() <= k) actions.push_back(run.nextAction(true));
            return actions[k];
        };
        auto claimAt = [&](size_t k) {
            while (claims.size() <= k) claims.push_back(run.nextClaim());
            return claims[k];
        };
        auto applyReal = [&](const TouchModelRun::Action& a) {
            CCTouchDelegate* d = logs[static_cast<size_t>(a.receiver)];
            switch (a.kind) {
            case TouchModelRun::AddTargeted: real->addTargetedDelegate(d, a.priority, a.swallows); break;
            case TouchModelRun::AddStandard: real->addStandardDelegate(d, a.priority); break;
            case TouchModelRun::Remove: real->removeDelegate(d); break;
            case TouchModelRun::SetPriority: real->setPriority(a.priority, d); break;
            case TouchModelRun::RemoveAll: real->removeAllDelegates(); break;
            case TouchModelRun::None: break;
            }
        };
        auto applyModel = [&](const TouchModelRun::Action& a) {
            switch (a.kind) {
            case TouchModelRun::AddTargeted: model.add(true, a.receiver, a.priority, a.swallows); break;
            case TouchModelRun::AddStandard: model.add(false, a.receiver, a.priority, false); break;
            case TouchModelRun::Remove: model.remove(a.receiver); break;
            case TouchModelRun::SetPriority: model.setPriority(a.priority, a.receiver); break;
            case TouchModelRun::RemoveAll: model.removeAll(); break;
            case TouchModelRun::None: break;
            }
        };
        size_t realCalls = 0, modelCalls = 0, realBegans = 0, modelBegans = 0;
        for (TouchLog* l : logs) {
            l->onCall = [&] { applyReal(actionAt(realCalls++)); };
            l->claimFn = [&] { return claimAt(realBegans++); };
        }
        model.note = [&](const std::string& call) {
            modelLog.push_back(call);
            applyModel(actionAt(modelCalls++));
        };
        model.callBegan = [&](int receiver, int touch) {
            const bool claim = claimAt(modelBegans++);
            model.note(std::to_string(receiver) + ".began" + std::to_string(touch));
            return claim;
        };

        for (int step = 0; step < 40; ++step) {
            // Outside a dispatch.
            const TouchModelRun::Action outside = run.nextAction(false);
            applyReal(outside);
            applyModel(outside);
            const unsigned int phase = run.below(4);
            std::vector<int> chosen;
            CCSet* set = new CCSet();
            for (int i = 0; i < 3; ++i) {
                if (run.below(2) == 0 || (i == 2 && chosen.empty())) {
                    chosen.push_back(i);
                    set->addObject(touches[static_cast<size_t>(i)]);
                }
            }
            real->dispatchTouches(set, nullptr, phase);
            model.dispatch(chosen, phase);
            set->release();
            ASSERT_EQ(realLog, modelLog) << "step " << step << " phase " << phase;
            ASSERT_EQ(describeDispatcher(real, objects, touches), model.describe()) << "step " << step;
        }
        real->release();
        for (CCTouch* t : touches) t->release();
        for (TouchLog* l : logs) {
            l->onCall = nullptr;
            l->claimFn = nullptr;
            l->release();
        }
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
    }
}

}  // namespace
