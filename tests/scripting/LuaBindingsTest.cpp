// LuaBindingsTest.cpp: the generated engine interface, driven by scripts.
#include "LuaTestFixture.h"
#include "math/Matrix4.h"
#include "tolua_fix.h"

using LuaBindings = LuaHostTest;

TEST_F(LuaBindings, ScriptsSeeTheInterface) {
    const char* scripts[] = {"value_types_test.lua", "containers_test.lua", "self_check_test.lua", "node_test.lua"};
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        EXPECT_EQ(runScript(script), "");
    }
}

TEST_F(LuaBindings, EveryConstantReadsBackItsValue) {
    EXPECT_EQ(runScript("constants_test.lua", scriptsDir() + "/constants_expected.lua"), "");
}

TEST_F(LuaBindings, MatrixElementsAreIndexedFromZero) {
    kmMat4 m = {};
    m.mat[15] = 4;
    tolua_pushusertype(L, &m, "kmMat4");
    lua_setglobal(L, "m");
    eval("m.mat[0] = 1.5; m.mat[2.9] = 7; "
         "local ok = pcall(function() m.mat[16] = 1 end); "
         "local ok2 = pcall(function() return m.mat[-1] end); "
         "return m.mat[15] == 4 and not ok and not ok2");
    EXPECT_TRUE(lua_toboolean(L, -1));
    EXPECT_EQ(m.mat[0], 1.5f);
    EXPECT_EQ(m.mat[2], 7.0f);
    stack->executeString("m = nil");
}

TEST_F(LuaBindings, ClassTablesAreGlobal) {
    eval("return type(CCObject) == 'table' and type(CCArray) == 'table' and type(ccColor3B) == 'table'"
         " and type(kmMat4) == 'table' and CCImage.kFmtPng == 1 and kFmtPng == nil"
         " and type(tolua) == 'table' and type(jit) == 'table'");
    EXPECT_TRUE(lua_toboolean(L, -1));
}
