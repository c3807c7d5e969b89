// LuaDrawShims.h: the script form of a draw node's polygon, whose points come
// in a point array. Only the generated wrappers include this header (the
// declarations route the call here with tolua_outside). The draw node checks
// the rest of what scripts pass itself, for every caller.
#ifndef SCRIPTING_LUA_BINDINGS_LUADRAWSHIMS_H
#define SCRIPTING_LUA_BINDINGS_LUADRAWSHIMS_H

#include <vector>

#include "actions/CCActionCatmullRom.h"
#include "base/ccTypes.h"
#include "draw_nodes/CCDrawNode.h"
#include "platform/CCCommon.h"

// The first count points of the array: a count beyond the array's points would
// read past them (the array answers its last point for any index beyond), so
// it is refused.
inline void lua_CCDrawNode_drawPolygon(CCDrawNode* self, CCPointArray* points, unsigned int count,
                                       const ccColor4F& fillColor, float borderWidth,
                                       const ccColor4F& borderColor) {
    if (points == nullptr) {
        CCLogCall("CCDrawNode::drawPolygon: no point array; nothing drawn");
        return;
    }
    if (count > points->count()) {
        CCLogCall("CCDrawNode::drawPolygon: %u points asked of a point array of %u; nothing drawn", count,
                  points->count());
        return;
    }
    std::vector<CCPoint> verts;
    verts.reserve(count);
    for (unsigned int i = 0; i < count; ++i) verts.push_back(points->getControlPointAtIndex(i));
    // The node tells "too few points" from "no array" by the pointer.
    const CCPoint none;
    self->drawPolygon(count > 0 ? verts.data() : &none, count, fillColor, borderWidth, borderColor);
}

#endif
