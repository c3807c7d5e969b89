// ArmatureDataTest.cpp: the data records' defaults, copies, differences and
// containers, and the transform helpers the readers use.
#include <gtest/gtest.h>

#include <cmath>

#include "armature/datas/CCDatas.h"
#include "armature/utils/CCTransformMath.h"
#include "base/CCAutoreleasePool.h"

namespace {

// Each test runs inside an autorelease pool of its own. Records made with create(), such as the
// animation and the armature in the container test, belong to that pool and live until TearDown
// pops it, so a test must not release them itself. Records made with new are not in the pool and
// need their own release(), while those declared on the stack must never be released to zero.
class ArmatureDataTest : public ::testing::Test {
protected:
    void SetUp() override { CCPoolManager::sharedPoolManager()->push(); }
    // The pop must match the push in SetUp one for one; it releases what the test left in the
    // pool, so nothing carries over into the next test.
    void TearDown() override { CCPoolManager::sharedPoolManager()->pop(); }
};

// The transform defaults are the neutral ones: scales start at 1 and offsets and skews at 0, so a
// fresh record moves, turns and resizes nothing.
TEST_F(ArmatureDataTest, FreshRecordsHaveTheirDefaults) {
    CCBaseData base;
    EXPECT_EQ(base.x, 0);
    EXPECT_EQ(base.y, 0);
    EXPECT_EQ(base.zOrder, 0);
    EXPECT_EQ(base.skewX, 0);
    EXPECT_EQ(base.skewY, 0);
    EXPECT_EQ(base.scaleX, 1);
    EXPECT_EQ(base.scaleY, 1);
    EXPECT_EQ(base.tweenRotation, 0);
    EXPECT_FALSE(base.hasColor);
    // One sum stands for the four channels: 1020 when each is 255, which is opaque white.
    EXPECT_EQ(base.a + base.r + base.g + base.b, 4 * 255);
    // A new record starts with one reference, held by whoever made it. The container test counts
    // on this.
    EXPECT_EQ(base.retainCount(), 1u);

    EXPECT_EQ(CCDisplayData().displayType, kCCArmatureDisplayNone);
    EXPECT_EQ(CCSpriteDisplayData().displayType, kCCArmatureDisplaySprite);
    EXPECT_EQ(CCArmatureDisplayData().displayType, kCCArmatureDisplayArmature);
    EXPECT_EQ(CCParticleDisplayData().displayType, kCCArmatureDisplayParticle);

    CCTextureData texture;
    EXPECT_EQ(texture.pivotX, 0.5f);
    EXPECT_EQ(texture.pivotY, 0.5f);
    EXPECT_EQ(texture.width, 0);
    EXPECT_EQ(texture.height, 0);

    CCFrameData frame;
    EXPECT_EQ(frame.duration, 1);
    EXPECT_TRUE(frame.tweenFrame);
    EXPECT_EQ(frame.displayIndex, 0);
    EXPECT_EQ(frame.frameIndex, 0);
    EXPECT_EQ(frame.tweenEasing, 0);

    CCMovementData movement;
    EXPECT_EQ(movement.scale, 1);
    EXPECT_TRUE(movement.loop);
    EXPECT_EQ(movement.duration, 0);

    CCMovementBoneData track;
    EXPECT_EQ(track.scale, 1);
    EXPECT_EQ(track.delay, 0);
    EXPECT_EQ(track.duration, 0);

    EXPECT_FLOAT_EQ(CCArmatureData().version, 0.1f);
}

// Without a flag the colour difference is zeroed even though the alphas differ (10 and 50). A
// fresh record's channels are 255, so reading 0 here shows that setDifference wrote them and did
// not merely skip them.
TEST_F(ArmatureDataTest, DifferenceColourFollowsAnyFlag) {
    CCBaseData from, to;
    from.a = 10;
    to.a = 50;
    CCBaseData diff;
    diff.setDifference(&from, &to);
    EXPECT_FALSE(diff.hasColor);
    EXPECT_EQ(diff.a, 0);
    EXPECT_EQ(diff.r, 0);

    diff.hasColor = true;  // the receiving record's own flag counts too
    diff.setDifference(&from, &to);
    EXPECT_TRUE(diff.hasColor);
    EXPECT_EQ(diff.a, 40);
    EXPECT_EQ(diff.r, 0);

    // A fresh record is needed here: diff already carries its own flag, which would hide whether
    // the flag of the target counts.
    CCBaseData plain;
    to.hasColor = true;
    plain.setDifference(&from, &to);
    EXPECT_TRUE(plain.hasColor);
    EXPECT_EQ(plain.a, 40);
}

// As from is all zero, the raw difference equals the skew of to. With the limit, 4.0 is past pi
// and becomes 4.0 - 2 pi, about -2.28, the shorter way round; -4.0 mirrors it. Without the limit
// both stay as they are.
TEST_F(ArmatureDataTest, DifferenceWrapsSkewsOnlyWithLimit) {
    struct Case {
        float skew;
        bool limit;
        float expected;
    };
    // Rounded to float, pi is slightly larger than the double M_PI. The case that expects pi to
    // stay unwrapped therefore also fixes the precision of the bound: a comparison with the double
    // value would turn it into -pi.
    const float pi = static_cast<float>(M_PI);
    const Case cases[] = {
        {4.0f, true, 4.0f - 6.2831855f},  {-4.0f, true, -4.0f + 6.2831855f},
        {pi, true, pi},                   {4.0f, false, 4.0f},
        {-4.0f, false, -4.0f},            {1.0f, true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.skew << " limit " << c.limit);
        CCBaseData from, to, diff;
        to.skewX = c.skew;
        to.skewY = c.skew;
        // Neither value is the default 0, so a write by setDifference would show.
        diff.zOrder = 7;
        diff.tweenRotation = 3;
        diff.setDifference(&from, &to, c.limit);
        EXPECT_FLOAT_EQ(diff.skewX, c.expected);
        EXPECT_FLOAT_EQ(diff.skewY, c.expected);
        EXPECT_EQ(diff.zOrder, 7);  // neither is touched
        EXPECT_EQ(diff.tweenRotation, 3);
    }
}

// The tween rotation goes into the two skews with opposite signs, as a turn does. skewX wraps from
// 4.0 to about -2.28 and gains 0.5, giving about -1.78; skewY starts from 0 and loses 0.5.
// Position and scale are plain subtractions, so scaleY gives 1 - 2 = -1.
TEST_F(ArmatureDataTest, DifferenceAddsTargetTweenRotationAfterTheWrap) {
    CCBaseData from, to, diff;
    from.x = 1;
    to.x = 4;
    from.scaleY = 2;
    to.scaleY = 1;
    to.skewX = 4.0f;
    to.tweenRotation = 0.5f;
    diff.setDifference(&from, &to, true);
    EXPECT_FLOAT_EQ(diff.x, 3);
    EXPECT_FLOAT_EQ(diff.scaleY, -1);
    EXPECT_FLOAT_EQ(diff.skewX, 4.0f - 6.2831855f + 0.5f);
    EXPECT_FLOAT_EQ(diff.skewY, -0.5f);
}

// The channels are wider than a byte and getColor does not clamp them: 300 is 256 + 44 and gives
// 44, 256 gives 0, and -1 has all its low bits set and gives 255.
TEST_F(ArmatureDataTest, ColourKeepsTheLowEightBits) {
    CCBaseData data;
    data.a = 300;
    data.r = -1;
    data.g = 256;
    data.b = 7;
    const ccColor4B c = data.getColor();
    EXPECT_EQ(c.a, 44);
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.b, 7);
    data.setColor(ccc4(1, 2, 3, 4));
    EXPECT_EQ(data.r, 1);
    EXPECT_EQ(data.g, 2);
    EXPECT_EQ(data.b, 3);
    EXPECT_EQ(data.a, 4);
}

TEST_F(ArmatureDataTest, FrameCopyTakesFrameFieldsOnlyFromFrames) {
    CCFrameData target;
    target.frameIndex = 9;
    target.duration = 5;
    target.displayIndex = 3;
    target.eventName = "keep";

    CCBaseData base;
    base.x = 2;
    base.hasColor = true;
    base.a = 10;
    // A source that is only a CCBaseData changes the pose and colour; the duration and display
    // index set above must survive.
    target.copyFrom(&base);
    EXPECT_EQ(target.x, 2);
    EXPECT_TRUE(target.hasColor);
    EXPECT_EQ(target.a, 10);
    EXPECT_EQ(target.duration, 5);
    EXPECT_EQ(target.displayIndex, 3);

    CCFrameData source;
    source.x = 4;
    source.frameIndex = 1;
    source.duration = 6;
    source.displayIndex = -1;
    source.tweenEasing = 10000;
    source.blendType = 2;
    source.tweenFrame = false;
    source.eventName = "evt";
    source.movementName = "mov";
    source.soundName = "sd";
    source.soundEffectName = "sdE";
    // A source that is a frame also hands over its duration, display, easing, blend type and tween
    // flag. The target keeps its own frame index and its own event, movement and sound names.
    target.copyFrom(&source);
    EXPECT_EQ(target.x, 4);
    EXPECT_EQ(target.duration, 6);
    EXPECT_EQ(target.displayIndex, -1);
    EXPECT_EQ(target.tweenEasing, 10000);
    EXPECT_EQ(target.blendType, 2);
    EXPECT_FALSE(target.tweenFrame);
    EXPECT_EQ(target.frameIndex, 9);
    EXPECT_EQ(target.eventName, "keep");
    EXPECT_EQ(target.movementName, "");
    EXPECT_EQ(target.soundName, "");
}

TEST_F(ArmatureDataTest, ContainersReplaceByNameAndOwnTheirRecords) {
    CCAnimationData* animation = CCAnimationData::create();
    CCMovementData* first = new CCMovementData();
    first->name = "run";
    CCMovementData* second = new CCMovementData();
    second->name = "run";
    animation->addMovement(first);
    EXPECT_EQ(first->retainCount(), 2u);  // ours and the animation's
    // The second "run" takes the place of the first in the lookup, and the animation drops its
    // reference to the first. The list of names is only appended to, so it holds "run" twice while
    // the count of movements is 1.
    animation->addMovement(second);
    // From here the animation alone keeps second alive. The reference to first is held longer, so
    // that its count can still be read after the replacement.
    second->release();
    EXPECT_EQ(animation->getMovement("run"), second);
    EXPECT_EQ(animation->getMovementCount(), 1);
    ASSERT_EQ(animation->movementNames.size(), 2u);
    EXPECT_EQ(animation->movementNames[1], "run");
    EXPECT_EQ(first->retainCount(), 1u);
    first->release();
    EXPECT_EQ(animation->getMovement("walk"), nullptr);
    EXPECT_EQ(animation->getMovement(nullptr), nullptr);

    CCArmatureData* armature = CCArmatureData::create();
    CCBoneData* bone = new CCBoneData();
    bone->init();
    bone->name = "arm";
    armature->addBone(bone);
    bone->release();
    EXPECT_EQ(armature->getBone("arm"), bone);
    EXPECT_EQ(armature->getBone("leg"), nullptr);
    EXPECT_EQ(armature->getBone(nullptr), nullptr);

    CCMovementBoneData track;
    track.init();
    CCFrameData* frame = new CCFrameData();
    track.addFrame(frame);
    frame->release();
    EXPECT_EQ(track.getFrame(0), frame);
    // An index outside the track, negative ones included, gives null instead of reaching into the
    // array.
    EXPECT_EQ(track.getFrame(1), nullptr);
    EXPECT_EQ(track.getFrame(-1), nullptr);

    CCContourData contour;
    contour.init();
    CCPoint p(3, -4);
    contour.addVertex(&p);
    // A null point is ignored, so the count stays at 1.
    contour.addVertex(nullptr);
    ASSERT_EQ(contour.vertices.count(), 1u);
    CCContourVertex2* v = static_cast<CCContourVertex2*>(contour.vertices.objectAtIndex(0));
    EXPECT_EQ(v->x, 3);
    EXPECT_EQ(v->y, -4);
}

TEST_F(ArmatureDataTest, TransformRoundTripAndParentRelative) {
    CCBaseData data;
    data.x = 10;
    data.y = -5;
    data.skewX = 0.3f;
    data.skewY = -1.2f;
    data.scaleX = 2;
    data.scaleY = 0.5f;
    CCAffineTransform t = CCAffineTransformMakeIdentity();
    CCTransformMath::dataToTransform(&data, t);
    // The matrix takes its x axis from scaleX and skewY and its y axis from scaleY and skewX;
    // swapping the skews would break both checks.
    EXPECT_FLOAT_EQ(t.a, 2 * std::cos(-1.2f));
    EXPECT_FLOAT_EQ(t.c, 0.5f * std::sin(0.3f));
    CCBaseData back;
    back.zOrder = 3;
    CCTransformMath::transformToData(t, &back);
    EXPECT_NEAR(back.x, 10, 1e-5);
    EXPECT_NEAR(back.y, -5, 1e-5);
    EXPECT_NEAR(back.skewX, 0.3f, 1e-5);
    EXPECT_NEAR(back.skewY, -1.2f, 1e-5);
    EXPECT_NEAR(back.scaleX, 2, 1e-5);
    EXPECT_NEAR(back.scaleY, 0.5f, 1e-5);
    // A matrix carries no z order, so transformToData must leave the one already in the record.
    EXPECT_EQ(back.zOrder, 3);

    // A child at (10, 0) under a parent at (5, 0) turned a quarter (skews +q, -q):
    // in the parent's frame it lies 5 along the parent's y axis, turned back.
    CCBaseData child, parent;
    child.x = 10;
    parent.x = 5;
    parent.skewX = static_cast<float>(M_PI / 2);
    parent.skewY = static_cast<float>(-M_PI / 2);
    // The child is rewritten in place. Check by going back: the parent has c = sin(pi / 2) = 1, so
    // its point (0, 5) lands at x = 5 + 5 = 10, where the child was.
    CCTransformMath::relativeToParent(&child, &parent);
    EXPECT_NEAR(child.x, 0, 1e-5);
    EXPECT_NEAR(child.y, 5, 1e-5);
    // Angles compare by direction: atan2 may answer -pi for pi.
    EXPECT_NEAR(std::cos(child.skewX), 0, 1e-5);
    EXPECT_NEAR(std::sin(child.skewX), -1, 1e-5);
    EXPECT_NEAR(child.skewY, M_PI / 2, 1e-5);
    EXPECT_NEAR(child.scaleX, 1, 1e-5);

    CCBaseData sum;
    // Scales are added, not multiplied: the default 1 plus 2 gives 3. Subtracting the same data
    // then restores the starting values.
    CCTransformMath::addData(&sum, &data);
    EXPECT_FLOAT_EQ(sum.x, 10);
    EXPECT_FLOAT_EQ(sum.scaleX, 3);
    CCTransformMath::subtractData(&sum, &data);
    EXPECT_FLOAT_EQ(sum.x, 0);
    EXPECT_FLOAT_EQ(sum.scaleX, 1);
}

}  // namespace
