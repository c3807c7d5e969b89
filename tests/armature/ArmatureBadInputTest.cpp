// ArmatureBadInputTest.cpp: hostile calls as scripts and game code make them:
// bones taken in again under their own descendants or removed with their
// children left behind, bones listed under two parents, and event listeners
// that start movements, remove bones, build the armature again or
// unsubscribe themselves while they run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArmatureRuntimeFixture.h"
#include "armature/datas/CCDatas.h"
#include "armature/display/CCDisplayManager.h"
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

namespace {

// Whether a bone's child lists lead back to the bone (a walk bounded by the
// number of bones, so that a loop ends it).
bool childListsLoop(CCArmature* armature) {
    const unsigned int bones = armature->getBoneDic()->count();
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(armature->getBoneDic(), element) {
        CCBone* start = static_cast<CCBone*>(element->getObject());
        std::vector<CCBone*> level{start};
        for (unsigned int depth = 0; depth <= bones && !level.empty(); ++depth) {
            std::vector<CCBone*> next;
            for (CCBone* bone : level) {
                CCObject* object = nullptr;
                CCARRAY_FOREACH(bone->getChildBones(), object) {
                    if (object == start) return true;
                    next.push_back(static_cast<CCBone*>(object));
                }
            }
            level.swap(next);
        }
    }
    return false;
}

}  // namespace

TEST_F(ArmatureBadInput, ABoneListedUnderTwoParentsCannotCloseALoop) {
    load(kChain);
    // hand is taken in again under root, as the hand-made tree allows: arm
    // still lists it among its children. arm is then moved under hand.
    for (const bool change : {false, true}) {
        SCOPED_TRACE(change ? "changeBoneParent" : "addBone");
        CCArmature* armature = CCArmature::create("chain");
        ASSERT_NE(armature, nullptr);
        armature->addBone(armature->getBone("hand"), "root");
        CCBone* arm = armature->getBone("arm");
        if (change) {
            armature->changeBoneParent(arm, "hand");
        } else {
            armature->addBone(arm, "hand");
        }
        ASSERT_FALSE(childListsLoop(armature));
        armature->getAnimation()->play("move");
        step(armature, 3);
    }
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

// A bone that is not the armature's (another armature's, or one removed
// already) was passed over without a word by removeBone and changeBoneParent,
// so a script that named the wrong armature believed the bone gone or moved.
// Each such call now says so in a line; the bone and its own armature stay as
// they were.
TEST_F(ArmatureBadInput, RemovingOrMovingABoneTheArmatureDoesNotHoldIsSaid) {
    load(kChain);
    struct Case {
        const char* name;
        bool remove;        // removeBone, else changeBoneParent
        bool removedFirst;  // the bone was removed from its own armature before
        const char* line;
    };
    const Case cases[] = {
        {"remove another's", true, false, "Engine: armature chain: bone arm is not one of its bones; not removed\n"},
        {"move another's", false, false, "Engine: armature chain: bone arm is not one of its bones; not moved\n"},
        {"remove a removed one", true, true, "Engine: armature chain: bone arm is not one of its bones; not removed\n"},
        {"move a removed one", false, true, "Engine: armature chain: bone arm is not one of its bones; not moved\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCArmature* mine = CCArmature::create("chain");
        CCArmature* theirs = CCArmature::create("chain");
        ASSERT_NE(mine, nullptr);
        ASSERT_NE(theirs, nullptr);
        CCArmature* asked = c.removedFirst ? theirs : mine;
        CCBone* arm = theirs->getBone("arm");
        arm->retain();
        if (c.removedFirst) theirs->removeBone(arm, false);
        CCBone* parentBefore = arm->getParentBone();
        CCArmature* ownerBefore = arm->getArmature();
        testing::internal::CaptureStdout();
        if (c.remove) {
            asked->removeBone(arm, true);
        } else {
            asked->changeBoneParent(arm, "root");
        }
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(log, c.line);
        EXPECT_EQ(arm->getArmature(), ownerBefore);
        EXPECT_EQ(arm->getParentBone(), parentBefore);
        if (!c.removedFirst) {
            EXPECT_EQ(theirs->getBone("arm"), arm);
            EXPECT_EQ(theirs->getBone("hand")->getParentBone(), arm);
        }
        EXPECT_EQ(mine->getBone("arm")->getParentBone(), mine->getBone("root"));
        theirs->getAnimation()->play("move");
        step(theirs, 3);
        arm->release();
    }
    // Nothing at all (a name no bone has, as getBone answers it) is no bone to say anything of.
    CCArmature* armature = CCArmature::create("chain");
    ASSERT_NE(armature, nullptr);
    testing::internal::CaptureStdout();
    armature->removeBone(armature->getBone("tail"), true);
    armature->changeBoneParent(armature->getBone("tail"), "root");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    drainPool();
}

// A bone taken in under the name of one the armature has already takes that
// name in the armature's bones, as it always did; the other bone stays shown
// and stepped but can no longer be found, played or removed by its name. That
// happened without a word; it is now said in a line. Taking in again a bone
// the armature holds already says nothing.
TEST_F(ArmatureBadInput, ABoneTakenInUnderANameAnotherBoneHasIsSaid) {
    load(kChain);
    CCArmature* mine = CCArmature::create("chain");
    CCArmature* theirs = CCArmature::create("chain");
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    CCBone* ownRoot = mine->getBone("root");
    CCBone* newcomer = theirs->getBone("root");
    newcomer->retain();
    theirs->removeBone(newcomer, false);

    testing::internal::CaptureStdout();
    mine->addBone(mine->getBone("hand"), "root");
    mine->addBone(ownRoot, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    testing::internal::CaptureStdout();
    mine->addBone(newcomer, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Engine: armature chain: bone root takes the name of another of its bones, which is no longer found, "
              "played or removed by that name\n");
    EXPECT_EQ(mine->getBone("root"), newcomer);
    EXPECT_EQ(newcomer->getArmature(), mine);
    mine->getAnimation()->play("move");
    step(mine, 3);
    newcomer->release();
    drainPool();
}

namespace {

// Bones "a" and "c": "long" has six key frames on "a" with an event on the
// second; "late" starts half way through (a track delay), so starting it
// passes its event at once. Both loop over 10 frames.
const char* kTracks = R"({
 "armature_data":[{"name":"tracks","version":0.3,"bone_data":[{"name":"a"},{"name":"c"}]}],
 "animation_data":[{"name":"tracks","mov_data":[
   {"name":"long","dr":10,"to":0,"lp":true,"mov_bone_data":[{"name":"a","frame_data":[
     {"fi":0,"dI":-1},{"fi":2,"x":2,"dI":-1,"evt":"go"},{"fi":4,"x":4,"dI":-1},{"fi":6,"x":6,"dI":-1},
     {"fi":8,"x":8,"dI":-1},{"fi":10,"x":10,"dI":-1}]},
     {"name":"c","frame_data":[{"fi":0,"dI":-1},{"fi":10,"x":10,"dI":-1}]}]},
   {"name":"late","dr":10,"to":0,"lp":true,"mov_bone_data":[{"name":"a","dl":0.5,"frame_data":[
     {"fi":0,"dI":-1},{"fi":2,"x":2,"dI":-1,"evt":"go"},{"fi":10,"x":10,"dI":-1}]},
     {"name":"c","frame_data":[{"fi":0,"dI":-1},{"fi":10,"x":10,"dI":-1}]}]}]}]
})";

// What a frame event handler does, as game code does: play a movement,
// remove bone "c" or build the armature again.
class FrameHandler : public CCObject {
public:
    enum Action { kPlay, kRemoveBone, kRebuild };
    void onFrame(CCBone* bone, const char* name, int origin, int current) {
        (void)name;
        (void)origin;
        (void)current;
        ++calls;
        CCArmature* armature = bone->getArmature();
        if (armature == nullptr) return;
        switch (action) {
            case kPlay: armature->getAnimation()->play(movement.c_str()); break;
            case kRemoveBone: armature->removeBone(armature->getBone("c"), false); break;
            case kRebuild: armature->init("tracks"); break;
        }
    }
    Action action = kPlay;
    std::string movement;
    int calls = 0;
};

}  // namespace

TEST_F(ArmatureBadInput, AFrameEventHandlerMayPlayRemoveBonesOrRebuildWhileAMovementStarts) {
    load(kTracks);
    struct Case {
        const char* first;
        FrameHandler::Action action;
        const char* next;
    };
    // Each starts "late", which fires its event as it starts, or gets there from "long".
    const Case cases[] = {
        {"late", FrameHandler::kPlay, "late"},
        {"long", FrameHandler::kPlay, "late"},
        {"late", FrameHandler::kRemoveBone, ""},
        {"late", FrameHandler::kRebuild, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.action << " " << c.next);
        CCArmature* armature = CCArmature::create("tracks");
        ASSERT_NE(armature, nullptr);
        armature->retain();
        FrameHandler* handler = new FrameHandler();
        handler->action = c.action;
        handler->movement = c.next;
        armature->getAnimation()->setFrameEventCallFunc(handler, frameEvent_selector(FrameHandler::onFrame));
        armature->getAnimation()->play(c.first);
        // Steps of several frames: the span search passes the event's key frame.
        armature->getAnimation()->setSpeedScale(3);
        step(armature, 40);
        EXPECT_GE(handler->calls, 1);
        // The movement started last is the one playing.
        if (c.action == FrameHandler::kPlay) {
            EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), c.next);
        }
        if (c.action == FrameHandler::kRemoveBone) {
            EXPECT_EQ(armature->getBone("c"), nullptr);
        }
        armature->getAnimation()->setFrameEventCallFunc(nullptr, nullptr);
        handler->release();
        armature->release();
        drainPool();
    }
}

namespace {

// Unsubscribes itself from inside its own call, the animation holding the
// only reference to it, then counts the call.
class SelfRemovingHandler : public CCObject {
public:
    void onMovement(CCArmature* armature, MovementEventType type, const char* movementID) {
        (void)type;
        (void)movementID;
        armature->getAnimation()->setMovementEventCallFunc(nullptr, nullptr);
        ++*calls;
    }
    void onFrame(CCBone* bone, const char* name, int origin, int current) {
        (void)name;
        (void)origin;
        (void)current;
        bone->getArmature()->getAnimation()->setFrameEventCallFunc(nullptr, nullptr);
        ++*calls;
    }
    int* calls = nullptr;
};

}  // namespace

TEST_F(ArmatureBadInput, AHandlerMayUnsubscribeItselfWhileItRuns) {
    load(kTracks);
    for (const bool frameEvent : {false, true}) {
        SCOPED_TRACE(frameEvent ? "frame event" : "movement event");
        CCArmature* armature = CCArmature::create("tracks");
        ASSERT_NE(armature, nullptr);
        int calls = 0;
        SelfRemovingHandler* handler = new SelfRemovingHandler();
        handler->calls = &calls;
        if (frameEvent) {
            armature->getAnimation()->setFrameEventCallFunc(handler, frameEvent_selector(SelfRemovingHandler::onFrame));
        } else {
            armature->getAnimation()->setMovementEventCallFunc(
                handler, movementEvent_selector(SelfRemovingHandler::onMovement));
        }
        handler->release();  // the animation holds it now
        armature->getAnimation()->play("long");
        step(armature, 30);
        EXPECT_EQ(calls, 1);
    }
}

namespace {

// Two movements with names longer than a string keeps in place: "...one"
// plays once, then its listener starts "...two" and reads the name it was
// given afterwards.
const char* kLongNames = R"({
 "armature_data":[{"name":"named","version":0.3,"bone_data":[{"name":"b"}]}],
 "animation_data":[{"name":"named","mov_data":[
   {"name":"a movement with a long name, number one","dr":2,"to":0,"lp":false,"mov_bone_data":[
     {"name":"b","frame_data":[{"fi":0,"dI":-1},{"fi":2,"x":2,"dI":-1}]}]},
   {"name":"a movement whose name is longer still than the first one's, number two","dr":2,"to":0,"lp":true,
    "mov_bone_data":[{"name":"b","frame_data":[{"fi":0,"dI":-1},{"fi":2,"x":2,"dI":-1}]}]}]}]
})";

class Switcher : public CCObject {
public:
    void onMovement(CCArmature* armature, MovementEventType type, const char* movementID) {
        if (type == COMPLETE) {
            armature->getAnimation()->playByIndex(1);
            completed = movementID;
        }
    }
    std::string completed;
};

}  // namespace

TEST_F(ArmatureBadInput, AMovementListenerKeepsTheNameItWasGivenWhenItStartsAnother) {
    load(kLongNames);
    CCArmature* armature = CCArmature::create("named");
    ASSERT_NE(armature, nullptr);
    Switcher* switcher = new Switcher();
    armature->getAnimation()->setMovementEventCallFunc(switcher, movementEvent_selector(Switcher::onMovement));
    armature->getAnimation()->playByIndex(0);
    step(armature, 5);
    EXPECT_EQ(switcher->completed, "a movement with a long name, number one");
    armature->getAnimation()->setMovementEventCallFunc(nullptr, nullptr);
    switcher->release();
}

namespace {

// "attack" has six key frames on bone "b", the second firing "hit"; "idle"
// blends in over 4 frames from wherever the bone stands to x 100, then moves
// it on to 110. Both loop over 10 frames.
const char* kAttack = R"({
 "armature_data":[{"name":"fighter","version":0.3,"bone_data":[{"name":"b"}]}],
 "animation_data":[{"name":"fighter","mov_data":[
   {"name":"attack","dr":10,"to":0,"lp":true,"mov_bone_data":[{"name":"b","frame_data":[
     {"fi":0,"dI":-1},{"fi":2,"x":2,"dI":-1,"evt":"hit"},{"fi":4,"x":4,"dI":-1},{"fi":6,"x":6,"dI":-1},
     {"fi":8,"x":8,"dI":-1},{"fi":10,"x":10,"dI":-1}]}]},
   {"name":"idle","dr":10,"to":4,"lp":true,"mov_bone_data":[{"name":"b","frame_data":[
     {"fi":0,"x":100,"dI":-1},{"fi":10,"x":110,"dI":-1}]}]}]}]
})";

// Starts movement "to" on the first frame event, as game code does (an attack
// going back to idle on its "hit"); notes where the bone stood then.
class SwitchOnEvent : public CCObject {
public:
    explicit SwitchOnEvent(const char* movement) : to(movement) {}
    void onFrame(CCBone* bone, const char* name, int origin, int current) {
        (void)name;
        (void)origin;
        (void)current;
        CCArmatureAnimation* animation = bone->getArmature()->getAnimation();
        if (animation->getCurrentMovementID() == to) return;
        startX = bone->getTweenData()->x;
        animation->play(to.c_str());
    }
    std::string to;
    float startX = 0;
};

// Plays "attack" at the speed until the handler has switched to its movement.
void playUntilSwitched(CCArmature* armature, SwitchOnEvent* handler, float speed) {
    CCArmatureAnimation* animation = armature->getAnimation();
    animation->setFrameEventCallFunc(handler, frameEvent_selector(SwitchOnEvent::onFrame));
    animation->play("attack");
    animation->setSpeedScale(speed);
    const float dt = animation->getAnimationInternal();
    for (int i = 0; i < 8 && animation->getCurrentMovementID() != handler->to; ++i) armature->update(dt);
    ASSERT_EQ(animation->getCurrentMovementID(), handler->to);
}

}  // namespace

TEST_F(ArmatureBadInput, AMovementStartedFromAFrameEventBlendsIntoItsOwnKeyFrames) {
    load(kAttack);
    // Steps of one frame reach the event's key frame exactly; steps of three
    // pass it, and the key frames after it, in one step.
    for (const float speed : {1.0f, 3.0f}) {
        SCOPED_TRACE(testing::Message() << "speed " << speed);
        CCArmature* armature = CCArmature::create("fighter");
        ASSERT_NE(armature, nullptr);
        SwitchOnEvent* handler = new SwitchOnEvent("idle");
        CCArmatureAnimation* animation = armature->getAnimation();
        CCBone* bone = armature->getBone("b");
        playUntilSwitched(armature, handler, speed);
        if (HasFatalFailure()) return;
        // Through the blend the bone heads from where it stood to "idle"'s
        // first key frame, never back over "attack"'s.
        float last = bone->getTweenData()->x;
        EXPECT_GE(last, handler->startX);
        animation->setSpeedScale(1);
        for (int i = 0; i < 3; ++i) {
            step(armature, 1);
            const float x = bone->getTweenData()->x;
            EXPECT_GT(x, last) << "blend step " << i;
            EXPECT_LE(x, 100.0f) << "blend step " << i;
            last = x;
        }
        step(armature, 12);
        EXPECT_GE(bone->getTweenData()->x, 100.0f);
        EXPECT_LE(bone->getTweenData()->x, 110.0f);
        animation->setFrameEventCallFunc(nullptr, nullptr);
        handler->release();
    }
}

namespace {

// Bone "b" shows b.png all through "attack", which fires "hit" on its second
// key frame; "pose" moves bone "c" only, so "b" shows nothing while it plays.
const char* kPose = R"({
 "armature_data":[{"name":"poser","version":0.3,"bone_data":[
   {"name":"b","display_data":[{"displayType":0,"name":"b.png"}]},{"name":"c"}]}],
 "animation_data":[{"name":"poser","mov_data":[
   {"name":"attack","dr":10,"to":0,"lp":true,"mov_bone_data":[{"name":"b","frame_data":[
     {"fi":0,"dI":0},{"fi":2,"dI":0,"evt":"hit"},{"fi":4,"dI":0},{"fi":10,"dI":0}]}]},
   {"name":"pose","dr":10,"to":0,"lp":true,"mov_bone_data":[{"name":"c","frame_data":[
     {"fi":0,"x":1,"dI":-1},{"fi":10,"x":2,"dI":-1}]}]}]}]
})";

}  // namespace

TEST_F(ArmatureBadInput, ABoneAMovementStartedFromAFrameEventLeavesOutStaysHidden) {
    load(kPose);
    for (const float speed : {1.0f, 3.0f}) {
        SCOPED_TRACE(testing::Message() << "speed " << speed);
        CCArmature* armature = CCArmature::create("poser");
        ASSERT_NE(armature, nullptr);
        SwitchOnEvent* handler = new SwitchOnEvent("pose");
        CCArmatureAnimation* animation = armature->getAnimation();
        CCBone* bone = armature->getBone("b");
        EXPECT_EQ(bone->getDisplayManager()->getCurrentDisplayIndex(), 0);
        playUntilSwitched(armature, handler, speed);
        if (HasFatalFailure()) return;
        EXPECT_EQ(bone->getDisplayManager()->getCurrentDisplayIndex(), -1);
        step(armature, 12);
        EXPECT_EQ(bone->getDisplayManager()->getCurrentDisplayIndex(), -1);
        animation->setFrameEventCallFunc(nullptr, nullptr);
        handler->release();
    }
}
