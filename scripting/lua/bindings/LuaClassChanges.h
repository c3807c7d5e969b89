// LuaClassChanges.h: what the member lookup (LuaClassLookup.cpp) and the
// hooks that hear of every change of a class chain (LuaClassChanges.cpp)
// share. Not for the generated wrappers.
#ifndef SCRIPTING_LUA_BINDINGS_LUACLASSCHANGES_H
#define SCRIPTING_LUA_BINDINGS_LUACLASSCHANGES_H

#include <lua.hpp>

namespace toluafix_internal {

// Registry keys (their addresses are the keys).
extern char s_peeredKey;       // userdata -> its peer (weak keys and values)
extern char s_filledKey;       // table of remembered lookups -> true while it holds any
extern char s_eventTablesKey;  // metatable -> true for every one with our events
extern char s_lookupTablesKey; // metatable -> true for every one with our events, and
                               // every other table a script hung into a class chain

// Bounds the walks along a chain, which a script could make circular.
constexpr int kMaxLevels = 64;

// Empties every table of remembered lookups (see LuaClassLookup.h).
void dropClassCaches(lua_State* L);
// True when a table of a class chain holds a __metatable field.
bool anyHidden(lua_State* L);
// The table at idx, of a class chain, is about to hold the value at value
// under the key at key: a __metatable field chooses the lookup's form again.
void noteHidden(lua_State* L, int idx, int key, int value);
// Records the peer of the userdata at idx, or (mayRemove) that it has none.
void notePeer(lua_State* L, int idx, bool mayRemove);
// True when the table at idx is a metatable with our events.
bool hasEvents(lua_State* L, int idx);
// True when the ".get" table at idx is one we watch.
bool variablesWatched(lua_State* L, int idx);
// variablesWatched for the Lua form of the lookup: (table) -> boolean.
int variablesWatchedFromLua(lua_State* L);
// Watches the ".get" table of the class table at mt, unless it has a
// metatable of its own.
void watchVariables(lua_State* L, int mt);
// Wraps, once per state, the library functions that change a chain without
// an event of a class metatable (rawset, setmetatable, debug.setmetatable,
// debug.setfenv) and jit.on and jit.off, and opens the tolua table.
void wrapLibraryFunctions(lua_State* L);

}  // namespace toluafix_internal

#endif
