// SceneStackHandlerTest.cpp: scene and transition handlers, timers, scheduled
// functions and action callbacks that push, pop and replace scenes, with and
// without transitions (nested ones too), in named sequences and in random but
// seeded ones. A checker watches every scene and transition as it goes and
// after every frame: a scene enters once per time it takes the stage and exits
// once for each enter, before its cleanup; a scene that left for good is
// cleaned up once and never entered again; once the frame's requests took
// effect the running scene is the top of the stack, nothing else runs off the
// stage, and touches flow unless a transition runs; no transition stays the
// running scene longer than its duration and a few frames; a layer that runs
// hangs from the stage, and only such layers take input. Whatever the
// sequence, a scene that left the stack for good goes, with its nodes, while
// the game runs and when the director ends. Every scene animates a layer from its enter, as a
// game's scenes do, so that a scene left without its cleanup stays behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionManager.h"
#include "actions/CCActionProperty.h"
#include "base/CCArray.h"
#include "base/CCAutoreleasePool.h"
#include "director/CCDirector.h"
#include "effects/CCGrid.h"
#include "input/CCTouchDispatcher.h"
#include "layers_scenes/CCLayer.h"
#include "layers_scenes/CCTransition.h"
#include "layers_scenes/CCTransitionPageTurn.h"
#include "layers_scenes/CCTransitionProgress.h"
#include "misc_nodes/CCClippingNode.h"
#include "scheduler/CCScheduler.h"
#include "support/PausedDirectorFixture.h"
#include "support/StageCheck.h"
#include "support/StubScriptEngine.h"

namespace {

int g_scenes = 0;
int g_layers = 0;

CCDirector* theDirector() { return CCDirector::sharedDirector(); }

// Scene operations asked so far, by the tests and by handlers.
int g_operations = 0;
// What the handlers, timers and action callbacks do; nothing when empty.
std::function<void(const char*)> g_act;

void act(const char* where) {
    if (g_act) g_act(where);
}

// The checker: faults found so far, and what every scene and transition went
// through. A node registers itself while it lives.
std::vector<std::string> g_faults;

void fault(const std::string& what) {
    if (g_faults.size() < 12) g_faults.push_back(what);
}

struct Life {
    std::string name;
    int enters = 0;
    int exits = 0;
    int cleanups = 0;
    std::string events;    // the hooks it went through
    bool cleaned = false;         // cleaned up, and not entered since
    bool restart = false;         // replaced by itself: exit, cleanup and enter again
    bool cleanupOnStage = false;  // a test cleans it up on the stage, as a script may
    bool cleanedOnStage = false;  // so it was: it exits after that cleanup
    bool loose = false;           // entered by a script's own call, off the director's stage
    bool exitedByHand = false;    // exited by a script's own call, not entered since
};

std::map<CCNode*, Life*> g_lives;
int g_made = 0;

enum Hook { kEnter, kEnterDone, kExitStart, kExit, kCleanup };
const char* const kHookNames[] = {"enter", "enterDone", "exitStart", "exit", "cleanup"};

// Called before the node's own handling of the hook, so isRunning tells where
// it stood.
void checkHook(CCNode* node, Life& life, Hook hook) {
    const bool running = node->isRunning();
    CCScene* scene = static_cast<CCScene*>(node);
    life.events += std::string(life.events.empty() ? "" : " ") + kHookNames[hook];
    switch (hook) {
    case kEnter:
        if (running) fault(life.name + " entered while on the stage");
        if (life.cleaned && !life.restart) fault(life.name + " entered after its cleanup");
        ++life.enters;
        life.exitedByHand = false;
        life.cleaned = false;
        life.restart = false;
        break;
    case kEnterDone:
    case kExitStart:
        if (!running) fault(life.name + " " + kHookNames[hook] + " off the stage");
        break;
    case kExit:
        if (!running) fault(life.name + " exited without an enter");
        if (life.cleaned && !life.cleanedOnStage) fault(life.name + " exited after its cleanup");
        ++life.exits;
        break;
    case kCleanup:
        // The engine's own marks: a node taken off the stage in the middle of
        // its enter or exit is cleaned up once its exit is over, which may
        // be inside the enter or exit call of a subclass.
        if (node->isEntering()) fault(life.name + " cleaned up before it entered");
        if (node->isExiting()) fault(life.name + " cleaned up before its exit ended");
        if (life.cleaned) fault(life.name + " cleaned up twice");
        if (!life.cleanupOnStage) {
            if (running) fault(life.name + " cleaned up on the stage, before its exit");
            if (theDirector()->isSceneInStack(scene) && !life.restart) fault(life.name + " cleaned up on the stack");
        }
        life.cleanedOnStage = life.cleanupOnStage;
        life.cleanupOnStage = false;
        life.cleaned = true;
        ++life.cleanups;
        break;
    }
}

// The scenes a running transition shows, itself included.
void collectStage(CCScene* scene, std::set<CCNode*>& stage) {
    if (scene == nullptr || !stage.insert(scene).second) return;
    if (CCTransitionScene* t = dynamic_cast<CCTransitionScene*>(scene)) {
        collectStage(t->getInScene(), stage);
        collectStage(t->getOutScene(), stage);
    }
}

// After a frame whose scene requests all took effect.
void checkStage(const std::string& when) {
    CCDirector* d = theDirector();
    CCScene* running = d->getRunningScene();
    if (running != d->getTopScene()) fault("the running scene is not the top of the stack " + when);
    const bool transition = running != nullptr && running->isTransitionScene();
    const bool touches = d->getTouchDispatcher()->isDispatchEvents();
    if (!transition && !touches) fault("touches off with no transition running " + when);
    if (transition && touches) fault("touches on while a transition runs " + when);
    std::set<CCNode*> stage;
    if (transition) {
        collectStage(running, stage);
    } else {
        stage.insert(running);
    }
    if (!transition && running != nullptr && running->getGrid() != nullptr && running->getGrid()->isActive()) {
        const Life* life = g_lives.count(running) != 0 ? g_lives[running] : nullptr;
        fault("a grid left on " + (life != nullptr ? life->name : std::string("the running scene")) + " " + when);
    }
    for (const auto& entry : g_lives) {
        const Life& life = *entry.second;
        const bool on = entry.first->isRunning();
        // A node's child runs with its parent.
        CCNode* parent = entry.first->getParent();
        const bool placed =
            stage.count(entry.first) != 0 || life.loose || (parent != nullptr && runsUnder(entry.first, stage));
        if (on && !placed) fault(life.name + " runs off the stage " + when);
        if (life.enters - life.exits != (on ? 1 : 0)) {
            fault(life.name + " entered " + std::to_string(life.enters) + " times and exited " +
                  std::to_string(life.exits) + " times " + when);
        }
    }
}

class StageLayer;
// Every layer alive, by the order it was made, so that a walk over them repeats.
std::map<int, StageLayer*> g_liveLayers;
int g_layersMade = 0;

// A scene's layer, or a node added to one; its enter, exit and cleanup are
// checked, and its handlers act as a scene's do.
class StageLayer : public CCLayer {
public:
    StageLayer() : m_id(++g_layersMade) {
        ++g_layers;
        g_liveLayers[m_id] = this;
    }
    ~StageLayer() override {
        --g_layers;
        g_liveLayers.erase(m_id);
        if (m_enters != m_exits) fault("a layer freed after " + std::to_string(m_enters) + " enters and " +
                                       std::to_string(m_exits) + " exits");
    }
    static StageLayer* create() {
        StageLayer* layer = new StageLayer();
        layer->init();
        layer->autorelease();
        return layer;
    }
    // An action callback.
    void poke() { act("action"); }

    // A handler for its enter or exit, run once.
    StageLayer* on(Hook hook, std::function<void()> run) {
        m_once[hook] = std::move(run);
        return this;
    }

    void onEnter() override {
        if (isRunning()) fault("a layer entered while on the stage");
        ++m_enters;
        m_exitedByHand = false;
        CCLayer::onEnter();
        handled(kEnter);
    }
    void onExit() override {
        if (!isRunning()) fault("a layer exited without an enter");
        ++m_exits;
        CCLayer::onExit();
        handled(kExit);
    }
    void cleanup() override {
        if (isEntering() || isExiting()) fault(name() + " cleaned up before its exit ended");
        CCLayer::cleanup();
    }

    int enters() const { return m_enters; }
    int exits() const { return m_exits; }
    std::string name() const { return "layer" + std::to_string(m_id); }
    // Exited by a script's own call, and not entered since.
    bool exitedByHand() const { return m_exitedByHand; }
    void setExitedByHand(bool exited) { m_exitedByHand = exited; }

private:
    void handled(Hook hook) {
        auto once = m_once.find(hook);
        if (once != m_once.end()) {
            std::function<void()> run = std::move(once->second);
            m_once.erase(once);
            run();
        }
        act(hook == kEnter ? "layer enter" : "layer exit");
    }

    int m_id;
    int m_enters = 0;
    int m_exits = 0;
    bool m_exitedByHand = false;
    std::map<Hook, std::function<void()>> m_once;
};

// After any frame: every layer that runs hangs, through running nodes, from a
// scene the director shows; its enters and exits pair; and only such layers
// take touches and keys.
void checkLayers(const std::string& when) {
    const std::set<CCNode*> shown = shownScenes();
    for (const auto& entry : g_liveLayers) {
        StageLayer* layer = entry.second;
        const bool on = layer->isRunning();
        if (on && !runsUnder(layer, shown)) fault(layer->name() + " runs off the stage " + when);
        if (layer->enters() - layer->exits() != (on ? 1 : 0)) {
            fault(layer->name() + " entered " + std::to_string(layer->enters()) + " times and exited " +
                  std::to_string(layer->exits()) + " times " + when);
        }
    }
    for (CCNode* stray : strayInputNodes(shown)) {
        StageLayer* layer = dynamic_cast<StageLayer*>(stray);
        fault((layer != nullptr ? layer->name() : std::string("a node")) + " takes input off the stage " + when);
    }
}

const int kSpinTag = 5;
const int kPokeTag = 6;

// A scene or a transition whose life the checker follows: every hook is
// checked, runs, and then calls handled.
template <class Base>
class Checked : public Base {
public:
    ~Checked() override {
        --g_scenes;
        g_lives.erase(this);
    }

    void onEnter() override { hook(kEnter); }
    void onEnterTransitionDidFinish() override { hook(kEnterDone); }
    void onExitTransitionDidStart() override { hook(kExitStart); }
    void onExit() override { hook(kExit); }
    void cleanup() override { hook(kCleanup); }

    Life& life() { return m_life; }

protected:
    explicit Checked(const char* kind) {
        ++g_scenes;
        m_life.name = kind + std::to_string(++g_made);
        g_lives[this] = &m_life;
    }

    virtual void handled(Hook hook) = 0;

private:
    void hook(Hook which) {
        checkHook(this, m_life, which);
        switch (which) {
        case kEnter:
            Base::onEnter();
            break;
        case kEnterDone:
            Base::onEnterTransitionDidFinish();
            break;
        case kExitStart:
            Base::onExitTransitionDidStart();
            break;
        case kExit:
            Base::onExit();
            break;
        case kCleanup:
            Base::cleanup();
            break;
        }
        handled(which);
    }

    Life m_life;
};

// A scene whose handlers do what the test gives them; once entered its layer
// turns for ever, and pokes the test now and then.
class StageScene : public Checked<CCScene> {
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

    // A handler for one hook, run once.
    StageScene* on(Hook hook, std::function<void()> run) {
        m_once[hook] = std::move(run);
        return this;
    }

    // Its first layer; null once a handler took every layer off.
    StageLayer* layer() {
        CCArray* children = getChildren();
        for (unsigned int i = 0; children != nullptr && i < children->count(); ++i) {
            if (StageLayer* layer = dynamic_cast<StageLayer*>(children->objectAtIndex(i))) return layer;
        }
        return nullptr;
    }

private:
    StageScene() : Checked("scene") {}

    void handled(Hook hook) override {
        // (Not when a handler of its enter exited it: it left the stage.)
        if (hook == kEnter && isRunning()) spin();
        auto once = m_once.find(hook);
        if (once != m_once.end()) {
            std::function<void()> run = std::move(once->second);
            m_once.erase(once);
            run();
        }
        if (m_handler) m_handler(*this, hook);
    }

    void spin() {
        CCNode* layer = this->layer();
        if (layer == nullptr || layer->getActionByTag(kSpinTag) != nullptr) return;
        CCAction* spin = CCRepeatForever::create(CCRotateBy::create(0.1f, 10));
        spin->setTag(kSpinTag);
        layer->runAction(spin);
        CCAction* poke = CCRepeatForever::create(CCSequence::create(
            CCDelayTime::create(0.15f), CCCallFunc::create(layer, callfunc_selector(StageLayer::poke)), nullptr));
        poke->setTag(kPokeTag);
        layer->runAction(poke);
    }

    Handler m_handler;
    std::map<Hook, std::function<void()>> m_once;
};

// A transition of any kind whose handlers are checked and act like a scene's.
template <class Kind>
class Acting : public Checked<Kind> {
public:
    static CCScene* create(float t, CCScene* scene) {
        Acting* transition = new Acting();
        if (!transition->initWithDuration(t, scene)) {
            transition->release();
            return nullptr;
        }
        transition->autorelease();
        return transition;
    }

private:
    Acting() : Checked<Kind>("transition") {}

    void handled(Hook hook) override {
        static const char* const kWhere[] = {"transition enter", "transition enterDone", "transition exitStart",
                                             "transition exit", "transition cleanup"};
        act(kWhere[hook]);
    }
};

Life* lifeOf(CCNode* node) {
    auto found = g_lives.find(node);
    return found == g_lives.end() ? nullptr : found->second;
}

// The page turn that brings its in scene in.
class PageTurnBack : public CCTransitionPageTurn {
public:
    PageTurnBack() { m_bBack = true; }
};

using Transition = CCScene* (*)(float, CCScene*);
// Every kind, and so every way a transition runs its actions: on its in scene,
// on its out scene, on a layer of its own, on a picture of the scenes, on
// itself, on a grid, on a progress node, or none at all (the bases).
const Transition kKinds[] = {
    Acting<CCTransitionFade>::create,           Acting<CCTransitionCrossFade>::create,
    Acting<CCTransitionMoveInL>::create,        Acting<CCTransitionJumpZoom>::create,
    Acting<CCTransitionSplitCols>::create,      Acting<CCTransitionProgressRadialCW>::create,
    Acting<CCTransitionSlideInR>::create,       Acting<CCTransitionSlideInL>::create,
    Acting<CCTransitionFlipX>::create,          Acting<CCTransitionZoomFlipY>::create,
    Acting<CCTransitionRotoZoom>::create,       Acting<CCTransitionShrinkGrow>::create,
    Acting<CCTransitionTurnOffTiles>::create,   Acting<CCTransitionFadeTR>::create,
    Acting<CCTransitionPageTurn>::create,       Acting<CCTransitionProgressInOut>::create,
    Acting<CCTransitionScene>::create,          Acting<CCTransitionSceneOriented>::create,
    Acting<CCTransitionMoveInR>::create,        Acting<CCTransitionMoveInT>::create,
    Acting<CCTransitionMoveInB>::create,        Acting<CCTransitionSlideInT>::create,
    Acting<CCTransitionSlideInB>::create,       Acting<CCTransitionFlipY>::create,
    Acting<CCTransitionFlipAngular>::create,    Acting<CCTransitionZoomFlipX>::create,
    Acting<CCTransitionZoomFlipAngular>::create, Acting<CCTransitionSplitRows>::create,
    Acting<CCTransitionFadeBL>::create,         Acting<CCTransitionFadeUp>::create,
    Acting<CCTransitionFadeDown>::create,       Acting<PageTurnBack>::create,
    Acting<CCTransitionProgress>::create,       Acting<CCTransitionProgressRadialCCW>::create,
    Acting<CCTransitionProgressHorizontal>::create, Acting<CCTransitionProgressVertical>::create,
    Acting<CCTransitionProgressOutIn>::create,
};
const int kKindCount = static_cast<int>(sizeof(kKinds) / sizeof(kKinds[0]));
const float kDuration = 0.2f;
const int kFade = 0;
const int kMoveIn = 2;
const int kSlideInR = 6;
const int kRotoZoom = 10;

CCScene* fade(CCScene* s) { return kKinds[kFade](kDuration, s); }
CCScene* moveIn(CCScene* s) { return kKinds[kMoveIn](kDuration, s); }

// Scene operations, counted, so that a frame knows whether one is pending.
void push(CCScene* s) {
    ++g_operations;
    theDirector()->pushScene(s);
}
void replace(CCScene* s) {
    ++g_operations;
    theDirector()->replaceScene(s);
}
void pop() {
    ++g_operations;
    theDirector()->popScene();
}
void popToLevel(int level) {
    ++g_operations;
    theDirector()->popToSceneStackLevel(level);
}
void popToRoot() { popToLevel(1); }
// The running scene replaced by itself.
void restart() {
    // As a game restarts a level: the scene on the stage and on top.
    CCScene* running = theDirector()->getRunningScene();
    if (running == nullptr || running != theDirector()->getTopScene()) return;
    // What a transition shows starts afresh with it.
    std::set<CCNode*> stage;
    collectStage(running, stage);
    for (CCNode* node : stage) {
        if (Life* life = lifeOf(node)) life->restart = true;
    }
    replace(running);
}

// A scene that left the stack for good asked for again: a new life on the stack.
void askAgain(CCScene* s, void (*ask)(CCScene*)) {
    if (Life* life = lifeOf(s)) life->cleaned = false;
    ask(s);
}

// A script's own enter and exit of a node (the utility API's onEnter and
// onExit): nothing when the node runs already, or does not run. Counted as
// scene operations: a transition exited that way asks for its scene.
void enterByHand(CCNode* node) {
    ++g_operations;
    Life* life = lifeOf(node);
    const bool exited = life != nullptr && life->exitedByHand;
    if (life != nullptr) life->exitedByHand = false;
    // As the utility API does; refused, the node stays as it was.
    if (!theDirector()->enterByScript(node) && life != nullptr) life->exitedByHand = exited;
}
void exitByHand(CCNode* node) {
    ++g_operations;
    if (!node->isRunning()) return;
    if (Life* life = lifeOf(node)) life->exitedByHand = true;
    if (StageLayer* layer = dynamic_cast<StageLayer*>(node)) layer->setExitedByHand(true);
    // As the utility API does: a scene's exit goes through the director.
    if (CCScene* scene = dynamic_cast<CCScene*>(node)) {
        theDirector()->exitScene(scene);
    } else {
        node->onExit();
    }
}

// Runs a function after every timer of a scheduler pass, as a script's
// scheduled function does: after the pass's hand-over.
class LateScheduleEngine : public StubScriptEngine {
public:
    int executeSchedule(int, float, CCNode*) override {
        act("scheduled function");
        return 0;
    }
};

// Also reports nodes' events, as a script engine does, to its handler: a node
// made while it is installed runs its script handler (its enter, exit and
// cleanup events) inside the engine's own enter and exit, where a script's do.
class NodeEventEngine : public LateScheduleEngine {
public:
    ccScriptType getScriptType() override { return kScriptTypeLua; }
    int executeNodeEvent(CCNode* node, int event) override {
        if (handler) handler(node, event);
        return 0;
    }
    std::function<void(CCNode*, int)> handler;
};

// A timer registered before any transition's: it runs before their hand-overs.
class Ticker : public CCObject {
public:
    void tick(float) { act("timer"); }
};


class SceneStackHandlerTest : public PausedDirectorTest {
protected:
    SceneStackHandlerTest() : PausedDirectorTest(32, 32) {}

    void SetUp() override {
        PausedDirectorTest::SetUp();
        g_scenes = 0;
        g_layers = 0;
        g_faults.clear();
        g_lives.clear();
        g_made = 0;
        g_act = nullptr;
    }

    void TearDown() override {
        g_act = nullptr;
        stopTimers();
        PausedDirectorTest::TearDown();
    }

public:  // for the named sequences below
    // Frames of a twentieth of a second; after each whose requests all took
    // effect (no handler asked for a scene during the switch), the stage is
    // checked.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            director->getScheduler()->update(kFrame);
            const int before = g_operations;
            director->drawScene();
            ++m_frame;
            watchStage();
            checkLayers("after frame " + std::to_string(m_frame));
            if (g_operations == before) checkStage("after frame " + std::to_string(m_frame));
        }
    }

    // Frames enough for a transition of t seconds on the stage to hand over, and
    // a few more.
    void through(float t) { frames(framesOnStage(t) + 2); }

    static constexpr float kFrame = 0.05f;

    // The most frames a transition of t seconds stays the running scene: its
    // duration, the pass that starts its clock, the pass of its hand-over and
    // the switch, and a frame to spare.
    static int framesOnStage(float t) {
        return static_cast<int>(std::ceil(std::max(t, 0.0f) / kFrame)) + 4;
    }

    // Liveness: the running scene is watched from the frame it took the stage
    // (or entered again); a transition that stays longer than its duration and
    // a few frames is a fault, whatever its scenes went through.
    void watchStage() {
        CCScene* scene = director->getRunningScene();
        Life* life = lifeOf(scene);
        const int enters = life != nullptr ? life->enters : 0;
        if (scene != m_stageScene || enters != m_stageEnters) {
            m_stageScene = scene;
            m_stageEnters = enters;
            m_stageSince = m_frame;
            return;
        }
        CCTransitionScene* transition = dynamic_cast<CCTransitionScene*>(scene);
        if (transition == nullptr || m_frame - m_stageSince != framesOnStage(transition->getDuration()) + 1) return;
        std::ostringstream what;
        what << (life != nullptr ? life->name : std::string("a transition")) << " of " << transition->getDuration()
             << " s still the running scene " << (m_frame - m_stageSince) << " frames after it took the stage";
        fault(what.str());
    }

    void drainPool() {
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
    }

    // A timer and a scheduled function call act every scheduler pass; the
    // script engine is a LateScheduleEngine, a new one unless one is installed.
    void startTimers() {
        m_ticker = new Ticker();
        director->getScheduler()->scheduleSelector(schedule_selector(Ticker::tick), m_ticker, 0, false);
        CCScriptEngineManager* engines = CCScriptEngineManager::sharedManager();
        if (dynamic_cast<LateScheduleEngine*>(engines->getScriptEngine()) == nullptr) {
            engines->setScriptEngine(new LateScheduleEngine());
        }
        m_lateEntry = director->getScheduler()->scheduleScriptFunc(1, 0, false);
    }

    void stopTimers() {
        if (m_ticker == nullptr) return;
        director->getScheduler()->unscheduleAllForTarget(m_ticker);
        director->getScheduler()->unscheduleScriptEntry(m_lateEntry);
        CCScriptEngineManager::sharedManager()->setScriptEngine(nullptr);
        m_ticker->release();
        m_ticker = nullptr;
    }

    // Back to a single plain scene, as a game returns to its title: every
    // scene made so far has left the stack for good.
    void settle() {
        popToRoot();
        frames(16);
        replace(CCScene::create());
        frames(16);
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

    void expectNoFaults(const std::string& when) {
        std::string all;
        for (const std::string& f : g_faults) all += "\n  " + f;
        EXPECT_TRUE(g_faults.empty()) << "faults" << all << "\n" << when;
        g_faults.clear();
    }

    CCScene* running() { return director->getRunningScene(); }

private:
    int m_frame = 0;
    CCScene* m_stageScene = nullptr;
    int m_stageEnters = 0;
    int m_stageSince = 0;
    Ticker* m_ticker = nullptr;
    unsigned int m_lateEntry = 0;
};

struct NamedCase {
    const char* name;
    std::function<void(SceneStackHandlerTest&)> run;
    bool endsRunning;  // the director ends in the middle of it
};

StageScene* stage(StageScene::Handler handler = nullptr) { return StageScene::create(std::move(handler)); }

// Sequences that each once kept scenes, or their animated layers, for the rest
// of the run, or left them holding the director's objects at its end, or left
// the stage in a state the checker refuses.
const NamedCase kNamedCases[] = {
    {"a fade popped by the scene it brings in",
     [](SceneStackHandlerTest& t) {
         StageScene* in = stage()->on(kEnter, [] { pop(); });
         push(fade(in));
         t.frames(10);
     },
     false},
    {"a scene pushed over a moving transition when the game ends",
     [](SceneStackHandlerTest& t) {
         StageScene* in = stage()->on(kEnter, [] { push(stage()); });
         push(moveIn(in));
         t.frames(3);
     },
     true},
    {"a transition covered half-way, then brought back by a pop",
     [](SceneStackHandlerTest& t) {
         replace(moveIn(stage()));
         t.frames(3);
         push(stage());
         t.frames(2);
         pop();
         t.frames(10);
     },
     false},
    {"a pop and a push in one frame",
     [](SceneStackHandlerTest& t) {
         push(stage());
         t.frames(2);
         pop();
         push(stage());
         t.frames(2);
     },
     false},
    {"the outgoing scene pops the transition as it starts",
     [](SceneStackHandlerTest& t) {
         StageScene* root = static_cast<StageScene*>(t.running());
         root->on(kExitStart, [] { popToRoot(); });
         push(fade(stage()));
         t.frames(10);
     },
     false},
    // A double tap: the scene asked last wins, each scene enters once.
    {"a second transition asked while the first runs",
     [](SceneStackHandlerTest& t) {
         StageScene* first = stage();
         StageScene* second = stage();
         replace(fade(first));
         t.frames(2);
         replace(fade(second));
         t.frames(12);
         EXPECT_EQ(t.running(), second);
         EXPECT_EQ(first->life().events, "enter exit cleanup");
     },
     false},
    {"two transitions asked in one frame",
     [](SceneStackHandlerTest& t) {
         StageScene* root = static_cast<StageScene*>(t.running());
         StageScene* first = stage();
         StageScene* second = stage();
         replace(fade(first));
         replace(fade(second));
         t.frames(12);
         EXPECT_EQ(t.running(), second);
         EXPECT_EQ(first->life().events, "cleanup");
         EXPECT_EQ(root->life().events, "enter enterDone exitStart exit cleanup");
     },
     false},
    {"two transitions pushed, one popped",
     [](SceneStackHandlerTest& t) {
         StageScene* first = stage();
         push(fade(first));
         t.frames(2);
         push(fade(stage()));
         t.frames(12);
         pop();
         t.frames(12);
         EXPECT_EQ(t.running(), first);
         EXPECT_EQ(first->life().cleanups, 0);
     },
     false},
    // A transition started by the scene a transition brings in, as it enters.
    {"a fade asked by the in scene's enter handler",
     [](SceneStackHandlerTest& t) {
         StageScene* last = stage();
         StageScene* in = stage()->on(kEnter, [last] { replace(fade(last)); });
         replace(moveIn(in));
         t.frames(14);
         EXPECT_EQ(t.running(), last);
         EXPECT_FALSE(in->isRunning());
     },
     false},
    {"a push asked by the in scene's enter handler",
     [](SceneStackHandlerTest& t) {
         StageScene* last = stage();
         StageScene* in = stage()->on(kEnter, [last] { push(moveIn(last)); });
         push(fade(in));
         t.frames(14);
         EXPECT_EQ(t.running(), last);
         pop();
         t.frames(10);
         EXPECT_EQ(t.running(), in);
     },
     false},
    // A scene dropped by an exit handler never enters.
    {"the outgoing scene's exit handler replaces the scene asked for",
     [](SceneStackHandlerTest& t) {
         StageScene* dropped = stage();
         StageScene* menu = stage();
         static_cast<StageScene*>(t.running())->on(kExit, [menu] { replace(menu); });
         replace(dropped);
         t.frames(1);
         EXPECT_EQ(t.running(), menu);
         EXPECT_EQ(dropped->life().events, "cleanup");
     },
     false},
    {"a popped scene's exit handler replaces the scene under it",
     [](SceneStackHandlerTest& t) {
         StageScene* under = static_cast<StageScene*>(t.running());
         StageScene* menu = stage();
         push(stage()->on(kExit, [menu] { replace(menu); }));
         t.frames(2);
         pop();
         t.frames(1);
         EXPECT_EQ(t.running(), menu);
         EXPECT_EQ(under->life().enters, 1);
     },
     false},
    {"a popped scene's exit handler pops again",
     [](SceneStackHandlerTest& t) {
         StageScene* root = static_cast<StageScene*>(t.running());
         StageScene* middle = stage();
         push(middle);
         t.frames(1);
         push(stage()->on(kExit, [] { pop(); }));
         t.frames(1);
         pop();
         t.frames(1);
         EXPECT_EQ(t.running(), root);
         EXPECT_EQ(middle->life().events, "enter enterDone exitStart exit cleanup");
     },
     false},
    // Replaced by itself, a scene starts afresh.
    {"the running scene replaced by itself",
     [](SceneStackHandlerTest& t) {
         StageScene* root = static_cast<StageScene*>(t.running());
         CCNode* layer = static_cast<CCNode*>(root->getChildren()->objectAtIndex(0));
         CCAction* spin = layer->getActionByTag(kSpinTag);
         restart();
         t.frames(1);
         EXPECT_EQ(root->life().events, "enter enterDone exitStart exit cleanup enter enterDone");
         EXPECT_NE(layer->getActionByTag(kSpinTag), spin);
         EXPECT_EQ(layer->numberOfRunningActions(), 2u);
     },
     false},
    // Back to the title from a pushed screen.
    {"a pop to the root exits the running scene once",
     [](SceneStackHandlerTest& t) {
         push(stage());
         StageScene* top = stage();
         push(top);
         t.frames(2);
         popToRoot();
         t.frames(2);
         EXPECT_EQ(top->life().events, "enter enterDone exitStart exit cleanup");
     },
     false},
    // What a cleanup handler starts on the scene that is going keeps nothing.
    {"a cleanup handler runs an action on the scene being popped",
     [](SceneStackHandlerTest& t) {
         push(stage()->on(kCleanup, [] {
             theDirector()->getRunningScene()->runAction(CCRepeatForever::create(CCRotateBy::create(1, 1)));
         }));
         t.frames(2);
         pop();
         t.frames(2);
     },
     false},
    // Restarted, a scene whose cleanup handler asks for other scenes stays on
    // the stack, cleaned up, under them; what that handler ran on it goes when
    // it leaves the stack.
    {"a restarted scene's cleanup handler asks for other scenes and runs an action on it",
     [](SceneStackHandlerTest& t) {
         StageScene* restarted = stage();
         push(restarted);
         t.frames(2);
         restarted->on(kCleanup, [] {
             push(stage());
             replace(stage());
             theDirector()->getRunningScene()->runAction(CCRepeatForever::create(CCRotateBy::create(1, 1)));
         });
         restart();
         t.frames(2);
         EXPECT_NE(t.running(), restarted);
     },
     false},
    {"a restarted scene's cleanup handler pops it and runs an action on it",
     [](SceneStackHandlerTest& t) {
         StageScene* restarted = stage();
         push(restarted);
         t.frames(2);
         restarted->on(kCleanup, [] {
             pop();
             theDirector()->getRunningScene()->runAction(CCRepeatForever::create(CCRotateBy::create(1, 1)));
         });
         restart();
         t.frames(2);
         EXPECT_NE(t.running(), restarted);
     },
     false},
    {"a cleanup handler runs an action on the scene popped to the root",
     [](SceneStackHandlerTest& t) {
         push(stage());
         push(stage()->on(kCleanup, [] {
             theDirector()->getRunningScene()->runAction(CCRepeatForever::create(CCRotateBy::create(1, 1)));
         }));
         t.frames(2);
         popToRoot();
         t.frames(2);
     },
     false},
    // ATTACK
    {"one scene in two transitions one after the other",
     [](SceneStackHandlerTest& t) {
         StageScene* in = stage();
         replace(fade(in));
         t.frames(2);
         replace(fade(in));
         t.frames(14);
         EXPECT_EQ(t.running(), in);
     },
     false},
    {"one scene in two transitions in one frame",
     [](SceneStackHandlerTest& t) {
         StageScene* in = stage();
         replace(fade(in));
         replace(moveIn(in));
         t.frames(14);
         EXPECT_EQ(t.running(), in);
     },
     false},
    // The scene's layer, as it exits with the first transition, asks for
    // another scene, dropping the second transition and with it the scene.
    {"a layer's exit handler drops the scene it is part of",
     [](SceneStackHandlerTest& t) {
         StageScene* in = stage();
         StageScene* other = stage();
         in->layer()->on(kExit, [other] { replace(other); });
         replace(fade(in));
         t.frames(2);
         replace(fade(in));
         t.frames(14);
         EXPECT_EQ(t.running(), other);
         EXPECT_EQ(in->life().events, "enter exit cleanup");
     },
     false},
    {"one scene pushed twice then popped once",
     [](SceneStackHandlerTest& t) {
         StageScene* twice = stage();
         push(twice);
         push(twice);
         t.frames(2);
         pop();
         t.frames(2);
         EXPECT_EQ(t.running(), twice);
         pop();
         t.frames(2);
     },
     false},
    {"a transition to the scene under the running one, then popped",
     [](SceneStackHandlerTest& t) {
         CCScene* root = t.running();
         push(stage());
         t.frames(2);
         replace(fade(root));
         t.frames(14);
         EXPECT_EQ(t.running(), root);
         pop();
         t.frames(2);
         EXPECT_EQ(t.running(), root);
     },
     false},
    {"a finished transition asked again",
     [](SceneStackHandlerTest& t) {
         StageScene* in = stage();
         CCScene* again = fade(in);
         again->retain();
         replace(again);
         t.frames(14);
         EXPECT_EQ(t.running(), in);
         askAgain(again, replace);
         t.frames(14);
         askAgain(again, push);
         t.frames(14);
         again->release();
     },
     false},
    {"a finished transition pushed again",
     [](SceneStackHandlerTest& t) {
         StageScene* in = stage();
         CCScene* again = moveIn(in);
         again->retain();
         push(again);
         t.frames(14);
         askAgain(again, push);
         t.frames(14);
         pop();
         t.frames(3);
         pop();
         t.frames(3);
         again->release();
     },
     false},
    // The handler runs inside the transition's enter, before its scene enters.
    {"the outgoing scene asks the transition's scene again, then pops to the root",
     [](SceneStackHandlerTest& t) {
         StageScene* in = stage();
         static_cast<StageScene*>(t.running())->on(kExitStart, [in] {
             replace(fade(in));
             popToRoot();
         });
         push(fade(in));
         t.frames(14);
     },
     false},
    {"transitions three deep",
     [](SceneStackHandlerTest& t) {
         StageScene* last = stage();
         replace(fade(kKinds[kSlideInR](0.1f, moveIn(last))));
         t.frames(30);
         EXPECT_EQ(t.running(), last);
     },
     false},
    {"a page turn around a progress, pushed and popped",
     [](SceneStackHandlerTest& t) {
         StageScene* last = stage();
         push(kKinds[14](0.1f, kKinds[15](0.1f, last)));
         t.frames(20);
         EXPECT_EQ(t.running(), last);
         pop();
         t.frames(2);
     },
     false},
    {"a progress around a page turn, replaced half-way",
     [](SceneStackHandlerTest& t) {
         replace(kKinds[5](0.2f, kKinds[14](0.2f, stage())));
         t.frames(3);
         replace(kKinds[14](0.2f, kKinds[5](0.2f, stage())));
         t.frames(30);
     },
     false},
    {"pop to level 0 from an enter handler",
     [](SceneStackHandlerTest& t) {
         push(fade(stage()->on(kEnter, [] { popToLevel(0); })));
         t.frames(3);
     },
     true},
    {"pop to a negative level and a huge one from handlers",
     [](SceneStackHandlerTest& t) {
         push(stage());
         push(fade(stage()->on(kEnter, [] { popToLevel(1000000); })->on(kEnterDone, [] { popToLevel(-3); })));
         t.frames(14);
     },
     true},
    {"the game ends from an exit handler during a transition",
     [](SceneStackHandlerTest& t) {
         static_cast<StageScene*>(t.running())->on(kExit, [] { theDirector()->end(); });
         replace(fade(stage()));
         t.frames(3);
     },
     true},
    {"the game ends during three nested transitions",
     [](SceneStackHandlerTest& t) {
         push(stage());
         replace(fade(kKinds[14](0.1f, kKinds[5](0.1f, stage()))));
         t.frames(4);
     },
     true},
    {"a cleanup handler pushes as the game ends",
     [](SceneStackHandlerTest& t) {
         static_cast<StageScene*>(t.running())->on(kCleanup, [] {
             push(fade(stage()));
             theDirector()->end();
         });
         push(stage());
         t.frames(1);
         pop();
         t.frames(1);
     },
     true},
    {"an exit handler asks for scenes as the game ends",
     [](SceneStackHandlerTest& t) {
         push(moveIn(stage()->on(kExit, [] {
             replace(fade(stage()));
             push(stage());
             pop();
         })));
         t.frames(3);
     },
     true},
    // A scene has one place: the stage, the stack, or a node's children.
    {"scenes of the director added to nodes, nodes' scenes given to the director",
     [](SceneStackHandlerTest& t) {
         CCScene* root = t.running();
         StageScene* top = stage();
         CCNode* layer = static_cast<CCNode*>(top->getChildren()->objectAtIndex(0));
         layer->addChild(root);
         push(top);
         t.frames(1);
         layer->addChild(root);
         StageScene* in = stage();
         replace(fade(in));
         t.frames(2);
         layer->addChild(in);
         CCNode* held = CCNode::create();
         StageScene* child = stage();
         held->addChild(child);
         push(child);
         replace(child);
         EXPECT_EQ(fade(child), nullptr);
         t.frames(14);
         EXPECT_EQ(root->getParent(), nullptr);
         EXPECT_EQ(in->getParent(), nullptr);
         EXPECT_EQ(t.running(), in);
         pop();
         t.frames(2);
         EXPECT_EQ(t.running(), root);
     },
     false},
    {"a kept transition added to a layer takes itself off as it enters",
     [](SceneStackHandlerTest& t) {
         CCScene* kept = fade(stage());
         kept->retain();
         StageScene* next = stage();
         replace(next);
         t.frames(2);
         g_act = [kept](const char* where) {
             if (std::string(where) == "transition enter") kept->removeFromParentAndCleanup(false);
         };
         next->layer()->addChild(kept);
         g_act = nullptr;
         EXPECT_EQ(lifeOf(kept)->events, "enter exitStart exit");
         t.frames(2);
         kept->release();
     },
     false},
    {"scenes exited by a script as they start to leave, or as they enter",
     [](SceneStackHandlerTest& t) {
         StageScene* root = static_cast<StageScene*>(t.running());
         root->on(kExitStart, [root] { exitByHand(root); });
         StageScene* next = stage();
         next->on(kEnter, [next] { exitByHand(next); });
         replace(next);
         t.frames(2);
         EXPECT_EQ(root->life().events, "enter enterDone exitStart exit cleanup");
         EXPECT_EQ(next->life().events, "enter exit");
         enterByHand(next);
         next->on(kExitStart, [next] { exitByHand(next); });
         push(stage());
         t.frames(2);
         pop();
         t.frames(2);
         EXPECT_EQ(next->life().events, "enter exit enter exitStart exit enter enterDone");
     },
     false},
    {"a transition exited by a script as the scene it brings in enters",
     [](SceneStackHandlerTest& t) {
         StageScene* in = stage();
         CCScene* transition = fade(in);
         in->on(kEnter, [transition] { exitByHand(transition); });
         replace(transition);
         t.frames(3);
         EXPECT_EQ(t.running(), in);
         EXPECT_EQ(in->life().events, "enter exit enter enterDone");
     },
     false},
    {"a transition exited by a script and popped as the scene it brings in enters",
     [](SceneStackHandlerTest& t) {
         StageScene* in = stage();
         CCScene* transition = fade(in);
         in->on(kEnter, [transition] {
             exitByHand(transition);
             pop();
         });
         push(transition);
         t.frames(3);
         EXPECT_EQ(lifeOf(transition)->events, "enter exit cleanup");
         EXPECT_EQ(in->life().events, "enter exit cleanup");
     },
     false},
    {"a transition exited by a script as the scene it brings in enters, popped as that scene exits",
     [](SceneStackHandlerTest& t) {
         StageScene* in = stage();
         CCScene* transition = fade(in);
         in->on(kEnter, [transition] { exitByHand(transition); })->on(kExit, [] { pop(); });
         push(transition);
         t.frames(3);
         EXPECT_EQ(lifeOf(transition)->events, "enter exit cleanup");
         EXPECT_EQ(in->life().events, "enter exit cleanup");
     },
     false},
    {"a scene a script exited, entered by it again while the transition that shows it restarts",
     [](SceneStackHandlerTest& t) {
         StageScene* in = stage();
         CCScene* transition = kKinds[kFade](1.0f, in);
         replace(transition);
         t.frames(2);
         exitByHand(in);
         g_act = [in](const char* where) {
             if (std::string(where) == "transition cleanup") enterByHand(in);
         };
         restart();
         t.frames(1);
         g_act = nullptr;
         EXPECT_EQ(in->life().events, "enter exit enter");
     },
     false},
    // Found by the sweep at every node's enter and exit: the transition's own
    // enter handler (a script's, which runs inside its enter) exits the scene
    // it takes the stage from, which then got its exit start off the stage.
    {"a transition's enter handler exits the scene it takes the stage from",
     [](SceneStackHandlerTest& t) {
         StageScene* root = static_cast<StageScene*>(t.running());
         NodeEventEngine* engine = new NodeEventEngine();
         CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
         CCScene* transition = fade(stage());
         engine->handler = [transition, root](CCNode* node, int event) {
             if (node == transition && event == kCCNodeOnEnter) exitByHand(root);
         };
         replace(transition);
         t.frames(10);
         EXPECT_EQ(root->life().events, "enter enterDone exit cleanup");
         CCScriptEngineManager::sharedManager()->setScriptEngine(nullptr);
     },
     false},
    {"a scene entered by a script from its own exit handler",
     [](SceneStackHandlerTest& t) {
         StageScene* root = stage();
         root->on(kExit, [root] { enterByHand(root); });
         replace(root);
         t.frames(2);
         replace(stage());
         t.frames(2);
         EXPECT_EQ(root->life().events, "enter enterDone exitStart exit cleanup");
     },
     false},
};

void PrintTo(const NamedCase& c, std::ostream* os) { *os << c.name; }

class NamedSequence : public SceneStackHandlerTest, public testing::WithParamInterface<NamedCase> {};

TEST_P(NamedSequence, LeavesNothingBehind) {
    const NamedCase& c = GetParam();
    theDirector()->runWithScene(stage());
    frames(1);
    c.run(*this);
    expectNoFaults("during the sequence");
    if (c.endsRunning) {
        end();
        expectNothingLeft("at the end");
    } else {
        settle();
        expectNoFaults("while settling");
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

using SceneStackRules = SceneStackHandlerTest;

// A transition whose scene is a transition: the outer hands the stage to the
// inner, which hands it to the innermost scene; every kind inside and out,
// replacing the running scene or pushed over it and popped.
TEST_F(SceneStackRules, NestedTransitionsEndOnTheInnermostScene) {
    theDirector()->runWithScene(stage());
    frames(1);
    for (bool pushed : {false, true}) {
        for (int i = 0; i < 2 * kKindCount; ++i) {
            const int outer = i < kKindCount ? i : kFade;
            const int inner = i < kKindCount ? kSlideInR : i - kKindCount;
            SCOPED_TRACE(testing::Message() << "outer " << outer << " inner " << inner << " pushed " << pushed);
            CCScene* under = running();
            StageScene* last = stage();
            CCScene* nested = kKinds[outer](0.1f, kKinds[inner](0.1f, last));
            ASSERT_NE(nested, nullptr);
            if (pushed) {
                push(nested);
            } else {
                replace(nested);
            }
            frames(12);
            EXPECT_EQ(running(), last);
            EXPECT_EQ(last->life().events, "enter enterDone");
            EXPECT_TRUE(director->getTouchDispatcher()->isDispatchEvents());
            if (pushed) {
                pop();
                frames(2);
                EXPECT_EQ(running(), under);
            }
            expectNoFaults("");
        }
    }
    settle();
    expectNoFaults("while settling");
    expectNothingLeft("while running");
}

// Every kind on the routes where the scene it takes the stage from does not
// run, or stops running, while it plays: the actions a kind runs on that scene
// stay paused then, yet each transition ends on its scene within its duration
// and a few frames (the checker's liveness watch says which one stayed), with
// touches on again. So does one with a negative duration, and one that a
// script cleans up while it runs.
class EveryKind : public SceneStackHandlerTest, public testing::WithParamInterface<int> {
protected:
    CCScene* make(float t, CCScene* s) { return kKinds[GetParam()](t, s); }

    void expectOn(CCScene* scene, const char* route) {
        EXPECT_EQ(running(), scene) << route;
        EXPECT_TRUE(director->getTouchDispatcher()->isDispatchEvents()) << route;
        expectNoFaults(route);
    }
};

TEST_P(EveryKind, EndsWhateverHappenedToTheSceneItTookTheStageFrom) {
    // The first scene: the out scene is an empty scene that never runs.
    StageScene* first = stage();
    theDirector()->runWithScene(make(0.3f, first));
    through(0.3f);
    expectOn(first, "the first scene through a transition");

    // A double tap: the first transition leaves the stage as the second, whose
    // out scene it is, takes it.
    StageScene* tapped = stage();
    replace(kKinds[kFade](0.15f, stage()));
    frames(3);
    replace(make(0.3f, tapped));
    through(0.3f);
    expectOn(tapped, "a double tap");

    // Pushed, covered half-way by a pushed scene, brought back by a pop: it
    // shows the scene it was made from, which no longer runs.
    StageScene* pushed = stage();
    push(make(0.3f, pushed));
    frames(3);
    push(stage());
    frames(2);
    pop();
    through(0.3f);
    expectOn(pushed, "a pushed transition covered and popped back to");
    pop();
    frames(2);
    // Back on the scene those transitions were made from, which shows none of
    // the grid a tile transition put on it.
    EXPECT_EQ(running(), tapped);
    EXPECT_TRUE(tapped->getGrid() == nullptr || !tapped->getGrid()->isActive());

    // Kept: made while one scene runs, shown after that scene left the stage,
    // then shown once more after it finished.
    StageScene* keptIn = stage();
    CCScene* kept = make(0.2f, keptIn);
    kept->retain();
    replace(stage());
    frames(2);
    push(kept);
    through(0.2f);
    expectOn(keptIn, "a kept transition shown after its out scene left");
    askAgain(kept, replace);
    through(0.2f);
    expectOn(keptIn, "a kept transition shown a second time");
    kept->release();
    pop();
    frames(2);

    // Nested: the inner one outlasts the outer one, which takes its out scene
    // off the stage as it hands over; and the other way round.
    StageScene* inner = stage();
    replace(kKinds[kRotoZoom](0.12f, make(0.3f, inner)));
    through(0.3f);
    expectOn(inner, "inside a shorter transition");
    StageScene* outer = stage();
    replace(make(0.1f, kKinds[kSlideInR](0.3f, outer)));
    through(0.3f);
    expectOn(outer, "around a longer transition");

    // A negative duration ends like no duration.
    StageScene* negative = stage();
    replace(make(-1.0f, negative));
    through(0);
    expectOn(negative, "a negative duration");

    // A script's cleanup of the running transition ends it.
    StageScene* cleaned = stage();
    replace(make(0.3f, cleaned));
    frames(2);
    if (running()->isTransitionScene()) {
        lifeOf(running())->cleanupOnStage = true;
        running()->cleanup();
        frames(3);
        expectOn(cleaned, "cleaned up on the stage");
    }

    settle();
    expectNoFaults("while settling");
    expectNothingLeft("while running");
}

// Entered anywhere but as the director's scene, a transition is a plain node:
// added to a layer (made before the first scene, or kept after the scene it
// was made from left, and added again), or entered by a script's own call. Touch
// dispatch stays with the director's stage (on under a plain scene, off under
// a running transition, whatever such a node does), and the scene it would show
// does not enter through it: shown by the director, it enters once.
TEST_P(EveryKind, OffTheDirectorsStageIsAPlainNode) {
    StageScene* earlyIn = stage();
    CCScene* early = make(0.2f, earlyIn);
    ASSERT_NE(early, nullptr);
    early->retain();
    StageScene* root = stage();
    theDirector()->runWithScene(root);
    frames(1);
    root->layer()->addChild(early);
    ASSERT_EQ(early->getParent(), root->layer());
    through(0.2f);
    expectOn(root, "made before the first scene, added to a layer");
    EXPECT_TRUE(early->isRunning());
    EXPECT_EQ(earlyIn->life().events, "");

    // Taken off the layer while a transition runs: touches stay off.
    push(kKinds[kFade](0.3f, stage()));
    frames(2);
    ASSERT_TRUE(running()->isTransitionScene());
    root->layer()->removeChild(early, false);
    EXPECT_FALSE(director->getTouchDispatcher()->isDispatchEvents());
    through(0.3f);
    pop();
    frames(2);
    expectOn(root, "taken off a layer under a running transition");

    // Kept after the scene it was made from left, added to a layer later;
    // the early one added again.
    StageScene* keptIn = stage();
    CCScene* kept = make(0.2f, keptIn);
    kept->retain();
    StageScene* next = stage();
    replace(next);
    frames(2);
    next->layer()->addChild(kept);
    next->layer()->addChild(early);
    ASSERT_EQ(kept->getParent(), next->layer());
    through(0.2f);
    expectOn(next, "kept, added to a layer after its scene left");
    next->layer()->removeChild(kept, false);
    frames(1);
    EXPECT_EQ(keptIn->life().events, "");

    // Entered by a script's own call; then a plain scene change; then the
    // scene it would show pushed and popped.
    lifeOf(kept)->loose = true;
    enterByHand(kept);
    through(0.2f);
    expectOn(next, "entered by a script's own call");
    StageScene* after = stage();
    replace(after);
    frames(2);
    expectOn(after, "entered by hand, then a scene change");
    push(keptIn);
    frames(2);
    expectOn(keptIn, "the scene it would show pushed");
    pop();
    frames(2);
    expectOn(after, "that scene popped");
    EXPECT_EQ(keptIn->life().events, "enter enterDone exitStart exit cleanup");
    exitByHand(kept);
    EXPECT_EQ(lifeOf(kept)->enters, lifeOf(kept)->exits);
    frames(1);
    expectNoFaults("");

    early->release();
    kept->release();
    settle();
    expectNoFaults("while settling");
    expectNothingLeft("while running");
}

// The director's end in the middle of a transition: the scene it replaced
// and the one it was to show leave for good, exit first, then cleanup.
TEST_P(EveryKind, TheEndInTheMiddleCleansUpBothScenes) {
    // Shared with the scenes' handlers, which may outlive this function.
    auto outEvents = std::make_shared<std::string>();
    auto inEvents = std::make_shared<std::string>();
    auto recorder = [](std::shared_ptr<std::string> to) {
        return [to](StageScene&, Hook hook) { *to += std::string(to->empty() ? "" : " ") + kHookNames[hook]; };
    };
    theDirector()->runWithScene(StageScene::create(recorder(outEvents)));
    frames(1);
    // One frame: the transition takes the stage (a kind with nothing to
    // animate hands over at the next pass).
    replace(make(0.5f, StageScene::create(recorder(inEvents))));
    frames(1);
    EXPECT_TRUE(running()->isTransitionScene());
    end();
    EXPECT_EQ(*outEvents, "enter enterDone exitStart exit cleanup");
    EXPECT_EQ(*inEvents, "enter exit cleanup");
    expectNoFaults("at the end");
    expectNothingLeft("at the end");
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryKind, testing::Range(0, kKindCount));

// A script's own exit and enter (the utility API's onExit and onEnter) of the
// stage's scenes: a scene exits only while it runs, exits pair with enters,
// cleanup comes after the exit, and a running transition exited that way hands
// the stage to its scene at the next frame instead of staying the running
// scene with touches on.
TEST_F(SceneStackRules, AScriptsOwnExitsPairWithTheDirectorsEnters) {
    theDirector()->runWithScene(stage());
    frames(1);
    struct Case {
        const char* name;
        void (*change)(StageScene* exited);
        const char* events;
    };
    const Case cases[] = {
        {"replaced", [](StageScene*) { replace(stage()); }, "enter enterDone exit cleanup"},
        {"replaced by itself",
         [](StageScene* exited) {
             exited->life().restart = true;
             replace(exited);
         },
         "enter enterDone exit cleanup enter enterDone"},
        {"covered and popped back to",
         [](StageScene*) {
             push(stage());
             theDirector()->drawScene();
             pop();
         },
         "enter enterDone exit enter enterDone"},
        {"entered again by hand, then replaced",
         [](StageScene* exited) {
             enterByHand(exited);
             replace(stage());
         },
         "enter enterDone exit enter exitStart exit cleanup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageScene* scene = stage();
        replace(scene);
        frames(1);
        exitByHand(scene);
        frames(1);
        EXPECT_EQ(running(), scene);
        c.change(scene);
        frames(2);
        EXPECT_EQ(scene->life().events, c.events);
        expectNoFaults("");
    }
    for (int kind : {kFade, 1, kSlideInR, 12, 14, 15, 16}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        // The transition itself.
        StageScene* in = stage();
        replace(kKinds[kind](0.5f, in));
        frames(2);
        ASSERT_TRUE(running()->isTransitionScene());
        CCScene* transition = running();
        exitByHand(transition);
        frames(2);
        EXPECT_EQ(running(), in);
        EXPECT_TRUE(director->getTouchDispatcher()->isDispatchEvents());
        EXPECT_EQ(lifeOf(transition)->events, "enter enterDone exit cleanup");
        EXPECT_EQ(in->life().events, "enter exit enter enterDone");
        expectNoFaults("the transition exited");
        // Its scenes, the one it shows exited and entered again.
        StageScene* out = static_cast<StageScene*>(running());
        StageScene* shown = stage();
        replace(kKinds[kind](0.3f, shown));
        frames(2);
        exitByHand(out);
        exitByHand(shown);
        enterByHand(shown);
        through(0.3f);
        EXPECT_EQ(running(), shown);
        EXPECT_EQ(out->life().events, "enter exit enter enterDone exitStart exit cleanup");
        EXPECT_EQ(shown->life().events, "enter exit enter enterDone");
        expectNoFaults("its scenes exited");
    }
    settle();
    expectNoFaults("while settling");
    expectNothingLeft("while running");
}

// A transition draws its scenes: as a child of one of them, or with scenes the
// director shows or holds, it would draw itself again without end, or enter
// those scenes a second time. Such a child is refused, with a log line; a
// transition whose scenes have no place yet is a node like any other.
TEST_F(SceneStackRules, ATransitionIsNoChildOfTheScenesItDraws) {
    StageScene* root = stage();
    theDirector()->runWithScene(root);
    frames(1);
    auto layerOf = [](CCScene* scene) { return static_cast<CCNode*>(scene->getChildren()->objectAtIndex(0)); };
    auto refused = [](CCNode* parent, CCScene* transition) {
        testing::internal::CaptureStdout();
        parent->addChild(transition);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(transition->getParent(), nullptr);
        EXPECT_NE(log.find("CCNode::addChild: the child is a transition whose scenes"), std::string::npos) << log;
    };
    for (int kind : {kFade, kSlideInR, kRotoZoom}) {
        SCOPED_TRACE(kind);
        // Made while the running scene runs, added to its layer.
        CCScene* fromRunning = kKinds[kind](0.2f, stage());
        refused(layerOf(running()), fromRunning);
        // Made for a scene that is then pushed, added to that scene's layer;
        // nested inside another transition too.
        StageScene* in = stage();
        CCScene* toPushed = kKinds[kind](0.2f, in);
        CCScene* around = kKinds[kFade](0.2f, kKinds[kind](0.2f, stage()));
        push(in);
        frames(2);
        refused(layerOf(in), toPushed);
        refused(CCNode::create(), toPushed);
        refused(layerOf(in), around);
        pop();
        frames(2);
        // Kept after it finished, added to its scene's layer.
        StageScene* shown = stage();
        CCScene* finished = kKinds[kind](0.1f, shown);
        finished->retain();
        push(finished);
        through(0.1f);
        ASSERT_EQ(running(), shown);
        refused(layerOf(shown), finished);
        pop();
        frames(2);
        finished->release();
        // Both its scenes gone from the stage: a node like any other.
        replace(stage());
        frames(1);
        CCScene* loose = kKinds[kind](0.1f, stage());
        replace(stage());
        frames(1);
        CCNode* holder = CCNode::create();
        holder->addChild(loose);
        EXPECT_EQ(loose->getParent(), holder);
        // A node that holds it is refused under a scene it draws.
        CCNode* drawnLayer = layerOf(static_cast<CCTransitionScene*>(loose)->getInScene());
        testing::internal::CaptureStdout();
        drawnLayer->addChild(holder);
        const std::string held = testing::internal::GetCapturedStdout();
        EXPECT_EQ(holder->getParent(), nullptr);
        EXPECT_NE(held.find("CCNode::addChild: the child holds a transition whose scenes"), std::string::npos) << held;
        holder->removeChild(loose, true);
        frames(2);
        expectNoFaults("");
    }
    settle();
    expectNoFaults("while settling");
    expectNothingLeft("while running");
}

// A scene change from a timer (before the hand-over) or a scheduled function
// (after it) in any pass of a transition, the pass of its hand-over too.
TEST_F(SceneStackRules, ChangesInTheHandOverPassWin) {
    theDirector()->runWithScene(stage());
    frames(1);
    startTimers();
    const char* const sources[] = {"timer", "scheduled function"};
    for (const char* source : sources) {
        for (int op = 0; op < 3; ++op) {
            for (int pass = 0; pass < 8; ++pass) {
                SCOPED_TRACE(testing::Message() << source << " op " << op << " pass " << pass);
                push(stage());
                frames(1);
                StageScene* in = stage();
                StageScene* other = stage();
                replace(moveIn(in));
                int passes = 0;
                g_act = [&](const char* where) {
                    if (std::string(where) != source || passes++ != pass) return;
                    if (op == 0) replace(other);
                    if (op == 1) pop();
                    if (op == 2) push(other);
                };
                frames(10);
                g_act = nullptr;
                EXPECT_NE(running(), nullptr);
                EXPECT_FALSE(running()->isTransitionScene());
                expectNoFaults("");
                popToRoot();
                frames(1);
            }
        }
    }
    stopTimers();
    settle();
    expectNoFaults("while settling");
    expectNothingLeft("while running");
}

// Cleanup handlers that push a scene whenever a scene is cleaned up: the pop
// to the root stops, logs, and a later one finishes the job.
TEST_F(SceneStackRules, PopToRootIsBoundedWhenCleanupHandlersPush) {
    theDirector()->runWithScene(stage());
    frames(1);
    int pushes = 600;
    std::function<StageScene*()> pushing = [&]() -> StageScene* {
        return stage()->on(kCleanup, [&] {
            if (pushes-- > 0) theDirector()->pushScene(pushing());
        });
    };
    push(pushing());
    push(stage());
    frames(1);
    testing::internal::CaptureStdout();
    popToRoot();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("popToSceneStackLevel(1): cleanup handlers pushed more than"), std::string::npos) << log;
    EXPECT_GT(director->getSceneStackDepth(), 1u);
    for (int i = 0; i < 5 && director->getSceneStackDepth() > 1; ++i) {
        testing::internal::CaptureStdout();
        popToRoot();
        testing::internal::GetCapturedStdout();
    }
    EXPECT_EQ(director->getSceneStackDepth(), 1u);
    frames(2);
    settle();
    expectNoFaults("");
    expectNothingLeft("while running");
}

// A redirect: a scene's layer, as it enters, asks for another scene or pops
// the scene it is part of, which has not entered yet itself (its children
// enter first). The scene still enters before it is cleaned up: it takes the
// stage, and leaves at the next switch with its exit, then its cleanup.
TEST_F(SceneStackRules, ARedirectFromAChildsEnterHandlerEntersTheSceneFirst) {
    struct Case {
        const char* name;
        void (*ask)(CCScene*);     // how the scene is asked for
        bool throughFade;          // inside a transition
        void (*redirect)(CCScene*);  // what its layer's enter handler asks for
        const char* events;        // the scene's hooks
    };
    auto replaceOther = [](CCScene* other) { replace(other); };
    auto replaceFaded = [](CCScene* other) { replace(fade(other)); };
    auto popIt = [](CCScene*) { pop(); };
    auto pushOther = [](CCScene* other) { push(other); };
    const char* const kStaged = "enter enterDone exitStart exit cleanup";
    const Case cases[] = {
        {"pushed, replaced", push, false, replaceOther, kStaged},
        {"pushed, popped", push, false, popIt, kStaged},
        {"pushed, replaced through a fade", push, false, replaceFaded, kStaged},
        {"replacing, replaced", replace, false, replaceOther, kStaged},
        {"replacing, replaced through a fade", replace, false, replaceFaded, kStaged},
        {"pushed through a fade, replaced", push, true, replaceOther, "enter exit cleanup"},
        {"pushed through a fade, popped", push, true, popIt, "enter exit cleanup"},
        {"pushed, pushed over", push, false, pushOther, "enter enterDone exitStart exit"},
    };
    theDirector()->runWithScene(stage());
    frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        push(stage());
        frames(1);
        StageScene* other = stage();
        StageScene* redirected = stage();
        auto redirect = c.redirect;
        redirected->layer()->on(kEnter, [redirect, other] { redirect(other); });
        c.ask(c.throughFade ? fade(redirected) : redirected);
        frames(c.throughFade ? 2 : 1);
        frames(14);
        EXPECT_FALSE(redirected->isRunning());
        EXPECT_EQ(redirected->life().events, c.events);
        EXPECT_NE(running(), redirected);
        expectNoFaults("");
        popToRoot();
        frames(2);
    }
    settle();
    expectNoFaults("while settling");
    expectNothingLeft("while running");
}

// A fade or cross-fade handed over before its animation ended: its scene asked
// for directly while it runs. Once the stack is popped past them, the
// transition, both its scenes and its layer are gone.
TEST_F(SceneStackRules, AFadeHandedOverEarlyLeavesNothing) {
    theDirector()->runWithScene(stage());
    frames(1);
    drainPool();
    for (int kind : {kFade, 1}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        push(stage());
        frames(1);
        StageScene* in = stage();
        push(kKinds[kind](0.5f, in));
        frames(3);
        ASSERT_TRUE(running()->isTransitionScene());
        replace(in);
        frames(2);
        EXPECT_EQ(running(), in);
        EXPECT_EQ(in->life().events, "enter enterDone");
        popToRoot();
        frames(2);
        drainPool();
        expectNoFaults("");
        EXPECT_EQ(g_scenes, 1);
        EXPECT_EQ(g_layers, 1);
    }
    settle();
    expectNothingLeft("while running");
}

// Seventy transitions each inside the next, whose exit handlers each ask for
// the scene after the one they hand the stage to: more hand-overs than one
// switch takes. The switch goes on at the next frame; every scene still enters
// once and exits once.
TEST_F(SceneStackRules, ABoundedSwitchGoesOnAtTheNextFrame) {
    theDirector()->runWithScene(stage());
    frames(1);
    StageScene* last = stage();
    std::vector<CCScene*> chain{last};
    for (int i = 0; i < 70; ++i) chain.insert(chain.begin(), fade(chain.front()));
    g_act = [&chain](const char* where) {
        if (std::string(where) != "transition exit") return;
        for (size_t i = 0; i + 2 < chain.size(); ++i) {
            if (chain[i] == theDirector()->getRunningScene()) replace(chain[i + 2]);
        }
    };
    testing::internal::CaptureStdout();
    replace(chain.front());
    frames(12);
    const std::string log = testing::internal::GetCapturedStdout();
    g_act = nullptr;
    EXPECT_NE(log.find("the rest of the switch waits for the next frame"), std::string::npos) << log;
    EXPECT_EQ(running(), last);
    EXPECT_EQ(last->life().events, "enter enterDone");
    for (CCScene* t : chain) EXPECT_FALSE(t != last && t->isRunning());
    chain.clear();
    expectNoFaults("");
    settle();
    expectNoFaults("while settling");
    expectNothingLeft("while running");
}

// Exit and enter handlers (script events: a node's own handler runs before its
// children exit, after they entered) that add or remove children of the node
// that is exiting or entering: a node exits only after it entered.
TEST_F(SceneStackRules, ChildrenAddedOrRemovedByHandlersEnterBeforeTheyExit) {
    NodeEventEngine* engine = new NodeEventEngine();
    CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
    theDirector()->runWithScene(stage());
    frames(1);
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(testing::Message() << "case " << c);
        StageScene* scene = stage();
        StageLayer* parent = scene->layer();
        StageLayer* first = StageLayer::create();
        StageLayer* second = StageLayer::create();
        // The second enters before the first.
        if (c >= 2) parent->addChild(second);
        parent->addChild(first);
        StageLayer* added = StageLayer::create();
        added->retain();
        engine->handler = [&](CCNode* node, int event) {
            if (c == 0 && node == parent && event == kCCNodeOnExit) parent->addChild(added);
            if (c == 1 && node == parent && event == kCCNodeOnExit) parent->removeChild(first, true);
            if (c == 2 && node == first && event == kCCNodeOnEnter) parent->addChild(added);
            if (c == 3 && node == first && event == kCCNodeOnEnter) parent->removeChild(second, true);
        };
        push(scene);
        frames(1);
        pop();
        frames(1);
        engine->handler = nullptr;
        EXPECT_EQ(first->enters(), first->exits());
        EXPECT_EQ(added->enters(), added->exits());
        EXPECT_FALSE(added->isRunning());
        added->release();
        drainPool();
        expectNoFaults("");
    }
    settle();
    CCScriptEngineManager::sharedManager()->setScriptEngine(nullptr);
    expectNoFaults("while settling");
    expectNothingLeft("while running");
}

// A clipping node taken off the stage as it enters (by the enter handler of a
// node below it, which enters first) exits once its enter is over, and its
// stencil, which would enter after it, never runs.
TEST_F(SceneStackRules, AClippingNodeTakenOffAsItEntersLeavesItsStencilOff) {
    theDirector()->runWithScene(stage());
    frames(1);
    for (bool cleanup : {true, false}) {
        SCOPED_TRACE(cleanup ? "with its cleanup" : "kept");
        CCNode* stencil = CCNode::create();
        CCClippingNode* clip = CCClippingNode::create(stencil);
        StageLayer* content = StageLayer::create();
        clip->addChild(content);
        content->on(kEnter, [clip, cleanup] { clip->removeFromParentAndCleanup(cleanup); });
        clip->retain();
        static_cast<StageScene*>(running())->layer()->addChild(clip);
        EXPECT_EQ(clip->getParent(), nullptr);
        EXPECT_FALSE(clip->isRunning());
        EXPECT_FALSE(stencil->isRunning());
        EXPECT_FALSE(content->isRunning());
        EXPECT_EQ(content->exits(), 1);
        clip->release();
    }
    frames(1);
    expectNoFaults("");
}

// Random sequences: at any of a scene's or a transition's handlers, in a timer
// (before a pass's hand-over), a scheduled function (after it), an action
// callback, or between frames, a push, pop or replace (most through a
// transition of any kind and several durations, a negative one too, some
// nested), a pop to the root or to a level of the stack, the running scene
// replaced by itself, an action run on the running scene, the scene asked last
// asked again through another transition, the top scene pushed once more, a
// transition the game kept shown again, or two of these at once. The first
// scene may come through a transition too. Transitions are added as children:
// one made before the first scene, kept ones (added again after they were
// taken off); the stage's scenes and transitions are exited and entered again
// by a script's own calls; the actions on a transition's scenes are
// stopped. Every scene's layer takes touches and holds a popup that swallows
// them and takes keys, holding content; at the enter and exit of any of these
// nodes, scenes and transitions (their script events, inside the enter and
// exit), a handler may take the node, its parent or an ancestor off, with its
// cleanup or not or with its siblings, put it elsewhere (on the stage, in
// another layer, aside), exit or enter it by a script's own call, or change
// the scene. After every frame every layer that runs hangs through running
// nodes from a scene the director shows, its enters and exits pair, and only
// such layers take touches or keys.
// The seeds are fixed, so a failure repeats; each runs on to a settled stage
// while the game runs; the last of a block runs to the director's end, which
// comes after any of its frames; checked all the way.

class SeededSequence : public SceneStackHandlerTest, public testing::WithParamInterface<unsigned> {
protected:
    void drive(unsigned seed, int operations, int frameCount) {
        m_random.seed(seed);
        m_budget = operations;
        // Installed before anything is made, so that every node reports its
        // enter and exit to nodeAct, as to a script's handlers.
        NodeEventEngine* engine = new NodeEventEngine();
        engine->handler = [this](CCNode* node, int event) {
            // The nodes a game makes, which have handlers; not those a
            // transition makes for itself.
            if (dynamic_cast<StageLayer*>(node) == nullptr && lifeOf(node) == nullptr) return;
            if (event == kCCNodeOnEnter) nodeAct(node, "node enter");
            if (event == kCCNodeOnExit) nodeAct(node, "node exit");
        };
        CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        m_aside = CCNode::create();
        m_aside->retain();
        g_act = [this](const char* where) { act(where); };
        if (theDirector()->getRunningScene() != nullptr) {
            replace(newScene());
        } else {
            // Made before the first scene: its out scene is an empty one.
            CCScene* early = kKinds[pick(kKindCount)](0.2f, newScene());
            early->retain();
            m_kept.push_back(early);
            theDirector()->runWithScene(next());
        }
        startTimers();
        for (int i = 0; i < frameCount; ++i) {
            frames(1);
            if (i % 3 == 0) act("frame");
        }
        m_budget = 0;
        g_act = nullptr;
        stopTimers();
        for (CCScene* kept : m_kept) kept->release();
        m_kept.clear();
        // What was put aside goes, with its cleanup.
        m_aside->cleanup();
        m_aside->release();
        m_aside = nullptr;
    }

    // A scene whose layer takes touches and holds a popup that swallows them
    // and takes keys, with content of its own.
    StageScene* newScene() {
        StageScene* scene = StageScene::create([this](StageScene&, Hook hook) { act(kHookNames[hook]); });
        StageLayer* popup = StageLayer::create();
        popup->setTouchMode(kCCTouchesOneByOne);
        popup->setTouchEnabled(true);
        popup->setKeypadEnabled(true);
        popup->addChild(StageLayer::create());
        scene->layer()->setTouchEnabled(true);
        scene->layer()->addChild(popup);
        return scene;
    }

    // At the enter or exit of any node: the node, its parent or an ancestor
    // taken off (with its cleanup or not, or with all its siblings), added
    // elsewhere (on the stage, to another layer, or aside), exited or entered
    // by a script's own call; or a scene change.
    void nodeAct(CCNode* node, const char* where) {
        if (m_budget <= 0) return;
        const int op = pick(64);
        if (op >= 12) {
            if (op < 16) act(where);
            return;
        }
        --m_budget;
        m_trace << where << ":n" << op << " ";
        std::vector<CCNode*> line;
        for (CCNode* n = node; n != nullptr; n = n->getParent()) line.push_back(n);
        CCNode* target = line[static_cast<size_t>(pick(std::min(static_cast<int>(line.size()), 4)))];
        StageLayer* layer = dynamic_cast<StageLayer*>(target);
        switch (op) {
        case 0:
            if (layer != nullptr) layer->removeFromParentAndCleanup(true);
            break;
        case 1:
            // Taken off and kept aside, as a game keeps a popup to show again.
            if (layer != nullptr) moveTo(layer, m_aside, false);
            break;
        case 2:
            if (layer != nullptr && dynamic_cast<StageLayer*>(layer->getParent()) != nullptr) {
                layer->getParent()->removeAllChildrenWithCleanup(true);
            }
            break;
        case 3:
        case 4:
        case 5:
            if (layer != nullptr) moveElsewhere(layer);
            break;
        case 6:
        case 7:
            if (layer != nullptr || lifeOf(target) != nullptr) exitByHand(target);
            break;
        case 8:
            // Entered again where it hangs on the stage, once a script exited it.
            if (layer != nullptr && layer->exitedByHand() && layer->getParent() != nullptr &&
                runsUnder(layer->getParent(), shownScenes())) {
                enterByHand(layer);
            }
            break;
        case 9:
            // The node itself, from its own handler: it runs (its enter), or
            // its exit is under way, which refuses.
            if (dynamic_cast<StageLayer*>(node) != nullptr) enterByHand(node);
            break;
        case 10:
            // A layer put aside comes back on the stage.
            if (m_aside->getChildrenCount() > 0) {
                StageLayer* back = dynamic_cast<StageLayer*>(
                    m_aside->getChildren()->objectAtIndex(static_cast<unsigned int>(pick(m_aside->getChildrenCount()))));
                if (back != nullptr) moveTo(back, stageLayer(), pick(2) == 0);
            }
            break;
        default:
            act(where);
            break;
        }
    }

    // The running scene's layer, when it is one of these scenes and has one.
    static StageLayer* stageLayer() {
        StageScene* scene = dynamic_cast<StageScene*>(theDirector()->getRunningScene());
        return scene != nullptr ? scene->layer() : nullptr;
    }

    void moveElsewhere(StageLayer* layer) {
        CCNode* to = nullptr;
        const int where = pick(3);
        if (where == 0) to = stageLayer();
        if (where == 1 && !g_liveLayers.empty()) {
            auto chosen = g_liveLayers.begin();
            std::advance(chosen, pick(static_cast<int>(g_liveLayers.size())));
            to = chosen->second;
        }
        moveTo(layer, to != nullptr ? to : m_aside, pick(2) == 0);
    }

    // Taken off (with its cleanup or not) and added to `to`, unless it holds
    // `to`. A node taken off without its cleanup and let go would keep its
    // paused actions, and they it, for good: the game puts it somewhere, aside
    // when the handlers of its exit put `to` below it or let `to` go.
    void moveTo(StageLayer* layer, CCNode* to, bool cleanup) {
        if (to == nullptr) return;
        auto holds = [](CCNode* node, CCNode* below) {
            for (CCNode* n = below; n != nullptr; n = n->getParent()) {
                if (n == node) return true;
            }
            return false;
        };
        auto kept = [this](CCNode* node) {
            CCNode* root = node;
            while (root->getParent() != nullptr) root = root->getParent();
            return root == m_aside || hangsFromDirector(node);
        };
        if (holds(layer, to)) return;
        // Held: the handlers of its exit may drop either.
        layer->retain();
        to->retain();
        layer->removeFromParentAndCleanup(cleanup);
        if (layer->getParent() == nullptr) {
            (holds(layer, to) || !kept(to) ? m_aside : to)->addChild(layer);
            // Refused (it holds a transition whose scenes the director
            // shows or holds): the game lets it go, with its cleanup.
            if (layer->getParent() == nullptr && !layer->isRunning()) layer->cleanup();
        }
        to->release();
        layer->release();
    }

    CCScene* next() {
        CCScene* scene = newScene();
        const int kind = pick(kKindCount + 3);
        static const float kDurations[] = {0.0f, 0.05f, 0.2f, 0.35f, -0.1f};
        const float t = kDurations[pick(5)];
        CCScene* made = scene;
        if (kind < kKindCount) made = kKinds[kind](t, scene);
        if (kind == kKindCount) made = kKinds[pick(kKindCount)](t, kKinds[pick(kKindCount)](t, scene));
        // Some the game keeps, to show again later.
        if (made != scene && pick(4) == 0) {
            made->retain();
            m_kept.push_back(made);
        }
        return made;
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    void act(const char* where) {
        if (m_budget <= 0) return;
        const int op = pick(32);
        if (op > 15) return;
        --m_budget;
        m_trace << where << ":" << op << " ";
        const int depth = static_cast<int>(theDirector()->getSceneStackDepth());
        switch (op) {
        case 0:
            push(next());
            break;
        case 1:
            if (depth > 1) pop();
            break;
        case 2:
        case 3:
            replace(next());
            break;
        case 4:
            if (depth > 1) popToRoot();
            break;
        case 5:
            // Any level, the ones beyond the stack included.
            popToLevel(1 + pick(depth + 1));
            break;
        case 6:
            restart();
            break;
        case 7:
            if (CCScene* scene = theDirector()->getRunningScene()) {
                scene->runAction(CCRepeatForever::create(CCRotateBy::create(1, 1)));
            }
            break;
        case 9:
            // The scene asked for last, asked again through a transition, as a
            // double tap does with a scene the game keeps.
            if (CCScene* top = theDirector()->getTopScene()) {
                CCTransitionScene* shown = dynamic_cast<CCTransitionScene*>(top);
                CCScene* again = shown != nullptr ? shown->getInScene() : top;
                if (again != theDirector()->getRunningScene()) replace(kKinds[pick(kKindCount)](0.05f, again));
            }
            break;
        case 10:
            // The top scene pushed once more.
            if (CCScene* top = theDirector()->getTopScene()) push(top);
            break;
        case 11:
            // A transition the game kept, shown again wherever its scenes are:
            // its out scene has left the stage, or it finished already.
            if (!m_kept.empty()) {
                CCScene* kept = m_kept[static_cast<size_t>(pick(static_cast<int>(m_kept.size())))];
                // On the stage, or leaving it (a restart is op 6).
                if (kept->isRunning() || kept == theDirector()->getRunningScene() || kept->getParent() != nullptr) {
                    break;
                }
                // Each scene it brings in starts a new life with it.
                for (CCScene* s = kept; s != nullptr;) {
                    if (Life* life = lifeOf(s)) life->cleaned = false;
                    CCTransitionScene* t = dynamic_cast<CCTransitionScene*>(s);
                    s = t != nullptr ? t->getInScene() : nullptr;
                }
                if (pick(2) == 0) {
                    push(kept);
                } else {
                    replace(kept);
                }
            }
            break;
        case 12:
            // A kept transition added to the running scene's layer (refused
            // when it draws a scene the director shows or holds).
            if (StageScene* scene = dynamic_cast<StageScene*>(theDirector()->getRunningScene())) {
                if (!m_kept.empty() && scene->layer() != nullptr) {
                    CCScene* kept = m_kept[static_cast<size_t>(pick(static_cast<int>(m_kept.size())))];
                    if (kept->getParent() == nullptr) {
                        // Added again after it left, it starts a new life
                        // (a plain node: its scenes' lives are the director's).
                        if (Life* life = lifeOf(kept)) life->cleaned = false;
                        scene->layer()->addChild(kept);
                    }
                }
            }
            break;
        case 13:
            // A kept transition taken off its parent.
            for (CCScene* kept : m_kept) {
                if (kept->getParent() != nullptr && pick(2) == 0) kept->removeFromParentAndCleanup(false);
            }
            break;
        case 14:
            // One of the stage's scenes exited by a script's own call, or one
            // so exited entered again.
            if (CCScene* scene = theDirector()->getRunningScene()) {
                std::set<CCNode*> stageNodes;
                collectStage(scene, stageNodes);
                // In the order of their names, so that a seed repeats.
                std::map<std::string, CCNode*> named;
                for (CCNode* node : stageNodes) {
                    if (Life* life = lifeOf(node)) named[life->name] = node;
                }
                if (named.empty()) break;
                auto chosen = named.begin();
                std::advance(chosen, pick(static_cast<int>(named.size())));
                CCNode* node = chosen->second;
                // Entered again: the running scene or a scene it brings in, not
                // the one a transition was made from, which it may not have
                // taken the stage from, and would not exit then; and only
                // while the running scene is still the top of the stack (once
                // it left for good, its scenes may have been cleaned up).
                bool shown = false;
                for (CCScene* s = scene; s != nullptr && !shown;) {
                    shown = s == node;
                    CCTransitionScene* t = dynamic_cast<CCTransitionScene*>(s);
                    s = t != nullptr ? t->getInScene() : nullptr;
                }
                if (node->isRunning()) {
                    exitByHand(node);
                } else if (lifeOf(node)->exitedByHand && shown && scene == theDirector()->getTopScene()) {
                    enterByHand(node);
                }
            }
            break;
        case 15:
            // The actions on a transition's scenes stopped.
            if (CCTransitionScene* t = dynamic_cast<CCTransitionScene*>(theDirector()->getRunningScene())) {
                CCScene* scene = pick(2) == 0 ? t->getInScene() : t->getOutScene();
                if (pick(2) == 0) {
                    scene->stopAllActions();
                } else {
                    theDirector()->getActionManager()->removeAllActionsFromTarget(scene);
                }
            }
            break;
        default:
            // A double tap.
            ++m_budget;
            act(where);
            act(where);
            break;
        }
    }

    std::mt19937 m_random;
    int m_budget = 0;
    std::vector<CCScene*> m_kept;
    // Where layers taken off are put aside, off the stage.
    CCNode* m_aside = nullptr;
    // The handlers' operations, for a failure's message.
    std::ostringstream m_trace;
};

// Each block runs its seeds one after another on one director, each to a
// settled stage, and its last one to the director's end.
const unsigned kSeedsPerBlock = 12;

TEST_P(SeededSequence, KeepsTheStageConsistent) {
    const unsigned first = GetParam() * kSeedsPerBlock + 1;
    for (unsigned seed = first; seed < first + kSeedsPerBlock; ++seed) {
        m_trace.str("");
        const bool toTheEnd = seed + 1 == first + kSeedsPerBlock;
        drive(seed, 30, toTheEnd ? 1 + static_cast<int>(seed * 7919u % 60u) : 60);
        const std::string trace = " (seed " + std::to_string(seed) + ") " + m_trace.str();
        expectNoFaults("during" + trace);
        if (toTheEnd) {
            end();
            expectNothingLeft("at the end after" + trace);
        } else {
            settle();
            expectNoFaults("while settling after" + trace);
            expectNothingLeft("while running after" + trace);
        }
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SeededSequence, testing::Range(0u, 20u));

}  // namespace
