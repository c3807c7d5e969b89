// ScriptTestHost.cpp: the `test` table of the Lua test scripts.
#include "ScriptTestHost.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "GameServerPeer.h"
#include "HttpTestServer.h"
#include "CCLuaEngine.h"
#include "director/CCDirector.h"
#include "scheduler/CCScheduler.h"
#include "script/GameScriptRegistry.h"

namespace {

// Borrowed pointers, never freed here: the fixture that owns both servers sets them in SetUp and
// nulls them in TearDown, before its members are destroyed.
GameServerPeer* s_peer = nullptr;
HttpTestServer* s_http = nullptr;

// An absent or nil argument takes the fallback; zero, negative and NaN values fail the ms > 0 test
// and become 0, and fractions are cut off, so 2.9 waits 2 ms.
std::chrono::milliseconds millisArgument(lua_State* L, int index, double fallback) {
    const double ms = luaL_optnumber(L, index, fallback);
    return std::chrono::milliseconds(ms > 0 ? static_cast<long long>(ms) : 0);
}

GameServerPeer& peer(lua_State* L) {
    // luaL_error does not return, so the dereference below is reached only with a peer set.
    if (s_peer == nullptr) luaL_error(L, "no game-server peer in this test");
    return *s_peer;
}

int hostSleep(lua_State* L) {
    std::this_thread::sleep_for(millisArgument(L, 1, 0));
    return 0;
}

// The steady clock's starting point is arbitrary, so only the difference between two readings
// means anything to a script.
int hostClock(lua_State* L) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    lua_pushnumber(L, static_cast<lua_Number>(
                          std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
    return 1;
}

int hostPeerAccept(lua_State* L) {
    lua_pushboolean(L, peer(L).accept(millisArgument(L, 1, GameServerPeer::kPatience.count())));
    return 1;
}

int hostPeerRead(lua_State* L) {
    const std::string frame = peer(L).readFrame(millisArgument(L, 1, GameServerPeer::kPatience.count()));
    if (frame.empty()) {
        lua_pushnil(L);
    } else {
        // Pushed with its length, so zero bytes inside a frame reach the script intact.
        lua_pushlstring(L, frame.data(), frame.size());
    }
    return 1;
}

int hostPeerSend(lua_State* L) {
    size_t length = 0;
    const char* bytes = luaL_checklstring(L, 1, &length);
    lua_pushboolean(L, peer(L).sendBytes(std::string(bytes, length)));
    return 1;
}

int hostPeerClose(lua_State* L) {
    // A missing argument reads as false, so a script has to pass a true value to abort.
    peer(L).closeClient(lua_toboolean(L, 1) != 0);
    return 0;
}

// The scheduler's part of a frame, as the display link runs it: no view is
// needed to step what the scripts scheduled.
int hostFrame(lua_State* L) {
    CCDirector::sharedDirector()->getScheduler()->update(static_cast<float>(luaL_optnumber(L, 1, 1.0 / 60)));
    return 0;
}

int hostHttpRanges(lua_State* L) {
    if (s_http == nullptr) luaL_error(L, "no HTTP server in this test");
    const std::vector<std::string> ranges = s_http->ranges();
    lua_createtable(L, static_cast<int>(ranges.size()), 0);
    for (size_t i = 0; i < ranges.size(); ++i) {
        lua_pushlstring(L, ranges[i].data(), ranges[i].size());
        // Lua arrays start at 1, so ranges[0] lands at index 1; the call pops the string and
        // leaves the table on top for the next round.
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

}  // namespace

void registerScriptTestHost(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"sleep", hostSleep},           {"clock", hostClock},
        {"peerAccept", hostPeerAccept}, {"peerRead", hostPeerRead},
        {"peerSend", hostPeerSend},     {"peerClose", hostPeerClose},
        {"httpRanges", hostHttpRanges}, {"frame", hostFrame},
        {nullptr, nullptr},
    };
    luaL_register(L, "test", functions);
    // luaL_register leaves the table on the stack; popping it keeps the stack balanced for the
    // caller.
    lua_pop(L, 1);
}

void setScriptTestServers(GameServerPeer* peer, HttpTestServer* http) {
    s_peer = peer;
    s_http = http;
}

void openGameClassesOnce() {
    lua_State* L = CCLuaEngine::defaultEngine()->getLuaStack()->getLuaState();
    // The global NumberTo serves as the probe: if it is already a table, the classes are not
    // opened a second time.
    lua_getglobal(L, "NumberTo");
    const bool registered = lua_istable(L, -1);
    lua_pop(L, 1);
    if (!registered) tolua_Game_open(L);
}
