// StartupTest.cpp: the application's start-up: the design resolution chosen
// from the screen, and the real executable running a game's Main.lua headless
// with the game's services registered.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <png.h>

extern "C" {
#include <libavformat/version.h>
#include <libavutil/macros.h>
#include <libavutil/version.h>
}

#include "DesignResolution.h"
#include "MovieFixture.h"
#include "support/ChildProcess.h"
#include "support/TestPng.h"

namespace fs = std::filesystem;

namespace {

TEST(StartupTest, DesignResolutionFollowsTheScreensShape) {
    struct Frame {
        float w, h, designH;
        ResolutionPolicy policy;
    };
    const Frame frames[] = {
        {640, 1136, 854, kResolutionFixedWidth},
        {768, 1024, 720, kResolutionFixedHeight},
        {640, 960, 854, kResolutionFixedWidth},  // exactly 2:3: the products are equal
        {1536, 2048, 720, kResolutionFixedHeight},
        {1080, 1920, 854, kResolutionFixedWidth},
        {1136, 640, 720, kResolutionFixedHeight},  // landscape
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(testing::Message() << f.w << "x" << f.h);
        const DesignResolution got = designResolutionForFrame(f.w, f.h);
        EXPECT_FLOAT_EQ(got.width, 480);
        EXPECT_FLOAT_EQ(got.height, f.designH);
        EXPECT_EQ(got.policy, f.policy);
    }
    EXPECT_DOUBLE_EQ(gameAnimationInterval(), 0.0416666679084301);
}

struct GameRun {
    int status = -1;
    std::string errors;
};

class GameExecutableTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/startup-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        fs::create_directories(dir / "res/script");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void writeMain(const std::string& code) { std::ofstream(dir / "res/script/Main.lua") << code; }

    // Runs the game headless on the test's resources with extra environment;
    // errors holds what it logged (standard output and error).
    GameRun runGame(long frames, const std::vector<std::string>& env, const std::string& screenshot = "") {
        std::vector<std::string> args = {"--headless", "--size", "64x96", "--frames", std::to_string(frames),
                                         "--resources", (dir / "res").string()};
        if (!screenshot.empty()) {
            args.push_back("--screenshot");
            args.push_back(screenshot);
        }
        ChildRun child = runCapturingOutput(GAME_EXECUTABLE, args, env);
        GameRun run;
        run.status = child.status;
        run.errors = std::move(child.output);
        return run;
    }

    fs::path dir;
};

TEST_F(GameExecutableTest, MainLuaRunsWithTheGamesServices) {
    const std::string marker = (dir / "marker").string();
    writeMain(R"(
        assert(kConnectSuccess == 5)
        assert(CommonApi:syncRequest('{"type":2}') == '{"value":1,"isAvailable":true}')
        assert(CommonApi:calTextLen("x", "Arial", 12) == 100)
        CommonApi:createFile(os.getenv("APP_TEST_MARKER"), false)
    )");
    const GameRun run = runGame(3, {"APP_TEST_MARKER=" + marker});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(fs::exists(marker)) << run.errors;
    EXPECT_EQ(run.errors.find("[LUA ERROR]"), std::string::npos) << run.errors;
}

TEST_F(GameExecutableTest, AFailingMainLuaIsLoggedAndTheGameRunsOn) {
    writeMain("error('broken on purpose')");
    const GameRun run = runGame(3, {});
    // Headless, the status tells that Main.lua did not run to its end.
    EXPECT_EQ(run.status, 3) << run.errors;
    EXPECT_NE(run.errors.find("broken on purpose"), std::string::npos) << run.errors;
}

// A black window with nothing in the log leaves the script's developer
// guessing: a game with no scene after its first frame is told so, once.
TEST_F(GameExecutableTest, AMainLuaThatSetsNoSceneIsToldOnceAfterTheFirstFrame) {
    struct Case {
        const char* name;
        const char* main;
        size_t lines;
    };
    const Case cases[] = {
        {"no scene", "local nothing = 0", 1},
        {"an error before its scene", "error('broken on purpose')", 1},
        {"its scene run", "CCDirector:sharedDirector():runWithScene(CCScene:create())", 0},
        {"its scene pushed", "CCDirector:sharedDirector():pushScene(CCScene:create())", 0},
    };
    const std::string line = "no scene is running after the first frame";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeMain(c.main);
        const GameRun run = runGame(5, {});
        size_t found = 0;
        for (size_t at = run.errors.find(line); at != std::string::npos; at = run.errors.find(line, at + 1)) ++found;
        EXPECT_EQ(found, c.lines) << run.errors;
        if (c.lines > 0) {
            EXPECT_NE(run.errors.find("script/Main.lua set none"), std::string::npos) << run.errors;
            EXPECT_NE(run.errors.find("runWithScene(scene)"), std::string::npos) << run.errors;
        }
    }
}

TEST_F(GameExecutableTest, LoggingOutEndsTheGameWithStatusZero) {
    writeMain(R"(CommonApi:asyncRequest('{"type":70}'))");
    // The logout ends the director before the first frame; without it the run
    // would draw every frame asked for, and the run loop would not say why it ended.
    const GameRun run = runGame(240, {"GAME_USER_CENTER_LOGOUT=guid-5"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.errors.find("the game ended the director (its last scene popped, or end called) after frame 0 "
                              "of the 240 asked for"),
              std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("切换账号需要重启，请退出游戏"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("guid guid-5"), std::string::npos) << run.errors;
}

// A game that ends itself before the frames asked for: the screenshot is the
// last frame drawn, and the log says why the run ended and when. With no frame
// drawn after the end was asked for, the screenshot is missing: status 1.
TEST_F(GameExecutableTest, AGameThatEndsItselfKeepsItsLastFrameAndSaysWhy) {
    struct Case {
        const char* name;
        const char* ending;  // ends the director in the third call, at frame 4
        int status;
        const char* line;
    };
    const Case cases[] = {
        {"its only scene popped", "director:popScene()", 0, "during frame 4 of the 50 asked for; the run ends"},
        {"endToLua before the first frame", "local _ = 0", 1,
         "screenshot not written: the director was ended before the first frame was drawn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeMain(std::string(R"(
            local director = CCDirector:sharedDirector()
            local scene = CCScene:create()
            local layer = CCLayerColor:create(ccc4(0, 0, 0, 255))
            scene:addChild(layer)
            director:runWithScene(scene)
            local calls = 0
            director:getScheduler():scheduleScriptFunc(function()
                calls = calls + 1
                layer:setColor(ccc3(60 * calls, 200, 0))
                if calls == 3 then )") + c.ending + R"( end
            end, 0, false)
        )" + (c.status != 0 ? "director:endToLua()" : ""));
        const std::string shot = (dir / "shot.png").string();
        fs::remove(shot);
        const GameRun run = runGame(50, {}, shot);
        EXPECT_EQ(run.status, c.status) << run.errors;
        EXPECT_NE(run.errors.find(c.line), std::string::npos) << run.errors;
        if (c.status != 0) {
            EXPECT_FALSE(fs::exists(shot));
            continue;
        }
        int width = 0, height = 0;
        std::vector<unsigned char> rgba;
        ASSERT_TRUE(readTestPng(shot, &width, &height, &rgba)) << run.errors;
        // The third frame's colour; the colour buffer may keep 5 or 6 bits a channel.
        const unsigned char* p = &rgba[(48 * 64 + 32) * 4];
        EXPECT_NEAR(p[0], 180, 8);
        EXPECT_NEAR(p[1], 200, 8);
        EXPECT_NEAR(p[2], 0, 8);
    }
}

TEST_F(GameExecutableTest, TheIntroMovieCoversTheGameWhileItPlays) {
    // Three seconds of red, half the window's size: scaled up to cover it.
    ASSERT_TRUE(writeTestMovie((dir / "res/start.mp4").string(), 32, 48,
                               std::vector<Rgb>(30, Rgb{230, 20, 20}), 10));
    writeMain(R"(
        CommonApi:playVideo(0)
        assert(CommonApi:getVideoState() == 0)
    )");
    const std::string shot = (dir / "shot.png").string();
    const GameRun run = runGame(4, {}, shot);
    ASSERT_EQ(run.status, 0) << run.errors;

    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(readTestPng(shot, &width, &height, &rgba));
    ASSERT_EQ(width, 64);
    ASSERT_EQ(height, 96);
    // Lossy video and a 16-bit colour buffer: a generous tolerance on a flat colour.
    for (const auto& [x, y] : {std::pair{32, 48}, std::pair{8, 8}, std::pair{56, 88}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * 64 + x) * 4];
        EXPECT_NEAR(p[0], 230, 24);
        EXPECT_NEAR(p[1], 20, 24);
        EXPECT_NEAR(p[2], 20, 24);
    }
}

TEST_F(GameExecutableTest, TheMovieAndTransferLibrariesAreLoadedOnlyWhenUsed) {
    ASSERT_TRUE(writeTestMovie((dir / "res/start.mp4").string(), 32, 48,
                               std::vector<Rgb>(3, Rgb{230, 20, 20}), 10));
    writeMain(R"(
        local function mapped(library)
            local maps = assert(io.open("/proc/self/maps")):read("*a")
            return tostring(maps:find(library, 1, true) ~= nil)
        end
        CCLuaLog("at launch: decoder " .. mapped("libavcodec") .. ", transfers " .. mapped("libcurl") ..
                 ", digests " .. mapped("libcrypto"))
        CommonApi:playVideo(0)
        CCLuaLog("while the movie plays: decoder " .. mapped("libavcodec"))
        VersionUpdate:create()
        CCLuaLog("with an updater: transfers " .. mapped("libcurl"))
    )");
    const GameRun run = runGame(1, {});
    ASSERT_EQ(run.status, 0) << run.errors;
    for (const char* line : {"at launch: decoder false, transfers false, digests false",
                             "while the movie plays: decoder true", "with an updater: transfers true"}) {
        EXPECT_NE(run.errors.find(line), std::string::npos) << line << "\n" << run.errors;
    }
}

TEST_F(GameExecutableTest, AnUpdaterWithoutItsTransferLibraryFailsEachTransferWithALine) {
    const fs::path libs = dir / "libs";
    fs::create_directories(libs);
    std::ofstream(libs / "libcurl.so.4").close();
    writeMain(R"(
        local updater = VersionUpdate:create()
        local text = updater:getVersionCode("http://127.0.0.1:9/version.txt", 1)
        CCLuaLog("version: " .. tostring(text) .. ", failed: " .. tostring(updater:getState() == kUpdateFail))
        CCLuaLog("size: " .. updater:getAssertFileSize("http://127.0.0.1:9/package.zip", 1))
    )");
    const GameRun run = runGame(1, {"LD_LIBRARY_PATH=" + libs.string()});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.errors.find("version: 0, failed: true"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("size: -1"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("VersionUpdate: no transfer is possible"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("libcurl.so.4"), std::string::npos) << run.errors;
}

TEST_F(GameExecutableTest, AMovieWhoseLibrariesCannotBeLoadedEndsAtOnceWithOneLine) {
    ASSERT_TRUE(writeTestMovie((dir / "res/start.mp4").string(), 32, 48,
                               std::vector<Rgb>(3, Rgb{230, 20, 20}), 10));
    writeMain(R"(
        CommonApi:playVideo(0)
        CCLuaLog("video state: " .. CommonApi:getVideoState())
    )");
    // Another library in the decoder's place: found first on the library path.
    Dl_info png{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&png_image_begin_read_from_file), &png), 0);
    ASSERT_NE(png.dli_fname, nullptr);
    struct Case {
        const char* soname;
        bool empty;  // an empty file, else a copy of a library without the functions
    };
    const Case cases[] = {
        {"libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR), true},
        {"libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soname);
        const fs::path libs = dir / "libs";
        fs::remove_all(libs);
        fs::create_directories(libs);
        if (c.empty) {
            std::ofstream(libs / c.soname).close();
        } else {
            fs::copy_file(png.dli_fname, libs / c.soname);
        }
        const GameRun run = runGame(2, {"LD_LIBRARY_PATH=" + libs.string()});
        ASSERT_EQ(run.status, 0) << run.errors;
        // The game goes on as after an unreadable movie: the movie has ended.
        EXPECT_NE(run.errors.find("video state: 1"), std::string::npos) << run.errors;
        std::vector<std::string> movieLines;
        std::istringstream lines(run.errors);
        for (std::string line; std::getline(lines, line);) {
            if (line.find("movie:") != std::string::npos) movieLines.push_back(line);
        }
        ASSERT_EQ(movieLines.size(), 1u) << run.errors;
        EXPECT_NE(movieLines[0].find("start.mp4"), std::string::npos) << movieLines[0];
        EXPECT_NE(movieLines[0].find(c.soname), std::string::npos) << movieLines[0];
    }
}

}  // namespace
