// LuaLookupCheck.h: the test build's check of the remembered member lookups
// (see LuaClassLookup.h). With ENGINE_CHECK_LOOKUPS (on in the test build),
// every answer a lookup takes from what it remembered is compared with a walk
// along the class chain that uses nothing remembered; a difference stops the
// process with a message naming both, so a way of changing a chain that no
// hook hears of fails every test that meets it, not only the one written for
// it. Release builds compile the check out.
#ifndef SCRIPTING_LUA_BINDINGS_LUALOOKUPCHECK_H
#define SCRIPTING_LUA_BINDINGS_LUALOOKUPCHECK_H

#include <lua.hpp>

namespace toluafix_internal {

#ifdef ENGINE_CHECK_LOOKUPS
constexpr bool kCheckLookups = true;
#else
constexpr bool kCheckLookups = false;
#endif

// The value at value is what a remembered lookup answers for the key at key
// on the value at obj (a userdata, or a class table lacking the key), whose
// chain starts at the class metatable at cls: a walk from cls that uses
// nothing remembered must find the same member first. Else it prints both
// answers and aborts.
void checkRemembered(lua_State* L, int obj, int key, int value, int cls);
// checkRemembered for the Lua form of the lookup: (obj, key, value, class)
// -> value.
int checkRememberedFromLua(lua_State* L);

}  // namespace toluafix_internal

#endif
