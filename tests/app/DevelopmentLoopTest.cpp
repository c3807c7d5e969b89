// DevelopmentLoopTest.cpp: the game executable as its developer uses it day to
// day: print and script errors with --dev, a log file for every run, profiles.
#include <gtest/gtest.h>
#include <json/json.h>

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DevelopmentLoopFixture.h"
#include "game/animation/AnimationFileBuilder.h"
#include "platform/RunLog.h"
#include "support/ChildProcess.h"
#include "support/RunningGame.h"

namespace fs = std::filesystem;
using namespace devloop_test;

namespace {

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

// How many pixels of the top left width x height corner of a PNG file are light
// (red above 150); 0 when it cannot be read.
int lightPixelsAtTopLeft(const fs::path& file, int width, int height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, file.c_str()) == 0) return 0;
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) return 0;
    int light = 0;
    for (int y = 0; y < height && y < static_cast<int>(image.height); ++y) {
        for (int x = 0; x < width && x < static_cast<int>(image.width); ++x) {
            light += rgba[(static_cast<size_t>(y) * image.width + x) * 4] > 150 ? 1 : 0;
        }
    }
    return light;
}

// Writes the text to the file as an editor saves: a new file moved over the old one.
void save(const fs::path& file, const std::string& text) {
    const fs::path temporary = file.string() + ".saving";
    std::ofstream(temporary, std::ios::binary) << text;
    fs::rename(temporary, file);
}

// Saves as save() does while the game is stopped: it finds the temporary file and its
// rename together however long this process waits for a core between them on a loaded
// machine (a restart between the two runs the game as it was, and a later one as saved).
void saveWhileStopped(const RunningGame& running, const fs::path& file, const std::string& text) {
    ASSERT_EQ(::kill(running.pid(), SIGSTOP), 0);
    save(file, text);
    ASSERT_EQ(::kill(running.pid(), SIGCONT), 0);
}

// A PNG file of width x 4 opaque pixels, saved as save() does.
void saveImage(const fs::path& file, int width) {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * 4 * 4, 255);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = 4;
    image.format = PNG_FORMAT_RGBA;
    const fs::path temporary = file.string() + ".saving.png";
    ASSERT_NE(png_image_write_to_file(&image, temporary.c_str(), 0, pixels.data(), 0, nullptr), 0);
    fs::rename(temporary, file);
}

class DevelopmentLoopTest : public DevelopmentLoopFixture {
protected:
    // Runs the game headless at 48x64 with the arguments after the usual ones; its
    // state folder is the test's.
    ChildRun run(long frames, const std::vector<std::string>& extra, std::vector<std::string> env = {}) {
        std::vector<std::string> args = {game.string(), "--headless", "--size", "48x64", "--frames",
                                         std::to_string(frames)};
        args.insert(args.end(), extra.begin(), extra.end());
        return runGame(args, std::move(env));
    }

    fs::path logFolder() const { return state / "game-client/game/logs"; }

    std::vector<fs::path> logFiles() const {
        std::vector<fs::path> files;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(logFolder(), ec)) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }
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

// print writes every byte of its values, as the runtime's own print does: a zero
// byte in a value (binary data, a string cut from a buffer) cut the line there, and
// the values after it were lost, in the output and in the log file.
TEST_F(DevelopmentLoopTest, PrintWritesEveryByteOfItsValues) {
    writeMain("print('a\\0b', 'after the zero')\nprint(string.rep('x', 100000), 'end')\n");
    const ChildRun dev = run(1, {"--dev"});
    EXPECT_EQ(dev.status, 0) << dev.output;
    const std::string zero = std::string("script/Main.lua:1: a\0b\tafter the zero\n", 38);
    const std::string huge = "script/Main.lua:2: " + std::string(100000, 'x') + "\tend\n";
    const std::vector<fs::path> logs = logFiles();
    ASSERT_FALSE(logs.empty());
    for (const std::string& where : {dev.output, readFile(logs.back())}) {
        EXPECT_NE(where.find(zero), std::string::npos) << where.substr(0, 200);
        EXPECT_NE(where.find(huge), std::string::npos);
    }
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

// The panel shows an error however long its message: each line shows its start (cut
// between two characters). A message of one long line (a table written out) made a
// text image too tall to be drawn, and the panel showed nothing but its dark colour.
TEST_F(DevelopmentLoopTest, AScriptErrorIsShownWhateverTheLengthOfItsMessage) {
    const struct {
        const char* what;
        const char* message;
    } cases[] = {
        {"a short message", "'broken'"},
        {"one long line", "string.rep('abcdefgh ', 20000)"},
        {"one long line of two-byte characters", "string.rep('\\195\\169', 100001)"},
        {"many long lines", "string.rep(string.rep('x', 1000) .. '\\n', 1000)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeMain(blueScene(std::string("\nerror(") + c.message + ")\n"));
        const fs::path shot = dir / "shot.png";
        fs::remove(shot);
        const ChildRun result = runGame({game.string(), "--headless", "--size", "240x360", "--frames", "2", "--dev",
                                         "--screenshot", shot.string()});
        EXPECT_EQ(result.status, 3) << result.output.substr(0, 2000);
        // The text is light on the dark panel, from its top left corner on.
        EXPECT_GT(lightPixelsAtTopLeft(shot, 120, 40), 20) << result.output.substr(0, 2000);
        EXPECT_EQ(result.output.find("not drawn"), std::string::npos) << result.output.substr(0, 2000);
    }
}

// A script error is logged with its traceback however long its message is: the
// message is cut (between two characters) and says how long it was. The log line was
// cut at its limit, and the traceback, where the error happened, was lost.
TEST_F(DevelopmentLoopTest, AScriptErrorOfALongMessageIsLoggedWithItsTraceback) {
    const struct {
        const char* where;
        std::string code;
        bool dev;
        const char* frame;
    } cases[] = {
        {"Main.lua", "local function fail() error(string.rep('\\195\\169', 20000)) end\nfail()\n", false,
         "script/Main.lua:1: in function 'fail'"},
        {"Main.lua, --dev", "local function fail() error(string.rep('\\195\\169', 20000)) end\nfail()\n", true,
         "script/Main.lua:1: in function 'fail'"},
        {"a handler, --dev", blueScene(R"(
            local function fail() error(string.rep('\195\169', 20000)) end
            CCDirector:sharedDirector():getScheduler():scheduleScriptFunc(function() fail() end, 0, false)
         )"), true, "in function 'fail'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        writeMain(c.code);
        const ChildRun result = run(2, c.dev ? std::vector<std::string>{"--dev"} : std::vector<std::string>{});
        const size_t at = result.output.find("Engine: [LUA ERROR] ");
        ASSERT_NE(at, std::string::npos) << result.output.substr(0, 500);
        const std::string line = result.output.substr(at);
        // Cut after a whole character, and the traceback follows.
        EXPECT_NE(line.find("\xC3\xA9 ... ("), std::string::npos) << line.substr(0, 200);
        EXPECT_NE(line.find(" bytes of message in all)\nstack traceback:\n"), std::string::npos)
            << line.substr(0, 200);
        EXPECT_NE(line.find(c.frame), std::string::npos) << line.substr(0, 200);
    }
}

// A zero byte in an error's message is logged (and shown) as \0, and the message goes
// on after it: the log line ended at the zero byte, and the rest of the message was lost.
TEST_F(DevelopmentLoopTest, AScriptErrorWithAZeroByteIsLoggedWhole) {
    writeMain("error('before\\0after')\n");
    for (const bool dev : {false, true}) {
        SCOPED_TRACE(dev ? "--dev" : "without --dev");
        const ChildRun result = run(1, dev ? std::vector<std::string>{"--dev"} : std::vector<std::string>{});
        EXPECT_NE(result.output.find("Engine: [LUA ERROR] script/Main.lua:1: before\\0after\nstack traceback:\n"),
                  std::string::npos)
            << result.output;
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

// Runs of the game side by side (a game's checks run at once, a window open beside
// them): a run's log file is not removed while the run goes on, however many started
// after it. The tenth run after it removed it, and every line the run logged from
// then on was lost.
TEST_F(DevelopmentLoopTest, ALogFileIsKeptWhileItsRunGoesOn) {
    writeMain("CCDirector:sharedDirector():runWithScene(CCScene:create()) CCLuaLog('the long run started')");
    RunningGame longRun(GAME_EXECUTABLE, {game.string(), "--headless", "--watch", "--size", "48x64"},
                        {"XDG_STATE_HOME=" + state.string()}, dir / "output.txt");
    ASSERT_TRUE(longRun.waitFor("the long run started")) << longRun.output();
    const std::vector<fs::path> first = logFiles();
    ASSERT_EQ(first.size(), 1u);
    for (int i = 1; i <= RunLog::kKept; ++i) {
        const ChildRun result = run(1, {});
        ASSERT_EQ(result.status, 0) << result.output;
    }
    // The long run logs on, into its own file.
    writeMain("CCDirector:sharedDirector():runWithScene(CCScene:create()) CCLuaLog('the long run restarted')");
    ASSERT_TRUE(longRun.waitFor("the long run restarted")) << longRun.output();
    EXPECT_EQ(longRun.stop(), 0) << longRun.output();
    EXPECT_NE(readFile(first[0]).find("the long run restarted\n"), std::string::npos) << first[0];

    // Ended, it is the oldest of eleven, and the next run removes it.
    ASSERT_EQ(run(1, {}).status, 0);
    EXPECT_FALSE(fs::exists(first[0]));
    EXPECT_EQ(logFiles().size(), static_cast<size_t>(RunLog::kKept));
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

// A profile is whole JSON however the run ends: stopped by Ctrl+C, by SIGTERM, by the
// hang-up of the terminal it runs in being closed, ended by the script itself
// (os.exit), or by a crash (whose report the run writes). The crash left the file
// cut where its last full buffer ended, or empty.
TEST_F(DevelopmentLoopTest, AProfileIsWholeHoweverTheRunEnds) {
    writeMain(blueScene(R"(
        local ffi = require("ffi")
        ffi.cdef("void lua_settop(void* L, int idx);")
        local frames = 0
        CCDirector:sharedDirector():getScheduler():scheduleScriptFunc(function()
            frames = frames + 1
            if frames == 3 then
                CCLuaLog("three frames drawn")
                if os.getenv("END_BY_EXIT") then os.exit(5) end
                if os.getenv("END_BY_CRASH") then ffi.C.lua_settop(ffi.cast("void*", 16), 0) end
            end
        end, 0, false)
    )"));
    const struct {
        const char* how;
        int signal;
        int status;
    } cases[] = {{"SIGINT", SIGINT, 0},  {"SIGTERM", SIGTERM, 0}, {"SIGHUP", SIGHUP, 0},
                 {"os.exit", 0, 5},      {"crash", 0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const fs::path profile = dir / (std::string(c.how) + ".json");
        std::vector<std::string> env = {"XDG_STATE_HOME=" + state.string()};
        if (c.status == -1) {
            env.push_back("END_BY_CRASH=1");
            env.push_back(crashingRunAsanOptions());
        } else if (c.signal == 0) {
            // os.exit leaves before the engine frees what it holds: not a leak of the engine's.
            const char* asan = std::getenv("ASAN_OPTIONS");
            env.push_back("END_BY_EXIT=1");
            env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0");
        }
        RunningGame running(GAME_EXECUTABLE,
                            {game.string(), "--headless", "--size", "48x64", "--profile", profile.string()}, env,
                            dir / "output.txt");
        ASSERT_TRUE(running.waitFor("three frames drawn")) << running.output();
        EXPECT_EQ(running.stop(c.signal), c.status) << running.output();

        Json::Value root;
        std::string errors;
        std::istringstream text(readFile(profile));
        EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), text, &root, &errors)) << errors;
        // The frames drawn before the end are there.
        int frames = 0;
        for (const Json::Value& event : root["traceEvents"]) frames += event["name"].asString() == "frame";
        EXPECT_GE(frames, 2);
    }
}

// A layout of one panel whose width is given.
std::string panelLayout(int width) {
    return R"({"version": "1.0.0.0", "designWidth": 480, "designHeight": 800,
              "widgetTree": {"classname": "Panel", "options": {"name": "root", "width": )" +
           std::to_string(width) + R"(, "height": 20}}})";
}

// Main.lua of version n: shows the image and the layout and prints what it shows.
std::string watchedMain(int version) {
    return R"(
        local scene = CCScene:create()
        local sprite = CCSprite:create("img.png")
        scene:addChild(sprite)
        local layer = UILayer:create()
        local panel = UIHelper:instance():createWidgetFromJsonFile("ui.json")
        layer:addWidget(panel)
        scene:addChild(layer)
        CCDirector:sharedDirector():runWithScene(scene)
        print(string.format("showing script %d image %d layout %d", )" +
           std::to_string(version) + R"(, sprite:getContentSize().width, panel:getSize().width))
    )";
}

// Saving the script, an image or a layout restarts the game with the new
// content; a broken script shows its error until the next good save.
TEST_F(DevelopmentLoopTest, AWatchedGameRestartsWithWhatWasSaved) {
    saveImage(game / "img.png", 8);
    save(game / "ui.json", panelLayout(30));
    save(game / "script/Main.lua", watchedMain(1));
    RunningGame running(GAME_EXECUTABLE, {game.string(), "--headless", "--watch", "--size", "48x64"},
                        {"XDG_STATE_HOME=" + state.string()}, dir / "output.txt");
    ASSERT_TRUE(running.waitFor("showing script 1 image 8 layout 30")) << running.output();

    save(game / "script/Main.lua", watchedMain(2));
    ASSERT_TRUE(running.waitFor("showing script 2 image 8 layout 30")) << running.output();
    saveImage(game / "img.png", 16);
    ASSERT_TRUE(running.waitFor("showing script 2 image 16 layout 30")) << running.output();
    save(game / "ui.json", panelLayout(50));
    ASSERT_TRUE(running.waitFor("showing script 2 image 16 layout 50")) << running.output();

    save(game / "script/Main.lua", "\nerror('broken on purpose')\n");
    ASSERT_TRUE(running.waitFor("script/Main.lua:2: broken on purpose")) << running.output();
    EXPECT_TRUE(running.waitFor("stack traceback:")) << running.output();
    save(game / "script/Main.lua", watchedMain(3));
    ASSERT_TRUE(running.waitFor("showing script 3 image 16 layout 50")) << running.output();

    EXPECT_EQ(running.stop(), 0) << running.output();
    // Nothing of the runs before leaked (the leak check runs at exit).
    EXPECT_EQ(running.output().find("LeakSanitizer"), std::string::npos) << running.output();
}

// Saving a frame-animation file restarts the game with the file as saved: the
// animation files the last run read are not kept across the restart.
TEST_F(DevelopmentLoopTest, AWatchedGameRestartsWithTheAnimationFileSaved) {
    const auto saveAnimation = [&](int fps) {
        anim_test::AnimationFile file;
        file.fps = static_cast<unsigned char>(fps);
        file.layers = {{anim_test::hidden()}};
        // As save() does: a new file moved over the old one.
        anim_test::writeAnimation((game / "a.anim.saving").string(), file);
        fs::rename(game / "a.anim.saving", game / "a.anim");
    };
    saveAnimation(10);
    save(game / "script/Main.lua", R"(
        local scene = CCScene:create()
        local animation = Animation:create("a.anim", scene)
        CCDirector:sharedDirector():runWithScene(scene)
        print(string.format("animation at %d fps", animation:getFps()))
    )");
    RunningGame running(GAME_EXECUTABLE, {game.string(), "--headless", "--watch", "--size", "48x64"},
                        {"XDG_STATE_HOME=" + state.string()}, dir / "output.txt");
    ASSERT_TRUE(running.waitFor("animation at 10 fps")) << running.output();
    saveAnimation(20);
    ASSERT_TRUE(running.waitFor("animation at 20 fps")) << running.output();
    EXPECT_EQ(running.stop(), 0) << running.output();
}

// Files saved again and again without a pause the game's quiet time long (here the
// game itself writes one under its folder every frame, as a tool that exports every
// few milliseconds would): the developer's save restarts the game all the same. It
// waited for a pause that never came, and no save restarted the game. (The minute
// is a guard: the restart comes within a second.)
TEST_F(DevelopmentLoopTest, SavesThatNeverPauseRestartTheGameAllTheSame) {
    const fs::path tick = game / "tick.txt";
    save(game / "script/Main.lua", R"(
        CCDirector:sharedDirector():runWithScene(CCScene:create())
        local frames = 0
        CCDirector:sharedDirector():getScheduler():scheduleScriptFunc(function()
            frames = frames + 1
            local file = io.open(")" + tick.string() + R"(", "w")
            file:write(frames)
            file:close()
        end, 0, false)
        CCLuaLog("version 1 writes every frame")
    )");
    RunningGame running(GAME_EXECUTABLE, {game.string(), "--headless", "--watch", "--size", "48x64"},
                        {"XDG_STATE_HOME=" + state.string()}, dir / "output.txt");
    ASSERT_TRUE(running.waitFor("version 1 writes every frame")) << running.output();
    save(game / "script/Main.lua", "CCDirector:sharedDirector():runWithScene(CCScene:create())\n"
                                   "CCLuaLog('version 2 runs')\n");
    EXPECT_TRUE(running.waitFor("version 2 runs")) << running.output();
    EXPECT_EQ(running.stop(), 0) << running.output();
}

// A hundred restarts leave memory where ten left it. The sanitizer keeps freed
// blocks aside (its quarantine) and would grow the process by their size: it
// is switched off for this run, whose leaks are checked above.
TEST_F(DevelopmentLoopTest, AHundredRestartsLeaveMemoryFlat) {
    saveImage(game / "img.png", 64);
    save(game / "ui.json", panelLayout(30));
    save(game / "script/Main.lua", watchedMain(0));
    const char* asan = std::getenv("ASAN_OPTIONS");
    RunningGame running(GAME_EXECUTABLE, {game.string(), "--headless", "--watch", "--size", "48x64"},
                        {"XDG_STATE_HOME=" + state.string(),
                         std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                             ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0:detect_leaks=0"},
                        dir / "output.txt");
    ASSERT_TRUE(running.waitFor("showing script 0 ")) << running.output();
    long afterTen = 0;
    for (int i = 1; i <= 100; ++i) {
        save(game / "script/Main.lua", watchedMain(i));
        ASSERT_TRUE(running.waitFor("showing script " + std::to_string(i) + " ")) << running.output();
        if (i == 10) afterTen = running.residentKb();
    }
    const long afterHundred = running.residentKb();
    ASSERT_GT(afterTen, 0);
    // 90 more restarts may cost 8 MB in all (under 100 kB each): a restart that kept
    // its textures, its script state or its scenes costs several times that.
    EXPECT_LT(afterHundred - afterTen, 8 * 1024) << afterTen << " kB after 10, " << afterHundred << " kB after 100";
    RecordProperty("rss_after_10_kb", std::to_string(afterTen));
    RecordProperty("rss_after_100_kb", std::to_string(afterHundred));
    std::printf("resident memory: %ld kB after 10 restarts, %ld kB after 100\n", afterTen, afterHundred);
    EXPECT_EQ(running.stop(), 0);
}

// A script that crashes the client through ffi (a null state handed to the
// runtime's own lua_settop, at the back key of frame 3) leaves a report that
// names the crashing native frame and the script's line, and an input file that
// replays the run into the same crash. The sanitizer's own SEGV handler is left
// out of these runs: it would report in place of the client.
TEST_F(DevelopmentLoopTest, ACrashLeavesAReportWhoseInputReplaysIt) {
    writeMain(R"(
        local ffi = require("ffi")
        ffi.cdef("void lua_settop(void* L, int idx);")
        local function crash()
            ffi.C.lua_settop(ffi.cast("void*", 16), 0)
        end
        local scene = CCScene:create()
        local layer = CCLayer:create()
        layer:registerScriptKeypadHandler(function(key) crash() end)
        layer:setKeypadEnabled(true)
        scene:addChild(layer)
        CCDirector:sharedDirector():runWithScene(scene)
        CCLuaLog("the game is ready to crash")
    )");
    std::ofstream(dir / "crash.input") << "3 key back\n";
    const std::vector<std::string> env = {"XDG_STATE_HOME=" + state.string(), crashingRunAsanOptions()};
    const fs::path crashes = state / "game-client/game/crashes";
    auto reports = [&] { return crashReportsIn(crashes); };

    const ChildRun crashed = runCapturingOutput(
        GAME_EXECUTABLE, {game.string(), "--headless", "--size", "48x64", "--input", (dir / "crash.input").string()},
        env);
    EXPECT_EQ(crashed.status, -1) << "the run did not end by its signal:\n" << crashed.output;
    ASSERT_EQ(reports().size(), 1u) << crashed.output;
    const fs::path report = reports()[0];
    EXPECT_NE(crashed.output.find(report.string()), std::string::npos) << crashed.output;
    const std::string text = readFile(report);
    for (const char* part : {"signal 11, SIGSEGV", "client: game-client ", "game: game 0.0.0 (", "frame: 3\n",
                             "(lua_settop+",                                       // the crashing native frame
                             "script/Main.lua:5: in function 'crash'", "script/Main.lua:9",  // its script
                             "the game is ready to crash"}) {                        // the log's last lines
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    }
    fs::path input = report;
    input.replace_extension(".input");
    EXPECT_NE(readFile(input).find("3 key back"), std::string::npos) << readFile(input);
    // Nothing of the run's own recording is left beside the report.
    EXPECT_EQ(std::count_if(fs::directory_iterator(crashes), fs::directory_iterator(),
                            [](const fs::directory_entry& entry) {
                                return entry.path().filename().string().rfind(".run-", 0) == 0;
                            }),
              0);

    // The next start tells of the report, once.
    const ChildRun next = run(1, {}, env);
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_NE(next.output.find("a crash report is waiting: " + report.string()), std::string::npos) << next.output;
    const ChildRun after = run(1, {}, env);
    EXPECT_EQ(after.output.find("a crash report is waiting"), std::string::npos) << after.output;

    // The report's input plays the run into the same crash.
    const ChildRun replayed = runCapturingOutput(
        GAME_EXECUTABLE, {game.string(), "--headless", "--size", "48x64", "--input", input.string(), "--frames", "3"},
        env);
    EXPECT_EQ(replayed.status, -1) << replayed.output;
    ASSERT_EQ(reports().size(), 2u) << replayed.output;
    const std::string again = readFile(reports()[1] == report ? reports()[0] : reports()[1]);
    EXPECT_NE(again.find("(lua_settop+"), std::string::npos) << again;
    EXPECT_NE(again.find("frame: 3\n"), std::string::npos) << again;
}

// The command a report gives for its replay, run as written, replays into the same
// crash: its input's touches are window pixels, so the replay has the size of the window
// the crash happened in (here a tap on the right half, which the crashing handler
// looks for; at another size the same pixels are on the left).
TEST_F(DevelopmentLoopTest, TheReplayCommandOfACrashReportReproducesTheCrash) {
    writeMain(R"(
        local ffi = require("ffi")
        ffi.cdef("void lua_settop(void* L, int idx);")
        local scene = CCScene:create()
        local layer = CCLayer:create()
        layer:registerScriptTouchHandler(function(event, x, y)
            local half = CCDirector:sharedDirector():getWinSize().width / 2
            CCLuaLog(string.format("touch %s at %d of %d", event, x, half * 2))
            if event == "began" and x > half then ffi.C.lua_settop(ffi.cast("void*", 16), 0) end
            return true
        end)
        layer:setTouchEnabled(true)
        scene:addChild(layer)
        CCDirector:sharedDirector():runWithScene(scene)
    )");
    std::ofstream(dir / "tap.input") << "2 touch down 0 40 32\n";
    const std::vector<std::string> env = {"XDG_STATE_HOME=" + state.string(), crashingRunAsanOptions()};
    const fs::path crashes = state / "game-client/game/crashes";
    auto reports = [&] { return crashReportsIn(crashes); };
    const ChildRun crashed = runCapturingOutput(
        GAME_EXECUTABLE, {game.string(), "--headless", "--size", "48x64", "--input", (dir / "tap.input").string()}, env);
    EXPECT_EQ(crashed.status, -1) << crashed.output;
    ASSERT_EQ(reports().size(), 1u) << crashed.output;
    const std::string text = readFile(reports()[0]);
    const std::string arguments = replayCommandOf(text);
    ASSERT_FALSE(arguments.empty()) << text;

    const ChildRun replayed = runReplayCommand(arguments, env);
    EXPECT_EQ(replayed.status, -1) << arguments << "\n" << replayed.output;
    const size_t tap = crashed.output.find("touch began at ");
    ASSERT_NE(tap, std::string::npos) << crashed.output;
    const std::string tapLine = crashed.output.substr(tap, crashed.output.find('\n', tap) - tap);
    EXPECT_NE(replayed.output.find(tapLine + "\n"), std::string::npos) << tapLine << "\n" << replayed.output;
    EXPECT_EQ(reports().size(), 2u) << replayed.output;
}

// The lines the game's handlers logged ("game: ..."), in order.
std::vector<std::string> handlerLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("game: ", 0) == 0) lines.push_back(line);
    }
    return lines;
}

// The replay command of a report runs the game as the crashed run ran it, so that its
// handlers receive the same input and game time: the crashing frame's own game time
// (here given by the input, as a window's uneven frame would give it; the replay
// advanced that frame by one interval and did not crash), and the developer's mode
// (a key that put a shown script error away was the panel's; the replay handed it to
// the game, which crashed a frame early).
TEST_F(DevelopmentLoopTest, TheReplayCommandRunsTheGameAsTheCrashedRunRanIt) {
    const std::string crash = R"(
        local ffi = require("ffi")
        ffi.cdef("void lua_settop(void* L, int idx);")
        local function crash() ffi.C.lua_settop(ffi.cast("void*", 16), 0) end
        local scene = CCScene:create()
        local layer = CCLayer:create()
        scene:addChild(layer)
        CCDirector:sharedDirector():runWithScene(scene)
    )";
    const struct {
        const char* name;
        std::string main;
        const char* input;
        std::vector<std::string> args;
    } cases[] = {
        {"a long frame", crash + R"(
            CCDirector:sharedDirector():getScheduler():scheduleScriptFunc(function(dt)
                CCLuaLog(string.format("game: frame of %.3f s", dt))
                if dt > 0.4 then crash() end
            end, 0, false)
         )",
         "1 time 0.1\n2 time 0.1\n3 time 0.5\n4 time 0.1\n", {}},
        {"a key put the shown error away", crash + R"(
            layer:registerScriptKeypadHandler(function(key)
                CCLuaLog("game: key " .. key)
                crash()
            end)
            layer:setKeypadEnabled(true)
            error("shown until a key is pressed")
         )",
         "2 key back\n4 key menu\n", {"--dev"}},
    };
    const std::vector<std::string> env = {"XDG_STATE_HOME=" + state.string(), crashingRunAsanOptions()};
    const fs::path crashes = state / "game-client/game/crashes";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(crashes);
        writeMain(c.main);
        std::ofstream(dir / "run.input") << c.input;
        std::vector<std::string> args = {game.string(), "--headless", "--size", "48x64", "--input",
                                         (dir / "run.input").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ChildRun crashed = runCapturingOutput(GAME_EXECUTABLE, args, env);
        EXPECT_EQ(crashed.status, -1) << crashed.output;
        ASSERT_EQ(crashReportsIn(crashes).size(), 1u) << crashed.output;
        const fs::path report = crashReportsIn(crashes)[0];
        const std::string text = readFile(report);
        const std::string arguments = replayCommandOf(text);
        ASSERT_FALSE(arguments.empty()) << text;

        const ChildRun replayed = runReplayCommand(arguments, env);
        EXPECT_EQ(replayed.status, -1) << arguments << "\n" << replayed.output;
        EXPECT_FALSE(handlerLines(crashed.output).empty()) << crashed.output;
        EXPECT_EQ(handlerLines(replayed.output), handlerLines(crashed.output))
            << arguments << "\n" << readFile(fs::path(report).replace_extension(".input"));
        const std::vector<fs::path> reports = crashReportsIn(crashes);
        ASSERT_EQ(reports.size(), 2u) << replayed.output;
        const std::string again = readFile(reports[0] == report ? reports[1] : reports[0]);
        const size_t frame = text.find("frame: ");
        ASSERT_NE(frame, std::string::npos) << text;
        EXPECT_NE(again.find(text.substr(frame, text.find('\n', frame) - frame + 1)), std::string::npos) << again;
    }
}

// A crash after the game restarted on a save (--watch): the scripts the game ran before
// the restart are gone, so the report's replay starts the game as it is now, with the
// input since the restart, and counts its frames from there. The report gave the
// whole run's input and frame: the replay ran the saved script from the run's first
// frame, took the first key of the input there and crashed at another frame. A pad
// connected and a key and a button held down over the restart keep the input one
// that plays: the pad is connected at its first frame, and the releases of what was
// pressed before the restart are left out.
TEST_F(DevelopmentLoopTest, ACrashAfterARestartReplaysFromTheRestart) {
    save(game / "script/Main.lua", blueScene(R"(
        local frames = 0
        CCDirector:sharedDirector():getScheduler():scheduleScriptFunc(function()
            frames = frames + 1
            if frames == 20 then CCLuaLog("version 1 drew 20 frames") end
        end, 0, false)
    )"));
    std::ofstream(dir / "keys.input") << "1 pad connect 0\n1 key down lshift\n2 pad down 0 a\n"
                                      << "300 key up lshift\n300 pad up 0 a\n301 pad down 0 b\n302 pad up 0 b\n"
                                      << "303 key back\n303 key menu\n";
    const std::vector<std::string> env = {"XDG_STATE_HOME=" + state.string(), crashingRunAsanOptions()};
    const fs::path crashes = state / "game-client/game/crashes";
    RunningGame running(GAME_EXECUTABLE,
                        {game.string(), "--headless", "--realtime", "--watch", "--size", "48x64", "--input",
                         (dir / "keys.input").string()},
                        env, dir / "output.txt");
    ASSERT_TRUE(running.waitFor("version 1 drew 20 frames")) << running.output();
    saveWhileStopped(running, game / "script/Main.lua", blueScene(R"(
        local ffi = require("ffi")
        ffi.cdef("void lua_settop(void* L, int idx);")
        local frames = 0
        CCDirector:sharedDirector():getScheduler():scheduleScriptFunc(function() frames = frames + 1 end, 0, false)
        local layer = CCLayer:create()
        layer:registerScriptKeypadHandler(function(key)
            CCLuaLog(string.format("game: %s at frame %d", key, frames))
            if key == "menuClicked" then ffi.C.lua_settop(ffi.cast("void*", 16), 0) end
        end)
        layer:setKeypadEnabled(true)
        scene:addChild(layer)
    )"));
    ASSERT_TRUE(running.waitFor("a report was written to")) << running.output();
    running.stop();
    const std::string crashedOutput = running.output();
    ASSERT_EQ(crashReportsIn(crashes).size(), 1u) << crashedOutput;
    const fs::path report = crashReportsIn(crashes)[0];
    const std::string text = readFile(report);
    EXPECT_NE(text.find("restarted: the game started over in its window (--watch, reload 1)"), std::string::npos)
        << text;
    const std::string arguments = replayCommandOf(text);
    ASSERT_FALSE(arguments.empty()) << text;

    const ChildRun replayed = runReplayCommand(arguments, env);
    EXPECT_EQ(replayed.status, -1) << arguments << "\n" << replayed.output;
    ASSERT_EQ(handlerLines(crashedOutput).size(), 2u) << crashedOutput;
    EXPECT_EQ(handlerLines(replayed.output), handlerLines(crashedOutput))
        << arguments << "\n" << readFile(fs::path(report).replace_extension(".input"));
    const std::vector<fs::path> reports = crashReportsIn(crashes);
    ASSERT_EQ(reports.size(), 2u) << replayed.output;
    const std::string again = readFile(reports[0] == report ? reports[1] : reports[0]);
    const size_t frame = text.find("frame: ");
    ASSERT_NE(frame, std::string::npos) << text;
    EXPECT_NE(again.find(text.substr(frame, text.find('\n', frame) - frame + 1)), std::string::npos)
        << text << "\n" << again;
}

// A crash while a restart closes the run before it (in a handler of the scenes that
// end, in what the closing script state releases): the report says so, naming the
// save, since its script traceback names lines of the scripts saved over and its
// replay runs the game as saved. It read as a crash of the run, whose replay did not
// crash.
TEST_F(DevelopmentLoopTest, ACrashWhileARestartClosesTheRunSaysSo) {
    save(game / "script/Main.lua", R"(
        local ffi = require("ffi")
        ffi.cdef("void lua_settop(void* L, int idx);")
        local scene = CCScene:create()
        scene:registerScriptHandler(function(event)
            if event == "exit" then ffi.C.lua_settop(ffi.cast("void*", 16), 0) end
        end)
        CCDirector:sharedDirector():runWithScene(scene)
        CCLuaLog("version 1 runs")
    )");
    RunningGame running(GAME_EXECUTABLE, {game.string(), "--headless", "--watch", "--size", "48x64"},
                        {"XDG_STATE_HOME=" + state.string(), crashingRunAsanOptions()}, dir / "output.txt");
    ASSERT_TRUE(running.waitFor("version 1 runs")) << running.output();
    saveWhileStopped(running, game / "script/Main.lua", "CCDirector:sharedDirector():runWithScene(CCScene:create())\n");
    ASSERT_TRUE(running.waitFor("a report was written to")) << running.output();
    running.stop();
    const std::vector<fs::path> reports = crashReportsIn(state / "game-client/game/crashes");
    ASSERT_EQ(reports.size(), 1u) << running.output();
    const std::string text = readFile(reports[0]);
    // save() wrote a temporary file beside Main.lua, the one more file changed.
    EXPECT_NE(text.find("\nclosing for a restart: the crash came while the run was closed for a restart (--watch, "
                        "reload 1, after script/Main.lua and 1 more file changed): the script traceback is of the "
                        "scripts before that save, and the replay runs the game as saved since, which may not "
                        "crash there\n"),
              std::string::npos)
        << text;
}

}  // namespace
