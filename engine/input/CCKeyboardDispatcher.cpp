// CCKeyboardDispatcher.cpp: the key names, the keys down, and the delivery of keys.
#include "input/CCKeyboardDispatcher.h"

#include <algorithm>

const std::vector<std::string>& CCKeyboardDispatcher::keyNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (char c = 'a'; c <= 'z'; ++c) all.push_back(std::string(1, c));
        for (char c = '0'; c <= '9'; ++c) all.push_back(std::string(1, c));
        for (int i = 1; i <= 24; ++i) all.push_back("f" + std::to_string(i));
        for (const char* name :
             {"return", "escape", "backspace", "tab", "space", "minus", "equals", "leftbracket", "rightbracket",
              "backslash", "nonushash", "semicolon", "apostrophe", "grave", "comma", "period", "slash",
              "nonusbackslash", "capslock", "printscreen", "scrolllock", "pause", "insert", "home", "pageup",
              "delete", "end", "pagedown", "right", "left", "down", "up", "numlock", "kp_divide", "kp_multiply",
              "kp_minus", "kp_plus", "kp_enter", "kp_period", "kp_equals", "application", "menu", "back",
              "lctrl", "lshift", "lalt", "lgui", "rctrl", "rshift", "ralt", "rgui"}) {
            all.push_back(name);
        }
        for (char c = '0'; c <= '9'; ++c) all.push_back(std::string("kp_") + c);
        return all;
    }();
    return names;
}

bool CCKeyboardDispatcher::isKeyName(const std::string& name) {
    const std::vector<std::string>& names = keyNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string CCKeyboardDispatcher::modifiers() const {
    // Derived from the keys down, not asked of the system: a replay, which has only
    // the key lines, then gives the same modifiers as the run it was recorded from.
    std::string held;
    const char* const kinds[][3] = {{"shift", "lshift", "rshift"},
                                    {"ctrl", "lctrl", "rctrl"},
                                    {"alt", "lalt", "ralt"},
                                    {"gui", "lgui", "rgui"}};
    for (const auto& kind : kinds) {
        if (isKeyDown(kind[1]) || isKeyDown(kind[2])) {
            if (!held.empty()) held += '+';
            held += kind[0];
        }
    }
    return held;
}

bool CCKeyboardDispatcher::dispatchKey(bool down, const std::string& name, bool toReceivers) {
    if (!isKeyName(name)) return false;
    const bool wasDown = isKeyDown(name);
    if (!down && !wasDown) return true;
    if (down) {
        m_down.insert(name);
    } else {
        m_down.erase(name);
    }
    // Return, say, closes a text field with its down: its repeats and its up then come
    // with no field, and the press is still the field's, which no layer heard go down.
    if (down && (!toReceivers || (wasDown && !m_told.isHeld(name)))) return true;
    if (!down && !m_told.isHeld(name)) return true;
    const std::string held = modifiers();
    CCKeyboardEvent event;
    event.down = down;
    event.name = name.c_str();
    event.repeat = down && wasDown;
    event.modifiers = held.c_str();
    const auto tell = [&event](CCKeyboardDelegate* delegate) { delegate->keyboardEvent(event); };
    // A receiver may end the director, which releases the dispatcher.
    retain();
    m_told.pressOrRelease(m_receivers, name, down, tell);
    release();
    return true;
}
