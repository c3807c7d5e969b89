// lua_NumberTo.cpp: the scripts' NumberTo and ProgressTo tables. A nil self
// skips the call; a self of another class raises a Lua error; a target of the
// wrong class is kept but never written to, and a value that is no engine
// object counts as no target. A duration that is not a finite number of
// seconds >= 0 is taken as none, as for the engine's own actions.
#include <tolua++.h>

#include "GameScriptArgs.h"
#include "GameScriptRegistry.h"
#include "LuaActionShims.h"
#include "action/NumberTo.h"
#include "action/ProgressTo.h"

namespace {

template <typename T>
T* optionalSelf(lua_State* L, const char* constName) {
    if (lua_isnoneornil(L, 1)) return nullptr;
    return toluafix_toself<T>(L, constName);
}

int lua_NumberTo_create(lua_State* L) {
    NumberTo* action = NumberTo::create(toluafix_duration(gameScriptInt<float>(L, 2)),
                                        gameScriptInt<float>(L, 3), gameScriptInt<float>(L, 4));
    toluafix_pushresult<NumberTo>(L, action, "NumberTo");
    return 1;
}

int lua_NumberTo_setPrefix(lua_State* L) {
    NumberTo* self = optionalSelf<NumberTo>(L, "const NumberTo");
    const char* prefix = gameScriptString(L, 2);
    if (self != nullptr && prefix != nullptr) self->setPrefix(prefix);
    return 0;
}

int lua_NumberTo_setTarget(lua_State* L) {
    if (NumberTo* self = optionalSelf<NumberTo>(L, "const NumberTo")) {
        self->setTarget(gameScriptInt<char>(L, 2), gameScriptObject<CCObject>(L, 3, "const CCObject"));
    }
    return 0;
}

int lua_ProgressTo_create(lua_State* L) {
    ProgressTo* action = ProgressTo::create(toluafix_duration(gameScriptInt<float>(L, 2)),
                                            gameScriptInt<float>(L, 3), gameScriptInt<float>(L, 4));
    toluafix_pushresult<ProgressTo>(L, action, "ProgressTo");
    return 1;
}

int lua_ProgressTo_setTarget(lua_State* L) {
    if (ProgressTo* self = optionalSelf<ProgressTo>(L, "const ProgressTo")) {
        self->setTarget(gameScriptInt<char>(L, 2), gameScriptObject<CCObject>(L, 3, "const CCObject"));
    }
    return 0;
}

}  // namespace

int tolua_Game_collect_NumberTo(lua_State* L) {
    toluafix_collect<NumberTo>(L, tolua_tousertype(L, 1, nullptr));
    return 0;
}

int tolua_Game_collect_ProgressTo(lua_State* L) {
    toluafix_collect<ProgressTo>(L, tolua_tousertype(L, 1, nullptr));
    return 0;
}

void tolua_Game_NumberTo_functions(lua_State* L) {
    toluafix_function(L, "create", lua_NumberTo_create);
    toluafix_function(L, "setPrefix", lua_NumberTo_setPrefix);
    toluafix_function(L, "setTarget", lua_NumberTo_setTarget);
}

void tolua_Game_ProgressTo_functions(lua_State* L) {
    toluafix_function(L, "create", lua_ProgressTo_create);
    toluafix_function(L, "setTarget", lua_ProgressTo_setTarget);
}
