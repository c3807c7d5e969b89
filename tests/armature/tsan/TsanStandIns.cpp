// TsanStandIns.cpp: what the threading tests put in place of the engine parts
// they leave out: a scheduler of their own instead of the director's, and a
// sprite-frame helper that records which thread asked for each sheet.
#include "TsanStandIns.h"

#include "armature/utils/ArmatureScheduler.h"
#include "armature/utils/CCArmatureSpriteFrameHelper.h"
#include "base/CCDictionary.h"
#include "scheduler/CCScheduler.h"

namespace tsan_stand_ins {

std::vector<SheetRequest>& sheetRequests() {
    static std::vector<SheetRequest> requests;
    return requests;
}

}  // namespace tsan_stand_ins

CCScheduler* armatureScheduler() {
    static CCScheduler* scheduler = new CCScheduler();
    return scheduler;
}

namespace {
CCArmatureSpriteFrameHelper* s_helper = nullptr;
}

CCArmatureSpriteFrameHelper* CCArmatureSpriteFrameHelper::sharedArmatureSpriteFrameHelper() {
    if (s_helper == nullptr) s_helper = new CCArmatureSpriteFrameHelper();
    return s_helper;
}

void CCArmatureSpriteFrameHelper::purge() {
    delete s_helper;
    s_helper = nullptr;
}

CCArmatureSpriteFrameHelper::CCArmatureSpriteFrameHelper() : textureAtlases(new CCDictionary()) {}

CCArmatureSpriteFrameHelper::~CCArmatureSpriteFrameHelper() {
    textureAtlases->release();
}

void CCArmatureSpriteFrameHelper::addSpriteFrameFromFile(const char* plistPath, const char* imagePath) {
    tsan_stand_ins::sheetRequests().push_back({std::this_thread::get_id(), plistPath, imagePath});
}

CCTextureAtlas* CCArmatureSpriteFrameHelper::getTextureAtlasWithTexture(CCTexture2D*) {
    return nullptr;
}
