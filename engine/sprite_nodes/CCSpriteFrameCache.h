// CCSpriteFrameCache.h: the process-wide store of named sprite frames and the
// loader of sprite-sheet property lists (formats 0 to 3, with aliases).
#ifndef ENGINE_SPRITE_NODES_CCSPRITEFRAMECACHE_H
#define ENGINE_SPRITE_NODES_CCSPRITEFRAMECACHE_H

#include <set>
#include <string>

#include "base/CCObject.h"

class CCDictionary;
class CCSpriteFrame;
class CCTexture2D;

class CCSpriteFrameCache : public CCObject {
public:
    ~CCSpriteFrameCache() override;

    // Created on first use; borrowed.
    static CCSpriteFrameCache* sharedSpriteFrameCache();
    static void purgeSharedSpriteFrameCache();

    bool init();

    // Sheets arrive by hot update: an unreadable or malformed sheet, or one whose
    // texture does not load, adds nothing (logged). Frames already cached under a
    // name are never replaced by loading.

    // Each sheet name (as given) is loaded at most once; a sheet whose texture
    // could not be loaded is not recorded, so a later call tries again.
    void addSpriteFramesWithFile(const char* pszPlist);
    // The texture from the texture cache; nothing when it does not load.
    void addSpriteFramesWithFile(const char* plist, const char* textureFileName);
    void addSpriteFramesWithFile(const char* pszPlist, CCTexture2D* pobTexture);
    void addSpriteFramesWithDictionary(CCDictionary* pobDictionary, CCTexture2D* pobTexture);

    // Replaces an existing frame of that name.
    void addSpriteFrame(CCSpriteFrame* pobFrame, const char* pszFrameName);
    // By frame name, else by alias; null when neither is known.
    CCSpriteFrame* spriteFrameByName(const char* pszName);

    void removeSpriteFrames();
    // Frames only the cache holds.
    void removeUnusedSpriteFrames();
    // A name or an alias (the alias goes too).
    void removeSpriteFrameByName(const char* pszName);
    void removeSpriteFramesFromFile(const char* plist);
    void removeSpriteFramesFromDictionary(CCDictionary* dictionary);
    void removeSpriteFramesFromTexture(CCTexture2D* texture);

private:
    CCSpriteFrameCache();

    // False (and logged) when the dictionary is not a usable sheet; frames that
    // are unusable on their own are skipped (logged) and do not fail the sheet.
    bool loadSheet(CCDictionary* dictionary, CCTexture2D* texture, const char* source);

    CCDictionary* m_pSpriteFrames;       // name -> CCSpriteFrame
    CCDictionary* m_pSpriteFramesAliases;  // alias -> CCString (frame name)
    std::set<std::string>* m_pLoadedFileNames;
};

#endif  // ENGINE_SPRITE_NODES_CCSPRITEFRAMECACHE_H
