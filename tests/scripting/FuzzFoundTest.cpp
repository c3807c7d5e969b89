// FuzzFoundTest.cpp: short sequences of scene-graph operations from scripts
// that once crashed the game, each as the script that shows it.
#include "support/LuaSceneFixture.h"

namespace {

class FuzzFound : public LuaSceneTest {
protected:
    void SetUp() override {
        LuaSceneTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(run("CCDirector:sharedDirector():runWithScene(CCScene:create())"), "");
        frame();
    }
    void TearDown() override {
        run("fuzzed = nil");
        LuaSceneTest::TearDown();
    }
};

// A transition that only its running action keeps, cleaned up by a script:
// stopping the action let the transition go, and the transition went on with
// its own cleanup in freed memory. It is cleaned up and then goes.
TEST_F(FuzzFound, TransitionKeptOnlyByItsActionIsCleanedUp) {
    ASSERT_EQ(run("fuzzed = CCTransitionFade:create(0.1, CCScene:create())\n"
                  "fuzzed:runAction(CCDelayTime:create(10))"),
              "");
    frame();  // the frame's pool lets go of it: only the action keeps it
    EXPECT_EQ(run("fuzzed:cleanup()"), "");
    frame();
    EXPECT_EQ(run("assert(not pcall(fuzzed.getParent, fuzzed), 'the transition is gone')"), "");
}

}  // namespace
