// SceneStackTransitionKindTest.cpp: every kind of transition, whatever
// happens to the scenes it shows while it plays.
#include "SceneStackHandlerSupport.h"

namespace {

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

}  // namespace
