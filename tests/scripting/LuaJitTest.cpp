// LuaJitTest.cpp: the scripts must run on LuaJIT, never on another Lua 5.1 VM.
#include <gtest/gtest.h>

#include <lua.hpp>

TEST(LuaJit, StateRunsOnLuaJit) {
    lua_State* L = luaL_newstate();
    ASSERT_NE(L, nullptr);
    luaL_openlibs(L);

    lua_getglobal(L, "jit");
    EXPECT_TRUE(lua_istable(L, -1)) << "the global 'jit' is missing: not LuaJIT";
    lua_pop(L, 1);

    ASSERT_EQ(luaL_dostring(L, "return _VERSION, jit.version"), 0);
    EXPECT_STREQ(lua_tostring(L, -2), "Lua 5.1");
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("LuaJIT"), std::string::npos);
    lua_close(L);
}
