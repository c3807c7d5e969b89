// ArmatureFixture.h: the armature tests' fixture: a GL context and director (for
// sprite sheets and the scheduler), a temporary resource folder first in the
// search paths, and a clean data manager, reader and sprite-frame helper.
#ifndef TESTS_ARMATURE_ARMATUREFIXTURE_H
#define TESTS_ARMATURE_ARMATUREFIXTURE_H

#include <string>
#include <vector>

#include "ArmatureTestSupport.h"
#include "armature/utils/CCArmatureDataManager.h"
#include "armature/utils/CCDataReaderHelper.h"
#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/RenderTestSupport.h"

class ArmatureTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        m_dir = armature_test::makeTempDir("data");
        CCFileUtils::sharedFileUtils()->setSearchPaths(std::vector<std::string>{m_dir});
        CCArmatureDataManager::purge();
    }

    void TearDown() override {
        // Whatever a test left queued is delivered before the reader goes.
        CCDataReaderHelper* reader = CCDataReaderHelper::sharedDataReaderHelper();
        armature_test::stepUntil([reader] { return reader->getPendingCount() == 0; });
        CCArmatureDataManager::purge();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCFileUtils::sharedFileUtils()->setSearchPaths(std::vector<std::string>());
        RenderTest::TearDown();
    }

    void write(const std::string& relative, const std::string& text) {
        armature_test::writeText(m_dir, relative, text);
    }

    CCArmatureDataManager* manager() { return CCArmatureDataManager::sharedArmatureDataManager(); }
    CCDataReaderHelper* reader() { return CCDataReaderHelper::sharedDataReaderHelper(); }

    std::string m_dir;
};

#endif
