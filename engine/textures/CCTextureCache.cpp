// CCTextureCache.cpp: loading textures by file name, sharing them and dropping the
// unused ones.
#include "textures/CCTextureCache.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "base/CCArray.h"
#include "base/CCDictionary.h"
#include "base/CCString.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "support/ccFileSystem.h"
#include "support/ccReportedNames.h"
#include "textures/CCTexture2D.h"

namespace {

CCTextureCache* s_sharedTextureCache = nullptr;

// Names whose failure was already reported: a scene that asks for a missing
// image every frame says so once.
ccReportedNames& reportedNames() {
    static ccReportedNames names;
    return names;
}

// One line per name, naming the file as the caller gave it. The file
// utilities' popup-notify flag silences it for callers to whom a missing file
// is no error (a particle file that may embed its image clears it).
void reportFailure(const char* name, const char* error) {
    if (!CCFileUtils::sharedFileUtils()->isPopupNotify()) return;
    if (!reportedNames().firstTime(name)) return;
    CCLogCall("CCTextureCache: cannot load %s (%s)", ccTextForLog(name).c_str(), error != nullptr ? error : "damaged");
}

// The cache's key for a name: its tidied full path, the same for every
// spelling of the file's name.
std::string fullPathOf(const char* name) {
    return ccTidyPath(CCFileUtils::sharedFileUtils()->fullPathForFilename(name));
}

using FileInit = bool (CCTexture2D::*)(const char*, const char**);

// A texture the texture itself reads from a file (compressed formats), cached
// under `key`; failures are reported under `name`.
CCTexture2D* addTextureFile(CCDictionary* textures, const char* key, const char* name,
                            FileInit init) {
    if (key == nullptr || *key == '\0') return nullptr;
    CCTexture2D* texture = static_cast<CCTexture2D*>(textures->objectForKey(std::string(key)));
    if (texture != nullptr) return texture;
    const std::string fullPath = fullPathOf(key);
    texture = new CCTexture2D();
    const char* error = nullptr;
    if ((texture->*init)(fullPath.c_str(), &error)) {
        textures->setObject(texture, std::string(key));
        texture->autorelease();
        return texture;
    }
    texture->release();
    reportFailure(name, error);
    return nullptr;
}

}  // namespace

CCTextureCache::CCTextureCache() : m_pTextures(new CCDictionary()) {}

CCTextureCache::~CCTextureCache() { CC_SAFE_RELEASE(m_pTextures); }

CCTextureCache* CCTextureCache::sharedTextureCache() {
    if (s_sharedTextureCache == nullptr) s_sharedTextureCache = new CCTextureCache();
    return s_sharedTextureCache;
}

void CCTextureCache::purgeSharedTextureCache() {
    CC_SAFE_RELEASE_NULL(s_sharedTextureCache);
    reportedNames().clear();
}

CCTexture2D* CCTextureCache::addImage(const char* path) {
    if (path == nullptr || *path == '\0') return nullptr;
    const std::string key = fullPathOf(path);
    if (key.empty()) return nullptr;
    CCTexture2D* texture = static_cast<CCTexture2D*>(m_pTextures->objectForKey(key));
    if (texture != nullptr) return texture;

    // The kind comes from the file's own name: a folder called "maps.pvr.d"
    // or "skins.webp" says nothing about the images in it.
    const std::size_t slash = key.find_last_of('/');
    std::string lower = slash == std::string::npos ? key : key.substr(slash + 1);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find(".pvr") != std::string::npos) {
        return addTextureFile(m_pTextures, key.c_str(), path, &CCTexture2D::initWithPVRFile);
    }
    if (lower.find(".pkm") != std::string::npos) {
        return addTextureFile(m_pTextures, key.c_str(), path, &CCTexture2D::initWithETCFile);
    }

    CCImage::EImageFormat format = CCImage::kFmtUnKnown;
    if (lower.find(".png") != std::string::npos) format = CCImage::kFmtPng;
    else if (lower.find(".jpg") != std::string::npos) format = CCImage::kFmtJpg;
    else if (lower.find(".jpeg") != std::string::npos) format = CCImage::kFmtJpg;
    else if (lower.find(".tif") != std::string::npos) format = CCImage::kFmtTiff;
    else if (lower.find(".tiff") != std::string::npos) format = CCImage::kFmtTiff;
    else if (lower.find(".webp") != std::string::npos) format = CCImage::kFmtWebp;

    CCImage* image = new CCImage();
    if (image->initWithImageFile(key.c_str(), format)) {
        texture = new CCTexture2D();
        if (texture->initWithImage(image)) {
            m_pTextures->setObject(texture, key);
            texture->release();
        } else {
            texture->release();
            texture = nullptr;
            reportFailure(path, "too large");
        }
    } else {
        reportFailure(path, image->getLoadError());
    }
    image->release();
    return texture;
}

// Under the full path, like addImage: the key textureForKey and the removals look up.
CCTexture2D* CCTextureCache::addPVRImage(const char* path) {
    if (path == nullptr || *path == '\0') return nullptr;
    return addTextureFile(m_pTextures, fullPathOf(path).c_str(), path, &CCTexture2D::initWithPVRFile);
}

CCTexture2D* CCTextureCache::addPKMImage(const char* path) {
    if (path == nullptr || *path == '\0') return nullptr;
    return addTextureFile(m_pTextures, fullPathOf(path).c_str(), path, &CCTexture2D::initWithETCFile);
}

CCTexture2D* CCTextureCache::addUIImage(CCImage* image, const char* key) {
    // An empty key would make every keyless image share one entry (the first
    // one wins), so it counts as no key.
    const bool keyed = key != nullptr && *key != '\0';
    std::string fullPath;
    if (keyed) {
        fullPath = fullPathOf(key);
        CCTexture2D* cached = static_cast<CCTexture2D*>(m_pTextures->objectForKey(fullPath));
        if (cached != nullptr) return cached;
    }
    if (image == nullptr) return nullptr;
    CCTexture2D* texture = new CCTexture2D();
    if (!texture->initWithImage(image)) {
        texture->release();
        return nullptr;
    }
    if (keyed) {
        m_pTextures->setObject(texture, fullPath);
        texture->autorelease();
    }
    return texture;
}

CCTexture2D* CCTextureCache::textureForKey(const char* key) {
    if (key == nullptr || *key == '\0') return nullptr;
    return static_cast<CCTexture2D*>(m_pTextures->objectForKey(fullPathOf(key)));
}

void CCTextureCache::removeAllTextures() { m_pTextures->removeAllObjects(); }

void CCTextureCache::removeUnusedTextures() {
    if (m_pTextures->count() == 0) return;
    std::vector<std::string> unused;
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(m_pTextures, element) {
        if (element->getObject()->retainCount() == 1) unused.push_back(element->getStrKey());
    }
    for (const std::string& key : unused) m_pTextures->removeObjectForKey(key);
}

void CCTextureCache::removeTexture(CCTexture2D* texture) {
    if (texture == nullptr) return;
    CCArray* keys = m_pTextures->allKeysForObject(texture);
    if (keys == nullptr) return;
    // Removing may destroy the texture; the keys were collected first.
    std::vector<std::string> names;
    CCObject* key = nullptr;
    CCARRAY_FOREACH(keys, key) {
        names.push_back(static_cast<CCString*>(key)->getCString());
    }
    for (const std::string& name : names) m_pTextures->removeObjectForKey(name);
}

void CCTextureCache::removeTextureForKey(const char* textureKeyName) {
    if (textureKeyName == nullptr) return;
    m_pTextures->removeObjectForKey(fullPathOf(textureKeyName));
}

void CCTextureCache::dumpCachedTextureInfo() {
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(m_pTextures, element) {
        CCTexture2D* texture = static_cast<CCTexture2D*>(element->getObject());
        (void)texture->bitsPerPixelForFormat();
        (void)texture->getPixelsWide();
    }
}

unsigned int CCTextureCache::count() { return m_pTextures->count(); }
