// DevelopmentLoopFixture.h: a game folder of its own for each test of the game
// executable's developer loop (script/Main.lua written by the test), and a state
// folder for the logs, profiles and crash reports its runs leave.
#ifndef TESTS_APP_DEVELOPMENTLOOPFIXTURE_H
#define TESTS_APP_DEVELOPMENTLOOPFIXTURE_H

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace devloop_test {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The sanitizer's options for a run that crashes on purpose: its own SEGV and abort
// handlers are left out, as they would report in place of the client.
inline std::string crashingRunAsanOptions() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":handle_segv=0:handle_abort=0";
}

// The command a crash report gives for its replay, as the report writes it.
inline std::string replayCommandOf(const std::string& report) {
    const std::string lead = "replay it with:\n\t";
    const size_t at = report.find(lead);
    if (at == std::string::npos) return "";
    const size_t start = at + lead.size();
    return report.substr(start, report.find('\n', start) - start);
}

// Runs a report's replay command as a player pastes it into a shell: as it stands,
// with a PATH of the system's folders alone (no client on it).
inline ChildRun runReplayCommand(const std::string& command, std::vector<std::string> env) {
    env.push_back("PATH=/usr/bin:/bin");
    return runCapturingOutput("/bin/sh", {"-c", "exec " + command}, env);
}

// The crash reports (NAME.txt) in the folder, in the order of their names.
inline std::vector<fs::path> crashReportsIn(const fs::path& crashes) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(crashes, ec)) {
        if (entry.path().extension() == ".txt") found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

class DevelopmentLoopFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/dev-loop-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        game = dir / "game";
        fs::create_directories(game / "script");
        state = dir / "state";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void writeMain(const std::string& code) { std::ofstream(game / "script/Main.lua") << code; }

    // Runs the game executable with these arguments; its state folder is the test's.
    ChildRun runGame(const std::vector<std::string>& args, std::vector<std::string> env = {}) {
        env.push_back("XDG_STATE_HOME=" + state.string());
        return runCapturingOutput(GAME_EXECUTABLE, args, env);
    }

    fs::path dir;
    fs::path game;
    fs::path state;
};

}  // namespace devloop_test

#endif
