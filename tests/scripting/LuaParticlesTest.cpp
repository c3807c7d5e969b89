// LuaParticlesTest.cpp: particle systems, presets and batch nodes driven from a
// script. The test writes a texture and two particle files into a temporary
// folder on the search paths; the script loads them, runs systems on the stage
// and feeds the bindings hostile arguments.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "layers_scenes/CCScene.h"
#include "particle_nodes/CCParticleBatchNode.h"
#include "platform/CCImage.h"
#include "support/LuaSceneFixture.h"
#include "textures/CCTextureAtlas.h"

// Runs named steps of one Lua script against the particle bindings; a step returns an error text,
// which must be empty. Frames then run so that whatever a step left on the stage is exercised too.
// The setup hook fills the folder in m_dir and records the search paths, and the teardown hook
// undoes both from those two fields. The batch test also inspects the stage from C++, through
// nodes found by tag.
class LuaParticlesTest : public LuaStepScriptTest {
protected:
    LuaParticlesTest() : LuaStepScriptTest("particles_test.lua") {}

    void beforeSteps() override {
        const char* tmp = getenv("TMPDIR");
        // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string;
        // afterwards it holds the real folder name.
        std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/lua-particles-XXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        m_dir = pattern;
        // Four bytes per pixel, all 255: 8 * 8 * 4 = 256 bytes of opaque white, matching the 8 by
        // 8 size and 8 bits per channel passed below.
        std::vector<unsigned char> pixels(8 * 8 * 4, 255);
        CCImage image;
        ASSERT_TRUE(image.initWithImageData(pixels.data(), static_cast<int>(pixels.size()),
                                            CCImage::kFmtRawData, 8, 8, 8));
        ASSERT_TRUE(image.saveToFile((m_dir + "/spark.png").c_str(), false));
        // The texture is named without a folder, so it must match the image saved above in the
        // same directory.
        writeText("sparks.plist", plist("<key>maxParticles</key><integer>30</integer>"
                                        "<key>particleLifespan</key><real>2</real>"
                                        "<key>startParticleSize</key><real>6</real>"
                                        "<key>finishParticleSize</key><real>-1</real>"
                                        "<key>startColorRed</key><real>1</real>"
                                        "<key>startColorAlpha</key><real>1</real>"
                                        "<key>finishColorAlpha</key><real>1</real>"
                                        "<key>duration</key><real>-1</real>"
                                        "<key>speed</key><real>10</real>"
                                        "<key>angle</key><real>90</real>"
                                        "<key>blendFuncSource</key><integer>1</integer>"
                                        "<key>blendFuncDestination</key><integer>771</integer>"
                                        "<key>sourcePositionx</key><real>20</real>"
                                        "<key>sourcePositiony</key><real>30</real>"
                                        "<key>textureFileName</key><string>spark.png</string>"));
        // Cocos2d-x knows emitter types 0 (gravity) and 1 (radius); 2 is neither, which makes this
        // well-formed file invalid as a particle system.
        writeText("bad.plist", plist("<key>maxParticles</key><integer>5</integer>"
                                     "<key>emitterType</key><integer>2</integer>"));
        CCFileUtils* files = CCFileUtils::sharedFileUtils();
        // Copied before the folder is added; taken afterwards, the copy would carry the temporary
        // folder into the restored paths.
        m_savedPaths = files->getSearchPaths();
        files->addSearchPath(m_dir.c_str());
    }

    void afterSteps() override {
        CCFileUtils::sharedFileUtils()->setSearchPaths(m_savedPaths);
        // With an error code, remove_all reports failure there instead of throwing, so a leftover
        // folder does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    // The body is inserted unescaped, so it must already be well-formed key and value elements.
    static std::string plist(const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body +
               "</dict></plist>\n";
    }

    void writeText(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the file is flushed before
        // the caller goes on.
        std::ofstream(m_dir + "/" + name, std::ios::binary) << text;
    }

    // The batch node the script left on the stage under a tag.
    CCParticleBatchNode* stagedBatch(int tag) {
        CCScene* scene = director->getRunningScene();
        // Null covers three cases: no running scene, no child with the tag, or a child of another
        // type. The pointer is borrowed, not retained.
        return scene != nullptr ? dynamic_cast<CCParticleBatchNode*>(scene->getChildByTag(tag)) : nullptr;
    }

    std::string m_dir;
    std::vector<std::string> m_savedPaths;
};

TEST_F(LuaParticlesTest, SystemsFromFilesAndTheirProperties) {
    EXPECT_EQ(step("systems"), "");
    frame();
}

TEST_F(LuaParticlesTest, PresetsRunOnTheStage) {
    EXPECT_EQ(step("presets"), "");
    frame();
}

// Without a capacity a batch holds 500 quads; an explicit one is passed on.
TEST_F(LuaParticlesTest, BatchNodesFromScripts) {
    EXPECT_EQ(step("batch"), "");
    // Tags 7 and 8 must match those the script's step gives its nodes. Both are read before the
    // next frame runs.
    CCParticleBatchNode* byDefault = stagedBatch(7);
    CCParticleBatchNode* explicitCapacity = stagedBatch(8);
    ASSERT_NE(byDefault, nullptr);
    ASSERT_NE(explicitCapacity, nullptr);
    EXPECT_EQ(byDefault->getTextureAtlas()->getCapacity(), 500u);
    EXPECT_EQ(explicitCapacity->getTextureAtlas()->getCapacity(), 40u);
    frame();
}

TEST_F(LuaParticlesTest, BadArgumentsAreRefusedOrHarmless) {
    EXPECT_EQ(step("badInput"), "");
    frame(3);
}

TEST_F(LuaParticlesTest, EveryFunctionWithHostileArguments) {
    // The frames afterwards let objects the sweep left behind run, so trouble that appears only
    // later still falls within this test.
    EXPECT_EQ(step("sweep"), "");
    frame(2);
}
