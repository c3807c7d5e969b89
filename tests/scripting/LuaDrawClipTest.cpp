// LuaDrawClipTest.cpp: draw nodes and clipping nodes driven by a script on a
// running headless stage and checked on screenshots of it, and the input they
// refuse with a log line, drawing nothing.
#include <string>
#include <vector>

#include "layers_scenes/CCScene.h"
#include "platform/CCGL.h"
#include "shaders/ccQuadQueue.h"
#include "support/LuaSceneFixture.h"

class LuaDrawClip : public LuaStepScriptTest {
protected:
    LuaDrawClip() : LuaStepScriptTest("draw_clip_test.lua") {}

    void beforeSteps() override {
        lua_register(L, "screenshot", screenshot);
        lua_register(L, "captureLog", captureLuaLog);
    }

    void afterSteps() override { run("screenshot, captureLog = nil, nil"); }

    // The running scene drawn alone into the cleared 64x96 frame (colour,
    // depth and stencil): its RGBA bytes as one string, rows from the bottom
    // as GL reads them.
    static int screenshot(lua_State* L) {
        const int width = 64;
        const int height = 96;
        glClearColor(0, 0, 0, 0);
        CCDirector::clearFrame();
        if (CCScene* scene = CCDirector::sharedDirector()->getRunningScene()) scene->visit();
        ccQuadQueueFlush();
        glFinish();
        std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        lua_pushlstring(L, reinterpret_cast<const char*>(rgba.data()), rgba.size());
        return 1;
    }
};

TEST_F(LuaDrawClip, ADrawNodeDrawsPolygonsSegmentsAndDots) { EXPECT_EQ(step("shapes"), ""); }

TEST_F(LuaDrawClip, AClippingNodeMasksASpriteInvertedOrNot) { EXPECT_EQ(step("clip"), ""); }

// A node that never had a parent is a stencil wherever it was made: one made
// and kept while another scene ran clips in the next.
TEST_F(LuaDrawClip, AStencilMadeUnderAnotherSceneClipsInTheNext) {
    ASSERT_EQ(step("keptBuild"), "");
    frame();
    EXPECT_EQ(step("keptUse"), "");
}

TEST_F(LuaDrawClip, ALayoutClippingNodeReachesTheClippingAndNodeFunctions) {
    EXPECT_EQ(step("rectClipping"), "");
    frame();
}

TEST_F(LuaDrawClip, WrongInputLogsALineAndDrawsNothing) {
    EXPECT_EQ(step("wrongInput"), "");
    frame();
}

// A stencil's handlers that set another stencil of its clipping node, as it
// enters or leaves: every stencil's enter is paired with one exit.
TEST_F(LuaDrawClip, AStencilsHandlersThatChangeTheStencil) {
    EXPECT_EQ(step("stencilHandlers"), "");
    frame();
}

// A clipping node that only its parent holds, given another stencil while the
// old stencil's exit handler takes the node off its parent: the change went on
// in the freed node.
TEST_F(LuaDrawClip, AStencilsExitHandlerThatLetsGoOfItsNode) {
    ASSERT_EQ(step("stencilLetsGoOfItsNode", "make"), "");
    frame();
    EXPECT_EQ(step("stencilLetsGoOfItsNode", "change"), "");
    frame();
}

TEST_F(LuaDrawClip, EveryFunctionWithHostileArguments) {
    EXPECT_EQ(step("sweep"), "");
    frame(2);
}
