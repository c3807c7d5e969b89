// CCDirectorCaller.cpp: the display link on a monotonic clock.
#include "platform/CCDirectorCaller.h"

#include <chrono>
#include <climits>
#include <cmath>

#include "director/CCDirector.h"
#include "platform/CCCommon.h"

namespace {

CCDirectorCaller* s_sharedCaller = nullptr;

}  // namespace

CCDirectorCaller::CCDirectorCaller()
    : m_interval(1), m_active(false), m_nextTick(0), m_ticks(0), m_callDepth(0),
      m_destroyPending(false) {}

CCDirectorCaller::~CCDirectorCaller() {}

CCDirectorCaller* CCDirectorCaller::sharedDirectorCaller() {
    if (s_sharedCaller == nullptr) s_sharedCaller = new CCDirectorCaller();
    return s_sharedCaller;
}

bool CCDirectorCaller::exists() { return s_sharedCaller != nullptr; }

void CCDirectorCaller::destroy() {
    CCDirectorCaller* caller = s_sharedCaller;
    if (caller == nullptr) return;
    s_sharedCaller = nullptr;
    caller->m_active = false;
    if (caller->m_callDepth > 0) {
        // Ending the director from inside its own tick: the tick finishes first.
        caller->m_destroyPending = true;
    } else {
        delete caller;
    }
}

double CCDirectorCaller::now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void CCDirectorCaller::restartLink() {
    m_active = true;
    // The first frame is drawn as soon as the scene is ready: waiting a whole period for
    // it would only delay the launch. Later restarts (a new interval, a pause) keep the
    // pace and tick one period on.
    m_nextTick = m_ticks == 0 ? now() : now() + period();
}

void CCDirectorCaller::setAnimationInterval(double seconds) {
    const double refreshes = seconds * 60;
    if (std::isnan(refreshes)) {
        CCLog("setAnimationInterval: refused interval %g", seconds);
        return;
    }
    // A link cannot fire more often than the display refreshes; an interval
    // beyond an int of refreshes is as good as never.
    if (refreshes < 1) {
        m_interval = 1;
    } else if (refreshes >= static_cast<double>(INT_MAX)) {
        m_interval = INT_MAX;
    } else {
        m_interval = static_cast<int>(refreshes);
    }
    restartLink();
}

void CCDirectorCaller::startMainLoop() { restartLink(); }

void CCDirectorCaller::doCaller() {
    ++m_callDepth;
    ++m_ticks;
    CCDirector::sharedDirector()->mainLoop();
    --m_callDepth;
    if (m_callDepth == 0 && m_destroyPending) delete this;
}

bool CCDirectorCaller::tickIfDue(double time) {
    if (!m_active || time < m_nextTick) return false;
    m_nextTick += period();
    if (m_nextTick <= time) m_nextTick = time + period();
    doCaller();
    return true;
}
