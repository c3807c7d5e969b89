// CCSpriteFrameCache.cpp: the sprite-frame store and the sprite-sheet reader.
#include "sprite_nodes/CCSpriteFrameCache.h"

#include <cmath>

#include "base/CCArray.h"
#include "base/CCDictionary.h"
#include "base/CCNS.h"
#include "base/CCString.h"
#include "base/ccMacros.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/SpriteSupport.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

namespace {

CCSpriteFrameCache* s_pSharedSpriteFrameCache = nullptr;

bool isBlank(const char* name) { return name == nullptr || *name == '\0'; }


// "<dir>/hero.plist" -> "<dir>/hero.png". Only the last path component loses its
// extension: "sheets.v2/hero" gives "sheets.v2/hero.png", not "sheets.png".
std::string defaultTexturePath(const std::string& plist) {
    const size_t slash = plist.find_last_of('/');
    const size_t dot = plist.find_last_of('.');
    std::string base = plist;
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        base = plist.substr(0, dot);
    }
    return base + ".png";
}

bool finite(float v) { return std::isfinite(v); }

// A frame whose numbers cannot describe a piece of the texture: not finite,
// negative sizes, or a rectangle (turned when rotated) reaching outside the
// texture. Such a sprite would draw garbage or poison the quad arithmetic.
const char* frameProblem(CCTexture2D* texture, const CCRect& rect, bool rotated,
                         const CCPoint& offset, const CCSize& originalSize) {
    if (!finite(rect.origin.x) || !finite(rect.origin.y) || !finite(rect.size.width) ||
        !finite(rect.size.height) || !finite(offset.x) || !finite(offset.y) ||
        !finite(originalSize.width) || !finite(originalSize.height)) {
        return "a value that is not a finite number";
    }
    if (rect.size.width < 0 || rect.size.height < 0 || originalSize.width < 0 ||
        originalSize.height < 0) {
        return "a negative size";
    }
    const float w = rotated ? rect.size.height : rect.size.width;
    const float h = rotated ? rect.size.width : rect.size.height;
    const CCSize& textureSize = texture->getContentSizeInPixels();
    if (rect.origin.x < 0 || rect.origin.y < 0 || rect.origin.x + w > textureSize.width ||
        rect.origin.y + h > textureSize.height) {
        return "a rectangle outside the texture";
    }
    return nullptr;
}

}  // namespace

CCSpriteFrameCache::CCSpriteFrameCache()
    : m_pSpriteFrames(nullptr), m_pSpriteFramesAliases(nullptr), m_pLoadedFileNames(nullptr) {}

CCSpriteFrameCache::~CCSpriteFrameCache() {
    CC_SAFE_RELEASE(m_pSpriteFrames);
    CC_SAFE_RELEASE(m_pSpriteFramesAliases);
    delete m_pLoadedFileNames;
}

CCSpriteFrameCache* CCSpriteFrameCache::sharedSpriteFrameCache() {
    if (s_pSharedSpriteFrameCache == nullptr) {
        s_pSharedSpriteFrameCache = new CCSpriteFrameCache();
        s_pSharedSpriteFrameCache->init();
    }
    return s_pSharedSpriteFrameCache;
}

void CCSpriteFrameCache::purgeSharedSpriteFrameCache() {
    CC_SAFE_RELEASE_NULL(s_pSharedSpriteFrameCache);
}

bool CCSpriteFrameCache::init() {
    CC_SAFE_RELEASE(m_pSpriteFrames);
    CC_SAFE_RELEASE(m_pSpriteFramesAliases);
    m_pSpriteFrames = new CCDictionary();
    m_pSpriteFramesAliases = new CCDictionary();
    delete m_pLoadedFileNames;
    m_pLoadedFileNames = new std::set<std::string>();
    return true;
}

bool CCSpriteFrameCache::loadSheet(CCDictionary* dictionary, CCTexture2D* texture,
                                   const char* source) {
    if (dictionary == nullptr || texture == nullptr) {
        CCLog("CCSpriteFrameCache: %s: no sheet or no texture", source);
        return false;
    }
    CCObject* metadataObject = dictionary->objectForKey("metadata");
    CCDictionary* metadata = stringKeyedDictionary(metadataObject);
    if (metadataObject != nullptr && metadata == nullptr) {
        CCLog("CCSpriteFrameCache: %s: \"metadata\" is not a dictionary", source);
        return false;
    }
    CCDictionary* frames = stringKeyedDictionary(dictionary->objectForKey("frames"));
    if (frames == nullptr) {
        CCLog("CCSpriteFrameCache: %s: no \"frames\" dictionary", source);
        return false;
    }
    const int format = metadata != nullptr ? metadata->valueForKey("format")->intValue() : 0;
    if (format < 0 || format > 3) {
        CCLog("CCSpriteFrameCache: %s: unknown sheet format %d", source, format);
        return false;
    }

    CCDictElement* element = nullptr;
    CCDICT_FOREACH(frames, element) {
        const char* frameName = element->getStrKey();
        CCDictionary* frameDict = stringKeyedDictionary(element->getObject());
        if (frameDict == nullptr) {
            CCLog("CCSpriteFrameCache: %s: frame \"%s\" is not a dictionary", source, frameName);
            continue;
        }
        if (m_pSpriteFrames->objectForKey(frameName) != nullptr) continue;

        CCRect rect;
        bool rotated = false;
        CCPoint offset;
        CCSize originalSize;
        if (format == 0) {
            rect = CCRect(frameDict->valueForKey("x")->floatValue(),
                          frameDict->valueForKey("y")->floatValue(),
                          frameDict->valueForKey("width")->floatValue(),
                          frameDict->valueForKey("height")->floatValue());
            offset = CCPoint(frameDict->valueForKey("offsetX")->floatValue(),
                             frameDict->valueForKey("offsetY")->floatValue());
            // Through float: the absolute value of INT_MIN does not fit an int.
            originalSize = CCSize(
                std::fabs(static_cast<float>(frameDict->valueForKey("originalWidth")->intValue())),
                std::fabs(static_cast<float>(frameDict->valueForKey("originalHeight")->intValue())));
        } else if (format == 1 || format == 2) {
            rect = CCRectFromString(frameDict->valueForKey("frame")->getCString());
            rotated = format == 2 && frameDict->valueForKey("rotated")->boolValue();
            offset = CCPointFromString(frameDict->valueForKey("offset")->getCString());
            originalSize = CCSizeFromString(frameDict->valueForKey("sourceSize")->getCString());
        } else {
            const CCSize spriteSize =
                CCSizeFromString(frameDict->valueForKey("spriteSize")->getCString());
            offset = CCPointFromString(frameDict->valueForKey("spriteOffset")->getCString());
            originalSize =
                CCSizeFromString(frameDict->valueForKey("spriteSourceSize")->getCString());
            const CCRect textureRect =
                CCRectFromString(frameDict->valueForKey("textureRect")->getCString());
            rotated = frameDict->valueForKey("textureRotated")->boolValue();
            rect = CCRect(textureRect.origin.x, textureRect.origin.y, spriteSize.width,
                          spriteSize.height);
        }

        if (const char* problem = frameProblem(texture, rect, rotated, offset, originalSize)) {
            CCLog("CCSpriteFrameCache: %s: frame \"%s\" skipped: %s", source, frameName, problem);
            continue;
        }

        if (format == 3) {
            CCObject* aliasesObject = frameDict->objectForKey("aliases");
            CCArray* aliases = dynamic_cast<CCArray*>(aliasesObject);
            if (aliasesObject != nullptr && aliases == nullptr) {
                CCLog("CCSpriteFrameCache: %s: aliases of \"%s\" are not an array", source,
                      frameName);
            }
            if (aliases != nullptr && aliases->count() > 0) {
                CCString* target = CCString::create(frameName);
                for (unsigned int i = 0; i < aliases->count(); ++i) {
                    CCString* alias = dynamic_cast<CCString*>(aliases->objectAtIndex(i));
                    if (alias == nullptr || alias->length() == 0) {
                        CCLog("CCSpriteFrameCache: %s: an alias of \"%s\" is not a name", source,
                              frameName);
                        continue;
                    }
                    m_pSpriteFramesAliases->setObject(target, alias->getCString());
                }
            }
        }

        CCSpriteFrame* frame = new CCSpriteFrame();
        frame->initWithTexture(texture, rect, rotated, offset, originalSize);
        m_pSpriteFrames->setObject(frame, frameName);
        frame->release();
    }
    return true;
}

void CCSpriteFrameCache::addSpriteFramesWithDictionary(CCDictionary* pobDictionary,
                                                       CCTexture2D* pobTexture) {
    loadSheet(pobDictionary, pobTexture, "sprite sheet dictionary");
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const char* pszPlist, CCTexture2D* pobTexture) {
    if (isBlank(pszPlist)) {
        CCLog("CCSpriteFrameCache: no sprite sheet name");
        return;
    }
    if (pobTexture == nullptr) {
        CCLog("CCSpriteFrameCache: %s: no texture", pszPlist);
        return;
    }
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(pszPlist);
    CCDictionary* dict = CCDictionary::createWithContentsOfFileThreadSafe(fullPath.c_str());
    if (dict == nullptr) {
        CCLog("CCSpriteFrameCache: cannot read sprite sheet %s", pszPlist);
        return;
    }
    loadSheet(dict, pobTexture, pszPlist);
    dict->release();
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const char* plist, const char* textureFileName) {
    if (isBlank(textureFileName)) {
        CCLog("CCSpriteFrameCache: %s: no texture name", plist != nullptr ? plist : "(null)");
        return;
    }
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(textureFileName);
    if (texture == nullptr) {
        CCLog("CCSpriteFrameCache: cannot load texture %s", textureFileName);
        return;
    }
    addSpriteFramesWithFile(plist, texture);
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const char* pszPlist) {
    if (isBlank(pszPlist)) {
        CCLog("CCSpriteFrameCache: no sprite sheet name");
        return;
    }
    if (m_pLoadedFileNames->count(pszPlist) != 0) return;

    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string fullPath = files->fullPathForFilename(pszPlist);
    CCDictionary* dict = CCDictionary::createWithContentsOfFileThreadSafe(fullPath.c_str());
    if (dict == nullptr) {
        CCLog("CCSpriteFrameCache: cannot read sprite sheet %s", pszPlist);
        return;
    }

    std::string texturePath;
    if (CCDictionary* metadata = dynamic_cast<CCDictionary*>(dict->objectForKey("metadata"))) {
        texturePath = metadata->valueForKey("textureFileName")->getCString();
    }
    if (!texturePath.empty()) {
        texturePath = files->fullPathFromRelativeFile(texturePath.c_str(), pszPlist);
    } else {
        texturePath = defaultTexturePath(pszPlist);
    }

    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(texturePath.c_str());
    if (texture == nullptr) {
        CCLog("CCSpriteFrameCache: cannot load texture %s of sprite sheet %s", texturePath.c_str(),
              pszPlist);
    } else if (loadSheet(dict, texture, pszPlist)) {
        m_pLoadedFileNames->insert(pszPlist);
    }
    dict->release();
}

void CCSpriteFrameCache::addSpriteFrame(CCSpriteFrame* pobFrame, const char* pszFrameName) {
    if (pobFrame == nullptr || pszFrameName == nullptr) {
        CCLog("CCSpriteFrameCache: addSpriteFrame needs a frame and a name");
        return;
    }
    m_pSpriteFrames->setObject(pobFrame, pszFrameName);
}

CCSpriteFrame* CCSpriteFrameCache::spriteFrameByName(const char* pszName) {
    if (pszName == nullptr) return nullptr;
    CCSpriteFrame* frame = static_cast<CCSpriteFrame*>(m_pSpriteFrames->objectForKey(pszName));
    if (frame != nullptr) return frame;
    CCString* target = dynamic_cast<CCString*>(m_pSpriteFramesAliases->objectForKey(pszName));
    if (target == nullptr) return nullptr;
    return static_cast<CCSpriteFrame*>(m_pSpriteFrames->objectForKey(target->getCString()));
}

void CCSpriteFrameCache::removeSpriteFrames() {
    m_pSpriteFrames->removeAllObjects();
    m_pSpriteFramesAliases->removeAllObjects();
    m_pLoadedFileNames->clear();
}

void CCSpriteFrameCache::removeUnusedSpriteFrames() {
    CCArray* unused = CCArray::create();
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(m_pSpriteFrames, element) {
        if (element->getObject()->retainCount() == 1) {
            unused->addObject(CCString::create(element->getStrKey()));
        }
    }
    if (unused->count() == 0) return;
    m_pSpriteFrames->removeObjectsForKeys(unused);
    // Which sheet a removed frame came from is not known: every sheet may load again.
    m_pLoadedFileNames->clear();
}

void CCSpriteFrameCache::removeSpriteFrameByName(const char* pszName) {
    if (pszName == nullptr) return;
    if (CCString* target = dynamic_cast<CCString*>(m_pSpriteFramesAliases->objectForKey(pszName))) {
        // The target name is copied first: removing the alias may free the string.
        const std::string frameName = target->getCString();
        m_pSpriteFrames->removeObjectForKey(frameName);
        m_pSpriteFramesAliases->removeObjectForKey(pszName);
    } else {
        m_pSpriteFrames->removeObjectForKey(pszName);
    }
    m_pLoadedFileNames->clear();
}

void CCSpriteFrameCache::removeSpriteFramesFromFile(const char* plist) {
    if (isBlank(plist)) return;
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(plist);
    CCDictionary* dict = CCDictionary::createWithContentsOfFileThreadSafe(fullPath.c_str());
    if (dict == nullptr) {
        CCLog("CCSpriteFrameCache: cannot read sprite sheet %s", plist);
    } else {
        removeSpriteFramesFromDictionary(dict);
        dict->release();
    }
    m_pLoadedFileNames->erase(plist);
}

void CCSpriteFrameCache::removeSpriteFramesFromDictionary(CCDictionary* dictionary) {
    if (dictionary == nullptr) return;
    CCDictionary* frames = stringKeyedDictionary(dictionary->objectForKey("frames"));
    if (frames == nullptr) return;
    CCArray* keys = CCArray::create();
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(frames, element) {
        if (m_pSpriteFrames->objectForKey(element->getStrKey()) != nullptr) {
            keys->addObject(CCString::create(element->getStrKey()));
        }
    }
    m_pSpriteFrames->removeObjectsForKeys(keys);
}

void CCSpriteFrameCache::removeSpriteFramesFromTexture(CCTexture2D* texture) {
    CCArray* keys = CCArray::create();
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(m_pSpriteFrames, element) {
        CCSpriteFrame* frame = static_cast<CCSpriteFrame*>(element->getObject());
        if (frame->getTexture() == texture) {
            keys->addObject(CCString::create(element->getStrKey()));
        }
    }
    m_pSpriteFrames->removeObjectsForKeys(keys);
}
