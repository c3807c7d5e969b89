// AnimationLuaTest.cpp: the scripts' Animation table in the real host, over a
// running director: animation files written by the test are played by the
// action manager, placed and moved, given nodes, and fed hostile arguments.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "animation/AnimationDataManager.h"
#include "animation/AnimationFileBuilder.h"
#include "platform/CCImage.h"
#include "script/GameScriptRegistry.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
// The step scripts live with the other game scripts.
#define LUA_TEST_SCRIPTS_DIR GAME_LUA_SCRIPTS_DIR
#include "ScriptTestHost.h"
#include "support/LuaSceneFixture.h"

using namespace anim_test;

namespace {

// walk.anim: 10 fps, 4 frames; layer 0 shows w.png at (10 i, 0) in frame i,
// layer 1 is hidden until frame 2. still.anim has a frame rate of 0; cut.anim
// is walk.anim cut short, nan.anim has a NaN scale, zero.anim a zero byte in an
// image name and wide.anim claims 200 layers.
AnimationFile walkFile() {
    AnimationFile f;
    f.fps = 10;
    f.resources = {"w.png", "step.wav"};
    f.images = {{"w.png", 0, 0}};
    std::vector<Record> first;
    for (int i = 0; i < 4; ++i) first.push_back(at(0, 10.0f * i, 0));
    f.layers = {first, {hidden(), hidden(), at(0, 5, 5), at(254, 6, 6)}};
    return f;
}

}  // namespace

class AnimationLuaTest : public LuaStepScriptTest {
protected:
    AnimationLuaTest() : LuaStepScriptTest("game/animation_test.lua") {}

    static void SetUpTestSuite() {
        LuaStepScriptTest::SetUpTestSuite();
        openGameClassesOnce();
    }

    void beforeSteps() override {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/lua-anim-XXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        m_dir = pattern;
        std::vector<unsigned char> pixels(8 * 8 * 4, 255);
        CCImage image;
        ASSERT_TRUE(image.initWithImageData(pixels.data(), static_cast<int>(pixels.size()), CCImage::kFmtRawData,
                                            8, 8, 8));
        ASSERT_TRUE(image.saveToFile((m_dir + "/w.png").c_str(), false));
        const AnimationFile walk = walkFile();
        writeAnimation(m_dir + "/walk.anim", walk);
        AnimationFile still = walk;
        still.fps = 0;
        writeAnimation(m_dir + "/still.anim", still);
        std::vector<unsigned char> cut = walk.bytes();
        cut.resize(cut.size() - 3);
        writeBytes(m_dir + "/cut.anim", cut);
        AnimationFile nan = walk;
        nan.layers[0][1].scaleX = std::numeric_limits<float>::quiet_NaN();
        writeAnimation(m_dir + "/nan.anim", nan);
        AnimationFile zero = walk;
        zero.images[0].name = std::string("w.png\0", 6);
        writeAnimation(m_dir + "/zero.anim", zero);
        AnimationFile wide = walk;
        wide.layerCount = 200;
        writeAnimation(m_dir + "/wide.anim", wide);

        CCFileUtils* files = CCFileUtils::sharedFileUtils();
        m_savedPaths = files->getSearchPaths();
        files->addSearchPath(m_dir.c_str());
    }

    void afterSteps() override {
        AnimationDataManager::disposeAnimationDataManager();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCFileUtils::sharedFileUtils()->setSearchPaths(m_savedPaths);
        CCFileUtils::sharedFileUtils()->purgeCachedEntries();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    std::string m_dir;
    std::vector<std::string> m_savedPaths;
};

TEST_F(AnimationLuaTest, TheTableAndItsConstants) { EXPECT_EQ(step("registration"), ""); }

TEST_F(AnimationLuaTest, AnAnimationPlaysThroughTheActionManagerAndLeaves) {
    EXPECT_EQ(step("play"), "");
    frame();
    EXPECT_EQ(step("playAfterFrame"), "");
}

TEST_F(AnimationLuaTest, TheContainerIsPlacedMovedAndTurned) {
    EXPECT_EQ(step("moveAndRotate"), "");
    frame();
}

TEST_F(AnimationLuaTest, NodesInsertedIntoLayersAndAClippedLayer) {
    EXPECT_EQ(step("insert"), "");
    frame();
    EXPECT_EQ(step("insertAfterFrame"), "");
    frame();
}

TEST_F(AnimationLuaTest, WhatCannotPlayGivesNil) {
    EXPECT_EQ(step("refused"), "");
    frame();
}

TEST_F(AnimationLuaTest, ANilSelfSkipsAndAWrongOneRaises) {
    EXPECT_EQ(step("selves"), "");
    frame();
}

TEST_F(AnimationLuaTest, HostileArgumentsAreIgnoredOrHarmless) {
    EXPECT_EQ(step("hostile"), "");
    frame(2);
}

TEST_F(AnimationLuaTest, RepeatsAndADisposedCacheWhilePlaying) {
    EXPECT_EQ(step("repeatAndDispose"), "");
    frame();
    EXPECT_EQ(step("repeatAndDisposeAfterFrame"), "");
    frame();
}
