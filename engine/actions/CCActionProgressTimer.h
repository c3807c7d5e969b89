// CCActionProgressTimer.h: actions that animate a progress timer's percentage.
// On a target that is not a progress timer they do nothing.
#ifndef ENGINE_ACTIONS_CCACTIONPROGRESSTIMER_H
#define ENGINE_ACTIONS_CCACTIONPROGRESSTIMER_H

#include "actions/CCActionInterval.h"

// From the timer's percentage at start (a full timer starts again from 0) to a
// given one.
class CCProgressTo : public CCActionInterval {
public:
    CCProgressTo() : m_fTo(0), m_fFrom(0) {}

    // Autoreleased.
    static CCProgressTo* create(float duration, float fPercent);
    bool initWithDuration(float duration, float fPercent);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void update(float time) override;

protected:
    float m_fTo;
    float m_fFrom;
};

class CCProgressFromTo : public CCActionInterval {
public:
    CCProgressFromTo() : m_fTo(0), m_fFrom(0) {}

    // Autoreleased.
    static CCProgressFromTo* create(float duration, float fFromPercentage, float fToPercentage);
    bool initWithDuration(float duration, float fFromPercentage, float fToPercentage);

    CCObject* copyWithZone(CCZone* pZone) override;
    // The same with the ends swapped.
    CCActionInterval* reverse() override;
    void startWithTarget(CCNode* pTarget) override;
    void update(float time) override;

protected:
    float m_fTo;
    float m_fFrom;
};

#endif  // ENGINE_ACTIONS_CCACTIONPROGRESSTIMER_H
