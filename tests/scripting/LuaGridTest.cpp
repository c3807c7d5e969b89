// LuaGridTest.cpp: grid effects, grids and grid transitions driven from a script,
// with sizes, positions and counts no grid can take.
#include "support/LuaSceneFixture.h"

class LuaGridTest : public LuaStepScriptTest {
protected:
    LuaGridTest() : LuaStepScriptTest("grid_test.lua") {}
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
