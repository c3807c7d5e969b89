// UIPageView.cpp: page placement, dragging, the half-width turning rule and the
// constant-speed scroll to a page.
#include "gui/UIPageView.h"

#include <cmath>

#include "base/CCArray.h"
#include "base/CCCreateHelpers.h"
#include "base/CCPointExtension.h"
#include "gui/ScrollTouches.h"
#include "gui/TimeStep.h"
#include "input/CCMouseDispatcher.h"
#include "nodes/CCNode.h"

UIPageView::UIPageView()
    : m_nCurPageIdx(0),
      m_pages(nullptr),
      m_touchMoveDir(PAGEVIEW_TOUCHLEFT),
      m_fTouchStartLocation(0.0f),
      m_pLeftChild(nullptr),
      m_pRightChild(nullptr),
      m_fLeftBoundary(0.0f),
      m_fRightBoundary(0.0f),
      m_bIsAutoScrolling(false),
      m_fAutoScrollDistance(0.0f),
      m_fAutoScrollSpeed(0.0f),
      m_nAutoScrollDir(0),
      m_fChildFocusCancelOffset(5.0f),
      m_nPlacements(0),
      m_fWheelNotches(0.0f),
      m_pEventListener(nullptr),
      m_pfnEventSelector(nullptr),
      m_pPageTurningListener(nullptr),
      m_pfnPageTurningSelector(nullptr) {}

UIPageView::~UIPageView() {
    if (m_pages != nullptr) m_pages->removeAllObjects();
    CC_SAFE_RELEASE_NULL(m_pages);
}

UIPageView* UIPageView::create() {
    UIPageView* widget = new UIPageView();
    return autoreleasedOrDeleted(widget, widget->init());
}

bool UIPageView::init() {
    if (m_pRenderer != nullptr) return true;
    if (!Layout::init()) return false;
    m_pages = CCArray::create();
    m_pages->retain();
    setClippingEnabled(true);
    setUpdateEnabled(true);
    return true;
}

const char* UIPageView::getDescription() const { return "PageView"; }

void UIPageView::setClippingEnabled(bool able) { Layout::setClippingEnabled(able); }

void UIPageView::doLayout() {}

float UIPageView::getPositionXByIndex(int idx) const {
    return static_cast<float>(idx - m_nCurPageIdx) * m_size.width;
}

void UIPageView::addWidgetToPage(UIWidget* widget, int pageIdx, bool forceCreate) {
    if (widget == nullptr || m_pages == nullptr) return;
    const int count = static_cast<int>(m_pages->count());
    if (pageIdx >= 0 && pageIdx < count) {
        Layout* page = static_cast<Layout*>(m_pages->objectAtIndex(static_cast<unsigned int>(pageIdx)));
        page->addChild(widget);
        return;
    }
    if (!forceCreate) return;
    Layout* page = Layout::create();
    if (page == nullptr) return;
    page->setSize(m_size);
    // A widget of another tree makes no page.
    if (!page->addChild(widget)) return;
    addPage(page);
}

void UIPageView::addPage(Layout* page) {
    if (page == nullptr || m_pages == nullptr || page->getWidgetType() != WidgetTypeContainer) return;
    if (m_pages->containsObject(page)) return;
    // A widget held by another tree (or above this view) cannot become a page here,
    // and stays as it was.
    if (!UIWidget::canAddChild(page)) return;
    // Sized and placed before it enters: its enter handlers see it so, and a page
    // sized by percent takes its share of the view as it enters.
    if (!page->getSize().equals(m_size)) page->setSize(m_size);
    // Beside the last page where it stands: during a turn or a drag the pages are
    // away from their resting places.
    UIWidget* last = static_cast<UIWidget*>(m_pages->lastObject());
    page->setPosition(ccp(last != nullptr ? last->getPosition().x + m_size.width
                                          : getPositionXByIndex(static_cast<int>(m_pages->count())),
                          0.0f));
    m_pages->addObject(page);
    if (!UIWidget::addChild(page)) {
        m_pages->removeObject(page);
        return;
    }
    updateBoundaryPages();
}

void UIPageView::insertPage(Layout* page, int idx) {
    if (idx < 0 || page == nullptr || m_pages == nullptr || page->getWidgetType() != WidgetTypeContainer) return;
    if (m_pages->containsObject(page)) return;
    const int count = static_cast<int>(m_pages->count());
    if (idx >= count) {
        addPage(page);
        return;
    }
    // A widget held by another tree (or above this view) cannot become a page here,
    // and stays as it was.
    if (!UIWidget::canAddChild(page)) return;
    // In the place of the page it pushes on, where that stands now, before it enters:
    // a page placed by percent takes its place as it enters.
    page->setPosition(ccp(static_cast<UIWidget*>(m_pages->objectAtIndex(static_cast<unsigned int>(idx)))->getPosition().x,
                          0.0f));
    m_pages->insertObject(page, static_cast<unsigned int>(idx));
    if (!UIWidget::addChild(page)) {
        m_pages->removeObject(page);
        return;
    }
    if (!page->getSize().equals(m_size)) page->setSize(m_size);
    const int total = static_cast<int>(m_pages->count());
    for (int i = idx + 1; i < total; ++i) {
        UIWidget* behind = static_cast<UIWidget*>(m_pages->objectAtIndex(static_cast<unsigned int>(i)));
        const CCPoint pos = behind->getPosition();
        behind->setPosition(ccp(pos.x + m_size.width, 0.0f));
    }
    updateBoundaryPages();
}

void UIPageView::removePage(Layout* page) {
    if (page == nullptr) return;
    ScopedRetain hold(this);
    removeChild(page);
    updateChildrenPosition();
    updateBoundaryPages();
}

void UIPageView::removePageAtIndex(int index) {
    if (m_pages == nullptr || index < 0 || index >= static_cast<int>(m_pages->count())) return;
    removePage(static_cast<Layout*>(m_pages->objectAtIndex(static_cast<unsigned int>(index))));
}

void UIPageView::updateBoundaryPages() {
    if (m_pages == nullptr || m_pages->count() == 0) {
        m_pLeftChild = nullptr;
        m_pRightChild = nullptr;
        return;
    }
    m_pLeftChild = static_cast<UIWidget*>(m_pages->objectAtIndex(0));
    m_pRightChild = static_cast<UIWidget*>(m_pages->lastObject());
}

bool UIPageView::addChild(UIWidget* widget) { return UIWidget::addChild(widget); }

bool UIPageView::removeChild(UIWidget* widget) {
    if (m_pages == nullptr || widget == nullptr || !m_pages->containsObject(widget)) return false;
    ScopedRetain hold(widget);
    m_pages->removeObject(widget);
    const bool removed = UIWidget::removeChild(widget);
    // The boundary pages must never point at a page that has gone.
    updateBoundaryPages();
    return removed;
}

void UIPageView::removeAllChildren() {
    if (m_pages != nullptr) m_pages->removeAllObjects();
    updateBoundaryPages();
    // This class's removeChild takes pages only; every child goes here.
    if (m_children == nullptr) return;
    CCArray* children = CCArray::createWithArray(m_children);
    CCObject* object = nullptr;
    CCARRAY_FOREACH(children, object) { UIWidget::removeChild(static_cast<UIWidget*>(object)); }
}

void UIPageView::onSizeChanged() {
    Layout::onSizeChanged();
    m_fRightBoundary = m_size.width;
    if (m_pages != nullptr) {
        CCObject* object = nullptr;
        CCARRAY_FOREACH(m_pages, object) { static_cast<UIWidget*>(object)->setSize(m_size); }
    }
    updateChildrenPosition();
}

void UIPageView::updateChildrenPosition() {
    if (m_pages == nullptr) return;
    // The pages now stand where a turn under way was taking them: what was left of
    // it would carry them past their places. The turn still ends, with its event,
    // at the next update.
    m_fAutoScrollDistance = 0.0f;
    ++m_nPlacements;
    const int count = static_cast<int>(m_pages->count());
    if (count <= 0) {
        m_nCurPageIdx = 0;
        return;
    }
    if (m_nCurPageIdx >= count) m_nCurPageIdx = count - 1;
    for (int i = 0; i < count; ++i) {
        UIWidget* page = static_cast<UIWidget*>(m_pages->objectAtIndex(static_cast<unsigned int>(i)));
        page->setPosition(ccp(getPositionXByIndex(i), 0.0f));
    }
}

void UIPageView::scrollByWheel(float dx, float dy) {
    const int count = m_pages != nullptr ? static_cast<int>(m_pages->count()) : 0;
    const float ahead = CCMouseDispatcher::wheelAcross(dx, dy);
    if (ahead == 0 || !std::isfinite(ahead)) return;
    // A touchpad reports a stroke as many fractions of a notch: a page each would run
    // through every page. They add up to a notch; a turn the other way starts afresh.
    if ((ahead > 0 && m_fWheelNotches < 0) || (ahead < 0 && m_fWheelNotches > 0)) m_fWheelNotches = 0;
    const float notches = m_fWheelNotches + ahead;
    // Fractions such as 120ths add up to a hair under a notch in floats.
    const float kSlack = 1e-3f;
    const float whole = std::trunc(notches + (notches > 0 ? kSlack : -kSlack));
    m_fWheelNotches = notches - whole;
    if (whole == 0) return;
    const int page = m_nCurPageIdx + (whole > 0 ? 1 : -1);
    if (page >= 0 && page < count) scrollToPage(page);
}

void UIPageView::scrollToPage(int idx) {
    if (m_pages == nullptr || idx < 0 || idx >= static_cast<int>(m_pages->count())) return;
    m_nCurPageIdx = idx;
    UIWidget* page = static_cast<UIWidget*>(m_pages->objectAtIndex(static_cast<unsigned int>(idx)));
    m_fAutoScrollDistance = -page->getPosition().x;
    m_fAutoScrollSpeed = std::fabs(m_fAutoScrollDistance) / 0.2f;
    m_nAutoScrollDir = m_fAutoScrollDistance > 0.0f ? 1 : 0;
    m_bIsAutoScrolling = true;
}

void UIPageView::update(float dt) {
    if (!m_bIsAutoScrolling || !widget_time::isUsableTimeStep(dt, "UIPageView:update")) return;
    ScopedRetain hold(this);
    const float step = m_fAutoScrollSpeed * dt;
    if (m_nAutoScrollDir == 0) {
        if (m_fAutoScrollDistance + step >= 0.0f) {
            finishTurn();
        } else {
            m_fAutoScrollDistance += step;
            scrollPages(-step);
        }
    } else {
        if (m_fAutoScrollDistance - step > 0.0f) {
            m_fAutoScrollDistance -= step;
            scrollPages(step);
        } else {
            finishTurn();
        }
    }
}

void UIPageView::finishTurn() {
    const float remaining = m_fAutoScrollDistance;
    m_fAutoScrollDistance = 0.0f;
    m_bIsAutoScrolling = false;
    const unsigned int placements = m_nPlacements;
    pageTurningEvent();
    // A handler that removed a page (or resized the view) put every page in its
    // place: the last step would carry them past it.
    if (m_nPlacements != placements) return;
    scrollPages(remaining);
    // A handler that turned the pages on measured the turn from where they stood
    // before the last step: it is measured again from where they stand now.
    if (m_bIsAutoScrolling) scrollToPage(m_nCurPageIdx);
}

bool UIPageView::scrollPages(float offset) {
    if (m_pages == nullptr || m_pages->count() == 0 || m_pLeftChild == nullptr || m_pRightChild == nullptr) {
        return false;
    }
    bool whole = true;
    if (m_touchMoveDir == PAGEVIEW_TOUCHLEFT) {
        if (m_pRightChild->getRightInParent() + offset <= m_fRightBoundary) {
            offset = m_fRightBoundary - m_pRightChild->getRightInParent();
            whole = false;
        }
    } else if (m_touchMoveDir == PAGEVIEW_TOUCHRIGHT) {
        if (m_pLeftChild->getLeftInParent() + offset >= m_fLeftBoundary) {
            offset = m_fLeftBoundary - m_pLeftChild->getLeftInParent();
            whole = false;
        }
    }
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pages, object) {
        UIWidget* page = static_cast<UIWidget*>(object);
        const CCPoint pos = page->getPosition();
        page->setPosition(ccp(pos.x + offset, pos.y));
    }
    return whole;
}

void UIPageView::beginDrag(const CCPoint& touchPoint) {
    if (m_pRenderer == nullptr) return;  // made by new, never initialised
    m_fTouchStartLocation = m_pRenderer->convertToNodeSpace(touchPoint).x;
}

void UIPageView::continueDrag(const CCPoint& touchPoint) {
    if (m_pRenderer == nullptr) return;
    const float x = m_pRenderer->convertToNodeSpace(touchPoint).x;
    const float offset = x - m_fTouchStartLocation;
    // The last place stays.
    if (!ScrollTouches::isDistance(offset, getDescription())) return;
    m_fTouchStartLocation = x;
    if (offset < 0.0f) {
        m_touchMoveDir = PAGEVIEW_TOUCHLEFT;
    } else if (offset > 0.0f) {
        m_touchMoveDir = PAGEVIEW_TOUCHRIGHT;
    }
    scrollPages(offset);
}

void UIPageView::endDrag(const CCPoint&) {
    if (m_pRenderer == nullptr) return;
    if (m_pages == nullptr) return;
    const int count = static_cast<int>(m_pages->count());
    if (m_nCurPageIdx < 0 || m_nCurPageIdx >= count) return;
    UIWidget* page = static_cast<UIWidget*>(m_pages->objectAtIndex(static_cast<unsigned int>(m_nCurPageIdx)));
    const float curX = page->getPosition().x;
    const float half = m_size.width / 2.0f;
    if (curX <= -half) {
        if (m_nCurPageIdx >= count - 1) {
            scrollPages(-curX);
        } else {
            scrollToPage(m_nCurPageIdx + 1);
        }
    } else if (curX >= half) {
        if (m_nCurPageIdx <= 0) {
            scrollPages(-curX);
        } else {
            scrollToPage(m_nCurPageIdx - 1);
        }
    } else {
        scrollToPage(m_nCurPageIdx);
    }
}

void UIPageView::interceptChildTouch(int handleState, UIWidget* sender, const CCPoint& touchPoint) {
    if (!m_bTouchEnabled) return;
    ScrollTouches::routeChildTouch(this, handleState, sender, touchPoint, ScrollTouches::kTravelX,
                                   m_fChildFocusCancelOffset);
}

void UIPageView::checkChildInfo(int handleState, UIWidget* sender, const CCPoint& touchPoint) {
    ScrollTouches::childInfo(this, handleState, sender, touchPoint);
}

bool UIPageView::onTouchBegan(const CCPoint& touchPoint) { return ScrollTouches::began(this, touchPoint); }

void UIPageView::onTouchMoved(const CCPoint& touchPoint) {
    ScopedRetain hold(this);
    m_touchMovePos = touchPoint;
    if (ScrollTouches::isPlace(touchPoint, getDescription())) continueDrag(touchPoint);
    if (m_pWidgetParent != nullptr) m_pWidgetParent->checkChildInfo(1, this, touchPoint);
    moveEvent();
    if (!hitTest(touchPoint)) {
        setFocused(false);
        onTouchEnded(touchPoint);
    }
}

void UIPageView::onTouchEnded(const CCPoint& touchPoint) { ScrollTouches::ended(this, touchPoint); }

void UIPageView::onTouchCancelled(const CCPoint& touchPoint) { ScrollTouches::cancelled(this, touchPoint); }

// The release turns or settles by where the current page stands, not by the point.
void UIPageView::cancelDrag() { endDrag(CCPointZero); }

void UIPageView::pageTurningEvent() {
    if (m_pPageTurningListener != nullptr && m_pfnPageTurningSelector != nullptr) {
        (m_pPageTurningListener->*m_pfnPageTurningSelector)(this);
    }
    if (m_pEventListener != nullptr && m_pfnEventSelector != nullptr) {
        (m_pEventListener->*m_pfnEventSelector)(this, PAGEVIEW_EVENT_TURNING);
    }
    executeScriptEvent("initChild");
}

void UIPageView::addEventListener(CCObject* target, SEL_PageViewEvent selector) {
    m_pEventListener = target;
    m_pfnEventSelector = selector;
}

void UIPageView::addPageTurningEvent(CCObject* target, SEL_PageViewPageTurningEvent selector) {
    m_pPageTurningListener = target;
    m_pfnPageTurningSelector = selector;
}
