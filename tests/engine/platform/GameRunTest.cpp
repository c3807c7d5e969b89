// GameRunTest.cpp: the game executable: draws N frames (headless, without waiting for
// the clock) and writes the last one, refuses bad command lines, never waits on an alert
// nobody can see, plays an input file into a game the same way every time and checks
// its expect lines.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TestPng.h"

namespace {

// Runs the game with the arguments and extra environment entries ("NAME=value").
ChildRun runGame(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    return runCapturingOutput(GAME_EXECUTABLE, args, env);
}

// A run of the game with its peak memory. It is killed after two minutes: that guards
// a run that would block for ever (status -1), not its speed.
struct MeasuredRun {
    int status = -1;
    long peakKiB = 0;
    std::string output;
};
MeasuredRun runMeasured(const std::vector<std::string>& args) {
    char outputPattern[] = "/tmp/game-measured-XXXXXX";
    const int outputFd = mkstemp(outputPattern);
    std::vector<std::string> argCopies = args;
    argCopies.insert(argCopies.begin(), GAME_EXECUTABLE);
    std::vector<char*> argv;
    for (std::string& arg : argCopies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outputFd, 1);
        dup2(outputFd, 2);
        alarm(120);  // kept across exec
        execv(GAME_EXECUTABLE, argv.data());
        _exit(127);
    }
    MeasuredRun run;
    int status = 0;
    rusage usage{};
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
        run.peakKiB = usage.ru_maxrss;
    }
    std::ifstream in(outputPattern);
    run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    close(outputFd);
    unlink(outputPattern);
    return run;
}

// A game of the platform fixtures: its folder holds script/Main.lua.
std::string fixtureGame(const char* name) {
    const char* fixtures = std::getenv("TEST_FIXTURES_DIR");
    const std::string root = fixtures != nullptr
                                 ? std::string(fixtures)
                                 : std::filesystem::path(__FILE__).parent_path().string() + "/../../fixtures";
    return root + "/platform/" + name;
}

std::string tempPath(const char* name) {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/" + name + std::to_string(getpid()) + ".png";
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of the output that start with the prefix, in order.
std::vector<std::string> linesStartingWith(const std::string& output, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
}

// A folder of its own for a test, removed with it.
class InputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/game-run-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string write(const std::string& name, const std::string& text) const {
        const std::string path = (dir / name).string();
        std::ofstream(path) << text;
        return path;
    }
    std::filesystem::path dir;
};

// The pixel at (x, y) from the top left, as 0xRRGGBB.
unsigned long pixelAt(const std::vector<unsigned char>& rgba, int width, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return (static_cast<unsigned long>(rgba[at]) << 16) | (static_cast<unsigned long>(rgba[at + 1]) << 8) | rgba[at + 2];
}

// Taps on the input game's button, slider, text field and menu item, its keys, and a
// screenshot (input-game's Main.lua says where each is in its 480x720 window).
const char* const kPlayInput = R"(# the button: pressed, let go on it
10 touch down 0 120 100
12 touch up 0 120 100
# the slider: from its middle to three quarters
15 touch down 0 240 220
16 touch move 0 315 220
18 touch up 0 315 220
# the text field: the tap opens its keyboard; typing, a correction, Return ends it
20 touch down 0 240 340
21 touch up 0 240 340
23 text Ann
23 text \sLee
24 key backspace
25 key return
# the menu item
28 touch down 0 240 470
29 touch up 0 240 470
# the keypad: back reaches the dialog (which closes) and then the main layer
32 key back
33 key menu
34 key back
40 screenshot SHOT
)";

TEST_F(InputFileTest, AnInputFilePlaysIntoWidgetsMenuAndKeypadTheSameEveryTime) {
    std::string input = kPlayInput;
    std::vector<std::string> outputs;
    std::vector<std::string> shots;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const std::string shot = (dir / ("shot" + std::to_string(run) + ".png")).string();
        std::string text = input;
        text.replace(text.find("SHOT"), 4, shot);
        const std::string path = write("play.input", text);
        const ChildRun result = runGame({fixtureGame("input-game"), "--headless", "--size", "480x720", "--frames", "45",
                                         "--input", path});
        ASSERT_EQ(result.status, 0) << result.output;
        outputs.push_back(result.output);
        shots.push_back(readFile(shot));
        ASSERT_FALSE(shots.back().empty()) << result.output;
    }
    const std::vector<std::string> events = linesStartingWith(outputs[0], "event ");
    EXPECT_EQ(events, (std::vector<std::string>{
                          "event ready @0",
                          "event button pushDown @9",
                          "event button releaseUp @11",
                          "event slider pushDown 0 @14",
                          "event slider percentChanged 50 @14",
                          "event slider percentChanged 74 @15",
                          "event slider releaseUp 74 @17",
                          // The keyboard comes up within the tap; the tap still ends.
                          "event field pushDown '' @19",
                          "event field attachReady '' @19",
                          "event field attachWithIME '' @19",
                          "event field releaseUp '' @20",
                          "event field insertText 'Ann Lee' @22",
                          "event field deleteBackward 'Ann Le' @23",
                          "event field detachWithIME 'Ann Le' @24",
                          "event menu Play @28",
                          "event key dialog backClicked @31",
                          "event key main backClicked @31",
                          "event key main menuClicked @32",
                          "event key main backClicked @33",
                      }))
        << outputs[0];
    // Game time: one frame interval (1/30 s) a frame, from the first frame on.
    EXPECT_EQ(linesStartingWith(outputs[0], "clock "), (std::vector<std::string>{"clock 0.033333 @1"})) << outputs[0];
    // The same frames, calls and picture the second time.
    EXPECT_EQ(linesStartingWith(outputs[1], "event "), events);
    EXPECT_EQ(linesStartingWith(outputs[1], "clock "), linesStartingWith(outputs[0], "clock "));
    EXPECT_TRUE(shots[0] == shots[1]) << "the screenshots differ";

    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(readTestPng((dir / "shot0.png").string(), &width, &height, &rgba));
    ASSERT_EQ(width, 480);
    ASSERT_EQ(height, 720);
    // The light the button turned green, and the box that moved 200 points a second
    // for the 39 frames of game time before frame 40 (from x 40 to about 300).
    EXPECT_EQ(pixelAt(rgba, width, 400, 100), 0x00C800ul);
    EXPECT_EQ(pixelAt(rgba, width, 300, 620), 0xDC7800ul);
    EXPECT_EQ(pixelAt(rgba, width, 250, 620), 0x282828ul);
    EXPECT_EQ(pixelAt(rgba, width, 350, 620), 0x282828ul);
}

TEST_F(InputFileTest, AMistakeInTheInputFileStopsTheRunBeforeItStarts) {
    const std::string path = write("bad.input", "# a tap\n5 touch down 0 10 10\n6 touch lift 0 10 10\n");
    const ChildRun bad = runGame({fixtureGame("input-game"), "--headless", "--frames", "10", "--input", path});
    EXPECT_EQ(bad.status, 2) << bad.output;
    EXPECT_NE(bad.output.find(path + ":3: unknown touch phase 'lift' (down, move, up or cancel)"), std::string::npos)
        << bad.output;
    EXPECT_EQ(bad.output.find("event ready"), std::string::npos) << "the game ran:\n" << bad.output;

    const ChildRun missing =
        runGame({fixtureGame("input-game"), "--headless", "--frames", "10", "--input", (dir / "none.input").string()});
    EXPECT_EQ(missing.status, 2) << missing.output;
    EXPECT_NE(missing.output.find("none.input: cannot be read (No such file or directory)"), std::string::npos)
        << missing.output;
}

// Input past the run's end is reported, once the run is over; a screenshot the input
// asked for that could not be written fails the run.
TEST_F(InputFileTest, InputTheRunDidNotReachIsReportedAtTheEnd) {
    std::filesystem::create_directories(dir / "taken");
    const std::string path = write("late.input", "2 key back\n3 screenshot " + (dir / "taken").string() +
                                                     "\n\n9 key menu\n12 key back\n");
    const ChildRun run =
        runGame({fixtureGame("input-game"), "--headless", "--size", "48x72", "--frames", "5", "--input", path});
    EXPECT_EQ(run.status, 1) << run.output;
    // The line says why: the name is a folder's.
    EXPECT_NE(run.output.find(path + ":2: screenshot " + (dir / "taken").string() + " not written: cannot open " +
                              (dir / "taken").string() + " for writing (Is a directory)"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(path + ":4: 2 events of the input (frames 9 to 12) not played: the run ended after "
                                     "frame 5"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(linesStartingWith(run.output, "event key"),
              (std::vector<std::string>{"event key dialog backClicked @1", "event key main backClicked @1"}));
}

// A screenshot that the input asked for, of a frame the run never drew because the game
// ended during it, was not written: the run says so, with its line, and fails.
TEST_F(InputFileTest, AScreenshotOfAFrameTheGameEndedBeforeFailsTheRun) {
    const std::string shot = (dir / "shot.png").string();
    const char* const orders[] = {"3 key back\n3 screenshot SHOT\n", "3 screenshot SHOT\n3 key back\n"};
    for (const char* order : orders) {
        std::string text = order;
        text.replace(text.find("SHOT"), 4, shot);
        SCOPED_TRACE(text);
        const std::string path = write("end.input", text);
        const ChildRun run =
            runGame({fixtureGame("ending-game"), "--headless", "--size", "48x72", "--frames", "10", "--input", path});
        const int line = text.rfind("3 screenshot", 0) == 0 ? 1 : 2;
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(path + ":" + std::to_string(line) + ": screenshot " + shot +
                                  " not written: frame 3 was never drawn (the run ended after frame 2)"),
                  std::string::npos)
            << run.output;
        EXPECT_FALSE(std::filesystem::exists(shot));
    }
}

// A recording or a screenshot named as the input file (however it is spelled) would
// overwrite the input the run plays: the command line is refused and the file kept.
TEST_F(InputFileTest, AnOutputThatIsTheInputFileIsRefused) {
    const std::string text = "# keep me\n2 key back\n";
    const std::string path = write("play.input", text);
    const std::string other = (dir / "." / "play.input").string();
    const struct {
        const char* option;
        std::string file;
    } cases[] = {
        {"--record", path},
        {"--record", other},
        {"--screenshot", other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.file);
        const ChildRun run = runGame(
            {fixtureGame("input-game"), "--headless", "--frames", "3", "--input", path, c.option, c.file});
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(std::string(c.option) + " '" + c.file +
                                  "' is the input file: it would be overwritten"),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(readFile(path), text);
    }
}

// A screenshot line that names the input file or the recording, however it is spelled,
// would overwrite it: refused before the run with its line, as the options are; the
// files are kept.
TEST_F(InputFileTest, AScreenshotLineThatNamesTheInputOrTheRecordingIsRefused) {
    const std::string recording = write("kept.rec", "# an earlier recording\n");
    const std::string inputName = (dir / "play.input").string();
    std::filesystem::create_symlink(inputName, dir / "input-link");
    std::filesystem::create_hard_link(recording, dir / "rec-hard");
    const struct {
        std::string shot;
        std::string problem;
    } cases[] = {
        {(dir / "." / "play.input").string(), "is the input file: it would be overwritten"},
        {(dir / "input-link").string(), "is the input file: it would be overwritten"},
        {(dir / "sub" / ".." / "play.input").string(), "is the input file: it would be overwritten"},
        {(dir / "." / "kept.rec").string(), "is the recording (--record '" + recording + "'): it would be overwritten"},
        {(dir / "rec-hard").string(), "is the recording (--record '" + recording + "'): it would be overwritten"},
    };
    std::filesystem::create_directories(dir / "sub");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shot);
        const std::string text = "# keep me\n2 key back\n3 screenshot " + c.shot + "\n";
        const std::string path = write("play.input", text);
        const ChildRun run = runGame({fixtureGame("input-game"), "--headless", "--frames", "4", "--input", path,
                                      "--record", recording});
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(path + ":3: screenshot " + c.shot + " " + c.problem), std::string::npos)
            << run.output;
        EXPECT_EQ(run.output.find("event ready"), std::string::npos) << "the game ran:\n" << run.output;
        EXPECT_EQ(readFile(path), text);
        EXPECT_EQ(readFile(recording), "# an earlier recording\n");
    }
    // The option too.
    const ChildRun run = runGame({fixtureGame("input-game"), "--headless", "--frames", "4", "--record", recording,
                                  "--screenshot", (dir / "rec-hard").string()});
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("--screenshot '" + (dir / "rec-hard").string() + "' is the recording"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(readFile(recording), "# an earlier recording\n");
}

// The profile and a screenshot (the option's or an input line's) named as one file,
// however spelled: one of them would be lost, and the run said nothing and ended with
// status 0. Refused before the run, with the line or option.
TEST_F(InputFileTest, AProfileThatIsAScreenshotIsRefused) {
    const std::string profile = (dir / "run.json").string();
    const std::string samePlace = (dir / "." / "run.json").string();
    const ChildRun option = runGame({fixtureGame("input-game"), "--headless", "--frames", "3", "--profile", profile,
                                     "--screenshot", samePlace});
    EXPECT_EQ(option.status, 2) << option.output;
    EXPECT_NE(option.output.find("--profile '" + profile + "' is the screenshot (--screenshot '" + samePlace +
                                 "'): one would overwrite the other"),
              std::string::npos)
        << option.output;

    const std::string path = write("play.input", "2 key back\n3 screenshot " + samePlace + "\n");
    const ChildRun line = runGame(
        {fixtureGame("input-game"), "--headless", "--frames", "4", "--input", path, "--profile", profile});
    EXPECT_EQ(line.status, 2) << line.output;
    EXPECT_NE(line.output.find(path + ":2: screenshot " + samePlace + " is the profile (--profile '" + profile +
                               "'): one would overwrite the other"),
              std::string::npos)
        << line.output;
    EXPECT_EQ(line.output.find("event ready"), std::string::npos) << "the game ran:\n" << line.output;
}

// An input file or a recording that is not a regular file (a FIFO would block the run
// before it starts, a device may never end) is refused at once.
TEST_F(InputFileTest, AnInputOrRecordingThatIsNotARegularFileIsRefusedAtOnce) {
    const std::string fifo = (dir / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* option;
        std::string file;
        std::string message;
    } cases[] = {
        {"--input", fifo, fifo + ": is a FIFO, not a regular file: an input file must be one"},
        {"--input", "/dev/zero", "/dev/zero: is a device, not a regular file"},
        {"--record", fifo, "--record '" + fifo + "' is a FIFO: a recording is written to a regular file or a new one"},
        {"--record", "/dev/null", "--record '/dev/null' is a device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.file);
        const MeasuredRun run = runMeasured({fixtureGame("input-game"), "--headless", "--frames", "2", c.option, c.file});
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("event ready"), std::string::npos) << run.output;
    }
}

// A large input file is read a line at a time: the run is refused at its bad last line
// with little more memory than a small file takes (the bound guards against reading it
// whole, which took many times the file's size).
TEST_F(InputFileTest, ALargeInputFileIsReadInBoundedMemory) {
    const std::string small = write("small.input", "1 key back\n2 key nothing\n");
    const std::string large = (dir / "large.input").string();
    {
        std::ofstream out(large);
        const std::string comment = "# " + std::string(999997, 'c') + "\n";
        for (int i = 0; i < 120; ++i) {
            out << (i + 1) << " touch down 0 1 1\n" << (i + 1) << " touch up 0 1 1\n" << comment;
        }
        out << "200 key nothing\n";
    }
    ASSERT_GT(std::filesystem::file_size(large), 120u * 1000000u);
    const MeasuredRun base = runMeasured({fixtureGame("input-game"), "--headless", "--frames", "2", "--input", small});
    const MeasuredRun run = runMeasured({fixtureGame("input-game"), "--headless", "--frames", "2", "--input", large});
    EXPECT_EQ(base.status, 2) << base.output;
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find(large + ":361: unknown key 'nothing'"), std::string::npos) << run.output;
    EXPECT_LT(run.peakKiB, base.peakKiB + 64 * 1024) << "small file: " << base.peakKiB << " KiB";
}

// The first frame's input reaches the first scene, which enters while that frame is
// drawn: a key and a tap at frame 1 are taken as if they came while it was shown.
TEST_F(InputFileTest, TheFirstFramesInputReachesTheFirstScene) {
    const std::string path = write("first.input", "1 key back\n1 touch down 0 120 100\n1 touch up 0 120 100\n");
    const ChildRun run =
        runGame({fixtureGame("input-game"), "--headless", "--size", "480x720", "--frames", "3", "--input", path});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(linesStartingWith(run.output, "event "),
              (std::vector<std::string>{"event ready @0", "event key dialog backClicked @1",
                                        "event key main backClicked @1", "event button pushDown @1",
                                        "event button releaseUp @1"}))
        << run.output;
}

// A recording's touches are pixels of the window it was made in: played in a window of
// another size they land elsewhere, and the run says so once at its start, with the
// size to give. A file that names no window, or the same one, says nothing.
TEST_F(InputFileTest, ARecordingPlayedAtAnotherSizeSaysSoOnce) {
    const std::string recorded = "# input recorded in a 480x720 window: replay it at that size (--size 480x720)\n";
    const std::string restarted = "# input recorded in a 480x720 window since the game's restart (reload 2)\n";
    const struct {
        const char* name;
        std::string header;
        const char* size;
        bool said;
    } cases[] = {
        {"another size", recorded, "48x72", true},
        {"another size after a restart", restarted, "48x72", true},
        {"the recorded size", recorded, "480x720", false},
        {"no recorded size", "# taps on the button\n", "48x72", false},
        {"a comment after the first event", "1 key menu\n" + recorded, "48x72", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write("played.input", c.header + "1 touch down 0 120 100\n2 touch up 0 120 100\n");
        const ChildRun run =
            runGame({fixtureGame("input-game"), "--headless", "--size", c.size, "--frames", "3", "--input", path});
        EXPECT_EQ(run.status, 0) << run.output;
        const std::vector<std::string> said = linesStartingWith(run.output, "Engine: " + path + ": recorded in");
        if (!c.said) {
            EXPECT_TRUE(said.empty()) << run.output;
            continue;
        }
        ASSERT_EQ(said.size(), 1u) << run.output;
        EXPECT_NE(said[0].find("recorded in a 480x720 window, played in a 48x72 one"), std::string::npos) << said[0];
        EXPECT_NE(said[0].find("--size 480x720"), std::string::npos) << said[0];
    }
}

// Time lines set how much game time their frames advance; frames without one advance
// one frame interval, as headless runs do. (The game logs the time of frames from the
// second on, at the frames drawn before it.)
TEST_F(InputFileTest, TimeLinesSetTheGameTimeOfTheirFrames) {
    const std::string path = write("timed.input", "1 time 0.5\n2 time 0.25\n2 key menu\n4 time 0.016667\n");
    const ChildRun run =
        runGame({fixtureGame("input-game"), "--headless", "--size", "48x72", "--frames", "5", "--input", path});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(linesStartingWith(run.output, "clock "),
              (std::vector<std::string>{"clock 0.250000 @1", "clock 0.033333 @2", "clock 0.016667 @3",
                                        "clock 0.033333 @4"}))
        << run.output;
}

// A recording of a window that lost its focus for a while: the game paused there (its
// scheduled functions were not called), and so does the headless replay, at the same
// frames, going on where the window had its focus again.
TEST_F(InputFileTest, FocusLinesPauseTheGameAtTheirFrames) {
    const std::string path = write("focus.input",
                                   "1 time 0.01\n2 time 0.02\n3 focus lost\n3 time 0.03\n4 time 0.04\n"
                                   "5 focus gained\n5 time 0.05\n6 time 0.06\n");
    const ChildRun run =
        runGame({fixtureGame("input-game"), "--headless", "--size", "48x72", "--frames", "6", "--input", path});
    EXPECT_EQ(run.status, 0) << run.output;
    // The game logs each frame's time at the frame before it; frames 3 and 4 call no
    // scheduled function.
    EXPECT_EQ(linesStartingWith(run.output, "clock "),
              (std::vector<std::string>{"clock 0.020000 @1", "clock 0.050000 @4", "clock 0.060000 @5"}))
        << run.output;
}

// A resize line makes the headless window that size at its frame, by the window's own
// path: it lays out (the 480x720 design fitted whole, with black bars) and draws a frame
// at once, between frames 2 and 3, which advances the game time the line gives; the
// line's screenshot is frame 3, the run's last; recording the replay writes the line
// again.
TEST_F(InputFileTest, AResizeLineResizesTheWindowAtItsFrame) {
    const std::string shot = (dir / "line.png").string();
    const std::string last = (dir / "last.png").string();
    const std::string again = (dir / "again.input").string();
    const std::string path = write("resize.input", "3 resize 240 180 0.1\n3 screenshot " + shot + "\n");
    const ChildRun run = runGame({fixtureGame("input-game"), "--headless", "--size", "480x720", "--frames", "3",
                                  "--input", path, "--screenshot", last, "--record", again});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("surface size: 240x180"), std::string::npos) << run.output;
    const std::vector<std::string> clock = linesStartingWith(run.output, "clock ");
    EXPECT_NE(std::find(clock.begin(), clock.end(), "clock 0.100000 @2"), clock.end()) << run.output;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(readTestPng(last, &width, &height, &rgba));
    ASSERT_EQ(width, 240);
    ASSERT_EQ(height, 180);
    // Rows from the top: a bar at the left edge, the game's grey background inside.
    EXPECT_EQ(pixelAt(rgba, width, 2, 90), 0x000000ul);
    EXPECT_EQ(pixelAt(rgba, width, 70, 5), 0x282828ul);
    EXPECT_EQ(readFile(shot), readFile(last)) << "the screenshot line's picture is not frame 3";
    EXPECT_NE(readFile(again).find("\n3 resize 240 180 0.100000\n"), std::string::npos) << readFile(again);
}

// Focus regained resumes only what focus lost paused. pause-game's back key pauses the
// director (a pause menu) and its menu key resumes it; each update logs "tick @N" (N:
// frames drawn before it). A game paused by its script stays paused through focus lost
// and gained (or a gained alone), and a script's resume while the window has no focus
// is respected, as is its pause after that resume.
TEST_F(InputFileTest, FocusGainedResumesOnlyWhatFocusLostPaused) {
    const struct {
        const char* name;
        const char* lines;
        std::vector<std::string> ticks;
    } kCases[] = {
        {"paused by the script, then focus lost and gained",
         "3 key back\n5 focus lost\n7 focus gained\n",
         {"tick @1"}},
        {"paused by the script, then focus gained alone", "3 key back\n5 focus gained\n", {"tick @1"}},
        {"paused by focus, resumed by the script while unfocused",
         "3 focus lost\n5 key menu\n7 focus gained\n",
         {"tick @1", "tick @4", "tick @5", "tick @6", "tick @7", "tick @8", "tick @9"}},
        {"paused by focus, resumed and paused again by the script while unfocused",
         "3 focus lost\n5 key menu\n6 key back\n7 focus gained\n",
         {"tick @1", "tick @4"}},
        {"paused by focus alone", "3 focus lost\n5 focus gained\n",
         {"tick @1", "tick @4", "tick @5", "tick @6", "tick @7", "tick @8", "tick @9"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = write("pause.input", c.lines);
        const ChildRun run =
            runGame({fixtureGame("pause-game"), "--headless", "--size", "48x72", "--frames", "10", "--input", path});
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(linesStartingWith(run.output, "tick "), c.ticks) << run.output;
    }
}

// The expect lines of an input file on expect-game (16x16, 6 frames; Main.lua says what
// it logs and draws when): each row's lines, its status, the messages it must give and
// those it must not. REF3 and REF5 are references of frames 3 (red) and 5 (blue), both
// with the white bottom left quarter, written by a first run with --update-references;
// NEW is one that does not exist. A failure does not stop the run: each is named with
// its line at the end.
TEST_F(InputFileTest, ExpectLinesPassOrFailWithTheirLinesAndStatus4) {
    const std::string ref3 = (dir / "ref3.png").string();
    const std::string ref5 = (dir / "ref5.png").string();
    const std::string fresh = (dir / "new.png").string();
    auto filled = [&](std::string text) {
        const std::pair<const char*, std::string> names[] = {{"REF3", ref3}, {"REF5", ref5}, {"NEW", fresh}};
        for (const auto& [name, path] : names) {
            for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + path.size())) {
                text.replace(at, std::string(name).size(), path);
            }
        }
        return text;
    };
    auto play = [&](const std::string& lines, const std::vector<std::string>& extra) {
        const std::string path = write("expect.input", filled(lines));
        std::vector<std::string> args = {fixtureGame("expect-game"), "--headless", "--size", "16x16",
                                         "--frames", "6", "--input", path};
        args.insert(args.end(), extra.begin(), extra.end());
        return runGame(args);
    };
    const ChildRun first = play("3 expect screenshot REF3\n5 expect screenshot REF5\n", {"--update-references"});
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_NE(first.output.find(":1: the reference " + ref3 + " was written from this frame (--update-references)"),
              std::string::npos)
        << first.output;

    const struct {
        std::string lines;
        std::vector<std::string> extra;
        int status;
        std::vector<std::string> said;
        std::vector<std::string> notSaid;
    } cases[] = {
        {"1 expect log ready\n1 expect no log tick\n2 expect log tick 1\n3 expect no error\n"
         "3 expect screenshot REF3\n5 expect screenshot REF5\n6 expect log tick 5\n",
         {}, 0, {}, {"failed", "diff.png"}},
        {"2 expect log tick 2\n", {}, 4,
         {"expect.input:1: failed: 2 expect log tick 2: no log line holds 'tick 2' by frame 2",
          "1 of the 1 expectations of "}, {}},
        {"3 expect no log tick 2\n", {}, 4,
         {"expect.input:1: failed: 3 expect no log tick 2: a log line holds 'tick 2' by frame 3 (first in frame "
          "3: tick 2)"}, {}},
        {"1 expect no log ready\n", {}, 4, {"a log line holds 'ready' by frame 1 (first before the first frame: ready)"},
         {}},
        {"4 expect no error\n", {}, 4,
         {"expect.input:1: failed: 4 expect no error: a script error was logged by frame 4 (first in frame 4: [LUA "
          "ERROR] script/Main.lua:"}, {}},
        {"7 expect log tick\n", {}, 4, {"failed: 7 expect log tick: frame 7 was never drawn (the run ended after "
                                         "frame 6)"}, {}},
        // The run goes on past a failure: the later lines are judged too.
        {"2 expect log nothing\n3 expect no error\n4 expect no error\n6 expect log tick 5\n7 expect log x\n", {}, 4,
         {"expect.input:1: failed: 2 expect log nothing", "expect.input:3: failed: 4 expect no error",
          "expect.input:5: failed: 7 expect log x", "3 of the 5 expectations of "},
         {"expect.input:2: failed", "expect.input:4: failed"}},
        {"5 expect screenshot REF3\n", {}, 4,
         {"expect.input:1: failed: 5 expect screenshot REF3: 192 pixels differ from REF3 by more than 0 (at most 200 "
          "in a channel; the first at 0,0 from the top left); the difference is in " +
          (dir / "ref3.diff.png").string()}, {}},
        {"5 expect screenshot REF3 199\n", {}, 4, {"192 pixels differ from REF3 by more than 199 (at most 200"}, {}},
        {"5 expect screenshot REF3 200\n", {}, 0, {}, {"failed"}},
        {"3 expect screenshot REF3\n", {"--size", "16x8"}, 4,
         {"failed: 3 expect screenshot REF3: the frame is 16x8, the reference REF3 is 16x16"}, {}},
        // A reference that does not exist never passes unless asked for.
        {"3 expect screenshot NEW\n", {}, 4,
         {"failed: 3 expect screenshot NEW: the reference NEW does not exist (--update-references writes it from "
          "this frame)"}, {}},
        {"3 expect screenshot NEW\n3 expect log tick 9\n", {"--update-references"}, 4,
         {"expect.input:1: the reference NEW was written from this frame", "expect.input:2: failed"},
         {"expect.input:1: failed"}},
        // A reference that exists is compared, never overwritten.
        {"5 expect screenshot REF3\n", {"--update-references"}, 4, {"192 pixels differ from REF3"}, {"written"}},
        // A run that could not do what it was asked (a screenshot not written) says 1.
        {"3 screenshot " + dir.string() + "\n3 expect log tick 9\n", {}, 1, {"expect.input:2: failed"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(filled(c.lines) + (c.extra.empty() ? "" : c.extra.front()));
        std::filesystem::remove(dir / "ref3.diff.png");
        std::filesystem::remove(fresh);
        const ChildRun run = play(c.lines, c.extra);
        EXPECT_EQ(run.status, c.status) << run.output;
        for (const std::string& text : c.said) {
            EXPECT_NE(run.output.find(filled(text)), std::string::npos) << filled(text) << "\n" << run.output;
        }
        for (const std::string& text : c.notSaid) {
            EXPECT_EQ(run.output.find(filled(text)), std::string::npos) << filled(text) << "\n" << run.output;
        }
        const bool updated = c.extra.size() == 1 && c.extra[0] == "--update-references";
        EXPECT_EQ(std::filesystem::exists(fresh), updated && c.lines.find("NEW") != std::string::npos);
        if (c.lines != "5 expect screenshot REF3\n" || updated) continue;
        // The difference: red where the frame (blue) is beyond the tolerance from the
        // reference (red), the white quarter that both hold grey, a quarter as bright.
        int width = 0;
        int height = 0;
        std::vector<unsigned char> rgba;
        ASSERT_TRUE(readTestPng((dir / "ref3.diff.png").string(), &width, &height, &rgba));
        ASSERT_EQ(width, 16);
        ASSERT_EQ(height, 16);
        EXPECT_EQ(pixelAt(rgba, width, 0, 0), 0xFF0000ul);
        EXPECT_EQ(pixelAt(rgba, width, 15, 15), 0xFF0000ul);
        EXPECT_EQ(pixelAt(rgba, width, 0, 15), 0x3F3F3Ful);
        EXPECT_EQ(pixelAt(rgba, width, 7, 8), 0x3F3F3Ful);
        EXPECT_EQ(pixelAt(rgba, width, 8, 8), 0xFF0000ul);
    }
}

TEST(GameRunTest, HeadlessRunDrawsFramesOfTheClearColour) {
    const std::string shot = tempPath("game-shot-");
    std::remove(shot.c_str());
    // The bundled sample draws; a game with an empty Main.lua leaves the screen clear.
    const ChildRun run = runGame({"--headless", "--frames", "4", "--size", "72x128", "--screenshot", shot,
                                 "--resources", fixtureGame("empty-game")});
    ASSERT_EQ(run.status, 0) << run.output;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(readTestPng(shot, &width, &height, &rgba));
    EXPECT_EQ(width, 72);
    EXPECT_EQ(height, 128);
    // An empty scene: every pixel is the director's clear colour, opaque black.
    size_t wrong = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        if (rgba[i] != 0 || rgba[i + 1] != 0 || rgba[i + 2] != 0 || rgba[i + 3] != 255) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
    std::remove(shot.c_str());
}

// Headless, game time is stepped, so the frames are drawn one after the other without
// waiting for the clock: 30 frames at one a second take no 29 seconds (the bound only
// tells a run that waited from one that did not). --realtime waits, as a window does;
// either way each frame moves game time on by the same interval.
TEST(GameRunTest, AHeadlessRunDrawsItsFramesWithoutWaitingUnlessRealtime) {
    const auto start = std::chrono::steady_clock::now();
    const ChildRun fast =
        runGame({"--headless", "--frames", "30", "--size", "16x16", "--resources", fixtureGame("slow-game")});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(fast.status, 0) << fast.output;
    EXPECT_LT(seconds, 20.0) << "a headless run waited for the clock between its frames";
    const std::vector<std::string> frames = linesStartingWith(fast.output, "frame ");
    // A function scheduled during the first frame is first called in the second.
    ASSERT_EQ(frames.size(), 29u) << fast.output;
    EXPECT_EQ(frames.front(), "frame 1 dt 1.000000");
    EXPECT_EQ(frames.back(), "frame 29 dt 1.000000");

    const ChildRun paced = runGame(
        {"--headless", "--realtime", "--frames", "3", "--size", "16x16", "--resources", fixtureGame("slow-game")});
    ASSERT_EQ(paced.status, 0) << paced.output;
    EXPECT_EQ(linesStartingWith(paced.output, "frame "), std::vector<std::string>(frames.begin(), frames.begin() + 2));
}

TEST(GameRunTest, BadCommandLinesAreRefused) {
    EXPECT_EQ(runGame({"--size", "0x10", "--headless"}).status, 2);
    EXPECT_EQ(runGame({"--frames", "-3", "--headless"}).status, 2);
    EXPECT_EQ(runGame({"--screenshot", "x.png", "--headless"}).status, 2);
    EXPECT_EQ(runGame({"--bogus"}).status, 2);
}

TEST(GameRunTest, AnUnwritableScreenshotFailsTheRun) {
    // A folder where the picture goes is found out only when it is written.
    const std::string blocked = tempPath("game-shot-folder-");
    std::filesystem::create_directories(blocked);
    EXPECT_EQ(runGame({"--headless", "--frames", "2", "--size", "16x16", "--screenshot", blocked, "--resources",
                       fixtureGame("empty-game")})
                  .status,
              1);
    std::filesystem::remove(blocked);
    // A full disk: a picture this small is all in the stdio buffer until the
    // file is closed, so the close is what fails.
    const ChildRun full = runGame({"--headless", "--frames", "2", "--size", "16x16", "--screenshot", "/dev/full",
                                   "--resources", fixtureGame("empty-game")});
    EXPECT_EQ(full.status, 1) << full.output;
    EXPECT_NE(full.output.find("cannot write /dev/full: No space left on device"), std::string::npos) << full.output;
    // A folder that does not exist is a bad command line: refused before the run.
    EXPECT_EQ(runGame({"--headless", "--frames", "2", "--size", "16x16", "--screenshot",
                       "/nonexistent-dir/shot.png", "--resources", fixtureGame("empty-game")})
                  .status,
              2);
}

// A window on the off-screen driver has nobody to click an alert: the logout alert
// goes to the log and the game ends at once, as headless. An alert that waited for
// a click would never return (the suite's time limit fails it); one that did not
// end the game would let it draw every frame asked for, and the run loop would
// not say that the director was ended before the first.
TEST(GameRunTest, AnAlertInAnOffScreenWindowIsLoggedWithoutWaiting) {
    const ChildRun run = runGame({"--frames", "240", "--size", "32x48", "--resources", fixtureGame("logout-game")},
                                {"SDL_VIDEODRIVER=offscreen", "GAME_USER_CENTER_LOGOUT=guid-7"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("the game ended the director (its last scene popped, or end called) after frame 0 "
                              "of the 240 asked for"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("切换账号需要重启，请退出游戏"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("the alert could not be shown"), std::string::npos) << run.output;
}

// The fenced block of the page whose first line starts with the text; empty when none.
std::string docBlock(const std::string& page, const std::string& firstLine) {
    std::istringstream in(page);
    std::string block;
    bool inside = false;
    bool wanted = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("```", 0) == 0) {
            if (inside && wanted) return block;
            inside = !inside;
            wanted = false;
            block.clear();
            continue;
        }
        if (!inside) continue;
        if (block.empty() && line.rfind(firstLine, 0) == 0) wanted = true;
        block += line + "\n";
    }
    return "";
}

// The CI example of docs/running-your-game.md, as written there, with its input file, on
// the input game: the first run has no reference picture and fails (the docs say to run
// once with --update-references and commit the picture), that run writes it, and the next
// compares and passes.
TEST_F(InputFileTest, TheDocsCiExampleRunsAsWritten) {
    const std::string page = readFile(DOCS_DIR "/running-your-game.md");
    const std::string input = docBlock(page, "# mygame/tests/play.input");
    const std::string script = docBlock(page, "#!/bin/sh");
    ASSERT_FALSE(input.empty()) << "no input file in the docs";
    ASSERT_FALSE(script.empty()) << "no CI script in the docs";
    std::filesystem::copy(fixtureGame("input-game"), dir / "mygame", std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(dir / "mygame/tests");
    std::filesystem::create_directories(dir / "bin");
    write("mygame/tests/play.input", input);
    std::filesystem::create_directories(dir / "ci");
    write("ci/play.sh", script);
    std::filesystem::create_symlink(GAME_EXECUTABLE, dir / "bin/game");
    const char* path = std::getenv("PATH");
    const std::vector<std::string> env = {"PATH=" + (dir / "bin").string() + ":" + (path != nullptr ? path : "")};
    auto play = [&](const std::string& args) {
        return runCapturingOutput("/bin/sh", {"-c", "cd '" + dir.string() + "' && sh ci/play.sh" + args}, env);
    };

    const ChildRun first = play("");
    EXPECT_EQ(first.status, 4) << first.output;
    EXPECT_NE(first.output.find("event menu Play"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("the reference mygame/tests/after-tap.png does not exist"), std::string::npos)
        << first.output;
    EXPECT_FALSE(std::filesystem::exists(dir / "mygame/tests/after-tap.png"));

    const ChildRun update = play(" --update-references");
    EXPECT_EQ(update.status, 0) << update.output;
    ASSERT_TRUE(std::filesystem::exists(dir / "mygame/tests/after-tap.png")) << update.output;
    EXPECT_EQ(readFile((dir / "mygame/tests/after-tap.png").string()), readFile((dir / "shots/after-tap.png").string()));

    const ChildRun second = play("");
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find("event field insertText 'Ann Lee'"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("event key main backClicked"), std::string::npos) << second.output;
    EXPECT_EQ(second.output.find("failed"), std::string::npos) << second.output;
}

}  // namespace
