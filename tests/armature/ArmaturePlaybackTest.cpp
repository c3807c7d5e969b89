// ArmaturePlaybackTest.cpp: armatures built from exports: the bone tree and
// first pose, world transforms at chosen times against the bone formulas,
// blend-in and loop types, movement and frame events in order, no drift over
// a thousand looping frames, and hostile names, indices and key frames.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "ArmatureRuntimeFixture.h"
#include "armature/animation/CCTween.h"
#include "armature/datas/CCDatas.h"
#include "armature/display/CCDisplayManager.h"
#include "armature/utils/CCEasing.h"

namespace {

// Two bones: root at rest (10, 20), arm under it at rest (5, 0); "move" loops
// over 10 frames moving root by 10 in x and turning it by 1 radian; "once"
// plays 4 frames once; "still" has no track for arm.
const char* kHero = R"({
 "armature_data":[{"name":"hero","version":0.3,"bone_data":[
   {"name":"arm","parent":"root","x":5,"y":0,"z":1},
   {"name":"root","x":10,"y":20}]}],
 "animation_data":[{"name":"hero","mov_data":[
   {"name":"move","dr":10,"to":0,"drTW":10,"lp":true,"mov_bone_data":[
     {"name":"root","frame_data":[
       {"fi":0,"x":0,"kX":0,"kY":0,"dI":-1},
       {"fi":5,"x":5,"kX":0.5,"kY":0.5,"dI":-1,"evt":"step"},
       {"fi":10,"x":10,"kX":1,"kY":1,"dI":-1}]},
     {"name":"arm","frame_data":[{"fi":0,"dI":-1}]}]},
   {"name":"once","dr":4,"to":0,"lp":false,"mov_bone_data":[
     {"name":"root","frame_data":[{"fi":0,"x":0,"dI":-1},{"fi":4,"x":8,"dI":-1}]}]}
 ]}]
})";

CCBaseData* world(CCArmature* armature, const char* bone) { return armature->getBone(bone)->getWorldInfo(); }

}  // namespace

TEST_F(ArmatureRuntimeTest, BonesAreMadeParentFirstWithTheFirstPose) {
    load(kHero);
    CCArmature* armature = CCArmature::create("hero");
    ASSERT_NE(armature, nullptr);
    CCBone* root = armature->getBone("root");
    CCBone* arm = armature->getBone("arm");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->getParentBone(), root);
    EXPECT_EQ(armature->getTopBoneList()->count(), 1u);
    EXPECT_EQ(armature->getTopBoneList()->objectAtIndex(0), root);
    EXPECT_EQ(arm->getParent(), armature);
    // The first pose is key frame 0 of the first movement: rest values only.
    EXPECT_FLOAT_EQ(world(armature, "root")->x, 10);
    EXPECT_FLOAT_EQ(world(armature, "arm")->x, 15);
    EXPECT_FLOAT_EQ(world(armature, "arm")->y, 20);
    EXPECT_EQ(armature->getAnimation()->getMovementCount(), 2);
}

// A standing bone moved to another parent is placed by its new parent at the
// next step, as one that moves by itself would be.
TEST_F(ArmatureRuntimeTest, ABoneMovedToAnotherParentIsPlacedByIt) {
    load(kHero);
    CCArmature* armature = CCArmature::create("hero");
    ASSERT_NE(armature, nullptr);
    step(armature, 2);
    ASSERT_FLOAT_EQ(world(armature, "arm")->x, 15);
    armature->changeBoneParent(armature->getBone("arm"), "nobody");  // a top bone now
    step(armature, 1);
    EXPECT_FLOAT_EQ(world(armature, "arm")->x, 5);  // its own place, without the root's (10, 20)
    EXPECT_FLOAT_EQ(world(armature, "arm")->y, 0);
    armature->changeBoneParent(armature->getBone("arm"), "root");  // back under the root
    step(armature, 1);
    EXPECT_FLOAT_EQ(world(armature, "arm")->x, 15);
    EXPECT_FLOAT_EQ(world(armature, "arm")->y, 20);
}

TEST_F(ArmatureRuntimeTest, WorldTransformsFollowTheBoneFormulas) {
    load(kHero);
    CCArmature* armature = CCArmature::create("hero");
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("move");
    step(armature, 6);  // the first frame ends the zero-length blend-in: played time 5
    CCBaseData* root = world(armature, "root");
    EXPECT_NEAR(root->x, 15, 1e-4);
    EXPECT_NEAR(root->y, 20, 1e-4);
    EXPECT_NEAR(root->skewX, 0.5, 1e-5);
    EXPECT_NEAR(root->skewY, 0.5, 1e-5);
    EXPECT_NEAR(root->scaleX, 1, 1e-6);

    // The child: rest (5, 0) through the parent's world transform.
    const double a = std::cos(0.5), b = std::sin(0.5);
    CCBaseData* arm = world(armature, "arm");
    EXPECT_NEAR(arm->x, 5 * a + 15, 1e-4);
    EXPECT_NEAR(arm->y, 5 * b + 20, 1e-4);
    EXPECT_NEAR(arm->skewX, 0.5, 1e-5);
    const CCAffineTransform t = armature->getBone("arm")->nodeToArmatureTransform();
    EXPECT_NEAR(t.a, a, 1e-5);
    EXPECT_NEAR(t.b, b, 1e-5);
    EXPECT_NEAR(t.c, b, 1e-5);
    EXPECT_NEAR(t.d, a, 1e-5);
    EXPECT_NEAR(t.tx, 5 * a + 15, 1e-4);

    // Node rotation X adds to the world skew X; rotation Y is subtracted from skew Y.
    CCBone* rootBone = armature->getBone("root");
    rootBone->setRotationX(0.25f);
    rootBone->setRotationY(0.25f);
    rootBone->setTransformDirty(true);
    rootBone->update(0);
    EXPECT_NEAR(root->skewX, 0.75, 1e-5);
    EXPECT_NEAR(root->skewY, 0.25, 1e-5);
}

TEST_F(ArmatureRuntimeTest, LoopingMovementReportsStartOnceThenEveryLoop) {
    load(kHero);
    CCArmature* armature = CCArmature::create("hero");
    ASSERT_NE(armature, nullptr);
    EventRecorder* recorder = new EventRecorder();
    listen(armature, recorder);
    armature->getAnimation()->play("move");
    step(armature, 1);
    ASSERT_EQ(recorder->events.size(), 1u);
    EXPECT_EQ(recorder->events[0], "START:move");
    step(armature, 10);
    step(armature, 10);
    std::vector<std::string> movementEvents;
    int frameEvents = 0;
    for (const std::string& e : recorder->events) {
        if (e.rfind("frame:", 0) == 0) {
            ++frameEvents;
            EXPECT_EQ(e.substr(0, 16), "frame:root:step:");
        } else {
            movementEvents.push_back(e);
        }
    }
    EXPECT_EQ(movementEvents, (std::vector<std::string>{"START:move", "LOOP_COMPLETE:move", "LOOP_COMPLETE:move"}));
    EXPECT_EQ(frameEvents, 2);
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "move");
    recorder->release();
}

TEST_F(ArmatureRuntimeTest, SinglePlayReportsStartThenCompleteOnce) {
    load(kHero);
    CCArmature* armature = CCArmature::create("hero");
    ASSERT_NE(armature, nullptr);
    EventRecorder* recorder = new EventRecorder();
    listen(armature, recorder);
    armature->getAnimation()->play("once");
    step(armature, 1);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"START:once"}));
    step(armature, 3);
    EXPECT_EQ(recorder->events.size(), 1u);
    step(armature, 1);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"START:once", "COMPLETE:once"}));
    step(armature, 5);
    EXPECT_EQ(recorder->events.size(), 2u);
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "");
    // Bones without a track in the movement are hidden and stopped.
    EXPECT_TRUE(armature->getBone("arm")->getTween()->isComplete());
    recorder->release();
}

TEST_F(ArmatureRuntimeTest, BlendInFollowsASineCurve) {
    load(kHero);
    CCArmature* armature = CCArmature::create("hero");
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("move");
    step(armature, 6);  // root at x 5 (world 15)
    // A blend-in of 4 frames back to key frame 0 of "once" (x 0): after two
    // frames the bone is sin(0.5 × π/2) of the way.
    armature->getAnimation()->play("once", 4);
    step(armature, 2);
    const double expected = 5 - 5 * std::sin(0.5 * 1.5707963267948966);
    EXPECT_NEAR(world(armature, "root")->x - 10, expected, 1e-3);
}

TEST_F(ArmatureRuntimeTest, AThousandLoopingFramesDoNotDrift) {
    load(kHero);
    CCArmature* armature = CCArmature::create("hero");
    ASSERT_NE(armature, nullptr);
    // arm keeps its pose while root moves it every frame: its tween data is
    // never rewritten, so any fold of its rest values into it would pile up.
    armature->getBone("arm")->setIgnoreMovementBoneData(true);
    armature->getAnimation()->play("still_missing");  // ignored: unknown
    CCArmatureData* data = armature->getArmatureData();
    ASSERT_NE(data, nullptr);
    CCMovementData* move = armature->getAnimation()->getAnimationData()->getMovement("move");
    move->movementBones.removeObjectForKey("arm");
    armature->getAnimation()->play("move");
    step(armature, 6);
    const float x = world(armature, "arm")->x;
    const float y = world(armature, "arm")->y;
    step(armature, 1000);
    EXPECT_NEAR(world(armature, "arm")->x, x, 1e-3);
    EXPECT_NEAR(world(armature, "arm")->y, y, 1e-3);
    EXPECT_NEAR(world(armature, "root")->x, 15, 1e-3);
}

TEST_F(ArmatureRuntimeTest, UnknownNamesAndIndicesAreIgnored) {
    load(kHero);
    EXPECT_EQ(CCArmature::create("nobody"), nullptr);
    CCArmature* armature = CCArmature::create("hero");
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("move");
    step(armature, 3);
    const float x = world(armature, "root")->x;
    armature->getAnimation()->play("nothing");
    armature->getAnimation()->play(nullptr);
    armature->getAnimation()->playByIndex(2);
    armature->getAnimation()->playByIndex(-1);
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "move");
    step(armature, 1);
    EXPECT_GT(world(armature, "root")->x, x);
    armature->getAnimation()->playByIndex(1);
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "once");
    // A display index past the list hides the bone instead.
    armature->getBone("root")->switchDisplay(7, true);
    EXPECT_EQ(armature->getBone("root")->getDisplayManager()->getCurrentDisplayIndex(), -1);
    EXPECT_TRUE(armature->getBone("root")->getDisplayManager()->isDisplayForced());
}

TEST_F(ArmatureRuntimeTest, UnsortedAndRepeatedKeyFramesEndTheSpanSearch) {
    load(R"({"armature_data":[{"name":"bad","version":0.3,"bone_data":[{"name":"b"}]}],
      "animation_data":[{"name":"bad","mov_data":[{"name":"m","dr":12,"to":0,"mov_bone_data":[
        {"name":"b","frame_data":[{"fi":0,"dI":-1},{"fi":9,"dI":-1},{"fi":3,"dI":-1,"evt":"e"},
                                  {"fi":3,"dI":-1},{"fi":11,"dI":-1}]}]}]}]})");
    CCArmature* armature = CCArmature::create("bad");
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("m");
    step(armature, 40);
    SUCCEED();
}

TEST_F(ArmatureRuntimeTest, SpeedScaleAndPauseReachEveryTween) {
    load(kHero);
    CCArmature* armature = CCArmature::create("hero");
    ASSERT_NE(armature, nullptr);
    CCArmatureAnimation* animation = armature->getAnimation();
    animation->play("move");
    step(armature, 1);
    animation->setSpeedScale(2);
    EXPECT_FLOAT_EQ(armature->getBone("root")->getTween()->getProcessScale(), 2);
    step(armature, 2);  // played time 4
    EXPECT_NEAR(world(armature, "root")->x, 14, 1e-4);
    animation->pause();
    EXPECT_TRUE(armature->getBone("root")->getTween()->isPause());
    step(armature, 3);
    EXPECT_NEAR(world(armature, "root")->x, 14, 1e-4);
    animation->resume();
    step(armature, 1);
    EXPECT_NEAR(world(armature, "root")->x, 16, 1e-4);
}

TEST_F(ArmatureRuntimeTest, AnUnnamedArmatureRegistersEmptyRecords) {
    CCArmature* armature = CCArmature::create();
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getName(), "new_armature");
    EXPECT_EQ(manager()->getArmatureData("new_armature"), armature->getArmatureData());
    EXPECT_EQ(manager()->getAnimationData("new_armature"), armature->getAnimation()->getAnimationData());
    const CCRect box = armature->boundingBox();
    EXPECT_EQ(box.size.width, 0);
    // A bone added by hand under an unknown parent becomes a top bone.
    CCBone* bone = CCBone::create("loose");
    armature->addBone(bone, "nobody");
    EXPECT_EQ(armature->getTopBoneList()->count(), 1u);
    CCBone* child = CCBone::create("child");
    armature->addBone(child, "loose");
    EXPECT_EQ(child->getParentBone(), bone);
    armature->changeBoneParent(child, nullptr);
    EXPECT_EQ(child->getParentBone(), nullptr);
    EXPECT_EQ(armature->getTopBoneList()->count(), 1u);
    // Moving a bone under its own descendant would loop: it becomes a top bone.
    armature->changeBoneParent(child, "loose");
    armature->changeBoneParent(bone, "child");
    EXPECT_EQ(bone->getParentBone(), nullptr);
    armature->removeBone(child, true);
    EXPECT_EQ(armature->getBone("child"), nullptr);
    armature->update(0.01f);
}

TEST(ArmatureEasing, CurvesMeetTheirEnds) {
    for (int type = 0; type <= 31; ++type) {
        EXPECT_NEAR(CCEasing::ease(0, 1, 0, 1, type), 0, 1e-5) << type;
        EXPECT_NEAR(CCEasing::ease(0, 1, 1, 1, type), 1, 1e-5) << type;
    }
    EXPECT_NEAR(CCEasing::ease(0, 1, 0.5f, 1, 6), 0.5, 1e-6);
    EXPECT_NEAR(CCEasing::ease(0, 1, 0.5f, 1, 31), CCEasing::ease(0, 1, 0.5f, 1, 2), 1e-7);
    EXPECT_NEAR(CCEasing::ease(0, 1, 0.5f, 1, 4), 0.25, 1e-6);
}

namespace {
// Removes a bone of the armature when a frame event arrives.
class BoneRemover : public CCObject {
public:
    void onFrame(CCBone* bone, const char* name, int origin, int current) {
        (void)name;
        (void)origin;
        (void)current;
        if (armature != nullptr && armature->getBone(bone->getName().c_str()) == bone) {
            armature->removeBone(bone, recursion);
            ++removed;
        }
    }
    CCArmature* armature = nullptr;
    bool recursion = false;
    int removed = 0;
};
}  // namespace

TEST_F(ArmatureRuntimeTest, RemovingABoneOfAPlayingArmatureTakesItsTweenOutOfPlay) {
    load(kHero);
    struct Case {
        const char* bone;
        bool recursion;
        bool fromFrameEvent;
    };
    const Case cases[] = {{"arm", false, false}, {"root", false, false}, {"root", true, false},
                          {"root", false, true}, {"root", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bone << (c.recursion ? " with its children" : "")
                                        << (c.fromFrameEvent ? " from its frame event" : ""));
        CCArmature* armature = CCArmature::create("hero");
        ASSERT_NE(armature, nullptr);
        armature->retain();
        CCArmatureAnimation* animation = armature->getAnimation();
        animation->play("move");
        step(armature, 2);
        CCTween* tween = armature->getBone(c.bone)->getTween();
        ASSERT_NE(animation->getTweenList()->indexOfObject(tween), CC_INVALID_INDEX);
        BoneRemover* remover = new BoneRemover();
        if (c.fromFrameEvent) {
            remover->armature = armature;
            remover->recursion = c.recursion;
            animation->setFrameEventCallFunc(remover, frameEvent_selector(BoneRemover::onFrame));
            step(armature, 4);  // the event sits at frame 5
            EXPECT_EQ(remover->removed, 1);
        } else {
            armature->removeBone(armature->getBone(c.bone), c.recursion);
        }
        EXPECT_EQ(armature->getBone(c.bone), nullptr);
        EXPECT_EQ(animation->getTweenList()->count(), 1u);
        step(armature, 25);
        drainPool();
        step(armature, 5);
        animation->play("move");
        step(armature, 3);
        animation->setFrameEventCallFunc(nullptr, nullptr);
        remover->release();
        armature->release();
    }
}

TEST_F(ArmatureRuntimeTest, OutOfRangeNumbersFromExportsAndCallersStayInRange) {
    // Every number the exports can carry at its extreme: the tracks' scale and
    // delay, the colour multipliers and offsets, the movements' durations.
    const std::string xml = R"(<skeleton version="2.0"><armatures><armature name="wild">
        <b name="root"/><b name="tail" parent="root"/></armature></armatures>
      <animations><animation name="wild">
        <mov name="big" dr="2147483647" to="2" drTW="2147483647" lp="1">
          <b name="root" sc="3e38" dl="-3e38">
            <f dr="1"><colorTransform a="2147483647" aM="2147483647" r="-2147483648" rM="-2147483648"/></f>
            <f dr="2147483647"><colorTransform a="-2147483648" aM="-2147483648"/></f></b>
          <b name="tail" sc="nan" dl="inf"><f dr="3"/><f dr="3"/></b></mov>
        <mov name="small" dr="-2147483648" to="-2147483648" drTW="-2147483648" lp="0">
          <b name="root" sc="-3e38" dl="3e38"><f dr="-2147483648"/><f dr="5"/></b></mov>
      </animation></animations></skeleton>)";
    CCDataReaderHelper::addDataFromXml(xml.data(), xml.size());
    load(R"({"armature_data":[{"name":"wilder","version":0.3,"bone_data":[{"name":"root"}]}],
      "animation_data":[{"name":"wilder","mov_data":[
        {"name":"big","dr":4294967296,"to":1,"drTW":1e300,"lp":true,"mov_bone_data":[
          {"name":"root","dl":-1e300,"frame_data":[
            {"fi":0,"color":[{"a":2147483647,"r":-2147483648,"g":1e300,"b":255}]},
            {"fi":2147483647,"color":[{"a":-2147483648,"r":2147483647,"g":-1e300,"b":0}]}]}]},
        {"name":"small","dr":-4294967296,"lp":false,"mov_bone_data":[
          {"name":"root","dl":1e300,"frame_data":[{"fi":-2147483648},{"fi":2147483647},{"fi":3}]}]}]}]})");

    const int kCalls[][4] = {{-1, -1, -1, 10000},
                             {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
                             {INT_MIN, INT_MIN, INT_MIN, INT_MIN},
                             {0, INT_MAX, 1, -1},
                             {1, INT_MIN, -1, 0}};
    for (const char* name : {"wild", "wilder"}) {
        CCArmature* armature = CCArmature::create(name);
        ASSERT_NE(armature, nullptr);
        CCArmatureAnimation* animation = armature->getAnimation();
        for (const char* movement : {"big", "small"}) {
            for (const auto& call : kCalls) {
                SCOPED_TRACE(testing::Message() << name << " " << movement << " " << call[0] << " " << call[1]);
                animation->play(movement, call[0], call[1], call[2], call[3]);
                for (int frame = 0; frame < 6; ++frame) {
                    step(armature);
                    armature->getBone("root")->refreshDisplayColor();
                    animation->getCurrentFrameIndex();
                    armature->getBone("root")->getTween()->getCurrentFrameIndex();
                }
                CCFrameData* pose = armature->getBone("root")->getTweenData();
                for (int channel : {pose->a, pose->r, pose->g, pose->b}) {
                    EXPECT_LE(std::abs(channel), 1 << 16);
                }
            }
        }
        // Speed scales and frame intervals at the float range's ends.
        for (float scale : {FLT_MAX, -FLT_MAX, 0.0f}) {
            animation->play("big");
            animation->setSpeedScale(scale);
            step(armature, 3);
            animation->getCurrentFrameIndex();
        }
        animation->setSpeedScale(1);

        // Loop types outside the enumeration are refused: the clock keeps its own.
        for (int loop : {INT_MIN, -5, 3, INT_MAX}) {
            animation->play("big");
            const int before = animation->getLoop();
            animation->setLoop(loop);
            EXPECT_EQ(animation->getLoop(), before);
            armature->getBone("root")->getTween()->setLoop(loop);
            EXPECT_GE(armature->getBone("root")->getTween()->getLoop(), kCCArmatureSingleFrame);
            EXPECT_LE(armature->getBone("root")->getTween()->getLoop(), kCCArmatureSingle);
            step(armature, 3);
        }
    }

    // What the readers stored is within the ranges the clocks can count.
    CCMovementData* big = manager()->getAnimationData("wild")->getMovement("big");
    CCMovementBoneData* root = big->getMovementBone("root");
    EXPECT_LE(big->duration, 1 << 24);
    EXPECT_LE(std::fabs(root->scale), 100.0f);
    EXPECT_LE(std::fabs(root->delay), 1.0f);
    EXPECT_FLOAT_EQ(big->getMovementBone("tail")->scale, 1.0f);
    EXPECT_FLOAT_EQ(big->getMovementBone("tail")->delay, 0.0f);
    CCFrameData* first = static_cast<CCFrameData*>(root->frames.objectAtIndex(0));
    EXPECT_LE(first->a, 1 << 16);
    EXPECT_GE(first->r, -(1 << 16));
    CCMovementData* small = manager()->getAnimationData("wilder")->getMovement("small");
    EXPECT_GE(small->duration, -(1 << 24));
    EXPECT_LE(manager()->getAnimationData("wilder")->getMovement("big")->duration, 1 << 24);
}

// Speeds, frame intervals and steps that the clock cannot count: a speed that
// is not a finite number is refused, a finite one is kept however large, and
// whatever the product of speed, movement scale and step, the pose stays a
// pose (finite, channels in their range) and the clock plays on afterwards.
TEST_F(ArmatureRuntimeTest, SpeedsAndStepsTheClockCannotCountLeaveItPlaying) {
    load(armature_test::kFaderExport);
    CCArmature* armature = CCArmature::create("fader");
    ASSERT_NE(armature, nullptr);
    CCArmatureAnimation* animation = armature->getAnimation();
    const float interval = animation->getAnimationInternal();
    struct Case {
        const char* movement;
        float speed;
        float kept;  // the speed scale afterwards
        float frameInterval;
        float dt;
    };
    const Case kCases[] = {
        {"fade", INFINITY, 1, interval, interval},
        {"fade", -INFINITY, 1, interval, interval},
        {"fade", NAN, 1, interval, interval},
        {"fade", FLT_MAX, FLT_MAX, interval, interval},
        {"rush", 1e30f, 1e30f, interval, interval},
        {"rush", -1e30f, -1e30f, interval, interval},
        {"rush", 1, 1, interval, interval},
        {"fade", 1, 1, 1e-40f, interval},
        {"fade", 1, 1, interval, -1e38f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.movement << " speed " << c.speed << " interval "
                                        << c.frameInterval << " dt " << c.dt);
        animation->setSpeedScale(1);
        animation->setAnimationInternal(interval);
        animation->play(c.movement);
        step(armature, 3);
        animation->setSpeedScale(c.speed);
        EXPECT_EQ(animation->getSpeedScale(), c.kept);
        animation->setAnimationInternal(c.frameInterval);
        for (int frame = 0; frame < 4; ++frame) armature->update(c.dt);
        CCFrameData* pose = armature->getBone("root")->getTweenData();
        EXPECT_TRUE(std::isfinite(pose->x));
        for (int channel : {pose->a, pose->r, pose->g, pose->b}) {
            EXPECT_GE(channel, 0);
            EXPECT_LE(channel, 255);
        }

        // Back at a sane speed the movement plays on from a countable frame:
        // a fresh play of "fade" reaches x 5 half way through its loop.
        animation->setSpeedScale(1);
        animation->setAnimationInternal(interval);
        step(armature, 2);
        EXPECT_TRUE(std::isfinite(animation->getCurrentPercent()));
        EXPECT_TRUE(std::isfinite(armature->getBone("root")->getTween()->getCurrentPercent()));
        animation->play("fade", 0);
        step(armature, 6);
        EXPECT_NEAR(armature->getBone("root")->getTweenData()->x, 5, 1e-3);
        EXPECT_EQ(armature->getBone("root")->getTweenData()->a, 127);
    }
}

// A frame interval the clock cannot count in (no number, endless, zero or
// below) stopped the armature for good without a word: every clock refuses to
// step on it. It is refused with a line, and the armature plays on at the
// interval it had.
TEST_F(ArmatureRuntimeTest, AFrameIntervalNoClockCanCountInIsRefusedWithALine) {
    load(armature_test::kFaderExport);
    CCArmature* armature = CCArmature::create("fader");
    ASSERT_NE(armature, nullptr);
    CCArmatureAnimation* animation = armature->getAnimation();
    const float interval = animation->getAnimationInternal();
    CCTween* tween = armature->getBone("root")->getTween();
    for (float bad : {NAN, INFINITY, -INFINITY, 0.0f, -interval}) {
        SCOPED_TRACE(testing::Message() << "interval " << bad);
        animation->play("fade", 0);
        testing::internal::CaptureStdout();
        animation->setAnimationInternal(bad);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("Engine: armature fader: frame interval "), std::string::npos) << log;
        EXPECT_NE(log.find(" is no number of seconds a frame can last, kept "), std::string::npos) << log;
        EXPECT_EQ(animation->getAnimationInternal(), interval);
        EXPECT_EQ(tween->getAnimationInternal(), interval);
        // Half way through the loop of "fade": x 5.
        step(armature, 6);
        EXPECT_NEAR(armature->getBone("root")->getTweenData()->x, 5, 1e-3);
    }
    // A finite positive interval, however small or large, is taken.
    for (float good : {1e-40f, 1e30f, interval / 2}) {
        animation->setAnimationInternal(good);
        EXPECT_EQ(animation->getAnimationInternal(), good);
        EXPECT_EQ(tween->getAnimationInternal(), good);
    }
    drainPool();
}
