// LuaFastForms.h: the fast forms of generated wrappers, which the class
// tables hold in place of the wrappers while the compiled member lookup is in
// use (the JIT compiler on).
//
// A call of a classic C API function cannot be compiled: the loop that makes
// it leaves its trace at every call. A fast form is a Lua function made for
// one wrapper (the generator writes its source, tolua_hooks.lua) that calls a
// C function of the client through the FFI, which the compiler turns into a
// direct call inside the trace. The C function gets the address of self's
// userdata memory and the arguments, checks self as the wrapper does (the
// length of the userdata, its kind word, a live object of the class) and makes
// the engine call; it answers 0 when it did, and anything else when the call
// is not its to make. Everything else (another count, another type of
// argument, a nil or foreign self, a destroyed object, a refused check) goes
// to the wrapper itself, with the very same arguments, as a tail call: the
// answers and the errors are the wrapper's, word for word. Before the FFI
// call the form asks that self's metatable be an engine object class's, so
// that no other userdata (a file handle, which the FFI would pass as its
// FILE*, a light userdata, a bare address) reaches the C function. It reads
// self's own metatable (the debug library's getmetatable, which the compiler
// compiles too), not what getmetatable answers: a __metatable field that a
// script put in the metatable all file handles share may name a class. And it
// asks the table of the classes' metatables that the bindings keep, not the
// key that marks one: a script can read that key from a class's metatable and
// put it in any other.
//
// Only members that never call back into scripts get a fast form (the FFI
// forbids a call into the Lua state from a C function it called); the
// generator names them.
//
// Where they stand: in the class table, in the wrapper's place, while the
// compiled lookup is in use; the wrapper stands there while the C lookup is
// (the compiler off, or a __metatable field in a class chain), so scripts
// that turn the compiler off get the wrappers' path unchanged. The swap is
// made in place (toluafix_sync_lookup), only where the table still holds
// what was put there: a member a script replaced stays as the script left
// it. An object's member and its class table's answer are one value, as
// before; the lookups read the class table at every call, so nothing they
// remember changes (LuaClassLookup.h).
#ifndef SCRIPTING_LUA_BINDINGS_LUAFASTFORMS_H
#define SCRIPTING_LUA_BINDINGS_LUAFASTFORMS_H

#include <lua.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "LuaBindingSupport.h"

// What the generator writes for a wrapper with a fast form: the Lua source of
// the form and the C functions it calls through the FFI. The source is
// called with (ffi.cast, the wrapper, a double[1] for results, type, select,
// debug.getmetatable, rawget, the table of the engine object classes'
// metatables (pushObjectClasses), then each function's address as a light
// userdata) and returns the form.
struct ToluafixFastForm {
    const char* name;           // "Class.member", the chunk's name
    const char* source;
    const void* functions[4];   // null-terminated
};

// The offset back from a userdata's memory to its length, as the runtime keeps
// it in the userdata's header (found when the forms are first made, by
// userdata of known lengths); 0 while none was found. (Every state of the
// process finds the same; it is atomic for states on other threads.)
extern std::atomic<std::ptrdiff_t> toluafix_userdata_length_offset;

// The engine object of class T whose box is at memory, checked as
// toluafix_live_object checks the box of a wrapper's argument: an object's box
// (length, kind word), tagged, its object alive and a T. Null for anything else.
template <typename T>
[[gnu::always_inline]] inline T* toluafix_fast_self(void* memory) {
    if constexpr (std::is_base_of_v<CCObject, std::remove_cv_t<T>>) {
        const std::ptrdiff_t offset = toluafix_userdata_length_offset.load(std::memory_order_relaxed);
        if (memory == nullptr || offset == 0) return nullptr;
        std::uint32_t length;
        __builtin_memcpy(&length, static_cast<const char*>(memory) - offset, sizeof length);
        if (length != sizeof(ToluafixObjectBox)) return nullptr;
        auto* box = static_cast<ToluafixObjectBox*>(memory);
        if (box->kind != toluafix_box_kind(box, ToluafixBoxKind::TaggedObject)) return nullptr;
        return toluafix_object_in_box<T>(box);
    } else {
        (void)memory;
        return nullptr;
    }
}

// Records that the member name of the class table on the top of the stack
// (just registered: toluafix_function) has the fast form form, and puts the
// form in its place when the compiled lookup is in use. Only engine object
// classes have them.
void toluafix_fastform_note(lua_State* L, const char* name, const ToluafixFastForm* form);
template <typename T>
inline void toluafix_fastform(lua_State* L, const char* name, const ToluafixFastForm* form) {
    if constexpr (std::is_base_of_v<CCObject, std::remove_cv_t<T>>) toluafix_fastform_note(L, name, form);
}

namespace toluafix_internal {

// Puts the fast forms (on) or the wrappers (off) in the class tables, where
// the other one stands (see above).
void placeFastForms(lua_State* L, bool on);
// The member lookup's (LuaClassLookup.cpp): whether the compiled lookup is in
// use, and the library functions it took when the first class was registered
// (with the FFI's cast and new, where there is an FFI), pushed.
bool compiledLookupInUse(lua_State* L);
void pushLookupLibrary(lua_State* L);

}  // namespace toluafix_internal

#endif
