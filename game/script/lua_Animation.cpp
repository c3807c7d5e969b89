// lua_Animation.cpp: the scripts' Animation table. A nil self, node, point or
// rectangle skips the call, as scripts have always relied on; a self of
// another class or one whose animation is gone raises a Lua error. An object
// argument of the wrong class counts as nil. A layer index or frame number that
// no index holds (NaN, 2^32 and past) names no layer or frame. The animations
// handed out carry their object ids, so a script holding one after it ended
// sees a dead value.
#include <climits>
#include <cmath>

#include <tolua++.h>

#include "GameScriptArgs.h"
#include "GameScriptRegistry.h"
#include "animation/Animation.h"
#include "animation/AnimationDataManager.h"
#include "base/CCGeometry.h"
#include "nodes/CCNode.h"

namespace {

Animation* optionalSelf(lua_State* L) {
    if (lua_isnoneornil(L, 1)) return nullptr;
    return toluafix_toself<Animation>(L, "const Animation");
}

// A value of the named type at index, else null.
template <typename T>
T* valueArg(lua_State* L, int index, const char* constName) {
    if (lua_type(L, index) != LUA_TUSERDATA || !toluafix_is_type(L, index, constName)) return nullptr;
    if (!toluafix_is_alive(L, index)) return nullptr;
    return static_cast<T*>(tolua_tousertype(L, index, nullptr));
}

// A frame number: the number cut toward zero, or INT_MIN for one that no int
// holds, which move and rotate refuse (the -1 that an out-of-range index
// becomes would name the last frame).
int frameArg(lua_State* L, int index) {
    const double frame = std::trunc(gameScriptNumber(L, index));
    return frame >= INT_MIN && frame <= INT_MAX ? static_cast<int>(frame) : INT_MIN;
}

int lua_Animation_create(lua_State* L) {
    const char* fileName = gameScriptString(L, 2);
    CCNode* parent = gameScriptObject<CCNode>(L, 3, "const CCNode");
    Animation* animation = fileName != nullptr && parent != nullptr ? Animation::create(fileName, parent) : nullptr;
    toluafix_pushresult<Animation>(L, animation, "Animation");
    return 1;
}

int lua_Animation_setPosition(lua_State* L) {
    Animation* self = optionalSelf(L);
    const CCPoint* point = valueArg<CCPoint>(L, 2, "const CCPoint");
    if (self != nullptr && point != nullptr) self->getContainer()->setPosition(*point);
    return 0;
}

int lua_Animation_setRotation(lua_State* L) {
    if (Animation* self = optionalSelf(L)) self->getContainer()->setRotation(gameScriptInt<float>(L, 2));
    return 0;
}

int lua_Animation_setVisible(lua_State* L) {
    if (Animation* self = optionalSelf(L)) self->getContainer()->setVisible(gameScriptBool(L, 2));
    return 0;
}

int lua_Animation_move(lua_State* L) {
    Animation* self = optionalSelf(L);
    const CCPoint* point = valueArg<CCPoint>(L, 2, "const CCPoint");
    if (self != nullptr && point != nullptr) {
        self->move(*point, frameArg(L, 3), frameArg(L, 4));
    }
    return 0;
}

int lua_Animation_rotate(lua_State* L) {
    if (Animation* self = optionalSelf(L)) {
        self->rotate(gameScriptInt<float>(L, 2), frameArg(L, 3), frameArg(L, 4));
    }
    return 0;
}

int lua_Animation_insert(lua_State* L) {
    Animation* self = optionalSelf(L);
    CCNode* node = gameScriptObject<CCNode>(L, 2, "const CCNode");
    if (self != nullptr && node != nullptr) {
        self->insert(node, toluafix_index<unsigned int>(gameScriptNumber(L, 3)), gameScriptInt<char>(L, 4));
    }
    return 0;
}

int lua_Animation_remove(lua_State* L) {
    if (Animation* self = optionalSelf(L)) self->getContainer()->removeFromParentAndCleanup(true);
    return 0;
}

int lua_Animation_getFrameIndex(lua_State* L) {
    Animation* self = optionalSelf(L);
    if (self == nullptr) return 0;
    tolua_pushnumber(L, static_cast<unsigned int>(self->getFrameIndex()));
    return 1;
}

int lua_Animation_getFrameCount(lua_State* L) {
    Animation* self = optionalSelf(L);
    if (self == nullptr) return 0;
    tolua_pushnumber(L, self->getFrameCount());
    return 1;
}

int lua_Animation_getFps(lua_State* L) {
    Animation* self = optionalSelf(L);
    if (self == nullptr) return 0;
    tolua_pushnumber(L, self->getFps());
    return 1;
}

int lua_Animation_setFps(lua_State* L) {
    if (Animation* self = optionalSelf(L)) self->setFps(gameScriptInt<unsigned char>(L, 2));
    return 0;
}

int lua_Animation_setZOrder(lua_State* L) {
    if (Animation* self = optionalSelf(L)) self->getContainer()->setZOrder(gameScriptInt<int>(L, 2));
    return 0;
}

int lua_Animation_setScale(lua_State* L) {
    if (Animation* self = optionalSelf(L)) self->getContainer()->setScale(gameScriptInt<float>(L, 2));
    return 0;
}

int lua_Animation_setClipRect(lua_State* L) {
    Animation* self = optionalSelf(L);
    const CCRect* rect = valueArg<CCRect>(L, 2, "const CCRect");
    if (self != nullptr && rect != nullptr) self->setClipRect(*rect, toluafix_index<int>(gameScriptNumber(L, 3)));
    return 0;
}

int lua_Animation_disposeAnimationDataManager(lua_State*) {
    AnimationDataManager::disposeAnimationDataManager();
    return 0;
}

}  // namespace

int tolua_Game_collect_Animation(lua_State* L) {
    toluafix_collect<Animation>(L, tolua_tousertype(L, 1, nullptr));
    return 0;
}

void tolua_Game_Animation_functions(lua_State* L) {
    toluafix_function(L, "create", lua_Animation_create);
    toluafix_function(L, "setPosition", lua_Animation_setPosition);
    toluafix_function(L, "setRotation", lua_Animation_setRotation);
    toluafix_function(L, "setVisible", lua_Animation_setVisible);
    toluafix_function(L, "move", lua_Animation_move);
    toluafix_function(L, "rotate", lua_Animation_rotate);
    toluafix_function(L, "insert", lua_Animation_insert);
    toluafix_function(L, "remove", lua_Animation_remove);
    toluafix_function(L, "getFrameIndex", lua_Animation_getFrameIndex);
    toluafix_function(L, "getFrameCount", lua_Animation_getFrameCount);
    toluafix_function(L, "getFps", lua_Animation_getFps);
    toluafix_function(L, "setFps", lua_Animation_setFps);
    toluafix_function(L, "setZOrder", lua_Animation_setZOrder);
    toluafix_function(L, "setScale", lua_Animation_setScale);
    toluafix_function(L, "setClipRect", lua_Animation_setClipRect);
    toluafix_function(L, "disposeAnimationDataManager", lua_Animation_disposeAnimationDataManager);
}
