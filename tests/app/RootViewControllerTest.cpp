// RootViewControllerTest.cpp: the GL view's controller: its keyboard observer
// logs and moves nothing, its orientation answers, and its tap observer sees taps
// without changing where the touches go.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RootViewController.h"
#include "base/CCAutoreleasePool.h"
#include "director/CCDirector.h"
#include "input/CCTouch.h"
#include "input/CCTouchDispatcher.h"
#include "platform/CCEGLView.h"
#include "platform/CCIMEDispatcher.h"
#include "platform/EAGLView.h"
#include "support/HeadlessView.h"

namespace {

size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class CountingController : public RootViewController {
public:
    bool resignFirstResponder() override {
        ++resigned;
        return RootViewController::resignFirstResponder();
    }
    int resigned = 0;
};

// Every touch event the layers receive, in order, with its place in the view.
class TouchRecorder : public CCObject, public CCTouchDelegate {
public:
    std::vector<std::string> events;
    bool ccTouchBegan(CCTouch* touch, CCEvent*) override { return add("began", touch); }
    void ccTouchMoved(CCTouch* touch, CCEvent*) override { add("moved", touch); }
    void ccTouchEnded(CCTouch* touch, CCEvent*) override { add("ended", touch); }
    void ccTouchCancelled(CCTouch* touch, CCEvent*) override { add("cancelled", touch); }

private:
    bool add(const char* phase, CCTouch* touch) {
        const CCPoint at = touch->getLocationInView();
        events.push_back(std::string(phase) + " " + std::to_string(static_cast<int>(at.x)) + "," +
                         std::to_string(static_cast<int>(at.y)));
        return true;
    }
};

class KeyboardReceiver : public CCIMEDelegate {
public:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void keyboardWillShow(CCIMEKeyboardNotificationInfo&) override { ++willShow; }
    void keyboardDidShow(CCIMEKeyboardNotificationInfo&) override { ++didShow; }
    int willShow = 0;
    int didShow = 0;
};

// A headless 64x96 view whose size the engine's GL view takes, with a touch
// dispatcher and a recorder behind it.
class RootViewControllerTest : public testing::Test {
protected:
    void SetUp() override {
        CCPoolManager::sharedPoolManager()->push();
        view = openHeadlessView(64, 96);
        ASSERT_NE(view, nullptr);
        dispatcher = new CCTouchDispatcher();
        dispatcher->init();
        recorder = new TouchRecorder();
        dispatcher->addTargetedDelegate(recorder, 0, true);
        CCEGLView::sharedOpenGLView()->setTouchDelegate(dispatcher);
    }

    void TearDown() override {
        controller.reset();
        closeHeadlessView(view);
        if (dispatcher != nullptr) dispatcher->release();
        if (recorder != nullptr) recorder->release();
        CCPoolManager::sharedPoolManager()->pop();
    }

    // Loads the controller with the view; returns what it logged.
    std::string attachController() {
        controller = std::make_unique<CountingController>();
        testing::internal::CaptureStdout();
        EXPECT_TRUE(controller->setView(view));
        return testing::internal::GetCapturedStdout();
    }

    struct Step {
        char phase;  // b(egan), m(oved), e(nded), c(ancelled)
        float x, y;
    };
    void play(const std::vector<Step>& steps) {
        const int id = 0;
        for (const Step& step : steps) {
            switch (step.phase) {
            case 'b': view->touchesBegan(1, &id, &step.x, &step.y); break;
            case 'm': view->touchesMoved(1, &id, &step.x, &step.y); break;
            case 'e': view->touchesEnded(1, &id, &step.x, &step.y); break;
            default: view->touchesCancelled(1, &id, &step.x, &step.y); break;
            }
        }
    }

    EAGLView* view = nullptr;
    CCTouchDispatcher* dispatcher = nullptr;
    TouchRecorder* recorder = nullptr;
    std::unique_ptr<CountingController> controller;
};

TEST_F(RootViewControllerTest, LoadingTheViewIsQuiet) {
    // It happens at every start: a line each time would only be noise.
    const std::string out = attachController();
    EXPECT_EQ(out, "");
    EXPECT_EQ(controller->view(), view);
    // One view per controller.
    EXPECT_FALSE(controller->setView(view));
}

TEST_F(RootViewControllerTest, KeyboardWillShowLogsItsHeightOnceAndMovesNothing) {
    attachController();
    KeyboardReceiver receiver;
    ASSERT_TRUE(receiver.attachWithIME());
    CCEGLView* glView = CCEGLView::sharedOpenGLView();
    const CCRect frame = view->frame();
    const CCRect viewport = glView->getViewPortRect();
    const CCSize design = glView->getDesignResolutionSize();

    // Opening the keyboard posts will-show and did-show; only will-show is observed.
    testing::internal::CaptureStdout();
    glView->setIMEKeyboardState(true);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(view->isKeyboardShown());
    EXPECT_EQ(countOf(out, "handleKeyboardDidShow:\n"), 1u) << out;
    EXPECT_EQ(countOf(out, "动态键盘高度"), 1u) << out;
    // No on-screen keyboard here: it has no height.
    EXPECT_NE(out.find("---->动态键盘高度:0.000000\n"), std::string::npos) << out;

    // The engine's text input still hears of the keyboard, and nothing has moved.
    EXPECT_EQ(receiver.willShow, 1);
    EXPECT_EQ(receiver.didShow, 1);
    EXPECT_TRUE(view->frame().equals(frame));
    EXPECT_TRUE(glView->getViewPortRect().equals(viewport));
    EXPECT_TRUE(glView->getDesignResolutionSize().equals(design));

    // The engine re-reading the stored notification is not a new one.
    testing::internal::CaptureStdout();
    view->doAnimationWhenAnotherEditBeClicked();
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(countOf(out, "动态键盘高度"), 0u) << out;

    // Hiding is not observed.
    testing::internal::CaptureStdout();
    glView->setIMEKeyboardState(false);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(countOf(out, "动态键盘高度"), 0u) << out;
    EXPECT_FALSE(view->isKeyboardShown());

    // A keyboard with a height logs it as it is.
    testing::internal::CaptureStdout();
    controller->handleKeyboardDidShow(CCRect(0, 744, 640, 216.5f));
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("---->动态键盘高度:216.500000\n"), std::string::npos) << out;
    EXPECT_TRUE(receiver.detachWithIME());
}

TEST(RootViewControllerOrientationTest, PortraitRotatesAndEveryOrientationButUpsideDownIsAllowed) {
    const RootViewController controller;
    const struct {
        int orientation;
        bool rotates;
        bool inMask;
    } cases[] = {
        {0, false, false},  // unknown
        {kInterfaceOrientationPortrait, true, true},
        {kInterfaceOrientationPortraitUpsideDown, true, false},
        {kInterfaceOrientationLandscapeRight, false, true},
        {kInterfaceOrientationLandscapeLeft, false, true},
        {5, false, false},  // face up
        {-1, false, false},
    };
    const unsigned int mask = controller.supportedInterfaceOrientations();
    EXPECT_EQ(mask, 26u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        EXPECT_EQ(controller.shouldAutorotateToInterfaceOrientation(c.orientation), c.rotates);
        if (c.orientation >= 0) {
            EXPECT_EQ((mask >> c.orientation) & 1u, c.inMask ? 1u : 0u);
        }
    }
    EXPECT_TRUE(controller.shouldAutorotate());
    EXPECT_TRUE(controller.prefersStatusBarHidden());
}

TEST_F(RootViewControllerTest, ATapReachesDismissKeyboardAndTheLayersGetTheSameTouches) {
    const struct {
        const char* name;
        std::vector<Step> steps;
        int taps;
    } cases[] = {
        {"still", {{'b', 10, 10}, {'e', 10, 10}}, 1},
        {"small wobble", {{'b', 10, 10}, {'m', 14, 16}, {'e', 16, 17}}, 1},
        {"drag", {{'b', 10, 10}, {'m', 30, 40}, {'e', 30, 40}}, 0},
        {"drag and back", {{'b', 10, 10}, {'m', 40, 60}, {'m', 11, 10}, {'e', 10, 10}}, 0},
        {"cancelled", {{'b', 10, 10}, {'c', 10, 10}}, 0},
        {"end without a beginning", {{'e', 10, 10}}, 0},
    };
    // What the layers receive without a controller ...
    std::vector<std::vector<std::string>> expected;
    for (const auto& c : cases) {
        recorder->events.clear();
        play(c.steps);
        expected.push_back(recorder->events);
    }
    // ... they receive with one, while each tap reaches dismissKeyboard.
    attachController();
    testing::internal::CaptureStdout();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        recorder->events.clear();
        const int before = controller->resigned;
        play(cases[i].steps);
        EXPECT_EQ(controller->resigned - before, cases[i].taps);
        EXPECT_EQ(recorder->events, expected[i]);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(expected[0].empty());

    // A tap while the keyboard is up leaves it up: the controller never held it.
    CCEGLView::sharedOpenGLView()->setIMEKeyboardState(true);
    ASSERT_TRUE(view->isKeyboardShown());
    play({{'b', 10, 10}, {'e', 10, 10}});
    EXPECT_TRUE(view->isKeyboardShown());
    CCEGLView::sharedOpenGLView()->setIMEKeyboardState(false);

    // Once the controller is gone the view calls nothing of it.
    const int taps = controller->resigned;
    EXPECT_GE(taps, 3);
    controller.reset();
    recorder->events.clear();
    play({{'b', 10, 10}, {'e', 10, 10}});
    EXPECT_EQ(recorder->events, expected[0]);
}

}  // namespace
