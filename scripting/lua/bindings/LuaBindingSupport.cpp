// LuaBindingSupport.cpp: the out-of-line checks of the generated wrappers.
#include "LuaBindingSupport.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Light userdata keys: the addresses are unique and cheaper than strings.
char s_ccobjectClassKey;
char s_classTestKey;  // in a marked class metatable: its ToluafixClassTest
char s_viewOwnerKey;  // in a view's environment: its owner
char s_viewSetKey;    // registry: view -> true (weak keys)
char s_viewCacheKey;  // registry: owner -> { "address type" -> view } (weak keys, weak views)
char s_madeAsKey;     // registry: userdata -> the class metatable it was made with (weak keys)
thread_local const void* s_lastMarkedMetatable = nullptr;  // see toluafix_ccobject_at
lua_CFunction s_setMetatable = nullptr;  // the library's debug.setmetatable

// Answers of toluafix_isusertype, by metatable and type name. A new epoch
// forgets them all: classes registered (a class's bases are set then) or a
// state closed (a later state's tables may take the same addresses).
struct TypeAnswer {
    const void* metatable;
    const void* type;
    std::uint64_t epoch;
    bool ok;
};
constexpr std::size_t kTypeAnswers = 512;
thread_local TypeAnswer s_typeAnswers[kTypeAnswers];
std::atomic<std::uint64_t> s_typeEpoch{1};

void forgetTypeAnswers() { s_typeEpoch.fetch_add(1, std::memory_order_relaxed); }

// The slot of the answer for a metatable and a type name (a name with static
// storage, or the address of a key of ours); it holds the answer when its
// metatable, name and epoch are these.
TypeAnswer& answerSlot(const void* mt, const void* type) {
    const auto key = reinterpret_cast<std::uintptr_t>(mt) ^ (reinterpret_cast<std::uintptr_t>(type) >> 3);
    return s_typeAnswers[(key >> 4) % kTypeAnswers];
}

bool runtimeIsUsertype(lua_State* L, int idx, const char* type) {
    tolua_Error err;
    return tolua_isusertype(L, idx, type, 0, &err) != 0;
}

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

int collectAnyCCObject(lua_State* L) {
    toluafix_collect<CCObject>(L, tolua_tousertype(L, 1, nullptr));
    return 0;
}

void markMetatable(lua_State* L, const char* name, const ToluafixClassTest* test) {
    s_lastMarkedMetatable = nullptr;
    forgetTypeAnswers();
    luaL_getmetatable(L, name);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, &s_ccobjectClassKey);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
        if (test != nullptr) {
            lua_pushlightuserdata(L, &s_classTestKey);
            lua_pushlightuserdata(L, const_cast<ToluafixClassTest*>(test));
            lua_rawset(L, -3);
        }
        // A class without a collector of its own would get the runtime's, which
        // frees the object's memory outright when a script hands one of its
        // values to the collector (tolua.takeownership).
        lua_pushstring(L, ".collector");
        lua_rawget(L, -2);
        const bool missing = lua_isnil(L, -1);
        lua_pop(L, 1);
        if (missing) {
            lua_pushstring(L, ".collector");
            lua_pushcfunction(L, collectAnyCCObject);
            lua_rawset(L, -3);
        }
    }
    lua_pop(L, 1);
}

// A string key that the runtime's lookup would read as a number (it tries the
// class's [] operator with those). Only the first character decides the
// common case: a number starts with a digit, a sign, a dot or white space, or
// spells inf or nan.
bool mayBeNumber(lua_State* L, const char* key) {
    const unsigned char c = static_cast<unsigned char>(key[0]);
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (letter && c != 'i' && c != 'I' && c != 'n' && c != 'N') return false;
    return lua_isnumber(L, 2) != 0;
}

// Class metatables get their own __index and __newindex, and __index comes in
// two forms chosen by the JIT compiler's state: the same lookup either way.
//
// With the compiler on, __index is a small Lua function, so that the common
// case (a member of the object's peer or of a class along the chain) is
// compiled into the loop that calls it. It reads the peer and the live class
// tables on every lookup, so a member added, replaced or removed in any class
// table, by assignment or by rawset, is seen at once. Everything else goes to
// the C event below: variables, keys that are not names or read as numbers,
// and lookups on class tables themselves.
//
// With the compiler off, that function would be interpreted, several times
// slower than the C event, so __index is the C event itself.
//
// Peers come first. A userdata's peer is its environment table; reading that
// needs the C API, so the Lua side keeps a table from userdata to peer, filled
// wherever an environment is set: the runtime's assignment to an object (which
// makes a peer table), tolua.setpeer and debug.setfenv. The peer is indexed as
// the runtime does it, through the peer's own metatable (a script class whose
// __index is the class). The table is weak both ways: the peer lives as long
// as its object through the environment, and a peer that refers back to its
// object does not keep either alive.
//
// The walk along the chain is written out level by level rather than as a
// loop: a loop inside a metamethod becomes a trace of its own, and the loop of
// the script that calls the method then cannot be compiled.
constexpr int kUnrolledLevels = 12;

const char kIndexHead[] = R"(
local class, slow, peers = ...
local rawget, getmetatable, type, byte, tonumber = rawget, getmetatable, type, string.byte, tonumber
return function(obj, key)
  if type(key) ~= "string" or type(obj) ~= "userdata" then return slow(obj, key) end
  local c = byte(key, 1)
  if c == nil then return slow(obj, key) end
  if c < 65 or (c > 90 and c < 95) or c == 96 or c > 122 or c == 73 or c == 78 or c == 105 or c == 110 then
    -- A name starts with a letter or '_'; anything else, and "inf"/"nan"
    -- spellings, may read as a number and takes the runtime's way.
    if tonumber(key) ~= nil then return slow(obj, key) end
  end
  local mt, v, get = rawget(peers, obj)
  if mt ~= nil then
    v = mt[key]
    if v ~= nil then return v end
  end
  mt = class
)";

// One level: the member, else a variable (the C event calls its getter), else
// the next metatable up (a class table given a __metatable field by a script
// hides it from getmetatable: the C event walks on regardless).
const char kIndexLevel[] = R"(
  v = rawget(mt, key)
  if v ~= nil then return v end
  get = rawget(mt, ".get")
  if get ~= nil and type(get) == "table" and rawget(get, key) ~= nil then return slow(obj, key) end
  mt = getmetatable(mt)
  if mt == nil then return nil end
  if type(mt) ~= "table" then return slow(obj, key) end
)";

const char kIndexTail[] = R"(
  return slow(obj, key)
end
)";

char s_peeredKey;       // registry: userdata -> its peer (weak keys and values)
char s_indexMakerKey;   // registry: the compiled lookup source
char s_wrappedKey;      // registry: the state's library functions are wrapped

char s_luaIndexKey;     // in a class metatable: its Lua __index
char s_cIndexKey;       // in a class metatable: its C __index
char s_lookupTablesKey; // registry: metatable -> true for every one with our events
char s_lookupModeKey;   // registry: true while the Lua __index is installed

// The C __index looks a string key up on a userdata as the runtime does: the peer
// first (never cached: scripts change peers freely), then each metatable of the
// chain, its own members and then its variable getters. For a member found along
// the chain, the metatable's cache remembers the class table holding it, and
// the member is read from that table on every lookup, so a member replaced or
// removed there is seen at once (a removed one sends the lookup along the chain
// again). A member added to a class table through assignment passes __newindex,
// which drops every cache: it may shadow a remembered one further up the chain.
// So does the registration of a class. (A member rawset into a class table
// below the one holding a remembered member goes unnoticed until the next drop;
// checking every level on each call would cost as much as the walk it saves.)
std::atomic<std::uint64_t> s_classEpoch{1};

void dropClassCaches() {
    s_classEpoch.fetch_add(1, std::memory_order_relaxed);
}

// Upvalues of the __index closure.
constexpr int kRuntimeEvent = 1;  // the runtime's own event (both closures)
constexpr int kGetName = 2;       // ".get"
constexpr int kFoundIn = 3;       // key -> class table holding the member
constexpr int kEpoch = 4;         // the epoch of that table

int runtimeEvent(lua_State* L) {
    return lua_tocfunction(L, lua_upvalueindex(kRuntimeEvent))(L);
}

// Records the peer of the userdata at idx, or that it has none, after its
// environment may have changed. An assignment through the runtime only ever
// gives an object a peer, so only callers that may have taken one away
// (mayRemove) record its absence; assignments to objects without a peer then
// cost no registry write.
void notePeer(lua_State* L, int idx, bool mayRemove) {
    if (lua_type(L, idx) != LUA_TUSERDATA) return;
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

int fastClassIndex(lua_State* L) {
    if (lua_type(L, 2) != LUA_TSTRING || lua_type(L, 1) != LUA_TUSERDATA || mayBeNumber(L, lua_tostring(L, 2)))
        return runtimeEvent(L);
    lua_settop(L, 2);
    lua_getfenv(L, 1);
    if (!lua_rawequal(L, 3, TOLUA_NOPEER)) {
        lua_pushvalue(L, 2);
        lua_gettable(L, 3);
        if (!lua_isnil(L, -1)) return 1;
    }
    lua_settop(L, 2);

    const lua_Number epoch = static_cast<lua_Number>(s_classEpoch.load(std::memory_order_relaxed));
    if (lua_tonumber(L, lua_upvalueindex(kEpoch)) != epoch) {
        lua_newtable(L);
        lua_replace(L, lua_upvalueindex(kFoundIn));
        lua_pushnumber(L, epoch);
        lua_replace(L, lua_upvalueindex(kEpoch));
    } else {
        lua_pushvalue(L, 2);
        lua_rawget(L, lua_upvalueindex(kFoundIn));
        if (lua_istable(L, 3)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, 3);
            if (!lua_isnil(L, 4)) return 1;
        }
        lua_settop(L, 2);
    }

    lua_pushvalue(L, 1);
    while (lua_getmetatable(L, 3)) {
        lua_replace(L, 3);
        lua_pushvalue(L, 2);
        lua_rawget(L, 3);
        if (!lua_isnil(L, 4)) {
            lua_pushvalue(L, 2);
            lua_pushvalue(L, 3);
            lua_rawset(L, lua_upvalueindex(kFoundIn));
            return 1;
        }
        lua_pushvalue(L, lua_upvalueindex(kGetName));
        lua_rawget(L, 3);
        if (lua_istable(L, 5)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, 5);
            if (lua_iscfunction(L, 6)) {
                lua_pushvalue(L, 1);
                lua_pushvalue(L, 2);
                lua_call(L, 2, 1);
                return 1;
            }
            if (lua_istable(L, 6)) {
                // An array variable: the runtime builds its proxy.
                lua_settop(L, 2);
                return runtimeEvent(L);
            }
        }
        lua_settop(L, 3);
    }
    lua_pushnil(L);
    return 1;
}

// __newindex of a class metatable. Userdata go to the runtime (variable
// setters, then the peer, which it makes when missing). A table here is a
// class table below this one, and the key is new to it: its static variable
// setter if it has one, else the value is stored in it. The runtime would
// first hand the assignment to the __newindex of the class table's
// metatable's metatable (meant for modules nested in modules); for a class
// table that is this same event again, and the recursion ends only when the
// stack overflows, so a script could not add a member to any class but the
// root one.
int fastClassNewIndex(lua_State* L) {
    if (lua_type(L, 1) != LUA_TTABLE) {
        lua_settop(L, 3);
        const int results = runtimeEvent(L);
        notePeer(L, 1, false);
        return results;
    }
    dropClassCaches();
    lua_settop(L, 3);
    lua_pushstring(L, ".set");
    lua_rawget(L, 1);
    if (lua_istable(L, 4)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, 4);
        if (lua_iscfunction(L, 5)) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 3);
            lua_call(L, 2, 0);
            return 0;
        }
    }
    lua_settop(L, 3);
    if (lua_getmetatable(L, 1) && lua_getmetatable(L, -1)) {
        lua_pushstring(L, "__newindex");
        lua_rawget(L, -2);
        lua_CFunction event = lua_tocfunction(L, -1);
        const bool classEvent = event == fastClassNewIndex ||
                                event == lua_tocfunction(L, lua_upvalueindex(kRuntimeEvent));
        if (lua_isfunction(L, -1) && !classEvent) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 2);
            lua_pushvalue(L, 3);
            lua_call(L, 3, 0);
        }
    }
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

// tolua.setpeer and debug.setfenv, wrapped: the original (upvalue 1), then the
// peer noted.
int setPeerAndNote(lua_State* L) {
    const int results = lua_tocfunction(L, lua_upvalueindex(1))(L);
    notePeer(L, 1, true);
    return results;
}

// jit.on and jit.off, wrapped: the original (upvalue 1), then the lookup form
// that suits the compiler's new state.
int setJitAndSync(lua_State* L) {
    const int results = lua_tocfunction(L, lua_upvalueindex(1))(L);
    toluafix_sync_lookup(L);
    return results;
}

// The bound class name tolua keeps for the metatable at idx, or null.
const char* boundClassOf(lua_State* L, int idx) {
    if (!lua_istable(L, idx)) return nullptr;
    lua_pushvalue(L, idx);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const char* name = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
    lua_pop(L, 1);  // the registry still holds the string
    return name;
}

// A type name without its "const " (the bindings register both forms).
const char* bareName(const char* name) { return std::strncmp(name, "const ", 6) == 0 ? name + 6 : name; }

// Member-function pointers of the native listener forms: never made by a script.
bool isSelectorName(const char* name) { return std::strncmp(name, "SEL_", 4) == 0; }

// debug.setmetatable, wrapped. A userdata's bound class metatable is what the
// bindings read its memory as, so a userdata takes one only when it was made
// with it; a selector's is no harm, as nothing reads a value through it. The
// original is kept out of the closure, where debug.getupvalue would hand it out.
int setMetatableChecked(lua_State* L) {
    const int type = lua_type(L, 1);
    if (type == LUA_TUSERDATA || type == LUA_TLIGHTUSERDATA) {
        const char* wanted = boundClassOf(L, 2);
        const char* bare = wanted != nullptr ? bareName(wanted) : nullptr;
        pushRegistryTable(L, &s_madeAsKey, "k");
        const int madeAs = lua_gettop(L);
        lua_pushvalue(L, 1);
        lua_rawget(L, madeAs);
        if (lua_isnil(L, -1) && type == LUA_TUSERDATA) {
            lua_pop(L, 1);
            if (!lua_getmetatable(L, 1) || boundClassOf(L, -1) == nullptr) {
                lua_settop(L, madeAs);
                lua_pushnil(L);
            } else {
                // First change: remember what the value was made as.
                lua_pushvalue(L, 1);
                lua_pushvalue(L, -2);
                lua_rawset(L, madeAs);
            }
        }
        const bool own = lua_rawequal(L, -1, 2) != 0;
        lua_settop(L, madeAs - 1);
        if (bare != nullptr && !isSelectorName(bare) && !own) {
            return luaL_error(L, "debug.setmetatable: a value is shown as the bound class %s only when it was "
                                 "made as one", bare);
        }
    }
    return s_setMetatable(L);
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

void wrapLibraryFunctions(lua_State* L) {
    lua_pushlightuserdata(L, &s_wrappedKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool done = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (done) return;
    lua_pushlightuserdata(L, &s_wrappedKey);
    lua_pushboolean(L, 1);
    lua_rawset(L, LUA_REGISTRYINDEX);
    wrapLibraryFunction(L, "tolua", "setpeer", setPeerAndNote);
    wrapLibraryFunction(L, "debug", "setfenv", setPeerAndNote);
    wrapLibraryFunction(L, "jit", "on", setJitAndSync);
    wrapLibraryFunction(L, "jit", "off", setJitAndSync);
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "setmetatable");
        lua_CFunction original = lua_tocfunction(L, -1);
        lua_pop(L, 1);
        if (original != nullptr && original != setMetatableChecked) {
            s_setMetatable = original;
            lua_pushcfunction(L, setMetatableChecked);
            lua_setfield(L, -2, "setmetatable");
        }
    }
    lua_pop(L, 1);
    lua_getglobal(L, "tolua");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, toluafix_cast);
        lua_setfield(L, -2, "cast");
    }
    lua_pop(L, 1);
}

// Pushes the function that makes a class's Lua __index.
void pushIndexMaker(lua_State* L) {
    lua_pushlightuserdata(L, &s_indexMakerKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_isfunction(L, -1)) return;
    lua_pop(L, 1);
    std::string source = kIndexHead;
    for (int level = 0; level < kUnrolledLevels; ++level) source += kIndexLevel;
    source += kIndexTail;
    if (luaL_loadbuffer(L, source.data(), source.size(), "=class lookup") != 0) lua_error(L);
    lua_pushlightuserdata(L, &s_indexMakerKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// True when the JIT compiler is on (jit.status()); false without one.
bool compilerOn(lua_State* L) {
    const int top = lua_gettop(L);
    bool on = false;
    lua_getglobal(L, "jit");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "status");
        if (lua_isfunction(L, -1) && lua_pcall(L, 0, 1, 0) == 0) on = lua_toboolean(L, -1) != 0;
    }
    lua_settop(L, top);
    return on;
}

// The form of __index in use: the Lua one while the compiler is on.
bool luaLookupInUse(lua_State* L) {
    lua_pushlightuserdata(L, &s_lookupModeKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        const bool on = compilerOn(L);
        lua_pushlightuserdata(L, &s_lookupModeKey);
        lua_pushboolean(L, on);
        lua_rawset(L, LUA_REGISTRYINDEX);
        return on;
    }
    const bool on = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return on;
}

// True when the metatable at mt has both forms and __index is one of them (a
// script may have put its own in their place: that one stays).
bool hasOurIndex(lua_State* L, int mt) {
    lua_pushstring(L, "__index");
    lua_rawget(L, mt);
    lua_pushlightuserdata(L, &s_luaIndexKey);
    lua_rawget(L, mt);
    lua_pushlightuserdata(L, &s_cIndexKey);
    lua_rawget(L, mt);
    const bool ours = !lua_isnil(L, -1) && (lua_rawequal(L, -3, -2) || lua_rawequal(L, -3, -1));
    lua_pop(L, 3);
    return ours;
}

void selectIndex(lua_State* L, int mt, bool luaForm) {
    lua_pushstring(L, "__index");
    lua_pushlightuserdata(L, luaForm ? &s_luaIndexKey : &s_cIndexKey);
    lua_rawget(L, mt);
    lua_rawset(L, mt);
}

// Gives the metatable at mt our events: __index in both forms over the
// runtime's event, __newindex a C closure over the runtime's. Events already
// ours, and a script's own (not C functions), are kept; the runtime puts its
// own back when a class is registered again.
void installEvents(lua_State* L, int mt) {
    lua_pushstring(L, "__index");
    lua_rawget(L, mt);
    lua_CFunction runtimeIndex = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    if (runtimeIndex != nullptr && !hasOurIndex(L, mt)) {
        lua_pushlightuserdata(L, &s_cIndexKey);
        lua_pushcfunction(L, runtimeIndex);
        lua_pushstring(L, ".get");
        lua_pushnil(L);
        lua_pushnumber(L, 0);
        lua_pushcclosure(L, fastClassIndex, 4);
        const int cIndex = lua_gettop(L);

        lua_pushlightuserdata(L, &s_luaIndexKey);
        pushIndexMaker(L);
        lua_pushvalue(L, mt);
        lua_pushvalue(L, cIndex);
        pushRegistryTable(L, &s_peeredKey, "kv");
        lua_call(L, 3, 1);
        lua_rawset(L, mt);
        lua_rawset(L, mt);
        selectIndex(L, mt, luaLookupInUse(L));

        pushRegistryTable(L, &s_lookupTablesKey, "k");
        lua_pushvalue(L, mt);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }

    lua_pushstring(L, "__newindex");
    lua_rawget(L, mt);
    lua_CFunction runtimeNewIndex = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    if (runtimeNewIndex != nullptr && runtimeNewIndex != fastClassNewIndex) {
        lua_pushcfunction(L, runtimeNewIndex);
        lua_pushcclosure(L, fastClassNewIndex, 1);
        lua_pushstring(L, "__newindex");
        lua_insert(L, -2);
        lua_rawset(L, mt);
    }
}

// Installs the events on the metatable at the top of the stack and on every
// metatable above it (bases that only the runtime knows by name, and its
// common class), which see assignments to the class tables below them.
void installFastEvents(lua_State* L) {
    const int top = lua_gettop(L);
    for (int depth = 0; depth < 64 && lua_istable(L, -1); ++depth) {
        installEvents(L, lua_gettop(L));
        if (!lua_getmetatable(L, -1)) break;
    }
    lua_settop(L, top);
}

}  // namespace

void toluafix_fastclass(lua_State* L, const char* name) {
    dropClassCaches();
    forgetTypeAnswers();
    wrapLibraryFunctions(L);
    char constName[160];
    std::snprintf(constName, sizeof constName, "const %s", name);
    const char* const names[] = {name, constName};
    for (const char* mtName : names) {
        luaL_getmetatable(L, mtName);
        installFastEvents(L);
        lua_pop(L, 1);
    }
}

void toluafix_closing_state(lua_State*) {
    s_lastMarkedMetatable = nullptr;
    forgetTypeAnswers();
}

void toluafix_sync_lookup(lua_State* L) {
    const bool on = compilerOn(L);
    if (on == luaLookupInUse(L)) return;
    lua_pushlightuserdata(L, &s_lookupModeKey);
    lua_pushboolean(L, on);
    lua_rawset(L, LUA_REGISTRYINDEX);
    pushRegistryTable(L, &s_lookupTablesKey, "k");
    const int tables = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, tables) != 0) {
        lua_pop(L, 1);
        const int mt = lua_gettop(L);
        if (lua_istable(L, mt) && hasOurIndex(L, mt)) selectIndex(L, mt, on);
    }
    lua_pop(L, 1);
}

CCObject* toluafix_ccobject_at(lua_State* L, int narg) {
    const int idx = narg == 0 ? 1 : narg;
    if (lua_type(L, idx) != LUA_TUSERDATA || !lua_getmetatable(L, idx)) return nullptr;
    // Class metatables live as long as the state (the registry holds them by
    // name), so the last one found marked is remembered by address, and the
    // others' answers with the type answers: most calls need no lookup in the
    // metatable. Registering classes and closing a state forget them: a table
    // of a later state may take the same address.
    const void* mt = lua_topointer(L, -1);
    bool marked = mt == s_lastMarkedMetatable;
    if (!marked) {
        TypeAnswer& answer = answerSlot(mt, &s_ccobjectClassKey);
        const std::uint64_t epoch = s_typeEpoch.load(std::memory_order_relaxed);
        if (answer.metatable == mt && answer.type == &s_ccobjectClassKey && answer.epoch == epoch) {
            marked = answer.ok;
        } else {
            lua_pushlightuserdata(L, &s_ccobjectClassKey);
            lua_rawget(L, -2);
            marked = lua_toboolean(L, -1) != 0;
            lua_pop(L, 1);
            answer = TypeAnswer{mt, &s_ccobjectClassKey, epoch, marked};
        }
        if (marked) s_lastMarkedMetatable = mt;
    }
    lua_pop(L, 1);
    if (!marked) return nullptr;
    void* raw = *static_cast<void**>(lua_touserdata(L, idx));
    if (raw == nullptr) toluafix_raise(L, narg, nullptr);
    return static_cast<CCObject*>(raw);
}

namespace {

char s_functionNamesKey;  // registry: function -> the name it was registered under (weak keys)

// Remembers the name of the function on the top of the stack (popped).
void rememberName(lua_State* L, const char* name) {
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    pushRegistryTable(L, &s_functionNamesKey, "k");
    lua_insert(L, -2);
    lua_pushstring(L, name);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// Remembers the function that the table on the top of the stack holds under
// key in its subtable sub (or itself, for no sub) as name.
void rememberField(lua_State* L, const char* sub, const char* key, const char* name) {
    const int top = lua_gettop(L);
    if (sub != nullptr) {
        lua_pushstring(L, sub);
        lua_rawget(L, top);
        if (!lua_istable(L, -1)) {
            lua_settop(L, top);
            return;
        }
    }
    lua_pushstring(L, key);
    lua_rawget(L, -2);
    rememberName(L, name);
    lua_settop(L, top);
}

}  // namespace

// The name the running C function was registered under, else the name its
// caller knows it by (none in a tail call).
const char* toluafix_function_name(lua_State* L) {
    lua_Debug ar;
    if (!lua_getstack(L, 0, &ar)) return "?";
    if (lua_getinfo(L, "f", &ar)) {
        pushRegistryTable(L, &s_functionNamesKey, "k");
        lua_insert(L, -2);
        lua_rawget(L, -2);
        // The string stays on the stack until the error is raised.
        if (lua_type(L, -1) == LUA_TSTRING) return lua_tostring(L, -1);
    }
    if (lua_getinfo(L, "n", &ar) && ar.name != nullptr) return ar.name;
    return "?";
}

namespace {

[[noreturn]] void raiseProblem(lua_State* L, int narg, const char* problem) {
    const char* fname = toluafix_function_name(L);
    if (narg == 0)
        luaL_error(L, "invalid 'self' in '%s' (%s)", fname, problem);
    else
        luaL_error(L, "bad argument #%d to '%s' (%s)", narg, fname, problem);
    __builtin_unreachable();
}

}  // namespace

void toluafix_function(lua_State* L, const char* name, lua_CFunction fn) {
    tolua_function(L, name, fn);
    // The runtime calls a class table's ".call" when the script calls the class.
    const char* shown = name;
    if (std::strcmp(name, ".call") == 0) {
        lua_pushvalue(L, -1);
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_type(L, -1) == LUA_TSTRING) shown = bareName(lua_tostring(L, -1));
        // The registry keeps the string while the class lives.
        lua_pop(L, 1);
    }
    rememberField(L, nullptr, name, shown);
}

void toluafix_variable(lua_State* L, const char* name, lua_CFunction get, lua_CFunction set) {
    tolua_variable(L, name, get, set);
    rememberField(L, ".get", name, name);
    if (set != nullptr) rememberField(L, ".set", name, name);
}

void toluafix_raise(lua_State* L, int narg, const char* expected) {
    char problem[200];
    if (expected != nullptr)
        std::snprintf(problem, sizeof problem, "expected %s", expected);
    else
        std::snprintf(problem, sizeof problem, "nil or a destroyed object");
    raiseProblem(L, narg, problem);
}

void toluafix_raise_enum(lua_State* L, int narg, const char* type, long long lo, long long hi, lua_Number got) {
    char problem[200];
    std::snprintf(problem, sizeof problem, "%s expected %lld..%lld, got %.14g", type, lo, hi, got);
    raiseProblem(L, narg, problem);
}

void toluafix_refuse_selector(lua_State* L, int narg, const char* type) {
    char problem[200];
    std::snprintf(problem, sizeof problem, "%s values cannot come from scripts: register a script handler instead",
                  type);
    raiseProblem(L, narg, problem);
}

namespace {

// The class name of a run-time type as the bindings spell it.
std::string className(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
    std::free(demangled);
    return name;
}

// For a class marked without a test of its own: whether the object's run-time
// class, or one up its chain of single bases, has this name.
bool runtimeClassIs(CCObject* obj, const char* name) {
    const std::type_info* type = &typeid(*obj);
    for (int depth = 0; type != nullptr && depth < 64; ++depth) {
        if (className(*type) == name) return true;
        const auto* single = dynamic_cast<const abi::__si_class_type_info*>(type);
        type = single != nullptr ? single->__base_type : nullptr;
    }
    return false;
}

}  // namespace

int toluafix_cast(lua_State* L) {
    if (lua_type(L, 2) != LUA_TSTRING) {
        lua_pushnil(L);
        return 1;
    }
    const char* type = lua_tostring(L, 2);
    const char* bareType = bareName(type);
    if (isSelectorName(bareType)) luaL_error(L, "tolua.cast: %s values cannot be made by scripts", bareType);
    lua_settop(L, 2);
    pushInstance(L, 1);
    const int value = 3;
    void* raw = lua_type(L, value) == LUA_TUSERDATA ? *static_cast<void**>(lua_touserdata(L, value)) : nullptr;
    luaL_getmetatable(L, type);
    const int target = 4;
    if (raw == nullptr || !lua_istable(L, target)) {
        lua_pushnil(L);
        return 1;
    }
    const std::string constName = std::string("const ") + bareType;
    // What the value already claims to be, or a class above that, is safe to
    // see it as; an engine object is asked what it really is.
    // The name is built here, so its address says nothing about which name it
    // is: ask the runtime rather than the answers remembered by name address.
    bool allowed = runtimeIsUsertype(L, value, constName.c_str());
    if (toluafix_is_ccobject_value(L, value)) {
        lua_pushlightuserdata(L, &s_ccobjectClassKey);
        lua_rawget(L, target);
        const bool engineClass = lua_toboolean(L, -1) != 0;
        lua_pushlightuserdata(L, &s_classTestKey);
        lua_rawget(L, target);
        const auto* test = static_cast<const ToluafixClassTest*>(lua_touserdata(L, -1));
        lua_pop(L, 2);
        CCObject* obj = static_cast<CCObject*>(raw);
        if (test != nullptr)
            allowed = test->isA(obj);
        else if (engineClass && !allowed)
            allowed = runtimeClassIs(obj, bareType);
    }
    if (!allowed) {
        lua_pushnil(L);
        return 1;
    }
    if (isView(L, value)) {
        // A view stays a view: its address may be its owner's.
        lua_getmetatable(L, value);
        const bool same = lua_rawequal(L, -1, target) != 0;
        lua_pop(L, 1);
        if (same) {
            lua_pushvalue(L, value);
            return 1;
        }
        pushViewOwner(L, value);
        if (!lua_isnil(L, -1)) {
            toluafix_pushview(L, raw, type, lua_gettop(L));
            return 1;
        }
        lua_pushnil(L);
        return 1;
    }
    tolua_pushusertype(L, raw, type);
    return 1;
}

void toluafix_mark_ccobject_class(lua_State* L, const char* luaName, const ToluafixClassTest* test) {
    markMetatable(L, luaName, test);
    char constName[160];
    std::snprintf(constName, sizeof constName, "const %s", luaName);
    markMetatable(L, constName, test);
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

bool toluafix_isusertype(lua_State* L, int idx, const char* type) {
    switch (lua_type(L, idx)) {
        case LUA_TNIL:
            return true;
        case LUA_TUSERDATA:
            break;
        case LUA_TTABLE:
        case LUA_TLIGHTUSERDATA:
            return runtimeIsUsertype(L, idx, type);
        default:
            return false;
    }
    if (!lua_getmetatable(L, idx)) return false;
    const void* mt = lua_topointer(L, -1);
    lua_pop(L, 1);
    TypeAnswer& answer = answerSlot(mt, type);
    const std::uint64_t epoch = s_typeEpoch.load(std::memory_order_relaxed);
    if (answer.metatable == mt && answer.type == type && answer.epoch == epoch) return answer.ok;
    const bool ok = runtimeIsUsertype(L, idx, type);
    answer = TypeAnswer{mt, type, epoch, ok};
    return ok;
}

void toluafix_checkkind_object(lua_State* L, int narg, const char* expected, std::initializer_list<const char*> takes) {
    // A table is an object only when it holds one.
    if (lua_istable(L, narg) && !toluafix_holds_object(L, narg)) return;
    for (const char* type : takes)
        if (toluafix_isusertype(L, narg, type)) return;
    toluafix_raise(L, narg, expected);
}

bool toluafix_holds_object(lua_State* L, int idx) {
    lua_pushstring(L, ".c_instance");
    lua_gettable(L, idx);
    const bool object = lua_type(L, -1) == LUA_TUSERDATA;
    lua_pop(L, 1);
    return object;
}

bool toluafix_is_type(lua_State* L, int idx, const char* type) {
    return lua_type(L, idx) != LUA_TNIL && toluafix_isusertype(L, idx, type);
}

void* toluafix_tovalue(lua_State* L, int narg, void* def, const char* constName) {
    // An absent value without a declared default would be a null reference.
    if (lua_gettop(L) < narg && def != nullptr) return def;
    // Only an object holds a box to read from (a light userdata is a bare address).
    void* raw = toluafix_kind(L, narg) == ToluafixKind::Object ? tolua_tousertype(L, narg, nullptr) : nullptr;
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

void toluafix_script_retain(lua_State* L, CCObject* obj) {
    toluafix_add_script_ref(L, obj->m_nLuaID);
    obj->retain();
}

namespace {

// Takes one of the script's references to obj, or raises.
void takeScriptRef(lua_State* L, CCObject* obj, const char* what) {
    if (toluafix_take_script_ref(L, obj->m_nLuaID) == 0)
        luaL_error(L, "%s of an object this script does not own (retain it first, or use an object it made with new)",
                   what);
}

}  // namespace

void toluafix_script_release(lua_State* L, CCObject* obj, const char* what) {
    takeScriptRef(L, obj, what);
    obj->release();
}

CCObject* toluafix_script_autorelease(lua_State* L, CCObject* obj) {
    takeScriptRef(L, obj, "autorelease");
    return obj->autorelease();
}

void toluafix_collect_ccobject(lua_State* L, CCObject* obj) {
    if (toluafix_take_script_ref(L, obj->m_nLuaID) != 0) obj->release();
}
