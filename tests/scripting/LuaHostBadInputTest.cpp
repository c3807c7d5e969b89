// LuaHostBadInputTest.cpp: hostile input to the Lua host. Files a hot update or
// anyone else put in the player's writable folder: a precompiled chunk there is
// never run, whichever loader a script reaches it by and however its path is
// spelt (the runtime does not check precompiled code, and crafted code
// corrupts memory). Scripts that run in the middle of a wrapper's argument
// reads and let go of an object it already read.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/LuaSceneFixture.h"
#include "support/LuaTestFixture.h"

namespace {

struct ChunkCase {
    const char* what;
    // Runs with DIR (a folder in the writable folder) and ALIAS (the same
    // folder by a symbolic link from outside it), where a.lua holds a
    // precompiled chunk that returns 42 and b.lua the source of one; returns
    // true when the precompiled chunk was refused with a message saying so.
    const char* code;
};

// The refusal must say why; a chunk that ran, or failed for another reason,
// fails the case.
#define REFUSED(call) "local ok, r, m = pcall(function() return " call " end) " \
                      "local text = tostring(ok and m or r) " \
                      "return not (ok and r == 42) and text:find('precompiled', 1, true) ~= nil, text"

const ChunkCase kChunkCases[] = {
    {"dofile", REFUSED("dofile(DIR .. '/a.lua')")},
    {"dofile through a link", REFUSED("dofile(ALIAS .. '/a.lua')")},
    {"dofile, path spelt another way", REFUSED("dofile('/.' .. DIR .. '/a.lua')")},
    {"loadfile", REFUSED("loadfile(DIR .. '/a.lua')")},
    {"loadfile through a link", REFUSED("loadfile(ALIAS .. '/a.lua')")},
    {"loadfile, binary mode asked for", REFUSED("loadfile(DIR .. '/a.lua', 'b')")},
    {"require through a link", REFUSED("require('a')")},
};

}  // namespace

class LuaHostBadInput : public LuaHostTest {
protected:
    void SetUp() override {
        LuaHostTest::SetUp();
        const std::string writable = CCFileUtils::sharedFileUtils()->getWritablePath();
        dir = writable + "chunks-XXXXXX";
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        const char* tmp = std::getenv("TMPDIR");
        alias = std::string(tmp != nullptr ? tmp : "/tmp") + "/chunks-link-" + std::to_string(getpid());
        unlink(alias.c_str());
        ASSERT_EQ(symlink(dir.c_str(), alias.c_str()), 0);
        lua_pushstring(L, dir.c_str());
        lua_setglobal(L, "DIR");
        lua_pushstring(L, alias.c_str());
        lua_setglobal(L, "ALIAS");
        ASSERT_EQ(run("local f = assert(io.open(DIR .. '/a.lua', 'wb')) "
                      "f:write(string.dump(function() return 42 end)) f:close() "
                      "f = assert(io.open(DIR .. '/b.lua', 'wb')) f:write('return 42') f:close()"),
                  "");
        // The module search reaches the folder only by the link.
        CCFileUtils::sharedFileUtils()->addSearchPath(alias.c_str());
    }

    void TearDown() override {
        CCFileUtils::sharedFileUtils()->removeSearchPath(alias.c_str());
        run("DIR, ALIAS = nil package.loaded.a = nil package.loaded.b = nil");
        unlink(alias.c_str());
        unlink((dir + "/a.lua").c_str());
        unlink((dir + "/b.lua").c_str());
        rmdir(dir.c_str());
        LuaHostTest::TearDown();
    }

    std::string run(const std::string& code) { return runLuaChunk(L, code); }

    std::string dir;
    std::string alias;
};

TEST_F(LuaHostBadInput, PrecompiledChunksInTheWritableFolderAreRefusedByEveryLoader) {
    for (const ChunkCase& c : kChunkCases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(luaL_loadstring(L, c.code), 0) << lua_tostring(L, -1);
        ASSERT_EQ(lua_pcall(L, 0, 2, 0), 0) << lua_tostring(L, -1);
        EXPECT_TRUE(lua_toboolean(L, -2)) << (lua_isstring(L, -1) ? lua_tostring(L, -1) : "");
        lua_settop(L, 0);
    }
    // Source text there loads as before, by every loader.
    EXPECT_EQ(run("assert(dofile(DIR .. '/b.lua') == 42) assert(dofile(ALIAS .. '/b.lua') == 42) "
                  "assert(assert(loadfile(DIR .. '/b.lua'))() == 42) assert(require('b') == 42)"),
              "");
}

namespace {

struct HeldArgumentCase {
    const char* what;
    // Defines victim (an engine object the script alone holds once the frame
    // has drained the pool) and call (a function that passes it to a wrapper,
    // followed by a number where a text belongs), and cleanup.
    const char* code;
};

const HeldArgumentCase kHeldArgumentCases[] = {
    {"a frame, then its name",
     "local rt = CCRenderTexture:create(4, 4) "
     "victim = CCSpriteFrame:createWithTexture(rt:getSprite():getTexture(), CCRect(0, 0, 2, 2)) "
     "victim:retain() "
     "local cache = CCSpriteFrameCache:sharedSpriteFrameCache() "
     "call = function() cache:addSpriteFrame(victim, 12345) end "
     "cleanup = function() cache:removeSpriteFrameByName('12345') end"},
    {"an animation, then its name",
     "victim = CCAnimation:create() victim:retain() "
     "local cache = CCAnimationCache:sharedAnimationCache() "
     "call = function() cache:addAnimation(victim, 12345) end "
     "cleanup = function() cache:removeAnimationByName('12345') end"},
};

}  // namespace

using LuaHostHeldArguments = LuaSceneTest;

// A number where a text belongs becomes a text as the wrapper reads it; that
// may run a collection step, whose finalizers run scripts. One that releases
// the object the wrapper read just before leaves the engine call with a
// freed object unless the wrapper holds it.
TEST_F(LuaHostHeldArguments, ObjectArgumentsOutliveScriptsRunByLaterArguments) {
    for (const HeldArgumentCase& c : kHeldArgumentCases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(run(c.code), "");
        frame();
        // Every allocation from here on runs a whole collection, and the first
        // after arm() returns runs the finalizer, which lets go of the victim:
        // in these wrappers, the number's conversion after the victim's read.
        ASSERT_EQ(run("released = false "
                      "local function arm() local p = newproxy(true) "
                      "  getmetatable(p).__gc = function() victim:release() released = true end end "
                      "local pause, stepmul = collectgarbage('setpause', 0), collectgarbage('setstepmul', 0) "
                      "collectgarbage() arm() "
                      "local ok, err = pcall(call) "
                      "collectgarbage('setpause', pause) collectgarbage('setstepmul', stepmul) "
                      "collectgarbage() "
                      "assert(ok, err) assert(released, 'the finalizer did not run') "
                      "cleanup() victim, call, cleanup, released = nil"),
                  "");
        frame();
    }
}
