// WindowRecordingTest.cpp: what a window receives (touches, clicks, resizes, its
// frame times), recorded and played again headless to the same handler calls at the
// same frames.
#include "WindowFixture.h"

namespace window_test {

// A window's input, recorded, played again headless at the same size: the same handler
// calls at the same frames.
TEST_F(WindowTest, ARecordedRunPlaysAgainHeadlessToTheSameEvents) {
    VirtualDisplay display(800, 800, dir);
    ASSERT_NE(display.x(), nullptr) << "Xvfb did not start (scripts/install-deps.sh installs it)";
    const fs::path recording = dir / "played.input";
    const Window window = startInputGame(display, {"--record", recording.string()});
    ASSERT_NE(window, 0u) << log();

    // Each step waits for the game to show it took it, as a player would.
    display.click(window, 120, 100);
    ASSERT_FALSE(waitForLog("event button releaseUp").empty()) << log();
    display.drag(window, {{240, 220}, {270, 220}, {315, 220}, {315, 220}});
    ASSERT_FALSE(waitForLog("event slider releaseUp").empty()) << log();
    display.click(window, 240, 340);
    ASSERT_FALSE(waitForLog("event field attachWithIME").empty()) << log();
    for (const KeySym symbol : {XK_a, XK_n, XK_space, XK_b}) display.key(window, symbol);
    ASSERT_FALSE(waitForLog("'an b'").empty()) << log();
    display.key(window, XK_BackSpace);
    ASSERT_FALSE(waitForLog("event field deleteBackward 'an '").empty()) << log();
    display.key(window, XK_Return);
    ASSERT_FALSE(waitForLog("event field detachWithIME").empty()) << log();
    display.click(window, 240, 470);
    ASSERT_FALSE(waitForLog("event menu Play").empty()) << log();
    display.key(window, XK_Escape);
    display.key(window, XK_F1);
    ASSERT_FALSE(waitForLog("event key main menuClicked").empty()) << log();
    endGame();

    const std::string played = log();
    const std::string lines = fileText(recording);
    for (const char* line : {" touch down 0 120 100", " touch up 0 315 220", " text a", " text \\s", " key backspace",
                             " key return", " key back", " key menu"}) {
        EXPECT_NE(lines.find(line), std::string::npos) << line << "\n" << lines;
    }
    const std::string ended = "replays all its input";
    const size_t at = lines.rfind("--frames ", lines.find(ended));
    ASSERT_NE(lines.find(ended), std::string::npos) << lines;
    const long frames = std::atol(lines.c_str() + at + std::string("--frames ").size());
    ASSERT_GT(frames, 0) << lines;

    const std::string replayLog = (dir / "replay.log").string();
    const pid_t replay = spawn({GAME_EXECUTABLE, inputGame().string(), "--headless", "--size", "480x720", "--frames",
                                std::to_string(frames), "--input", recording.string()},
                               {"ASAN_OPTIONS=detect_leaks=0"}, replayLog);
    // Generous: it guards a run that never ends, not its speed.
    ASSERT_EQ(waitForExit(replay, 300), 0);
    const std::string replayed = fileText(replayLog);
    EXPECT_EQ(eventsIn(replayed), eventsIn(played)) << "window:\n" << played << "\nreplay:\n" << replayed
                                                          << "\nrecording:\n" << lines;
    EXPECT_GT(eventsIn(played).size(), 12u) << played;
}

// An input file played in a window holds touch 0 down while the mouse clicks: the mouse
// takes touch 1 meanwhile, the recording says so, and it plays again headless to the same
// handler calls.
TEST_F(WindowTest, TheFilesTouchesAndTheMouseShareIdsAndTheirRecordingReplays) {
    VirtualDisplay display(800, 800, dir);
    ASSERT_NE(display.x(), nullptr) << "Xvfb did not start (scripts/install-deps.sh installs it)";
    const fs::path input = dir / "hold.input";
    std::ofstream(input) << "1 touch down 0 5 5\n1000000 touch up 0 5 5\n";
    const fs::path recording = dir / "played.input";
    const Window window = startInputGame(display, {"--input", input.string(), "--record", recording.string()});
    ASSERT_NE(window, 0u) << log();
    display.click(window, 240, 470);
    ASSERT_FALSE(waitForLog("event menu Play").empty()) << log();
    endGame();

    const std::string played = log();
    const std::string lines = fileText(recording);
    EXPECT_NE(lines.find("1 touch down 0 5 5\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find(" touch down 1 240 470\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find(" touch up 1 240 470\n"), std::string::npos) << lines;
    const size_t at = lines.rfind("--frames ");
    ASSERT_NE(at, std::string::npos) << lines;
    const long frames = std::atol(lines.c_str() + at + std::string("--frames ").size());

    const std::string replayLog = (dir / "replay.log").string();
    const pid_t replay = spawn({GAME_EXECUTABLE, inputGame().string(), "--headless", "--size", "480x720", "--frames",
                                std::to_string(frames), "--input", recording.string()},
                               {"ASAN_OPTIONS=detect_leaks=0"}, replayLog);
    // Generous: it guards a run that never ends, not its speed.
    ASSERT_EQ(waitForExit(replay, 300), 0) << "recording:\n" << lines;
    const std::string replayed = fileText(replayLog);
    EXPECT_EQ(eventsIn(replayed), eventsIn(played)) << "window:\n" << played << "\nreplay:\n" << replayed;
}

// A game that moves by dt, recorded in a window, whose frames are uneven (the first one
// holds the start-up): the recording's time lines make a headless replay advance the same
// game time each frame, so it calls the same handlers with the same dt and draws the same
// last frame.
TEST_F(WindowTest, ARecordingReplaysHeadlessWithTheWindowsFrameTimes) {
    VirtualDisplay display(800, 800, dir);
    ASSERT_NE(display.x(), nullptr) << "Xvfb did not start (scripts/install-deps.sh installs it)";
    const fs::path recording = dir / "timed.input";
    const fs::path windowShot = dir / "window.png";
    startGame(display, inputGame(), {"--size", "480x720", "--frames", "40", "--screenshot", windowShot.string(),
                                     "--record", recording.string()});
    const int status = waitForExit(game, 300);
    game = -1;
    ASSERT_EQ(status, 0) << log();
    const std::string played = log();
    const std::string lines = fileText(recording);
    EXPECT_NE(lines.find("\n1 time "), std::string::npos) << lines;
    EXPECT_NE(lines.find("\n40 time "), std::string::npos) << lines;

    const fs::path replayShot = dir / "replay.png";
    const std::string replayLog = (dir / "replay.log").string();
    const pid_t replay = spawn({GAME_EXECUTABLE, inputGame().string(), "--headless", "--size", "480x720", "--frames",
                                "40", "--input", recording.string(), "--screenshot", replayShot.string()},
                               {"ASAN_OPTIONS=detect_leaks=0"}, replayLog);
    ASSERT_EQ(waitForExit(replay, 300), 0);
    const std::string replayed = fileText(replayLog);
    // The window's frames were uneven: more than one frame time was logged.
    EXPECT_GT(linesIn(played, "clock ").size(), 1u) << played;
    EXPECT_EQ(linesIn(replayed, "clock "), linesIn(played, "clock "))
        << "window:\n" << played << "\nreplay:\n" << replayed;
    EXPECT_EQ(eventsIn(replayed), eventsIn(played));
    const std::string first = fileText(windowShot);
    const std::string second = fileText(replayShot);
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == second) << "the screenshots differ";
}

// A window resized while it is recorded lays itself out and draws a frame at once,
// between two of the display link's: the recording has the resize at its frame, with
// the game time that frame advanced, and a headless replay resizes its own window
// there, so it calls the same handlers with the same dt and draws the same last frame,
// at the new size.
TEST_F(WindowTest, ARecordedResizeReplaysHeadlessAtItsFrame) {
    VirtualDisplay display(800, 800, dir);
    ASSERT_NE(display.x(), nullptr) << "Xvfb did not start (scripts/install-deps.sh installs it)";
    const fs::path recording = dir / "resized.input";
    const fs::path windowShot = dir / "window.png";
    startGame(display, inputGame(), {"--size", "480x720", "--frames", "150", "--screenshot", windowShot.string(),
                                     "--record", recording.string()});
    const Window window = display.findWindow("input-game", 30);
    ASSERT_NE(window, 0u) << log();
    ASSERT_FALSE(waitForLog("event ready").empty()) << log();
    XResizeWindow(display.x(), window, 600, 400);
    XSync(display.x(), False);
    const int status = waitForExit(game, 300);
    game = -1;
    ASSERT_EQ(status, 0) << log();
    const std::string played = log();
    ASSERT_NE(played.find("surface size: 600x400"), std::string::npos) << played;
    const std::string lines = fileText(recording);
    EXPECT_NE(lines.find(" resize 600 400 "), std::string::npos) << lines;

    const fs::path replayShot = dir / "replay.png";
    const std::string replayLog = (dir / "replay.log").string();
    const pid_t replay = spawn({GAME_EXECUTABLE, inputGame().string(), "--headless", "--size", "480x720", "--frames",
                                "150", "--input", recording.string(), "--screenshot", replayShot.string()},
                               {"ASAN_OPTIONS=detect_leaks=0"}, replayLog);
    ASSERT_EQ(waitForExit(replay, 300), 0);
    const std::string replayed = fileText(replayLog);
    EXPECT_NE(replayed.find("surface size: 600x400"), std::string::npos) << replayed;
    EXPECT_EQ(linesIn(replayed, "clock "), linesIn(played, "clock "))
        << "window:\n" << played << "\nreplay:\n" << replayed << "\nrecording:\n" << lines;
    EXPECT_EQ(eventsIn(replayed), eventsIn(played));
    const std::string first = fileText(windowShot);
    const std::string second = fileText(replayShot);
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == second) << "the screenshots differ";
}

// In a window too, a file's time lines give their frames' game time; frames without one
// advance by the real time since the frame before.
TEST_F(WindowTest, TimeLinesGiveTheirFramesGameTimeInAWindow) {
    VirtualDisplay display(800, 800, dir);
    ASSERT_NE(display.x(), nullptr) << "Xvfb did not start (scripts/install-deps.sh installs it)";
    const fs::path input = dir / "timed.input";
    std::ofstream(input) << "1 time 0.5\n2 time 0.25\n4 time 0.123456\n";
    startGame(display, inputGame(), {"--size", "480x720", "--frames", "5", "--input", input.string()});
    const int status = waitForExit(game, 300);
    game = -1;
    ASSERT_EQ(status, 0) << log();
    const std::vector<std::string> clock = linesIn(log(), "clock ");
    ASSERT_GE(clock.size(), 2u) << log();
    // The game logs the time of frames from the second on, at the frames drawn before it.
    EXPECT_EQ(clock.front(), "clock 0.250000 @1") << log();
    EXPECT_NE(std::find(clock.begin(), clock.end(), "clock 0.123456 @3"), clock.end()) << log();
}

// A click made while the game is still starting, before its first frame is drawn,
// reaches the first scene at the first frame, and the recording has it there.
TEST_F(WindowTest, AClickBeforeTheFirstFrameReachesTheFirstSceneAndTheRecording) {
    VirtualDisplay display(800, 800, dir);
    ASSERT_NE(display.x(), nullptr) << "Xvfb did not start (scripts/install-deps.sh installs it)";
    const fs::path recording = dir / "early.input";
    startGame(display, inputGame(), {"--size", "480x720", "--record", recording.string()},
              {"INPUT_GAME_SLOW_START=3"});
    const Window window = display.findWindow("input-game", 30);
    ASSERT_NE(window, 0u) << log();
    ASSERT_FALSE(waitForLog("starting").empty()) << log();
    display.focus(window);
    display.click(window, 240, 470);
    ASSERT_FALSE(waitForLog("event menu Play").empty()) << log();
    endGame();
    const std::vector<std::string> events = eventsIn(log());
    ASSERT_EQ(events.size(), 2u) << log();
    EXPECT_EQ(events[1], "event menu Play @1") << log();
    const std::string text = fileText(recording);
    EXPECT_NE(text.find("\n1 touch down 0 240 470\n1 touch up 0 240 470\n"), std::string::npos) << text;
}

// A window made wider than a window may be (no window manager keeps it within the
// largest size it asks for, here) is brought back to the largest: the game draws into
// it whole, and the recording's resize line is one a replay takes, which makes its
// own window that size at that frame.
TEST_F(WindowTest, AWindowMadeTooLargeIsKeptToTheLargestSizeAReplayTakes) {
    VirtualDisplay display(800, 800, dir);
    ASSERT_NE(display.x(), nullptr) << "Xvfb did not start (scripts/install-deps.sh installs it)";
    const fs::path recording = dir / "wide.input";
    startGame(display, inputGame(), {"--size", "480x720", "--frames", "40", "--record", recording.string()});
    const Window window = display.findWindow("input-game", 30);
    ASSERT_NE(window, 0u) << log();
    ASSERT_FALSE(waitForLog("event ready").empty()) << log();
    XResizeWindow(display.x(), window, 20000, 300);
    XSync(display.x(), False);
    const int status = waitForExit(game, 300);
    game = -1;
    ASSERT_EQ(status, 0) << log();
    const std::string played = log();
    EXPECT_NE(played.find("surface size: 16384x300"), std::string::npos) << played;
    EXPECT_EQ(played.find("surface size: 20000x300"), std::string::npos) << played;
    const std::string lines = fileText(recording);
    EXPECT_NE(lines.find(" resize 16384 300 "), std::string::npos) << lines;
    EXPECT_EQ(lines.find(" resize 20000 "), std::string::npos) << lines;

    const std::string replayLog = (dir / "replay.log").string();
    const pid_t replay = spawn({GAME_EXECUTABLE, inputGame().string(), "--headless", "--size", "480x720", "--frames",
                                "40", "--input", recording.string()},
                               {"ASAN_OPTIONS=detect_leaks=0"}, replayLog);
    EXPECT_EQ(waitForExit(replay, 300), 0);
    const std::string replayed = fileText(replayLog);
    EXPECT_NE(replayed.find("surface size: 16384x300"), std::string::npos) << replayed;
}

// A drag that leaves the window for farther than an input file's line may give (a
// pointer far off on a wide desktop) is reported at the farthest a line gives: the
// game takes the drag's end there, and the recording plays again to the same calls.
TEST_F(WindowTest, ADragFarOutOfTheWindowReplaysToTheSameEvents) {
    VirtualDisplay display(800, 800, dir);
    ASSERT_NE(display.x(), nullptr) << "Xvfb did not start (scripts/install-deps.sh installs it)";
    const fs::path recording = dir / "far.input";
    const Window window = startInputGame(display, {"--record", recording.string()});
    ASSERT_NE(window, 0u) << log();
    display.drag(window, {{240, 220}, {-30000, 220}, {-30000, 220}});
    ASSERT_FALSE(waitForLog("event slider releaseUp").empty()) << log();
    endGame();

    const std::string played = log();
    const std::string lines = fileText(recording);
    // The pointer's far place is kept within reach (the screen's edge may take the
    // release back inside the display first, as the X server clamps the pointer).
    EXPECT_NE(lines.find(" 0 -16384 220\n"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("-30000"), std::string::npos) << lines;
    const std::string ended = "replays all its input";
    ASSERT_NE(lines.find(ended), std::string::npos) << lines;
    const size_t at = lines.rfind("--frames ", lines.find(ended));
    const long frames = std::atol(lines.c_str() + at + std::string("--frames ").size());
    const std::string replayLog = (dir / "replay.log").string();
    const pid_t replay = spawn({GAME_EXECUTABLE, inputGame().string(), "--headless", "--size", "480x720", "--frames",
                                std::to_string(frames), "--input", recording.string()},
                               {"ASAN_OPTIONS=detect_leaks=0"}, replayLog);
    ASSERT_EQ(waitForExit(replay, 300), 0) << lines;
    const std::string replayed = fileText(replayLog);
    EXPECT_EQ(eventsIn(replayed), eventsIn(played)) << "window:\n" << played << "\nreplay:\n" << replayed;
}

}  // namespace window_test
