// LuaRun.h: running Lua code from a test so that a failure shows where it
// happened: under debug.traceback, with "" for success and the error otherwise.
#ifndef TESTS_SUPPORT_LUARUN_H
#define TESTS_SUPPORT_LUARUN_H

#include <lua.hpp>

#include <cstdlib>
#include <string>

// The scripts of tests/scripts: TEST_SCRIPTS_DIR, else the folder the test was
// built with (outside CTest the environment may not reach the test).
inline std::string testScriptsDir(const char* builtIn) {
    const char* dir = std::getenv("TEST_SCRIPTS_DIR");
    return dir != nullptr ? dir : builtIn;
}

// Pushes debug.traceback; its stack index.
inline int pushLuaTraceback(lua_State* L) {
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    lua_remove(L, -2);
    return lua_gettop(L);
}

// Runs a chunk; "" or the error with its traceback. The stack is left as found.
inline std::string runLuaChunk(lua_State* L, const std::string& code) {
    const int handler = pushLuaTraceback(L);
    std::string result;
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, handler) != 0) {
        result = lua_tostring(L, -1);
    }
    lua_settop(L, handler - 1);
    return result;
}

// Runs a file, with one string argument when arg is not null; "" when it ran to
// its end, else the error (with its traceback once it has started).
inline std::string runLuaFile(lua_State* L, const std::string& path, const char* arg = nullptr) {
    const int handler = pushLuaTraceback(L);
    if (luaL_loadfile(L, path.c_str()) != 0) {
        std::string message = lua_tostring(L, -1);
        lua_settop(L, handler - 1);
        return message;
    }
    int args = 0;
    if (arg != nullptr) {
        lua_pushstring(L, arg);
        args = 1;
    }
    std::string result;
    if (lua_pcall(L, args, 0, handler) != 0) result = lua_tostring(L, -1);
    lua_settop(L, handler - 1);
    return result;
}

// Empties the stack and collects until everything unreachable is gone: a field
// reference is finalized in one cycle and frees its owner in a later one, and
// the leak check at exit must not find what Lua still held.
inline void collectLuaGarbage(lua_State* L) {
    lua_settop(L, 0);
    for (int i = 0; i < 4; ++i) lua_gc(L, LUA_GCCOLLECT, 0);
}

#endif
