// GameServicesBadInputTest.cpp: the game's services as a hot-updated script
// may misuse them, in the real host over a running director.
#include <gtest/gtest.h>

#include <string>

#include "network/SocketConnection.h"
#include "script/GameScriptRegistry.h"
#define LUA_TEST_SCRIPTS_DIR GAME_LUA_SCRIPTS_DIR
#include "ScriptTestHost.h"
#include "support/LuaSceneFixture.h"

namespace {

class GameServicesBadInput : public LuaSceneTest {
protected:
    static void SetUpTestSuite() {
        LuaSceneTest::SetUpTestSuite();
        openGameClassesOnce();
    }

    void TearDown() override {
        SocketConnection::getInstance()->dispose();
        LuaSceneTest::TearDown();
    }
};

// The heartbeat request is an engine object like any other: a script may keep
// it in a node, an array or a dictionary, and it must outlive the connection
// there, with the bytes written into it.
TEST_F(GameServicesBadInput, AHeldHeartbeatOutlivesTheConnection) {
    EXPECT_EQ(run(R"(
        local holders = {
            {"a node's user object", function(hb)
                local node = CCNode:create()
                node:setUserObject(hb)
                return node, function() return node:getUserObject() end
            end},
            {"an array", function(hb)
                local array = CCArray:create()
                array:addObject(hb)
                return array, function() return array:objectAtIndex(0) end
            end},
            {"a dictionary", function(hb)
                local dict = CCDictionary:create()
                dict:setObject(hb, "beat")
                return dict, function() return dict:objectForKey("beat") end
            end},
        }
        for _, h in ipairs(holders) do
            local hb = SocketConnection:getHeartBeat()
            hb:setPosition(4)
            hb:writeInt(7)
            local holder, get = h[2](hb)
            holder:retain()
            SocketConnection:dispose()
            local kept = tolua.cast(get(), "Request")
            assert(kept ~= nil and kept:getPosition() == 8, h[1] .. ": the request is lost")
            holder:release()
        end
    )"), "");
}

}  // namespace
