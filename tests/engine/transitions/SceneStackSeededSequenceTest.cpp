// SceneStackSeededSequenceTest.cpp: random but seeded sequences of scene
// changes, checked after every frame.
#include "SceneStackHandlerSupport.h"

namespace {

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
