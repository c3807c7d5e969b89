// tolua_fix.h: the registry tables that tie engine objects and script handlers
// to the Lua state. Native code never holds a Lua value: it holds an object's
// Lua id or a handler id, and these functions turn them back into Lua values.
#ifndef SCRIPTING_LUA_TOLUA_FIX_H
#define SCRIPTING_LUA_TOLUA_FIX_H

#include <tolua++.h>

// A Lua function passed where the engine expects a script handler; the
// bindings turn it into a handler id.
typedef int LUA_FUNCTION;

// Creates the registry tables (replacing whatever is there).
void toluafix_open(lua_State* L);

// Pushes an engine object; records id -> object and id -> type name on its first
// push. A null object or id field pushes nil and returns -1. Never raises.
// ptr is the object (its CCObject part at offset 0) and p_refid its Lua id
// field: the object is held for the length of the push, so that a collection
// step run inside it cannot free the object before its userdata exists.
int toluafix_pushusertype_ccobject(lua_State* L, int uid, int* p_refid, void* ptr, const char* type);

// The object is dying: forget it and null the pointer inside its userdata (each
// of them, see toluafix_note_object_class), so a script that still holds one
// sees a dead value rather than freed memory.
// 0 removed; -1 id 0, no type or a box entry that is no userdata; -2 unknown id;
// -3 no userdata.
int toluafix_remove_ccobject_by_refid(lua_State* L, int refid);

// Pushes the table of userdata by address that the runtime keeps for values of
// the type (the type's own, else the runtime's common one).
void toluafix_push_ubox(lua_State* L, const char* type);
// The metatable at mt is an engine object class's. The runtime keeps one such
// table for each tree of classes, so an object seen as a class of another tree
// (a cast to a base that its class table does not name) has a value in each:
// toluafix_remove_ccobject_by_refid clears the object's values in all of them.
void toluafix_note_object_class(lua_State* L, int mt);
// Forgets the collector registered for the address: it would otherwise run on
// whatever is allocated there next.
void toluafix_forget_collector(lua_State* L, void* ptr);

// References that scripts own, by object id: one for each retain() made from
// Lua and one for an object a script made with new (or was handed as its own).
// release(), autorelease() and delete() from Lua may give back only these; the
// engine's own references are never the script's to drop. The count goes with
// the object's other bookkeeping when the object dies.
void toluafix_add_script_ref(lua_State* L, int refid);
// Takes one owned reference: 1 when there was one, 0 (and nothing changes)
// when the script owns none.
int toluafix_take_script_ref(lua_State* L, int refid);
int toluafix_script_refs(lua_State* L, int refid);

// Registers the function at the absolute stack index lo and returns a new
// handler id (the first is 1); any other value gives 0. def is unused.
int toluafix_ref_function(lua_State* L, int lo, int def);
// Pushes exactly one value: the function of the handler id, or nil.
void toluafix_get_function_by_refid(lua_State* L, int refid);
void toluafix_remove_function_by_refid(lua_State* L, int refid);

// 1 when the value at lo is present and a function; otherwise fills err and
// returns 0 (type and def are ignored: a missing argument is never accepted).
int toluafix_isfunction(lua_State* L, int lo, const char* type, int def, tolua_Error* err);

#endif
