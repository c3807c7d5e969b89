// TransitionBadInputTest.cpp: the transitions given what scripts can hand the
// engine around them: window sizes, durations and scenes no game would use.
// Each case must neither crash nor trip the sanitizers, and the transition
// must still hand the stage to its scene.
#include <gtest/gtest.h>

#include <functional>

#include "director/CCDirector.h"
#include "input/CCTouchDispatcher.h"
#include "layers_scenes/CCScene.h"
#include "layers_scenes/CCTransition.h"
#include "layers_scenes/CCTransitionPageTurn.h"
#include "layers_scenes/CCTransitionProgress.h"
#include "platform/CCEGLView.h"
#include "support/PausedDirectorFixture.h"

namespace {

const float kWidth = 64;
const float kHeight = 48;

class TransitionBadInput : public PausedDirectorTest {
protected:
    TransitionBadInput() : PausedDirectorTest(kWidth, kHeight) {}

    void TearDown() override {
        CCEGLView::sharedOpenGLView()->setDesignResolutionSize(kWidth, kHeight, kResolutionExactFit);
        PausedDirectorTest::TearDown();
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i) frame(0.05f);
    }
};

struct Kind {
    const char* name;
    std::function<CCTransitionScene*(float, CCScene*)> create;
};

const Kind kPictureKinds[] = {
    {"cross fade", [](float t, CCScene* s) { return CCTransitionCrossFade::create(t, s); }},
    {"radial", [](float t, CCScene* s) { return CCTransitionProgressRadialCW::create(t, s); }},
    {"horizontal", [](float t, CCScene* s) { return CCTransitionProgressHorizontal::create(t, s); }},
    {"in-out", [](float t, CCScene* s) { return CCTransitionProgressInOut::create(t, s); }},
    {"plain progress", [](float t, CCScene* s) { return CCTransitionProgress::create(t, s); }},
};

// A design resolution a script may set (finite, above 0) so large that the
// window has no size in whole pixels: the transitions that take a picture of a
// scene have nothing to draw it into, and hand over at once.
TEST_F(TransitionBadInput, APictureTransitionInAWindowBeyondAnyTextureHandsOver) {
    director->runWithScene(CCScene::create());
    frames(1);
    CCEGLView::sharedOpenGLView()->setDesignResolutionSize(1e20f, 1e20f, kResolutionExactFit);
    ASSERT_FLOAT_EQ(director->getWinSize().width, 1e20f);
    for (const Kind& kind : kPictureKinds) {
        SCOPED_TRACE(kind.name);
        CCScene* next = CCScene::create();
        CCTransitionScene* transition = kind.create(0.2f, next);
        ASSERT_NE(transition, nullptr);
        director->replaceScene(transition);
        frames(4);
        EXPECT_EQ(director->getRunningScene(), next);
        EXPECT_TRUE(director->getTouchDispatcher()->isDispatchEvents());
    }
}

const Kind kGridKinds[] = {
    {"turn off tiles", [](float t, CCScene* s) { return CCTransitionTurnOffTiles::create(t, s); }},
    {"split columns", [](float t, CCScene* s) { return CCTransitionSplitCols::create(t, s); }},
    {"fade tiles", [](float t, CCScene* s) { return CCTransitionFadeTR::create(t, s); }},
    {"page turn", [](float t, CCScene* s) { return CCTransitionPageTurn::create(t, s, false); }},
};

// The grid transitions take a texture of the window's size in pixels: in a
// window beyond any whole number of pixels, or beyond the largest texture GL
// makes (whose power-of-two size would be tens of gigabytes), the grid is not
// made and the transition still hands over.
TEST_F(TransitionBadInput, AGridTransitionInAWindowBeyondAnyTextureHandsOver) {
    struct Design {
        float w, h;
    };
    const Design kDesigns[] = {{100000, 70000}, {1e20f, 1e20f}};
    director->runWithScene(CCScene::create());
    frames(1);
    for (const Design& design : kDesigns) {
        CCEGLView::sharedOpenGLView()->setDesignResolutionSize(design.w, design.h, kResolutionExactFit);
        for (const Kind& kind : kGridKinds) {
            SCOPED_TRACE(testing::Message() << kind.name << " in " << design.w << " x " << design.h);
            CCScene* next = CCScene::create();
            CCTransitionScene* transition = kind.create(0.2f, next);
            ASSERT_NE(transition, nullptr);
            director->replaceScene(transition);
            frames(8);
            EXPECT_EQ(director->getRunningScene(), next);
            EXPECT_TRUE(director->getTouchDispatcher()->isDispatchEvents());
        }
    }
}

// A grid transition under way when a script's design resolution makes the
// window wider than any whole number of pixels: its grid, made for the old
// window, is still drawn, and the transition ends.
TEST_F(TransitionBadInput, AGridTransitionUnderWayWhenTheWindowGrowsBeyondAnyIntEnds) {
    director->runWithScene(CCScene::create());
    frames(1);
    for (const Kind& kind : kGridKinds) {
        SCOPED_TRACE(kind.name);
        CCEGLView::sharedOpenGLView()->setDesignResolutionSize(kWidth, kHeight, kResolutionExactFit);
        CCScene* next = CCScene::create();
        director->replaceScene(kind.create(0.2f, next));
        frames(2);
        ASSERT_TRUE(director->getRunningScene()->isTransitionScene());
        CCEGLView::sharedOpenGLView()->setDesignResolutionSize(3e9f, 1e20f, kResolutionExactFit);
        frames(8);
        EXPECT_EQ(director->getRunningScene(), next);
    }
}

}  // namespace
