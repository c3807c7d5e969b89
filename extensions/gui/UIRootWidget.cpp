// UIRootWidget.cpp: the root layout, as large as the window.
#include "gui/UIRootWidget.h"

#include "director/CCDirector.h"

UIRootWidget::UIRootWidget() {}

UIRootWidget::~UIRootWidget() {}

UIRootWidget* UIRootWidget::create() {
    UIRootWidget* root = new UIRootWidget();
    if (root->init()) {
        root->autorelease();
        return root;
    }
    delete root;
    return nullptr;
}

bool UIRootWidget::init() {
    if (m_pRenderer != nullptr) return true;
    if (!Layout::init()) return false;
    setSize(CCDirector::sharedDirector()->getWinSize());
    return true;
}

const char* UIRootWidget::getDescription() const { return "RootWidget"; }
