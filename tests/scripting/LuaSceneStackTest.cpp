// LuaSceneStackTest.cpp: scripts whose scene handlers push, pop and replace
// scenes at random from fixed seeds, run by the real host with the compiler on
// and off: every scene and layer the script made is gone once the stage settles
// on a plain scene, and once the director ends.
#include <string>
#include <tuple>

#include "layers_scenes/CCScene.h"
#include "scheduler/CCScheduler.h"
#include "support/LuaSceneFixture.h"

namespace {

class LuaSceneStack : public LuaSceneTest,
                      public testing::WithParamInterface<std::tuple<unsigned, bool, bool>> {
protected:
    static int stackDepth(lua_State* L) {
        lua_pushnumber(L, CCDirector::sharedDirector()->getSceneStackDepth());
        return 1;
    }

    // One frame a twentieth of a second long, whatever the clock says.
    void step20th(int count) {
        for (int i = 0; i < count; ++i) {
            director->getScheduler()->update(0.05f);
            frame();
        }
    }
};

TEST_P(LuaSceneStack, HandlersLeaveNoSceneBehind) {
    const unsigned seed = std::get<0>(GetParam());
    const bool compiled = std::get<1>(GetParam());
    const bool toTheEnd = std::get<2>(GetParam());
    lua_register(L, "stackDepth", stackDepth);
    ASSERT_EQ(loadSteps("scene_stack_test.lua"), "");
    ASSERT_EQ(run("steps.start(" + std::to_string(seed) + ", 30, " + (compiled ? "true" : "false") + ")"), "");
    for (int i = 0; i < 60; ++i) {
        step20th(1);
        if (i % 3 == 0) {
            ASSERT_EQ(step("tick"), "");
        }
    }
    ASSERT_EQ(step("stop"), "");
    if (toTheEnd) {
        director->end();
        frame();
    } else {
        director->popToRootScene();
        step20th(20);
        director->replaceScene(CCScene::create());
        step20th(20);
    }
    EXPECT_EQ(step("gone"), "");
    run("stackDepth = nil");
}

INSTANTIATE_TEST_SUITE_P(Seeds, LuaSceneStack,
                         testing::Combine(testing::Values(1u, 3u, 8u), testing::Bool(), testing::Bool()));

}  // namespace
