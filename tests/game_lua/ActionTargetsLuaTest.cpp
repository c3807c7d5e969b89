// ActionTargetsLuaTest.cpp: the scripts' NumberTo and ProgressTo tables in the
// real host, run by the action manager of a running director.
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "script/GameScriptRegistry.h"
#include "textures/CCTextureCache.h"
// The step scripts live with the other game scripts.
#define LUA_TEST_SCRIPTS_DIR GAME_LUA_SCRIPTS_DIR
#include "ScriptTestHost.h"
#include "support/LuaSceneFixture.h"

// Runs named steps of one Lua script in the game's script host and expects each to return an empty
// string; any other text is shown by the failing comparison. beforeSteps() writes a 40 x 8 image,
// bar.png, into a new temporary folder and adds that folder to the search paths, and afterSteps()
// undoes this. The names passed to step() must match those in the script.
class ActionTargetsLuaTest : public LuaStepScriptTest {
protected:
    ActionTargetsLuaTest() : LuaStepScriptTest("game/action_targets_test.lua") {}

    static void SetUpTestSuite() {
        LuaStepScriptTest::SetUpTestSuite();
        openGameClassesOnce();
    }

    void beforeSteps() override {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/lua-actions-XXXXXX";
        // mkdtemp replaces the XXXXXX inside the string itself, so it needs the writable buffer;
        // dir is set only once the folder exists.
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        dir = pattern;
        std::vector<unsigned char> rgba(40 * 8 * 4, 200);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = 40;
        image.height = 8;
        image.format = PNG_FORMAT_RGBA;
        ASSERT_NE(png_image_write_to_file(&image, (dir + "/bar.png").c_str(), 0, rgba.data(), 0, nullptr), 0);
        // Saved before the folder is added, so that afterSteps() restores the list without it.
        paths = CCFileUtils::sharedFileUtils()->getSearchPaths();
        CCFileUtils::sharedFileUtils()->addSearchPath(dir.c_str());
    }

    void afterSteps() override {
        CCFileUtils::sharedFileUtils()->setSearchPaths(paths);
        CCFileUtils::sharedFileUtils()->purgeCachedEntries();
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        (void)std::system(("rm -rf '" + dir + "'").c_str());
    }

    std::string dir;
    std::vector<std::string> paths;
};

TEST_F(ActionTargetsLuaTest, TheTablesAndTheirConstants) { EXPECT_EQ(step("registration"), ""); }

TEST_F(ActionTargetsLuaTest, ALabelCountsAndABarFillsThroughTheActionManager) { EXPECT_EQ(step("run"), ""); }

TEST_F(ActionTargetsLuaTest, BadArgumentsAreSkippedOrRefused) { EXPECT_EQ(step("badArguments"), ""); }
