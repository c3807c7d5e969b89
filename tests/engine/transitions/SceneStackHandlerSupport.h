// SceneStackHandlerSupport.h: the checker and fixture of the scene-stack
// tests. Scene and transition handlers, timers, scheduled functions and action
// callbacks push, pop and replace scenes, with and without transitions (nested
// ones too). A checker watches every scene and transition as it goes and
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
//
// Each test file takes its own copy (an unnamed namespace), so that no file's
// checker sees another's scenes; not every file uses every helper.
#ifndef TESTS_ENGINE_TRANSITIONS_SCENESTACKHANDLERSUPPORT_H
#define TESTS_ENGINE_TRANSITIONS_SCENESTACKHANDLERSUPPORT_H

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

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"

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
        // (A transition added to a node is a plain node there: it starts
        // afresh with that node, its cleanup and enter too.)
        if (life.cleaned && !life.restart && node->getParent() == nullptr) {
            fault(life.name + " entered after its cleanup");
        }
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
        // (A transition hanging from a node is cleaned up with that node, as
        // often as a game cleans up what holds it, like any node.)
        if (life.cleaned && node->getParent() == nullptr) fault(life.name + " cleaned up twice");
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
    // A restart asked before stays due: the director makes it at its switch.
    const bool restart = life != nullptr && life->restart;
    if (life != nullptr) life->exitedByHand = false;
    // As the utility API does; refused, the node stays as it was.
    if (!theDirector()->enterByScript(node) && life != nullptr) life->exitedByHand = exited;
    if (life != nullptr && restart) life->restart = true;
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

StageScene* stage(StageScene::Handler handler = nullptr) { return StageScene::create(std::move(handler)); }

using SceneStackRules = SceneStackHandlerTest;

}  // namespace

#pragma GCC diagnostic pop

#endif  // TESTS_ENGINE_TRANSITIONS_SCENESTACKHANDLERSUPPORT_H
