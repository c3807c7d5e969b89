// UIListView.cpp: dragging, recycling of items through the item and update
// pools, relinking of recycled items, the auto scroll and the end bounce of the
// list view. Script handlers run inside recycling and may change the tree: the
// list holds itself and its items (through the pools) for the whole call.
#include "gui/UIListView.h"

#include <algorithm>
#include <cmath>

#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionProperty.h"
#include "base/CCArray.h"
#include "base/CCCreateHelpers.h"
#include "base/CCPointExtension.h"
#include "gui/ScrollGlide.h"
#include "gui/ScrollTouches.h"
#include "gui/TimeStep.h"
#include "input/CCMouseDispatcher.h"
#include "nodes/CCNode.h"

namespace {

// Shows a long run of data with a small set of child widgets that are reused as they scroll out.
// initChildWithDataLength puts the children into the child pool, one per data index, and m_nBegin
// and m_nEnd then track the data indices at the two ends of the pool. Drags, the wheel and the
// glide all feed offsets to scrollItems, which moves the children, has recycle refill those past
// an edge through the handlers, and has relink place them at the other side. update drives the
// glide and starts the bounce. Add the children and handlers before calling
// initChildWithDataLength.
enum Edge { kTop, kBottom, kLeft, kRight };

// The tag of the action that waits out a bounce.
const int kBounceActionTag = 0x5C0B0B;

// The index must lie within the array: a negative one would turn into a huge unsigned value.
UIWidget* itemAt(CCArray* array, int index) {
    return static_cast<UIWidget*>(array->objectAtIndex(static_cast<unsigned int>(index)));
}

}  // namespace

// The pools and edge arrays stay null until init creates them, which is why the drag methods,
// scrollItems, the wheel and update test m_pChildPool first. An update index of -1 means that no
// item has been handed to a handler yet.
UIListView::UIListView()
    : m_eDirection(LISTVIEW_DIR_VERTICAL),
      m_eMoveDirection(LISTVIEW_MOVE_DIR_NONE),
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
      m_bBounceEnable(true),
      m_bBouncing(false),
      m_bSlidTime(false),
      m_fSlidTime(0.0f),
      m_fChildFocusCancelOffset(5.0f),
      m_pChildPool(nullptr),
      m_pUpdatePool(nullptr),
      m_nDataLength(0),
      m_nBegin(0),
      m_nEnd(0),
      m_pUpdateChild(nullptr),
      m_nUpdateDataIndex(-1),
      m_bUpdateSuccess(false),
      m_overTopArray(nullptr),
      m_overBottomArray(nullptr),
      m_overLeftArray(nullptr),
      m_overRightArray(nullptr),
      m_refused(nullptr),
      m_nPoolResets(0),
      m_fDisBoundaryToChild_0(0.0f),
      m_fDisBetweenChild(0.0f),
      m_pEventListener(nullptr),
      m_pfnEventSelector(nullptr),
      m_pInitChildListener(nullptr),
      m_pfnInitChildSelector(nullptr),
      m_pUpdateChildListener(nullptr),
      m_pfnUpdateChildSelector(nullptr) {}

UIListView::~UIListView() {
    CC_SAFE_RELEASE_NULL(m_pChildPool);
    CC_SAFE_RELEASE_NULL(m_pUpdatePool);
    CC_SAFE_RELEASE_NULL(m_overTopArray);
    CC_SAFE_RELEASE_NULL(m_overBottomArray);
    CC_SAFE_RELEASE_NULL(m_overLeftArray);
    CC_SAFE_RELEASE_NULL(m_overRightArray);
    CC_SAFE_RELEASE_NULL(m_refused);
}

UIListView* UIListView::create() {
    UIListView* widget = new UIListView();
    return autoreleasedOrDeleted(widget, widget->init());
}

bool UIListView::init() {
    // An existing renderer means init has run before; going on would overwrite the retained
    // arrays, leaking them and losing the pooled items.
    if (m_pRenderer != nullptr) return true;
    if (!Layout::init()) return false;
    setUpdateEnabled(true);
    setTouchEnabled(true);
    setClippingEnabled(true);
    CCArray** arrays[] = {&m_pChildPool, &m_pUpdatePool, &m_overTopArray, &m_overBottomArray,
                          &m_overLeftArray, &m_overRightArray, &m_refused};
    for (CCArray** array : arrays) {
        *array = CCArray::create();
        (*array)->retain();
    }
    return true;
}

const char* UIListView::getDescription() const { return "ListView"; }

void UIListView::setClippingEnabled(bool able) { Layout::setClippingEnabled(able); }

// Left empty because moveItems and relink set the item positions; an arranging pass here would
// undo the scrolling.
void UIListView::doLayout() {}

// The boundaries are in the list's own coordinates, so the top is the height and the right is the
// width, while bottom and left keep their initial 0. The spacing is not measured again here.
void UIListView::onSizeChanged() {
    Layout::onSizeChanged();
    m_fTopBoundary = m_size.height;
    m_fRightBoundary = m_size.width;
}

bool UIListView::addChild(UIWidget* widget) {
    UIWidget::addChild(widget);
    measureItemSpacing();
    return true;
}

bool UIListView::removeChild(UIWidget* child) {
    if (!UIWidget::removeChild(child)) return false;
    measureItemSpacing();
    return true;
}

void UIListView::removeAllChildren() {
    // The counter tells an initChildWithDataLength or recycle still running further up the call
    // stack that its pools were emptied. They compare it after each handler and stop if it
    // changed.
    ++m_nPoolResets;
    if (m_pUpdatePool != nullptr) m_pUpdatePool->removeAllObjects();
    if (m_pChildPool != nullptr) m_pChildPool->removeAllObjects();
    // The pools held the item being filled; it may be gone now.
    m_pUpdateChild = nullptr;
    Layout::removeAllChildren();
}

// Takes the layout of the whole list from its first two children, so the items are expected to be
// evenly spaced. With a height of 300, a first item whose top is at 290 and item centres at y 260
// and 200, the gap to the boundary is 10 and the spacing 60. With a single child the earlier
// spacing is kept.
void UIListView::measureItemSpacing() {
    CCArray* children = getChildren();
    if (children == nullptr || children->count() == 0) return;
    if (m_eDirection == LISTVIEW_DIR_VERTICAL) {
        // A height of 0 means the list has no size yet, and a gap measured from it would be
        // meaningless. Give the list its size before adding the last item, since adding is what
        // triggers the measuring.
        if (m_fTopBoundary == 0.0f) return;
        UIWidget* first = itemAt(children, 0);
        m_fDisBoundaryToChild_0 = m_fTopBoundary - first->getTopInParent();
        if (children->count() > 1) m_fDisBetweenChild = first->getPosition().y - itemAt(children, 1)->getPosition().y;
    } else if (m_eDirection == LISTVIEW_DIR_HORIZONTAL) {
        if (m_fRightBoundary == 0.0f) return;
        UIWidget* first = itemAt(children, 0);
        m_fDisBoundaryToChild_0 = first->getLeftInParent() - m_fLeftBoundary;
        if (children->count() > 1) m_fDisBetweenChild = itemAt(children, 1)->getPosition().x - first->getPosition().x;
    }
}

// Hands each child to the handlers with the data index it is to show, then pools it. With 5
// children and a length of 100, the children get data 0 to 4, m_nBegin is 0 and m_nEnd is 4.
// Children added later are not pooled until this is called again.
void UIListView::initChildWithDataLength(int length) {
    if (m_pChildPool == nullptr) return;
    ScopedRetain hold(this);
    m_nDataLength = length;
    m_nBegin = 0;
    m_nEnd = 0;
    // A second call starts afresh: pooling every child twice would recycle each
    // item under two data indices.
    const int resets = ++m_nPoolResets;
    m_pChildPool->removeAllObjects();
    m_pUpdatePool->removeAllObjects();
    // The pools held the item last filled; with no children left it would stay
    // the update child after being freed.
    m_pUpdateChild = nullptr;
    // The loop walks a copy, because a handler may add or remove children while it runs; the copy
    // also keeps the children alive until their turn.
    CCArray* children = CCArray::createWithArray(getChildren());
    const int count = static_cast<int>(children->count());
    for (int i = 0; i < count; ++i) {
        UIWidget* child = itemAt(children, i);
        if (child->getParent() != this) continue;  // taken off by a handler before its turn
        // The items pooled so far hold the data before this one.
        const int index = static_cast<int>(m_pChildPool->count());
        m_pUpdateChild = child;
        m_nUpdateDataIndex = index;
        initChildEvent();
        // A handler that started the list afresh or emptied it left the pools
        // as it wanted them; one that took this item off left it out of the list.
        if (m_nPoolResets != resets) return;
        if (child->getParent() != this) {
            m_pUpdateChild = nullptr;  // nothing of the list holds it now
            continue;
        }
        m_pChildPool->addObject(child);
        m_nEnd = index;
    }
}

void UIListView::moveItems(float offset) {
    CCArray* children = getChildren();
    CCObject* object = nullptr;
    CCARRAY_FOREACH(children, object) {
        UIWidget* child = static_cast<UIWidget*>(object);
        const CCPoint pos = child->getPosition();
        if (m_eDirection == LISTVIEW_DIR_VERTICAL) {
            child->setPosition(ccp(pos.x, pos.y + offset));
        } else if (m_eDirection == LISTVIEW_DIR_HORIZONTAL) {
            child->setPosition(ccp(pos.x + offset, pos.y));
        }
    }
}

// Gathers the children lying wholly beyond one edge. Touching counts as past: with the top
// boundary at 300, an item whose bottom is at exactly 300 is collected. They are added in child
// order, which relink uses to chain them when the whole list has gone over.
void UIListView::collectOver(CCArray* over, int edge) {
    CCArray* children = getChildren();
    CCObject* object = nullptr;
    CCARRAY_FOREACH(children, object) {
        UIWidget* child = static_cast<UIWidget*>(object);
        bool past = false;
        switch (edge) {
            case kTop: past = child->getBottomInParent() >= m_fTopBoundary; break;
            case kBottom: past = child->getTopInParent() <= m_fBottomBoundary; break;
            case kLeft: past = child->getRightInParent() <= m_fLeftBoundary; break;
            default: past = child->getLeftInParent() >= m_fRightBoundary; break;
        }
        if (past) over->addObject(child);
    }
}

// Uses only the number of items in over; the widgets themselves come from the end of the child
// pool that is scrolling out. Moving up or left takes the first item and loads data after m_nEnd,
// moving down or right takes the last and loads data before m_nBegin. Returns false when a handler
// restarted or emptied the list, in which case the pools and indices no longer belong to this
// call.
bool UIListView::recycle(CCArray* over) {
    const int resets = m_nPoolResets;
    const bool forward = m_eMoveDirection == LISTVIEW_MOVE_DIR_UP || m_eMoveDirection == LISTVIEW_MOVE_DIR_LEFT;
    m_refused->removeAllObjects();
    const int times = static_cast<int>(over->count());
    for (int n = 0; n < times; ++n) {
        // The pool can hold fewer items than the list has children, so it may run out before every
        // collected child is matched.
        if (m_pChildPool->count() == 0) break;
        UIWidget* taken = static_cast<UIWidget*>(forward ? m_pChildPool->objectAtIndex(0) : m_pChildPool->lastObject());
        // Leaving the child pool drops one owner, and a handler may take the item off the list as
        // well; the hold keeps it valid until it is pooled again.
        ScopedRetain holdTaken(taken);
        m_pChildPool->removeObject(taken);
        m_pUpdatePool->insertObject(taken, 0);

        // The update pool is empty between passes, so the item inserted at the front is also the
        // last one and comes straight back out here.
        UIWidget* item = static_cast<UIWidget*>(m_pUpdatePool->lastObject());
        ScopedRetain holdItem(item);
        m_pUpdatePool->removeLastObject();
        if (forward) {
            m_nEnd += 1;
            m_pUpdateChild = item;
            // The handlers get the next index before it is known whether they can fill it. With
            // data 3 to 7 pooled, they are asked for 8: on success the range becomes 4 to 8, on
            // refusal m_nEnd returns to 7 and the item goes back to the front.
            m_nUpdateDataIndex = m_nEnd;
            updateChildEvent();
            if (m_nPoolResets != resets) return false;
            // The handlers answer through m_bUpdateSuccess. Nothing in this loop resets it, so a
            // handler that leaves it alone repeats the previous answer.
            if (m_bUpdateSuccess) {
                m_nBegin += 1;
                m_pChildPool->addObject(item);
            } else {
                m_nEnd -= 1;
                m_pChildPool->insertObject(item, 0);
                m_refused->addObject(item);
            }
        } else {
            m_nBegin -= 1;
            m_pUpdateChild = item;
            m_nUpdateDataIndex = m_nBegin;
            updateChildEvent();
            if (m_nPoolResets != resets) return false;
            if (m_bUpdateSuccess) {
                m_nEnd -= 1;
                m_pChildPool->insertObject(item, 0);
            } else {
                m_nBegin += 1;
                m_pChildPool->addObject(item);
                m_refused->addObject(item);
            }
        }
    }
    return true;
}

// Moves the refilled items to the side where new data comes into view. If only some children went
// over, each is placed one spacing from its neighbour in child order, with the first and last
// child counting as neighbours. If all went over, nothing in view is left to line up with, so the
// first is placed from the boundary and the rest follow it.
void UIListView::relink(CCArray* over) {
    // A handler may have changed the children: relink those there now.
    CCArray* children = CCArray::createWithArray(getChildren());
    const int count = static_cast<int>(children->count());
    if (count == 0) return;
    const float spacing = m_fDisBetweenChild;
    // An item whose refill was refused stays where it was: its data did not change.
    auto movable = [this](UIWidget* child) { return !m_refused->containsObject(child); };
    if (static_cast<int>(over->count()) == count) {
        for (int k = 0; k < count; ++k) {
            UIWidget* item = itemAt(over, k);
            if (!movable(item)) continue;
            const CCPoint pos = item->getPosition();
            const bool container = item->getWidgetType() == WidgetTypeContainer;
            const CCSize size = item->getSize();
            // The previous item was already moved in the pass before, so each position builds on
            // the new one and not on the old.
            const CCPoint prev = k > 0 ? itemAt(over, k - 1)->getPosition() : CCPointZero;
            switch (m_eMoveDirection) {
                case LISTVIEW_MOVE_DIR_UP:
                    // A container is positioned by its bottom edge and other widgets by their
                    // centre. With the boundary at 300, a gap of 10 and a height of 60, a
                    // container goes to y 230 and another widget to 260.
                    item->setPosition(ccp(pos.x, k == 0 ? m_fTopBoundary - m_fDisBoundaryToChild_0 -
                                                              (container ? size.height : size.height / 2.0f)
                                                        : prev.y - spacing));
                    break;
                case LISTVIEW_MOVE_DIR_DOWN:
                    item->setPosition(ccp(pos.x, k == 0 ? m_fBottomBoundary + m_fDisBoundaryToChild_0 - spacing
                                                        : prev.y + spacing));
                    break;
                case LISTVIEW_MOVE_DIR_LEFT:
                    item->setPosition(ccp(k == 0 ? m_fLeftBoundary + m_fDisBoundaryToChild_0 + size.width +
                                                       (container ? 0.0f : size.width / 2.0f)
                                                 : prev.x + spacing,
                                          pos.y));
                    break;
                case LISTVIEW_MOVE_DIR_RIGHT:
                    item->setPosition(ccp(k == 0 ? m_fRightBoundary - m_fDisBoundaryToChild_0 + spacing
                                                 : prev.x - spacing,
                                          pos.y));
                    break;
                default: break;
            }
        }
        return;
    }
    switch (m_eMoveDirection) {
        case LISTVIEW_MOVE_DIR_UP:
            for (int i = 0; i < count; ++i) {
                UIWidget* child = itemAt(children, i);
                // The edge is tested again instead of reading over, because the handlers may have
                // changed the children since they were collected.
                if (child->getBottomInParent() < m_fTopBoundary || !movable(child)) continue;
                // Child order stays fixed while the items rotate, so the one above child 0 is the
                // last child. With a spacing of 60 and the last child at y 30, child 0 goes to
                // -30. Walking upwards through the indices lets child 1 then line up with the
                // child 0 just placed.
                const float y = itemAt(children, i > 0 ? i - 1 : count - 1)->getPosition().y - spacing;
                child->setPosition(ccp(child->getPosition().x, y));
            }
            break;
        case LISTVIEW_MOVE_DIR_DOWN:
            // The walk runs backwards here, since each child lines up with the one after it, which
            // must have its new place first.
            for (int i = count - 1; i >= 0; --i) {
                UIWidget* child = itemAt(children, i);
                if (child->getTopInParent() > m_fBottomBoundary || !movable(child)) continue;
                const float y = itemAt(children, i < count - 1 ? i + 1 : 0)->getPosition().y + spacing;
                child->setPosition(ccp(child->getPosition().x, y));
            }
            break;
        case LISTVIEW_MOVE_DIR_LEFT:
            for (int i = 0; i < count; ++i) {
                UIWidget* child = itemAt(children, i);
                if (child->getRightInParent() > m_fLeftBoundary || !movable(child)) continue;
                const float x = itemAt(children, i > 0 ? i - 1 : count - 1)->getPosition().x + spacing;
                child->setPosition(ccp(x, child->getPosition().y));
            }
            break;
        case LISTVIEW_MOVE_DIR_RIGHT:
            for (int i = count - 1; i >= 0; --i) {
                UIWidget* child = itemAt(children, i);
                if (child->getLeftInParent() < m_fRightBoundary || !movable(child)) continue;
                const float x = itemAt(children, i < count - 1 ? i + 1 : 0)->getPosition().x - spacing;
                child->setPosition(ccp(x, child->getPosition().y));
            }
            break;
        default: break;
    }
}

// Moves the list by one step and recycles what leaves it. m_eMoveDirection must be set beforehand
// and agree with the sign of the offset, because only that side is limited. Returns false when the
// step ran past the first or last data item and was damped, which ends a glide or a wheel scroll.
bool UIListView::scrollItems(float offset) {
    if (m_pChildPool == nullptr) return false;
    ScopedRetain hold(this);
    // A script may give any data length, the lowest int too: one less is
    // taken in a wider type.
    const long long lastIndex = static_cast<long long>(m_nDataLength) - 1;
    UIWidget* first = m_pChildPool->count() > 0 ? static_cast<UIWidget*>(m_pChildPool->objectAtIndex(0)) : nullptr;
    UIWidget* last = static_cast<UIWidget*>(m_pChildPool->lastObject());
    CCArray* over = nullptr;
    int edge = kTop;
    // Past the end the list follows at a quarter of the offset, so a drag of 40 moves it by 10.
    // The bounce is requested only while m_bSlidTime is set, that is, while a slide is being
    // timed.
    auto damp = [this, &offset]() {
        offset /= 4.0f;
        if (m_bSlidTime) m_bBouncing = true;
        moveItems(offset);
        return false;
    };
    switch (m_eDirection) {
        case LISTVIEW_DIR_VERTICAL:
            if (m_eMoveDirection == LISTVIEW_MOVE_DIR_UP) {
                // One spacing is the most a single call may move, so that items are recycled about
                // one at a time: with a spacing of 60, an offset of 85 becomes 60.
                offset = std::min(offset, m_fDisBetweenChild);
                // The last item comes to rest with its bottom one boundary gap above the lower
                // edge. With a gap of 10 and its bottom at -20, 30 units are left, so an offset of
                // 40 is damped.
                if (m_nEnd == lastIndex && last != nullptr &&
                    offset > m_fBottomBoundary + m_fDisBoundaryToChild_0 - last->getBottomInParent()) {
                    return damp();
                }
                moveItems(offset);
                // With the last data item loaded there is nothing to refill, so items that pass
                // the top stay there and keep their data.
                if (m_nEnd >= lastIndex) return true;
                over = m_overTopArray;
                edge = kTop;
            } else if (m_eMoveDirection == LISTVIEW_MOVE_DIR_DOWN) {
                offset = std::max(offset, -m_fDisBetweenChild);
                if (m_nBegin == 0 && first != nullptr &&
                    offset < m_fTopBoundary - m_fDisBoundaryToChild_0 - first->getTopInParent()) {
                    return damp();
                }
                moveItems(offset);
                over = m_overBottomArray;
                edge = kBottom;
            } else {
                return true;
            }
            break;
        case LISTVIEW_DIR_HORIZONTAL:
            if (m_eMoveDirection == LISTVIEW_MOVE_DIR_LEFT) {
                offset = std::max(offset, -m_fDisBetweenChild);
                if (m_nEnd == lastIndex && last != nullptr &&
                    offset < m_fRightBoundary - m_fDisBoundaryToChild_0 - last->getRightInParent()) {
                    return damp();
                }
                moveItems(offset);
                if (m_nEnd >= lastIndex) return true;
                over = m_overLeftArray;
                edge = kLeft;
            } else if (m_eMoveDirection == LISTVIEW_MOVE_DIR_RIGHT) {
                offset = std::min(offset, m_fDisBetweenChild);
                if (m_nBegin == 0 && first != nullptr &&
                    offset > m_fLeftBoundary + m_fDisBoundaryToChild_0 - first->getLeftInParent()) {
                    return damp();
                }
                moveItems(offset);
                over = m_overRightArray;
                edge = kRight;
            } else {
                return true;
            }
            break;
        default: return false;
    }
    over->removeAllObjects();
    collectOver(over, edge);
    if (over->count() > 0) {
        // After a restart inside a handler the new set-up decides the positions, so relinking is
        // skipped.
        if (recycle(over)) relink(over);
        over->removeAllObjects();
    }
    m_refused->removeAllObjects();
    return true;
}

// Splits the wheel's distance into steps that scrollItems accepts and cuts the last one so the
// list stops exactly at its end. With a spacing of 60, a distance of 150 goes in steps of 60, 60
// and 30.
void UIListView::scrollByWheel(float dx, float dy) {
    if (m_pChildPool == nullptr || m_pChildPool->count() == 0) return;
    ScopedRetain hold(this);
    const bool vertical = m_eDirection == LISTVIEW_DIR_VERTICAL;
    if (!vertical && m_eDirection != LISTVIEW_DIR_HORIZONTAL) return;
    float remaining = (vertical ? -dy : -CCMouseDispatcher::wheelAcross(dx, dy)) * CCMouseDispatcher::kWheelStep;
    if (vertical) {
        m_eMoveDirection = remaining > 0 ? LISTVIEW_MOVE_DIR_UP : LISTVIEW_MOVE_DIR_DOWN;
    } else {
        m_eMoveDirection = remaining > 0 ? LISTVIEW_MOVE_DIR_RIGHT : LISTVIEW_MOVE_DIR_LEFT;
    }
    // scrollItems moves at most one item's spacing a call, loading the items that
    // come into view; at the last (or first) item it would overshoot and bounce, as
    // a drag does: the wheel stops at the end instead.
    const float most = m_fDisBetweenChild > 0 ? m_fDisBetweenChild : std::fabs(remaining);
    for (int guard = 0; guard < 1000 && remaining != 0; ++guard) {
        // A refill handler may have emptied the list.
        if (m_pChildPool->count() == 0) break;
        // The ends are read anew on each pass, since the previous step may have recycled items and
        // shifted the data range.
        UIWidget* first = static_cast<UIWidget*>(m_pChildPool->objectAtIndex(0));
        UIWidget* last = static_cast<UIWidget*>(m_pChildPool->lastObject());
        const bool atEnd = m_nEnd == static_cast<long long>(m_nDataLength) - 1;
        const bool atBegin = m_nBegin == 0;
        float chunk = std::max(-most, std::min(most, remaining));
        if (chunk > 0 && vertical && atEnd) {
            // With a gap of 10 and the last bottom at -20, a step of 60 is cut to 30; the next
            // pass finds 0 left and leaves the loop.
            chunk = std::min(chunk, m_fBottomBoundary + m_fDisBoundaryToChild_0 - last->getBottomInParent());
        } else if (chunk < 0 && vertical && atBegin) {
            chunk = std::max(chunk, m_fTopBoundary - m_fDisBoundaryToChild_0 - first->getTopInParent());
        } else if (chunk < 0 && !vertical && atEnd) {
            chunk = std::max(chunk, m_fRightBoundary - m_fDisBoundaryToChild_0 - last->getRightInParent());
        } else if (chunk > 0 && !vertical && atBegin) {
            chunk = std::min(chunk, m_fLeftBoundary + m_fDisBoundaryToChild_0 - first->getLeftInParent());
        }
        // At the end already, or past it (a bounce under way).
        if (chunk == 0 || (chunk > 0) != (remaining > 0)) break;
        if (!scrollItems(chunk)) break;
        remaining -= chunk;
    }
}

float UIListView::axisOf(const CCPoint& touchPoint) {
    const CCPoint nsp = m_pRenderer->convertToNodeSpace(touchPoint);
    return m_eDirection == LISTVIEW_DIR_HORIZONTAL ? nsp.x : nsp.y;
}

void UIListView::beginDrag(const CCPoint& touchPoint) {
    if (m_pRenderer == nullptr || m_pChildPool == nullptr) return;  // made by new, never initialised
    const float location = axisOf(touchPoint);
    // Two starting points are kept: this one stays for the whole slide and gives the release its
    // direction and speed, the other moves along with each step.
    m_fTouchStartLocation = location;
    m_fTouchMoveStartLocation = location;
    // A press stops a glide and starts timing the slide, but not while a bounce is running, as its
    // actions are still moving the items.
    if (bounceReady() && getChildren() != nullptr && getChildren()->count() > 0) {
        m_bAutoScroll = false;
        m_fAutoScrollSpeed = 0.0f;
        m_bBouncing = false;
        m_bSlidTime = true;
        m_fSlidTime = 0.0f;
    }
    if (m_eDirection == LISTVIEW_DIR_VERTICAL) {
        m_overTopArray->removeAllObjects();
        m_overBottomArray->removeAllObjects();
    } else if (m_eDirection == LISTVIEW_DIR_HORIZONTAL) {
        m_overLeftArray->removeAllObjects();
        m_overRightArray->removeAllObjects();
    }
}

void UIListView::continueDrag(const CCPoint& touchPoint) {
    if (m_pRenderer == nullptr || m_pChildPool == nullptr) return;
    const float location = axisOf(touchPoint);
    // A jump of more than 100 in one step is ignored and the reference point stays put. From 200,
    // a move to 310 is dropped, and a following move to 290 counts as 90.
    if (std::fabs(location - m_fTouchMoveStartLocation) > 100.0f) return;
    const float offset = location - m_fTouchMoveStartLocation;
    m_fTouchMoveStartLocation = location;
    // The direction has to be settled first, because scrollItems chooses its limits and its edge
    // by it.
    m_eMoveDirection = scroll_glide::moveDirectionOf(m_eDirection, offset, m_eMoveDirection);
    scrollItems(offset);
}

void UIListView::endDrag(const CCPoint& touchPoint) {
    if (m_pRenderer == nullptr || m_pChildPool == nullptr) return;
    const float location = axisOf(touchPoint);
    if (std::fabs(location - m_fTouchMoveStartLocation) > 100.0f) return;
    endDragAt(location);
}

// A cancel brings no position of its own, so the drag ends at the last location that was accepted.
void UIListView::cancelDrag() {
    if (m_pRenderer == nullptr || m_pChildPool == nullptr) return;
    endDragAt(m_fTouchMoveStartLocation);
}

void UIListView::endDragAt(float location) {
    // The release takes the direction of the whole slide, not of its last step.
    m_eMoveDirection = scroll_glide::moveDirectionOf(m_eDirection, location - m_fTouchStartLocation, m_eMoveDirection);
    m_fTouchEndLocation = location;
    endRecordingSlide();
}

// Turns the slide's length and duration into a glide speed. Once m_bAutoScroll is on, update
// carries the movement on frame by frame, and the slide timer is cleared for the next press.
void UIListView::endRecordingSlide() {
    if (getChildren() == nullptr || getChildren()->count() == 0) return;
    // A release in the press frame has no measurable slide: it starts no glide.
    if (!scroll_glide::releaseSpeed(m_fTouchStartLocation, m_fTouchEndLocation, m_fSlidTime, &m_fAutoScrollSpeed)) {
        return;
    }
    m_bAutoScroll = true;
    m_bSlidTime = false;
    m_fSlidTime = 0.0f;
}

void UIListView::interceptChildTouch(int handleState, UIWidget* sender, const CCPoint& touchPoint) {
    ScrollTouches::routeChildTouch(this, handleState, sender, touchPoint, ScrollTouches::travelAlong(m_eDirection),
                                   m_fChildFocusCancelOffset);
}

void UIListView::checkChildInfo(int handleState, UIWidget* sender, const CCPoint& touchPoint) {
    ScrollTouches::childInfo(this, handleState, sender, touchPoint);
}

bool UIListView::onTouchBegan(const CCPoint& touchPoint) { return ScrollTouches::began(this, touchPoint); }

void UIListView::onTouchMoved(const CCPoint& touchPoint) { ScrollTouches::moved(this, touchPoint); }

void UIListView::onTouchEnded(const CCPoint& touchPoint) { ScrollTouches::ended(this, touchPoint); }

void UIListView::onTouchCancelled(const CCPoint& touchPoint) { ScrollTouches::cancelled(this, touchPoint); }

void UIListView::onTouchLongClicked(const CCPoint&) {}

// glideStep gets the speed and the running flag by address, so it can slow the glide and end it. A
// refused step, meaning an end was reached, stops the glide here.
void UIListView::autoScrollStep(float dt) {
    if (!scroll_glide::movesAlong(m_eDirection, m_eMoveDirection)) return;
    const float step =
        scroll_glide::glideStep(&m_fAutoScrollSpeed, &m_bAutoScroll, m_fAutoScrollAcceleration, dt, m_eMoveDirection);
    if (!scrollItems(step)) {
        m_bAutoScroll = false;
        m_fAutoScrollSpeed = 0.0f;
    }
}

// Computes d, the signed distance from the end item to its resting place, and runs the same two
// moves on every child. The last item is checked first; the first item is considered only if that
// starts nothing. Distances of up to 5 are left alone.
void UIListView::startBounce() {
    const int count = getChildren() != nullptr ? static_cast<int>(getChildren()->count()) : 0;
    UIWidget* first = m_pChildPool->count() > 0 ? static_cast<UIWidget*>(m_pChildPool->objectAtIndex(0)) : nullptr;
    UIWidget* last = static_cast<UIWidget*>(m_pChildPool->lastObject());
    bool start = false;
    float d = 0.0f;
    if (m_eDirection == LISTVIEW_DIR_VERTICAL) {
        if (last != nullptr) {
            d = m_fBottomBoundary + m_fDisBoundaryToChild_0 - last->getBottomInParent();
            // The size test keeps a list too short to fill its height from settling at the bottom:
            // 3 items of 60 in a height of 300 make 180, so the check below brings them to the
            // top.
            start = d < -5.0f && m_size.height < static_cast<float>(count) * last->getContentSize().height;
        }
        if (!start && first != nullptr) {
            d = m_fTopBoundary - m_fDisBoundaryToChild_0 - first->getTopInParent();
            start = d > 5.0f || m_size.height > static_cast<float>(count) * first->getContentSize().height;
        }
    } else if (m_eDirection == LISTVIEW_DIR_HORIZONTAL) {
        if (last != nullptr) {
            d = m_fRightBoundary - m_fDisBoundaryToChild_0 - last->getRightInParent();
            start = d > 5.0f;
        }
        if (!start && first != nullptr) {
            d = m_fLeftBoundary + m_fDisBoundaryToChild_0 - first->getLeftInParent();
            start = d < -5.0f;
        }
    }
    if (!start) return;
    const bool vertical = m_eDirection == LISTVIEW_DIR_VERTICAL;
    CCArray* children = getChildren();
    CCObject* object = nullptr;
    CCARRAY_FOREACH(children, object) {
        UIWidget* child = static_cast<UIWidget*>(object);
        // The first move goes 20 units lower or further left than needed and the second returns
        // them, so the sum is d. A d of -20 gives -40 and then +20; a d of 20 gives 0 and then
        // +20.
        const CCPoint firstMove = vertical ? ccp(0.0f, d - 20.0f) : ccp(d - 20.0f, 0.0f);
        const CCPoint secondMove = vertical ? ccp(0.0f, 20.0f) : ccp(20.0f, 0.0f);
        child->runAction(CCSequence::create(CCMoveBy::create(0.18f, firstMove), CCMoveBy::create(0.18f, secondMove),
                                            nullptr));
    }
    // The wait lasts as long as both moves, 0.18 + 0.18 = 0.36 seconds. It runs on the list, not
    // on an item, and its tag lets bounceReady see whether it is still there.
    CCAction* wait = CCSequence::create(CCDelayTime::create(0.36f),
                                        CCCallFunc::create(this, callfunc_selector(UIListView::bounceFinished)), nullptr);
    wait->setTag(kBounceActionTag);
    runAction(wait);
    m_bBounceEnable = false;
}

void UIListView::bounceFinished() { m_bBounceEnable = true; }

bool UIListView::bounceReady() {
    // A bounce stopped before its end (the list taken off its panel, or its
    // actions stopped) never reports it: it is over all the same.
    if (!m_bBounceEnable && getActionByTag(kBounceActionTag) == nullptr) m_bBounceEnable = true;
    return m_bBounceEnable;
}

void UIListView::update(float dt) {
    if (m_pChildPool == nullptr || !widget_time::isUsableTimeStep(dt, "UIListView:update")) return;
    ScopedRetain hold(this);
    if (m_bAutoScroll) {
        autoScrollStep(dt);
        // This check belongs in the same frame as the step: a step that hits the end has just
        // switched m_bAutoScroll off, so the next update would not get here.
        if (!m_bSlidTime && bounceReady() && m_bBouncing) startBounce();
    }
    // The slide is timed by adding up frame times, and releaseSpeed later divides the slide's
    // length over this total.
    if (m_bSlidTime) m_fSlidTime += dt;
}

void UIListView::initChildEvent() {
    if (m_pInitChildListener != nullptr && m_pfnInitChildSelector != nullptr) {
        (m_pInitChildListener->*m_pfnInitChildSelector)(this);
    }
    if (m_pEventListener != nullptr && m_pfnEventSelector != nullptr) {
        (m_pEventListener->*m_pfnEventSelector)(this, LISTVIEW_EVENT_INIT_CHILD);
    }
    executeScriptEvent("initChild");
}

// The handlers find the item in m_pUpdateChild and its data index in m_nUpdateDataIndex. They are
// called in a fixed order: the dedicated listener, the general one, then the script, so the last
// to set m_bUpdateSuccess decides.
void UIListView::updateChildEvent() {
    if (m_pUpdateChildListener != nullptr && m_pfnUpdateChildSelector != nullptr) {
        (m_pUpdateChildListener->*m_pfnUpdateChildSelector)(this);
    }
    if (m_pEventListener != nullptr && m_pfnEventSelector != nullptr) {
        (m_pEventListener->*m_pfnEventSelector)(this, LISTVIEW_EVENT_UPDATE_CHILD);
    }
    executeScriptEvent("updateChild");
}

// The target is stored without being retained, here and in the two methods below. It must outlive
// the list or be replaced first; a null target or selector turns the callback off.
void UIListView::addEventListener(CCObject* target, SEL_ListViewEvent selector) {
    m_pEventListener = target;
    m_pfnEventSelector = selector;
}

void UIListView::addInitChildEvent(CCObject* target, SEL_ListViewChildEvent selector) {
    m_pInitChildListener = target;
    m_pfnInitChildSelector = selector;
}

void UIListView::addUpdateChildEvent(CCObject* target, SEL_ListViewChildEvent selector) {
    m_pUpdateChildListener = target;
    m_pfnUpdateChildSelector = selector;
}
