// CCActionProgressTimer.cpp: the progress actions.
#include "actions/CCActionProgressTimer.h"

#include "actions/ActionCopy.h"
#include "base/CCCreateHelpers.h"
#include "misc_nodes/CCProgressTimer.h"

namespace {
// The cast gives null for any other kind of node and for a null one, so each caller tests the
// result before using it.
CCProgressTimer* progressTimerOf(CCNode* node) { return dynamic_cast<CCProgressTimer*>(node); }
}  // namespace

// CCProgressTo

CCProgressTo* CCProgressTo::create(float duration, float fPercent) {
    CCProgressTo* action = new CCProgressTo();
    return autoreleasedOrDeleted(action, action->initWithDuration(duration, fPercent));
}

bool CCProgressTo::initWithDuration(float duration, float fPercent) {
    if (!CCActionInterval::initWithDuration(duration)) return false;
    m_fTo = fPercent;
    return true;
}

CCObject* CCProgressTo::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCProgressTo> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    // Only the end goes to the copy here; its m_fFrom is read from whichever timer it is started
    // on.
    z.copy()->initWithDuration(m_fDuration, m_fTo);
    return z.copy();
}

void CCProgressTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    CCProgressTimer* timer = progressTimerOf(pTarget);
    // Read at each start, so a repeated run begins wherever the timer stands by then. The test
    // below is for exactly 100: a bar at 99.5 goes on from 99.5.
    m_fFrom = timer ? timer->getPercentage() : 0;
    // A full bar animates again from empty.
    if (m_fFrom == 100) m_fFrom = 0;
}

void CCProgressTo::update(float time) {
    // From 20 to 80, time 0.5 gives 20 + 60 * 0.5 = 50.
    if (CCProgressTimer* timer = progressTimerOf(m_pTarget)) timer->setPercentage(m_fFrom + (m_fTo - m_fFrom) * time);
}

// CCProgressFromTo

CCProgressFromTo* CCProgressFromTo::create(float duration, float fFromPercentage, float fToPercentage) {
    CCProgressFromTo* action = new CCProgressFromTo();
    return autoreleasedOrDeleted(action, action->initWithDuration(duration, fFromPercentage, fToPercentage));
}

bool CCProgressFromTo::initWithDuration(float duration, float fFromPercentage, float fToPercentage) {
    if (!CCActionInterval::initWithDuration(duration)) return false;
    m_fTo = fToPercentage;
    m_fFrom = fFromPercentage;
    return true;
}

CCObject* CCProgressFromTo::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCProgressFromTo> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    // Both ends are passed on, since this class takes neither from the timer.
    z.copy()->initWithDuration(m_fDuration, m_fFrom, m_fTo);
    return z.copy();
}

CCActionInterval* CCProgressFromTo::reverse() { return CCProgressFromTo::create(m_fDuration, m_fTo, m_fFrom); }

// The timer is not read: m_fFrom stays as configured, and an update at time 0 moves the bar there
// wherever it stood.
void CCProgressFromTo::startWithTarget(CCNode* pTarget) { CCActionInterval::startWithTarget(pTarget); }

void CCProgressFromTo::update(float time) {
    if (CCProgressTimer* timer = progressTimerOf(m_pTarget)) timer->setPercentage(m_fFrom + (m_fTo - m_fFrom) * time);
}
