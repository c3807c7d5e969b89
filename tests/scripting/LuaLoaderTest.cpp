// LuaLoaderTest.cpp: `require` through the engine's search paths.
#include "CCLuaLoader.h"
#include "support/LuaTestFixture.h"

using LuaLoader = LuaHostTest;

TEST_F(LuaLoader, RequireFindsModulesThroughTheSearchPaths) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(runScript("require_test.lua"), "");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("can not get file data of modules/missing.lua"), std::string::npos) << out;
}

// A module name with a line break in it stays on the line saying its file
// cannot be read: the break shows as '?'.
TEST_F(LuaLoader, AModuleNameWithALineBreakStaysOnTheLineAboutIt) {
    testing::internal::CaptureStdout();
    eval("return pcall(require, 'missing\\nEngine: forged')");
    lua_settop(L, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("can not get file data of missing?Engine: forged"), std::string::npos) << out;
    EXPECT_EQ(out.find("\nEngine: forged"), std::string::npos) << out;
}

TEST_F(LuaLoader, PrecompiledChunksFromTheWritableDirectoryAreRefused) {
    const std::string writable = CCFileUtils::sharedFileUtils()->getWritablePath();
    const char bytecode[] = "\033LJ\002fake";
    EXPECT_NE(engine_lua_loadbuffer(L, bytecode, sizeof bytecode - 1, "x", (writable + "x.lua").c_str()), 0);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("precompiled"), std::string::npos);
    lua_settop(L, 0);
    EXPECT_EQ(engine_lua_loadbuffer(L, "return 1", 8, "x", (writable + "x.lua").c_str()), 0);
}
