// ActionConformanceTest.cpp: the values the property actions give at the start,
// the middle and the end of their time and those of their reverses, relative and
// absolute moves on a node moved meanwhile, the timelines of nested composites,
// and the answers of the action manager by tag and by pause.
#include <functional>
#include <string>
#include <vector>

#include "engine/actions/ActionTestSupport.h"

#include "actions/CCActionManager.h"
#include "actions/CCActionProperty.h"
#include "base/CCPointExtension.h"
#include "base/CCSet.h"
#include "director/CCDirector.h"
#include "nodes/CCNodeRGBA.h"

namespace {

// Drives actions by hand on plain nodes and compares what the nodes, a shared log or a manager
// report with fixed expectations. Four of the tests walk a table: a row holds factories, so its
// actions are built inside the loop, and the loop calls start, then update or step, then reads the
// result. The order matters because an action takes its starting values from the node at start, so
// a node is prepared before that call. The manager test is instead one long story in which the log
// and the pause states carry over from one step to the next.
class ActionConformanceTest : public ActionTest {};

// What one property of the node reads.
using Probe3 = std::function<float(CCNodeRGBA*)>;

float rotationX(CCNodeRGBA* n) { return n->getRotationX(); }
float rotationY(CCNodeRGBA* n) { return n->getRotationY(); }
float positionX(CCNodeRGBA* n) { return n->getPosition().x; }
float positionY(CCNodeRGBA* n) { return n->getPosition().y; }
float skewX(CCNodeRGBA* n) { return n->getSkewX(); }
float skewY(CCNodeRGBA* n) { return n->getSkewY(); }
float scaleX(CCNodeRGBA* n) { return n->getScaleX(); }
float scaleY(CCNodeRGBA* n) { return n->getScaleY(); }
// Opacity and the colour channels are whole numbers from 0 to 255; returning them as float lets
// them share one signature with positions and angles, and the expected values stay whole.
float opacity(CCNodeRGBA* n) { return n->getOpacity(); }
float red(CCNodeRGBA* n) { return n->getColor().r; }
float green(CCNodeRGBA* n) { return n->getColor().g; }
float blue(CCNodeRGBA* n) { return n->getColor().b; }

TEST_F(ActionConformanceTest, PropertyActionsAtStartMiddleAndEndAndTheirReverses) {
    // Each action is started on a fresh node prepared by setup and updated at
    // t = 0, 0.5 and 1; then its reverse (when it has one) is started on the
    // node where the action left it and updated at 0.5 and 1.
    const struct {
        const char* name;
        std::function<void(CCNodeRGBA*)> setup;
        // A factory rather than a ready action, so that the action is built only when its row
        // runs.
        std::function<CCFiniteTimeAction*()> make;
        Probe3 read;
        // Rotations to an angle take the shorter way: 10 - 350 = -340 lies below -180, so 360 is
        // added and the turn is +20, through 360 to 370. From -30 to 200 the difference 230
        // exceeds 180 and becomes -130, ending at -160. The end value is therefore equal to the
        // requested angle only up to a full turn.
        float at0, atHalf, at1;
        // When false, reverse() has to answer null and the two reverse columns are not read; their
        // zeros are fillers.
        bool hasReverse;
        // For the tint that wraps, 200 + 100 = 300 is stored in a byte as 44. Its reverse starts
        // from that 44 and still comes back: 44 - 50 = -6 reads as 250 and 44 - 100 = -56 reads as
        // 200.
        float reverseHalf, reverse1;
    } cases[] = {
        {"rotate to 10 from 350 turns +20", [](CCNodeRGBA* n) { n->setRotation(350); },
         [] { return CCRotateTo::create(2, 10); }, rotationX, 350, 360, 370, false, 0, 0},
        {"rotate to 200 from -30 turns -130", [](CCNodeRGBA* n) { n->setRotation(-30); },
         [] { return CCRotateTo::create(2, 200); }, rotationY, -30, -95, -160, false, 0, 0},
        {"rotate by is not reduced", [](CCNodeRGBA* n) { n->setRotation(400); },
         [] { return CCRotateBy::create(2, 90, -40); }, rotationX, 400, 445, 490, true, 445, 400},
        {"rotate by Y", [](CCNodeRGBA* n) { n->setRotation(400); },
         [] { return CCRotateBy::create(2, 90, -40); }, rotationY, 400, 380, 360, true, 380, 400},
        {"move by", [](CCNodeRGBA* n) { n->setPosition(CCPoint(10, 20)); },
         [] { return CCMoveBy::create(2, CCPoint(100, -40)); }, positionX, 10, 60, 110, true, 60, 10},
        {"move to: the reverse takes the delta of its start",
         [](CCNodeRGBA* n) { n->setPosition(CCPoint(10, 20)); },
         [] { return CCMoveTo::create(2, CCPoint(110, 60)); }, positionY, 20, 40, 60, true, 40, 20},
        {"skew to: X from 200 starts at 20", [](CCNodeRGBA* n) { n->setSkewX(200); },
         [] { return CCSkewTo::create(2, 60, 0); }, skewX, 20, 40, 60, false, 0, 0},
        {"skew to: Y from 200 starts at 200 and turns the shorter way",
         [](CCNodeRGBA* n) { n->setSkewY(200); }, [] { return CCSkewTo::create(2, 0, 10); }, skewY, 200, 285,
         370, false, 0, 0},
        {"skew by", [](CCNodeRGBA* n) { n->setSkewX(10); }, [] { return CCSkewBy::create(2, 30, 0); }, skewX, 10, 25,
         40, true, 25, 10},
        {"jump by: the arc tops at a quarter", [](CCNodeRGBA* n) { n->setPosition(CCPoint(0, 0)); },
         [] { return CCJumpBy::create(2, CCPoint(100, 20), 50, 1); }, positionY, 0, 60, 20, true, 60, 0},
        {"jump to lands on its destination", [](CCNodeRGBA* n) { n->setPosition(CCPoint(0, 10)); },
         [] { return CCJumpTo::create(2, CCPoint(100, 30), 50, 2); }, positionY, 10, 20, 30, true, 20, 10},
        {"bezier by", [](CCNodeRGBA* n) { n->setPosition(CCPoint(0, 0)); },
         [] {
             // A cubic curve weighs both control points by 3/8 at t = 0.5, so y = 3/8 * 80 + 3/8 *
             // 80 = 60, while the end points add nothing because both have y = 0.
             ccBezierConfig c;
             c.endPosition = CCPoint(100, 0);
             c.controlPoint_1 = CCPoint(0, 80);
             c.controlPoint_2 = CCPoint(100, 80);
             return CCBezierBy::create(2, c);
         },
         positionY, 0, 60, 0, true, 60, 0},
        {"bezier to is relative to its start", [](CCNodeRGBA* n) { n->setPosition(CCPoint(50, 50)); },
         [] {
             // The points are absolute here. Less the start (50, 50), the x values are 0 and 100
             // for the controls and 100 for the end, so half way gives 3/8 * 100 + 1/8 * 100 = 50,
             // and adding the start gives 100.
             ccBezierConfig c;
             c.endPosition = CCPoint(150, 50);
             c.controlPoint_1 = CCPoint(50, 130);
             c.controlPoint_2 = CCPoint(150, 130);
             return CCBezierTo::create(2, c);
         },
         positionX, 50, 100, 150, true, 100, 50},
        {"scale to", [](CCNodeRGBA* n) { n->setScale(1); }, [] { return CCScaleTo::create(2, 2, 4); }, scaleY, 1, 2.5f,
         4, false, 0, 0},
        {"scale by multiplies the start", [](CCNodeRGBA* n) { n->setScale(2); },
         [] { return CCScaleBy::create(2, 4, 0.5f); }, scaleX, 2, 5, 8, true, 5, 2},
        {"scale by Y", [](CCNodeRGBA* n) { n->setScale(2); }, [] { return CCScaleBy::create(2, 4, 0.5f); }, scaleY, 2,
         1.5f, 1, true, 1.5f, 2},
        {"fade in", [](CCNodeRGBA* n) { n->setOpacity(200); }, [] { return CCFadeIn::create(2); }, opacity, 0, 127,
         255, true, 127, 0},
        {"fade out", [](CCNodeRGBA* n) { n->setOpacity(10); }, [] { return CCFadeOut::create(2); }, opacity, 255, 127,
         0, true, 127, 255},
        {"fade to", [](CCNodeRGBA* n) { n->setOpacity(255); }, [] { return CCFadeTo::create(2, 54); }, opacity, 255,
         154, 54, false, 0, 0},
        {"tint to red", [](CCNodeRGBA* n) { n->setColor(ccc3(200, 100, 0)); },
         [] { return CCTintTo::create(2, 0, 100, 201); }, red, 200, 100, 0, false, 0, 0},
        {"tint to blue", [](CCNodeRGBA* n) { n->setColor(ccc3(200, 100, 0)); },
         [] { return CCTintTo::create(2, 0, 100, 201); }, blue, 0, 100, 201, false, 0, 0},
        {"tint by wraps above 255", [](CCNodeRGBA* n) { n->setColor(ccc3(200, 100, 0)); },
         [] { return CCTintBy::create(2, 100, -50, 10); }, red, 200, 250, 44, true, 250, 200},
        {"tint by down", [](CCNodeRGBA* n) { n->setColor(ccc3(200, 100, 0)); },
         [] { return CCTintBy::create(2, 100, -50, 10); }, green, 100, 75, 50, true, 75, 100},
        {"tint by blue", [](CCNodeRGBA* n) { n->setColor(ccc3(200, 100, 0)); },
         [] { return CCTintBy::create(2, 100, -50, 10); }, blue, 0, 5, 10, true, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCNodeRGBA* node = CCNodeRGBA::create();
        // Setup comes before any start: relative actions measure from the values they find at that
        // moment. The fades in and out replace them, which is why their rows set 200 and 10 yet
        // expect 0 and 255 at t = 0.
        c.setup(node);
        CCFiniteTimeAction* action = c.make();
        action->setTag(5);

        // A copy made before the start gives the same values and keeps the tag.
        CCFiniteTimeAction* copy = static_cast<CCFiniteTimeAction*>(action->copy()->autorelease());
        EXPECT_EQ(copy->getTag(), 5);
        EXPECT_EQ(copy->getDuration(), action->getDuration());
        // The copy gets its own node with the same setup. Run on the first node, it would leave
        // that node at its end value and the original would then start from there.
        CCNodeRGBA* other = CCNodeRGBA::create();
        c.setup(other);
        copy->startWithTarget(other);
        // The copy passes through the same progress values as the original, but only its final
        // value is compared.
        for (const float t : {0.0f, 0.5f, 1.0f}) {
            copy->update(t);
        }
        EXPECT_FLOAT_EQ(c.read(other), c.at1) << "copy at t = 1";

        // The original starts after the copy has run to its end, so any progress or starting value
        // shared between the two would show up in the checks below.
        action->startWithTarget(node);
        action->update(0);
        EXPECT_FLOAT_EQ(c.read(node), c.at0) << "t = 0";
        // Byte properties drop the fraction at this point: fading in gives 255 * 0.5 = 127.5, read
        // as 127, and fading from 255 to 54 gives 154.5, read as 154.
        action->update(0.5f);
        EXPECT_FLOAT_EQ(c.read(node), c.atHalf) << "t = 0.5";
        action->update(1);
        EXPECT_FLOAT_EQ(c.read(node), c.at1) << "t = 1";
        // The reverse is asked for only after the action has started, because a move to a point
        // knows its delta only then: from y 20 to 60 it is 40, so the reverse goes back by 40
        // through 40 to 20.
        CCFiniteTimeAction* reverse = action->reverse();
        // Compares presence rather than value, so an unexpected reverse fails as well as a missing
        // one. Being an ASSERT, it leaves the whole test and the remaining rows are not run.
        ASSERT_EQ(reverse != nullptr, c.hasReverse);
        if (reverse) {
            EXPECT_EQ(reverse->getDuration(), action->getDuration());
            // The node is not set up again: the reverse has to find it where the action left it,
            // since it works relative to that place.
            reverse->startWithTarget(node);
            reverse->update(0.5f);
            EXPECT_FLOAT_EQ(c.read(node), c.reverseHalf) << "reverse at t = 0.5";
            reverse->update(1);
            EXPECT_FLOAT_EQ(c.read(node), c.reverse1) << "reverse at t = 1";
        }
    }
}

TEST_F(ActionConformanceTest, PositionActionsCarryAMoveMadeMeanwhileOtherPropertiesDoNot) {
    // Halfway through, something else moves the node by (0, 30) and turns it
    // by 45 degrees: the path actions (absolute ones too) carry the move along;
    // a rotation sets its own value again.
    const struct {
        const char* name;
        std::function<CCFiniteTimeAction*()> make;
        Probe3 read;
        // The node starts at the origin, so 30 in y can only come from the outside move, even for
        // actions whose destination has y = 0. The x row shows that the carried shift does not
        // disturb the other axis.
        float atEnd;
    } cases[] = {
        {"move by", [] { return CCMoveBy::create(1, CCPoint(100, 0)); }, positionY, 30},
        {"move to", [] { return CCMoveTo::create(1, CCPoint(100, 0)); }, positionY, 30},
        {"move to x", [] { return CCMoveTo::create(1, CCPoint(100, 0)); }, positionX, 100},
        {"jump to", [] { return CCJumpTo::create(1, CCPoint(100, 0), 10, 1); }, positionY, 30},
        {"rotate by", [] { return CCRotateBy::create(1, 90); }, rotationX, 90},
        {"rotate to", [] { return CCRotateTo::create(1, 90); }, rotationX, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCNodeRGBA* node = CCNodeRGBA::create();
        CCFiniteTimeAction* action = c.make();
        action->startWithTarget(node);
        action->update(0.5f);
        // The shift is made between two updates, since only an action in progress can meet a
        // position it did not set itself.
        node->setPosition(ccpAdd(node->getPosition(), CCPoint(0, 30)));
        // At this point the rotations have turned the node by 45, so it now stands at 90. An
        // action that carried the extra turn along would end at 135; the table expects 90.
        node->setRotation(node->getRotationX() + 45);
        action->update(1);
        EXPECT_FLOAT_EQ(c.read(node), c.atEnd);
    }
}

TEST_F(ActionConformanceTest, NestedTimelinesHandEachChildItsShare) {
    // Each composite is started, updated at the listed progress values and
    // stopped; the log shows what its children were told.
    Log log;
    const struct {
        const char* name;
        std::function<CCFiniteTimeAction*()> make;
        std::vector<float> times;
        // Holds the complete log, so a missing, additional or misplaced call to a child fails the
        // row.
        Log expected;
    } cases[] = {
        {"three actions in a sequence fold to the left",
         [&] {
             // Folding gives ((a, b), c) with durations 2 and 2, so the outer split is at 0.5 and
             // the inner one at 0.5 of its own time. At 0.3 the inner pair stands at 0.6: a is
             // finished and stopped, then b gets (0.6 - 0.5) / 0.5 = 0.2.
             return CCSequence::create(Probe::create(1, &log, "a"), Probe::create(1, &log, "b"),
                                       Probe::create(2, &log, "c"), nullptr);
         },
         {0.1f, 0.3f, 0.6f, 1.0f},
         {"a.start", "a.update(0.4000)", "a.update(1.0000)", "a.stop", "b.start", "b.update(0.2000)",
          "b.update(1.0000)", "b.stop", "c.start", "c.update(0.2000)", "c.update(1.0000)", "c.stop"}},
        {"a sequence played backwards finishes the first action, then rewinds the second",
         [&] {
             // The split lies at 1 / 4 = 0.25 and the sequence receives 1 - t. The first update
             // therefore arrives at 1, beyond a, which is started, completed and stopped in one
             // go. At t = 0.9 the sequence gets 0.1, so b is rewound to 0 and a restarts at 0.1 /
             // 0.25 = 0.4.
             return CCReverseTime::create(
                 CCSequence::createWithTwoActions(Probe::create(1, &log, "a"), Probe::create(3, &log, "b")));
         },
         {0.0f, 0.5f, 0.9f, 1.0f},
         {"a.start", "a.update(1.0000)", "a.stop", "b.start", "b.update(1.0000)", "b.update(0.3333)",
          "b.update(0.0000)", "b.stop", "a.start", "a.update(0.4000)", "a.update(0.0000)", "a.stop"}},
        {"a reversed sequence runs the reversed children in the other order",
         [&] {
             // The reversed order puts the longer child first, so the split moves to 3 / 4 and t =
             // 0.5 gives 0.5 / 0.75 = 0.6667. The last update jumps over the split and has to
             // finish b' before a' starts. The original children are not started, so their plain
             // names do not appear.
             return CCSequence::createWithTwoActions(Probe::create(1, &log, "a"), Probe::create(3, &log, "b"))
                 ->reverse();
         },
         {0.0f, 0.5f, 1.0f},
         {"b'.start", "b'.update(0.0000)", "b'.update(0.6667)", "b'.update(1.0000)", "b'.stop", "a'.start",
          "a'.update(1.0000)", "a'.stop"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows write to the same log through the captured reference, so entries of the
        // previous row must go first.
        log.clear();
        CCNode* node = CCNode::create();
        CCFiniteTimeAction* action = c.make();
        ASSERT_NE(action, nullptr);
        action->startWithTarget(node);
        for (float t : c.times) {
            action->update(t);
        }
        // The stop entry of the child still running comes from this call; children passed earlier
        // were stopped when the sequence left them.
        action->stop();
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(ActionConformanceTest, ManagerAnswersByTagAndByPause) {
    // Made with new and owned by this test until the release at its end. A manager of its own
    // keeps the counts and steps free of actions from elsewhere.
    CCActionManager* manager = new CCActionManager();
    CCNode* a = CCNode::create();
    CCNode* b = CCNode::create();
    Log log;
    const auto tagged = [&](const std::string& name, int tag) {
        // With a duration of 10, an update of 0.1 advances the progress by 0.01, so the logged
        // values tell how many steps an action has really received.
        Probe* probe = Probe::create(10, &log, name);
        probe->setTag(tag);
        return probe;
    };
    Probe* a1 = tagged("a1", 1);
    Probe* a2 = tagged("a2", 2);
    Probe* a1bis = tagged("a1bis", 1);
    Probe* b1 = tagged("b1", 1);
    manager->addAction(a1, a, false);
    manager->addAction(a2, a, false);
    manager->addAction(a1bis, a, false);
    manager->addAction(b1, b, true);

    EXPECT_EQ(manager->getActionByTag(1, a), a1) << "the first with the tag";
    EXPECT_EQ(manager->getActionByTag(3, a), nullptr);
    EXPECT_EQ(manager->getActionByTag(1, CCNode::create()), nullptr);
    manager->removeActionByTag(1, a);
    // Two of the three actions on a carry tag 1, so a removal of all matches would leave one
    // instead of two.
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(a), 2u) << "one action at most";
    EXPECT_EQ(manager->getActionByTag(1, a), a1bis);
    manager->removeActionByTag(3, a);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(a), 2u);

    // b was added paused; a later add that is not paused leaves it paused.
    manager->addAction(tagged("b2", 2), b, false);
    // Drops the start entries, so that the next comparison sees only what the update does.
    log.clear();
    manager->update(0.1f);
    // The first step of an action counts as time zero whatever its length, hence 0.0000 after an
    // update of 0.1. Neither action of b appears.
    EXPECT_EQ(log, (Log{"a2.update(0.0000)", "a1bis.update(0.0000)"}));

    // Pausing all running actions answers the targets it paused, not b.
    CCSet* paused = manager->pauseAllRunningActions();
    ASSERT_EQ(paused->count(), 1u);
    EXPECT_TRUE(paused->containsObject(a));
    log.clear();
    manager->update(0.1f);
    EXPECT_TRUE(log.empty());
    // With everything already paused, a second call finds nothing to pause and answers an empty
    // set, not the targets paused before.
    EXPECT_EQ(manager->pauseAllRunningActions()->count(), 0u);
    manager->resumeTargets(paused);
    manager->update(0.1f);
    // Progress is 0.1 / 10 = 0.0100, not 0.0200: the update made during the pause added no time.
    EXPECT_EQ(log, (Log{"a2.update(0.0100)", "a1bis.update(0.0100)"}));

    manager->resumeTarget(b);
    log.clear();
    manager->update(0.1f);
    // The actions of b take their first step only now and so begin at zero, while those of a have
    // advanced by two steps of 0.1.
    EXPECT_EQ(log, (Log{"a2.update(0.0200)", "a1bis.update(0.0200)", "b1.update(0.0000)", "b2.update(0.0000)"}));

    // Removal by request neither stops nor steps the action again.
    manager->removeActionByTag(2, b);
    manager->removeAction(a2);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(a), 1u);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(b), 1u);
    log.clear();
    manager->removeAllActionsFromTarget(b);
    // A null target is accepted and must leave the other targets alone, as the next update shows.
    manager->removeAllActionsFromTarget(nullptr);
    manager->update(0.1f);
    EXPECT_EQ(log, (Log{"a1bis.update(0.0300)"}));
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(b), 0u);
    manager->release();
}

TEST_F(ActionConformanceTest, FollowKeepsTheFollowedNodeInViewWithinItsBoundary) {
    // A 480 x 320 screen. A world wider but lower than the screen is centred
    // vertically (both vertical bounds at 60) and clamped horizontally.
    CCDirector::sharedDirector()->setWinSize(CCSize(480, 320));
    const struct {
        const char* name;
        CCRect world;
        CCPoint hero;
        // The layer moves against the hero to bring it to (240, 160), so a hero at x = 600 gives
        // 240 - 600 = -360. For the wide world x stays between 480 - 1000 = -520 and 0. A world
        // starting at (100, 50) shifts the upper limits to -100 and -50.
        CCPoint expected;
    } cases[] = {
        {"no boundary: centred", CCRectZero, CCPoint(1000, -50), CCPoint(-760, 210)},
        {"wide, low world: left edge", CCRect(0, 0, 1000, 200), CCPoint(100, 500), CCPoint(0, 60)},
        {"wide, low world: inside", CCRect(0, 0, 1000, 200), CCPoint(600, 0), CCPoint(-360, 60)},
        {"wide, low world: right edge", CCRect(0, 0, 1000, 200), CCPoint(5000, 0), CCPoint(-520, 60)},
        {"world offset from the origin", CCRect(100, 50, 1000, 1000), CCPoint(0, 0), CCPoint(-100, -50)},
        {"world no larger than the screen: never moves", CCRect(0, 0, 480, 320), CCPoint(900, 900),
         CCPoint(7, 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCNode* layer = CCNode::create();
        // Starting away from the origin makes a layer that was not moved distinguishable from one
        // that was placed at zero.
        layer->setPosition(CCPoint(7, 7));
        CCNode* hero = CCNode::create();
        hero->setPosition(c.hero);
        CCFollow* follow = CCFollow::create(hero, c.world);
        follow->startWithTarget(layer);
        // One short step must already give the final position: the layer is placed, not eased
        // towards it.
        follow->step(0.1f);
        EXPECT_FLOAT_EQ(layer->getPosition().x, c.expected.x);
        EXPECT_FLOAT_EQ(layer->getPosition().y, c.expected.y);
        follow->stop();
    }
}

}  // namespace
