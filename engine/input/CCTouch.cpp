// CCTouch.cpp: one finger on the screen.
#include "input/CCTouch.h"

#include "director/CCDirector.h"

// Keeps three view-space points for one touch and converts them to GL space whenever a caller
// asks, so nothing converted is cached.
CCTouch::CCTouch() : m_nId(0), m_startPointCaptured(false) {}

CCPoint CCTouch::getLocationInView() const { return m_point; }

CCPoint CCTouch::getPreviousLocationInView() const { return m_prevPoint; }

CCPoint CCTouch::getStartLocationInView() const { return m_startPoint; }

CCPoint CCTouch::getLocation() const {
    return CCDirector::sharedDirector()->convertToGL(m_point);
}

CCPoint CCTouch::getPreviousLocation() const {
    return CCDirector::sharedDirector()->convertToGL(m_prevPoint);
}

CCPoint CCTouch::getStartLocation() const {
    return CCDirector::sharedDirector()->convertToGL(m_startPoint);
}

// Both ends are converted before subtracting, so a touch going down from view y 10 to 30 gives a y
// delta of -20.
CCPoint CCTouch::getDelta() const {
    const CCPoint now = getLocation();
    const CCPoint before = getPreviousLocation();
    return CCPoint(now.x - before.x, now.y - before.y);
}

void CCTouch::setTouchInfo(int id, float x, float y) {
    m_nId = id;
    // Must run before m_point is overwritten, or getDelta would always give zero.
    m_prevPoint = m_point;
    m_point.x = x;
    m_point.y = y;
    if (!m_startPointCaptured) {
        m_startPoint = m_point;
        m_startPointCaptured = true;
    }
}
