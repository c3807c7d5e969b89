// CCGamepadDispatcher.cpp: the pads connected, their buttons and axes, and the
// delivery of their events.
#include "input/CCGamepadDispatcher.h"

#include <algorithm>
#include <cmath>

namespace {

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

const std::vector<std::string>& CCGamepadDispatcher::buttonNames() {
    static const std::vector<std::string> names = {
        "a",          "b",           "x",            "y",           "back",   "guide",    "start",
        "leftstick",  "rightstick",  "leftshoulder", "rightshoulder", "dpup", "dpdown",   "dpleft",
        "dpright",    "misc1",       "paddle1",      "paddle2",     "paddle3", "paddle4", "touchpad"};
    return names;
}

const std::vector<std::string>& CCGamepadDispatcher::axisNames() {
    static const std::vector<std::string> names = {"leftx",  "lefty",       "rightx",
                                                   "righty", "lefttrigger", "righttrigger"};
    return names;
}

bool CCGamepadDispatcher::isButtonName(const std::string& name) { return listed(buttonNames(), name); }
bool CCGamepadDispatcher::isAxisName(const std::string& name) { return listed(axisNames(), name); }

bool CCGamepadDispatcher::dispatchConnected(int id, bool connected) {
    if (id < 0 || id > kMaxPadId) return false;
    if (connected == isConnected(id)) return true;
    retain();
    CCGamepadEvent event;
    event.id = id;
    if (connected) {
        m_pads[id];
        event.kind = CCGamepadEvent::Connected;
        deliver(event);
    } else {
        // A pad pulled out with a button held: the game hears it let go, as it
        // would from a pad still there. A receiver may press another of its buttons
        // meanwhile, which goes up too; one that pressed again at every release would
        // hold the pad forever, hence a few rounds at most.
        for (int round = 0; round < kLetGoRounds; ++round) {
            const auto pad = m_pads.find(id);
            if (pad == m_pads.end() || isAtRest(pad->second)) break;
            const std::set<std::string> down = pad->second.down;
            for (const std::string& button : down) dispatchButton(id, false, button);
            for (const std::string& axis : axisNames()) dispatchAxis(id, axis, 0);
        }
        // A receiver that pulled it out meanwhile had it reported gone.
        if (!isConnected(id)) {
            release();
            return true;
        }
        m_pads.erase(id);
        event.kind = CCGamepadEvent::Disconnected;
        deliver(event);
    }
    release();
    return true;
}

bool CCGamepadDispatcher::isAtRest(const Pad& pad) {
    return pad.down.empty() && std::all_of(pad.axes.begin(), pad.axes.end(),
                                           [](const std::pair<const std::string, float>& axis) {
                                               return axis.second == 0;
                                           });
}

bool CCGamepadDispatcher::dispatchButton(int id, bool down, const std::string& button) {
    if (id < 0 || id > kMaxPadId || !isButtonName(button)) return false;
    const auto pad = m_pads.find(id);
    if (pad == m_pads.end()) return true;
    const bool wasDown = pad->second.down.count(button) != 0;
    if (down == wasDown) return true;
    if (down) {
        pad->second.down.insert(button);
    } else {
        pad->second.down.erase(button);
    }
    CCGamepadEvent event;
    event.kind = down ? CCGamepadEvent::Down : CCGamepadEvent::Up;
    event.id = id;
    event.name = button.c_str();
    const auto tell = [&event](CCGamepadDelegate* delegate) { delegate->gamepadEvent(event); };
    const std::pair<int, std::string> key(id, button);
    // A receiver may end the director, which releases the dispatcher.
    retain();
    m_heard.pressOrRelease(m_receivers, key, down, tell);
    release();
    return true;
}

bool CCGamepadDispatcher::dispatchAxis(int id, const std::string& axis, float value) {
    if (id < 0 || id > kMaxPadId || !isAxisName(axis) || !std::isfinite(value)) return false;
    const auto pad = m_pads.find(id);
    if (pad == m_pads.end()) return true;
    // A trigger rests at 0 and reads 0..1; a stick reads -1..1.
    const bool trigger = axis == "lefttrigger" || axis == "righttrigger";
    value = std::max(trigger ? 0.0f : -1.0f, std::min(1.0f, value));
    if (std::fabs(value) < kDeadZone) value = 0;
    float& last = pad->second.axes[axis];
    if (value == last) return true;
    last = value;
    CCGamepadEvent event;
    event.kind = CCGamepadEvent::Axis;
    event.id = id;
    event.name = axis.c_str();
    event.value = value;
    deliver(event);
    return true;
}

void CCGamepadDispatcher::deliver(const CCGamepadEvent& event) {
    // A receiver may end the director, which releases the dispatcher.
    retain();
    m_receivers.forEach([&event](CCGamepadDelegate* delegate) { delegate->gamepadEvent(event); });
    release();
}
