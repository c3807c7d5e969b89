// LuaGridShims.h: the guarded script forms of the grid accessors. A grid
// position from a script is outside input: one outside the grid of the node the
// action runs on (or an action not running on a node with a grid of its kind)
// raises a Lua error instead of reading or writing past the grid. Only the
// generated wrappers include this header; the macros give the shims the
// wrapper's Lua state.
#ifndef SCRIPTING_LUA_BINDINGS_LUAGRIDSHIMS_H
#define SCRIPTING_LUA_BINDINGS_LUAGRIDSHIMS_H

#include <lua.hpp>

#include "actions/CCActionGrid.h"
#include "actions/CCActionTiledGrid.h"
#include "LuaActionShims.h"
#include "effects/CCGrid.h"
#include "nodes/CCNode.h"

inline bool lua_grid_fits(lua_State* L, CCGridAction* action, bool tiled) {
    // A target that died after the action was taken off it is not read.
    CCNode* target = lua_liveActionTarget(L, action->getTarget());
    CCGridBase* grid = target ? target->getGrid() : nullptr;
    if (grid == nullptr || !grid->getGridSize().equals(action->getGridSize())) return false;
    return tiled ? dynamic_cast<CCTiledGrid3D*>(grid) != nullptr : dynamic_cast<CCGrid3D*>(grid) != nullptr;
}

inline void lua_grid_check_point(lua_State* L, CCGridAction* action, const CCPoint& pos, bool tiled) {
    if (!lua_grid_fits(L, action, tiled)) {
        luaL_error(L, "%s: the action does not run on a node with its grid", tiled ? "tile" : "vertex");
    }
    const CCSize size = action->getGridSize();
    const float w = tiled ? size.width : size.width + 1;
    const float h = tiled ? size.height : size.height + 1;
    if (!(pos.x >= 0 && pos.y >= 0 && pos.x < w && pos.y < h)) {
        luaL_error(L, "%s: position (%f, %f) is outside the %fx%f grid", tiled ? "tile" : "vertex",
                   static_cast<double>(pos.x), static_cast<double>(pos.y), static_cast<double>(size.width),
                   static_cast<double>(size.height));
    }
}

inline ccVertex3F lua_grid_vertex(lua_State* L, CCGrid3DAction* self, const CCPoint& pos, bool original) {
    lua_grid_check_point(L, self, pos, false);
    return original ? self->originalVertex(pos) : self->vertex(pos);
}

inline void lua_grid_setVertex(lua_State* L, CCGrid3DAction* self, const CCPoint& pos, const ccVertex3F& v) {
    lua_grid_check_point(L, self, pos, false);
    self->setVertex(pos, v);
}

inline ccQuad3 lua_grid_tile(lua_State* L, CCTiledGrid3DAction* self, const CCPoint& pos, bool original) {
    lua_grid_check_point(L, self, pos, true);
    return original ? self->originalTile(pos) : self->tile(pos);
}

inline void lua_grid_setTile(lua_State* L, CCTiledGrid3DAction* self, const CCPoint& pos, const ccQuad3& q) {
    lua_grid_check_point(L, self, pos, true);
    self->setTile(pos, q);
}

// Turning tiles on and off, and shrinking them, reach the grid the same way.
inline void lua_grid_tileOp(lua_State* L, CCTiledGrid3DAction* self, const CCPoint& pos) {
    lua_grid_check_point(L, self, pos, true);
}

// The script passes one value as the whole array: a longer count would shuffle
// past it, so it is refused.
template <class T>
inline unsigned int lua_grid_shuffle(lua_State* L, T* self, unsigned int value, int count) {
    if (count > 1) luaL_error(L, "shuffle: a script passes one value, so the count must be 0 or 1 (got %d)", count);
    if (count == 1) self->shuffle(&value, 1);
    return value;
}

#define lua_CCGrid3DAction_vertex(self, pos) lua_grid_vertex(tolua_S, self, pos, false)
#define lua_CCGrid3DAction_originalVertex(self, pos) lua_grid_vertex(tolua_S, self, pos, true)
#define lua_CCGrid3DAction_setVertex(self, pos, v) lua_grid_setVertex(tolua_S, self, pos, v)
#define lua_CCTiledGrid3DAction_tile(self, pos) lua_grid_tile(tolua_S, self, pos, false)
#define lua_CCTiledGrid3DAction_originalTile(self, pos) lua_grid_tile(tolua_S, self, pos, true)
#define lua_CCTiledGrid3DAction_setTile(self, pos, q) lua_grid_setTile(tolua_S, self, pos, q)
#define lua_CCFadeOutTRTiles_turnOnTile(self, pos) (lua_grid_tileOp(tolua_S, self, pos), self->turnOnTile(pos))
#define lua_CCFadeOutTRTiles_turnOffTile(self, pos) (lua_grid_tileOp(tolua_S, self, pos), self->turnOffTile(pos))
#define lua_CCFadeOutTRTiles_transformTile(self, pos, d) (lua_grid_tileOp(tolua_S, self, pos), self->transformTile(pos, d))
#define lua_CCTurnOffTiles_turnOnTile(self, pos) (lua_grid_tileOp(tolua_S, self, pos), self->turnOnTile(pos))
#define lua_CCTurnOffTiles_turnOffTile(self, pos) (lua_grid_tileOp(tolua_S, self, pos), self->turnOffTile(pos))
#define lua_CCShuffleTiles_placeTile(self, pos, t) (lua_grid_tileOp(tolua_S, self, pos), self->placeTile(pos, t))
#define lua_CCShuffleTiles_shuffle(self, v, n) lua_grid_shuffle(tolua_S, self, v, n)
#define lua_CCTurnOffTiles_shuffle(self, v, n) lua_grid_shuffle(tolua_S, self, v, n)

#endif
