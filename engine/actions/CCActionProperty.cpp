// CCActionProperty.cpp: the property and path actions.
#include "actions/CCActionProperty.h"

#include <climits>
#include <cmath>

#include "actions/ActionCopy.h"
#include "base/CCCreateHelpers.h"
#include "base/CCPointExtension.h"
#include "base/ccMacros.h"
#include "nodes/CCNode.h"
#include "nodes/CCNodeRGBA.h"
#include "platform/CCCommon.h"

namespace {

// A start angle reduced into (-m, m), keeping its sign.
float reduceAngle(float v, float m) { return v > 0 ? fmodf(v, m) : fmodf(v, -m); }

// The shorter way round.
float wrapDifference(float diff) {
    // A difference of exactly 180 or -180 is kept as it is. From 350 to 10 the difference is -340,
    // which becomes 20: forward through 360. One turn at most is taken off or added, so 720 from 0
    // leaves 360, a whole turn.
    if (diff > 180) {
        diff -= 360;
    }
    if (diff < -180) {
        diff += 360;
    }
    return diff;
}

// Truncates toward zero and keeps the low 8 bits, so channels wrap around
// (a float-to-byte conversion of a negative or large value would be undefined).
GLubyte channelByte(float v) {
    // Written as a negated range test so that NaN, which fails both comparisons, ends here too.
    // INT_MAX rounds up to 2147483648 as a float, and the strict comparison keeps that value out.
    if (!(v > static_cast<float>(INT_MIN) && v < static_cast<float>(INT_MAX))) {
        return 0;
    }
    // 300.7 becomes 300 and then 44; -1.5 becomes -1 and then 255. The step through unsigned int
    // gives negative values a well-defined bit pattern for the mask.
    return static_cast<GLubyte>(static_cast<unsigned int>(static_cast<int>(v)) & 0xFFu);
}

// Null for a node that does not implement the protocol and for a null node; the fade and tint
// actions test for it and then leave the node alone.
CCRGBAProtocol* rgbaOf(CCNode* node) { return dynamic_cast<CCRGBAProtocol*>(node); }

bool isFinitePoint(const CCPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The position step shared by the move, jump and Bezier actions: whatever else
// moved the node since the last update is carried along. A step whose place
// overflows (an ease around the action that runs far past its end, a move that
// large) leaves the node where it is: set there, the next step would take
// infinity from infinity and keep the node at NaN for good. What others moved
// meanwhile is carried along at the next step.
void stepPosition(CCNode* target, CCPoint* startPosition, CCPoint* previousPosition, const CCPoint& offset) {
    // The gap between where the node is and where the last step put it is what others moved, and
    // the start shifts by it. Moving by (100, 0) from (0, 0), time 0.5 sets (50, 0); if something
    // lifts the node to (50, 20), the start becomes (0, 20) and time 0.6 sets (60, 20).
    const CCPoint current = target->getPosition();
    const CCPoint start = ccpAdd(*startPosition, ccpSub(current, *previousPosition));
    const CCPoint next = ccpAdd(start, offset);
    // Nothing is stored before this test. With the old start and previous position kept together,
    // the next step still finds the whole shift.
    if (!isFinitePoint(next)) return;
    *startPosition = start;
    target->setPosition(next);
    *previousPosition = next;
}

// A jump's height or place that is not a finite number makes every step NaN,
// the last too (the height is weighed by 0 there): the node would stay at NaN.
bool jumpIsFinite(const char* who, const CCPoint& position, float height) {
    if (!std::isfinite(height) || !isFinitePoint(position)) {
        CCLogCall("%s: refused a jump to (%g, %g) of height %g: not finite numbers", who,
                  static_cast<double>(position.x), static_cast<double>(position.y), static_cast<double>(height));
        return false;
    }
    return true;
}

// The same for a point of a Bezier curve: each is weighed by 0 somewhere,
// and at the end only the end point is not.
bool curveIsFinite(const char* who, const ccBezierConfig& c) {
    if (isFinitePoint(c.controlPoint_1) && isFinitePoint(c.controlPoint_2) && isFinitePoint(c.endPosition)) return true;
    CCLogCall("%s: refused a curve through (%g, %g) and (%g, %g) to (%g, %g): not finite numbers", who,
              static_cast<double>(c.controlPoint_1.x), static_cast<double>(c.controlPoint_1.y),
              static_cast<double>(c.controlPoint_2.x), static_cast<double>(c.controlPoint_2.y),
              static_cast<double>(c.endPosition.x), static_cast<double>(c.endPosition.y));
    return false;
}

// One coordinate of a cubic Bezier curve, summed in this order.
float bezierAt(float a, float b, float c, float d, float t) {
    // The weights are (1-t)^3, 3t(1-t)^2, 3t^2(1-t) and t^3. At t = 0.5 they are 0.125, 0.375,
    // 0.375 and 0.125, so 0, 0, 100, 100 give 50. At t = 1 the first three are 0 and the result is
    // d. A t outside 0 to 1 runs on along the same curve: powf takes a negative base here because
    // the exponent is a whole number.
    return ((powf(1 - t, 3) * a + ((3 * t) * ((1 - t) * (1 - t))) * b) + ((3 * (t * t)) * (1 - t)) * c) +
           powf(t, 3) * d;
}

template <class T>
T* autoreleased(T* action) {
    action->autorelease();
    return action;
}

}  // namespace

// CCRotateTo

CCRotateTo::CCRotateTo()
    : m_fDstAngleX(0), m_fStartAngleX(0), m_fDiffAngleX(0), m_fDstAngleY(0), m_fStartAngleY(0), m_fDiffAngleY(0) {}

CCRotateTo* CCRotateTo::create(float fDuration, float fDeltaAngle) {
    CCRotateTo* action = new CCRotateTo();
    action->initWithDuration(fDuration, fDeltaAngle);
    return autoreleased(action);
}

CCRotateTo* CCRotateTo::create(float fDuration, float fDeltaAngleX, float fDeltaAngleY) {
    CCRotateTo* action = new CCRotateTo();
    action->initWithDuration(fDuration, fDeltaAngleX, fDeltaAngleY);
    return autoreleased(action);
}

bool CCRotateTo::initWithDuration(float fDuration, float fDeltaAngle) {
    return initWithDuration(fDuration, fDeltaAngle, fDeltaAngle);
}

// Only the destination is set here. Start and difference depend on the node and are worked out in
// startWithTarget, so one initialised action can be started again from another angle.
bool CCRotateTo::initWithDuration(float fDuration, float fDeltaAngleX, float fDeltaAngleY) {
    CCActionInterval::initWithDuration(fDuration);
    m_fDstAngleX = fDeltaAngleX;
    m_fDstAngleY = fDeltaAngleY;
    return true;
}

// The base class fills in its part through z.zone() first, then initWithDuration sets this class's
// own on the copy. Start and difference are not handed over: the copy takes them from its own
// target. The other copyWithZone methods here keep the same order, base class first.
CCObject* CCRotateTo::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCRotateTo> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    z.copy()->initWithDuration(m_fDuration, m_fDstAngleX, m_fDstAngleY);
    return z.copy();
}

void CCRotateTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    if (!pTarget) {
        return;
    }
    // A node at 730 counts as 10, so going to 30 takes 20 and not a spin back through two turns.
    // The first update writes angles based on the reduced start, whole turns away from the old
    // one, so the node does not visibly jump.
    m_fStartAngleX = reduceAngle(pTarget->getRotationX(), 360.0f);
    m_fDiffAngleX = wrapDifference(m_fDstAngleX - m_fStartAngleX);
    m_fStartAngleY = reduceAngle(pTarget->getRotationY(), 360.0f);
    m_fDiffAngleY = wrapDifference(m_fDstAngleY - m_fStartAngleY);
}

void CCRotateTo::update(float time) {
    if (m_pTarget) {
        // Computed from the start and not from the present angle: rounding does not add up, but a
        // rotation set by others in between is overwritten, unlike a position in stepPosition.
        m_pTarget->setRotationX(m_fStartAngleX + m_fDiffAngleX * time);
        m_pTarget->setRotationY(m_fStartAngleY + m_fDiffAngleY * time);
    }
}

// CCRotateBy

CCRotateBy::CCRotateBy() : m_fAngleX(0), m_fStartAngleX(0), m_fAngleY(0), m_fStartAngleY(0) {}

CCRotateBy* CCRotateBy::create(float fDuration, float fDeltaAngle) {
    CCRotateBy* action = new CCRotateBy();
    action->initWithDuration(fDuration, fDeltaAngle);
    return autoreleased(action);
}

CCRotateBy* CCRotateBy::create(float fDuration, float fDeltaAngleX, float fDeltaAngleY) {
    CCRotateBy* action = new CCRotateBy();
    action->initWithDuration(fDuration, fDeltaAngleX, fDeltaAngleY);
    return autoreleased(action);
}

bool CCRotateBy::initWithDuration(float fDuration, float fDeltaAngle) {
    return initWithDuration(fDuration, fDeltaAngle, fDeltaAngle);
}

bool CCRotateBy::initWithDuration(float fDuration, float fDeltaAngleX, float fDeltaAngleY) {
    CCActionInterval::initWithDuration(fDuration);
    m_fAngleX = fDeltaAngleX;
    m_fAngleY = fDeltaAngleY;
    return true;
}

CCObject* CCRotateBy::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCRotateBy> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    z.copy()->initWithDuration(m_fDuration, m_fAngleX, m_fAngleY);
    return z.copy();
}

void CCRotateBy::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    if (!pTarget) {
        return;
    }
    // Not reduced and not wrapped, unlike CCRotateTo: a delta of 720 is two full turns, and the
    // node ends at its start angle plus 720.
    m_fStartAngleX = pTarget->getRotationX();
    m_fStartAngleY = pTarget->getRotationY();
}

void CCRotateBy::update(float time) {
    if (m_pTarget) {
        m_pTarget->setRotationX(m_fStartAngleX + m_fAngleX * time);
        m_pTarget->setRotationY(m_fStartAngleY + m_fAngleY * time);
    }
}

// Needs no target: only the configured delta is negated, so it can be called before the action has
// run.
CCActionInterval* CCRotateBy::reverse() { return CCRotateBy::create(m_fDuration, -m_fAngleX, -m_fAngleY); }

// CCMoveBy, CCMoveTo

CCMoveBy* CCMoveBy::create(float duration, const CCPoint& deltaPosition) {
    CCMoveBy* action = new CCMoveBy();
    action->initWithDuration(duration, deltaPosition);
    return autoreleased(action);
}

bool CCMoveBy::initWithDuration(float duration, const CCPoint& deltaPosition) {
    CCActionInterval::initWithDuration(duration);
    m_positionDelta = deltaPosition;
    return true;
}

CCObject* CCMoveBy::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCMoveBy> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    z.copy()->initWithDuration(m_fDuration, m_positionDelta);
    return z.copy();
}

void CCMoveBy::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    if (!pTarget) {
        return;
    }
    // Both points start out equal, so the first stepPosition sees no move by others. A value left
    // over from an earlier run would be taken for one.
    m_previousPosition = m_startPosition = pTarget->getPosition();
}

void CCMoveBy::update(float time) {
    if (m_pTarget) {
        // The offset is for the whole way since the start, not since the last update, so a late or
        // skipped frame loses nothing.
        stepPosition(m_pTarget, &m_startPosition, &m_previousPosition, ccpMult(m_positionDelta, time));
    }
}

CCActionInterval* CCMoveBy::reverse() {
    return CCMoveBy::create(m_fDuration, CCPoint(-m_positionDelta.x, -m_positionDelta.y));
}

CCMoveTo* CCMoveTo::create(float duration, const CCPoint& position) {
    CCMoveTo* action = new CCMoveTo();
    action->initWithDuration(duration, position);
    return autoreleased(action);
}

bool CCMoveTo::initWithDuration(float duration, const CCPoint& position) {
    CCActionInterval::initWithDuration(duration);
    m_endPosition = position;
    return true;
}

CCObject* CCMoveTo::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCMoveTo> z(pZone);
    CCMoveBy::copyWithZone(z.zone());
    // The base copy hands over m_positionDelta, which belongs to the last start; m_endPosition,
    // set here, is what the copy derives a fresh delta from when it starts.
    z.copy()->initWithDuration(m_fDuration, m_endPosition);
    return z.copy();
}

void CCMoveTo::startWithTarget(CCNode* pTarget) {
    CCMoveBy::startWithTarget(pTarget);
    if (!pTarget) {
        return;
    }
    // Turns the end into an offset, so that CCMoveBy::update can run it unchanged. From (30, 10)
    // to (100, 50) the delta is (70, 40). If others shift the node on the way, it ends shifted by
    // as much and not on m_endPosition.
    m_positionDelta = ccpSub(m_endPosition, pTarget->getPosition());
}

// CCSkewTo, CCSkewBy

CCSkewTo::CCSkewTo()
    : m_fSkewX(0),
      m_fSkewY(0),
      m_fStartSkewX(0),
      m_fStartSkewY(0),
      m_fEndSkewX(0),
      m_fEndSkewY(0),
      m_fDeltaX(0),
      m_fDeltaY(0) {}

CCSkewTo* CCSkewTo::create(float t, float sx, float sy) {
    CCSkewTo* action = new CCSkewTo();
    action->initWithDuration(t, sx, sy);
    return autoreleased(action);
}

bool CCSkewTo::initWithDuration(float t, float sx, float sy) {
    CCActionInterval::initWithDuration(t);
    m_fEndSkewX = sx;
    m_fEndSkewY = sy;
    return true;
}

CCObject* CCSkewTo::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCSkewTo> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    z.copy()->initWithDuration(m_fDuration, m_fEndSkewX, m_fEndSkewY);
    return z.copy();
}

void CCSkewTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    if (!pTarget) {
        return;
    }
    // X reduces by 180, Y by 360: the historic behaviour that saved layouts rely on.
    m_fStartSkewX = reduceAngle(pTarget->getSkewX(), 180.0f);
    // The difference is wrapped by 360 on both axes, also on X: a skew of 190 starts as 10, and
    // going to 30 adds 20.
    m_fDeltaX = wrapDifference(m_fEndSkewX - m_fStartSkewX);
    m_fStartSkewY = reduceAngle(pTarget->getSkewY(), 360.0f);
    m_fDeltaY = wrapDifference(m_fEndSkewY - m_fStartSkewY);
}

void CCSkewTo::update(float time) {
    if (m_pTarget) {
        m_pTarget->setSkewX(m_fStartSkewX + m_fDeltaX * time);
        m_pTarget->setSkewY(m_fStartSkewY + m_fDeltaY * time);
    }
}

CCSkewBy* CCSkewBy::create(float t, float deltaSkewX, float deltaSkewY) {
    CCSkewBy* action = new CCSkewBy();
    action->initWithDuration(t, deltaSkewX, deltaSkewY);
    return autoreleased(action);
}

bool CCSkewBy::initWithDuration(float t, float sx, float sy) {
    // CCSkewTo's init puts the amounts in the end fields as well; startWithTarget replaces those
    // by the real ends. m_fSkewX and m_fSkewY keep the amounts themselves.
    CCSkewTo::initWithDuration(t, sx, sy);
    m_fSkewX = sx;
    m_fSkewY = sy;
    return true;
}

CCObject* CCSkewBy::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCSkewBy> z(pZone);
    CCSkewTo::copyWithZone(z.zone());
    // The base copy passes on the end skews, which after a start are absolute and no longer the
    // amounts. This second init sets the amounts in both places.
    z.copy()->initWithDuration(m_fDuration, m_fSkewX, m_fSkewY);
    return z.copy();
}

void CCSkewBy::startWithTarget(CCNode* pTarget) {
    CCSkewTo::startWithTarget(pTarget);
    if (!pTarget) {
        return;
    }
    // CCSkewTo has reduced the start and worked out a wrapped difference towards the end fields;
    // that difference is replaced here, which is why the base call comes first. The amount is not
    // wrapped: 270 runs as 270, not as -90.
    m_fDeltaX = m_fSkewX;
    m_fDeltaY = m_fSkewY;
    m_fEndSkewX = m_fStartSkewX + m_fDeltaX;
    m_fEndSkewY = m_fStartSkewY + m_fDeltaY;
}

CCActionInterval* CCSkewBy::reverse() { return CCSkewBy::create(m_fDuration, -m_fSkewX, -m_fSkewY); }

// CCJumpBy, CCJumpTo

CCJumpBy* CCJumpBy::create(float duration, const CCPoint& position, float height, unsigned int jumps) {
    CCJumpBy* action = new CCJumpBy();
    return autoreleasedOrDeleted(action, action->initWithDuration(duration, position, height, jumps));
}

bool CCJumpBy::initWithDuration(float duration, const CCPoint& position, float height, unsigned int jumps) {
    // Refused before any field changes, so an action that was already set up keeps its old jump.
    if (!jumpIsFinite("CCJumpBy", position, height)) return false;
    CCActionInterval::initWithDuration(duration);
    m_delta = position;
    m_height = height;
    m_nJumps = jumps;
    return true;
}

CCObject* CCJumpBy::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCJumpBy> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    z.copy()->initWithDuration(m_fDuration, m_delta, m_height, m_nJumps);
    return z.copy();
}

void CCJumpBy::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    if (!pTarget) {
        return;
    }
    m_previousPos = m_startPosition = pTarget->getPosition();
}

void CCJumpBy::update(float time) {
    if (!m_pTarget) {
        return;
    }
    // The place within the current hop, from 0 up to 1. With 2 jumps, time 0.25 gives 0.5, the top
    // of the first hop, and time 0.5 gives 0 again, the landing between the two. With 0 jumps it
    // stays 0 and the node slides in a straight line.
    const float frac = fmodf(time * static_cast<float>(m_nJumps), 1.0f);
    // Four times a height past a quarter of the largest float is infinite, and
    // weighed by 0 where the node lands it gave NaN: such an arc is weighed the
    // other way round, landing where every jump lands.
    const float arc =
        std::isfinite(m_height * 4) ? m_height * 4 * frac * (1 - frac) : m_height * (4 * frac * (1 - frac));
    // 4 * frac * (1 - frac) is 1 at 0.5 and 0 at both ends, so m_height is the height of the top
    // above the straight line to m_delta, which is added here. At time 1 frac is 0 and the offset
    // is m_delta itself.
    const float y = arc + m_delta.y * time;
    const float x = m_delta.x * time;
    stepPosition(m_pTarget, &m_startPosition, &m_previousPos, CCPoint(x, y));
}

CCActionInterval* CCJumpBy::reverse() {
    // The height keeps its sign: the way back is hopped upwards as well.
    return CCJumpBy::create(m_fDuration, CCPoint(-m_delta.x, -m_delta.y), m_height, m_nJumps);
}

CCJumpTo* CCJumpTo::create(float duration, const CCPoint& position, float height, unsigned int jumps) {
    CCJumpTo* action = new CCJumpTo();
    return autoreleasedOrDeleted(action, action->initWithDuration(duration, position, height, jumps));
}

bool CCJumpTo::initWithDuration(float duration, const CCPoint& position, float height, unsigned int jumps) {
    // Checked here too, ahead of the base class: the log then names this class, and m_destination
    // is not written after a refusal. The base class's own check, on the same values, has nothing
    // left to refuse, so its result is not needed.
    if (!jumpIsFinite("CCJumpTo", position, height)) return false;
    CCJumpBy::initWithDuration(duration, position, height, jumps);
    m_destination = position;
    return true;
}

CCObject* CCJumpTo::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCJumpTo> z(pZone);
    CCJumpBy::copyWithZone(z.zone());
    z.copy()->initWithDuration(m_fDuration, m_destination, m_height, m_nJumps);
    return z.copy();
}

void CCJumpTo::startWithTarget(CCNode* pTarget) {
    CCJumpBy::startWithTarget(pTarget);
    if (!pTarget) {
        return;
    }
    // m_startPosition has just been set by the base call. Started a second time on the
    // destination, the delta is (0, 0) and the node only hops on the spot.
    m_delta = ccpSub(m_destination, m_startPosition);
}

// CCBezierBy, CCBezierTo

CCBezierBy* CCBezierBy::create(float t, const ccBezierConfig& c) {
    CCBezierBy* action = new CCBezierBy();
    return autoreleasedOrDeleted(action, action->initWithDuration(t, c));
}

bool CCBezierBy::initWithDuration(float t, const ccBezierConfig& c) {
    if (!curveIsFinite("CCBezierBy", c)) return false;
    CCActionInterval::initWithDuration(t);
    m_sConfig = c;
    return true;
}

CCObject* CCBezierBy::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCBezierBy> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    z.copy()->initWithDuration(m_fDuration, m_sConfig);
    return z.copy();
}

void CCBezierBy::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    if (!pTarget) {
        return;
    }
    m_previousPosition = m_startPosition = pTarget->getPosition();
}

void CCBezierBy::update(float time) {
    if (!m_pTarget) {
        return;
    }
    // The first point is 0 because the curve is kept relative to the start; the control points and
    // the end are offsets as well, and stepPosition adds the start.
    const float x = bezierAt(0, m_sConfig.controlPoint_1.x, m_sConfig.controlPoint_2.x, m_sConfig.endPosition.x, time);
    const float y = bezierAt(0, m_sConfig.controlPoint_1.y, m_sConfig.controlPoint_2.y, m_sConfig.endPosition.y, time);
    stepPosition(m_pTarget, &m_startPosition, &m_previousPosition, CCPoint(x, y));
}

CCActionInterval* CCBezierBy::reverse() {
    ccBezierConfig r;
    // The same curve seen from its end: the control points change places and everything is
    // measured from the old end. Control points (0, 50) and (100, 50) with end (100, 0) become (0,
    // 50) and (-100, 50) with end (-100, 0).
    r.endPosition = ccpNeg(m_sConfig.endPosition);
    r.controlPoint_1 = ccpAdd(m_sConfig.controlPoint_2, ccpNeg(m_sConfig.endPosition));
    r.controlPoint_2 = ccpAdd(m_sConfig.controlPoint_1, ccpNeg(m_sConfig.endPosition));
    return CCBezierBy::create(m_fDuration, r);
}

CCBezierTo* CCBezierTo::create(float t, const ccBezierConfig& c) {
    CCBezierTo* action = new CCBezierTo();
    return autoreleasedOrDeleted(action, action->initWithDuration(t, c));
}

bool CCBezierTo::initWithDuration(float t, const ccBezierConfig& c) {
    if (!curveIsFinite("CCBezierTo", c)) return false;
    CCActionInterval::initWithDuration(t);
    // The given points are places and stay in m_sToConfig. m_sConfig, which CCBezierBy::update
    // reads, is filled by startWithTarget, so the action must be started before it is stepped.
    m_sToConfig = c;
    return true;
}

CCObject* CCBezierTo::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCBezierTo> z(pZone);
    CCBezierBy::copyWithZone(z.zone());
    z.copy()->initWithDuration(m_fDuration, m_sToConfig);
    return z.copy();
}

void CCBezierTo::startWithTarget(CCNode* pTarget) {
    CCBezierBy::startWithTarget(pTarget);
    if (!pTarget) {
        return;
    }
    // With the node at (10, 20), a place (110, 20) becomes the offset (100, 0). m_sToConfig is
    // left as it was, so each start measures from the new position; subtracted in place, a second
    // start would take the position off twice.
    m_sConfig.controlPoint_1 = ccpSub(m_sToConfig.controlPoint_1, m_startPosition);
    m_sConfig.controlPoint_2 = ccpSub(m_sToConfig.controlPoint_2, m_startPosition);
    m_sConfig.endPosition = ccpSub(m_sToConfig.endPosition, m_startPosition);
}

// CCScaleTo, CCScaleBy

CCScaleTo::CCScaleTo()
    : m_fStartScaleX(0), m_fStartScaleY(0), m_fEndScaleX(0), m_fEndScaleY(0), m_fDeltaX(0), m_fDeltaY(0) {}

CCScaleTo* CCScaleTo::create(float duration, float s) {
    CCScaleTo* action = new CCScaleTo();
    action->initWithDuration(duration, s);
    return autoreleased(action);
}

CCScaleTo* CCScaleTo::create(float duration, float sx, float sy) {
    CCScaleTo* action = new CCScaleTo();
    action->initWithDuration(duration, sx, sy);
    return autoreleased(action);
}

bool CCScaleTo::initWithDuration(float duration, float s) { return initWithDuration(duration, s, s); }

bool CCScaleTo::initWithDuration(float duration, float sx, float sy) {
    CCActionInterval::initWithDuration(duration);
    // For CCScaleTo these are the scales to reach; CCScaleBy keeps its factors in the same two
    // fields.
    m_fEndScaleX = sx;
    m_fEndScaleY = sy;
    return true;
}

CCObject* CCScaleTo::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCScaleTo> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    z.copy()->initWithDuration(m_fDuration, m_fEndScaleX, m_fEndScaleY);
    return z.copy();
}

void CCScaleTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    if (!pTarget) {
        return;
    }
    m_fStartScaleX = pTarget->getScaleX();
    m_fStartScaleY = pTarget->getScaleY();
    m_fDeltaX = m_fEndScaleX - m_fStartScaleX;
    m_fDeltaY = m_fEndScaleY - m_fStartScaleY;
}

void CCScaleTo::update(float time) {
    if (m_pTarget) {
        m_pTarget->setScaleX(m_fStartScaleX + m_fDeltaX * time);
        m_pTarget->setScaleY(m_fStartScaleY + m_fDeltaY * time);
    }
}

CCScaleBy* CCScaleBy::create(float duration, float s) {
    CCScaleBy* action = new CCScaleBy();
    action->initWithDuration(duration, s);
    return autoreleased(action);
}

CCScaleBy* CCScaleBy::create(float duration, float sx, float sy) {
    CCScaleBy* action = new CCScaleBy();
    action->initWithDuration(duration, sx, sy);
    return autoreleased(action);
}

CCObject* CCScaleBy::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCScaleBy> z(pZone);
    // Nothing to add: the base copy passes on both factors, and a start does not overwrite them,
    // unlike the ends of CCSkewBy.
    CCScaleTo::copyWithZone(z.zone());
    return z.copy();
}

void CCScaleBy::startWithTarget(CCNode* pTarget) {
    CCScaleTo::startWithTarget(pTarget);
    if (!pTarget) {
        return;
    }
    // Replaces the difference the base class took between factor and scale. At scale 2 a factor of
    // 1.5 gives 2 * 1.5 - 2 = 1, so the node ends at 3.
    m_fDeltaX = m_fStartScaleX * m_fEndScaleX - m_fStartScaleX;
    m_fDeltaY = m_fStartScaleY * m_fEndScaleY - m_fStartScaleY;
}

CCActionInterval* CCScaleBy::reverse() { return CCScaleBy::create(m_fDuration, 1 / m_fEndScaleX, 1 / m_fEndScaleY); }

// CCBlink

CCBlink* CCBlink::create(float duration, unsigned int uBlinks) {
    CCBlink* action = new CCBlink();
    action->initWithDuration(duration, uBlinks);
    return autoreleased(action);
}

bool CCBlink::initWithDuration(float duration, unsigned int uBlinks) {
    CCActionInterval::initWithDuration(duration);
    m_nTimes = uBlinks;
    return true;
}

CCObject* CCBlink::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCBlink> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    z.copy()->initWithDuration(m_fDuration, m_nTimes);
    return z.copy();
}

void CCBlink::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    if (!pTarget) {
        return;
    }
    m_bOriginalState = pTarget->isVisible();
}

void CCBlink::stop() {
    // update leaves the node shown or hidden as its last slice had it, so the visibility found at
    // the start is put back here. This comes before the base call, while m_pTarget is still the
    // node the state was read from.
    if (m_pTarget) {
        m_pTarget->setVisible(m_bOriginalState);
    }
    CCActionInterval::stop();
}

void CCBlink::update(float time) {
    // Once done, the node is left alone: with 2 blinks, time 1 leaves a remainder of 0, which
    // would hide it.
    if (m_pTarget && !isDone()) {
        const float slice = 1.0f / static_cast<float>(m_nTimes);
        // Each blink is hidden in its first half and shown in its second. With 2 blinks a slice is
        // 0.5: time 0.2 is hidden, 0.3 is shown, 0.6 leaves 0.1 and is hidden again.
        const float m = fmodf(time, slice);
        m_pTarget->setVisible(m > slice / 2);
    }
}

CCActionInterval* CCBlink::reverse() { return CCBlink::create(m_fDuration, m_nTimes); }

// CCFadeIn, CCFadeOut, CCFadeTo

CCFadeIn* CCFadeIn::create(float d) {
    CCFadeIn* action = new CCFadeIn();
    action->initWithDuration(d);
    return autoreleased(action);
}

CCObject* CCFadeIn::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCFadeIn> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    return z.copy();
}

void CCFadeIn::update(float time) {
    if (CCRGBAProtocol* rgba = rgbaOf(m_pTarget)) {
        // Runs from 0 whatever the opacity was before; time 0.5 gives 127.5, stored as 127.
        rgba->setOpacity(channelByte(255 * time));
    }
}

CCActionInterval* CCFadeIn::reverse() { return CCFadeOut::create(m_fDuration); }

CCFadeOut* CCFadeOut::create(float d) {
    CCFadeOut* action = new CCFadeOut();
    action->initWithDuration(d);
    return autoreleased(action);
}

CCObject* CCFadeOut::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCFadeOut> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    return z.copy();
}

void CCFadeOut::update(float time) {
    if (CCRGBAProtocol* rgba = rgbaOf(m_pTarget)) {
        // Starts from 255 even on a half-transparent node; CCFadeTo is the one that starts from
        // the present opacity.
        rgba->setOpacity(channelByte(255 * (1 - time)));
    }
}

CCActionInterval* CCFadeOut::reverse() { return CCFadeIn::create(m_fDuration); }

CCFadeTo* CCFadeTo::create(float duration, GLubyte opacity) {
    CCFadeTo* action = new CCFadeTo();
    action->initWithDuration(duration, opacity);
    return autoreleased(action);
}

bool CCFadeTo::initWithDuration(float duration, GLubyte opacity) {
    CCActionInterval::initWithDuration(duration);
    m_toOpacity = opacity;
    return true;
}

CCObject* CCFadeTo::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCFadeTo> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    z.copy()->initWithDuration(m_fDuration, m_toOpacity);
    return z.copy();
}

void CCFadeTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    if (CCRGBAProtocol* rgba = rgbaOf(pTarget)) {
        m_fromOpacity = rgba->getOpacity();
    }
}

void CCFadeTo::update(float time) {
    if (CCRGBAProtocol* rgba = rgbaOf(m_pTarget)) {
        const float from = m_fromOpacity;
        const float to = m_toOpacity;
        // Fading down makes the difference negative: from 200 to 100, time 0.5 gives 200 - 50 =
        // 150.
        rgba->setOpacity(channelByte(from + (to - from) * time));
    }
}

// CCTintTo, CCTintBy

CCTintTo::CCTintTo() : m_to(ccc3(0, 0, 0)), m_from(ccc3(0, 0, 0)) {}

CCTintTo* CCTintTo::create(float duration, GLubyte red, GLubyte green, GLubyte blue) {
    CCTintTo* action = new CCTintTo();
    action->initWithDuration(duration, red, green, blue);
    return autoreleased(action);
}

bool CCTintTo::initWithDuration(float duration, GLubyte red, GLubyte green, GLubyte blue) {
    CCActionInterval::initWithDuration(duration);
    m_to = ccc3(red, green, blue);
    return true;
}

CCObject* CCTintTo::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCTintTo> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    z.copy()->initWithDuration(m_fDuration, m_to.r, m_to.g, m_to.b);
    return z.copy();
}

void CCTintTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    if (CCRGBAProtocol* rgba = rgbaOf(pTarget)) {
        // Not touched again during the run, so each step is worked out from the same pair and the
        // truncation in channelByte does not add up.
        m_from = rgba->getColor();
    }
}

void CCTintTo::update(float time) {
    if (CCRGBAProtocol* rgba = rgbaOf(m_pTarget)) {
        const auto channel = [time](GLubyte from, GLubyte to) {
            return channelByte(static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * time);
        };
        rgba->setColor(ccc3(channel(m_from.r, m_to.r), channel(m_from.g, m_to.g), channel(m_from.b, m_to.b)));
    }
}

CCTintBy::CCTintBy() : m_deltaR(0), m_deltaG(0), m_deltaB(0), m_fromR(0), m_fromG(0), m_fromB(0) {}

CCTintBy* CCTintBy::create(float duration, GLshort deltaRed, GLshort deltaGreen, GLshort deltaBlue) {
    CCTintBy* action = new CCTintBy();
    action->initWithDuration(duration, deltaRed, deltaGreen, deltaBlue);
    return autoreleased(action);
}

bool CCTintBy::initWithDuration(float duration, GLshort deltaRed, GLshort deltaGreen, GLshort deltaBlue) {
    CCActionInterval::initWithDuration(duration);
    m_deltaR = deltaRed;
    m_deltaG = deltaGreen;
    m_deltaB = deltaBlue;
    return true;
}

CCObject* CCTintBy::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCTintBy> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    z.copy()->initWithDuration(m_fDuration, m_deltaR, m_deltaG, m_deltaB);
    return z.copy();
}

void CCTintBy::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    if (CCRGBAProtocol* rgba = rgbaOf(pTarget)) {
        const ccColor3B color = rgba->getColor();
        m_fromR = color.r;
        m_fromG = color.g;
        m_fromB = color.b;
    }
}

void CCTintBy::update(float time) {
    if (CCRGBAProtocol* rgba = rgbaOf(m_pTarget)) {
        const auto channel = [time](GLshort from, GLshort delta) {
            // Past its range a channel wraps: 200 with a delta of 100 ends at 300, stored as 44.
            return channelByte(static_cast<float>(from) + static_cast<float>(delta) * time);
        };
        rgba->setColor(ccc3(channel(m_fromR, m_deltaR), channel(m_fromG, m_deltaG), channel(m_fromB, m_deltaB)));
    }
}

CCActionInterval* CCTintBy::reverse() {
    // Negating -32768 would not fit a GLshort; its negation is computed in int.
    const auto neg = [](GLshort v) { return static_cast<GLshort>(-static_cast<int>(v)); };
    // Wrapping is also what lets the reverse get back: after 200 + 100 has become 44, 44 - 100 is
    // -56, which is stored as 200.
    return CCTintBy::create(m_fDuration, neg(m_deltaR), neg(m_deltaG), neg(m_deltaB));
}
