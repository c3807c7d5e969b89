// LuaContainerShims.h: container calls whose script form differs from the
// engine member (a Lua string in place of a byte buffer; nil where the engine
// needs a string). The generator hook routes the wrappers here.
#ifndef SCRIPTING_LUA_BINDINGS_LUACONTAINERSHIMS_H
#define SCRIPTING_LUA_BINDINGS_LUACONTAINERSHIMS_H

#include <lua.hpp>

class CCString;

// nil becomes the empty string.
CCString* lua_CCString_create(const char* str);
// The length is clamped to the bytes of the Lua string at argument 2; the text
// stops at the first zero byte. nil gives nil.
CCString* lua_CCString_createWithData(lua_State* L, const char* data, unsigned int len);

#endif
