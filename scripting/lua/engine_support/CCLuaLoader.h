// CCLuaLoader.h: `require` through the engine's file search paths, and the one
// place where script bytes become a Lua chunk.
#ifndef SCRIPTING_LUA_CCLUALOADER_H
#define SCRIPTING_LUA_CCLUALOADER_H

#include <lua.hpp>

// The package.loaders entry: module "a.b" (or "a.b.lua") is the file "a/b.lua"
// found by CCFileUtils, compiled under the chunk name "@a/b.lua". Pushes the
// compiled chunk, or, when no file was found, the places searched for
// require's message; raises when the file does not compile.
int engine_lua_loader(lua_State* L);

// luaL_loadbuffer, except that precompiled chunks are refused when the file came
// from the writable directory: the VM does not verify bytecode, and that
// directory holds downloaded updates. Returns luaL_loadbuffer's code and leaves
// the chunk or the message on the stack.
int engine_lua_loadbuffer(lua_State* L, const char* data, size_t size, const char* chunkName,
                          const char* fullPath);

// True when the file at path lies in the writable directory, however the path
// is spelt: as given, or with links, "." and ".." resolved (a symbolic link
// elsewhere, or a search path spelt another way, reaches the same files).
bool engine_lua_in_writable_directory(const char* path);

// The message of that refusal, pushed: "<name>: precompiled chunks are not
// loaded from the writable directory".
void engine_lua_push_precompiled_refusal(lua_State* L, const char* name);

#endif
