// LuaBindingInternals.h: what the binding support's own source files share
// (the checks and conversions, the member lookup, the `tolua` table). Not for
// the generated wrappers.
#ifndef SCRIPTING_LUA_BINDINGS_LUABINDINGINTERNALS_H
#define SCRIPTING_LUA_BINDINGS_LUABINDINGINTERNALS_H

#include <lua.hpp>

#include <cstddef>
#include <cstdint>

#include "tolua_fix.h"

namespace toluafix_internal {

// The memory of a view's userdata: the pointer and the kind word every box
// the engine makes begins with (ToluafixBoxHead; the kind tells a view from
// every other userdata), then the address of the owner the view was made with,
// then the word that says whether that owner lives. No script can change any
// of them.
//
// root is the first word of the owner's own box (the pointer that the owner's
// death clears), or the view's own pointer once the view is a copy of its own
// (see toluafix_private_copy). It is read only while the view's environment
// is as the bindings made it: that environment holds the owner, so the box
// stays allocated. Once a script could reach the environment (tolua.getpeer,
// tolua.setpeer, debug.getfenv, debug.setfenv, or a field of its own stored
// there, which the peer table of the member lookup then shows), root is null
// and each check walks the environment (viewPeerShown).
struct ViewBox {
    void* pointer;
    std::uintptr_t kind;  // ToluafixBoxKind::View
    const void* owner;    // null: a copy of its own, no view
    void* const* root;
};
static_assert(offsetof(ViewBox, pointer) == offsetof(ToluafixBoxHead, pointer) &&
                  offsetof(ViewBox, kind) == offsetof(ToluafixBoxHead, kind),
              "a view's box begins as every bound value's box");
static_assert(sizeof(ViewBox) != sizeof(ToluafixObjectBox), "a view's box is told from an object's by its size first");

// The box of the userdata at idx when it is a view (LuaValueViews.cpp), else
// null. Inline: every value argument asks.
// memory: the userdata's memory (lua_touserdata).
inline ViewBox* viewBoxOfUserdata(lua_State* L, int idx, void* memory) {
    if (lua_objlen(L, idx) != sizeof(ViewBox)) return nullptr;
    auto* box = static_cast<ViewBox*>(memory);
    return box->kind == toluafix_box_kind(box, ToluafixBoxKind::View) ? box : nullptr;
}
// The same for any value at idx.
inline ViewBox* viewBoxAt(lua_State* L, int idx) {
    return lua_type(L, idx) == LUA_TUSERDATA ? viewBoxOfUserdata(L, idx, lua_touserdata(L, idx)) : nullptr;
}
// Pushes the value at idx, or its ".c_instance" when it is a table.
void pushInstance(lua_State* L, int idx);
// Pushes a new empty table with the given weak mode.
void newWeakTable(lua_State* L, const char* mode);

// The registry table under key, created with the given weak mode when missing,
// pushed.
void pushRegistryTable(lua_State* L, void* key, const char* mode);
// True when the value at idx is a view (a field or reference of another value).
bool isView(lua_State* L, int idx);
// The environment of the userdata at idx may now be reachable by a script:
// replaced when a script set it or was handed it (tolua.setpeer, tolua.getpeer,
// debug.setfenv, debug.getfenv), otherwise the runtime stored a script's field
// in it. A view from then on checks its owner through the environment at each
// use. False when the value is a view whose environment still holds nothing
// but what the bindings put there (after an assignment that went to a
// variable setter): nothing to note.
bool viewPeerShown(lua_State* L, int idx, bool replaced);
// Puts checked debug.getfenv and debug.setfenv in place of the library's.
void guardEnvironments(lua_State* L);
// True when the value at idx was marked as one of the engine's singletons.
bool isSingleton(lua_State* L, int idx);
// The bound class name tolua keeps for the metatable at idx, or null.
const char* boundClassOf(lua_State* L, int idx);
// True when the value at idx is a userdata made by the bindings (its metatable
// is a bound class's), whose memory holds the pointer of its value.
bool isBoundValue(lua_State* L, int idx);
// Pushes the table of the metatables toluafix_mark_ccobject_class marked (a
// metatable -> true), kept where scripts do not reach it without the debug
// library: any metatable can be given the mark itself.
void pushObjectClasses(lua_State* L);
// True when the metatable at mt is an engine object class's (marked by
// toluafix_mark_ccobject_class).
bool isObjectClass(lua_State* L, int mt);
// Forgets the answers of the type tests (classes were registered, a state closes).
void forgetTypeAnswers();
// Puts the checked debug.setmetatable in place of the library's.
void guardSetMetatable(lua_State* L);

// The member lookup (LuaClassLookup.cpp). The table at idx changed in a way no
// assignment announced (written raw, or given another metatable): when it is a
// class table, the lookups remembered along the chains are forgotten.
void classTableChanged(lua_State* L, int idx);
// The table at idx is about to get the metatable at mt (fname names the
// function doing it): when the table is part of a class chain, a metatable
// that would make the chain circular raises a Lua error, and the tables of
// the new chain become part of the class chain.
void classTableRebased(lua_State* L, int idx, int mt, const char* fname);
// The environment (peer) of the userdata at idx was set or taken away.
void peerChanged(lua_State* L, int idx);

}  // namespace toluafix_internal

#endif
