// LuaGuiShims.h: the calls of the widget bindings that scripts may not make
// directly on the toolkit.
#ifndef SCRIPTING_LUA_BINDINGS_LUAGUISHIMS_H
#define SCRIPTING_LUA_BINDINGS_LUAGUISHIMS_H

#include "base/CCArray.h"
#include "gui/UIWidget.h"

// A script gets a copy of a widget's children: emptying or refilling the
// widget's own array would leave render nodes and parent links behind.
inline CCArray* lua_CCNode_getChildren(UIWidget* self) {
    CCArray* children = self->getChildren();
    return children != nullptr ? CCArray::createWithArray(children) : nullptr;
}

// The parent link follows the tree (addChild and removeChild set it). A script
// may only state the link that holds; any other parent would be a pointer the
// widget does not keep alive.
inline void lua_UIWidget_setParent(UIWidget* self, UIWidget* parent) {
    UIWidget* holder = self->getParent();
    if (parent == holder) return;
    if (parent == nullptr && holder != nullptr && holder->getChildren() != nullptr &&
        holder->getChildren()->containsObject(self)) {
        return;
    }
    if (parent != nullptr && parent->getChildren() != nullptr && parent->getChildren()->containsObject(self)) {
        self->setParent(parent);
    }
}

#endif  // SCRIPTING_LUA_BINDINGS_LUAGUISHIMS_H
