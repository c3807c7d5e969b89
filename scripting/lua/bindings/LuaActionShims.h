// LuaActionShims.h: the guarded script forms of action calls. Scripts arrive by
// hot update: a duration that no timeline can hold, a list of actions with holes
// or strangers in it, a cast to a class the object does not have, or a target
// node that died after its action was taken off it must not reach the engine.
// Only the generated wrappers include this header (the generator hook routes
// their calls here), so everything is inline.
#ifndef SCRIPTING_LUA_BINDINGS_LUAACTIONSHIMS_H
#define SCRIPTING_LUA_BINDINGS_LUAACTIONSHIMS_H

#include <cfloat>

#include <lua.hpp>

#include "LuaBindingSupport.h"
#include "actions/CCAction.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionManager.h"
#include "base/CCArray.h"
#include "director/CCDirector.h"
#include "nodes/CCNode.h"
#include "platform/CCCommon.h"

// An action duration from a script: NaN, a negative or an infinite number would
// give an action that never ends or a sequence whose split point is NaN; such a
// duration is taken as 0 (an action over at its first step), and logged.
inline float toluafix_duration(float seconds) {
    if (seconds >= 0.0f && seconds <= FLT_MAX) return seconds;
    CCLog("actions: duration %g is not a finite number of seconds >= 0; 0 used", static_cast<double>(seconds));
    return 0.0f;
}

// The actions of a sequence or spawn: argument 2 is a CCArray (given, already
// checked as one) or a Lua array of actions. A hole, a destroyed value or
// anything but a finite-time action raises a Lua error naming the element; the
// engine would only log and return null, leaving the script to run nil. An empty
// or missing list is null: the engine's builders give null for it, logged.
inline CCArray* lua_actionList(lua_State* L, CCArray* given) {
    if (given != nullptr) {
        for (unsigned int i = 0; i < given->count(); ++i) {
            if (dynamic_cast<CCFiniteTimeAction*>(given->objectAtIndex(i)) == nullptr)
                luaL_error(L, "bad argument #2 to '%s' (element %d of the array is not an action)",
                           toluafix_function_name(L), static_cast<int>(i) + 1);
        }
        return given;
    }
    if (!lua_istable(L, 2)) return nullptr;
    // The length operator stops at any hole; the largest index finds them all.
    lua_Number last = 0;
    lua_pushnil(L);
    while (lua_next(L, 2) != 0) {
        lua_pop(L, 1);
        if (lua_type(L, -1) == LUA_TNUMBER) {
            const lua_Number k = lua_tonumber(L, -1);
            if (k >= 1 && k == static_cast<lua_Number>(static_cast<long long>(k)) && k > last) last = k;
        }
    }
    if (last > 1e6) luaL_error(L, "bad argument #2 to '%s' (a list of %.0f actions)", toluafix_function_name(L), last);
    const int count = static_cast<int>(last);
    CCArray* actions = CCArray::createWithCapacity(static_cast<unsigned int>(count));
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, 2, i);
        const int top = lua_gettop(L);
        CCFiniteTimeAction* action = nullptr;
        if (!lua_isnil(L, top) && toluafix_is_ccobject_value(L, top)) {
            if (void* raw = tolua_tousertype(L, top, nullptr))
                action = dynamic_cast<CCFiniteTimeAction*>(static_cast<CCObject*>(raw));
        }
        if (action == nullptr)
            luaL_error(L, "bad argument #2 to '%s' (element %d is %s, not an action)", toluafix_function_name(L), i,
                       lua_isnil(L, top) ? "nil" : toluafix_is_ccobject_value(L, top) ? "destroyed or another class"
                                                                                         : luaL_typename(L, top));
        lua_pop(L, 1);
        actions->addObject(action);
    }
    return actions;
}

inline CCSequence* lua_CCSequence_create(lua_State* L, CCArray* given) {
    return CCSequence::create(lua_actionList(L, given));
}

inline CCSpawn* lua_CCSpawn_create(lua_State* L, CCArray* given) {
    return CCSpawn::create(lua_actionList(L, given));
}

// The reverse of a reverse-time action is its inner action, which may be an
// instant: scripts see these results as interval actions, so anything else is
// nil rather than a value of a class it does not have.
inline CCActionInterval* lua_CCActionInterval_reverse(CCActionInterval* self) {
    return dynamic_cast<CCActionInterval*>(self->reverse());
}
inline CCActionInterval* lua_CCReverseTime_reverse(CCReverseTime* self) {
    return dynamic_cast<CCActionInterval*>(self->reverse());
}

// The interval action's own amplitude pair, whatever the action: a grid effect
// keeps a rate of its own, which scripts reach through its own table's pair.
inline void lua_CCActionInterval_setAmplitudeRate(CCActionInterval* self, float amp) {
    self->CCActionInterval::setAmplitudeRate(amp);
}
inline float lua_CCActionInterval_getAmplitudeRate(CCActionInterval* self) {
    return self->CCActionInterval::getAmplitudeRate();
}

// An action keeps its target without retaining it, and an action taken off its
// node (stopAction, stopAllActions, a cleanup) keeps pointing at it after the
// node is gone. The target is handed out only while it is known to live: the
// director's action manager runs actions on it (the manager retains the nodes
// it steps), or it is a node that scripts have been shown and that has not been
// destroyed since (the inner action of a targeted action runs on a node the
// manager runs nothing on, and a script may start an action on a node itself).
inline CCNode* lua_liveActionTarget(lua_State* L, CCNode* target) {
    if (target == nullptr) return nullptr;
    // Looked up by address only (CCObject is at offset 0 of every node): no
    // conversion of the pointer, which may point at freed memory.
    CCObject* key = static_cast<CCObject*>(static_cast<void*>(target));
    CCActionManager* manager = CCDirector::sharedDirector()->getActionManager();
    if (manager != nullptr && manager->numberOfRunningActionsInTarget(key) != 0) return target;
    if (!toluafix_is_live_object(L, key)) return nullptr;
    // Alive, so it may be read now; another object may have taken a dead
    // node's address, and that must be a node to be handed out as one.
    return dynamic_cast<CCNode*>(key) == target ? target : nullptr;
}
#define lua_CCAction_getTarget(self) lua_liveActionTarget(tolua_S, (self)->getTarget())
#define lua_CCAction_getOriginalTarget(self) lua_liveActionTarget(tolua_S, (self)->getOriginalTarget())

#endif
