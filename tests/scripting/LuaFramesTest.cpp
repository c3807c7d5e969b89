// LuaFramesTest.cpp: sprite sheets, frame animations and the animate action
// driven from a script. The test writes a sheet (an image and its property
// list) and an animation file into a temporary folder on the search paths;
// the script loads them, makes sprites by frame name and plays animations.
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/CCImage.h"
#include "sprite_nodes/CCAnimationCache.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/LuaSceneFixture.h"

namespace {

std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<plist version=\"1.0\"><dict>" +
           body + "</dict></plist>\n";
}

std::string key(const std::string& k) { return "<key>" + k + "</key>"; }
std::string str(const std::string& k, const std::string& v) { return key(k) + "<string>" + v + "</string>"; }
std::string dict(const std::string& k, const std::string& body) { return key(k) + "<dict>" + body + "</dict>"; }

// Sheet "chars.plist" on the 64x16 image "chars.png": frames a, b, c and d,
// each 8x8, side by side; "walk" plays a, b, c at 0.1 s each, once.
const char* const kFiles[] = {"chars.png", "chars.plist", "anims.plist"};

}  // namespace

class LuaFramesTest : public LuaStepScriptTest {
protected:
    LuaFramesTest() : LuaStepScriptTest("frames_test.lua") {}

    void beforeSteps() override {
        char tmpl[] = "/tmp/lua-frames-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        writeFiles();
        CCFileUtils* files = CCFileUtils::sharedFileUtils();
        m_savedPaths = files->getSearchPaths();
        files->addSearchPath(m_dir.c_str());
    }

    void afterSteps() override {
        CCAnimationCache::purgeSharedAnimationCache();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCFileUtils::sharedFileUtils()->setSearchPaths(m_savedPaths);
        for (const char* name : kFiles) unlink((m_dir + "/" + name).c_str());
        rmdir(m_dir.c_str());
    }

    void writeText(const std::string& name, const std::string& text) {
        std::ofstream(m_dir + "/" + name, std::ios::binary) << text;
    }

    void writeFiles() {
        std::vector<unsigned char> pixels(64 * 16 * 4, 255);
        CCImage image;
        ASSERT_TRUE(image.initWithImageData(pixels.data(), static_cast<int>(pixels.size()), CCImage::kFmtRawData, 64, 16, 8));
        ASSERT_TRUE(image.saveToFile((m_dir + "/chars.png").c_str(), false));
        std::string frames;
        const char* names[] = {"a", "b", "c", "d"};
        for (int i = 0; i < 4; ++i) {
            frames += dict(names[i], str("frame", "{{" + std::to_string(i * 8) + ",0},{8,8}}") +
                                         str("offset", "{0,0}") + str("sourceSize", "{8,8}"));
        }
        writeText("chars.plist", plist(dict("frames", frames) +
                                       dict("metadata", key("format") + "<integer>2</integer>" +
                                                            str("textureFileName", "chars.png"))));
        std::string walk;
        for (const char* name : {"a", "b", "c"})
            walk += "<dict>" + str("spriteframe", name) + key("delayUnits") + "<real>1</real></dict>";
        writeText("anims.plist",
                  plist(dict("animations", dict("walk", key("frames") + "<array>" + walk + "</array>" +
                                                            key("delayPerUnit") + "<real>0.1</real>")) +
                        dict("properties", key("spritesheets") + "<array><string>chars.plist</string></array>" +
                                               key("format") + "<integer>2</integer>")));
    }

    std::string m_dir;
    std::vector<std::string> m_savedPaths;
};

TEST_F(LuaFramesTest, SheetsLoadAndSpritesComeFromFrameNames) {
    EXPECT_EQ(step("sheet"), "");
    frame();
}

TEST_F(LuaFramesTest, AnimateShowsTheFramesOfACachedAnimation) {
    EXPECT_EQ(step("animate"), "");
    frame();
}

TEST_F(LuaFramesTest, AnimationsAndTheirFramesFromScripts) {
    EXPECT_EQ(step("animations"), "");
    frame();
    EXPECT_EQ(step("animationsAfterFrame"), "");
    frame();
}

TEST_F(LuaFramesTest, BadInputIsRefusedOrHarmless) {
    EXPECT_EQ(step("badInput"), "");
    frame();
}

// Purging a cache while scripts hold it and its contents: the old cache's
// values are cut loose, what sprites show stays alive.
TEST_F(LuaFramesTest, PurgedCachesLeaveScriptsSafe) {
    EXPECT_EQ(step("purge"), "");
    frame();
    EXPECT_EQ(step("purgeAfterFrame"), "");
    frame();
}

TEST_F(LuaFramesTest, AtlasNodesDrawTilesAndRefuseBadSizes) {
    EXPECT_EQ(step("atlasNode"), "");
    frame();
}

TEST_F(LuaFramesTest, CamerasFromScriptsAndNodes) {
    EXPECT_EQ(step("camera"), "");
    frame();
}

TEST_F(LuaFramesTest, EveryFunctionWithHostileArguments) {
    EXPECT_EQ(step("sweep"), "");
    frame(2);
}
