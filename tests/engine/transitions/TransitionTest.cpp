// TransitionTest.cpp: scene transitions with the director: who is entered, exited
// and cleaned up when, what scripts hear, when the incoming scene takes the
// stage, touches while one runs, where each kind leaves its scenes, and a fade's
// pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/CCAutoreleasePool.h"
#include "base/CCSet.h"
#include "director/CCDirector.h"
#include "engine/core/support/RecordingScriptEngine.h"
#include "input/CCTouch.h"
#include "input/CCTouchDispatcher.h"
#include "layers_scenes/CCLayer.h"
#include "layers_scenes/CCTransition.h"
#include "platform/CCEGLView.h"
#include "platform/CCGL.h"
#include "scheduler/CCScheduler.h"
#include "script_support/CCScriptSupport.h"
#include "support/HeadlessView.h"
#include "support/PausedDirectorFixture.h"

namespace {

const float kWidth = 64;
const float kHeight = 48;

struct CallLog {
    std::vector<std::string> calls;
};

class RecordingScene : public CCScene {
public:
    static RecordingScene* create(const std::string& name, CallLog& log) {
        RecordingScene* scene = new RecordingScene(name, log);
        scene->init();
        scene->autorelease();
        return scene;
    }
    void onEnter() override {
        m_log.calls.push_back(m_name + ".enter");
        CCScene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        m_log.calls.push_back(m_name + ".enterDone");
        CCScene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        m_log.calls.push_back(m_name + ".exitStart");
        CCScene::onExitTransitionDidStart();
    }
    void onExit() override {
        m_log.calls.push_back(m_name + ".exit");
        CCScene::onExit();
    }
    void cleanup() override {
        m_log.calls.push_back(m_name + ".cleanup");
        CCScene::cleanup();
    }

private:
    RecordingScene(std::string name, CallLog& log) : m_name(std::move(name)), m_log(log) {}
    std::string m_name;
    CallLog& m_log;
};

class TouchCounter : public CCObject, public CCTouchDelegate {
public:
    int began = 0;
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        ++began;
        return true;
    }
};

using Calls = std::vector<std::string>;

class TransitionTest : public PausedDirectorTest {
protected:
    TransitionTest() : PausedDirectorTest(kWidth, kHeight) {}

    // Owned by the engine manager; install before making the nodes it should hear.
    RecordingScriptEngine* installEngine(ccScriptType type) {
        RecordingScriptEngine* engine = new RecordingScriptEngine(type);
        CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        return engine;
    }

    // Hands the transition to the director and lets it enter; the next step of its
    // actions counts from zero.
    void startTransition(CCTransitionScene* transition, bool push = false) {
        ASSERT_NE(transition, nullptr);
        if (push)
            director->pushScene(transition);
        else
            director->replaceScene(transition);
        frame();
        frame();
    }
    bool touchesOn() { return director->getTouchDispatcher()->isDispatchEvents(); }

    CallLog log;
};

// The hand-over, with scripts of either kind listening: only a script engine of
// the "other" kind hears the two transition events.
TEST_F(TransitionTest, ScenesEnterAndExitAroundTheTransition) {
    struct Case {
        ccScriptType kind;
        bool push;
    };
    for (const Case& c : {Case{kScriptTypeOther, false}, Case{kScriptTypeLua, false}, Case{kScriptTypeOther, true}}) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " push " << c.push);
        RecordingScriptEngine* engine = installEngine(c.kind);
        log.calls.clear();
        RecordingScene* a = RecordingScene::create("a", log);
        RecordingScene* b = RecordingScene::create("b", log);
        director->replaceScene(a);
        frame();
        log.calls.clear();
        engine->nodeEvents.clear();

        CCTransitionScene* t = CCTransitionMoveInL::create(1.0f, b);
        startTransition(t, c.push);
        EXPECT_EQ(log.calls, (Calls{"a.exitStart", "b.enter"}));
        EXPECT_EQ(t->getOutScene(), a);
        frame(1.0f);  // finish
        frame();      // hand-over
        ASSERT_EQ(director->getRunningScene(), b);
        Calls expected{"a.exitStart", "b.enter", "a.exit", "b.enterDone"};
        if (!c.push) expected.push_back("a.cleanup");
        EXPECT_EQ(log.calls, expected);

        std::vector<int> aEvents{kCCNodeOnExit};
        std::vector<int> bEvents{kCCNodeOnEnter};
        if (c.kind == kScriptTypeOther) {
            aEvents.insert(aEvents.begin(), kCCNodeOnExitTransitionStart);
            bEvents.push_back(kCCNodeOnEnterTransitionFinish);
        }
        if (!c.push) aEvents.push_back(kCCNodeOnCleanup);
        EXPECT_EQ(engine->eventsOf(a), aEvents);
        EXPECT_EQ(engine->eventsOf(b), bEvents);
        EXPECT_TRUE(a->isVisible());
        EXPECT_FALSE(a->isRunning());
        EXPECT_TRUE(b->isRunning());

        CCScriptEngineManager::sharedManager()->setScriptEngine(nullptr);
    }
}

TEST_F(TransitionTest, IncomingSceneTakesOverOneSchedulerPassAfterFinish) {
    RecordingScene* a = RecordingScene::create("a", log);
    RecordingScene* b = RecordingScene::create("b", log);
    director->runWithScene(a);
    frame();
    CCTransitionScene* t = CCTransitionFade::create(1.0f, b);
    startTransition(t);
    log.calls.clear();

    director->getScheduler()->update(0.999f);
    EXPECT_TRUE(log.calls.empty());
    director->getScheduler()->update(0.01f);  // the fade ends: finish
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(a->isVisible());
    director->drawScene();
    EXPECT_EQ(director->getRunningScene(), t);
    EXPECT_TRUE(log.calls.empty());

    frame();  // setNewScene runs, and the frame hands over
    EXPECT_EQ(director->getRunningScene(), b);
    EXPECT_EQ(log.calls, (Calls{"a.exit", "b.enterDone", "a.cleanup"}));
    EXPECT_EQ(t->getChildByTag(kCCTransitionFadeLayerTag), nullptr);
}

TEST_F(TransitionTest, TouchesAreDroppedWhileATransitionRuns) {
    TouchCounter* counter = new TouchCounter();
    counter->autorelease();
    CCTouchDispatcher* dispatcher = director->getTouchDispatcher();
    dispatcher->addTargetedDelegate(counter, 0, true);
    auto touch = [&] {
        CCTouch* t = new CCTouch();
        t->autorelease();
        CCSet* set = new CCSet();
        set->autorelease();
        set->addObject(t);
        dispatcher->touchesBegan(set, nullptr);
        dispatcher->touchesEnded(set, nullptr);
    };

    CCScene* a = CCScene::create();
    CCScene* b = CCScene::create();
    director->runWithScene(a);
    frame();
    touch();
    EXPECT_EQ(counter->began, 1);

    startTransition(CCTransitionShrinkGrow::create(0.5f, b));
    EXPECT_FALSE(touchesOn());
    touch();
    frame(0.25f);
    touch();
    EXPECT_EQ(counter->began, 1);

    frame(0.5f);
    frame();
    ASSERT_EQ(director->getRunningScene(), b);
    EXPECT_TRUE(touchesOn());
    touch();
    EXPECT_EQ(counter->began, 2);
    dispatcher->removeDelegate(counter);
}

TEST_F(TransitionTest, CreationChecksItsScenes) {
    CCScene* b = CCScene::create();
    // Nothing running: an empty scene goes out.
    CCTransitionScene* t = CCTransitionScene::create(2.0f, b);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->getOutScene(), nullptr);
    EXPECT_NE(t->getOutScene(), b);
    EXPECT_EQ(t->getOutScene()->getChildrenCount(), 0u);
    EXPECT_EQ(t->getInScene(), b);
    EXPECT_FLOAT_EQ(t->getDuration(), 2.0f);
    EXPECT_TRUE(t->isInSceneOnTop());
    EXPECT_TRUE(t->isTransitionScene());

    EXPECT_EQ(CCTransitionScene::create(1.0f, nullptr), nullptr);
    EXPECT_EQ(CCTransitionFade::create(1.0f, nullptr, ccc3(1, 2, 3)), nullptr);
    EXPECT_EQ(CCTransitionSceneOriented::create(1.0f, nullptr, kCCTransitionOrientationRightOver), nullptr);

    director->runWithScene(b);
    frame();
    EXPECT_EQ(CCTransitionMoveInL::create(1.0f, b), nullptr) << "the running scene cannot come in";

    CCTransitionSceneOriented* o =
        CCTransitionSceneOriented::create(1.0f, CCScene::create(), kCCTransitionOrientationDownOver);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->getOrientation(), kCCTransitionOrientationDownOver);
    EXPECT_EQ(o->getOutScene(), b);

    CCTransitionFade* f = CCTransitionFade::create(1.0f, CCScene::create(), ccc3(10, 20, 30));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getColor().r, 10);
    EXPECT_EQ(f->getColor().b, 30);
    EXPECT_EQ(f->getColor().a, 0);
    CCTransitionFade* black = CCTransitionFade::create(1.0f, CCScene::create());
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(black->getColor().r + black->getColor().g + black->getColor().b, 0);
}

// Where each kind puts the two scenes when it starts and just before it ends,
// and that all hand over with both scenes reset.
TEST_F(TransitionTest, EachKindMovesItsScenesToTheirEndState) {
    using Factory = std::function<CCTransitionScene*(float, CCScene*)>;
    struct Case {
        const char* name;
        Factory make;
        bool inOnTop;
        CCPoint inStart;
        float inStartScale;
        bool inStartVisible;
        CCPoint outEnd;
        float outEndScale;
        bool outEndVisible;
    };
    const float w = kWidth, h = kHeight;
    const Case cases[] = {
        {"MoveInL", CCTransitionMoveInL::create, true, {-w, 0}, 1, true, {0, 0}, 1, true},
        {"MoveInR", CCTransitionMoveInR::create, true, {w, 0}, 1, true, {0, 0}, 1, true},
        {"MoveInT", CCTransitionMoveInT::create, true, {0, h}, 1, true, {0, 0}, 1, true},
        {"MoveInB", CCTransitionMoveInB::create, true, {0, -h}, 1, true, {0, 0}, 1, true},
        {"SlideInL", CCTransitionSlideInL::create, false, {-(w - 0.5f), 0}, 1, true, {w - 0.5f, 0}, 1, true},
        {"SlideInR", CCTransitionSlideInR::create, true, {w - 0.5f, 0}, 1, true, {-(w - 0.5f), 0}, 1, true},
        {"SlideInT", CCTransitionSlideInT::create, false, {0, h - 0.5f}, 1, true, {0, -(h - 0.5f)}, 1, true},
        {"SlideInB", CCTransitionSlideInB::create, true, {0, -(h - 0.5f)}, 1, true, {0, h - 0.5f}, 1, true},
        {"RotoZoom", CCTransitionRotoZoom::create, true, {0, 0}, 0.001f, true, {0, 0}, 0.001f, true},
        {"JumpZoom", CCTransitionJumpZoom::create, true, {w, 0}, 0.5f, true, {-w, 0}, 0.5f, true},
        {"ShrinkGrow", CCTransitionShrinkGrow::create, true, {0, 0}, 0.001f, true, {0, 0}, 0.01f, true},
        {"Fade", [](float t, CCScene* s) -> CCTransitionScene* { return CCTransitionFade::create(t, s); }, true,
         {0, 0}, 1, false, {0, 0}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCScene* a = CCScene::create();
        CCScene* b = CCScene::create();
        director->replaceScene(a);
        frame();
        CCTransitionScene* t = c.make(2.0f, b);
        startTransition(t);
        ASSERT_EQ(director->getRunningScene(), t);
        EXPECT_EQ(t->isInSceneOnTop(), c.inOnTop);
        EXPECT_NEAR(b->getPositionX(), c.inStart.x, 0.01f);
        EXPECT_NEAR(b->getPositionY(), c.inStart.y, 0.01f);
        EXPECT_NEAR(b->getScale(), c.inStartScale, 1e-4f);
        EXPECT_EQ(b->isVisible(), c.inStartVisible);

        // Small steps, so chains that share a moment step past it together.
        for (int i = 0; i < 1998; ++i) director->getScheduler()->update(0.001f);
        EXPECT_NEAR(b->getPositionX(), 0, 0.6f);
        EXPECT_NEAR(b->getPositionY(), 0, 0.6f);
        EXPECT_NEAR(b->getScale(), 1, 0.02f);
        EXPECT_TRUE(b->isVisible());
        EXPECT_NEAR(a->getPositionX(), c.outEnd.x, 0.6f);
        EXPECT_NEAR(a->getPositionY(), c.outEnd.y, 0.6f);
        EXPECT_NEAR(a->getScale(), c.outEndScale, 0.02f);
        EXPECT_EQ(a->isVisible(), c.outEndVisible);
        EXPECT_EQ(director->getRunningScene(), t);

        frame(0.1f);  // past the end: finish
        for (CCScene* s : {a, b}) {
            EXPECT_FLOAT_EQ(s->getPositionX(), 0);
            EXPECT_FLOAT_EQ(s->getPositionY(), 0);
            EXPECT_FLOAT_EQ(s->getScale(), 1);
            EXPECT_FLOAT_EQ(s->getRotation(), 0);
        }
        EXPECT_FALSE(a->isVisible());
        EXPECT_TRUE(b->isVisible());
        frame();
        EXPECT_EQ(director->getRunningScene(), b);
        EXPECT_TRUE(a->isVisible());
        EXPECT_FALSE(a->isRunning());
        EXPECT_TRUE(touchesOn());
    }
}

// Another scene replaces a transition half-way: the transition's own actions stop
// with it, so its finish never puts its in scene on stage later.
TEST_F(TransitionTest, AReplacedTransitionNeverHandsOver) {
    RecordingScene* a = RecordingScene::create("a", log);
    RecordingScene* b = RecordingScene::create("b", log);
    RecordingScene* c = RecordingScene::create("c", log);
    director->runWithScene(a);
    frame();
    startTransition(CCTransitionJumpZoom::create(1.0f, b));
    frame(0.6f);
    director->replaceScene(c);
    frame();
    ASSERT_EQ(director->getRunningScene(), c);
    EXPECT_TRUE(touchesOn());
    EXPECT_EQ(b->numberOfRunningActions(), 0u);
    EXPECT_EQ(a->numberOfRunningActions(), 0u);
    for (int i = 0; i < 5; ++i) frame(0.5f);
    EXPECT_EQ(director->getRunningScene(), c);
    // Entered with the transition, it leaves with it.
    EXPECT_FALSE(b->isRunning());
    // Both are done for: the transition replaced a, and b never took the stage.
    EXPECT_EQ(log.calls, (Calls{"a.enter", "a.enterDone", "a.exitStart", "b.enter", "a.exit", "b.exit", "a.cleanup",
                                "b.cleanup", "c.enter", "c.enterDone"}));
    EXPECT_TRUE(c->isRunning());
}

// A scene that counts how many of its kind are alive.
class CountedScene : public CCScene {
public:
    static CountedScene* create() {
        CountedScene* scene = new CountedScene();
        scene->init();
        scene->autorelease();
        return scene;
    }
    CountedScene() { ++s_live; }
    ~CountedScene() override { --s_live; }
    static int live() { return s_live; }

private:
    static inline int s_live = 0;
};

// Transitions of each way of drawing the two scenes (a colour layer between,
// the scenes moved, both drawn into textures, a grid), for the tests of
// transitions replaced before their end.
const struct TransitionKind {
    const char* name;
    std::function<CCTransitionScene*(CCScene*)> make;
} kReplacedKinds[] = {
    {"fade", [](CCScene* s) -> CCTransitionScene* { return CCTransitionFade::create(0.5f, s); }},
    {"slide in", [](CCScene* s) -> CCTransitionScene* { return CCTransitionSlideInL::create(0.5f, s); }},
    {"shrink grow", [](CCScene* s) -> CCTransitionScene* { return CCTransitionShrinkGrow::create(0.5f, s); }},
    {"cross fade", [](CCScene* s) -> CCTransitionScene* { return CCTransitionCrossFade::create(0.5f, s); }},
    {"tiles", [](CCScene* s) -> CCTransitionScene* { return CCTransitionTurnOffTiles::create(0.5f, s); }},
};

// A game that asks for a scene through a transition every frame replaces each
// transition before it ends: the new one starts from the one under way, which
// starts from the one before, and so on. The chain that draws and holds them
// stays a few long, whatever the number of frames, and the last scene asked
// for takes the stage at the end of its transition with nothing else left.
TEST_F(TransitionTest, TransitionsReplacedEveryFrameKeepAFewAlive) {
    for (const TransitionKind& kind : kReplacedKinds) {
        SCOPED_TRACE(kind.name);
        director->runWithScene(CountedScene::create());
        frame();
        int most = 0;
        CCScene* last = nullptr;
        for (int i = 0; i < 200; ++i) {
            last = CountedScene::create();
            CCTransitionScene* transition = kind.make(last);
            ASSERT_NE(transition, nullptr);
            director->replaceScene(transition);
            frame(1.0f / 60);
            CCPoolManager::sharedPoolManager()->pop();
            CCPoolManager::sharedPoolManager()->push();
            most = std::max(most, CountedScene::live());
        }
        EXPECT_LE(most, 4);
        for (int i = 0; i < 60 && director->getRunningScene() != last; ++i) frame(1.0f / 30);
        EXPECT_EQ(director->getRunningScene(), last);
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
        EXPECT_EQ(CountedScene::live(), 1);
        director->replaceScene(CCScene::create());
        frame();
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
        EXPECT_EQ(CountedScene::live(), 0);
    }
}

TEST_F(TransitionTest, RotoZoomSpinsBothScenes) {
    CCScene* a = CCScene::create();
    CCScene* b = CCScene::create();
    director->runWithScene(a);
    frame();
    startTransition(CCTransitionRotoZoom::create(2.0f, b));
    EXPECT_FLOAT_EQ(a->getAnchorPoint().x, 0.5f);
    EXPECT_FLOAT_EQ(b->getAnchorPoint().y, 0.5f);
    director->getScheduler()->update(1.0f);
    EXPECT_NEAR(a->getRotation(), 720, 0.01f);
    EXPECT_NEAR(b->getRotation(), 0, 0.01f);
    director->getScheduler()->update(0.5f);
    EXPECT_NEAR(b->getRotation(), -360, 0.01f);
}

struct Rgba {
    int r, g, b;
};

void expectNear(const Rgba& got, const Rgba& want) {
    EXPECT_NEAR(got.r, want.r, 3);
    EXPECT_NEAR(got.g, want.g, 3);
    EXPECT_NEAR(got.b, want.b, 3);
}

class FadePixels : public TransitionTest {
protected:
    // The pixel the running scene draws at the window's centre.
    Rgba centre() {
        glClearColor(0, 0, 0, 1);
        CCDirector::clearFrame();
        director->getRunningScene()->visit();
        unsigned char px[4] = {0, 0, 0, 0};
        glReadPixels(static_cast<int>(kWidth) / 2, static_cast<int>(kHeight) / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        return {px[0], px[1], px[2]};
    }
    static CCScene* solid(const ccColor4B& c) {
        CCScene* s = CCScene::create();
        s->addChild(CCLayerColor::create(c));
        return s;
    }
};

class UnderTransition : public CCTransitionScene {
public:
    static UnderTransition* create(float t, CCScene* scene) {
        UnderTransition* transition = new UnderTransition();
        transition->initWithDuration(t, scene);
        transition->autorelease();
        return transition;
    }
    void sceneOrder() override { m_bIsInSceneOnTop = false; }
};

TEST_F(FadePixels, SceneOrderDecidesWhichSceneIsDrawnOnTop) {
    struct Case {
        bool inOnTop;
        Rgba want;
    };
    for (const Case& c : {Case{true, {0, 0, 255}}, Case{false, {255, 0, 0}}}) {
        SCOPED_TRACE(c.inOnTop);
        CCScene* red = solid(ccc4(255, 0, 0, 255));
        CCScene* blue = solid(ccc4(0, 0, 255, 255));
        director->replaceScene(red);
        frame();
        CCTransitionScene* t = c.inOnTop ? CCTransitionScene::create(1.0f, blue) : UnderTransition::create(1.0f, blue);
        startTransition(t);
        EXPECT_EQ(t->isInSceneOnTop(), c.inOnTop);
        expectNear(centre(), c.want);
        t->finish();
        frame();
        frame();
        ASSERT_EQ(director->getRunningScene(), blue);
    }
}

TEST_F(FadePixels, FadesThroughItsColourFromTheOutSceneToTheInScene) {
    CCScene* red = solid(ccc4(255, 0, 0, 255));
    CCScene* blue = solid(ccc4(0, 0, 255, 255));
    director->runWithScene(red);
    frame();
    startTransition(CCTransitionFade::create(1.0f, blue, ccc3(0, 255, 0)));
    struct Step {
        float dt;
        Rgba want;
    };
    // Half the time to the colour, half back from it; the scenes swap at the middle.
    const Step steps[] = {
        {0.0f, {255, 0, 0}}, {0.25f, {128, 127, 0}}, {0.25f, {0, 255, 0}}, {0.25f, {0, 128, 127}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << s.dt);
        director->getScheduler()->update(s.dt);
        expectNear(centre(), s.want);
    }
    frame(0.3f);
    frame();
    ASSERT_EQ(director->getRunningScene(), blue);
    expectNear(centre(), {0, 0, 255});
}

}  // namespace

// The two pictures sit in one layer over the transition; the out picture fades
// for the whole duration, then the in scene takes over and touches come back.
TEST_F(TransitionTest, CrossFadeFadesTheOutPictureThenHandsOver) {
    RecordingScene* a = RecordingScene::create("a", log);
    RecordingScene* b = RecordingScene::create("b", log);
    director->runWithScene(a);
    frame();
    CCTransitionCrossFade* t = CCTransitionCrossFade::create(1.0f, b);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(CCTransitionCrossFade::create(1.0f, nullptr), nullptr);
    startTransition(t);
    CCNode* layer = t->getChildByTag(kCCTransitionFadeLayerTag);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getChildrenCount(), 2u) << "the in picture, then the out picture";
    EXPECT_FALSE(touchesOn());
    log.calls.clear();

    director->getScheduler()->update(0.5f);
    EXPECT_TRUE(log.calls.empty());
    director->getScheduler()->update(0.51f);
    frame();
    EXPECT_EQ(director->getRunningScene(), b);
    EXPECT_EQ(log.calls, (Calls{"a.exit", "b.enterDone", "a.cleanup"}));
    EXPECT_EQ(t->getChildByTag(kCCTransitionFadeLayerTag), nullptr);
    EXPECT_TRUE(touchesOn());
}

// A scene that runs a function when it has taken the stage.
class FinishHookScene : public CountedScene {
public:
    static FinishHookScene* create(std::function<void(CCScene*)> onDone) {
        FinishHookScene* scene = new FinishHookScene(std::move(onDone));
        scene->init();
        scene->autorelease();
        return scene;
    }
    void onEnterTransitionDidFinish() override {
        CCScene::onEnterTransitionDidFinish();
        if (m_onDone) m_onDone(this);
    }

private:
    explicit FinishHookScene(std::function<void(CCScene*)> onDone) : m_onDone(std::move(onDone)) {}
    std::function<void(CCScene*)> m_onDone;
};

// A game asks for a scene through a transition and, before that one ends,
// for the same scene through another (a button tapped twice). The scene takes
// the stage as the handler of its arrival leaves it: the first transition,
// which ends off the stage as the second retires, leaves alone a scene that
// is on the stage or on the stack by then.
TEST_F(TransitionTest, ASceneAskedTwiceThroughTransitionsKeepsWhatItsArrivalSet) {
    for (const TransitionKind& kind : kReplacedKinds) {
        SCOPED_TRACE(kind.name);
        director->runWithScene(CountedScene::create());
        frame();
        int arrivals = 0;
        CCScene* asked = FinishHookScene::create([&arrivals](CCScene* scene) {
            ++arrivals;
            scene->setPosition(CCPoint(0, 12));
            scene->setScale(0.5f);
            scene->setVisible(false);
        });
        director->replaceScene(kind.make(asked));
        frame(0.1f);
        frame(0.1f);
        director->replaceScene(kind.make(asked));
        for (int i = 0; i < 20 && director->getRunningScene() != asked; ++i) frame(0.1f);
        ASSERT_EQ(director->getRunningScene(), asked);
        EXPECT_EQ(arrivals, 1);
        frame(0.1f);
        EXPECT_EQ(asked->getPositionY(), 12);
        EXPECT_EQ(asked->getScale(), 0.5f);
        EXPECT_FALSE(asked->isVisible());
        director->replaceScene(CCScene::create());
        frame();
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
        EXPECT_EQ(CountedScene::live(), 0);
    }
}

// A node that runs a function as it leaves the stage.
class ExitHookNode : public CCNode {
public:
    static ExitHookNode* create(std::function<void()> onLeave) {
        ExitHookNode* node = new ExitHookNode(std::move(onLeave));
        node->init();
        node->autorelease();
        return node;
    }
    void onExit() override {
        CCNode::onExit();
        std::function<void()> run = std::move(m_onLeave);
        m_onLeave = nullptr;
        if (run) run();
    }

private:
    explicit ExitHookNode(std::function<void()> onLeave) : m_onLeave(std::move(onLeave)) {}
    std::function<void()> m_onLeave;
};

// A transition replaced before its end by a second one, which a third replaces
// in turn: as the second leaves, a handler of its exit asks for yet another
// scene, so the third is dropped before it ever ran, and retires while the
// second is still leaving. The second must still stop what it ran on the
// first (the slide of its picture) and let go of it: that paused action kept
// the first transition, the second and their scenes for the rest of the run.
TEST_F(TransitionTest, ATransitionRetiredWhileTheOneItReplacedLeavesLetsAllGo) {
    director->runWithScene(CountedScene::create());
    frame();
    director->replaceScene(CCTransitionSlideInL::create(0.5f, CountedScene::create()));
    frame();
    frame(0.1f);
    CCTransitionScene* second = CCTransitionSlideInL::create(0.5f, CountedScene::create());
    director->replaceScene(second);
    frame();
    frame(0.1f);
    ASSERT_EQ(director->getRunningScene(), second);
    CCDirector* d = director;
    second->addChild(ExitHookNode::create([d] { d->replaceScene(CountedScene::create()); }));
    director->replaceScene(CCTransitionSlideInL::create(0.5f, CountedScene::create()));
    for (int i = 0; i < 10; ++i) frame(0.1f);
    director->replaceScene(CCScene::create());
    frame();
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
    EXPECT_EQ(CountedScene::live(), 0);
}
