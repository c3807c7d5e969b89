// UIDragPanel.cpp: free dragging, the eased auto move after a release, berth
// detection against the panel's edges and the bounce back from beyond them. The
// panel animates its inner container itself, frame by frame.
#include "gui/UIDragPanel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/CCArray.h"
#include "base/CCCreateHelpers.h"
#include "base/CCPointExtension.h"
#include "gui/ScrollContentSize.h"
#include "gui/ScrollTouches.h"
#include "gui/TimeStep.h"
#include "nodes/CCNode.h"
#include "platform/CCCommon.h"

namespace {

// Moves an inner container inside a clipped panel, by the finger during a drag and by update()
// afterwards. beginDrag(), continueDrag() and endDrag() carry a drag; a release turns the average
// slide into a glide in startAutoMove(), which actionStep() advances once per update. m_eMoveType
// says which motion is running, and so which ease rate and which finishing method apply. With
// bounce off, moves are clipped at the panel's edges and reaching one raises a berth event; with
// bounce on, content may pass an edge and startBounce() brings it back. The child and layout
// methods forward to the inner container.
const char* const kBerthNames[8] = {"berthToLeftBottom", "berthToLeftTop", "berthToRightBottom", "berthToRightTop",
                                    "berthToLeft",       "berthToTop",     "berthToRight",       "berthToBottom"};
// Both tables are indexed by direction minus 1 and must keep the order of the direction enums:
// direction 1 reads entry 0, left-bottom, and direction 8 reads entry 7, bottom. A swapped entry
// would give scripts a wrong name while native listeners still got the right code.
const char* const kBounceNames[8] = {"bounceToLeftBottom", "bounceToLeftTop", "bounceToRightBottom",
                                     "bounceToRightTop",   "bounceToLeft",    "bounceToTop",
                                     "bounceToRight",      "bounceToBottom"};

// The event code of a berth direction (1..8).
int berthCode(int direction) { return direction - 1; }

}  // namespace

// The inner container stays null until initRenderer() runs, which is why so many methods test it.
// By default bounce is off, and glides last half a second with an ease rate of 2.
UIDragPanel::UIDragPanel()
    : m_pInnerContainer(nullptr),
      m_bTouchPressed(false),
      m_bBounceStartedInDrag(false),
      m_touchLastLocation(CCPointZero),
      m_touchStartWorldLocation(CCPointZero),
      m_touchEndWorldLocation(CCPointZero),
      m_fSlidTime(0.0f),
      m_eMoveType(DRAGPANEL_MOVE_TYPE_AUTOMOVE),
      m_fAutoMoveDuration(0.5f),
      m_fAutoMoveEaseRate(2.0f),
      m_eBerthDirection(DRAGPANEL_BERTH_DIR_NONE),
      m_bBounceEnable(false),
      m_eBounceDirection(DRAGPANEL_BOUNCE_DIR_NONE),
      m_fBounceDuration(0.5f),
      m_fBounceEaseRate(2.0f),
      m_pEventListener(nullptr),
      m_pfnEventSelector(nullptr),
      m_bRunningAction(false),
      m_fDuration(0.0f),
      m_elapsed(0.0f),
      m_bFirstTick(false),
      m_positionDelta(CCPointZero),
      m_startPosition(CCPointZero),
      m_previousPosition(CCPointZero) {}

UIDragPanel::~UIDragPanel() = default;

UIDragPanel* UIDragPanel::create() {
    UIDragPanel* widget = new UIDragPanel();
    return autoreleasedOrDeleted(widget, widget->init());
}

bool UIDragPanel::init() {
    if (m_pRenderer != nullptr) return true;
    if (!Layout::init()) return false;
    // update() drives the glide, the bounce and the slide timer; without it the content would
    // follow the finger but never move on after a release.
    setUpdateEnabled(true);
    setTouchEnabled(true);
    // The inner container is often larger than the panel, so without clipping it would be drawn
    // beyond the panel's edges.
    setClippingEnabled(true);
    return true;
}

void UIDragPanel::initRenderer() {
    if (m_pRenderer != nullptr) return;
    Layout::initRenderer();
    m_pInnerContainer = Layout::create();
    // The qualified call is essential: this class's own addChild() forwards to the inner container
    // and would try to add the container to itself.
    UIWidget::addChild(m_pInnerContainer);
}

const char* UIDragPanel::getDescription() const { return "DragPanel"; }

void UIDragPanel::setClippingEnabled(bool able) { Layout::setClippingEnabled(able); }

// Children go to the inner container so that they move with it; removal and getChildren() look in
// the same place. The container itself therefore never appears among the children reported.
bool UIDragPanel::addChild(UIWidget* widget) {
    if (m_pInnerContainer != nullptr) m_pInnerContainer->addChild(widget);
    return true;
}

bool UIDragPanel::removeChild(UIWidget* child) {
    return m_pInnerContainer != nullptr && m_pInnerContainer->removeChild(child);
}

void UIDragPanel::removeAllChildren() {
    if (m_pInnerContainer != nullptr) m_pInnerContainer->removeAllChildren();
}

CCArray* UIDragPanel::getChildren() {
    return m_pInnerContainer != nullptr ? m_pInnerContainer->getChildren() : nullptr;
}

void UIDragPanel::setLayoutType(int type) {
    if (m_pInnerContainer != nullptr) m_pInnerContainer->setLayoutType(type);
}

// Falls back to the panel's own type while there is no inner container to ask.
int UIDragPanel::getLayoutType() const {
    return m_pInnerContainer != nullptr ? m_pInnerContainer->getLayoutType() : Layout::getLayoutType();
}

void UIDragPanel::doLayout() {
    if (m_pInnerContainer != nullptr) m_pInnerContainer->doLayout();
}

void UIDragPanel::onSizeChanged() {
    Layout::onSizeChanged();
    if (m_pInnerContainer == nullptr) return;
    const CCSize inner = m_pInnerContainer->getSize();
    // Grows the container to cover the panel but never shrinks it. A 300x500 container in a panel
    // resized to 400x400 becomes 400x500. A container smaller than the panel could not satisfy
    // both opposite edge tests at once.
    m_pInnerContainer->setSize(CCSize(std::fmax(inner.width, m_size.width), std::fmax(inner.height, m_size.height)));
}

const CCSize& UIDragPanel::getInnerContainerSize() {
    return m_pInnerContainer != nullptr ? m_pInnerContainer->getContentSize() : m_size;
}

void UIDragPanel::setInnerContainerSize(const CCSize& size) {
    if (m_pInnerContainer == nullptr) return;
    const CCSize inner = scroll_content::innerSizeFor(size, m_size, "UIDragPanel");
    m_pInnerContainer->setSize(inner);
    // Lines up the tops, so the content starts at its upper end. With a panel 200 high and a
    // container 500 high, y becomes 200 - 500 = -300.
    m_pInnerContainer->setPosition(ccp(0.0f, m_size.height - inner.height));
}

void UIDragPanel::setAutoMoveDuration(float duration) {
    // With an infinite or NaN duration the test m_elapsed >= m_fDuration in update() would never
    // hold, so the glide would never finish.
    if (!std::isfinite(duration)) {
        CCLogCall("UIDragPanel:setAutoMoveDuration: a glide of %g seconds would never end; the duration stays %g",
                  static_cast<double>(duration), static_cast<double>(m_fAutoMoveDuration));
        return;
    }
    m_fAutoMoveDuration = duration;
}

void UIDragPanel::setAutoMoveEaseRate(float rate) {
    // The glide moves by t^(1/rate) of its way: below 0 that is infinite at the start.
    if (std::isnan(rate) || rate < 0.0f) {
        CCLogCall("UIDragPanel:setAutoMoveEaseRate: the rate %g is not a number of 0 or more; the rate stays %g",
                  static_cast<double>(rate), static_cast<double>(m_fAutoMoveEaseRate));
        return;
    }
    // Zero is accepted and makes actionStep() jump at the end instead of easing. A rate of 2 takes
    // the square root of the progress, a fast start with a slow finish.
    m_fAutoMoveEaseRate = rate;
}

const CCPoint& UIDragPanel::getInnerContainerPosition() {
    return m_pInnerContainer != nullptr ? m_pInnerContainer->getPosition() : CCPointZero;
}

void UIDragPanel::setInnerContainerPosition(const CCPoint& point, bool animated) {
    if (m_pInnerContainer == nullptr) return;
    // Every later move adds to the content's place: one that is no number stays so.
    if (std::isnan(point.x) || std::isnan(point.y)) {
        CCLogCall("UIDragPanel:setInnerContainerPosition: the position (%g, %g) is not a number; the content stays "
                  "where it is",
                  static_cast<double>(point.x), static_cast<double>(point.y));
        return;
    }
    // Turned into an offset so that the same edge clipping applies; the content may stop short of
    // the requested point.
    setInnerContainerOffset(ccpSub(point, m_pInnerContainer->getPosition()), animated);
}

void UIDragPanel::setInnerContainerOffset(const CCPoint& offset, bool animated) {
    if (m_pInnerContainer == nullptr) return;
    if (std::isnan(offset.x) || std::isnan(offset.y)) {
        CCLogCall("UIDragPanel:setInnerContainerOffset: the offset (%g, %g) is not a number; the content stays "
                  "where it is",
                  static_cast<double>(offset.x), static_cast<double>(offset.y));
        return;
    }
    CCPoint delta = offset;
    // The clip applies even when bounce is enabled. It also deals with infinite offsets, which
    // pass the NaN test: an infinite move crosses an edge and is replaced by the distance to that
    // edge.
    if (checkToBoundaryWithDeltaPosition(delta)) delta = calculateToBoundaryDeltaPosition(delta);
    if (animated) {
        actionStartWithWidget(m_fAutoMoveDuration, delta);
        return;
    }
    moveWithDelta(delta);
    if (checkBerth()) berthEvent();
}

// Does no clipping and no null test; callers do both beforehand where they are needed.
void UIDragPanel::moveWithDelta(const CCPoint& delta) {
    m_pInnerContainer->setPosition(ccpAdd(m_pInnerContainer->getPosition(), delta));
}

// Tells whether the move would open a gap between the container and the panel. Landing exactly on
// an edge does not count, so a clipped move passes this test.
bool UIDragPanel::checkToBoundaryWithDeltaPosition(const CCPoint& delta) {
    const float L = m_pInnerContainer->getLeftInParent(), R = m_pInnerContainer->getRightInParent();
    const float T = m_pInnerContainer->getTopInParent(), B = m_pInnerContainer->getBottomInParent();
    return L + delta.x > 0.0f || R + delta.x < m_size.width || T + delta.y < m_size.height || B + delta.y > 0.0f;
}

// Shortens the move so that the crossed edge lands exactly on the panel's edge, leaving the other
// axis alone. With the left side at -10 and a move of 25, the side would end at 15, so x becomes
// 10 and the side stops at 0.
CCPoint UIDragPanel::calculateToBoundaryDeltaPosition(const CCPoint& delta) {
    const float L = m_pInnerContainer->getLeftInParent(), R = m_pInnerContainer->getRightInParent();
    const float T = m_pInnerContainer->getTopInParent(), B = m_pInnerContainer->getBottomInParent();
    const float W = m_size.width, H = m_size.height;
    const bool left = L + delta.x > 0.0f, right = R + delta.x < W;
    const bool top = T + delta.y < H, bottom = B + delta.y > 0.0f;
    // Corners come first: testing a single edge earlier would correct one axis and let the other
    // run past its edge.
    if (left && bottom) return ccp(-L, -B);
    if (left && top) return ccp(-L, H - T);
    if (right && bottom) return ccp(W - R, -B);
    if (right && top) return ccp(W - R, H - T);
    if (left) return ccp(-L, delta.y);
    if (right) return ccp(W - R, delta.y);
    if (top) return ccp(delta.x, H - T);
    if (bottom) return ccp(delta.x, -B);
    return delta;
}

// Compares exactly, so an edge a fraction away is no berth. When no edge matches, the previous
// direction is kept, which is why continueDrag() and autoMoveOver() set it back to none
// themselves.
bool UIDragPanel::checkBerth() {
    const float L = m_pInnerContainer->getLeftInParent(), R = m_pInnerContainer->getRightInParent();
    const float T = m_pInnerContainer->getTopInParent(), B = m_pInnerContainer->getBottomInParent();
    const float W = m_size.width, H = m_size.height;
    // Corners are tested before single edges, since content lying in a corner also satisfies both
    // single-edge tests.
    if (L == 0.0f && B == 0.0f) m_eBerthDirection = DRAGPANEL_BERTH_DIR_LEFTBOTTOM;
    else if (L == 0.0f && T == H) m_eBerthDirection = DRAGPANEL_BERTH_DIR_LFETTOP;
    else if (R == W && B == 0.0f) m_eBerthDirection = DRAGPANEL_BERTH_DIR_RIGHTBOTTOM;
    else if (R == W && T == H) m_eBerthDirection = DRAGPANEL_BERTH_DIR_RIGHTTOP;
    else if (L == 0.0f) m_eBerthDirection = DRAGPANEL_BERTH_DIR_LEFT;
    else if (R == W) m_eBerthDirection = DRAGPANEL_BERTH_DIR_RIGHT;
    else if (T == H) m_eBerthDirection = DRAGPANEL_BERTH_DIR_TOP;
    else if (B == 0.0f) m_eBerthDirection = DRAGPANEL_BERTH_DIR_BOTTOM;
    return m_eBerthDirection != DRAGPANEL_BERTH_DIR_NONE;
}

void UIDragPanel::raise(int code, const char* name) {
    // The listener may release the panel, and executeScriptEvent() still needs it afterwards.
    ScopedRetain hold(this);
    if (m_pEventListener != nullptr && m_pfnEventSelector != nullptr) {
        (m_pEventListener->*m_pfnEventSelector)(this, static_cast<DragPanelEventType>(code));
    }
    executeScriptEvent(name);
}

void UIDragPanel::berthEvent() {
    const int direction = m_eBerthDirection;
    // Guards the table lookup: none or an out-of-range direction would index outside kBerthNames.
    if (direction < DRAGPANEL_BERTH_DIR_LEFTBOTTOM || direction > DRAGPANEL_BERTH_DIR_BOTTOM) return;
    const int code = berthCode(direction);
    raise(code, kBerthNames[code]);
}

// The same test as checkToBoundaryWithDeltaPosition(), applied to where the container is now.
bool UIDragPanel::isOutOfBounds() {
    return m_pInnerContainer->getLeftInParent() > 0.0f || m_pInnerContainer->getRightInParent() < m_size.width ||
           m_pInnerContainer->getTopInParent() < m_size.height || m_pInnerContainer->getBottomInParent() > 0.0f;
}

// Replaces any motion in progress. The caller sets m_eMoveType, which selects the easing and the
// finishing method.
void UIDragPanel::actionStartWithWidget(float duration, const CCPoint& delta) {
    m_bRunningAction = true;
    // A zero duration would make update() treat the motion as finished before its first step, and
    // the content would never move. The tiny value lets the steps run and reach the target.
    m_fDuration = duration == 0.0f ? FLT_EPSILON : duration;
    m_elapsed = 0.0f;
    m_bFirstTick = true;
    m_positionDelta = delta;
    m_startPosition = m_pInnerContainer->getPosition();
    m_previousPosition = m_startPosition;
}

void UIDragPanel::actionStep(float dt) {
    // The first step ignores dt, because that time passed partly before the motion began; the
    // motion starts at elapsed 0.
    if (m_bFirstTick) {
        m_bFirstTick = false;
        m_elapsed = 0.0f;
    } else {
        m_elapsed += dt;
    }
    float t = m_elapsed / std::fmax(m_fDuration, FLT_EPSILON);
    t = std::fmax(0.0f, std::fmin(1.0f, t));
    float rate = 0.0f;
    if (m_eMoveType == DRAGPANEL_MOVE_TYPE_BOUNCE) rate = m_fBounceEaseRate;
    else if (m_eMoveType == DRAGPANEL_MOVE_TYPE_AUTOMOVE) rate = m_fAutoMoveEaseRate;
    float eased;
    // Avoids 1 / 0 below: the content waits and takes the whole way in one jump when the time is
    // up.
    if (rate == 0.0f) {
        eased = t >= 1.0f ? 1.0f : 0.0f;
    } else {
        // With rate 2, a quarter of the time gives 0.25^(1/2) = 0.5, half of the way.
        eased = std::pow(t, 1.0f / rate);
    }
    const CCPoint current = m_pInnerContainer->getPosition();
    // Carries over any movement made by other code since the last step, so the animation adds to
    // it instead of undoing it. If the last step left the content at 10 and it is now at 15, the
    // start shifts by 5.
    m_startPosition = ccpAdd(m_startPosition, ccpSub(current, m_previousPosition));
    const CCPoint target = ccpAdd(m_startPosition, ccpMult(m_positionDelta, eased));
    m_pInnerContainer->setPosition(target);
    m_previousPosition = target;
    // A glide is cut short at the step that crosses an edge, and the bounce starts from there.
    if (m_eMoveType == DRAGPANEL_MOVE_TYPE_AUTOMOVE && m_bBounceEnable && isOutOfBounds()) {
        m_eMoveType = DRAGPANEL_MOVE_TYPE_NONE;
        startBounce();
    }
}

void UIDragPanel::startBounce() {
    // Restarting a running bounce would reset its clock and stretch it out.
    if (m_eMoveType == DRAGPANEL_MOVE_TYPE_BOUNCE) return;
    m_bRunningAction = false;
    m_eMoveType = DRAGPANEL_MOVE_TYPE_BOUNCE;
    const float L = m_pInnerContainer->getLeftInParent(), R = m_pInnerContainer->getRightInParent();
    const float T = m_pInnerContainer->getTopInParent(), B = m_pInnerContainer->getBottomInParent();
    const float W = m_size.width, H = m_size.height;
    CCPoint from = CCPointZero, to = CCPointZero;
    // Corners first, so that an overshoot on both axes is corrected in one diagonal move. Only the
    // difference between the two points matters: left 30 and bottom 20 past the edges give a move
    // of (-30, -20).
    if (L > 0.0f && B > 0.0f) {
        m_eBounceDirection = DRAGPANEL_BOUNCE_DIR_LEFTBOTTOM;
        from = ccp(L, B), to = ccp(0.0f, 0.0f);
    } else if (L > 0.0f && T < H) {
        m_eBounceDirection = DRAGPANEL_BOUNCE_DIR_LEFTTOP;
        from = ccp(L, T), to = ccp(0.0f, H);
    } else if (R < W && B > 0.0f) {
        m_eBounceDirection = DRAGPANEL_BOUNCE_DIR_RIGHTBOTTOM;
        from = ccp(R, B), to = ccp(W, 0.0f);
    } else if (R < W && T < H) {
        m_eBounceDirection = DRAGPANEL_BOUNCE_DIR_RIGHTTOP;
        from = ccp(R, T), to = ccp(W, H);
    } else if (L > 0.0f) {
        m_eBounceDirection = DRAGPANEL_BOUNCE_DIR_LEFT;
        from = ccp(L, B), to = ccp(0.0f, B);
    } else if (T < H) {
        m_eBounceDirection = DRAGPANEL_BOUNCE_DIR_TOP;
        from = ccp(L, T), to = ccp(L, H);
    } else if (R < W) {
        m_eBounceDirection = DRAGPANEL_BOUNCE_DIR_RIGHT;
        from = ccp(R, B), to = ccp(W, B);
    } else if (B > 0.0f) {
        m_eBounceDirection = DRAGPANEL_BOUNCE_DIR_BOTTOM;
        from = ccp(L, B), to = ccp(L, 0.0f);
    }
    actionStartWithWidget(m_fBounceDuration, ccpSub(to, from));
}

void UIDragPanel::bounceOver() {
    m_eMoveType = DRAGPANEL_MOVE_TYPE_NONE;
    // Copied first, since the listener called by raise() could start something that changes the
    // field.
    const int direction = m_eBounceDirection;
    if (direction >= DRAGPANEL_BOUNCE_DIR_LEFTBOTTOM && direction <= DRAGPANEL_BOUNCE_DIR_BOTTOM) {
        // The bounce codes follow one another from the left-bottom event, so direction 1 gives
        // that first code.
        raise(direction - 1 + DRAGPANEL_EVENT_BOUNCE_LEFTBOTTOM, kBounceNames[direction - 1]);
    }
    m_eBounceDirection = DRAGPANEL_BOUNCE_DIR_NONE;
}

void UIDragPanel::startAutoMove() {
    m_eMoveType = DRAGPANEL_MOVE_TYPE_AUTOMOVE;
    m_bRunningAction = false;
    // A release in the press frame has no measurable slide: it starts no glide
    // (the delta would divide by zero).
    if (m_fSlidTime <= 0.016f) {
        m_fSlidTime = 0.0f;
        m_eMoveType = DRAGPANEL_MOVE_TYPE_NONE;
        // Content dragged past an edge and let go at once still has to come back.
        if (m_bBounceEnable && isOutOfBounds()) startBounce();
        return;
    }
    // Counts the slide in sixtieths of a second, so the glide covers the average distance per such
    // step. A slide of 300 units in 0.5 s is 30 steps and gives a glide of 10 units.
    const float frames = m_fSlidTime * 60.0f;
    CCPoint delta = ccp((m_touchEndWorldLocation.x - m_touchStartWorldLocation.x) / frames,
                        (m_touchEndWorldLocation.y - m_touchStartWorldLocation.y) / frames);
    m_fSlidTime = 0.0f;
    // With bounce on, the glide may leave the edges, and actionStep() turns it into a bounce when
    // it does.
    if (!m_bBounceEnable && checkToBoundaryWithDeltaPosition(delta)) delta = calculateToBoundaryDeltaPosition(delta);
    actionStartWithWidget(m_fAutoMoveDuration, delta);
}

void UIDragPanel::autoMoveOver() {
    m_eMoveType = DRAGPANEL_MOVE_TYPE_NONE;
    if (checkBerth()) {
        berthEvent();
        // Cleared after the event because checkBerth() keeps an old direction when nothing
        // matches, and the next glide would then report this berth again.
        m_eBerthDirection = DRAGPANEL_BERTH_DIR_NONE;
    }
}

void UIDragPanel::update(float dt) {
    if (!widget_time::isUsableTimeStep(dt, "UIDragPanel:update")) return;
    // Berth and bounce listeners run inside this call and may release the panel.
    ScopedRetain hold(this);
    if (m_bRunningAction && m_pInnerContainer != nullptr) {
        // The end is tested before stepping, so the step that reaches full time is drawn and the
        // finishing method runs one update later. With 0.5 s and steps of 0.2 s, elapsed goes 0,
        // 0.2, 0.4, 0.6, and the fifth update ends the motion.
        if (m_elapsed >= m_fDuration) {
            if (m_eMoveType == DRAGPANEL_MOVE_TYPE_BOUNCE) bounceOver();
            else if (m_eMoveType == DRAGPANEL_MOVE_TYPE_AUTOMOVE) autoMoveOver();
            m_bRunningAction = false;
        } else {
            actionStep(dt);
        }
    }
    // Measures the slide from the reset in beginDrag() to the release; startAutoMove() divides by
    // it.
    if (m_bTouchPressed) m_fSlidTime += dt;
}

void UIDragPanel::beginDrag(const CCPoint& touchPoint) {
    if (m_pRenderer == nullptr || m_pInnerContainer == nullptr) return;  // made by new, never initialised
    const CCSize inner = m_pInnerContainer->getSize();
    // Nothing to scroll when the container fits both ways. If it is larger in one direction only,
    // the drag begins and clipping holds the other axis.
    if (inner.width <= m_size.width && inner.height <= m_size.height) {
        m_bTouchPressed = false;
        return;
    }
    m_bTouchPressed = true;
    m_bBounceStartedInDrag = false;
    if (m_bRunningAction) {
        // A bounce cannot be caught: the touch is dropped, so later moves and the release are
        // ignored and the bounce runs to its end.
        if (m_eMoveType == DRAGPANEL_MOVE_TYPE_BOUNCE) {
            m_bTouchPressed = false;
        } else if (m_eMoveType == DRAGPANEL_MOVE_TYPE_AUTOMOVE) {
            // A glide stops where it is under the finger, without autoMoveOver() and so without a
            // berth event.
            m_eMoveType = DRAGPANEL_MOVE_TYPE_NONE;
            m_bRunningAction = false;
        }
    }
    // The last location is in the panel's own space, for moving the content, while the start is in
    // world space to match the end point used for the glide.
    m_touchLastLocation = m_pRenderer->convertToNodeSpace(touchPoint);
    m_touchStartWorldLocation = touchPoint;
    m_fSlidTime = 0.0f;
}

void UIDragPanel::continueDrag(const CCPoint& touchPoint) {
    if (m_pRenderer == nullptr || m_pInnerContainer == nullptr) return;
    if (!m_bTouchPressed || m_bBounceStartedInDrag) return;
    const CCPoint nsp = m_pRenderer->convertToNodeSpace(touchPoint);
    CCPoint delta = ccpSub(nsp, m_touchLastLocation);
    // The last place stays.
    if (!ScrollTouches::isDistance(delta.x, getDescription()) || !ScrollTouches::isDistance(delta.y, getDescription())) {
        return;
    }
    m_touchLastLocation = nsp;
    // With bounce off the content stops at the edges. The berth direction is cleared first so that
    // checkBerth() reports only what holds after this move.
    if (!m_bBounceEnable) {
        m_eBerthDirection = DRAGPANEL_BERTH_DIR_NONE;
        if (checkToBoundaryWithDeltaPosition(delta)) delta = calculateToBoundaryDeltaPosition(delta);
    }
    moveWithDelta(delta);
    if (m_bBounceEnable) {
        // While the finger is on the panel, the content may stay pulled past an edge. Once the
        // finger leaves, the bounce starts and m_bBounceStartedInDrag makes the rest of this drag
        // ignored.
        if (hitTest(touchPoint)) return;
        if (isOutOfBounds()) {
            m_bBounceStartedInDrag = true;
            startBounce();
        }
        return;
    }
    if (checkBerth()) berthEvent();
}

void UIDragPanel::endDrag(const CCPoint& touchPoint) {
    if (m_pRenderer == nullptr || m_pInnerContainer == nullptr) return;
    if (!m_bTouchPressed) return;
    m_bTouchPressed = false;
    m_bBounceStartedInDrag = false;
    // A release outside the panel ends the drag without a glide.
    if (!hitTest(touchPoint)) return;
    m_touchEndWorldLocation = touchPoint;
    startAutoMove();
}

// Passes on touches that began on a child, so that a drag starting on a button inside the panel
// can still scroll it.
void UIDragPanel::interceptChildTouch(int handleState, UIWidget* sender, const CCPoint& touchPoint) {
    ScrollTouches::routeChildTouch(this, handleState, sender, touchPoint, ScrollTouches::kTravelAnyWay, 5.0f);
}

void UIDragPanel::checkChildInfo(int handleState, UIWidget* sender, const CCPoint& touchPoint) {
    ScrollTouches::childInfo(this, handleState, sender, touchPoint);
}

bool UIDragPanel::onTouchBegan(const CCPoint& touchPoint) { return ScrollTouches::began(this, touchPoint); }

void UIDragPanel::onTouchMoved(const CCPoint& touchPoint) { ScrollTouches::moved(this, touchPoint); }

void UIDragPanel::onTouchEnded(const CCPoint& touchPoint) { ScrollTouches::ended(this, touchPoint); }

void UIDragPanel::onTouchCancelled(const CCPoint& touchPoint) { ScrollTouches::cancelled(this, touchPoint); }

// Ends the drag as if released at the last place taken from the finger, converted back to world
// space as endDrag() expects. Without a drag in progress it does nothing.
void UIDragPanel::cancelDrag() {
    if (m_pRenderer == nullptr || !m_bTouchPressed) return;
    endDrag(m_pRenderer->convertToWorldSpace(m_touchLastLocation));
}

// Left empty on purpose of the override: a long press on the panel has no effect of its own here.
void UIDragPanel::onTouchLongClicked(const CCPoint&) {}

// Holds one receiver, and a second call replaces the first. No reference is taken, so the target
// must outlive the panel or be cleared by passing null.
void UIDragPanel::addEventListener(CCObject* target, SEL_DragPanelEvent selector) {
    m_pEventListener = target;
    m_pfnEventSelector = selector;
}
