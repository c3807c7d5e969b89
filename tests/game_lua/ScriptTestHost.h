// ScriptTestHost.h: the global `test` table that lets the Lua test scripts
// drive the servers on the other end (a game-server peer and an HTTP server on
// 127.0.0.1) and wait for the service threads.
#ifndef TESTS_GAME_LUA_SCRIPTTESTHOST_H
#define TESTS_GAME_LUA_SCRIPTTESTHOST_H

#include <lua.hpp>

class GameServerPeer;
class HttpTestServer;

// Registers `test` on L: sleep(ms), clock() (milliseconds, monotonic),
// peerAccept([ms]) -> bool, peerRead([ms]) -> frame or nil (both wait a minute
// unless told otherwise), peerSend(bytes) -> bool, peerClose([abort]),
// httpRanges() -> the Range headers received, in order ("" for none),
// frame([dt]) -> one scheduler pass of the director (made when there is none
// yet), as a frame runs it.
void registerScriptTestHost(lua_State* L);

// Registers the game's classes (NumberTo, Animation, SocketConnection, ...) on
// the shared engine's Lua state, unless another suite of this executable has.
void openGameClassesOnce();

// The servers the table talks to; null while no test runs. A call that needs
// a missing server raises a Lua error.
void setScriptTestServers(GameServerPeer* peer, HttpTestServer* http);

#endif
