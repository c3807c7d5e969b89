// LuaActionsTest.cpp: actions made and run by a script on the running director,
// stepped with a fixed delta so that positions and calls are exact.
#include "support/LuaSceneFixture.h"

class LuaActionsTest : public LuaStepScriptTest {
protected:
    LuaActionsTest() : LuaStepScriptTest("actions_test.lua") {}
};

TEST_F(LuaActionsTest, TimelinesRunToTheirEnds) {
    EXPECT_EQ(step("timelines"), "");
    frame();
}

TEST_F(LuaActionsTest, TagsStoppingAndTheActionManager) {
    EXPECT_EQ(step("control"), "");
    frame();
}

TEST_F(LuaActionsTest, CreatorsAndTheValuesTheyKeep) {
    EXPECT_EQ(step("creators"), "");
    frame();
}

TEST_F(LuaActionsTest, BadInputRaisesOrIsMadeHarmless) {
    EXPECT_EQ(step("badInput"), "");
    frame();
}

// An action taken off its node keeps the node's address; once the frame has
// freed the node, the script must not get it back as a target.
TEST_F(LuaActionsTest, ActionsOutliveTheirTargets) {
    ASSERT_EQ(step("orphan"), "");
    frame();
    EXPECT_EQ(step("orphanAfterFrame"), "");
    frame();
}

// The inner action of a targeted action and an action a script starts itself
// run on nodes that the action manager runs nothing on.
TEST_F(LuaActionsTest, LiveTargetsOutsideTheActionManager) {
    EXPECT_EQ(step("liveTargets"), "");
    frame();
}

// Once those nodes are freed, neither their address nor their camera is read.
TEST_F(LuaActionsTest, FreedTargetsOutsideTheActionManager) {
    ASSERT_EQ(step("deadTargets"), "");
    frame();
    EXPECT_EQ(step("deadTargetsAfterFrame"), "");
    frame();
}

TEST_F(LuaActionsTest, EveryActionFunctionWithHostileArguments) {
    EXPECT_EQ(step("sweep"), "");
    frame();
}
