// LuaGridTest.cpp: grid effects, grids and grid transitions driven from a script,
// with sizes, positions and counts no grid can take.
#include <string>

#include "effects/CCGrid.h"
#include "nodes/CCNode.h"
#include "support/LuaSceneFixture.h"
#include "tolua_fix.h"

// Runs named steps of a Lua script on a stage, where a step passes when its error text is empty
// and the frames drawn after it let what it started advance. The class adds gridOn, which the last
// test registers so that scripts can ask about a node's grid.
class LuaGridTest : public LuaStepScriptTest {
protected:
    LuaGridTest() : LuaStepScriptTest("grid_test.lua") {}

    static int gridOn(lua_State* L) {
        CCNode* node = static_cast<CCNode*>(tolua_tousertype(L, 1, nullptr));
        // A null node or a node without a grid gives false, not an error.
        CCGridBase* grid = node != nullptr ? node->getGrid() : nullptr;
        lua_pushboolean(L, grid != nullptr && grid->isActive());
        return 1;
    }
};

TEST_F(LuaGridTest, EffectsGridsAndWrappers) {
    EXPECT_EQ(step("effects"), "");
    frame(2);
}

TEST_F(LuaGridTest, BadArgumentsGiveNilOrAnError) {
    EXPECT_EQ(step("badInput"), "");
    frame(2);
}

TEST_F(LuaGridTest, GridTransitionsHandOver) {
    EXPECT_EQ(step("transitions"), "");
    frame(3);
}

TEST_F(LuaGridTest, ATileTransitionWhoseSceneTheScriptStoppedLeavesNoGridOnIt) {
    lua_register(L, "gridOn", gridOn);
    // The script gets both numbers as one text, from "1 1" to "6 3", 18 cases in all.
    for (int kind = 1; kind <= 6; ++kind) {
        for (int way = 1; way <= 3; ++way) {
            const std::string which = std::to_string(kind) + " " + std::to_string(way);
            SCOPED_TRACE(which);
            ASSERT_EQ(step("pushTile", which), "");
            frame();  // the transition enters
            ASSERT_EQ(step("stopTile"), "");
            frame();  // the hand-over
            ASSERT_EQ(step("popTile"), "");
            frame();
            ASSERT_EQ(step("checkTile"), "");
        }
    }
}
