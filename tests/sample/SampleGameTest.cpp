// SampleGameTest.cpp: the bundled sample game (samples/script/Main.lua) end to end.
// The game executable runs it headless and its screenshot shows the scene; the
// application's own start-up runs it here as well, so that touches can be pushed
// through the GL view and the script's state looked at between frames.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppDelegate.h"
#include "SimpleAudioEngine.h"
#include "CCLuaEngine.h"
#include "armature/CCArmature.h"
#include "armature/CCBone.h"
#include "armature/animation/CCArmatureAnimation.h"
#include "armature/display/CCDisplayManager.h"
#include "base/CCArray.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDictionary.h"
#include "director/CCDirector.h"
#include "layers_scenes/CCScene.h"
#include "nodes/CCNode.h"
#include "platform/CCEGLView.h"
#include "platform/CCFileUtils.h"
#include "platform/EAGLView.h"
#include "support/ChildProcess.h"
#include "support/TestPng.h"
#include "support/HeadlessView.h"
#include "support/LuaRun.h"

namespace {

// The sample's tags and colours (samples/script/sample/playfield.lua and the
// images of samples/res/images).
const int kHeroTag = 1;
const int kSheetTag = 2;

struct Rgb {
    int r, g, b;
};
const Rgb kBackground{24, 40, 72};
const Rgb kHeroBody{40, 110, 220};
const Rgb kHeroHead{250, 210, 160};
const Rgb kFrameColours[4] = {{230, 60, 60}, {60, 200, 90}, {70, 110, 240}, {240, 200, 40}};

// 240x400 pixels show the sample's 480-point-wide design at half size: 480x800 points.
const int kWidth = 240;
const float kPointTolerance = 1.0f;
const int kHeight = 400;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;  // top row first

    bool load(const std::string& path) {
        return readTestPng(path, &width, &height, &rgba);
    }

    // x, y in pixels from the top left. The game may draw into a 16-bit colour
    // buffer, so colours are compared with a tolerance.
    testing::AssertionResult near(int x, int y, Rgb want) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return testing::AssertionFailure() << "outside";
        const unsigned char* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        const int tolerance = 12;
        if (std::abs(p[0] - want.r) <= tolerance && std::abs(p[1] - want.g) <= tolerance &&
            std::abs(p[2] - want.b) <= tolerance) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << int(p[0]) << ","
                                           << int(p[1]) << "," << int(p[2]) << ", want " << want.r << ","
                                           << want.g << "," << want.b;
    }
};

std::string tempPath(const std::string& name) {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/" + name + std::to_string(getpid());
}

// Each expected text appears in text, in this order.
testing::AssertionResult inOrder(const std::string& text, const std::vector<std::string>& expected) {
    size_t from = 0;
    for (const std::string& line : expected) {
        const size_t at = text.find(line, from);
        if (at == std::string::npos) {
            return testing::AssertionFailure() << "\"" << line << "\" missing or out of order in:\n" << text;
        }
        from = at + line.size();
    }
    return testing::AssertionSuccess();
}

ChildRun runGame(const std::vector<std::string>& args) { return runCapturingOutput(GAME_EXECUTABLE, args); }

TEST(SampleGameTest, TheGameRunsTheSampleHeadlessAndItsScreenshotShowsTheScene) {
    const std::string shot = tempPath("sample-shot-") + ".png";
    std::remove(shot.c_str());
    const ChildRun run = runGame({"--headless", "--frames", "24", "--size", "240x400", "--screenshot", shot,
                                 "--resources", SAMPLE_RESOURCES_DIR});
    ASSERT_EQ(run.status, 0) << run.output;

    // Every part of the sample ran: nothing was skipped or failed.
    EXPECT_EQ(run.output.find("[LUA ERROR]"), std::string::npos) << run.output;
    // A start prints nothing but what the game says: no debugging lines, no
    // complaint about fonts the game never chose.
    for (const char* noise : {"关闭键盘", "dismissKeyboard", "no font"}) {
        EXPECT_EQ(run.output.find(noise), std::string::npos) << noise << " in:\n" << run.output;
    }
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("sample: ") == std::string::npos) continue;
        EXPECT_EQ(line.find(" skipped: "), std::string::npos) << line;
        EXPECT_EQ(line.find(" failed: "), std::string::npos) << line;
    }
    // The utility API answered, the scheduled function ran, and the node events
    // came children first on entering and parents first on leaving.
    EXPECT_TRUE(inOrder(run.output, {"sample: device: model iphone, channel 1017", "sample: network available: true",
                                     "sample: scene ready: 480x800 points, hero at the centre, 4 frames spinning",
                                     "sample: hero enter", "sample: layer enter",
                                     "sample: the scheduler calls tick every frame", "sample: layer exit",
                                     "sample: hero exit", "sample: layer cleanup", "sample: hero cleanup"}));
    EXPECT_NE(run.output.find("sample: frame animation: 24 frames at 12 fps"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("sample: skeletal animation: 2 movements"), std::string::npos) << run.output;

    Picture picture;
    ASSERT_TRUE(picture.load(shot));
    std::remove(shot.c_str());
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);
    EXPECT_TRUE(picture.near(3, 3, kBackground));
    EXPECT_TRUE(picture.near(236, 396, kBackground));
    EXPECT_TRUE(picture.near(120, 70, kBackground));
    // The hero, three times its size, stands in the middle: body at the centre,
    // head above it.
    EXPECT_TRUE(picture.near(120, 202, kHeroBody));
    EXPECT_TRUE(picture.near(119, 184, kHeroHead));
    // The four frames turn about their centres, which keep their colour.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(picture.near(30 + 60 * i, 320, kFrameColours[i]));
    }
}

// The application's start-up in this process, on a headless 240x400 view, with the
// script's log lines kept in the Lua table `sampleLog`.
class SampleInProcessTest : public testing::Test {
protected:
    void SetUp() override {
        CCPoolManager::sharedPoolManager()->push();
        CCFileUtils::setResourceRoot(SAMPLE_RESOURCES_DIR);
        // The application's start-up chooses the design resolution.
        m_view = openHeadlessView(kWidth, kHeight, false);
        ASSERT_NE(m_view, nullptr);
        // The sample logs through CCLuaLog when the engine offers it; this one
        // keeps the lines for the test. It is in place before Main.lua runs.
        L = CCLuaEngine::defaultEngine()->getLuaStack()->getLuaState();
        ASSERT_EQ(luaL_dostring(L, "sampleLog = {}\n"
                                   "function CCLuaLog(line) sampleLog[#sampleLog + 1] = line end"),
                  0);
    }

    void TearDown() override {
        closeHeadlessView(m_view);
        CCPoolManager::sharedPoolManager()->pop();
        if (L != nullptr) collectLuaGarbage(L);
    }

    // Frames a little apart, so that the scheduler sees time pass.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            CCDirector::sharedDirector()->mainLoop();
        }
    }

    // The lines logged so far, one per line; the list starts again.
    std::string takeLog() {
        luaL_dostring(L, "local s = table.concat(sampleLog, '\\n') sampleLog = {} return s");
        std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_settop(L, 0);
        return text;
    }

    CCNode* layer() {
        CCScene* scene = CCDirector::sharedDirector()->getRunningScene();
        if (scene == nullptr || scene->getChildrenCount() == 0) return nullptr;
        return dynamic_cast<CCNode*>(scene->getChildren()->objectAtIndex(0));
    }

    static void touch(void (CCEGLViewProtocol::*phase)(int, int[], float[], float[]), float x, float y) {
        int id = 0;
        (CCEGLView::sharedOpenGLView()->*phase)(1, &id, &x, &y);
    }

    EAGLView* m_view = nullptr;
    lua_State* L = nullptr;
};

TEST_F(SampleInProcessTest, TouchesReachTheLayersHandlerAndTheHeroFollowsThem) {
    AppDelegate app;
    app.run();
    frames(6);
    EXPECT_TRUE(inOrder(takeLog(), {"sample: scene ready", "sample: hero enter", "sample: layer enter",
                                    "sample: the scheduler calls tick every frame"}));

    CCNode* playfield = layer();
    ASSERT_NE(playfield, nullptr);
    CCNode* hero = playfield->getChildByTag(kHeroTag);
    CCNode* sheet = playfield->getChildByTag(kSheetTag);
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->getChildrenCount(), 4u);
    // The scheduled function turns neighbouring frames opposite ways.
    const float first = static_cast<CCNode*>(sheet->getChildren()->objectAtIndex(0))->getRotation();
    const float second = static_cast<CCNode*>(sheet->getChildren()->objectAtIndex(1))->getRotation();
    EXPECT_GT(first, 0.0f);
    EXPECT_LT(second, 0.0f);
    EXPECT_FLOAT_EQ(hero->getPositionX(), 240.0f);
    EXPECT_FLOAT_EQ(hero->getPositionY(), 400.0f);

    // View pixels, origin top left; the scene has 2 points per pixel, origin bottom left.
    // The director converts through the inverse of its 3D projection, which costs
    // a few tenths of a point in single precision.
    touch(&CCEGLViewProtocol::handleTouchesBegin, 60, 100);
    EXPECT_NEAR(hero->getPositionX(), 120.0f, kPointTolerance);
    EXPECT_NEAR(hero->getPositionY(), 600.0f, kPointTolerance);
    frames(1);
    touch(&CCEGLViewProtocol::handleTouchesMove, 150, 280);
    touch(&CCEGLViewProtocol::handleTouchesMove, 180, 300);
    touch(&CCEGLViewProtocol::handleTouchesEnd, 180, 300);
    EXPECT_NEAR(hero->getPositionX(), 360.0f, kPointTolerance);
    EXPECT_NEAR(hero->getPositionY(), 200.0f, kPointTolerance);
    EXPECT_TRUE(inOrder(takeLog(), {"sample: touch began at (120, 600): the hero goes there",
                                    "sample: touch ended at (360, 200)"}));

    // The next frame draws the hero where the touch ended.
    const std::string shot = tempPath("sample-inprocess-") + ".png";
    m_view->captureNextFrame(shot);
    frames(1);
    ASSERT_TRUE(m_view->lastCaptureDone()) << m_view->lastCaptureError();
    Picture picture;
    ASSERT_TRUE(picture.load(shot));
    std::remove(shot.c_str());
    EXPECT_TRUE(picture.near(180, 302, kHeroBody));
    EXPECT_TRUE(picture.near(120, 202, kBackground));

    // A failing handler is reported with the marker the engine's own errors carry,
    // and where it failed.
    takeLog();
    ASSERT_EQ(luaL_dostring(L, "__G__TRACKBACK__('handler broke')"), 0);
    const std::string report = takeLog();
    EXPECT_EQ(report.rfind("[LUA ERROR] handler broke\nstack traceback:", 0), 0u) << report;

    // Leaving: the layer hears of it before the hero, and stops its tick.
    CCDirector::sharedDirector()->end();
    CCDirector::sharedDirector()->mainLoop();
    EXPECT_TRUE(inOrder(takeLog(), {"sample: layer exit", "sample: hero exit", "sample: layer cleanup",
                                    "sample: hero cleanup"}));
}

// The first armature under node, depth first, or null.
CCArmature* findArmature(CCNode* node) {
    if (auto* armature = dynamic_cast<CCArmature*>(node)) return armature;
    CCArray* children = node->getChildren();
    for (unsigned int i = 0; children != nullptr && i < children->count(); ++i) {
        if (CCArmature* found = findArmature(static_cast<CCNode*>(children->objectAtIndex(i)))) return found;
    }
    return nullptr;
}

// A movement hides the bones it has no track for: the walker's whole figure
// stays shown through every movement the sample plays.
TEST_F(SampleInProcessTest, TheWalkerKeepsEveryBoneShownThroughEachMovement) {
    AppDelegate app;
    app.run();
    frames(2);
    CCArmature* walker = findArmature(CCDirector::sharedDirector()->getRunningScene());
    ASSERT_NE(walker, nullptr) << takeLog();
    for (const char* movement : {"wave", "nod"}) {
        SCOPED_TRACE(movement);
        walker->getAnimation()->play(movement);
        frames(3);
        CCDictElement* element = nullptr;
        CCDICT_FOREACH(walker->getBoneDic(), element) {
            CCBone* bone = static_cast<CCBone*>(element->getObject());
            EXPECT_GE(bone->getDisplayManager()->getCurrentDisplayIndex(), 0) << bone->getName();
        }
    }
    CCDirector::sharedDirector()->end();
    CCDirector::sharedDirector()->mainLoop();
}

// A mono 16-bit WAV file of the seconds of silence.
void writeSilentWav(const std::string& path, double seconds) {
    const std::uint32_t rate = 22050;
    const std::uint32_t bytes = static_cast<std::uint32_t>(rate * seconds) * 2;
    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const auto u16 = [&out](std::uint16_t v) {
        out.put(static_cast<char>(v & 0xFF));
        out.put(static_cast<char>(v >> 8));
    };
    out << "RIFF";
    u32(36 + bytes);
    out << "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out << "data";
    u32(bytes);
    out << std::string(bytes, '\0');
}

// Minimised and restored, the application pauses the music and resumes it; only the
// music that minimising paused: music the game paused itself (a pause menu) stays
// paused when the window comes back.
TEST_F(SampleInProcessTest, TheForegroundResumesOnlyTheMusicTheBackgroundPaused) {
    // The application's calls alone: the director they stop and start needs no game.
    AppDelegate app;
    const std::string path = tempPath("music") + ".wav";
    writeSilentWav(path, 5.0);
    GameAudio::SimpleAudioEngine* audio = GameAudio::SimpleAudioEngine::sharedEngine();
    audio->playBackgroundMusic(path.c_str(), true);
    ASSERT_TRUE(audio->isBackgroundMusicPlaying());

    app.applicationDidEnterBackground();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    app.applicationWillEnterForeground();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying()) << "the music the background paused";

    audio->pauseBackgroundMusic();
    app.applicationDidEnterBackground();
    app.applicationWillEnterForeground();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying()) << "the music the game paused";
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());

    audio->stopBackgroundMusic();
    std::remove(path.c_str());
}

}  // namespace
