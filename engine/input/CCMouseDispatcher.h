// CCMouseDispatcher.h: the mouse beyond its first button (which is touch 0): the
// wheel, which also scrolls the scroll view under the pointer, the middle and right
// buttons, and the pointer's moves with no button down, to the receivers that asked.
#ifndef ENGINE_INPUT_CCMOUSEDISPATCHER_H
#define ENGINE_INPUT_CCMOUSEDISPATCHER_H

#include <cmath>

#include "base/CCGeometry.h"
#include "base/CCObject.h"
#include "input/CCHeldPresses.h"
#include "input/CCInputReceivers.h"

class CCNode;

// Points are design points, origin bottom left, as touches give them.
struct CCMouseEvent {
    enum Kind { Wheel, Down, Up, Move };
    Kind kind = Move;
    int button = 0;  // Down and Up: 2 the middle button, 3 the right one
    CCPoint point;
    // Wheel: notches turned; dy > 0 away from the player (up), dx > 0 to the right.
    float dx = 0;
    float dy = 0;
};

// Every implementation is also a CCObject (the dispatcher retains it).
class CCMouseDelegate {
public:
    virtual ~CCMouseDelegate() {}
    virtual void mouseEvent(const CCMouseEvent& event) { (void)event; }
};

// A node that scrolls when the wheel turns over it (the scroll, list, page and
// table views).
class CCWheelScrollable {
public:
    virtual ~CCWheelScrollable() {}
    // point in design points (world space). True when the point is over it and it
    // takes the wheel; it then moves by kWheelStep design points a notch.
    virtual bool scrollByWheel(const CCPoint& point, float dx, float dy) = 0;
};

class CCMouseDispatcher : public CCObject {
public:
    // Design points a scroll view moves for one notch of the wheel.
    static constexpr float kWheelStep = 40.0f;
    // The notches a horizontal view takes of a turn, > 0 to the right: the turn
    // sideways, or the turn down where that is the larger (a touchpad's stroke down
    // drifts a little sideways).
    static float wheelAcross(float dx, float dy) { return std::fabs(dx) >= std::fabs(dy) ? dx : -dy; }
    // The mouse buttons beyond the first.
    static constexpr int kMiddleButton = 2;
    static constexpr int kRightButton = 3;

    void addDelegate(CCMouseDelegate* delegate) { m_receivers.add(delegate); }
    void removeDelegate(CCMouseDelegate* delegate) { m_receivers.remove(delegate); }

    // The topmost visible scroll view under the point in the running scene scrolls,
    // then every receiver is told.
    void dispatchWheel(float dx, float dy, const CCPoint& point);
    // False for a button other than 2 and 3. A button's up goes to the receivers
    // that heard its down and are registered then.
    bool dispatchButton(bool down, int button, const CCPoint& point);
    void dispatchMove(const CCPoint& point);

    // The topmost visible scroll view under the point below root (root included)
    // that takes the wheel; null when none does.
    static CCWheelScrollable* scrollWheelOver(CCNode* root, const CCPoint& point, float dx, float dy);

private:
    void deliver(const CCMouseEvent& event);

    CCInputReceivers<CCMouseDelegate> m_receivers;
    // The buttons whose press the receivers were told of, and who heard it.
    CCHeldPresses<CCMouseDelegate, int> m_heard;
};

#endif
