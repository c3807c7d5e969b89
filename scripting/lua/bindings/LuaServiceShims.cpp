// LuaServiceShims.cpp: guarded calls of the settings store, images, textures and
// quad atlases.
#include "LuaServiceShims.h"

#include <cstring>
#include <string>

#include "LuaBindingSupport.h"
#include "platform/CCImage.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

bool lua_CCImage_initWithImageData(lua_State* L, CCImage* self, void* ignored, int length, int format,
                                   int width, int height, int bitsPerComponent) {
    (void)ignored;
    if (lua_type(L, 2) != LUA_TSTRING) return false;
    size_t size = 0;
    const char* bytes = lua_tolstring(L, 2, &size);
    if (length <= 0) return false;
    if (static_cast<size_t>(length) > size) length = static_cast<int>(size);
    // The decoder keeps no pointer into the string; a copy keeps it off Lua's
    // memory all the same (raw data is adopted as it is).
    std::string copy(bytes, static_cast<size_t>(length));
    return self->initWithImageData(copy.data(), length, static_cast<CCImage::EImageFormat>(format), width,
                                   height, bitsPerComponent);
}

const char* lua_CCImage_getData(CCImage* self) {
    const unsigned char* data = self->getData();
    if (data == nullptr) return nullptr;
    static thread_local std::string text;
    // getDataLen counts pixels; the buffer holds 4 bytes for each.
    const int pixels = self->getDataLen();
    const size_t bound = pixels > 0 ? static_cast<size_t>(pixels) * 4 : 0;
    text.assign(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), bound));
    return text.c_str();
}

void lua_CCTexture2D_releaseData(CCTexture2D* self, void* data) {
    (void)self;
    (void)data;
}

void lua_CCTextureAtlas_setQuads(CCTextureAtlas* self, ccV3F_C4B_T2F_Quad* quad) {
    if (quad == nullptr || self->getCapacity() == 0) return;
    self->updateQuad(quad, 0);
}

ccV3F_C4B_T2F_Quad lua_CCTextureAtlas_getQuads(CCTextureAtlas* self) {
    ccV3F_C4B_T2F_Quad copy{};
    ccV3F_C4B_T2F_Quad* quads = self->getCapacity() > 0 ? self->getQuads() : nullptr;
    if (quads != nullptr) copy = quads[0];
    return copy;
}

void lua_CCTextureCache_reloadAllTextures() { CCTextureCache::sharedTextureCache()->reloadAllTextures(); }

void lua_CCTextureCache_pushUIImageTexture(lua_State* L, CCTexture2D* texture, const char* key) {
    if (key == nullptr || *key == '\0') {
        toluafix_pushowned(L, texture, "CCTexture2D");
    } else {
        toluafix_pushresult(L, texture, "CCTexture2D");
    }
}
