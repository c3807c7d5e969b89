// CCTouch.h: one finger on the screen, from its beginning to its end.
#ifndef ENGINE_INPUT_CCTOUCH_H
#define ENGINE_INPUT_CCTOUCH_H

#include "base/CCGeometry.h"
#include "base/CCObject.h"

class CCTouch : public CCObject {
public:
    CCTouch();

    // Current and previous positions in GL coordinates (origin bottom left).
    CCPoint getLocation() const;
    CCPoint getPreviousLocation() const;
    CCPoint getStartLocation() const;
    // getLocation minus getPreviousLocation.
    CCPoint getDelta() const;

    // Positions as stored: view coordinates in design units, origin top left.
    CCPoint getLocationInView() const;
    CCPoint getPreviousLocationInView() const;
    CCPoint getStartLocationInView() const;

    // The first call also records the start point.
    void setTouchInfo(int id, float x, float y);
    int getID() const { return m_nId; }

private:
    int m_nId;
    bool m_startPointCaptured;
    CCPoint m_startPoint;
    CCPoint m_point;
    CCPoint m_prevPoint;
};

#endif
