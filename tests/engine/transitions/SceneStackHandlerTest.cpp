// SceneStackHandlerTest.cpp: scene handlers that push, pop and replace scenes,
// with and without transitions, in named sequences and in random but seeded
// ones. Whatever the sequence, a scene that left the stack for good goes, with
// its nodes, while the game runs and when the director ends. Every scene
// animates a layer from its enter, as a game's scenes do, so that a scene left
// without its cleanup stays behind.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>

#include "actions/CCActionInterval.h"
#include "actions/CCActionProperty.h"
#include "base/CCArray.h"
#include "base/CCAutoreleasePool.h"
#include "director/CCDirector.h"
#include "layers_scenes/CCLayer.h"
#include "layers_scenes/CCTransition.h"
#include "layers_scenes/CCTransitionProgress.h"
#include "support/PausedDirectorFixture.h"

namespace {

int g_scenes = 0;
int g_layers = 0;

class StageLayer : public CCLayer {
public:
    StageLayer() { ++g_layers; }
    ~StageLayer() override { --g_layers; }
};

enum Hook { kEnter, kEnterDone, kExitStart, kExit, kCleanup };

const int kSpinTag = 5;

// A scene whose handlers do what the test gives them; once entered its layer
// turns for ever.
class StageScene : public CCScene {
public:
    using Handler = std::function<void(StageScene&, Hook)>;

    static StageScene* create(Handler handler = nullptr) {
        StageScene* scene = new StageScene();
        scene->init();
        StageLayer* layer = new StageLayer();
        layer->init();
        scene->addChild(layer);
        layer->release();
        scene->m_handler = std::move(handler);
        scene->autorelease();
        return scene;
    }
    ~StageScene() override { --g_scenes; }

    // A handler for one hook, run once.
    StageScene* on(Hook hook, std::function<void()> run) {
        m_once[hook] = std::move(run);
        return this;
    }

    void onEnter() override {
        CCScene::onEnter();
        CCNode* layer = static_cast<CCNode*>(getChildren()->objectAtIndex(0));
        if (layer->getActionByTag(kSpinTag) == nullptr) {
            CCAction* spin = CCRepeatForever::create(CCRotateBy::create(0.1f, 10));
            spin->setTag(kSpinTag);
            layer->runAction(spin);
        }
        handle(kEnter);
    }
    void onEnterTransitionDidFinish() override {
        CCScene::onEnterTransitionDidFinish();
        handle(kEnterDone);
    }
    void onExitTransitionDidStart() override {
        CCScene::onExitTransitionDidStart();
        handle(kExitStart);
    }
    void onExit() override {
        CCScene::onExit();
        handle(kExit);
    }
    void cleanup() override {
        CCScene::cleanup();
        handle(kCleanup);
    }

private:
    StageScene() { ++g_scenes; }

    void handle(Hook hook) {
        auto once = m_once.find(hook);
        if (once != m_once.end()) {
            std::function<void()> run = std::move(once->second);
            m_once.erase(once);
            run();
        }
        if (m_handler) m_handler(*this, hook);
    }

    Handler m_handler;
    std::map<Hook, std::function<void()>> m_once;
};

using Transition = CCScene* (*)(CCScene*);
const float kDuration = 0.2f;
// One of each way a transition runs its actions: on a layer of its own, on a
// picture of the scenes, on the scenes, on itself, on a progress node.
const Transition kTransitions[] = {
    [](CCScene* s) -> CCScene* { return CCTransitionFade::create(kDuration, s); },
    [](CCScene* s) -> CCScene* { return CCTransitionCrossFade::create(kDuration, s); },
    [](CCScene* s) -> CCScene* { return CCTransitionMoveInL::create(kDuration, s); },
    [](CCScene* s) -> CCScene* { return CCTransitionJumpZoom::create(kDuration, s); },
    [](CCScene* s) -> CCScene* { return CCTransitionSplitCols::create(kDuration, s); },
    [](CCScene* s) -> CCScene* { return CCTransitionProgressRadialCW::create(kDuration, s); },
};
const int kFade = 0;
const int kMoveIn = 2;

CCDirector* theDirector() { return CCDirector::sharedDirector(); }

class SceneStackHandlerTest : public PausedDirectorTest {
protected:
    SceneStackHandlerTest() : PausedDirectorTest(32, 32) {}

    void SetUp() override {
        PausedDirectorTest::SetUp();
        g_scenes = 0;
        g_layers = 0;
    }

public:  // for the named sequences below
    void frames(int count) {
        for (int i = 0; i < count; ++i) frame(0.05f);
    }

    void drainPool() {
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
    }

    // Back to a single plain scene, as a game returns to its title: every
    // scene made so far has left the stack for good.
    void settle() {
        theDirector()->popToRootScene();
        frames(20);
        theDirector()->replaceScene(CCScene::create());
        frames(20);
        drainPool();
    }

    void end() {
        theDirector()->end();
        theDirector()->mainLoop();
        drainPool();
    }

    void expectNothingLeft(const std::string& when) {
        EXPECT_EQ(g_scenes, 0) << "scenes left " << when;
        EXPECT_EQ(g_layers, 0) << "layers left " << when;
    }
};

struct NamedCase {
    const char* name;
    std::function<void(SceneStackHandlerTest&)> run;
    bool endsRunning;  // the director ends in the middle of it
};

// Sequences that each once kept scenes, or their animated layers, for the rest
// of the run, or left them holding the director's objects at its end.
const NamedCase kNamedCases[] = {
    {"a fade popped by the scene it brings in",
     [](SceneStackHandlerTest& t) {
         StageScene* in = StageScene::create()->on(kEnter, [] { theDirector()->popScene(); });
         theDirector()->pushScene(kTransitions[kFade](in));
         t.frames(10);
     },
     false},
    {"a scene pushed over a moving transition when the game ends",
     [](SceneStackHandlerTest& t) {
         StageScene* in = StageScene::create()->on(kEnter, [] { theDirector()->pushScene(StageScene::create()); });
         theDirector()->pushScene(kTransitions[kMoveIn](in));
         t.frames(3);
     },
     true},
    {"a transition covered half-way, then brought back by a pop",
     [](SceneStackHandlerTest& t) {
         theDirector()->replaceScene(kTransitions[kMoveIn](StageScene::create()));
         t.frames(3);
         theDirector()->pushScene(StageScene::create());
         t.frames(2);
         theDirector()->popScene();
         t.frames(10);
     },
     false},
    {"a pop and a push in one frame",
     [](SceneStackHandlerTest& t) {
         theDirector()->pushScene(StageScene::create());
         t.frames(2);
         theDirector()->popScene();
         theDirector()->pushScene(StageScene::create());
         t.frames(2);
     },
     false},
    {"the outgoing scene pops the transition as it starts",
     [](SceneStackHandlerTest& t) {
         StageScene* root = static_cast<StageScene*>(theDirector()->getRunningScene());
         root->on(kExitStart, [] { theDirector()->popToRootScene(); });
         theDirector()->pushScene(kTransitions[kFade](StageScene::create()));
         t.frames(10);
     },
     false},
};

void PrintTo(const NamedCase& c, std::ostream* os) { *os << c.name; }

class NamedSequence : public SceneStackHandlerTest, public testing::WithParamInterface<NamedCase> {};

TEST_P(NamedSequence, LeavesNothingBehind) {
    const NamedCase& c = GetParam();
    theDirector()->runWithScene(StageScene::create());
    frames(1);
    c.run(*this);
    if (c.endsRunning) {
        end();
        expectNothingLeft("at the end");
    } else {
        settle();
        expectNothingLeft("while running");
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, NamedSequence, testing::ValuesIn(kNamedCases),
                         [](const testing::TestParamInfo<NamedCase>& param) {
                             std::string name;
                             for (const char* p = param.param.name; *p != '\0'; ++p) {
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             }
                             return name;
                         });

// Random sequences: at any of a scene's handlers (its cleanup too), or between
// frames, a push, pop or replace (most through a transition), a pop to the root
// or to a level of the stack. The seeds are fixed, so a failure repeats; each
// runs on to a settled stage while the game runs, and again to the director's
// end.
class SeededSequence : public SceneStackHandlerTest,
                       public testing::WithParamInterface<std::tuple<unsigned, bool>> {
protected:
    // Runs frames with scenes whose handlers act at random; settling and
    // ending call the handlers again, which then do nothing.
    void drive(unsigned seed, int operations, int frameCount) {
        m_random.seed(seed);
        m_budget = operations;
        theDirector()->runWithScene(newScene());
        for (int i = 0; i < frameCount; ++i) {
            frame(0.05f);
            if (i % 3 == 0) act("frame");
        }
        m_budget = 0;
    }

    StageScene* newScene() {
        return StageScene::create([this](StageScene&, Hook hook) {
            static const char* const kNames[] = {"enter", "enterDone", "exitStart", "exit", "cleanup"};
            act(kNames[hook]);
        });
    }

    void act(const char* where) {
        if (m_budget <= 0) return;
        const int op = std::uniform_int_distribution<int>(0, 11)(m_random);
        if (op > 4) return;
        --m_budget;
        m_trace << where << ":" << op << " ";
        CCDirector* d = theDirector();
        auto next = [this]() -> CCScene* {
            CCScene* scene = newScene();
            const int kind = std::uniform_int_distribution<int>(0, 6)(m_random);
            return kind < 6 ? kTransitions[kind](scene) : scene;
        };
        switch (op) {
        case 0:
            d->pushScene(next());
            break;
        case 1:
            if (d->getSceneStackDepth() > 1) d->popScene();
            break;
        case 2:
            d->replaceScene(next());
            break;
        case 3:
            if (d->getSceneStackDepth() > 1) d->popToRootScene();
            break;
        default: {
            // Any level, the ones beyond the stack included.
            const int depth = static_cast<int>(d->getSceneStackDepth());
            d->popToSceneStackLevel(std::uniform_int_distribution<int>(1, depth + 1)(m_random));
            break;
        }
        }
    }

    std::mt19937 m_random;
    int m_budget = 0;
    // The handlers' operations, for a failure's message.
    std::ostringstream m_trace;
};

TEST_P(SeededSequence, LeavesNothingBehind) {
    const unsigned seed = std::get<0>(GetParam());
    const bool toTheEnd = std::get<1>(GetParam());
    drive(seed, 60, 120);
    if (toTheEnd) {
        end();
        expectNothingLeft("at the end after " + m_trace.str());
    } else {
        settle();
        expectNothingLeft("while running after " + m_trace.str());
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SeededSequence,
                         testing::Combine(testing::Range(1u, 41u), testing::Bool()));

}  // namespace
