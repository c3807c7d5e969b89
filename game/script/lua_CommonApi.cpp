// lua_CommonApi.cpp: the scripts' CommonApi table. Every function is called on
// the class table (colon form): arguments start at index 2.
#include <climits>
#include <cmath>

#include <tolua++.h>

#include "GameScriptArgs.h"
#include "GameScriptRegistry.h"
#include "base/CCArray.h"
#include "common/CommonApi.h"
#include "nodes/CCNode.h"

namespace {

// A number argument arrives as its text, and a missing one reaches the native call as null. A null
// result becomes nil in the script.
int lua_syncRequest(lua_State* L) {
    tolua_pushstring(L, CommonApi::syncRequest(gameScriptString(L, 2)));
    return 1;
}

int lua_asyncRequest(lua_State* L) {
    CommonApi::asyncRequest(gameScriptString(L, 2));
    return 0;
}

// The script receives the engine array itself, not a Lua table, and reads it through the CCArray
// calls.
int lua_getAsyncResponse(lua_State* L) {
    toluafix_pushresult<CCArray>(L, CommonApi::getAsyncResponse(), "CCArray");
    return 1;
}

// A Lua number is a double, which holds whole milliseconds exactly up to 2^53; a 32-bit int would
// overflow after about 24.8 days.
int lua_currentTimeMillis(lua_State* L) {
    tolua_pushnumber(L, CommonApi::currentTimeMillis());
    return 1;
}

int lua_setEditTextHeight(lua_State* L) {
    CommonApi::setEditTextHeight(gameScriptInt<int>(L, 2));
    return 0;
}

// A width cut toward zero; one past what an int holds (math.huge for "no
// limit") is the widest, or the narrowest, there is. Keeping the number's low
// bits instead would make 2^32 a width of 0 and cut the text after its first
// character.
int widthArg(lua_State* L, int index) {
    // Cutting comes first, so 2.9 gives 2 and -2.9 gives -2.
    const double width = std::trunc(gameScriptNumber(L, index));
    // NaN fails both comparisons below and would reach the cast, whose result is then undefined.
    if (std::isnan(width)) return 0;
    // The bounds are tested before the cast because converting an out-of-range double to int is
    // undefined. 3e9 returns INT_MAX.
    if (width >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (width <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(width);
}

// The text pointers belong to Lua and stay valid because their values remain on the stack during
// the call. C++ does not fix the order in which the arguments are read, so with two bad ones
// either may be reported.
int lua_cutText(lua_State* L) {
    tolua_pushstring(L, CommonApi::cutText(gameScriptString(L, 2), widthArg(L, 3),
                                           gameScriptString(L, 4), gameScriptInt<int>(L, 5)));
    return 1;
}

// There is no width here, so the second text and the number sit one index lower than in
// lua_cutText, at 3 and 4.
int lua_calTextLen(lua_State* L) {
    tolua_pushnumber(L, CommonApi::calTextLen(gameScriptString(L, 2), gameScriptString(L, 3),
                                              gameScriptInt<int>(L, 4)));
    return 1;
}

// Nil passes on as null, while an object that is not a CCNode raises the Lua error before
// CommonApi is reached.
int lua_onEnter(lua_State* L) {
    CommonApi::onEnter(gameScriptObject<CCNode>(L, 2, "const CCNode"));
    return 0;
}

int lua_onExit(lua_State* L) {
    CommonApi::onExit(gameScriptObject<CCNode>(L, 2, "const CCNode"));
    return 0;
}

int lua_getFileInfo(lua_State* L) {
    tolua_pushstring(L, CommonApi::getFileInfo(gameScriptString(L, 2)));
    return 1;
}

// An absent flag reads as false, but Lua counts 0 as true, so passing 0 sets it.
int lua_createFile(lua_State* L) {
    tolua_pushstring(L, CommonApi::createFile(gameScriptString(L, 2), gameScriptBool(L, 3)));
    return 1;
}

int lua_deleteFile(lua_State* L) {
    tolua_pushstring(L, CommonApi::deleteFile(gameScriptString(L, 2)));
    return 1;
}

int lua_renameFile(lua_State* L) {
    const char* from = gameScriptString(L, 2);
    const char* to = gameScriptString(L, 3);
    // Unlike the other file calls, which pass a null name on, this one skips the native call and
    // returns no value, so an assignment in the script yields nil.
    if (from == nullptr || to == nullptr) return 0;
    tolua_pushstring(L, CommonApi::renameFile(from, to));
    return 1;
}

// The interval stays a double: cut to an int, 1/60 would become 0.
int lua_setAnimationInterval(lua_State* L) {
    CommonApi::setAnimationInterval(gameScriptNumber(L, 2));
    return 0;
}

int lua_playVideo(lua_State* L) {
    CommonApi::playVideo(gameScriptInt<int>(L, 2));
    return 0;
}

int lua_getVideoState(lua_State* L) {
    tolua_pushnumber(L, CommonApi::getVideoState());
    return 1;
}

}  // namespace

// Fills the class table that tolua_Game_open has put on the stack, so it must run between its
// tolua_beginmodule and tolua_endmodule. A dot call such as CommonApi.deleteFile("a") puts the
// text at index 1, and index 2 then reads as null.
void tolua_Game_CommonApi_functions(lua_State* L) {
    toluafix_function(L, "syncRequest", lua_syncRequest);
    toluafix_function(L, "asyncRequest", lua_asyncRequest);
    toluafix_function(L, "getAsyncResponse", lua_getAsyncResponse);
    toluafix_function(L, "currentTimeMillis", lua_currentTimeMillis);
    toluafix_function(L, "setEditTextHeight", lua_setEditTextHeight);
    toluafix_function(L, "cutText", lua_cutText);
    toluafix_function(L, "calTextLen", lua_calTextLen);
    toluafix_function(L, "onEnter", lua_onEnter);
    toluafix_function(L, "onExit", lua_onExit);
    toluafix_function(L, "getFileInfo", lua_getFileInfo);
    toluafix_function(L, "createFile", lua_createFile);
    toluafix_function(L, "deleteFile", lua_deleteFile);
    toluafix_function(L, "renameFile", lua_renameFile);
    toluafix_function(L, "setAnimationInterval", lua_setAnimationInterval);
    toluafix_function(L, "playVideo", lua_playVideo);
    toluafix_function(L, "getVideoState", lua_getVideoState);
}
