// CCGamepadDispatcher.h: game controllers in the standard layout (buttons and axes by
// their standard names) to the receivers that asked for them.
#ifndef ENGINE_INPUT_CCGAMEPADDISPATCHER_H
#define ENGINE_INPUT_CCGAMEPADDISPATCHER_H

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/CCObject.h"
#include "input/CCHeldPresses.h"
#include "input/CCInputReceivers.h"

struct CCGamepadEvent {
    enum Kind { Connected, Disconnected, Down, Up, Axis };
    Kind kind = Connected;
    int id = 0;             // the pad: 0 for the first connected, then 1, ...
    const char* name = "";  // Down, Up: the button; Axis: the axis
    float value = 0;        // Axis: -1..1 (triggers 0..1), 0 inside the dead zone
};

// Every implementation is also a CCObject (the dispatcher retains it).
class CCGamepadDelegate {
public:
    virtual ~CCGamepadDelegate() {}
    virtual void gamepadEvent(const CCGamepadEvent& event) { (void)event; }
};

class CCGamepadDispatcher : public CCObject {
public:
    // An axis closer to its rest than this reads 0: sticks at rest seldom read
    // exactly 0.
    static constexpr float kDeadZone = 0.2f;
    // The highest pad id.
    static constexpr int kMaxPadId = 15;

    // a, b, x, y, back, guide, start, leftstick, rightstick, leftshoulder,
    // rightshoulder, dpup, dpdown, dpleft, dpright, misc1, paddle1-paddle4, touchpad.
    static const std::vector<std::string>& buttonNames();
    // leftx, lefty, rightx, righty, lefttrigger, righttrigger.
    static const std::vector<std::string>& axisNames();
    static bool isButtonName(const std::string& name);
    static bool isAxisName(const std::string& name);

    void addDelegate(CCGamepadDelegate* delegate) { m_receivers.add(delegate); }
    void removeDelegate(CCGamepadDelegate* delegate) { m_receivers.remove(delegate); }

    // A connect of a pad connected already, and anything else of a pad that is not,
    // does nothing; a disconnect lets go of its buttons first (they are reported up)
    // and centres its axes. A button's up goes to the receivers that heard its down
    // and are registered then. A button down while down, and an axis that reads what
    // it read last (after the dead zone), are not reported. False for an id out of
    // 0..kMaxPadId or a name that is no button or axis. A value past the axis's range
    // (-1..1, a trigger's 0..1) reads as its end.
    bool dispatchConnected(int id, bool connected);
    bool dispatchButton(int id, bool down, const std::string& button);
    bool dispatchAxis(int id, const std::string& axis, float value);

    bool isConnected(int id) const { return m_pads.count(id) != 0; }

private:
    void deliver(const CCGamepadEvent& event);

    struct Pad {
        std::set<std::string> down;
        std::map<std::string, float> axes;
    };
    // No button down and every axis centred.
    static bool isAtRest(const Pad& pad);
    static constexpr int kLetGoRounds = 4;
    CCInputReceivers<CCGamepadDelegate> m_receivers;
    // The buttons (pad id, button) whose press the receivers were told of, and who
    // heard it: a receiver hears a button go up only when it heard it go down.
    CCHeldPresses<CCGamepadDelegate, std::pair<int, std::string>> m_heard;
    std::map<int, Pad> m_pads;
};

#endif
