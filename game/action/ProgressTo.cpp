// ProgressTo.cpp: the progress action.
#include "action/ProgressTo.h"

#include <cmath>

#include "base/CCCreateHelpers.h"
#include "gui/UILoadingBar.h"

// The engine's progress timer arrives in its own change; until it is there a
// progress-timer target is never written to.
#if __has_include("misc_nodes/CCProgressTimer.h")
#include "misc_nodes/CCProgressTimer.h"
// The timer case in update tests this macro, so a build without the header never names
// CCProgressTimer and that case only breaks.
#define GAME_HAS_PROGRESS_TIMER 1
#endif

namespace {

// Truncation toward zero that stays inside int for any float (the bar ignores
// values outside 0..100 anyway).
int truncatedPercent(float value) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it; -1
    // lies outside 0..100.
    if (std::isnan(value)) return -1;
    if (value >= 1.0e6f) return 1000000;
    if (value <= -1.0e6f) return -1000000;
    return static_cast<int>(value);
}

}  // namespace

ProgressTo::ProgressTo() : m_kind(kPtoNone), m_from(0.0f), m_to(0.0f), m_progressTarget(nullptr) {}

ProgressTo::~ProgressTo() { CC_SAFE_RELEASE(m_progressTarget); }

ProgressTo* ProgressTo::create(float duration, float from, float to) {
    ProgressTo* action = new ProgressTo();
    return autoreleasedOrDeleted(action, action->initWithDuration(duration, from, to));
}

bool ProgressTo::initWithDuration(float duration, float from, float to) {
    if (!CCActionInterval::initWithDuration(duration)) return false;
    m_from = from;
    m_to = to;
    return true;
}

void ProgressTo::setTarget(char kind, CCObject* target) {
    // Retaining first keeps the object alive when the same target is set again and this action
    // holds its last reference.
    CC_SAFE_RETAIN(target);
    CC_SAFE_RELEASE(m_progressTarget);
    m_progressTarget = target;
    m_kind = static_cast<signed char>(kind);
}

CCObject* ProgressTo::copyWithZone(CCZone*) {
    ProgressTo* copy = new ProgressTo();
    // Only the duration and the two ends are copied. The copy has no target, so its update returns
    // at once until setTarget is called on it.
    copy->initWithDuration(m_fDuration, m_from, m_to);
    return copy;
}

void ProgressTo::startWithTarget(CCNode* pTarget) { CCActionInterval::startWithTarget(pTarget); }

void ProgressTo::update(float time) {
    if (m_progressTarget == nullptr) return;
    // Linear in time: from 20 to 80, time 0.25 gives 35.
    const float value = m_from + (m_to - m_from) * time;
    switch (m_kind) {
        case kPtoCCProgressTimer:
#ifdef GAME_HAS_PROGRESS_TIMER
            if (CCProgressTimer* timer = dynamic_cast<CCProgressTimer*>(m_progressTarget)) {
                timer->setPercentage(value);
            }
#endif
            break;
        case kPtoUILoadingBar:
            if (UILoadingBar* bar = dynamic_cast<UILoadingBar*>(m_progressTarget)) {
                // The bar takes whole percents, so 12.5 becomes 12 here, while the timer above
                // gets the fraction too.
                bar->setPercent(truncatedPercent(value));
            }
            break;
        default: break;
    }
}
