// SceneStackHandlerTest.cpp: the rules of the scene stack that handlers
// meet: nested transitions, a script's own enters and exits, transitions as
// children, the hand-over pass, bounded switches, and nodes added or taken off by handlers.
#include "SceneStackHandlerSupport.h"

#include <chrono>

namespace {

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

// A game that pushes a scene at each step of a long walk through its menus,
// then goes back to the first with popToRootScene: each scene that left was
// looked for on the whole stack below it, so a hundred thousand scenes took
// many minutes. The bound only guards against that hang.
TEST_F(SceneStackRules, PopToRootAfterAHundredThousandPushesEnds) {
    theDirector()->runWithScene(stage());
    frames(1);
    CCScene* root = running();
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < 100000; ++i) push(CCScene::create());
    frames(1);
    popToRoot();
    frames(1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_LT(seconds, 120.0) << "took a while to pop";
    EXPECT_EQ(director->getSceneStackDepth(), 1u);
    EXPECT_EQ(running(), root);
    settle();
    expectNoFaults("");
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

}  // namespace
