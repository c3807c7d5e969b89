// LuaClassLookup.h: the member lookup that the class metatables get in place of
// the runtime's own.
#ifndef SCRIPTING_LUA_BINDINGS_LUACLASSLOOKUP_H
#define SCRIPTING_LUA_BINDINGS_LUACLASSLOOKUP_H

#include <lua.hpp>

// Gives the class metatables registered under name (plain and const) the
// faster member lookup; the runtime's own lookup stays in charge of
// everything but the common case. Safe to call again for the same class.
void toluafix_fastclass(lua_State* L, const char* name);
// Puts in the member lookup that suits the JIT compiler's state (jit.on and
// jit.off do it themselves; a host that calls luaJIT_setmode calls this after).
void toluafix_sync_lookup(lua_State* L);

#endif
