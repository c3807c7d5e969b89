// ArmatureSweepFoundTest.cpp: faults the scripted sweep of the armature
// functions ran into, each reduced to the few calls that show it.
#include <gtest/gtest.h>

#include "ArmatureRuntimeFixture.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionManager.h"
#include "director/CCDirector.h"
#include "scheduler/CCScheduler.h"

namespace {

// One bone, root; "move" loops over 10 frames.
const char* kSolo = R"({
 "armature_data":[{"name":"solo","version":0.3,"bone_data":[{"name":"root","x":10}]}],
 "animation_data":[{"name":"solo","mov_data":[
   {"name":"move","dr":10,"to":0,"lp":true,"mov_bone_data":[
     {"name":"root","frame_data":[{"fi":0,"x":0,"dI":-1},{"fi":10,"x":10,"dI":-1}]}]}]}]
})";

}  // namespace

class ArmatureSweepFound : public ArmatureRuntimeTest {};

// An armature off the stage is held by its update entry in the scheduler once
// the frame's pool drains; a script still reaches it and may build it again.
// An empty armature (no bones, so no children) was freed by its own init,
// which let go of that entry and then went on in freed memory.
TEST_F(ArmatureSweepFound, AnArmatureHeldOnlyByTheSchedulerIsBuiltAgain) {
    load(kSolo);
    CCArmature* armature = CCArmature::create();
    ASSERT_NE(armature, nullptr);
    const unsigned int heldBefore = armature->retainCount();
    drainPool();
    ASSERT_EQ(armature->retainCount(), heldBefore - 1) << "only the scheduler holds it";

    EXPECT_TRUE(armature->init("solo"));
    ASSERT_NE(armature->getBone("root"), nullptr);
    armature->getAnimation()->play("move");
    step(armature, 3);
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "move");
    drainPool();
    EXPECT_EQ(armature->retainCount(), 1u) << "held by the scheduler alone again";
    // Let go: the entry goes while the test holds the armature.
    armature->retain();
    armature->unscheduleUpdate();
    armature->release();
}

// The same armature off the stage, held by its update entry alone, given a
// script's update function or unscheduled by a script: the entry went first,
// taking the armature with it, and the armature was then written to.
TEST_F(ArmatureSweepFound, AnArmatureHeldOnlyByTheSchedulerChangesItsUpdate) {
    load(kSolo);
    // Unscheduled, nothing holds it any more: it goes, and nothing touches it after.
    CCArmature* dropped = CCArmature::create("solo");
    ASSERT_NE(dropped, nullptr);
    drainPool();
    ASSERT_EQ(dropped->retainCount(), 1u) << "only the scheduler holds it";
    dropped->unscheduleUpdate();

    // Scheduled again (with no script function: 0), the new entry holds it.
    CCArmature* moved = CCArmature::create("solo");
    ASSERT_NE(moved, nullptr);
    drainPool();
    ASSERT_EQ(moved->retainCount(), 1u) << "only the scheduler holds it";
    moved->scheduleUpdateWithPriorityLua(0, 3);
    EXPECT_EQ(moved->retainCount(), 1u);
    moved->retain();
    moved->unscheduleUpdate();
    moved->release();
}

// An armature off the stage held by its scheduler entries or its running
// action alone, handed another scheduler or action manager (or none) by a
// script: the entries went, taking the armature with them, and the new one
// was then stored in freed memory.
TEST_F(ArmatureSweepFound, AnArmatureHeldOnlyByItsEntriesTakesAnotherSchedulerOrActionManager) {
    load(kSolo);
    struct Case {
        const char* name;
        bool byAction;  // held by its action (unscheduled) instead of its update entry
        void (*change)(CCArmature*);
    };
    const Case kCases[] = {
        {"no scheduler", false, [](CCArmature* a) { a->setScheduler(nullptr); }},
        {"no action manager", true, [](CCArmature* a) { a->setActionManager(nullptr); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCArmature* armature = CCArmature::create("solo");
        ASSERT_NE(armature, nullptr);
        if (c.byAction) {
            armature->runAction(CCDelayTime::create(5));
            armature->retain();
            armature->unscheduleUpdate();
            armature->release();
        }
        drainPool();
        ASSERT_EQ(armature->retainCount(), 1u) << "only its entry holds it";
        // Nothing holds it after the change: it goes, and nothing touches it after.
        c.change(armature);
    }
}
