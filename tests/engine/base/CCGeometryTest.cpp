// CCGeometryTest.cpp: points, sizes, rectangles, point maths, affine
// transforms and colours.
#include <cfloat>
#include <cmath>

#include <gtest/gtest.h>

#include "base/CCAffineTransform.h"
#include "base/CCPointExtension.h"
#include "base/ccTypes.h"

namespace {

// The float cosine of kPi / 2 is about -4.4e-8 rather than 0, so results built from this angle are
// compared with a tolerance.
const float kPi = 3.14159265358979f;

// The point argument is expanded twice, so a call passed here runs twice and must have no side
// effects. The tolerance is absolute, 1e-5 per coordinate, which suits the small values used in
// these tests. The do/while makes the two checks one statement.
#define EXPECT_POINT_NEAR(p, ex, ey)     \
    do {                                 \
        EXPECT_NEAR((p).x, (ex), 1e-5f); \
        EXPECT_NEAR((p).y, (ey), 1e-5f); \
    } while (0)

TEST(GeometryTest, EqualityIsStrictlyWithinEpsilonAndFuzzyEqualityInclusive) {
    // This literal is FLT_EPSILON itself, so the difference equals the limit and the strict
    // comparison must reject it.
    EXPECT_FALSE(CCPoint(0, 0).equals(CCPoint(1.1920929e-7f, 0)));
    EXPECT_TRUE(CCPoint(0, 0).equals(CCPoint(1e-8f, 0)));
    EXPECT_FALSE(CCSize(0, 0).equals(CCSize(0, FLT_EPSILON)));
    // Floats near 4 are about 5e-7 apart, so adding 1e-8 rounds back to 4 and the two rectangles
    // hold the same values.
    EXPECT_TRUE(CCRect(1, 2, 3, 4).equals(CCRect(1, 2, 3, 4 + 1e-8f)));
    EXPECT_FALSE(CCRect(1, 2, 3, 4).equals(CCRect(1, 2, 3.5f, 4)));

    // Both coordinates differ by exactly 0.5, which floats represent without rounding, so this
    // probes the inclusive limit. In the next check y differs by 0.6 and fails, although x still
    // fits.
    EXPECT_TRUE(CCPoint(1, 1).fuzzyEquals(CCPoint(1.5f, 0.5f), 0.5f));
    EXPECT_FALSE(CCPoint(1, 1).fuzzyEquals(CCPoint(1.5f, 0.4f), 0.5f));
    // With a tolerance of 0 identical points must still match, which a strict comparison would
    // refuse.
    EXPECT_TRUE(ccpFuzzyEqual(CCPoint(0, 0), CCPoint(0, 0), 0));
}

TEST(GeometryTest, PointOperatorsAndVectorMaths) {
    const CCPoint a(3, 4);
    const CCPoint b(1, -2);
    EXPECT_POINT_NEAR(a + b, 4, 2);
    EXPECT_POINT_NEAR(a - b, 2, 6);
    EXPECT_POINT_NEAR(-a, -3, -4);
    EXPECT_POINT_NEAR(a * 2, 6, 8);
    EXPECT_POINT_NEAR(a / 2, 1.5f, 2);
    // 3 * 1 + 4 * -2 = -5.
    EXPECT_FLOAT_EQ(ccpDot(a, b), -5);
    // 3 * -2 - 4 * 1 = -10; swapping the operands would flip the sign.
    EXPECT_FLOAT_EQ(ccpCross(a, b), -10);
    // (x, y) becomes (-y, x), a quarter turn counterclockwise; ccpRPerp turns the other way and
    // gives (y, -x).
    EXPECT_POINT_NEAR(ccpPerp(a), -4, 3);
    EXPECT_POINT_NEAR(ccpRPerp(a), 4, -3);
    EXPECT_FLOAT_EQ(ccpLength(a), 5);
    EXPECT_FLOAT_EQ(ccpLengthSQ(a), 25);
    EXPECT_FLOAT_EQ(ccpDistance(a, b), sqrtf(4 + 36));
    EXPECT_FLOAT_EQ(ccpDistanceSQ(a, b), 40);
    EXPECT_POINT_NEAR(ccpMidpoint(a, b), 2, 1);
    EXPECT_POINT_NEAR(ccpProject(CCPoint(2, 2), CCPoint(1, 0)), 2, 0);
    // Rotation multiplies the points as complex numbers: (1 + i) * i = -1 + i. A second operand
    // that is not of unit length would scale the result as well.
    EXPECT_POINT_NEAR(ccpRotate(CCPoint(1, 1), CCPoint(0, 1)), -1, 1);
    // Unrotating multiplies by the conjugate, so the original point comes back because (0, 1) has
    // length 1.
    EXPECT_POINT_NEAR(ccpUnrotate(ccpRotate(a, CCPoint(0, 1)), CCPoint(0, 1)), 3, 4);
    EXPECT_POINT_NEAR(ccpNormalize(a), 0.6f, 0.8f);
    // A zero vector has no direction. The expected answer is the unit vector along x, not the NaN
    // that dividing by the length would give.
    EXPECT_POINT_NEAR(ccpNormalize(CCPointZero), 1, 0);
    EXPECT_POINT_NEAR(ccpForAngle(kPi / 2), 0, 1);
    EXPECT_FLOAT_EQ(ccpToAngle(CCPoint(0, 2)), kPi / 2);
    EXPECT_POINT_NEAR(ccpLerp(CCPoint(0, 0), CCPoint(10, 20), 0.25f), 2.5f, 5);
    EXPECT_POINT_NEAR(ccpCompMult(a, b), 3, -8);
    EXPECT_POINT_NEAR(ccpFromSize(CCSize(7, 8)), 7, 8);
    EXPECT_POINT_NEAR(CCPoint(CCSize(7, 8)), 7, 8);
    // The turn is about the pivot (1, 1): the offset (1, 0) becomes (0, 1), and adding the pivot
    // back gives (1, 2).
    EXPECT_POINT_NEAR(ccpRotateByAngle(CCPoint(2, 1), CCPoint(1, 1), kPi / 2), 1, 2);
}

TEST(GeometryTest, AnglesAreSignedAndTinyOnesAreZero) {
    // Counterclockwise from the first vector to the second is positive; swapping the two negates
    // the angle.
    EXPECT_FLOAT_EQ(ccpAngleSigned(CCPoint(1, 0), CCPoint(0, 1)), kPi / 2);
    EXPECT_FLOAT_EQ(ccpAngleSigned(CCPoint(0, 1), CCPoint(1, 0)), -kPi / 2);
    // The vectors differ in length but not in direction. The comparison is exact, so a tiny
    // rounding residue would fail here.
    EXPECT_EQ(ccpAngleSigned(CCPoint(1, 0), CCPoint(5, 0)), 0.f);
    // The zero vector must yield 0 and not a NaN from normalising it.
    EXPECT_EQ(ccpAngle(CCPointZero, CCPoint(1, 0)), 0.f);
    // ccpAngle drops the sign: the signed version gives -kPi / 2 for this same pair.
    EXPECT_FLOAT_EQ(ccpAngle(CCPoint(0, 1), CCPoint(1, 0)), kPi / 2);
}

TEST(GeometryTest, ClampOrdersItsBounds) {
    struct Case { float v, a, b, expected; };
    // The first two cases pass the larger bound first, so the bounds have to be swapped before
    // clamping: 5 stays 5 and -1 becomes 0. The last two sit exactly on a bound and must come back
    // unchanged.
    const Case cases[] = {{5, 10, 0, 5}, {-1, 10, 0, 0}, {11, 0, 10, 10}, {10, 0, 10, 10}, {0, 0, 10, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << " in " << c.a << ".." << c.b);
        EXPECT_EQ(clampf(c.v, c.a, c.b), c.expected);
    }
    // Each coordinate is clamped on its own: -5 rises to 0 and 50 drops to 10.
    EXPECT_POINT_NEAR(ccpClamp(CCPoint(-5, 50), CCPoint(0, 0), CCPoint(10, 10)), 0, 10);
}

TEST(GeometryTest, RectEdgesAreInsideAndTouchingRectsIntersect) {
    const CCRect r(0, 0, 10, 10);
    EXPECT_TRUE(r.containsPoint(CCPoint(10, 10)));
    EXPECT_TRUE(r.containsPoint(CCPoint(0, 0)));
    EXPECT_FALSE(r.containsPoint(CCPoint(10.001f, 5)));
    // The two rectangles share just the corner (10, 10), and that counts as intersecting.
    EXPECT_TRUE(r.intersectsRect(CCRect(10, 10, 5, 5)));
    EXPECT_FALSE(r.intersectsRect(CCRect(10.5f, 0, 5, 5)));
    // This one spans y from -6 to -1, so it ends one unit below r although the x ranges overlap.
    EXPECT_FALSE(r.intersectsRect(CCRect(0, -6, 5, 5)));
    EXPECT_FLOAT_EQ(CCRect(1, 2, 3, 4).getMidX(), 2.5f);
    EXPECT_FLOAT_EQ(CCRect(1, 2, 3, 4).getMidY(), 4);
    EXPECT_FLOAT_EQ(CCRect(1, 2, 3, 4).getMaxX(), 4);
    EXPECT_FLOAT_EQ(CCRect(1, 2, 3, 4).getMaxY(), 6);
    EXPECT_TRUE(CCRectZero.equals(CCRect()));
    EXPECT_TRUE(CCRectMake(1, 2, 3, 4).equals(CCRect(1, 2, 3, 4)));
}

TEST(GeometryTest, LineIntersection) {
    // 99 is a marker that none of the calls below would produce, so it shows whether an output was
    // written.
    float s = 99;
    float t = 99;
    // Degenerate lines fail and leave the outputs alone.
    EXPECT_FALSE(ccpLineIntersect(CCPoint(1, 1), CCPoint(1, 1), CCPoint(0, 0), CCPoint(1, 0), &s, &t));
    EXPECT_EQ(s, 99);
    EXPECT_EQ(t, 99);
    // Parallel and distinct.
    EXPECT_FALSE(ccpLineIntersect(CCPoint(0, 0), CCPoint(1, 0), CCPoint(0, 1), CCPoint(1, 1), &s, &t));
    // Collinear overlap: success with the undivided numerators (here 0).
    EXPECT_TRUE(ccpLineIntersect(CCPoint(0, 0), CCPoint(2, 0), CCPoint(1, 0), CCPoint(3, 0), &s, &t));
    EXPECT_EQ(s, 0);
    EXPECT_EQ(t, 0);

    // The diagonals of a 2 by 2 square cross at (1, 1), halfway along both, hence 0.5 for each
    // parameter.
    EXPECT_TRUE(ccpLineIntersect(CCPoint(0, 0), CCPoint(2, 2), CCPoint(0, 2), CCPoint(2, 0), &s, &t));
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_TRUE(ccpSegmentIntersect(CCPoint(0, 0), CCPoint(2, 2), CCPoint(0, 2), CCPoint(2, 0)));
    EXPECT_POINT_NEAR(ccpIntersectPoint(CCPoint(0, 0), CCPoint(2, 2), CCPoint(0, 2), CCPoint(2, 0)), 1, 1);
    // The lines meet, the segments do not.
    EXPECT_FALSE(ccpSegmentIntersect(CCPoint(0, 0), CCPoint(1, 1), CCPoint(0, 4), CCPoint(4, 0)));
    // Parallel lines have no single meeting point, and the result is then the zero point, the same
    // value a crossing at the origin would give.
    EXPECT_POINT_NEAR(ccpIntersectPoint(CCPoint(0, 0), CCPoint(1, 0), CCPoint(0, 1), CCPoint(1, 1)), 0, 0);
}

TEST(AffineTransformTest, ConcatAppliesTheFirstTransformFirst) {
    const CCAffineTransform translate = CCAffineTransformTranslate(CCAffineTransformMakeIdentity(), 10, 0);
    const CCAffineTransform scale = CCAffineTransformScale(CCAffineTransformMakeIdentity(), 2, 2);
    // The translation comes first: (1 + 10) * 2 = 22. With the arguments swapped the scale comes
    // first: 1 * 2 + 10 = 12.
    EXPECT_POINT_NEAR(CCPointApplyAffineTransform(CCPoint(1, 0), CCAffineTransformConcat(translate, scale)), 22, 0);
    EXPECT_POINT_NEAR(CCPointApplyAffineTransform(CCPoint(1, 0), CCAffineTransformConcat(scale, translate)), 12, 0);
}

TEST(AffineTransformTest, RotationInverseAndRectangles) {
    const CCAffineTransform rot = CCAffineTransformRotate(CCAffineTransformIdentity, kPi / 2);
    EXPECT_POINT_NEAR(CCPointApplyAffineTransform(CCPoint(1, 0), rot), 0, 1);

    // The corners turn into (0, 0), (0, 2), (-1, 0) and (-1, 2). The result is the upright box
    // around them, so width and height change places and the origin moves to x = -1.
    const CCRect r = CCRectApplyAffineTransform(CCRect(0, 0, 2, 1), rot);
    EXPECT_NEAR(r.getMinX(), -1, 1e-5f);
    EXPECT_NEAR(r.getMinY(), 0, 1e-5f);
    EXPECT_NEAR(r.getMaxX(), 0, 1e-5f);
    EXPECT_NEAR(r.getMaxY(), 2, 1e-5f);

    // The determinant is 2 * 3 - 1 * -1 = 7, so the transform can be inverted. The point (3, 4)
    // maps to (2 * 3 - 4 + 5, 3 + 3 * 4 - 7) = (7, 8).
    const CCAffineTransform t = CCAffineTransformMake(2, 1, -1, 3, 5, -7);
    const CCPoint p = CCPointApplyAffineTransform(CCPoint(3, 4), t);
    EXPECT_POINT_NEAR(CCPointApplyAffineTransform(p, CCAffineTransformInvert(t)), 3, 4);
    const CCSize s = CCSizeApplyAffineTransform(CCSize(1, 1), t);
    EXPECT_FLOAT_EQ(s.width, 1);  // no translation
    EXPECT_FLOAT_EQ(s.height, 4);

    EXPECT_TRUE(CCAffineTransformEqualToTransform(CCAffineTransformMakeIdentity(), CCAffineTransformIdentity));
    EXPECT_FALSE(CCAffineTransformEqualToTransform(t, CCAffineTransformIdentity));

    float m[16];
    CCAffineTransformToGLMatrix(t, m);
    // The layout is column by column, as OpenGL expects: the translation 5, -7 fills elements 12
    // and 13, and the z column stays that of the identity.
    const float expected[16] = {2, 1, 0, 0, -1, 3, 0, 0, 0, 0, 1, 0, 5, -7, 0, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m[i], expected[i]) << "element " << i;
    }
}

TEST(ColourTest, BuildersAndConversions) {
    const ccColor3B c3 = ccc3(255, 0, 51);
    const ccColor4F f = ccc4FFromccc3B(c3);
    EXPECT_FLOAT_EQ(f.r, 1);
    EXPECT_FLOAT_EQ(f.g, 0);
    // 51 / 255 = 0.2. The three-byte colour carries no alpha, so the float colour is expected to
    // be opaque.
    EXPECT_FLOAT_EQ(f.b, 0.2f);
    EXPECT_FLOAT_EQ(f.a, 1);
    const ccColor4F f4 = ccc4FFromccc4B(ccc4(0, 255, 0, 102));
    EXPECT_FLOAT_EQ(f4.a, 0.4f);
    EXPECT_TRUE(ccc4FEqual(f4, ccc4f(0, 1, 0, 102 / 255.0f)));
    EXPECT_FALSE(ccc4FEqual(f4, ccc4f(0, 1, 0, 0.4001f)));
    // 0x1ff does not fit in a byte; the cast keeps the low eight bits, 0xff.
    const int wide = 0x1ff;
    EXPECT_EQ(ccc3(static_cast<GLubyte>(wide), 0, 0).r, 0xff);
    EXPECT_EQ(vertex3(1, 2, 3).z, 3);
    EXPECT_EQ(tex2(0.5f, 1).u, 0.5f);
}

}  // namespace
