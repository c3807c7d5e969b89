// AnimateTest.cpp: the animate action stepping through frames and loops,
// restoring the sprite's frame, its copy and reverse, and animations it cannot
// time or targets that are not sprites.
#include <gtest/gtest.h>

#include "FramesTestSupport.h"
#include "actions/CCActionAnimate.h"
#include "base/CCArray.h"
#include "nodes/CCNode.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "textures/CCTexture2D.h"

namespace {

class AnimateTest : public FramesTest {
protected:
    void SetUp() override {
        FramesTest::SetUp();
        writeImage("strip.png", 64, 16);
        for (int i = 0; i < 4; ++i) {
            m_frames[i] = CCSpriteFrame::createWithTexture(texture("strip.png"),
                                                           CCRect(i * 16.0f, 0, 16, 16));
        }
    }

    // Frames 0, 1, 2 with the given delay units, a unit of 0.5 s.
    CCAnimation* animation(float u0, float u1, float u2, unsigned int loops) {
        CCArray* list = CCArray::create();
        const float units[] = {u0, u1, u2};
        for (int i = 0; i < 3; ++i) {
            CCAnimationFrame* frame = new CCAnimationFrame();
            frame->initWithSpriteFrame(m_frames[i], units[i], nullptr);
            list->addObject(frame);
            frame->release();
        }
        return CCAnimation::create(list, 0.5f, loops);
    }

    // The index of the frame the sprite shows; -1 for none of them.
    int shown(CCSprite* sprite) {
        for (int i = 0; i < 4; ++i) {
            if (sprite->isFrameDisplayed(m_frames[i])) return i;
        }
        return -1;
    }

    CCSprite* spriteShowing(int frame) { return CCSprite::createWithSpriteFrame(m_frames[frame]); }

    CCSpriteFrame* m_frames[4] = {};
};

}  // namespace

TEST_F(AnimateTest, StepsThroughFramesAndLoops) {
    // Units 1, 1, 2: split times 0, 0.25, 0.5 of each loop.
    CCAnimate* animate = CCAnimate::create(animation(1, 1, 2, 2));
    ASSERT_NE(animate, nullptr);
    EXPECT_FLOAT_EQ(animate->getDuration(), 4.0f);
    CCSprite* sprite = spriteShowing(3);
    animate->startWithTarget(sprite);
    struct Step {
        float t;
        int frame;
    };
    // Loop 2 starts at t = 0.5; 0.8 is local 0.6, which passes frames 1 and 2 at once.
    const Step steps[] = {{0.0f, 0}, {0.1f, 0},  {0.15f, 1}, {0.3f, 2},
                          {0.6f, 0}, {0.65f, 1}, {0.8f, 2},  {1.0f, 2}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.t);
        animate->update(s.t);
        EXPECT_EQ(shown(sprite), s.frame);
    }

    // Through the interval steps: 2 s at 0.5 s a tick.
    CCAnimate* stepped = CCAnimate::create(animation(1, 1, 2, 1));
    sprite = spriteShowing(3);
    stepped->startWithTarget(sprite);
    const int expected[] = {0, 1, 2, 2};
    for (int i = 0; i < 4; ++i) {
        stepped->step(i == 0 ? 0.0f : 0.5f);
        EXPECT_EQ(shown(sprite), expected[i]) << "tick " << i;
    }
}

TEST_F(AnimateTest, RestoresTheOriginalFrameOnlyWhenAsked) {
    for (bool restore : {true, false}) {
        SCOPED_TRACE(restore);
        CCAnimation* anim = animation(1, 1, 1, 1);
        anim->setRestoreOriginalFrame(restore);
        CCAnimate* animate = CCAnimate::create(anim);
        CCSprite* sprite = spriteShowing(3);
        animate->startWithTarget(sprite);
        animate->update(1.0f);
        EXPECT_EQ(shown(sprite), 2);
        animate->stop();
        EXPECT_EQ(shown(sprite), restore ? 3 : 2);

        // Run again on another sprite: the first sprite's frame is not kept.
        CCSprite* other = spriteShowing(1);
        animate->startWithTarget(other);
        animate->update(1.0f);
        animate->stop();
        EXPECT_EQ(shown(other), restore ? 1 : 2);
    }
}

TEST_F(AnimateTest, CopyAndReverse) {
    CCAnimation* anim = animation(1, 1, 2, 1);
    anim->setRestoreOriginalFrame(true);
    CCAnimate* animate = CCAnimate::create(anim);

    CCAnimate* copy = static_cast<CCAnimate*>(animate->copy()->autorelease());
    EXPECT_NE(copy->getAnimation(), anim);
    EXPECT_FLOAT_EQ(copy->getDuration(), animate->getDuration());

    CCAnimate* reversed = static_cast<CCAnimate*>(animate->reverse());
    ASSERT_NE(reversed, nullptr);
    EXPECT_TRUE(reversed->getAnimation()->getRestoreOriginalFrame());
    // Units 2, 1, 1: split times 0, 0.5, 0.75; the frames come last to first.
    CCSprite* sprite = spriteShowing(3);
    reversed->startWithTarget(sprite);
    reversed->update(0.0f);
    EXPECT_EQ(shown(sprite), 2);
    reversed->update(0.6f);
    EXPECT_EQ(shown(sprite), 1);
    reversed->update(0.9f);
    EXPECT_EQ(shown(sprite), 0);
    reversed->stop();
    EXPECT_EQ(shown(sprite), 3);

    EXPECT_EQ(CCAnimate::create(nullptr), nullptr);
}

// Animations from scripts or files may have no length, may gain frames after
// the action was made, or be run on a node that is not a sprite: none of it
// may read outside the split times or divide 0 by 0.
TEST_F(AnimateTest, UntimeableAnimationsAndForeignTargets) {
    struct Case {
        const char* name;
        float u0, u1, u2, delayPerUnit;
    };
    const Case cases[] = {
        {"no delay units", 0, 0, 0, 0.5f},
        {"no delay per unit", 1, 1, 1, 0.0f},
        {"negative units", -1, 1, 0, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCAnimation* anim = animation(c.u0, c.u1, c.u2, 1);
        anim->setDelayPerUnit(c.delayPerUnit);
        CCAnimate* animate = CCAnimate::create(anim);
        ASSERT_NE(animate, nullptr);
        CCSprite* sprite = spriteShowing(3);
        animate->startWithTarget(sprite);
        animate->step(0.0f);
        animate->step(1.0f);
        EXPECT_TRUE(animate->isDone());
        EXPECT_EQ(shown(sprite), 2);
    }

    // A frame added after the action was made has no split time: never shown.
    CCAnimation* growing = animation(1, 1, 1, 1);
    CCAnimate* animate = CCAnimate::create(growing);
    growing->addSpriteFrame(m_frames[3]);
    CCSprite* sprite = spriteShowing(0);
    animate->startWithTarget(sprite);
    animate->update(1.0f);
    EXPECT_EQ(shown(sprite), 2);
    // Frames removed since: nothing past the end is read.
    growing->getFrames()->removeAllObjects();
    animate->startWithTarget(sprite);
    animate->update(1.0f);
    EXPECT_EQ(shown(sprite), 2);

    // Loop counts beyond any float precision.
    CCAnimation* endless = animation(1, 1, 1, 0xFFFFFFFFu);
    CCAnimate* many = CCAnimate::create(endless);
    many->startWithTarget(sprite);
    many->update(0.999f);
    many->update(1.0f);
    EXPECT_EQ(shown(sprite), 2);

    // A plain node as target.
    CCAnimation* restoring = animation(1, 1, 1, 1);
    restoring->setRestoreOriginalFrame(true);
    CCAnimate* onNode = CCAnimate::create(restoring);
    CCNode* node = CCNode::create();
    onNode->startWithTarget(node);
    onNode->update(0.5f);
    onNode->update(1.0f);
    onNode->stop();
}
