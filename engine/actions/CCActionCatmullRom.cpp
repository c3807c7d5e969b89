// CCActionCatmullRom.cpp: the point array, the spline formula and the spline
// actions.
#include "actions/CCActionCatmullRom.h"

#include <algorithm>
#include <cmath>

#include "actions/ActionCopy.h"
#include "base/CCCreateHelpers.h"
#include "base/CCPointExtension.h"
#include "base/ccMacros.h"
#include "nodes/CCNode.h"
#include "platform/CCCommon.h"

// CCPointArray

CCPointArray::CCPointArray() : m_pControlPoints(new std::vector<CCPoint*>()) {}

// The array owns both the list and the points in it, including a list handed in through
// setControlPoints.
CCPointArray::~CCPointArray() {
    freePoints();
    delete m_pControlPoints;
}

// Deletes the points but keeps the list object, which initWithCapacity goes on using.
void CCPointArray::freePoints() {
    for (CCPoint* p : *m_pControlPoints) delete p;
    m_pControlPoints->clear();
}

// The capacity reserves nothing: the array starts empty and grows as points are added.
CCPointArray* CCPointArray::create(unsigned int capacity) {
    CCPointArray* array = new CCPointArray();
    return autoreleasedOrDeleted(array, array->initWithCapacity(capacity));
}

bool CCPointArray::initWithCapacity(unsigned int capacity) {
    (void)capacity;
    // The list is emptied in place rather than replaced: whoever holds it (a
    // script's list value, a caller of getControlPoints) sees the new, empty
    // list instead of a freed one.
    freePoints();
    return true;
}

// Stores a heap copy of its own, so the caller's point may go away afterwards.
void CCPointArray::addControlPoint(CCPoint controlPoint) { m_pControlPoints->push_back(new CCPoint(controlPoint)); }

void CCPointArray::insertControlPoint(CCPoint& controlPoint, unsigned int index) {
    // An index equal to the size is allowed and appends; a larger one is ignored.
    if (index > m_pControlPoints->size()) return;
    m_pControlPoints->insert(m_pControlPoints->begin() + index, new CCPoint(controlPoint));
}

void CCPointArray::replaceControlPoint(CCPoint& controlPoint, unsigned int index) {
    // The new value is written into the existing point, so pointers to that point stay valid.
    if (index >= m_pControlPoints->size()) return;
    *(*m_pControlPoints)[index] = controlPoint;
}

CCPoint CCPointArray::getControlPointAtIndex(unsigned int index) {
    if (m_pControlPoints->empty()) return CCPointZero;
    // Reads past the end give the last point: with 4 points, index 7 reads point 3. The spline
    // update relies on this when it asks for the points after the last segment.
    index = std::min(index, static_cast<unsigned int>(m_pControlPoints->size()) - 1u);
    return *(*m_pControlPoints)[index];
}

void CCPointArray::removeControlPointAtIndex(unsigned int index) {
    if (index >= m_pControlPoints->size()) return;
    // Erasing drops the pointer but not what it points to, so the point is deleted first.
    delete (*m_pControlPoints)[index];
    m_pControlPoints->erase(m_pControlPoints->begin() + index);
}

unsigned int CCPointArray::count() { return static_cast<unsigned int>(m_pControlPoints->size()); }

// The result is autoreleased and holds copies of the points, so changing one array leaves the
// other alone.
CCPointArray* CCPointArray::reverse() {
    CCPointArray* reversed = CCPointArray::create(count());
    for (auto it = m_pControlPoints->rbegin(); it != m_pControlPoints->rend(); ++it) {
        reversed->addControlPoint(**it);
    }
    return reversed;
}

// Swaps the coordinates rather than the pointers: a pointer held to the first point then reads the
// last one's place. With 5 points, 2 swaps are made and the middle one stays.
void CCPointArray::reverseInline() {
    const size_t n = m_pControlPoints->size();
    for (size_t i = 0; i < n / 2; ++i) {
        std::swap(*(*m_pControlPoints)[i], *(*m_pControlPoints)[n - 1 - i]);
    }
}

// Hands out the live list, not a copy. It remains the array's property and is deleted when
// setControlPoints puts another in its place.
const std::vector<CCPoint*>* CCPointArray::getControlPoints() { return m_pControlPoints; }

// Takes over the list and its points, which must both come from new since they are deleted here
// later. Handing in the current list does nothing, as it would otherwise be freed and then kept.
// Null becomes an empty list because the other methods use the pointer without a test.
void CCPointArray::setControlPoints(std::vector<CCPoint*>* controlPoints) {
    if (controlPoints == m_pControlPoints) return;
    freePoints();
    delete m_pControlPoints;
    m_pControlPoints = controlPoints != nullptr ? controlPoints : new std::vector<CCPoint*>();
}

// The caller owns the copy, which has its own points.
CCObject* CCPointArray::copyWithZone(CCZone* zone) {
    (void)zone;
    CCPointArray* copy = new CCPointArray();
    for (CCPoint* p : *m_pControlPoints) copy->addControlPoint(*p);
    return copy;
}

// The spline

CCPoint ccCardinalSplineAt(CCPoint& p0, CCPoint& p1, CCPoint& p2, CCPoint& p3, float tension, float t) {
    // The curve runs from p1 at t = 0 to p2 at t = 1, while p0 and p3 shape the bend. Tension 1
    // makes s zero, which removes p0 and p3 and leaves a straight line from p1 to p2.
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float s = (1 - tension) * 0.5f;

    // The four weights add up to 1 for any t, so moving all the points moves the curve by the same
    // amount. With tension 0 and t = 0.5 they are -0.0625, 0.5625, 0.5625 and -0.0625.
    const float b1 = s * ((2 * t2 - t3) - t);
    const float b2 = s * (t2 - t3) + ((2 * t3 - 3 * t2) + 1);
    const float b3 = (3 * t2 - 2 * t3) + s * ((t3 - 2 * t2) + t);
    const float b4 = s * (t3 - t2);

    const float x = ((p0.x * b1 + p1.x * b2) + p2.x * b3) + p3.x * b4;
    const float y = ((p0.y * b1 + p1.y * b2) + p2.y * b3) + p3.y * b4;
    return CCPoint(x, y);
}

// CCCardinalSplineTo

CCCardinalSplineTo::CCCardinalSplineTo() : m_pPoints(nullptr), m_fDeltaT(0), m_fTension(0) {}

CCCardinalSplineTo::~CCCardinalSplineTo() { CC_SAFE_RELEASE(m_pPoints); }

CCCardinalSplineTo* CCCardinalSplineTo::create(float duration, CCPointArray* points, float tension) {
    CCCardinalSplineTo* action = new CCCardinalSplineTo();
    return autoreleasedOrDeleted(action, action->initWithDuration(duration, points, tension));
}

bool CCCardinalSplineTo::initWithDuration(float duration, CCPointArray* points, float tension) {
    // The tension weighs every point of the curve: infinite or NaN, it puts
    // the target at NaN.
    if (!std::isfinite(tension)) {
        CCLogCall("CCCardinalSplineTo: refused tension %g", static_cast<double>(tension));
        return false;
    }
    // The points and the tension are stored after the base has accepted the duration, so a refusal
    // keeps the old ones.
    if (!CCActionInterval::initWithDuration(duration)) return false;
    setPoints(points);
    m_fTension = tension;
    return true;
}

void CCCardinalSplineTo::setPoints(CCPointArray* points) {
    // The new array is retained before the old one is released, so setting the same array again
    // cannot free it.
    if (points) points->retain();
    if (m_pPoints) m_pPoints->release();
    m_pPoints = points;
}

CCObject* CCCardinalSplineTo::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCCardinalSplineTo> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    // The copy retains the same point array instead of duplicating it, so a later change to the
    // points shows in both actions.
    z.copy()->initWithDuration(m_fDuration, m_pPoints, m_fTension);
    return z.copy();
}

void CCCardinalSplineTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    // n points bound n - 1 segments, and each gets the same share of time whatever its length: 5
    // points give 0.25.
    const unsigned int n = m_pPoints ? m_pPoints->count() : 0;
    // One point (or none) has no segment: the update handles it without a step.
    m_fDeltaT = n >= 2 ? 1.0f / static_cast<float>(n - 1) : 1.0f;
    m_previousPosition = pTarget ? pTarget->getPosition() : CCPointZero;
    m_accumulatedDiff = CCPointZero;
}

void CCCardinalSplineTo::update(float time) {
    if (!m_pTarget || !m_pPoints) return;
    const unsigned int n = m_pPoints->count();
    if (n == 0) return;

    unsigned int p;
    float lt;
    if (n == 1) {
        // With a single point, p1 is that point and lt = 0 puts the target on it at any time.
        p = 0;
        lt = 0;
    } else if (time == 1) {
        // From the last point on, the reads after p clamp to the last point, and lt = 1 yields
        // exactly that point without rounding from the division.
        p = n - 1;
        lt = 1;
    } else {
        // t may leave 0..1 under an elastic ease: keep the segment index in range
        // (the point reads clamp anyway) and the conversion defined.
        const float segment = time / m_fDeltaT;
        // With 5 points, time 0.6 is segment 2.4: p = 2 and lt = (0.6 - 0.5) / 0.25 = 0.4. A
        // negative time keeps p at 0 and gives a negative lt, so the first segment is extended
        // backwards.
        p = segment > 0 ? (segment < static_cast<float>(n) ? static_cast<unsigned int>(segment) : n) : 0;
        lt = (time - m_fDeltaT * static_cast<float>(p)) / m_fDeltaT;
    }

    // The first segment's point before p wraps to the largest index and so reads
    // the last point: existing paths are tuned to that curve.
    CCPoint pp0 = m_pPoints->getControlPointAtIndex(p - 1);
    CCPoint pp1 = m_pPoints->getControlPointAtIndex(p + 0);
    CCPoint pp2 = m_pPoints->getControlPointAtIndex(p + 1);
    CCPoint pp3 = m_pPoints->getControlPointAtIndex(p + 2);

    CCPoint newPos = ccCardinalSplineAt(pp0, pp1, pp2, pp3, m_fTension, lt);
    // A tension or points so large that the weighted sum overflows give no
    // place: the node stays where it is (and any move made by others meanwhile
    // is carried along at the next step) rather than going to NaN for good.
    if (!std::isfinite(newPos.x) || !std::isfinite(newPos.y)) return;

    // Moves made by others since the last update are carried along.
    const CCPoint diff = ccpSub(m_pTarget->getPosition(), m_previousPosition);
    if (diff.x != 0 || diff.y != 0) {
        m_accumulatedDiff = ccpAdd(m_accumulatedDiff, diff);
        newPos = ccpAdd(newPos, m_accumulatedDiff);
    }
    // The virtual call lets the relative action add its start position without repeating the
    // spline code.
    applyPosition(newPos);
}

void CCCardinalSplineTo::applyPosition(const CCPoint& position) {
    m_pTarget->setPosition(position);
    // Update compares the target's place with this value to find moves made by others. It must be
    // what was really set, or the action's own movement would count as such a move.
    m_previousPosition = position;
}

CCActionInterval* CCCardinalSplineTo::reverse() {
    // The same points in the opposite order with the same tension; without points, an empty array
    // stands in and the result does not move its target.
    CCPointArray* reversed = m_pPoints ? m_pPoints->reverse() : CCPointArray::create(0);
    return CCCardinalSplineTo::create(m_fDuration, reversed, m_fTension);
}

// CCCardinalSplineBy

CCCardinalSplineBy::CCCardinalSplineBy() : m_startPosition(0, 0) {}

CCCardinalSplineBy* CCCardinalSplineBy::create(float duration, CCPointArray* points, float tension) {
    CCCardinalSplineBy* action = new CCCardinalSplineBy();
    return autoreleasedOrDeleted(action, action->initWithDuration(duration, points, tension));
}

CCObject* CCCardinalSplineBy::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCCardinalSplineBy> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    z.copy()->initWithDuration(m_fDuration, m_pPoints, m_fTension);
    return z.copy();
}

void CCCardinalSplineBy::startWithTarget(CCNode* pTarget) {
    // The base start resets the segment length and the record of moves by others; the start
    // position is then added to it.
    CCCardinalSplineTo::startWithTarget(pTarget);
    m_startPosition = pTarget ? pTarget->getPosition() : CCPointZero;
}

void CCCardinalSplineBy::applyPosition(const CCPoint& position) {
    // Points are offsets from where the target stood at the start: from (100, 50), the offset (10,
    // 0) leads to (110, 50). The sum is what gets recorded, since that is where the target now is.
    const CCPoint p = ccpAdd(position, m_startPosition);
    m_pTarget->setPosition(p);
    m_previousPosition = p;
}

CCActionInterval* CCCardinalSplineBy::reverse() {
    const unsigned int n = m_pPoints ? m_pPoints->count() : 0;
    if (n == 0) return CCCardinalSplineBy::create(m_fDuration, CCPointArray::create(0), m_fTension);

    // Offsets into steps: D0 = P0, Di = Pi - Pi-1.
    CCPointArray* steps = static_cast<CCPointArray*>(m_pPoints->copy());
    CCPoint p = steps->getControlPointAtIndex(0);
    for (unsigned int i = 1; i < n; ++i) {
        const CCPoint current = steps->getControlPointAtIndex(i);
        CCPoint step = ccpSub(current, p);
        steps->replaceControlPoint(step, i);
        // The entry just read has been overwritten by its step, so the original offset is carried
        // along in p for the next subtraction.
        p = current;
    }

    CCPointArray* reversed = steps->reverse();
    steps->release();

    // The walk back starts at -P0 and takes the steps negated.
    p = reversed->getControlPointAtIndex(n - 1);
    reversed->removeControlPointAtIndex(n - 1);
    p = ccpNeg(p);
    reversed->insertControlPoint(p, 0);
    // Turns the steps back into offsets by a running subtraction. For x offsets 0, 10, 30 the
    // steps are 0, 10, 20; here the list holds 0, 20, 10 and becomes 0, -20, -30, the way back
    // from 30 through 10 to 0.
    for (unsigned int i = 1; i < n; ++i) {
        const CCPoint current = reversed->getControlPointAtIndex(i);
        CCPoint next = ccpSub(p, current);
        reversed->replaceControlPoint(next, i);
        p = next;
    }
    return CCCardinalSplineBy::create(m_fDuration, reversed, m_fTension);
}

// CCCatmullRomTo, CCCatmullRomBy

CCCatmullRomTo* CCCatmullRomTo::create(float dt, CCPointArray* points) {
    CCCatmullRomTo* action = new CCCatmullRomTo();
    return autoreleasedOrDeleted(action, action->initWithDuration(dt, points));
}

bool CCCatmullRomTo::initWithDuration(float dt, CCPointArray* points) {
    // A Catmull-Rom curve is the cardinal spline with its tension fixed at 0.5. The base is named
    // because this shorter initWithDuration hides the one that takes a tension.
    return CCCardinalSplineTo::initWithDuration(dt, points, 0.5f);
}

CCObject* CCCatmullRomTo::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCCatmullRomTo> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    // The tension is not passed on, since the two-argument init sets it to 0.5 again.
    z.copy()->initWithDuration(m_fDuration, m_pPoints);
    return z.copy();
}

CCCatmullRomBy* CCCatmullRomBy::create(float dt, CCPointArray* points) {
    CCCatmullRomBy* action = new CCCatmullRomBy();
    return autoreleasedOrDeleted(action, action->initWithDuration(dt, points));
}

bool CCCatmullRomBy::initWithDuration(float dt, CCPointArray* points) {
    // The points are taken as offsets or as places by applyPosition, not by the init, so the
    // relative action can use the same one.
    return CCCardinalSplineTo::initWithDuration(dt, points, 0.5f);
}

CCObject* CCCatmullRomBy::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCCatmullRomBy> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    // The point array is shared with the copy through a retain; where the target stood is not
    // carried over, as a start reads it anew.
    z.copy()->initWithDuration(m_fDuration, m_pPoints);
    return z.copy();
}
