// CCActionInterval.h: the base of every action that lasts a time. It turns the
// frame deltas it is stepped with into a progress from 0 to 1 for update().
#ifndef ENGINE_ACTIONS_CCACTIONINTERVAL_H
#define ENGINE_ACTIONS_CCACTIONINTERVAL_H

#include "actions/CCAction.h"

class CCActionInterval : public CCFiniteTimeAction {
public:
    CCActionInterval() : m_elapsed(0.0f), m_bFirstTick(true) {}

    // Autoreleased; changes nothing over its duration.
    static CCActionInterval* create(float d);
    // A duration of exactly 0 is stored as FLT_EPSILON.
    bool initWithDuration(float d);

    float getElapsed() const { return m_elapsed; }

    CCObject* copyWithZone(CCZone* pZone) override;
    bool isDone() override;
    void step(float dt) override;
    void startWithTarget(CCNode* pTarget) override;
    CCFiniteTimeAction* reverse() override;

    // Grid effects with an amplitude override the pair.
    virtual void setAmplitudeRate(float amp);
    virtual float getAmplitudeRate();

protected:
    float m_elapsed;
    bool m_bFirstTick;
};

#endif
