// LuaProgressTest.cpp: progress timers and actions, motion streaks, spline
// paths, the orbit camera and the spline drawers driven from a script.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "support/LuaSceneFixture.h"

class LuaProgressTest : public LuaStepScriptTest {
protected:
    LuaProgressTest() : LuaStepScriptTest("progress_test.lua") {}

    void beforeSteps() override {
        const char* tmp = getenv("TMPDIR");
        std::string tmpl = std::string(tmp ? tmp : "/tmp") + "/lua-progress-XXXXXX";
        std::vector<char> buffer(tmpl.begin(), tmpl.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        m_dir = buffer.data();
        std::vector<unsigned char> pixels(16 * 16 * 4, 255);
        CCImage image;
        ASSERT_TRUE(image.initWithImageData(pixels.data(), static_cast<int>(pixels.size()), CCImage::kFmtRawData,
                                            16, 16, 8));
        ASSERT_TRUE(image.saveToFile((m_dir + "/white.png").c_str(), false));
        CCFileUtils* files = CCFileUtils::sharedFileUtils();
        m_savedPaths = files->getSearchPaths();
        files->addSearchPath(m_dir.c_str());
    }

    void afterSteps() override {
        CCFileUtils::sharedFileUtils()->setSearchPaths(m_savedPaths);
        unlink((m_dir + "/white.png").c_str());
        rmdir(m_dir.c_str());
    }

    std::string m_dir;
    std::vector<std::string> m_savedPaths;
};

TEST_F(LuaProgressTest, TimersFromScripts) {
    EXPECT_EQ(step("timer"), "");
    frame();
}

TEST_F(LuaProgressTest, ProgressActionsAnimateTimersOnly) {
    EXPECT_EQ(step("progressActions"), "");
    frame();
}

TEST_F(LuaProgressTest, StreaksFollowPositions) {
    EXPECT_EQ(step("streak"), "");
    frame(2);
}

TEST_F(LuaProgressTest, PointArrays) {
    EXPECT_EQ(step("points"), "");
    frame();
}

TEST_F(LuaProgressTest, SplineActionsMoveNodesAlongTheCurve) {
    EXPECT_EQ(step("splines"), "");
    frame();
}

TEST_F(LuaProgressTest, OrbitCameraSwingsTheEye) {
    EXPECT_EQ(step("camera"), "");
    frame();
}

TEST_F(LuaProgressTest, SplineDrawers) {
    EXPECT_EQ(step("drawers"), "");
    frame();
}

// Refused where the engine would divide by zero or allocate without bound,
// harmless elsewhere; a point list outlived by its array is an error, not a
// read of freed memory.
TEST_F(LuaProgressTest, BadArgumentsAreRefusedOrHarmless) {
    EXPECT_EQ(step("badInput"), "");
    frame();
    EXPECT_EQ(step("listAfterFrame"), "");
    frame();
}

TEST_F(LuaProgressTest, EveryFunctionWithHostileArguments) {
    EXPECT_EQ(step("sweep"), "");
    frame(2);
}
