// TouchSourcesTest.cpp: the touches of an input file and of the window, played into one
// door, keep apart by id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/TouchSources.h"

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
    void onKeyboardKey(bool, const char*) override {}
    void onMouseWheel(float, float, float, float) override {}
    void onMouseButton(bool, int, float, float) override {}
    void onMouseMove(float, float) override {}
    void onGamepadConnected(int, bool) override {}
    void onGamepadButton(int, bool, const char*) override {}
    void onGamepadAxis(int, const char*, float) override {}
    void onFocusChanged(bool) override {}
    void onMinimisedChanged(bool) override {}
    void onResized() override {}
    void onQuitRequested() override {}
    std::vector<std::string> lines;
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
