// LuaClassChanges.cpp: every way a class chain changes that the remembered
// member lookups (LuaClassLookup.cpp) must hear of, and the hooks that drop
// them. The table of those ways is in LuaClassLookup.h.
#include "LuaClassChanges.h"

#include <cstring>

#include "LuaBindingInternals.h"
#include "LuaClassLookup.h"
#include "LuaToluaLibrary.h"
#include "tolua_fix.h"

namespace toluafix_internal {

char s_peeredKey;       // registry: userdata -> its peer (weak keys and values)
char s_filledKey;       // registry: table of remembered lookups -> true while it holds any
char s_eventTablesKey;  // registry: metatable -> true for every one with our events
char s_lookupTablesKey; // registry: metatable -> true for every one with our events,
                        // and every other table a script hung into a class chain

}  // namespace toluafix_internal

using namespace toluafix_internal;

namespace {

char s_wrappedKey;      // registry: the state's library functions are wrapped
char s_hiddenKey;       // registry: table of a class chain -> true while it holds __metatable
char s_getWatchKey;     // registry: the metatable of the variable tables (".get") we watch

}  // namespace

// A remembered lookup stays true while no table along the chain below the one
// holding the member gains the key, and no table of the chain gets another
// metatable. Every way to do either empties every table of remembered lookups:
// an assignment of a new key to a class table passes __newindex of its
// metatable, rawset, setmetatable and debug.setmetatable are wrapped,
// tolua.inherit says so, and the registration of a class drops them too. A
// table that a script hung into a chain (one without our events) may gain a
// key by an assignment that passes none of them, so a member found beyond
// such a table is not remembered: that lookup walks the chain every time.
// Checking every level on each call instead would cost as much as the walk
// the remembered lookups save.
void toluafix_internal::dropClassCaches(lua_State* L) {
    pushRegistryTable(L, &s_filledKey, "k");
    const int filled = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, filled) != 0) {
        lua_pop(L, 1);
        // Emptied in place: the lookups hold these tables, and the compiled
        // ones have them as constants.
        if (lua_istable(L, -1)) {
            const int found = lua_gettop(L);
            lua_pushnil(L);
            while (lua_next(L, found) != 0) {
                lua_pop(L, 1);
                lua_pushvalue(L, -1);
                lua_pushnil(L);
                lua_rawset(L, found);
            }
        }
        lua_pushvalue(L, -1);
        lua_pushnil(L);
        lua_rawset(L, filled);
    }
    lua_pop(L, 1);
}

// True when a table of a class chain holds a __metatable field (see kIndexLevel).
bool toluafix_internal::anyHidden(lua_State* L) {
    pushRegistryTable(L, &s_hiddenKey, "k");
    lua_pushnil(L);
    const bool any = lua_next(L, -2) != 0;
    lua_settop(L, lua_gettop(L) - (any ? 3 : 1));
    return any;
}

// The table at idx, of a class chain, is about to hold the value at value
// under the key at key: a __metatable field there changes what getmetatable
// answers along the chain, so the lookup's form is chosen again.
void toluafix_internal::noteHidden(lua_State* L, int idx, int key, int value) {
    if (lua_type(L, key) != LUA_TSTRING || std::strcmp(lua_tostring(L, key), "__metatable") != 0) return;
    const bool before = anyHidden(L);
    pushRegistryTable(L, &s_hiddenKey, "k");
    lua_pushvalue(L, idx);
    if (lua_isnoneornil(L, value))
        lua_pushnil(L);
    else
        lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    if (anyHidden(L) != before) toluafix_sync_lookup(L);
}

// Records the peer of the userdata at idx, or that it has none, after its
// environment may have changed. An assignment through the runtime only ever
// gives an object a peer, so only callers that may have taken one away
// (mayRemove) record its absence; assignments to objects without a peer then
// cost no registry write.
void toluafix_internal::notePeer(lua_State* L, int idx, bool mayRemove) {
    if (lua_type(L, idx) != LUA_TUSERDATA) return;
    // A view's environment that holds nothing of the script's stays out of
    // the table, where a script could reach it.
    if (!viewPeerShown(L, idx, mayRemove)) return;
    const int top = lua_gettop(L);
    lua_getfenv(L, idx);
    const bool none = lua_rawequal(L, -1, TOLUA_NOPEER) || !lua_istable(L, -1);
    if (none && !mayRemove) {
        lua_settop(L, top);
        return;
    }
    pushRegistryTable(L, &s_peeredKey, "kv");
    lua_pushvalue(L, idx);
    if (none) {
        lua_pushnil(L);
    } else {
        lua_pushvalue(L, top + 1);
    }
    lua_rawset(L, -3);
    lua_settop(L, top);
}

// True when the table at idx is a metatable with our events.
bool toluafix_internal::hasEvents(lua_State* L, int idx) {
    pushRegistryTable(L, &s_eventTablesKey, "k");
    lua_pushvalue(L, idx);
    lua_rawget(L, -2);
    const bool ours = lua_toboolean(L, -1) != 0;
    lua_pop(L, 2);
    return ours;
}

// A class's variable getters (its ".get" table) come before the members of
// the classes above it: a getter added there changes what a lookup finds
// further up, so the tables are watched like the class tables themselves. A
// new key assigned to one passes this __newindex of theirs; rawset,
// setmetatable and debug.setmetatable see them as tables of a class chain. A
// ".get" table that is not watched (another one a script put in its place, or
// one given another metatable) keeps what is found beyond it from being
// remembered.
namespace {

int variablesWritten(lua_State* L) {
    dropClassCaches(L);
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

void pushVariablesWatch(lua_State* L) {
    lua_pushlightuserdata(L, &s_getWatchKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushcfunction(L, variablesWritten);
    lua_setfield(L, -2, "__newindex");
    lua_pushlightuserdata(L, &s_getWatchKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

}  // namespace

bool toluafix_internal::variablesWatched(lua_State* L, int idx) {
    if (!lua_getmetatable(L, idx)) return false;
    pushVariablesWatch(L);
    const bool ours = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return ours;
}

// The Lua lookup's question (see kIndexLevel).
int toluafix_internal::variablesWatchedFromLua(lua_State* L) {
    lua_pushboolean(L, variablesWatched(L, 1));
    return 1;
}

// Watches the ".get" table of the class table at mt, unless it has a
// metatable of its own.
void toluafix_internal::watchVariables(lua_State* L, int mt) {
    lua_pushstring(L, ".get");
    lua_rawget(L, mt);
    const int get = lua_gettop(L);
    if (lua_istable(L, get) && !lua_getmetatable(L, get)) {
        pushVariablesWatch(L);
        lua_setmetatable(L, get);
        pushRegistryTable(L, &s_lookupTablesKey, "k");
        lua_pushvalue(L, get);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
    }
    lua_settop(L, get - 1);
}

namespace {

// jit.on and jit.off, wrapped: the original (upvalue 1), then the lookup form
// that suits the compiler's new state.
int setJitAndSync(lua_State* L) {
    const int results = lua_tocfunction(L, lua_upvalueindex(1))(L);
    toluafix_sync_lookup(L);
    return results;
}

// rawset(t, key, value) of a table of a class chain, before the write.
int classTableWritten(lua_State* L) {
    dropClassCaches(L);
    noteHidden(L, 1, 2, 3);
    return 0;
}

// setmetatable(t, mt) of a table of a class chain, before the change.
int classTableRebasedFromLua(lua_State* L) {
    classTableRebased(L, 1, 2, "setmetatable");
    return 0;
}

// rawset and setmetatable, wrapped: a member written raw into a class table,
// or a class table given another metatable, changes what a lookup finds
// without passing __newindex, so the remembered lookups go first. They are Lua
// functions so that the JIT compiler still compiles the loops that call them,
// and they end in a tail call so that an error of the library's function names
// the script's own line, as before.
const char kWatchSource[] = R"(
local rawset, setmetatable, classes, written, rebased = ...
return function(t, ...)
  if classes[t] then written(t, ...) end
  return rawset(t, ...)
end, function(t, ...)
  if classes[t] then rebased(t, ...) end
  return setmetatable(t, ...)
end
)";

void watchClassTableWrites(lua_State* L) {
    const int top = lua_gettop(L);
    if (luaL_loadbuffer(L, kWatchSource, sizeof kWatchSource - 1, "=class tables") != 0) lua_error(L);
    lua_getglobal(L, "rawset");
    lua_getglobal(L, "setmetatable");
    if (lua_isfunction(L, -1) && lua_isfunction(L, -2)) {
        pushRegistryTable(L, &s_lookupTablesKey, "k");
        lua_pushcfunction(L, classTableWritten);
        lua_pushcfunction(L, classTableRebasedFromLua);
        lua_call(L, 5, 2);
        lua_setglobal(L, "setmetatable");
        lua_setglobal(L, "rawset");
    }
    lua_settop(L, top);
}

// Replaces table.name, a C function, by a closure of wrapper over it.
void wrapLibraryFunction(lua_State* L, const char* table, const char* name, lua_CFunction wrapper) {
    lua_getglobal(L, table);
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, name);
        lua_CFunction original = lua_tocfunction(L, -1);
        if (original != nullptr) {
            lua_pushcclosure(L, wrapper, 1);
            lua_setfield(L, -2, name);
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

}  // namespace

void toluafix_internal::wrapLibraryFunctions(lua_State* L) {
    lua_pushlightuserdata(L, &s_wrappedKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool done = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (done) return;
    lua_pushlightuserdata(L, &s_wrappedKey);
    lua_pushboolean(L, 1);
    lua_rawset(L, LUA_REGISTRYINDEX);
    guardEnvironments(L);
    wrapLibraryFunction(L, "jit", "on", setJitAndSync);
    wrapLibraryFunction(L, "jit", "off", setJitAndSync);
    watchClassTableWrites(L);
    guardSetMetatable(L);
    toluafix_open_tolua_table(L);
}

void toluafix_internal::classTableChanged(lua_State* L, int idx) {
    if (!lua_istable(L, idx)) return;
    const int table = idx < 0 ? lua_gettop(L) + idx + 1 : idx;
    pushRegistryTable(L, &s_lookupTablesKey, "k");
    lua_pushvalue(L, table);
    lua_rawget(L, -2);
    if (lua_toboolean(L, -1)) dropClassCaches(L);
    lua_pop(L, 2);
}

void toluafix_internal::peerChanged(lua_State* L, int idx) { notePeer(L, idx, true); }

void toluafix_internal::classTableRebased(lua_State* L, int idx, int mt, const char* fname) {
    if (!lua_istable(L, idx)) return;
    const int table = idx < 0 ? lua_gettop(L) + idx + 1 : idx;
    const int meta = mt < 0 ? lua_gettop(L) + mt + 1 : mt;
    const int top = lua_gettop(L);
    pushRegistryTable(L, &s_lookupTablesKey, "k");
    const int tables = top + 1;
    lua_pushvalue(L, table);
    lua_rawget(L, tables);
    const bool chained = lua_toboolean(L, -1) != 0;
    lua_settop(L, tables);
    if (!chained) {
        lua_settop(L, top);
        return;
    }
    dropClassCaches(L);
    // The new chain above the table: it must end, without coming back to the
    // table, within the bound. Its tables are part of a class chain from now.
    bool ends = !lua_istable(L, meta);
    lua_pushvalue(L, meta);
    const int current = tables + 1;
    for (int level = 0; level <= kMaxLevels && !ends; ++level) {
        if (lua_rawequal(L, current, table)) break;
        lua_pushvalue(L, current);
        lua_pushboolean(L, 1);
        lua_rawset(L, tables);
        lua_pushstring(L, "__metatable");
        lua_pushvalue(L, -1);
        lua_rawget(L, current);
        noteHidden(L, current, current + 1, current + 2);
        lua_settop(L, current);
        if (!lua_getmetatable(L, current)) {
            ends = true;
        } else {
            lua_replace(L, current);
        }
    }
    if (!ends) {
        const char* name = boundClassOf(L, table);
        luaL_error(L, "%s: the metatable would make the class chain of %s circular", fname,
                   name != nullptr ? name : "a table above a class");
    }
    lua_settop(L, top);
}
