// LuaInitGuard.cpp: a guarded init call from a script, on an object it made
// with new.
#include "LuaInitGuard.h"

void toluafix_init_pending(lua_State* L, CCObject* obj) { toluafix_mark_unbuilt(L, obj->m_nLuaID); }

void toluafix_init_begin(lua_State* L, CCObject* obj, const char* function) {
    // The mark goes before the call: an init that calls back into the script
    // cannot run the object's init a second time.
    if (toluafix_take_unbuilt(L, obj->m_nLuaID) != 0) return;
    luaL_error(L,
               "invalid 'self' in '%s' (this %s is built already: an init function runs once, on an object made "
               "with new)",
               function, tolua_typename(L, 1));
}

void toluafix_init_end(lua_State* L, CCObject* obj, bool succeeded) {
    if (!succeeded) toluafix_mark_unbuilt(L, obj->m_nLuaID);
}
