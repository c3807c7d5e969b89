// ActionCopy.h: the copy of a test action, made the way the engine's actions
// make theirs: a subclass being copied hands its own object in the zone,
// otherwise a new T is made; Base copies its fields into it.
#ifndef TESTS_SUPPORT_ACTIONCOPY_H
#define TESTS_SUPPORT_ACTIONCOPY_H

#include "base/CCObject.h"

// The fields T adds are the caller's to copy.
template <class T, class Base>
T* copyTestAction(T* self, CCZone* pZone) {
    CCZone* newZone = nullptr;
    T* copy = nullptr;
    if (pZone && pZone->m_pCopyObject) {
        copy = static_cast<T*>(pZone->m_pCopyObject);
    } else {
        copy = new T();
        pZone = newZone = new CCZone(copy);
    }
    self->Base::copyWithZone(pZone);
    delete newZone;
    return copy;
}

#endif
