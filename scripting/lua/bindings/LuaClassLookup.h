// LuaClassLookup.h: the member lookup that the class metatables get in place of
// the runtime's own.
#ifndef SCRIPTING_LUA_BINDINGS_LUACLASSLOOKUP_H
#define SCRIPTING_LUA_BINDINGS_LUACLASSLOOKUP_H

#include <lua.hpp>

// Remembered lookups. A class metatable remembers, for each member name an
// object or class table found along its chain, the class table that holds it
// (LuaClassLookup.cpp). The answer is read from that table on every lookup,
// so a member replaced or removed there is seen at once; anything else that
// changes what a walk along the chain finds must drop every remembered
// lookup first, or keep the walk from remembering. Every way a chain can
// change, what keeps the answers true, and the test (LuaFastPaths.* unless
// named; "lookups: ..." are the cases of RememberedLookupsSeeEveryChangeAtOnce,
// tests/scripts/fast_paths_test.lua, run with the compiler on and off):
//
// way the chain changes                  | what keeps the answers true              | test
// ---------------------------------------+------------------------------------------+----------------------------------
// a member of the class table holding it | nothing to drop: the answer is read from | lookups: replaced by assignment,
// replaced or removed (assignment to its | the holder at every lookup, and nil      | by rawset; removed by assignment,
// key, rawset)                           | there walks again                        | by rawset
// ---------------------------------------+------------------------------------------+----------------------------------
// a new key assigned to a class table    | its metatable's __newindex               | lookups: shadowed below by
//                                        | (fastClassNewIndex)                      | assignment, in the object's own
//                                        |                                          | class; a sibling branch
// ---------------------------------------+------------------------------------------+----------------------------------
// rawset of a table of a chain           | the wrapped rawset (classTableWritten)   | lookups: shadowed below by rawset
// ---------------------------------------+------------------------------------------+----------------------------------
// setmetatable of a table of a chain     | the wrapped setmetatable                 | lookups: a base taken away by
//                                        | (classTableRebased)                      | setmetatable, another base given
// ---------------------------------------+------------------------------------------+----------------------------------
// debug.setmetatable of a table of a     | the checked debug.setmetatable           | lookups: a base taken away by
// chain                                  | (classTableRebased)                      | debug.setmetatable
// ---------------------------------------+------------------------------------------+----------------------------------
// a key assigned to a table a script     | none: nothing found beyond a table       | lookups: a member added to a
// hung into a chain (a plain metatable:  | without our events is remembered         | table between it and the root
// no event)                              |                                          |
// ---------------------------------------+------------------------------------------+----------------------------------
// a getter put into a watched ".get"     | the .get table's __newindex              | lookups: a getter added by
// table                                  | (variablesWritten)                       | assignment, in place of a value
//                                        |                                          | that is no getter
// ---------------------------------------+------------------------------------------+----------------------------------
// rawset or setmetatable of a ".get"     | as for class tables: .get tables count   | lookups: a getter added by
// table                                  | as tables of the chain                   | rawset, after the table got
//                                        |                                          | another metatable
// ---------------------------------------+------------------------------------------+----------------------------------
// a ".get" table not watched (another    | none: nothing beyond it is remembered    | lookups: a getter added after the
// metatable)                             |                                          | table got another metatable
// ---------------------------------------+------------------------------------------+----------------------------------
// functions or variables registered from | toluafix_function, toluafix_variable     | MembersRegisteredFromNativeCodeAr
// native code                            | (classTableChanged)                      | eSeenAtOnce
// ---------------------------------------+------------------------------------------+----------------------------------
// a class registered (again)             | toluafix_fastclass                       | MembersRegisteredFromNativeCodeAr
//                                        |                                          | eSeenAtOnce
// ---------------------------------------+------------------------------------------+----------------------------------
// tolua.inherit of a class table         | classTableChanged (.c_instance is no     | the check
//                                        | name, so never remembered; dropped all   |
//                                        | the same)                                |
// ---------------------------------------+------------------------------------------+----------------------------------
// a peer (obj.k = v, tolua.setpeer,      | none: peers come first at every lookup   | lookups: a peer member, set, a
// debug.setfenv)                         | and are never remembered (notePeer,      | peer's class, given by
//                                        | peerChanged)                             | debug.setfenv
// ---------------------------------------+------------------------------------------+----------------------------------
// a __metatable field in a table of a    | noteHidden: the C form, which walks the  | LuaBindings.LookupsWalkTheRealCha
// chain                                  | real chain                               | inWhateverGetmetatableShows
// ---------------------------------------+------------------------------------------+----------------------------------
// jit.on, jit.off                        | the wrapped functions choose the form;   | every lookups case, compiler on
//                                        | both forms share the remembered lookups  | and off
// ---------------------------------------+------------------------------------------+----------------------------------
// a wrapper and its fast form swapped in | written in place, in the class table     | fastForms: a member replaced in a
// a class table as the lookup's form     | that holds the member (placeFastForms,   | class table or on a subclass,
// changes (jit.on, jit.off, __metatable) | LuaFastForms.h): the answer is read from | before and after jit.on and
// or a class registers one               | the holder at every lookup, and the      | jit.off
//                                        | check walks to the same value; only what |
//                                        | was put there is swapped back            |
// ---------------------------------------+------------------------------------------+----------------------------------
// native code writing a class table raw  | it calls classTableChanged or            | TheCheckedBuildStopsAtARemembered
// (lua_rawset, lua_setmetatable)         | classTableRebased; the check stops a     | LookupNoHookHeardOf
//                                        | test that meets one that does not        |
// ---------------------------------------+------------------------------------------+----------------------------------
// a class's whole ".get" table replaced  | not heard: a check at every call would   | none
// by an assignment to its key (which     | cost what the lookups save, and no       |
// exists: no event)                      | script has a reason to do it             |
// ---------------------------------------+------------------------------------------+----------------------------------
//
// The check: with ENGINE_CHECK_LOOKUPS (a CMake option, on in the test build
// that `make test` runs, so every test of the scripts runs under it) each
// answer taken from what was remembered is compared with a walk that uses
// nothing remembered, and a difference aborts naming both (LuaLookupCheck.h).

// Gives the class metatables registered under name (plain and const) the
// faster member lookup; the runtime's own lookup stays in charge of
// everything but the common case. Safe to call again for the same class.
void toluafix_fastclass(lua_State* L, const char* name);
// Puts in the member lookup that suits the JIT compiler's state (jit.on and
// jit.off do it themselves; a host that calls luaJIT_setmode calls this after).
void toluafix_sync_lookup(lua_State* L);

#endif
