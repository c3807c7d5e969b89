// LuaBindingSupport.cpp: the out-of-line checks of the generated wrappers.
#include "LuaBindingSupport.h"

#include <cstdio>

namespace {

// Light userdata keys: the addresses are unique and cheaper than strings.
char s_ccobjectClassKey;
char s_fieldOwnerKey;
char s_viewCacheKey;

// The value at idx, or its ".c_instance" when it is a table, left on the stack.
void pushInstance(lua_State* L, int idx) {
    if (lua_istable(L, idx)) {
        lua_pushstring(L, ".c_instance");
        lua_gettable(L, idx);
    } else {
        lua_pushvalue(L, idx);
    }
}

void newWeakTable(lua_State* L, const char* mode) {
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, "__mode");
    lua_pushstring(L, mode);
    lua_rawset(L, -3);
    lua_setmetatable(L, -2);
}

// The registry table of value -> owner (weak keys), pushed; false (nothing
// pushed) when it does not exist and create is false.
bool pushOwnerTable(lua_State* L, bool create) {
    lua_pushlightuserdata(L, &s_fieldOwnerKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return true;
    lua_pop(L, 1);
    if (!create) return false;
    newWeakTable(L, "k");
    lua_pushlightuserdata(L, &s_fieldOwnerKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return true;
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
    // An absent value without a declared default would be a null reference.
    if (lua_gettop(L) < narg && def != nullptr) return def;
    void* raw = tolua_tousertype(L, narg, nullptr);
    if (raw == nullptr || !toluafix_is_type(L, narg, constName))
        toluafix_raise(L, narg, constName + 6);
    return raw;
}

bool toluafix_self_can_own(lua_State* L) {
    if (lua_gettop(L) < 1) return false;
    pushInstance(L, 1);
    const bool userdata = lua_type(L, -1) == LUA_TUSERDATA;
    lua_pop(L, 1);
    return userdata;
}

void toluafix_pushview(lua_State* L, void* p, const char* type, int owner) {
    if (p == nullptr) {
        lua_pushnil(L);
        return;
    }
    const int top = lua_gettop(L);
    if (owner < 0) owner = top + owner + 1;

    // owner -> { "address type" -> view }: weak owners, weak views, so the cache
    // neither keeps an owner alive nor a view that Lua dropped.
    lua_pushlightuserdata(L, &s_viewCacheKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        newWeakTable(L, "k");
        lua_pushlightuserdata(L, &s_viewCacheKey);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    const int cache = lua_gettop(L);
    lua_pushvalue(L, owner);
    lua_rawget(L, cache);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        newWeakTable(L, "v");
        lua_pushvalue(L, owner);
        lua_pushvalue(L, -2);
        lua_rawset(L, cache);
    }
    const int views = lua_gettop(L);
    lua_pushfstring(L, "%p %s", p, type);
    const int key = lua_gettop(L);
    lua_pushvalue(L, key);
    lua_rawget(L, views);
    if (lua_type(L, -1) == LUA_TUSERDATA) {
        lua_replace(L, top + 1);
        lua_settop(L, top + 1);
        return;
    }
    lua_pop(L, 1);

    luaL_getmetatable(L, type);
    if (!lua_istable(L, -1)) luaL_error(L, "cannot push a value of the unregistered type '%s'", type);
    const int mt = lua_gettop(L);
    *static_cast<void**>(lua_newuserdata(L, sizeof(void*))) = p;
    lua_pushvalue(L, mt);
    lua_setmetatable(L, -2);
    // The runtime's "no peer" mark: the registry as environment.
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    lua_setfenv(L, -2);
    const int view = lua_gettop(L);

    lua_pushvalue(L, key);
    lua_pushvalue(L, view);
    lua_rawset(L, views);

    pushOwnerTable(L, true);
    lua_pushvalue(L, view);
    lua_pushvalue(L, owner);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    lua_replace(L, top + 1);
    lua_settop(L, top + 1);
}

void toluafix_pushfield(lua_State* L, void* field, const char* type) {
    toluafix_pushview(L, field, type, 1);
}

void toluafix_set_owner_from_self(lua_State* L) {
    const int value = lua_gettop(L);
    if (lua_type(L, value) != LUA_TUSERDATA) return;
    const bool owned = value > 1 && toluafix_is_ccobject_value(L, 1);
    if (!pushOwnerTable(L, owned)) return;
    lua_pushvalue(L, value);
    if (owned)
        lua_pushvalue(L, 1);
    else
        lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void toluafix_register_gc(lua_State* L) {
    const int value = lua_gettop(L);
    if (pushOwnerTable(L, false)) {
        lua_pushvalue(L, value);
        lua_pushnil(L);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    tolua_register_gc(L, value);
}

bool toluafix_is_alive(lua_State* L, int idx) {
    const int top = lua_gettop(L);
    pushInstance(L, idx < 0 ? top + idx + 1 : idx);
    const int current = lua_gettop(L);
    if (!pushOwnerTable(L, false)) {
        lua_settop(L, top);
        return true;
    }
    const int owners = lua_gettop(L);
    bool alive = true;
    // The chain is short (a field of a reference of an object); the bound only
    // guards against a cycle.
    for (int depth = 0; depth < 32; ++depth) {
        lua_pushvalue(L, current);
        lua_rawget(L, owners);
        if (lua_isnil(L, -1)) break;
        lua_replace(L, current);
        const int owner = current;
        pushInstance(L, owner);
        void** box = lua_type(L, -1) == LUA_TUSERDATA ? static_cast<void**>(lua_touserdata(L, -1)) : nullptr;
        lua_pop(L, 1);
        if (box != nullptr && *box == nullptr) {
            alive = false;
            break;
        }
        if (toluafix_is_ccobject_value(L, owner)) break;
    }
    lua_settop(L, top);
    return alive;
}

void toluafix_forget_plain(lua_State* L, void* ptr, const char* type) {
    if (ptr == nullptr) return;
    const int top = lua_gettop(L);
    luaL_getmetatable(L, type);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
    } else {
        lua_pushnil(L);
    }
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    if (lua_istable(L, -1)) {
        const int ubox = lua_gettop(L);
        lua_pushlightuserdata(L, ptr);
        lua_rawget(L, ubox);
        if (lua_type(L, -1) == LUA_TUSERDATA) {
            void** box = static_cast<void**>(lua_touserdata(L, -1));
            if (box != nullptr) *box = nullptr;
        }
        lua_pop(L, 1);
        lua_pushlightuserdata(L, ptr);
        lua_pushnil(L);
        lua_rawset(L, ubox);
    }
    lua_settop(L, top);
}
