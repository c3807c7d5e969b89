// DesktopInputScaleTest.cpp: the pointer's place in design points as the display's
// scale (pixels per window unit) changes while the window is open.
#include <SDL.h>

#include <cstdio>
#include <string>

#include "PlatformTestSupport.h"
#include "input/CCMouseDispatcher.h"
#include "input/CCTouch.h"
#include "input/CCTouchDispatcher.h"

namespace {

// Logs where the wheel turns, the middle button goes down and the touches begin, in
// whole design points (the view's scale is a little off 1): "wheel X Y", "down X Y",
// "touch X Y".
class Places : public CCObject, public CCMouseDelegate, public CCTouchDelegate {
public:
    explicit Places(CallLog& log) : m_log(log) {}
    void mouseEvent(const CCMouseEvent& event) override {
        if (event.kind == CCMouseEvent::Wheel) add("wheel", event.point);
        if (event.kind == CCMouseEvent::Down) add("down", event.point);
    }
    bool ccTouchBegan(CCTouch* touch, CCEvent*) override {
        add("touch", touch->getLocation());
        return true;
    }

private:
    void add(const char* what, const CCPoint& point) {
        char text[64];
        std::snprintf(text, sizeof(text), "%s %.0f %.0f", what, static_cast<double>(point.x),
                      static_cast<double>(point.y));
        m_log.add(text);
    }
    CallLog& m_log;
};

}  // namespace

class DesktopInputScale : public SurfaceTest {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        // Points in design space, origin bottom left, as the game gets them.
        CCDirector::sharedDirector()->setOpenGLView(CCEGLView::sharedOpenGLView());
        places = new Places(log);
        touches = new CCTouchDispatcher();
        touches->init();
        touches->addTargetedDelegate(places, 0, true);
        CCEGLView::sharedOpenGLView()->setTouchDelegate(touches);
        CCDirector::sharedDirector()->getMouseDispatcher()->addDelegate(places);
    }
    void TearDown() override {
        CCDirector::sharedDirector()->getMouseDispatcher()->removeDelegate(places);
        CCEGLView::sharedOpenGLView()->setTouchDelegate(nullptr);
        touches->release();
        places->release();
        SurfaceTest::TearDown();
    }

    // The wheel, the middle button and the first one at (x, y) window units, as the
    // window reports them.
    static void pushPointerAt(int x, int y) {
        SDL_Event wheel{};
        wheel.type = SDL_MOUSEWHEEL;
        wheel.wheel.y = -1;
        wheel.wheel.preciseY = -1;
        wheel.wheel.mouseX = x;
        wheel.wheel.mouseY = y;
        ASSERT_EQ(SDL_PushEvent(&wheel), 1);
        pushMouseEvent(SDL_MOUSEBUTTONDOWN, x, y, SDL_BUTTON_MIDDLE);
        pushMouseEvent(SDL_MOUSEBUTTONUP, x, y, SDL_BUTTON_MIDDLE);
        pushMouseEvent(SDL_MOUSEBUTTONDOWN, x, y, SDL_BUTTON_LEFT);
        pushMouseEvent(SDL_MOUSEBUTTONUP, x, y, SDL_BUTTON_LEFT);
    }

    CallLog log;
    Places* places = nullptr;
    CCTouchDispatcher* touches = nullptr;
};

// The window opened on a screen of twice the pixels (a unit is two pixels) and went to
// one of a pixel a unit, or the player set the screen's scale so: the library reports
// the new surface as a change of the window's size. The view kept the scale it opened
// with, so every point of the pointer after (touches, the wheel, the buttons) was read
// twice as far from the corner; it reads the window's scale again at the change.
TEST_F(DesktopInputScale, ThePointerFollowsADisplayScaleThatChangesWithTheWindowOpen) {
    // The design and the surface are both 64x96: pixels and points agree.
    m_view->setContentScaleFactor(2);
    pushPointerAt(10, 20);
    m_view->pollEvents();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"wheel 20 56", "down 20 56", "touch 20 56"}))
        << "two pixels a unit";
    log.clear();
    m_view->eventSink().onResized(64, 96);
    pushPointerAt(10, 20);
    m_view->pollEvents();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"wheel 10 76", "down 10 76", "touch 10 76"}))
        << "the window's scale, one pixel a unit";
    EXPECT_FLOAT_EQ(m_view->contentScaleFactor(), 1);
}
