// LuaDrawShims.h: the script forms of a draw node's polygon, whose points come
// in a point array, and of a clipping node's stencil. Only the generated
// wrappers include this header (the declarations route the calls here with
// tolua_outside). The draw node and the clipping node check the rest of what
// scripts pass themselves, for every caller.
#ifndef SCRIPTING_LUA_BINDINGS_LUADRAWSHIMS_H
#define SCRIPTING_LUA_BINDINGS_LUADRAWSHIMS_H

#include <vector>

#include "actions/CCActionCatmullRom.h"
#include "base/ccTypes.h"
#include "draw_nodes/CCDrawNode.h"
#include "gui/RectClippingNode.h"
#include "misc_nodes/CCClippingNode.h"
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

// A layout's clipping node draws its rectangle into its own stencil and keeps
// using it: another stencil would leave it drawing into a freed node.
inline void lua_CCClippingNode_setStencil(CCClippingNode* self, CCNode* stencil) {
    if (stencil != self->getStencil() && dynamic_cast<RectClippingNode*>(self) != nullptr) {
        CCLogCall("CCClippingNode::setStencil: a RectClippingNode's stencil is its clipping rectangle "
                  "(setClippingSize); the stencil is left as it was");
        return;
    }
    self->setStencil(stencil);
}

#endif
