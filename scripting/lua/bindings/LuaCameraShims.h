// LuaCameraShims.h: the camera's vector getters write through pointers; the
// script form reads three numbers and answers the three the camera holds.
// Only the generated wrappers include this header (the generator hook routes
// their calls here).
#ifndef SCRIPTING_LUA_BINDINGS_LUACAMERASHIMS_H
#define SCRIPTING_LUA_BINDINGS_LUACAMERASHIMS_H

#include "nodes/CCCamera.h"

inline void lua_CCCamera_getEyeXYZ(CCCamera* self, float& x, float& y, float& z) { self->getEyeXYZ(&x, &y, &z); }
inline void lua_CCCamera_getCenterXYZ(CCCamera* self, float& x, float& y, float& z) {
    self->getCenterXYZ(&x, &y, &z);
}
inline void lua_CCCamera_getUpXYZ(CCCamera* self, float& x, float& y, float& z) { self->getUpXYZ(&x, &y, &z); }

#endif
