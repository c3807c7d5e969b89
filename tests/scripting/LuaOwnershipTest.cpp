// LuaOwnershipTest.cpp: what a script may give back to the engine. A script owns
// one reference per retain() it made and one for an object it made with new (or
// a copy it asked for); release(), autorelease(), delete() and the collector give
// back only those. Anything more is refused with an error and changes nothing,
// so a script cannot free an object the engine still holds.
#include <cctype>
#include <string>

#include <tolua++.h>

#include "support/LuaTestFixture.h"

namespace {

struct OwnershipCase {
    const char* name;
    const char* code;
    // "" when the pattern is valid; else a text the error contains.
    const char* error;
};

// Each chunk sees `arr`, an array that the test keeps (the engine's holder),
// and `check(cond, what)`. Objects that the engine holds stay in `arr`, so an
// over-release would show as a use after free when the array goes.
const OwnershipCase kCases[] = {
    // Valid patterns.
    {"retain then release a created object",
     "local s = CCNode:create(); s:retain(); check(s:retainCount() == 2); s:release(); arr:addObject(s)", ""},
    {"two retains, two releases",
     "local s = CCNode:create(); s:retain(); s:retain(); s:release(); s:release(); check(s:retainCount() == 1)", ""},
    {"release what new made", "local i = CCInteger:new(3); check(i:retainCount() == 1); i:release()", ""},
    {"autorelease what new made", "local i = CCInteger:new(3); check(i:autorelease() == i)", ""},
    {"delete what new made", "local n = CCNodeRGBA:new(); n:init(); n:delete()", ""},
    {"release a copy", "local c = arr:copy(); check(c ~= arr); c:release()", ""},
    {"a new object handed to the engine, then released",
     "local i = CCInteger:new(4); arr:addObject(i); i:release(); check(arr:lastObject():getValue() == 4)", ""},
    {"new_local, left to the collector", "do local n = CCInteger:new_local(5) end collectgarbage(); collectgarbage()",
     ""},
    {"new_local released by the script, then collected",
     "do local i = CCInteger:new_local(6); arr:addObject(i); i:release() end collectgarbage(); collectgarbage();"
     " check(tolua.cast(arr:lastObject(), 'CCInteger'):getValue() == 6, 'the array keeps it')",
     ""},
    {"a retain outlives the value it was made through",
     "do local s = CCString:create('kept'); arr:addObject(s); s:retain() end collectgarbage(); collectgarbage();"
     " local again = arr:lastObject(); check(again:retainCount() == 3, 'pool, array, retain'); again:release()",
     ""},
    {"takeownership of a retained object gives that reference to the collector",
     "do local s = CCNode:create(); arr:addObject(s); s:retain(); tolua.takeownership(s) end"
     " collectgarbage(); collectgarbage(); check(arr:lastObject():retainCount() == 2, 'the array and the pool')",
     ""},
    // Invalid patterns: the engine's references are not the script's.
    {"release a created object", "local s = CCNode:create(); arr:addObject(s); s:release()", "does not own"},
    {"autorelease a created object", "local s = CCNode:create(); arr:addObject(s); s:autorelease()", "does not own"},
    {"delete a created object", "local l = CCLayerRGBA:create(); arr:addObject(l); l:delete()", "does not own"},
    {"release a child its parent holds",
     "local p = CCNode:create(); arr:addObject(p); local c = CCNode:create(); p:addChild(c); c:release()",
     "does not own"},
    {"one release more than retained",
     "local s = CCNode:create(); arr:addObject(s); s:retain(); s:release(); s:release()", "does not own"},
    {"release after autorelease", "local i = CCInteger:new(1); arr:addObject(i); i:autorelease(); i:release()",
     "does not own"},
    {"release the array's element", "arr:addObject(CCString:create('x')); arr:lastObject():release()",
     "does not own"},
    {"release a singleton", "CCDirector:sharedDirector():release()", "does not own"},
    {"release a dead object", "local i = CCInteger:new(1); i:release(); i:release()", "destroyed"},
    // Handing an object the script does not own to the collector gives the
    // collector nothing to release.
    {"takeownership of an engine-held object",
     "do local p = CCNode:create(); arr:addObject(p); local c = CCNode:create(); p:addChild(c);"
     " tolua.takeownership(c); tolua.takeownership(p) end collectgarbage(); collectgarbage();"
     " local p = tolua.cast(arr:lastObject(), 'CCNode');"
     " check(p:getChildrenCount() == 1 and tolua.cast(p:getChildren():objectAtIndex(0), 'CCNode'):getParent() == p)",
     ""},
};

class LuaOwnership : public LuaHostTest, public ::testing::WithParamInterface<OwnershipCase> {};

}  // namespace

TEST_P(LuaOwnership, ScriptsGiveBackOnlyWhatTheyOwn) {
    const OwnershipCase& c = GetParam();
    ASSERT_EQ(runLuaChunk(L,
                          "arr = CCArray:create(); arr:retain()\n"
                          "function check(cond, what) if not cond then error('check failed: ' .. (what or '?'), 2) end end"),
                          "");
    lua_getglobal(L, "arr");
    CCObject* holder = static_cast<CCObject*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    ASSERT_NE(holder, nullptr);
    const unsigned int before = holder->retainCount();

    const std::string error = runLuaChunk(L, c.code);
    if (*c.error == '\0') {
        EXPECT_EQ(error, "");
    } else {
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    EXPECT_EQ(holder->retainCount(), before) << "the engine's holder lost or gained a reference";

    // Drain the pool and the collector with the holder alive, then let the
    // holder go: an over-release shows as a use after free here.
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
    collectLuaGarbage(L);
    ASSERT_EQ(runLuaChunk(L, "for i = 0, arr:count() - 1 do arr:objectAtIndex(i):retainCount() end arr:release(); arr = nil"),
              "");
    collectLuaGarbage(L);
}

INSTANTIATE_TEST_SUITE_P(Patterns, LuaOwnership, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OwnershipCase>& param) {
                             std::string name;
                             for (const char* p = param.param.name; *p != '\0'; ++p)
                                 name += (std::isalnum(static_cast<unsigned char>(*p)) != 0) ? *p : '_';
                             return name + "_" + std::to_string(param.index);
                         });
