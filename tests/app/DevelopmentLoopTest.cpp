// DevelopmentLoopTest.cpp: the game executable as its developer uses it day to
// day: print and script errors with --dev, a log file for every run, profiles.
#include <gtest/gtest.h>

#include <png.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The pixel at x, y (from the top left) of a PNG file; all zero when it cannot be read.
struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};
Rgba pixelOf(const fs::path& file, int x, int y) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, file.c_str()) == 0) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) return {};
    const unsigned char* p = &rgba[(static_cast<size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

class DevelopmentLoopTest : public ::testing::Test {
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

    // Runs the game headless at 48x64 with the arguments after the usual ones; its
    // state folder is the test's.
    ChildRun run(long frames, const std::vector<std::string>& extra, std::vector<std::string> env = {}) {
        std::vector<std::string> args = {game.string(), "--headless", "--size", "48x64", "--frames",
                                         std::to_string(frames)};
        args.insert(args.end(), extra.begin(), extra.end());
        env.push_back("XDG_STATE_HOME=" + state.string());
        return runCapturingOutput(GAME_EXECUTABLE, args, env);
    }

    fs::path logFolder() const { return state / "game-client/game/logs"; }

    std::vector<fs::path> logFiles() const {
        std::vector<fs::path> files;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(logFolder(), ec)) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    fs::path dir;
    fs::path game;
    fs::path state;
};

// A scene of one blue layer; the caller's code follows.
std::string blueScene(const std::string& then) {
    return R"(
        local scene = CCScene:create()
        scene:addChild(CCLayerColor:create(ccc4(0, 0, 255, 255)))
        CCDirector:sharedDirector():runWithScene(scene)
    )" + then;
}

TEST_F(DevelopmentLoopTest, PrintWritesWithTheScriptsPlaceOnlyForTheDeveloper) {
    writeMain("\nprint('hello', 1, nil, true)\nlocal t = {}\nprint()\n");
    const ChildRun plain = run(1, {});
    EXPECT_EQ(plain.status, 0) << plain.output;
    EXPECT_EQ(plain.output.find("hello"), std::string::npos) << plain.output;

    const ChildRun dev = run(1, {"--dev"});
    EXPECT_EQ(dev.status, 0) << dev.output;
    EXPECT_NE(dev.output.find("script/Main.lua:2: hello\t1\tnil\ttrue\n"), std::string::npos) << dev.output;
    EXPECT_NE(dev.output.find("script/Main.lua:4: \n"), std::string::npos) << dev.output;
    // The run's log file holds the printed lines too.
    const std::vector<fs::path> logs = logFiles();
    ASSERT_FALSE(logs.empty());
    EXPECT_NE(readFile(logs.back()).find("script/Main.lua:2: hello"), std::string::npos);
}

// An error in Main.lua or in a handler covers the game with its message and
// traceback, for the developer only, until a key is pressed; the key does not
// reach the game.
TEST_F(DevelopmentLoopTest, AScriptErrorIsShownOnScreenUntilAKeyPress) {
    const struct {
        const char* where;
        std::string code;
        const char* message;
    } cases[] = {
        {"Main.lua", blueScene("\nlocal function fail() error('broken in Main') end\nfail()\n"),
         "script/Main.lua:6: broken in Main"},
        {"a handler", blueScene(R"(
            local frames = 0
            CCDirector:sharedDirector():getScheduler():scheduleScriptFunc(function()
                frames = frames + 1
                if frames == 1 then error('broken in a handler') end
            end, 0, false)
            local layer = CCLayer:create()
            layer:registerScriptKeypadHandler(function(key) print('the game got ' .. key) end)
            layer:setKeypadEnabled(true)
            CCDirector:sharedDirector():getRunningScene():addChild(layer)
        )"),
         "broken in a handler"},
    };
    std::ofstream(dir / "keys.input") << "2 screenshot " << (dir / "before.png").string() << "\n"
                                      << "3 key back\n"
                                      << "3 screenshot " << (dir / "after.png").string() << "\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        writeMain(c.code);
        for (const bool dev : {false, true}) {
            SCOPED_TRACE(dev ? "--dev" : "without --dev");
            std::vector<std::string> args = {"--input", (dir / "keys.input").string()};
            if (dev) args.push_back("--dev");
            fs::remove(dir / "before.png");
            fs::remove(dir / "after.png");
            const ChildRun result = run(4, args);
            EXPECT_EQ(result.output.find("the game got"), std::string::npos) << result.output;
            if (dev) {
                EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
                EXPECT_NE(result.output.find("stack traceback:"), std::string::npos) << result.output;
            }
            // A corner the text does not reach: blue, or the error's dark panel over it.
            const Rgba before = pixelOf(dir / "before.png", 2, 62);
            const Rgba after = pixelOf(dir / "after.png", 2, 62);
            EXPECT_EQ(before.a, 255) << result.output;
            EXPECT_EQ(before.b > 200, !dev) << before.b;
            EXPECT_GT(after.b, 200);
        }
    }
}

TEST_F(DevelopmentLoopTest, EveryRunWritesALogFileAndTheLastTenAreKept) {
    for (int i = 1; i <= 12; ++i) {
        writeMain("CCLuaLog('run " + std::to_string(i) + " of the test')");
        const ChildRun result = run(1, {});
        ASSERT_EQ(result.status, 0) << result.output;
        EXPECT_NE(result.output.find("run " + std::to_string(i) + " of the test"), std::string::npos);
    }
    const std::vector<fs::path> logs = logFiles();
    ASSERT_EQ(logs.size(), 10u);
    for (size_t i = 0; i < logs.size(); ++i) {
        SCOPED_TRACE(logs[i]);
        EXPECT_EQ(logs[i].extension(), ".log");
        EXPECT_NE(readFile(logs[i]).find("run " + std::to_string(i + 3) + " of the test\n"), std::string::npos)
            << readFile(logs[i]);
    }

    // Without XDG_STATE_HOME, the state folder is ~/.local/state.
    const fs::path home = dir / "home";
    fs::create_directories(home);
    const std::vector<std::string> args = {game.string(), "--headless", "--size", "48x64", "--frames", "1"};
    const ChildRun unset = runCapturingOutput(GAME_EXECUTABLE, args, {"HOME=" + home.string(), "XDG_STATE_HOME="});
    EXPECT_EQ(unset.status, 0) << unset.output;
    std::error_code ec;
    EXPECT_EQ(std::distance(fs::directory_iterator(home / ".local/state/game-client/game/logs", ec),
                            fs::directory_iterator()),
              1)
        << unset.output;
}

}  // namespace
