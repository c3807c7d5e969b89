// GameRunTest.cpp: the game executable, headless: draws N frames and writes the last one.
#include <gtest/gtest.h>
#include <png.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Runs the game with the arguments; returns its exit status (-1 when it did not exit).
int runGame(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string program = GAME_EXECUTABLE;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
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
    ASSERT_EQ(runGame({"--headless", "--frames", "4", "--size", "72x128", "--screenshot", shot}), 0);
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
    EXPECT_EQ(runGame({"--size", "0x10", "--headless"}), 2);
    EXPECT_EQ(runGame({"--frames", "-3", "--headless"}), 2);
    EXPECT_EQ(runGame({"--screenshot", "x.png", "--headless"}), 2);
    EXPECT_EQ(runGame({"--bogus"}), 2);
}

TEST(GameRunTest, AnUnwritableScreenshotFailsTheRun) {
    EXPECT_EQ(runGame({"--headless", "--frames", "2", "--size", "16x16", "--screenshot",
                       "/nonexistent-dir/shot.png"}),
              1);
}

}  // namespace
