// LuaInitGuard.h: the init functions of engine objects, as scripts call them.
//
// An init function is the second half of making an object. A script may call
// one on any object, as often as it likes: each class makes its inits safe to
// run again on a built object (releasing, detaching or rebuilding first what
// the object's parts point at). The few inits that cannot be made so without
// reworking their class are guarded: the generator hook (the refused_inits
// list in tolua_hooks.lua) puts these calls into their wrappers. A guarded
// init runs once, on an object a script made with new (or new_local, or by
// calling the class table), which has run its constructor only; on any other
// object it raises a Lua error. One that fails (gives false) leaves the object
// new, so that another init may follow. Native code is unaffected.
#ifndef SCRIPTING_LUA_BINDINGS_LUAINITGUARD_H
#define SCRIPTING_LUA_BINDINGS_LUAINITGUARD_H

#include <type_traits>

#include "base/CCObject.h"
#include "tolua_fix.h"

// The object a script just made with new: it waits for its init.
void toluafix_init_pending(lua_State* L, CCObject* obj);

// Before a script's guarded init call on obj (self at argument 1): passes once
// for an object made with new, and raises "invalid 'self' in '<function>'
// (...)" for any other. function names the class table and the function
// ("CCArmatureAnimation:init").
void toluafix_init_begin(lua_State* L, CCObject* obj, const char* function);

// After the guarded init call: one that gave false leaves obj waiting for its
// init again.
void toluafix_init_end(lua_State* L, CCObject* obj, bool succeeded);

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

template <typename T>
inline void toluafix_initguard_end(lua_State* L, T* self, bool succeeded) {
    if constexpr (std::is_base_of_v<CCObject, std::remove_cv_t<T>>) {
        toluafix_init_end(L, const_cast<std::remove_cv_t<T>*>(self), succeeded);
    }
}

#endif
