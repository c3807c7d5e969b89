// UIScrollView.cpp: dragging, the decelerating auto scroll, the end bounce and
// the takeover of children's touches of the scroll view.
#include "gui/UIScrollView.h"

#include <algorithm>
#include <cmath>

#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionProperty.h"
#include "base/CCArray.h"
#include "base/CCCreateHelpers.h"
#include "base/CCPointExtension.h"
#include "gui/ScrollGlide.h"
#include "gui/ScrollContentSize.h"
#include "gui/ScrollTouches.h"
#include "gui/TimeStep.h"
#include "input/CCMouseDispatcher.h"
#include "nodes/CCNode.h"
#include "platform/CCCommon.h"

namespace {

// Scrolls an inner container, which holds the children, along one axis of a clipped view.
// ScrollTouches passes touches to beginDrag, continueDrag and endDrag: moves shift the container,
// and the release turns the slide's distance and time into a speed. update then carries the glide
// on until it runs out or meets an edge, where a bounce may bring the container back.
// m_eMoveDirection must be set before scrollInnerContainer, which tests only the edge that
// direction leads to. These names are indexed by the same edge value as the listener arrays.
const char* const kEdgeEventNames[4] = {"scrollToTop", "scrollToBottom", "scrollToLeft", "scrollToRight"};

// The tag of the bounce's action on the inner container.
const int kBounceActionTag = 0x5C0B0B;

}  // namespace

// The container stays null until initRenderer, which is why most methods check for it. The bottom
// and left boundaries stay at 0; onSizeChanged moves the top and right ones.
UIScrollView::UIScrollView()
    : m_pInnerContainer(nullptr),
      m_eDirection(SCROLLVIEW_DIR_VERTICAL),
      m_eMoveDirection(SCROLLVIEW_MOVE_DIR_NONE),
      m_fTouchStartLocation(0.0f),
      m_fTouchEndLocation(0.0f),
      m_fTouchMoveStartLocation(0.0f),
      m_fTopBoundary(0.0f),
      m_fBottomBoundary(0.0f),
      m_fLeftBoundary(0.0f),
      m_fRightBoundary(0.0f),
      m_bAutoScroll(false),
      m_fAutoScrollSpeed(0.0f),
      m_fAutoScrollAcceleration(2000.0f),
      m_bBounceEnabled(true),
      m_bBouncing(false),
      m_bSlidTime(false),
      m_fSlidTime(0.0f),
      m_fChildFocusCancelOffset(5.0f),
      m_pEventListener(nullptr),
      m_pfnEventSelector(nullptr),
      m_pEdgeListeners{nullptr, nullptr, nullptr, nullptr},
      m_pfnEdgeSelectors{nullptr, nullptr, nullptr, nullptr} {}

UIScrollView::~UIScrollView() = default;

UIScrollView* UIScrollView::create() {
    UIScrollView* widget = new UIScrollView();
    return autoreleasedOrDeleted(widget, widget->init());
}

bool UIScrollView::init() {
    if (m_pRenderer != nullptr) return true;
    if (!Layout::init()) return false;
    setUpdateEnabled(true);
    setTouchEnabled(true);
    setClippingEnabled(true);
    // The container is used unchecked, so Layout::init must have run initRenderer by now. With its
    // touch off, a press on empty content is left to the view.
    m_pInnerContainer->setTouchEnabled(false);
    return true;
}

void UIScrollView::initRenderer() {
    if (m_pRenderer != nullptr) return;
    Layout::initRenderer();
    m_pInnerContainer = Layout::create();
    // The base version is named because this class's addChild passes widgets on to the container,
    // which would then be added to itself.
    UIWidget::addChild(m_pInnerContainer);
}

void UIScrollView::onSizeChanged() {
    Layout::onSizeChanged();
    m_fTopBoundary = m_size.height;
    m_fRightBoundary = m_size.width;
    // The boundaries above are set even when the size changes before the container exists.
    if (m_pInnerContainer == nullptr) return;
    const CCSize inner = m_pInnerContainer->getSize();
    // The container never gets smaller than the view on either axis: a 250x500 container in a
    // 300x200 view becomes 300x500.
    m_pInnerContainer->setSize(CCSize(std::max(inner.width, m_size.width), std::max(inner.height, m_size.height)));
    // Lines up the two tops: for a view 200 high and a container 500 high, y is -300. Any earlier
    // scroll offset is lost.
    m_pInnerContainer->setPosition(ccp(0.0f, m_size.height - m_pInnerContainer->getSize().height));
}

void UIScrollView::setInnerContainerSize(const CCSize& size) {
    if (m_pInnerContainer == nullptr) return;
    const CCSize inner = scroll_content::innerSizeFor(size, m_size, "UIScrollView");
    m_pInnerContainer->setSize(inner);
    // The height is read back from the container, so the place fits the size it really has. The
    // content returns to its top left.
    m_pInnerContainer->setPosition(ccp(0.0f, m_size.height - m_pInnerContainer->getSize().height));
}

const CCSize& UIScrollView::getInnerContainerSize() const {
    return m_pInnerContainer != nullptr ? m_pInnerContainer->getSize() : m_size;
}

// Children go to the container so that they scroll with it. Before the container exists, the call
// fails with false.
bool UIScrollView::addChild(UIWidget* widget) {
    return m_pInnerContainer != nullptr && m_pInnerContainer->addChild(widget);
}

bool UIScrollView::removeChild(UIWidget* child) {
    return m_pInnerContainer != nullptr && m_pInnerContainer->removeChild(child);
}

void UIScrollView::removeAllChildren() {
    // Only the content is emptied; the container itself stays a child of the view.
    if (m_pInnerContainer != nullptr) m_pInnerContainer->removeAllChildren();
}

CCArray* UIScrollView::getChildren() {
    // Callers see the scrolled widgets and not the container between them and the view.
    return m_pInnerContainer != nullptr ? m_pInnerContainer->getChildren() : nullptr;
}

void UIScrollView::setLayoutType(int type) {
    if (m_pInnerContainer != nullptr) m_pInnerContainer->setLayoutType(type);
}

int UIScrollView::getLayoutType() const {
    return m_pInnerContainer != nullptr ? m_pInnerContainer->getLayoutType() : Layout::getLayoutType();
}

void UIScrollView::doLayout() {
    if (m_pInnerContainer != nullptr) m_pInnerContainer->doLayout();
}

void UIScrollView::setClippingEnabled(bool able) { Layout::setClippingEnabled(able); }

const char* UIScrollView::getDescription() const { return "ScrollView"; }

// Shifts the container along the scroll axis with no limit; the callers do the edge checks or the
// clamping.
void UIScrollView::moveInnerContainer(float offset) {
    if (m_pInnerContainer == nullptr) return;
    const CCPoint pos = m_pInnerContainer->getPosition();
    switch (m_eDirection) {
        case SCROLLVIEW_DIR_VERTICAL: m_pInnerContainer->setPosition(ccp(pos.x, pos.y + offset)); break;
        case SCROLLVIEW_DIR_HORIZONTAL: m_pInnerContainer->setPosition(ccp(pos.x + offset, pos.y)); break;
        default: break;
    }
}

// Returns true if the container moved by the full offset, and false if it met an edge or the
// direction is neither vertical nor horizontal. A move direction that belongs to the other axis
// matches no edge, so the container then moves freely.
bool UIScrollView::scrollInnerContainer(float offset) {
    if (m_pInnerContainer == nullptr) return false;
    int edge = -1;
    switch (m_eDirection) {
        case SCROLLVIEW_DIR_VERTICAL:
            if (m_eMoveDirection == SCROLLVIEW_MOVE_DIR_UP) {
                // Rising content brings its bottom end into view. With the bottom at -10 and an
                // offset of 15, the sum 5 is past the boundary 0; landing exactly on 0 counts too.
                if (m_pInnerContainer->getBottomInParent() + offset >= m_fBottomBoundary) {
                    edge = SCROLLVIEW_EVENT_SCROLL_TO_BOTTOM;
                }
            } else if (m_eMoveDirection == SCROLLVIEW_MOVE_DIR_DOWN) {
                // In a view 200 high, a top at 210 moved by -15 would come to 195, below the
                // boundary, so the top edge is reported.
                if (m_pInnerContainer->getTopInParent() + offset <= m_fTopBoundary) edge = SCROLLVIEW_EVENT_SCROLL_TO_TOP;
            }
            break;
        case SCROLLVIEW_DIR_HORIZONTAL:
            if (m_eMoveDirection == SCROLLVIEW_MOVE_DIR_RIGHT) {
                if (m_pInnerContainer->getLeftInParent() + offset >= m_fLeftBoundary) edge = SCROLLVIEW_EVENT_SCROLL_TO_LEFT;
            } else if (m_eMoveDirection == SCROLLVIEW_MOVE_DIR_LEFT) {
                if (m_pInnerContainer->getRightInParent() + offset <= m_fRightBoundary) {
                    edge = SCROLLVIEW_EVENT_SCROLL_TO_RIGHT;
                }
            }
            break;
        default: return false;
    }
    if (edge < 0) {
        moveInnerContainer(offset);
        return true;
    }
    // Set only while a slide is being recorded. autoScrollChildren needs it later to allow a
    // bounce.
    if (m_bSlidTime) m_bBouncing = true;
    // At an edge the content gives way by a quarter: a pull of 40 moves it by 10.
    moveInnerContainer(offset / 4.0f);
    // Raised after the move, so handlers find the container in its new place.
    raiseEdgeEvent(edge);
    return false;
}

void UIScrollView::scrollByWheel(float dx, float dy) {
    if (m_pInnerContainer == nullptr) return;
    // A glide still under way would go on moving the content after the wheel step.
    stopAutoScrollChildren();
    const float step = CCMouseDispatcher::kWheelStep;
    // How far the container may move up (or right) and down (or left) before an end
    // of it comes into view.
    float ahead = 0;
    float back = 0;
    float offset = 0;
    if (m_eDirection == SCROLLVIEW_DIR_VERTICAL) {
        // Turned towards the player, the wheel shows what is below: the content rises.
        offset = -dy * step;
        // For a container 500 high resting at the top of a view 200 high, the bottom is at -300:
        // ahead is 300 and back is 0.
        ahead = m_fBottomBoundary - m_pInnerContainer->getBottomInParent();
        back = m_fTopBoundary - m_pInnerContainer->getTopInParent();
    } else if (m_eDirection == SCROLLVIEW_DIR_HORIZONTAL) {
        offset = -CCMouseDispatcher::wheelAcross(dx, dy) * step;
        ahead = m_fLeftBoundary - m_pInnerContainer->getLeftInParent();
        back = m_fRightBoundary - m_pInnerContainer->getRightInParent();
    }
    // With 30 left, a step of 50 becomes 30. The outer max matters when the container is already
    // past its end: ahead is then negative, and without it the wheel would push the content the
    // opposite way.
    if (offset > 0) offset = std::max(0.0f, std::min(offset, ahead));
    // The mirror case: back is zero or negative while the container covers the view, so the step
    // is cut to the larger of the two. The wheel raises no edge event and starts no bounce.
    if (offset < 0) offset = std::min(0.0f, std::max(offset, back));
    if (offset != 0) moveInnerContainer(offset);
}

void UIScrollView::scrollToBottom() {
    if (m_pInnerContainer == nullptr) return;
    // Content moves up to show its bottom, and this direction makes scrollInnerContainer test the
    // bottom edge.
    m_eMoveDirection = SCROLLVIEW_MOVE_DIR_UP;
    scrollInnerContainer(m_pInnerContainer->getSize().height);
}

void UIScrollView::scrollToTop() {
    if (m_pInnerContainer == nullptr) return;
    m_eMoveDirection = SCROLLVIEW_MOVE_DIR_DOWN;
    scrollInnerContainer(-m_pInnerContainer->getSize().height);
}

// Only arms the glide; the container first moves at the next update.
void UIScrollView::startAutoScrollChildren(float v) {
    m_fAutoScrollSpeed = v;
    m_bAutoScroll = true;
}

void UIScrollView::stopAutoScrollChildren() {
    m_bAutoScroll = false;
    m_fAutoScrollSpeed = 0.0f;
}

void UIScrollView::autoScrollChildren(float dt) {
    if (!scroll_glide::movesAlong(m_eDirection, m_eMoveDirection)) return;
    // The speed and the flag are passed by pointer, so the helper can slow the glide and end it.
    const float step =
        scroll_glide::glideStep(&m_fAutoScrollSpeed, &m_bAutoScroll, m_fAutoScrollAcceleration, dt, m_eMoveDirection);
    if (scrollInnerContainer(step)) return;
    stopAutoScrollChildren();
    // A bounce needs the finger off, no other bounce running, and a drag that had itself pushed
    // against an edge.
    if (m_bSlidTime || !bounceReady() || !m_bBouncing || m_pInnerContainer == nullptr) return;
    CCPoint first, second;
    switch (m_eMoveDirection) {
        case SCROLLVIEW_MOVE_DIR_UP: {
            // With the bottom pulled up to 30, d is -30: the first move is -50 and the second +20,
            // so the content overshoots by 20 and comes to rest on the boundary.
            const float d = m_fBottomBoundary - m_pInnerContainer->getBottomInParent();
            first = ccp(0.0f, d - 20.0f);
            second = ccp(0.0f, 20.0f);
            break;
        }
        case SCROLLVIEW_MOVE_DIR_DOWN: {
            // The signs turn round here: a top at 170 in a view 200 high gives d = 30, moves of 50
            // and then -20.
            const float d = m_fTopBoundary - m_pInnerContainer->getTopInParent();
            first = ccp(0.0f, d + 20.0f);
            second = ccp(0.0f, -20.0f);
            break;
        }
        case SCROLLVIEW_MOVE_DIR_RIGHT: {
            const float d = m_fLeftBoundary - m_pInnerContainer->getLeftInParent();
            first = ccp(d - 20.0f, 0.0f);
            second = ccp(20.0f, 0.0f);
            break;
        }
        default: {
            const float d = m_fRightBoundary - m_pInnerContainer->getRightInParent();
            first = ccp(d + 20.0f, 0.0f);
            second = ccp(-20.0f, 0.0f);
            break;
        }
    }
    // The moves are relative, so they add up to d from wherever the container stands. The callback
    // comes last, once both are done.
    CCAction* bounce =
        CCSequence::create(CCMoveBy::create(0.18f, first), CCMoveBy::create(0.18f, second),
                           CCCallFunc::create(this, callfunc_selector(UIScrollView::bounceFinished)), nullptr);
    // bounceReady finds the running bounce by this tag.
    bounce->setTag(kBounceActionTag);
    m_pInnerContainer->runAction(bounce);
    // Stays false while the bounce runs, which keeps a second bounce and a new slide recording
    // from starting.
    m_bBounceEnabled = false;
}

void UIScrollView::bounceFinished() { m_bBounceEnabled = true; }

// Tells whether a slide recording or a bounce may start; the answer is no only while the tagged
// action is still on the container.
bool UIScrollView::bounceReady() {
    // A bounce stopped before its end (the view taken off its panel, or the
    // content's actions stopped) never reports it: it is over all the same.
    if (!m_bBounceEnabled &&
        (m_pInnerContainer == nullptr || m_pInnerContainer->getActionByTag(kBounceActionTag) == nullptr)) {
        m_bBounceEnabled = true;
    }
    return m_bBounceEnabled;
}

void UIScrollView::startRecordSlideAction() {
    stopAutoScrollChildren();
    // An edge met in an earlier drag must not let this one bounce.
    m_bBouncing = false;
    m_bSlidTime = true;
    m_fSlidTime = 0.0f;
}

void UIScrollView::endRecordingSlide() {
    // A release in the press frame has no measurable slide: it starts no glide.
    float speed = 0.0f;
    if (!scroll_glide::releaseSpeed(m_fTouchStartLocation, m_fTouchEndLocation, m_fSlidTime, &speed)) return;
    startAutoScrollChildren(speed);
    // Ends the recording, without which autoScrollChildren would refuse the bounce.
    m_bSlidTime = false;
    m_fSlidTime = 0.0f;
}

void UIScrollView::beginDrag(const CCPoint& touchPoint) {
    if (m_pRenderer == nullptr) return;  // made by new, never initialised
    const CCPoint nsp = m_pRenderer->convertToNodeSpace(touchPoint);
    if (m_eDirection == SCROLLVIEW_DIR_VERTICAL) {
        // Two copies of the press point: the first stays for the speed at release, the second
        // follows the finger from move to move.
        m_fTouchStartLocation = m_fTouchMoveStartLocation = nsp.y;
    } else if (m_eDirection == SCROLLVIEW_DIR_HORIZONTAL) {
        m_fTouchStartLocation = m_fTouchMoveStartLocation = nsp.x;
    }
    // A press during a bounce records no slide, though the drag still moves the content.
    if (bounceReady()) startRecordSlideAction();
}

void UIScrollView::continueDrag(const CCPoint& touchPoint) {
    if (m_pRenderer == nullptr) return;
    const CCPoint nsp = m_pRenderer->convertToNodeSpace(touchPoint);
    // For any other direction the place equals the last one, so the offset is 0.
    const float place = m_eDirection == SCROLLVIEW_DIR_VERTICAL     ? nsp.y
                        : m_eDirection == SCROLLVIEW_DIR_HORIZONTAL ? nsp.x
                                                                    : m_fTouchMoveStartLocation;
    const float offset = place - m_fTouchMoveStartLocation;
    // The last place stays.
    if (!ScrollTouches::isDistance(offset, getDescription())) return;
    // Each offset counts from the previous move: a press at 100 followed by moves to 110 and 125
    // gives 10 and then 15.
    m_fTouchMoveStartLocation = place;
    // Must come before the scroll, which picks the edge to test by this direction.
    m_eMoveDirection = scroll_glide::moveDirectionOf(m_eDirection, offset, m_eMoveDirection);
    scrollInnerContainer(offset);
}

void UIScrollView::endDrag(const CCPoint& touchPoint) {
    if (m_pRenderer == nullptr) return;
    const CCPoint nsp = m_pRenderer->convertToNodeSpace(touchPoint);
    if (m_eDirection == SCROLLVIEW_DIR_VERTICAL) {
        m_fTouchEndLocation = nsp.y;
    } else if (m_eDirection == SCROLLVIEW_DIR_HORIZONTAL) {
        m_fTouchEndLocation = nsp.x;
    }
    endRecordingSlide();
}

void UIScrollView::cancelDrag() {
    if (m_pRenderer == nullptr) return;
    // The last place the drag accepted stands in for the release point, so the cancelled touch's
    // own point is not needed.
    m_fTouchEndLocation = m_fTouchMoveStartLocation;
    endRecordingSlide();
}

void UIScrollView::interceptChildTouch(int handleState, UIWidget* sender, const CCPoint& touchPoint) {
    // The axis of travel follows the scroll direction, and the offset passed along is 5 unless
    // changed.
    ScrollTouches::routeChildTouch(this, handleState, sender, touchPoint, ScrollTouches::travelAlong(m_eDirection),
                                   m_fChildFocusCancelOffset);
}

void UIScrollView::checkChildInfo(int handleState, UIWidget* sender, const CCPoint& touchPoint) {
    ScrollTouches::childInfo(this, handleState, sender, touchPoint);
}

bool UIScrollView::onTouchBegan(const CCPoint& touchPoint) { return ScrollTouches::began(this, touchPoint); }

void UIScrollView::onTouchMoved(const CCPoint& touchPoint) { ScrollTouches::moved(this, touchPoint); }

void UIScrollView::onTouchEnded(const CCPoint& touchPoint) { ScrollTouches::ended(this, touchPoint); }

void UIScrollView::onTouchCancelled(const CCPoint& touchPoint) { ScrollTouches::cancelled(this, touchPoint); }

// Overridden to do nothing: a long press on the view itself has no effect.
void UIScrollView::onTouchLongClicked(const CCPoint&) {}

void UIScrollView::update(float dt) {
    // A rejected time step skips both the glide and the slide timer for that frame.
    if (!widget_time::isUsableTimeStep(dt, "UIScrollView:update")) return;
    // An edge handler may drop the view's last owner. The hold in raiseEdgeEvent ends too early
    // for the code that still reads members after it.
    ScopedRetain hold(this);
    if (m_bAutoScroll) autoScrollChildren(dt);
    // Adds up the time from press to release for the release speed: three frames of 1/60 second
    // make 0.05.
    if (m_bSlidTime) m_fSlidTime += dt;
}

// The edge's own listener is called first, then the general one, then the script. The hold keeps
// the view alive if one of them lets it go.
void UIScrollView::raiseEdgeEvent(int edge) {
    ScopedRetain hold(this);
    // Taken out of the arrays before the call: the bounds check of the sanitising
    // build misreads an index used inside a call through a member pointer and
    // stops the process.
    CCObject* const target = m_pEdgeListeners[edge];
    const SEL_ScrollToEdgeEvent selector = m_pfnEdgeSelectors[edge];
    if (target != nullptr && selector != nullptr) (target->*selector)(this);
    if (m_pEventListener != nullptr && m_pfnEventSelector != nullptr) {
        (m_pEventListener->*m_pfnEventSelector)(this, static_cast<ScrollviewEventType>(edge));
    }
    // Sent whether or not a native listener is set.
    executeScriptEvent(kEdgeEventNames[edge]);
}

void UIScrollView::addEventListener(CCObject* target, SEL_ScrollViewEvent selector) {
    // A plain pointer is stored with no retain, so the target has to outlive the view or be
    // cleared by passing null.
    m_pEventListener = target;
    m_pfnEventSelector = selector;
}

void UIScrollView::addScrollToTopListener(CCObject* target, SEL_ScrollToEdgeEvent selector) {
    // Each edge has one slot: a second call replaces the first listener, and null turns it off.
    // The general listener is not affected.
    m_pEdgeListeners[SCROLLVIEW_EVENT_SCROLL_TO_TOP] = target;
    m_pfnEdgeSelectors[SCROLLVIEW_EVENT_SCROLL_TO_TOP] = selector;
}

void UIScrollView::addScrollToBottomListener(CCObject* target, SEL_ScrollToEdgeEvent selector) {
    m_pEdgeListeners[SCROLLVIEW_EVENT_SCROLL_TO_BOTTOM] = target;
    m_pfnEdgeSelectors[SCROLLVIEW_EVENT_SCROLL_TO_BOTTOM] = selector;
}

void UIScrollView::addScrollToLeftListener(CCObject* target, SEL_ScrollToEdgeEvent selector) {
    m_pEdgeListeners[SCROLLVIEW_EVENT_SCROLL_TO_LEFT] = target;
    m_pfnEdgeSelectors[SCROLLVIEW_EVENT_SCROLL_TO_LEFT] = selector;
}

void UIScrollView::addScrollToRightListener(CCObject* target, SEL_ScrollToEdgeEvent selector) {
    m_pEdgeListeners[SCROLLVIEW_EVENT_SCROLL_TO_RIGHT] = target;
    m_pfnEdgeSelectors[SCROLLVIEW_EVENT_SCROLL_TO_RIGHT] = selector;
}
