// ScopedRetain.h: keeps an object alive for the rest of a scope. Widgets and the
// widget layer hold themselves (or a child) across calls into listeners and
// script handlers, which may drop the last other reference. Also holdNode, the
// way widgets keep the render nodes they point at.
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

// Points `field` at `node` (null or autoreleased), holding it and letting go of
// what the field held. A widget holds every render node it keeps a pointer to:
// scripts reach the widget's render node and may take its children off it
// (removeAllChildrenWithCleanup, removeFromParent), which must not free them
// under the widget. Its destructor lets go with CC_SAFE_RELEASE_NULL.
template <class Field, class Node>
void holdNode(Field*& field, Node* node) {
    if (node != nullptr) node->retain();
    if (field != nullptr) field->release();
    field = node;
}

#endif  // EXTENSIONS_GUI_SCOPEDRETAIN_H
