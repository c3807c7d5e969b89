// AnimationDataManager.cpp: the cache of parsed animation files.
#include "animation/AnimationDataManager.h"

#include "animation/AnimationData.h"
#include "base/CCDictionary.h"
#include "platform/CCCommon.h"
#include "support/ccLogOnce.h"

namespace {

// Created by the first getInstance and deleted by disposeAnimationDataManager, after which
// pointers to the old manager are no longer valid.
AnimationDataManager* s_pInstance = nullptr;

}  // namespace

AnimationDataManager::AnimationDataManager() : m_pCache(new CCDictionary()) {}

// Balances the reference from new. The dictionary drops its entries' references, so data that
// nobody else retained goes with it.
AnimationDataManager::~AnimationDataManager() { m_pCache->release(); }

AnimationDataManager* AnimationDataManager::getInstance() {
    if (s_pInstance == nullptr) s_pInstance = new AnimationDataManager();
    return s_pInstance;
}

void AnimationDataManager::disposeAnimationDataManager() {
    delete s_pInstance;
    s_pInstance = nullptr;
}

AnimationData* AnimationDataManager::getAnimationData(const char* fileName) {
    if (fileName == nullptr) return nullptr;
    // Both "fx/hit.anim" and "ui/hit.anim" become "hit.anim"; m_paths remembers which of them was
    // really read.
    const std::string key = getFileName(fileName);
    if (AnimationData* held = static_cast<AnimationData*>(m_pCache->objectForKey(key))) {
        const std::string& readPath = m_paths[key];
        if (readPath != fileName) {
            CCLogOnce("AnimationDataManager: %s is played as %s, read before under the same name",
                      ccTextForLog(fileName).c_str(), ccTextForLog(readPath).c_str());
        }
        return held;
    }
    AnimationData* data = AnimationData::initWithFile(fileName);
    if (data == nullptr) return nullptr;
    // The dictionary's reference keeps the autoreleased data alive past the current pool. The path
    // is stored alongside it, because the lookup above expects one for every held entry.
    m_pCache->setObject(data, key);
    m_paths[key] = fileName;
    return data;
}
