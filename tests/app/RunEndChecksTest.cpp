// RunEndChecksTest.cpp: a headless run whose game ends the process itself, as a CI job
// runs it: the checks of its input file are judged all the same, and the exit status
// says whether they held.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

class RunEndChecksTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/run-end-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        fs::create_directories(dir / "game/script");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Runs the game headless for 20 frames with the input (and the options more); a run
    // that waits for ever is stopped after a minute.
    ChildRun runGame(const std::string& input, const std::vector<std::string>& more = {}) {
        const std::string inputPath = (dir / "play.input").string();
        std::ofstream(inputPath) << input;
        // The process ends before the engine frees what it holds: no leak of the engine's.
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::vector<std::string> env = {std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                                              ":detect_leaks=0"};
        std::vector<std::string> args = {"60",     GAME_EXECUTABLE, (dir / "game").string(), "--headless", "--size",
                                         "16x16",  "--frames",      "20",                    "--input",    inputPath};
        args.insert(args.end(), more.begin(), more.end());
        return runCapturingOutput("/usr/bin/timeout", args, env);
    }

    fs::path dir;
};

// A game that calls os.exit (a quit button, a script's own end) while the run's checks
// are not all judged: those whose frame was never drawn fail, as when the game ends
// the director early, and the status is that of failed checks whatever code the
// script gave; checks all judged before the exit leave the script's status. A plain
// os.exit() exited 0 with the checks never judged.
TEST_F(RunEndChecksTest, AScriptsExitStillJudgesTheChecks) {
    std::ofstream(dir / "game/script/Main.lua") << R"(
        CCLuaLog("ready")
        local exitAt = tonumber(os.getenv("EXIT_AT"))
        local code = tonumber(os.getenv("EXIT_CODE"))
        if exitAt == 0 then os.exit(code) end
        CCDirector:sharedDirector():runWithScene(CCScene:create())
        local frames = 0
        CCDirector:sharedDirector():getScheduler():scheduleScriptFunc(function()
            frames = frames + 1
            if frames == exitAt then os.exit(code) end
        end, 0, false)
    )";
    const struct {
        const char* what;
        int exitAt;  // the scheduled call that exits, made in frame exitAt + 1 (0: Main.lua itself)
        int code;
        std::string input;
        int status;
        std::vector<std::string> said;
    } cases[] = {
        {"a log check after the exit", 3, 0, "10 expect log never logged\n", 4,
         {"the run was ended by exit() (a script's os.exit, say) after frame 3",
          "play.input:1: failed: 10 expect log never logged: frame 10 was never drawn (the run ended after frame 3)",
          "1 of the 1 expectations"}},
        {"a screenshot check after the exit", 3, 0, "1 expect log ready\n9 expect screenshot ref.png\n", 4,
         {"play.input:2: failed: 9 expect screenshot ref.png: frame 9 was never drawn", "1 of the 2 expectations"}},
        {"an exit before the first frame", 0, 0, "1 expect no error\n", 4,
         {"the run was ended by exit() (a script's os.exit, say) before the first frame",
          "play.input:1: failed: 1 expect no error: frame 1 was never drawn (the run ended after frame 0)"}},
        {"a code of the script's own", 3, 7, "5 expect no log never logged\n", 4,
         {"play.input:1: failed: 5 expect no log never logged: frame 5 was never drawn"}},
        {"every check judged before the exit", 5, 0, "1 expect log ready\n2 expect no error\n", 0, {}},
        {"every check judged, a code of the script's own", 5, 7, "1 expect log ready\n", 7, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setenv("EXIT_AT", std::to_string(c.exitAt).c_str(), 1);
        setenv("EXIT_CODE", std::to_string(c.code).c_str(), 1);
        const ChildRun run = runGame(c.input);
        EXPECT_EQ(run.status, c.status) << run.output;
        for (const std::string& said : c.said) EXPECT_NE(run.output.find(said), std::string::npos) << run.output;
        if (c.status == 0) {
            EXPECT_EQ(run.output.find("failed"), std::string::npos) << run.output;
        }
    }
    unsetenv("EXIT_AT");
    unsetenv("EXIT_CODE");
}

// A game that calls os.exit before the frames whose pictures were asked for (the run's
// own, --screenshot, or a screenshot line of the input) were drawn: each picture is
// named as not written and the status is 1, whatever code the script gave; a picture
// taken before the exit is there. The run exited with the script's status, 0 for a plain
// os.exit(), and no picture: a CI job that compares it was told the run went well.
TEST_F(RunEndChecksTest, AScriptsExitBeforeAPictureIsNotASuccess) {
    std::ofstream(dir / "game/script/Main.lua") << R"(
        local exitAt = tonumber(os.getenv("EXIT_AT"))
        local code = tonumber(os.getenv("EXIT_CODE"))
        if exitAt == 0 then os.exit(code) end
        CCDirector:sharedDirector():runWithScene(CCScene:create())
        local frames = 0
        CCDirector:sharedDirector():getScheduler():scheduleScriptFunc(function()
            frames = frames + 1
            if frames == exitAt then os.exit(code) end
        end, 0, false)
    )";
    const std::string shot = (dir / "shot.png").string();
    const std::string early = (dir / "early.png").string();
    const std::string late = (dir / "late.png").string();
    const struct {
        const char* what;
        int exitAt;  // the scheduled call that exits, made in frame exitAt + 1 (0: Main.lua itself)
        int code;
        std::string input;
        bool runPicture;  // --screenshot
        int status;
        std::vector<std::string> said;
        std::vector<std::string> written;
    } cases[] = {
        {"the run's own picture", 3, 0, "", true, 1,
         {"the run was ended by exit() (a script's os.exit, say) after frame 3",
          "screenshot not written: the run stopped after frame 3 of the 20 asked for"},
         {}},
        {"the run's own picture, a code of the script's own", 3, 7, "", true, 1, {"screenshot not written"}, {}},
        {"the run's own picture, an exit before the first frame", 0, 0, "", true, 1,
         {"screenshot not written: the run was ended before the first frame"}, {}},
        {"a screenshot line after the exit", 3, 0, "2 screenshot " + early + "\n9 screenshot " + late + "\n", false, 1,
         {"play.input:2: screenshot " + late + " not written: frame 9 was never drawn (the run ended after frame 3)"},
         {early}},
        {"a screenshot line, an exit before the first frame", 0, 0, "9 screenshot " + late + "\n", false, 1,
         {"play.input:1: screenshot " + late + " not written: frame 9 was never drawn (the run ended after frame 0)"},
         {}},
        {"a screenshot line after the frames asked for, no exit", 99, 0, "25 screenshot " + late + "\n", false, 1,
         {"play.input:1: screenshot " + late + " not written: frame 25 was never drawn (the run ended after frame 20)"},
         {}},
        {"every picture taken before the exit", 5, 7, "2 screenshot " + early + "\n", false, 7, {}, {early}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& file : {shot, early, late}) fs::remove(file);
        setenv("EXIT_AT", std::to_string(c.exitAt).c_str(), 1);
        setenv("EXIT_CODE", std::to_string(c.code).c_str(), 1);
        const ChildRun run = runGame(c.input, c.runPicture ? std::vector<std::string>{"--screenshot", shot}
                                                           : std::vector<std::string>{});
        EXPECT_EQ(run.status, c.status) << run.output;
        for (const std::string& said : c.said) EXPECT_NE(run.output.find(said), std::string::npos) << run.output;
        for (const std::string& file : {shot, early, late}) {
            const bool expected = std::find(c.written.begin(), c.written.end(), file) != c.written.end();
            EXPECT_EQ(fs::exists(file), expected) << file;
        }
        if (c.status == c.code) {
            EXPECT_EQ(run.output.find("not written"), std::string::npos) << run.output;
        }
    }
    unsetenv("EXIT_AT");
    unsetenv("EXIT_CODE");
}

// A run whose exit fails it (a picture not taken, a check failed) still writes the whole
// profile it was asked for, as any run ended by os.exit does: the profile was cut off
// where the exit came.
TEST_F(RunEndChecksTest, AnExitThatFailsTheRunKeepsItsProfileWhole) {
    std::ofstream(dir / "game/script/Main.lua") << R"(
        CCDirector:sharedDirector():runWithScene(CCScene:create())
        local frames = 0
        CCDirector:sharedDirector():getScheduler():scheduleScriptFunc(function()
            frames = frames + 1
            if frames == 3 then os.exit(0) end
        end, 0, false)
    )";
    const fs::path profile = dir / "profile.json";
    const struct {
        const char* what;
        std::string input;
        std::vector<std::string> more;
        int status;
    } cases[] = {
        {"a picture not taken", "", {"--screenshot", (dir / "shot.png").string()}, 1},
        {"a check left unjudged", "9 expect no error\n", {}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(profile);
        std::vector<std::string> more = c.more;
        more.insert(more.end(), {"--profile", profile.string()});
        const ChildRun run = runGame(c.input, more);
        EXPECT_EQ(run.status, c.status) << run.output;
        std::ifstream in(profile);
        const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string end = "\n]}\n";
        EXPECT_TRUE(json.size() > end.size() && json.compare(json.size() - end.size(), end.size(), end) == 0)
            << "the profile ends with: " << json.substr(json.size() > 80 ? json.size() - 80 : 0);
    }
}

// A game that calls os.exit as the run is torn down (a scene's exit handler, once the
// frames are drawn): the status the run ended with stands. A check that had failed
// was said to, and then the process exited 0.
TEST_F(RunEndChecksTest, AScriptsExitAfterTheRunKeepsItsStatus) {
    std::ofstream(dir / "game/script/Main.lua") << R"(
        local scene = CCScene:create()
        scene:registerScriptHandler(function(event)
            if event == "exit" then os.exit(0) end
        end)
        CCDirector:sharedDirector():runWithScene(scene)
    )";
    const ChildRun failed = runGame("5 expect log never logged\n");
    EXPECT_EQ(failed.status, 4) << failed.output;
    EXPECT_NE(failed.output.find("play.input:1: failed: 5 expect log never logged"), std::string::npos)
        << failed.output;
    const ChildRun passed = runGame("5 expect no log never logged\n");
    EXPECT_EQ(passed.status, 0) << passed.output;
}

// A recorded run (--record, no input file) that the game ends with os.exit (a quit
// button) ends its recording as a closed window does, with the frames that replay all
// of it, and keeps the script's status. The recording stopped at its last event: the
// line saying how many frames replay it was missing.
TEST_F(RunEndChecksTest, AScriptsExitEndsTheRecording) {
    std::ofstream(dir / "game/script/Main.lua") << R"(
        CCDirector:sharedDirector():runWithScene(CCScene:create())
        local frames = 0
        CCDirector:sharedDirector():getScheduler():scheduleScriptFunc(function()
            frames = frames + 1
            if frames == 3 then os.exit(6) end
        end, 0, false)
    )";
    const fs::path recording = dir / "play.input";
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::vector<std::string> env = {std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                                          ":detect_leaks=0"};
    const ChildRun run = runCapturingOutput("/usr/bin/timeout",
                                            {"60", GAME_EXECUTABLE, (dir / "game").string(), "--headless", "--size",
                                             "16x16", "--frames", "20", "--record", recording.string()},
                                            env);
    EXPECT_EQ(run.status, 6) << run.output;
    std::ifstream in(recording);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\n# the run ended after frame 3; --frames 3 replays all its input\n"), std::string::npos)
        << text;
}

}  // namespace
