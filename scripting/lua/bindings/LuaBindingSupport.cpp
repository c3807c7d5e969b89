// LuaBindingSupport.cpp: the out-of-line checks of the generated wrappers.
#include "LuaBindingSupport.h"

#include <cstdio>

namespace {

// Light userdata keys: the addresses are unique and cheaper than strings.
char s_ccobjectClassKey;
char s_viewOwnerKey;  // in a view's environment: its owner
char s_viewSetKey;    // registry: view -> true (weak keys)
char s_viewCacheKey;  // registry: owner -> { "address type" -> view } (weak keys, weak views)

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

// The registry table under key, created with the given weak mode when missing,
// pushed.
void pushRegistryTable(lua_State* L, void* key, const char* mode) {
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    newWeakTable(L, mode);
    lua_pushlightuserdata(L, key);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

bool isView(lua_State* L, int idx) {
    lua_pushlightuserdata(L, &s_viewSetKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushvalue(L, idx);
    lua_rawget(L, -2);
    const bool view = lua_toboolean(L, -1) != 0;
    lua_pop(L, 2);
    return view;
}

// Pushes the owner kept in the environment of the view at idx, or nil.
void pushViewOwner(lua_State* L, int idx) {
    lua_getfenv(L, idx);
    if (lua_istable(L, -1) && !lua_rawequal(L, -1, LUA_REGISTRYINDEX)) {
        lua_pushlightuserdata(L, &s_viewOwnerKey);
        lua_rawget(L, -2);
    } else {
        lua_pushnil(L);
    }
    lua_remove(L, -2);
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

    pushRegistryTable(L, &s_viewCacheKey, "k");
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
    const int view = lua_gettop(L);
    lua_pushvalue(L, mt);
    lua_setmetatable(L, view);
    // The owner lives in the view's environment (the runtime's peer table)
    // rather than in a weak-keyed table: a weak key does not stop its value from
    // being marked, so a chain of fields would take a collection per link to
    // free, while an environment dies with its view.
    lua_createtable(L, 0, 1);
    lua_pushlightuserdata(L, &s_viewOwnerKey);
    lua_pushvalue(L, owner);
    lua_rawset(L, -3);
    lua_setfenv(L, view);

    lua_pushvalue(L, key);
    lua_pushvalue(L, view);
    lua_rawset(L, views);

    pushRegistryTable(L, &s_viewSetKey, "k");
    lua_pushvalue(L, view);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);

    lua_pushvalue(L, view);
    lua_replace(L, top + 1);
    lua_settop(L, top + 1);
}

void toluafix_pushfield(lua_State* L, void* field, const char* type) {
    toluafix_pushview(L, field, type, 1);
}

void toluafix_register_gc(lua_State* L) {
    tolua_register_gc(L, lua_gettop(L));
}

bool toluafix_is_alive(lua_State* L, int idx) {
    const int top = lua_gettop(L);
    pushInstance(L, idx < 0 ? top + idx + 1 : idx);
    const int current = lua_gettop(L);
    bool alive = true;
    // The chain is short (a field of a reference of an object); the bound only
    // guards against a cycle.
    for (int depth = 0; depth < 32; ++depth) {
        if (lua_type(L, current) != LUA_TUSERDATA) break;
        void** box = static_cast<void**>(lua_touserdata(L, current));
        if (box == nullptr || *box == nullptr) {
            alive = false;
            break;
        }
        if (toluafix_is_ccobject_value(L, current)) break;
        pushViewOwner(L, current);
        if (lua_isnil(L, -1)) {
            // A view whose environment a script replaced no longer knows
            // whether its owner lives.
            alive = !isView(L, current);
            break;
        }
        lua_replace(L, current);
        pushInstance(L, current);
        lua_replace(L, current);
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
