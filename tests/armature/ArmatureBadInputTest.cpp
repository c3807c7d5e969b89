// ArmatureBadInputTest.cpp: hostile calls and data as scripts and hot updates
// pass them: bones taken in twice, under their own descendants or removed
// with their children left behind.
#include <gtest/gtest.h>

#include <string>

#include "ArmatureRuntimeFixture.h"
#include "armature/datas/CCDatas.h"
#include "base/CCArray.h"

namespace {

// root at rest (10, 20), arm under it, hand under arm; "move" loops over 10
// frames moving root by 10 in x.
const char* kChain = R"({
 "armature_data":[{"name":"chain","version":0.3,"bone_data":[
   {"name":"root","x":10,"y":20},
   {"name":"arm","parent":"root","x":5},
   {"name":"hand","parent":"arm","x":3}]}],
 "animation_data":[{"name":"chain","mov_data":[
   {"name":"move","dr":10,"to":0,"lp":true,"mov_bone_data":[
     {"name":"root","frame_data":[{"fi":0,"x":0,"dI":-1},{"fi":10,"x":10,"dI":-1}]},
     {"name":"hand","frame_data":[{"fi":0,"x":0,"dI":-1},{"fi":10,"x":4,"dI":-1}]}]}]}]
})";

}  // namespace

class ArmatureBadInput : public ArmatureRuntimeTest {};

TEST_F(ArmatureBadInput, ABoneTakenInAgainUnderItsOwnDescendantIsRefused) {
    load(kChain);
    struct Case {
        const char* bone;
        const char* parent;
    };
    // Under its child, its grandchild, itself; a child under its own child.
    const Case cases[] = {{"root", "arm"}, {"root", "hand"}, {"arm", "hand"}, {"root", "root"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bone << " under " << c.parent);
        CCArmature* armature = CCArmature::create("chain");
        ASSERT_NE(armature, nullptr);
        CCBone* bone = armature->getBone(c.bone);
        CCBone* parentBefore = bone->getParentBone();
        armature->addBone(bone, c.parent);
        // The tree is as it was: no bone became its own ancestor.
        EXPECT_EQ(bone->getParentBone(), parentBefore);
        for (CCBone* up = armature->getBone(c.parent); up != nullptr; up = up->getParentBone()) {
            ASSERT_NE(up->getParentBone(), armature->getBone(c.parent)) << "a loop of parents";
        }
        armature->getAnimation()->play("move");
        step(armature, 3);
    }
    // Removed without its children, which still name it their parent, then
    // taken in again under one of them.
    CCArmature* armature = CCArmature::create("chain");
    ASSERT_NE(armature, nullptr);
    CCBone* root = armature->getBone("root");
    root->retain();
    armature->removeBone(root, false);
    armature->addBone(root, "arm");
    EXPECT_EQ(root->getParentBone(), nullptr);
    EXPECT_EQ(armature->getBone("root"), nullptr);
    step(armature, 3);
    root->release();
}

TEST_F(ArmatureBadInput, ChildrenOfARemovedBoneOutliveItSafely) {
    load(kChain);
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        CCArmature* armature = CCArmature::create("chain");
        ASSERT_NE(armature, nullptr);
        armature->retain();
        armature->getAnimation()->play("move");
        step(armature, 2);
        // Without its children: they stay registered, the removed bone goes.
        armature->removeBone(armature->getBone("root"), false);
        drainPool();
        CCBone* arm = armature->getBone("arm");
        ASSERT_NE(arm, nullptr);
        EXPECT_EQ(arm->getParentBone(), nullptr);
        step(armature, 2);
        switch (how) {
            case 0: armature->removeBone(arm, true); break;
            case 1: armature->changeBoneParent(arm, "hand"); break;
            default: armature->changeBoneParent(arm, "nobody"); break;
        }
        step(armature, 2);
        armature->release();
        drainPool();
    }
}
