// CCArmatureDataManager.h: the process-wide registry of armature definitions,
// animation sets and texture records by name, and the entry point that loads
// an exported armature file (at once or on the loader thread).
//
// Every operation takes the registry's lock: the loader thread consults stored
// armatures while it decodes, so the main thread locks too. Records are added,
// replaced and released on the main thread only, and a stored armature's bones
// are not changed afterwards (the loader copies them under the lock).
#ifndef EXTENSIONS_ARMATURE_UTILS_CCARMATUREDATAMANAGER_H
#define EXTENSIONS_ARMATURE_UTILS_CCARMATUREDATAMANAGER_H

#include "base/CCObject.h"

class CCAnimationData;
class CCArmatureData;
class CCDictionary;
class CCTextureData;

class CCArmatureDataManager : public CCObject {
public:
    // Created and initialised on first use.
    static CCArmatureDataManager* sharedArmatureDataManager();
    // Purges the sprite-frame helper and the data reader, then releases the manager.
    static void purge();

    CCArmatureDataManager();
    ~CCArmatureDataManager() override;

    virtual bool init();

    // Each replaces (and releases) a record stored under the same id. Null ids
    // and records are ignored.
    void addArmatureData(const char* id, CCArmatureData* armatureData);
    void addAnimationData(const char* id, CCAnimationData* animationData);
    void addTextureData(const char* id, CCTextureData* textureData);
    // Null when there is none. The record stays valid while it is stored (or retained).
    CCArmatureData* getArmatureData(const char* id);
    CCAnimationData* getAnimationData(const char* id);
    CCTextureData* getTextureData(const char* id);
    void removeArmatureData(const char* id);
    void removeAnimationData(const char* id);
    void removeTextureData(const char* id);

    // Empties every registry and lets every file be loaded again.
    void removeAll();

    // Loads the data file and the sprite sheets it names.
    void addArmatureFileInfo(const char* configFilePath);
    // Loads the data file and the given sheet; the sheets the file names are not loaded.
    void addArmatureFileInfo(const char* imagePath, const char* plistPath, const char* configFilePath);
    // The data file is read on the loader thread; progress goes to the target's selector.
    void addArmatureFileInfoAsync(const char* configFilePath, CCObject* target, SEL_SCHEDULE selector);
    // Only the data file is read on the loader thread; the given sheet loads at
    // once, before the request (and so before a progress call).
    void addArmatureFileInfoAsync(const char* imagePath, const char* plistPath,
                                  const char* configFilePath, CCObject* target, SEL_SCHEDULE selector);

    void addSpriteFrameFromFile(const char* plistPath, const char* imagePath);

    bool isAutoLoadSpriteFile();

    // The registries themselves; main thread only.
    CCDictionary* getArmatureDatas() const;
    CCDictionary* getAnimationDatas() const;
    CCDictionary* getTextureDatas() const;

    // For the loader thread: a new record (one reference, never shared) that
    // copies the name and the bones' names, parent names and the kinds of
    // their displays of the stored armature, or null. Never creates the manager.
    static CCArmatureData* copyArmatureBones(const char* id);
    // The same copy of a given armature record (null for null).
    static CCArmatureData* copyBonesOf(CCArmatureData* armature);

private:
    CCDictionary* m_pArmatureDatas;
    CCDictionary* m_pAnimationDatas;
    CCDictionary* m_pTextureDatas;
    bool m_bAutoLoadSpriteFile;
};

#endif
