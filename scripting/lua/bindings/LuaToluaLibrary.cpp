// LuaToluaLibrary.cpp: the runtime's global table `tolua` as scripts see it.
//
// The runtime's own functions read their arguments wherever they find them:
// a number or a boolean given as a peer becomes a userdata's environment, a
// missing table is written to, a light userdata or a foreign userdata is read
// as the box of a native pointer, a singleton is freed by the collector. Each
// crashes the client, at once or at a later lookup or collection. Scripts
// arrive by hot update, so each function here checks its arguments first and
// raises "bad argument #n to '<name>' (...)" for a wrong kind, then hands them
// to the runtime's own function. isnull, which the runtime lacks, answers
// whether a value's native object is still there.
#include "LuaToluaLibrary.h"

#include "LuaBindingInternals.h"
#include "LuaBindingSupport.h"

using namespace toluafix_internal;

namespace {

// The kind of the value at idx as an error message names it.
const char* kindOf(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
        case LUA_TNONE:
            return "no value";
        case LUA_TLIGHTUSERDATA:
            return "light userdata";
        default:
            return luaL_typename(L, idx);
    }
}

// The error names the function as the table does, however the script reached
// it (a local, a tail call, pcall).
[[noreturn]] void wrongKind(lua_State* L, int narg, const char* fname, const char* expected) {
    luaL_error(L, "bad argument #%d to '%s' (%s expected, got %s)", narg, fname, expected, kindOf(L, narg));
    __builtin_unreachable();
}

// The runtime's own functions, by their place in kChecked below. They are
// kept here, not as upvalues of the checks, where debug.getupvalue would hand
// them to scripts: the runtime's setpeer and getpeer change or show a view's
// environment without a word to the bindings (see viewPeerShown).
enum Runtime { kType, kTakeOwnership, kReleaseOwnership, kInherit, kSetPeer, kGetPeer, kRuntimeCount };
lua_CFunction s_runtime[kRuntimeCount] = {};

// The runtime's function on exactly count arguments: it reads them at
// positions relative to the top of the stack.
int runtimeFunction(lua_State* L, int count, Runtime which) {
    lua_settop(L, count);
    return s_runtime[which](L);
}

// tolua.type(value): the runtime's, which needs a value to name.
int checkedType(lua_State* L) {
    if (lua_gettop(L) == 0) wrongKind(L, 1, "type", "value");
    return s_runtime[kType](L);
}

// tolua.takeownership(value): the collector destroys what it takes. It takes
// an engine object (whose collector gives back only the references the script
// owns) and a value of a class with a collector of its own (a value made by
// `new`; one that Lua owns already answers false). A field or reference of
// another value belongs to that value, a destroyed object to nobody, and a
// class without a collector (the file utilities and the other singletons) is
// never the script's to free: for those, and anything that is no bound value,
// the answer is false and nothing changes. Nor is any singleton's, with or
// without a collector.
int checkedTakeOwnership(lua_State* L) {
    bool ownable = isBoundValue(L, 1) && !isView(L, 1) && !isSingleton(L, 1) &&
                   *static_cast<void**>(lua_touserdata(L, 1)) != nullptr;
    if (ownable) {
        lua_getmetatable(L, 1);
        lua_pushstring(L, ".collector");
        lua_rawget(L, -2);
        ownable = lua_isfunction(L, -1);
        lua_pop(L, 2);
    }
    if (!ownable) {
        lua_pushboolean(L, 0);
        return 1;
    }
    return runtimeFunction(L, 1, kTakeOwnership);
}

// tolua.releaseownership(value): the runtime's, for a bound value; false for
// anything else (there is no ownership to give up).
int checkedReleaseOwnership(lua_State* L) {
    if (!isBoundValue(L, 1) || isView(L, 1)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    return runtimeFunction(L, 1, kReleaseOwnership);
}

// tolua.inherit(table, object): the table stands for the object in calls
// (its ".c_instance"); nil takes that away.
int checkedInherit(lua_State* L) {
    if (!lua_istable(L, 1)) wrongKind(L, 1, "inherit", "table");
    if (!lua_isnil(L, 2) && !isBoundValue(L, 2)) wrongKind(L, 2, "inherit", "object or nil");
    const int results = runtimeFunction(L, 2, kInherit);
    // A class table that holds an instance now answers lookups of that key.
    classTableChanged(L, 1);
    return results;
}

// tolua.setpeer(object, peer): the peer is a table, or nil to take it away.
int checkedSetPeer(lua_State* L) {
    if (lua_type(L, 1) != LUA_TUSERDATA) wrongKind(L, 1, "setpeer", "userdata");
    const int peer = lua_type(L, 2);
    if (peer != LUA_TTABLE && peer != LUA_TNIL) wrongKind(L, 2, "setpeer", "table or nil");
    viewPeerShown(L, 1, true);
    const int results = runtimeFunction(L, 2, kSetPeer);
    peerChanged(L, 1);
    return results;
}

// tolua.getpeer(object): the peer, or nil; nil for anything but a userdata.
int checkedGetPeer(lua_State* L) {
    if (lua_gettop(L) == 0) wrongKind(L, 1, "getpeer", "userdata");
    if (lua_type(L, 1) != LUA_TUSERDATA) {
        lua_pushnil(L);
        return 1;
    }
    viewPeerShown(L, 1, true);
    return runtimeFunction(L, 1, kGetPeer);
}

// tolua.isnull(value): true when the value holds no live native object: nil,
// an engine object the engine destroyed, a field or reference of a value that
// is gone, a table standing for one of those (tolua.inherit), and values that
// never held one (numbers, strings, plain tables...); false for a live object
// or value, and for other userdata.
int isNull(lua_State* L) {
    if (lua_gettop(L) == 0) wrongKind(L, 1, "isnull", "value");
    lua_settop(L, 1);
    if (lua_istable(L, 1)) {
        lua_pushstring(L, ".c_instance");
        lua_gettable(L, 1);
    } else {
        lua_pushvalue(L, 1);
    }
    bool null = true;
    switch (lua_type(L, 2)) {
        case LUA_TUSERDATA:
            null = isBoundValue(L, 2) && !toluafix_is_alive(L, 2);
            break;
        case LUA_TLIGHTUSERDATA:
            null = false;
            break;
        default:
            break;
    }
    lua_pushboolean(L, null);
    return 1;
}

struct Checked {
    const char* name;
    lua_CFunction check;
};

// In the order of Runtime.
const Checked kChecked[kRuntimeCount] = {
    {"type", checkedType},       {"takeownership", checkedTakeOwnership}, {"releaseownership", checkedReleaseOwnership},
    {"inherit", checkedInherit}, {"setpeer", checkedSetPeer},              {"getpeer", checkedGetPeer},
};

}  // namespace

void toluafix_open_tolua_table(lua_State* L) {
    lua_getglobal(L, "tolua");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    for (int i = 0; i < kRuntimeCount; ++i) {
        const Checked& f = kChecked[i];
        lua_getfield(L, -1, f.name);
        lua_CFunction runtime = lua_tocfunction(L, -1);
        lua_pop(L, 1);
        // (The runtime's functions are the same in every state.)
        if (runtime != nullptr && runtime != f.check) s_runtime[i] = runtime;
        if (runtime == nullptr || s_runtime[i] == nullptr) continue;
        lua_pushcfunction(L, f.check);
        lua_setfield(L, -2, f.name);
    }
    lua_pushcfunction(L, toluafix_cast);
    lua_setfield(L, -2, "cast");
    lua_pushcfunction(L, isNull);
    lua_setfield(L, -2, "isnull");
    lua_pop(L, 1);
}
