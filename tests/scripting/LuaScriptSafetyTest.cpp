// LuaScriptSafetyTest.cpp: what scripts can make of the values they hold:
// casts, selector values, enumeration arguments and the functions of `tolua`,
// on a running headless stage.
#include "support/LuaSceneFixture.h"

namespace {
// The light userdata that the steps hand around: one byte, so that a function
// reading it as the box of a pointer reads past it.
char g_oneByte = 0;
}  // namespace

class LuaScriptSafety : public LuaStepScriptTest {
protected:
    LuaScriptSafety() : LuaStepScriptTest("script_safety_test.lua") {}

    void beforeSteps() override {
        lua_pushlightuserdata(L, &g_oneByte);
        lua_setglobal(L, "lightValue");
    }
    void afterSteps() override { run("lightValue = nil"); }

    // The step with the JIT compiler on and then off.
    void stepBothWays(const char* name) {
        EXPECT_EQ(step(name), "");
        ASSERT_EQ(run("jit.off()"), "");
        EXPECT_EQ(step(name), "");
        run("jit.on()");
    }
};

// A cast shows a value only as a class it really is: engine objects as their
// real class or one above it, records only as themselves; anything else is nil.
TEST_F(LuaScriptSafety, CastsShowOnlyWhatAValueIs) { EXPECT_EQ(step("casts"), ""); }

// No script value can become a selector that the engine would call through.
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
