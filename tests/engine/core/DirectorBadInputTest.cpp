// DirectorBadInputTest.cpp: the view's frame and design sizes as scripts set
// them (view:setFrameSize, view:setDesignResolutionSize), given numbers that
// are no size: NaN, infinities, negatives and sizes too small for a float's
// scale, and viewport and scissor boxes of negative size.
// What a touch on the window reaches and what GL is told must not change.
#include <cmath>
#include <limits>
#include <string>

#include "base/CCSet.h"
#include "input/CCTouch.h"
#include "input/CCTouchDelegateProtocol.h"
#include "platform/CCGL.h"
#include "sprite_nodes/CCSprite.h"
#include "textures/CCTexture2D.h"
#include "support/PausedDirectorFixture.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Where the touches a view reports land, in GL points.
class TouchLog : public EGLTouchDelegate {
public:
    void touchesBegan(CCSet* touches, CCEvent*) override { note(touches); }
    void touchesMoved(CCSet* touches, CCEvent*) override { note(touches); }
    void touchesEnded(CCSet* touches, CCEvent*) override { note(touches); }
    void touchesCancelled(CCSet* touches, CCEvent*) override { note(touches); }

    CCPoint last = CCPoint(-1, -1);
    int count = 0;

private:
    void note(CCSet* touches) {
        for (CCSetIterator it = touches->begin(); it != touches->end(); ++it) {
            last = static_cast<CCTouch*>(*it)->getLocation();
            ++count;
        }
    }
};

// A director on a 64x96 headless view whose game chose a 32x48 design shown
// whole: two window pixels a point.
class DirectorBadInput : public PausedDirectorTest {
protected:
    DirectorBadInput() : PausedDirectorTest(64, 96) {}

    void SetUp() override {
        PausedDirectorTest::SetUp();
        if (HasFatalFailure()) return;
        view = CCEGLView::sharedOpenGLView();
        view->setDesignResolutionSize(32, 48, kResolutionShowAll);
        frame();
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    // The view and the director still show the 32x48 design at two pixels a
    // point, GL took every call, and a tap at window pixel (20, 30) lands at
    // point (10, 33).
    void expectTheDesignKept() {
        EXPECT_TRUE(view->getFrameSize().equals(CCSize(64, 96)));
        EXPECT_TRUE(view->getDesignResolutionSize().equals(CCSize(32, 48)));
        EXPECT_EQ(view->getResolutionPolicy(), kResolutionShowAll);
        EXPECT_FLOAT_EQ(view->getScaleX(), 2);
        EXPECT_FLOAT_EQ(view->getScaleY(), 2);
        EXPECT_TRUE(view->getViewPortRect().equals(CCRect(0, 0, 64, 96)));
        EXPECT_TRUE(director->getWinSize().equals(CCSize(32, 48)));
        frame();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        TouchLog touches;
        EGLTouchDelegate* dispatcher = view->getTouchDelegate();
        view->setTouchDelegate(&touches);
        int id = 7;
        float x = 20;
        float y = 30;
        view->handleTouchesBegin(1, &id, &x, &y);
        view->handleTouchesEnd(1, &id, &x, &y);
        view->setTouchDelegate(dispatcher);
        EXPECT_EQ(touches.count, 2);
        // Through the inverted projection matrix in floats: a hundredth off.
        EXPECT_NEAR(touches.last.x, 10, 0.05);
        EXPECT_NEAR(touches.last.y, 33, 0.05);
    }

    CCEGLView* view = nullptr;
};

// A design size that is not a number, infinite, negative, or so small that
// the frame over it is no finite scale: the view turned it into a NaN or
// mirrored scale. Touches then landed at NaN for good, reaching no node, the
// director's window became NaN points, and a negative size gave GL a viewport
// of negative width (GL_INVALID_VALUE) that left the old one in place.
TEST_F(DirectorBadInput, ADesignSizeThatIsNoSizeIsRefusedWithALogLine) {
    const CCSize kSizes[] = {{kNaN, 48}, {32, kNaN}, {-32, 48}, {32, -48}, {kInf, 48}, {32, -kInf}, {1e-40f, 48}};
    const ResolutionPolicy kPolicies[] = {kResolutionExactFit, kResolutionNoBorder, kResolutionShowAll,
                                          kResolutionFixedHeight, kResolutionFixedWidth};
    for (const CCSize& size : kSizes) {
        for (const ResolutionPolicy policy : kPolicies) {
            SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " policy " << policy);
            testing::internal::CaptureStdout();
            view->setDesignResolutionSize(size.width, size.height, policy);
            const std::string log = testing::internal::GetCapturedStdout();
            EXPECT_NE(log.find("setDesignResolutionSize: refused"), std::string::npos) << log;
            expectTheDesignKept();
        }
    }
    // A zero width or height is ignored, as before.
    testing::internal::CaptureStdout();
    view->setDesignResolutionSize(0, 48, kResolutionExactFit);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    expectTheDesignKept();
}

// A frame size that is not a number, infinite, negative or zero: the view
// took it as its screen, and the next design resolution scaled to NaN, zero or
// a negative viewport: a tap landed at NaN and GL was given a viewport of
// negative width, until a script set a real size again.
TEST_F(DirectorBadInput, AFrameSizeThatIsNoSizeIsRefusedWithALogLine) {
    const CCSize kSizes[] = {{kNaN, 96}, {64, kNaN}, {-64, 96}, {64, -96}, {kInf, 96}, {0, 96}, {0, 0}};
    for (const CCSize& size : kSizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        testing::internal::CaptureStdout();
        view->setFrameSize(size.width, size.height);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("setFrameSize: refused"), std::string::npos) << log;
        // The game lays out again for the frame it was told of.
        view->setDesignResolutionSize(32, 48, kResolutionShowAll);
        expectTheDesignKept();
    }
}

// A content scale factor that is not a finite number above 0: every texture
// divided its pixels by it, so a sprite made of a 16x16 texture was infinite
// or NaN points in size (and hit by no touch), and the window was NaN pixels.
TEST_F(DirectorBadInput, AContentScaleFactorThatIsNoScaleIsRefusedWithALogLine) {
    unsigned char pixels[16 * 16 * 4] = {};
    CCTexture2D* texture = new CCTexture2D();
    ASSERT_TRUE(texture->initWithData(pixels, kCCTexture2DPixelFormat_RGBA8888, 16, 16, CCSize(16, 16)));
    texture->autorelease();
    director->setContentScaleFactor(2);
    for (const float factor : {0.0f, -1.0f, kNaN, kInf, -kInf}) {
        SCOPED_TRACE(factor);
        testing::internal::CaptureStdout();
        director->setContentScaleFactor(factor);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("setContentScaleFactor: refused"), std::string::npos) << log;
        EXPECT_FLOAT_EQ(director->getContentScaleFactor(), 2);
        EXPECT_TRUE(director->getWinSizeInPixels().equals(CCSize(64, 96)));
        CCSprite* sprite = CCSprite::createWithTexture(texture);
        ASSERT_NE(sprite, nullptr);
        EXPECT_TRUE(sprite->getContentSize().equals(CCSize(8, 8)));
    }
    director->setContentScaleFactor(1);
}


// A viewport or scissor box of negative width or height, as a script may ask
// for one (view:setViewPortInPoints, view:setScissorInPoints): GL refused it
// with GL_INVALID_VALUE, left behind for the next caller that asked GL for
// errors, and kept the old box. A box of no size is a box GL takes.
TEST_F(DirectorBadInput, AViewportOrScissorOfNegativeSizeIsRefusedWithALogLine) {
    struct Box {
        float x, y, w, h;
    };
    const Box kBad[] = {{0, 0, -8, 48}, {0, 0, 32, -1}, {4, 4, -0.6f, -0.6f}};
    const auto box = [](GLenum which) {
        GLint b[4] = {0, 0, 0, 0};
        glGetIntegerv(which, b);
        return CCRect(static_cast<float>(b[0]), static_cast<float>(b[1]), static_cast<float>(b[2]),
                      static_cast<float>(b[3]));
    };
    view->setScissorInPoints(2, 2, 8, 8);
    for (const Box& b : kBad) {
        SCOPED_TRACE(testing::Message() << b.x << ", " << b.y << ", " << b.w << ", " << b.h);
        testing::internal::CaptureStdout();
        view->setViewPortInPoints(b.x, b.y, b.w, b.h);
        view->setScissorInPoints(b.x, b.y, b.w, b.h);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("setViewPortInPoints: refused"), std::string::npos) << log;
        EXPECT_NE(log.find("setScissorInPoints: refused"), std::string::npos) << log;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_TRUE(box(GL_VIEWPORT).equals(CCRect(0, 0, 64, 96)));
        EXPECT_TRUE(box(GL_SCISSOR_BOX).equals(CCRect(4, 4, 16, 16)));
    }
    // Under a pixel of negative size truncates to none, and none is taken.
    view->setViewPortInPoints(0, 0, -0.2f, 0);
    view->setScissorInPoints(0, 0, 0, -0.4f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(box(GL_VIEWPORT).equals(CCRect(0, 0, 0, 0)));
    EXPECT_TRUE(box(GL_SCISSOR_BOX).equals(CCRect(0, 0, 0, 0)));
    director->setViewport();
    expectTheDesignKept();
}

}  // namespace
