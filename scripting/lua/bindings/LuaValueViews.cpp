// LuaValueViews.cpp: views, the values that stand for a field or a reference
// of another value (an engine object or a value of its own) and live while
// that owner lives; and the copies a script gets when it writes through a
// constant one.
#include "LuaBindingSupport.h"

#include <cstdio>
#include <cstring>

#include "LuaBindingInternals.h"

using namespace toluafix_internal;

namespace {

char s_viewOwnerKey;  // in a view's environment: its owner
char s_viewCacheKey;  // registry: owner -> { "address type" -> view } (weak keys, weak views)

}  // namespace

namespace {

// The address of the owner the view at idx was made with (see
// toluafix_pushview), or null when the value is no view.
const void* viewOwnerAddress(lua_State* L, int idx) {
    const ViewBox* box = viewBoxAt(L, idx);
    return box != nullptr ? box->owner : nullptr;
}

// Pushes the owner of the view at idx: the value kept in its environment when
// it is the one the view was made with, else nil. A script can replace,
// empty or rewrite the environment (tolua.setpeer, debug.setfenv, or through
// the peer table), and the owner it names there may be any value: the view's
// own record, out of the script's reach, says which owner its pointer is into.
// made: that record (viewOwnerAddress).
void pushViewOwner(lua_State* L, int idx, const void* made) {
    // (A userdata's environment is always a table: the runtime's "no peer" is
    // the registry, which holds nothing under the key.)
    lua_getfenv(L, idx);
    lua_pushlightuserdata(L, &s_viewOwnerKey);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (made == nullptr || lua_topointer(L, -1) != made) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

}  // namespace

bool toluafix_internal::isView(lua_State* L, int idx) { return viewOwnerAddress(L, idx) != nullptr; }

bool toluafix_internal::viewPeerShown(lua_State* L, int idx, bool replaced) {
    const int at = idx < 0 ? lua_gettop(L) + idx + 1 : idx;
    ViewBox* box = viewBoxAt(L, at);
    if (box == nullptr || box->root == nullptr) return true;
    if (!replaced) {
        // After an assignment: did the runtime store a field of the script's
        // in the environment, or did a variable setter take it?
        const int top = lua_gettop(L);
        lua_getfenv(L, at);
        bool others = !lua_istable(L, -1);
        if (!others) {
            lua_pushnil(L);
            while (lua_next(L, top + 1) != 0) {
                lua_pop(L, 1);
                if (lua_type(L, -1) != LUA_TLIGHTUSERDATA || lua_touserdata(L, -1) != &s_viewOwnerKey) {
                    others = true;
                    break;
                }
            }
        }
        lua_settop(L, top);
        if (!others) return false;
    }
    box->root = nullptr;
    return true;
}


namespace {

// The address of the word whose null says that the owner at idx (a value no
// view) is gone, or null when the view must walk its environment at each use:
// a table standing for its object can be given another one at any time.
void* const* ownerRoot(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TUSERDATA) return nullptr;
    if (const ViewBox* box = viewBoxAt(L, idx)) return box->owner == nullptr ? &box->pointer : nullptr;
    if (lua_objlen(L, idx) < sizeof(void*)) return nullptr;
    return static_cast<void* const*>(lua_touserdata(L, idx));
}

// The owner's table of views, pushed (made when missing).
void pushViewsOf(lua_State* L, int owner) {
    pushRegistryTable(L, &s_viewCacheKey, "k");
    lua_pushvalue(L, owner);
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        newWeakTable(L, "v");
        lua_pushvalue(L, owner);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
}

}  // namespace

void toluafix_pushview(lua_State* L, void* p, const char* type, int owner) {
    if (p == nullptr) {
        lua_pushnil(L);
        return;
    }
    const int top = lua_gettop(L);
    if (owner < 0) owner = top + owner + 1;
    // A view of a view (a field of a reference, a cast of a field) is a view
    // of the same owner: its pointer is into that owner's memory. (A view
    // that no longer vouches for its owner stays the owner, and the new view
    // is as dead as it is.)
    if (const ViewBox* box = viewBoxAt(L, owner); box != nullptr && box->owner != nullptr) {
        pushViewOwner(L, owner, box->owner);
        if (lua_isnil(L, -1))
            lua_pop(L, 1);
        else
            owner = lua_gettop(L);
    }

    pushViewsOf(L, owner);
    const int views = lua_gettop(L);
    lua_pushfstring(L, "%p %s", p, type);
    const int key = lua_gettop(L);
    lua_pushvalue(L, key);
    lua_rawget(L, views);
    // (One whose peer a script changed is dead: a new one takes its place.)
    if (lua_type(L, -1) == LUA_TUSERDATA && toluafix_is_alive(L, -1)) {
        lua_replace(L, top + 1);
        lua_settop(L, top + 1);
        return;
    }
    lua_pop(L, 1);

    luaL_getmetatable(L, type);
    if (!lua_istable(L, -1)) luaL_error(L, "cannot push a value of the unregistered type '%s'", type);
    const int mt = lua_gettop(L);
    const void* ownerAddress = lua_topointer(L, owner);
    void* const* root = ownerRoot(L, owner);
    auto* box = static_cast<ViewBox*>(lua_newuserdata(L, sizeof(ViewBox)));
    *box = ViewBox{p, toluafix_box_kind(box, ToluafixBoxKind::View), ownerAddress, root};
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

    lua_pushvalue(L, view);
    lua_replace(L, top + 1);
    lua_settop(L, top + 1);
}


void toluafix_pushfield(lua_State* L, void* field, const char* type) {
    // A field of a constant value is constant too.
    if (std::strncmp(type, "const ", 6) != 0 && toluafix_self_is_const(L)) {
        char constType[200];
        std::snprintf(constType, sizeof constType, "const %s", type);
        toluafix_pushview(L, field, constType, 1);
        return;
    }
    toluafix_pushview(L, field, type, 1);
}

void* toluafix_private_copy(lua_State* L, void* raw, void* (*copy)(const void*), const char* constName) {
    const int top = lua_gettop(L);
    pushInstance(L, 1);
    const int value = top + 1;
    luaL_getmetatable(L, constName + 6);
    const int plain = top + 2;
    ViewBox* box = viewBoxAt(L, value);
    if (box == nullptr || box->owner == nullptr) {
        // A value whose memory is Lua's own (a copy made before, a value made
        // by new_local that a cast showed as "const") is written in place;
        // any other would be the engine's.
        bool own = box != nullptr;
        if (!own) {
            lua_pushstring(L, "tolua_gc");
            lua_rawget(L, LUA_REGISTRYINDEX);
            if (lua_istable(L, -1)) {
                lua_pushlightuserdata(L, raw);
                lua_rawget(L, -2);
                own = !lua_isnil(L, -1);
            }
            lua_settop(L, plain);
        }
        if (!own) toluafix_raise_problem(L, 0, "a constant value of the engine's: change a copy of it");
        if (lua_istable(L, plain)) {
            lua_pushvalue(L, plain);
            lua_setmetatable(L, value);
        }
        lua_settop(L, top);
        return raw;
    }
    // A view: it becomes a copy of its own, which the class's collector frees.
    bool collects = false;
    if (lua_istable(L, plain)) {
        lua_pushstring(L, ".collector");
        lua_rawget(L, plain);
        collects = lua_isfunction(L, -1);
        lua_pop(L, 1);
    }
    void* made = collects ? copy(raw) : nullptr;
    if (made == nullptr) toluafix_raise_problem(L, 0, "a constant value that cannot be copied");
    // The owner hands out a new view from now on.
    pushViewOwner(L, value, box->owner);
    if (!lua_isnil(L, -1)) {
        lua_getmetatable(L, value);
        const char* name = boundClassOf(L, -1);
        lua_pop(L, 1);
        if (name != nullptr) {
            pushViewsOf(L, top + 3);
            lua_pushfstring(L, "%p %s", raw, name);
            lua_pushvalue(L, -1);
            lua_rawget(L, -3);
            if (lua_rawequal(L, -1, value)) {
                lua_pop(L, 1);
                lua_pushnil(L);
                lua_rawset(L, -3);
            }
        }
    }
    lua_settop(L, plain);
    // An environment that no script reached holds nothing but the owner: let
    // the owner go. (One that a script reached may be another value's.)
    if (box->root != nullptr) {
        lua_getfenv(L, value);
        lua_pushlightuserdata(L, &s_viewOwnerKey);
        lua_pushnil(L);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    box->pointer = made;
    box->owner = nullptr;
    box->root = &box->pointer;
    lua_pushvalue(L, plain);
    lua_setmetatable(L, value);
    tolua_register_gc(L, value);
    lua_settop(L, top);
    return made;
}


bool toluafix_is_alive(lua_State* L, int idx) {
    // A view: one word tells, unless a script may have changed its environment.
    if (const ViewBox* box = viewBoxAt(L, idx); box != nullptr && box->root != nullptr)
        return box->pointer != nullptr && *box->root != nullptr;
    const int top = lua_gettop(L);
    pushInstance(L, idx < 0 ? top + idx + 1 : idx);
    bool alive = true;
    // Along the owners: an object or a value of its own lives while its
    // pointer is set; a view while it has the owner it was made with and that
    // owner lives. The chain is short (a view of a table standing for an
    // object); the bound only guards against a cycle.
    for (int depth = 0; lua_type(L, -1) == LUA_TUSERDATA; ++depth) {
        const auto* box = static_cast<const ViewBox*>(lua_touserdata(L, -1));
        if (box->pointer == nullptr || depth == 32) {
            alive = false;
            break;
        }
        if (viewBoxAt(L, -1) == nullptr || box->owner == nullptr) break;
        pushViewOwner(L, -1, box->owner);
        if (lua_isnil(L, -1)) {
            // A view whose environment a script replaced no longer knows
            // whether its owner lives (nor keeps it alive).
            alive = false;
            break;
        }
        // The owner's instance takes the view's place.
        pushInstance(L, lua_gettop(L));
        lua_replace(L, -3);
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return alive;
}

