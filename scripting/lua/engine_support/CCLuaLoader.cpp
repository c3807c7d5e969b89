// CCLuaLoader.cpp: the module loader behind `require`.
#include "CCLuaLoader.h"

#include <string>

#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"

int engine_lua_loadbuffer(lua_State* L, const char* data, size_t size, const char* chunkName,
                          const char* fullPath) {
    if (size > 0 && data[0] == '\033' && fullPath != nullptr) {
        const std::string writable = CCFileUtils::sharedFileUtils()->getWritablePath();
        if (!writable.empty() && std::string(fullPath).compare(0, writable.size(), writable) == 0) {
            lua_pushfstring(L, "%s: precompiled chunks are not loaded from the writable directory",
                            chunkName);
            return LUA_ERRSYNTAX;
        }
    }
    return luaL_loadbuffer(L, data, size, chunkName);
}

int engine_lua_loader(lua_State* L) {
    const char* moduleName = luaL_checkstring(L, 1);
    std::string filename(moduleName);

    // Cut at the last ".lua" wherever it is, then turn the dots into folders.
    const size_t suffix = filename.rfind(".lua");
    if (suffix != std::string::npos) filename.erase(suffix);
    for (char& c : filename) {
        if (c == '.') c = '/';
    }
    filename += ".lua";

    CCFileUtils* fileUtils = CCFileUtils::sharedFileUtils();
    unsigned long size = 0;
    unsigned char* data = fileUtils->getFileData(filename.c_str(), "rb", &size);
    if (data != nullptr) {
        const std::string fullPath = fileUtils->fullPathForFilename(filename.c_str());
        const int rc = engine_lua_loadbuffer(L, reinterpret_cast<const char*>(data), size,
                                             filename.c_str(), fullPath.c_str());
        delete[] data;
        if (rc != 0) {
            luaL_error(L, "error loading module %s from file %s :\n\t%s", lua_tostring(L, 1),
                       filename.c_str(), lua_tostring(L, -1));
        }
    } else {
        CCLog("can not get file data of %s", filename.c_str());
    }
    return 1;
}
