// LuaBindingSupport.cpp: the out-of-line checks of the generated wrappers.
#include "LuaBindingSupport.h"

#include <cstdio>

namespace {

// Light userdata keys: the addresses are unique and cheaper than strings.
char s_ccobjectClassKey;
char s_fieldOwnerKey;

// The value at idx, or its ".c_instance" when it is a table, left on the stack.
void pushInstance(lua_State* L, int idx) {
    if (lua_istable(L, idx)) {
        lua_pushstring(L, ".c_instance");
        lua_gettable(L, idx);
    } else {
        lua_pushvalue(L, idx);
    }
}

void markMetatable(lua_State* L, const char* name) {
    luaL_getmetatable(L, name);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, &s_ccobjectClassKey);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

}  // namespace

void toluafix_raise(lua_State* L, int narg, const char* expected) {
    lua_Debug ar;
    const char* fname = "?";
    if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "n", &ar) && ar.name != nullptr) fname = ar.name;
    char problem[200];
    if (expected != nullptr)
        std::snprintf(problem, sizeof problem, "expected %s", expected);
    else
        std::snprintf(problem, sizeof problem, "nil or a destroyed object");
    if (narg == 0)
        luaL_error(L, "invalid 'self' in '%s' (%s)", fname, problem);
    else
        luaL_error(L, "bad argument #%d to '%s' (%s)", narg, fname, problem);
    __builtin_unreachable();
}

void toluafix_mark_ccobject_class(lua_State* L, const char* luaName) {
    markMetatable(L, luaName);
    char constName[160];
    std::snprintf(constName, sizeof constName, "const %s", luaName);
    markMetatable(L, constName);
}

bool toluafix_is_ccobject_value(lua_State* L, int idx) {
    pushInstance(L, idx);
    bool marked = false;
    if (lua_type(L, -1) == LUA_TUSERDATA && lua_getmetatable(L, -1)) {
        lua_pushlightuserdata(L, &s_ccobjectClassKey);
        lua_rawget(L, -2);
        marked = lua_toboolean(L, -1) != 0;
        lua_pop(L, 2);
    }
    lua_pop(L, 1);
    return marked;
}

bool toluafix_is_type(lua_State* L, int idx, const char* type) {
    tolua_Error err;
    return lua_type(L, idx) != LUA_TNIL && tolua_isusertype(L, idx, type, 0, &err) != 0;
}

void* toluafix_tovalue(lua_State* L, int narg, void* def, const char* constName) {
    if (lua_gettop(L) < narg) return def;
    void* raw = tolua_tousertype(L, narg, nullptr);
    if (raw == nullptr || !toluafix_is_type(L, narg, constName))
        toluafix_raise(L, narg, constName + 6);
    return raw;
}

void toluafix_pushfield(lua_State* L, void* field, const char* type) {
    tolua_pushusertype(L, field, type);
    if (field == nullptr || lua_type(L, 1) != LUA_TUSERDATA) return;
    lua_pushlightuserdata(L, &s_fieldOwnerKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_newtable(L);
        lua_pushstring(L, "__mode");
        lua_pushstring(L, "k");
        lua_rawset(L, -3);
        lua_setmetatable(L, -2);
        lua_pushlightuserdata(L, &s_fieldOwnerKey);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_pushvalue(L, -2);  // field userdata
    lua_pushvalue(L, 1);   // owner
    lua_rawset(L, -3);
    lua_pop(L, 1);
}
