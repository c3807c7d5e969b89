// LuaArmatureShims.h: the guarded script forms of the armature functions. A
// bone from a script is outside input: an armature cannot be hosted by a bone
// it holds itself (building it again would free that bone under the link, and
// the armature would be shown inside itself), so such a bone raises a Lua
// error naming the function instead of reaching the engine. Only the generated
// wrappers include this header; the macro gives the shim the wrapper's Lua state.
#ifndef SCRIPTING_LUA_BINDINGS_ARMATURE_LUAARMATURESHIMS_H
#define SCRIPTING_LUA_BINDINGS_ARMATURE_LUAARMATURESHIMS_H

#include <lua.hpp>

#include "LuaBindingSupport.h"
#include "armature/CCArmature.h"
#include "armature/CCBone.h"

inline bool lua_armature_init(lua_State* L, CCArmature* self, const char* name, CCBone* parentBone) {
    if (!self->acceptsParentBone(parentBone)) {
        luaL_error(L, "bad argument #3 to '%s' (bone %s is a part of this armature and cannot host it)",
                   toluafix_function_name(L), parentBone->getName().c_str());
    }
    return self->init(name, parentBone);
}

#define lua_CCArmature_init(self, name, parentBone) lua_armature_init(tolua_S, self, name, parentBone)

#endif
