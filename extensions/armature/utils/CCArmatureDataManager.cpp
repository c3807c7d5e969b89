// CCArmatureDataManager.cpp: the armature data registry and its file entry points.
#include "armature/utils/CCArmatureDataManager.h"

#include <mutex>
#include <string>

#include "armature/datas/CCDatas.h"
#include "armature/utils/CCArmatureSpriteFrameHelper.h"
#include "armature/utils/CCDataReaderHelper.h"
#include "base/CCDictionary.h"

namespace {
// Guards the shared pointer and every registry. Recursive: releasing a replaced
// record may run code that asks the manager again.
std::recursive_mutex& registryMutex() {
    // Created on the first call. The manager's first use takes this lock, so the mutex exists
    // before the reader registers its exit handler, and is destroyed only after that handler has
    // run.
    static std::recursive_mutex mutex;
    return mutex;
}

// Holds the reference that new gave; purge() gives it up. Read and written under registryMutex().
CCArmatureDataManager* s_sharedArmatureDataManager = nullptr;

// The cast is unchecked, so T must be the type kept in that dictionary. The result is borrowed,
// not retained. A null id is turned away first, because a std::string cannot be built from a null
// pointer.
template <typename T>
T* lookUp(CCDictionary* dictionary, const char* id) {
    if (dictionary == nullptr || id == nullptr) return nullptr;
    return static_cast<T*>(dictionary->objectForKey(std::string(id)));
}

// The dictionary takes its own reference and the caller keeps the one it has; the data reader's
// storeRecord() therefore releases its record after storing it.
void store(CCDictionary* dictionary, const char* id, CCObject* record) {
    if (dictionary == nullptr || id == nullptr || record == nullptr) return;
    dictionary->setObject(record, std::string(id));
}

void remove(CCDictionary* dictionary, const char* id) {
    if (dictionary == nullptr || id == nullptr) return;
    dictionary->removeObjectForKey(std::string(id));
}
}  // namespace

// The lock is held from the check to the end of init(), so two threads cannot both create the
// manager; init() takes the same lock again, which the recursive mutex permits. If an overriding
// init() fails, the result is null and the next call tries again.
CCArmatureDataManager* CCArmatureDataManager::sharedArmatureDataManager() {
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    if (s_sharedArmatureDataManager == nullptr) {
        s_sharedArmatureDataManager = new CCArmatureDataManager();
        if (!s_sharedArmatureDataManager->init()) {
            delete s_sharedArmatureDataManager;
            s_sharedArmatureDataManager = nullptr;
        }
    }
    return s_sharedArmatureDataManager;
}

// The order matters. Purging the reader joins its loader thread, which may still be copying bones
// out of the registries, so the manager has to outlive it. The lock is taken only afterwards: the
// loader needs it to finish, and joining while holding it would deadlock.
void CCArmatureDataManager::purge() {
    CCArmatureSpriteFrameHelper::purge();
    CCDataReaderHelper::purge();
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    if (s_sharedArmatureDataManager != nullptr) {
        s_sharedArmatureDataManager->release();
        s_sharedArmatureDataManager = nullptr;
    }
}

// The registries stay null until init(). Until then additions and removals do nothing and lookups
// give null.
CCArmatureDataManager::CCArmatureDataManager()
    : m_pArmatureDatas(nullptr),
      m_pAnimationDatas(nullptr),
      m_pTextureDatas(nullptr),
      m_bAutoLoadSpriteFile(false) {}

// Goes through removeAll() so that the reader also forgets its list of loaded files; a manager
// made later can then read them into its own registries.
CCArmatureDataManager::~CCArmatureDataManager() {
    removeAll();
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    // Goes by the addresses of the members, so that the members themselves become null and not
    // copies of them.
    for (CCDictionary** dictionary : {&m_pAnimationDatas, &m_pArmatureDatas, &m_pTextureDatas}) {
        if (*dictionary != nullptr) (*dictionary)->release();
        *dictionary = nullptr;
    }
}

bool CCArmatureDataManager::init() {
    // Stays false on the first call, when there are no old dictionaries. It carries the finding
    // out of the locked block, so the reader is cleared after this lock is let go.
    bool rebuilt = false;
    {
        std::lock_guard<std::recursive_mutex> lock(registryMutex());
        for (CCDictionary** dictionary : {&m_pArmatureDatas, &m_pAnimationDatas, &m_pTextureDatas}) {
            if (*dictionary != nullptr) {
                (*dictionary)->release();
                rebuilt = true;
            }
            *dictionary = new CCDictionary();
        }
    }
    // Called again, the stores start empty: the files read into the old ones
    // must be readable again, or no armature of them could be made any more.
    if (rebuilt) CCDataReaderHelper::clear();
    return true;
}

// Adding under the lock keeps the loader from walking the bones of a record that is just being
// replaced and released.
void CCArmatureDataManager::addArmatureData(const char* id, CCArmatureData* armatureData) {
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    store(m_pArmatureDatas, id, armatureData);
}

void CCArmatureDataManager::addAnimationData(const char* id, CCAnimationData* animationData) {
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    store(m_pAnimationDatas, id, animationData);
}

void CCArmatureDataManager::addTextureData(const char* id, CCTextureData* textureData) {
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    store(m_pTextureDatas, id, textureData);
}

// The lock covers the lookup only. The pointer is used after it is released, which works because
// records are released on the main thread alone; the loader takes copyArmatureBones() instead.
CCArmatureData* CCArmatureDataManager::getArmatureData(const char* id) {
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    return lookUp<CCArmatureData>(m_pArmatureDatas, id);
}

CCAnimationData* CCArmatureDataManager::getAnimationData(const char* id) {
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    return lookUp<CCAnimationData>(m_pAnimationDatas, id);
}

CCTextureData* CCArmatureDataManager::getTextureData(const char* id) {
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    return lookUp<CCTextureData>(m_pTextureDatas, id);
}

void CCArmatureDataManager::removeArmatureData(const char* id) {
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    remove(m_pArmatureDatas, id);
}

void CCArmatureDataManager::removeAnimationData(const char* id) {
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    remove(m_pAnimationDatas, id);
}

void CCArmatureDataManager::removeTextureData(const char* id) {
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    remove(m_pTextureDatas, id);
}

// The dictionaries are emptied but kept, so records can be added again without another init().
void CCArmatureDataManager::removeAll() {
    {
        std::lock_guard<std::recursive_mutex> lock(registryMutex());
        for (CCDictionary* dictionary : {m_pAnimationDatas, m_pArmatureDatas, m_pTextureDatas}) {
            if (dictionary != nullptr) dictionary->removeAllObjects();
        }
    }
    // Otherwise the reader would still find the paths in its list, skip the files, and leave the
    // registries empty.
    CCDataReaderHelper::clear();
}

void CCArmatureDataManager::addArmatureFileInfo(const char* configFilePath) {
    {
        // The flag is set before the read it is meant for, and stays as it is until the next call
        // of an addArmatureFileInfo variant. The lock ends with this block, so it is not held
        // while the file is read and decoded.
        std::lock_guard<std::recursive_mutex> lock(registryMutex());
        m_bAutoLoadSpriteFile = true;
    }
    CCDataReaderHelper::sharedDataReaderHelper()->addDataFromFile(configFilePath);
}

void CCArmatureDataManager::addArmatureFileInfo(const char* imagePath, const char* plistPath,
                                                const char* configFilePath) {
    {
        std::lock_guard<std::recursive_mutex> lock(registryMutex());
        m_bAutoLoadSpriteFile = false;
    }
    CCDataReaderHelper::sharedDataReaderHelper()->addDataFromFile(configFilePath);
    // Mind the order of the arguments: this function takes the image first, the helper call takes
    // the plist first.
    addSpriteFrameFromFile(plistPath, imagePath);
}

void CCArmatureDataManager::addArmatureFileInfoAsync(const char* configFilePath, CCObject* target,
                                                     SEL_SCHEDULE selector) {
    {
        std::lock_guard<std::recursive_mutex> lock(registryMutex());
        m_bAutoLoadSpriteFile = true;
    }
    // The reader copies the flag into the request as it is queued, so a later call that changes
    // the flag does not affect files still waiting.
    CCDataReaderHelper::sharedDataReaderHelper()->addDataFromFileAsync(configFilePath, target, selector);
}

void CCArmatureDataManager::addArmatureFileInfoAsync(const char* imagePath, const char* plistPath,
                                                     const char* configFilePath, CCObject* target,
                                                     SEL_SCHEDULE selector) {
    {
        std::lock_guard<std::recursive_mutex> lock(registryMutex());
        m_bAutoLoadSpriteFile = false;
    }
    // The sheet first: a file read before is answered at once, and the target,
    // told it is all loaded, may build an armature from the sheet right away.
    addSpriteFrameFromFile(plistPath, imagePath);
    CCDataReaderHelper::sharedDataReaderHelper()->addDataFromFileAsync(configFilePath, target, selector);
}

// Touches no registry and so takes no lock. The reader calls it as well, when it delivers a file,
// for each sheet queued with the result.
void CCArmatureDataManager::addSpriteFrameFromFile(const char* plistPath, const char* imagePath) {
    CCArmatureSpriteFrameHelper::sharedArmatureSpriteFrameHelper()->addSpriteFrameFromFile(plistPath,
                                                                                          imagePath);
}

bool CCArmatureDataManager::isAutoLoadSpriteFile() {
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    return m_bAutoLoadSpriteFile;
}

CCDictionary* CCArmatureDataManager::getArmatureDatas() const {
    return m_pArmatureDatas;
}

CCDictionary* CCArmatureDataManager::getAnimationDatas() const {
    return m_pAnimationDatas;
}

CCDictionary* CCArmatureDataManager::getTextureDatas() const {
    return m_pTextureDatas;
}

// The lock is held for the whole copy, so the main thread cannot replace or release the record
// while its bones are walked. The shared pointer is read directly because
// sharedArmatureDataManager() would create a missing manager.
CCArmatureData* CCArmatureDataManager::copyArmatureBones(const char* id) {
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    if (s_sharedArmatureDataManager == nullptr) return nullptr;
    return copyBonesOf(lookUp<CCArmatureData>(s_sharedArmatureDataManager->m_pArmatureDatas, id));
}

// Takes no lock: the caller must keep the record from changing meanwhile, as copyArmatureBones()
// does with the registry lock and the reader with its result lock. The caller owns the one
// reference of the copy.
CCArmatureData* CCArmatureDataManager::copyBonesOf(CCArmatureData* stored) {
    if (stored == nullptr) return nullptr;
    CCArmatureData* copy = new CCArmatureData();
    copy->init();
    copy->name = stored->name;
    copy->version = stored->version;
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(&stored->bones, element) {
        CCBoneData* bone = static_cast<CCBoneData*>(element->getObject());
        CCBoneData* boneCopy = new CCBoneData();
        boneCopy->init();
        boneCopy->name = bone->name;
        boneCopy->parentName = bone->parentName;
        // Stand-ins of the displays' kinds: the reader checks key frames' display indices against them.
        CCObject* object = nullptr;
        CCARRAY_FOREACH(&bone->displays, object) {
            CCDisplayData* display = new CCDisplayData();
            display->displayType = static_cast<CCDisplayData*>(object)->displayType;
            boneCopy->addDisplay(display);
            display->release();
        }
        // Kept under the same key as in the stored record, so that lookups by bone name give the
        // same answers on the copy.
        copy->bones.setObject(boneCopy, element->getStrKey());
        boneCopy->release();
    }
    return copy;
}
