// ResourceBadInputTest.cpp: resource files that arrive by hot update, read by the
// engine's readers and played by the nodes made from them. Hostile values must
// end in a refusal or a value in range, never in a crash or a sanitizer report.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "armature/CCArmature.h"
#include "armature/CCBone.h"
#include "armature/animation/CCArmatureAnimation.h"
#include "armature/utils/CCArmatureDataManager.h"
#include "armature/utils/CCDataReaderHelper.h"
#include "base/CCAutoreleasePool.h"
#include "support/RenderTestSupport.h"

namespace {

class ResourceBadInputTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        CCArmatureDataManager::purge();
    }
    void TearDown() override {
        CCArmatureDataManager::purge();
        RenderTest::TearDown();
    }
};

}  // namespace

// From version 0.3 on a key frame's z order is added to its bone's; both are
// whatever int the export holds.
TEST_F(ResourceBadInputTest, ArmatureZOrdersAddUpWithoutOverflow) {
    struct Case {
        int boneZ, frameZ, shown;
    };
    const Case kCases[] = {{5, 3, 8},
                           {INT_MAX, 1, INT_MAX},
                           {INT_MAX, INT_MAX, INT_MAX},
                           {INT_MIN, -1, INT_MIN},
                           {INT_MIN, INT_MAX, -1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.boneZ << " + " << c.frameZ);
        CCArmatureDataManager::purge();
        const std::string json =
            R"({"armature_data":[{"name":"hero","version":0.5,"bone_data":[{"name":"body","z":)" +
            std::to_string(c.boneZ) +
            R"(}]}],"animation_data":[{"name":"hero","mov_data":[{"name":"wave","dr":10,"mov_bone_data":[)"
            R"({"name":"body","frame_data":[{"fi":0,"z":)" +
            std::to_string(c.frameZ) + R"(},{"fi":10}]}]}]}]})";
        CCDataReaderHelper::addDataFromJson(json.data(), json.size());
        CCArmature* armature = CCArmature::create("hero");
        ASSERT_NE(armature, nullptr);
        armature->getAnimation()->play("wave");
        armature->update(armature->getAnimation()->getAnimationInternal());
        EXPECT_EQ(armature->getBone("body")->getZOrder(), c.shown);
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
    }
}
