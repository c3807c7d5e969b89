// OrbitCameraTest.cpp: the eye positions of the orbit and its start values.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "actions/CCActionCamera.h"
#include "nodes/CCCamera.h"
#include "nodes/CCNode.h"
#include "support/RenderTestSupport.h"

namespace {

// Each test builds an orbit by hand and, where it needs positions, calls update with a fraction of
// the duration from 0 to 1, so no scheduler or frame time is involved. startWithTarget has to come
// first, since the orbit reaches its camera through the target.
class OrbitCameraTest : public RenderTest {
protected:
    void expectEye(CCNode* node, float x, float y, float z) {
        float ex, ey, ez;
        node->getCamera()->getEyeXYZ(&ex, &ey, &ez);
        // Eye distances here are small multiples of getZEye, itself about FLT_EPSILON, so a usual
        // tolerance such as 1e-4 would accept any of them. A thousandth of that unit still tells 0
        // from r.
        const float tolerance = FLT_EPSILON * 1e-3f;
        EXPECT_NEAR(ex, x, tolerance);
        EXPECT_NEAR(ey, y, tolerance);
        EXPECT_NEAR(ez, z, tolerance);
    }
};

TEST_F(OrbitCameraTest, HalfTurnOverTheXSide) {
    CCNode* node = CCNode::create();
    // Duration 1, radius 1 with no change, zenith from 0 by 180 degrees, azimuth fixed at 0.
    // Halfway the zenith is 90, which puts the eye on +x.
    CCOrbitCamera* orbit = CCOrbitCamera::create(1, 1, 0, 0, 180, 0, 0);
    orbit->startWithTarget(node);
    const float r = CCCamera::getZEye();
    orbit->update(0);
    expectEye(node, 0, 0, r);
    orbit->update(0.5f);
    expectEye(node, r, 0, 0);
    orbit->update(1);
    expectEye(node, 0, 0, -r);
    EXPECT_TRUE(node->getCamera()->isDirty());

    // Azimuth 90 with zenith 90 and radius growing from 1 to 3.
    CCNode* other = CCNode::create();
    CCOrbitCamera* side = CCOrbitCamera::create(1, 1, 2, 90, 0, 90, 0);
    side->startWithTarget(other);
    side->update(1);
    expectEye(other, 0, 3 * r, 0);
}

TEST_F(OrbitCameraTest, NanStartValuesComeFromTheCamera) {
    CCNode* node = CCNode::create();
    const float e = CCCamera::getZEye();
    node->getCamera()->setEyeXYZ(0, 2 * e, 0);
    // Each NaN start value is taken from the eye set above: radius 2 in units of getZEye, and both
    // angles 90 degrees, read back below in radians.
    CCOrbitCamera* orbit = CCOrbitCamera::create(1, NAN, 0, NAN, 0, NAN, 90);
    orbit->startWithTarget(node);
    float r = 0, zenith = 0, azimuth = 0;
    orbit->sphericalRadius(&r, &zenith, &azimuth);
    EXPECT_FLOAT_EQ(r, 2);
    EXPECT_FLOAT_EQ(zenith, static_cast<float>(M_PI / 2));
    EXPECT_FLOAT_EQ(azimuth, static_cast<float>(M_PI / 2));
    orbit->update(0);
    expectEye(node, 0, 2 * e, 0);
    // A quarter turn more in azimuth: onto the -x axis.
    orbit->update(1);
    // Azimuth 90 + 90 = 180 with zenith still 90: x = 2e * sin(90) * cos(180) = -2e.
    expectEye(node, -2 * e, 0, 0);

    // A copy keeps the substituted values.
    CCOrbitCamera* copy = static_cast<CCOrbitCamera*>(orbit->copy()->autorelease());
    // This node's camera was never moved, so an eye at 2e on y can only come from values the copy
    // carries.
    CCNode* fresh = CCNode::create();
    copy->startWithTarget(fresh);
    copy->update(0);
    expectEye(fresh, 0, 2 * e, 0);
}

TEST_F(OrbitCameraTest, EyeOnTheCentreAndMissingTargets) {
    CCNode* node = CCNode::create();
    // A zero distance would make the zenith's z / r a 0 / 0; with r replaced by FLT_EPSILON it is
    // 0, hence acosf(0).
    node->getCamera()->setEyeXYZ(0, 0, 0);
    CCOrbitCamera* orbit = CCOrbitCamera::create(1, NAN, 0, NAN, 0, NAN, 0);
    orbit->startWithTarget(node);
    float r = -1, zenith = -1, azimuth = -1;
    orbit->sphericalRadius(&r, &zenith, &azimuth);
    EXPECT_FLOAT_EQ(zenith, acosf(0));
    EXPECT_FLOAT_EQ(r, 1) << "FLT_EPSILON in multiples of getZEye";
    EXPECT_FALSE(std::isnan(azimuth));

    // Before a start there is no camera: zeros, and nothing moves.
    CCOrbitCamera* idle = CCOrbitCamera::create(1, 1, 0, 0, 0, 0, 0);
    // Non-zero beforehand, so the zeros below prove that the outputs were written.
    float a = 5, b = 6, c = 7;
    idle->sphericalRadius(&a, &b, &c);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 0.0f);
    EXPECT_EQ(c, 0.0f);
    idle->update(0.5f);

    // The reverse plays this same action backwards.
    CCActionInterval* back = orbit->reverse();
    ASSERT_NE(back, nullptr);
    EXPECT_NE(dynamic_cast<CCReverseTime*>(back), nullptr);
}

}  // namespace
