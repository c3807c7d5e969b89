// CCActionCatmullRom.h: moving a node along a cardinal spline through a list of
// control points (Catmull-Rom is the tension-0.5 case), and the point list that
// the actions and the spline drawers share.
#ifndef ENGINE_ACTIONS_CCACTIONCATMULLROM_H
#define ENGINE_ACTIONS_CCACTIONCATMULLROM_H

#include <vector>

#include "actions/CCActionInterval.h"
#include "base/CCGeometry.h"

// A reference-counted list of points, indexed from 0. Reads clamp the index into
// range; writes at an index out of range are ignored.
class CCPointArray : public CCObject {
public:
    CCPointArray();
    ~CCPointArray() override;

    // Autoreleased and empty (the capacity is only a hint).
    static CCPointArray* create(unsigned int capacity);
    // Empties the list (the same list object, so that holders of it see it
    // empty); true.
    bool initWithCapacity(unsigned int capacity);

    void addControlPoint(CCPoint controlPoint);
    // Before position index; index == count appends.
    void insertControlPoint(CCPoint& controlPoint, unsigned int index);
    void replaceControlPoint(CCPoint& controlPoint, unsigned int index);
    // The point at min(index, count - 1); (0, 0) for an empty array.
    CCPoint getControlPointAtIndex(unsigned int index);
    void removeControlPointAtIndex(unsigned int index);
    unsigned int count();
    // A new autoreleased array with the points in reverse order.
    CCPointArray* reverse();
    void reverseInline();

    // The array's own list.
    const std::vector<CCPoint*>* getControlPoints();
    // Takes ownership of the list (null gives an empty one); the old points go.
    void setControlPoints(std::vector<CCPoint*>* controlPoints);

    // A new array (owned by the caller) with copies of the points.
    CCObject* copyWithZone(CCZone* zone) override;

private:
    void freePoints();

    std::vector<CCPoint*>* m_pControlPoints;
};

// The point at t (0..1) of the cardinal spline segment from p1 to p2.
CCPoint ccCardinalSplineAt(CCPoint& p0, CCPoint& p1, CCPoint& p2, CCPoint& p3, float tension, float t);

// Moves its target through the points (absolute positions). With no point it
// does nothing; with one it keeps the target on it.
class CCCardinalSplineTo : public CCActionInterval {
public:
    CCCardinalSplineTo();
    ~CCCardinalSplineTo() override;

    // Autoreleased.
    static CCCardinalSplineTo* create(float duration, CCPointArray* points, float tension);
    bool initWithDuration(float duration, CCPointArray* points, float tension);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void update(float time) override;
    CCActionInterval* reverse() override;

    virtual void applyPosition(const CCPoint& position);

    CCPointArray* getPoints() { return m_pPoints; }
    void setPoints(CCPointArray* points);
    float getTension() const { return m_fTension; }

protected:
    CCPointArray* m_pPoints;
    float m_fDeltaT;
    float m_fTension;
    CCPoint m_previousPosition;
    CCPoint m_accumulatedDiff;
};

// The points are offsets from where the target stands at start.
class CCCardinalSplineBy : public CCCardinalSplineTo {
public:
    CCCardinalSplineBy();

    // Autoreleased.
    static CCCardinalSplineBy* create(float duration, CCPointArray* points, float tension);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    // A CCCardinalSplineBy that walks the same steps backwards.
    CCActionInterval* reverse() override;
    void applyPosition(const CCPoint& position) override;

protected:
    CCPoint m_startPosition;
};

class CCCatmullRomTo : public CCCardinalSplineTo {
public:
    // Autoreleased.
    static CCCatmullRomTo* create(float dt, CCPointArray* points);
    bool initWithDuration(float dt, CCPointArray* points);

    CCObject* copyWithZone(CCZone* pZone) override;
};

class CCCatmullRomBy : public CCCardinalSplineBy {
public:
    // Autoreleased.
    static CCCatmullRomBy* create(float dt, CCPointArray* points);
    bool initWithDuration(float dt, CCPointArray* points);

    CCObject* copyWithZone(CCZone* pZone) override;
};

#endif  // ENGINE_ACTIONS_CCACTIONCATMULLROM_H
