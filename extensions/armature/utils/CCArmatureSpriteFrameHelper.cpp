// CCArmatureSpriteFrameHelper.cpp: sprite sheets and per-texture atlases.
#include "armature/utils/CCArmatureSpriteFrameHelper.h"

#include "base/CCDictionary.h"
#include "platform/CCGL.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

namespace {
// Made on first use and deleted, not released, by purge(): the helper is not reference counted.
CCArmatureSpriteFrameHelper* s_sharedHelper = nullptr;
const unsigned int kInitialAtlasCapacity = 4;
}  // namespace

CCArmatureSpriteFrameHelper* CCArmatureSpriteFrameHelper::sharedArmatureSpriteFrameHelper() {
    if (s_sharedHelper == nullptr) {
        s_sharedHelper = new CCArmatureSpriteFrameHelper();
    }
    return s_sharedHelper;
}

void CCArmatureSpriteFrameHelper::purge() {
    delete s_sharedHelper;
    s_sharedHelper = nullptr;
}

// The dictionary's first reference belongs to the helper and is given up in the destructor.
CCArmatureSpriteFrameHelper::CCArmatureSpriteFrameHelper() : textureAtlases(new CCDictionary()) {}

CCArmatureSpriteFrameHelper::~CCArmatureSpriteFrameHelper() {
    textureAtlases->release();
}

void CCArmatureSpriteFrameHelper::addSpriteFrameFromFile(const char* plistPath, const char* imagePath) {
    if (plistPath == nullptr || imagePath == nullptr) return;
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(plistPath, imagePath);
}

// Looks the atlas up by the texture's GL name and makes it if there is none, after dropping all
// atlases when the GL context has changed since the last call.
CCTextureAtlas* CCArmatureSpriteFrameHelper::getTextureAtlasWithTexture(CCTexture2D* texture) {
    if (texture == nullptr) return nullptr;
    // The atlases of a view that closed are of no use in this one.
    if (m_atlasContext != ccGLContextSerial()) {
        m_atlasContext = ccGLContextSerial();
        textureAtlases->removeAllObjects();
    }
    const int key = static_cast<int>(texture->getName());
    CCTextureAtlas* atlas = static_cast<CCTextureAtlas*>(textureAtlases->objectForKey(key));
    if (atlas == nullptr) {
        atlas = CCTextureAtlas::createWithTexture(texture, kInitialAtlasCapacity);
        // The dictionary's reference keeps the atlas alive between calls. A failed creation is not
        // stored, so the next request tries again.
        if (atlas != nullptr) textureAtlases->setObject(atlas, key);
    }
    return atlas;
}
