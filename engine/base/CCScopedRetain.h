// CCScopedRetain.h: keeps an object alive for the rest of a scope. Nodes and
// widgets hold themselves (or a child) across calls into delegates, listeners
// and script handlers, which may drop the last other reference; the call then
// goes on with a live object. A null object is held as nothing.
#ifndef ENGINE_BASE_CCSCOPEDRETAIN_H
#define ENGINE_BASE_CCSCOPEDRETAIN_H

#include "base/CCObject.h"

class ScopedRetain {
public:
    explicit ScopedRetain(CCObject* object) : m_object(object) {
        if (m_object != nullptr) m_object->retain();
    }
    ~ScopedRetain() {
        if (m_object != nullptr) m_object->release();
    }
    ScopedRetain(const ScopedRetain&) = delete;
    ScopedRetain& operator=(const ScopedRetain&) = delete;

private:
    CCObject* m_object;
};

#endif  // ENGINE_BASE_CCSCOPEDRETAIN_H
