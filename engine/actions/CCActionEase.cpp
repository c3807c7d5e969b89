// CCActionEase.cpp: the ease curves. Every curve is evaluated in single
// precision in the order written, so that eased positions match to the bit
// across platforms.
#include "actions/CCActionEase.h"

#include <cmath>

#include "actions/ActionCopy.h"
#include "base/CCCreateHelpers.h"
#include "base/ccMacros.h"
#include "platform/CCCommon.h"

namespace {

// These are float literals, so the curve arithmetic stays in single precision; a double constant
// would promote the expressions that use it.
const float kPi = 3.1415927f;
const float kHalfPi = 1.5707964f;
// The overshoot and its partner below must change together: the back curves reach exactly their
// end only because the two differ by 1 (2.70158 - 1.70158 = 1).
const float kOvershoot = 1.70158f;
const float kOvershootPlusOne = 2.70158f;
const float kInOutOvershoot = 2.5949094f;  // 1.70158 * 1.525 in single precision
const float kInOutOvershootPlusOne = 3.5949094f;
// Close to 2^-10 (about 0.00098), the value the exponential-in power has just after time 0, so
// subtracting it makes the curve leave from nearly 0 instead of with a small jump.
const float kExponentialOffset = 0.001f;
// A period of 0 would divide by zero (scripts pass 0 for an omitted period).
const float kDefaultPeriod = 0.3f;

// The power curves' time raised to their rate. An ease around them (back,
// elastic) hands them times below 0 and above 1, where a rate that is not
// whole has no real power: there the curve goes on as the mirror image of
// its part above 0, so that it stays a number and keeps the outer swing.
float powerOfTime(float time, float rate) {
    // With rate 2.5 and time -0.1, powf gives NaN and the result is -(0.1^2.5), about -0.003. With
    // the whole rate 2 the same time gives 0.01 and no mirroring. The test for time < 0 lets a NaN
    // that has another cause pass through unchanged.
    const float power = powf(time, rate);
    return std::isnan(power) && time < 0 ? -powf(-time, rate) : power;
}

// The same for the in-out curve's halves, each of which starts at 0: there
// a rate of 0 gives 0 (the curve's limit for small rates) where 0 to the
// power 0 gave 1, and the curve ended at half its way.
float powerOfHalf(float u, float rate) { return u == 0 ? 0.0f : powerOfTime(u, rate); }


// T selects which initWithAction runs. The plain curves use the one of CCActionEase, and the
// parameter version below reaches the rate or the period check. The result of the init decides
// whether the caller gets an ease.
template <class T>
T* createEase(CCActionInterval* pAction) {
    T* ease = new T();
    return autoreleasedOrDeleted(ease, ease->initWithAction(pAction));
}

template <class T>
T* createEase(CCActionInterval* pAction, float param) {
    T* ease = new T();
    return autoreleasedOrDeleted(ease, ease->initWithAction(pAction, param));
}

// The subclasses copy their inner action and parameter but not the tag.
template <class T>
CCObject* copyEase(CCZone* pZone, CCActionInterval* inner) {
    // The copy gets its own copy of the inner action, because an inner action holds per-run state
    // such as its target and two eases must not drive the same one. initWithAction retains it, so
    // the autoreleased reference can lapse.
    ActionCopyZone<T> z(pZone);
    z.copy()->initWithAction(autoreleasedCopy(inner));
    return z.copy();
}

// As above, with the rate or period handed over as it is stored. An elastic ease whose period is
// still 0 therefore gives a copy that also holds 0.
template <class T>
CCObject* copyEase(CCZone* pZone, CCActionInterval* inner, float param) {
    ActionCopyZone<T> z(pZone);
    z.copy()->initWithAction(autoreleasedCopy(inner), param);
    return z.copy();
}

// The elastic curves take sinf((v - period / 4) * pi * 2 / period) for v
// within about -1..1: a period so large, or so close to 0, that this phase
// overflows gives NaN. 0 stands for the default period.
bool usablePeriod(float period) {
    if (period == 0) return true;
    if (!std::isfinite(period)) return false;
    // The sign only flips the direction of the wave, so the size alone decides. The curves have
    // |v| up to 1, and the 2 leaves a margin above that. They multiply before they divide, so both
    // the product and the quotient have to be finite. For 0.3 these are about 13 and 43.
    const float size = fabsf(period);
    const float phase = (2 + size / 4) * kPi * 2;
    return std::isfinite(phase) && std::isfinite(phase / size);
}

// Null both when the inner action has no reverse and when its reverse is not an interval action.
// Each reverse() below that calls this passes the null on instead of wrapping it.
CCActionInterval* reversedInner(CCActionInterval* inner) { return dynamic_cast<CCActionInterval*>(inner->reverse()); }

}  // namespace

// CCActionEase

CCActionEase::~CCActionEase() { CC_SAFE_RELEASE(m_pInner); }

CCActionEase* CCActionEase::create(CCActionInterval* pAction) { return createEase<CCActionEase>(pAction); }

// The subclasses' two-argument versions check their parameter first and then call this one, so a
// refused parameter leaves the ease as it was. The null and nesting checks likewise come before
// any change to this object.
bool CCActionEase::initWithAction(CCActionInterval* pAction) {
    if (!pAction) {
        CCLogCall("CCActionEase: the action is null");
        return false;
    }
    if (!nestAround("CCActionEase", pAction)) {
        return false;
    }
    // The ease lasts exactly as long as its inner action, so the progress handed to update()
    // covers the whole inner run.
    CCActionInterval::initWithDuration(pAction->getDuration());
    // Retain comes before release because pAction may already be the inner action; releasing first
    // could destroy it.
    pAction->retain();
    CC_SAFE_RELEASE(m_pInner);
    m_pInner = pAction;
    return true;
}

// Unlike copyEase, this also runs the base class copy on the new object before giving it its own
// copy of the inner action.
CCObject* CCActionEase::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCActionEase> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    z.copy()->initWithAction(autoreleasedCopy(m_pInner));
    return z.copy();
}

// The base start has to run first, because the inner action is started with m_pTarget and not with
// the argument. An inner action must be present, so this needs a successful initWithAction.
void CCActionEase::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    m_pInner->startWithTarget(m_pTarget);
}

// The order is the opposite of startWithTarget: the inner action stops first, then the ease
// itself.
void CCActionEase::stop() {
    m_pInner->stop();
    CCActionInterval::stop();
}

// This one tolerates a missing inner action, so it can also be called on an ease whose init failed
// or never ran.
void CCActionEase::forgetTarget(CCNode* pNode) {
    if (m_pInner != nullptr) m_pInner->forgetTarget(pNode);
    CCActionInterval::forgetTarget(pNode);
}

// Passes the progress on unshaped. CCEaseRateAction, CCEaseElastic and CCEaseBounce define no
// update of their own, so used directly they run the inner action linearly.
void CCActionEase::update(float time) { m_pInner->update(time); }

// For a curve f, playing backwards means running the reversed inner action along 1 - f(1 - t).
// This is why the in curves below without a parameter reverse to their out partner, and the in-out
// curves, being symmetric about their middle, reverse to their own kind.
CCActionInterval* CCActionEase::reverse() {
    CCActionInterval* inner = reversedInner(m_pInner);
    return inner ? CCActionEase::create(inner) : nullptr;
}

// CCEaseRateAction and its subclasses

CCEaseRateAction* CCEaseRateAction::create(CCActionInterval* pAction, float fRate) {
    return createEase<CCEaseRateAction>(pAction, fRate);
}

bool CCEaseRateAction::initWithAction(CCActionInterval* pAction, float fRate) {
    // The curves raise the progress to the rate (or its inverse): NaN gives NaN,
    // and a rate below 0 gives an infinite progress at the start (0 raised to it).
    if (std::isnan(fRate) || fRate < 0) {
        CCLogCall("CCEaseRateAction: refused rate %g", static_cast<double>(fRate));
        return false;
    }
    if (!CCActionEase::initWithAction(pAction)) {
        return false;
    }
    m_fRate = fRate;
    return true;
}

CCObject* CCEaseRateAction::copyWithZone(CCZone* pZone) {
    return copyEase<CCEaseRateAction>(pZone, m_pInner, m_fRate);
}

// The inverse rate turns a slow start into a fast one: 2 becomes 0.5.
CCActionInterval* CCEaseRateAction::reverse() {
    CCActionInterval* inner = reversedInner(m_pInner);
    return inner ? CCEaseRateAction::create(inner, 1 / m_fRate) : nullptr;
}

CCEaseIn* CCEaseIn::create(CCActionInterval* pAction, float fRate) { return createEase<CCEaseIn>(pAction, fRate); }

CCObject* CCEaseIn::copyWithZone(CCZone* pZone) { return copyEase<CCEaseIn>(pZone, m_pInner, m_fRate); }

// A rate above 1 starts slowly: with rate 2, time 0.5 gives 0.25. A rate of 1 changes nothing.
void CCEaseIn::update(float time) { m_pInner->update(powerOfTime(time, m_fRate)); }

// Stays a CCEaseIn, with the inverse rate, instead of becoming a CCEaseOut.
CCActionInterval* CCEaseIn::reverse() {
    CCActionInterval* inner = reversedInner(m_pInner);
    return inner ? CCEaseIn::create(inner, 1 / m_fRate) : nullptr;
}

CCEaseOut* CCEaseOut::create(CCActionInterval* pAction, float fRate) { return createEase<CCEaseOut>(pAction, fRate); }

CCObject* CCEaseOut::copyWithZone(CCZone* pZone) { return copyEase<CCEaseOut>(pZone, m_pInner, m_fRate); }

// The same power as CCEaseIn but with the inverse rate, so a rate above 1 starts fast: with rate
// 2, time 0.25 gives 0.5.
void CCEaseOut::update(float time) { m_pInner->update(powerOfTime(time, 1 / m_fRate)); }

CCActionInterval* CCEaseOut::reverse() {
    CCActionInterval* inner = reversedInner(m_pInner);
    return inner ? CCEaseOut::create(inner, 1 / m_fRate) : nullptr;
}

CCEaseInOut* CCEaseInOut::create(CCActionInterval* pAction, float fRate) {
    return createEase<CCEaseInOut>(pAction, fRate);
}

CCObject* CCEaseInOut::copyWithZone(CCZone* pZone) { return copyEase<CCEaseInOut>(pZone, m_pInner, m_fRate); }

// Each half is a power curve scaled to half the way, the second one turned around. With rate 2,
// time 0.25 gives 0.5^2 * 0.5 = 0.125 and time 0.75 gives 1 - 0.125 = 0.875. Both halves meet at
// 0.5.
void CCEaseInOut::update(float time) {
    const float u = time + time;
    if (u < 1) {
        m_pInner->update(powerOfHalf(u, m_fRate) * 0.5f);
    } else {
        m_pInner->update(powerOfHalf(2 - u, m_fRate) * -0.5f + 1);
    }
}

// The rate is kept, not inverted, because the curve is its own mirror image.
CCActionInterval* CCEaseInOut::reverse() {
    CCActionInterval* inner = reversedInner(m_pInner);
    return inner ? CCEaseInOut::create(inner, m_fRate) : nullptr;
}

// Exponential

CCEaseExponentialIn* CCEaseExponentialIn::create(CCActionInterval* pAction) {
    return createEase<CCEaseExponentialIn>(pAction);
}

CCObject* CCEaseExponentialIn::copyWithZone(CCZone* pZone) { return copyEase<CCEaseExponentialIn>(pZone, m_pInner); }

void CCEaseExponentialIn::update(float time) {
    // Never exactly 1 at the end: 0.999.
    m_pInner->update(time == 0 ? 0 : exp2f((time - 1) * 10) - kExponentialOffset);
}

CCActionInterval* CCEaseExponentialIn::reverse() {
    CCActionInterval* inner = reversedInner(m_pInner);
    return inner ? CCEaseExponentialOut::create(inner) : nullptr;
}

CCEaseExponentialOut* CCEaseExponentialOut::create(CCActionInterval* pAction) {
    return createEase<CCEaseExponentialOut>(pAction);
}

CCObject* CCEaseExponentialOut::copyWithZone(CCZone* pZone) { return copyEase<CCEaseExponentialOut>(pZone, m_pInner); }

// The formula gives exactly 0 at time 0 but only about 0.999 at time 1, so the end is a case of
// its own to land the inner action on its final state.
void CCEaseExponentialOut::update(float time) { m_pInner->update(time == 1 ? 1 : 1 - exp2f(time * -10)); }

CCActionInterval* CCEaseExponentialOut::reverse() {
    CCActionInterval* inner = reversedInner(m_pInner);
    return inner ? CCEaseExponentialIn::create(inner) : nullptr;
}

CCEaseExponentialInOut* CCEaseExponentialInOut::create(CCActionInterval* pAction) {
    return createEase<CCEaseExponentialInOut>(pAction);
}

CCObject* CCEaseExponentialInOut::copyWithZone(CCZone* pZone) {
    return copyEase<CCEaseExponentialInOut>(pZone, m_pInner);
}

// The halves meet at 0.5, where v is 0. The ends have no case of their own: time 0 gives 2^-11,
// about 0.0005, and time 1 about 0.9995.
void CCEaseExponentialInOut::update(float time) {
    const float u = time + time;
    const float v = u - 1;
    if (u < 1) {
        m_pInner->update(exp2f(v * 10) * 0.5f);
    } else {
        m_pInner->update((2 - exp2f(v * -10)) * 0.5f);
    }
}

CCActionInterval* CCEaseExponentialInOut::reverse() {
    CCActionInterval* inner = reversedInner(m_pInner);
    return inner ? CCEaseExponentialInOut::create(inner) : nullptr;
}

// Sine

CCEaseSineIn* CCEaseSineIn::create(CCActionInterval* pAction) { return createEase<CCEaseSineIn>(pAction); }

CCObject* CCEaseSineIn::copyWithZone(CCZone* pZone) { return copyEase<CCEaseSineIn>(pZone, m_pInner); }

// A quarter of a cosine wave: time 0.5 gives 1 - 0.707 = 0.293. CCEaseSineOut takes the matching
// quarter of the sine and gives 0.707 there.
void CCEaseSineIn::update(float time) { m_pInner->update(1 - cosf(time * kHalfPi)); }

CCActionInterval* CCEaseSineIn::reverse() {
    CCActionInterval* inner = reversedInner(m_pInner);
    return inner ? CCEaseSineOut::create(inner) : nullptr;
}

CCEaseSineOut* CCEaseSineOut::create(CCActionInterval* pAction) { return createEase<CCEaseSineOut>(pAction); }

CCObject* CCEaseSineOut::copyWithZone(CCZone* pZone) { return copyEase<CCEaseSineOut>(pZone, m_pInner); }

void CCEaseSineOut::update(float time) { m_pInner->update(sinf(time * kHalfPi)); }

CCActionInterval* CCEaseSineOut::reverse() {
    CCActionInterval* inner = reversedInner(m_pInner);
    return inner ? CCEaseSineIn::create(inner) : nullptr;
}

CCEaseSineInOut* CCEaseSineInOut::create(CCActionInterval* pAction) { return createEase<CCEaseSineInOut>(pAction); }

CCObject* CCEaseSineInOut::copyWithZone(CCZone* pZone) { return copyEase<CCEaseSineInOut>(pZone, m_pInner); }

// Half a cosine wave moved into 0..1: time 0.25 gives about 0.146, time 0.5 gives 0.5.
void CCEaseSineInOut::update(float time) { m_pInner->update((cosf(time * kPi) - 1) * -0.5f); }

CCActionInterval* CCEaseSineInOut::reverse() {
    CCActionInterval* inner = reversedInner(m_pInner);
    return inner ? CCEaseSineInOut::create(inner) : nullptr;
}

// Elastic

CCEaseElastic* CCEaseElastic::create(CCActionInterval* pAction, float fPeriod) {
    return createEase<CCEaseElastic>(pAction, fPeriod);
}

// The period is checked before the inner action is taken over, so a refusal changes nothing. A
// period of 0 is stored as 0 and replaced only when a curve is evaluated.
bool CCEaseElastic::initWithAction(CCActionInterval* pAction, float fPeriod) {
    if (!usablePeriod(fPeriod)) {
        CCLogCall("CCEaseElastic: refused period %g", static_cast<double>(fPeriod));
        return false;
    }
    if (!CCActionEase::initWithAction(pAction)) {
        return false;
    }
    m_fPeriod = fPeriod;
    return true;
}

void CCEaseElastic::setPeriod(float fPeriod) {
    if (!usablePeriod(fPeriod)) {
        CCLogCall("CCEaseElastic: refused period %g", static_cast<double>(fPeriod));
        return;
    }
    m_fPeriod = fPeriod;
}

CCObject* CCEaseElastic::copyWithZone(CCZone* pZone) { return copyEase<CCEaseElastic>(pZone, m_pInner, m_fPeriod); }

// The in, out and in-out subclasses each override this with a real reverse.
CCActionInterval* CCEaseElastic::reverse() { return nullptr; }

CCEaseElasticIn* CCEaseElasticIn::create(CCActionInterval* pAction, float fPeriod) {
    return createEase<CCEaseElasticIn>(pAction, fPeriod);
}

CCObject* CCEaseElasticIn::copyWithZone(CCZone* pZone) {
    return copyEase<CCEaseElasticIn>(pZone, m_pInner, m_fPeriod);
}

void CCEaseElasticIn::update(float time) {
    // The decaying wave is not exactly 0 at its far end: at time 0 its factor is still 2^-10.
    // Passing the ends through makes the inner action start and finish exactly.
    if (time == 0 || time == 1) {
        m_pInner->update(time);
        return;
    }
    const float period = m_fPeriod == 0 ? kDefaultPeriod : m_fPeriod;
    const float v = time - 1;
    // A quarter of a period shifts the wave so that the sine is -1 at v = 0. The curve therefore
    // swells up to exactly 1 as time nears its end.
    const float s = period / 4;
    m_pInner->update(-exp2f(v * 10) * sinf((v - s) * kPi * 2 / period));
}

// Hands on the stored period, so a 0 stays 0 and CCEaseElasticOut applies the same default.
CCActionInterval* CCEaseElasticIn::reverse() {
    CCActionInterval* inner = reversedInner(m_pInner);
    return inner ? CCEaseElasticOut::create(inner, m_fPeriod) : nullptr;
}

CCEaseElasticOut* CCEaseElasticOut::create(CCActionInterval* pAction, float fPeriod) {
    return createEase<CCEaseElasticOut>(pAction, fPeriod);
}

CCObject* CCEaseElasticOut::copyWithZone(CCZone* pZone) {
    return copyEase<CCEaseElasticOut>(pZone, m_pInner, m_fPeriod);
}

void CCEaseElasticOut::update(float time) {
    if (time == 0 || time == 1) {
        m_pInner->update(time);
        return;
    }
    const float period = m_fPeriod == 0 ? kDefaultPeriod : m_fPeriod;
    const float s = period / 4;
    // At time 0 the shifted sine is -1, so the sum starts from 0; the swing around 1 then shrinks
    // by half with each tenth of the duration.
    m_pInner->update(exp2f(time * -10) * sinf((time - s) * kPi * 2 / period) + 1);
}

CCActionInterval* CCEaseElasticOut::reverse() {
    CCActionInterval* inner = reversedInner(m_pInner);
    return inner ? CCEaseElasticIn::create(inner, m_fPeriod) : nullptr;
}

CCEaseElasticInOut* CCEaseElasticInOut::create(CCActionInterval* pAction, float fPeriod) {
    return createEase<CCEaseElasticInOut>(pAction, fPeriod);
}

CCObject* CCEaseElasticInOut::copyWithZone(CCZone* pZone) {
    return copyEase<CCEaseElasticInOut>(pZone, m_pInner, m_fPeriod);
}

// v runs from -1 to 1 over the duration: the first half swells, the second fades. At v = 0 the
// sine is -1 and both formulas give 0.5, so the halves join.
void CCEaseElasticInOut::update(float time) {
    if (time == 0 || time == 1) {
        m_pInner->update(time);
        return;
    }
    const float u = time + time;
    if (m_fPeriod == 0) {
        // Kept in the field: getPeriod reports it from now on.
        m_fPeriod = 0.3f * 1.5f;
    }
    const float s = m_fPeriod / 4;
    const float v = u - 1;
    if (v < 0) {
        m_pInner->update(exp2f(v * 10) * -0.5f * sinf((v - s) * kPi * 2 / m_fPeriod));
    } else {
        m_pInner->update(exp2f(v * -10) * sinf((v - s) * kPi * 2 / m_fPeriod) * 0.5f + 1);
    }
}

CCActionInterval* CCEaseElasticInOut::reverse() {
    CCActionInterval* inner = reversedInner(m_pInner);
    return inner ? CCEaseElasticInOut::create(inner, m_fPeriod) : nullptr;
}

// Bounce

CCEaseBounce* CCEaseBounce::create(CCActionInterval* pAction) { return createEase<CCEaseBounce>(pAction); }

// Four pieces of the same parabola, each moved so that it meets its neighbour at 1. The first
// rises from 0 and reaches 1 at time 1 / 2.75, since 7.5625 is 2.75 squared.
float CCEaseBounce::bounceTime(float time) {
    // The comparisons are made in double precision, the arithmetic in single.
    if (time < 1 / 2.75) {
        return 7.5625f * time * time;
    }
    if (time < 2 / 2.75) {
        // The lowest point of this dip is 0.75, at 1.5 / 2.75. At its end w is about 0.1818, and
        // 7.5625 * 0.0331 + 0.75 = 1. The offset and the added constant belong together; changing
        // one alone makes the curve jump.
        const float w = time - 0.54545456f;
        return 7.5625f * w * w + 0.75f;
    }
    if (time < 2.5 / 2.75) {
        const float w = time - 0.8181818f;
        return 7.5625f * w * w + 0.9375f;
    }
    // The last and shallowest dip, to 0.984375. At time 1, w is about 0.04545 and the result comes
    // back to 1.
    const float w = time - 0.95454544f;
    return 7.5625f * w * w + 0.984375f;
}

CCObject* CCEaseBounce::copyWithZone(CCZone* pZone) { return copyEase<CCEaseBounce>(pZone, m_pInner); }

CCActionInterval* CCEaseBounce::reverse() {
    CCActionInterval* inner = reversedInner(m_pInner);
    return inner ? CCEaseBounce::create(inner) : nullptr;
}

CCEaseBounceIn* CCEaseBounceIn::create(CCActionInterval* pAction) { return createEase<CCEaseBounceIn>(pAction); }

CCObject* CCEaseBounceIn::copyWithZone(CCZone* pZone) { return copyEase<CCEaseBounceIn>(pZone, m_pInner); }

// The bounce curve run backwards and upside down, so the small bounces come first: time 0.25 gives
// 1 - bounceTime(0.75), about 0.027.
void CCEaseBounceIn::update(float time) { m_pInner->update(1 - bounceTime(1 - time)); }

CCActionInterval* CCEaseBounceIn::reverse() {
    CCActionInterval* inner = reversedInner(m_pInner);
    return inner ? CCEaseBounceOut::create(inner) : nullptr;
}

CCEaseBounceOut* CCEaseBounceOut::create(CCActionInterval* pAction) { return createEase<CCEaseBounceOut>(pAction); }

CCObject* CCEaseBounceOut::copyWithZone(CCZone* pZone) { return copyEase<CCEaseBounceOut>(pZone, m_pInner); }

void CCEaseBounceOut::update(float time) { m_pInner->update(bounceTime(time)); }

CCActionInterval* CCEaseBounceOut::reverse() {
    CCActionInterval* inner = reversedInner(m_pInner);
    return inner ? CCEaseBounceIn::create(inner) : nullptr;
}

CCEaseBounceInOut* CCEaseBounceInOut::create(CCActionInterval* pAction) {
    return createEase<CCEaseBounceInOut>(pAction);
}

CCObject* CCEaseBounceInOut::copyWithZone(CCZone* pZone) { return copyEase<CCEaseBounceInOut>(pZone, m_pInner); }

// Each half runs a whole bounce curve at double speed over half the way. Time 0.25 gives (1 -
// 0.765625) * 0.5, about 0.117, and time 0.75 gives about 0.883.
void CCEaseBounceInOut::update(float time) {
    if (time < 0.5f) {
        m_pInner->update((1 - bounceTime(1 - (time + time))) * 0.5f);
    } else {
        m_pInner->update(bounceTime((time + time) - 1) * 0.5f + 0.5f);
    }
}

CCActionInterval* CCEaseBounceInOut::reverse() {
    CCActionInterval* inner = reversedInner(m_pInner);
    return inner ? CCEaseBounceInOut::create(inner) : nullptr;
}

// Back (overshooting)

CCEaseBackIn* CCEaseBackIn::create(CCActionInterval* pAction) { return createEase<CCEaseBackIn>(pAction); }

CCObject* CCEaseBackIn::copyWithZone(CCZone* pZone) { return copyEase<CCEaseBackIn>(pZone, m_pInner); }

// Negative until time is about 0.63 (1.70158 / 2.70158), so the inner action is handed progress
// below 0 and must cope with it: time 0.5 gives about -0.088.
void CCEaseBackIn::update(float time) {
    m_pInner->update(time * time * (time * kOvershootPlusOne - kOvershoot));
}

CCActionInterval* CCEaseBackIn::reverse() {
    CCActionInterval* inner = reversedInner(m_pInner);
    return inner ? CCEaseBackOut::create(inner) : nullptr;
}

CCEaseBackOut* CCEaseBackOut::create(CCActionInterval* pAction) { return createEase<CCEaseBackOut>(pAction); }

CCObject* CCEaseBackOut::copyWithZone(CCZone* pZone) { return copyEase<CCEaseBackOut>(pZone, m_pInner); }

// The mirror image of CCEaseBackIn, with v running from -1 to 0. It passes 1 and comes back: time
// 0.5 gives about 1.088.
void CCEaseBackOut::update(float time) {
    const float v = time - 1;
    m_pInner->update(v * v * (v * kOvershootPlusOne + kOvershoot) + 1);
}

CCActionInterval* CCEaseBackOut::reverse() {
    CCActionInterval* inner = reversedInner(m_pInner);
    return inner ? CCEaseBackIn::create(inner) : nullptr;
}

CCEaseBackInOut* CCEaseBackInOut::create(CCActionInterval* pAction) { return createEase<CCEaseBackInOut>(pAction); }

CCObject* CCEaseBackInOut::copyWithZone(CCZone* pZone) { return copyEase<CCEaseBackInOut>(pZone, m_pInner); }

// Swings out at both ends: time 0.25 gives about -0.1 and time 0.75 about 1.1. At the middle v is
// -1 and the second formula gives -1 * 0.5 + 1 = 0.5, where the first half also arrives.
void CCEaseBackInOut::update(float time) {
    const float u = time + time;
    if (u < 1) {
        m_pInner->update(u * u * (u * kInOutOvershootPlusOne - kInOutOvershoot) * 0.5f);
    } else {
        const float v = u - 2;
        m_pInner->update(v * v * (v * kInOutOvershootPlusOne + kInOutOvershoot) * 0.5f + 1);
    }
}

CCActionInterval* CCEaseBackInOut::reverse() {
    CCActionInterval* inner = reversedInner(m_pInner);
    return inner ? CCEaseBackInOut::create(inner) : nullptr;
}
