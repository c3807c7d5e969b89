// GameScriptRegistry.h: makes the game's native services visible to the Lua
// scripts: their type names, one class table per service and the numeric
// constants the services use.
#ifndef GAME_SCRIPT_GAMESCRIPTREGISTRY_H
#define GAME_SCRIPT_GAMESCRIPTREGISTRY_H

#include <lua.hpp>

// A service's script table.
struct GameScriptClass {
    // One of the type names tolua_Game_reg_types declares.
    const char* name;
    // Registered base type name, or "" for none. A class with a base is an
    // engine object: the engine's bindings accept it as one.
    const char* base;
    // tolua++ collector; null for one that does nothing.
    lua_CFunction collector;
    // The class's tolua_function calls; runs inside the class's module.
    void (*registerFunctions)(lua_State* L);
};

// Declares the type names: "CommonApi", "Request", "Response",
// "SocketConnection", "GraySprite", "Animation", "VersionUpdate", "NumberTo",
// "ProgressTo" ("GraySprite" is a name only).
void tolua_Game_reg_types(lua_State* L);

// Registers every service on L, after the engine's bindings: the classes in
// the order CommonApi, Request, Response, SocketConnection, Animation,
// NumberTo, ProgressTo, VersionUpdate, each followed by its constants (global
// numbers such as kConnectSuccess). A class whose table has not been added is
// skipped; its constants are still registered. Returns 1.
int tolua_Game_open(lua_State* L);

// Adds (or replaces) a service's table before tolua_Game_open runs. The tables
// of CommonApi, Request, Response, SocketConnection, VersionUpdate,
// Animation, NumberTo and ProgressTo are built in. False for a name that is not one of the services above.
bool tolua_Game_addClass(const GameScriptClass& cls);

// The built-in tables, each in its script order.
void tolua_Game_CommonApi_functions(lua_State* L);
void tolua_Game_Request_functions(lua_State* L);
void tolua_Game_Response_functions(lua_State* L);
void tolua_Game_SocketConnection_functions(lua_State* L);
void tolua_Game_VersionUpdate_functions(lua_State* L);
void tolua_Game_Animation_functions(lua_State* L);
void tolua_Game_NumberTo_functions(lua_State* L);
void tolua_Game_ProgressTo_functions(lua_State* L);

// Collectors of the built-in engine-object tables. They run only for values a
// script handed to the collector (tolua.takeownership) and give up the
// script's reference; they never delete.
int tolua_Game_collect_Request(lua_State* L);
int tolua_Game_collect_Response(lua_State* L);
int tolua_Game_collect_VersionUpdate(lua_State* L);
int tolua_Game_collect_Animation(lua_State* L);
int tolua_Game_collect_NumberTo(lua_State* L);
int tolua_Game_collect_ProgressTo(lua_State* L);

#endif
