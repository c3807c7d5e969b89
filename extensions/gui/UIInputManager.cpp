// UIInputManager.cpp: the hit test and the delivery of touch phases to widgets.
#include "gui/UIInputManager.h"

#include "base/CCArray.h"
#include "base/ccMacros.h"
#include "gui/UIWidget.h"
#include "input/CCTouch.h"

namespace {

// The widget hears its touch cancelled; then the containers above it, which
// take over their children's drags, hear it as well and end a drag made with
// that touch.
void cancelTouchOf(UIWidget* widget, const CCPoint& point) {
    widget->onTouchCancelled(point);
    if (UIWidget* parent = widget->getParent()) parent->checkChildInfo(3, widget, point);
}

}  // namespace

UIInputManager::UIInputManager()
    : m_manageredWidget(nullptr),
      m_selectedWidgets(nullptr),
      touchBeganedPoint(CCPointZero),
      touchMovedPoint(CCPointZero),
      touchEndedPoint(CCPointZero),
      m_checkedDoubleClickWidget(nullptr),
      m_pRootWidget(nullptr) {
    m_manageredWidget = CCArray::create();
    m_manageredWidget->retain();
    m_checkedDoubleClickWidget = CCArray::create();
    m_checkedDoubleClickWidget->retain();
    m_selectedWidgets = CCArray::create();
    m_selectedWidgets->retain();
}

UIInputManager::~UIInputManager() {
    m_manageredWidget->removeAllObjects();
    CC_SAFE_RELEASE_NULL(m_manageredWidget);
    m_checkedDoubleClickWidget->removeAllObjects();
    CC_SAFE_RELEASE_NULL(m_checkedDoubleClickWidget);
    m_selectedWidgets->removeAllObjects();
    CC_SAFE_RELEASE_NULL(m_selectedWidgets);
}

bool UIInputManager::checkTouchEvent(UIWidget* root, const CCPoint& touchPoint) {
    if (root == nullptr) return false;
    // No handler runs until a widget claims the point, and the search ends
    // there, so the children are walked in place; the count is read afresh.
    CCArray* children = root->getChildren();
    if (children != nullptr) {
        for (int i = static_cast<int>(children->count()) - 1; i >= 0; --i) {
            if (i >= static_cast<int>(children->count())) continue;
            if (checkTouchEvent(static_cast<UIWidget*>(children->objectAtIndex(i)), touchPoint)) return true;
        }
    }
    if (root->isEnabled() && root->isTouchEnabled() && root->hitTest(touchPoint) &&
        root->clippingParentAreaContainPoint(touchPoint)) {
        if (!m_selectedWidgets->containsObject(root)) {
            m_selectedWidgets->addObject(root);
            root->onTouchBegan(touchPoint);
        }
        return true;
    }
    return false;
}

bool UIInputManager::onTouchBegan(CCTouch* touch) {
    touchBeganedPoint = touch->getLocation();
    checkTouchEvent(m_pRootWidget, touchBeganedPoint);
    return m_selectedWidgets->count() > 0;
}

void UIInputManager::onTouchMoved(CCTouch* touch) {
    touchMovedPoint = touch->getLocation();
    // Handlers may change the selection; the widgets told are those selected now,
    // less those whose touch a handler ended meanwhile (closing the layer cancels
    // its touches): no move comes after a widget's cancel.
    CCArray* selected = CCArray::createWithArray(m_selectedWidgets);
    CCObject* object = nullptr;
    CCARRAY_FOREACH(selected, object) {
        if (m_selectedWidgets->containsObject(object)) static_cast<UIWidget*>(object)->onTouchMoved(touchMovedPoint);
    }
}

void UIInputManager::onTouchEnded(CCTouch* touch) {
    touchEndedPoint = touch->getLocation();
    // The selection is emptied before the widgets are told: a handler that closes
    // the layer then cancels none of these touches, which end here once.
    CCArray* selected = CCArray::createWithArray(m_selectedWidgets);
    m_selectedWidgets->removeAllObjects();
    CCObject* object = nullptr;
    CCARRAY_FOREACH(selected, object) { static_cast<UIWidget*>(object)->onTouchEnded(touchEndedPoint); }
}

void UIInputManager::onTouchCancelled(CCTouch* touch) {
    touchEndedPoint = touch->getLocation();
    // Emptied first, as for an end.
    CCArray* selected = CCArray::createWithArray(m_selectedWidgets);
    m_selectedWidgets->removeAllObjects();
    CCObject* object = nullptr;
    CCARRAY_FOREACH(selected, object) { cancelTouchOf(static_cast<UIWidget*>(object), touchEndedPoint); }
}

void UIInputManager::cancelTouches() {
    if (m_selectedWidgets->count() == 0) return;
    CCArray* selected = CCArray::createWithArray(m_selectedWidgets);
    m_selectedWidgets->removeAllObjects();
    CCObject* object = nullptr;
    CCARRAY_FOREACH(selected, object) { cancelTouchOf(static_cast<UIWidget*>(object), touchEndedPoint); }
}
