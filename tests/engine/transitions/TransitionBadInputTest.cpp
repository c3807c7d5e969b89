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

}  // namespace
