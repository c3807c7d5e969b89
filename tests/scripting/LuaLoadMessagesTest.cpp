// LuaLoadMessagesTest.cpp: files a script asks for that cannot be loaded are
// named in the log, once each and with the reason, while the calls keep their
// results. The script reads the log through captureLog(f): f's log lines and
// its first result.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "nodes/CCNode.h"
#include "support/LuaSceneFixture.h"

namespace {

// On a running director: batch nodes and labels need a GL context.
class LuaLoadMessages : public LuaSceneTest {
protected:
    void SetUp() override {
        LuaSceneTest::SetUp();
        if (HasFatalFailure()) return;
        // Outside CTest too: without a sound card the default backend opens nothing.
        setenv("ALSOFT_DRIVERS", "null", 0);
        lua_register(L, "captureLog", captureLuaLog);
        ASSERT_EQ(loadSteps("load_messages_test.lua"), "");
    }

    void TearDown() override {
        EXPECT_EQ(run("steps.cleanup() captureLog = nil"), "");
        LuaSceneTest::TearDown();
    }

};

}  // namespace

TEST_F(LuaLoadMessages, MissingAndBrokenImages) { EXPECT_EQ(step("image"), ""); }

TEST_F(LuaLoadMessages, BatchNodeOfAMissingImage) { EXPECT_EQ(step("batch"), ""); }

TEST_F(LuaLoadMessages, LabelAtlasOfAMissingMapOrDescription) { EXPECT_EQ(step("label"), ""); }

TEST_F(LuaLoadMessages, MissingAndBrokenSounds) { EXPECT_EQ(step("sound"), ""); }

TEST_F(LuaLoadMessages, LoadersCalledFromAScriptNameItsPlace) { EXPECT_EQ(step("loaders"), ""); }

// A call a script makes with a null object logs where the script made it; the
// same call from native code, with no script running, or from another thread
// while a script runs (which must not read the scripts' state), logs no place.
TEST_F(LuaLoadMessages, NullObjectCallsSayWhereTheScriptIs) {
    EXPECT_EQ(step("nullObjects"), "");
    CCNode* node = CCNode::create();
    testing::internal::CaptureStdout();
    node->addChild(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Engine: CCNode::addChild: the child is null\n");

    lua_register(L, "addNothingFromAnotherThread", [](lua_State*) -> int {
        std::thread([] { CCNode::create()->addChild(nullptr); }).join();
        return 0;
    });
    testing::internal::CaptureStdout();
    EXPECT_EQ(run("addNothingFromAnotherThread()"), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Engine: CCNode::addChild: the child is null\n");
}
