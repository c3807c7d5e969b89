// ScriptCallBench.cpp: the cost of a generated wrapper called from Lua (an
// inherited setter and a getter on a sprite-like node) against a plain Lua C
// function doing the same work.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "BenchSprite.h"
#include "CCLuaEngine.h"
#include "base/CCAutoreleasePool.h"

int tolua_BenchNode_open(lua_State* tolua_S);

namespace {

int plainSetPosition(lua_State* L) {
    CCNode* node = static_cast<CCNode*>(*static_cast<void**>(lua_touserdata(L, 1)));
    node->setPosition(static_cast<float>(lua_tonumber(L, 2)), static_cast<float>(lua_tonumber(L, 3)));
    return 0;
}

int plainGetPositionX(lua_State* L) {
    CCNode* node = static_cast<CCNode*>(*static_cast<void**>(lua_touserdata(L, 1)));
    lua_pushnumber(L, node->getPositionX());
    return 1;
}

lua_State* state() {
    static lua_State* L = [] {
        CCPoolManager::sharedPoolManager()->push();
        lua_State* s = CCLuaEngine::defaultEngine()->getLuaStack()->getLuaState();
        tolua_BenchNode_open(s);
        lua_register(s, "plainSetPosition", plainSetPosition);
        lua_register(s, "plainGetPositionX", plainGetPositionX);
        luaL_dostring(s, "sprite = BenchSprite:create(); sprite:retain()");
        return s;
    }();
    return L;
}

void runLoop(benchmark::State& st, const char* loop) {
    lua_State* L = state();
    luaL_loadstring(L, loop);
    const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : st) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        if (lua_pcall(L, 0, 0, 0) != 0) {
            st.SkipWithError(lua_tostring(L, -1));
            lua_pop(L, 1);
            break;
        }
    }
    luaL_unref(L, LUA_REGISTRYINDEX, chunk);
    st.SetItemsProcessed(st.iterations() * 1000000);
}

void BM_WrapperSetPosition(benchmark::State& st) {
    runLoop(st, "local s = sprite for i = 1, 1000000 do s:setPosition(i, i) end");
}
void BM_PlainSetPosition(benchmark::State& st) {
    runLoop(st, "local s, f = sprite, plainSetPosition for i = 1, 1000000 do f(s, i, i) end");
}
void BM_WrapperGetPositionX(benchmark::State& st) {
    runLoop(st, "local s, x = sprite, 0 for i = 1, 1000000 do x = x + s:getPositionX() end");
}
void BM_PlainGetPositionX(benchmark::State& st) {
    runLoop(st, "local s, f, x = sprite, plainGetPositionX, 0 for i = 1, 1000000 do x = x + f(s) end");
}

}  // namespace

BENCHMARK(BM_WrapperSetPosition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSetPosition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapperGetPositionX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainGetPositionX)->Unit(benchmark::kMillisecond);
