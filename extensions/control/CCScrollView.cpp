// CCScrollView.cpp: dragging, deceleration, bounce and clipping.
#include "control/CCScrollView.h"

#include <algorithm>
#include <cmath>

#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionProperty.h"
#include "base/CCArray.h"
#include "base/CCCreateHelpers.h"
#include "base/ccMacros.h"
#include "director/CCDirector.h"
#include "input/CCTouch.h"
#include "shaders/ccQuadQueue.h"
#include "input/CCTouchDispatcher.h"
#include "platform/CCDevice.h"
#include "platform/CCEGLView.h"
#include "platform/CCGL.h"
#include "script_support/CCScriptSupport.h"
#include "math/MatrixStack.h"

namespace {

// Applied once per decelerateScrolling call, not per second: a last drag step of 20 points takes
// 59 calls to shrink to 1 point or less.
const float kScrollDeaccelRate = 0.95f;
// In points per call; a glide ends once its step is no longer than this on both axes.
const float kScrollDeaccelDist = 1.0f;
const float kBounceDuration = 0.15f;
// Share of the view size by which a glide may overshoot the content's end: 40 points for a view
// 200 wide.
const float kInsetRatio = 0.2f;
// Finger travel, in inches, below which a touch does not yet count as a drag. At 160 dots per inch
// and a view scale of 1 this is 7 points.
const float kMoveInch = 7.0f / 160.0f;

// Takes the mean of the view's two scale factors, so one number serves movement in any direction.
// The sign of the input is kept. Without a view the scale counts as 1, and a density of zero or
// less as 160, which keeps the division valid.
float pointsToInches(float points) {
    CCEGLView* view = CCDirector::sharedDirector()->getOpenGLView();
    const float scale = view != nullptr ? (view->getScaleX() + view->getScaleY()) / 2 : 1.0f;
    const int dpi = CCDevice::getDPI();
    return points * scale / static_cast<float>(dpi > 0 ? dpi : 160);
}

float distanceBetween(const CCPoint& a, const CCPoint& b) { return std::sqrt(a.getDistanceSq(b)); }

}  // namespace

// The container and the touch list stay null until initWithViewSize. The size methods,
// updateInset, dropTouches and trackedTouchCount check for that; the offset, zoom and touch
// methods need an initialised view.
CCScrollView::CCScrollView()
    : m_pDelegate(nullptr),
      m_eDirection(kCCScrollViewDirectionBoth),
      m_bDragging(false),
      m_pContainer(nullptr),
      m_bTouchMoved(false),
      m_bBounceable(false),
      m_bClippingToBounds(false),
      m_fTouchLength(0.0f),
      m_pTouches(nullptr),
      m_fMinScale(0.0f),
      m_fMaxScale(0.0f),
      m_bScissorRestored(false) {}

// Gives back what the view itself retained: the touch list, the container and the adapters kept by
// holdAdapter. The delegate is a plain pointer that is not released here.
CCScrollView::~CCScrollView() {
    CC_SAFE_RELEASE(m_pTouches);
    CC_SAFE_RELEASE(m_pContainer);
    unregisterAllScriptHandler();
    for (auto& held : m_heldAdapters) held.second->release();
}

CCScrollView* CCScrollView::create(CCSize size, CCNode* container) {
    CCScrollView* view = new CCScrollView();
    return autoreleasedOrDeleted(view, view->initWithViewSize(size, container));
}

CCScrollView* CCScrollView::create() {
    CCScrollView* view = new CCScrollView();
    return autoreleasedOrDeleted(view, view->init());
}

bool CCScrollView::init() { return initWithViewSize(CCSize(200, 200), nullptr); }

bool CCScrollView::initWithViewSize(CCSize size, CCNode* container) {
    if (!CCLayer::init()) return false;
    if (container == nullptr) {
        container = CCLayer::create();
        container->ignoreAnchorPointForPosition(false);
        container->setAnchorPoint(CCPoint(0, 0));
    }
    // Held as well as a child: a caller may take the view's children off, and
    // every offset, zoom and layout goes on through the container.
    container->retain();
    // The new container is retained before the old one is released, so initialising again with the
    // same container cannot free it in between.
    CC_SAFE_RELEASE(m_pContainer);
    m_pContainer = container;
    // Sets the window's size only; the container keeps the content size it came with.
    setViewSize(size);
    setTouchEnabled(true);
    CC_SAFE_RELEASE(m_pTouches);
    m_pTouches = new CCArray();
    m_pTouches->init();
    m_pDelegate = nullptr;
    m_bBounceable = true;
    m_bClippingToBounds = true;
    m_eDirection = kCCScrollViewDirectionBoth;
    m_pContainer->setPosition(CCPoint(0, 0));
    m_fTouchLength = 0.0f;
    // Must follow the assignment of m_pContainer: addChild compares against it to decide that this
    // node goes under the view itself and not into the container.
    addChild(m_pContainer);
    // Equal limits pin the zoom: setZoomScale clamps every request to 1 until the range is
    // widened.
    m_fMinScale = m_fMaxScale = 1.0f;
    unregisterAllScriptHandler();
    return true;
}

// Calls the CCNode version by name, because this class's own setContentSize would resize the
// container. The node's own size is thus the window, and the container's size is the content.
void CCScrollView::setViewSize(CCSize size) {
    m_tViewSize = size;
    CCNode::setContentSize(size);
}

// Passes the size on to the container and then refreshes the glide limits, which depend on it.
// Before there is a container the call does nothing.
void CCScrollView::setContentSize(const CCSize& size) {
    if (m_pContainer == nullptr) return;
    m_pContainer->setContentSize(size);
    updateInset();
}

const CCSize& CCScrollView::getContentSize() {
    return m_pContainer != nullptr ? m_pContainer->getContentSize() : CCNode::getContentSize();
}

// The offset is the container's position inside the view: (0, 0) shows the content's bottom left
// corner, and more negative values show what lies further right or up.
CCPoint CCScrollView::getContentOffset() { return m_pContainer->getPosition(); }

float CCScrollView::getZoomScale() { return m_pContainer->getScale(); }

// Does not clamp, so a drag can pull the content past its ends; relocateContainer brings it back.
// The immediate path tells the delegate at once, the animated one through animatedScrollStep.
void CCScrollView::setContentOffset(CCPoint offset, bool animated) {
    if (animated) {
        setContentOffsetInDuration(offset, kBounceDuration);
        return;
    }
    m_pContainer->setPosition(offset);
    if (m_pDelegate != nullptr) m_pDelegate->scrollViewDidScroll(this);
}

// The move runs as an action on the container and does not pass through setContentOffset, so a
// scheduled step reports the movement to the delegate meanwhile. The callback at the end of the
// sequence stops that step and reports the final position.
void CCScrollView::setContentOffsetInDuration(CCPoint offset, float dt) {
    CCFiniteTimeAction* scroll = CCMoveTo::create(dt, offset);
    CCFiniteTimeAction* expire =
        CCCallFuncN::create(this, callfuncN_selector(CCScrollView::animatedScrollStopped));
    m_pContainer->runAction(CCSequence::create(scroll, expire, nullptr));
    schedule(schedule_selector(CCScrollView::animatedScrollStep));
}

// The offset at which the content's right and top edges meet the view's. A view 200 wide over
// content 500 wide gives -300, or -800 at scale 2. Content smaller than the view gives a positive
// value: 150 in 200 gives 50.
CCPoint CCScrollView::minContainerOffset() {
    const CCSize& size = m_pContainer->getContentSize();
    return CCPoint(m_tViewSize.width - size.width * m_pContainer->getScaleX(),
                   m_tViewSize.height - size.height * m_pContainer->getScaleY());
}

CCPoint CCScrollView::maxContainerOffset() { return CCPoint(0, 0); }

// Clamps the offset on the axes the view scrolls along, and does nothing when it is already in
// range, so no needless animation or delegate call follows.
void CCScrollView::relocateContainer(bool animated) {
    const CCPoint min = minContainerOffset();
    const CCPoint max = maxContainerOffset();
    const CCPoint old = m_pContainer->getPosition();
    float x = old.x;
    float y = old.y;
    if (m_eDirection == kCCScrollViewDirectionBoth || m_eDirection == kCCScrollViewDirectionHorizontal) {
        // The upper limit is applied last and so wins when the content is narrower than the view:
        // it rests at 0, against the left edge.
        x = std::min(std::max(x, min.x), max.x);
    }
    if (m_eDirection == kCCScrollViewDirectionBoth || m_eDirection == kCCScrollViewDirectionVertical) {
        // Here the lower limit wins instead. Content 150 high in a view 200 high has a minimum of
        // 50 and a maximum of 0, and ends at 50, with its top edge at the top of the view.
        y = std::max(std::min(y, max.y), min.y);
    }
    if (x != old.x || y != old.y) setContentOffset(CCPoint(x, y), animated);
}

// Widens the offset range by a fifth of the view on each side; decelerateScrolling stops a glide
// there. For a view 200 wide over content 500 wide, x may run from -340 to 40.
void CCScrollView::updateInset() {
    if (m_pContainer == nullptr) return;
    const CCPoint max = maxContainerOffset();
    const CCPoint min = minContainerOffset();
    m_fMaxInset = CCPoint(max.x + m_tViewSize.width * kInsetRatio, max.y + m_tViewSize.height * kInsetRatio);
    m_fMinInset = CCPoint(min.x - m_tViewSize.width * kInsetRatio, min.y - m_tViewSize.height * kInsetRatio);
}

// Scales about a fixed point: the middle of the view, or the midpoint between the fingers when a
// pinch has set m_fTouchLength. The content under that point is noted before scaling, and the
// container is then shifted to bring it back there.
void CCScrollView::setZoomScale(float s) {
    if (m_pContainer->getScale() == s) return;
    CCPoint center;
    if (m_fTouchLength == 0.0f) {
        center = convertToWorldSpace(CCPoint(m_tViewSize.width * 0.5f, m_tViewSize.height * 0.5f));
    } else {
        center = convertToWorldSpace(m_tTouchPoint);
    }
    const CCPoint oldCenter = m_pContainer->convertToNodeSpace(center);
    m_pContainer->setScale(std::max(m_fMinScale, std::min(m_fMaxScale, s)));
    const CCPoint newCenter = m_pContainer->convertToWorldSpace(oldCenter);
    if (m_pDelegate != nullptr) m_pDelegate->scrollViewDidZoom(this);
    // With the container at 0 and a fixed point at 100, going from scale 1 to 2 carries that
    // content to 200, so the offset becomes 0 + (100 - 200) = -100. The delegate hears of the zoom
    // before this shift and of the scroll after it.
    setContentOffset(m_pContainer->getPosition() + (center - newCenter));
}

// One step of the glide after a finger lifts: moves by the last drag distance, then shortens it. A
// distance of 10 gives steps of 10, 9.5, 9.025 and so on.
void CCScrollView::decelerateScrolling(float) {
    // A finger that has come down again takes over from the glide.
    if (m_bDragging) {
        unschedule(schedule_selector(CCScrollView::decelerateScrolling));
        return;
    }
    m_pContainer->setPosition(m_pContainer->getPosition() + m_tScrollDistance);
    const CCPoint pos = m_pContainer->getPosition();
    const CCPoint max = m_fMaxInset;
    const CCPoint min = m_fMinInset;
    m_tScrollDistance = m_tScrollDistance * kScrollDeaccelRate;
    // The container is already at this position; the call is what informs the delegate.
    setContentOffset(pos);
    // Ends when both axes are slow or either has reached its overshoot limit. relocateContainer
    // then animates the content back if it lies past an end.
    if ((std::fabs(m_tScrollDistance.x) <= kScrollDeaccelDist && std::fabs(m_tScrollDistance.y) <= kScrollDeaccelDist) ||
        pos.y >= max.y || pos.y <= min.y || pos.x >= max.x || pos.x <= min.x) {
        unschedule(schedule_selector(CCScrollView::decelerateScrolling));
        relocateContainer(true);
    }
}

// Only reports progress, since the action does the moving. It stops reporting once a finger starts
// a drag.
void CCScrollView::animatedScrollStep(float) {
    if (m_bDragging) {
        unschedule(schedule_selector(CCScrollView::animatedScrollStep));
        return;
    }
    if (m_pDelegate != nullptr) m_pDelegate->scrollViewDidScroll(this);
}

void CCScrollView::animatedScrollStopped(CCNode*) {
    unschedule(schedule_selector(CCScrollView::animatedScrollStep));
    if (m_pDelegate != nullptr) m_pDelegate->scrollViewDidScroll(this);
}

// Everything but the container itself goes into the container, so callers add content to the view
// directly and it scrolls and zooms with the rest.
void CCScrollView::addChild(CCNode* child, int zOrder, int tag) {
    if (child == nullptr) return;
    // The view holds its container even when the container is off the view:
    // the view or a node above it put into the container would hold itself.
    for (CCNode* node = this; node != nullptr; node = node->getParent()) {
        if (node == child) {
            CCLogCall("CCScrollView::addChild: a node cannot be its own descendant");
            return;
        }
    }
    // Overwrites whatever anchor the child had: a child's position in the view means its bottom
    // left corner.
    child->ignoreAnchorPointForPosition(false);
    child->setAnchorPoint(CCPoint(0, 0));
    if (m_pContainer != child) {
        m_pContainer->addChild(child, zOrder, tag);
    } else {
        CCLayer::addChild(child, zOrder, tag);
    }
}

// The shorter forms read the child's own tag and z order, hence their own null checks, and end in
// the three-argument form, which does the routing.
void CCScrollView::addChild(CCNode* child, int zOrder) {
    if (child == nullptr) return;
    addChild(child, zOrder, child->getTag());
}

void CCScrollView::addChild(CCNode* child) {
    if (child == nullptr) return;
    addChild(child, child->getZOrder(), child->getTag());
}

// Builds the window in world space from the converted origin and the product of all scales up the
// parent chain. The result is an upright rectangle, as a scissor box must be.
CCRect CCScrollView::getViewRect() {
    CCPoint screenPos = convertToWorldSpace(CCPoint(0, 0));
    float scaleX = getScaleX();
    float scaleY = getScaleY();
    for (CCNode* p = m_pParent; p != nullptr; p = p->getParent()) {
        scaleX *= p->getScaleX();
        scaleY *= p->getScaleY();
    }
    // Mirrored, the local origin lands on the right-hand side. With an origin at 300, a width of
    // 200 and a scale of -1, x moves to 100 and the width is 200 again.
    if (scaleX < 0.0f) {
        screenPos.x += m_tViewSize.width * scaleX;
        scaleX = -scaleX;
    }
    if (scaleY < 0.0f) {
        screenPos.y += m_tViewSize.height * scaleY;
        scaleY = -scaleY;
    }
    return CCRect(screenPos.x, screenPos.y, m_tViewSize.width * scaleX, m_tViewSize.height * scaleY);
}

bool CCScrollView::clipsChildrenAt(const CCPoint& worldPoint) {
    return m_bClippingToBounds && !getViewRect().containsPoint(worldPoint);
}

// Sets the scissor box for this view, and leaves in m_bScissorRestored and m_tParentScissorRect
// what afterDraw needs to undo it. The two calls must be paired around the drawing.
void CCScrollView::beforeDraw() {
    if (!m_bClippingToBounds) return;
    m_bScissorRestored = false;
    const CCRect frame = getViewRect();
    CCEGLView* view = CCDirector::sharedDirector()->getOpenGLView();
    if (view == nullptr) return;
    // An enclosing view is already clipping, so its box is saved and narrowed, never widened. A
    // frame from 50 to 250 inside a box from 0 to 200 leaves 50 to 200, a width of 150.
    if (view->isScissorEnabled()) {
        m_bScissorRestored = true;
        m_tParentScissorRect = view->getScissorRect();
        if (frame.intersectsRect(m_tParentScissorRect)) {
            const float x = std::max(frame.getMinX(), m_tParentScissorRect.getMinX());
            const float y = std::max(frame.getMinY(), m_tParentScissorRect.getMinY());
            const float xx = std::min(frame.getMaxX(), m_tParentScissorRect.getMaxX());
            const float yy = std::min(frame.getMaxY(), m_tParentScissorRect.getMaxY());
            view->setScissorInPoints(x, y, xx - x, yy - y);
        } else {
            // Wholly outside the enclosing box: nothing of the view shows, not
            // even what it holds beyond its own rectangle inside that box.
            view->setScissorInPoints(m_tParentScissorRect.origin.x, m_tParentScissorRect.origin.y, 0, 0);
        }
    } else {
        ccQuadQueueFlush();  // sprites queued before the view are not clipped by it
        glEnable(GL_SCISSOR_TEST);
        view->setScissorInPoints(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
    }
}

void CCScrollView::afterDraw() {
    if (!m_bClippingToBounds) return;
    CCEGLView* view = CCDirector::sharedDirector()->getOpenGLView();
    // An inner view hands the enclosing box back; switching the test off here would leave the
    // outer view's remaining children unclipped.
    if (m_bScissorRestored) {
        if (view != nullptr) {
            view->setScissorInPoints(m_tParentScissorRect.origin.x, m_tParentScissorRect.origin.y,
                                     m_tParentScissorRect.size.width, m_tParentScissorRect.size.height);
        }
    } else {
        ccQuadQueueFlush();  // the view's own sprites are
        glDisable(GL_SCISSOR_TEST);
    }
}

// The matrix, the grid capture and the scissor box are opened in that order and closed in reverse.
// The box covers children and the view's own drawing alike.
void CCScrollView::visit() {
    if (!isVisible()) return;
    kmGLPushMatrix();
    CCGridBase* captured = beginGridCaptureInPlace();
    transform();
    beforeDraw();
    if (m_pChildren != nullptr && m_pChildren->count() > 0) {
        // The list is re-read every round: a child's visit may change it.
        ccArray* data = m_pChildren->data;
        // Shared by both loops: the second goes on where the first met a child with a z order of 0
        // or more. This relies on the list being in z order.
        unsigned int i = 0;
        for (; i < data->num; ++i) {
            CCNode* child = static_cast<CCNode*>(data->arr[i]);
            if (child->getZOrder() < 0) {
                child->visit();
            } else {
                break;
            }
        }
        draw();
        for (; i < data->num; ++i) {
            static_cast<CCNode*>(data->arr[i])->visit();
        }
    } else {
        draw();
    }
    afterDraw();
    endGridCapture(captured);
    kmGLPopMatrix();
}

unsigned int CCScrollView::trackedTouchCount() { return m_pTouches != nullptr ? m_pTouches->count() : 0; }

bool CCScrollView::ccTouchBegan(CCTouch* touch, CCEvent*) {
    if (!isVisible() || touch == nullptr) return false;
    const CCRect frame = getViewRect();
    // Once a drag is under way m_bTouchMoved is set, and further fingers are refused, so a drag
    // cannot turn into a pinch halfway.
    if (m_pTouches->count() > 2 || m_bTouchMoved ||
        !frame.containsPoint(m_pContainer->convertToWorldSpace(m_pContainer->convertTouchToNodeSpace(touch)))) {
        return false;
    }
    // Inside another scroll view (or a clipping layout) the view shows only in that
    // one's window: where it is clipped away the touch is on what shows there.
    if (isClippedAwayAt(touch->getLocation())) return false;
    // A touch already listed is not added twice, which would make one finger count as two.
    if (!m_pTouches->containsObject(touch)) m_pTouches->addObject(touch);

    // The first finger starts a possible drag. Clearing the distance drops what an earlier glide
    // left, and a zero touch length makes setZoomScale use the middle of the view.
    if (m_pTouches->count() == 1) {
        m_tTouchPoint = convertTouchToNodeSpace(touch);
        m_bTouchMoved = false;
        m_bDragging = true;
        m_tScrollDistance = CCPoint(0, 0);
        m_fTouchLength = 0.0f;
    } else if (m_pTouches->count() == 2) {
        CCTouch* a = static_cast<CCTouch*>(m_pTouches->objectAtIndex(0));
        CCTouch* b = static_cast<CCTouch*>(m_pTouches->objectAtIndex(1));
        // The midpoint is kept in the view's space and stays the fixed point of the zoom, while
        // the finger distance below is measured in the container's space.
        m_tTouchPoint = (convertTouchToNodeSpace(a) + convertTouchToNodeSpace(b)) * 0.5f;
        m_fTouchLength = distanceBetween(m_pContainer->convertTouchToNodeSpace(a), m_pContainer->convertTouchToNodeSpace(b));
        // Sends later moves to the pinch branch of ccTouchMoved. It stays off when one of the two
        // fingers lifts, so the remaining one does not drag.
        m_bDragging = false;
    }
    return true;
}

void CCScrollView::ccTouchMoved(CCTouch* touch, CCEvent*) {
    if (!isVisible() || touch == nullptr || !m_pTouches->containsObject(touch)) return;

    if (m_pTouches->count() == 1 && m_bDragging) {
        const CCRect frame = getViewRect();
        const CCPoint newPoint = convertTouchToNodeSpace(static_cast<CCTouch*>(m_pTouches->objectAtIndex(0)));
        CCPoint moveDistance = newPoint - m_tTouchPoint;

        float distance;
        // The distance is signed along a single axis, hence the absolute value below. Movement
        // across the scrolling direction does not count towards starting a drag.
        if (m_eDirection == kCCScrollViewDirectionVertical) {
            distance = moveDistance.y;
        } else if (m_eDirection == kCCScrollViewDirectionHorizontal) {
            distance = moveDistance.x;
        } else {
            distance = std::sqrt(moveDistance.getLengthSq());
        }

        // At 160 dots per inch and scale 1, 6 points are 0.0375 inch and are ignored, while 8
        // points are 0.05 inch and start the drag.
        if (!m_bTouchMoved && std::fabs(pointsToInches(distance)) < kMoveInch) return;
        // The move that crosses the threshold shifts nothing, or the content would jump by the
        // whole distance gathered so far.
        if (!m_bTouchMoved) moveDistance = CCPoint(0, 0);

        // Updated even when the finger is outside the window, so the content does not leap when
        // the finger comes back in.
        m_tTouchPoint = newPoint;
        m_bTouchMoved = true;

        if (frame.containsPoint(convertToWorldSpace(newPoint))) {
            if (m_eDirection == kCCScrollViewDirectionVertical) {
                moveDistance = CCPoint(0, moveDistance.y);
            } else if (m_eDirection == kCCScrollViewDirectionHorizontal) {
                moveDistance = CCPoint(moveDistance.x, 0);
            }
            // The latest step doubles as the starting speed of the glide in decelerateScrolling.
            m_tScrollDistance = moveDistance;
            setContentOffset(m_pContainer->getPosition() + moveDistance);
        }
    } else if (m_pTouches->count() == 2 && !m_bDragging) {
        CCTouch* a = static_cast<CCTouch*>(m_pTouches->objectAtIndex(0));
        CCTouch* b = static_cast<CCTouch*>(m_pTouches->objectAtIndex(1));
        const float len =
            distanceBetween(m_pContainer->convertTouchToNodeSpace(a), m_pContainer->convertTouchToNodeSpace(b));
        // Two touches that began on one spot give no ratio to zoom by.
        if (m_fTouchLength == 0.0f || !std::isfinite(len / m_fTouchLength)) return;
        // The starting length needs no update, because lengths are measured in the scaled
        // container. Fingers spread from 100 to 200 at scale 1 give scale 2, if the limits allow
        // it; the same spread then measures 100 again, and the zoom holds.
        setZoomScale(getZoomScale() * len / m_fTouchLength);
    }
}

void CCScrollView::ccTouchEnded(CCTouch* touch, CCEvent*) {
    // Hidden, the view does not glide on, but the touch ends all the same: kept,
    // it would turn every later touch into the second finger of a pinch.
    if (touch != nullptr && m_pTouches->containsObject(touch)) {
        // Tested before the touch is removed, so a count of 1 means the last finger is lifting.
        // Only a real drag glides; a tap leaves the content alone.
        if (isVisible() && m_pTouches->count() == 1 && m_bTouchMoved) {
            schedule(schedule_selector(CCScrollView::decelerateScrolling));
        }
        m_pTouches->removeObject(touch);
    }
    // Clearing m_bDragging also lets the glide just scheduled run, since decelerateScrolling stops
    // itself while a drag is on.
    if (m_pTouches->count() == 0) {
        m_bDragging = false;
        m_bTouchMoved = false;
    }
}

void CCScrollView::ccTouchCancelled(CCTouch* touch, CCEvent*) {
    // Hidden or not, as in ccTouchEnded.
    if (touch != nullptr && m_pTouches->containsObject(touch)) {
        // A drag cut short does not glide on, but it comes back inside the
        // content when it was left past an end.
        const bool dragged = m_pTouches->count() == 1 && m_bTouchMoved;
        // The removal comes after the test above, which needs this touch still counted.
        m_pTouches->removeObject(touch);
        if (dragged && isVisible()) relocateContainer(true);
    }
    if (m_pTouches->count() == 0) {
        m_bDragging = false;
        m_bTouchMoved = false;
    }
}

// As a targeted delegate the view gets one touch per call. The last argument leaves touches
// unswallowed, so they also reach delegates further down, such as those of the content.
void CCScrollView::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), false);
}

// With touches off, the end of a touch in progress may not arrive, so the tracked ones are
// forgotten at once.
void CCScrollView::setTouchEnabled(bool enabled) {
    CCLayer::setTouchEnabled(enabled);
    if (!enabled) dropTouches();
}

// Forgets the fingers without starting a glide or moving the content. The list may still be null
// if touches are switched off before initialisation.
void CCScrollView::dropTouches() {
    m_bDragging = false;
    m_bTouchMoved = false;
    if (m_pTouches != nullptr) m_pTouches->removeAllObjects();
}

// A finger held while the view leaves the stage must not be counted when the view returns.
void CCScrollView::onExit() {
    dropTouches();
    CCLayer::onExit();
}

// A kind has at most one handler: the previous one is handed back to the script engine before the
// new one is stored.
void CCScrollView::registerScriptHandler(int handler, int kind) {
    unregisterScriptHandler(kind);
    m_mapScriptHandler[kind] = handler;
}

void CCScrollView::unregisterScriptHandler(int kind) {
    auto it = m_mapScriptHandler.find(kind);
    if (it == m_mapScriptHandler.end()) return;
    const int handler = it->second;
    // The entry goes before the engine is called, so a call back into this view no longer finds
    // it; the handler was copied because erasing invalidates the iterator.
    m_mapScriptHandler.erase(it);
    CCScriptEngineProtocol* engine = currentScriptEngine();
    if (engine != nullptr && handler != 0) engine->removeScriptHandler(handler);
}

// Returns 0 when no handler is set for the kind.
int CCScrollView::getScriptHandler(int kind) {
    auto it = m_mapScriptHandler.find(kind);
    return it != m_mapScriptHandler.end() ? it->second : 0;
}

// Starts from the front each round, because every call erases the entry it was given.
void CCScrollView::unregisterAllScriptHandler() {
    while (!m_mapScriptHandler.empty()) unregisterScriptHandler(m_mapScriptHandler.begin()->first);
}

// Keeps an adapter alive for as long as the view, one per key. Retaining the new one first makes
// it harmless to pass the adapter already held, and null just clears the key.
void CCScrollView::holdAdapter(const std::string& key, CCObject* adapter) {
    CC_SAFE_RETAIN(adapter);
    auto it = m_heldAdapters.find(key);
    if (it != m_heldAdapters.end()) {
        CCObject* old = it->second;
        m_heldAdapters.erase(it);
        old->release();
    }
    if (adapter != nullptr) m_heldAdapters[key] = adapter;
}

// Returns true when the wheel was over the view and is used up, even if the content is at its end
// and cannot move further.
bool CCScrollView::scrollByWheel(const CCPoint& point, float dx, float dy) {
    // A view whose touches are off is kept still by its game: the wheel passes it by.
    if (!isTouchEnabled()) return false;
    // Testing in the view's own space takes its scale and rotation into account; points on the
    // border count as inside.
    const CCPoint local = convertToNodeSpace(point);
    if (local.x < 0 || local.y < 0 || local.x > m_tViewSize.width || local.y > m_tViewSize.height) return false;
    if (m_pContainer == nullptr) return true;
    const float step = CCMouseDispatcher::kWheelStep;
    CCPoint offset = getContentOffset();
    // Turned towards the player, the wheel shows what is below: the content rises.
    if (m_eDirection == kCCScrollViewDirectionVertical || m_eDirection == kCCScrollViewDirectionBoth) {
        // A negative dy raises the offset and so brings up content from below.
        offset.y -= dy * step;
    }
    // A view that scrolls only sideways has no use for dy as such, so both deltas go into its
    // horizontal step; with both directions open each delta drives its own axis.
    if (m_eDirection == kCCScrollViewDirectionHorizontal) {
        offset.x -= CCMouseDispatcher::wheelAcross(dx, dy) * step;
    } else if (m_eDirection == kCCScrollViewDirectionBoth) {
        offset.x -= dx * step;
    }
    const CCPoint lowest = minContainerOffset();
    const CCPoint highest = maxContainerOffset();
    // Clamped before it is applied, so unlike a drag the wheel never overshoots and needs no
    // bounce afterwards.
    offset.x = std::max(lowest.x, std::min(highest.x, offset.x));
    offset.y = std::max(lowest.y, std::min(highest.y, offset.y));
    setContentOffset(offset, false);
    return true;
}
