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
#include "base/CCDictionary.h"

inline bool lua_armature_init(lua_State* L, CCArmature* self, const char* name, CCBone* parentBone) {
    if (!self->acceptsParentBone(parentBone)) {
        luaL_error(L, "bad argument #3 to '%s' (bone %s is a part of this armature and cannot host it)",
                   toluafix_function_name(L), parentBone->getName().c_str());
    }
    return self->init(name, parentBone);
}

#define lua_CCArmature_init(self, name, parentBone) lua_armature_init(tolua_S, self, name, parentBone)

// An armature's bones and the data manager's records are kept in dictionaries
// the engine reads as holding only bones or records of their kind: a script
// that put a string there, or dropped an entry, would break the armatures.
// Scripts get an autoreleased dictionary of the same entries, or nil for none.
inline CCDictionary* lua_armature_snapshot(CCDictionary* dictionary) {
    if (dictionary == nullptr) return nullptr;
    CCDictionary* copy = CCDictionary::create();
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(dictionary, element) {
        if (dictionary->m_eDictType == kCCDictInt) {
            copy->setObject(element->getObject(), element->getIntKey());
        } else {
            copy->setObject(element->getObject(), std::string(element->getStrKey()));
        }
    }
    return copy;
}

#endif
