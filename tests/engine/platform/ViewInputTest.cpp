// ViewInputTest.cpp: the window's keys reaching the keypad's receivers, a text field
// that has the keyboard taking the back key, and input from a file or a recording
// taking exactly the way the window's own input takes.
#include <SDL.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PlatformTestSupport.h"
#include "input/CCKeypadDispatcher.h"
#include "input/CCTouch.h"
#include "input/CCTouchDispatcher.h"
#include "platform/CCIMEDispatcher.h"
#include "platform/InputPlayback.h"
#include "platform/InputRecorder.h"
#include "platform/InputScript.h"

namespace {

class KeyReceiver : public CCObject, public CCKeypadDelegate {
public:
    KeyReceiver(const char* name, CallLog& log) : m_name(name), m_log(log) {}
    void keyBackClicked() override { m_log.add(m_name + " back"); }
    void keyMenuClicked() override { m_log.add(m_name + " menu"); }

private:
    std::string m_name;
    CallLog& m_log;
};

class TouchLog : public CCObject, public CCTouchDelegate {
public:
    explicit TouchLog(CallLog& log) : m_log(log) {}
    bool ccTouchBegan(CCTouch* touch, CCEvent*) override {
        add("began", touch);
        return true;
    }
    void ccTouchMoved(CCTouch* touch, CCEvent*) override { add("moved", touch); }
    void ccTouchEnded(CCTouch* touch, CCEvent*) override { add("ended", touch); }

private:
    void add(const char* phase, CCTouch* touch) {
        char line[64];
        const CCPoint at = touch->getLocationInView();
        std::snprintf(line, sizeof(line), "%s %g %g", phase, at.x, at.y);
        m_log.add(line);
    }
    CallLog& m_log;
};

// A text field: it closes the keyboard when it stops editing, as the engine's fields do.
class Field : public CCIMEDelegate {
public:
    explicit Field(CallLog& log) : m_log(log) {}
    bool refuseToDetach = false;

protected:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return !refuseToDetach; }
    void didAttachWithIME() override { CCEGLView::sharedOpenGLView()->setIMEKeyboardState(true); }
    void didDetachWithIME() override {
        m_log.add("field closed");
        CCEGLView::sharedOpenGLView()->setIMEKeyboardState(false);
    }
    void insertText(const char* text, int len) override { m_log.add("typed " + std::string(text, len)); }
    void deleteBackward() override { m_log.add("typed backspace"); }

private:
    CallLog& m_log;
};

// A recording's file in the temporary folder, of this process alone; it goes
// when the test ends, passed or failed.
class RecordingFile {
public:
    explicit RecordingFile(const char* kind)
        : path((std::filesystem::temp_directory_path() / (std::string(kind) + "-" + std::to_string(getpid())))
                   .string()) {}
    ~RecordingFile() { std::remove(path.c_str()); }
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;
    std::string text() const {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    const std::string path;
};

class ViewInputTest : public SurfaceTest {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        keypad = CCDirector::sharedDirector()->getKeypadDispatcher();
        ASSERT_NE(keypad, nullptr);
        // The order of registration, not of creation, is the order of delivery.
        first = new KeyReceiver("first", log);
        second = new KeyReceiver("second", log);
        keypad->addDelegate(second);
        keypad->addDelegate(first);
        touches = new CCTouchDispatcher();
        touches->init();
        touchLog = new TouchLog(log);
        touches->addTargetedDelegate(touchLog, 0, true);
        CCEGLView::sharedOpenGLView()->setTouchDelegate(touches);
    }
    void TearDown() override {
        CCEGLView::sharedOpenGLView()->setTouchDelegate(nullptr);
        keypad->removeDelegate(first);
        keypad->removeDelegate(second);
        first->release();
        second->release();
        touches->release();
        touchLog->release();
        SurfaceTest::TearDown();
    }

    static void pushKey(SDL_Keycode key, int repeat = 0) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        event.key.repeat = static_cast<Uint8>(repeat);
        SDL_PushEvent(&event);
        event.type = SDL_KEYUP;
        SDL_PushEvent(&event);
    }
    static void pushText(const char* text) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::snprintf(event.text.text, sizeof(event.text.text), "%s", text);
        SDL_PushEvent(&event);
    }
    // Plays the events of the lines from index from to before index to (all of them by
    // default), as a run plays an input file.
    void play(const std::string& lines, size_t from = 0, size_t to = SIZE_MAX) {
        InputScript script;
        std::string error;
        ASSERT_TRUE(script.parse(lines, "test.input", error)) << error;
        for (size_t i = from; i < script.events().size() && i < to; ++i) {
            InputPlayback::deliver(script.events()[i], m_view->eventSink(), m_view->windowScale());
        }
    }

    CCKeypadDispatcher* keypad = nullptr;
    KeyReceiver* first = nullptr;
    KeyReceiver* second = nullptr;
    CCTouchDispatcher* touches = nullptr;
    TouchLog* touchLog = nullptr;
    CallLog log;
};

TEST_F(ViewInputTest, EscapeBackMenuAndF1ReachTheReceiversOnceAPress) {
    pushKey(SDLK_ESCAPE);
    pushKey(SDLK_ESCAPE, 1);  // held down: the repeats bring nothing
    pushKey(SDLK_AC_BACK);
    pushKey(SDLK_MENU);
    pushKey(SDLK_APPLICATION);
    pushKey(SDLK_F1);
    pushKey(SDLK_F1, 1);
    pushKey(SDLK_F2);
    pushKey(SDLK_a);
    pushKey(SDLK_BACKSPACE);  // no field has the keyboard: nothing to edit
    m_view->pollEvents();
    const std::vector<std::string> expected = {"second back", "first back", "second back", "first back",
                                               "second menu", "first menu", "second menu", "first menu",
                                               "second menu", "first menu"};
    EXPECT_EQ(log.calls, expected);

    // The same keys from an input file.
    log.clear();
    play("1 key back\n1 key back\n2 key menu\n2 key menu\n2 key menu\n2 key backspace\n");
    EXPECT_EQ(log.calls, expected);
}

TEST_F(ViewInputTest, AFieldWithTheKeyboardTakesTheBackKeyToCloseIt) {
    Field field(log);
    ASSERT_TRUE(field.attachWithIME());
    ASSERT_TRUE(m_view->isFirstResponder());
    pushText("h");
    pushKey(SDLK_BACKSPACE);
    pushKey(SDLK_F1);  // not typing: the receivers get it
    pushKey(SDLK_ESCAPE);
    pushText("x");  // the keyboard is closed
    pushKey(SDLK_ESCAPE);
    m_view->pollEvents();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"typed h", "typed backspace", "second menu", "first menu",
                                                   "field closed", "second back", "first back"}));
    EXPECT_FALSE(m_view->isFirstResponder());

    // A field that will not stop editing keeps the keyboard, and the key.
    log.clear();
    field.refuseToDetach = true;
    ASSERT_TRUE(field.attachWithIME());
    play("1 key back\n1 text y\n");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"typed y"}));
    EXPECT_TRUE(m_view->isFirstResponder());
    field.refuseToDetach = false;
    ASSERT_TRUE(field.detachWithIME());
}

// The keyboard comes up within the tap on a field that opens it: that touch still ends
// for the engine, so the next tap is a tap of its own.
TEST_F(ViewInputTest, TheTouchThatOpensTheKeyboardStillEnds) {
    Field field(log);
    const std::string lines =
        "1 touch down 0 10 20\n1 touch move 0 11 21\n1 touch up 0 11 21\n"
        "2 touch down 0 30 40\n2 touch up 0 30 40\n"  // under the keyboard: dropped
        "3 key back\n"
        "4 touch down 0 30 40\n4 touch up 0 30 40\n";
    play(lines, 0, 1);
    ASSERT_TRUE(field.attachWithIME());  // as a field does when touched
    ASSERT_TRUE(m_view->isKeyboardShown());
    play(lines, 1);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"began 10 20", "moved 11 21", "ended 11 21", "field closed",
                                                   "began 30 40", "ended 30 40"}));
}

// What a window receives is recorded as it arrives; played back, the lines take the
// window's way in and bring the same calls in the same order.
TEST_F(ViewInputTest, ARecordingPlaysBackAsTheWindowsOwnInput) {
    // Design 32x48 on the 64x96 surface: two pixels per point.
    CCEGLView::sharedOpenGLView()->setDesignResolutionSize(32, 48, kResolutionExactFit);
    const RecordingFile file("recording");
    const std::string& path = file.path;
    InputRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.open(path, error)) << error;
    recorder.forwardTo(m_view);
    Field field(log);

    recorder.setFrame(3);
    pushMouseEvent(SDL_MOUSEBUTTONDOWN, 10, 20);
    pushMouseEvent(SDL_MOUSEMOTION, 12, 22);
    pushMouseEvent(SDL_MOUSEBUTTONUP, 13, 23);
    m_view->pollEvents(recorder);
    ASSERT_TRUE(field.attachWithIME());
    recorder.setFrame(4);
    pushText(" ");
    pushText("#\\");
    pushKey(SDLK_RETURN);
    pushKey(SDLK_ESCAPE);
    pushKey(SDLK_ESCAPE, 1);
    pushKey(SDLK_F1);
    m_view->pollEvents(recorder);
    recorder.forwardTo(nullptr);
    ASSERT_TRUE(recorder.close(error)) << error;

    const std::string text = file.text();
    EXPECT_EQ(text,
              "3 touch down 0 10 20\n"
              "3 touch move 0 12 22\n"
              "3 touch up 0 13 23\n"
              "4 text \\s\n"
              "4 text \\#\\\\\n"
              "4 key return\n"
              "4 key back\n"
              "4 key menu\n");
    const std::vector<std::string> live = log.calls;
    EXPECT_EQ(live, (std::vector<std::string>{"began 5 10", "moved 6 11", "ended 6.5 11.5", "typed  ", "typed #\\",
                                              "typed \n", "field closed", "second menu", "first menu"}));

    // The field opens between frames 3 and 4, as it did while recording.
    log.clear();
    play(text, 0, 3);
    ASSERT_TRUE(field.attachWithIME());
    play(text, 3);
    EXPECT_EQ(log.calls, live);
}

// The game pauses while its window has no focus and goes on when it has it again: a
// recording holds those changes at their frames, and its replay pauses and goes on there.
TEST_F(ViewInputTest, FocusChangesAreRecordedAndPlayBackAtTheirFrames) {
    m_view->setLifecycleHandler([this](EAGLViewLifecycleEvent event) {
        if (event == EAGLViewLifecycleEvent::ResignActive) log.add("paused");
        if (event == EAGLViewLifecycleEvent::BecomeActive) log.add("resumed");
    });
    const RecordingFile file("focus");
    const std::string& path = file.path;
    InputRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.open(path, error)) << error;
    recorder.forwardTo(m_view);
    const auto pushFocus = [](Uint8 change) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = change;
        SDL_PushEvent(&event);
    };
    recorder.setFrame(2);
    pushFocus(SDL_WINDOWEVENT_FOCUS_LOST);
    pushMouseEvent(SDL_MOUSEBUTTONDOWN, 10, 20);
    m_view->pollEvents(recorder);
    recorder.setFrame(5);
    pushMouseEvent(SDL_MOUSEBUTTONUP, 10, 20);
    pushFocus(SDL_WINDOWEVENT_FOCUS_GAINED);
    m_view->pollEvents(recorder);
    recorder.forwardTo(nullptr);
    ASSERT_TRUE(recorder.close(error)) << error;
    const std::string text = file.text();
    EXPECT_EQ(text,
              "2 focus lost\n"
              "2 touch down 0 10 20\n"
              "5 touch up 0 10 20\n"
              "5 focus gained\n");
    const std::vector<std::string> live = log.calls;
    EXPECT_EQ(live, (std::vector<std::string>{"paused", "began 10 20", "ended 10 20", "resumed"}));

    log.clear();
    play(text);
    EXPECT_EQ(log.calls, live);
    m_view->setLifecycleHandler(nullptr);
}

// Each frame's game time is written as a time line that reads back to the microsecond;
// a frame longer than a line may give is written as the longest, with a note, so that
// the recording still plays.
TEST(InputRecorderTest, FrameTimesAreWrittenAsLinesThatPlay) {
    const RecordingFile file("times");
    const std::string& path = file.path;
    InputRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.open(path, error)) << error;
    recorder.recordTime(1, 812345);
    recorder.recordTime(2, 16667);
    recorder.recordTime(3, 4000000000LL);
    ASSERT_TRUE(recorder.close(error)) << error;
    const std::string text = file.text();
    EXPECT_EQ(text,
              "1 time 0.812345\n"
              "2 time 0.016667\n"
              "# frame 3 advanced 4000 s of game time; its time line gives the most one may, 3600 s\n"
              "3 time 3600.000000\n");
    InputScript script;
    ASSERT_TRUE(script.parse(text, path, error)) << error;
    ASSERT_EQ(script.events().size(), 3u);
    EXPECT_EQ(script.events()[0].micros, 812345);
    EXPECT_EQ(script.events()[2].micros, InputScript::kMaxFrameMicros);
}

}  // namespace
