#include "nodes/CCNodeStage.h"

// A node that runs has no exit under way: an exit stops it running first, and
// an enter ends the exit before it runs again. So five of the six mixes name a
// state, and the sixth (running while exiting) never comes.
CCNodeStage::State CCNodeStage::compose(bool running, bool entering, bool exiting) {
    if (exiting) return entering ? kExitingEntering : kExiting;
    if (running) return entering ? kReentering : kRunning;
    return entering ? kEntering : kOff;
}

unsigned int CCNodeStage::beginEnter() {
    // Entered again in the middle of its exit (a handler of that exit added it
    // to a running node): that exit ends here, and the cleanup its removal
    // asked for no longer applies.
    m_state = compose(isRunning(), true, false);
    dropDueWork();
    return ++m_uTurns;
}

void CCNodeStage::finishEnter() { m_state = compose(true, false, isExiting()); }

unsigned int CCNodeStage::beginExit() {
    m_state = compose(false, isEntering(), true);
    return ++m_uTurns;
}

void CCNodeStage::finishExit() { m_state = compose(isRunning(), isEntering(), false); }

bool CCNodeStage::holdEnter() {
    const bool had = isEntering();
    m_state = compose(isRunning(), true, isExiting());
    return had;
}

void CCNodeStage::endHold(bool hadEnterMark) { m_state = compose(isRunning(), hadEnterMark, isExiting()); }

void CCNodeStage::oweExit(bool startExit) {
    m_bExitDue = true;
    m_bExitStartDue = m_bExitStartDue || startExit;
}

bool CCNodeStage::takeExitDue(bool* startExit) {
    if (!m_bExitDue) return false;
    *startExit = m_bExitStartDue;
    m_bExitDue = false;
    m_bExitStartDue = false;
    return true;
}

void CCNodeStage::dropDueWork() {
    m_bExitDue = false;
    m_bExitStartDue = false;
    m_bCleanupDue = false;
}

bool CCNodeStage::takeCleanupDue() {
    if (!m_bCleanupDue) return false;
    m_bCleanupDue = false;
    return true;
}
