// LuaServiceShims.h: engine calls of the settings store, images, textures and
// quad atlases whose script form is guarded. A script cannot hand the engine
// memory to free or keep, or read past a buffer.
#ifndef SCRIPTING_LUA_BINDINGS_LUASERVICESHIMS_H
#define SCRIPTING_LUA_BINDINGS_LUASERVICESHIMS_H

#include <lua.hpp>

#include "textures/ccVertexTypes.h"

class CCImage;
class CCTexture2D;
class CCTextureAtlas;

// The data comes as a Lua string at argument 2, its length clamped to the
// string's; anything else (a pointer from elsewhere, nil) is refused (false).
bool lua_CCImage_initWithImageData(lua_State* L, CCImage* self, void* ignored, int length, int format,
                                   int width, int height, int bitsPerComponent);
// The pixel bytes up to the first zero byte, never past the buffer; null when
// the image has no data.
const char* lua_CCImage_getData(CCImage* self);

// A script's pointer is never freed by the engine: nothing happens.
void lua_CCTexture2D_releaseData(CCTexture2D* self, void* data);

// The atlas frees its quad array itself: a script's quad is copied into the
// first quad instead of becoming the array (nothing happens without capacity).
void lua_CCTextureAtlas_setQuads(CCTextureAtlas* self, ccV3F_C4B_T2F_Quad* quad);
// A copy of the first quad (all zero without one): a view into the array would
// dangle once the atlas resizes it.
ccV3F_C4B_T2F_Quad lua_CCTextureAtlas_getQuads(CCTextureAtlas* self);

// Textures are kept in memory here: nothing to reload.
void lua_CCTextureCache_reloadAllTextures();

// Pushes what addUIImage gave. Without a key (null or "") the texture is not
// cached and its caller owns the reference it was made with: the script gets it
// as its own, to give back with release. Under a key it belongs to the cache.
void lua_CCTextureCache_pushUIImageTexture(lua_State* L, CCTexture2D* texture, const char* key);

#endif
