// CCDirectorCaller.cpp: the display link on a monotonic clock.
#include "platform/CCDirectorCaller.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "director/CCDirector.h"
#include "platform/CCCommon.h"
#include "platform/CCTime.h"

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

bool CCDirectorCaller::isAnimationInterval(double seconds) {
    return std::isfinite(seconds) && seconds > 0 && seconds <= kMaxAnimationInterval;
}

bool CCDirectorCaller::checkAnimationInterval(double seconds, const char* where) {
    if (isAnimationInterval(seconds)) return true;
    // Scripts reach this with any number: a huge one would leave the window
    // without a frame for as long, and a NaN or a negative has no meaning.
    CCLogCall("%s: refused interval %g: not a number of seconds above 0 and at most %g; the interval stays",
          where, seconds, kMaxAnimationInterval);
    return false;
}

void CCDirectorCaller::setAnimationInterval(double seconds) {
    if (!checkAnimationInterval(seconds, "CCDirectorCaller::setAnimationInterval")) return;
    // A link cannot fire more often than the display refreshes.
    m_interval = std::max(1, static_cast<int>(seconds * 60));
    restartLink();
}

void CCDirectorCaller::startMainLoop() { restartLink(); }

void CCDirectorCaller::doCaller() {
    ++m_callDepth;
    ++m_ticks;
    // Game time, when stepped, moves by the interval the frames are due at.
    if (CCTime::isClockStepped()) CCTime::stepClock(m_nextStep >= 0 ? m_nextStep : period());
    m_nextStep = -1;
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
