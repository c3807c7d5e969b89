// DesignResolutionTest.cpp: the five resolution policies, the viewport and visible area.
#include <limits>

#include "PlatformTestSupport.h"
#include "platform/CCEGLView.h"
#include "platform/CCEGLViewProtocol.h"

namespace {

// Checks how a view turns a frame size, a design size and a policy into scales, a viewport and a
// visible area. Two tests walk tables of cases, with a fresh view for each row so that no state
// passes between rows. The remaining checks make several calls on one view and see what survives
// input it should ignore. Where a design size is given, the frame size is set first, because the
// scales are the frame divided by the design. TestView stubs the platform calls, while the resize
// checks use CCEGLView and its resizeFrame.
struct TestView : CCEGLViewProtocol {
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

// Rows are filled by position, the inputs first and the expected results after them, so reordering
// fields silently shifts the numbers.
struct PolicyCase {
    float screenW, screenH, designW, designH;
    ResolutionPolicy policy;
    float scaleX, scaleY;
    // The design size read back, which can differ from the one asked for: 640 / 480 gives a scale
    // of 1.3333, and 1136 / 1.3333 makes the height 852, not 854.
    float gotDesignW, gotDesignH;
    // In frame pixels, and centred. Show all takes the smaller of 1024 / 480 and 768 / 320, so the
    // height is 320 * 2.1333 = 682.67 and y is (768 - 682.67) / 2 = 42.67.
    CCRect viewport;
    CCSize visibleSize;
    // In design units, unlike the viewport. No border at 2.4 puts the viewport at x = -64, so the
    // first visible column is 64 / 2.4 = 26.67, and 1024 / 2.4 = 426.67 units show.
    CCPoint visibleOrigin;
};

TEST(DesignResolutionTest, PoliciesGiveTheirScalesViewportsAndVisibleAreas) {
    const PolicyCase kCases[] = {
        // Fixed width: the design height follows the 9:16 screen.
        {640, 1136, 480, 854, kResolutionFixedWidth, 1.3333334f, 1.3333334f, 480, 852,
         CCRect(0, 0, 640, 1136), CCSize(480, 852), CCPoint(0, 0)},
        // Fixed height on 2:3.
        {640, 960, 480, 720, kResolutionFixedHeight, 1.3333334f, 1.3333334f, 480, 720,
         CCRect(0, 0, 640, 960), CCSize(480, 720), CCPoint(0, 0)},
        // Show all: the smaller scale, bars above and below.
        {1024, 768, 480, 320, kResolutionShowAll, 2.1333334f, 2.1333334f, 480, 320,
         CCRect(0, 42.666656f, 1024, 682.6667f), CCSize(480, 320), CCPoint(0, 0)},
        // No border: the larger scale, the sides cut off.
        {1024, 768, 480, 320, kResolutionNoBorder, 2.4f, 2.4f, 480, 320,
         CCRect(-64, 0, 1152, 768), CCSize(426.66666f, 320), CCPoint(26.666672f, 0)},
        // Exact fit: stretched.
        {1024, 768, 480, 320, kResolutionExactFit, 2.1333334f, 2.4f, 480, 320,
         CCRect(0, 0, 1024, 768), CCSize(480, 320), CCPoint(0, 0)},
        // An unknown policy behaves as exact fit.
        {1024, 768, 480, 320, kResolutionUnKnown, 2.1333334f, 2.4f, 480, 320,
         CCRect(0, 0, 1024, 768), CCSize(480, 320), CCPoint(0, 0)},
    };
    for (const PolicyCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.screenW << "x" << c.screenH << " policy " << c.policy);
        TestView view;
        view.setFrameSize(c.screenW, c.screenH);
        view.setDesignResolutionSize(c.designW, c.designH, c.policy);
        EXPECT_FLOAT_EQ(view.getScaleX(), c.scaleX);
        EXPECT_FLOAT_EQ(view.getScaleY(), c.scaleY);
        EXPECT_FLOAT_EQ(view.getDesignResolutionSize().width, c.gotDesignW);
        EXPECT_FLOAT_EQ(view.getDesignResolutionSize().height, c.gotDesignH);
        // An absolute tolerance, since centring subtracts nearly equal floats and leaves rounding
        // errors in the small result.
        EXPECT_NEAR(view.getViewPortRect().origin.x, c.viewport.origin.x, 1e-3);
        EXPECT_NEAR(view.getViewPortRect().origin.y, c.viewport.origin.y, 1e-3);
        EXPECT_NEAR(view.getViewPortRect().size.width, c.viewport.size.width, 1e-3);
        EXPECT_NEAR(view.getViewPortRect().size.height, c.viewport.size.height, 1e-3);
        EXPECT_NEAR(view.getVisibleSize().width, c.visibleSize.width, 1e-3);
        EXPECT_NEAR(view.getVisibleSize().height, c.visibleSize.height, 1e-3);
        EXPECT_NEAR(view.getVisibleOrigin().x, c.visibleOrigin.x, 1e-3);
        EXPECT_NEAR(view.getVisibleOrigin().y, c.visibleOrigin.y, 1e-3);
        // The policy is kept as given, even the unknown one that scales like exact fit.
        EXPECT_EQ(view.getResolutionPolicy(), c.policy);
    }
}

TEST(DesignResolutionTest, AZeroDesignSizeChangesNothing) {
    TestView view;
    view.setFrameSize(640, 960);
    view.setDesignResolutionSize(480, 720, kResolutionFixedHeight);
    // Exact fit differs from the policy in force, so a call that got through would show.
    view.setDesignResolutionSize(0, 720, kResolutionExactFit);
    view.setDesignResolutionSize(480, 0, kResolutionExactFit);
    // The scale alone would not reveal the zero height: 640 / 480 is 1.3333 under exact fit too.
    EXPECT_EQ(view.getResolutionPolicy(), kResolutionFixedHeight);
    EXPECT_FLOAT_EQ(view.getScaleX(), 1.3333334f);
}

// A resized window: the design size the game laid out for stays, and the policy maps it
// onto the new frame (the fixed policies fit it whole).
TEST(DesignResolutionTest, ANewFrameSizeKeepsTheDesignSizeAndAppliesThePolicyAgain) {
    struct ResizeCase {
        float screenW, screenH, designW, designH;
        ResolutionPolicy policy;
        float newW, newH;
        float scaleX, scaleY;
        // Both scales come from the new frame. For the first row the smaller of 1136 / 480 and 640
        // / 852 is 0.7512, so the width is 360.56 and x is (1136 - 360.56) / 2 = 387.72.
        CCRect viewport;
    };
    const ResizeCase kCases[] = {
        // Tall to landscape: bars left and right.
        {640, 1136, 480, 854, kResolutionFixedWidth, 1136, 640, 0.75117373f, 0.75117373f,
         CCRect(387.71832f, 0, 360.56339f, 640)},
        {640, 960, 480, 720, kResolutionFixedHeight, 640, 480, 0.6666667f, 0.6666667f,
         CCRect(160, 0, 320, 480)},
        {1024, 768, 480, 320, kResolutionShowAll, 480, 480, 1, 1, CCRect(0, 80, 480, 320)},
        {1024, 768, 480, 320, kResolutionNoBorder, 480, 480, 1.5f, 1.5f, CCRect(-120, 0, 720, 480)},
        {1024, 768, 480, 320, kResolutionExactFit, 480, 480, 1, 1.5f, CCRect(0, 0, 480, 480)},
    };
    for (const ResizeCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.newW << "x" << c.newH << " policy " << c.policy);
        CCEGLView view;
        view.setFrameSize(c.screenW, c.screenH);
        view.setDesignResolutionSize(c.designW, c.designH, c.policy);
        // Taken after the policy has run, because fixed width has already turned 854 into 852; the
        // row's own height would not match.
        const CCSize design = view.getDesignResolutionSize();
        view.resizeFrame(c.newW, c.newH);
        EXPECT_FLOAT_EQ(view.getFrameSize().width, c.newW);
        EXPECT_FLOAT_EQ(view.getFrameSize().height, c.newH);
        EXPECT_TRUE(view.getDesignResolutionSize().equals(design));
        EXPECT_EQ(view.getResolutionPolicy(), c.policy);
        EXPECT_FLOAT_EQ(view.getScaleX(), c.scaleX);
        EXPECT_FLOAT_EQ(view.getScaleY(), c.scaleY);
        EXPECT_NEAR(view.getViewPortRect().origin.x, c.viewport.origin.x, 1e-3);
        EXPECT_NEAR(view.getViewPortRect().origin.y, c.viewport.origin.y, 1e-3);
        EXPECT_NEAR(view.getViewPortRect().size.width, c.viewport.size.width, 1e-3);
        EXPECT_NEAR(view.getViewPortRect().size.height, c.viewport.size.height, 1e-3);
    }

    // Before a design resolution is chosen the design size follows the frame; a
    // minimised window's zero size and sizes that are not numbers change nothing.
    CCEGLView view;
    view.setFrameSize(320, 480);
    view.resizeFrame(400, 600);
    EXPECT_TRUE(view.getDesignResolutionSize().equals(CCSize(400, 600)));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each size has at least one unusable side. NaN needs its own case because every ordered
    // comparison with it is false, so a plain "not above zero" test lets it pass.
    for (const CCSize bad : {CCSize(0, 0), CCSize(400, 0), CCSize(nan, 600), CCSize(inf, 600), CCSize(-4, 600)}) {
        view.resizeFrame(bad.width, bad.height);
        EXPECT_TRUE(view.getFrameSize().equals(CCSize(400, 600)));
    }
}

TEST(DesignResolutionTest, ViewNameKeepsFiftyCharactersAndIgnoresEmptyNames) {
    TestView view;
    view.setViewName("game");
    view.setViewName("");
    view.setViewName(nullptr);
    EXPECT_STREQ(view.getViewName(), "game");
    // The string dies at the end of this statement, so the name read below has to be the view's
    // own copy.
    view.setViewName(std::string(80, 'x').c_str());
    EXPECT_EQ(std::string(view.getViewName()), std::string(50, 'x'));
}

}  // namespace
