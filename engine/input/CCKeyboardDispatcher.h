// CCKeyboardDispatcher.h: every key of the keyboard, by a name that does not depend
// on its layout, to the receivers that asked for keys, and which keys are down now.
#ifndef ENGINE_INPUT_CCKEYBOARDDISPATCHER_H
#define ENGINE_INPUT_CCKEYBOARDDISPATCHER_H

#include <set>
#include <string>
#include <vector>

#include "base/CCObject.h"
#include "input/CCHeldPresses.h"
#include "input/CCInputReceivers.h"

// A press or a release. name is one of CCKeyboardDispatcher::keyNames(); modifiers
// the held modifiers joined by '+', in the order shift, ctrl, alt, gui ("" for none).
struct CCKeyboardEvent {
    bool down = true;
    const char* name = "";
    bool repeat = false;  // a press of a key that is down already (the key is held)
    const char* modifiers = "";
};

// Every implementation is also a CCObject (the dispatcher retains it).
class CCKeyboardDelegate {
public:
    virtual ~CCKeyboardDelegate() {}
    virtual void keyboardEvent(const CCKeyboardEvent& event) { (void)event; }
};

class CCKeyboardDispatcher : public CCObject {
public:
    CCKeyboardDispatcher() = default;
    CCKeyboardDispatcher(const CCKeyboardDispatcher&) = delete;
    CCKeyboardDispatcher& operator=(const CCKeyboardDispatcher&) = delete;

    // The key names, lower case: letters a-z, digits 0-9, f1-f24, the arrows (left,
    // right, up, down), the modifiers (lshift, rshift, lctrl, rctrl, lalt, ralt, lgui,
    // rgui), the keypad's keys (kp_0-kp_9, kp_enter, ...) and the rest by their US
    // label (space, return, escape, minus, leftbracket, ...).
    static const std::vector<std::string>& keyNames();
    static bool isKeyName(const std::string& name);

    // Null, a delegate that is no CCObject and one registered already are ignored.
    void addDelegate(CCKeyboardDelegate* delegate) { m_receivers.add(delegate); }
    void removeDelegate(CCKeyboardDelegate* delegate) { m_receivers.remove(delegate); }

    // A key went down or up. A down of a key that is down already is a repeat; an up
    // of a key that is not down does nothing. The keys down are tracked either way;
    // the receivers are told of a down only when toReceivers (a text field holding the
    // keyboard takes the keys instead) and, for a repeat, when they were told of the
    // press (a press the field took stays the field's after it closes), and of an up
    // when they were told of its down, so that they never hear an up alone nor miss
    // the up of a key they hold: the up goes to the receivers that heard a down of
    // the key and are registered then (each is held until then, so that no other
    // receiver takes its place meanwhile).
    // False for a name that is not a key name.
    bool dispatchKey(bool down, const std::string& name, bool toReceivers = true);

    bool isKeyDown(const std::string& name) const { return m_down.count(name) != 0; }
    // Whether the receivers heard the key go down and have not heard it go up yet.
    bool isKeyDownForReceivers(const std::string& name) const { return m_told.isHeld(name); }
    // The modifiers held now, as an event gives them.
    std::string modifiers() const;

private:
    CCInputReceivers<CCKeyboardDelegate> m_receivers;
    std::set<std::string> m_down;
    // The keys down whose down the receivers were told of, and who heard it.
    CCHeldPresses<CCKeyboardDelegate, std::string> m_told;
};

#endif
