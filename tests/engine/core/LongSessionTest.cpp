// LongSessionTest.cpp: a game left running for days. Counters and clocks are
// set where days of play leave them, and what they hand out must still hold:
// ids stay unique, timers fire at their interval, actions end.
#include <string>

#include "base/CCString.h"
#include "support/LuaTestFixture.h"
#include "tolua_fix.h"

namespace {

using LongSession = LuaHostTest;

// The object counter is 32 bits wide: a game that makes a few hundred objects
// a frame wraps it in days, and the counter then hands out 0 and the ids of
// objects made at start-up that still live. Each object shown to scripts keeps
// its own records, and goes from scripts with itself alone.
TEST_F(LongSession, ObjectIdsHandedOutAgainAfterTheCounterWrapsStayApartInScripts) {
    struct Case { const char* name; bool reuseLiveId; };
    const Case cases[] = {{"the id of an object scripts hold", true}, {"the id 0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCString* old = new CCString("old");
        stack->pushCCObject(old, "CCString");
        lua_setglobal(L, "old");
        CCString* wrapped = new CCString("wrapped");
        wrapped->m_uID = c.reuseLiveId ? old->m_uID : 0u;
        stack->pushCCObject(wrapped, "CCString");
        lua_setglobal(L, "wrapped");

        ASSERT_NE(wrapped->m_nLuaID, 0) << "scripts must be able to tell it went";
        ASSERT_NE(wrapped->m_nLuaID, old->m_nLuaID);
        lua_getfield(L, LUA_REGISTRYINDEX, "toluafix_refid_ptr_mapping");
        lua_rawgeti(L, -1, old->m_nLuaID);
        EXPECT_EQ(lua_touserdata(L, -1), old);
        lua_rawgeti(L, -2, wrapped->m_nLuaID);
        EXPECT_EQ(lua_touserdata(L, -1), wrapped);
        lua_settop(L, 0);

        // The newer goes first: the older keeps working, then goes too.
        wrapped->release();
        eval("return old:getCString()");
        EXPECT_STREQ(lua_tostring(L, -1), "old");
        lua_settop(L, 0);
        lua_getfield(L, LUA_REGISTRYINDEX, "toluafix_refid_ptr_mapping");
        lua_rawgeti(L, -1, old->m_nLuaID);
        ASSERT_EQ(lua_touserdata(L, -1), old) << "the older object's record went with the newer";
        lua_settop(L, 0);
        old->release();
        for (const char* name : {"old", "wrapped"}) {
            SCOPED_TRACE(name);
            const std::string code = std::string("local ok, e = pcall(function() return ") + name +
                                     ":getCString() end); " + name + " = nil; return e";
            eval(code.c_str());
            EXPECT_NE(std::string(lua_tostring(L, -1)).find("invalid 'self'"), std::string::npos);
            lua_settop(L, 0);
        }
    }
}

}  // namespace
