// LuaLookupCheck.cpp: the test build's check of remembered member lookups
// against a fresh walk (see LuaLookupCheck.h).
#include "LuaLookupCheck.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "LuaBindingInternals.h"
#include "LuaClassChanges.h"

namespace {

// A value for the message: its type, and its address when it has one.
std::string describe(lua_State* L, int idx) {
    std::string what = luaL_typename(L, idx);
    // Only a real string is read here, because lua_tostring would turn a number into a string in
    // place on the stack.
    if (lua_type(L, idx) == LUA_TSTRING) return what + " \"" + lua_tostring(L, idx) + "\"";
    if (const void* p = lua_topointer(L, idx)) {
        char address[32];
        std::snprintf(address, sizeof address, " %p", p);
        what += address;
    }
    return what;
}

}  // namespace

// Walks from cls up the metatables; at each level a raw member comes first, then an entry in its
// ".get" table. Only a member raw-equal to value passes, so a variable met earlier or a chain that
// ends counts as a mismatch.
void toluafix_internal::checkRemembered(lua_State* L, int obj, int key, int value, int cls) {
    const int top = lua_gettop(L);
    // (Pseudo-indices, such as an upvalue's, stay as they are.)
    const auto absolute = [top](int idx) { return idx < 0 && idx > LUA_REGISTRYINDEX ? top + idx + 1 : idx; };
    // Indices are fixed before the first push, which would shift what a negative one names: with
    // top at 4, -1 becomes 4.
    obj = absolute(obj);
    key = absolute(key);
    value = absolute(value);
    cls = absolute(cls);
    std::string fresh = "nothing (the chain ends)";
    bool same = false;
    // The walk overwrites this copy at each level, so cls still names the starting class for the
    // message.
    lua_pushvalue(L, cls);
    const int current = top + 1;
    for (int level = 0; level <= kMaxLevels; ++level) {
        lua_pushvalue(L, key);
        lua_rawget(L, current);
        if (!lua_isnil(L, -1)) {
            same = lua_rawequal(L, -1, value) != 0;
            fresh = "the member " + describe(L, -1);
            break;
        }
        lua_pop(L, 1);
        lua_pushstring(L, ".get");
        lua_rawget(L, current);
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, key);
            lua_rawget(L, -2);
            if (!lua_isnil(L, -1)) {
                fresh = "a variable (" + describe(L, -1) + " in a \".get\" table)";
                break;
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        if (!lua_getmetatable(L, current)) break;
        // Moves the metatable into the walk's slot and pops it, so each level starts with the same
        // stack height.
        lua_replace(L, current);
        // Reached only if the last level allowed still has a metatable.
        if (level == kMaxLevels) fresh = "no end of the chain";
    }
    if (!same) {
        const char* cname = boundClassOf(L, cls);
        std::fprintf(stderr,
                     "remembered member lookup out of date: %s.%s on a %s answered %s, where a walk along the chain "
                     "finds %s; a way of changing a class chain reached no hook (see LuaClassLookup.h)\n",
                     cname != nullptr ? cname : "a class", lua_type(L, key) == LUA_TSTRING ? lua_tostring(L, key) : "?",
                     luaL_typename(L, obj), describe(L, value).c_str(), fresh.c_str());
        std::fflush(stderr);
        std::abort();
    }
    // Drops what the walk left, which varies with where it stopped.
    lua_settop(L, top);
}

int toluafix_internal::checkRememberedFromLua(lua_State* L) {
    lua_settop(L, 4);
    checkRemembered(L, 1, 2, 3, 4);
    // Dropping the class leaves the value on top as the one result.
    lua_settop(L, 3);
    return 1;
}
