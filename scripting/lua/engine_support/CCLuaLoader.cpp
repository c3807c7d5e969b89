// CCLuaLoader.cpp: the module loader behind `require`.
#include "CCLuaLoader.h"

#include <cstdlib>
#include <string>

#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"

namespace {

// require's "not found" message gets one line per place the file utilities
// looked in, in their order, each starting a new line as the library's own do.
void pushSearchedPlaces(lua_State* L, CCFileUtils* fileUtils, const std::string& filename) {
    const std::string name = fileUtils->getNewFilename(filename.c_str());
    const size_t slash = name.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    luaL_Buffer places;
    luaL_buffinit(L, &places);
    for (const std::string& searchPath : fileUtils->getSearchPaths()) {
        // A relative search path is taken from the resource root, as the lookup does.
        const std::string folder =
            fileUtils->isAbsolutePath(searchPath) ? searchPath : CCFileUtils::getResourceRoot() + searchPath;
        for (const std::string& resolution : fileUtils->getSearchResolutionsOrder()) {
            const std::string place = "\n\tno file '" + folder + directory + resolution + file + "'";
            luaL_addlstring(&places, place.data(), place.size());
        }
    }
    luaL_pushresult(&places);
}

// True when path names folder or a file below it (both spelt alike).
bool isWithin(const std::string& path, const std::string& folder) {
    if (folder.empty()) return false;
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    return path.compare(0, prefix.size(), prefix) == 0 || path + "/" == prefix;
}

// path with its links, "." and ".." resolved; "" when it does not resolve.
std::string resolved(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return std::string();
    std::string out(real);
    std::free(real);
    return out;
}

}  // namespace

bool engine_lua_in_writable_directory(const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    const std::string writable = CCFileUtils::sharedFileUtils()->getWritablePath();
    if (writable.empty()) return false;
    if (isWithin(path, writable)) return true;
    const std::string real = resolved(path);
    return !real.empty() && isWithin(real, resolved(writable));
}

void engine_lua_push_precompiled_refusal(lua_State* L, const char* name) {
    lua_pushfstring(L, "%s: precompiled chunks are not loaded from the writable directory", name);
}

int engine_lua_loadbuffer(lua_State* L, const char* data, size_t size, const char* chunkName,
                          const char* fullPath) {
    if (size > 0 && data[0] == '\033' && engine_lua_in_writable_directory(fullPath)) {
        engine_lua_push_precompiled_refusal(L, chunkName);
        return LUA_ERRSYNTAX;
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
        // "@" makes Lua treat the name as a file: messages and tracebacks show the
        // resource path instead of a shortened string chunk.
        const std::string chunkName = "@" + filename;
        const int rc = engine_lua_loadbuffer(L, reinterpret_cast<const char*>(data), size,
                                             chunkName.c_str(), fullPath.c_str());
        delete[] data;
        if (rc != 0) {
            luaL_error(L, "error loading module %s from file %s :\n\t%s", lua_tostring(L, 1),
                       filename.c_str(), lua_tostring(L, -1));
        }
    } else {
        CCLog("can not get file data of %s", ccTextForLog(filename).c_str());
        pushSearchedPlaces(L, fileUtils, filename);
    }
    return 1;
}
