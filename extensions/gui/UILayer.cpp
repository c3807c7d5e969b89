// UILayer.cpp: the widget layer's set-up and its touch entry points.
#include "gui/UILayer.h"

#include "base/CCArray.h"
#include "base/CCCreateHelpers.h"
#include "base/ccMacros.h"
#include "gui/Layout.h"
#include "gui/ScopedRetain.h"
#include "gui/UIHelper.h"
#include "gui/UIInputManager.h"
#include "gui/UIListView.h"
#include "gui/UIPageView.h"
#include "gui/UIRootWidget.h"
#include "gui/UIScrollView.h"
#include "input/CCTouch.h"
#include "input/CCTouchDispatcher.h"

UILayer::UILayer() : m_pRootWidget(nullptr), m_pInputManager(nullptr) {}

UILayer::~UILayer() {
    CC_SAFE_RELEASE_NULL(m_pRootWidget);
    CC_SAFE_DELETE(m_pInputManager);
}

UILayer* UILayer::create() {
    UILayer* layer = new UILayer();
    return autoreleasedOrDeleted(layer, layer->init());
}

bool UILayer::init() {
    // Built already: the root widget and the input manager are in use, and the
    // layer's touch registration must stay as it is.
    if (m_pRootWidget != nullptr) return true;
    if (!CCLayer::init()) return false;
    m_pRootWidget = UIRootWidget::create();
    if (m_pRootWidget == nullptr) return false;
    m_pRootWidget->retain();
    // The tree counts as running from here on, in a scene or not, so that
    // percent sizes apply at once.
    m_pRootWidget->onEnter();
    addChild(m_pRootWidget->getRenderer());
    m_pInputManager = new UIInputManager();
    m_pInputManager->setRootWidget(m_pRootWidget);
    return true;
}

void UILayer::onEnter() {
    setTouchMode(kCCTouchesOneByOne);
    setTouchEnabled(true);
    CCLayer::onEnter();
}

void UILayer::onExit() {
    setTouchEnabled(false);
    CCLayer::onExit();
}

void UILayer::setTouchEnabled(bool enabled) {
    if (!enabled && m_pInputManager != nullptr) {
        ScopedRetain keep(this);  // a widget's handler may dispose of the layer
        m_pInputManager->cancelTouches();
    }
    CCLayer::setTouchEnabled(enabled);
}

void UILayer::onEnterTransitionDidFinish() { CCLayer::onEnterTransitionDidFinish(); }

void UILayer::setVisible(bool visible) {
    CCLayer::setVisible(visible);
    if (m_pRootWidget != nullptr) m_pRootWidget->setVisible(visible);
}

void UILayer::addWidget(UIWidget* widget) {
    if (m_pRootWidget != nullptr) m_pRootWidget->addChild(widget);
}

void UILayer::removeWidget(UIWidget* widget) {
    if (m_pRootWidget != nullptr) m_pRootWidget->removeChild(widget);
}

void UILayer::removeWidgetAndCleanUp(UIWidget* widget, bool) { removeWidget(widget); }

UIWidget* UILayer::getWidgetByTag(int tag) {
    if (m_pRootWidget == nullptr) return nullptr;
    return UIHelper::instance()->seekWidgetByTag(m_pRootWidget, tag);
}

UIWidget* UILayer::getWidgetByName(const char* name) {
    if (m_pRootWidget == nullptr) return nullptr;
    return UIHelper::instance()->seekWidgetByName(m_pRootWidget, name);
}

void UILayer::clear() {
    if (m_pRootWidget != nullptr) m_pRootWidget->removeAllChildren();
}

void UILayer::dispose() { removeFromParentAndCleanup(true); }

// The touch entry points hold the layer: a widget handler may dispose of it while
// the touch is being delivered.
bool UILayer::ccTouchBegan(CCTouch* pTouch, CCEvent*) {
    if (m_pInputManager == nullptr || pTouch == nullptr) return false;
    // Inside a scroll view (or a clipping layout) the widgets show only in its
    // window: where they are clipped away the touch is on none of them.
    if (isClippedAwayAt(pTouch->getLocation())) return false;
    ScopedRetain keep(this);
    return m_pInputManager->onTouchBegan(pTouch);
}

void UILayer::ccTouchMoved(CCTouch* pTouch, CCEvent*) {
    if (m_pInputManager == nullptr || pTouch == nullptr) return;
    ScopedRetain keep(this);
    m_pInputManager->onTouchMoved(pTouch);
}

void UILayer::ccTouchEnded(CCTouch* pTouch, CCEvent*) {
    if (m_pInputManager == nullptr || pTouch == nullptr) return;
    ScopedRetain keep(this);
    m_pInputManager->onTouchEnded(pTouch);
}

void UILayer::ccTouchCancelled(CCTouch* pTouch, CCEvent*) {
    if (m_pInputManager == nullptr || pTouch == nullptr) return;
    ScopedRetain keep(this);
    m_pInputManager->onTouchCancelled(pTouch);
}

namespace {

// The topmost shown widget under the point, below root (root included), as a touch
// would find it; null when none is.
UIWidget* widgetUnder(UIWidget* root, const CCPoint& point) {
    if (root == nullptr || !root->isVisible()) return nullptr;
    // A widget is found only where the layouts that clip it show the point,
    // this one's included: where a clipping layout hides its children, no widget
    // below it is found, and none is hit-tested.
    int shows = -1;  // whether the point is on root where it shows; -1: not asked yet
    bool childrenShow = true;
    Layout* layout = dynamic_cast<Layout*>(root);
    if (layout != nullptr && layout->isClippingEnabled()) {
        if (!root->clippingParentAreaContainPoint(point)) return nullptr;
        shows = root->hitTest(point) ? 1 : 0;
        childrenShow = layout->showsChildrenAt(point);
        if (shows == 0 && !childrenShow) return nullptr;
    }
    CCArray* children = childrenShow ? root->getChildren() : nullptr;
    if (children != nullptr) {
        for (int i = static_cast<int>(children->count()) - 1; i >= 0; --i) {
            UIWidget* child = static_cast<UIWidget*>(children->objectAtIndex(static_cast<unsigned int>(i)));
            if (UIWidget* found = widgetUnder(child, point)) return found;
        }
    }
    if (shows < 0) shows = root->hitTest(point) && root->clippingParentAreaContainPoint(point) ? 1 : 0;
    return shows == 1 ? root : nullptr;
}

}  // namespace

bool UILayer::scrollByWheel(const CCPoint& point, float dx, float dy) {
    if (!isVisible()) return false;
    ScopedRetain hold(this);
    for (UIWidget* widget = widgetUnder(m_pRootWidget, point); widget != nullptr; widget = widget->getParent()) {
        if (!widget->isEnabled()) continue;
        if (UIScrollView* scroll = dynamic_cast<UIScrollView*>(widget)) {
            scroll->scrollByWheel(dx, dy);
            return true;
        }
        if (UIListView* list = dynamic_cast<UIListView*>(widget)) {
            list->scrollByWheel(dx, dy);
            return true;
        }
        if (UIPageView* pages = dynamic_cast<UIPageView*>(widget)) {
            pages->scrollByWheel(dx, dy);
            return true;
        }
    }
    return false;
}
