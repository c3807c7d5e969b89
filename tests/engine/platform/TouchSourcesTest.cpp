// TouchSourcesTest.cpp: the touches of an input file and of the window, played into one
// door, keep apart by id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/CCGamepadDispatcher.h"
#include "platform/TouchSources.h"
#include "support/CapturedLog.h"

namespace {

// What reaches the door behind the sources: "down 1", "up 0"...
class Received : public PlatformEventSink {
public:
    void onTouches(PlatformTouchPhase phase, int count, const int ids[], const float*, const float*) override {
        static const char* const kNames[] = {"down", "move", "up", "cancel"};
        for (int i = 0; i < count; ++i) lines.push_back(std::string(kNames[static_cast<int>(phase)]) + " " + std::to_string(ids[i]));
    }
    void onTextInput(const char*) override {}
    void onTextEditing(const char*) override {}
    void onKey(PlatformKey) override { lines.push_back("key"); }
    void onKeyboardKey(bool down, const char* name) override {
        lines.push_back(std::string("key ") + (down ? "down " : "up ") + name);
    }
    void onMouseWheel(float, float, float, float) override {}
    void onMouseButton(bool down, int button, float, float) override {
        lines.push_back(std::string("mouse ") + (down ? "down " : "up ") + std::to_string(button));
    }
    void onMouseMove(float, float) override {}
    void onGamepadConnected(int id, bool connected) override {
        lines.push_back("pad " + std::to_string(id) + (connected ? " connected" : " disconnected"));
    }
    void onGamepadButton(int id, bool down, const char* button) override {
        lines.push_back("pad " + std::to_string(id) + (down ? " down " : " up ") + button);
    }
    void onGamepadAxis(int id, const char* axis, float) override {
        lines.push_back("pad " + std::to_string(id) + " axis " + axis);
    }
    void onFocusChanged(bool) override {}
    void onMinimisedChanged(bool) override {}
    void onResized(int, int) override {}
    void onQuitRequested() override {}
    std::vector<std::string> lines;
};

// Steps of a test, each played into the door of its source: what passes is what
// that step passed.
struct Steps {
    TouchSources sources;
    Received received;
    int number = 0;
    PlatformEventSink& doorOf(TouchSources::Source source) {
        received.lines.clear();
        return source == TouchSources::File ? sources.file(received) : sources.window(received);
    }
    // A pad event from a source: what is "connect", "disconnect", "down", "up"
    // (button a) or "axis" (leftx to 1).
    void pad(TouchSources::Source source, const std::string& what, int id) {
        PlatformEventSink& door = doorOf(source);
        if (what == "connect" || what == "disconnect") door.onGamepadConnected(id, what == "connect");
        if (what == "down" || what == "up") door.onGamepadButton(id, what == "down", "a");
        if (what == "axis") door.onGamepadAxis(id, "leftx", 1);
    }
};

TEST(TouchSourcesTest, ATouchTakesAnotherIdWhileTheOtherSourceHoldsItsOwn) {
    using P = PlatformTouchPhase;
    const struct Step {
        TouchSources::Source source;
        P phase;
        int id;
        const char* received;  // "" when nothing is
    } steps[] = {
        // The file holds touch 0; the mouse (the window's touch 0) takes 1 meanwhile.
        {TouchSources::File, P::Began, 0, "down 0"},
        {TouchSources::Window, P::Began, 0, "down 1"},
        {TouchSources::Window, P::Moved, 0, "move 1"},
        {TouchSources::File, P::Moved, 0, "move 0"},
        {TouchSources::Window, P::Ended, 0, "up 1"},
        // The window's finger 1 is free again for it; the file's 1 then takes 2.
        {TouchSources::Window, P::Began, 1, "down 1"},
        {TouchSources::File, P::Began, 1, "down 2"},
        {TouchSources::File, P::Cancelled, 1, "cancel 2"},
        {TouchSources::Window, P::Ended, 1, "up 1"},
        {TouchSources::File, P::Ended, 0, "up 0"},
        // The other way round: the mouse holds 0, the file's touch 0 takes 1.
        {TouchSources::Window, P::Began, 0, "down 0"},
        {TouchSources::File, P::Began, 0, "down 1"},
        {TouchSources::Window, P::Ended, 0, "up 0"},
        {TouchSources::File, P::Ended, 0, "up 1"},
        // A move or a lift of a touch that is not down has no id: nothing.
        {TouchSources::Window, P::Moved, 0, ""},
        {TouchSources::File, P::Ended, 3, ""},
    };
    TouchSources sources;
    Received received;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.source == TouchSources::File ? "file " : "window ") + std::to_string(step.id));
        received.lines.clear();
        const int id = step.id;
        const float x = 1;
        const float y = 2;
        PlatformEventSink& door = step.source == TouchSources::File ? sources.file(received) : sources.window(received);
        door.onTouches(step.phase, 1, &id, &x, &y);
        EXPECT_EQ(received.lines, std::string(step.received).empty() ? std::vector<std::string>{}
                                                                      : std::vector<std::string>{step.received});
    }
    // Other events pass unchanged.
    received.lines.clear();
    sources.window(received).onKey(PlatformKey::Back);
    EXPECT_EQ(received.lines, std::vector<std::string>{"key"});
}

// A key or button one source holds is down for the game: the other source's press and
// release of it pass nowhere, so the game and a recording never see it go down twice or
// up while it is held.
TEST(TouchSourcesTest, AKeyOrButtonTheOtherSourceHoldsIsNotPressedAgain) {
    enum Kind { Key, Mouse, Pad };
    const struct Step {
        TouchSources::Source source;
        Kind kind;
        bool down;
        int id;  // the button, or the pad
        const char* received;  // "" when nothing is
    } steps[] = {
        {TouchSources::Window, Key, true, 0, "key down a"},
        {TouchSources::File, Key, true, 0, ""},
        {TouchSources::File, Key, false, 0, ""},
        {TouchSources::Window, Key, true, 0, "key down a"},  // the window's own repeat
        {TouchSources::File, Key, true, 0, ""},
        {TouchSources::Window, Key, false, 0, ""},  // the file still holds it
        {TouchSources::File, Key, false, 0, "key up a"},
        {TouchSources::File, Mouse, true, 2, "mouse down 2"},
        {TouchSources::Window, Mouse, true, 2, ""},
        {TouchSources::Window, Mouse, true, 3, "mouse down 3"},
        {TouchSources::File, Mouse, false, 2, ""},  // the window still holds it
        {TouchSources::Window, Mouse, false, 2, "mouse up 2"},
        {TouchSources::Window, Mouse, false, 3, "mouse up 3"},
        {TouchSources::Window, Pad, true, 0, "pad 0 down a"},
        {TouchSources::File, Pad, true, 0, ""},
        {TouchSources::File, Pad, true, 1, "pad 1 down a"},  // another pad's button
        {TouchSources::Window, Pad, false, 0, ""},
        {TouchSources::File, Pad, false, 0, "pad 0 up a"},
        {TouchSources::File, Pad, false, 1, "pad 1 up a"},
    };
    Steps play;
    for (const Step& step : steps) {
        SCOPED_TRACE("step " + std::to_string(++play.number));
        PlatformEventSink& door = play.doorOf(step.source);
        if (step.kind == Key) door.onKeyboardKey(step.down, "a");
        if (step.kind == Mouse) door.onMouseButton(step.down, step.id, 1, 2);
        if (step.kind == Pad) door.onGamepadButton(step.id, step.down, "a");
        EXPECT_EQ(play.received.lines, std::string(step.received).empty()
                                           ? std::vector<std::string>{}
                                           : std::vector<std::string>{step.received});
    }
}

// A pad of the window's and one of the file's are two pads, as two touches are: a pad
// keeps its id unless the other source has a pad of that id connected, and then takes
// the lowest id neither has, until it is pulled out. The game and a recording see two
// pads (a recording that had pad 0 connected twice would not play), each with its own
// buttons and axes.
TEST(TouchSourcesTest, APadTakesAnotherIdWhileTheOtherSourceHasOneOfItsId) {
    const struct Step {
        TouchSources::Source source;
        const char* what;  // connect, disconnect, down or axis
        int id;
        std::vector<std::string> received;
    } steps[] = {
        {TouchSources::Window, "connect", 0, {"pad 0 connected"}},
        {TouchSources::File, "connect", 0, {"pad 1 connected"}},
        {TouchSources::File, "down", 0, {"pad 1 down a"}},
        {TouchSources::Window, "down", 0, {"pad 0 down a"}},
        {TouchSources::File, "axis", 0, {"pad 1 axis leftx"}},
        {TouchSources::File, "connect", 1, {"pad 2 connected"}},
        {TouchSources::Window, "disconnect", 0, {"pad 0 disconnected"}},
        {TouchSources::File, "up", 0, {"pad 1 up a"}},
        // Pad 0 is free again: the window's next pad takes it.
        {TouchSources::Window, "connect", 1, {"pad 0 connected"}},
        {TouchSources::File, "disconnect", 0, {"pad 1 disconnected"}},
        {TouchSources::File, "disconnect", 1, {"pad 2 disconnected"}},
        {TouchSources::File, "connect", 0, {"pad 1 connected"}},
    };
    Steps play;
    for (const Step& step : steps) {
        SCOPED_TRACE("step " + std::to_string(++play.number));
        play.pad(step.source, step.what, step.id);
        EXPECT_EQ(play.received.lines, step.received);
    }
}

// The window's sixteen pads take every id: a pad the input file connects then has none.
// It is left alone, said once, to its end (its button, its axis and its pulling out
// reach nobody), and the game never sees two pads under one id. Connected again once
// an id is free, it takes that one. It came through under its own id, already the
// window's pad's.
TEST(TouchSourcesTest, APadWithNoIdFreeIsLeftAloneUntilItIsPulledOut) {
    Steps play;
    for (int id = 0; id <= CCGamepadDispatcher::kMaxPadId; ++id) {
        play.doorOf(TouchSources::Window).onGamepadConnected(id, true);
    }
    const struct Step {
        TouchSources::Source source;
        const char* what;  // connect, disconnect, down or axis
        int id;
        std::vector<std::string> received;
    } steps[] = {
        {TouchSources::File, "connect", 0, {}},
        {TouchSources::File, "down", 0, {}},
        {TouchSources::File, "axis", 0, {}},
        {TouchSources::File, "up", 0, {}},
        {TouchSources::File, "disconnect", 0, {}},
        {TouchSources::Window, "down", 0, {"pad 0 down a"}},
        {TouchSources::Window, "disconnect", 3, {"pad 3 disconnected"}},
        {TouchSources::File, "connect", 0, {"pad 3 connected"}},
        {TouchSources::File, "down", 0, {"pad 3 down a"}},
        {TouchSources::File, "disconnect", 0, {"pad 3 disconnected"}},
    };
    CapturedLog log;
    for (const Step& step : steps) {
        SCOPED_TRACE("step " + std::to_string(++play.number));
        play.pad(step.source, step.what, step.id);
        EXPECT_EQ(play.received.lines, step.received);
        if (play.number == 1) {
            EXPECT_TRUE(log.has("pad 0 of the input file is not used: the game takes 16 pads at most, and the input "
                                "file's and the window's take them all (connect it again once one is out)\n"))
                << log;
        }
    }
}

// With every id held, a touch that goes down has none and is dropped to its end.
TEST(TouchSourcesTest, ATouchWithNoIdFreeIsDropped) {
    TouchSources sources;
    Received received;
    const float x = 0;
    for (int id = 0; id <= 10; ++id) sources.file(received).onTouches(PlatformTouchPhase::Began, 1, &id, &x, &x);
    received.lines.clear();
    const int mouse = 0;
    sources.window(received).onTouches(PlatformTouchPhase::Began, 1, &mouse, &x, &x);
    sources.window(received).onTouches(PlatformTouchPhase::Ended, 1, &mouse, &x, &x);
    EXPECT_TRUE(received.lines.empty());
}

}  // namespace
