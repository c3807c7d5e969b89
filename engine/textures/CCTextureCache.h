// CCTextureCache.h: the singleton that turns image files into shared textures,
// keyed by the file's full path.
#ifndef ENGINE_TEXTURES_CCTEXTURECACHE_H
#define ENGINE_TEXTURES_CCTEXTURECACHE_H

#include "base/CCObject.h"

class CCDictionary;
class CCImage;
class CCTexture2D;

class CCTextureCache : public CCObject {
public:
    CCTextureCache();
    ~CCTextureCache() override;

    static CCTextureCache* sharedTextureCache();
    static void purgeSharedTextureCache();

    // The cached texture for the file, else a newly loaded and cached one; null
    // when the file cannot be loaded. The cache owns it: retain it to keep it.
    // Each loader below logs a failure once per name, with the name as given and
    // the reason, unless the file utilities' popup-notify flag is cleared.
    CCTexture2D* addImage(const char* fileimage);
    // Cached under the given path itself, not its full path.
    CCTexture2D* addPVRImage(const char* path);
    // ETC1 files are refused on this platform: always null.
    CCTexture2D* addPKMImage(const char* path);
    // With a key: cached (a texture already cached under it wins) and autoreleased.
    // Without one (null or empty): not cached, and the caller owns the returned
    // reference. Null when the image cannot become a texture.
    CCTexture2D* addUIImage(CCImage* image, const char* key);

    // Null for a key never loaded; loads nothing.
    CCTexture2D* textureForKey(const char* key);

    void removeAllTextures();
    // Drops every texture that only the cache holds.
    void removeUnusedTextures();
    void removeTexture(CCTexture2D* texture);
    void removeTextureForKey(const char* textureKeyName);

    void reloadAllTextures() {}
    void dumpCachedTextureInfo();

    // Textures cached now.
    unsigned int count();

private:
    CCDictionary* m_pTextures;
};

#endif  // ENGINE_TEXTURES_CCTEXTURECACHE_H
