// LuaInitGuard.h: the init functions of engine objects, as scripts call them.
//
// An init function is the second half of making an object: it builds what the
// object's parts then point at (a texture atlas, letter sprites, a renderer,
// child arrays). Run again on a live object it frees or replaces those parts
// under whatever still uses them. So a script runs an init function once, on
// an object it made with new (or new_local, or by calling the class table),
// which has run its constructor only; an init call on any other object (made
// by create, by the engine, or initialised once already) raises a Lua error.
// Native code is unaffected: the engine's own creators and re-inits go on as
// before. The generator hook puts these calls into the generated wrappers.
#ifndef SCRIPTING_LUA_BINDINGS_LUAINITGUARD_H
#define SCRIPTING_LUA_BINDINGS_LUAINITGUARD_H

#include <type_traits>

#include "base/CCObject.h"
#include "tolua_fix.h"

// The object a script just made with new: it waits for its init.
void toluafix_init_pending(lua_State* L, CCObject* obj);

// Before a script's init call on obj (self at argument 1): passes once for an
// object made with new, and raises "invalid 'self' in '<function>' (...)" for
// any other. function names the class table and the function ("CCImage:init").
void toluafix_init_begin(lua_State* L, CCObject* obj, const char* function);

// The wrappers' forms: values of other types (plain classes) are not engine
// objects and have no init rule.
template <typename T>
inline void toluafix_newobject(lua_State* L, T* obj) {
    if constexpr (std::is_base_of_v<CCObject, std::remove_cv_t<T>>) {
        if (obj != nullptr) toluafix_init_pending(L, const_cast<std::remove_cv_t<T>*>(obj));
    }
}

template <typename T>
inline void toluafix_initguard(lua_State* L, T* self, const char* function) {
    if constexpr (std::is_base_of_v<CCObject, std::remove_cv_t<T>>) {
        toluafix_init_begin(L, const_cast<std::remove_cv_t<T>*>(self), function);
    }
}

#endif
