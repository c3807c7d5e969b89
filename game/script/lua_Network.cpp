// lua_Network.cpp: the scripts' Request, Response and SocketConnection tables.
//
// Scripts arrive by hot update, so the wrappers take nothing on trust: a self
// that is nil, destroyed or of another class raises a Lua error, as does a
// write that would overflow the request or a position outside the buffer. A
// read past the end of a response gives the empty value (0 or nil). Numbers of
// the wrong type arrive as 0, texts as the empty text. Objects handed to the
// scripts carry their object ids, so a script holding one after the engine
// destroyed it sees a dead value instead of freed memory.
#include <cmath>
#include <cstring>

#include <tolua++.h>

#include "GameScriptArgs.h"
#include "GameScriptRegistry.h"
#include "base/CCArray.h"
#include "network/Request.h"
#include "network/Response.h"
#include "network/ResponsePump.h"
#include "network/SocketConnection.h"

namespace {

Request* requestSelf(lua_State* L) { return toluafix_toself<Request>(L, "const Request"); }

Response* responseSelf(lua_State* L) { return toluafix_toself<Response>(L, "const Response"); }

[[noreturn]] void overflow(lua_State* L, Request* request, int bytes) {
    luaL_error(L, "Request overflow: %d bytes at position %d (capacity %d)", bytes,
               request->getPosition(), Request::kCapacity);
    __builtin_unreachable();
}

// A position argument that cuts toward zero into 0..limit; anything else (NaN
// included) raises.
int positionArgument(lua_State* L, const char* type, int limit) {
    const double value = gameScriptNumber(L, 2);
    if (!(value > -1.0 && value < limit + 1.0)) {
        luaL_error(L, "%s position %f outside 0..%d", type, value, limit);
    }
    return static_cast<int>(value);
}

int lua_Request_create(lua_State* L) {
    // The script owns this reference and gives it up with release.
    toluafix_pushowned<Request>(L, new Request(), "Request");
    return 1;
}

int lua_Request_writeByte(lua_State* L) {
    Request* self = requestSelf(L);
    if (!self->writeByte(gameScriptInt<char>(L, 2))) overflow(L, self, 1);
    return 0;
}

int lua_Request_writeShort(lua_State* L) {
    Request* self = requestSelf(L);
    if (!self->writeShort(gameScriptInt<short>(L, 2))) overflow(L, self, 2);
    return 0;
}

int lua_Request_writeInt(lua_State* L) {
    Request* self = requestSelf(L);
    if (!self->writeInt(gameScriptInt<int>(L, 2))) overflow(L, self, 4);
    return 0;
}

int lua_Request_writeDouble(lua_State* L) {
    Request* self = requestSelf(L);
    if (!self->writeDouble(gameScriptNumber(L, 2))) overflow(L, self, 8);
    return 0;
}

int lua_Request_writeUtf8(lua_State* L) {
    Request* self = requestSelf(L);
    const char* text = gameScriptString(L, 2);
    if (text == nullptr) text = "";
    // Up to the first zero byte, as the protocol's texts have always been cut.
    const size_t length = std::strlen(text);
    if (length > 0x7FFF) {
        luaL_error(L, "Request overflow: a text of %d bytes does not fit its 16-bit count",
                   static_cast<int>(length > 0x7FFFFFFF ? 0x7FFFFFFF : length));
    }
    const int n = static_cast<int>(length);
    if (!self->writeUtf8(text, n)) overflow(L, self, n + 2);
    return 0;
}

int lua_Request_writeRequest(lua_State* L) {
    Request* self = requestSelf(L);
    Request* other = toluafix_objectarg<Request>(L, 2, nullptr, "const Request");
    self->writeRequest(other);
    return 0;
}

int lua_Request_setPosition(lua_State* L) {
    Request* self = requestSelf(L);
    self->setPosition(positionArgument(L, "Request", Request::kCapacity));
    return 0;
}

int lua_Request_getPosition(lua_State* L) {
    tolua_pushnumber(L, requestSelf(L)->getPosition());
    return 1;
}

int lua_Response_readByte(lua_State* L) {
    tolua_pushnumber(L, responseSelf(L)->readByte());
    return 1;
}

int lua_Response_readShort(lua_State* L) {
    tolua_pushnumber(L, responseSelf(L)->readShort());
    return 1;
}

int lua_Response_readInt(lua_State* L) {
    tolua_pushnumber(L, responseSelf(L)->readInt());
    return 1;
}

int lua_Response_readDouble(lua_State* L) {
    tolua_pushnumber(L, responseSelf(L)->readDouble());
    return 1;
}

int lua_Response_readUtf8(lua_State* L) {
    tolua_pushstring(L, responseSelf(L)->readUtf8());
    return 1;
}

int lua_Response_setPosition(lua_State* L) {
    Response* self = responseSelf(L);
    self->setPosition(positionArgument(L, "Response", self->getLength()));
    return 0;
}

int lua_Response_getPosition(lua_State* L) {
    tolua_pushnumber(L, responseSelf(L)->getPosition());
    return 1;
}

// SocketConnection's functions are called on the class: index 1 is not used.
int lua_SocketConnection_create(lua_State* L) {
    const char* ip = gameScriptString(L, 2);
    const double port = std::trunc(gameScriptNumber(L, 3));
    if (!(port >= 1 && port <= 65535)) {
        luaL_error(L, "SocketConnection port %f outside 1..65535", port);
    }
    SocketConnection::getInstance()->connect(ip, static_cast<unsigned short>(port));
    ResponsePump::arm();
    return 0;
}

int lua_SocketConnection_dispose(lua_State*) {
    SocketConnection::getInstance()->dispose();
    return 0;
}

int lua_SocketConnection_send(lua_State* L) {
    Request* request = toluafix_objectarg<Request>(L, 2, nullptr, "const Request");
    SocketConnection::getInstance()->send(request);
    return 0;
}

int lua_SocketConnection_getAllResponse(lua_State* L) {
    // A script may keep the array and only poll its count from then on.
    ResponsePump::arm();
    toluafix_pushresult<CCArray>(L, SocketConnection::getInstance()->getAllResponse(), "CCArray");
    return 1;
}

int lua_SocketConnection_getSocketState(lua_State* L) {
    tolua_pushnumber(L, SocketConnection::getInstance()->getSocketState());
    return 1;
}

int lua_SocketConnection_getSendState(lua_State* L) {
    tolua_pushnumber(L, SocketConnection::getInstance()->getSendState());
    return 1;
}

int lua_SocketConnection_resetState(lua_State*) {
    SocketConnection::getInstance()->resetState();
    return 0;
}

int lua_SocketConnection_getHeartBeat(lua_State* L) {
    toluafix_pushresult<Request>(L, SocketConnection::getInstance()->getHeartBeat(), "Request");
    return 1;
}

int lua_SocketConnection_setHeartBeatInterval(lua_State* L) {
    const double interval = std::trunc(gameScriptNumber(L, 2));
    if (std::isnan(interval)) {
        luaL_error(L, "SocketConnection heart beat interval is not a number");
    }
    if (interval < 0) {
        luaL_error(L, "SocketConnection heart beat interval %f is negative", interval);
    }
    const double none = static_cast<double>(SocketConnection::kNoHeartBeat);
    SocketConnection::getInstance()->setHeartBeatInterval(
        static_cast<long>(interval < none ? interval : none));
    return 0;
}

int lua_SocketConnection_startHeartBeat(lua_State* L) {
    SocketConnection::getInstance()->startHeartBeat(gameScriptBool(L, 2));
    return 0;
}

int lua_SocketConnection_getIp(lua_State* L) {
    const char* host = gameScriptString(L, 2);
    tolua_pushstring(L, host != nullptr ? SocketConnection::getInstance()->getIp(host) : nullptr);
    return 1;
}

}  // namespace

int tolua_Game_collect_Request(lua_State* L) {
    toluafix_collect<Request>(L, tolua_tousertype(L, 1, nullptr));
    return 0;
}

int tolua_Game_collect_Response(lua_State* L) {
    toluafix_collect<Response>(L, tolua_tousertype(L, 1, nullptr));
    return 0;
}

void tolua_Game_Request_functions(lua_State* L) {
    toluafix_function(L, "create", lua_Request_create);
    toluafix_function(L, "writeByte", lua_Request_writeByte);
    toluafix_function(L, "writeShort", lua_Request_writeShort);
    toluafix_function(L, "writeInt", lua_Request_writeInt);
    toluafix_function(L, "writeDouble", lua_Request_writeDouble);
    toluafix_function(L, "writeUtf8", lua_Request_writeUtf8);
    toluafix_function(L, "writeRequest", lua_Request_writeRequest);
    toluafix_function(L, "setPosition", lua_Request_setPosition);
    toluafix_function(L, "getPosition", lua_Request_getPosition);
}

void tolua_Game_Response_functions(lua_State* L) {
    toluafix_function(L, "readByte", lua_Response_readByte);
    toluafix_function(L, "readShort", lua_Response_readShort);
    toluafix_function(L, "readInt", lua_Response_readInt);
    toluafix_function(L, "readDouble", lua_Response_readDouble);
    toluafix_function(L, "readUtf8", lua_Response_readUtf8);
    toluafix_function(L, "setPosition", lua_Response_setPosition);
    toluafix_function(L, "getPosition", lua_Response_getPosition);
}

void tolua_Game_SocketConnection_functions(lua_State* L) {
    toluafix_function(L, "create", lua_SocketConnection_create);
    toluafix_function(L, "dispose", lua_SocketConnection_dispose);
    toluafix_function(L, "send", lua_SocketConnection_send);
    toluafix_function(L, "getAllResponse", lua_SocketConnection_getAllResponse);
    toluafix_function(L, "getSocketState", lua_SocketConnection_getSocketState);
    toluafix_function(L, "getSendState", lua_SocketConnection_getSendState);
    toluafix_function(L, "resetState", lua_SocketConnection_resetState);
    toluafix_function(L, "getHeartBeat", lua_SocketConnection_getHeartBeat);
    toluafix_function(L, "setHeartBeatInterval", lua_SocketConnection_setHeartBeatInterval);
    toluafix_function(L, "startHeartBeat", lua_SocketConnection_startHeartBeat);
    toluafix_function(L, "getIp", lua_SocketConnection_getIp);
}
