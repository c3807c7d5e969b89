// LuaTestFixture.h: the real Lua host (the one script engine of the process,
// installed in the engine), an autorelease pool per test, and a runner for the
// Lua scripts of tests/scripts.
#ifndef TESTS_SCRIPTING_LUATESTFIXTURE_H
#define TESTS_SCRIPTING_LUATESTFIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "CCLuaEngine.h"
#include "base/CCAutoreleasePool.h"
#include "platform/CCFileUtils.h"
#include "script_support/CCScriptSupport.h"

class LuaHostTest : public ::testing::Test {
protected:
    static std::string scriptsDir() {
        const char* dir = std::getenv("TEST_SCRIPTS_DIR");
        return dir != nullptr ? dir : LUA_TEST_SCRIPTS_DIR;
    }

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
        lua_settop(L, 0);
        // A field reference is finalized in one cycle and frees its owner in a
        // later one; everything Lua owns is gone before the leak check.
        for (int i = 0; i < 4; ++i) lua_gc(L, LUA_GCCOLLECT, 0);
    }

    // Runs a script of tests/scripts with the given string argument; "" on
    // success, else the error with its traceback.
    std::string runScript(const std::string& name, const std::string& arg = "") {
        const std::string path = scriptsDir() + "/" + name;
        lua_getglobal(L, "debug");
        lua_getfield(L, -1, "traceback");
        lua_remove(L, -2);
        const int handler = lua_gettop(L);
        if (luaL_loadfile(L, path.c_str()) != 0) {
            std::string message = lua_tostring(L, -1);
            lua_settop(L, handler - 1);
            return message;
        }
        lua_pushstring(L, arg.c_str());
        std::string result;
        if (lua_pcall(L, 1, 1, handler) != 0) result = lua_tostring(L, -1);
        lua_settop(L, handler - 1);
        return result;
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
