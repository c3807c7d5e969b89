// LuaWrapperErrorsTest.cpp: the errors of the generated wrappers, on a running
// headless stage: the same error for a value of the wrong kind in every
// function, and every error naming its function however a script called it.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/CommaLocale.h"
#include "support/LuaSceneFixture.h"

using LuaWrapperErrors = LuaSceneTest;

// Anything but an object or nil where an object belongs, and an object where a
// number or a text belongs, raise "bad argument #N to 'name' (expected ...)"
// in functions with one form as in those with several; the documented
// conversions of nil, strings and flags stay.
TEST_F(LuaWrapperErrors, WrongKindsAreTheSameErrorEverywhere) { EXPECT_EQ(runScript("wrong_kinds_test.lua"), ""); }

// Every kind of error a wrapper raises names the wrapper, however the script
// called it (a tail call, a local, pcall), with the JIT compiler on and off.
TEST_F(LuaWrapperErrors, ErrorsNameTheirFunction) { EXPECT_EQ(runScript("error_names_test.lua"), ""); }

// Where a handler goes, anything but a function gives no handler and the call
// goes through, in every function that takes a handler; a value other than nil
// logs one line with the script's place. A call that raises keeps no handler,
// however often it is made.
TEST_F(LuaWrapperErrors, HandlerArgumentsThatAreNoFunctionKeepNone) {
    lua_register(L, "captureLog", captureLuaLog);
    EXPECT_EQ(runScript("handler_args_test.lua"), "");
    EXPECT_EQ(run("captureLog = nil"), "");
}

// A script may set a locale whose numbers take a decimal comma (os.setlocale):
// an error quotes the number the script passed with the point the script
// wrote it with, as Lua itself does.
TEST_F(LuaWrapperErrors, ANumberInAnErrorKeepsItsPointUnderACommaLocale) {
    const CommaLocale comma(std::filesystem::temp_directory_path() / ("comma-errors-" + std::to_string(getpid())));
    if (!comma.set) GTEST_SKIP() << comma.why;
    EXPECT_EQ(run("local label = CCLabelTTF:create('a', 'DejaVu Sans', 8) "
                  "local ok, err = pcall(label.setHorizontalAlignment, label, 5.5) "
                  "assert(not ok and err:find('got 5.5)', 1, true), err)"),
              "");
}
