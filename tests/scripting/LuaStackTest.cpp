// LuaStackTest.cpp: calls into Lua through the stack, handler ids and the
// object bookkeeping of the reference tables.
#include <string>

#include "CCLuaBridge.h"
#include "CCLuaLoader.h"
#include "support/LuaTestFixture.h"
#include "base/CCArray.h"
#include "base/CCBool.h"
#include "base/CCDouble.h"
#include "base/CCString.h"
#include "tolua_fix.h"

namespace {

// Calls Lua from C++ through the engine's stack object and checks both the value that comes back
// and how many values stay on the Lua stack. Helpers compile a chunk, keep the function it returns
// under a handler id and drop the stack copy, so later calls reach the function by id alone. Many
// checks compare lua_gettop with a fixed number, so they count on a stack that starts empty, and
// tests reset it with lua_settop between stages. The later tests look inside the registry tables
// and package.loaders to see what the bookkeeping stored or removed.
int refFunction(lua_State* L, const char* code) {
    if (luaL_loadstring(L, code) != 0 || lua_pcall(L, 0, 1, 0) != 0) return -1;
    const int id = toluafix_ref_function(L, lua_gettop(L), 0);
    lua_pop(L, 1);
    return id;
}

// Runs handleAssert while a Lua call is in progress. When it raises, control jumps to the script's
// pcall and the return below is not reached.
int callNativeAssert(lua_State* L) {
    CCLuaEngine::defaultEngine()->getLuaStack()->handleAssert(lua_tostring(L, 1));
    return 0;
}

}  // namespace

using LuaStack = LuaHostTest;

TEST_F(LuaStack, ExecuteFunctionTurnsTheResultIntoAnInt) {
    struct Case { const char* code; int expected; };
    // Fractions are cut toward zero, so -3.9 gives -3 and not -4. NaN and 1e300 have no int value
    // and give 0, as do runtime and compile errors, so a 0 alone does not tell a failure from
    // false or nil.
    const Case cases[] = {{"return '7'", 7}, {"return 2.9", 2}, {"return -3.9", -3}, {"return true", 1},
                          {"return false", 0}, {"return {}", 0}, {"return nil", 0}, {"return 0/0", 0},
                          {"return 1e300", 0}, {"error('boom')", 0}, {"this does not compile", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(stack->executeString(c.code), c.expected);
        EXPECT_EQ(lua_gettop(L), 0);
    }
}

TEST_F(LuaStack, ExecuteFunctionOnANonFunctionPopsItAndItsArguments) {
    // The 1 is a marker that must survive. With two arguments announced, the function is looked
    // for three places from the top, where the 5 lies; 5, 6 and 7 are popped and the height goes
    // from 4 to 1.
    lua_pushinteger(L, 1);
    lua_pushinteger(L, 5);
    lua_pushinteger(L, 6);
    lua_pushinteger(L, 7);
    EXPECT_EQ(stack->executeFunction(2), 0);
    EXPECT_EQ(lua_gettop(L), 1);
}

TEST_F(LuaStack, FailingCallReachesTheTracebackAndRestoresTheStack) {
    const int handler = refFunction(L, "return function(a) error('bad ' .. a) end");
    ASSERT_GT(handler, 0);
    // The replacement traceback function keeps the message in a global, the only way to see it
    // here, since executeFunction just gives 0.
    stack->executeString("traced = nil; __G__TRACKBACK__ = function(msg) traced = msg end");
    // A marker below the call: a traceback function or error message left behind would make the
    // height more than 1.
    lua_pushinteger(L, 42);
    ASSERT_TRUE(stack->pushFunctionByHandler(handler));
    lua_pushstring(L, "x");
    EXPECT_EQ(stack->executeFunction(1), 0);
    EXPECT_EQ(lua_gettop(L), 1);
    lua_getglobal(L, "traced");
    // Searched and not compared whole, because Lua puts the chunk name and line before the text
    // given to error().
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("bad x"), std::string::npos);
    lua_settop(L, 0);

    // With no traceback function set, a failing call must still give 0 and clear its own values;
    // no marker is pushed this time, so the height is 0.
    stack->executeString("__G__TRACKBACK__ = nil");
    ASSERT_TRUE(stack->pushFunctionByHandler(handler));
    lua_pushstring(L, "y");
    EXPECT_EQ(stack->executeFunction(1), 0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaStack, UnknownHandlerLeavesAnEmptyStack) {
    lua_pushinteger(L, 1);
    lua_pushinteger(L, 2);
    // The two arguments are dropped although no function was found to take them.
    EXPECT_EQ(stack->executeFunctionByHandler(987654, 2), 0);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(stack->reallocateScriptHandler(987654), -1);
}

TEST_F(LuaStack, ReturnArrayHoldsTheResultsLastFirst) {
    const int handler = refFunction(L, "return function(n) return 10, 20, {}, nil, 'x', true end");
    CCArray* results = CCArray::create();
    lua_pushinteger(L, 3);
    // Results are taken from the top of the stack down: true, 'x', nil, the table, 20, 10.
    // Skipping nil and the table leaves true at index 0, 'x' at 1, 20 at 2 and 10 at 3.
    EXPECT_EQ(stack->executeFunctionReturnArray(handler, 1, 6, results), 1);
    EXPECT_EQ(lua_gettop(L), 0);
    ASSERT_EQ(results->count(), 4u) << "nil and the table have no object to append";
    EXPECT_TRUE(dynamic_cast<CCBool*>(results->objectAtIndex(0)) != nullptr);
    EXPECT_STREQ(static_cast<CCString*>(results->objectAtIndex(1))->getCString(), "x");
    EXPECT_EQ(static_cast<CCDouble*>(results->objectAtIndex(2))->getValue(), 20);
    EXPECT_EQ(static_cast<CCDouble*>(results->objectAtIndex(3))->getValue(), 10);
    EXPECT_EQ(stack->executeFunctionReturnArray(handler, 1, 1, nullptr), 0);
}

TEST_F(LuaStack, SearchPathAndLoaderPlace) {
    // A known short path makes the appended text exact; the real path is put back before the
    // result is returned, so later module lookups still work.
    stack->executeString("saved_path = package.path; package.path = 'x'");
    stack->addSearchPath("a");
    eval("local p = package.path; package.path = saved_path; return p");
    EXPECT_STREQ(lua_tostring(L, -1), "x;a/?.lua");
    lua_settop(L, 0);

    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    // In Lua 5.1 the first loader checks package.preload and the standard file search follows it,
    // so second place lets the engine's loader look before the standard one.
    lua_rawgeti(L, -1, 2);
    EXPECT_EQ(lua_tocfunction(L, -1), &engine_lua_loader);
}

TEST_F(LuaStack, HandleAssertRaisesOnlyInsideAScript) {
    // No script is running, so the call reports false; a Lua error raised here would have no
    // protected call to catch it.
    EXPECT_FALSE(stack->handleAssert("outside"));
    lua_register(L, "native_assert", callNativeAssert);
    const int handler = refFunction(L,
        "return function() local ok, e = pcall(native_assert, 'm'); assert_message = e; return 3 end");
    EXPECT_EQ(stack->executeFunctionByHandler(handler, 0), 3);
    eval("return assert_message");
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("ASSERT FAILED ON LUA EXECUTE: m"), std::string::npos);
}

TEST_F(LuaStack, PrintIsSilent) {
    testing::internal::CaptureStdout();
    // select('#', ...) counts the values print returns, so 0 means it returns none.
    EXPECT_EQ(stack->executeString("return select('#', print('hello', 1, nil))"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(LuaStack, HandlerIdsAreNewPerRegistration) {
    eval("return function() return 5 end");
    const int first = toluafix_ref_function(L, 1, 0);
    // Registering the same function again gives a second id, so each id can be removed on its own.
    const int second = toluafix_ref_function(L, 1, 0);
    EXPECT_GT(first, 0);
    EXPECT_EQ(second, first + 1);
    lua_pushinteger(L, 3);
    // Index 2 holds a number, which gets 0 and uses up no id: if first is n, second is n + 1 and
    // third is still n + 2.
    EXPECT_EQ(toluafix_ref_function(L, 2, 0), 0);
    const int third = stack->reallocateScriptHandler(first);
    EXPECT_EQ(third, second + 1);
    lua_settop(L, 0);
    EXPECT_EQ(stack->executeFunctionByHandler(third, 0), 5);
    stack->removeScriptHandler(first);
    EXPECT_FALSE(stack->pushFunctionByHandler(first));

    tolua_Error err;
    lua_settop(L, 0);
    EXPECT_EQ(toluafix_isfunction(L, 1, "LUA_FUNCTION", 1, &err), 0);
    EXPECT_STREQ(err.type, "[not function]");
}

TEST_F(LuaStack, DestroyedObjectLeavesADeadValue) {
    CCString* object = new CCString("temporary");
    stack->pushCCObject(object, "CCObject");
    stack->pushCCObject(object, "CCString");
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    // Read before the release below, which destroys the object.
    const int id = object->m_nLuaID;
    ASSERT_EQ(id, static_cast<int>(object->m_uID));
    // The global keeps the Lua value alive after the object is gone, which the last check needs.
    lua_setglobal(L, "held");
    lua_settop(L, 0);

    lua_getfield(L, LUA_REGISTRYINDEX, "toluafix_refid_type_mapping");
    lua_rawgeti(L, -1, id);
    EXPECT_STREQ(lua_tostring(L, -1), "CCObject") << "the first type name is kept";
    lua_settop(L, 0);

    object->release();
    for (const char* table : {"toluafix_refid_ptr_mapping", "toluafix_refid_type_mapping"}) {
        lua_getfield(L, LUA_REGISTRYINDEX, table);
        lua_rawgeti(L, -1, id);
        EXPECT_TRUE(lua_isnil(L, -1)) << table;
        lua_settop(L, 0);
    }
    // The script still holds its value, so the method call must end in a Lua error and not reach
    // freed memory.
    eval("local ok, e = pcall(function() return held:getCString() end); held = nil; return e");
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("invalid 'self'"), std::string::npos);
}

TEST_F(LuaStack, RemovalReportsMissingRecords) {
    EXPECT_EQ(toluafix_remove_ccobject_by_refid(L, 0), -1);
    EXPECT_EQ(toluafix_remove_ccobject_by_refid(L, 0x7fffff00), -2);
    int marker = 0;
    lua_getfield(L, LUA_REGISTRYINDEX, "toluafix_refid_ptr_mapping");
    lua_pushlightuserdata(L, &marker);
    // A pointer record without a type name, under an id far above those in ordinary use. Removal
    // answers -1 and logs, whereas an id with no pointer record gave -2.
    lua_rawseti(L, -2, 0x7fffff01);
    lua_settop(L, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(toluafix_remove_ccobject_by_refid(L, 0x7fffff01), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[LUA ERROR] remove CCObject with NULL type, refid: "),
              std::string::npos);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaStack, BridgeIdsAreStablePerFunction) {
    eval("return function() end");
    int counts[3] = {0, 0, 0};
    const int id = CCLuaBridge::retainLuaFunction(L, -1, &counts[0]);
    // The same function keeps its id while its retain count rises to 2, then 3; index -1 stays
    // valid because retaining leaves the stack as it was.
    EXPECT_EQ(CCLuaBridge::retainLuaFunction(L, -1, &counts[1]), id);
    EXPECT_EQ(CCLuaBridge::retainLuaFunction(L, -1, &counts[2]), id);
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[1], 2);
    EXPECT_EQ(counts[2], 3);
    EXPECT_EQ(lua_gettop(L), 1);
}

TEST_F(LuaStack, ScriptFileErrorsAreLoggedOnce) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(engine->executeScriptFile("modules/broken.lua"), 1);
    EXPECT_EQ(engine->executeScriptFile("no/such/file.lua"), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[LUA ERROR] "), std::string::npos);
    EXPECT_EQ(engine->executeScriptFile("modules/ui/main.lua"), 0);
    EXPECT_EQ(lua_gettop(L), 0);
}
