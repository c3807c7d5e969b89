// tolua_fix.h: the registry tables that tie engine objects and script handlers
// to the Lua state. Native code never holds a Lua value: it holds an object's
// Lua id or a handler id, and these functions turn them back into Lua values.
#ifndef SCRIPTING_LUA_TOLUA_FIX_H
#define SCRIPTING_LUA_TOLUA_FIX_H

#include <tolua++.h>

#include <cstddef>
#include <cstdint>
#include <typeinfo>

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
// cls, when given, is the C++ class named by type (or one the object is
// known to be). As the runtime does it, the object has one userdata per tree
// of classes, which a push as a class below the one it shows takes on.
int toluafix_pushusertype_ccobject(lua_State* L, int uid, int* p_refid, void* ptr, const char* type,
                                   const std::type_info* cls = nullptr);

// What every userdata the engine makes for a bound value begins with: the
// value's pointer, where every reader of a bound value looks, then the box's
// kind. The kind word mixes the box's address with a secret made at start-up
// and the kind, so that no other userdata holds one (a foreign library's, a
// copy of one of ours, newproxy's, the runtime's own boxes of eight bytes):
// scripts cannot write userdata memory, and a copy sits at another address.
// The kinds are told apart by this word; the length of a userdata is asked
// first so that a short one is never read past its end, and as each kind has
// a size of its own (static_asserts keep them apart), a box of another kind
// is turned away by its length before its kind word is worked out.
struct ToluafixBoxHead {
    void* pointer;
    std::uintptr_t kind;
};

enum class ToluafixBoxKind : std::uintptr_t {
    // An engine object's box that shows the class metatable the engine gave
    // it, an engine object class's: the wrappers' checks know it for an
    // engine object without asking its metatable.
    TaggedObject = 0,
    // An engine object's box whose metatable something else chose
    // (debug.setmetatable, a push as a class that is no engine object's): it
    // takes the full check from then on.
    Object = 2,
    // A view: a field or reference of another value (LuaBindingSupport.cpp).
    View = 4,
};

extern const std::uintptr_t toluafix_object_secret;

inline std::uintptr_t toluafix_box_kind(const void* box, ToluafixBoxKind kind) {
    // Never 0, which zeroed memory holds.
    return (((reinterpret_cast<std::uintptr_t>(box) * 0x9E3779B97F4A7C15u) ^ toluafix_object_secret) | 1u) ^
           static_cast<std::uintptr_t>(kind);
}

// The memory of the userdata that toluafix_pushusertype_ccobject makes.
struct ToluafixObjectBox {
    void* object;               // null once the object is destroyed
    std::uintptr_t kind;        // TaggedObject or Object (see ToluafixBoxHead)
    const std::type_info* cls;  // a class the object is (pushed as), or null
};
static_assert(offsetof(ToluafixObjectBox, object) == offsetof(ToluafixBoxHead, pointer) &&
                  offsetof(ToluafixObjectBox, kind) == offsetof(ToluafixBoxHead, kind),
              "an object's box begins as every bound value's box");

// The box of the value at idx when it is a userdata the engine made for an
// object and still tags; null for anything else.
inline ToluafixObjectBox* toluafix_tagged_box(lua_State* L, int idx) {
    void* p = lua_touserdata(L, idx);
    // (A light userdata has no length.)
    if (p == nullptr || lua_objlen(L, idx) != sizeof(ToluafixObjectBox)) return nullptr;
    auto* box = static_cast<ToluafixObjectBox*>(p);
    return box->kind == toluafix_box_kind(box, ToluafixBoxKind::TaggedObject) ? box : nullptr;
}

// The box of the value at idx when it is a userdata the engine made for an
// object, tagged or not; null for anything else.
inline ToluafixObjectBox* toluafix_object_box(lua_State* L, int idx) {
    void* p = lua_touserdata(L, idx);
    if (p == nullptr || lua_objlen(L, idx) != sizeof(ToluafixObjectBox)) return nullptr;
    auto* box = static_cast<ToluafixObjectBox*>(p);
    const bool tagged = box->kind == toluafix_box_kind(box, ToluafixBoxKind::TaggedObject);
    return tagged || box->kind == toluafix_box_kind(box, ToluafixBoxKind::Object) ? box : nullptr;
}

// The userdata at idx gets another metatable than its push gave it: when it
// is an object's box, its kind becomes ToluafixBoxKind::Object.
void toluafix_untag_object(lua_State* L, int idx);

// The object is dying: forget it and null the pointer inside its userdata (each
// of them, see toluafix_note_object_class), so a script that still holds one
// sees a dead value rather than freed memory.
// 0 removed; -1 id 0, no type or a box entry that is no userdata; -2 unknown id;
// -3 no userdata.
int toluafix_remove_ccobject_by_refid(lua_State* L, int refid);
// True when ptr is the address of an engine object that has been shown to
// scripts and not destroyed since: a destroyed object leaves this record in
// its destructor. The address is only compared, never read.
bool toluafix_is_live_object(lua_State* L, const void* ptr);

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
// Puts the handler counter where it stands after handing out the id last, as
// a long session leaves it (for tests); returns where it stood.
int toluafix_set_last_function_refid(int last);
// Pushes exactly one value: the function of the handler id, or nil.
void toluafix_get_function_by_refid(lua_State* L, int refid);
void toluafix_remove_function_by_refid(lua_State* L, int refid);

// 1 when the value at lo is present and a function; otherwise fills err and
// returns 0 (type and def are ignored: a missing argument is never accepted).
int toluafix_isfunction(lua_State* L, int lo, const char* type, int def, tolua_Error* err);

#endif
