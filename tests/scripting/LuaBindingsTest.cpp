// LuaBindingsTest.cpp: the generated engine interface, driven by scripts.
#include "support/LuaTestFixture.h"
#include "math/Matrix4.h"
#include "nodes/CCNode.h"
#include "tolua_fix.h"

using LuaBindings = LuaHostTest;

TEST_F(LuaBindings, ScriptsSeeTheInterface) {
    const char* scripts[] = {"value_types_test.lua", "containers_test.lua", "self_check_test.lua", "node_test.lua"};
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        EXPECT_EQ(runScript(script), "");
    }
}

// Methods that scripts add to, replace in or remove from the class tables are
// seen at once from objects of the class and its subclasses, however often the
// member was looked up before; peers come first; fields stay fields.
TEST_F(LuaBindings, ScriptsChangeClassTables) { EXPECT_EQ(runScript("class_tables_test.lua"), ""); }

// A name that a class table lacks is found in the class tables of its
// registered bases, as an object of the class finds it.
TEST_F(LuaBindings, ClassTablesFallThroughToTheirBases) { EXPECT_EQ(runScript("class_lookup_test.lua", "bases"), ""); }

// Remembered lookups answer as a walk of the class tables as they are now,
// after members are written raw or assigned, and bases swapped, at every level
// of a chain.
TEST_F(LuaBindings, RememberedLookupsFollowEveryChange) {
    EXPECT_EQ(runScript("class_lookup_test.lua", "changes"), "");
}

// A metatable that would make a class chain circular is refused, with the
// compiler on and off; a chain made circular all the same (here from C, as the
// library's own setmetatable would make it) raises at every walk of it, never
// hangs.
TEST_F(LuaBindings, ClassChainsCannotBeMadeCircular) {
    EXPECT_EQ(runScript("class_lookup_test.lua", "cycles"), "");

    lua_getglobal(L, "CCObject");
    const int root = lua_gettop(L);
    ASSERT_TRUE(lua_getmetatable(L, root));
    const int base = lua_gettop(L);
    lua_getglobal(L, "CCLayer");
    lua_setmetatable(L, root);
    eval(R"(
        local layer, other = CCLayer:create(), CCLayer:create()
        local walks = {
          function() return layer[1] end, function() return layer["1"] end, function() layer.x = 1 end,
          function() layer[2] = 1 end, function() return layer + 1 end, function() return layer < other end,
          function() return layer == other end,
        }
        for _, mode in ipairs({ jit.on, jit.off, jit.on }) do
          mode()
          for i, walk in ipairs(walks) do
            local ok, err = pcall(walk)
            if ok or not tostring(err):find("circular", 1, true) then return "walk " .. i .. ": " .. tostring(err) end
          end
          for _ = 1, 60 do
            if layer.noSuchName ~= nil or CCLayer.noSuchName ~= nil or CCLayer[3] ~= nil then
              return "a name found in a circle"
            end
          end
        end
        return "")");
    EXPECT_STREQ(lua_tostring(L, -1), "");
    lua_pop(L, 1);
    lua_pushvalue(L, base);
    lua_setmetatable(L, root);
    lua_settop(L, 0);
}

// Objects find what the real chain of class tables holds, whatever a class
// table's __metatable field shows getmetatable, with the compiler on and off.
TEST_F(LuaBindings, LookupsWalkTheRealChainWhateverGetmetatableShows) {
    EXPECT_EQ(runScript("class_lookup_test.lua", "hidden"), "");
}

// new, new_local and a call of a class table make that class or raise an
// error naming the class and what makes one; never an object of a base.
TEST_F(LuaBindings, ConstructorsMakeTheirOwnClassOrRaise) {
    EXPECT_EQ(runScript("class_lookup_test.lua", "constructors"), "");
}

// An object or value that no variant of an overloaded name takes is an error
// naming what the variants take, not a zero or a foreign value read by the
// first variant.
TEST_F(LuaBindings, OverloadedNamesRefuseWrongKinds) { EXPECT_EQ(runScript("overload_kinds_test.lua"), ""); }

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

TEST_F(LuaBindings, FieldsAndReferencesNeverBecomeTheirOwner) {
    EXPECT_EQ(runScript("value_views_test.lua"), "");
}

// The runtime keeps one userdata per address. A view (a field at offset 0, a
// reference into an object) shares its address with its owner or, once the
// owner is gone, with whatever is allocated there next: neither may get the
// view's userdata when pushed.
TEST_F(LuaBindings, ValuesPushedAtAViewsAddressAreTheirOwn) {
    eval("r = CCRect(1, 2, 3, 4); o = r.origin; return r");
    void* rect = tolua_tousertype(L, -1, nullptr);
    ASSERT_NE(rect, nullptr);

    // The rectangle itself, pushed again: still the script's rectangle.
    tolua_pushusertype(L, rect, "CCRect");
    lua_getglobal(L, "r");
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    // A point at the rectangle's address (a value allocated there later): not
    // the script's field, which keeps its type and its owner.
    tolua_pushusertype(L, rect, "CCPoint");
    lua_getglobal(L, "o");
    EXPECT_FALSE(lua_rawequal(L, -1, -2));
    lua_settop(L, 0);
    eval("return tolua.type(r) == 'CCRect' and tolua.type(o) == 'CCPoint' and o.x == 1 and r:getMinX() == 1");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_settop(L, 0);

    // A colour reference into a node that goes away: a colour later pushed at
    // that address is a value of its own, and the old reference stays dead.
    CCNodeRGBA* node = new CCNodeRGBA();
    ASSERT_TRUE(node->init());
    stack->pushCCObject(node, "CCNodeRGBA");
    lua_setglobal(L, "node");
    eval("c = node:getColor(); return c");
    void* colour = tolua_tousertype(L, -1, nullptr);
    ASSERT_EQ(colour, static_cast<const void*>(&node->getColor()));
    lua_settop(L, 0);
    node->release();

    tolua_pushusertype(L, colour, "ccColor3B");
    lua_getglobal(L, "c");
    EXPECT_FALSE(lua_rawequal(L, -1, -2));
    lua_settop(L, 0);
    eval("local ok, err = pcall(function() return c.r end); "
         "return not ok and tostring(err):find('destroyed', 1, true) ~= nil and tolua.type(c) == 'const ccColor3B'");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_settop(L, 0);
    stack->executeString("r, o, c, node = nil, nil, nil, nil");
}
