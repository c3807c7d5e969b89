// DrawBadInputTest.cpp: the drawing nodes, their actions and the programs they
// draw with, used the way a careless or hostile script may use them: values out
// of order, calls between changes that belong together, numbers that are not.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "DrawTestSupport.h"
#include "actions/CCActionCamera.h"
#include "actions/CCActionCatmullRom.h"
#include "director/CCDirector.h"
#include "misc_nodes/CCMotionStreak.h"
#include "misc_nodes/CCProgressTimer.h"
#include "nodes/CCCamera.h"
#include "nodes/CCNode.h"
#include "scheduler/CCScheduler.h"
#include "sprite_nodes/CCSprite.h"

using namespace render_test;

namespace {

const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kNone{0, 0, 0, 0};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

class DrawBadInput : public DrawTest {
protected:
    void TearDown() override {
        CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
        scheduler->setTimeScale(1);
        for (CCNode* node : m_running) node->onExit();
        m_running.clear();
        DrawTest::TearDown();
    }
    // Steps every scheduled update by dt (times the scheduler's time scale).
    static void step(float dt) { CCDirector::sharedDirector()->getScheduler()->update(dt); }

    // Puts the node on the stage, as a scene would, so that its scheduled
    // update runs; TearDown takes it off.
    void enter(CCNode* node) {
        node->onEnter();
        m_running.push_back(node);
    }

    // The 32x32 quadrant sprite in a bar timer over (16, 16)-(48, 48) that
    // fills from the left edge; null if it could not be made.
    static CCProgressTimer* barFromTheLeft() {
        CCProgressTimer* timer = CCProgressTimer::create(CCSprite::createWithTexture(makeQuadrantTexture(16)));
        if (timer == nullptr) return nullptr;
        timer->setPosition(CCPoint(32, 32));
        timer->setType(kCCProgressTimerTypeBar);
        timer->setMidpoint(CCPoint(0, 0.5f));
        timer->setBarChangeRate(CCPoint(1, 0));
        return timer;
    }

    std::vector<CCNode*> m_running;
};

}  // namespace

// setReverseDirection only sets the flag: a bar's geometry stays as it was built
// (one strip of four vertices) until its percentage next changes. Drawn in the
// meantime, the timer must draw the geometry it has, not read a reversed bar's
// eight vertices out of the four.
TEST_F(DrawBadInput, BarTimerDrawsItsGeometryAfterTheDirectionFlips) {
    // The 32x32 quadrant sprite over (16, 16)-(48, 48): a bar from the left edge
    // at 50 % shows the left half (red at the top).
    CCProgressTimer* timer = barFromTheLeft();
    ASSERT_NE(timer, nullptr);
    timer->setPercentage(50);
    ASSERT_EQ(timer->getVertexDataCount(), 4);

    timer->setReverseDirection(true);
    drawFrame(timer);
    EXPECT_EQ(readPixel(24, 40), kRed) << "the left half, as built";
    EXPECT_EQ(readPixel(40, 40), kNone);

    // The next change builds the reversed bar: the right half, cut out of the sprite.
    timer->setPercentage(49.9f);
    timer->setPercentage(50);
    ASSERT_EQ(timer->getVertexDataCount(), 8);
    drawFrame(timer);
    EXPECT_EQ(readPixel(24, 40), kNone);
    EXPECT_EQ(readPixel(40, 40), kGreen) << "the right half, reversed";
}

// A bar's change rate mixes the percentage into the box: one that is not a
// finite number made every vertex NaN, and the bar vanished without a word.
// Such a rate is stored as given, with a line naming it; the bar sends no NaN
// geometry and draws nothing until its rate is finite again.
TEST_F(DrawBadInput, BarTimerWithARateThatIsNotAFiniteNumberDrawsNothing) {
    CCProgressTimer* timer = barFromTheLeft();
    ASSERT_NE(timer, nullptr);
    const CCPoint kRates[] = {CCPoint(kNaN, 0), CCPoint(1, kNaN), CCPoint(kInf, 0), CCPoint(0, -kInf)};
    float percentage = 50;
    for (const CCPoint& rate : kRates) {
        SCOPED_TRACE(testing::Message() << rate.x << ", " << rate.y);
        testing::internal::CaptureStdout();
        timer->setBarChangeRate(rate);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("setBarChangeRate"), std::string::npos) << log;
        // Stored as given; the bar has no box and draws nothing.
        const CCPoint stored = timer->getBarChangeRate();
        EXPECT_TRUE(stored.x == rate.x || (std::isnan(stored.x) && std::isnan(rate.x)));
        EXPECT_TRUE(stored.y == rate.y || (std::isnan(stored.y) && std::isnan(rate.y)));
        percentage += 1;
        timer->setPercentage(percentage);
        EXPECT_EQ(timer->getVertexDataCount(), 0) << "no geometry without a box";
        drawFrame(timer);
        EXPECT_EQ(readPixel(24, 40), kNone);
        EXPECT_EQ(readPixel(44, 40), kNone);
        // A finite rate again: the left half and a little more, at full height.
        timer->setBarChangeRate(CCPoint(1, 0));
        percentage += 1;
        timer->setPercentage(percentage);
        drawFrame(timer);
        EXPECT_EQ(readPixel(24, 40), kRed);
        EXPECT_EQ(readPixel(44, 40), kNone);
    }
    // Finite rates, however large or negative, are taken as they are.
    timer->setBarChangeRate(CCPoint(-3, 1e30f));
    EXPECT_EQ(timer->getBarChangeRate().x, -3.0f);
    EXPECT_EQ(timer->getBarChangeRate().y, 1e30f);
}

// A spline's tension weighs its points: one that is not a finite number puts
// the node at NaN for good (and every later move relative to it). Creating
// such a spline is refused with a log line naming the tension.
TEST_F(DrawBadInput, SplineRefusesATensionThatIsNotAFiniteNumber) {
    CCPointArray* points = CCPointArray::create(3);
    points->addControlPoint(CCPoint(0, 0));
    points->addControlPoint(CCPoint(10, 0));
    points->addControlPoint(CCPoint(10, 10));
    const float kTensions[] = {kNaN, kInf, -kInf};
    for (float tension : kTensions) {
        SCOPED_TRACE(tension);
        testing::internal::CaptureStdout();
        EXPECT_EQ(CCCardinalSplineTo::create(1, points, tension), nullptr);
        EXPECT_EQ(CCCardinalSplineBy::create(1, points, tension), nullptr);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("CCCardinalSplineTo: refused tension"), std::string::npos) << log;
    }

    // A finite tension, however large, is a curve: the node ends on the last point.
    CCNode* node = CCNode::create();
    CCCardinalSplineTo* spline = CCCardinalSplineTo::create(1, points, 1e6f);
    ASSERT_NE(spline, nullptr);
    spline->startWithTarget(node);
    spline->update(1);
    EXPECT_EQ(node->getPosition().x, 10.0f);
    EXPECT_EQ(node->getPosition().y, 10.0f);
}

// A fade so short that its inverse is no finite float (below about 3e-39 s)
// fades by an infinite rate: a step of 0 (the first frame, a paused one) made
// the points' fade NaN and their alpha a byte converted from NaN (undefined).
// Such a fade is refused at creation, as a fade of 0 is.
TEST_F(DrawBadInput, StreakRefusesAFadeTooShortToFadeBy) {
    const float kFades[] = {1e-39f, std::numeric_limits<float>::denorm_min()};
    for (float fade : kFades) {
        SCOPED_TRACE(fade);
        testing::internal::CaptureStdout();
        CCMotionStreak* streak = CCMotionStreak::create(fade, -1, 10, ccc3(255, 255, 255), makeQuadrantTexture(2));
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("CCMotionStreak: fade"), std::string::npos) << log;
        if (streak == nullptr) continue;
        ADD_FAILURE() << "a streak was made";
        enter(streak);
        streak->setPosition(CCPoint(0, 0));
        step(0);
        step(0);
    }
    // The shortest fade whose inverse is finite still makes a streak.
    EXPECT_NE(CCMotionStreak::create(1e-38f, -1, 10, ccc3(255, 255, 255), makeQuadrantTexture(2)), nullptr);
}

// A position that is not a finite number became a point of the ribbon, and
// the segments on both sides of it NaN: the ribbon showed a gap there until
// the point faded. Such a position makes no point, with a line; the ribbon runs on
// from the last good one. A band along y = 32 from x = 8 to 56, stroke 8.
TEST_F(DrawBadInput, StreakMakesNoPointOfAPositionThatIsNotAFiniteNumber) {
    const CCPoint kBad[] = {CCPoint(kNaN, 32), CCPoint(24, kNaN), CCPoint(kInf, 32), CCPoint(24, -kInf)};
    for (const CCPoint& bad : kBad) {
        SCOPED_TRACE(testing::Message() << bad.x << ", " << bad.y);
        CCMotionStreak* streak = CCMotionStreak::create(1, -1, 8, ccc3(255, 255, 255), makeQuadrantTexture(2));
        ASSERT_NE(streak, nullptr);
        enter(streak);
        std::string log;
        for (int x = 8; x <= 56; x += 8) {
            if (x == 24) {
                testing::internal::CaptureStdout();
                streak->setPosition(bad);
                log = testing::internal::GetCapturedStdout();
                step(1.0f / 60);
            }
            streak->setPosition(CCPoint(static_cast<float>(x), 32));
            step(1.0f / 60);
        }
        EXPECT_NE(log.find("CCMotionStreak::setPosition"), std::string::npos) << log;
        for (unsigned int i = 0; i < streak->getNumberOfPoints(); ++i) {
            EXPECT_TRUE(std::isfinite(streak->getPointPositions()[i].x)) << i;
            EXPECT_TRUE(std::isfinite(streak->getPointPositions()[i].y)) << i;
        }
        drawFrame(streak);
        for (int x = 10; x <= 54; x += 4) EXPECT_NE(readPixel(x, 32).a, 0) << "column " << x;
    }
}

// An orbit's start values may be NaN (the camera's own then); an infinite start
// value or a change that is not a finite number put the eye at infinity or NaN,
// where it stayed after the orbit ended. Such an orbit is refused, with a log
// line naming the value.
TEST_F(DrawBadInput, OrbitRefusesValuesThatAreNotFiniteNumbers) {
    struct Case {
        const char* what;
        float radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX;
    };
    const Case kCases[] = {
        {"radius", kInf, 0, 0, 90, 0, 0},        {"radius", -kInf, 0, 0, 90, 0, 0},
        {"delta radius", 1, kNaN, 0, 90, 0, 0},  {"delta radius", 1, kInf, 0, 90, 0, 0},
        {"angle Z", 1, 0, kInf, 90, 0, 0},       {"delta angle Z", 1, 0, 0, kNaN, 0, 0},
        {"delta angle Z", 1, 0, 0, -kInf, 0, 0}, {"angle X", 1, 0, 0, 90, -kInf, 0},
        {"delta angle X", 1, 0, 0, 90, 0, kNaN},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStdout();
        CCOrbitCamera* orbit =
            CCOrbitCamera::create(1, c.radius, c.deltaRadius, c.angleZ, c.deltaAngleZ, c.angleX, c.deltaAngleX);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(std::string("CCOrbitCamera: refused ") + c.what), std::string::npos) << log;
        if (orbit == nullptr) continue;
        ADD_FAILURE() << "an orbit was made";
        CCNode* node = CCNode::create();
        orbit->startWithTarget(node);
        orbit->update(1);
        float x = 0, y = 0, z = 0;
        node->getCamera()->getEyeXYZ(&x, &y, &z);
        EXPECT_TRUE(std::isfinite(x) && std::isfinite(y) && std::isfinite(z)) << x << " " << y << " " << z;
    }
    // NaN start values still mean the camera's own.
    EXPECT_NE(CCOrbitCamera::create(1, kNaN, 0, kNaN, 90, kNaN, 0), nullptr);
}
