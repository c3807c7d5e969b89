// CCArmatureSpriteFrameHelper.h: loads armature sprite sheets into the sprite
// frame cache and keeps one texture atlas per texture, so that every skin drawn
// from one texture batches into the same atlas. Main thread only.
#ifndef EXTENSIONS_ARMATURE_UTILS_CCARMATURESPRITEFRAMEHELPER_H
#define EXTENSIONS_ARMATURE_UTILS_CCARMATURESPRITEFRAMEHELPER_H

class CCDictionary;
class CCTexture2D;
class CCTextureAtlas;

class CCArmatureSpriteFrameHelper {
public:
    // Created on first use.
    static CCArmatureSpriteFrameHelper* sharedArmatureSpriteFrameHelper();
    // Destroys the instance (and so its atlases); nothing without one.
    static void purge();

    void addSpriteFrameFromFile(const char* plistPath, const char* imagePath);
    // The atlas of the texture (4 quads to start), made on first request.
    // Not retained for the caller; null for a null texture.
    CCTextureAtlas* getTextureAtlasWithTexture(CCTexture2D* texture);

    ~CCArmatureSpriteFrameHelper();

private:
    CCArmatureSpriteFrameHelper();

    // Atlases keyed by their texture's GL name.
    CCDictionary* textureAtlases;
    // The GL context the atlases were made in (ccGLContextSerial): a context
    // made since gives the same names to other textures, and has none of the
    // atlases' buffers.
    unsigned int m_atlasContext = 0;
};

#endif
