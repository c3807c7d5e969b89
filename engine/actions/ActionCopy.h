// ActionCopy.h: the copy frame every action's copyWithZone shares, and the
// animations' too (used by the engine's sources only, not installed with its
// headers).
#ifndef ENGINE_ACTIONS_ACTIONCOPY_H
#define ENGINE_ACTIONS_ACTIONCOPY_H

#include "base/CCObject.h"

// Picks the object a copy fills in: the one a subclass put in the zone, or a new
// T in a zone of our own. zone() is what the base class's copyWithZone receives.
template <class T>
class ActionCopyZone {
public:
    explicit ActionCopyZone(CCZone* pZone) {
        if (pZone && pZone->m_pCopyObject) {
            m_copy = static_cast<T*>(pZone->m_pCopyObject);
            m_zone = pZone;
        } else {
            m_copy = new T();
            m_own.m_pCopyObject = m_copy;
            m_zone = &m_own;
        }
    }
    ActionCopyZone(const ActionCopyZone&) = delete;
    ActionCopyZone& operator=(const ActionCopyZone&) = delete;

    T* copy() const { return m_copy; }
    CCZone* zone() const { return m_zone; }

private:
    T* m_copy;
    CCZone* m_zone;
    CCZone m_own;
};

// A deep copy of an inner action, autoreleased so that the new owner's retain is
// the only one left.
template <class T>
T* autoreleasedCopy(T* pAction) {
    return pAction ? static_cast<T*>(pAction->copy()->autorelease()) : nullptr;
}

#endif
