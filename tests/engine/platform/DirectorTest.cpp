// DirectorTest.cpp: the scene stack, the frame loop, pause and resume, frame pacing of the
// display link, the stencil every frame starts from, and ending the director.
#include <atomic>
#include <chrono>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <cmath>
#include <thread>

#include <SDL.h>

#include "PlatformTestSupport.h"
#include "support/AnimationIntervalCases.h"
#include "support/CommaLocale.h"
#include "layers_scenes/CCLayer.h"
#include "layers_scenes/CCScene.h"
#include "platform/CCApplication.h"
#include "platform/CCConfiguration.h"
#include "platform/CCDirectorCaller.h"
#include "platform/CCGL.h"
#include "platform/EAGLView.h"
#include "platform/InputRecorder.h"
#include "platform/CCTime.h"
#include "scheduler/CCScheduler.h"
#include "input/CCTouchDispatcher.h"

namespace {

class RecordingScene : public CCScene {
public:
    static RecordingScene* create(const std::string& name, CallLog& log, bool transition = false) {
        RecordingScene* scene = new RecordingScene(name, log, transition);
        scene->init();
        scene->autorelease();
        return scene;
    }
    void onEnter() override {
        m_log.add(m_name + ".enter");
        CCScene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        m_log.add(m_name + ".enterDone");
        CCScene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        m_log.add(m_name + ".exitStart");
        CCScene::onExitTransitionDidStart();
    }
    void onExit() override {
        m_log.add(m_name + ".exit");
        CCScene::onExit();
    }
    void cleanup() override {
        m_log.add(m_name + ".cleanup");
        CCScene::cleanup();
    }
    bool isTransitionScene() const override { return m_transition; }

private:
    RecordingScene(std::string name, CallLog& log, bool transition)
        : m_name(std::move(name)), m_log(log), m_transition(transition) {}
    std::string m_name;
    CallLog& m_log;
    bool m_transition;
};

class UpdateCounter : public CCObject {
public:
    int updates = 0;
    void update(float) override { ++updates; }
};

// A node that draws GL state instead of pixels: it marks the whole stencil with 1,
// lets through only what is drawn where the stencil holds 0, or ends that and reads
// the pixel at the window's centre.
class StencilStep : public CCNode {
public:
    enum Kind { Mark, Gate, Read };
    static StencilStep* create(Kind kind, unsigned char* read = nullptr) {
        StencilStep* step = new StencilStep(kind, read);
        step->init();
        step->autorelease();
        return step;
    }
    void draw() override {
        switch (m_kind) {
        case Mark:
            glStencilMask(0xFF);
            glClearStencil(1);
            glClear(GL_STENCIL_BUFFER_BIT);
            glClearStencil(0);
            break;
        case Gate:
            glEnable(GL_STENCIL_TEST);
            glStencilFunc(GL_EQUAL, 0, 0xFF);
            glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            break;
        case Read:
            glDisable(GL_STENCIL_TEST);
            glStencilFunc(GL_ALWAYS, 0, 0xFF);
            glReadPixels(32, 48, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, m_read);
            break;
        }
    }

private:
    StencilStep(Kind kind, unsigned char* read) : m_kind(kind), m_read(read) {}
    Kind m_kind;
    unsigned char* m_read;
};

class DirectorTest : public SurfaceTest {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        director = CCDirector::sharedDirector();
        director->setOpenGLView(CCEGLView::sharedOpenGLView());
    }
    // One display-link pass.
    void frame() { director->mainLoop(); }

    CCDirector* director = nullptr;
    CallLog log;
    using Calls = std::vector<std::string>;
};

TEST_F(DirectorTest, SceneChangesTakeEffectAtTheNextFrame) {
    RecordingScene* first = RecordingScene::create("a", log);
    director->runWithScene(first);
    EXPECT_EQ(director->getRunningScene(), nullptr);
    frame();
    EXPECT_EQ(director->getRunningScene(), first);
    EXPECT_EQ(log.calls, (Calls{"a.enter", "a.enterDone"}));
    EXPECT_FLOAT_EQ(first->getContentSize().width, 64);

    // Pushing keeps the old scene (no cleanup); replacing cleans the outgoing one up.
    log.clear();
    RecordingScene* second = RecordingScene::create("b", log);
    director->pushScene(second);
    frame();
    EXPECT_EQ(log.calls, (Calls{"a.exitStart", "a.exit", "b.enter", "b.enterDone"}));
    log.clear();
    director->replaceScene(RecordingScene::create("c", log));
    frame();
    EXPECT_EQ(log.calls, (Calls{"b.exitStart", "b.exit", "b.cleanup", "c.enter", "c.enterDone"}));
    EXPECT_EQ(director->getSceneStackDepth(), 2u);

    // Popping back to the first scene.
    log.clear();
    director->popScene();
    frame();
    EXPECT_EQ(director->getRunningScene(), first);
    EXPECT_EQ(log.calls, (Calls{"c.exitStart", "c.exit", "c.cleanup", "a.enter", "a.enterDone"}));
}

TEST_F(DirectorTest, TransitionsDriveTheEnterAndExitCallsThemselves) {
    director->runWithScene(RecordingScene::create("a", log));
    frame();
    log.clear();
    director->replaceScene(RecordingScene::create("t", log, true));
    frame();
    EXPECT_EQ(log.calls, (Calls{"t.enter", "t.enterDone"}));
    log.clear();
    director->replaceScene(RecordingScene::create("b", log));
    frame();
    EXPECT_EQ(log.calls, (Calls{"t.exitStart", "t.exit", "t.cleanup"}));
}

TEST_F(DirectorTest, EmptyStackOperationsAreSafe) {
    director->popScene();  // nothing to pop
    EXPECT_EQ(director->getSceneStackDepth(), 0u);
    director->replaceScene(RecordingScene::create("a", log));  // acts as a push
    EXPECT_EQ(director->getSceneStackDepth(), 1u);
    director->replaceScene(nullptr);
    director->pushScene(nullptr);
    director->runWithScene(nullptr);
    EXPECT_EQ(director->getSceneStackDepth(), 1u);
    frame();
    EXPECT_EQ(log.calls, (Calls{"a.enter", "a.enterDone"}));
    director->popToSceneStackLevel(5);  // deeper than the stack: nothing
    EXPECT_EQ(director->getSceneStackDepth(), 1u);
}

TEST_F(DirectorTest, PopToRootLeavesTheFirstScene) {
    RecordingScene* root = RecordingScene::create("root", log);
    director->runWithScene(root);
    director->pushScene(RecordingScene::create("b", log));
    director->pushScene(RecordingScene::create("c", log));
    frame();
    log.clear();
    director->popToRootScene();
    EXPECT_EQ(director->getSceneStackDepth(), 1u);
    frame();
    EXPECT_EQ(director->getRunningScene(), root);
}

TEST_F(DirectorTest, PoppingTheLastSceneEndsTheDirectorAtTheNextPass) {
    RecordingScene* only = RecordingScene::create("a", log);
    director->runWithScene(only);
    frame();
    director->popScene();
    frame();
    EXPECT_EQ(CCDirector::sharedDirectorIfAny(), nullptr);
    // The running scene got its exit calls, the view its end (the window is closed).
    EXPECT_EQ(log.calls, (Calls{"a.enter", "a.enterDone", "a.exitStart", "a.exit", "a.cleanup"}));
    EXPECT_EQ(EAGLView::sharedEGLView(), nullptr);
    EXPECT_FALSE(CCDirectorCaller::exists());
}

TEST_F(DirectorTest, PauseStopsUpdatesButNotDrawingAndResumeRestoresTheOldInterval) {
    UpdateCounter* counter = new UpdateCounter();
    director->getScheduler()->scheduleUpdateForTarget(counter, 0, false);
    director->runWithScene(RecordingScene::create("a", log));
    director->setAnimationInterval(1.0 / 30);
    frame();
    EXPECT_EQ(counter->updates, 1);

    director->pause();
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 0.25);
    EXPECT_EQ(CCDirectorCaller::sharedDirectorCaller()->interval(), 15);
    director->setAnimationInterval(1.0 / 10);  // set while paused: the older value wins
    const unsigned int drawn = director->getTotalFrames();
    frame();
    frame();
    EXPECT_EQ(counter->updates, 1);
    EXPECT_EQ(director->getTotalFrames(), drawn + 2);

    director->resume();
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 30);
    EXPECT_EQ(CCDirectorCaller::sharedDirectorCaller()->interval(), 2);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.0f);
    frame();
    EXPECT_EQ(counter->updates, 2);

    director->getScheduler()->unscheduleUpdateForTarget(counter);
    counter->release();
}

TEST_F(DirectorTest, FrameDeltaIsMeasuredFromStartAnimationAndNothingIsDrawnWhileStopped) {
    // The delta lies between the sleep and the time that passed around the
    // whole of it, however busy the machine: a delta measured from any earlier
    // moment (or from the clock's origin) is longer than the second.
    const auto before = std::chrono::steady_clock::now();
    director->runWithScene(RecordingScene::create("a", log));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    frame();
    const double around = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    EXPECT_GE(director->getDeltaTime(), 0.029f);
    EXPECT_LE(director->getDeltaTime(), around + 0.001);

    director->stopAnimation();
    const unsigned int drawn = director->getTotalFrames();
    frame();
    EXPECT_EQ(director->getTotalFrames(), drawn);
    director->startAnimation();
    frame();
    EXPECT_EQ(director->getTotalFrames(), drawn + 1);
}

// A run without a window steps game time: each tick of the display link moves it by the
// link's period, and the frame delta is that period however long the frame took. The
// sleep stands for a slow machine; nothing here is timed.
TEST_F(DirectorTest, ASteppedClockGivesEveryFrameTheDisplayLinksPeriod) {
    struct Stepped {
        Stepped() { CCTime::setSteppedClock(true); }
        ~Stepped() { CCTime::setSteppedClock(false); }
    } stepped;
    director->setAnimationInterval(1.0 / 24);  // two refreshes: 1/30 s
    CCDirectorCaller* caller = CCDirectorCaller::sharedDirectorCaller();
    ASSERT_DOUBLE_EQ(caller->period(), 2.0 / 60);
    director->runWithScene(RecordingScene::create("a", log));
    // Over a second of game time: the frames that cross a whole second of the clock
    // get the same delta as the others.
    for (int i = 0; i < 35; ++i) {
        SCOPED_TRACE(i);
        if (i < 3) std::this_thread::sleep_for(std::chrono::milliseconds(i * 40));
        caller->doCaller();
        EXPECT_EQ(director->getDeltaTime(), 33333e-6f);
    }
    // A new interval restarts the link: the next frame is one new period later.
    director->setAnimationInterval(1.0 / 60);
    caller->doCaller();
    EXPECT_EQ(director->getDeltaTime(), 16667e-6f);
}

// Stepped game time stands still between steps; the monotonic clock, which waits on the
// world outside measure, goes on with real time all the same.
TEST(ApplicationTest, TheMonotonicClockKeepsRealTimeWhileGameTimeIsStepped) {
    struct Stepped {
        Stepped() { CCTime::setSteppedClock(true); }
        ~Stepped() { CCTime::setSteppedClock(false); }
    } stepped;
    cc_timeval gameBefore{};
    cc_timeval realBefore{};
    CCTime::getGameTime(&gameBefore);
    CCTime::getMonotonicTime(&realBefore);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    cc_timeval gameAfter{};
    cc_timeval realAfter{};
    CCTime::getGameTime(&gameAfter);
    CCTime::getMonotonicTime(&realAfter);
    EXPECT_EQ(CCTime::secondsBetween(gameBefore, gameAfter), 0.0f);
    EXPECT_GT(CCTime::secondsBetween(realBefore, realAfter), 0.0f);

    // A step moves game time alone, by exactly the step.
    CCTime::stepClock(600.0);
    CCTime::getGameTime(&gameAfter);
    CCTime::getMonotonicTime(&realAfter);
    EXPECT_EQ(CCTime::secondsBetween(gameBefore, gameAfter), 600.0f);
    EXPECT_LT(CCTime::secondsBetween(realBefore, realAfter), 600.0f);
}

// The statistics' seconds per frame is what the frame cost in real time, also
// while game time is stepped (it read the stepped clock, which does not move
// within a frame, and showed 0 headless). A frame that sleeps 5 ms costs at least that.
TEST_F(DirectorTest, TheStatisticsSecondsPerFrameIsRealTimeWithASteppedClock) {
    struct Stepped {
        Stepped() { CCTime::setSteppedClock(true); }
        ~Stepped() { CCTime::setSteppedClock(false); }
    } stepped;
    class SlowFrame : public CCObject {
    public:
        void update(float) override { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }
    } slow;
    director->getScheduler()->scheduleUpdateForTarget(&slow, 0, false);
    director->setDisplayStats(true);
    director->runWithScene(RecordingScene::create("a", log));
    for (int i = 0; i < 3; ++i) CCDirectorCaller::sharedDirectorCaller()->doCaller();
    director->getScheduler()->unscheduleUpdateForTarget(&slow);
    director->setDisplayStats(false);
    EXPECT_GE(director->getSecondsPerFrame(), 0.005f);
}

TEST_F(DirectorTest, ProjectionsAndCoordinateConversions) {
    director->setProjection(kCCDirectorProjection3D);
    EXPECT_NEAR(director->getZEye(), 96 / 1.1566f, 1e-3);
    // View coordinates (origin top left) to GL coordinates and back. The eye distance
    // h / 1.1566 is slightly off the 60-degree field of view (h / 1.1547), so points away
    // from the centre are off by a little under a fifth of a percent of their distance.
    const CCPoint gl = director->convertToGL(CCPoint(16, 24));
    EXPECT_NEAR(gl.x, 16, 0.05);
    EXPECT_NEAR(gl.y, 72, 0.05);
    const CCPoint ui = director->convertToUI(gl);
    EXPECT_NEAR(ui.x, 16, 1e-3);
    EXPECT_NEAR(ui.y, 24, 1e-3);

    director->setProjection(kCCDirectorProjection2D);
    const CCPoint gl2 = director->convertToGL(CCPoint(0, 0));
    EXPECT_NEAR(gl2.x, 0, 1e-3);
    EXPECT_NEAR(gl2.y, 96, 1e-3);
    EXPECT_EQ(director->getProjection(), kCCDirectorProjection2D);
}

TEST_F(DirectorTest, EveryFrameStartsFromAClearedStencil) {
    CCScene* scene = CCScene::create();
    scene->addChild(StencilStep::create(StencilStep::Mark));
    director->runWithScene(scene);
    frame();

    // The next frame draws red only where its stencil holds 0: all of it, whatever
    // the frame before left there.
    unsigned char centre[4] = {0, 0, 0, 0};
    scene->removeAllChildren();
    scene->addChild(StencilStep::create(StencilStep::Gate));
    scene->addChild(CCLayerColor::create(ccc4(255, 0, 0, 255)));
    scene->addChild(StencilStep::create(StencilStep::Read, centre));
    frame();
    EXPECT_EQ((std::vector<int>{centre[0], centre[1], centre[2]}), (std::vector<int>{255, 0, 0}));
}

TEST_F(DirectorTest, DesignResolutionBecomesTheWindowSizeAndTouchesReachTheDispatcher) {
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    view->setDesignResolutionSize(32, 48, kResolutionShowAll);
    EXPECT_FLOAT_EQ(director->getWinSize().width, 32);
    EXPECT_FLOAT_EQ(director->getWinSize().height, 48);
    EXPECT_EQ(view->getTouchDelegate(), director->getTouchDispatcher());
    EXPECT_TRUE(director->getTouchDispatcher()->isDispatchEvents());
}

TEST_F(DirectorTest, StatisticsTextsChangeAfterHalfASecondAndStayBounded) {
    director->setDisplayStats(true);
    director->runWithScene(RecordingScene::create("a", log));
    frame();
    // The texts wait for half a second of the director's own frame time; a busy
    // machine may already have spent that on the first frame.
    if (director->getDeltaTime() <= 0.5f) {
        EXPECT_TRUE(director->getFPSText().empty());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(520));
    frame();
    EXPECT_FALSE(director->getFPSText().empty());
    EXPECT_FALSE(director->getSPFText().empty());
    EXPECT_EQ(director->getDrawCallsText().size(), 4u);  // "%4lu"
}

// A script may set a locale whose numbers take a decimal comma (os.setlocale): the
// overlay's figures keep their point, which its digit images have. They were written
// with the comma, which the images lack.
TEST_F(DirectorTest, StatisticsTextsKeepTheirPointUnderACommaLocale) {
    const CommaLocale comma(std::filesystem::temp_directory_path() / ("comma-locale-" + std::to_string(getpid())));
    if (!comma.set) GTEST_SKIP() << comma.why;
    char written[16];
    std::snprintf(written, sizeof(written), "%.1f", 0.5);
    ASSERT_STREQ(written, "0,5");
    director->setDisplayStats(true);
    director->runWithScene(RecordingScene::create("a", log));
    frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(520));
    frame();
    for (const std::string& text : {director->getSPFText(), director->getFPSText()}) {
        SCOPED_TRACE(text);
        EXPECT_NE(text.find('.'), std::string::npos);
        EXPECT_EQ(text.find(','), std::string::npos);
    }
}

TEST_F(DirectorTest, TypeIdIsTheHashOfTheClassName) {
    unsigned int h = 0;
    for (const char* p = "N6engine10CCDirectorE"; *p != '\0'; ++p) {
        h = (h * 16777619u) ^ static_cast<unsigned int>(std::toupper(*p) & 0xFF);
    }
    EXPECT_EQ(director->getClassTypeInfo(), h);
}

TEST(DisplayLinkTest, IntervalIsWholeSixtiethsOfASecond) {
    struct Case {
        double seconds;
        int refreshes;
    };
    // Below one refresh a link still waits for one.
    const Case kCases[] = {{1.0 / 60, 1}, {1.0 / 30, 2}, {1.0 / 24, 2}, {0.25, 15},
                           {1.0 / 120, 1}, {1e-9, 1},    {1.0, 60}};
    CCDirectorCaller* caller = CCDirectorCaller::sharedDirectorCaller();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.seconds);
        caller->setAnimationInterval(c.seconds);
        EXPECT_EQ(caller->interval(), c.refreshes);
    }
    CCDirectorCaller::destroy();
    EXPECT_FALSE(CCDirectorCaller::exists());
}

TEST(DisplayLinkTest, TicksWhenDueWithoutCatchingUp) {
    CCDirectorCaller* caller = CCDirectorCaller::sharedDirectorCaller();
    caller->setAnimationInterval(1.0 / 30);
    const double start = caller->nextTickTime();
    // Not due yet: nothing runs. (The director is not touched when nothing is due.)
    EXPECT_FALSE(caller->tickIfDue(start - 0.001));
    caller->invalidate();
    EXPECT_FALSE(caller->tickIfDue(start + 10));
    CCDirectorCaller::destroy();
}

class LoopApp : public CCApplication {
public:
    bool applicationDidFinishLaunching() override {
        CCDirector* director = CCDirector::sharedDirector();
        director->setOpenGLView(CCEGLView::sharedOpenGLView());
        director->setAnimationInterval(1.0 / 30);
        director->runWithScene(CCScene::create());
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// Scripts and configuration reach the frame interval through several doors; each
// refuses, with a line naming it, what the others refuse, and the link keeps
// its pace. A huge interval once left the window without a frame for as long.
TEST_F(SurfaceTest, EveryEntryPointRefusesTheSameIntervals) {
    LoopApp app;
    app.run();
    CCDirector* director = CCDirector::sharedDirector();
    CCDirectorCaller* caller = CCDirectorCaller::sharedDirectorCaller();
    struct Door {
        const char* name;
        void (*set)(double);
    };
    const Door kDoors[] = {
        {"CCDirector::setAnimationInterval", [](double s) { CCDirector::sharedDirector()->setAnimationInterval(s); }},
        {"CCApplication::setAnimationInterval",
         [](double s) { CCApplication::sharedApplication()->setAnimationInterval(s); }},
        {"CCDirectorCaller::setAnimationInterval",
         [](double s) { CCDirectorCaller::sharedDirectorCaller()->setAnimationInterval(s); }},
    };
    for (const Door& door : kDoors) {
        for (double seconds : kRefusedAnimationIntervals) {
            SCOPED_TRACE(testing::Message() << door.name << " " << seconds);
            director->setAnimationInterval(1.0 / 30);
            const double nextTick = caller->nextTickTime();
            testing::internal::CaptureStdout();
            door.set(seconds);
            const std::string log = testing::internal::GetCapturedStdout();
            EXPECT_EQ(log.rfind(std::string("Engine: ") + door.name + ": refused interval ", 0), 0u) << log;
            EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 30);
            EXPECT_EQ(caller->interval(), 2);
            EXPECT_EQ(caller->nextTickTime(), nextTick) << "the link was not restarted";
        }
        // The longest accepted interval, and the pause's, pass every door.
        for (double seconds : {CCDirectorCaller::kMaxAnimationInterval, 0.25}) {
            door.set(seconds);
            EXPECT_EQ(caller->interval(), static_cast<int>(seconds * 60)) << door.name;
        }
    }
}

TEST_F(SurfaceTest, RunLoopPacesFramesAtTheSetInterval) {
    // A link that never ticked, as at launch.
    CCDirectorCaller::destroy();
    LoopApp app;
    EXPECT_EQ(app.run(), 0);
    CCDirectorCaller* caller = CCDirectorCaller::sharedDirectorCaller();
    // The first frame is due as soon as the launch is done, without an idle period.
    EXPECT_LE(caller->nextTickTime(), CCDirectorCaller::now());
    const auto start = std::chrono::steady_clock::now();
    CCRunLoopOptions options;
    options.maxFrames = 7;
    EXPECT_EQ(app.runLoop(options), 0);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(CCDirector::sharedDirectorIfAny()->getTotalFrames(), 7u);
    EXPECT_EQ(caller->tickCount(), 7u);
    // Seven ticks two refreshes apart, the first at once: at least 6/30 s. (A
    // busy machine only makes it longer; a loop that never ticked again would
    // not return, and the suite's time limit fails it.)
    EXPECT_GE(elapsed, 6.0 / 30 - 0.01);
    // Once frames were drawn, a restart of the link keeps the pace: a period away.
    CCDirector::sharedDirector()->setAnimationInterval(1.0 / 30);
    EXPECT_GT(caller->nextTickTime(), CCDirectorCaller::now() + 1.0 / 60);
}

// However long the wait for the next frame, the window's events are read: a quit
// that arrives while the link waits days ends the loop at once.
TEST_F(SurfaceTest, RunLoopAnswersAQuitDuringTheLongestWait) {
    LoopApp app;
    app.run();
    CCRunLoopOptions oneFrame;
    oneFrame.maxFrames = 1;
    ASSERT_EQ(app.runLoop(oneFrame), 0);
    CCDirectorCaller* caller = CCDirectorCaller::sharedDirectorCaller();
    caller->setInterval(INT_MAX);  // the raw accessor: no interval is longer
    caller->startMainLoop();
    ASSERT_GT(caller->nextTickTime(), CCDirectorCaller::now() + 1e6);
    const unsigned int drawn = CCDirector::sharedDirector()->getTotalFrames();

    // The quit comes while the loop waits (the pause lets it get there). A loop
    // that did not look at the events would wait for days: the suite's time
    // limit fails it, so no clock is read here.
    std::atomic<bool> sent{false};
    std::thread closer([&sent] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        sent = true;
        SDL_PushEvent(&quit);
    });
    EXPECT_EQ(app.runLoop(), 0);
    EXPECT_TRUE(sent.load()) << "the loop ended before the quit came";
    closer.join();
    EXPECT_TRUE(m_view->isQuitRequested());
    EXPECT_EQ(CCDirector::sharedDirector()->getTotalFrames(), drawn);
}

TEST_F(SurfaceTest, RunLoopEndsWhenTheDirectorEnds) {
    LoopApp app;
    app.run();
    CCDirector::sharedDirector()->end();
    EXPECT_EQ(app.runLoop(), 0);  // the purge ends the view and the display link
    EXPECT_EQ(CCDirector::sharedDirectorIfAny(), nullptr);
    EXPECT_FALSE(CCDirectorCaller::exists());
}

// A window minimised while its run is recorded: the game stops its animation and no
// frame is drawn until the window is restored. The ticks meanwhile are no frames of the
// run: they write no time line (a replay would run the game through them) and do not
// count towards the frames asked for, which are all drawn once the window is back.
TEST_F(SurfaceTest, RunLoopCountsNoFrameWhileTheAnimationIsStopped) {
    LoopApp app;
    app.run();
    CCDirector* director = CCDirector::sharedDirector();
    const std::string path =
        (std::filesystem::temp_directory_path() / ("minimised-" + std::to_string(getpid()))).string();
    InputRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.open(path, error)) << error;
    std::atomic<bool> minimised{false};
    m_view->setLifecycleHandler([director, &minimised](EAGLViewLifecycleEvent event) {
        if (event == EAGLViewLifecycleEvent::EnterBackground) {
            director->stopAnimation();
            minimised = true;
        } else if (event == EAGLViewLifecycleEvent::EnterForeground) {
            director->startAnimation();
        }
    });
    const auto pushWindowEvent = [](Uint8 change) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = change;
        SDL_PushEvent(&event);
    };
    // Restored once the loop has seen the window minimised (a bound of seconds only
    // guards a hang).
    std::thread restorer([&minimised, &pushWindowEvent] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!minimised && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    });
    const unsigned int before = director->getTotalFrames();
    int frames = 0;
    CCRunLoopOptions options;
    options.maxFrames = 5;
    options.paced = false;
    options.recorder = &recorder;
    // Minimised as frame 2 is shown.
    options.beforeFrame = [&frames, &pushWindowEvent] {
        if (++frames == 2) pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    };
    EXPECT_EQ(app.runLoop(options), 0);
    restorer.join();
    SDL_FlushEvent(SDL_WINDOWEVENT);
    m_view->setLifecycleHandler(nullptr);
    ASSERT_TRUE(recorder.close(error)) << error;
    EXPECT_TRUE(minimised.load());
    EXPECT_EQ(director->getTotalFrames(), before + 5);
    std::ifstream in(path);
    std::vector<long> timed;
    for (std::string line; std::getline(in, line);) {
        long frame = 0;
        if (line.find(" time ") != std::string::npos && std::sscanf(line.c_str(), "%ld", &frame) == 1) {
            timed.push_back(frame);
        }
    }
    EXPECT_EQ(timed, (std::vector<long>{1, 2, 3, 4, 5}));
    std::remove(path.c_str());
}

TEST(ApplicationTest, LanguageComesFromTheLocaleCode) {
    struct Case {
        const char* locale;
        ccLanguageType language;
    };
    const Case kCases[] = {
        {"zh_CN.UTF-8", kLanguageChinese}, {"zh", kLanguageChinese}, {"de_DE@euro", kLanguageGerman},
        {"pt-BR", kLanguagePortuguese},   {"C", kLanguageEnglish},   {"", kLanguageEnglish},
        {"xx_YY", kLanguageEnglish},      {"ar_EG", kLanguageArabic}, {"JA_JP", kLanguageJapanese},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(CCApplication::languageOfCode(CCApplication::languageCodeOf(c.locale)), c.language);
    }
}

TEST(ApplicationTest, TheMillisecondClockMeasuresShortDurations) {
    // Read between two readings of the monotonic clock, the duration is at
    // least the sleep and at most what the outer readings saw (a millisecond
    // for the rounding of each end), however long the sleep took.
    const auto outerStart = std::chrono::steady_clock::now();
    const int before = ccCurrentTimeMillis();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const int elapsed = ccCurrentTimeMillis() - before;
    const auto outer = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                             outerStart);
    EXPECT_GE(elapsed, 29);
    EXPECT_LE(elapsed, outer.count() + 2);
    cc_timeval a{};
    cc_timeval b{};
    EXPECT_EQ(CCTime::getMonotonicTime(&a), 0);
    EXPECT_EQ(CCTime::getMonotonicTime(&b), 0);
    EXPECT_GE(CCTime::secondsBetween(a, b), 0.0f);
    EXPECT_EQ(CCTime::getTimeOfDay(nullptr, nullptr), 0);
}

TEST(ApplicationTest, OneApplicationObjectAnsweringForLinux) {
    EXPECT_FALSE(CCApplication::hasSharedApplication());
    {
        LoopApp app;
        EXPECT_EQ(CCApplication::sharedApplication(), &app);
        EXPECT_EQ(app.getTargetPlatform(), kTargetLinux);
    }
    EXPECT_FALSE(CCApplication::hasSharedApplication());
}

}  // namespace
