// CCHeldPresses.h: which receivers heard a key or button go down, so that its release
// goes to those alone: a receiver that joined while it was held never hears a release
// alone, and one that heard the press hears the release.
#ifndef ENGINE_INPUT_CCHELDPRESSES_H
#define ENGINE_INPUT_CCHELDPRESSES_H

#include <map>
#include <set>

#include "base/CCObject.h"
#include "input/CCInputReceivers.h"

// Delegate is an interface whose implementations are also CCObjects; Key names what
// was pressed (a key's name, a button).
template <class Delegate, class Key>
class CCHeldPresses {
public:
    CCHeldPresses() = default;
    ~CCHeldPresses() {
        for (const auto& held : m_heard) {
            for (Delegate* delegate : held.second) objectOf(delegate)->release();
        }
    }
    CCHeldPresses(const CCHeldPresses&) = delete;
    CCHeldPresses& operator=(const CCHeldPresses&) = delete;

    // Whether the receivers were told of the press and not yet of its release.
    bool isHeld(const Key& key) const { return m_heard.count(key) != 0; }

    // Tells every receiver of the press (a repeat too) and notes it as one that heard
    // it; each is held until the release, so that no other receiver takes its place
    // meanwhile. A receiver that releases the key as it hears it: those after it are
    // told of neither.
    template <class Tell>
    void press(CCInputReceivers<Delegate>& receivers, const Key& key, Tell tell) {
        m_heard[key];
        receivers.forEach([this, &key, &tell](Delegate* delegate) {
            const auto held = m_heard.find(key);
            if (held == m_heard.end()) return;
            if (held->second.insert(delegate).second) objectOf(delegate)->retain();
            tell(delegate);
        });
    }

    // Tells the release to the receivers that heard the press and are registered now;
    // nothing when no receiver was told of the press.
    template <class Tell>
    void release(CCInputReceivers<Delegate>& receivers, const Key& key, Tell tell) {
        const auto held = m_heard.find(key);
        if (held == m_heard.end()) return;
        std::set<Delegate*> heard;
        heard.swap(held->second);
        m_heard.erase(held);
        receivers.forEach([&heard, &tell](Delegate* delegate) {
            if (heard.count(delegate) != 0) tell(delegate);
        });
        for (Delegate* delegate : heard) objectOf(delegate)->release();
    }

    // press when down, else release.
    template <class Tell>
    void pressOrRelease(CCInputReceivers<Delegate>& receivers, const Key& key, bool down, Tell tell) {
        if (down) {
            press(receivers, key, tell);
        } else {
            release(receivers, key, tell);
        }
    }

private:
    // Every receiver is a CCObject: the receivers refuse any other.
    static CCObject* objectOf(Delegate* delegate) { return dynamic_cast<CCObject*>(delegate); }

    std::map<Key, std::set<Delegate*>> m_heard;
};

#endif
