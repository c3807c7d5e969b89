// HostConformanceTest.cpp: the answers of the Lua host checked case by case:
// which file `require` reads for a module name and in which folder it looks
// first, handler ids and handlers removed while they run, what the engine's
// script calls answer, the static-method bridge's signatures and failure
// codes, the engine's calls into scripts that guard their globals with a
// metatable that raises, and events whose pushes run a script's finalizer
// that raises.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "CCLuaObjcBridge.h"
#include "base/CCArray.h"
#include "base/CCString.h"
#include "support/CapturedLog.h"
#include "support/LuaTestFixture.h"
#include "tolua_fix.h"

namespace {

// A folder of its own under the test process's private TMPDIR (outside the
// writable folder), which the test main removes when the process ends.
class ScratchFolder {
public:
    ScratchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        m_path = std::string(tmp != nullptr ? tmp : "/tmp") + "/host-XXXXXX";
        if (mkdtemp(m_path.data()) == nullptr) m_path.clear();
    }

    const std::string& path() const { return m_path; }

    // Writes the file (its folders made as needed).
    void write(const std::string& name, const std::string& bytes) const {
        for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
            ::mkdir((m_path + "/" + name.substr(0, slash)).c_str(), 0700);
        }
        std::ofstream(m_path + "/" + name, std::ios::binary) << bytes;
    }

private:
    std::string m_path;
};

}  // namespace

class HostConformance : public LuaHostTest {
protected:
    std::string run(const std::string& code) { return runLuaChunk(L, code); }

    // A handler id for the function the chunk returns.
    int handler(const char* code) {
        eval(code);
        const int id = toluafix_ref_function(L, lua_gettop(L), 0);
        lua_settop(L, 0);
        return id;
    }
};

namespace {

struct ModuleCase {
    const char* module;
    // What require gives (as tostring shows it), or the start of its error.
    const char* result;
    bool raises;
};

// Every module returns the name of the folder it was read from and its file.
const ModuleCase kModules[] = {
    {"hc.ui.main", "first:hc/ui/main.lua", false},
    {"hc.ui.main.lua", "first:hc/ui/main.lua", false},  // the suffix goes before the dots turn
    {"hc.a.luab.c", "first:hc/a.lua", false},            // cut at the last ".lua", wherever it is
    {"hc.both", "first:hc/both.lua", false},             // the folder searched first wins
    {"hc.onlysecond", "second:hc/onlysecond.lua", false},
    {"hc.compiled", "compiled in the game folder", false},
    {"hc.empty", "true", false},       // an empty file returns nothing
    {"hc.novalue", "true", false},     // nor does a module without a return
    {"hc.fails", "hc/fails.lua:1: failed while running", true},
    {"hc.syntax", "error loading module hc.syntax from file hc/syntax.lua :\n\t", true},
};

}  // namespace

// The module loader turns a module name into the file it reads, through the
// game's search paths in their order, and loads source text and precompiled
// chunks from the game's folders alike.
TEST_F(HostConformance, RequireReadsTheFileTheModuleNameNames) {
    const ScratchFolder first;
    const ScratchFolder second;
    ASSERT_FALSE(first.path().empty());
    ASSERT_FALSE(second.path().empty());
    for (const char* name : {"hc/ui/main.lua", "hc/a.lua", "hc/both.lua"}) {
        first.write(name, std::string("return 'first:") + name + "'");
    }
    second.write("hc/both.lua", "return 'second:hc/both.lua'");
    second.write("hc/onlysecond.lua", "return 'second:hc/onlysecond.lua'");
    first.write("hc/empty.lua", "");
    first.write("hc/novalue.lua", "local unused = 1");
    first.write("hc/fails.lua", "error('failed while running')");
    first.write("hc/syntax.lua", "return return");
    eval("return string.dump(function() return 'compiled in the game folder' end)");
    size_t size = 0;
    const char* dumped = lua_tolstring(L, -1, &size);
    first.write("hc/compiled.lua", std::string(dumped, size));
    lua_settop(L, 0);

    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    files->addSearchPath(first.path().c_str());
    files->addSearchPath(second.path().c_str());
    for (const ModuleCase& c : kModules) {
        SCOPED_TRACE(c.module);
        lua_pushstring(L, c.module);
        lua_setglobal(L, "MODULE");
        eval("local ok, r = pcall(require, MODULE) package.loaded[MODULE] = nil MODULE = nil "
             "return (ok and '' or 'error:') .. tostring(r)");
        const std::string got = lua_tostring(L, -1);
        lua_settop(L, 0);
        const std::string expected = std::string(c.raises ? "error:" : "") + c.result;
        if (c.raises) {
            EXPECT_EQ(got.substr(0, expected.size()), expected) << got;
        } else {
            EXPECT_EQ(got, expected);
        }
    }
    files->removeSearchPath(second.path().c_str());
    files->removeSearchPath(first.path().c_str());
    files->purgeCachedEntries();
}

namespace {

struct BridgeCase {
    const char* call;
    // tostring of the two results, joined by a space.
    const char* results;
    // What the method saw: "none" (no dictionary), else its keys in order.
    const char* seen;
};

const BridgeCase kBridgeCases[] = {
    {"B('Shop', 'price', {item = 'gem'})", "true 5", "item"},
    {"B('Shop', 'price', nil)", "false -5", ""},          // the form without a table is not registered
    {"B('Shop', 'open', nil)", "true nil", "none"},
    {"B('Shop', 'open', 12)", "true nil", "none"},        // a value that is no table is no argument
    {"B('Shop', 'open', {})", "false -5", ""},
    // The name written with its colon and no table: the method that takes a
    // table gets one, with nothing in it.
    {"B('Shop', 'price:', nil)", "true 1", ""},
    {"B('Shop', 'price:', {item = 'gem'})", "false -5", ""},
    {"B('Shop', 'sell', nil)", "false -5", ""},
    {"B('Nobody', 'open', nil)", "false -2", ""},
    {"B('Shop', 'price', {[1] = 'gem'})", "false -1", ""},
    {"B('Shop', 'price', {item = 'gem'}, 4)", "false -1", ""},
    {"B('Shop', nil, nil)", "false -1", ""},
};

// A method that throws an exception that is no std::exception.
struct NotAStdException {
    int code;
};

}  // namespace

// The bridge answers every call with two values; the method is reached only in
// the form the call names, and whatever it throws comes back as -4 and a log
// line, never as a Lua error.
TEST_F(HostConformance, StaticMethodBridgeSignaturesAndCodes) {
    CCLuaObjcBridge::unregisterAll();
    std::string seen;
    CCLuaObjcBridge::registerStaticMethod("Shop", "price:", [&seen](const CCLuaObjcValue* args) {
        if (args == nullptr) {
            seen = "none";
            return CCLuaObjcValue::integer(-1);
        }
        seen.clear();
        for (const std::string& key : args->keys()) seen += key;
        const CCLuaObjcValue* item = args->find("item");
        return CCLuaObjcValue::integer(item != nullptr && item->stringValue() == "gem" ? 5 : 1);
    });
    CCLuaObjcBridge::registerStaticMethod("Shop", "open", [&seen](const CCLuaObjcValue* args) {
        seen = args == nullptr ? "none" : "a dictionary";
        return CCLuaObjcValue();
    });
    for (const BridgeCase& c : kBridgeCases) {
        SCOPED_TRACE(c.call);
        seen.clear();
        eval((std::string("local B = CCLuaObjcBridge.callStaticMethod "
                          "local r = {pcall(function() return select('#', ") + c.call + "), " + c.call + " end)} "
             "if not r[1] then return 'raised: ' .. tostring(r[2]) end "
             "return (r[2] == 2 and '' or 'count ' .. r[2] .. ': ') .. tostring(r[3]) .. ' ' .. tostring(r[4])")
                 .c_str());
        EXPECT_STREQ(lua_tostring(L, -1), c.results);
        EXPECT_EQ(seen, c.seen);
        lua_settop(L, 0);
    }

    CCLuaObjcBridge::registerStaticMethod("Device", "std", [](const CCLuaObjcValue*) -> CCLuaObjcValue {
        throw std::runtime_error("no battery");
    });
    CCLuaObjcBridge::registerStaticMethod("Device", "int", [](const CCLuaObjcValue*) -> CCLuaObjcValue {
        throw 7;
    });
    CCLuaObjcBridge::registerStaticMethod("Device", "own:", [](const CCLuaObjcValue*) -> CCLuaObjcValue {
        throw NotAStdException{3};
    });
    const struct {
        const char* call;
        const char* logged;
    } kThrows[] = {
        {"B('Device', 'std', nil)", "EXCEPTION THROW: no battery"},
        {"B('Device', 'int', nil)", "EXCEPTION THROW: "},
        {"B('Device', 'own', {a = 1})", "EXCEPTION THROW: "},
    };
    for (const auto& t : kThrows) {
        SCOPED_TRACE(t.call);
        CapturedLog log;
        eval((std::string("local B = CCLuaObjcBridge.callStaticMethod "
                          "local r = {pcall(function() return ") + t.call + " end)} "
             "return tostring(r[1]) .. ' ' .. tostring(r[2]) .. ' ' .. tostring(r[3])")
                 .c_str());
        EXPECT_STREQ(lua_tostring(L, -1), "true false -4");
        EXPECT_TRUE(log.has(t.logged)) << log;
        lua_settop(L, 0);
    }
    CCLuaObjcBridge::unregisterAll();
}

namespace {

int removeHandler(lua_State* L) {
    CCLuaEngine::defaultEngine()->removeScriptHandler(static_cast<int>(luaL_checkinteger(L, 1)));
    return 0;
}

// Runs the handler from native code, with the arguments after its id; its
// answer. The argument is read again after the call: the caller's values stay.
int callHandler(lua_State* L) {
    const int id = static_cast<int>(luaL_checkinteger(L, 1));
    CCLuaStack* stack = CCLuaEngine::defaultEngine()->getLuaStack();
    const int count = lua_gettop(L) - 1;
    for (int i = 2; i <= count + 1; ++i) lua_pushvalue(L, i);
    const int answer = stack->executeFunctionByHandler(id, count);
    lua_pushinteger(L, answer);
    lua_pushinteger(L, lua_gettop(L) == count + 2 && luaL_checkinteger(L, 1) == id ? 1 : 0);
    return 2;
}

}  // namespace

// Handler ids count up from one registration to the next and are never given
// again; a handler removed while it runs (by itself, or by a handler it runs)
// finishes its call, and its id then calls nothing. Calls nest: a handler's
// handler answers its caller, and an error in the inner one stops it alone.
TEST_F(HostConformance, HandlerIdsAndHandlersRemovedWhileTheyRun) {
    lua_register(L, "removeHandler", removeHandler);
    lua_register(L, "callHandler", callHandler);
    const int first = handler("return function() return 1 end");
    const int second = handler("return function() return 2 end");
    EXPECT_EQ(second, first + 1);
    stack->removeScriptHandler(second);
    const int third = handler("return function() return 3 end");
    EXPECT_EQ(third, second + 1) << "a removed id is not given again";

    lua_pushinteger(L, first);
    lua_setglobal(L, "OTHER");
    const int self = handler("return function(id) removeHandler(id) collectgarbage('collect') "
                             "local t = {} for i = 1, 100 do t[i] = i end return #t end");
    const int outer = handler("return function(id, a) "
                              "  local inner, kept = callHandler(OTHER) "
                              "  removeHandler(OTHER) "
                              "  local again = callHandler(OTHER) "
                              "  local failed = callHandler(id + 1, 'x') "
                              "  return inner * 1000 + kept * 100 + again * 10 + failed + a end");
    const int failing = handler("return function(x) error('inner failed ' .. x) end");
    ASSERT_EQ(failing, outer + 1);

    lua_pushinteger(L, self);
    EXPECT_EQ(stack->executeFunctionByHandler(self, 1), 100);
    EXPECT_FALSE(stack->pushFunctionByHandler(self));
    lua_pushinteger(L, self);
    EXPECT_EQ(stack->executeFunctionByHandler(self, 1), 0);
    EXPECT_EQ(lua_gettop(L), 0);

    lua_pushinteger(L, outer);
    lua_pushinteger(L, 5);
    EXPECT_EQ(stack->executeFunctionByHandler(outer, 2), 1105) << "inner 1, kept 1, removed 0, failed 0, plus 5";
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(run("OTHER = nil removeHandler = nil callHandler = nil"), "");
    for (const int id : {third, outer, failing}) stack->removeScriptHandler(id);
}

namespace {

struct ScriptFileCase {
    const char* file;
    const char* bytes;
    int result;
    // What the one "[LUA ERROR] " line that a failure logs holds; "" when
    // nothing is logged.
    const char* logged;
};

const ScriptFileCase kScriptFiles[] = {
    {"hc/values.lua", "ran = 'values' return 5, 6", 0, ""},
    {"hc/nothing.lua", "ran = 'nothing'", 0, ""},
    {"hc/shebang.lua", "#!/usr/bin/env lua\nran = 'shebang'", 0, ""},
    {"hc/bom.lua", "\xEF\xBB\xBFran = 'bom'", 0, ""},
    {"hc/raises.lua", "ran = 'raises' error('stopped here')", 1, "hc/raises.lua:1: stopped here"},
    {"hc/syntax.lua", "ran = = 1", 1, "hc/syntax.lua:1: "},
    {"hc/missing.lua", nullptr, 1, "hc/missing.lua"},
};

}  // namespace

// What the engine's script calls answer: a script file 0 when it ran to its end
// (whatever it returns) and 1, with one log line, when it could not be loaded
// or raised; a global function its result as a number; and the Lua stack empty
// after each.
TEST_F(HostConformance, EngineScriptCallAnswers) {
    const ScratchFolder folder;
    ASSERT_FALSE(folder.path().empty());
    for (const ScriptFileCase& c : kScriptFiles) {
        if (c.bytes != nullptr) folder.write(c.file, c.bytes);
    }
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    files->addSearchPath(folder.path().c_str());
    for (const ScriptFileCase& c : kScriptFiles) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(run("ran = nil"), "");
        CapturedLog log;
        EXPECT_EQ(engine->executeScriptFile(c.file), c.result);
        EXPECT_EQ(lua_gettop(L), 0);
        const std::string& text = log.text();
        const size_t at = text.find("[LUA ERROR] ");
        if (*c.logged == '\0') {
            EXPECT_EQ(at, std::string::npos) << text;
            EXPECT_EQ(run("assert(ran ~= nil, 'the file did not run')"), "");
        } else {
            EXPECT_NE(at, std::string::npos) << text;
            EXPECT_EQ(text.find("[LUA ERROR] ", at + 1), std::string::npos) << "logged once: " << text;
            EXPECT_NE(text.find(c.logged, at), std::string::npos) << text;
        }
    }
    files->removeSearchPath(folder.path().c_str());
    files->purgeCachedEntries();

    const struct {
        const char* global;
        int result;
    } kGlobals[] = {{"hc_seven", 7}, {"hc_text", 12}, {"hc_yes", 1}, {"hc_table", 0},
                    {"hc_number", 0}, {"hc_fails", 0}, {"hc_unset", 0}};
    ASSERT_EQ(run("function hc_seven() return 7.9 end function hc_text() return '12' end "
                  "function hc_yes() return true end hc_table = {} hc_number = 3 "
                  "function hc_fails() error('no') end"),
              "");
    for (const auto& g : kGlobals) {
        SCOPED_TRACE(g.global);
        EXPECT_EQ(engine->executeGlobalFunction(g.global), g.result);
        EXPECT_EQ(lua_gettop(L), 0);
    }
    EXPECT_EQ(run("hc_seven, hc_text, hc_yes, hc_table, hc_number, hc_fails, ran = nil"), "");
}

// Scripts may guard their globals with a metatable whose __index raises for a
// name never set. The engine reads globals of its own (the scripts' error
// handler, a global function it is asked to run) outside any script: such a
// read must not end the game, and a name the metatable does give is found.
TEST_F(HostConformance, GlobalsGuardedByAMetatableThatRaises) {
    ASSERT_EQ(run("__G__TRACKBACK__ = nil reported = nil "
                  "function answer() return 6 end "
                  "setmetatable(_G, {__index = function(_, name) error('undeclared global ' .. name, 2) end})"),
              "");
    const int ok = handler("return function(a, b) return a + b end");
    const int fails = handler("return function() error('handler failed') end");
    lua_pushinteger(L, 3);
    lua_pushinteger(L, 4);
    EXPECT_EQ(stack->executeFunctionByHandler(ok, 2), 7);
    EXPECT_EQ(stack->executeFunctionByHandler(fails, 0), 0);
    EXPECT_EQ(engine->executeGlobalFunction("answer"), 6);
    EXPECT_EQ(engine->executeGlobalFunction("never_declared"), 0);
    EXPECT_EQ(engine->executeString("return answer() + 1"), 7);
    EXPECT_EQ(lua_gettop(L), 0);

    // The error handler given through the metatable is used.
    ASSERT_EQ(run("setmetatable(_G, {__index = {__G__TRACKBACK__ = function(m) rawset(_G, 'reported', m) end}})"),
              "");
    EXPECT_EQ(stack->executeFunctionByHandler(fails, 0), 0);
    EXPECT_EQ(run("assert(tostring(reported):find('handler failed', 1, true), tostring(reported))"), "");
    EXPECT_EQ(run("setmetatable(_G, nil) reported = nil answer = nil"), "");
    stack->removeScriptHandler(ok);
    stack->removeScriptHandler(fails);
}

// A script's finalizer (__gc) that raises runs in whichever allocation on the
// Lua state reaches the collector's next step. For an event that is one of
// the event's own pushes (its name, an argument's text), made
// outside any protected call: the error is logged there and that event answers
// 0, and the game and the events after it go on.
TEST_F(HostConformance, FinalizerErrorsInAnEventsPushesAreLogged) {
    const int h = handler("return function() calls = calls + 1 return 1 end");
    const struct {
        const char* what;
        std::function<int(int)> fire;
    } kEvents[] = {
        {"an event named anew each time",
         [&](int i) { return engine->executeEvent(h, (std::to_string(i) + std::string(4000, 'e')).c_str()); }},
        {"an event with a text argument",
         [&](int i) {
             CCArray* args = CCArray::create();
             args->addObject(CCString::create(std::to_string(i) + std::string(4000, 'a')));
             return engine->executeEventWithArgs(h, args);
         }},
    };
    for (const auto& e : kEvents) {
        SCOPED_TRACE(e.what);
        // A collector that steps at every allocation check, and garbage whose
        // finalizer raises.
        ASSERT_EQ(run("calls = 0 finalized = false collectgarbage('collect') "
                      "collectgarbage('setpause', 0) collectgarbage('setstepmul', 10000) "
                      "do local p = newproxy(true) "
                      "  getmetatable(p).__gc = function() finalized = true error('finalizer failed') end end"),
                  "");
        CapturedLog log;
        int fired = 0;
        int answered = 0;
        for (; fired < 20000; ++fired) {
            answered += e.fire(fired);
            lua_getglobal(L, "finalized");
            const bool finalized = lua_toboolean(L, -1) != 0;
            lua_settop(L, 0);
            if (finalized) break;
        }
        ASSERT_LT(fired, 20000) << "the finalizer never ran";
        for (int i = 0; i < 3; ++i) answered += e.fire(fired + 1 + i);
        EXPECT_EQ(run("collectgarbage('setpause', 200) collectgarbage('setstepmul', 200)"), "");
        EXPECT_TRUE(log.has("[LUA ERROR] ")) << log;
        EXPECT_TRUE(log.has("finalizer failed")) << log;
        eval("return calls");
        const int calls = static_cast<int>(lua_tointeger(L, -1));
        lua_settop(L, 0);
        EXPECT_EQ(answered, calls) << "each call of the handler answers 1";
        EXPECT_GE(calls, fired + 3) << "at most the event whose push raised is lost";
        EXPECT_EQ(lua_gettop(L), 0);
    }
    EXPECT_EQ(run("calls = nil finalized = nil"), "");
    stack->removeScriptHandler(h);
}
