// LuaPushLifetimeTest.cpp: an engine object freed by a script's finalizer while
// it is being handed to the script, with the JIT compiler on and off.
#include <string>

#include "support/LuaTestFixture.h"

class LuaPushLifetime : public LuaHostTest, public ::testing::WithParamInterface<const char*> {};

// The finalizer runs inside the push and lets go of the object: the script gets
// a dead value (its calls raise), and nothing reads freed memory.
TEST_P(LuaPushLifetime, AnObjectFreedDuringItsPushArrivesDead) {
    ASSERT_EQ(runLuaChunk(L, "steps = assert(dofile('" + scriptsDir() + "/push_lifetime_test.lua'))"), "");
    ASSERT_EQ(runLuaChunk(L, "steps.make()"), "");
    // What the frame's pool held goes: each object is held by its owner alone.
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
    EXPECT_EQ(runLuaChunk(L, std::string("steps.pushes('") + GetParam() + "')"), "");
    EXPECT_EQ(runLuaChunk(L, "steps.release(); steps = nil"), "");
}

INSTANTIATE_TEST_SUITE_P(Jit, LuaPushLifetime, ::testing::Values("on", "off"));
