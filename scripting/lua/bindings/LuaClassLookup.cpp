// LuaClassLookup.cpp: the member lookup of the class metatables. An object
// finds a member in its peer, then in its class table and the class tables of
// its bases; a class table finds what it lacks in the class tables of its bases.
// A member found along the chain is remembered by the class table holding it,
// so the common case costs one lookup wherever the member is. What changes
// the answer without an assignment is followed: rawset, setmetatable and
// debug.setmetatable are wrapped (debug.setfenv, tolua.setpeer, tolua.inherit
// and the registration of functions report to it), and jit.on and jit.off
// choose the lookup's form.
// No metatable may make a class chain circular, and every walk along a chain
// is bounded. A class table asked for a constructor it lacks raises rather
// than hand out its base's.
#include "LuaClassLookup.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "LuaBindingInternals.h"
#include "LuaClassChanges.h"
#include "LuaFastForms.h"
#include "LuaLookupCheck.h"
#include "LuaToluaLibrary.h"
#include "tolua_fix.h"

using namespace toluafix_internal;

namespace {

// A string key that the runtime's lookup would read as a number (it tries the
// class's [] operator with those). Only the first character decides the
// common case: a number starts with a digit, a sign, a dot or white space, or
// spells inf or nan.
bool mayBeNumber(lua_State* L, const char* key, int idx = 2) {
    const unsigned char c = static_cast<unsigned char>(key[0]);
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (letter && c != 'i' && c != 'I' && c != 'n' && c != 'N') return false;
    return lua_isnumber(L, idx) != 0;
}

// True when the key at idx is a string that an object looks up as a name (a
// non-empty string that the runtime would not read as a number): only those
// are remembered, so that a remembered lookup is an object's answer too.
bool isName(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TSTRING) return false;
    const char* key = lua_tostring(L, idx);
    return key[0] != '\0' && !mayBeNumber(L, key, idx);
}

// Class metatables get their own __index and __newindex, and __index comes in
// two forms chosen by the JIT compiler's state: the same lookup either way.
//
// With the compiler on, __index is a small Lua function, so that the common
// case (a member of the object's peer or of a class along the chain, and a
// member that a class table finds in its bases) is compiled into the loop that
// calls it. Everything else goes to the C event below: variables, and keys
// that are not names or read as numbers.
//
// With the compiler off, that function would be interpreted, slower than the C
// event (bench/scripting/count_calls.py, instructions a call of setPosition: a
// bare sprite's 966 against 884, a script subclass's 1163 against 1111), so
// __index is the C event itself. Either way the interpreter's reach of a
// function __index (about 190 instructions for a Lua one, 220 for a C one,
// against 130 for a table) and the peer's own lookup through the script's
// metatable come first: an event of the least work that lookup allows (the
// peer, then the class table, nothing checked or remembered) still costs about
// 460 instructions as a Lua closure per object and 530 as a C function.
//
// Both forms of a class metatable share one table of remembered lookups:
// key -> the class table along the chain that holds the member (see
// findAlongChain). A member found there is read from that table on every
// lookup, so one replaced or removed there is seen at once, however it was
// written; a lookup that finds nothing there walks the chain as before and
// remembers what it finds. What a walk would find elsewhere (a member added
// further down the chain, a class table given another metatable) changes
// only through the events of the class metatables and the wrapped library
// functions, and each of them empties every table of remembered lookups first
// (dropClassCaches). So the common case costs one lookup in that table, which
// the compiler specialises to the class, and one in the class table holding
// the member, at whatever level of the chain that is.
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
local class, slow, peers, found, filled, ours, watched, check = ...
local rawget, getmetatable, type, byte, tonumber = rawget, getmetatable, type, string.byte, tonumber
return function(obj, key, peerSeen)
  if type(key) ~= "string" then return slow(obj, key) end
  local mt, v, get
  -- A name starts with a letter or '_'; anything else, and "inf"/"nan"
  -- spellings, may read as a number, which an object takes the runtime's
  -- way. Only names are remembered, so that what is remembered is an
  -- object's answer too (see kFastIndex).
  local keep = true
  local c = byte(key, 1)
  if c == nil then
    keep = false
  elseif c < 65 or (c > 90 and c < 95) or c == 96 or c > 122 or c == 73 or c == 78 or c == 105 or c == 110 then
    keep = tonumber(key) == nil
  end
  if type(obj) == "userdata" then
    if not keep then return slow(obj, key) end
    if not peerSeen then
      mt = rawget(peers, obj)
      if mt ~= nil then
        v = mt[key]
        if v ~= nil then return v end
      end
    end
  elseif type(obj) == "table" then
    -- A class table: its own variables take the runtime's way, and so do
    -- the constructors it lacks; anything else goes on to its bases.
    if key == "new" or key == "new_local" or key == ".call" then return slow(obj, key) end
    get = rawget(obj, ".get")
    if get ~= nil and type(get) == "table" and rawget(get, key) ~= nil then return slow(obj, key) end
  else
    return slow(obj, key)
  end
  mt = found[key]
  if mt ~= nil then
    v = rawget(mt, key)
    if v ~= nil then return v --[[remembered]] end
  end
  mt = class
)";

// One level: the member (remembered, see rememberable), else a variable (the
// C event calls its getter), else the next metatable up. (getmetatable
// answers a table's __metatable field in place of its metatable: while any
// table of a class chain holds one, the C event is __index whatever the
// compiler's state, so that both forms walk the real chain.)
const char kIndexLevel[] = R"(
  v = rawget(mt, key)
  if v ~= nil then
    if keep then
      found[key] = mt
      filled[found] = true
    end
    return v
  end
  get = rawget(mt, ".get")
  if get ~= nil and type(get) == "table" then
    if rawget(get, key) ~= nil then return slow(obj, key) end
    if keep and not watched(get) then keep = false end
  end
  mt = getmetatable(mt)
  if mt == nil then return nil end
  if type(mt) ~= "table" then return slow(obj, key) end
  if ours[mt] == nil then keep = false end
)";

const char kIndexTail[] = R"(
  return slow(obj, key)
end
)";

// The common case of an object, a member remembered: this class's own
// function, in front of the lookup above. The compiler specialises a trace to
// a function only while few functions of its source exist (else only to the
// source, and reads every value the function holds on each call); the lookup
// above exists once per class metatable, but this function is loaded anew for
// each (from the bytecode of its first load), so each is the only one of its
// source and the tables it holds are constants of the trace. (A name on a
// userdata that the runtime would read as a number is never remembered.)
const char kFastIndex[] = R"(
local found, peers, lookup, rawget, type, check, class = ...
return function(obj, key)
  local holder = found[key]
  if holder ~= nil and type(obj) == "userdata" then
    local v = rawget(peers, obj)
    if v ~= nil then
      v = v[key]
      if v ~= nil then return v end
    end
    v = rawget(holder, key)
    if v ~= nil then return v --[[remembered]] end
    return lookup(obj, key, true)
  end
  return lookup(obj, key)
end
)";

char s_indexMakerKey;   // registry: the compiled lookup source
char s_fastBytecodeKey; // registry: the bytecode of the fast lookup (kFastIndex)
char s_luaIndexKey;     // in a class metatable: its Lua __index
char s_cIndexKey;       // in a class metatable: its C __index
char s_lookupModeKey;   // registry: true while the Lua __index is installed
char s_libraryKey;      // registry: the library functions the Lua lookups use (pushLibrary)
char s_refusersKey;     // registry: class table -> { constructor name -> function that raises }

// The C __index looks a string key up on a userdata as the runtime does: the peer
// first (never remembered: scripts change peers freely), then each metatable
// of the chain, its own members and then its variable getters. A key that a
// class table lacks walks the same chain (the event belongs to the table's
// metatable) and shares the remembered lookups; only a variable gives it
// nothing.
//

// Upvalues of the __index closure.
constexpr int kRuntimeEvent = 1;  // the runtime's own event (both closures)
constexpr int kGetName = 2;       // ".get"
constexpr int kFoundIn = 3;       // key -> class table holding the member (shared with the Lua form)
constexpr int kClass = 4;         // the class metatable the event belongs to

int runtimeEvent(lua_State* L) {
    return lua_tocfunction(L, lua_upvalueindex(kRuntimeEvent))(L);
}

// The name of a class table (or the class of a value) for a message.
const char* chainName(lua_State* L, int idx) {
    const char* name = lua_istable(L, idx) ? boundClassOf(L, idx) : nullptr;
    if (name == nullptr && lua_getmetatable(L, idx)) {
        name = boundClassOf(L, -1);
        lua_pop(L, 1);
    }
    return name != nullptr ? name : luaL_typename(L, idx);
}

// True when the chain of metatables above the value at idx ends within the
// bound.
bool chainEnds(lua_State* L, int idx) {
    const int top = lua_gettop(L);
    lua_pushvalue(L, idx);
    bool ends = false;
    for (int level = 0; level <= kMaxLevels && !ends; ++level) {
        ends = lua_getmetatable(L, -1) == 0;
        if (!ends) lua_remove(L, -2);
    }
    lua_settop(L, top);
    return ends;
}

// The runtime's own events walk a value's chain without a bound: a chain made
// circular behind the guards of setmetatable (by the library's own function,
// which the debug library can reach) raises here rather than hang the client.
void requireChainEnds(lua_State* L, int idx) {
    if (!chainEnds(L, idx))
        luaL_error(L, "the class chain of a %s value is circular (a metatable a script set)", chainName(L, idx));
}

void pushConstructorRefusal(lua_State* L, int table, const char* key, const char* name);

// The runtime's __call of a class metatable, wrapped (upvalue 1): a class
// table called without a ".call" of its own raises the constructor refusal.
int classCall(lua_State* L) {
    const char* name = lua_istable(L, 1) ? boundClassOf(L, 1) : nullptr;
    if (name != nullptr) {
        lua_pushstring(L, ".call");
        lua_rawget(L, 1);
        const bool own = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!own) {
            // Raised here, so that the error gives the script's line.
            pushConstructorRefusal(L, 1, ".call", name);
            lua_getupvalue(L, -1, 1);
            return luaL_error(L, "%s", lua_tostring(L, -1));
        }
    }
    return runtimeEvent(L);
}

// The runtime's operator events (__add, __lt...), wrapped: upvalue 1.
int boundedOperator(lua_State* L) {
    const int value = lua_type(L, 1) == LUA_TUSERDATA ? 1 : 2;
    if (lua_type(L, value) == LUA_TUSERDATA) requireChainEnds(L, value);
    return runtimeEvent(L);
}

// Remembers in the table of remembered lookups at found that the key at key
// is held by the class table at holder.
void remember(lua_State* L, int found, int key, int holder) {
    lua_pushvalue(L, key);
    lua_pushvalue(L, holder);
    lua_rawset(L, found);
    pushRegistryTable(L, &s_filledKey, "k");
    lua_pushvalue(L, found);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// Looks the key at index 2 up along the chain of class tables that starts at
// this event's own (stack: the value, the key). For a member found, the cache
// remembers the class table holding it. A variable ends the walk: for an
// object its getter's value (or the runtime's proxy of an array), for a class
// table nil, as it has no value without an object.
int findAlongChain(lua_State* L, bool object, bool name) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(kFoundIn));
    if (lua_istable(L, 3)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, 3);
        if (!lua_isnil(L, 4)) {
            if constexpr (kCheckLookups) checkRemembered(L, 1, 2, 4, lua_upvalueindex(kClass));
            return 1;
        }
    }
    lua_settop(L, 2);

    bool keep = name;
    lua_pushvalue(L, lua_upvalueindex(kClass));
    for (int level = 0; level < kMaxLevels; ++level) {
        lua_pushvalue(L, 2);
        lua_rawget(L, 3);
        if (!lua_isnil(L, 4)) {
            if (keep) remember(L, lua_upvalueindex(kFoundIn), 2, 3);
            return 1;
        }
        lua_pushvalue(L, lua_upvalueindex(kGetName));
        lua_rawget(L, 3);
        if (lua_istable(L, 5)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, 5);
            const bool getter = lua_iscfunction(L, 6);
            if ((getter || lua_istable(L, 6)) && !object) break;
            if (getter) {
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
            // Whatever the key holds there may become a getter by a plain
            // assignment, which no event sees.
            keep = keep && lua_isnil(L, 6) && variablesWatched(L, 5);
        }
        lua_settop(L, 3);
        if (!lua_getmetatable(L, 3)) break;
        lua_replace(L, 3);
        keep = keep && hasEvents(L, 3);
    }
    lua_settop(L, 2);
    lua_pushnil(L);
    return 1;
}

// A constructor refusal: raises its message (upvalue 1).
int refuseConstructor(lua_State* L) {
    return luaL_error(L, "%s", lua_tostring(L, lua_upvalueindex(1)));
}

// Pushes the function that a class table without a constructor of its own
// answers for one (key: "new", "new_local" or ".call"): the runtime would
// otherwise find its base's and make an object of the base. It raises an
// error naming the class and a function of the class that makes one.
void pushConstructorRefusal(lua_State* L, int table, const char* key, const char* name) {
    pushRegistryTable(L, &s_refusersKey, "k");
    lua_pushvalue(L, table);
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, table);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
    lua_getfield(L, -1, key);
    if (lua_isfunction(L, -1)) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    // What makes one: create, else the first of the other create... functions.
    std::string maker;
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1)) {
            const std::string fname = lua_tostring(L, -2);
            const bool better = maker.empty() || fname == "create" || (maker != "create" && fname < maker);
            if (fname.rfind("create", 0) == 0 && better) maker = fname;
        }
        lua_pop(L, 1);
    }
    const std::string cls = name;
    const std::string form = std::strcmp(key, ".call") == 0 ? cls + "()" : cls + ":" + key + "()";
    const std::string instead = maker.empty() ? "nor a create function" : "call " + cls + ":" + maker + " instead";
    lua_pushfstring(L, "%s: %s has no constructor of its own; %s", form.c_str(), name, instead.c_str());
    lua_pushcclosure(L, refuseConstructor, 1);
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, key);
    lua_remove(L, -2);
}

// A key that a class table lacks (this event belongs to the table's metatable,
// the class table of its base). The table's own variables go to the runtime,
// as they always did; any other key is looked up in the class tables of the
// bases, nearest first, so a member added to a base later is found too. A
// bound class table lacking a constructor gets its refusal instead.
int classTableIndex(lua_State* L) {
    lua_settop(L, 2);
    if (lua_type(L, 2) == LUA_TSTRING) {
        const char* key = lua_tostring(L, 2);
        const char* name = boundClassOf(L, 1);
        if (name != nullptr &&
            (std::strcmp(key, "new") == 0 || std::strcmp(key, "new_local") == 0 || std::strcmp(key, ".call") == 0)) {
            pushConstructorRefusal(L, 1, key, name);
            return 1;
        }
    }
    lua_pushvalue(L, lua_upvalueindex(kGetName));
    lua_rawget(L, 1);
    if (lua_istable(L, 3)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, 3);
        if (!lua_isnil(L, 4)) {
            lua_settop(L, 2);
            return runtimeEvent(L);
        }
    }
    lua_settop(L, 2);
    return findAlongChain(L, false, isName(L, 2));
}

int fastClassIndex(lua_State* L) {
    // The common case first: a remembered member (only names are remembered,
    // see findAlongChain) that the object's peer does not shadow.
    // (Each call of the runtime's API costs about as much as a table lookup
    // here, so the stack is not cut back to the two arguments first: the
    // values pushed are counted from the top, whatever a script that calls
    // the event itself passes after the key.)
    if (lua_type(L, 1) == LUA_TUSERDATA) {
        lua_pushvalue(L, 2);
        lua_rawget(L, lua_upvalueindex(kFoundIn));
        if (lua_type(L, -1) == LUA_TTABLE) {
            lua_getfenv(L, 1);
            int holder = -2;
            if (!lua_rawequal(L, -1, TOLUA_NOPEER)) {
                lua_pushvalue(L, 2);
                lua_gettable(L, -2);
                if (!lua_isnil(L, -1)) return 1;
                holder = -3;
            }
            lua_pushvalue(L, 2);
            lua_rawget(L, holder - 1);
            if (!lua_isnil(L, -1)) {
                if constexpr (kCheckLookups) checkRemembered(L, 1, 2, -1, lua_upvalueindex(kClass));
                return 1;
            }
            // Removed from the class table that held it: the peer is seen.
            lua_settop(L, 2);
            return findAlongChain(L, true, true);
        }
        lua_settop(L, 2);
    }
    if (lua_type(L, 2) != LUA_TSTRING || lua_type(L, 1) != LUA_TUSERDATA || mayBeNumber(L, lua_tostring(L, 2))) {
        if (lua_type(L, 1) == LUA_TTABLE) return classTableIndex(L);
        requireChainEnds(L, 1);
        return runtimeEvent(L);
    }
    lua_settop(L, 2);
    lua_getfenv(L, 1);
    if (!lua_rawequal(L, 3, TOLUA_NOPEER)) {
        lua_pushvalue(L, 2);
        lua_gettable(L, 3);
        if (!lua_isnil(L, -1)) return 1;
    }
    lua_settop(L, 2);
    return findAlongChain(L, true, true);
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
        requireChainEnds(L, 1);
        const int results = runtimeEvent(L);
        notePeer(L, 1, false);
        return results;
    }
    dropClassCaches(L);
    lua_settop(L, 3);
    noteHidden(L, 1, 2, 3);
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

// The test build's form of a lookup's source: each answer taken from what was
// remembered passes the check (LuaLookupCheck.h) on its way out.
void withCheck(std::string& source) {
    const std::string mark = "return v --[[remembered]]";
    for (size_t at = source.find(mark); at != std::string::npos; at = source.find(mark, at))
        source.replace(at, mark.size(), "return check(obj, key, v, class)");
}

// Pushes the library functions the Lua lookups use, as they were when the
// first class was registered: the lookups are made later, when a script may
// have put functions of its own in their globals.
void pushLibrary(lua_State* L) {
    lua_pushlightuserdata(L, &s_libraryKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    for (const char* name : {"rawget", "getmetatable", "type", "tonumber"}) {
        lua_getglobal(L, name);
        lua_setfield(L, -2, name);
    }
    lua_newtable(L);
    lua_getglobal(L, "string");
    if (lua_istable(L, -1)) lua_getfield(L, -1, "byte");
    else lua_pushnil(L);
    lua_setfield(L, -3, "byte");
    lua_pop(L, 1);
    lua_setfield(L, -2, "string");
    lua_getglobal(L, "select");
    lua_setfield(L, -2, "select");
    // A value's own metatable, whatever a __metatable field in it answers,
    // for the fast forms (LuaFastForms.h).
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) lua_getfield(L, -1, "getmetatable");
    else lua_pushnil(L);
    lua_setfield(L, -3, "metatable");
    lua_pop(L, 1);
    // The FFI's cast and new, for the fast forms of wrappers (LuaFastForms.h);
    // without an FFI there are none.
    lua_getglobal(L, "require");
    if (lua_isfunction(L, -1)) {
        lua_pushstring(L, "ffi");
        if (lua_pcall(L, 1, 1, 0) == 0 && lua_istable(L, -1)) {
            lua_getfield(L, -1, "cast");
            lua_setfield(L, -3, "cast");
            lua_getfield(L, -1, "new");
            lua_setfield(L, -3, "new");
        }
    }
    lua_pop(L, 1);
    lua_pushlightuserdata(L, &s_libraryKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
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
    if constexpr (kCheckLookups) withCheck(source);
    if (luaL_loadbuffer(L, source.data(), source.size(), "=class lookup") != 0) lua_error(L);
    pushLibrary(L);
    lua_setfenv(L, -2);
    lua_pushlightuserdata(L, &s_indexMakerKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

int appendBytecode(lua_State*, const void* p, size_t size, void* out) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(p), size);
    return 0;
}

// Pushes a function that makes a class's fast __index (kFastIndex): a new
// load of its bytecode, so that each class gets a source of its own.
void pushFastIndexMaker(lua_State* L) {
    lua_pushlightuserdata(L, &s_fastBytecodeKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isstring(L, -1)) {
        lua_pop(L, 1);
        std::string source = kFastIndex;
        if constexpr (kCheckLookups) withCheck(source);
        if (luaL_loadbuffer(L, source.data(), source.size(), "=class lookup") != 0) lua_error(L);
        std::string bytecode;
        lua_dump(L, appendBytecode, &bytecode);
        lua_pop(L, 1);
        lua_pushlightuserdata(L, &s_fastBytecodeKey);
        lua_pushlstring(L, bytecode.data(), bytecode.size());
        lua_rawset(L, LUA_REGISTRYINDEX);
        lua_pushlightuserdata(L, &s_fastBytecodeKey);
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    size_t size = 0;
    const char* bytecode = lua_tolstring(L, -1, &size);
    if (luaL_loadbuffer(L, bytecode, size, "=class lookup") != 0) lua_error(L);
    lua_remove(L, -2);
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

// Pushes the check of remembered answers the Lua lookups call in the test
// build (nil elsewhere, where their source does not call it).
void pushCheck(lua_State* L) {
    if constexpr (kCheckLookups)
        lua_pushcfunction(L, checkRememberedFromLua);
    else
        lua_pushnil(L);
}

// Pushes the Lua form of __index for the class metatable at mt, whose C form
// (sharing its table of remembered lookups) is at cIndex.
void pushLuaIndex(lua_State* L, int mt, int cIndex) {
    lua_getupvalue(L, cIndex, kFoundIn);
    const int found = lua_gettop(L);
    pushLibrary(L);
    const int library = found + 1;
    pushFastIndexMaker(L);
    lua_pushvalue(L, found);
    pushRegistryTable(L, &s_peeredKey, "kv");
    pushIndexMaker(L);
    lua_pushvalue(L, mt);
    lua_pushvalue(L, cIndex);
    pushRegistryTable(L, &s_peeredKey, "kv");
    lua_pushvalue(L, found);
    pushRegistryTable(L, &s_filledKey, "k");
    pushRegistryTable(L, &s_eventTablesKey, "k");
    lua_pushcfunction(L, variablesWatchedFromLua);
    pushCheck(L);
    lua_call(L, 8, 1);
    lua_getfield(L, library, "rawget");
    lua_getfield(L, library, "type");
    pushCheck(L);
    lua_pushvalue(L, mt);
    lua_call(L, 7, 1);
    lua_replace(L, found);
    lua_settop(L, found);
}

// The Lua form's place in a class metatable until it is first wanted
// (upvalue 1: the C form): makes the Lua form, puts it in its place (and in
// __index while this stands there), and answers the lookup with it.
int makeLuaIndexAndLook(lua_State* L) {
    lua_settop(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_getupvalue(L, 3, kClass);
    const int mt = 4;
    pushLuaIndex(L, mt, 3);
    const int luaIndex = 5;
    lua_pushstring(L, "__index");
    lua_rawget(L, mt);
    const bool standing = lua_tocfunction(L, -1) == makeLuaIndexAndLook;
    lua_pop(L, 1);
    lua_pushlightuserdata(L, &s_luaIndexKey);
    lua_pushvalue(L, luaIndex);
    lua_rawset(L, mt);
    if (standing) {
        lua_pushstring(L, "__index");
        lua_pushvalue(L, luaIndex);
        lua_rawset(L, mt);
    }
    lua_pushvalue(L, luaIndex);
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_call(L, 2, 1);
    return 1;
}

// Gives the metatable at mt our events: __index in both forms over the
// runtime's event, __newindex a C closure over the runtime's. Events already
// ours, and a script's own (not C functions), are kept; the runtime puts its
// own back when a class is registered again.
void installEvents(lua_State* L, int mt) {
    // (A ".get" table may come after the events: the runtime makes it with
    // the class's first variable.)
    watchVariables(L, mt);
    // A metatable whose __index is ours got every event below with it, and
    // the runtime puts all of its own back at once when a class is registered
    // again: the bases of every class registered come here once per class
    // below them, and at start-up that was most of the registration's cost.
    if (hasOurIndex(L, mt)) return;
    pushLibrary(L);
    lua_pop(L, 1);
    lua_pushstring(L, "__index");
    lua_rawget(L, mt);
    lua_CFunction runtimeIndex = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    if (runtimeIndex != nullptr && !hasOurIndex(L, mt)) {
        lua_newtable(L);
        const int found = lua_gettop(L);
        lua_pushlightuserdata(L, &s_cIndexKey);
        lua_pushcfunction(L, runtimeIndex);
        lua_pushstring(L, ".get");
        lua_pushvalue(L, found);
        lua_pushvalue(L, mt);
        lua_pushcclosure(L, fastClassIndex, 4);
        const int cIndex = lua_gettop(L);

        // The Lua form is made when the class is first looked up with the
        // compiler on: most games touch few of the classes registered.
        lua_pushlightuserdata(L, &s_luaIndexKey);
        lua_pushvalue(L, cIndex);
        lua_pushcclosure(L, makeLuaIndexAndLook, 1);
        lua_rawset(L, mt);
        lua_rawset(L, mt);
        lua_remove(L, found);
        selectIndex(L, mt, luaLookupInUse(L));

        pushRegistryTable(L, &s_eventTablesKey, "k");
        lua_pushvalue(L, mt);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
        lua_pop(L, 1);

        pushRegistryTable(L, &s_lookupTablesKey, "k");
        lua_pushvalue(L, mt);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }

    // The runtime's operator events walk the chain too.
    for (const char* op : {"__add", "__sub", "__mul", "__div", "__lt", "__le", "__eq"}) {
        lua_getfield(L, mt, op);
        lua_CFunction event = lua_tocfunction(L, -1);
        lua_pop(L, 1);
        if (event != nullptr && event != boundedOperator) {
            lua_pushcfunction(L, event);
            lua_pushcclosure(L, boundedOperator, 1);
            lua_setfield(L, mt, op);
        }
    }

    lua_getfield(L, mt, "__call");
    lua_CFunction runtimeCall = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    if (runtimeCall != nullptr && runtimeCall != classCall) {
        lua_pushcfunction(L, runtimeCall);
        lua_pushcclosure(L, classCall, 1);
        lua_setfield(L, mt, "__call");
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

bool toluafix_internal::compiledLookupInUse(lua_State* L) { return luaLookupInUse(L); }

void toluafix_internal::pushLookupLibrary(lua_State* L) { pushLibrary(L); }

void toluafix_fastclass(lua_State* L, const char* name) {
    dropClassCaches(L);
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

void toluafix_sync_lookup(lua_State* L) {
    const bool on = compilerOn(L) && !anyHidden(L);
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
    placeFastForms(L, on);
}
