// SceneFuzzTest.cpp: a seeded run of random scene-graph operations from a
// script (tests/scripts/scene_fuzz.lua) under a running director: nodes of
// every kind, actions, handlers that do operations of their own, timers,
// scene changes, retains and releases, extreme values, purged caches, frames,
// fingers on the view by the window's path. Errors the engine raises are
// expected; what fails is a crash or a report of the address or
// undefined-behaviour checkers. The same seed gives the same operations
// everywhere, and the same frame times: the game clock is stepped a sixtieth
// of a second a frame, so a run does not depend on the machine's load.
// SCENE_FUZZ_SEEDS (a count of seeds from SCENE_FUZZ_FIRST, 1 by default) and
// SCENE_FUZZ_STEPS run longer; SCENE_FUZZ_TRACE=1 names each operation on
// standard error, for reducing what a run found.
#include <cstdlib>
#include <string>

#include "platform/CCFileUtils.h"
#include "platform/CCTime.h"
#include "SampleScriptFixture.h"

namespace {

int touch(lua_State* L);

class SceneFuzz : public SampleScriptTest {
protected:
    SceneFuzz() : SampleScriptTest("scene_fuzz.lua", "scene-fuzz") { CCTime::setSteppedClock(true); }
    ~SceneFuzz() override { CCTime::setSteppedClock(false); }

    void beforeSteps() override {
        SampleScriptTest::beforeSteps();
        lua_register(L, "touch", touch);
    }
    void afterSteps() override {
        run("touch = nil");
        SampleScriptTest::afterSteps();
    }

    void tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            CCTime::stepClock(1.0 / 60);
            frame();
        }
    }

    // Runs `count` operations from `seed`, with the frames and long scheduler
    // steps the script asks for between them.
    void fuzz(int seed, int count) {
        const char* trace = std::getenv("SCENE_FUZZ_TRACE");
        ASSERT_EQ(step("start", std::to_string(seed) + " " + std::to_string(count) +
                                    (trace != nullptr && *trace != '\0' ? " trace" : "")),
                  "");
        for (;;) {
            ASSERT_EQ(step("batch"), "");
            lua_getglobal(L, "want");
            const int want = lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) : 0;
            lua_pop(L, 1);
            if (want == 0) break;
            tick(want);
            // A long step: actions and transitions run to their end.
            for (int i = 0; i < -want; ++i) director->getScheduler()->update(0.5f);
        }
        run("want = nil done = nil");
    }
};

// touch(phase, id, x, y): a finger on the view as the window reports it, in
// the view's pixels; phase 1 down, 2 moved, 3 up, anything else cancelled.
int touch(lua_State* L) {
    const int phase = static_cast<int>(luaL_checkinteger(L, 1));
    int id = static_cast<int>(luaL_checkinteger(L, 2));
    float x = static_cast<float>(luaL_checknumber(L, 3));
    float y = static_cast<float>(luaL_checknumber(L, 4));
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    if (phase == 1) {
        view->handleTouchesBegin(1, &id, &x, &y);
    } else if (phase == 2) {
        view->handleTouchesMove(1, &id, &x, &y);
    } else if (phase == 3) {
        view->handleTouchesEnd(1, &id, &x, &y);
    } else {
        view->handleTouchesCancel(1, &id, &x, &y);
    }
    return 0;
}

int fromEnvironment(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

// Eight hundred operations for each of three seeds, then the director still
// runs a scene of its own and draws it.
TEST_F(SceneFuzz, RandomOperationsFromScriptsNeverCrash) {
    const int seeds = fromEnvironment("SCENE_FUZZ_SEEDS", 3);
    const int steps = fromEnvironment("SCENE_FUZZ_STEPS", 800);
    const int first = fromEnvironment("SCENE_FUZZ_FIRST", 1);
    for (int seed = first; seed < first + seeds; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        fuzz(seed, steps);
        if (HasFatalFailure()) return;
        tick(2);
    }
    EXPECT_EQ(run("local scene = CCScene:create()\n"
                  "scene:addChild(CCSprite:create('images/hero.png'))\n"
                  "CCDirector:sharedDirector():replaceScene(scene)"),
              "");
    tick(3);
    EXPECT_EQ(run("assert(CCDirector:sharedDirector():getRunningScene() ~= nil)"), "");
}

}  // namespace
