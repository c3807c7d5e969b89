// LuaToluaLibrary.h: the runtime's global table `tolua` as scripts see it.
#ifndef SCRIPTING_LUA_BINDINGS_LUATOLUALIBRARY_H
#define SCRIPTING_LUA_BINDINGS_LUATOLUALIBRARY_H

#include <lua.hpp>

// Puts the checked forms of the runtime's functions (type, takeownership,
// releaseownership, inherit, setpeer, getpeer), the bindings' cast and isnull
// into the state's `tolua` table. Once per state, after the runtime made it.
void toluafix_open_tolua_table(lua_State* L);

#endif
