// LuaContainerShims.cpp: see the header.
#include "LuaContainerShims.h"

#include <algorithm>
#include <string>

#include "base/CCString.h"

CCString* lua_CCString_create(const char* str) {
    return CCString::create(std::string(str != nullptr ? str : ""));
}

CCString* lua_CCString_createWithData(lua_State* L, const char* data, unsigned int len) {
    if (data == nullptr) return nullptr;
    const size_t available = lua_isstring(L, 2) ? lua_objlen(L, 2) : 0;
    // Asking for 10 bytes of a 4-byte string passes on 4, so the engine never reads past the Lua
    // string; an argument 2 that is no string counts as 0 bytes.
    const size_t n = std::min<size_t>(len, available);
    return CCString::createWithData(reinterpret_cast<const unsigned char*>(data), static_cast<unsigned long>(n));
}
