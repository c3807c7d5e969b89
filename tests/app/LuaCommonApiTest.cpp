// LuaCommonApiTest.cpp: the game's services as the scripts see them, through
// the real Lua host: registration, constants, and CommonApi's functions with
// good and malformed arguments.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "CCLuaEngine.h"
#include "LuaBindingSupport.h"
#include "LuaEngineBindings.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCObject.h"
#include "common/CommonApi.h"
#include "director/CCDirector.h"
#include "scheduler/CCScheduler.h"
#include "script/GameScriptRegistry.h"
#include "script_support/CCScriptSupport.h"
#include "support/LuaRun.h"
#include "tolua_fix.h"

namespace fs = std::filesystem;

namespace {

// Drives the CommonApi functions, constants and type names from Lua chunks in the engine's shared
// Lua state, and checks how classes are added to the script registry. The suite registers the
// game's bindings once; each test then gets an autorelease pool, an empty reply queue and a
// temporary folder that scripts see as TEST_DIR. Most checks are asserts inside a chunk: run
// returns the error text, so "" means all of them held. Globals a script sets stay in the shared
// state for later tests, while the registry test at the end opens and closes a state of its own.
class LuaCommonApiTest : public ::testing::Test {
protected:
    // Runs once before the first test. The engine is made the script engine first, and the game's
    // bindings then go into the Lua state it owns.
    static void SetUpTestSuite() {
        CCLuaEngine* engine = CCLuaEngine::defaultEngine();
        CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        tolua_Game_open(engine->getLuaStack()->getLuaState());
    }

    void SetUp() override {
        L = CCLuaEngine::defaultEngine()->getLuaStack()->getLuaState();
        // Objects autoreleased during a test land in this pool and are let go when TearDown pops
        // it, instead of piling up across tests.
        CCPoolManager::sharedPoolManager()->push();
        // The reply queue outlives a test, and tests here count its entries exactly, so it has to
        // start empty.
        CommonApi::purgeAsyncResponse();
        char pattern[] = "/tmp/luaapi-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // The trailing slash lets scripts add a file name directly, as in TEST_DIR .. "d".
        lua_pushstring(L, (dir + "/").c_str());
        lua_setglobal(L, "TEST_DIR");
    }

    void TearDown() override {
        // Lua's garbage goes first and the pool last, so objects the pool still holds are alive
        // while the collector and the two resets run.
        collectLuaGarbage(L);
        CommonApi::purgeAsyncResponse();
        // playVideo leaves the video state at 1 in one test, while another expects to find 0.
        CommonApi::resetVideo();
        CCPoolManager::sharedPoolManager()->pop();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Runs a chunk; "" when it ran without error, else the error.
    std::string run(const std::string& code) { return runLuaChunk(L, code); }

    lua_State* L = nullptr;
    std::string dir;
};

TEST_F(LuaCommonApiTest, ConstantsAreGlobalNumbersAndTypeNamesAreDeclared) {
    // Values repeat between the groups (kSocketNone, kRemove and kUpdateNone are all 0), so each
    // constant is checked by name. They are plain globals: the class tables must not carry them as
    // well.
    EXPECT_EQ(run(R"(
        local expected = {
            kSocketNone = 0, kSocketWait = 1, kSocketSuccess = 2, kSocketFail = 3,
            kConnectWait = 4, kConnectSuccess = 5, kConnectFail = 6,
            kRemove = 0, kNotRemove = 1, kAsChild = 2,
            kNtoNone = 0, kNtoCCLabelTTF = 1, kNtoCCLabelBMFont = 2, kNtoCCLabelAtlas = 3, kNtoUILabel = 4,
            kPtoNone = 0, kPtoCCProgressTimer = 1, kPtoUILoadingBar = 2,
            kUpdateNone = 0, kUpdateProgress = 1, kUpdateFail = 2, kUpdateSuccess = 3,
        }
        for name, value in pairs(expected) do
            assert(type(_G[name]) == "number", name)
            assert(_G[name] == value, name)
        end
        assert(type(CommonApi) == "table")
        assert(CommonApi.kConnectSuccess == nil)
        assert(SocketConnection == nil or rawget(SocketConnection, "kConnectSuccess") == nil)
        -- A type name only: nothing to create one with.
        assert(GraySprite == nil)
    )"), "");
    for (const char* name : {"CommonApi", "Request", "Response", "SocketConnection", "GraySprite", "Animation",
                             "VersionUpdate", "NumberTo", "ProgressTo"}) {
        // Pushes the metatable registered under the name, or nil if there is none. GraySprite has
        // one although it has no global table, so a cast to that name can work. The pop keeps the
        // stack level through the loop.
        luaL_getmetatable(L, name);
        EXPECT_TRUE(lua_istable(L, -1)) << name;
        lua_pop(L, 1);
    }
}

TEST_F(LuaCommonApiTest, RequestsAndRepliesThroughTheColonForm) {
    // A reply's type is the request's plus one, 10 giving 11 and 50 giving 51, and replies keep
    // the order of the requests. Once the returned array is emptied, the next call must show
    // nothing left.
    EXPECT_EQ(run(R"(
        assert(CommonApi:syncRequest('{"type":2}') == '{"value":1,"isAvailable":true}')
        assert(CommonApi:syncRequest('{"type":4}') == '{"value":0}')
        CommonApi:asyncRequest('{"type":10}')
        CommonApi:asyncRequest('{"type":10}')
        CommonApi:asyncRequest('{"type":50}')
        local replies = CommonApi:getAsyncResponse()
        assert(replies:count() == 3, replies:count())
        local first = tolua.cast(replies:objectAtIndex(0), "CCString"):getCString()
        assert(first == '{"type":11,"value":true}', first)
        local last = tolua.cast(replies:objectAtIndex(2), "CCString"):getCString()
        assert(last == '{"type":51,"value":0}', last)
        replies:removeAllObjects()
        assert(CommonApi:getAsyncResponse():count() == 0)
        assert(CommonApi:calTextLen("abc", "Arial", 20) == 100)
        assert(type(CommonApi:currentTimeMillis()) == "number")
        assert(CommonApi:getVideoState() == 0)
        CommonApi:setEditTextHeight(40)
    )"), "");
}

TEST_F(LuaCommonApiTest, MalformedArgumentsGetTheFailureReplyAndNeverRaise) {
    // select('#', ...) counts results, so 0 means renameFile returned nothing at all, not even
    // nil. With a table as the width, cutText gives the text back uncut. asyncRequest queues no
    // reply for arguments it cannot use.
    EXPECT_EQ(run(R"(
        local fail = '{"value":0}'
        assert(CommonApi:syncRequest() == fail)
        assert(CommonApi:syncRequest({}) == fail)
        assert(CommonApi:syncRequest(true) == fail)
        assert(CommonApi:syncRequest('{"type":"2"}') == fail)
        assert(CommonApi:syncRequest(2) == fail)
        -- The dot form leaves the command at index 1, which is not read.
        assert(CommonApi.syncRequest('{"type":2}') == fail)
        CommonApi:asyncRequest({})
        CommonApi:asyncRequest()
        assert(CommonApi:getAsyncResponse():count() == 0)
        assert(CommonApi:getFileInfo() == fail)
        assert(CommonApi:createFile(nil, true) == fail)
        assert(CommonApi:deleteFile({}) == fail)
        assert(select('#', CommonApi:renameFile(nil, "x")) == 0)
        assert(select('#', CommonApi:renameFile("x")) == 0)
        assert(CommonApi:cutText() == nil)
        assert(CommonApi:cutText("abc", {}, nil, "x") == "abc")
        CommonApi:onExit()
        CommonApi:setAnimationInterval(0)
        CommonApi:setAnimationInterval(-1)
        CommonApi:setAnimationInterval("fast")
        CommonApi:playVideo({})
        assert(CommonApi:getVideoState() == 1)  -- no view here: ends at once
    )"), "");
}

// Whatever number a script passes, the frame interval stays one the display link
// can keep; the interpreter and the compiler reach the same call.
// A width past what an int holds is the widest there is: math.huge, the usual
// "no limit", leaves the text whole rather than wrapping to a width of 0 (or
// of 2^32 + 20's 20) and cutting the text after its first characters.
TEST_F(LuaCommonApiTest, CutTextWidthsPastAnIntAreTheWidest) {
    // Every character is 10 points wide.
    CommonApi::setTextMeasurer([](const std::string& text, const char*, int) {
        // At 10 points a byte "abcdefgh" is 80 wide, so a width of 50 keeps "abcde". Widths far
        // below zero still leave the first character, "a".
        return static_cast<float>(text.size() * 10);
    });
    // The result is held rather than checked at once, so the measurer is set again before anything
    // is reported and later tests do not inherit the fixed widths.
    const std::string error = run(R"(
        for _, wide in ipairs({1 / 0, 2^31, 2^32, 2^32 + 20, 2^40, 1e300}) do
            local got = CommonApi:cutText("abcdefgh", wide, "Arial", 20)
            assert(got == "abcdefgh", tostring(wide) .. " gave " .. got)
        end
        for _, narrow in ipairs({-1 / 0, -2^31 - 1, -1e300}) do
            local got = CommonApi:cutText("abcdefgh", narrow, "Arial", 20)
            assert(got == "a", tostring(narrow) .. " gave " .. got)
        end
        assert(CommonApi:cutText("abcdefgh", 50, "Arial", 20) == "abcde")
    )");
    CommonApi::setPrefixMeasurer(CommonApi::systemFontMeasurer());
    EXPECT_EQ(error, "");
}

TEST_F(LuaCommonApiTest, AnimationIntervalKeepsToFrameIntervals) {
    // The same script runs compiled and interpreted, because LuaJIT may convert a number argument
    // differently in compiled code.
    for (const char* jit : {"jit.on()", "jit.off()"}) {
        SCOPED_TRACE(jit);
        testing::internal::CaptureStdout();
        // The list holds numbers too large, infinities, not-a-number, zero, a negative, 1.5 and a
        // text; after each the interval must still read 1/30. Setting 1, which is accepted, ends
        // the round, so the next round's 1/30 is a real change again.
        const std::string error = run(std::string(jit) + R"(
            local director = CCDirector:sharedDirector()
            for round = 1, 8 do  -- enough passes for the compiler to take the inner loop
                CommonApi:setAnimationInterval(1 / 30)
                for _, refused in ipairs({2^31, 1e300, 1 / 0, -1 / 0, 0 / 0, 0, -1, 1.5, "fast"}) do
                    CommonApi:setAnimationInterval(refused)
                    assert(director:getAnimationInterval() == 1 / 30, tostring(refused))
                end
                CommonApi:setAnimationInterval(1)
                assert(director:getAnimationInterval() == 1)
            end
        )");
        // Capture ends before the expectations, so their failure messages reach the real output.
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(error, "");
        size_t refusals = 0;
        // Searching on from at + 1 moves past the match just counted; from at itself the loop
        // would find it forever.
        for (size_t at = log.find("CommonApi.setAnimationInterval: refused"); at != std::string::npos;
             at = log.find("CommonApi.setAnimationInterval: refused", at + 1)) {
            ++refusals;
        }
        // Eight rounds of nine refused values make 72 lines. A value dropped without a message on
        // either path would lower the count.
        EXPECT_EQ(refusals, 8u * 9u);
    }
    // The last pass turned the compiler off for the whole shared state, so it is switched on again
    // for the tests that follow.
    EXPECT_EQ(run("jit.on()"), "");
    CCDirector* director = CCDirector::sharedDirector();
    // In cocos2d-x end() only asks for the shutdown and the next mainLoop() carries it out, so
    // both calls are needed, in this order.
    director->end();
    director->mainLoop();
}

// A value of another kind where a node goes is the same mistake as in the
// engine's own functions: an error naming the call, tail calls included.
TEST_F(LuaCommonApiTest, ValuesOfAnotherKindWhereANodeGoesRaise) {
    // The colon form passes CommonApi itself as argument 1, so the node is #2 and cutText's width
    // #3. Cases with return are tail calls, where the calling function's frame is already gone.
    // The messages contain brackets, so string.find is told to match plain text. The last two
    // lines show that nil and a real node are accepted.
    EXPECT_EQ(run(R"lua(
        local cases = {
            {function() CommonApi:onEnter({}) end, "bad argument #2 to 'onEnter' (expected CCNode)"},
            {function() return CommonApi:onExit(42) end, "bad argument #2 to 'onExit' (expected CCNode)"},
            {function() CommonApi:onEnter(CommonApi:getAsyncResponse()) end,
             "bad argument #2 to 'onEnter' (expected CCNode)"},
            {function() return CommonApi:syncRequest(CCNode:create()) end,
             "bad argument #2 to 'syncRequest' (expected string)"},
            {function() return CommonApi:cutText("abc", CCNode:create()) end,
             "bad argument #3 to 'cutText' (expected number)"},
        }
        for i, case in ipairs(cases) do
            local ok, err = pcall(case[1])
            assert(not ok, "case " .. i .. " raised nothing")
            assert(string.find(err, case[2], 1, true), "case " .. i .. ": " .. err)
        end
        CommonApi:onEnter(nil)
        CommonApi:onExit(CCNode:create())
    )lua"), "");
}

TEST_F(LuaCommonApiTest, FileOperationsFromScripts) {
    // Asking about a path that does not exist still succeeds: value is 1 and exists is false. The
    // delete names the folder with a trailing slash while it still holds "g", so it has to remove
    // the contents too.
    EXPECT_EQ(run(R"(
        local ok = '{"value":1}'
        assert(CommonApi:createFile(TEST_DIR .. "d", true) == ok)
        assert(CommonApi:createFile(TEST_DIR .. "d/f", false) == ok)
        assert(CommonApi:getFileInfo(TEST_DIR .. "d/f") == '{"value":1,"exists":true,"size":0}')
        assert(CommonApi:renameFile(TEST_DIR .. "d/f", TEST_DIR .. "d/g") == ok)
        assert(CommonApi:getFileInfo(TEST_DIR .. "d/f") == '{"value":1,"exists":false,"size":0}')
        assert(CommonApi:deleteFile(TEST_DIR .. "d/") == ok)
        assert(CommonApi:getFileInfo(TEST_DIR .. "d") == '{"value":1,"exists":false,"size":0}')
    )"), "");
}

TEST_F(LuaCommonApiTest, TheLoginReplyReachesScriptsAsJson) {
    // The quote inside the token tests the escaping: to"ken must arrive as to\"ken within the JSON
    // text.
    setenv("GAME_LOGIN_TOKEN", R"(to"ken)", 1);
    EXPECT_EQ(run(R"(CommonApi:asyncRequest('{"type":20}'))"), "");
    // No main loop runs in this test, so the scheduler is stepped by hand, two ticks of 1/60
    // second, before the reply is read.
    for (int i = 0; i < 2; ++i) CCDirector::sharedDirector()->getScheduler()->update(1.0f / 60);
    const std::string result = run(R"(
        local replies = CommonApi:getAsyncResponse()
        assert(replies:count() == 1)
        local text = tolua.cast(replies:objectAtIndex(0), "CCString"):getCString()
        assert(text == '{"type":21,"value":["13","to\\"ken"]}', text)
    )");
    // Unset before the result is checked, so later tests do not see the token.
    unsetenv("GAME_LOGIN_TOKEN");
    EXPECT_EQ(result, "");
}

int pingFunction(lua_State* L) {
    lua_pushstring(L, "pong");
    // Tells Lua how many values on the stack are results: the one string.
    return 1;
}

// tolua_function adds to the table open at the top of the stack, here that of Response, which is
// why the script calls Response:ping().
void registerPing(lua_State* L) { tolua_function(L, "ping", pingFunction); }

TEST(GameScriptRegistryTest, ServicesAddedLaterRegisterInTheirSlot) {
    // A name the registry has no slot for is refused, and so is a null name.
    EXPECT_FALSE(tolua_Game_addClass({"Nonsense", "", nullptr, nullptr}));
    EXPECT_FALSE(tolua_Game_addClass({nullptr, "", nullptr, nullptr}));
    // Added before tolua_Game_open below, since opening is what runs registerPing for the new
    // state.
    ASSERT_TRUE(tolua_Game_addClass({"Response", "CCObject", nullptr, registerPing}));

    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // The order matters: the tolua support tables come first, then the engine's classes, then the
    // game's, as Response names the engine's CCObject as its base.
    toluafix_open(L);
    tolua_Engine_open(L);
    EXPECT_EQ(tolua_Game_open(L), 1);
    // An object of the class answers the engine object's own functions.
    CCPoolManager::sharedPoolManager()->push();
    CCObject* object = new CCObject();
    // The new object starts with a count of 1, which the pool will release. The script expects to
    // read that same 1, so handing the object to Lua must not add a reference.
    object->autorelease();
    // The C++ object is a plain CCObject pushed under the type name "Response"; that name decides
    // which methods Lua finds, with retain and release coming from the base class.
    toluafix_pushusertype_ccobject(L, static_cast<int>(object->m_uID), &object->m_nLuaID, object, "Response");
    lua_setglobal(L, "obj");
    // Only compiles the chunk and leaves it on the stack; lua_pcall below runs it.
    ASSERT_EQ(luaL_loadstring(L, R"(
        assert(Response:ping() == "pong")
        assert(obj:retainCount() == 1)
        obj:retain()
        assert(obj:retainCount() == 2)
        obj:release()
        assert(CommonApi.syncRequest ~= nil)
        assert(kUpdateSuccess == 3)
    )"), 0);
    EXPECT_EQ(lua_pcall(L, 0, 0, 0), 0) << lua_tostring(L, -1);
    // toluafix hears of the closing while the state is still usable. The pool is popped after
    // lua_close, so the object outlives the Lua value that points to it.
    toluafix_closing_state(L);
    lua_close(L);
    CCPoolManager::sharedPoolManager()->pop();
}

}  // namespace
