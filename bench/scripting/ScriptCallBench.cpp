// ScriptCallBench.cpp: the cost of generated wrappers called from Lua, on the
// objects real games make, against a plain Lua C function registered in the
// same state that makes the same engine call on the same object.
//
// Objects: a bare sprite; a "hero" whose peer table has the script class as its
// metatable (tolua.setpeer(sprite, setmetatable({}, Hero)), Hero.__index = Hero,
// the engine functions reached through the class tables); a "copied" hero whose
// class fields were assigned onto the object (a peer table made by assignment).
// Calls: setPosition(x, y) (a name with two variants, the last tried first),
// getPositionX(), setPositionX(x) (one variant, a number argument),
// setUserObject(object) (one variant, an object argument), setColor(colour)
// (one variant, a value argument: a copy the script made, and a reference into
// another node), and setPosition held in a local (the wrapper without the member
// lookup). Each loop is timed against its plain twin in turns, with the
// JIT compiler on and off; the figures are reported, never checked.
//
// On a loaded machine times say little: `--counts [loop [on|off]]` runs each
// loop (or the one named, with the compiler on, off or both) once more inside
// countedLoop, which count_calls.py has
// callgrind count in instructions (a dump after each run), and prints the
// runs in their order.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "BenchWindow.h"
#include "CCLuaEngine.h"
#include "LuaBindingSupport.h"
#include "nodes/CCNode.h"
#include "sprite_nodes/CCSprite.h"

namespace {

constexpr int kCalls = 500000;
constexpr int kCountedCalls = 20000;

int plainSetPosition(lua_State* L) {
    CCNode* node = static_cast<CCNode*>(*static_cast<void**>(lua_touserdata(L, 1)));
    node->setPosition(static_cast<float>(lua_tonumber(L, 2)), static_cast<float>(lua_tonumber(L, 3)));
    return 0;
}

int plainSetPositionX(lua_State* L) {
    CCNode* node = static_cast<CCNode*>(*static_cast<void**>(lua_touserdata(L, 1)));
    node->setPositionX(static_cast<float>(lua_tonumber(L, 2)));
    return 0;
}

int plainSetUserObject(lua_State* L) {
    CCNode* node = static_cast<CCNode*>(*static_cast<void**>(lua_touserdata(L, 1)));
    node->setUserObject(static_cast<CCObject*>(*static_cast<void**>(lua_touserdata(L, 2))));
    return 0;
}

int plainSetColor(lua_State* L) {
    CCSprite* sprite = static_cast<CCSprite*>(*static_cast<void**>(lua_touserdata(L, 1)));
    sprite->setColor(*static_cast<const ccColor3B*>(*static_cast<void**>(lua_touserdata(L, 2))));
    return 0;
}

int plainGetPositionX(lua_State* L) {
    CCNode* node = static_cast<CCNode*>(*static_cast<void**>(lua_touserdata(L, 1)));
    lua_pushnumber(L, node->getPositionX());
    return 1;
}

const char kSetup[] = R"(
sprite = CCSprite:create(); sprite:retain()
Hero = {}
Hero.__index = Hero
function Hero:run(dx) self:setPosition(self:getPositionX() + dx, 0) end
hero = CCSprite:create(); hero:retain()
tolua.setpeer(hero, setmetatable({ hp = 10 }, Hero))
copied = CCSprite:create(); copied:retain()
for k, v in pairs(Hero) do if k ~= "__index" then copied[k] = v end end
copied.hp = 10
colour = ccc3(10, 20, 30)
heroColour = CCNodeRGBA.getColor(hero)
)";

lua_State* state() {
    static lua_State* L = [] {
        benchWindow(64, 64);
        lua_State* s = CCLuaEngine::defaultEngine()->getLuaStack()->getLuaState();
        lua_register(s, "plainSetPosition", plainSetPosition);
        lua_register(s, "plainGetPositionX", plainGetPositionX);
        lua_register(s, "plainSetPositionX", plainSetPositionX);
        lua_register(s, "plainSetUserObject", plainSetUserObject);
        lua_register(s, "plainSetColor", plainSetColor);
        if (luaL_dostring(s, kSetup) != 0) std::printf("setup: %s\n", lua_tostring(s, -1));
        return s;
    }();
    return L;
}

// A loop over kCalls calls on the global object `obj`: `call` is the body,
// with s the object, f the plain function and i the counter.
struct Loop {
    const char* name;
    const char* wrapper;
    const char* plain;
};

#define SET_LOOP(obj)                                                                               \
    "local s, x = " obj ", 0 for i = 1, N do s:setPosition(i, i) end",                              \
        "local s, f = " obj ", plainSetPosition for i = 1, N do f(s, i, i) end"
#define GET_LOOP(obj)                                                                               \
    "local s, x = " obj ", 0 for i = 1, N do x = x + s:getPositionX() end",                         \
        "local s, f, x = " obj ", plainGetPositionX, 0 for i = 1, N do x = x + f(s) end"

const Loop kLoops[] = {
    {"set, bare", SET_LOOP("sprite")},
    {"set, peer mt", SET_LOOP("hero")},
    {"set, copied", SET_LOOP("copied")},
    {"get, bare", GET_LOOP("sprite")},
    {"get, peer mt", GET_LOOP("hero")},
    {"get, copied", GET_LOOP("copied")},
    {"set x, bare", "local s = sprite for i = 1, N do s:setPositionX(i) end",
     "local s, f = sprite, plainSetPositionX for i = 1, N do f(s, i) end"},
    {"object, bare", "local s, o = sprite, hero for i = 1, N do s:setUserObject(o) end",
     "local s, o, f = sprite, hero, plainSetUserObject for i = 1, N do f(s, o) end"},
    {"value, copy", "local s, c = sprite, colour for i = 1, N do s:setColor(c) end",
     "local s, c, f = sprite, colour, plainSetColor for i = 1, N do f(s, c) end"},
    {"value, view", "local s, c = sprite, heroColour for i = 1, N do s:setColor(c) end",
     "local s, c, f = sprite, heroColour, plainSetColor for i = 1, N do f(s, c) end"},
    {"held set", "local s, set = hero, CCNode.setPosition for i = 1, N do set(s, i, i) end",
     "local s, f = hero, plainSetPosition for i = 1, N do f(s, i, i) end"},
};

// Loads a loop with N bound to calls and leaves the chunk in the registry.
int loadLoop(lua_State* L, const char* body, int calls = kCalls) {
    char source[512];
    std::snprintf(source, sizeof source, "local N = %d %s", calls, body);
    if (luaL_loadstring(L, source) != 0) {
        std::printf("%s\n", lua_tostring(L, -1));
        lua_pop(L, 1);
        return LUA_NOREF;
    }
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

// Nanoseconds per call of one run of a loaded loop.
double timeLoop(lua_State* L, int chunk) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
    const auto start = std::chrono::steady_clock::now();
    if (lua_pcall(L, 0, 0, 0) != 0) {
        std::printf("%s\n", lua_tostring(L, -1));
        lua_pop(L, 1);
        return 0;
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / kCalls;
}

void runLoop(benchmark::State& st, const char* body) {
    lua_State* L = state();
    const int chunk = loadLoop(L, body);
    for (auto _ : st) benchmark::DoNotOptimize(timeLoop(L, chunk));
    luaL_unref(L, LUA_REGISTRYINDEX, chunk);
    st.SetItemsProcessed(st.iterations() * kCalls);
}

void BM_WrapperSetPosition(benchmark::State& st) { runLoop(st, kLoops[0].wrapper); }
void BM_PlainSetPosition(benchmark::State& st) { runLoop(st, kLoops[0].plain); }
void BM_WrapperHeroSetPosition(benchmark::State& st) { runLoop(st, kLoops[1].wrapper); }
void BM_WrapperGetPositionX(benchmark::State& st) { runLoop(st, kLoops[3].wrapper); }
void BM_PlainGetPositionX(benchmark::State& st) { runLoop(st, kLoops[3].plain); }

void setCompiler(lua_State* L, bool on) {
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_FLUSH);
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | (on ? LUAJIT_MODE_ON : LUAJIT_MODE_OFF));
    toluafix_sync_lookup(L);
}

// Each wrapper loop against its plain twin, run in turns so that a busy
// machine slows both alike; medians of the rounds.
void printRatios() {
    lua_State* L = state();
    std::printf("\nCall cost, ns per call, medians of runs taken in turns; ratio = wrapper / plain\n");
    std::printf("%-14s %-4s %9s %9s %7s\n", "call", "JIT", "wrapper", "plain", "ratio");
    for (int jit = 1; jit >= 0; --jit) {
        setCompiler(L, jit != 0);
        for (const Loop& loop : kLoops) {
            const int wrapperChunk = loadLoop(L, loop.wrapper);
            const int plainChunk = loadLoop(L, loop.plain);
            std::vector<double> wrapper;
            std::vector<double> plain;
            for (int round = 0; round < 7; ++round) {
                wrapper.push_back(timeLoop(L, wrapperChunk));
                plain.push_back(timeLoop(L, plainChunk));
            }
            luaL_unref(L, LUA_REGISTRYINDEX, wrapperChunk);
            luaL_unref(L, LUA_REGISTRYINDEX, plainChunk);
            const double w = median(wrapper);
            const double p = median(plain);
            std::printf("%-14s %-4s %9.1f %9.1f %7.2f\n", loop.name, jit != 0 ? "on" : "off", w, p,
                        p > 0 ? w / p : 0.0);
        }
    }
    setCompiler(L, true);
}

// The run that callgrind counts (count-calls.sh names it): kept out of line
// so that its cost is the loop's alone.
__attribute__((noinline)) void countedLoop(lua_State* L, int chunk) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
    if (lua_pcall(L, 0, 0, 0) != 0) {
        std::printf("%s\n", lua_tostring(L, -1));
        lua_pop(L, 1);
    }
}

// Each loop and its plain twin once untimed (the compiler has its traces
// then), once counted; the order of the counted runs is printed after them.
// only: the name of the one loop to run, or null for all; mode: "on" or
// "off" for the one compiler state to run them in, or null for both.
void runCounts(const char* only, const char* mode) {
    lua_State* L = state();
    std::vector<std::string> order;
    for (int jit = 1; jit >= 0; --jit) {
        if (mode != nullptr && std::strcmp(mode, jit != 0 ? "on" : "off") != 0) continue;
        setCompiler(L, jit != 0);
        for (const Loop& loop : kLoops) {
            if (only != nullptr && std::strcmp(only, loop.name) != 0) continue;
            for (const char* body : {loop.wrapper, loop.plain}) {
                const int chunk = loadLoop(L, body, kCountedCalls);
                timeLoop(L, chunk);
                countedLoop(L, chunk);
                luaL_unref(L, LUA_REGISTRYINDEX, chunk);
            }
            order.push_back(std::string(loop.name) + "\t" + (jit != 0 ? "on" : "off"));
        }
    }
    setCompiler(L, true);
    std::printf("counted calls per run: %d\n", kCountedCalls);
    for (const std::string& run : order) std::printf("run\t%s\n", run.c_str());
}

}  // namespace

BENCHMARK(BM_WrapperSetPosition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSetPosition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapperHeroSetPosition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapperGetPositionX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainGetPositionX)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (argc >= 2 && argc <= 4 && std::strcmp(argv[1], "--counts") == 0) {
        runCounts(argc >= 3 ? argv[2] : nullptr, argc == 4 ? argv[3] : nullptr);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    return 0;
}
