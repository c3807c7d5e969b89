// EaseActionsTest.cpp: the ease curves against reference values, their reverses,
// copies and the periods of the elastic eases.
#include <cmath>
#include <functional>
#include <typeinfo>

#include "engine/actions/ActionTestSupport.h"

#include "actions/CCActionEase.h"
#include "actions/CCActionProperty.h"

namespace {

// Feeds a progress value into an ease and reads what reaches the wrapped action, using a probe
// that remembers the last value it was given. The tables hold factories that take the inner
// action, so the same loop can wrap a probe, a plain interval without a reverse or, in direct
// calls, a real move. Because a probe keeps just its latest value, it can be shared by several
// eases as long as a result is read before the next one is updated. The last test runs eases
// through the start, step and stop cycle instead of calling update directly.
class EaseActionsTest : public ActionTest {};

using MakeEase = std::function<CCActionInterval*(CCActionInterval*)>;

// What the ease passes to its inner action at progress t.
float eased(CCActionInterval* ease, Probe* inner, float t) {
    // The update has to come first, since the value read next is whatever the inner action
    // received last. The probe must be the one wrapped by this ease; before any update it holds
    // -1.
    ease->update(t);
    return inner->lastT;
}

TEST_F(EaseActionsTest, CurvesMatchReferenceValues) {
    // References worked out by hand in exact arithmetic (sin and cos at multiples
    // of 30 and 45 degrees, powers of two).
    const struct {
        const char* name;
        // Takes the inner action as an argument so that the loop keeps a pointer to the probe and
        // can read it after the update.
        MakeEase make;
        float t;
        // Some values by hand: in-out with rate 2 at 0.75 is 1 - 0.5 * 0.5 * 0.5 = 0.875.
        // Exponential in at 0.5 is 2 to the power -5 less 0.001, which is 0.03025. Bounce in at
        // 0.5 mirrors bounce out: 1 - 0.765625 = 0.234375, and in-out at 0.25 is half of that.
        double expected;
    } cases[] = {
        {"ease", [](CCActionInterval* a) { return CCActionEase::create(a); }, 0.3f, 0.3},
        {"rate", [](CCActionInterval* a) { return CCEaseRateAction::create(a, 3); }, 0.3f, 0.3},
        {"in 2", [](CCActionInterval* a) { return CCEaseIn::create(a, 2); }, 0.5f, 0.25},
        {"in 2", [](CCActionInterval* a) { return CCEaseIn::create(a, 2); }, 0.3f, 0.09},
        {"out 2", [](CCActionInterval* a) { return CCEaseOut::create(a, 2); }, 0.25f, 0.5},
        {"in-out 2", [](CCActionInterval* a) { return CCEaseInOut::create(a, 2); }, 0.25f, 0.125},
        {"in-out 2", [](CCActionInterval* a) { return CCEaseInOut::create(a, 2); }, 0.5f, 0.5},
        {"in-out 2", [](CCActionInterval* a) { return CCEaseInOut::create(a, 2); }, 0.75f, 0.875},
        {"exponential in", [](CCActionInterval* a) { return CCEaseExponentialIn::create(a); }, 0, 0},
        {"exponential in", [](CCActionInterval* a) { return CCEaseExponentialIn::create(a); }, 0.5f, 0.03025},
        {"exponential in", [](CCActionInterval* a) { return CCEaseExponentialIn::create(a); }, 1, 0.999},
        {"exponential out", [](CCActionInterval* a) { return CCEaseExponentialOut::create(a); }, 0, 0},
        {"exponential out", [](CCActionInterval* a) { return CCEaseExponentialOut::create(a); }, 0.5f, 0.96875},
        {"exponential out", [](CCActionInterval* a) { return CCEaseExponentialOut::create(a); }, 1, 1},
        {"exponential in-out", [](CCActionInterval* a) { return CCEaseExponentialInOut::create(a); }, 0, 0.00048828125},
        {"exponential in-out", [](CCActionInterval* a) { return CCEaseExponentialInOut::create(a); }, 0.5f, 0.5},
        {"exponential in-out", [](CCActionInterval* a) { return CCEaseExponentialInOut::create(a); }, 1, 0.99951171875},
        {"sine in", [](CCActionInterval* a) { return CCEaseSineIn::create(a); }, 0.5f, 1 - std::sqrt(0.5)},
        {"sine out", [](CCActionInterval* a) { return CCEaseSineOut::create(a); }, 0.5f, std::sqrt(0.5)},
        {"sine in-out", [](CCActionInterval* a) { return CCEaseSineInOut::create(a); }, 0.25f, (1 - std::sqrt(0.5)) / 2},
        {"sine in-out", [](CCActionInterval* a) { return CCEaseSineInOut::create(a); }, 0.5f, 0.5},
        {"elastic", [](CCActionInterval* a) { return CCEaseElastic::create(a); }, 0.3f, 0.3},
        {"elastic in", [](CCActionInterval* a) { return CCEaseElasticIn::create(a, 0.3f); }, 0.5f, -0.015625},
        {"elastic out", [](CCActionInterval* a) { return CCEaseElasticOut::create(a, 0.3f); }, 0.5f, 1.015625},
        {"elastic in-out", [](CCActionInterval* a) { return CCEaseElasticInOut::create(a, 0.3f); }, 0.25f, -0.0078125},
        {"elastic in-out", [](CCActionInterval* a) { return CCEaseElasticInOut::create(a, 0.3f); }, 0.75f, 1.0078125},
        {"bounce", [](CCActionInterval* a) { return CCEaseBounce::create(a); }, 0.3f, 0.3},
        {"bounce out", [](CCActionInterval* a) { return CCEaseBounceOut::create(a); }, 0.5f, 0.765625},
        {"bounce out", [](CCActionInterval* a) { return CCEaseBounceOut::create(a); }, 0.2f, 0.3025},
        {"bounce out", [](CCActionInterval* a) { return CCEaseBounceOut::create(a); }, 1, 1},
        {"bounce in", [](CCActionInterval* a) { return CCEaseBounceIn::create(a); }, 0.5f, 0.234375},
        {"bounce in-out", [](CCActionInterval* a) { return CCEaseBounceInOut::create(a); }, 0.25f, 0.1171875},
        {"bounce in-out", [](CCActionInterval* a) { return CCEaseBounceInOut::create(a); }, 0.75f, 0.8828125},
        {"back in", [](CCActionInterval* a) { return CCEaseBackIn::create(a); }, 0.2f, 0.04 * (0.2 * 2.70158 - 1.70158)},
        {"back out", [](CCActionInterval* a) { return CCEaseBackOut::create(a); }, 0.5f, 0.25 * (-0.5 * 2.70158 + 1.70158) + 1},
        {"back out", [](CCActionInterval* a) { return CCEaseBackOut::create(a); }, 1, 1},
        {"back in-out", [](CCActionInterval* a) { return CCEaseBackInOut::create(a); }, 0.25f, 0.125 * (0.5 * 3.5949094 - 2.5949094)},
        {"back in-out", [](CCActionInterval* a) { return CCEaseBackInOut::create(a); }, 0.75f, 0.125 * (-0.5 * 3.5949094 + 2.5949094) + 1},
    };
    for (const auto& c : cases) {
        // Several rows share a name and differ only in the progress value, so both go into the
        // failure message.
        SCOPED_TRACE(testing::Message() << c.name << " at " << c.t);
        // A null log makes the probe record only its last value. The duration of 2 is not the
        // usual 1, so an ease that did not take over its inner duration would fail below.
        Probe* inner = Probe::create(2, nullptr, "P");
        CCActionInterval* ease = c.make(inner);
        ASSERT_NE(ease, nullptr);
        EXPECT_EQ(ease->getDuration(), 2);
        ease->startWithTarget(CCNode::create());
        // The curves compute in float while the references are double, so a small absolute
        // tolerance is allowed; exact end points have a test of their own.
        EXPECT_NEAR(eased(ease, inner, c.t), c.expected, 2e-6);
    }
}

TEST_F(EaseActionsTest, EndPointsThatMustBeExact) {
    Probe* inner = Probe::create(1, nullptr, "P");
    // The three eases wrap the same probe. This works because each result is read straight after
    // its update and the probe needs no start to record it.
    CCActionInterval* elastic[] = {CCEaseElasticIn::create(inner, 0.3f), CCEaseElasticOut::create(inner, 0.3f),
                                   CCEaseElasticInOut::create(inner, 0.3f)};
    for (CCActionInterval* ease : elastic) {
        // Compared without tolerance: an action must begin and end exactly on its values, and a
        // sine that came out only nearly zero would leave it slightly off.
        EXPECT_EQ(eased(ease, inner, 0), 0);
        EXPECT_EQ(eased(ease, inner, 1), 1);
        bool leaves = false;
        for (float t : {0.25f, 0.5f, 0.75f}) {
            const float mid = eased(ease, inner, t);
            // One sample outside the range is enough, as not all of them need to be. For the in
            // curve the middle one does it: at 0.5 it gives -0.015625.
            leaves = leaves || mid < 0 || mid > 1;
        }
        EXPECT_TRUE(leaves) << "elastic curves leave 0..1 in between";
    }
    // The curve subtracts 0.001 from a power of two that reaches 1 at the end, which leaves 0.999
    // there.
    EXPECT_EQ(eased(CCEaseExponentialIn::create(inner), inner, 1), 0.999f) << "never exactly 1";
    EXPECT_EQ(eased(CCEaseBounceOut::create(inner), inner, 1), 1);
    // Back in first moves the wrong way: 0.04 * (0.2 * 2.70158 - 1.70158) is about -0.046. Back
    // out mirrors it and overshoots to about 1.046 at 0.8.
    EXPECT_LT(eased(CCEaseBackIn::create(inner), inner, 0.2f), 0);
    EXPECT_GT(eased(CCEaseBackOut::create(inner), inner, 0.8f), 1);
}

// Builds a check for the table: the reverse must be of class T, and an optional further check then
// sees it with its own type, for instance to read a rate or period.
template <class T>
std::function<void(CCActionInterval*)> isA(std::function<void(T*)> more = nullptr) {
    // Captures the further check by value, because the returned function is stored in the table
    // and outlives this call.
    return [more](CCActionInterval* r) {
        T* typed = dynamic_cast<T*>(r);
        // The ASSERT returns from this lambda only, which is possible because it returns void; the
        // test that called it goes on.
        ASSERT_NE(typed, nullptr) << "unexpected class";
        if (more) {
            more(typed);
        }
    };
}

TEST_F(EaseActionsTest, ReversesTable) {
    const struct {
        const char* name;
        // Used twice for a row: once around a probe, which has a reverse, and once around a plain
        // interval, which has none.
        MakeEase make;
        std::function<void(CCActionInterval*)> check;  // null: no reverse
    } cases[] = {
        {"ease", [](CCActionInterval* a) { return CCActionEase::create(a); }, isA<CCActionEase>()},
        {"rate 4", [](CCActionInterval* a) { return CCEaseRateAction::create(a, 4); },
         isA<CCEaseRateAction>([](CCEaseRateAction* r) { EXPECT_EQ(r->getRate(), 0.25f); })},
        {"in 2", [](CCActionInterval* a) { return CCEaseIn::create(a, 2); },
         isA<CCEaseIn>([](CCEaseIn* r) { EXPECT_EQ(r->getRate(), 0.5f); })},
        {"out 2", [](CCActionInterval* a) { return CCEaseOut::create(a, 2); },
         isA<CCEaseOut>([](CCEaseOut* r) { EXPECT_EQ(r->getRate(), 0.5f); })},
        {"in-out 2", [](CCActionInterval* a) { return CCEaseInOut::create(a, 2); },
         isA<CCEaseInOut>([](CCEaseInOut* r) { EXPECT_EQ(r->getRate(), 2); })},
        {"exponential in", [](CCActionInterval* a) { return CCEaseExponentialIn::create(a); }, isA<CCEaseExponentialOut>()},
        {"exponential out", [](CCActionInterval* a) { return CCEaseExponentialOut::create(a); }, isA<CCEaseExponentialIn>()},
        {"exponential in-out", [](CCActionInterval* a) { return CCEaseExponentialInOut::create(a); }, isA<CCEaseExponentialInOut>()},
        {"sine in", [](CCActionInterval* a) { return CCEaseSineIn::create(a); }, isA<CCEaseSineOut>()},
        {"sine out", [](CCActionInterval* a) { return CCEaseSineOut::create(a); }, isA<CCEaseSineIn>()},
        {"sine in-out", [](CCActionInterval* a) { return CCEaseSineInOut::create(a); }, isA<CCEaseSineInOut>()},
        {"elastic", [](CCActionInterval* a) { return CCEaseElastic::create(a); }, nullptr},
        {"elastic in", [](CCActionInterval* a) { return CCEaseElasticIn::create(a, 0.3f); },
         isA<CCEaseElasticOut>([](CCEaseElasticOut* r) { EXPECT_EQ(r->getPeriod(), 0.3f); })},
        {"elastic out", [](CCActionInterval* a) { return CCEaseElasticOut::create(a, 0.4f); },
         isA<CCEaseElasticIn>([](CCEaseElasticIn* r) { EXPECT_EQ(r->getPeriod(), 0.4f); })},
        {"elastic in-out", [](CCActionInterval* a) { return CCEaseElasticInOut::create(a, 0.5f); },
         isA<CCEaseElasticInOut>([](CCEaseElasticInOut* r) { EXPECT_EQ(r->getPeriod(), 0.5f); })},
        {"bounce", [](CCActionInterval* a) { return CCEaseBounce::create(a); }, isA<CCEaseBounce>()},
        {"bounce in", [](CCActionInterval* a) { return CCEaseBounceIn::create(a); }, isA<CCEaseBounceOut>()},
        {"bounce out", [](CCActionInterval* a) { return CCEaseBounceOut::create(a); }, isA<CCEaseBounceIn>()},
        {"bounce in-out", [](CCActionInterval* a) { return CCEaseBounceInOut::create(a); }, isA<CCEaseBounceInOut>()},
        {"back in", [](CCActionInterval* a) { return CCEaseBackIn::create(a); }, isA<CCEaseBackOut>()},
        {"back out", [](CCActionInterval* a) { return CCEaseBackOut::create(a); }, isA<CCEaseBackIn>()},
        {"back in-out", [](CCActionInterval* a) { return CCEaseBackInOut::create(a); }, isA<CCEaseBackInOut>()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCActionInterval* ease = c.make(Probe::create(2, nullptr, "P"));
        // A cast of null yields null, so this one line serves both the rows with a reverse and
        // those without.
        CCActionInterval* reversed = dynamic_cast<CCActionInterval*>(ease->reverse());
        // An empty check marks a class that has no reverse even though its inner action has one;
        // the rest of the loop body does not apply to it.
        if (!c.check) {
            EXPECT_EQ(reversed, nullptr);
            continue;
        }
        ASSERT_NE(reversed, nullptr);
        // Rate, in and out answer the reciprocal, so 4 becomes 0.25 and 2 becomes 0.5. In-out
        // keeps its 2, and the elastic ones hand their period on unchanged.
        c.check(reversed);
        EXPECT_EQ(reversed->getDuration(), 2);
        Probe* inner = dynamic_cast<Probe*>(static_cast<CCActionEase*>(reversed)->getInnerAction());
        ASSERT_NE(inner, nullptr);
        // The probe names its reverse with a trailing quote. Plain "P" here would mean that the
        // curve was turned round but the action inside was not.
        EXPECT_EQ(inner->name(), "P'") << "around the reversed inner action";

        SCOPED_TRACE("inner action without a reverse");
        // An ease cannot be reversed when its inner action cannot, so it must pass the null on
        // instead of wrapping it.
        EXPECT_EQ(c.make(CCActionInterval::create(1))->reverse(), nullptr);
    }
}

TEST_F(EaseActionsTest, CopiesAreDeepAndOnlyThePlainEaseKeepsTheTag) {
    const struct {
        const char* name;
        MakeEase make;
        // The tag expected on the copy after the original was given 7; -1 is the value of an
        // action without a tag.
        int tag;
    } cases[] = {
        {"ease", [](CCActionInterval* a) { return CCActionEase::create(a); }, 7},
        {"rate", [](CCActionInterval* a) { return CCEaseRateAction::create(a, 3); }, -1},
        {"in", [](CCActionInterval* a) { return CCEaseIn::create(a, 3); }, -1},
        {"exponential out", [](CCActionInterval* a) { return CCEaseExponentialOut::create(a); }, -1},
        {"elastic in-out", [](CCActionInterval* a) { return CCEaseElasticInOut::create(a, 0.2f); }, -1},
        {"bounce in", [](CCActionInterval* a) { return CCEaseBounceIn::create(a); }, -1},
        {"back out", [](CCActionInterval* a) { return CCEaseBackOut::create(a); }, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Probe* inner = Probe::create(2, nullptr, "P");
        CCActionInterval* ease = c.make(inner);
        ease->setTag(7);
        // Counted after the inner probe exists, so the difference shows only the probes made by
        // the copy: 0 would mean a shared inner action, 2 a wasted one.
        const int before = Probe::live();
        // copy() hands over a reference that is not autoreleased, so every pass of the loop has to
        // release it at its end.
        CCActionEase* copy = static_cast<CCActionEase*>(ease->copy());
        EXPECT_EQ(Probe::live() - before, 1);
        EXPECT_NE(copy->getInnerAction(), inner);
        EXPECT_EQ(copy->getTag(), c.tag);
        EXPECT_EQ(copy->getDuration(), 2);
        // typeid of the dereferenced pointers compares the real classes, so a copy that came back
        // as a plain base ease would fail although the cast above accepts it.
        EXPECT_EQ(typeid(*copy), typeid(*ease));
        // The copy shapes time as the original does.
        CCNode* node = CCNode::create();
        ease->startWithTarget(node);
        // Both can run on the same node because the probes only record their progress and change
        // nothing on it.
        copy->startWithTarget(node);
        ease->update(0.3f);
        copy->update(0.3f);
        EXPECT_EQ(static_cast<Probe*>(copy->getInnerAction())->lastT, inner->lastT);
        copy->release();
    }
    // The loop compares curves; this reads the copied rate itself, as a lost rate would change the
    // shape of later runs.
    CCEaseIn* in = static_cast<CCEaseIn*>(CCEaseIn::create(Probe::create(1, nullptr, "P"), 3)->copy());
    EXPECT_EQ(in->getRate(), 3);
    in->release();
}

TEST_F(EaseActionsTest, PeriodZeroNeverDividesByZero) {
    Probe* inner = Probe::create(1, nullptr, "P");
    CCEaseElasticInOut* inOut = CCEaseElasticInOut::create(inner, 0);
    EXPECT_EQ(inOut->getPeriod(), 0);
    // Progress 0 is answered without using the period, so the zero is still in place afterwards.
    eased(inOut, inner, 0);
    EXPECT_EQ(inOut->getPeriod(), 0) << "replaced only when a value strictly inside is computed";
    EXPECT_TRUE(std::isfinite(eased(inOut, inner, 0.3f)));
    // The first inner value computed stores 0.3 * 1.5 as the new period, and later updates keep
    // using it.
    EXPECT_EQ(inOut->getPeriod(), 0.3f * 1.5f);
    // Pins the exact float: the product of the two float factors lands one step above the float
    // nearest to 0.45, so writing 0.45f here would not match.
    EXPECT_EQ(inOut->getPeriod(), 0.45000002f);

    // Scripts pass 0 for an omitted period: the in and out curves use 0.3 then.
    const struct {
        CCEaseElastic* zero;
        CCEaseElastic* standard;
    } pairs[] = {{CCEaseElasticIn::create(inner, 0), CCEaseElasticIn::create(inner, 0.3f)},
                 {CCEaseElasticOut::create(inner, 0), CCEaseElasticOut::create(inner, 0.3f)}};
    for (const auto& p : pairs) {
        for (float t : {0.1f, 0.5f, 0.9f}) {
            // Kept in a local because the two eases of a pair share one probe, and the second
            // update overwrites the value of the first.
            const float value = eased(p.zero, inner, t);
            EXPECT_TRUE(std::isfinite(value));
            // Equality without tolerance shows that a zero period leads to the very same
            // computation as 0.3, not merely to a similar curve.
            EXPECT_EQ(value, eased(p.standard, inner, t));
        }
    }
}

TEST_F(EaseActionsTest, EaseRunsItsInnerActionThroughUpdateOnly) {
    Log log;
    Probe* inner = Probe::create(1, &log, "P");
    CCNode* node = CCNode::create();
    // The first step counts as time zero, so a duration of 1 in steps of 0.25 takes five: 0, 0.25,
    // 0.5, 0.75 and 1.
    EXPECT_EQ(runToEnd(CCEaseSineOut::create(inner), node, 0.25f), 5);
    EXPECT_EQ(log.front(), "P.start");
    EXPECT_EQ(log.back(), "P.stop");
    // One start, five updates and one stop make seven entries, so each step of the ease reaches
    // the inner action exactly once.
    EXPECT_EQ(log.size(), 7u);
    EXPECT_EQ(inner->getElapsed(), 0) << "the inner action is never stepped";

    // Eased moves end exactly where the plain move ends, except exponential in.
    CCNode* moved = CCNode::create();
    runToEnd(CCEaseBackOut::create(CCMoveBy::create(1, CCPoint(40, -8))), moved);
    // Although back out passes beyond the goal on its way, its final value is exactly 1, so the
    // move ends on its full delta.
    EXPECT_POINT_EQ(moved->getPosition(), 40, -8);
    CCNode* almost = CCNode::create();
    runToEnd(CCEaseExponentialIn::create(CCMoveBy::create(1, CCPoint(1000, 0))), almost);
    // The last progress of 0.999 is passed on as it is: 1000 * 0.999 = 999, so the node stops one
    // unit short.
    EXPECT_FLOAT_EQ(almost->getPositionX(), 999);

    // Without an inner action no ease is made at all; callers get null at creation instead of an
    // object that would fail once started.
    EXPECT_EQ(CCEaseIn::create(nullptr, 2), nullptr);
    EXPECT_EQ(CCEaseBounceOut::create(nullptr), nullptr);
    EXPECT_EQ(CCEaseElasticIn::create(nullptr), nullptr);
    EXPECT_EQ(CCActionEase::create(nullptr), nullptr);
}

}  // namespace
