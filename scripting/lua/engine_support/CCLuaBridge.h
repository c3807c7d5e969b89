// CCLuaBridge.h: stable ids for Lua functions handed to native code through the
// static-method bridge.
#ifndef SCRIPTING_LUA_CCLUABRIDGE_H
#define SCRIPTING_LUA_CCLUABRIDGE_H

#include <lua.hpp>

class CCLuaBridge {
public:
    // functionIndex is negative, counted from the stack top at entry. The same
    // function always gets the same id (the first is 1); every call adds one to
    // its retain count, written to retainCountOut when that is not null.
    static int retainLuaFunction(lua_State* L, int functionIndex, int* retainCountOut);
};

#endif
