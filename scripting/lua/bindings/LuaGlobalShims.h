// LuaGlobalShims.h: global functions whose script form is guarded. A script
// hands over one point or one matrix, never a native array or a null matrix.
#ifndef SCRIPTING_LUA_BINDINGS_LUAGLOBALSHIMS_H
#define SCRIPTING_LUA_BINDINGS_LUAGLOBALSHIMS_H

#include <algorithm>
#include <cstring>

#include <lua.hpp>

#include "base/CCGeometry.h"
#include "base/ccTypes.h"
#include "draw_nodes/CCDrawingPrimitives.h"
#include "math/Matrix4.h"
#include "math/MatrixStack.h"
#include "platform/CCCommon.h"

// The point list that the native drawers read is one point long from a script:
// a larger count would read past it.
inline void lua_ccDrawPoints(const CCPoint& point, unsigned int count) {
    ccDrawPoints(&point, std::min(count, 1u));
}
inline void lua_ccDrawPoly(const CCPoint& point, unsigned int count, bool closePolygon) {
    ccDrawPoly(&point, std::min(count, 1u), closePolygon);
}
inline void lua_ccDrawSolidPoly(const CCPoint& point, unsigned int count, ccColor4F color) {
    ccDrawSolidPoly(&point, std::min(count, 1u), color);
}

// nil for a matrix does nothing.
inline void lua_kmGLLoadMatrix(const kmMat4* matrix) {
    if (matrix != nullptr) kmGLLoadMatrix(matrix);
}
inline void lua_kmGLMultMatrix(const kmMat4* matrix) {
    if (matrix != nullptr) kmGLMultMatrix(matrix);
}
inline void lua_kmGLGetMatrix(unsigned int mode, kmMat4* matrix) {
    if (matrix == nullptr) return;
    // Another mode leaves the matrix as it was.
    if (mode != KM_GL_MODELVIEW && mode != KM_GL_PROJECTION && mode != KM_GL_TEXTURE) return;
    kmGLGetMatrix(mode, matrix);
}

// Every byte of the script's text (argument 1), as print writes them: the C
// string stops at a zero byte. nil is an empty line.
inline void lua_CCLuaLog(lua_State* L, const char* text) {
    std::size_t length = 0;
    if (text != nullptr && lua_isstring(L, 1)) {
        text = lua_tolstring(L, 1, &length);
    } else if (text != nullptr) {
        length = std::strlen(text);
    }
    CCLuaLog(text, length);
}

inline void lua_CCMessageBox(const char* message, const char* title) {
    CCMessageBox(message != nullptr ? message : "", title != nullptr ? title : "");
}

#endif
