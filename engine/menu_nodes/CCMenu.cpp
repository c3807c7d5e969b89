// CCMenu.cpp: touch tracking of menu items and the menu layouts.
#include "menu_nodes/CCMenu.h"

#include <vector>

#include "base/CCArray.h"
#include "base/CCCreateHelpers.h"
#include "base/CCInteger.h"
#include "director/CCDirector.h"
#include "input/CCTouch.h"
#include "platform/CCCommon.h"

namespace {

// Follows one touch at a time over a set of menu items and places those items in lines or grids.
// initWithArray builds the layer and turns touches on; ccTouchBegan then claims a touch that hits
// an item, ccTouchMoved shifts the selection, and ccTouchEnded activates whatever is selected.
// m_eState and m_pSelectedItem carry the touch between these calls, and cancelTracking resets both
// when the menu leaves the stage or stops listening. The grid layouts check their counts with
// gridCounts, then measure in one pass over the children and position them in a second.
CCNode* childAt(CCArray* children, unsigned int i) {
    return static_cast<CCNode*>(children->objectAtIndex(i));
}

// The counts of a grid layout, checked against the children they must place:
// each one a positive CCInteger, every row (or column) filled, the last child
// ending the last row used. Counts past that row are not read. Empty when the
// counts do not fit.
std::vector<unsigned int> gridCounts(CCArray* counts, unsigned int children) {
    std::vector<unsigned int> out;
    unsigned int placed = 0;
    const unsigned int available = counts != nullptr ? counts->count() : 0;
    for (unsigned int i = 0; i < available && placed < children; ++i) {
        CCInteger* count = dynamic_cast<CCInteger*>(counts->objectAtIndex(i));
        if (count == nullptr || count->getValue() <= 0) return {};
        out.push_back(static_cast<unsigned int>(count->getValue()));
        placed += out.back();
    }
    // For 5 children, counts 3, 2, 4 give {3, 2} with the 4 unread, while 3, 3 reach 6 and are
    // refused. The layouts rely on this exact fit when they index by row or column.
    if (placed != children) return {};
    return out;
}

// Sizes in the grid layouts count in whole points; script-set sizes that are
// not finite or absurdly large are kept to 65536 a side. The sums run in 64
// bits: tens of thousands of such items add up past what an int holds.
int wholePoints(float v) {
    const float kLimit = 65536.0f;
    // The negated test also catches NaN, for which > is false; v != v then tells it from a large
    // negative. Casting a float outside int's range is undefined, so the limits come before the
    // cast.
    if (!(v > -kLimit)) return v != v ? 0 : -static_cast<int>(kLimit);
    if (v > kLimit) return static_cast<int>(kLimit);
    return static_cast<int>(v);
}

unsigned int widerOf(unsigned int current, float v) {
    const int w = wholePoints(v);
    return w > static_cast<int>(current) ? static_cast<unsigned int>(w) : current;
}

}  // namespace

CCMenu::CCMenu() : m_bEnabled(false), m_eState(kCCMenuStateWaiting), m_pSelectedItem(nullptr) {}

CCMenu::~CCMenu() {}

CCMenu* CCMenu::create() { return createWithArray(nullptr); }

CCMenu* CCMenu::create(CCMenuItem* item, ...) {
    va_list args;
    va_start(args, item);
    CCMenu* menu = createWithItems(item, args);
    va_end(args);
    return menu;
}

CCMenu* CCMenu::createWithItems(CCMenuItem* firstItem, va_list args) {
    CCArray* items = CCArray::create();
    // The first item is tested before args is read, so a null one ends the list at once. The
    // others come with no count: without a closing null the loop would read past the arguments.
    for (CCMenuItem* item = firstItem; item != nullptr; item = va_arg(args, CCMenuItem*)) {
        items->addObject(item);
    }
    return createWithArray(items);
}

CCMenu* CCMenu::createWithItem(CCMenuItem* item) { return create(item, nullptr); }

CCMenu* CCMenu::createWithArray(CCArray* pArrayOfItems) {
    CCMenu* menu = new CCMenu();
    return autoreleasedOrDeleted(menu, menu->initWithArray(pArrayOfItems));
}

bool CCMenu::init() { return initWithArray(nullptr); }

bool CCMenu::initWithArray(CCArray* pArrayOfItems) {
    if (!CCLayer::init()) return false;
    // Priority and mode come before enabling: changing them on a listening menu switches touches
    // off on the way.
    setTouchPriority(kCCMenuHandlerPriority);
    setTouchMode(kCCTouchesOneByOne);
    setTouchEnabled(true);
    m_bEnabled = true;

    const CCSize& winSize = CCDirector::sharedDirector()->getWinSize();
    // Puts the local origin at the centre of the window: at 480 x 320 the layer sits at (240,
    // 160), so an item at (0, 0) shows in the middle.
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    setContentSize(winSize);
    setPosition(CCPoint(winSize.width / 2, winSize.height / 2));

    const unsigned int count = pArrayOfItems != nullptr ? pArrayOfItems->count() : 0;
    for (unsigned int z = 0; z < count; ++z) {
        CCNode* item = dynamic_cast<CCNode*>(pArrayOfItems->objectAtIndex(z));
        // An object that is not a node is skipped but still uses up its index, so the z orders may
        // have gaps.
        if (item != nullptr) addChild(item, static_cast<int>(z));
    }

    m_pSelectedItem = nullptr;
    m_eState = kCCMenuStateWaiting;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void CCMenu::addChild(CCNode* child) { CCLayerRGBA::addChild(child); }

void CCMenu::addChild(CCNode* child, int zOrder) { CCLayerRGBA::addChild(child, zOrder); }

void CCMenu::addChild(CCNode* child, int zOrder, int tag) {
    CCLayerRGBA::addChild(child, zOrder, tag);
}

void CCMenu::removeChild(CCNode* child, bool cleanup) {
    // Cleared before the base call, which may free the child. The state stays on tracking, so the
    // same touch can still slide onto another item.
    if (child != nullptr && child == m_pSelectedItem) m_pSelectedItem = nullptr;
    CCLayerRGBA::removeChild(child, cleanup);
}

void CCMenu::removeAllChildrenWithCleanup(bool cleanup) {
    // The selected item is not retained: it must not outlive its place here.
    m_pSelectedItem = nullptr;
    CCLayerRGBA::removeAllChildrenWithCleanup(cleanup);
}

void CCMenu::setHandlerPriority(int newPriority) {
    CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
    if (dispatcher != nullptr) dispatcher->setPriority(newPriority, this);
}

void CCMenu::registerWithTouchDispatcher() {
    CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
    if (dispatcher != nullptr) dispatcher->addTargetedDelegate(this, getTouchPriority(), true);
}

CCMenuItem* CCMenu::itemForTouch(CCTouch* touch) {
    if (touch == nullptr || m_pChildren == nullptr) return nullptr;
    const CCPoint location = touch->getLocation();
    // An item scrolled out of a scroll view's window (or a layout's) is not drawn
    // there: a touch on that place is on none of the items.
    if (isClippedAwayAt(location)) return nullptr;
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        CCMenuItem* item = dynamic_cast<CCMenuItem*>(childAt(m_pChildren, i));
        if (item == nullptr || !item->isVisible() || !item->isEnabled()) continue;
        // The touch is taken into the item's own space, which undoes its scale and rotation.
        // rect() is in the parent's space, so only its size is used and its origin becomes 0. A
        // 100-point label zoomed to 1.2 thus takes touches across 120 points.
        const CCPoint local = item->convertToNodeSpace(location);
        CCRect r = item->rect();
        r.origin = CCPointZero;
        if (r.containsPoint(local)) return item;
    }
    return nullptr;
}

bool CCMenu::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    (void)event;
    if (m_eState != kCCMenuStateWaiting || !m_bVisible || !m_bEnabled) return false;
    // Hiding an ancestor leaves this menu's m_bVisible true, so the chain of parents is checked as
    // well.
    for (CCNode* c = m_pParent; c != nullptr; c = c->getParent()) {
        if (!c->isVisible()) return false;
    }
    m_pSelectedItem = itemForTouch(touch);
    if (m_pSelectedItem == nullptr) return false;
    // The state changes before selected(), so a cancelTracking reached from inside it finds a
    // touch to cancel.
    m_eState = kCCMenuStateTrackingTouch;
    m_pSelectedItem->selected();
    return true;
}

void CCMenu::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    (void)event;
    if (m_eState != kCCMenuStateTrackingTouch) return;
    CCMenuItem* current = itemForTouch(touch);
    // Moving within one item repeats nothing; a second selected() would restart a label's zoom.
    // Off the items the selection is null but tracking goes on, so sliding back in selects again.
    if (current == m_pSelectedItem) return;
    if (m_pSelectedItem != nullptr) m_pSelectedItem->unselected();
    m_pSelectedItem = current;
    if (m_pSelectedItem != nullptr) m_pSelectedItem->selected();
}

void CCMenu::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    (void)touch;
    (void)event;
    if (m_eState != kCCMenuStateTrackingTouch) return;
    // The touch is over before the callback runs: a callback that takes the menu
    // off the stage must not have the item unselected a second time. The callback
    // may also remove the item or this menu from the tree.
    m_eState = kCCMenuStateWaiting;
    retain();
    // Works on a local copy, since removing the item in the callback sets m_pSelectedItem to null.
    if (CCMenuItem* item = m_pSelectedItem) {
        item->retain();
        // Unselecting comes first: a toggle passes it to the sub-item it shows, and activate
        // switches to the next one, so the other order would leave the pressed sub-item selected.
        item->unselected();
        item->activate();
        item->release();
    }
    release();
}

void CCMenu::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    (void)touch;
    (void)event;
    if (m_eState != kCCMenuStateTrackingTouch) return;
    if (m_pSelectedItem != nullptr) m_pSelectedItem->unselected();
    m_eState = kCCMenuStateWaiting;
}

void CCMenu::cancelTracking() {
    if (m_eState != kCCMenuStateTrackingTouch) return;
    if (m_pSelectedItem != nullptr) {
        m_pSelectedItem->unselected();
        m_pSelectedItem = nullptr;
    }
    m_eState = kCCMenuStateWaiting;
}

void CCMenu::onExit() {
    cancelTracking();
    CCLayerRGBA::onExit();
}

// The touch dispatcher forgets the touch this menu claimed when the menu stops
// listening, so its end never comes: the menu would refuse every later touch.
void CCMenu::setTouchEnabled(bool value) {
    if (!value) cancelTracking();
    CCLayerRGBA::setTouchEnabled(value);
}

void CCMenu::alignItemsVertically() { alignItemsVerticallyWithPadding(kDefaultPadding); }

void CCMenu::alignItemsVerticallyWithPadding(float padding) {
    if (m_pChildren == nullptr) return;
    // Starts one padding short because the loop adds one per child and only the gaps between them
    // count. Three items of height 40 with padding 5 give -5 + 3 * 45 = 130, so y starts at 65 and
    // the centres fall at 45, 0 and -45.
    float height = -padding;
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        CCNode* child = childAt(m_pChildren, i);
        height += child->getContentSize().height * child->getScaleY() + padding;
    }
    float y = height / 2.0f;
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        CCNode* child = childAt(m_pChildren, i);
        const float h = child->getContentSize().height * child->getScaleY();
        // y is the child's top edge; taking off half the height assumes a centred anchor point, as
        // CCMenuItem sets.
        child->setPosition(CCPoint(0, y - h / 2.0f));
        y -= h + padding;
    }
}

void CCMenu::alignItemsHorizontally() { alignItemsHorizontallyWithPadding(kDefaultPadding); }

void CCMenu::alignItemsHorizontallyWithPadding(float padding) {
    if (m_pChildren == nullptr) return;
    float width = -padding;
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        CCNode* child = childAt(m_pChildren, i);
        width += child->getContentSize().width * child->getScaleX() + padding;
    }
    float x = -width / 2.0f;
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        CCNode* child = childAt(m_pChildren, i);
        const float w = child->getContentSize().width * child->getScaleX();
        child->setPosition(CCPoint(x + w / 2.0f, 0));
        x += w + padding;
    }
}

void CCMenu::alignItemsInColumns(unsigned int columns, ...) {
    CCArray* rows = CCArray::create();
    va_list args;
    va_start(args, columns);
    for (unsigned int c = columns; c != 0; c = va_arg(args, unsigned int)) {
        rows->addObject(CCInteger::create(static_cast<int>(c)));
    }
    va_end(args);
    alignItemsInColumnsWithArray(rows);
}

void CCMenu::alignItemsInRows(unsigned int rows, ...) {
    CCArray* columns = CCArray::create();
    va_list args;
    va_start(args, rows);
    for (unsigned int r = rows; r != 0; r = va_arg(args, unsigned int)) {
        columns->addObject(CCInteger::create(static_cast<int>(r)));
    }
    va_end(args);
    alignItemsInRowsWithArray(columns);
}

// Rows spread across the window width, centred vertically on y = 0. Row heights
// are whole points (the tallest item of the row, truncated).
void CCMenu::alignItemsInColumnsWithArray(CCArray* rowsArray) {
    const unsigned int childCount = m_pChildren != nullptr ? m_pChildren->count() : 0;
    if (childCount == 0) return;
    const std::vector<unsigned int> rows = gridCounts(rowsArray, childCount);
    if (rows.empty()) {
        CCLog("CCMenu: the row counts do not match the %u items; layout unchanged", childCount);
        return;
    }

    // Two rows 40 high give -5 + 45 + 45 = 85; the -5 takes back the gap after the last row.
    // Placing then starts with its top edge at 42, the halving being in integers.
    long long height = -5;
    unsigned int row = 0;
    unsigned int rowHeight = 0;
    unsigned int columnsOccupied = 0;
    for (unsigned int i = 0; i < childCount; ++i) {
        rowHeight = widerOf(rowHeight, childAt(m_pChildren, i)->getContentSize().height);
        if (++columnsOccupied >= rows[row]) {
            height += static_cast<long long>(rowHeight) + 5;
            columnsOccupied = 0;
            rowHeight = 0;
            ++row;
        }
    }

    const CCSize& winSize = CCDirector::sharedDirector()->getWinSize();
    // columnsOccupied needs no reset: the last child closes the last row, which left it at 0.
    row = 0;
    rowHeight = 0;
    unsigned int rowColumns = 0;
    float w = 0;
    float x = 0;
    float y = static_cast<float>(height / 2);
    for (unsigned int i = 0; i < childCount; ++i) {
        CCNode* child = childAt(m_pChildren, i);
        if (rowColumns == 0) {
            rowColumns = rows[row];
            // One more share than columns leaves a margin at both sides: 3 columns in a 480 window
            // get w = 120 and land at -120, 0 and 120. Item widths play no part.
            w = winSize.width / static_cast<float>(1 + rowColumns);
            x = w;
        }
        const float h = child->getContentSize().height;
        rowHeight = widerOf(rowHeight, h);
        child->setPosition(CCPoint(x - winSize.width / 2, y - h / 2));
        x += w;
        if (++columnsOccupied >= rowColumns) {
            y -= static_cast<float>(rowHeight + 5);
            columnsOccupied = 0;
            rowColumns = 0;
            rowHeight = 0;
            ++row;
        }
    }
}

// Columns side by side around x = 0. Items are summed 5 points apart but placed
// 10 apart, columns summed 10 apart but placed 5 apart; the layout has always
// looked this way.
void CCMenu::alignItemsInRowsWithArray(CCArray* columnArray) {
    const unsigned int childCount = m_pChildren != nullptr ? m_pChildren->count() : 0;
    if (childCount == 0) return;
    const std::vector<unsigned int> columns = gridCounts(columnArray, childCount);
    if (columns.empty()) {
        CCLog("CCMenu: the column counts do not match the %u items; layout unchanged", childCount);
        return;
    }

    std::vector<unsigned int> columnWidths;
    std::vector<long long> columnHeights;
    // Columns 100 and 60 wide sum to -10 + 110 + 70 = 170, so placing starts at x = -85.
    long long width = -10;
    long long columnHeight = -5;
    unsigned int column = 0;
    unsigned int columnWidth = 0;
    unsigned int rowsOccupied = 0;
    for (unsigned int i = 0; i < childCount; ++i) {
        const CCSize& size = childAt(m_pChildren, i)->getContentSize();
        columnWidth = widerOf(columnWidth, size.width);
        columnHeight += wholePoints(size.height + 5);
        if (++rowsOccupied >= columns[column]) {
            // Kept per column because the second pass centres items on the column's full width
            // before it has measured all of them.
            columnWidths.push_back(columnWidth);
            columnHeights.push_back(columnHeight);
            width += static_cast<long long>(columnWidth) + 10;
            rowsOccupied = 0;
            columnWidth = 0;
            columnHeight = -5;
            ++column;
        }
    }

    const CCSize& winSize = CCDirector::sharedDirector()->getWinSize();
    column = 0;
    columnWidth = 0;
    unsigned int columnRows = 0;
    float x = static_cast<float>(-width / 2);
    float y = 0;
    for (unsigned int i = 0; i < childCount; ++i) {
        CCNode* child = childAt(m_pChildren, i);
        if (columnRows == 0) {
            columnRows = columns[column];
            // y starts at the column's summed height and counts from the window's lower edge,
            // hence the half window height taken off below: a sum of 85 in a 320 window gives -75.
            y = static_cast<float>(columnHeights[column]);
        }
        const CCSize& size = child->getContentSize();
        columnWidth = widerOf(columnWidth, size.width);
        child->setPosition(
            CCPoint(x + static_cast<float>(columnWidths[column] / 2), y - winSize.height / 2));
        y -= size.height + 10;
        if (++rowsOccupied >= columnRows) {
            // At the column's last child columnWidth equals columnWidths[column], so x moves on by
            // that plus 5: from -85 past a width of 100 to 20.
            x += static_cast<float>(columnWidth + 5);
            rowsOccupied = 0;
            columnRows = 0;
            columnWidth = 0;
            ++column;
        }
    }
}
