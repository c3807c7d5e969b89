// SoakLuaTest.cpp: a long session driven from scripts, round after round of
// scene changes with a game's usual content. What a round leaves behind
// (heap, the Lua registry and its handler tables, the engine's registries of
// timers, actions, handlers and observers) must be back where it was after
// the first rounds: growth there is what a player who plays for hours runs
// out of memory with.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "CCLuaEngine.h"
#include "actions/CCActionManager.h"
#include "base/CCArray.h"
#include "input/CCKeypadDispatcher.h"
#include "input/CCTouchDispatcher.h"
#include "platform/CCFileUtils.h"
#include "support/CCNotificationCenter.h"
#include "SampleScriptFixture.h"
#include "textures/CCTextureCache.h"

extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

// What is counted between rounds, by name.
using Counts = std::map<std::string, long long>;

// The registry's entries, and those of every table it holds under a name
// (the handler and object tables of the binding layer among them).
void countRegistry(lua_State* L, Counts* counts) {
    long long entries = 0;
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
        ++entries;
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1)) {
            const std::string name = std::string("registry.") + lua_tostring(L, -2);
            long long size = 0;
            lua_pushnil(L);
            while (lua_next(L, -2) != 0) {
                ++size;
                lua_pop(L, 1);
            }
            (*counts)[name] = size;
        }
        lua_pop(L, 1);
    }
    (*counts)["registry"] = entries;
}

std::string describe(const Counts& before, const Counts& after) {
    std::ostringstream out;
    for (const auto& [name, value] : after) {
        auto it = before.find(name);
        const long long was = it == before.end() ? 0 : it->second;
        if (value != was) out << name << ": " << was << " -> " << value << "\n";
    }
    return out.str();
}

class SoakLua : public SampleScriptTest {
protected:
    SoakLua() : SampleScriptTest("soak_test.lua", "soak") {}

    // Rounds of switches, each run until its transition is over and the
    // frame's pool is drained.
    void rounds(int n, const char* what = "switch") {
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(step(what), "");
            for (int f = 0; f < 8; ++f) {
                CCDirector::sharedDirector()->getScheduler()->update(1.0f / 60);
                frame();
            }
        }
        collectLuaGarbage(L);
        frame();
        collectLuaGarbage(L);
    }

    Counts measure() {
        Counts counts;
        countRegistry(L, &counts);
        CCDirector* d = CCDirector::sharedDirector();
        counts["textures"] = CCTextureCache::sharedTextureCache()->count();
        counts["scheduler.updates"] = d->getScheduler()->getUpdateTargetCount();
        CCArray* entries = d->getScheduler()->getScriptHandlerEntries();
        counts["scheduler.script entries"] = entries != nullptr ? entries->count() : 0;
        counts["actions.targets"] = d->getActionManager()->getTargetCount();
        counts["touch.targeted"] = d->getTouchDispatcher()->getTargetedHandlers()->count();
        counts["touch.standard"] = d->getTouchDispatcher()->getStandardHandlers()->count();
        counts["keypad"] = d->getKeypadDispatcher()->getDelegates()->count();
        counts["observers"] = CCNotificationCenter::sharedNotificationCenter()->getObserverCount();
        counts["fds"] = std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
        counts["threads"] = std::distance(std::filesystem::directory_iterator("/proc/self/task"), {});
        if (__sanitizer_get_current_allocated_bytes != nullptr) {
            counts["heap KiB"] = static_cast<long long>(__sanitizer_get_current_allocated_bytes()) / 1024;
        }
        return counts;
    }
};

// Every count but the heap is back exactly; the heap may differ by what the
// allocator keeps for itself, far less than one round's leftovers (a scene of
// sprites, labels and a layout holds several hundred kB).
void expectBaseline(const Counts& base, const Counts& after) {
    Counts exact = after;
    exact.erase("heap KiB");
    Counts exactBase = base;
    exactBase.erase("heap KiB");
    EXPECT_TRUE(exactBase == exact) << describe(base, after);
    if (base.count("heap KiB") != 0) {
        EXPECT_LT(after.at("heap KiB") - base.at("heap KiB"), 256) << describe(base, after);
    }
}

// Thirty scenes of sprites, labels, a layout screen, an armature, particles,
// a tile map, actions with callbacks, scheduled functions, touch and keypad
// handlers and observers, switched by transitions, pushes and pops.
TEST_F(SoakLua, SceneSwitchesComeBackToTheirBaseline) {
    rounds(6);
    const Counts base = measure();
    rounds(30);
    expectBaseline(base, measure());
}

// Every handler a script can give, given twice over to objects that then go:
// the handler replaced and the handler of the object that went are released.
TEST_F(SoakLua, HandlersGivenAgainComeBackToTheirBaseline) {
    rounds(3, "rebind");
    const Counts base = measure();
    rounds(20, "rebind");
    expectBaseline(base, measure());
}

}  // namespace
