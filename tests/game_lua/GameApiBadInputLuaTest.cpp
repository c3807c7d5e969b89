// GameApiBadInputLuaTest.cpp: the counting-number and progress actions, the
// frame animations' create, the utility API and the channel account commands
// as a hot-updated script may misuse them, in the real host over a running
// director.
#include <gtest/gtest.h>

#include <string>

#include "script/GameScriptRegistry.h"
#define LUA_TEST_SCRIPTS_DIR GAME_LUA_SCRIPTS_DIR
#include "ScriptTestHost.h"
#include "support/LuaSceneFixture.h"

namespace {

class GameApiBadInput : public LuaSceneTest {
protected:
    static void SetUpTestSuite() {
        LuaSceneTest::SetUpTestSuite();
        openGameClassesOnce();
    }

    void SetUp() override {
        LuaSceneTest::SetUp();
        if (HasFatalFailure()) return;
        lua_register(L, "advance", advance);
        // A running scene with a layer whose action manager runs the actions.
        ASSERT_EQ(run(R"(
            local scene = CCScene:create()
            layer = CCLayer:create()
            scene:addChild(layer)
            CCDirector:sharedDirector():runWithScene(scene)
        )"),
                  "");
        frame();
    }

    void TearDown() override {
        run("layer = nil advance = nil");
        frame();
        LuaSceneTest::TearDown();
    }

private:
    // One scheduler step of the given seconds: the action manager among them.
    static int advance(lua_State* L) {
        CCDirector::sharedDirector()->getScheduler()->update(static_cast<float>(luaL_checknumber(L, 1)));
        return 0;
    }
};

// A duration that is not a finite number of seconds >= 0 is taken as none, as
// the engine's own actions take it: the action shows its last value at its
// first step and what follows it in a sequence runs.
TEST_F(GameApiBadInput, ActionsWithoutAFiniteDurationEndAtOnce) {
    EXPECT_EQ(run(R"(
        for _, d in ipairs({0 / 0, math.huge, -math.huge, -1, 1e300}) do
            local label = UILabel:create()
            local timer = CCProgressTimer:create(CCSprite:create())
            local count = NumberTo:create(d, 3, 7)
            count:setTarget(kNtoUILabel, label)
            local fill = ProgressTo:create(d, 10, 60)
            fill:setTarget(kPtoCCProgressTimer, timer)
            local ended = 0
            local function followed(action)
                return CCSequence:createWithTwoActions(action, CCCallFunc:create(function() ended = ended + 1 end))
            end
            layer:runAction(followed(count))
            layer:runAction(followed(fill))
            layer:runAction(count:copy():autorelease())
            advance(0)
            advance(0.1)
            advance(0.1)
            local what = tostring(d) .. ": "
            assert(ended == 2, what .. ended .. " of 2 sequences went on")
            assert(label:getStringValue() == "7", what .. "the label shows " .. label:getStringValue())
            assert(timer:getPercentage() == 60, what .. "the timer is at " .. timer:getPercentage())
            assert(layer:numberOfRunningActions() == 0, what .. layer:numberOfRunningActions() .. " actions run on")
        end
    )"),
              "");
}

// A create skipped for a nil name or parent gives nil, one value as for a file
// that cannot play, so that it can be passed on as an argument.
TEST_F(GameApiBadInput, ASkippedAnimationCreateStillGivesNil) {
    EXPECT_EQ(run(R"(
        for _, args in ipairs({{nil, layer}, {"walk.anim", nil}, {nil, nil}, {"missing.anim", layer}}) do
            local what = tostring(args[1]) .. ", " .. tostring(args[2])
            assert(select("#", Animation:create(args[1], args[2])) == 1, what .. ": no value")
            local list = {}
            table.insert(list, Animation:create(args[1], args[2]))
            assert(#list == 0, what)
        end
    )"),
              "");
}

}  // namespace
