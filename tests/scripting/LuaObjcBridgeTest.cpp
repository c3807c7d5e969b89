// LuaObjcBridgeTest.cpp: scripts reach only the class methods native code
// registered, with every argument kind, every return kind and every failure code.
#include <stdexcept>
#include <string>

#include "CCLuaObjcBridge.h"
#include "support/LuaTestFixture.h"

namespace {

// Checks the bridge by which Lua calls native handlers registered under a class name and a method
// name. A test registers C++ lambdas, runs a Lua chunk that calls callStaticMethod, and checks the
// results either inside the chunk with assert or in C++ on the arguments a lambda copied out. The
// registry is reached through static functions and not through the fixture's Lua state, so it is
// emptied before and after each test.
class LuaObjcBridge : public LuaHostTest {
protected:
    void SetUp() override {
        LuaHostTest::SetUp();
        CCLuaObjcBridge::unregisterAll();
    }
    void TearDown() override {
        // This also drops lambdas that captured a test's locals by reference: those locals are
        // gone once the test body ends, so such a lambda must not be called again.
        CCLuaObjcBridge::unregisterAll();
        LuaHostTest::TearDown();
    }

    // Runs a chunk that must not fail; "" or the error.
    std::string run(const char* code) {
        // The chunk runs only if it compiled; either failure leaves its message on top of the
        // stack.
        if (luaL_loadstring(L, code) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            // The text is copied before the pop, because Lua may collect the string once it is off
            // the stack.
            std::string err = lua_tostring(L, -1);
            lua_pop(L, 1);
            return err;
        }
        return "";
    }
};

}  // namespace

TEST_F(LuaObjcBridge, FailuresComeBackAsFalseAndTheirCode) {
    // The colon belongs to the registered name. A script leaves it out, and passing a table as
    // third argument selects the name with the colon, while nil selects the one without. So
    // 'needsArgs' with nil and 'fails' with an empty table both end in -5.
    CCLuaObjcBridge::registerStaticMethod("Device", "needsArgs:", [](const CCLuaObjcValue*) {
        return CCLuaObjcValue();
    });
    CCLuaObjcBridge::registerStaticMethod("Device", "fails", [](const CCLuaObjcValue*) -> CCLuaObjcValue {
        // The exception must not cross into Lua: the last case expects it as code -4. The other
        // cases naming 'fails' expect different codes, so they must be turned down before this
        // handler runs.
        throw std::runtime_error("no battery");
    });
    struct Case { const char* call; int code; };
    // A wrong argument count, a class or method name of the wrong type, or a table with number
    // keys such as {1, 2} gives -1. An unknown class gives -2, and a known class without the
    // wanted method gives -5.
    const Case cases[] = {
        {"CCLuaObjcBridge.callStaticMethod('Device', 'fails')", -1},
        {"CCLuaObjcBridge.callStaticMethod('Device', 'fails', nil, 4)", -1},
        {"CCLuaObjcBridge.callStaticMethod({}, 'fails', nil)", -1},
        {"CCLuaObjcBridge.callStaticMethod('Device', true, nil)", -1},
        {"CCLuaObjcBridge.callStaticMethod('Device', 'needsArgs', {1, 2})", -1},
        {"CCLuaObjcBridge.callStaticMethod('NoSuchClass', 'fails', nil)", -2},
        // Names are never looked up among the program's symbols.
        {"CCLuaObjcBridge.callStaticMethod('libc', 'system', {cmd = 'true'})", -2},
        {"CCLuaObjcBridge.callStaticMethod('Device', 'needsArgs', nil)", -5},
        {"CCLuaObjcBridge.callStaticMethod('Device', 'fails', {})", -5},
        {"CCLuaObjcBridge.callStaticMethod('Device', 'missing', nil)", -5},
        {"CCLuaObjcBridge.callStaticMethod('Device', 'fails', nil)", -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // The call is pasted in twice, once to take its values and once inside select('#') to
        // count them, so each case calls the bridge two times. The count must be exactly 2: false
        // and the code.
        const std::string code = std::string("local ok, v = ") + c.call +
                                 "\nassert(select('#', " + c.call + ") == 2)"
                                 "\nassert(ok == false, tostring(ok))"
                                 "\nassert(v == " + std::to_string(c.code) + ", tostring(v))";
        EXPECT_EQ(run(code.c_str()), "");
    }
}

TEST_F(LuaObjcBridge, EveryArgumentKindReachesTheMethod) {
    CCLuaObjcValue seen;
    int calls = 0;
    CCLuaObjcBridge::registerStaticMethod("Store", "buy:", [&](const CCLuaObjcValue* args) {
        ++calls;
        // The arguments are copied so that they can be examined after the call has returned; each
        // call with arguments replaces the previous copy.
        if (args != nullptr) seen = *args;
        return CCLuaObjcValue();
    });
    // The empty value the handler returns arrives in Lua as true and nil. The function f is a
    // global so that the later chunk can send the very same function again.
    ASSERT_EQ(run("f = function() end\n"
                  "local ok, v = CCLuaObjcBridge.callStaticMethod('Store', 'buy',"
                  " {a = 1.5, b = true, c = 'x', d = f, e = {}})\n"
                  "assert(ok == true and v == nil)\n"
                  "CCLuaObjcBridge.callStaticMethod('Store', 'buy', {d = f})"),
              "");
    ASSERT_EQ(calls, 2);
    // The second call sent only the function, under the same id as before.
    ASSERT_EQ(seen.keys().size(), 1u);
    // A Lua function reaches native code as a positive integer id, not as a value of its own type.
    const CCLuaObjcValue* d = seen.find("d");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->type(), CCLuaObjcValue::Type::Integer);
    EXPECT_GT(d->intValue(), 0);
    const int functionId = d->intValue();

    // Five entries go in and four come out: the nested table under 'e' is left out without failing
    // the call. The id for f must equal the one kept from the earlier chunk.
    ASSERT_EQ(run("CCLuaObjcBridge.callStaticMethod('Store', 'buy', {a = 1.5, b = true, c = 'x', d = f, e = {}})"),
              "");
    EXPECT_EQ(seen.keys().size(), 4u);
    ASSERT_NE(seen.find("a"), nullptr);
    EXPECT_EQ(seen.find("a")->type(), CCLuaObjcValue::Type::Float);
    EXPECT_FLOAT_EQ(seen.find("a")->floatValue(), 1.5f);
    ASSERT_NE(seen.find("b"), nullptr);
    EXPECT_EQ(seen.find("b")->type(), CCLuaObjcValue::Type::Boolean);
    EXPECT_TRUE(seen.find("b")->boolValue());
    ASSERT_NE(seen.find("c"), nullptr);
    EXPECT_EQ(seen.find("c")->stringValue(), "x");
    ASSERT_NE(seen.find("d"), nullptr);
    EXPECT_EQ(seen.find("d")->intValue(), functionId);
    EXPECT_EQ(seen.find("e"), nullptr);
}

TEST_F(LuaObjcBridge, EveryReturnKindBecomesALuaValue) {
    CCLuaObjcBridge::registerStaticMethod("Info", "flag", [](const CCLuaObjcValue*) {
        return CCLuaObjcValue::boolean(true);
    });
    CCLuaObjcBridge::registerStaticMethod("Info", "count", [](const CCLuaObjcValue*) {
        return CCLuaObjcValue::integer(-7);
    });
    CCLuaObjcBridge::registerStaticMethod("Info", "ratio", [](const CCLuaObjcValue*) {
        // 0.25 is exact in binary, so the script can compare it with == after the float becomes a
        // Lua number.
        return CCLuaObjcValue::number(0.25f);
    });
    CCLuaObjcBridge::registerStaticMethod("Info", "name", [](const CCLuaObjcValue*) {
        // The length 3 is needed because a plain C string would end at the zero byte and give just
        // "a". In the chunk the zero is written as a Lua escape, since a real zero byte would cut
        // the chunk's own text short.
        return CCLuaObjcValue::string(std::string("a\0b", 3));
    });
    CCLuaObjcBridge::registerStaticMethod("Info", "nested", [](const CCLuaObjcValue*) {
        CCLuaObjcValue inner = CCLuaObjcValue::dictionary();
        inner.set("level", CCLuaObjcValue::integer(3));
        CCLuaObjcValue outer = CCLuaObjcValue::dictionary();
        outer.set("inner", inner);
        outer.set("id", CCLuaObjcValue::string("x"));
        return outer;
    });
    // A numeric name is accepted as a string.
    CCLuaObjcBridge::registerStaticMethod("42", "7", [](const CCLuaObjcValue*) {
        return CCLuaObjcValue::integer(1);
    });
    EXPECT_EQ(run("local B = CCLuaObjcBridge.callStaticMethod\n"
                  "local ok, v = B('Info', 'flag', nil); assert(ok and v == true)\n"
                  "ok, v = B('Info', 'count', nil); assert(ok and v == -7)\n"
                  "ok, v = B('Info', 'ratio', nil); assert(ok and v == 0.25)\n"
                  "ok, v = B('Info', 'name', nil); assert(ok and v == 'a\\0b')\n"
                  "ok, v = B('Info', 'nested', nil)\n"
                  "assert(ok and type(v) == 'table' and v.id == 'x' and v.inner.level == 3)\n"
                  "ok, v = B(42, 7, nil); assert(ok and v == 1)"),
              "");
}

TEST_F(LuaObjcBridge, NothingIsRegisteredByDefaultAndUnregisteringRemoves) {
    EXPECT_EQ(run("assert(type(CCLuaObjcBridge) == 'table')\n"
                  "local ok, v = CCLuaObjcBridge.callStaticMethod('Device', 'name', nil)\n"
                  "assert(ok == false and v == -2)"),
              "");
    CCLuaObjcBridge::registerStaticMethod("Device", "name", [](const CCLuaObjcValue*) {
        return CCLuaObjcValue::string("linux");
    });
    EXPECT_EQ(run("local ok, v = CCLuaObjcBridge.callStaticMethod('Device', 'name', nil)\n"
                  "assert(ok and v == 'linux')"),
              "");
    // Removing the only method of "Device" makes the class unknown again, so the next call expects
    // -2 and not the -5 of a class that lacks one method.
    CCLuaObjcBridge::unregisterStaticMethod("Device", "name");
    EXPECT_EQ(run("local ok, v = CCLuaObjcBridge.callStaticMethod('Device', 'name', nil)\n"
                  "assert(ok == false and v == -2)"),
              "");
}
