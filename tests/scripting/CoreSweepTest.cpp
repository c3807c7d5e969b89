// CoreSweepTest.cpp: the core class tables swept with hostile arguments, and
// handlers that undo what called them while it runs, from a script
// (tests/scripts/core_sweep.lua) under a running director stepped a sixtieth
// of a second a frame. Errors the engine raises are expected and must name
// the function; what fails is a crash or a report of the address or
// undefined-behaviour checkers.
#include <string>

#include "platform/CCTime.h"
#include "SampleScriptFixture.h"

namespace {

class CoreSweep : public SampleScriptTest {
protected:
    CoreSweep() : SampleScriptTest("core_sweep.lua", "core-sweep") { CCTime::setSteppedClock(true); }
    ~CoreSweep() override { CCTime::setSteppedClock(false); }

    void beforeSteps() override {
        SampleScriptTest::beforeSteps();
        // Handlers of the sweep that fail do so every frame: heard, not logged.
        run("__G__TRACKBACK__ = function() end");
    }
    void afterSteps() override {
        run("__G__TRACKBACK__ = nil");
        SampleScriptTest::afterSteps();
    }

    void tick(int count) {
        for (int i = 0; i < count; ++i) {
            CCTime::stepClock(1.0 / 60);
            frame();
        }
    }
};

TEST_F(CoreSweep, EveryFunctionWorksOrNamesItselfInItsError) {
    for (const char* seed : {"4242 40", "77 40"}) {
        SCOPED_TRACE(seed);
        EXPECT_EQ(step("sweep", seed), "");
        tick(3);
    }
    EXPECT_EQ(run("assert(CCDirector:sharedDirector():getRunningScene() ~= nil)"), "");
}

// Each way a handler is called, with each thing it may do to what called it.
TEST_F(CoreSweep, HandlersThatUndoWhatCalledThem) {
    const char* const triggers[] = {"entry", "update", "action", "forever", "exit", "tap", "observer", "timer"};
    const char* const ops[] = {"remove", "removeKeep", "release", "releaseFirst", "parentAll", "parentGoes",
                               "replace", "cleanup", "stopAll", "unschedule", "reparent"};
    for (const char* trigger : triggers) {
        for (const char* op : ops) {
            const std::string which = std::string(trigger) + " " + op;
            SCOPED_TRACE(which);
            ASSERT_EQ(step("undo", which), "");
            tick(4);
            EXPECT_EQ(step("settle"), "");
            tick(1);
        }
    }
}

}  // namespace
