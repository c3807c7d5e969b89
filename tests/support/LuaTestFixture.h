// LuaTestFixture.h: the real Lua host (the one script engine of the process,
// installed in the engine), an autorelease pool per test, and a runner for the
// Lua scripts of tests/scripts. A test that uses it defines
// LUA_TEST_SCRIPTS_DIR, the scripts folder it was built with.
#ifndef TESTS_SUPPORT_LUATESTFIXTURE_H
#define TESTS_SUPPORT_LUATESTFIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "CCLuaEngine.h"
#include "base/CCAutoreleasePool.h"
#include "platform/CCFileUtils.h"
#include "script_support/CCScriptSupport.h"
#include "support/LuaRun.h"

// captureLog(f, ...) for scripts: calls f(...) and gives the lines it logged
// (standard output) and its first result; an error of f is raised again.
inline int captureLuaLog(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    testing::internal::CaptureStdout();
    const int status = lua_pcall(L, lua_gettop(L) - 1, 1, 0);
    fflush(stdout);
    const std::string log = testing::internal::GetCapturedStdout();
    if (status != 0) return lua_error(L);
    lua_pushlstring(L, log.data(), log.size());
    lua_insert(L, -2);
    return 2;
}

class LuaHostTest : public ::testing::Test {
protected:
    static std::string scriptsDir() { return testScriptsDir(LUA_TEST_SCRIPTS_DIR); }

    static void SetUpTestSuite() {
        CCLuaEngine* engine = CCLuaEngine::defaultEngine();
        CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        CCFileUtils::sharedFileUtils()->addSearchPath(scriptsDir().c_str());
    }

    void SetUp() override {
        engine = CCLuaEngine::defaultEngine();
        stack = engine->getLuaStack();
        L = stack->getLuaState();
        CCPoolManager::sharedPoolManager()->push();
    }

    void TearDown() override {
        CCPoolManager::sharedPoolManager()->pop();
        collectLuaGarbage(L);
    }

    // Runs a script of tests/scripts with the given string argument; "" on
    // success, else the error with its traceback.
    std::string runScript(const std::string& name, const std::string& arg = "") {
        return runLuaFile(L, scriptsDir() + "/" + name, arg.c_str());
    }

    // Evaluates a chunk and leaves its first result on the stack.
    void eval(const char* code) {
        ASSERT_EQ(luaL_loadstring(L, code), 0) << lua_tostring(L, -1);
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
    }

    CCLuaEngine* engine = nullptr;
    CCLuaStack* stack = nullptr;
    lua_State* L = nullptr;
};

#endif
