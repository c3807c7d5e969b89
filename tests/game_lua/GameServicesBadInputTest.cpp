// GameServicesBadInputTest.cpp: the game's services as a hot-updated script
// may misuse them, in the real host over a running director.
#include <gtest/gtest.h>

#include <string>

#include "base/CCArray.h"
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

// A call the connection or a request ignores for a nil request (a misspelt
// variable, a builder that returned nil) loses a message: it says so on one
// line, with the place in the script that made the call, and nothing else
// changes.
TEST_F(GameServicesBadInput, IgnoredNilRequestsAreLogged) {
    lua_register(L, "captureLog", captureLuaLog);
    EXPECT_EQ(run(R"(
        local req = Request:create()
        req:setPosition(4)
        req:writeInt(5)
        local calls = {
            {function() SocketConnection:send(nil) end,
             "SocketConnection::send: the request is null; nothing is queued"},
            {function() SocketConnection:send() end,
             "SocketConnection::send: the request is null; nothing is queued"},
            {function() req:writeRequest(nil) end,
             "Request::writeRequest: the other request is null; nothing is copied"},
        }
        for _, call in ipairs(calls) do
            local line = debug.getinfo(call[1], "S").linedefined
            local log = captureLog(call[1])
            local want = "Engine: " .. call[2] .. " (called at "
            assert(log:sub(1, #want) == want and log:find(":" .. line .. ")\n", 1, true) and
                   select(2, log:gsub("\n", "")) == 1, "the log of " .. call[2] .. ": " .. log)
        end
        assert(SocketConnection:getAllResponse():count() == 0)
        assert(req:getPosition() == 8, "the request is unchanged")
        req:release()
        captureLog = nil
    )"), "");
    EXPECT_EQ(SocketConnection::getInstance()->getAllRequest()->count(), 0u);
}

}  // namespace
