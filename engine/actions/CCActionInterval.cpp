// CCActionInterval.cpp: progress from frame deltas for every timed action.
#include "actions/CCActionInterval.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/ccMacros.h"

CCActionInterval* CCActionInterval::create(float d) {
    CCActionInterval* action = new CCActionInterval();
    action->initWithDuration(d);
    action->autorelease();
    return action;
}

bool CCActionInterval::initWithDuration(float d) {
    // Dividing by the duration must never divide by 0.
    m_fDuration = d == 0 ? FLT_EPSILON : d;
    m_elapsed = 0;
    m_bFirstTick = true;
    return true;
}

CCObject* CCActionInterval::copyWithZone(CCZone* pZone) {
    CCZone* newZone = nullptr;
    CCActionInterval* copy = nullptr;
    if (pZone && pZone->m_pCopyObject) {
        copy = static_cast<CCActionInterval*>(pZone->m_pCopyObject);
    } else {
        copy = new CCActionInterval();
        pZone = newZone = new CCZone(copy);
    }
    CCFiniteTimeAction::copyWithZone(pZone);
    copy->initWithDuration(m_fDuration);
    delete newZone;
    return copy;
}

bool CCActionInterval::isDone() { return m_elapsed >= m_fDuration; }

void CCActionInterval::step(float dt) {
    if (m_bFirstTick) {
        // The first frame's delta belongs to the frame before the start.
        m_bFirstTick = false;
        m_elapsed = 0;
    } else {
        m_elapsed += dt;
    }
    const float t = m_elapsed / std::max(m_fDuration, FLT_EPSILON);
    // t >= 1 and NaN both give 1.
    this->update(t > 0 ? (t < 1 ? t : 1.0f) : (std::isnan(t) ? 1.0f : 0.0f));
}

void CCActionInterval::startWithTarget(CCNode* pTarget) {
    CCFiniteTimeAction::startWithTarget(pTarget);
    m_elapsed = 0.0f;
    m_bFirstTick = true;
}

CCFiniteTimeAction* CCActionInterval::reverse() { return nullptr; }

void CCActionInterval::setAmplitudeRate(float amp) { CC_UNUSED_PARAM(amp); }

float CCActionInterval::getAmplitudeRate() { return 0; }
