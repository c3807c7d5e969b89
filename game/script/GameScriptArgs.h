// GameScriptArgs.h: how the game's service wrappers read their arguments.
// Scripts arrive by hot update, so arguments are outside input: a missing or
// wrongly typed one reads as 0, null or false, numbers convert with defined
// results, and an object argument of the wrong class reads as null rather than
// being reinterpreted.
#ifndef GAME_SCRIPT_GAMESCRIPTARGS_H
#define GAME_SCRIPT_GAMESCRIPTARGS_H

#include <tolua++.h>

#include "LuaBindingSupport.h"

inline double gameScriptNumber(lua_State* L, int index) { return tolua_tonumber(L, index, 0); }

template <typename T>
inline T gameScriptInt(lua_State* L, int index) {
    return toluafix_num<T>(tolua_tonumber(L, index, 0));
}

// Null unless the value is a string or a number.
inline const char* gameScriptString(lua_State* L, int index) {
    const int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) return nullptr;
    return tolua_tostring(L, index, nullptr);
}

inline bool gameScriptBool(lua_State* L, int index) { return tolua_toboolean(L, index, 0) != 0; }

// A live engine object of class T, else null.
template <typename T>
inline T* gameScriptObject(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA) return nullptr;
    if (!toluafix_is_ccobject_value(L, index)) return nullptr;
    void* raw = tolua_tousertype(L, index, nullptr);
    if (raw == nullptr) return nullptr;
    return dynamic_cast<T*>(static_cast<CCObject*>(raw));
}

#endif
