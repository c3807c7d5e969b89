// lua_VersionUpdate.cpp: the scripts' VersionUpdate table. The functions that
// the scripts have always been able to call with a nil self or a nil text are
// skipped then; a self of another class, or a missing self where a value is
// due, raises a Lua error.
#include <tolua++.h>

#include "GameScriptArgs.h"
#include "GameScriptRegistry.h"
#include "update/VersionUpdate.h"

namespace {

// Null (the call is skipped) for a nil self.
VersionUpdate* optionalSelf(lua_State* L) {
    if (lua_isnoneornil(L, 1)) return nullptr;
    return toluafix_toself<VersionUpdate>(L, "const VersionUpdate");
}

VersionUpdate* requiredSelf(lua_State* L) {
    return toluafix_toself<VersionUpdate>(L, "const VersionUpdate");
}

int lua_VersionUpdate_create(lua_State* L) {
    // The one instance: the scripts hold no reference of their own to it.
    toluafix_pushresult<VersionUpdate>(L, VersionUpdate::create(), "VersionUpdate");
    return 1;
}

int lua_VersionUpdate_setFirstSearchPath(lua_State* L) {
    VersionUpdate* self = optionalSelf(L);
    const char* dir = gameScriptString(L, 2);
    if (self != nullptr && dir != nullptr) self->setFirstSearchPath(dir);
    return 0;
}

int lua_VersionUpdate_getVersionCode(lua_State* L) {
    VersionUpdate* self = optionalSelf(L);
    const char* url = gameScriptString(L, 2);
    if (self == nullptr || url == nullptr) return 0;
    const char* text = self->getVersionCode(url, gameScriptInt<int>(L, 3));
    tolua_pushstring(L, text != nullptr ? text : "0");
    return 1;
}

int lua_VersionUpdate_getAssertFileSize(lua_State* L) {
    VersionUpdate* self = optionalSelf(L);
    const char* url = gameScriptString(L, 2);
    if (self == nullptr || url == nullptr) return 0;
    tolua_pushnumber(L, self->getAssertFileSize(url, gameScriptInt<int>(L, 3)));
    return 1;
}

int lua_VersionUpdate_downloadAssertFile(lua_State* L) {
    VersionUpdate* self = optionalSelf(L);
    const char* url = gameScriptString(L, 2);
    const int timeout = gameScriptInt<int>(L, 3);
    const char* filePath = gameScriptString(L, 4);
    const char* range = gameScriptString(L, 5);
    if (self == nullptr || url == nullptr || filePath == nullptr) return 0;
    self->downloadAssertFile(url, timeout, filePath, range);
    return 0;
}

int lua_VersionUpdate_uncompress(lua_State* L) {
    VersionUpdate* self = optionalSelf(L);
    const char* zipPath = gameScriptString(L, 2);
    // A missing digest is passed on as null: the package is then refused.
    const char* sha256Hex = gameScriptString(L, 3);
    if (self == nullptr || zipPath == nullptr) return 0;
    self->uncompress(zipPath, sha256Hex);
    return 0;
}

int lua_VersionUpdate_resetState(lua_State* L) {
    requiredSelf(L)->resetState();
    return 0;
}

int lua_VersionUpdate_getState(lua_State* L) {
    tolua_pushnumber(L, requiredSelf(L)->getState());
    return 1;
}

int lua_VersionUpdate_getProgress(lua_State* L) {
    tolua_pushnumber(L, requiredSelf(L)->getProgress());
    return 1;
}

int lua_VersionUpdate_urlGet(lua_State* L) {
    VersionUpdate* self = optionalSelf(L);
    const char* url = gameScriptString(L, 2);
    if (self != nullptr && url != nullptr) self->urlGet(url);
    return 0;
}

}  // namespace

// The instance lives as long as the process: a collector has nothing to give up.
int tolua_Game_collect_VersionUpdate(lua_State*) { return 0; }

void tolua_Game_VersionUpdate_functions(lua_State* L) {
    toluafix_function(L, "create", lua_VersionUpdate_create);
    toluafix_function(L, "setFirstSearchPath", lua_VersionUpdate_setFirstSearchPath);
    toluafix_function(L, "getVersionCode", lua_VersionUpdate_getVersionCode);
    toluafix_function(L, "getAssertFileSize", lua_VersionUpdate_getAssertFileSize);
    toluafix_function(L, "downloadAssertFile", lua_VersionUpdate_downloadAssertFile);
    toluafix_function(L, "uncompress", lua_VersionUpdate_uncompress);
    toluafix_function(L, "resetState", lua_VersionUpdate_resetState);
    toluafix_function(L, "getState", lua_VersionUpdate_getState);
    toluafix_function(L, "getProgress", lua_VersionUpdate_getProgress);
    toluafix_function(L, "urlGet", lua_VersionUpdate_urlGet);
}
