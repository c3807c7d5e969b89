// LuaScriptSafetyTest.cpp: what scripts can make of the values they hold:
// casts, selector values, enumeration arguments and the functions of `tolua`,
// on a running headless stage; values that outlive what they point at.
#include <filesystem>
#include <string>
#include <vector>

#include "LuaBindingSupport.h"
#include "support/LuaSceneFixture.h"
#include "textures/CCTextureCache.h"

namespace {
// The light userdata that the steps hand around: one byte, so that a function
// reading it as the box of a pointer reads past it.
char g_oneByte = 0;
}  // namespace

// A step script whose steps also run with the JIT compiler off.
class LuaBothWaysTest : public LuaStepScriptTest {
protected:
    using LuaStepScriptTest::LuaStepScriptTest;

    // The step with the JIT compiler on and then off.
    void stepBothWays(const char* name) {
        EXPECT_EQ(step(name), "");
        ASSERT_EQ(run("jit.off()"), "");
        EXPECT_EQ(step(name), "");
        run("jit.on()");
    }
};

class LuaScriptSafety : public LuaBothWaysTest {
protected:
    LuaScriptSafety() : LuaBothWaysTest("script_safety_test.lua") {}

    void beforeSteps() override {
        lua_pushlightuserdata(L, &g_oneByte);
        lua_setglobal(L, "lightValue");
    }
    void afterSteps() override { run("lightValue = nil"); }
};

// A cast shows a value only as a class it really is: engine objects as their
// real class or one above it, records only as themselves; anything else is nil.
TEST_F(LuaScriptSafety, CastsShowOnlyWhatAValueIs) { EXPECT_EQ(step("casts"), ""); }

// No script value can become a selector that the engine would call through.
// A table argument whose __index destroys the object the call is made on:
// the call refuses self as gone rather than use it.
TEST_F(LuaScriptSafety, ArgumentsThatDestroySelfLeaveItRefused) { stepBothWays("tablesThatFreeSelf"); }

TEST_F(LuaScriptSafety, SelectorsNeverComeFromScripts) { EXPECT_EQ(step("selectors"), ""); }

// Scripts with the debug library cannot make a value pass for a bound class
// it is not by giving it that class's metatable.
TEST_F(LuaScriptSafety, MetatablesOfBoundClassesStayWithTheirValues) { EXPECT_EQ(step("metatables"), ""); }

// Every bound function taking an enumeration, with boundary, fractional and
// out-of-range numbers, each converted as an integer first (2.7 is 2): a value
// outside the range that the engine would keep is refused with a Lua error,
// never loaded into it; a function that answers for every value answers.
TEST_F(LuaScriptSafety, EnumerationArgumentsStayInTheirRange) {
    const std::string dir = LUA_GENERATED_BINDINGS_DIR;
    ASSERT_EQ(run("generatedBindings = { '" + dir + "/lua_Engine.cpp', '" + dir + "/lua_Armature.cpp' }"), "");
    EXPECT_EQ(step("enums"), "");
    run("generatedBindings = nil");
}

// Every function of `tolua` with no argument, each kind of value and every
// pair of kinds either works or raises a Lua error naming the argument; no
// call crashes the client, at once or at the next collection.
TEST_F(LuaScriptSafety, ToluaFunctionsTakeEveryKindOrRaise) { stepBothWays("toluaSweep"); }

// Peers, stand-in tables, ownership and type names for the kinds each takes.
TEST_F(LuaScriptSafety, ToluaFunctionsDoWhatTheyAreFor) { stepBothWays("toluaSemantics"); }

// isnull answers true for nil and for a value whose native object is gone.
TEST_F(LuaScriptSafety, IsNullAnswersWhetherTheNativeObjectIsThere) {
    EXPECT_EQ(step("isnullBeforeFrame"), "");
    frame();
    EXPECT_EQ(step("isnullAfterFrame"), "");
}

namespace {

// viewOf(owner, type name): a reference of the named type into the owner's
// object, made as a bound function returning one makes it.
int viewOf(lua_State* L) {
    void* object = lua_type(L, 1) == LUA_TUSERDATA ? *static_cast<void**>(lua_touserdata(L, 1)) : nullptr;
    if (object == nullptr) return luaL_error(L, "viewOf: a live object first");
    toluafix_pushview(L, object, luaL_checkstring(L, 2), 1);
    return 1;
}

}  // namespace

class LuaValueLifetime : public LuaBothWaysTest {
protected:
    LuaValueLifetime() : LuaBothWaysTest("value_lifetime_test.lua") {}

    void beforeSteps() override {
        m_dir = makeScriptFolder("lua-values");
        ASSERT_FALSE(m_dir.empty());
        m_savedPaths = CCFileUtils::sharedFileUtils()->getSearchPaths();
        lua_register(L, "viewOf", viewOf);
        const std::string dir = LUA_GENERATED_BINDINGS_DIR;
        ASSERT_EQ(run("generatedBindings = { '" + dir + "/lua_Engine.cpp', '" + dir + "/lua_Armature.cpp' }"), "");
    }
    void afterSteps() override {
        run("viewOf, generatedBindings, dir = nil, nil, nil");
        CCFileUtils::sharedFileUtils()->setSearchPaths(m_savedPaths);
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    std::string m_dir;
    std::vector<std::string> m_savedPaths;
};

// Every bound function that reads a value-type argument (by reference or by
// copy, variable setters too), given a reference into an object that is gone,
// raises the error a dead self raises, whatever became of the reference's
// peer; nothing reads the freed memory.
TEST_F(LuaValueLifetime, DeadReferencesAreRefusedAsArguments) {
    stepBothWays("deadValueArguments");
    stepBothWays("referenceArguments");
}

// A write through a constant reference (a layout's colour that is the
// engine's white, a new widget's position that is the engine's zero point, the
// design size, a label's colour, a margin, a field or a cast of one) reaches
// neither the engine's constants nor the state behind the setters: the value
// becomes a copy of its own, which the setter then takes.
TEST_F(LuaValueLifetime, WritesThroughConstantReferencesMakeCopies) { stepBothWays("constantReferenceWrites"); }

// A value made by tolua.cast goes dead with its object, whichever class it
// shows the object as (one whose class table names a base that scripts
// cannot reach among them), and so does a value returned as a base.
TEST_F(LuaValueLifetime, CastValuesDieWithTheirObjects) {
    for (const char* mode : {"jit.on()", "jit.off()"}) {
        ASSERT_EQ(run(mode), "");
        ASSERT_EQ(step("castsBuild"), "");
        frame();
        EXPECT_EQ(step("castsFreed"), "") << mode;
    }
    run("jit.on()");
}

// A live reference counts as gone once its peer was changed by any route,
// however often it was checked before; no unchecked original of the functions
// that reach a peer is left for scripts.
TEST_F(LuaValueLifetime, LiveReferencesGoDeadWithTheirPeer) { stepBothWays("liveReferencePeers"); }

// A copy of its own, however it became one (a reference written, a field
// assigned, a member that changed it), cast to its "const" form is the same
// value, written in place, as a value the script made is.
TEST_F(LuaValueLifetime, CopiesCastAsConstantAreWrittenInPlace) { stepBothWays("copiesCastAsConstant"); }

namespace {

// checkColour(value): checks the value as a wrapper checks a colour argument.
int checkColour(lua_State* L) {
    toluafix_tovalue(L, 1, nullptr, "const ccColor3B");
    return 0;
}

}  // namespace

// A reference argument (a node's colour) whose peer no script reached is
// checked by one word of its owner, as cheaply as a copy; the check walks the
// peer only once a script could have changed it. Seen by taking the owner out
// of the peer behind the bindings' back: the one-word check still finds the
// reference alive, the walk finds it gone. (bench_scripting measures the cost.)
TEST_F(LuaValueLifetime, ReferenceArgumentsWalkTheirPeerOnlyOnceAScriptReachedIt) {
    struct Case {
        const char* what;
        const char* reach;  // run with the reference as v
        bool walks;
    };
    const Case kCases[] = {
        {"untouched", "", false},
        {"used as an argument and read", "local s = CCSprite:create() for _ = 1, 20 do s:setColor(v) end local r = v.r",
         false},
        {"peer read by tolua.getpeer", "tolua.getpeer(v)", true},
        {"environment read by debug.getfenv", "debug.getfenv(v)", true},
        {"a field of the script's stored", "v.note = 1", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(run(std::string("probeNode = CCNodeRGBA:new_local() probeView = probeNode:getColor() "
                                  "local v = probeView ") +
                      c.reach),
                  "");
        const int top = lua_gettop(L);
        lua_getglobal(L, "probeView");
        const int view = top + 1;
        lua_getfenv(L, view);
        const int peer = top + 2;
        lua_newtable(L);
        lua_setfenv(L, view);
        lua_pushcfunction(L, checkColour);
        lua_pushvalue(L, view);
        const bool refused = lua_pcall(L, 1, 0, 0) != 0;
        const std::string message = refused ? lua_tostring(L, -1) : "";
        lua_settop(L, peer);
        lua_setfenv(L, view);
        lua_pushcfunction(L, checkColour);
        lua_pushvalue(L, view);
        const bool restored = lua_pcall(L, 1, 0, 0) == 0;
        lua_settop(L, top);
        run("probeNode, probeView = nil, nil");
        EXPECT_EQ(refused, c.walks) << message;
        if (refused) {
            EXPECT_NE(message.find("(nil or a destroyed object)"), std::string::npos) << message;
        }
        EXPECT_TRUE(restored) << "the reference with its own peer back";
    }
}

// No singleton becomes the script's to own; one that a script purges or
// deletes leaves its values dead (isnull, calls raise), never pointing at the
// freed object.
TEST_F(LuaValueLifetime, ValuesOfPurgedSingletonsGoDead) {
    stepBothWays("singletonsAreNotOwned");
    stepBothWays("purgedSingletons");
}

// The director's end purges the caches, the settings store and the file
// utilities, and frees the director with its scheduler and action manager:
// every script value of them goes dead.
using LuaSingletonEnd = LuaSceneTest;

TEST_F(LuaSingletonEnd, ValuesOfSingletonsGoDeadWhenTheDirectorEnds) {
    const std::vector<std::string> paths = CCFileUtils::sharedFileUtils()->getSearchPaths();
    ASSERT_EQ(loadSteps("value_lifetime_test.lua"), "");
    ASSERT_EQ(step("holdSingletons"), "");
    director->end();
    frame();
    EXPECT_EQ(step("singletonsEnded"), "");
    CCFileUtils::sharedFileUtils()->setSearchPaths(paths);
}
