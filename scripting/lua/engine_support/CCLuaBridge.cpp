// CCLuaBridge.cpp: bridge function ids and their retain counts.
#include "CCLuaBridge.h"

namespace {

// Gives each Lua function a stable integer id with the help of two tables in the Lua registry: one
// maps the function to its id, the other the id to its retain count. retainLuaFunction looks the
// function up in the first, adds an id if there is none, then raises the count in the second.
const char kFunctionId[] = "lua_bridge_function_id";
const char kFunctionIdRetain[] = "lua_bridge_function_id_retain";

int s_newFunctionId = 0;

void pushOrCreateRegistryTable(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushstring(L, name);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
}

}  // namespace

int CCLuaBridge::retainLuaFunction(lua_State* L, int functionIndex, int* retainCountOut) {
    const int top = lua_gettop(L);
    // Made absolute before the two tables are pushed, which would shift a negative index: with 5
    // values, -1 becomes 5.
    const int function = functionIndex < 0 ? top + functionIndex + 1 : functionIndex;

    pushOrCreateRegistryTable(L, kFunctionId);        // idTable
    pushOrCreateRegistryTable(L, kFunctionIdRetain);  // idTable retainTable

    lua_pushvalue(L, function);
    lua_rawget(L, -3);  // idTable retainTable id
    int id;
    if (lua_isnumber(L, -1)) {
        id = static_cast<int>(lua_tointeger(L, -1));
        lua_pop(L, 1);
    } else {
        lua_pop(L, 1);
        id = ++s_newFunctionId;
        lua_pushvalue(L, function);
        lua_pushinteger(L, id);
        // idTable lies at -4 here; its key is a strong reference that keeps the function from
        // collection.
        lua_rawset(L, -4);
    }

    lua_pushinteger(L, id);
    lua_rawget(L, -2);  // idTable retainTable count
    int count = 1;
    if (lua_isnumber(L, -1)) count = static_cast<int>(lua_tointeger(L, -1)) + 1;
    lua_pop(L, 1);
    lua_pushinteger(L, id);
    lua_pushinteger(L, count);
    lua_rawset(L, -3);

    lua_settop(L, top);
    if (retainCountOut != nullptr) *retainCountOut = count;
    return id;
}
