// GameScriptArgs.h: how the game's service wrappers read their arguments.
// Scripts arrive by hot update, so arguments are outside input: a missing one
// reads as 0, null or false, and numbers convert with defined results. Wrong
// kinds follow the engine's own wrappers: an object where a number or a text
// goes, or anything but an object (or nil) where an object goes, raises "bad
// argument #N to 'name' (expected ...)", as does an object of the wrong class;
// a text that is no number, a flag or a plain table where a number goes reads
// as 0, and a value that is neither a text nor a number where a text goes
// reads as none.
#ifndef GAME_SCRIPT_GAMESCRIPTARGS_H
#define GAME_SCRIPT_GAMESCRIPTARGS_H

#include <tolua++.h>

#include "LuaBindingSupport.h"

inline double gameScriptNumber(lua_State* L, int index) { return toluafix_number_arg(L, index, 0); }

template <typename T>
inline T gameScriptInt(lua_State* L, int index) {
    return toluafix_num<T>(gameScriptNumber(L, index));
}

// Null unless the value is a string or a number.
inline const char* gameScriptString(lua_State* L, int index) {
    const int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) {
        toluafix_checkkind(L, index, "string", {});
        return nullptr;
    }
    return tolua_tostring(L, index, nullptr);
}

inline bool gameScriptBool(lua_State* L, int index) { return tolua_toboolean(L, index, 0) != 0; }

// A live engine object of class T (constName: "const " and its class name), or
// null for nil and an absent argument.
template <typename T>
inline T* gameScriptObject(lua_State* L, int index, const char* constName) {
    return toluafix_objectarg<T>(L, index, nullptr, constName);
}

#endif
