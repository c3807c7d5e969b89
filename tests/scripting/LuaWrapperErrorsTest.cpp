// LuaWrapperErrorsTest.cpp: the errors of the generated wrappers, on a running
// headless stage: the same error for a value of the wrong kind in every
// function, and every error naming its function however a script called it.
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

// A value that is no function where a handler goes raises the same error in
// every function that takes a handler, instead of giving an id that never runs.
TEST_F(LuaWrapperErrors, HandlersMustBeFunctions) { EXPECT_EQ(runScript("handler_args_test.lua"), ""); }
