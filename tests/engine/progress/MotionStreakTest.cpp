// MotionStreakTest.cpp: the ribbon's points (append rule, fading, limits), its
// refusals, and the strip read back as pixels while it follows a moving point.
#include <gtest/gtest.h>

#include <cmath>

#include "misc_nodes/CCMotionStreak.h"
#include "shaders/ccGLStateCache.h"
#include "support/RenderTestSupport.h"
#include "textures/CCTexture2D.h"

using namespace render_test;

namespace {

class MotionStreakTest : public RenderTest {
protected:
    void TearDown() override {
        // The scheduler holds every streak until its update is unscheduled.
        for (CCMotionStreak* streak : m_streaks) streak->unscheduleUpdate();
        m_streaks.clear();
        RenderTest::TearDown();
    }
    CCMotionStreak* make(float fade, float minSeg, float stroke) {
        CCMotionStreak* streak = CCMotionStreak::create(fade, minSeg, stroke, ccc3(255, 255, 255), makeQuadrantTexture(2));
        if (streak) m_streaks.push_back(streak);
        return streak;
    }
    // Lit pixels on row y between x0 and x1.
    int litOnRow(int y, int x0, int x1) {
        int lit = 0;
        for (int x = x0; x < x1; ++x) lit += readPixel(x, y).a != 0;
        return lit;
    }
    std::vector<CCMotionStreak*> m_streaks;
};

TEST_F(MotionStreakTest, InitialisationAndLimits) {
    CCMotionStreak* streak = make(0.5f, -1, 10);
    ASSERT_NE(streak, nullptr);
    EXPECT_EQ(streak->getMaxPoints(), 32u);
    EXPECT_TRUE(streak->isFastMode());
    EXPECT_FALSE(streak->isStartingPositionInitialized());
    EXPECT_EQ(streak->getAnchorPoint().x, 0.0f);
    EXPECT_TRUE(streak->isIgnoreAnchorPointForPosition());
    // Opacity is not the streak's: only fading makes it transparent.
    streak->setOpacity(100);
    EXPECT_EQ(streak->getOpacity(), 0);
    streak->setOpacityModifyRGB(true);
    EXPECT_FALSE(streak->isOpacityModifyRGB());
}

TEST_F(MotionStreakTest, BadArgumentsFailToInitialise) {
    const float fades[] = {0.0f, -1.0f, NAN, INFINITY, 1e9f};
    for (float fade : fades) EXPECT_EQ(make(fade, -1, 10), nullptr) << fade;
    EXPECT_EQ(make(1, NAN, 10), nullptr);
    EXPECT_EQ(make(1, -1, INFINITY), nullptr);
    EXPECT_EQ(CCMotionStreak::create(1, -1, 10, ccc3(1, 2, 3), static_cast<CCTexture2D*>(nullptr)), nullptr);
    EXPECT_EQ(CCMotionStreak::create(1, -1, 10, ccc3(1, 2, 3), "no/such/image.png"), nullptr);
    EXPECT_EQ(CCMotionStreak::create(1, -1, 10, ccc3(1, 2, 3), static_cast<const char*>(nullptr)), nullptr);
}

TEST_F(MotionStreakTest, PointsAreAppendedOnlyWhenFarEnough) {
    CCMotionStreak* streak = make(1, -1, 10);  // minimum segment 2 units
    // Nothing before a position is set.
    streak->update(0.01f);
    EXPECT_EQ(streak->getNumberOfPoints(), 0u);
    streak->setPosition(CCPoint(10, 10));
    EXPECT_EQ(streak->getPosition().x, 0.0f) << "the node itself stays put";
    streak->update(0.01f);
    EXPECT_EQ(streak->getNumberOfPoints(), 1u);
    streak->setPosition(CCPoint(11, 10));
    streak->update(0.01f);
    EXPECT_EQ(streak->getNumberOfPoints(), 1u) << "1 unit is below the minimum";
    streak->setPosition(CCPoint(13, 10));
    streak->update(0.01f);
    EXPECT_EQ(streak->getNumberOfPoints(), 2u);

    // The ribbon never holds more than its maximum.
    for (int i = 0; i < 200; ++i) {
        streak->setPosition(CCPoint(20.0f + 3.0f * i, 10));
        streak->update(0.001f);
    }
    EXPECT_EQ(streak->getNumberOfPoints(), streak->getMaxPoints());
}

TEST_F(MotionStreakTest, PointsFadeAndGoAfterTheFadeTime) {
    CCMotionStreak* streak = make(1, -1, 10);
    streak->setPosition(CCPoint(0, 0));
    streak->update(0);
    streak->setPosition(CCPoint(10, 0));
    streak->update(0.5f);
    ASSERT_EQ(streak->getNumberOfPoints(), 2u);
    // The first point is half faded, the new one opaque.
    EXPECT_EQ(streak->getColorPointer()[3], 127);
    EXPECT_EQ(streak->getColorPointer()[7], 127);
    EXPECT_EQ(streak->getColorPointer()[11], 255);
    streak->update(0.6f);
    // The first point went; the survivor moved down and the current position
    // (unchanged, too near) is not appended again.
    ASSERT_EQ(streak->getNumberOfPoints(), 1u);
    EXPECT_EQ(streak->getPointPositions()[0].x, 10.0f);
    EXPECT_EQ(streak->getColorPointer()[3], static_cast<GLubyte>((1.0f - 0.6f) * 255));
}

TEST_F(MotionStreakTest, TintRecoloursStoredPointsAndResetStartsAgain) {
    CCMotionStreak* streak = make(1, -1, 10);
    streak->setPosition(CCPoint(0, 0));
    streak->update(0);
    streak->setPosition(CCPoint(10, 0));
    streak->update(0.5f);
    streak->tintWithColor(ccc3(1, 2, 3));
    EXPECT_EQ(streak->getColorPointer()[0], 1);
    EXPECT_EQ(streak->getColorPointer()[6], 3);
    EXPECT_EQ(streak->getColorPointer()[3], 127) << "alpha kept";
    EXPECT_EQ(streak->getColor().g, 2);

    streak->reset();
    EXPECT_EQ(streak->getNumberOfPoints(), 0u);
    streak->setPosition(CCPoint(50, 50));
    streak->update(0.01f);
    ASSERT_EQ(streak->getNumberOfPoints(), 1u);
    EXPECT_EQ(streak->getPointPositions()[0].x, 50.0f);
}

TEST_F(MotionStreakTest, RibbonFollowsAMovingPointAndFadesAway) {
    for (bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast mode" : "full rebuild");
        CCMotionStreak* streak = make(1, -1, 8);
        streak->setFastMode(fast);
        // A never-positioned streak draws nothing.
        drawFrame(streak);
        EXPECT_EQ(g_uNumberOfDraws, 0u);

        for (int x = 8; x <= 56; x += 8) {
            streak->setPosition(CCPoint(static_cast<float>(x), 32));
            streak->update(1.0f / 60);
        }
        drawFrame(streak);
        EXPECT_EQ(g_uNumberOfDraws, 1u);
        g_uNumberOfDraws = 0;
        // A horizontal band 8 units high along y = 32 from x = 8 to 56.
        EXPECT_GE(litOnRow(32, 0, 64), 44);
        EXPECT_NE(readPixel(32, 34).a, 0);
        EXPECT_EQ(readPixel(32, 40).a, 0);
        EXPECT_EQ(readPixel(32, 24).a, 0);
        EXPECT_EQ(litOnRow(32, 58, 64), 0);

        // After the fade time only the current point is left: nothing to draw.
        streak->update(1.0f);
        EXPECT_EQ(streak->getNumberOfPoints(), 1u);
        drawFrame(streak);
        EXPECT_EQ(g_uNumberOfDraws, 0u);
        EXPECT_EQ(litOnRow(32, 0, 64), 0);
    }
}

}  // namespace
