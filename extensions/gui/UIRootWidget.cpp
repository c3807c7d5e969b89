// UIRootWidget.cpp: the root layout, as large as the window.
#include "gui/UIRootWidget.h"

#include "base/CCCreateHelpers.h"
#include "director/CCDirector.h"

// Builds a layout that takes the director's window size once, in init; a repeated init finds the
// renderer in place and leaves the size alone.
UIRootWidget::UIRootWidget() {}

UIRootWidget::~UIRootWidget() {}

UIRootWidget* UIRootWidget::create() {
    UIRootWidget* root = new UIRootWidget();
    return autoreleasedOrDeleted(root, root->init());
}

bool UIRootWidget::init() {
    if (m_pRenderer != nullptr) return true;
    if (!Layout::init()) return false;
    setSize(CCDirector::sharedDirector()->getWinSize());
    return true;
}

const char* UIRootWidget::getDescription() const { return "RootWidget"; }
