// LuaProgressShims.h: the script forms of the orbit camera's spherical
// coordinates (written through pointers) and of handing a point list to a point
// array. Only the generated wrappers include this header (the generator hook
// routes their calls here).
#ifndef SCRIPTING_LUA_BINDINGS_LUAPROGRESSSHIMS_H
#define SCRIPTING_LUA_BINDINGS_LUAPROGRESSSHIMS_H

#include <vector>

#include "actions/CCActionCamera.h"
#include "actions/CCActionCatmullRom.h"
#include "misc_nodes/CCProgressTimer.h"

inline void lua_CCOrbitCamera_sphericalRadius(CCOrbitCamera* self, float& radius, float& zenith, float& azimuth) {
    self->sphericalRadius(&radius, &zenith, &azimuth);
}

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
