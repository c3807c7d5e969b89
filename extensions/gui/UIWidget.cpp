// UIWidget.cpp: the widget tree, sizes and positions, looks and touch events.
#include "gui/UIWidget.h"

#include "actions/CCAction.h"
#include "actions/CCActionManager.h"
#include "base/CCArray.h"
#include "base/ccCArray.h"
#include "base/CCCreateHelpers.h"
#include "base/CCPointExtension.h"
#include "base/ccMacros.h"
#include "director/CCDirector.h"
#include "gui/GUIRenderer.h"
#include "gui/Layout.h"
#include "gui/LayoutParameter.h"
#include "gui/RectClippingNode.h"
#include "gui/ScopedRetain.h"
#include "gui/UIHelper.h"
#include "nodes/CCNode.h"
#include "nodes/CCNodeRGBA.h"
#include "platform/CCCommon.h"
#include "scheduler/CCScheduler.h"
#include "script_support/CCScriptSupport.h"
#include "textures/CCProtocols.h"

namespace {

// A fraction of an extent that may be zero (a parent without size): 0, not inf/NaN.
float fraction(float value, float extent) { return extent != 0.0f ? value / extent : 0.0f; }

// Widgets added so far; with the nodes (CCNode::arrivalsSoFar), the actions
// started and the timers and updates scheduled, it tells whether anything
// joined a tree, or work that a cleanup or a suspension takes away began,
// since a given moment.
unsigned long long s_widgetArrivals = 0;

// Two equal readings mean that nothing was added or scheduled in between, provided the counters
// only count up. removeChild relies on this to skip repeated work.
unsigned long long arrivalsSoFar() {
    return CCNode::arrivalsSoFar() + s_widgetArrivals + CCActionManager::additionsSoFar() +
           CCScheduler::schedulingsSoFar();
}

// The widget that removeChild is letting go of right now, after suspending and
// cleaning up its whole tree, and the arrivals count when that removal began.
// A widget freed there lets go of its children inside that call: while nothing
// has arrived or begun since, their trees were suspended and cleaned up with
// its own, and each level of a deep tree being freed does not go through
// everything below it again.
struct LeavingClean {
    UIWidget* widget;
    // Compared with a fresh reading; a difference means something joined or started since, and the
    // shortcut no longer holds.
    unsigned long long arrivals;
};
// A single slot is enough because nested removals save and restore it through LeavingCleanMark.
LeavingClean s_leavingClean{nullptr, 0};

// Marks the widget for as long as the object lives, then the outer one again.
class LeavingCleanMark {
public:
    // Copies the current slot, so a removal started inside another one can put the outer mark back
    // when it ends.
    LeavingCleanMark() : m_outer(s_leavingClean) {}
    ~LeavingCleanMark() { s_leavingClean = m_outer; }
    LeavingCleanMark(const LeavingCleanMark&) = delete;
    LeavingCleanMark& operator=(const LeavingCleanMark&) = delete;
    void mark(UIWidget* widget, unsigned long long arrivals) { s_leavingClean = LeavingClean{widget, arrivals}; }

private:
    LeavingClean m_outer;
};

}  // namespace

// Leaves the widget without a render node, children array or scheduler; init supplies them. This
// is why so many methods below test those pointers for null.
UIWidget::UIWidget()
    : m_bEnabled(true),
      m_bVisible(true),
      m_bBright(true),
      m_bTouchEnabled(false),
      m_bTouchPassed(false),
      m_bFocus(false),
      m_nWidgetZOrder(0),
      m_anchorPoint(ccp(0.5f, 0.5f)),
      m_pWidgetParent(nullptr),
      m_nBrightStyle(BRIGHT_NONE),
      m_bUpdateEnabled(false),
      m_bUpdateSuspended(false),
      m_pRenderer(nullptr),
      m_touchStartPos(CCPointZero),
      m_touchMovePos(CCPointZero),
      m_touchEndPos(CCPointZero),
      m_pTouchEventListener(nullptr),
      m_pfnTouchEventSelector(nullptr),
      m_nScriptHandler(0),
      m_nWidgetTag(-1),
      m_strName("default"),
      m_WidgetType(WidgetTypeWidget),
      m_nActionTag(0),
      m_size(CCSizeZero),
      m_customSize(CCSizeZero),
      m_pLayoutParameter(nullptr),
      m_bIgnoreSize(false),
      m_children(nullptr),
      m_bAffectByClipping(false),
      m_pScheduler(nullptr),
      m_eSizeType(SIZE_ABSOLUTE),
      m_sizePercent(CCPointZero),
      m_ePositionType(POSITION_ABSOLUTE),
      m_positionPercent(CCPointZero),
      m_bIsRunning(false) {}

UIWidget::~UIWidget() {
    // Only this class's part is still alive here; subclasses release their own.
    UIWidget::releaseResources();
    m_pWidgetParent = nullptr;
    CC_SAFE_RELEASE_NULL(m_pLayoutParameter);
    // Released after releaseResources, which still needs the scheduler to stop the widget's
    // update.
    CC_SAFE_RELEASE_NULL(m_pScheduler);
    // The Lua function would otherwise stay in the registry for good.
    unregisterEventScript();
}

UIWidget* UIWidget::create() {
    UIWidget* widget = new UIWidget();
    return autoreleasedOrDeleted(widget, widget->init());
}

// Creates the array before calling the virtual initRenderer, so an override may already rely on
// it. On false the caller gives up, and the destructor releases what was made.
bool UIWidget::initChildrenAndRenderer() {
    m_children = CCArray::create();
    m_children->retain();
    initRenderer();
    if (m_pRenderer == nullptr) return false;
    // initRenderer leaves an autoreleased node in m_pRenderer; this is the reference that
    // releaseResources gives back. An override should not retain it again.
    m_pRenderer->retain();
    // Applies a z order that was set before the render node existed.
    m_pRenderer->setZOrder(m_nWidgetZOrder);
    return true;
}

bool UIWidget::init() {
    // A second init would replace the array and the node, so an initialised widget just reports
    // success.
    if (m_pRenderer != nullptr) return true;
    if (!initChildrenAndRenderer()) return false;
    if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(m_pRenderer)) {
        // With cascading on, the widget's colour and opacity also reach the nodes below its render
        // node.
        rgba->setCascadeColorEnabled(true);
        rgba->setCascadeOpacityEnabled(true);
    }
    setBright(true);
    // Sets the starting size from the content and calls the virtual onSizeChanged, so the render
    // nodes have to exist by now.
    ignoreContentAdaptWithSize(true);
    // Until this point setUpdateEnabled can only record its flag, because there is no scheduler to
    // register with.
    m_pScheduler = CCDirector::sharedDirector()->getScheduler();
    CC_SAFE_RETAIN(m_pScheduler);
    return true;
}

void UIWidget::initRenderer() {
    if (m_pRenderer != nullptr) return;
    m_pRenderer = GUIRenderer::create();
}

// Takes the widget apart in order: first the update stops, then the children leave while the
// render node still exists, and last the node itself goes. The pointers end up null, so a second
// call finds nothing to do.
void UIWidget::releaseResources() {
    setUpdateEnabled(false);
    removeAllChildren();
    if (m_children != nullptr) {
        // Any a handler added meanwhile go with the array.
        CCObject* child = nullptr;
        // A child with another owner outlives the array. A holder left in place would point to a
        // destroyed widget and make canAddChild refuse the child.
        CCARRAY_FOREACH(m_children, child) { static_cast<UIWidget*>(child)->m_pHolder = nullptr; }
    }
    CC_SAFE_RELEASE_NULL(m_children);
    if (m_pRenderer != nullptr) {
        m_pRenderer->removeAllChildrenWithCleanup(true);
        // The node may still hang below a parent, whose reference would keep it on screen after
        // ours is released.
        m_pRenderer->removeFromParentAndCleanup(true);
        m_pRenderer->release();
        m_pRenderer = nullptr;
    }
}

// Keeps the array sorted by z order, with equal values in order of arrival. Searching from the
// back, adding z 1 to [0, 1, 1, 5] stops at index 2 and inserts at 3.
void UIWidget::insertChildByZOrder(UIWidget* child) {
    // Set here so that the link is in place whenever the child is in the array. canAddChild and
    // removeChild go by it, not by the parent link.
    child->m_pHolder = this;
    const unsigned int count = m_children->count();
    int insertAt = -1;
    for (int i = static_cast<int>(count) - 1; i >= 0; --i) {
        UIWidget* sibling = static_cast<UIWidget*>(m_children->objectAtIndex(i));
        if (sibling->getZOrder() <= child->getZOrder()) {
            insertAt = i;
            break;
        }
    }
    // Covers an empty array as well: count is 0 and insertAt is -1, so 0 >= 0 appends. If every
    // sibling has a higher z order, insertAt stays -1 and the child goes to index 0.
    if (insertAt + 1 >= static_cast<int>(count)) {
        m_children->addObject(child);
    } else {
        m_children->insertObject(child, insertAt + 1);
    }
}

// Makes all its checks before addChild changes anything, so a refusal leaves both trees as they
// were.
bool UIWidget::canAddChild(UIWidget* child) {
    if (child == nullptr || m_children == nullptr || m_pRenderer == nullptr) return false;
    // A widget lives in one tree at a time: its render node has one parent. One
    // that a parent is taking off has no parent link by then, but its render
    // node is still under the parent's until that parent is done with it.
    if (child->m_pHolder != nullptr || child->getParent() != nullptr || child->getRenderer() == nullptr) {
        return false;
    }
    // A root (a tree's top, or a layer's root widget) has no parent: it may be
    // this widget or above it, and adding it would close a loop that every
    // walk down the tree (searches, layout, touches) would follow forever.
    for (UIWidget* above = this; above != nullptr; above = above->getParent()) {
        if (above == child) {
            CCLogCall("UIWidget::addChild: the widget is this one or above it; not added");
            return false;
        }
    }
    // Its render node would hang as deep as the widget: refused before anything changes.
    if (m_pRenderer->wouldNestTooDeep(child->getRenderer())) {
        CCLogCall("UIWidget::addChild: the widget's tree would reach deeper than %u levels below the top of "
                  "this one's; not added",
                  kCCNodeMaxDepth);
        return false;
    }
    return true;
}

// Links the widget first, then its render node, then resumes updates, and enters it last. True
// means the child was added, even if one of its enter handlers has taken it off again by the time
// this returns.
bool UIWidget::addChild(UIWidget* child) {
    if (!canAddChild(child)) return false;
    // The enter handlers of the child's render node may take this widget off
    // its parent, or the child off this widget, dropping the last owner of
    // either.
    ScopedRetain keepSelf(this);
    ScopedRetain keepChild(child);
    // Counted before the handlers run, so a removal in progress further out sees that something
    // arrived and does its full cleanup.
    ++s_widgetArrivals;
    // The parent link and the array entry are set before the render node is attached, so its enter
    // handlers already find the child in the tree.
    child->setParent(this);
    insertChildByZOrder(child);
    CCNode* renderer = child->getRenderer();
    // The render node takes the widget's z order so that drawing follows the order of the children
    // array.
    renderer->setZOrder(child->getZOrder());
    m_pRenderer->addChild(renderer, renderer->getZOrder());
    // Restarts the updates that an earlier removeChild suspended in this subtree; a widget that
    // was not suspended is left alone.
    child->resumeUpdate();
    // An enter handler of its render node may have taken it off again: an
    // orphan does not enter.
    if (m_bIsRunning && child->getParent() == this) child->onEnter();
    return true;
}

// Exits the child, suspends its updates, unlinks its render node and then drops it from the array.
// Handlers run along the way and may remove the child themselves, in which case the rest is
// skipped and the result is still true.
bool UIWidget::removeChild(UIWidget* child) {
    if (child == nullptr || m_children == nullptr) return false;
    // The holder is tested, not the parent link, because the link is cleared earlier in the
    // removal than the holder.
    if (child->m_pHolder != this) return false;
    // Lasts past the release of `keep`, which may free the child.
    LeavingCleanMark leaving;
    ScopedRetain keep(child);
    // The child's exit handlers and those of its render node may take this
    // widget off its parent, dropping its last owner (not while it is being
    // destroyed: it lets go of its children then).
    ScopedRetain keepSelf(retainCount() > 0 ? this : nullptr);
    // Read before a handler can run, so whatever a handler adds or starts makes the later
    // comparison fail.
    const unsigned long long arrivals = arrivalsSoFar();
    // Say A holds B and A is removed while the count is 7. A's whole tree is suspended and cleaned
    // up, and A is marked with 7. If that frees A, its destructor removes B here, finds A marked
    // and the count still 7, and skips suspending and cleaning B again.
    const bool treeDone = s_leavingClean.widget == this && s_leavingClean.arrivals == arrivals;
    if (m_bIsRunning) child->onExit();
    if (!treeDone) child->suspendUpdate();
    // From here on the child looks like an orphan to handlers, yet its holder still stops it from
    // being added elsewhere until its render node is free.
    child->setParent(nullptr);
    if (m_pRenderer != nullptr && child->getRenderer() != nullptr) {
        m_pRenderer->removeChild(child->getRenderer(), !treeDone);
    }
    // A handler above may have taken it off already.
    if (child->m_pHolder == this) {
        child->m_pHolder = nullptr;
        // Marked before the array lets go; the child may be freed when `keep` ends, and its
        // destructor looks at the mark.
        leaving.mark(child, arrivals);
        m_children->removeObjectAtIndex(ccArrayGetIndexOfOnlyObject(m_children->data, child));
    }
    return true;
}

// If the parent held the last reference, this widget is gone when the call returns, so nothing may
// touch it afterwards.
void UIWidget::removeFromParent() {
    if (m_pWidgetParent != nullptr) m_pWidgetParent->removeChild(this);
}

void UIWidget::removeAllChildren() {
    if (m_children == nullptr) return;
    ScopedRetain keepSelf(retainCount() > 0 ? this : nullptr);  // as in removeChild
    // The number of rounds is fixed up front, so an exit handler that keeps adding children cannot
    // make this loop run forever.
    const unsigned int times = m_children->count();
    for (unsigned int i = 0; i < times; ++i) {
        // A child's onExit may already have emptied the array.
        if (m_children == nullptr || m_children->count() == 0) break;
        // Taking the last child means the remaining entries do not have to shift.
        removeChild(static_cast<UIWidget*>(m_children->lastObject()));
    }
}

// Moves a child to the place its new z order calls for, without exit or enter. The child is held
// because leaving the array may drop its last reference.
void UIWidget::reorderChild(UIWidget* child) {
    if (child == nullptr || m_children == nullptr || child->m_pHolder != this) return;
    ScopedRetain keep(child);
    m_children->removeObjectAtIndex(ccArrayGetIndexOfOnlyObject(m_children->data, child));
    insertChildByZOrder(child);
}

CCArray* UIWidget::getChildren() { return m_children; }

CCNode* UIWidget::getVirtualRenderer() { return m_pRenderer; }

UIWidget* UIWidget::getChildByName(const char* name) {
    return UIHelper::instance()->seekWidgetByName(this, name);
}

UIWidget* UIWidget::getChildByTag(int tag) { return UIHelper::instance()->seekWidgetByTag(this, tag); }

// Stops the updates of the whole subtree and clears the suspension mark, so resumeUpdate will not
// bring them back. suspendUpdate is the variant that remembers.
void UIWidget::disableUpdate() {
    // The scheduler may be the widget's last owner: unscheduling would free it
    // before its children are reached.
    ScopedRetain keep(this);
    if (m_pScheduler != nullptr) m_pScheduler->unscheduleUpdateForTarget(this);
    m_bUpdateSuspended = false;
    if (m_children == nullptr) return;
    CCObject* child = nullptr;
    CCARRAY_FOREACH(m_children, child) { static_cast<UIWidget*>(child)->disableUpdate(); }
}

// Used when a subtree leaves its parent: unschedules every widget in it and remembers which ones
// were updating.
void UIWidget::suspendUpdate() {
    ScopedRetain keep(this);
    if (m_pScheduler != nullptr) m_pScheduler->unscheduleUpdateForTarget(this);
    // Copies the enabled flag instead of storing true, so a widget that had no update does not
    // gain one on resuming.
    m_bUpdateSuspended = m_bUpdateEnabled;
    if (m_children == nullptr) return;
    CCObject* child = nullptr;
    CCARRAY_FOREACH(m_children, child) { static_cast<UIWidget*>(child)->suspendUpdate(); }
}

// Counterpart of suspendUpdate, called when the subtree is added again. The mark is cleared first,
// so a second call does not schedule twice.
void UIWidget::resumeUpdate() {
    if (m_bUpdateSuspended) {
        m_bUpdateSuspended = false;
        // Priority 0 and not paused, the same registration that setUpdateEnabled makes.
        if (m_bUpdateEnabled && m_pScheduler != nullptr) m_pScheduler->scheduleUpdateForTarget(this, 0, false);
    }
    if (m_children == nullptr) return;
    CCObject* child = nullptr;
    CCARRAY_FOREACH(m_children, child) { static_cast<UIWidget*>(child)->resumeUpdate(); }
}

// Hangs a plain node under the widget's render node. A node that already has a parent is silently
// left where it is.
void UIWidget::addRenderer(CCNode* renderer, int zOrder) {
    if (renderer == nullptr || m_pRenderer == nullptr || renderer->getParent() != nullptr) return;
    m_pRenderer->addChild(renderer, zOrder);
}

void UIWidget::removeRenderer(CCNode* renderer, bool cleanup) {
    if (renderer == nullptr || m_pRenderer == nullptr) return;
    m_pRenderer->removeChild(renderer, cleanup);
}

// Removes plain nodes from the render node but spares the render nodes of child widgets, which
// must leave through removeChild to keep both trees in step.
void UIWidget::removeCCNode(bool cleanup) {
    if (m_pRenderer == nullptr || m_pRenderer->getChildren() == nullptr) return;
    // The nodes' exit handlers may let this widget go.
    ScopedRetain keep(this);
    // A snapshot, because removing nodes changes the list being walked.
    CCArray* nodes = CCArray::createWithArray(m_pRenderer->getChildren());
    CCObject* object = nullptr;
    CCARRAY_FOREACH(nodes, object) {
        CCNode* node = static_cast<CCNode*>(object);
        // Nodes with a z order other than 0 are left in place.
        if (node->getZOrder() != 0) continue;
        bool isWidget = false;
        CCObject* child = nullptr;
        if (m_children != nullptr) {
            CCARRAY_FOREACH(m_children, child) {
                if (static_cast<UIWidget*>(child)->getRenderer() == node) isWidget = true;
            }
        }
        if (!isWidget) m_pRenderer->removeChild(node, cleanup);
    }
}

// Without a parent the size is zero; callers that compute a share also test the parent and fall
// back to a zero point.
CCSize UIWidget::parentSize() { return m_pWidgetParent != nullptr ? m_pWidgetParent->getSize() : CCSizeZero; }

// m_customSize remembers the request and m_size is what takes effect, so the request survives
// while the content dictates the size.
void UIWidget::setSize(const CCSize& size) {
    m_customSize = size;
    m_size = m_bIgnoreSize ? getContentSize() : m_customSize;
    // The share is worked out while running; before that the parent may not have its size yet, and
    // onEnter computes it. A size of 50 x 50 in a parent of 200 x 100 gives 0.25 and 0.5.
    if (m_bIsRunning) {
        const CCSize parent = parentSize();
        m_sizePercent = m_pWidgetParent != nullptr
                            ? ccp(fraction(m_customSize.width, parent.width),
                                  fraction(m_customSize.height, parent.height))
                            : CCPointZero;
    }
    onSizeChanged();
}

// Before the widget runs, the share is just stored, and updateSizeAndPosition applies it on
// entering if the size type is percent.
void UIWidget::setSizePercent(const CCPoint& percent) {
    m_sizePercent = percent;
    if (!m_bIsRunning) return;
    const CCSize parent = parentSize();
    m_customSize = m_pWidgetParent != nullptr ? CCSize(parent.width * percent.x, parent.height * percent.y)
                                              : CCSizeZero;
    m_size = m_bIgnoreSize ? getContentSize() : m_customSize;
    onSizeChanged();
}

// Brings absolute values and shares into agreement with the parent's current size. In percent mode
// the share is kept and the size follows; in absolute mode it is the reverse. Size and position
// choose their modes independently.
void UIWidget::updateSizeAndPosition() {
    const CCSize parent = parentSize();
    if (m_eSizeType == SIZE_PERCENT) {
        m_customSize = m_pWidgetParent != nullptr
                           ? CCSize(parent.width * m_sizePercent.x, parent.height * m_sizePercent.y)
                           : CCSizeZero;
        m_size = m_bIgnoreSize ? getContentSize() : m_customSize;
    } else {
        m_size = m_bIgnoreSize ? getContentSize() : m_customSize;
        m_sizePercent = m_pWidgetParent != nullptr
                            ? ccp(fraction(m_customSize.width, parent.width),
                                  fraction(m_customSize.height, parent.height))
                            : CCPointZero;
    }
    // Called before the position is set, so an override finds the new size but still the old
    // position.
    onSizeChanged();
    if (m_pRenderer == nullptr) return;
    CCPoint position = m_pRenderer->getPosition();
    if (m_ePositionType == POSITION_PERCENT) {
        position = m_pWidgetParent != nullptr
                       ? ccp(parent.width * m_positionPercent.x, parent.height * m_positionPercent.y)
                       : CCPointZero;
    } else {
        m_positionPercent = m_pWidgetParent != nullptr
                                ? ccp(fraction(position.x, parent.width), fraction(position.y, parent.height))
                                : CCPointZero;
    }
    m_pRenderer->setPosition(position);
}

// Switches between content size and requested size. m_customSize is left alone, so switching back
// restores the request.
void UIWidget::ignoreContentAdaptWithSize(bool ignore) {
    m_bIgnoreSize = ignore;
    m_size = ignore ? getContentSize() : m_customSize;
    onSizeChanged();
}

// Entering scale-9 mode forces a size set by hand and remembers the previous choice; leaving it
// restores that choice.
void UIWidget::adaptSizeToScale9(bool scale9, bool* prevIgnoreSize) {
    if (scale9) {
        // Saved in a local and written back last, because an override of
        // ignoreContentAdaptWithSize may itself store false through the same pointer, as
        // ignoreContentAdaptUnlessScale9 does.
        const bool ignoreBefore = m_bIgnoreSize;
        ignoreContentAdaptWithSize(false);
        *prevIgnoreSize = ignoreBefore;
    } else {
        ignoreContentAdaptWithSize(*prevIgnoreSize);
    }
}

// Helper for overrides of ignoreContentAdaptWithSize. In scale-9 mode it refuses to follow the
// content, since the stretched size has to come from the caller.
void UIWidget::ignoreContentAdaptUnlessScale9(bool scale9, bool ignore, bool* prevIgnoreSize) {
    if (scale9 && ignore) return;
    // The qualified call skips virtual dispatch; otherwise an override using this helper would
    // call itself again.
    UIWidget::ignoreContentAdaptWithSize(ignore);
    *prevIgnoreSize = ignore;
}

// The plain widget has no content of its own, so following the content leaves its size unchanged.
// Subclasses return their measured size.
const CCSize& UIWidget::getContentSize() { return m_size; }

void UIWidget::onSizeChanged() {}

// The render node stores the position; the widget keeps just the share, which is refreshed while
// running and otherwise on entering.
void UIWidget::setPosition(const CCPoint& pos) {
    if (m_bIsRunning) {
        const CCSize parent = parentSize();
        m_positionPercent = m_pWidgetParent != nullptr
                                ? ccp(fraction(pos.x, parent.width), fraction(pos.y, parent.height))
                                : CCPointZero;
    }
    if (m_pRenderer != nullptr) m_pRenderer->setPosition(pos);
}

void UIWidget::setPositionPercent(const CCPoint& percent) {
    m_positionPercent = percent;
    if (!m_bIsRunning || m_pRenderer == nullptr) return;
    const CCSize parent = parentSize();
    m_pRenderer->setPosition(m_pWidgetParent != nullptr
                                 ? ccp(parent.width * percent.x, parent.height * percent.y)
                                 : CCPointZero);
}

const CCPoint& UIWidget::getPosition() {
    return m_pRenderer != nullptr ? m_pRenderer->getPosition() : CCPointZero;
}

void UIWidget::setAnchorPoint(const CCPoint& pt) {
    // Kept here too, because hitTest, getRect and the edge getters compute with it.
    m_anchorPoint = pt;
    if (m_pRenderer != nullptr) m_pRenderer->setAnchorPoint(pt);
}

// A container's position is its lower-left corner, so its x is the edge itself. For other widgets
// at x 100 with width 40 and anchor 0.5, the left edge is 100 - 20 = 80 and the right edge 120.
float UIWidget::getLeftInParent() {
    const float x = getPosition().x;
    if (m_WidgetType == WidgetTypeContainer) return x;
    return x - m_anchorPoint.x * m_size.width;
}

float UIWidget::getBottomInParent() {
    const float y = getPosition().y;
    if (m_WidgetType == WidgetTypeContainer) return y;
    return y - m_anchorPoint.y * m_size.height;
}

float UIWidget::getRightInParent() { return getLeftInParent() + m_size.width; }

float UIWidget::getTopInParent() { return getBottomInParent() + m_size.height; }

CCPoint UIWidget::getWorldPosition() {
    return m_pRenderer != nullptr ? m_pRenderer->convertToWorldSpace(CCPointZero) : CCPointZero;
}

CCPoint UIWidget::convertToWorldSpace(const CCPoint& pt) {
    return m_pRenderer != nullptr ? m_pRenderer->convertToWorldSpace(pt) : pt;
}

// Tests in the render node's own space, so scaling and rotation are already undone. The origin
// there is the anchor point: a size of 100 x 40 with anchor 0.5 covers -50 to 50 and -20 to 20,
// borders included.
bool UIWidget::hitTest(const CCPoint& pt) {
    if (m_pRenderer == nullptr) return false;
    const CCPoint nsp = m_pRenderer->convertToNodeSpace(pt);
    const float left = -m_anchorPoint.x * m_size.width;
    const float bottom = -m_anchorPoint.y * m_size.height;
    return nsp.x >= left && nsp.x <= left + m_size.width && nsp.y >= bottom &&
           nsp.y <= bottom + m_size.height;
}

// Climbs to the nearest ancestor layout that clips and asks whether it shows children at the
// point. With no such ancestor nothing can hide the widget, so the answer is true.
bool UIWidget::clippingParentAreaContainPoint(const CCPoint& pt) {
    m_bAffectByClipping = false;
    UIWidget* parent = getParent();
    Layout* clippingParent = nullptr;
    while (parent != nullptr) {
        Layout* layout = dynamic_cast<Layout*>(parent);
        if (layout != nullptr && layout->isClippingEnabled()) {
            m_bAffectByClipping = true;
            clippingParent = layout;
            break;
        }
        parent = parent->getParent();
    }
    if (!m_bAffectByClipping) return true;
    if (!clippingParent->showsChildrenAt(pt)) return false;
    // The clipping layout may itself lie inside another one, so the question is passed up until no
    // clipping ancestor is left or one hides the point.
    return clippingParent->clippingParentAreaContainPoint(pt);
}

// Applies to the whole subtree and overwrites the children's own settings; enabling a parent again
// also enables children that were disabled individually.
void UIWidget::setEnabled(bool enabled) {
    m_bEnabled = enabled;
    // The two render node types are tried in turn; a node of another type keeps its state and just
    // the widget's flag changes.
    if (GUIRenderer* renderer = dynamic_cast<GUIRenderer*>(m_pRenderer)) {
        renderer->setEnabled(enabled);
    } else if (RectClippingNode* clipper = dynamic_cast<RectClippingNode*>(m_pRenderer)) {
        clipper->setEnabled(enabled);
    }
    if (m_children == nullptr) return;
    CCObject* child = nullptr;
    CCARRAY_FOREACH(m_children, child) { static_cast<UIWidget*>(child)->setEnabled(enabled); }
}

void UIWidget::setTouchEnabled(bool enabled) { m_bTouchEnabled = enabled; }

void UIWidget::setVisible(bool visible) {
    m_bVisible = visible;
    if (m_pRenderer != nullptr) m_pRenderer->setVisible(visible);
}

void UIWidget::setBright(bool bright) {
    m_bBright = bright;
    if (m_bBright) {
        // Resetting the style first keeps setBrightStyle from returning early, so the normal look
        // is applied again even if it was the last one set.
        m_nBrightStyle = BRIGHT_NONE;
        setBrightStyle(BRIGHT_NORMAL);
    } else {
        onPressStateChangedToDisabled();
    }
}

// Runs the look hook on a real change of style. Values other than normal and highlight are
// recorded without a hook.
void UIWidget::setBrightStyle(int style) {
    if (m_nBrightStyle == style) return;
    m_nBrightStyle = style;
    switch (m_nBrightStyle) {
        case BRIGHT_NORMAL: onPressStateChangedToNormal(); break;
        case BRIGHT_HIGHLIGHT: onPressStateChangedToPressed(); break;
        default: break;
    }
}

void UIWidget::setFocused(bool fucosed) {
    if (fucosed == m_bFocus) return;
    m_bFocus = fucosed;
    // A widget that is not bright keeps its disabled look whether or not it is focused.
    if (m_bBright) {
        setBrightStyle(m_bFocus ? BRIGHT_HIGHLIGHT : BRIGHT_NORMAL);
    } else {
        onPressStateChangedToDisabled();
    }
}

void UIWidget::onPressStateChangedToNormal() {}
void UIWidget::onPressStateChangedToPressed() {}
void UIWidget::onPressStateChangedToDisabled() {}

void UIWidget::setZOrder(int z) {
    // Stored first, because the parent's reordering below reads the new value to find the place in
    // its array.
    m_nWidgetZOrder = z;
    if (m_pRenderer != nullptr) m_pRenderer->setZOrder(z);
    if (m_pWidgetParent != nullptr) m_pWidgetParent->reorderChild(this);
}

void UIWidget::setUpdateEnabled(bool enable) {
    m_bUpdateEnabled = enable;
    // An explicit choice overrides a pending suspension, so a later resumeUpdate does not change
    // it.
    m_bUpdateSuspended = false;
    if (m_pScheduler == nullptr) return;
    if (enable) {
        m_pScheduler->scheduleUpdateForTarget(this, 0, false);
    } else {
        m_pScheduler->unscheduleUpdateForTarget(this);
    }
}

// Scale and rotation live in the render node alone. Without one the setters here do nothing and
// the getters answer with the neutral values, 1 for scale and 0 for rotation.
void UIWidget::setScale(float fScale) {
    if (m_pRenderer != nullptr) m_pRenderer->setScale(fScale);
}
float UIWidget::getScale() { return m_pRenderer != nullptr ? m_pRenderer->getScale() : 1.0f; }
void UIWidget::setScaleX(float fScaleX) {
    if (m_pRenderer != nullptr) m_pRenderer->setScaleX(fScaleX);
}
float UIWidget::getScaleX() { return m_pRenderer != nullptr ? m_pRenderer->getScaleX() : 1.0f; }
void UIWidget::setScaleY(float fScaleY) {
    if (m_pRenderer != nullptr) m_pRenderer->setScaleY(fScaleY);
}
float UIWidget::getScaleY() { return m_pRenderer != nullptr ? m_pRenderer->getScaleY() : 1.0f; }
void UIWidget::setRotation(float rotation) {
    if (m_pRenderer != nullptr) m_pRenderer->setRotation(rotation);
}
float UIWidget::getRotation() { return m_pRenderer != nullptr ? m_pRenderer->getRotation() : 0.0f; }
void UIWidget::setRotationX(float rotationX) {
    if (m_pRenderer != nullptr) m_pRenderer->setRotationX(rotationX);
}
float UIWidget::getRotationX() { return m_pRenderer != nullptr ? m_pRenderer->getRotationX() : 0.0f; }
void UIWidget::setRotationY(float rotationY) {
    if (m_pRenderer != nullptr) m_pRenderer->setRotationY(rotationY);
}
float UIWidget::getRotationY() { return m_pRenderer != nullptr ? m_pRenderer->getRotationY() : 0.0f; }

void UIWidget::setFlipX(bool) {}
bool UIWidget::isFlipX() { return false; }
void UIWidget::setFlipY(bool) {}
bool UIWidget::isFlipY() { return false; }

void UIWidget::setColor(const ccColor3B& color) {
    // dynamic_cast of a null pointer gives null, so this one test covers both a missing render
    // node and one without colour support. The other casts below work the same way.
    if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(m_pRenderer)) rgba->setColor(color);
}

const ccColor3B& UIWidget::getColor() {
    if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(m_pRenderer)) return rgba->getColor();
    return ccWHITE;
}

void UIWidget::setOpacity(int opacity) {
    if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(m_pRenderer)) {
        // The cast keeps the low byte, so 256 turns into 0; callers should stay within 0 to 255.
        rgba->setOpacity(static_cast<GLubyte>(opacity));
    }
}

int UIWidget::getOpacity() {
    if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(m_pRenderer)) return rgba->getOpacity();
    // Without a node to ask, the widget counts as fully opaque.
    return 255;
}

bool UIWidget::isCascadeOpacityEnabled() {
    if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(m_pRenderer)) return rgba->isCascadeOpacityEnabled();
    return false;
}

void UIWidget::setCascadeOpacityEnabled(bool cascadeOpacityEnabled) {
    if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(m_pRenderer)) {
        rgba->setCascadeOpacityEnabled(cascadeOpacityEnabled);
    }
}

bool UIWidget::isCascadeColorEnabled() {
    if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(m_pRenderer)) return rgba->isCascadeColorEnabled();
    return false;
}

void UIWidget::setCascadeColorEnabled(bool cascadeColorEnabled) {
    if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(m_pRenderer)) {
        rgba->setCascadeColorEnabled(cascadeColorEnabled);
    }
}

void UIWidget::setBlendFunc(ccBlendFunc blendFunc) {
    if (CCBlendProtocol* blend = dynamic_cast<CCBlendProtocol*>(m_pRenderer)) blend->setBlendFunc(blendFunc);
}

void UIWidget::setActionManager(CCActionManager* actionManager) {
    if (m_pRenderer != nullptr) m_pRenderer->setActionManager(actionManager);
}

CCActionManager* UIWidget::getActionManager() {
    return m_pRenderer != nullptr ? m_pRenderer->getActionManager() : nullptr;
}

// Actions run on the render node, so removing the widget with cleanup stops them as well. Null
// means that nothing was started.
CCAction* UIWidget::runAction(CCAction* action) {
    if (m_pRenderer == nullptr || action == nullptr) return nullptr;
    return m_pRenderer->runAction(action);
}

void UIWidget::stopAllActions() {
    if (m_pRenderer != nullptr) m_pRenderer->stopAllActions();
}

void UIWidget::stopAction(CCAction* action) {
    if (m_pRenderer != nullptr) m_pRenderer->stopAction(action);
}

void UIWidget::stopActionByTag(int tag) {
    if (m_pRenderer != nullptr) m_pRenderer->stopActionByTag(tag);
}

CCAction* UIWidget::getActionByTag(int tag) {
    return m_pRenderer != nullptr ? m_pRenderer->getActionByTag(tag) : nullptr;
}

// A null name is stored as an empty one, because a std::string cannot be assigned from null.
void UIWidget::setName(const char* name) { m_strName = name != nullptr ? name : ""; }

// Holds one reference to the parameter; null removes the current one. The new object is retained
// before the old one is released, in case the old one owns it.
void UIWidget::setLayoutParameter(LayoutParameter* parameter) {
    if (parameter == m_pLayoutParameter) return;
    CC_SAFE_RETAIN(parameter);
    CC_SAFE_RELEASE(m_pLayoutParameter);
    m_pLayoutParameter = parameter;
}

const char* UIWidget::getDescription() const { return "Widget"; }

void UIWidget::onEnter() {
    if (m_children != nullptr) {
        // A child's onEnter may change the array; walk a snapshot.
        CCArray* children = CCArray::createWithArray(m_children);
        CCObject* child = nullptr;
        // The snapshot also keeps its children retained, so one that is removed during the walk is
        // not freed under it.
        CCARRAY_FOREACH(children, child) { static_cast<UIWidget*>(child)->onEnter(); }
    }
    m_bIsRunning = true;
    // Entering is the point where stored shares become real sizes and positions, or are derived
    // from absolute ones.
    updateSizeAndPosition();
}

void UIWidget::onExit() {
    // Cleared before the walk, so that a child removed by an exit handler does not get a second
    // onExit from removeChild; the snapshot below already covers it.
    m_bIsRunning = false;
    if (m_children == nullptr) return;
    CCArray* children = CCArray::createWithArray(m_children);
    CCObject* child = nullptr;
    CCARRAY_FOREACH(children, child) { static_cast<UIWidget*>(child)->onExit(); }
}

// Opens the touch sequence: takes focus, which shows the pressed look, tells the ancestors and
// then raises the event.
bool UIWidget::onTouchBegan(const CCPoint& touchPoint) {
    // Focus hooks, ancestors and listeners may release this widget, and its members are still used
    // after them. The other touch methods hold it for the same reason.
    ScopedRetain keep(this);
    setFocused(true);
    m_touchStartPos = touchPoint;
    // The first argument names the phase for the ancestors: 0 began, 1 moved, 2 ended.
    if (m_pWidgetParent != nullptr) m_pWidgetParent->checkChildInfo(0, this, touchPoint);
    pushDownEvent();
    return m_bTouchPassed;
}

void UIWidget::onTouchMoved(const CCPoint& touchPoint) {
    ScopedRetain keep(this);
    m_touchMovePos = touchPoint;
    // Focus follows the finger: sliding off the widget drops the pressed look and sliding back
    // restores it. The last value decides how the touch ends.
    setFocused(hitTest(touchPoint));
    if (m_pWidgetParent != nullptr) m_pWidgetParent->checkChildInfo(1, this, touchPoint);
    moveEvent();
}

void UIWidget::onTouchEnded(const CCPoint& touchPoint) {
    ScopedRetain keep(this);
    m_touchEndPos = touchPoint;
    // Read before it is cleared below. A finger lifted outside has already lost focus in
    // onTouchMoved, so the touch ends as cancelled and not as a release.
    const bool focus = m_bFocus;
    setFocused(false);
    if (m_pWidgetParent != nullptr) m_pWidgetParent->checkChildInfo(2, this, touchPoint);
    if (focus) {
        releaseUpEvent();
    } else {
        cancelUpEvent();
    }
}

// Unlike the other phases, a cancelled touch is not passed to the ancestors through
// checkChildInfo.
void UIWidget::onTouchCancelled(const CCPoint&) {
    ScopedRetain keep(this);
    setFocused(false);
    cancelUpEvent();
}

void UIWidget::onTouchLongClicked(const CCPoint&) {
    ScopedRetain keep(this);
    longClickEvent();
}

// The plain widget just hands the news upwards with the original sender, until an ancestor's
// override handles it or the top is reached.
void UIWidget::checkChildInfo(int handleState, UIWidget* sender, const CCPoint& touchPoint) {
    if (m_pWidgetParent != nullptr) m_pWidgetParent->checkChildInfo(handleState, sender, touchPoint);
}

void UIWidget::didNotSelectSelf() {}

// Keeps one listener and does not retain it, so the target has to clear itself before it is
// destroyed.
void UIWidget::addTouchEventListener(CCObject* target, SEL_TouchEvent selector) {
    m_pTouchEventListener = target;
    m_pfnTouchEventSelector = selector;
}

void UIWidget::pushDownEvent() { raiseEvent(TOUCH_EVENT_BEGAN, "pushDown"); }
void UIWidget::moveEvent() { raiseEvent(TOUCH_EVENT_MOVED, "move"); }
void UIWidget::releaseUpEvent() { raiseEvent(TOUCH_EVENT_ENDED, "releaseUp"); }
void UIWidget::cancelUpEvent() { raiseEvent(TOUCH_EVENT_CANCELED, "cancelUp"); }
// The -1 makes raiseEvent skip the C++ listener, so a long click reaches the script handler alone.
void UIWidget::longClickEvent() { raiseEvent(-1, "longClick"); }

// Common path of the touch events: the C++ listener first, then the script handler.
void UIWidget::raiseEvent(int touchEventType, const char* scriptEventName) {
    ScopedRetain keep(this);
    if (touchEventType >= 0 && m_pTouchEventListener != nullptr && m_pfnTouchEventSelector != nullptr) {
        (m_pTouchEventListener->*m_pfnTouchEventSelector)(this, static_cast<TouchEventType>(touchEventType));
    }
    executeScriptEvent(scriptEventName);
}

void UIWidget::executeScriptEvent(const char* eventName) {
    // 0 stands for no handler, here and in unregisterEventScript.
    if (m_nScriptHandler == 0) return;
    // The engine installed now: one cached at construction may have been replaced.
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (engine == nullptr) return;
    ScopedRetain keep(this);
    engine->executeEvent(m_nScriptHandler, eventName, this, "UIWidget");
}

// A widget has one script handler at a time; the old one is removed from the engine before its
// number is overwritten and lost.
void UIWidget::registerEventScript(int nHandler) {
    unregisterEventScript();
    m_nScriptHandler = nHandler;
}

void UIWidget::unregisterEventScript() {
    if (m_nScriptHandler == 0) return;
    if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine()) {
        engine->removeScriptHandler(m_nScriptHandler);
    }
    // Forgotten even when no engine is installed, so a stale number is not used with a later
    // engine.
    m_nScriptHandler = 0;
}

// With containChildren the setting goes down to every descendant and replaces what they had.
void UIWidget::setTouchEnable(bool enabled, bool containChildren) {
    setTouchEnabled(enabled);
    if (!containChildren || m_children == nullptr) return;
    CCObject* child = nullptr;
    CCARRAY_FOREACH(m_children, child) { static_cast<UIWidget*>(child)->setTouchEnable(enabled, true); }
}

void UIWidget::setBright(bool bright, bool containChild) {
    setBright(bright);
    if (!containChild || m_children == nullptr) return;
    CCObject* child = nullptr;
    CCARRAY_FOREACH(m_children, child) { static_cast<UIWidget*>(child)->setBright(bright, true); }
}

// Changes the look and the touch response together; m_bEnabled stays as it was.
void UIWidget::disable(bool containChildren) {
    setBright(false, containChildren);
    setTouchEnable(false, containChildren);
}

// Turns brightness and touch on without recalling earlier states, so a child that did not react to
// touches before disable does so afterwards.
void UIWidget::active(bool containChildren) {
    setBright(true, containChildren);
    setTouchEnable(true, containChildren);
}

// World rectangle from the anchor's world position and the plain size, without scale or rotation.
// At (100, 50) with a size of 40 x 20 and anchor 0.5 the origin is (80, 40).
CCRect UIWidget::getRect() {
    const CCPoint world = getWorldPosition();
    return CCRect(world.x - m_anchorPoint.x * m_size.width, world.y - m_anchorPoint.y * m_size.height,
                  m_size.width, m_size.height);
}

// The flag is ignored here and in the next two methods, because removeChild decides by itself
// whether cleanup is still needed.
bool UIWidget::removeChild(UIWidget* child, bool) { return removeChild(child); }

void UIWidget::removeFromParentAndCleanup(bool) { removeFromParent(); }

void UIWidget::removeAllChildrenAndCleanUp(bool) { removeAllChildren(); }
