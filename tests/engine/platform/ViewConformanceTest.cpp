// ViewConformanceTest.cpp: the GL view's answers on a real headless context: the
// design resolution policies on frames wider, taller, the same size as and smaller
// than the design, the viewport and scissor set in points, touches taken back from
// window pixels to points, the content scale, and the keyboard's frames in points.
#include <algorithm>
#include <string>
#include <vector>

#include "PlatformTestSupport.h"
#include "base/CCSet.h"
#include "input/CCTouch.h"
#include "input/CCTouchDelegateProtocol.h"
#include "platform/CCGL.h"
#include "platform/CCIMEDelegate.h"

namespace {

// The first touch of every set the view hands over, in points, by phase.
struct TouchLog : EGLTouchDelegate {
    std::vector<std::string> phases;
    std::vector<CCPoint> points;
    void add(const char* phase, CCSet* touches) {
        phases.push_back(std::string(phase) + std::to_string(touches->count()));
        if (CCTouch* touch = static_cast<CCTouch*>(touches->anyObject())) {
            points.push_back(touch->getLocationInView());
        }
    }
    void touchesBegan(CCSet* t, CCEvent*) override { add("began", t); }
    void touchesMoved(CCSet* t, CCEvent*) override { add("moved", t); }
    void touchesEnded(CCSet* t, CCEvent*) override { add("ended", t); }
    void touchesCancelled(CCSet* t, CCEvent*) override { add("cancelled", t); }
};

// What the keyboard's notifications tell a text field.
class KeyboardWatcher : public CCIMEDelegate {
public:
    std::vector<std::string> kinds;
    std::vector<CCIMEKeyboardNotificationInfo> infos;

protected:
    void note(const char* kind, const CCIMEKeyboardNotificationInfo& info) {
        kinds.push_back(kind);
        infos.push_back(info);
    }
    void keyboardWillShow(CCIMEKeyboardNotificationInfo& info) override { note("willShow", info); }
    void keyboardDidShow(CCIMEKeyboardNotificationInfo& info) override { note("didShow", info); }
    void keyboardWillHide(CCIMEKeyboardNotificationInfo& info) override { note("willHide", info); }
    void keyboardDidHide(CCIMEKeyboardNotificationInfo& info) override { note("didHide", info); }
};

void expectRect(const CCRect& got, const CCRect& want, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.origin.x, want.origin.x, tolerance);
    EXPECT_NEAR(got.origin.y, want.origin.y, tolerance);
    EXPECT_NEAR(got.size.width, want.size.width, tolerance);
    EXPECT_NEAR(got.size.height, want.size.height, tolerance);
}

void expectPoint(const CCPoint& got, const CCPoint& want, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
}

std::vector<GLint> glBox(GLenum which) {
    std::vector<GLint> box(4, 0);
    glGetIntegerv(which, box.data());
    return box;
}

// Touches one finger down at (x, y) and up there; the points the delegate got.
std::vector<CCPoint> tapAt(CCEGLViewProtocol& view, TouchLog& log, float x, float y) {
    log.points.clear();
    int id = 41;
    view.handleTouchesBegin(1, &id, &x, &y);
    view.handleTouchesEnd(1, &id, &x, &y);
    return log.points;
}

using ViewConformanceTest = SurfaceTest;

// Design 32 x 32 on each frame. The box in points is (x, y, 10, 10); the viewport and
// the scissor get it in whole pixels, truncated towards 0, and the scissor box reads
// back in points. A touch at the frame's top left and bottom right pixels lands on
// the points given (y down).
TEST_F(ViewConformanceTest, PoliciesPlaceViewportScissorAndTouchesOnEveryFrame) {
    struct Case {
        float frameW, frameH, boxX, boxY;
        ResolutionPolicy policy;
        float scaleX, scaleY, designW, designH;
        CCRect viewport;
        CCSize visibleSize;
        CCPoint visibleOrigin;
        GLint pixels[4];
        CCRect scissorBack;
        CCPoint topLeft, bottomRight;
    };
    const Case kCases[] = {
        // 96x64 (wider) kResolutionExactFit
        {96, 64, 0.5f, 1.5f, kResolutionExactFit, 3, 2, 32, 32,
         {0, 0, 96, 64}, {32, 32}, {0, 0},
         {1, 3, 30, 20}, {0.333333f, 1.5f, 10, 10}, {0, 0}, {32, 32}},
        // 96x64 (wider) kResolutionNoBorder
        {96, 64, 0.5f, 1.5f, kResolutionNoBorder, 3, 3, 32, 32,
         {0, -16, 96, 96}, {32, 21.3333f}, {0, 5.33333f},
         {1, -11, 30, 30}, {0.333333f, 1.66667f, 10, 10}, {0, 5.33333f}, {32, 26.6667f}},
        // 96x64 (wider) kResolutionShowAll
        {96, 64, 0.5f, 1.5f, kResolutionShowAll, 2, 2, 32, 32,
         {16, 0, 64, 64}, {32, 32}, {0, 0},
         {17, 3, 20, 20}, {0.5f, 1.5f, 10, 10}, {-8, 0}, {40, 32}},
        // 96x64 (wider) kResolutionFixedHeight
        {96, 64, 0.5f, 1.5f, kResolutionFixedHeight, 2, 2, 48, 32,
         {0, 0, 96, 64}, {48, 32}, {0, 0},
         {1, 3, 20, 20}, {0.5f, 1.5f, 10, 10}, {0, 0}, {48, 32}},
        // 96x64 (wider) kResolutionFixedWidth
        {96, 64, 0.5f, 1.5f, kResolutionFixedWidth, 3, 3, 32, 22,
         {0, -1, 96, 66}, {32, 22}, {0, 0},
         {1, 3, 30, 30}, {0.333333f, 1.33333f, 10, 10}, {0, 0.333333f}, {32, 21.6667f}},
        // 64x96 (taller) kResolutionExactFit
        {64, 96, 0.5f, 1.5f, kResolutionExactFit, 2, 3, 32, 32,
         {0, 0, 64, 96}, {32, 32}, {0, 0},
         {1, 4, 20, 30}, {0.5f, 1.33333f, 10, 10}, {0, 0}, {32, 32}},
        // 64x96 (taller) kResolutionNoBorder
        {64, 96, 0.5f, 1.5f, kResolutionNoBorder, 3, 3, 32, 32,
         {-16, 0, 96, 96}, {21.3333f, 32}, {5.33333f, 0},
         {-14, 4, 30, 30}, {0.666667f, 1.33333f, 10, 10}, {5.33333f, 0}, {26.6667f, 32}},
        // 64x96 (taller) kResolutionShowAll
        {64, 96, 0.5f, 1.5f, kResolutionShowAll, 2, 2, 32, 32,
         {0, 16, 64, 64}, {32, 32}, {0, 0},
         {1, 19, 20, 20}, {0.5f, 1.5f, 10, 10}, {0, -8}, {32, 40}},
        // 64x96 (taller) kResolutionFixedHeight
        {64, 96, 0.5f, 1.5f, kResolutionFixedHeight, 3, 3, 22, 32,
         {-1, 0, 66, 96}, {22, 32}, {0, 0},
         {0, 4, 30, 30}, {0.333333f, 1.33333f, 10, 10}, {0.333333f, 0}, {21.6667f, 32}},
        // 64x96 (taller) kResolutionFixedWidth
        {64, 96, 0.5f, 1.5f, kResolutionFixedWidth, 2, 2, 32, 48,
         {0, 0, 64, 96}, {32, 48}, {0, 0},
         {1, 3, 20, 20}, {0.5f, 1.5f, 10, 10}, {0, 0}, {32, 48}},
        // 32x32 (equal) kResolutionExactFit
        {32, 32, 0.5f, 1.5f, kResolutionExactFit, 1, 1, 32, 32,
         {0, 0, 32, 32}, {32, 32}, {0, 0},
         {0, 1, 10, 10}, {0, 1, 10, 10}, {0, 0}, {32, 32}},
        // 32x32 (equal) kResolutionFixedHeight
        {32, 32, 0.5f, 1.5f, kResolutionFixedHeight, 1, 1, 32, 32,
         {0, 0, 32, 32}, {32, 32}, {0, 0},
         {0, 1, 10, 10}, {0, 1, 10, 10}, {0, 0}, {32, 32}},
        // 16x24 (smaller) kResolutionExactFit
        {16, 24, 0.5f, 1.5f, kResolutionExactFit, 0.5f, 0.75f, 32, 32,
         {0, 0, 16, 24}, {32, 32}, {0, 0},
         {0, 1, 5, 7}, {0, 1.33333f, 10, 9.33333f}, {0, 0}, {32, 32}},
        // 16x24 (smaller) kResolutionNoBorder
        {16, 24, 0.5f, 1.5f, kResolutionNoBorder, 0.75f, 0.75f, 32, 32,
         {-4, 0, 24, 24}, {21.3333f, 32}, {5.33333f, 0},
         {-3, 1, 7, 7}, {1.33333f, 1.33333f, 9.33333f, 9.33333f}, {5.33333f, 0}, {26.6667f, 32}},
        // 16x24 (smaller) kResolutionShowAll
        {16, 24, 0.5f, 1.5f, kResolutionShowAll, 0.5f, 0.5f, 32, 32,
         {0, 4, 16, 16}, {32, 32}, {0, 0},
         {0, 4, 5, 5}, {0, 0, 10, 10}, {0, -8}, {32, 40}},
        // 16x24 (smaller) kResolutionFixedHeight
        {16, 24, 0.5f, 1.5f, kResolutionFixedHeight, 0.75f, 0.75f, 22, 32,
         {-0.25f, 0, 16.5f, 24}, {22, 32}, {0, 0},
         {0, 1, 7, 7}, {0.333333f, 1.33333f, 9.33333f, 9.33333f}, {0.333333f, 0}, {21.6667f, 32}},
        // 16x24 (smaller) kResolutionFixedWidth
        {16, 24, 0.5f, 1.5f, kResolutionFixedWidth, 0.5f, 0.5f, 32, 48,
         {0, 0, 16, 24}, {32, 48}, {0, 0},
         {0, 0, 5, 5}, {0, 0, 10, 10}, {0, 0}, {32, 48}},
    };
    TouchLog log;
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.frameW << "x" << c.frameH << " policy " << c.policy);
        CCEGLView view;
        view.setFrameSize(c.frameW, c.frameH);
        view.setDesignResolutionSize(32, 32, c.policy);
        view.setTouchDelegate(&log);
        EXPECT_FLOAT_EQ(view.getScaleX(), c.scaleX);
        EXPECT_FLOAT_EQ(view.getScaleY(), c.scaleY);
        EXPECT_FLOAT_EQ(view.getDesignResolutionSize().width, c.designW);
        EXPECT_FLOAT_EQ(view.getDesignResolutionSize().height, c.designH);
        expectRect(view.getViewPortRect(), c.viewport);
        EXPECT_NEAR(view.getVisibleSize().width, c.visibleSize.width, 1e-4f);
        EXPECT_NEAR(view.getVisibleSize().height, c.visibleSize.height, 1e-4f);
        expectPoint(view.getVisibleOrigin(), c.visibleOrigin);

        const std::vector<GLint> want(c.pixels, c.pixels + 4);
        view.setViewPortInPoints(c.boxX, c.boxY, 10, 10);
        EXPECT_EQ(glBox(GL_VIEWPORT), want);
        view.setScissorInPoints(c.boxX, c.boxY, 10, 10);
        EXPECT_EQ(glBox(GL_SCISSOR_BOX), want);
        expectRect(view.getScissorRect(), c.scissorBack);

        const std::vector<CCPoint> topLeft = tapAt(view, log, 0, 0);
        ASSERT_EQ(topLeft.size(), 2u);
        expectPoint(topLeft[0], c.topLeft);
        const std::vector<CCPoint> bottomRight = tapAt(view, log, c.frameW, c.frameH);
        ASSERT_EQ(bottomRight.size(), 2u);
        expectPoint(bottomRight[0], c.bottomRight);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(CCEGLViewProtocol::liveTouchCount(), 0);
}

// Before any design resolution the content scale is the scale: points are pixels
// over it. Once a policy is chosen, the factor can no longer change.
TEST_F(ViewConformanceTest, AContentScaleMapsPointsAndPixelsUntilAPolicyIsChosen) {
    TouchLog log;
    CCEGLView view;
    view.setTouchDelegate(&log);
    ASSERT_TRUE(view.setContentScaleFactor(2));
    EXPECT_FLOAT_EQ(view.getScaleX(), 2);
    EXPECT_FLOAT_EQ(view.getScaleY(), 2);
    EXPECT_EQ(view.getResolutionPolicy(), kResolutionUnKnown);
    view.setViewPortInPoints(1, 2, 10, 20);
    EXPECT_EQ(glBox(GL_VIEWPORT), (std::vector<GLint>{2, 4, 20, 40}));
    view.setScissorInPoints(0.75f, 1.25f, 3, 5);
    EXPECT_EQ(glBox(GL_SCISSOR_BOX), (std::vector<GLint>{1, 2, 6, 10}));
    expectRect(view.getScissorRect(), CCRect(0.5f, 1, 3, 5));
    const std::vector<CCPoint> points = tapAt(view, log, 10, 20);
    ASSERT_EQ(points.size(), 2u);
    expectPoint(points[0], CCPoint(5, 10));

    view.setDesignResolutionSize(32, 32, kResolutionShowAll);
    EXPECT_FALSE(view.setContentScaleFactor(3));
    EXPECT_FLOAT_EQ(view.getScaleX(), 2);
    EXPECT_FLOAT_EQ(view.getScaleY(), 2);
    EXPECT_EQ(view.getResolutionPolicy(), kResolutionShowAll);
    view.setViewPortInPoints(1, 2, 10, 20);
    EXPECT_EQ(glBox(GL_VIEWPORT), (std::vector<GLint>{2, 20, 20, 40}));
}

// A finger on the window: window units times the window's scale are pixels, and the
// pixels are taken back through the viewport to points. No border on a 64 x 96 frame
// with a 48 x 96 design: 4/3 pixels a point, the viewport 16 pixels above the top.
TEST_F(ViewConformanceTest, WindowTouchesComeBackInPoints) {
    CCEGLView* glView = CCEGLView::sharedOpenGLView();
    glView->setDesignResolutionSize(48, 96, kResolutionNoBorder);
    ASSERT_NEAR(glView->getViewPortRect().origin.y, -16, 1e-4f);
    TouchLog log;
    glView->setTouchDelegate(&log);
    struct Case {
        float contentScale;
        float x, y;  // window units
        CCPoint points;
    };
    const Case kCases[] = {
        {1, 0, 0, CCPoint(0, 12)},
        {1, 32, 48, CCPoint(24, 48)},
        {1, 64, 96, CCPoint(48, 84)},
        {2, 10, 20, CCPoint(15, 42)},
        {2, 32, 48, CCPoint(48, 84)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.contentScale << ": " << c.x << ", " << c.y);
        m_view->setContentScaleFactor(c.contentScale);
        log.points.clear();
        int id = 5;
        float x = c.x;
        float y = c.y;
        m_view->touchesBegan(1, &id, &x, &y);
        x += 1;
        m_view->touchesMoved(1, &id, &x, &y);
        m_view->touchesEnded(1, &id, &x, &y);
        ASSERT_EQ(log.points.size(), 3u);
        expectPoint(log.points[0], c.points);
        expectPoint(log.points[2], CCPoint(c.points.x + c.contentScale * 0.75f, c.points.y));
    }
    m_view->setContentScaleFactor(1);
    glView->setTouchDelegate(nullptr);
}

// The keyboard's frames reach the text fields in points, y up: measured from the
// bottom, in pixels, the part of the viewport above the top added to the frames, then
// over the scale. The caret sits a small font's height above the keyboard. The same
// 48 x 96 design without border as above; the keyboard covers the bottom 36 units.
TEST_F(ViewConformanceTest, KeyboardFramesReachTheFieldsInPoints) {
    CCEGLView* glView = CCEGLView::sharedOpenGLView();
    glView->setDesignResolutionSize(48, 96, kResolutionNoBorder);
    const CCRect below(0, 96, 64, 0);
    const CCRect up(0, 60, 64, 36);
    struct Case {
        float contentScale;
        CCRect begin, end, caret;
    };
    const Case kCases[] = {
        {1, CCRect(0, -12, 48, 12), CCRect(0, 0, 48, 39), CCRect(0, 45, 48, 0)},
        // On a double-density screen the frames are pixels first.
        {2, CCRect(0, -12, 96, 12), CCRect(0, 0, 96, 66), CCRect(0, 18, 96, 0)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.contentScale);
        m_view->setContentScaleFactor(c.contentScale);
        KeyboardWatcher field;
        m_view->onUIKeyboardNotification(EAGLView::KeyboardWillShow, below, up, 0.25f);
        m_view->onUIKeyboardNotification(EAGLView::KeyboardDidShow, below, up, 0.25f);
        EXPECT_TRUE(m_view->isKeyboardShown());
        expectRect(m_view->caretRect(), c.caret, 1e-3f);
        // Another field tapped: the stored will-show is told again, the same.
        m_view->doAnimationWhenAnotherEditBeClicked();
        m_view->onUIKeyboardNotification(EAGLView::KeyboardWillHide, up, below, 0.25f);
        m_view->onUIKeyboardNotification(EAGLView::KeyboardDidHide, up, below, 0.25f);
        EXPECT_FALSE(m_view->isKeyboardShown());
        expectRect(m_view->caretRect(), CCRect(0, 0, 0, 0));

        ASSERT_EQ(field.kinds, (std::vector<std::string>{"willShow", "didShow", "willShow", "willHide", "didHide"}));
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(field.kinds[i]);
            expectRect(field.infos[i].begin, c.begin, 1e-3f);
            expectRect(field.infos[i].end, c.end, 1e-3f);
            EXPECT_FLOAT_EQ(field.infos[i].duration, 0.25f);
        }
        // Hiding, the keyboard leaves from where it was: only the frame it starts from
        // is moved down by the part of the viewport above the top.
        for (size_t i = 3; i < 5; ++i) {
            SCOPED_TRACE(field.kinds[i]);
            expectRect(field.infos[i].begin, CCRect(0, -12, c.end.size.width, c.end.size.height), 1e-3f);
            expectRect(field.infos[i].end, CCRect(0, 0, c.end.size.width, 12), 1e-3f);
        }
    }
    m_view->setContentScaleFactor(1);
}

// The colour format names an RGB surface without alpha (565, or more bits where the
// driver has no 565) or, for any other name, RGBA8; the depth format gives a depth
// buffer, and the packed one a stencil buffer too.
TEST(SurfaceFormatTest, ColourAndDepthFormatsGiveTheirBuffers) {
    struct Case {
        const char* pixelFormat;
        GLuint depthFormat;
        GLint alphaBits, depthBits, stencilBits;
    };
    const Case kCases[] = {
        {kEAGLColorFormatRGB565, 0, 0, 0, 0},
        {kEAGLColorFormatRGBA8, 0, 8, 0, 0},
        {"any other name", GL_DEPTH_COMPONENT16, 8, 16, 0},
        {kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES, 8, 24, 8},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.pixelFormat << " depth 0x" << std::hex << c.depthFormat);
        CCPoolManager::sharedPoolManager()->push();
        EAGLView::setHeadless(true);
        EAGLView* view =
            EAGLView::viewWithFrame(CCRect(0, 0, 16, 16), c.pixelFormat, c.depthFormat, false, nullptr, false, 0);
        ASSERT_NE(view, nullptr);
        GLint bits[4] = {};
        glGetIntegerv(GL_RED_BITS, &bits[0]);
        glGetIntegerv(GL_ALPHA_BITS, &bits[1]);
        glGetIntegerv(GL_DEPTH_BITS, &bits[2]);
        glGetIntegerv(GL_STENCIL_BITS, &bits[3]);
        EXPECT_GE(bits[0], 5);
        EXPECT_EQ(bits[1], c.alphaBits);
        EXPECT_EQ(bits[2], c.depthBits);
        EXPECT_EQ(bits[3], c.stencilBits);
        EXPECT_STREQ(view->pixelFormat(), c.pixelFormat);
        view->removeFromSuperview();
        CCPoolManager::sharedPoolManager()->pop();
    }
}

}  // namespace
