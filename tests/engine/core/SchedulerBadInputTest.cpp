// SchedulerBadInputTest.cpp: the scheduler, transitions and layers driven the
// way scripts and the objects they own drive them: hostile numbers, targets
// whose last owner is the scheduler itself and who take others out of the
// schedule as they die, and handlers that switch again while a switch runs.
#include <cfloat>
#include <cmath>
#include <functional>

#include "base/CCArray.h"
#include "engine/core/support/RecordingScriptEngine.h"
#include "input/CCTouchDispatcher.h"
#include "layers_scenes/CCLayer.h"
#include "layers_scenes/CCTransition.h"
#include "engine/core/support/FrameLoopFixture.h"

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
class SchedulerBadInput : public FrameLoopTest {
protected:
    SchedulerBadInput() : FrameLoopTest(64, 64) {}

    // Owned by the engine manager until the test ends.
    RecordingScriptEngine* installEngine() {
        RecordingScriptEngine* engine = new RecordingScriptEngine(kScriptTypeLua);
        CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        return engine;
    }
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

// A layer multiplex switches from its layer 0 to layer 1 while layer 0's exit
// handler asks for another switch: the switch asked last wins, and the
// multiplex shows that one layer alone (before, both stayed on, or none).
TEST_F(SchedulerBadInput, AMultiplexSwitchedFromTheLeavingLayersExitHandlerShowsOneLayer) {
    struct Case {
        bool release;    // switchToAndReleaseMe rather than switchTo
        unsigned inner;  // the switch the exit handler asks for
        int then;        // a layer to switch to next; -1: none is left
    };
    const Case kCases[] = {{false, 1, 2}, {false, 2, 0}, {false, 0, 2}, {true, 1, 2}, {true, 2, -1}};
    RecordingScriptEngine* engine = installEngine();
    CCScene* scene = CCScene::create();
    director->runWithScene(scene);
    frame();
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << (c.release ? "switchToAndReleaseMe" : "switchTo") << " " << c.inner);
        CCArray* layers = CCArray::create();
        for (int i = 0; i < 3; ++i) layers->addObject(CCLayer::create());
        CCLayer* first = static_cast<CCLayer*>(layers->objectAtIndex(0));
        first->registerScriptHandler(1);
        CCLayerMultiplex* multiplex = CCLayerMultiplex::createWithArray(layers);
        scene->addChild(multiplex);
        bool asked = false;
        engine->onNodeEvent = [&](CCNode* node, int event) {
            if (node != first || event != kCCNodeOnExit || asked) return;
            asked = true;
            if (c.release) multiplex->switchToAndReleaseMe(c.inner);
            else multiplex->switchTo(c.inner);
        };
        if (c.release) multiplex->switchToAndReleaseMe(1);
        else multiplex->switchTo(1);
        engine->onNodeEvent = nullptr;
        EXPECT_TRUE(asked);
        EXPECT_EQ(multiplex->getEnabledLayer(), c.inner);
        EXPECT_EQ(multiplex->getChildrenCount(), 1u);
        EXPECT_EQ(multiplex->getChildren()->lastObject(), layers->objectAtIndex(c.inner));
        // And the next switch takes that layer off again.
        if (c.then >= 0) {
            multiplex->switchTo(static_cast<unsigned>(c.then));
            EXPECT_EQ(multiplex->getChildrenCount(), 1u);
            EXPECT_EQ(multiplex->getChildren()->lastObject(), layers->objectAtIndex(static_cast<unsigned>(c.then)));
        }
        multiplex->removeFromParentAndCleanup(true);
        frame();
    }
}

// A layer multiplex that only the stage holds switches layers while the
// leaving layer's exit or cleanup handler, or the next layer's enter handler,
// takes the multiplex off the stage: the switch finishes on the live
// multiplex, which then goes. Before, the switch went on in the freed one.
TEST_F(SchedulerBadInput, AMultiplexTakenOffByALayersHandlerFinishesItsSwitch) {
    struct Case {
        bool release;  // switchToAndReleaseMe rather than switchTo
        int event;     // the handler's event
    };
    const Case kCases[] = {{false, kCCNodeOnExit},  {false, kCCNodeOnCleanup}, {false, kCCNodeOnEnter},
                           {true, kCCNodeOnExit},   {true, kCCNodeOnCleanup},  {true, kCCNodeOnEnter}};
    RecordingScriptEngine* engine = installEngine();
    CCScene* scene = CCScene::create();
    director->runWithScene(scene);
    frame();
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << (c.release ? "switchToAndReleaseMe" : "switchTo") << ", event "
                                        << c.event);
        CCLayer* first = CCLayer::create();
        CCLayer* second = CCLayer::create();
        first->registerScriptHandler(1);
        second->registerScriptHandler(2);
        CCLayerMultiplex* multiplex = CCLayerMultiplex::create(first, second, nullptr);
        scene->addChild(multiplex);
        // Only the stage holds the multiplex from here on.
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
        CCNode* handlerNode = c.event == kCCNodeOnEnter ? second : first;
        bool letGo = false;
        engine->onNodeEvent = [&](CCNode* node, int event) {
            if (node != handlerNode || event != c.event || letGo) return;
            letGo = true;
            multiplex->removeFromParentAndCleanup(true);
        };
        if (c.release) multiplex->switchToAndReleaseMe(1);
        else multiplex->switchTo(1);
        engine->onNodeEvent = nullptr;
        EXPECT_TRUE(letGo);
        EXPECT_EQ(scene->getChildrenCount(), 0u);
        frame();
    }
}

}  // namespace
