// ScopedRetain.h: keeps an object alive for the rest of a scope. Widgets and the
// widget layer hold themselves (or a child) across calls into listeners and
// script handlers, which may drop the last other reference.
#ifndef EXTENSIONS_GUI_SCOPEDRETAIN_H
#define EXTENSIONS_GUI_SCOPEDRETAIN_H

#include "base/CCObject.h"

class ScopedRetain {
public:
    explicit ScopedRetain(CCObject* object) : m_object(object) { m_object->retain(); }
    ~ScopedRetain() { m_object->release(); }
    ScopedRetain(const ScopedRetain&) = delete;
    ScopedRetain& operator=(const ScopedRetain&) = delete;

private:
    CCObject* m_object;
};

#endif  // EXTENSIONS_GUI_SCOPEDRETAIN_H
