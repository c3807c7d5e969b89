// IntervalActionsTest.cpp: progress of timed actions and the timelines of the
// composites (sequence, repeat, repeat forever, spawn, reverse time, targeted),
// their reverses and their deep copies.
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "engine/actions/ActionTestSupport.h"

#include "actions/CCActionEase.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionProperty.h"
#include "base/CCArray.h"
#include "base/CCAutoreleasePool.h"

namespace {

// Plays timed actions and their composites with hand-picked time and compares the result with
// expected logs, durations and run counts. Probe actions write their starts, updates and stops to
// a shared Log, so comparing one vector checks both the order of the calls and the progress each
// child was told. Some tests start an action and call update with a progress from 0 to 1, others
// feed it seconds through step or runToEnd, where the first step only reports 0. Expected rows in
// a table often build on the state the row before left behind, so their order matters. Actions
// from create belong to the autorelease pool, while objects made with new or copy are released by
// hand.
class IntervalActionsTest : public ActionTest {};

// Compares whole entries, so asking for "I.run(1.0000)" leaves out a run that was told another
// progress, such as "I.run(0.0000)".
int countOf(const Log& log, const std::string& entry) {
    int n = 0;
    for (const std::string& e : log) {
        n += e == entry ? 1 : 0;
    }
    return n;
}

// Progress is elapsed time over duration, so a stored zero would mean dividing by zero. The table
// covers plain actions as well as composites, whose length is derived from children that last
// nothing.
TEST_F(IntervalActionsTest, ZeroDurationIsStoredAsEpsilonEverywhere) {
    struct Case {
        const char* name;
        CCFiniteTimeAction* action;
    };
    const Case cases[] = {
        {"interval", CCActionInterval::create(0)},
        {"delay", CCDelayTime::create(0)},
        {"move", CCMoveBy::create(0, CCPoint(1, 1))},
        {"sequence of instants", CCSequence::createWithTwoActions(CCShow::create(), CCHide::create())},
        {"single-action sequence", CCSequence::create(CCShow::create(), nullptr)},
        {"spawn of instants", CCSpawn::createWithTwoActions(CCShow::create(), CCHide::create())},
        {"repeat of an instant", CCRepeat::create(CCShow::create(), 3)},
        {"reverse time of an instant", CCReverseTime::create(CCShow::create())},
        {"targeted instant", CCTargetedAction::create(nullptr, CCShow::create())},
        {"ease", CCActionEase::create(CCActionInterval::create(0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.action, nullptr);
        // The comparison is exact on purpose: the repeat of three instants must also give one
        // epsilon, not three of them added up.
        EXPECT_EQ(c.action->getDuration(), FLT_EPSILON);
    }
}

// Pins how step turns seconds into progress: the first step reports 0 whatever its dt, and later
// steps report elapsed time over duration, held between 0 and 1.
TEST_F(IntervalActionsTest, FirstStepReportsZeroAndProgressIsClamped) {
    struct Step {
        float dt;
        float t;
    };
    // The 5 s of the first step are dropped. Then 0.5 / 2 gives 0.25, 1 / 2 gives 0.5, and 3 / 2
    // would give 1.5 but is cut to 1.
    const std::vector<Step> twoSeconds = {{5, 0}, {0.5f, 0.25f}, {0.5f, 0.5f}, {2, 1}};
    // The stored duration is FLT_EPSILON, about 1.19e-7, so a second step of 1.3e-7 s is already
    // past the end.
    const std::vector<Step> zero = {{0.5f, 0}, {1.3e-7f, 1}};
    // Elapsed time falls to -1 s here; the progress is held at 0 and the action stays unfinished.
    const std::vector<Step> backwards = {{0.1f, 0}, {-1, 0}};
    // Comparisons with NaN are false, so the two results differ: the clamp yields progress 1, yet
    // the action does not count as done.
    const std::vector<Step> nan = {{0.1f, 0}, {std::numeric_limits<float>::quiet_NaN(), 1}};
    const struct {
        const char* name;
        float duration;
        // Only a reference is kept, so the step vectors above have to outlive the table.
        const std::vector<Step>& steps;
        bool doneAtEnd;
    } cases[] = {{"2 s", 2, twoSeconds, true},
                 {"0 s", 0, zero, true},
                 {"negative dt", 1, backwards, false},
                 {"NaN dt", 1, nan, false}};
    CCNode* node = CCNode::create();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Probe* probe = Probe::create(c.duration, nullptr, "p");
        probe->startWithTarget(node);
        for (const Step& s : c.steps) {
            probe->step(s.dt);
            EXPECT_FLOAT_EQ(probe->lastT, s.t) << "dt " << s.dt;
        }
        EXPECT_EQ(probe->isDone(), c.doneAtEnd);
    }
}

// A sequence of 1 s and 3 s hands over at progress 0.25. The test jumps over that point in both
// directions, as a long frame or a reversed parent would.
TEST_F(IntervalActionsTest, SequenceFinishesSkippedActionsAndRewindsWhenTimeRunsBack) {
    Log log;
    CCNode* node = CCNode::create();
    CCSequence* seq = CCSequence::createWithTwoActions(Probe::create(1, &log, "A"), Probe::create(3, &log, "B"));
    ASSERT_NE(seq, nullptr);
    EXPECT_FLOAT_EQ(seq->getDuration(), 4);
    seq->startWithTarget(node);
    EXPECT_TRUE(log.empty()) << "children start when their turn comes";

    // The rows run in order on one sequence. At 0.5 A was never started, so it is started,
    // completed and stopped first, and B gets (0.5 - 0.25) / 0.75 = 0.3333. At 0.1 time is back
    // before the split: B is rewound to 0 and stopped, and A restarts at 0.1 / 0.25 = 0.4. At 0.2
    // A just goes on to 0.8, without a new start. At 1.0 A is completed before B starts and ends.
    const struct {
        float t;
        Log expected;
    } updates[] = {
        {0.5f, {"A.start", "A.update(1.0000)", "A.stop", "B.start", "B.update(0.3333)"}},
        {0.1f, {"B.update(0.0000)", "B.stop", "A.start", "A.update(0.4000)"}},
        {0.2f, {"A.update(0.8000)"}},
        {1.0f, {"A.update(1.0000)", "A.stop", "B.start", "B.update(1.0000)"}},
    };
    for (const auto& u : updates) {
        SCOPED_TRACE(u.t);
        log.clear();
        seq->update(u.t);
        EXPECT_EQ(log, u.expected);
    }
    log.clear();
    // Only the running child gets the stop. A was stopped at the handover and must not be stopped
    // twice.
    seq->stop();
    EXPECT_EQ(log, Log{"B.stop"});
}

// Covers the ways to build a sequence and the input that the composite builders refuse. Bad input
// yields null rather than a half-built action, so callers have to check the result.
TEST_F(IntervalActionsTest, SequenceBuilders) {
    Log log;
    Probe* a = Probe::create(1, &log, "A");
    CCSequence* single = CCSequence::create(a, nullptr);
    ASSERT_NE(single, nullptr);
    // EXPECT_FLOAT_EQ accepts a few units in the last place, so a partner of FLT_EPSILON length
    // would still pass as 1 s.
    EXPECT_FLOAT_EQ(single->getDuration(), 1) << "paired with an action lasting nothing";

    EXPECT_EQ(CCSequence::create(static_cast<CCFiniteTimeAction*>(nullptr), nullptr), nullptr);
    EXPECT_EQ(CCSequence::create(CCArray::create()), nullptr);
    // The cast selects the array overload; a bare nullptr would fit the action list overload just
    // as well.
    EXPECT_EQ(CCSequence::create(static_cast<CCArray*>(nullptr)), nullptr);
    // One wrong element makes the whole build fail; it is not skipped to leave a shorter sequence.
    EXPECT_EQ(CCSequence::create(CCArray::create(a, CCNode::create(), nullptr)), nullptr) << "not an action";
    EXPECT_EQ(CCSequence::createWithTwoActions(a, nullptr), nullptr);
    EXPECT_EQ(CCSpawn::createWithTwoActions(nullptr, a), nullptr);
    EXPECT_EQ(CCRepeat::create(nullptr, 2), nullptr);
    EXPECT_EQ(CCRepeatForever::create(nullptr), nullptr);
    EXPECT_EQ(CCReverseTime::create(nullptr), nullptr);
    EXPECT_EQ(CCTargetedAction::create(CCNode::create(), nullptr), nullptr);

    CCArray* three = CCArray::create(Probe::create(1, &log, "A"), Probe::create(2, &log, "B"),
                                     Probe::create(1, &log, "C"), nullptr);
    // The array and the null-terminated list must give the same timeline, 1 + 2 + 1 = 4 s. The
    // probes of both share names and one log, which is why it is cleared before each run.
    for (CCSequence* seq : {CCSequence::create(three), CCSequence::create(Probe::create(1, &log, "A"),
                                                                          Probe::create(2, &log, "B"),
                                                                          Probe::create(1, &log, "C"), nullptr)}) {
        ASSERT_NE(seq, nullptr);
        EXPECT_FLOAT_EQ(seq->getDuration(), 4);
        log.clear();
        runToEnd(seq, CCNode::create(), 0.5f);
        // Only the starts are compared, since the update entries depend on the step size. Exact
        // equality also rules out a child that starts twice.
        const Log starts = {"A.start", "B.start", "C.start"};
        Log seen;
        for (const std::string& e : log) {
            if (e.find(".start") != std::string::npos) {
                seen.push_back(e);
            }
        }
        EXPECT_EQ(seen, starts);
        EXPECT_EQ(log.back(), "C.stop");
    }
}

// An instant has no length, so its turn falls on a single point of the timeline. It must be
// neither missed there nor run again by the frames that follow.
TEST_F(IntervalActionsTest, InstantActionInASequenceRunsOnce) {
    Log log;
    const struct {
        const char* name;
        // Actions are built by a function, inside the loop, so each case gets fresh ones that
        // write to the same log.
        std::function<CCSequence*()> make;
    } cases[] = {
        {"instant first", [&] { return CCSequence::create(InstantProbe::create(&log, "I"), Probe::create(1, &log, "A"), nullptr); }},
        {"instant last", [&] { return CCSequence::create(Probe::create(1, &log, "A"), InstantProbe::create(&log, "I"), nullptr); }},
        {"instants only", [&] { return CCSequence::create(InstantProbe::create(&log, "I"), CCShow::create(), nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        runToEnd(c.make(), CCNode::create(), 0.25f);
        EXPECT_EQ(countOf(log, "I.run(1.0000)"), 1);
    }
}

// Three rounds of 1 s, so a progress t stands for 3 * t seconds.
TEST_F(IntervalActionsTest, RepeatCompletesSkippedRoundsInOneFrame) {
    Log log;
    CCRepeat* repeat = CCRepeat::create(Probe::create(1, &log, "A"), 3);
    EXPECT_FLOAT_EQ(repeat->getDuration(), 3);
    repeat->startWithTarget(CCNode::create());
    // The first start happens in startWithTarget, so the first row shows just an update of 0.2 * 3
    // = 0.6. At 0.9 the time is 2.7 s: round one is completed, round two runs whole within the
    // same call, and round three starts at 0.7. At 1.0 the last round ends and no fourth one is
    // started.
    const struct {
        float t;
        Log expected;
        bool done;
    } updates[] = {
        {0.2f, {"A.update(0.6000)"}, false},
        {0.9f,
         {"A.update(1.0000)", "A.stop", "A.start", "A.update(1.0000)", "A.stop", "A.start", "A.update(0.7000)"},
         false},
        {1.0f, {"A.update(1.0000)", "A.stop"}, true},
    };
    for (const auto& u : updates) {
        SCOPED_TRACE(u.t);
        log.clear();
        repeat->update(u.t);
        EXPECT_EQ(log, u.expected);
        EXPECT_EQ(repeat->isDone(), u.done);
    }
}

// The frame that ends a round starts the next one where the time has got to
// in it: a move by repeated goes on along its line through every round's end,
// where it used to fall back for a frame to a share of its progress.
TEST_F(IntervalActionsTest, ARepeatedMoveFollowsItsPathAcrossRoundEnds) {
    // The steps meet the round ends in different ways: 0.25 s lands on each of them, 0.3 s, 0.45 s
    // and 0.7 s fall on either side, and 1.2 s is longer than a whole round.
    const struct {
        unsigned int times;
        float dt;
    } cases[] = {{3, 0.3f}, {4, 0.25f}, {2, 0.7f}, {5, 0.45f}, {3, 1.2f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.times << " rounds, steps of " << c.dt);
        CCNode* node = CCNode::create();
        CCRepeat* repeat = CCRepeat::create(CCMoveBy::create(1, CCPoint(100, 0)), c.times);
        repeat->startWithTarget(node);
        // Uses up the first step, which reports 0 whatever its dt. Without it the node would lag
        // one step behind the elapsed time summed below.
        repeat->step(0);
        float elapsed = 0;
        // The limit keeps a repeat that never finishes from hanging the test; the isDone check
        // after the loop then reports it.
        for (int i = 0; i < 100 && !repeat->isDone(); ++i) {
            repeat->step(c.dt);
            elapsed += c.dt;
            // Each 1 s round moves the node by 100, so the distance is 100 per second until the
            // last round ends. With 3 rounds and steps of 0.3 s, 1.2 s gives 120 and 3.3 s is held
            // at 300.
            const float expected = 100 * std::min(elapsed, static_cast<float>(c.times));
            EXPECT_NEAR(node->getPosition().x, expected, 0.01f) << "after " << elapsed << " s";
        }
        EXPECT_TRUE(repeat->isDone());
    }
}

// Progress stops at 1, so a last deadline even slightly above 1 could never be reached by
// comparing the two alone, and the repeat would run on forever.
TEST_F(IntervalActionsTest, RepeatFinishesWhenItsSummedDeadlinesPassOne) {
    // 0.1 s summed ten times gives a last deadline of 1.0000001.
    for (unsigned int times : {10u, 18u, 3u}) {
        SCOPED_TRACE(times);
        Log log;
        CCRepeat* repeat = CCRepeat::create(Probe::create(0.1f, &log, "A"), times);
        // The limit of 1000 steps ends a run that never gets done; the bound below, 22 steps for
        // 10 rounds, then fails.
        const int steps = runToEnd(repeat, CCNode::create(), 0.05f, 1000);
        // Two steps of 0.05 s per round, the first of which reports 0.
        EXPECT_LE(steps, static_cast<int>(times) * 2 + 2);
        EXPECT_TRUE(repeat->isDone());
        // A lower bound is enough to show that no round is missing. Exact counts are checked by
        // the nested repeats.
        EXPECT_GE(countOf(log, "A.start"), static_cast<int>(times));
    }
}

// A repeat inside a repeat runs its action exactly the product of the counts,
// however the frames fall: each run starts once, its progress never goes back,
// and a call made once a run (at its start, at its end, beside it) is made
// exactly that often. The inner repeat is told its progress through the outer
// one's, and a round's end that lands a hair past or short of a frame must
// count once, for durations not exact in binary and counts in the thousands.
TEST_F(IntervalActionsTest, NestedRepeatsRunTheirActionTheProductOfTheirCounts) {
    // The innermost action: counts its runs and the times a run's progress
    // went back.
    class Runs : public CCActionInterval {
    public:
        static Runs* create(float d) {
            Runs* runs = new Runs();
            runs->initWithDuration(d);
            runs->autorelease();
            return runs;
        }
        void startWithTarget(CCNode* target) override {
            // The base start has to come first so that the interval begins the new run afresh.
            CCActionInterval::startWithTarget(target);
            ++started;
            // Reset at each start, because a new round rightly goes from 1 back to 0; only a fall
            // within one run should count.
            last = 0;
        }
        void update(float t) override {
            // Written as a negated test so that NaN is counted too; a plain t < last would let it
            // pass. A progress above 1 counts as well.
            if (!(t >= last && t <= 1)) ++wentBack;
            last = t;
        }
        int started = 0;
        int wentBack = 0;
        float last = 0;
    };
    using Round = std::function<CCFiniteTimeAction*(Runs*, CCFiniteTimeAction*)>;
    // Each entry places the once-per-run call at another point of the round, since a call on the
    // very edge is the easiest to lose or double when a deadline is rounded.
    const struct {
        const char* name;
        Round round;  // the repeated round from the counted action and the call
    } rounds[] = {
        {"call at the end", [](Runs* r, CCFiniteTimeAction* call) -> CCFiniteTimeAction* {
             return CCSequence::create(r, call, nullptr);
         }},
        {"call at the start", [](Runs* r, CCFiniteTimeAction* call) -> CCFiniteTimeAction* {
             return CCSequence::create(call, r, nullptr);
         }},
        {"call beside it", [](Runs* r, CCFiniteTimeAction* call) -> CCFiniteTimeAction* {
             return CCSpawn::create(r, call, nullptr);
         }},
        {"call between it and a pause", [](Runs* r, CCFiniteTimeAction* call) -> CCFiniteTimeAction* {
             // The pause lasts half as long as the action, which puts the call at two thirds of
             // the round, away from both of its ends.
             return CCSequence::create(r, call, CCDelayTime::create(r->getDuration() / 2), nullptr);
         }},
    };
    // The expected number of runs is the product of the counts: {3, 4, 5} gives 60, and {10, 30,
    // 7} gives 2100.
    const struct {
        float duration;
        std::vector<unsigned int> counts;  // innermost first
    } cases[] = {
        {0.1f, {3, 7}},  {0.1f, {10, 10}},   {0.3f, {7, 3}},     {1.0f / 3, {3, 3}},    {0.7f, {2, 50}},
        {0.1f, {3, 4, 5}}, {0.01f, {9, 11}}, {0.01f, {1000, 3}}, {0.01f, {10, 30, 7}}, {0.03f, {3, 1000}},
    };
    for (const auto& round : rounds) {
        for (const auto& c : cases) {
            // Steps range from a small part of a round to many rounds: 0.25 s spans 25 runs of a
            // 0.01 s action, which all have to be played within one frame.
            for (float dt : {1.0f / 60, 0.0137f, 0.033f, 0.1f, 0.25f}) {
                SCOPED_TRACE(testing::Message() << round.name << ", duration " << c.duration << ", "
                                                << c.counts.size() << " levels from " << c.counts[0]
                                                << ", steps of " << dt);
                Log log;
                Runs* runs = Runs::create(c.duration);
                CCFiniteTimeAction* action = round.round(runs, InstantProbe::create(&log, "call"));
                int expected = 1;
                for (unsigned int times : c.counts) {
                    // Each pass wraps the action built so far in another repeat, which is why the
                    // counts are listed from the inside out.
                    action = CCRepeat::create(action, times);
                    expected *= static_cast<int>(times);
                }
                runToEnd(action, CCNode::create(), dt, 1000000);
                EXPECT_TRUE(action->isDone());
                EXPECT_EQ(runs->started, expected);
                // The counted action writes nothing to the log, so the size of the log is the
                // number of calls made.
                EXPECT_EQ(static_cast<int>(log.size()), expected);
                EXPECT_EQ(runs->wentBack, 0);
            }
        }
    }
}

// Pins the count a repeat uses for an instant: one less than requested, and 0 for a request of 0,
// where an unsigned 0 - 1 would wrap round to 4294967295.
TEST_F(IntervalActionsTest, RepeatOfAnInstantRunsOneTimeFewer) {
    Log log;
    const struct {
        unsigned int requested;
        int runs;
    } cases[] = {{3, 2}, {1, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        CCRepeat* repeat = CCRepeat::create(InstantProbe::create(&log, "I"), c.requested);
        // The copy and the reverse must run as often as the repeat they come from. For a request
        // of 3 all three give 2 runs; taking the one off again when copying would give 1.
        CCRepeat* copy = static_cast<CCRepeat*>(repeat->copy()->autorelease());
        CCFiniteTimeAction* reversed = repeat->reverse();
        ASSERT_NE(reversed, nullptr);
        for (CCFiniteTimeAction* action : {static_cast<CCFiniteTimeAction*>(repeat), static_cast<CCFiniteTimeAction*>(copy), reversed}) {
            log.clear();
            // The duration is tiny, so the first step reports 0 and the second reaches the end.
            EXPECT_LE(runToEnd(action, CCNode::create(), 0.1f, 100), 2);
            EXPECT_EQ(countOf(log, "I.run(1.0000)"), c.runs);
        }
    }
}

// Time left over when a cycle ends goes into the next one; dropping it would make a loop drift by
// part of a frame per cycle.
TEST_F(IntervalActionsTest, RepeatForeverCarriesTheOvershootIntoTheNextCycle) {
    Log log;
    CCRepeatForever* forever = CCRepeatForever::create(Probe::create(1, &log, "A"));
    // The cast is valid because the inner action is the Probe passed in above. It lets the test
    // read the child's progress and elapsed time directly.
    Probe* inner = static_cast<Probe*>(forever->getInnerAction());
    forever->startWithTarget(CCNode::create());
    forever->step(0.016f);
    EXPECT_FLOAT_EQ(inner->lastT, 0);
    log.clear();
    // The child reaches 1.05 s of its 1 s. It is restarted, a step that reports 0 uses up its
    // first step, and the remaining 0.05 s is then played in the same frame.
    forever->step(1.05f);
    EXPECT_EQ(log, (Log{"A.update(1.0000)", "A.start", "A.update(0.0000)", "A.update(0.0500)"}));
    EXPECT_NEAR(inner->getElapsed(), 0.05f, 1e-6);
    // Thirty seconds, or about 30 cycles, without ever being done.
    for (int i = 0; i < 100; ++i) {
        forever->step(0.3f);
        ASSERT_FALSE(forever->isDone());
    }
}

// Children of 2 s and 5 s make a spawn of 5 s, with the shorter one filled up by 3 s of waiting.
TEST_F(IntervalActionsTest, SpawnPadsTheShorterActionAndItsReversePlaysItLast) {
    Log log;
    CCSpawn* spawn = CCSpawn::createWithTwoActions(Probe::create(2, &log, "A"), Probe::create(5, &log, "B"));
    EXPECT_FLOAT_EQ(spawn->getDuration(), 5);
    spawn->startWithTarget(CCNode::create());
    // The padded A sits in a sequence, which starts its child only on the first update, so B alone
    // starts here.
    EXPECT_EQ(log, Log{"B.start"});
    log.clear();
    spawn->update(0.2f);
    // Progress 0.2 of 5 s is 1 s, which is half of A and a fifth of B.
    EXPECT_EQ(log, (Log{"A.start", "A.update(0.5000)", "B.update(0.2000)"}));

    log.clear();
    CCFiniteTimeAction* reversed = spawn->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_FLOAT_EQ(reversed->getDuration(), 5);
    reversed->startWithTarget(CCNode::create());
    // Reversed, the wait comes first and A' begins at 3 s. At 0.2 only B' moves; at 0.8 the time
    // is 4 s, so A' starts and stands at (4 - 3) / 2 = 0.5.
    const struct {
        float t;
        Log expected;
    } updates[] = {
        {0.2f, {"B'.update(0.2000)"}},
        {0.8f, {"A'.start", "A'.update(0.5000)", "B'.update(0.8000)"}},
    };
    log.clear();
    for (const auto& u : updates) {
        SCOPED_TRACE(u.t);
        log.clear();
        reversed->update(u.t);
        EXPECT_EQ(log, u.expected);
    }
}

// With equal lengths nothing is padded, so each child sees both progress values of the spawn and
// an instant runs on each. Inside a sequence it runs once.
TEST_F(IntervalActionsTest, SpawnOfInstantsRunsEachOnBothSteps) {
    Log log;
    CCSpawn* spawn = CCSpawn::create(InstantProbe::create(&log, "I"), InstantProbe::create(&log, "J"), nullptr);
    EXPECT_EQ(runToEnd(spawn, CCNode::create()), 2);
    EXPECT_EQ(log, (Log{"I.run(0.0000)", "J.run(0.0000)", "I.run(1.0000)", "J.run(1.0000)"}));
}

TEST_F(IntervalActionsTest, ReverseTimeAndTargetedAction) {
    Log log;
    CCReverseTime* back = CCReverseTime::create(Probe::create(2, &log, "A"));
    back->startWithTarget(CCNode::create());
    // The child is told 1 - t, here 0.75.
    back->update(0.25f);
    back->stop();
    EXPECT_EQ(log, (Log{"A.start", "A.update(0.7500)", "A.stop"}));
    Probe* forward = dynamic_cast<Probe*>(back->reverse());
    ASSERT_NE(forward, nullptr) << "the reverse of a reverse is the action itself";
    EXPECT_FLOAT_EQ(forward->getDuration(), 2);

    CCNode* runner = CCNode::create();
    CCNode* other = CCNode::create();
    // The move must act on the node given at creation and not on the node the action is run on.
    CCTargetedAction* targeted = CCTargetedAction::create(other, CCMoveBy::create(1, CCPoint(10, 0)));
    runToEnd(targeted, runner);
    EXPECT_POINT_EQ(other->getPosition(), 10, 0);
    EXPECT_POINT_EQ(runner->getPosition(), 0, 0);
    EXPECT_EQ(targeted->getTarget(), runner) << "its own stop leaves its target set";
    EXPECT_EQ(targeted->reverse(), nullptr);

    // With a null target nothing moves; the runner does not stand in for it.
    CCTargetedAction* noTarget = CCTargetedAction::create(nullptr, CCMoveBy::create(1, CCPoint(10, 0)));
    runToEnd(noTarget, runner);
    EXPECT_POINT_EQ(runner->getPosition(), 0, 0);
}

// A composite can be reversed only if its children can, and a missing child reverse must come back
// as null, not as a shorter action. Reverse time is the exception: undoing it gives the wrapped
// action back, so the child needs no reverse of its own.
TEST_F(IntervalActionsTest, ReversesOfComposites) {
    Log log;
    auto probe = [&](const char* name, float d = 1) { return Probe::create(d, &log, name); };
    // A plain interval action has no reverse.
    auto plain = [] { return CCActionInterval::create(1); };
    const struct {
        const char* name;
        CCFiniteTimeAction* action;
        bool hasReverse;
    } cases[] = {
        {"sequence", CCSequence::create(probe("A"), probe("B"), nullptr), true},
        {"sequence with a child without reverse", CCSequence::create(probe("A"), plain(), nullptr), false},
        {"spawn", CCSpawn::create(probe("A"), probe("B", 2), nullptr), true},
        {"spawn with a child without reverse", CCSpawn::create(plain(), probe("B", 2), nullptr), false},
        {"repeat", CCRepeat::create(probe("A"), 2), true},
        {"repeat without reverse", CCRepeat::create(plain(), 2), false},
        {"repeat forever", CCRepeatForever::create(probe("A")), true},
        {"repeat forever without reverse", CCRepeatForever::create(plain()), false},
        {"reverse time of one without reverse", CCReverseTime::create(plain()), true},
        {"delay", CCDelayTime::create(1), true},
        {"targeted", CCTargetedAction::create(nullptr, probe("A")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.action, nullptr);
        CCFiniteTimeAction* reversed = c.action->reverse();
        EXPECT_EQ(reversed != nullptr, c.hasReverse);
        if (reversed) {
            EXPECT_FLOAT_EQ(reversed->getDuration(), c.action->getDuration());
        }
    }
    // Kept apart from the table because CCSpeed is a CCAction and not a CCFiniteTimeAction.
    CCSpeed* speed = CCSpeed::create(plain(), 2);
    EXPECT_EQ(speed->reverse(), nullptr);

    // The reversed sequence plays the reversed second action first.
    log.clear();
    runToEnd(CCSequence::create(probe("A"), probe("B"), nullptr)->reverse(), CCNode::create(), 0.5f);
    ASSERT_FALSE(log.empty());
    // Both the order and the children are reversed: B' opens the timeline and A' closes it.
    EXPECT_EQ(log.front(), "B'.start");
    EXPECT_EQ(log.back(), "A'.stop");
}

// A copy must share no child with its source, belong to the caller and stay usable once the source
// is gone.
TEST_F(IntervalActionsTest, CopiesAreDeepOwnedAndKeepTheTag) {
    Log log;
    auto probe = [&](float d = 1) { return Probe::create(d, &log, "P"); };
    const struct {
        const char* name;
        // Built inside the loop, so that the pool that is popped there is what holds the action
        // and its children.
        std::function<CCAction*()> make;
        int probes;  // copied children
        bool finishes;
    } cases[] = {
        {"sequence", [&] { return CCSequence::create(probe(), probe(), nullptr); }, 2, true},
        {"spawn", [&] { return CCSpawn::create(probe(2), probe(1), nullptr); }, 2, true},
        {"repeat", [&] { return CCRepeat::create(probe(), 3); }, 1, true},
        {"repeat forever", [&] { return CCRepeatForever::create(probe()); }, 1, false},
        {"reverse time", [&] { return CCReverseTime::create(probe()); }, 1, true},
        {"targeted", [&] { return CCTargetedAction::create(CCNode::create(), probe()); }, 1, true},
        {"speed", [&] { return CCSpeed::create(probe(), 2); }, 1, true},
        {"ease", [&] { return CCActionEase::create(probe()); }, 1, true},
        {"nested", [&] { return CCRepeat::create(CCSequence::create(probe(), CCSpawn::create(probe(), probe(), nullptr), nullptr), 2); }, 3, true},
    };
    // Made with new, since a node from create would be lost when the pool is popped in the first
    // pass.
    CCNode* node = new CCNode();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCAction* original = c.make();
        original->setTag(7);
        const int before = Probe::live();
        CCAction* copy = static_cast<CCAction*>(original->copy());
        // Probes alive before and after the copy are compared, so a shared child shows up as a
        // missing one. The nested case has three: one in the sequence and two in its spawn.
        EXPECT_EQ(Probe::live() - before, c.probes);
        // A single reference, owned by the caller, which the release at the end of the pass gives
        // back.
        EXPECT_EQ(copy->retainCount(), 1u);
        EXPECT_EQ(copy->getTag(), 7);
        // The original and everything it holds go away; the copy still runs.
        CCPoolManager::sharedPoolManager()->pop();
        if (c.finishes) {
            EXPECT_LT(runToEnd(copy, node, 0.1f, 1000), 1000);
        } else {
            // This one never finishes, so 50 steps, about 5 s, are enough to show that the copy
            // runs by itself.
            runToEnd(copy, node, 0.1f, 50);
        }
        copy->release();
    }
    node->release();
}

}  // namespace
