// LuaEngineBindings.h: the registration functions of the generated bindings.
#ifndef SCRIPTING_LUA_LUAENGINEBINDINGS_H
#define SCRIPTING_LUA_LUAENGINEBINDINGS_H

#include <lua.hpp>

// Registers the engine's classes, functions and constants; returns 1.
int tolua_Engine_open(lua_State* tolua_S);
// Registers the skeletal animation classes; needs the engine's opened first.
int tolua_Armature_open(lua_State* tolua_S);

#endif
