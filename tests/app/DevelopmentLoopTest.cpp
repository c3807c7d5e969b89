// DevelopmentLoopTest.cpp: the game executable as its developer uses it day to
// day: print and script errors with --dev, a log file for every run, profiles.
#include <gtest/gtest.h>
#include <json/json.h>

#include <png.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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

// A scene (the global `scene`) of one blue layer; the caller's code follows.
std::string blueScene(const std::string& then) {
    return R"(
        scene = CCScene:create()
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
            scene:addChild(layer)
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

// A headless run's profile is trace-event JSON: every frame has its spans, each
// inside the frame's, and its counters; a scheduled script function is named by
// where it is defined.
TEST_F(DevelopmentLoopTest, AProfileHoldsEveryFramesSpansAndCounters) {
    writeMain(blueScene(R"(
        local label = CCLabelTTF:create("profiled", "Arial", 12)
        label:setPosition(ccp(24, 32))
        scene:addChild(label)
        label:runAction(CCRepeatForever:create(CCRotateBy:create(1, 90)))
        local frames = 0
        CCDirector:sharedDirector():getScheduler():scheduleScriptFunc(function()
            frames = frames + 1
        end, 0, false)
    )"));
    const fs::path profile = dir / "run.json";
    const long kFrames = 6;
    const ChildRun result = run(kFrames, {"--profile", profile.string()});
    ASSERT_EQ(result.status, 0) << result.output;

    Json::Value root;
    std::string errors;
    std::istringstream text(readFile(profile));
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), text, &root, &errors)) << errors;
    const Json::Value& events = root["traceEvents"];
    ASSERT_TRUE(events.isArray());

    struct Span {
        double start, end;
    };
    std::vector<Span> frames;
    std::map<std::string, std::vector<Span>> spans;
    std::map<std::string, std::vector<double>> counters;
    for (const Json::Value& event : events) {
        const std::string phase = event["ph"].asString();
        const std::string name = event["name"].asString();
        EXPECT_TRUE(event.isMember("pid") && event.isMember("tid")) << name;
        if (phase == "X") {
            const Span span{event["ts"].asDouble(), event["ts"].asDouble() + event["dur"].asDouble()};
            EXPECT_GE(event["dur"].asDouble(), 0) << name;
            (name == "frame" ? frames : spans[name]).push_back(span);
        } else if (phase == "C") {
            counters[name].push_back(event["args"][name].asDouble());
        }
    }
    ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
    // Named by the line that defines it.
    const std::string main = readFile(game / "script/Main.lua");
    const size_t defined = main.find("scheduleScriptFunc(function()");
    const std::string scheduled =
        "script/Main.lua:" + std::to_string(1 + std::count(main.begin(), main.begin() + defined, '\n'));
    for (const std::string& name : {std::string("update"), std::string("actions"), std::string("visit"),
                                    std::string("draw"), std::string("present"), scheduled}) {
        SCOPED_TRACE(name);
        for (size_t i = 0; i < frames.size(); ++i) {
            // A timer's first tick only starts its count: the function runs from the second.
            if (name == scheduled && i == 0) continue;
            const Span& frame = frames[i];
            const auto& all = spans[name];
            EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const Span& span) {
                return span.start >= frame.start && span.end <= frame.end;
            }));
        }
    }
    for (const char* name : {"draw calls", "quads", "Lua heap bytes", "texture bytes"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(counters[name].size(), static_cast<size_t>(kFrames));
        // Every frame draws the layer and the label's quad, from a texture, with a
        // Lua state.
        for (double value : counters[name]) EXPECT_GE(value, 1);
    }
}

}  // namespace
