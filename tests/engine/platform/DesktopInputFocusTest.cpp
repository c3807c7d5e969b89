// DesktopInputFocusTest.cpp: the window losing the focus while the player holds
// the mouse's buttons: what the game hears of the touch and buttons it let go of,
// and a recording of it that plays again to the same.
#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "DesktopInputFixture.h"
#include "input/CCMouseDispatcher.h"
#include "input/CCTouch.h"
#include "input/CCTouchDispatcher.h"
#include "platform/InputPlayback.h"
#include "platform/InputRecorder.h"
#include "platform/InputScript.h"

namespace {

// A touch and mouse receiver that logs what it hears: "touch began", "move", "down 2", ...
class Pointer : public CCObject, public CCTouchDelegate, public CCMouseDelegate {
public:
    explicit Pointer(CallLog& log) : m_log(log) {}
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        m_log.add("touch began");
        return true;
    }
    void ccTouchMoved(CCTouch*, CCEvent*) override { m_log.add("touch moved"); }
    void ccTouchEnded(CCTouch*, CCEvent*) override { m_log.add("touch ended"); }
    void ccTouchCancelled(CCTouch*, CCEvent*) override { m_log.add("touch cancelled"); }
    void mouseEvent(const CCMouseEvent& event) override {
        if (event.kind == CCMouseEvent::Down || event.kind == CCMouseEvent::Up) {
            m_log.add((event.kind == CCMouseEvent::Down ? "down " : "up ") + std::to_string(event.button));
        } else if (event.kind == CCMouseEvent::Move) {
            m_log.add("move");
        }
    }

private:
    CallLog& m_log;
};

// A Pointer hearing the window's touches and mouse events, which a recorder writes to a
// file of a folder of its own (removed at the end) as it forwards them to the view.
struct RecordedPointer {
    RecordedPointer(CallLog& log, EAGLView* view, const char* name) {
        const char* tmp = std::getenv("TMPDIR");
        folder = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + name + "-XXXXXX";
        opened = mkdtemp(folder.data()) != nullptr;
        pointer = new Pointer(log);
        touches = new CCTouchDispatcher();
        touches->init();
        touches->addTargetedDelegate(pointer, 0, true);
        CCEGLView::sharedOpenGLView()->setTouchDelegate(touches);
        CCDirector::sharedDirector()->getMouseDispatcher()->addDelegate(pointer);
        path = folder + "/window.input";
        opened = opened && recorder.open(path, error);
        recorder.forwardTo(view);
        recorder.setFrame(3);
    }
    ~RecordedPointer() {
        CCEGLView::sharedOpenGLView()->setTouchDelegate(nullptr);
        touches->release();
        CCDirector::sharedDirector()->getMouseDispatcher()->removeDelegate(pointer);
        pointer->release();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    std::string folder;
    std::string path;
    std::string error;
    bool opened = false;
    Pointer* pointer = nullptr;
    CCTouchDispatcher* touches = nullptr;
    InputRecorder recorder;
};

// The player drags with the first button and holds the middle one, and the window
// loses the focus (another window comes up, the player switches away): the platform
// library sends the buttons' release to the window that has the focus, and goes on
// reporting the pointer's moves with them held. The game had a drag of touch 0 that
// went on with every move after, and the middle button held, until their next click.
// Now the touch is cancelled and the button goes up as the focus goes; the moves after
// are moves, and the release the library reports at the next click is none, so that
// the recording plays again.
TEST_F(DesktopInputBadInput, MouseButtonsHeldAsTheWindowLosesTheFocusAreLetGo) {
    RecordedPointer input(log, m_view, "focus-buttons");
    ASSERT_TRUE(input.opened) << input.folder << ": " << input.error;
    const Uint32 held = SDL_BUTTON_LMASK | SDL_BUTTON_MMASK;
    pushMouseEvent(SDL_MOUSEBUTTONDOWN, 10, 20, SDL_BUTTON_LEFT);
    pushMouseEvent(SDL_MOUSEBUTTONDOWN, 10, 20, SDL_BUTTON_MIDDLE);
    pushMouseEvent(SDL_MOUSEMOTION, 12, 22, 0, held);
    pushFocusEvent(false);
    // Back over the window, the buttons long let go of elsewhere.
    pushMouseEvent(SDL_MOUSEMOTION, 30, 40, 0, held);
    // The next click of each: the library takes no press of a button it counts down,
    // and reports the release.
    pushMouseEvent(SDL_MOUSEBUTTONUP, 30, 40, SDL_BUTTON_MIDDLE);
    pushMouseEvent(SDL_MOUSEBUTTONUP, 30, 40, SDL_BUTTON_LEFT);
    pushMouseEvent(SDL_MOUSEMOTION, 31, 41, 0, 0);
    m_view->pollEvents(input.recorder);
    ASSERT_TRUE(input.recorder.close(input.error)) << input.error;
    EXPECT_EQ(log.calls, (std::vector<std::string>{"touch began", "down 2", "touch moved", "touch cancelled",
                                                   "up 2", "move", "move"}));
    InputScript recorded;
    EXPECT_TRUE(recorded.load(input.path, input.error)) << input.error;
}

// The focus goes and comes back twice in quick succession while the first and right
// buttons are held, and the buttons' releases come after it is back: the game hears
// the touch cancelled and the button up once, at the first loss, the moves after as
// moves, no release of what it let go of, and a new click whole. The recording plays
// again to the same.
TEST_F(DesktopInputBadInput, FocusLostTwiceWithButtonsHeldLetsThemGoOnceAndReplays) {
    RecordedPointer input(log, m_view, "focus-twice");
    ASSERT_TRUE(input.opened) << input.folder << ": " << input.error;
    const auto button = [](Uint32 type, Uint8 which, int x, int y) { pushMouseEvent(type, x, y, which); };
    const auto motion = [](int x, int y, Uint32 state) { pushMouseEvent(SDL_MOUSEMOTION, x, y, 0, state); };
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20);
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 20);
    motion(12, 22, SDL_BUTTON_LMASK | SDL_BUTTON_RMASK);
    pushFocusEvent(false);
    pushFocusEvent(true);
    pushFocusEvent(false);
    pushFocusEvent(true);
    motion(30, 40, SDL_BUTTON_LMASK | SDL_BUTTON_RMASK);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 30, 40);
    motion(31, 41, SDL_BUTTON_LMASK);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 31, 41);
    // A click after all is let go of is whole.
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 32, 42);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 32, 42);
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 32, 42);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 32, 42);
    m_view->pollEvents(input.recorder);
    ASSERT_TRUE(input.recorder.close(input.error)) << input.error;
    const std::vector<std::string> heard{"touch began", "down 3", "touch moved", "touch cancelled", "up 3",
                                         "move",        "move",   "touch began", "touch ended",     "down 3",
                                         "up 3"};
    EXPECT_EQ(log.calls, heard);

    InputScript recorded;
    ASSERT_TRUE(recorded.load(input.path, input.error)) << input.error;
    int focusLines = 0;
    for (const InputEvent& line : recorded.events()) focusLines += line.kind == InputEvent::Kind::Focus ? 1 : 0;
    EXPECT_EQ(focusLines, 4);
    log.clear();
    for (const InputEvent& line : recorded.events()) {
        InputPlayback::deliver(line, m_view->eventSink(), m_view->windowScale());
    }
    EXPECT_EQ(log.calls, heard) << "the replay";
}

// The receiver of the drag that the focus loss cancels leaves as it is told (a script
// handler removes the layer it was): the cancel reaches it once, and nothing after.
TEST_F(DesktopInputBadInput, ATouchReceiverThatLeavesAsTheFocusLossCancelsItsDrag) {
    class Leaving : public CCObject, public CCTouchDelegate {
    public:
        Leaving(CallLog& log, CCTouchDispatcher* touches) : m_log(log), m_touches(touches) {}
        bool ccTouchBegan(CCTouch*, CCEvent*) override {
            m_log.add("touch began");
            return true;
        }
        void ccTouchMoved(CCTouch*, CCEvent*) override { m_log.add("touch moved"); }
        void ccTouchEnded(CCTouch*, CCEvent*) override { m_log.add("touch ended"); }
        void ccTouchCancelled(CCTouch*, CCEvent*) override {
            m_log.add("touch cancelled");
            m_touches->removeDelegate(this);
        }

    private:
        CallLog& m_log;
        CCTouchDispatcher* m_touches;
    };
    CCTouchDispatcher* touches = new CCTouchDispatcher();
    touches->init();
    Leaving* leaving = new Leaving(log, touches);
    touches->addTargetedDelegate(leaving, 0, true);
    leaving->release();  // the dispatcher holds it now
    CCEGLView::sharedOpenGLView()->setTouchDelegate(touches);
    pushMouseEvent(SDL_MOUSEBUTTONDOWN, 10, 20);
    pushFocusEvent(false);
    pushMouseEvent(SDL_MOUSEBUTTONUP, 11, 21);
    m_view->pollEvents();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"touch began", "touch cancelled"}));
    CCEGLView::sharedOpenGLView()->setTouchDelegate(nullptr);
    touches->release();
}

}  // namespace
