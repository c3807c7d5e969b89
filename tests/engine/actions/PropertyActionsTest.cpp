// PropertyActionsTest.cpp: the property and path actions reach their end values
// (also when copied), turn the shorter way, add up on one node, and their
// reverses undo them.
#include <cmath>
#include <functional>

#include "engine/actions/ActionTestSupport.h"

#include "actions/CCActionManager.h"
#include "actions/CCActionProperty.h"
#include "nodes/CCNodeRGBA.h"

namespace {

// Runs property and path actions on nodes and reads back position, rotation, skew, scale, colour,
// opacity and visibility. The tables pair an action with functions that prepare a node and check
// it, so one loop can treat many kinds of action alike. End values come from stepping an action
// until it is done, and values on the way from starting it and calling update with a chosen
// progress. Relative actions depend on the state they find at their start, so a node has to be
// prepared before its action is started.
class PropertyActionsTest : public ActionTest {};

using Prepare = std::function<void(CCNodeRGBA*)>;
using Check = std::function<void(CCNodeRGBA*)>;

// Compares one channel at a time, so a failure shows which one is off.
void expectColor(CCNodeRGBA* node, int r, int g, int b) {
    const ccColor3B c = node->getColor();
    EXPECT_EQ(c.r, r);
    EXPECT_EQ(c.g, g);
    EXPECT_EQ(c.b, b);
}

// Each case runs twice, the second time as a copy taken after the run and played on a fresh node.
// The copy must work out its start values anew and not carry over those of the first node.
TEST_F(PropertyActionsTest, ActionsAndTheirCopiesReachExactEndValues) {
    const Prepare none = [](CCNodeRGBA*) {};
    // Rotation takes the shorter way and the result is not brought back into 0 to 360. From 350 to
    // 10 the difference of -340 becomes +20 and the node ends at 370; from -30 to 200 the
    // difference of 230 becomes -130 and it ends at -160. A start of 730 is first reduced to 10,
    // so that case ends on the requested angles.
    const struct {
        const char* name;
        Prepare setup;
        std::function<CCFiniteTimeAction*()> make;
        // Skew X starts from 200 - 180 = 20 and ends at 10. Skew Y stays at 200, its difference of
        // -190 turns into +170, and it ends at 370. Tint by wraps each channel at 256: 200 + 100
        // gives 44, and 20 - 50 gives 226.
        Check check;
    } cases[] = {
        {"rotate to: 350 to 10 turns +20", [](CCNodeRGBA* n) { n->setRotation(350); },
         [] { return CCRotateTo::create(1, 10); },
         [](CCNodeRGBA* n) { EXPECT_EQ(n->getRotationX(), 370); EXPECT_EQ(n->getRotationY(), 370); }},
        {"rotate to: -30 to 200 turns -130", [](CCNodeRGBA* n) { n->setRotation(-30); },
         [] { return CCRotateTo::create(1, 200); },
         [](CCNodeRGBA* n) { EXPECT_EQ(n->getRotationX(), -160); }},
        {"rotate to: 730 starts from 10", [](CCNodeRGBA* n) { n->setRotation(730); },
         [] { return CCRotateTo::create(1, 20, 40); },
         [](CCNodeRGBA* n) { EXPECT_EQ(n->getRotationX(), 20); EXPECT_EQ(n->getRotationY(), 40); }},
        {"rotate by", [](CCNodeRGBA* n) { n->setRotation(30); }, [] { return CCRotateBy::create(1, 90, -45); },
         [](CCNodeRGBA* n) { EXPECT_EQ(n->getRotationX(), 120); EXPECT_EQ(n->getRotationY(), -15); }},
        {"move by", [](CCNodeRGBA* n) { n->setPosition(CCPoint(10, 10)); },
         [] { return CCMoveBy::create(1, CCPoint(100, -50)); },
         [](CCNodeRGBA* n) { EXPECT_POINT_EQ(n->getPosition(), 110, -40); }},
        {"move to", [](CCNodeRGBA* n) { n->setPosition(CCPoint(100, 100)); },
         [] { return CCMoveTo::create(1, CCPoint(5, 7)); },
         [](CCNodeRGBA* n) { EXPECT_POINT_EQ(n->getPosition(), 5, 7); }},
        {"skew to: X reduces by 180, Y by 360",
         [](CCNodeRGBA* n) { n->setSkewX(200); n->setSkewY(200); }, [] { return CCSkewTo::create(1, 10, 10); },
         [](CCNodeRGBA* n) { EXPECT_EQ(n->getSkewX(), 10); EXPECT_EQ(n->getSkewY(), 370); }},
        {"skew by", [](CCNodeRGBA* n) { n->setSkewX(10); n->setSkewY(20); },
         [] { return CCSkewBy::create(1, 5, -5); },
         [](CCNodeRGBA* n) { EXPECT_EQ(n->getSkewX(), 15); EXPECT_EQ(n->getSkewY(), 15); }},
        {"jump by", [](CCNodeRGBA* n) { n->setPosition(CCPoint(1, 2)); },
         [] { return CCJumpBy::create(1, CCPoint(100, 20), 50, 3); },
         [](CCNodeRGBA* n) { EXPECT_POINT_EQ(n->getPosition(), 101, 22); }},
        {"jump to", [](CCNodeRGBA* n) { n->setPosition(CCPoint(10, 10)); },
         [] { return CCJumpTo::create(1, CCPoint(30, 40), 50, 2); },
         [](CCNodeRGBA* n) { EXPECT_POINT_EQ(n->getPosition(), 30, 40); }},
        {"bezier by", [](CCNodeRGBA* n) { n->setPosition(CCPoint(5, 5)); },
         [] {
             // All three points are offsets from where the node stands, so a start of (5, 5) ends
             // at (105, 5).
             ccBezierConfig c;
             c.endPosition = CCPoint(100, 0);
             c.controlPoint_1 = CCPoint(0, 50);
             c.controlPoint_2 = CCPoint(100, 50);
             return CCBezierBy::create(1, c);
         },
         [](CCNodeRGBA* n) { EXPECT_POINT_EQ(n->getPosition(), 105, 5); }},
        {"bezier to", [](CCNodeRGBA* n) { n->setPosition(CCPoint(5, 5)); },
         [] {
             // Here the end is a position, not an offset: the node arrives at (-20, 30) from
             // wherever it started.
             ccBezierConfig c;
             c.endPosition = CCPoint(-20, 30);
             c.controlPoint_1 = CCPoint(0, 50);
             c.controlPoint_2 = CCPoint(100, 50);
             return CCBezierTo::create(1, c);
         },
         [](CCNodeRGBA* n) { EXPECT_POINT_EQ(n->getPosition(), -20, 30); }},
        {"scale to", none, [] { return CCScaleTo::create(1, 2, 3); },
         [](CCNodeRGBA* n) { EXPECT_EQ(n->getScaleX(), 2); EXPECT_EQ(n->getScaleY(), 3); }},
        {"scale by", [](CCNodeRGBA* n) { n->setScale(1.5f); }, [] { return CCScaleBy::create(1, 2); },
         [](CCNodeRGBA* n) { EXPECT_EQ(n->getScaleX(), 3); EXPECT_EQ(n->getScaleY(), 3); }},
        {"fade in", [](CCNodeRGBA* n) { n->setOpacity(0); }, [] { return CCFadeIn::create(1); },
         [](CCNodeRGBA* n) { EXPECT_EQ(n->getOpacity(), 255); }},
        {"fade out", none, [] { return CCFadeOut::create(1); },
         [](CCNodeRGBA* n) { EXPECT_EQ(n->getOpacity(), 0); }},
        {"fade to", none, [] { return CCFadeTo::create(1, 100); },
         [](CCNodeRGBA* n) { EXPECT_EQ(n->getOpacity(), 100); }},
        {"tint to", [](CCNodeRGBA* n) { n->setColor(ccc3(200, 100, 0)); },
         [] { return CCTintTo::create(1, 10, 20, 30); }, [](CCNodeRGBA* n) { expectColor(n, 10, 20, 30); }},
        {"tint by wraps around", [](CCNodeRGBA* n) { n->setColor(ccc3(200, 20, 5)); },
         [] { return CCTintBy::create(1, 100, -50, 10); }, [](CCNodeRGBA* n) { expectColor(n, 44, 226, 15); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCFiniteTimeAction* action = c.make();
        CCNodeRGBA* node = CCNodeRGBA::create();
        c.setup(node);
        // Five steps of 0.3 s: the first reports 0, the next three reach 0.9 s, and the fifth
        // passes 1 s. Its progress is cut to 1, which is why the end values can be compared
        // exactly.
        EXPECT_EQ(runToEnd(action, node, 0.3f), 5);
        c.check(node);

        SCOPED_TRACE("a copy made after the run");
        CCFiniteTimeAction* copy = static_cast<CCFiniteTimeAction*>(action->copy()->autorelease());
        EXPECT_FLOAT_EQ(copy->getDuration(), 1);
        CCNodeRGBA* other = CCNodeRGBA::create();
        // The second node needs the same preparation, since the result of a relative action
        // depends on it.
        c.setup(other);
        runToEnd(copy, other, 0.3f);
        c.check(other);
    }
}

TEST_F(PropertyActionsTest, MidwayValuesFollowTheShorterWayAndTheJumpArc) {
    CCNode* node = CCNode::create();
    node->setRotation(350);
    CCRotateTo* rotate = CCRotateTo::create(1, 10);
    rotate->startWithTarget(node);
    rotate->update(0.5f);
    // Half of the +20 turn from 350. The long way round would show 180 here.
    EXPECT_EQ(node->getRotationX(), 360);

    node->setPosition(CCPoint(0, 0));
    CCJumpBy* jump = CCJumpBy::create(1, CCPoint(100, 20), 50, 2);
    jump->startWithTarget(node);
    // Two jumps of height 50 over a straight line to (100, 20). At 0.25 the first jump is at its
    // top, 50 plus 5 of the line; at 0.5 the node touches the line at 10; at 0.75 it is at the
    // second top, 50 + 15 = 65; at 1 it is back on the line.
    const struct {
        float t;
        float x, y;
    } arc[] = {{0.25f, 25, 55}, {0.5f, 50, 10}, {0.75f, 75, 65}, {1, 100, 20}};
    for (const auto& p : arc) {
        SCOPED_TRACE(p.t);
        jump->update(p.t);
        EXPECT_FLOAT_EQ(node->getPositionX(), p.x);
        EXPECT_FLOAT_EQ(node->getPositionY(), p.y);
    }
}

// Two position actions share a node for half a second. Each has to add its change to where the
// node is now; writing its own start plus its own progress would wipe out what the other one did.
TEST_F(PropertyActionsTest, PositionActionsOnOneNodeAddUp) {
    // Made with new, so the test owns the manager and releases it at the end.
    CCActionManager* manager = new CCActionManager();
    CCNode* node = CCNode::create();
    node->setPosition(CCPoint(10, 10));
    manager->addAction(CCMoveBy::create(1, CCPoint(100, 0)), node, false);
    manager->addAction(CCJumpBy::create(0.5f, CCPoint(0, 50), 30, 1), node, false);
    // The first update reports 0, so 12 updates give 1.1 s of play, enough for the longer action
    // of 1 s.
    for (int i = 0; i < 12; ++i) {
        manager->update(0.1f);
    }
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(node), 0u);
    // Both changes are there in full: 10 + 100 across from the move and 10 + 50 up from the jump.
    EXPECT_NEAR(node->getPositionX(), 110, 1e-4);
    EXPECT_NEAR(node->getPositionY(), 60, 1e-4);
    manager->release();
}

// The same action object is started twice by a repeat, the second time from where the first round
// left the node.
TEST_F(PropertyActionsTest, ToActionsRecomputeTheirDeltaAtEveryStart) {
    const struct {
        const char* name;
        CCFiniteTimeAction* inner;
        float endX;
    } cases[] = {
        {"move to", CCMoveTo::create(1, CCPoint(50, 0)), 50},
        {"jump to", CCJumpTo::create(1, CCPoint(50, 0), 20, 1), 50},
        {"move by", CCMoveBy::create(1, CCPoint(50, 0)), 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCNode* node = CCNode::create();
        // A "to" action finds itself at its goal in round two and must not move: a delta kept from
        // round one would take the node to 100. The relative move is the contrast, as it should
        // reach 2 * 50 = 100.
        runToEnd(CCRepeat::create(c.inner, 2), node, 0.25f);
        EXPECT_POINT_EQ(node->getPosition(), c.endX, 0);
    }
}

TEST_F(PropertyActionsTest, RepeatedRelativeActionsEndAfterExactlyTheirCount) {
    // Summed deadlines can land a hair below 1; the last round must not run twice.
    const struct {
        unsigned int times;
        float duration;
        float dt;
    } cases[] = {
        {3, 0.1f, 0.05f}, {3, 0.1f, 1.0f}, {10, 0.1f, 0.05f}, {10, 0.1f, 0.07f},
        {7, 0.3f, 0.11f}, {2, 1.0f, 0.25f}, {5, 0.2f, 10.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.times << " x " << c.duration << " by " << c.dt);
        CCNode* node = CCNode::create();
        // Rotation by 10 per round makes the number of rounds visible: three give 30, and an extra
        // one would show as 40.
        runToEnd(CCRepeat::create(CCRotateBy::create(c.duration, 10), c.times), node, c.dt);
        EXPECT_NEAR(node->getRotation(), 10.0f * static_cast<float>(c.times), 1e-3f);
    }
}

TEST_F(PropertyActionsTest, AHugeRepeatCountKeepsEachUpdateShort) {
    // A script's -1 arrives as 4294967295 rounds.
    CCNode* node = CCNode::create();
    CCRepeat* repeat = CCRepeat::create(CCMoveBy::create(0.1f, CCPoint(1, 0)), 0xFFFFFFFFu);
    repeat->startWithTarget(node);
    // Halfway through, about two billion rounds are due. The update must not play them all in one
    // call, or the frame would hang.
    repeat->update(0.5f);
    repeat->update(1.0f);
    // Progress 1 alone does not make the repeat done while it still has rounds left to play.
    EXPECT_FALSE(repeat->isDone());
    repeat->stop();
}

// An action is run to its end, then its reverse is run on the same node, which should lead back to
// the start.
TEST_F(PropertyActionsTest, ByActionsAreUndoneByTheirReverse) {
    const struct {
        const char* name;
        CCFiniteTimeAction* action;
        // Scale is undone by the inverse factor: 1.5 * 2 = 3, then 3 * 0.5 = 1.5. Fade in is
        // checked against 0, since its reverse is a fade out and does not bring back an earlier
        // opacity.
        Check atStart;
    } cases[] = {
        {"rotate by", CCRotateBy::create(1, 30, 60),
         [](CCNodeRGBA* n) { EXPECT_FLOAT_EQ(n->getRotationX(), 5); EXPECT_FLOAT_EQ(n->getRotationY(), 5); }},
        {"move by", CCMoveBy::create(1, CCPoint(30, -7)), [](CCNodeRGBA* n) { EXPECT_POINT_EQ(n->getPosition(), 3, 4); }},
        {"move to (negated last delta)", CCMoveTo::create(1, CCPoint(30, -7)),
         [](CCNodeRGBA* n) { EXPECT_POINT_EQ(n->getPosition(), 3, 4); }},
        {"skew by", CCSkewBy::create(1, 15, -25),
         [](CCNodeRGBA* n) { EXPECT_FLOAT_EQ(n->getSkewX(), 0); EXPECT_FLOAT_EQ(n->getSkewY(), 0); }},
        {"jump by", CCJumpBy::create(1, CCPoint(40, 10), 30, 2),
         [](CCNodeRGBA* n) { EXPECT_POINT_EQ(n->getPosition(), 3, 4); }},
        {"scale by (factor 2 then 0.5)", CCScaleBy::create(1, 2, 4),
         [](CCNodeRGBA* n) { EXPECT_FLOAT_EQ(n->getScaleX(), 1.5f); EXPECT_FLOAT_EQ(n->getScaleY(), 1.5f); }},
        {"tint by", CCTintBy::create(1, 50, -20, 5), [](CCNodeRGBA* n) { expectColor(n, 100, 100, 100); }},
        {"fade in, then out", CCFadeIn::create(1), [](CCNodeRGBA* n) { EXPECT_EQ(n->getOpacity(), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCNodeRGBA* node = CCNodeRGBA::create();
        // Start values other than the defaults, so that a reverse that merely resets a property
        // would be noticed. Skew is not set, so it is expected to return to 0.
        node->setPosition(CCPoint(3, 4));
        node->setRotation(5);
        node->setScale(1.5f);
        node->setColor(ccc3(100, 100, 100));
        runToEnd(c.action, node);
        // Taken only after the run, because the reverse of a "move to" negates the delta worked
        // out at its start, here (27, -11).
        CCFiniteTimeAction* reversed = c.action->reverse();
        ASSERT_NE(reversed, nullptr);
        EXPECT_FLOAT_EQ(reversed->getDuration(), 1);
        runToEnd(reversed, node);
        c.atStart(node);
    }
}

// These actions know their end value but not where a node will start from, so they return null and
// callers have to check for it. CCMoveTo is not in the list: it can be reversed after a run.
TEST_F(PropertyActionsTest, ToActionsHaveNoReverse) {
    CCFiniteTimeAction* actions[] = {CCRotateTo::create(1, 10), CCSkewTo::create(1, 1, 2), CCScaleTo::create(1, 2),
                                     CCFadeTo::create(1, 9), CCTintTo::create(1, 1, 2, 3)};
    for (CCFiniteTimeAction* action : actions) {
        EXPECT_EQ(action->reverse(), nullptr);
    }
}

TEST_F(PropertyActionsTest, BezierReverseRetracesTheCurve) {
    ccBezierConfig c;
    c.endPosition = CCPoint(100, 0);
    c.controlPoint_1 = CCPoint(0, 50);
    c.controlPoint_2 = CCPoint(100, 50);
    for (float t : {0.2f, 0.5f, 0.9f}) {
        SCOPED_TRACE(t);
        CCNode* node = CCNode::create();
        CCBezierBy* forward = CCBezierBy::create(1, c);
        forward->startWithTarget(node);
        forward->update(t);
        const CCPoint there = node->getPosition();
        // The curve must be finished first, since the reverse is relative to the node's position
        // and expects to begin at the end point.
        forward->update(1);

        CCFiniteTimeAction* back = forward->reverse();
        back->startWithTarget(node);
        // The reverse at 1 - t has to meet the forward curve at t: for 0.2 the node is compared at
        // 0.8 of the way back.
        back->update(1 - t);
        EXPECT_NEAR(node->getPositionX(), there.x, 1e-3);
        EXPECT_NEAR(node->getPositionY(), there.y, 1e-3);
        back->update(1);
        EXPECT_NEAR(node->getPositionX(), 0, 1e-4);
        EXPECT_NEAR(node->getPositionY(), 0, 1e-4);
    }
}

// Three blinks cut the progress into slices of a third, and each slice is hidden for its first
// half, about 0.167. So 0.1 is hidden and 0.25 visible, while 0.4 is 0.067 into the second slice
// and hidden again.
TEST_F(PropertyActionsTest, BlinkHidesTheFirstHalfOfEachSliceAndRestoresVisibility) {
    for (bool visibleBefore : {true, false}) {
        SCOPED_TRACE(visibleBefore);
        CCNode* node = CCNode::create();
        node->setVisible(visibleBefore);
        CCBlink* blink = CCBlink::create(3, 3);
        blink->startWithTarget(node);
        const struct {
            float t;
            bool visible;
        } frames[] = {{0.1f, false}, {0.25f, true}, {0.4f, false}, {0.6f, true}, {0.7f, false}, {0.95f, true}};
        for (const auto& f : frames) {
            SCOPED_TRACE(f.t);
            blink->update(f.t);
            // The pattern is the same for a node that was hidden before: it shows in the second
            // half of each slice.
            EXPECT_EQ(node->isVisible(), f.visible);
        }
        // The visibility found at the start comes back only with the stop, so a blink has to be
        // stopped even when it is cut short.
        blink->stop();
        EXPECT_EQ(node->isVisible(), visibleBefore);
        EXPECT_NE(dynamic_cast<CCBlink*>(blink->reverse()), nullptr);
    }
}

// A plain CCNode has neither colour nor opacity, so fades and tints have nothing to change on it,
// but they must still run without failing.
TEST_F(PropertyActionsTest, ColourActionsLeaveNodesWithoutColourUnchanged) {
    CCFiniteTimeAction* actions[] = {CCFadeIn::create(1), CCFadeOut::create(1), CCFadeTo::create(1, 3),
                                     CCTintTo::create(1, 1, 2, 3), CCTintBy::create(1, 1, 2, 3)};
    for (CCFiniteTimeAction* action : actions) {
        CCNode* node = CCNode::create();
        // The action takes its full time all the same, with steps at 0, 0.5 and 1 s, so whatever
        // follows it in a sequence keeps its timing.
        EXPECT_EQ(runToEnd(action, node, 0.5f), 3);
        EXPECT_TRUE(action->isDone());
    }
}

}  // namespace
