// ActionBadInputTest.cpp: scripts that arrive by hot update hand the actions and
// the action manager hostile values, share action objects between timelines and
// change things from inside action handlers. Each must end in a refusal or a
// sound result, never in a crash, a sanitizer report or a corrupted node.
#include <gtest/gtest.h>

#include <string>

#include "support/CapturedLog.h"
#include "support/LuaSceneFixture.h"

namespace {

class ActionBadInput : public LuaSceneTest {
protected:
    void SetUp() override {
        LuaSceneTest::SetUp();
        if (HasFatalFailure()) return;
        lua_register(L, "advance", advance);
        ASSERT_EQ(run("scene = CCScene:create() CCDirector:sharedDirector():runWithScene(scene) "
                      "function nodeAt(x, y) local n = CCNode:create() n:setPosition(x, y) scene:addChild(n) "
                      "return n end "
                      "function steps(n, dt) for _ = 1, n do advance(dt or 0.1) end end"),
                  "");
        frame();
    }

    void TearDown() override {
        EXPECT_EQ(run("CCDirector:sharedDirector():getActionManager():removeAllActions() "
                      "scene:removeAllChildrenWithCleanup(true) scene, nodeAt, steps, advance = nil"),
                  "");
        frame();
        LuaSceneTest::TearDown();
    }

    // One case of a script: `start` begins it, the frame after it frees what the
    // script dropped, `later` runs it to its end and checks; then the globals
    // it set are dropped and the scene is emptied.
    void runOverTwoFrames(const char* start, const char* later, const std::string& globals) {
        ASSERT_EQ(run(start), "");
        frame();
        EXPECT_EQ(run(later), "");
        EXPECT_EQ(run(globals + " = nil scene:removeAllChildrenWithCleanup(true)"), "");
        frame();
    }

private:
    static int advance(lua_State* state) {
        CCDirector::sharedDirector()->getScheduler()->update(static_cast<float>(luaL_checknumber(state, 1)));
        return 0;
    }
};

}  // namespace

// A targeted action runs its inner action on a node of its own, which it
// retains while the inner action does not. Without such a node the inner action
// has nothing to start on (grid actions read the node's grid at their start);
// a node exchanged while the action runs must not stay the inner action's
// target after its release.
TEST_F(ActionBadInput, TargetedActionWithoutOrWithAnExchangedTarget) {
    struct Case {
        const char* name;
        const char* start;  // the actions begin; the frame after it frees what the script dropped
        const char* later;  // runs them to their ends and checks
    };
    const Case kCases[] = {
        {"no target, grid instants",
         "a = nodeAt(0, 0) "
         "for _, inner in ipairs({ CCStopGrid:create(), CCReuseGrid:create(2), "
         "    CCSequence:create({ CCDelayTime:create(0.1), CCStopGrid:create() }), "
         "    CCWaves3D:create(0.2, CCSize(2, 2), 1, 5), CCMoveBy:create(0.2, CCPoint(10, 0)) }) do "
         "  a:runAction(CCTargetedAction:create(nil, inner)) "
         "end steps(2)",
         "steps(5) assert(a:getPositionX() == 0 and a:getGrid() == nil) "
         "assert(a:numberOfRunningActions() == 0)"},
        {"exchanged for another node, the first one freed",
         "a, b, c = nodeAt(0, 0), nodeAt(0, 0), nodeAt(0, 0) "
         "t = CCTargetedAction:create(b, CCMoveBy:create(1, CCPoint(10, 0))) a:runAction(t) steps(3) "
         "b:removeFromParentAndCleanup(true) b = nil t:setForcedTarget(c)",
         "steps(12) assert(c:getPositionX() == 10, c:getPositionX()) assert(a:getPositionX() == 0)"},
        {"exchanged for none, the first one freed",
         "a, b = nodeAt(0, 0), nodeAt(0, 0) "
         "t = CCTargetedAction:create(b, CCMoveBy:create(1, CCPoint(10, 0))) a:runAction(t) steps(3) "
         "b:removeFromParentAndCleanup(true) b = nil t:setForcedTarget(nil)",
         "steps(12) assert(a:getPositionX() == 0 and a:numberOfRunningActions() == 0)"},
        {"none at first, then a node",
         "a, c = nodeAt(0, 0), nodeAt(0, 0) "
         "t = CCTargetedAction:create(nil, CCSequence:create({ CCStopGrid:create(), CCMoveBy:create(1, CCPoint(10, 0)) })) "
         "a:runAction(t) steps(3) t:setForcedTarget(c)",
         "steps(12) assert(c:getPositionX() == 10, c:getPositionX())"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        runOverTwoFrames(c.start, c.later, "a, b, c, t");
        if (HasFatalFailure()) return;
    }
}

// A script may set the duration of a composite to 0 (a bad duration is taken as
// 0 too). The composites share their time out by dividing by it: no child may
// get a progress that is not a number, which left the node at NaN for good.
TEST_F(ActionBadInput, CompositeWithItsDurationSetToZero) {
    struct Case {
        const char* name;
        const char* action;
    };
    const Case kCases[] = {
        {"sequence after an instant", "CCSequence:create({ CCShow:create(), CCMoveBy:create(1, CCPoint(10, 5)) })"},
        {"sequence of two moves", "CCSequence:create({ CCMoveBy:create(1, CCPoint(10, 5)), CCMoveBy:create(1, CCPoint(10, 5)) })"},
        {"repeat", "CCRepeat:create(CCMoveBy:create(1, CCPoint(10, 5)), 3)"},
        {"repeat of a sequence after an instant",
         "CCRepeat:create(CCSequence:create({ CCShow:create(), CCMoveBy:create(1, CCPoint(10, 5)) }), 2)"},
        {"duration not a number", "CCRepeat:create(CCMoveBy:create(1, CCPoint(10, 5)), 3)", },
    };
    for (size_t i = 0; i < sizeof(kCases) / sizeof(kCases[0]); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.name);
        const char* duration = i + 1 == sizeof(kCases) / sizeof(kCases[0]) ? "0 / 0" : "0";
        EXPECT_EQ(run(std::string("local a = nodeAt(0, 0) local action = ") + c.action +
                      " action:setDuration(" + duration + ") a:runAction(action) steps(5) "
                      "local x, y = a:getPosition() "
                      "assert(x == x and y == y, 'position ' .. x .. ', ' .. y) "
                      "assert(a:numberOfRunningActions() == 0, 'still running') "
                      "a:removeFromParentAndCleanup(true)"),
                  "");
        frame();
    }
}

// A speed that is not a finite number is refused: scaled by it, the inner
// action's elapsed time turned NaN (or infinite) and stayed so, and the action
// never reported done, whatever speed came later.
TEST_F(ActionBadInput, SpeedThatIsNotAFiniteNumber) {
    EXPECT_EQ(run("for _, speed in ipairs({ 0 / 0, 1 / 0, -1 / 0 }) do "
                  "  assert(CCSpeed:create(CCMoveBy:create(1, CCPoint(10, 0)), speed) == nil, speed) "
                  "end"),
              "");
    for (const char* bad : {"0 / 0", "1 / 0", "-1 / 0"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(run(std::string("local a = nodeAt(0, 0) "
                                  "local speed = CCSpeed:create(CCMoveBy:create(1, CCPoint(10, 0)), 2) "
                                  "a:runAction(speed) steps(2) speed:setSpeed(") +
                          bad +
                          ") assert(speed:getSpeed() == 2) steps(1, 0) steps(6) "
                          "assert(a:numberOfRunningActions() == 0, 'still running') "
                          "assert(a:getPositionX() == 10, a:getPositionX()) a:removeFromParentAndCleanup(true)"),
                  "");
        frame();
    }
}

// One action object in two timelines at once: run on a node of its own and
// also inside a sequence (or spawn, repeat) that runs on another node. Each
// timeline starts it on its own node, which only that timeline keeps alive;
// the node must not be changed after its release.
TEST_F(ActionBadInput, ActionInTwoTimelines) {
    struct Case {
        const char* name;
        const char* start;  // m runs on b and inside `outer` on a; a or b goes
        const char* later;  // after the frame that freed it
    };
    const Case kCases[] = {
        {"the composite's node freed",
         "m = CCMoveBy:create(1, CCPoint(10, 0)) a, b = nodeAt(0, 0), nodeAt(0, 0) "
         "a:runAction(CCSequence:create({ m, CCDelayTime:create(1) })) b:runAction(m) steps(2) "
         "a:removeFromParentAndCleanup(true) a = nil",
         "steps(20) assert(b:numberOfRunningActions() == 0)"},
        {"the composite's node freed, spawn",
         "m = CCMoveBy:create(1, CCPoint(10, 0)) a, b = nodeAt(0, 0), nodeAt(0, 0) "
         "b:runAction(m) a:runAction(CCSpawn:create({ m, CCDelayTime:create(2) })) steps(2) "
         "a:removeFromParentAndCleanup(true) a = nil",
         "steps(20) assert(b:numberOfRunningActions() == 0)"},
        {"the direct run's node freed",
         "m = CCMoveBy:create(1, CCPoint(10, 0)) a, b = nodeAt(0, 0), nodeAt(0, 0) "
         "a:runAction(CCSequence:create({ m, CCDelayTime:create(1) })) steps(2) b:runAction(m) steps(2) "
         "b:removeFromParentAndCleanup(true) b = nil",
         "steps(20) assert(a:numberOfRunningActions() == 0)"},
        {"the direct run stopped, its node freed",
         "m = CCMoveBy:create(1, CCPoint(10, 0)) a, b = nodeAt(0, 0), nodeAt(0, 0) m:setTag(3) "
         "a:runAction(CCSequence:create({ m, CCDelayTime:create(1) })) steps(2) b:runAction(m) steps(2) "
         "b:stopActionByTag(3) b:removeFromParentAndCleanup(false) b = nil",
         "steps(20) assert(a:numberOfRunningActions() == 0)"},
        // Both timelines on one node: the direct run taken off by a handler
        // while the composite runs m leaves m without a node, and m's grid
        // action still has to start, on no node.
        {"the direct run stopped mid-way, a grid action still to start",
         "a = nodeAt(0, 0) "
         "for _, grid in ipairs({ CCWaves3D:create(0.3, CCSize(2, 2), 1, 5), CCShuffleTiles:create(0.3, CCSize(2, 2), 3), "
         "    CCStopGrid:create(), CCReuseGrid:create(2) }) do "
         "  local m = CCSequence:create({ CCDelayTime:create(0.5), grid }) "
         "  a:runAction(CCSpawn:create({ m, CCSequence:create({ CCDelayTime:create(0.2), "
         "      CCCallFuncN:create(function(n) n:stopAction(m) end) }) })) "
         "  a:runAction(m) "
         "end steps(3)",
         "steps(20) assert(a:numberOfRunningActions() == 0)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        runOverTwoFrames(c.start, c.later, "a, b, m");
        if (HasFatalFailure()) return;
    }
}

// An ease bends the progress it hands its inner action with its rate or period.
// A rate that is not a number or below 0 (the first progress, 0, raised to a
// negative power is infinite) or a period that is not a finite number, or so
// large or so small that the phase of the elastic wave overflows, made that
// progress infinite or NaN, and a move kept the node there for good: such a
// parameter is refused. The edges that do give a curve still end the move.
TEST_F(ActionBadInput, EaseParameters) {
    struct Case {
        const char* ease;
        const char* parameter;
        bool refused;
    };
    const Case kCases[] = {
        {"CCEaseIn", "0 / 0", true},          {"CCEaseOut", "0 / 0", true},
        {"CCEaseInOut", "0 / 0", true},       {"CCEaseRateAction", "0 / 0", true},
        {"CCEaseIn", "-1", true},             {"CCEaseOut", "-2", true},
        {"CCEaseInOut", "-0.5", true},        {"CCEaseIn", "-1 / 0", true},
        {"CCEaseElasticIn", "0 / 0", true},   {"CCEaseElasticOut", "1 / 0", true},
        {"CCEaseElasticInOut", "-1 / 0", true},
        {"CCEaseElasticOut", "3e38", true},   {"CCEaseElasticIn", "-3e38", true},
        {"CCEaseElasticInOut", "3e38", true}, {"CCEaseElasticIn", "1e-40", true},
        {"CCEaseElasticOut", "-1e-40", true}, {"CCEaseElasticInOut", "1e-40", true},
        {"CCEaseIn", "0", false},             {"CCEaseOut", "0", false},
        {"CCEaseIn", "1 / 0", false},
        {"CCEaseOut", "1 / 0", false},        {"CCEaseInOut", "0.5", false},
        {"CCEaseElasticIn", "0", false},      {"CCEaseElasticOut", "0", false},
        {"CCEaseElasticInOut", "0", false},   {"CCEaseElasticIn", "-0.3", false},
        {"CCEaseElasticOut", "1e30", false},  {"CCEaseElasticInOut", "1e-30", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.ease) + "(" + c.parameter + ")");
        // The reverse, when there is one, moves another node back.
        EXPECT_EQ(run(std::string("local a, b = nodeAt(0, 0), nodeAt(0, 0) "
                                  "local move = CCMoveBy:create(0.3, CCPoint(10, 0)) local ease = ") +
                          c.ease + ":create(move, " + c.parameter + ") " +
                          (c.refused ? "assert(ease == nil, 'made') a:runAction(move) b:setPositionX(-10) "
                                     : "assert(ease ~= nil, 'refused') a:runAction(ease) "
                                       "local back = ease:reverse() "
                                       "if back then b:runAction(back) else b:setPositionX(-10) end ") +
                          "steps(6) assert(a:numberOfRunningActions() + b:numberOfRunningActions() == 0) "
                          "local x, y = a:getPosition() assert(x == 10 and y == 0, x .. ', ' .. y) "
                          "x, y = b:getPosition() assert(x == -10 and y == 0, 'back ' .. x .. ', ' .. y) "
                          "scene:removeAllChildrenWithCleanup(true)"),
                  "");
        frame();
    }
}

// A sequence or spawn made from a list with no actions in it (an empty table,
// an empty array, no array) is nil, as it should be, but it said nothing: the
// script found out only when it ran nil, far from the list. The builder now
// says where the empty list came from.
TEST_F(ActionBadInput, SequenceOrSpawnOfNoActions) {
    for (const char* builder : {"CCSequence", "CCSpawn"}) {
        for (const char* list : {"{}", "CCArray:create()", "nil"}) {
            SCOPED_TRACE(std::string(builder) + ":create(" + list + ")");
            CapturedLog log;
            EXPECT_EQ(run(std::string("assert(") + builder + ":create(" + list + ") == nil, 'made')"), "");
            EXPECT_TRUE(log.has(std::string(builder) + "::create: the list holds no actions; nothing made (called at"))
                << log;
        }
    }
}

// A curve point of a Bezier move or the height of a jump that is not a finite
// number made every step of the curve NaN, its end too (the curve weighs each
// point by 0 there, and 0 times such a number is NaN): the node went to NaN
// and stayed there for good, wherever the curve was to end. Such a curve is
// refused with a line; the same curves with finite numbers still end where
// they should.
TEST_F(ActionBadInput, CurvesThroughPointsThatAreNotNumbers) {
    struct Case {
        const char* name;
        const char* action;  // moves the node from (0, 0) to (10, 4) when made
        const char* refusal;
    };
    const Case kCases[] = {
        {"Bezier by, first control point", "CCBezierBy:create(0.3, curve(0 / 0, 0, 0, 5))", "CCBezierBy: refused"},
        {"Bezier by, second control point", "CCBezierBy:create(0.3, curve(0, 0, 1 / 0, 5))", "CCBezierBy: refused"},
        {"Bezier by, end", "CCBezierBy:create(0.3, curve(1, 0, 0, 5, -1 / 0))", "CCBezierBy: refused"},
        {"Bezier to, control point", "CCBezierTo:create(0.3, curve(0, -1 / 0, 0, 5))", "CCBezierTo: refused"},
        {"jump by, height", "CCJumpBy:create(0.3, CCPoint(10, 4), 0 / 0, 2)", "CCJumpBy: refused"},
        {"jump by, infinite height", "CCJumpBy:create(0.3, CCPoint(10, 4), 1 / 0, 2)", "CCJumpBy: refused"},
        {"jump to, height", "CCJumpTo:create(0.3, CCPoint(10, 4), -1 / 0, 3)", "CCJumpTo: refused"},
        {"jump to, place", "CCJumpTo:create(0.3, CCPoint(0 / 0, 4), 5, 3)", "CCJumpTo: refused"},
        {"Bezier by", "CCBezierBy:create(0.3, curve(3, -7, 20, 5))", nullptr},
        {"Bezier to", "CCBezierTo:create(0.3, curve(3, -7, 20, 5))", nullptr},
        {"jump by", "CCJumpBy:create(0.3, CCPoint(10, 4), 1e30, 2)", nullptr},
        {"jump by, height four times just below the largest float", "CCJumpBy:create(0.3, CCPoint(10, 4), 8e37, 2)",
         nullptr},
        // Four times the height is weighed by 0 where the node lands: past the
        // largest float it was infinite there, and the landing NaN.
        {"jump by, height four times past the largest float", "CCJumpBy:create(0.3, CCPoint(10, 4), 1e38, 2)",
         nullptr},
        {"jump to, depth four times past the largest float", "CCJumpTo:create(0.3, CCPoint(10, 4), -3e38, 1)",
         nullptr},
        {"jump to, no jumps", "CCJumpTo:create(0.3, CCPoint(10, 4), 5, 0)", nullptr},
    };
    ASSERT_EQ(run("function curve(x1, y1, x2, y2, x) local c = ccBezierConfig() c.controlPoint_1 = CCPoint(x1, y1) "
                  "c.controlPoint_2 = CCPoint(x2, y2) c.endPosition = CCPoint(x or 10, 4) return c end"),
              "");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        if (c.refusal != nullptr) {
            EXPECT_EQ(run(std::string("assert(") + c.action + " == nil, 'made')"), "");
            EXPECT_TRUE(log.has(c.refusal)) << log;
            continue;
        }
        EXPECT_EQ(run(std::string("local a = nodeAt(0, 0) a:runAction(") + c.action +
                      ") steps(5) local x, y = a:getPosition() "
                      "assert(a:numberOfRunningActions() == 0, 'still running') "
                      "assert(x == 10 and y == 4, x .. ', ' .. y) a:removeFromParentAndCleanup(true)"),
                  "");
    }
    run("curve = nil");
}

// Eases nest: an outer ease hands its curve to the inner one as its time, and
// the back and elastic curves run below 0 and above 1 on their way. A power
// curve (ease in, out or in-out) with a rate that is not whole raised such a
// time to no number, and the move inside kept the node at NaN for good. A rate
// of 0 made the in-out curve end half-way. Each now ends the move where it
// ends alone, and never leaves the node at NaN on the way.
TEST_F(ActionBadInput, PowerEasesInsideEasesThatOvershoot) {
    const char* const kOuter[] = {"CCEaseBackIn", "CCEaseBackOut", "CCEaseBackInOut", "CCEaseElasticIn",
                                  "CCEaseElasticOut", "CCEaseElasticInOut"};
    const char* const kInner[] = {"CCEaseIn:create(move, 2.5)", "CCEaseOut:create(move, 2.5)",
                                  "CCEaseInOut:create(move, 2.5)", "CCEaseInOut:create(move, 0.3)",
                                  "CCEaseInOut:create(move, 0)"};
    for (const char* outer : kOuter) {
        for (const char* inner : kInner) {
            SCOPED_TRACE(std::string(outer) + "(" + inner + ")");
            EXPECT_EQ(run(std::string("local a = nodeAt(0, 0) local move = CCMoveBy:create(0.5, CCPoint(10, 4)) "
                                      "a:runAction(") +
                              outer + ":create(" + inner +
                              ")) "
                              "for _ = 1, 12 do steps(1, 0.05) local x, y = a:getPosition() "
                              "  assert(x == x and y == y, 'no number on the way') end "
                              "assert(a:numberOfRunningActions() == 0, 'still running') "
                              "local x, y = a:getPosition() assert(x == 10 and y == 4, x .. ', ' .. y) "
                              "a:removeFromParentAndCleanup(true)"),
                      "");
        }
    }
}

// A power ease takes any rate from 0 up, infinite too, and a curve around it
// that runs past 1 (back out, elastic out, back in-out) raises a time above 1
// to that rate: an infinite or very large rate (an ease out's rate of 0 is one)
// makes that power, or the move's place weighed by it, infinite. The node went
// to infinity, and the next step, carrying along what moved the node since,
// took infinity from infinity and left the node at NaN for good. Such a step
// now leaves the node where it is, and the move still ends where it ends alone.
TEST_F(ActionBadInput, PowerEasesThatOverflowPastOne) {
    const char* const kOuter[] = {"CCEaseBackOut", "CCEaseBackInOut", "CCEaseElasticOut", "CCEaseElasticInOut"};
    const char* const kInner[] = {"CCEaseIn:create(move, 1 / 0)", "CCEaseIn:create(move, 1000)",
                                  "CCEaseOut:create(move, 0)", "CCEaseOut:create(move, 1e-40)"};
    for (const char* outer : kOuter) {
        for (const char* inner : kInner) {
            SCOPED_TRACE(std::string(outer) + "(" + inner + ")");
            EXPECT_EQ(run(std::string("local a = nodeAt(0, 0) local move = CCMoveBy:create(0.5, CCPoint(10, 4)) "
                                      "a:runAction(") +
                              outer + ":create(" + inner +
                              ")) "
                              "for _ = 1, 12 do steps(1, 0.05) local x, y = a:getPosition() "
                              "  assert(x - x == 0 and y - y == 0, 'no finite number on the way: ' .. x .. ', ' .. y) "
                              "end "
                              "assert(a:numberOfRunningActions() == 0, 'still running') "
                              "local x, y = a:getPosition() assert(x == 10 and y == 4, x .. ', ' .. y) "
                              "a:removeFromParentAndCleanup(true)"),
                      "");
        }
    }
}

// A script may change an elastic ease's period while it runs. A period its
// curve cannot use (not a finite number, or one whose wave's phase overflows)
// put the move at NaN and the node stayed there for good: such a period is
// refused and the ease keeps the one it had. A usable one takes effect.
TEST_F(ActionBadInput, ElasticPeriodSetWhileRunning) {
    struct Case {
        const char* period;
        const char* kept;  // what getPeriod reports afterwards
    };
    const Case kCases[] = {{"0 / 0", "0.4"}, {"1 / 0", "0.4"}, {"-1 / 0", "0.4"}, {"3e38", "0.4"},
                           {"1e-40", "0.4"}, {"0.25", "0.25"}, {"-0.5", "-0.5"}};
    for (const char* ease : {"CCEaseElasticIn", "CCEaseElasticOut", "CCEaseElasticInOut"}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(ease) + ":setPeriod(" + c.period + ")");
            EXPECT_EQ(run(std::string("local a = nodeAt(0, 0) local ease = ") + ease +
                          ":create(CCMoveBy:create(0.3, CCPoint(10, 0)), 0.4) a:runAction(ease) steps(1, 0.05) "
                          "ease:setPeriod(" + c.period + ") "
                          "assert(math.abs(ease:getPeriod() - " + c.kept + ") < 1e-6, 'period ' .. ease:getPeriod()) "
                          "steps(6) assert(a:numberOfRunningActions() == 0) "
                          "local x, y = a:getPosition() assert(x == 10 and y == 0, x .. ', ' .. y) "
                          "scene:removeAllChildrenWithCleanup(true)"),
                      "");
            frame();
        }
    }
}

// A spline weighs its control points by terms that grow with the tension. A
// tension or points so large that these products overflow made the curve
// infinite or NaN between the points, and as the spline carries along moves
// made by others since its last step, the node stayed at NaN for good. The node now keeps its
// place on such steps and still ends on the last point.
TEST_F(ActionBadInput, SplineWhoseCurveOverflows) {
    struct Case {
        const char* action;  // over the points in pts, from (5, 7)
        const char* points;
        const char* end;
    };
    const Case kCases[] = {
        {"CCCardinalSplineTo:create(0.4, pts, 1e38)", "{0, 0}, {100, 0}, {100, 100}", "100, 100"},
        {"CCCardinalSplineTo:create(0.4, pts, -3e37)", "{0, 0}, {100, 0}, {100, 100}, {0, 100}", "0, 100"},
        {"CCCardinalSplineBy:create(0.4, pts, 1e38)", "{0, 0}, {100, 0}, {100, 100}", "105, 107"},
        {"CCCatmullRomTo:create(0.4, pts)", "{0, 0}, {3.3e38, 0}, {3.3e38, 0}, {100, 100}", "100, 100"},
        {"CCCatmullRomBy:create(0.4, pts)", "{0, 0}, {0, -3.3e38}, {0, -3.3e38}, {10, 10}", "15, 17"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.action);
        EXPECT_EQ(run(std::string("local a = nodeAt(5, 7) local pts = CCPointArray:create(0) "
                                  "for _, p in ipairs({ ") +
                          c.points +
                          " }) do pts:addControlPoint(CCPoint(p[1], p[2])) end "
                          "local spline = " +
                          c.action +
                          " a:runAction(spline) "
                          "for _ = 1, 12 do advance(0.05) local x, y = a:getPosition() "
                          "  assert(x - x == 0 and y - y == 0, x .. ', ' .. y) end "
                          "assert(a:numberOfRunningActions() == 0) "
                          "local x, y = a:getPosition() assert(x .. ', ' .. y == '" +
                          c.end + "', x .. ', ' .. y) scene:removeAllChildrenWithCleanup(true)"),
                  "");
        frame();
    }
}

// A frame animation lasts its delay per unit times its units times its loops.
// A delay that is not a finite number (or one infinite delay times no units)
// made that duration NaN or infinite: the animation never ended, and nothing
// after it in a sequence ever ran. Such an animation ends at once.
TEST_F(ActionBadInput, AnimationOfNoFiniteLength) {
    struct Case {
        const char* name;
        const char* animation;
    };
    const Case kCases[] = {
        {"no frames, delay not a number", "CCAnimation:create(CCArray:create(), 0 / 0, 1)"},
        {"no frames, infinite delay", "CCAnimation:create(CCArray:create(), 1 / 0, 3)"},
        {"a frame, infinite delay", "CCAnimation:create(frames, 1 / 0, 1)"},
        {"a frame, delay set to not a number",
         "(function() local an = CCAnimation:create(frames, 0.1, 2) an:setDelayPerUnit(0 / 0) return an end)()"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(std::string("local s = CCSprite:create() scene:addChild(s) frames = CCArray:create() "
                                  "local frame = CCAnimationFrame:new() frame:initWithSpriteFrame(nil, 1, nil) "
                                  "frames:addObject(frame) frame:release() "
                                  "local after = false local animation = ") +
                          c.animation +
                          " s:runAction(CCSequence:create({ CCAnimate:create(animation), "
                          "  CCCallFunc:create(function() after = true end) })) "
                          "steps(5) assert(after, 'the sequence never went on') "
                          "assert(s:numberOfRunningActions() == 0) frames = nil s:removeFromParentAndCleanup(true)"),
                  "");
        frame();
    }
}

// Actions that hold actions recurse through every level when they start, step,
// stop, copy or reverse: a script that folded 400,000 actions into one
// sequence, or wrapped an action that many times, ran past the stack on the
// first step. Nesting stops at 10,000 levels (a list of 10,001 actions still
// makes a sequence); deeper, the builders give nil.
TEST_F(ActionBadInput, ActionsNestedTooDeep) {
    const char* kWrappers[] = {
        "CCSequence:createWithTwoActions(inner, CCPlace:create(CCPoint(1, 0)))",
        "CCSpawn:createWithTwoActions(CCPlace:create(CCPoint(1, 0)), inner)",
        "CCRepeat:create(inner, 1)",
        "CCReverseTime:create(inner)",
        "CCTargetedAction:create(node, inner)",
        "CCAccelAmplitude:create(inner, 0.1)",
        "CCRepeatForever:create(inner)",
        "CCEaseIn:create(inner, 1)",
    };
    for (const char* wrapper : kWrappers) {
        SCOPED_TRACE(wrapper);
        EXPECT_EQ(run(std::string("node = nodeAt(0, 0) local inner = CCMoveBy:create(0.2, CCPoint(1, 0)) "
                                  "local levels = 0 "
                                  "while levels < 20000 do "
                                  "  local outer = ") +
                          wrapper +
                          "  if outer == nil then break end "
                          "  inner, levels = outer, levels + 1 "
                          "end "
                          // A spawn's first level pads the move in a sequence: one level more.
                          "assert(levels == 10000 or levels == 9999, 'levels ' .. levels) "
                          "node:runAction(inner) steps(3) "
                          "local back = inner:reverse() if back then node:runAction(back) steps(3) end "
                          "node:removeFromParentAndCleanup(true) node = nil"),
                  "");
        frame();
    }
    EXPECT_EQ(run("local deepest = CCMoveBy:create(0.2, CCPoint(1, 0)) "
                  "for _ = 1, 10000 do deepest = CCEaseIn:create(deepest, 1) end "
                  "assert(CCSpeed:create(deepest, 1) == nil) "
                  "assert(CCSequence:createWithTwoActions(CCShow:create(), deepest) == nil)"),
              "");
    EXPECT_EQ(run("local list = {} for i = 1, 10002 do list[i] = CCPlace:create(CCPoint(i, 0)) end "
                  "assert(CCSequence:create(list) == nil and CCSpawn:create(list) == nil) "
                  "list[10002] = nil local a = nodeAt(0, 0) a:runAction(CCSequence:create(list)) steps(3) "
                  "assert(a:getPositionX() == 10001, a:getPositionX())"),
              "");
}
