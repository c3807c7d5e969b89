// ScriptCallBench.cpp: the cost of a generated wrapper called from Lua (an
// inherited setter and a getter on a sprite-like node) against a plain Lua C
// function doing the same work.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "BenchSprite.h"
#include "CCLuaEngine.h"
#include "LuaBindingSupport.h"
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

const char kWrapperSet[] = "local s = sprite for i = 1, 1000000 do s:setPosition(i, i) end";
const char kPlainSet[] = "local s, f = sprite, plainSetPosition for i = 1, 1000000 do f(s, i, i) end";
const char kWrapperGet[] = "local s, x = sprite, 0 for i = 1, 1000000 do x = x + s:getPositionX() end";
// The wrapper taken from the class once: the call without the member lookup.
const char kHeldSet[] = "local s, f = sprite, sprite.setPosition for i = 1, 1000000 do f(s, i, i) end";
const char kPlainGet[] = "local s, f, x = sprite, plainGetPositionX, 0 for i = 1, 1000000 do x = x + f(s) end";

void BM_WrapperSetPosition(benchmark::State& st) { runLoop(st, kWrapperSet); }
void BM_PlainSetPosition(benchmark::State& st) { runLoop(st, kPlainSet); }
void BM_WrapperGetPositionX(benchmark::State& st) { runLoop(st, kWrapperGet); }
void BM_PlainGetPositionX(benchmark::State& st) { runLoop(st, kPlainGet); }

// Milliseconds for one run of a loop of a million calls.
double timeLoop(const char* loop) {
    lua_State* L = state();
    luaL_loadstring(L, loop);
    const auto start = std::chrono::steady_clock::now();
    if (lua_pcall(L, 0, 0, 0) != 0) {
        std::printf("%s\n", lua_tostring(L, -1));
        lua_pop(L, 1);
        return 0;
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The wrapper against the plain function, run in turns so that a busy machine
// slows both alike; JIT on and off.
void printRatios() {
    lua_State* L = state();
    std::printf("\nCall cost, ns per call, medians of runs taken in turns; ratio = wrapper / plain\n");
    std::printf("%-14s %-4s %9s %9s %7s\n", "call", "JIT", "wrapper", "plain", "ratio");
    const struct {
        const char* name;
        const char* wrapper;
        const char* plain;
    } pairs[] = {{"setPosition", kWrapperSet, kPlainSet},
                 {"getPositionX", kWrapperGet, kPlainGet},
                 {"held setter", kHeldSet, kPlainSet}};
    for (int jit = 1; jit >= 0; --jit) {
        luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_FLUSH);
        luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | (jit != 0 ? LUAJIT_MODE_ON : LUAJIT_MODE_OFF));
        toluafix_sync_lookup(L);
        for (const auto& pair : pairs) {
            std::vector<double> wrapper;
            std::vector<double> plain;
            for (int round = 0; round < 9; ++round) {
                wrapper.push_back(timeLoop(pair.wrapper));
                plain.push_back(timeLoop(pair.plain));
            }
            const double w = median(wrapper);
            const double p = median(plain);
            std::printf("%-14s %-4s %9.1f %9.1f %7.2f\n", pair.name, jit != 0 ? "on" : "off", w, p,
                        p > 0 ? w / p : 0.0);
        }
    }
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_ON);
    toluafix_sync_lookup(L);
}

}  // namespace

BENCHMARK(BM_WrapperSetPosition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSetPosition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapperGetPositionX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainGetPositionX)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    return 0;
}
