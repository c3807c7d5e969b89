// SplineTest.cpp: the point array, the cardinal spline formula, the spline
// actions' positions at chosen times, and the spline drawers read back.
#include <gtest/gtest.h>

#include "DrawTestSupport.h"
#include "actions/CCActionCatmullRom.h"
#include "base/CCPointExtension.h"
#include "nodes/CCNode.h"

using namespace render_test;

namespace {

// The spline as written down, for comparison.
CCPoint reference(CCPoint p0, CCPoint p1, CCPoint p2, CCPoint p3, float tension, float t) {
    // The factor s scales the tangents, so a tension of 1 makes it 0 and p0 and p3 drop out, while
    // 0.5 gives 0.25.
    const float t2 = t * t, t3 = t2 * t, s = (1 - tension) / 2;
    // The four weights add up to 1 for any t, so the result moves along with the points. At t = 0
    // they are 0, 1, 0, 0 and at t = 1 they are 0, 0, 1, 0, which is why a segment runs from p1 to
    // p2. At t = 0.5 with tension 0.5 they are -0.03125, 0.53125, 0.53125, -0.03125.
    const float b[4] = {s * (-t3 + 2 * t2 - t), s * (-t3 + t2) + (2 * t3 - 3 * t2 + 1),
                        s * (t3 - 2 * t2 + t) + (-2 * t3 + 3 * t2), s * (t3 - t2)};
    return CCPoint(p0.x * b[0] + p1.x * b[1] + p2.x * b[2] + p3.x * b[3],
                   p0.y * b[0] + p1.y * b[1] + p2.y * b[2] + p3.y * b[3]);
}

// The size given to create is only a capacity: the array starts with no points and the loop
// appends them in list order. By the cocos2d convention create returns an autoreleased object, so
// the callers don't release it.
CCPointArray* points(std::initializer_list<CCPoint> list) {
    CCPointArray* array = CCPointArray::create(static_cast<unsigned int>(list.size()));
    for (const CCPoint& p : list) array->addControlPoint(p);
    return array;
}

// A macro rather than a function, so that a failure is reported at the line of the test using it.
// Both arguments are copied first and so evaluated once, although x and y are read separately.
#define EXPECT_POINT_NEAR(a, b)               \
    do {                                      \
        const CCPoint a_ = (a), b_ = (b);     \
        EXPECT_NEAR(a_.x, b_.x, 1e-3) << "x"; \
        EXPECT_NEAR(a_.y, b_.y, 1e-3) << "y"; \
    } while (0)

class SplineTest : public DrawTest {};

TEST_F(SplineTest, PointArrayClampsReadsAndIgnoresWritesOutOfRange) {
    CCPointArray* array = points({CCPoint(1, 1), CCPoint(2, 2), CCPoint(3, 3)});
    EXPECT_EQ(array->getControlPointAtIndex(10).x, 3.0f);
    CCPoint p(9, 9);
    // With three points the valid indexes are 0 to 2. Inserting at 4 would leave a gap, and there
    // is nothing at 3 to replace or remove, so the count stays 3. Inserting at 3, just past the
    // end, is allowed and appends.
    array->insertControlPoint(p, 4);
    array->replaceControlPoint(p, 3);
    array->removeControlPointAtIndex(3);
    EXPECT_EQ(array->count(), 3u);
    array->insertControlPoint(p, 3);
    EXPECT_EQ(array->getControlPointAtIndex(3).x, 9.0f);
    // The x values go from 1, 2, 3, 9 to 9, 1, 2, 3, 9, then 9, 2, 3, 9 after the removal and 9,
    // 5, 3, 9 after the replacement.
    array->insertControlPoint(p, 0);
    array->removeControlPointAtIndex(1);
    CCPoint q(5, 5);
    array->replaceControlPoint(q, 1);
    EXPECT_EQ(array->count(), 4u);
    EXPECT_EQ(array->getControlPointAtIndex(0).x, 9.0f);
    EXPECT_EQ(array->getControlPointAtIndex(1).x, 5.0f);

    CCPointArray* empty = CCPointArray::create(0);
    EXPECT_EQ(empty->getControlPointAtIndex(0).x, 0.0f);
    empty->removeControlPointAtIndex(0);
    EXPECT_EQ(empty->reverse()->count(), 0u);
}

TEST_F(SplineTest, ReverseCopyAndReplaceTheList) {
    // The fractional coordinates would show up any rounding to whole numbers on the way through
    // the array.
    CCPointArray* array = points({CCPoint(1.5f, 2.5f), CCPoint(3, 4)});
    CCPointArray* reversed = array->reverse();
    EXPECT_EQ(reversed->getControlPointAtIndex(0).x, 3.0f);
    EXPECT_EQ(array->getControlPointAtIndex(0).x, 1.5f) << "reverse leaves the array";
    array->reverseInline();
    EXPECT_EQ(array->getControlPointAtIndex(0).y, 4.0f);
    EXPECT_EQ(array->getControlPointAtIndex(1).y, 2.5f);

    // copy() hands its caller a reference, which autorelease gives up. Adding to the copy must
    // leave the source at two points, so the two can't share one list.
    CCPointArray* copy = static_cast<CCPointArray*>(array->copy()->autorelease());
    copy->addControlPoint(CCPoint(7, 7));
    EXPECT_EQ(array->count(), 2u);
    EXPECT_EQ(copy->getControlPointAtIndex(0).x, 3.0f);

    // The array takes over this very vector instead of copying its points, as the pointer
    // comparison below shows, so it is on the heap and the test doesn't delete it.
    auto* list = new std::vector<CCPoint*>{new CCPoint(8, 8)};
    array->setControlPoints(list);
    EXPECT_EQ(array->getControlPoints(), list);
    EXPECT_EQ(array->count(), 1u);
}

TEST_F(SplineTest, FormulaEndsOnTheSegmentPoints) {
    CCPoint p0(-10, 5), p1(0, 0), p2(30, 20), p3(50, -5);
    for (float tension : {0.0f, 0.5f, 1.0f}) {
        EXPECT_POINT_NEAR(ccCardinalSplineAt(p0, p1, p2, p3, tension, 0), p1);
        EXPECT_POINT_NEAR(ccCardinalSplineAt(p0, p1, p2, p3, tension, 1), p2);
        for (float t : {0.1f, 0.5f, 0.9f}) {
            EXPECT_POINT_NEAR(ccCardinalSplineAt(p0, p1, p2, p3, tension, t), reference(p0, p1, p2, p3, tension, t));
        }
    }
}

TEST_F(SplineTest, SplineToPassesThroughThePointsAtChosenTimes) {
    const CCPoint a(0, 0), b(100, 0), c(100, 100);
    struct Case {
        // Here t is the progress of the whole action and lt the progress inside one segment: t =
        // 0.75 with a step of 0.5 is halfway through the second segment, so lt is 0.5.
        float t;
        CCPoint p0, p1, p2, p3;
        float lt;
    };
    // Delta T 0.5. The first segment's point before the first is the last point.
    const Case cases[] = {
        {0.25f, c, a, b, c, 0.5f},
        {0.5f, a, b, c, c, 0.0f},
        {0.75f, a, b, c, c, 0.5f},
        {1.0f, b, c, c, c, 1.0f},
    };
    for (float tension : {0.2f, 0.5f}) {
        CCNode* node = CCNode::create();
        CCCardinalSplineTo* action = CCCardinalSplineTo::create(2, points({a, b, c}), tension);
        action->startWithTarget(node);
        for (const Case& k : cases) {
            action->update(k.t);
            EXPECT_POINT_NEAR(node->getPosition(), reference(k.p0, k.p1, k.p2, k.p3, tension, k.lt));
        }
        // Compared exactly, without the tolerance used above: the action has to finish on the last
        // point itself.
        EXPECT_EQ(node->getPosition().x, 100.0f);
        EXPECT_EQ(node->getPosition().y, 100.0f);
    }

    // Catmull-Rom is tension 0.5.
    CCNode* n1 = CCNode::create();
    CCNode* n2 = CCNode::create();
    CCCatmullRomTo* rom = CCCatmullRomTo::create(2, points({a, b, c}));
    CCCardinalSplineTo* card = CCCardinalSplineTo::create(2, points({a, b, c}), 0.5f);
    rom->startWithTarget(n1);
    card->startWithTarget(n2);
    for (float t : {0.1f, 0.3f, 0.6f, 0.9f}) {
        rom->update(t);
        card->update(t);
        EXPECT_EQ(n1->getPosition().x, n2->getPosition().x);
        EXPECT_EQ(n1->getPosition().y, n2->getPosition().y);
    }
}

TEST_F(SplineTest, SplineByIsRelativeAndCarriesOutsideMoves) {
    CCNode* node = CCNode::create();
    node->setPosition(CCPoint(10, 20));
    CCCatmullRomBy* action = CCCatmullRomBy::create(1, points({CCPoint(0, 0), CCPoint(50, 0), CCPoint(50, 50)}));
    action->startWithTarget(node);
    action->update(0.5f);
    // Halfway through three points is the second one, (50, 0), added to the start position (10,
    // 20).
    EXPECT_POINT_NEAR(node->getPosition(), CCPoint(60, 20));
    // Someone else moves the node by (5, 5): later positions keep that offset.
    node->setPosition(ccpAdd(node->getPosition(), CCPoint(5, 5)));
    action->update(1);
    // The last point (50, 50) plus the start (10, 20) plus the outside move (5, 5).
    EXPECT_POINT_NEAR(node->getPosition(), CCPoint(65, 75));
}

TEST_F(SplineTest, SplineByReverseWalksTheStepsBack) {
    CCCardinalSplineBy* action =
        CCCardinalSplineBy::create(2, points({CCPoint(0, 0), CCPoint(10, 0), CCPoint(10, 10)}), 0.3f);
    CCActionInterval* back = action->reverse();
    CCCardinalSplineBy* by = dynamic_cast<CCCardinalSplineBy*>(back);
    ASSERT_NE(by, nullptr);
    CCPointArray* r = by->getPoints();
    ASSERT_EQ(r->count(), 3u);
    // The forward steps are (10, 0) and then (0, 10). Taken in reverse order and negated they are
    // (0, -10) and (-10, 0), which summed from the origin give these three points.
    EXPECT_POINT_NEAR(r->getControlPointAtIndex(0), CCPoint(0, 0));
    EXPECT_POINT_NEAR(r->getControlPointAtIndex(1), CCPoint(0, -10));
    EXPECT_POINT_NEAR(r->getControlPointAtIndex(2), CCPoint(-10, -10));
    EXPECT_EQ(by->getTension(), 0.3f);
    EXPECT_EQ(by->getDuration(), 2.0f);

    // The To reverse runs the points backwards; copies share the points.
    CCCardinalSplineTo* to = CCCardinalSplineTo::create(1, points({CCPoint(1, 1), CCPoint(2, 2)}), 0);
    CCCardinalSplineTo* reversed = static_cast<CCCardinalSplineTo*>(to->reverse());
    EXPECT_EQ(reversed->getPoints()->getControlPointAtIndex(0).x, 2.0f);
    CCCardinalSplineTo* copy = static_cast<CCCardinalSplineTo*>(to->copy()->autorelease());
    EXPECT_EQ(copy->getPoints(), to->getPoints());
    // Copying through the base pointer has to keep the derived type, even with no points.
    EXPECT_NE(dynamic_cast<CCCatmullRomBy*>(CCCatmullRomBy::create(1, points({}))->copy()->autorelease()), nullptr);
}

TEST_F(SplineTest, FewerThanTwoPoints) {
    CCNode* node = CCNode::create();
    node->setPosition(CCPoint(3, 4));
    // An empty array and a null one must behave alike: the node stays where it was, and reverse
    // still returns an action.
    for (CCCardinalSplineTo* action : {CCCardinalSplineTo::create(1, points({}), 0.5f),
                                       CCCardinalSplineTo::create(1, nullptr, 0.5f)}) {
        action->startWithTarget(node);
        action->update(0.5f);
        action->update(1);
        EXPECT_EQ(node->getPosition().x, 3.0f);
        EXPECT_EQ(action->reverse() != nullptr, true);
    }
    // With one point there is no segment, and a step of 1 / (count - 1) would divide by zero. The
    // node is placed on the point at whatever time is asked for.
    CCCardinalSplineTo* one = CCCardinalSplineTo::create(1, points({CCPoint(7, 8)}), 0.5f);
    one->startWithTarget(node);
    for (float t : {0.0f, 0.5f, 1.0f}) {
        one->update(t);
        EXPECT_EQ(node->getPosition().x, 7.0f);
        EXPECT_EQ(node->getPosition().y, 8.0f);
    }
    EXPECT_EQ(CCCardinalSplineBy::create(1, points({}), 0)->reverse() != nullptr, true);
}

TEST_F(SplineTest, DrawersTraceTheCurve) {
    // The halves put the points on pixel centres, so (8.5, 8.5) lights pixel (8, 8).
    CCPointArray* path = points({CCPoint(8.5f, 8.5f), CCPoint(56.5f, 8.5f), CCPoint(56.5f, 56.5f)});
    ccDrawCatmullRom(path, 64);
    EXPECT_EQ(g_uNumberOfDraws, 1u);
    // The curve starts and ends on the end points and passes the corner.
    EXPECT_NE(readPixel(8, 8).a, 0);
    EXPECT_NE(readPixel(56, 56).a, 0);
    EXPECT_NE(litPixels(50, 4, 62, 14), 0);
    EXPECT_EQ(readPixel(8, 56).a, 0);
    EXPECT_EQ(litPixels(16, 30, 40, 56), 0);

    // Tension 1 gives straight segments: the corner itself is on the line.
    clearScreen();
    // Without p0 and p3 each position is a blend of the segment's two ends. Pixel (32, 8) lies
    // midway along the first side.
    ccDrawCardinalSpline(path, 1, 64);
    EXPECT_NE(readPixel(56, 8).a, 0);
    EXPECT_NE(readPixel(32, 8).a, 0);

    clearScreen();
    // The earlier curves were counted too, so the counter restarts before the calls that must draw
    // nothing.
    g_uNumberOfDraws = 0;
    ccDrawCatmullRom(CCPointArray::create(0), 10);
    ccDrawCatmullRom(nullptr, 10);
    ccDrawCardinalSpline(path, 0.5f, 0);
    // A curve needs one more vertex than it has segments, and for this count that sum wraps to 0
    // in 32 bits.
    ccDrawCardinalSpline(path, 0.5f, 0xFFFFFFFFu);
    EXPECT_EQ(g_uNumberOfDraws, 0u);
    EXPECT_EQ(litPixels(), 0);
}

}  // namespace
