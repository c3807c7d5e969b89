// GameRunTest.cpp: the game executable: draws N frames and writes the last one, refuses bad
// command lines, and never waits on an alert nobody can see.
#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace {

// Runs the game with the arguments and extra environment entries ("NAME=value").
ChildRun runGame(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    return runCapturingOutput(GAME_EXECUTABLE, args, env);
}

// A game of the platform fixtures: its folder holds script/Main.lua.
std::string fixtureGame(const char* name) {
    const char* fixtures = std::getenv("TEST_FIXTURES_DIR");
    const std::string root = fixtures != nullptr
                                 ? std::string(fixtures)
                                 : std::filesystem::path(__FILE__).parent_path().string() + "/../../fixtures";
    return root + "/platform/" + name;
}

bool readPng(const std::string& path, int& width, int& height, std::vector<unsigned char>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) return false;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}

std::string tempPath(const char* name) {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/" + name + std::to_string(getpid()) + ".png";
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
    ASSERT_TRUE(readPng(shot, width, height, rgba));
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

}  // namespace
