// LuaFastPathsTest.cpp: the quick ways through a script's call (remembered
// member lookups, the tag in an engine object's userdata, the dispatch of
// overloaded names) give the answers of the full ones.
#include <cstring>

#include "LuaBindingSupport.h"
#include "nodes/CCNode.h"
#include "support/LuaSceneFixture.h"

// Sprites and labels need the GL view.
using LuaFastPaths = LuaSceneTest;

// Every change of a class chain after a member was found through it is seen
// by the next lookup, with the compiler on and off.
TEST_F(LuaFastPaths, RememberedLookupsSeeEveryChangeAtOnce) {
    EXPECT_EQ(runScript("fast_paths_test.lua", "lookups"), "");
}

// Userdata that are no engine object's own (another library's, a value, one
// whose metatable a script changed, one a script planted in the engine's
// table of values) are checked as before, with the same messages.
TEST_F(LuaFastPaths, ValuesWithoutTheEngineTagTakeTheFullCheck) {
    EXPECT_EQ(runScript("fast_paths_test.lua", "boxes"), "");
}

// Overloaded names go straight to the variant a call reaches, with the same
// answer and the same reads of a script object's instance on the way.
TEST_F(LuaFastPaths, OverloadedNamesReachTheSameVariant) {
    EXPECT_EQ(runScript("fast_paths_test.lua", "overloads"), "");
}

// Members that take only numbers and flags answer through their fast forms
// as their wrappers do, for every self and argument, compiled or not, and a
// member a script replaced is seen at once.
TEST_F(LuaFastPaths, FastFormsAnswerAsTheWrappers) {
    EXPECT_EQ(runScript("fast_paths_test.lua", "fastForms"), "");
}

namespace {

int answerBase(lua_State* L) {
    lua_pushstring(L, "base");
    return 1;
}

int answerOwn(lua_State* L) {
    lua_pushstring(L, "own");
    return 1;
}

// Registers fn under name in the global class table, as a package registering
// its classes does.
void registerMember(lua_State* L, const char* cls, const char* name, lua_CFunction fn) {
    lua_getglobal(L, cls);
    toluafix_function(L, name, fn);
    lua_pop(L, 1);
}

}  // namespace

// A class registered again (a package opened after scripts ran) may give a
// class table a member its objects found further up the chain before: they
// find the new one at once.
TEST_F(LuaFastPaths, MembersRegisteredFromNativeCodeAreSeenAtOnce) {
    for (const char* mode : {"on", "off"}) {
        SCOPED_TRACE(mode);
        stack->executeString((std::string("jit.") + mode + "()").c_str());
        registerMember(L, "CCNode", "fastNative", answerBase);
        eval("fastSprite = CCSprite:create() local got for _ = 1, 100 do got = fastSprite:fastNative() end "
             "return got");
        EXPECT_STREQ(lua_tostring(L, -1), "base");
        lua_pop(L, 1);
        registerMember(L, "CCSprite", "fastNative", answerOwn);
        eval("return fastSprite:fastNative()");
        EXPECT_STREQ(lua_tostring(L, -1), "own");
        lua_pop(L, 1);
        stack->executeString("rawset(CCSprite, 'fastNative', nil) rawset(CCNode, 'fastNative', nil) fastSprite = nil");
    }
    stack->executeString("jit.on()");
}

// The tag of an object's userdata belongs to that userdata: the same bytes in
// another userdata (a foreign library's copy) make no object of it, with or
// without a plain metatable.
TEST_F(LuaFastPaths, CopiesOfAnObjectsBoxAreNoObject) {
    CCNode* node = CCNode::create();
    stack->pushCCObject(node, "CCNode");
    const size_t size = lua_objlen(L, -1);
    void* copy = lua_newuserdata(L, size);
    std::memcpy(copy, lua_touserdata(L, -2), size);
    lua_setglobal(L, "fastCopy");
    lua_setglobal(L, "fastNode");
    eval(R"(
        local answers = {}
        for round = 1, 2 do
          for _ = 1, 30 do
            local ok, err = pcall(CCNode.setTag, fastCopy, 3)
            answers[round] = ok and "taken" or tostring(err)
          end
          debug.setmetatable(fastCopy, {})
        end
        fastNode:setTag(4)
        return answers[1] .. "|" .. answers[2] .. "|" .. fastNode:getTag())");
    EXPECT_STREQ(lua_tostring(L, -1),
                 "invalid 'self' in 'setTag' (expected CCNode)|invalid 'self' in 'setTag' (expected CCNode)|4");
    lua_pop(L, 1);
    stack->executeString("fastCopy, fastNode = nil, nil");
}

// A class's compiled lookup is made when the class is first looked up, not
// when it is registered: one first looked up after a script put functions of
// its own in the globals the lookup uses (rawget, getmetatable, tonumber,
// string.byte, and a type that answers the same but counts its calls) still
// finds its members and its objects' peers, without calling them.
TEST_F(LuaFastPaths, AClassFirstLookedUpAfterAScriptReplacedLibraryGlobalsFindsItsMembers) {
    stack->executeString("jit.on()");
    eval(R"(
        local saved = { type, rawget, getmetatable, tonumber, string.byte }
        local calls, realType = 0, type
        type = function(v) calls = calls + 1 return realType(v) end
        rawget = function() return nil end
        getmetatable = function() return nil end
        tonumber = function() return 1 end
        string.byte = function() return 48 end
        local ok, got = pcall(function()
          local delay = CCDelayTime:create(2)
          delay.own = function() return "peer" end
          local d, p
          for _ = 1, 100 do d, p = delay:getDuration(), delay:own() end
          return d .. " " .. p
        end)
        type, rawget, getmetatable, tonumber, string.byte = saved[1], saved[2], saved[3], saved[4], saved[5]
        return tostring(ok) .. " " .. tostring(got) .. " " .. calls)");
    EXPECT_STREQ(lua_tostring(L, -1), "true 2 peer 0");
    lua_pop(L, 1);
}

#ifdef ENGINE_CHECK_LOOKUPS
// The test build checks every remembered answer against a fresh walk: native
// code that writes a class table raw without saying so (the one way no hook
// can hear of) leaves a remembered member out of date, and the next lookup
// stops the process naming it, with the compiler on and off.
TEST_F(LuaFastPaths, TheCheckedBuildStopsAtARememberedLookupNoHookHeardOf) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* mode : {"on", "off"}) {
        SCOPED_TRACE(mode);
        EXPECT_DEATH(
            {
                stack->executeString((std::string("jit.") + mode + "()").c_str());
                registerMember(L, "CCNode", "fastStale", answerBase);
                eval("staleSprite = CCSprite:create() for _ = 1, 100 do staleSprite:fastStale() end");
                lua_getglobal(L, "CCSprite");
                lua_pushstring(L, "fastStale");
                lua_pushcfunction(L, answerOwn);
                lua_rawset(L, -3);
                eval("return staleSprite:fastStale()");
            },
            "remembered member lookup out of date: CCSprite.fastStale");
    }
}
#endif
