// LuaGuiShims.h: the calls of the widget bindings that scripts may not make
// directly on the toolkit.
#ifndef SCRIPTING_LUA_BINDINGS_LUAGUISHIMS_H
#define SCRIPTING_LUA_BINDINGS_LUAGUISHIMS_H

#include "base/CCArray.h"
#include "director/CCDirector.h"
#include "gui/UIWidget.h"
#include "nodes/CCNode.h"
#include "platform/CCCommon.h"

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

// A script's onEnter and onExit of a GUI layer or text-field node keep the
// stage's rules, as CommonApi's do: a node enters only when it does not run,
// and not while its own or an ancestor's enter or exit is under way (it would
// run on off the stage, in the touch dispatcher); it exits only while it runs.
inline void lua_enterNode(CCNode* self, const char* call) {
    CCDirector* director = CCDirector::sharedDirectorIfAny();
    if (self->isRunning() || director == nullptr || director->enterByScript(self)) return;
    CCLogCall("%s: the node, or a node above it, is entering or exiting, or a scene that left the stage or is "
              "leaving it; not entered",
              call);
}

inline void lua_UILayer_onEnter(CCNode* self) { lua_enterNode(self, "UILayer:onEnter"); }
inline void lua_UICCTextField_onEnter(CCNode* self) { lua_enterNode(self, "UICCTextField:onEnter"); }

inline void lua_UILayer_onExit(CCNode* self) {
    if (self->isRunning()) self->onExit();
}

#endif  // SCRIPTING_LUA_BINDINGS_LUAGUISHIMS_H
