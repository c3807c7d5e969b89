// LuaSceneFixture.h: the Lua host over a running director on a headless 64x96
// surface view, and step scripts: a script of tests/scripts returns a table of
// functions that the test calls between frames.
#ifndef TESTS_SUPPORT_LUASCENEFIXTURE_H
#define TESTS_SUPPORT_LUASCENEFIXTURE_H

#include <stdlib.h>

#include <cstdlib>
#include <string>

#include "director/CCDirector.h"
#include "platform/CCEGLView.h"
#include "platform/EAGLView.h"
#include "scheduler/CCScheduler.h"
#include "support/HeadlessView.h"
#include "support/LuaTestFixture.h"

class LuaSceneTest : public LuaHostTest {
protected:
    void SetUp() override {
        LuaHostTest::SetUp();
        m_view = openHeadlessView(64, 96);
        ASSERT_NE(m_view, nullptr);
        director = CCDirector::sharedDirector();
        director->setOpenGLView(CCEGLView::sharedOpenGLView());
    }

    void TearDown() override {
        stack->executeString("steps = nil");
        // The director's next pass purges it (scenes out, caches purged).
        closeHeadlessView(m_view);
        LuaHostTest::TearDown();
    }

    // One display-link pass: a frame is drawn and the frame's pool drained.
    void frame(int count = 1) {
        for (int i = 0; i < count; ++i) director->mainLoop();
    }

    // Runs the script and keeps the table it returns as the global `steps`.
    std::string loadSteps(const std::string& script) {
        return run("steps = assert(dofile('" + scriptsDir() + "/" + script + "'))");
    }

    // Calls steps[name](arg); "" or the error with its traceback.
    std::string step(const std::string& name, const std::string& arg = "") {
        return run("return steps['" + name + "']('" + arg + "')");
    }

    // Runs a chunk; "" or the error with its traceback.
    std::string run(const std::string& code) { return runLuaChunk(L, code); }

    CCDirector* director = nullptr;
    EAGLView* m_view = nullptr;
};

// One step script for every test of a fixture, stepped with a fixed delta so
// that positions and calls are exact: `advance(dt)` runs one scheduler step of
// dt seconds (the action manager among them); the script's "build" step runs
// before each test and its "teardown" step after it. beforeSteps and
// afterSteps set up and clean up what the script relies on.
class LuaStepScriptTest : public LuaSceneTest {
protected:
    explicit LuaStepScriptTest(const char* script) : m_script(script) {}

    void SetUp() override {
        LuaSceneTest::SetUp();
        if (HasFatalFailure()) return;
        beforeSteps();
        if (HasFatalFailure()) return;
        lua_register(L, "advance", advance);
        ASSERT_EQ(loadSteps(m_script), "");
        ASSERT_EQ(step("build"), "");
        frame();
    }

    void TearDown() override {
        EXPECT_EQ(step("teardown"), "");
        frame();
        run("advance = nil");
        afterSteps();
        LuaSceneTest::TearDown();
    }

    virtual void beforeSteps() {}
    virtual void afterSteps() {}

    // A fresh folder under TMPDIR (prefix, then random letters), which the
    // script sees as the global `dir`; "" after a failure when none is made.
    std::string makeScriptFolder(const char* prefix) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp " << pattern;
            return "";
        }
        lua_pushstring(L, pattern.c_str());
        lua_setglobal(L, "dir");
        return pattern;
    }

private:
    static int advance(lua_State* L) {
        CCDirector::sharedDirector()->getScheduler()->update(static_cast<float>(luaL_checknumber(L, 1)));
        return 0;
    }

    const char* m_script;
};

#endif
