// ScopedRetain.h: what widgets use to hold objects. ScopedRetain keeps one alive
// for the rest of a scope; holdNode is the way widgets keep the render nodes
// they point at.
#ifndef EXTENSIONS_GUI_SCOPEDRETAIN_H
#define EXTENSIONS_GUI_SCOPEDRETAIN_H

#include "base/CCScopedRetain.h"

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
