// LuaProgressShims.h: the script forms of the orbit camera's spherical
// coordinates (written through pointers) and of handing a point list to a point
// array. Only the generated wrappers include this header (the generator hook
// routes their calls here; the macro gives the shim the wrapper's Lua state).
#ifndef SCRIPTING_LUA_BINDINGS_LUAPROGRESSSHIMS_H
#define SCRIPTING_LUA_BINDINGS_LUAPROGRESSSHIMS_H

#include <vector>

#include <lua.hpp>

#include "LuaActionShims.h"
#include "actions/CCActionCamera.h"
#include "actions/CCActionCatmullRom.h"
#include "misc_nodes/CCProgressTimer.h"

// The coordinates are read from the target's camera. A script may start the
// camera on a node itself, which nothing then keeps: once that node is freed,
// the answer is the one before a start (three zeros), not a read of freed memory.
inline void lua_orbitSphericalRadius(lua_State* L, CCOrbitCamera* self, float& radius, float& zenith, float& azimuth) {
    if (self->getTarget() != nullptr && lua_liveActionTarget(L, self->getTarget()) == nullptr) {
        radius = zenith = azimuth = 0;
        return;
    }
    self->sphericalRadius(&radius, &zenith, &azimuth);
}
#define lua_CCOrbitCamera_sphericalRadius(self, radius, zenith, azimuth) \
    lua_orbitSphericalRadius(tolua_S, self, radius, zenith, azimuth)

// The only list a script can hold is one that a point array still owns (its
// value dies with that array): adopting it would free it twice. The points are
// copied into self's own list instead, which stays the same list object, so a
// list value taken from self earlier stays valid.
inline void lua_CCPointArray_setControlPoints(CCPointArray* self, const std::vector<CCPoint*>* points) {
    std::vector<CCPoint> copies;
    if (points != nullptr) {
        copies.reserve(points->size());
        for (const CCPoint* p : *points) {
            if (p != nullptr) copies.push_back(*p);
        }
    }
    while (self->count() > 0) self->removeControlPointAtIndex(self->count() - 1);
    for (const CCPoint& p : copies) self->addControlPoint(p);
}

// Only the two types exist; another number leaves the type as it is.
inline void lua_CCProgressTimer_setType(CCProgressTimer* self, int type) {
    if (type == kCCProgressTimerTypeRadial || type == kCCProgressTimerTypeBar) {
        self->setType(static_cast<CCProgressTimerType>(type));
    }
}

#endif
