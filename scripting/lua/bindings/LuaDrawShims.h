// LuaDrawShims.h: the script form of a draw node's polygon, whose points come
// in a point array. Only the generated wrappers include this header (the
// declarations route the call here with tolua_outside). The draw node checks
// the rest of what scripts pass itself, for every caller.
#ifndef SCRIPTING_LUA_BINDINGS_LUADRAWSHIMS_H
#define SCRIPTING_LUA_BINDINGS_LUADRAWSHIMS_H

#include <cmath>
#include <vector>

#include "actions/CCActionCatmullRom.h"
#include "base/ccTypes.h"
#include "draw_nodes/CCDrawNode.h"
#include "platform/CCCommon.h"

// The first count points of the array: a count beyond the array's points would
// read past them (the array answers its last point for any index beyond), so
// it is refused. The count comes as the script's number, read whole: as an
// unsigned int it would wrap, 2^32 + 3 into a triangle of the first 3 points.
inline void lua_CCDrawNode_drawPolygon(CCDrawNode* self, CCPointArray* points, double count,
                                       const ccColor4F& fillColor, float borderWidth,
                                       const ccColor4F& borderColor) {
    if (points == nullptr) {
        CCLogCallOncePerPlace("CCDrawNode::drawPolygon: no point array; nothing drawn");
        return;
    }
    if (!(count == std::floor(count))) {
        // A NaN shows as "nan" whatever its sign bit, as the draw node shows them.
        CCLogCallOncePerPlace("CCDrawNode::drawPolygon: a count of %g points is no whole number; nothing drawn",
                              std::isnan(count) ? std::fabs(count) : count);
        return;
    }
    if (count < 0 || count > points->count()) {
        CCLogCallOncePerPlace("CCDrawNode::drawPolygon: %.0f points asked of a point array of %u; nothing drawn",
                              count, points->count());
        return;
    }
    const unsigned int whole = static_cast<unsigned int>(count);
    std::vector<CCPoint> verts;
    verts.reserve(whole);
    for (unsigned int i = 0; i < whole; ++i) verts.push_back(points->getControlPointAtIndex(i));
    // The node tells "too few points" from "no array" by the pointer.
    const CCPoint none;
    self->drawPolygon(whole > 0 ? verts.data() : &none, whole, fillColor, borderWidth, borderColor);
}

#endif
