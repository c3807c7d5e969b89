// LuaScriptSafetyTest.cpp: what scripts can make of the values they hold:
// casts, selector values and enumeration arguments, on a running headless stage.
#include "support/LuaSceneFixture.h"

class LuaScriptSafety : public LuaStepScriptTest {
protected:
    LuaScriptSafety() : LuaStepScriptTest("script_safety_test.lua") {}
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
