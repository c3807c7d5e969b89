// CCInputReceivers.h: the receivers of one kind of desktop input (keys, the mouse,
// gamepads), in the order they registered, each retained while registered.
#ifndef ENGINE_INPUT_CCINPUTRECEIVERS_H
#define ENGINE_INPUT_CCINPUTRECEIVERS_H

#include <algorithm>
#include <vector>

#include "base/CCObject.h"

// Delegate is an interface whose implementations are also CCObjects.
template <class Delegate>
class CCInputReceivers {
public:
    CCInputReceivers() = default;
    ~CCInputReceivers() {
        for (const Entry& entry : m_entries) entry.object->release();
    }
    CCInputReceivers(const CCInputReceivers&) = delete;
    CCInputReceivers& operator=(const CCInputReceivers&) = delete;

    // Null, a delegate that is no CCObject and one registered already are ignored.
    void add(Delegate* delegate) {
        CCObject* object = dynamic_cast<CCObject*>(delegate);
        if (object == nullptr || contains(delegate)) return;
        object->retain();
        m_entries.push_back({delegate, object});
    }
    void remove(Delegate* delegate) {
        const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                     [delegate](const Entry& entry) { return entry.delegate == delegate; });
        if (it == m_entries.end()) return;
        CCObject* object = it->object;
        m_entries.erase(it);
        object->release();
    }
    bool contains(Delegate* delegate) const {
        return std::any_of(m_entries.begin(), m_entries.end(),
                           [delegate](const Entry& entry) { return entry.delegate == delegate; });
    }
    size_t count() const { return m_entries.size(); }

    // Calls deliver(delegate) for every receiver registered when the delivery
    // starts, in the order of registration. Receivers may register and leave
    // meanwhile: one that left is not called any more, one that joined is called
    // from the next delivery on. Each is held until the delivery is over, so a
    // receiver that removes another from the scene does not destroy it under us.
    template <class Deliver>
    void forEach(Deliver deliver) {
        std::vector<Entry> now = m_entries;
        for (const Entry& entry : now) entry.object->retain();
        for (const Entry& entry : now) {
            if (contains(entry.delegate)) deliver(entry.delegate);
        }
        for (const Entry& entry : now) entry.object->release();
    }

private:
    struct Entry {
        Delegate* delegate;
        CCObject* object;
    };
    std::vector<Entry> m_entries;
};

#endif
