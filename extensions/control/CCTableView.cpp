// CCTableView.cpp: layout, visible-cell bookkeeping, recycling and taps.
#include "control/CCTableView.h"

#include <algorithm>
#include <cmath>

#include "gui/ScopedRetain.h"
#include "input/CCTouch.h"
#include "platform/CCCommon.h"

namespace {

// Free cells kept for reuse beyond the shown ones; a data source that never
// dequeues would otherwise grow the free list with every scroll.
const unsigned int kFreeCellSlack = 8;

// More rows than any list shows: a count past it is a broken data source (a
// negative count turned unsigned), whose rows would be laid out one by one.
const unsigned int kMaxCells = 10000000;

}  // namespace

CCTableView::CCTableView()
    : m_pTouchedCell(nullptr),
      m_eVordering(1),
      m_pIndices(nullptr),
      m_pCellsUsed(nullptr),
      m_pCellsFreed(nullptr),
      m_pDataSource(nullptr),
      m_pTableViewDelegate(nullptr),
      m_eOldDirection(-1),
      m_uReloads(0),
      m_bRecyclingAll(false) {}

CCTableView::~CCTableView() {
    CC_SAFE_RELEASE(m_pTouchedCell);
    delete m_pIndices;
    CC_SAFE_RELEASE(m_pCellsUsed);
    CC_SAFE_RELEASE(m_pCellsFreed);
    unregisterAllScriptHandler();
}

CCTableView* CCTableView::create(CCTableViewDataSource* dataSource, CCSize size) {
    return create(dataSource, size, nullptr);
}

CCTableView* CCTableView::create(CCTableViewDataSource* dataSource, CCSize size, CCNode* container) {
    CCTableView* table = new CCTableView();
    if (!table->initWithViewSize(size, container)) {
        delete table;
        return nullptr;
    }
    table->autorelease();
    table->setDataSource(dataSource);
    table->updateCellPositions();
    table->updateContentSize();
    return table;
}

bool CCTableView::initWithViewSize(CCSize size, CCNode* container) {
    if (!CCScrollView::initWithViewSize(size, container)) return false;
    CC_SAFE_RELEASE(m_pCellsUsed);
    CC_SAFE_RELEASE(m_pCellsFreed);
    m_pCellsUsed = new CCArrayForObjectSorting();
    m_pCellsUsed->init();
    m_pCellsFreed = new CCArrayForObjectSorting();
    m_pCellsFreed->init();
    delete m_pIndices;
    m_pIndices = new std::set<unsigned int>();
    m_eVordering = 1;
    setDirection(kCCScrollViewDirectionVertical);
    CCScrollView::setDelegate(this);
    return true;
}

unsigned int CCTableView::shownCellCount() { return m_pCellsUsed != nullptr ? m_pCellsUsed->count() : 0; }

unsigned int CCTableView::freeCellCount() { return m_pCellsFreed != nullptr ? m_pCellsFreed->count() : 0; }

void CCTableView::updateCellPositions() {
    const unsigned int reload = m_uReloads;
    unsigned int count = m_pDataSource != nullptr ? m_pDataSource->numberOfCellsInTableView(this) : 0;
    if (m_uReloads != reload) return;
    if (count > kMaxCells) {
        CCLog("CCTableView: the data source gives %u cells, more than %u; the table shows none", count, kMaxCells);
        count = 0;
    }
    m_vCellsPositions.assign(static_cast<size_t>(count) + 1, 0.0f);
    if (count == 0) return;
    float current = 0.0f;
    unsigned int badRows = 0;
    unsigned int firstBadRow = 0;
    float firstBadExtent = 0.0f;
    for (unsigned int i = 0; i < count; ++i) {
        // The data source's own answers may take it off the table.
        if (m_pDataSource == nullptr) {
            CCLog("CCTableView: the data source was taken away while the rows were laid out; the table shows none");
            m_vCellsPositions.assign(1, 0.0f);
            return;
        }
        m_vCellsPositions[i] = current;
        const CCSize size = m_pDataSource->tableCellSizeForIndex(this, i);
        if (m_uReloads != reload) return;  // the positions are the reload's now
        float extent = getDirection() == kCCScrollViewDirectionHorizontal ? size.width : size.height;
        // A row of no real length (NaN, infinite, negative, or one that takes
        // the end past what a float holds) would move every later row to NaN or
        // out of order, where no search finds them: it is laid out 0 long.
        if (!(extent >= 0.0f) || !std::isfinite(current + extent)) {
            if (badRows++ == 0) {
                firstBadRow = i;
                firstBadExtent = extent;
            }
            extent = 0.0f;
        }
        current += extent;
    }
    m_vCellsPositions[count] = current;
    if (badRows > 0) {
        CCLog("CCTableView: the data source gives %u row(s) a length that is negative, not finite or too large "
              "(row %u: %g); they are laid out 0 long",
              badRows, firstBadRow, static_cast<double>(firstBadExtent));
    }
}

void CCTableView::updateContentSize() {
    CCSize size(0, 0);
    const unsigned int reload = m_uReloads;
    const unsigned int count = m_pDataSource != nullptr ? m_pDataSource->numberOfCellsInTableView(this) : 0;
    if (m_uReloads != reload) return;
    // The count may have changed since the positions were laid out.
    if (count > 0 && count < m_vCellsPositions.size()) {
        const float maxPosition = m_vCellsPositions[count];
        if (getDirection() == kCCScrollViewDirectionHorizontal) {
            size = CCSize(maxPosition, m_tViewSize.height);
        } else {
            size = CCSize(m_tViewSize.width, maxPosition);
        }
    }
    setContentSize(size);
    if (m_eOldDirection != m_eDirection) {
        if (m_eDirection == kCCScrollViewDirectionHorizontal) {
            setContentOffset(CCPoint(0, 0));
        } else {
            setContentOffset(CCPoint(0, minContainerOffset().y));
        }
        m_eOldDirection = m_eDirection;
    }
}

CCPoint CCTableView::offsetFromIndex(unsigned int index) {
    if (index >= m_vCellsPositions.size()) return CCPoint(0, 0);
    const float p = m_vCellsPositions[index];
    if (m_pDataSource != nullptr) m_pDataSource->tableCellSizeForIndex(this, index);
    return getDirection() == kCCScrollViewDirectionHorizontal ? CCPoint(p, 0) : CCPoint(0, p);
}

long CCTableView::rawIndexFromOffset(CCPoint offset) {
    // Only the laid-out cells can be found, whatever the data source says now.
    const long count = static_cast<long>(m_vCellsPositions.size()) - 1;
    const float search = getDirection() == kCCScrollViewDirectionHorizontal ? offset.x : offset.y;
    long low = 0;
    long high = count - 1;
    while (high >= low) {
        const long index = low + (high - low) / 2;
        const float cellStart = m_vCellsPositions[static_cast<size_t>(index)];
        const float cellEnd = m_vCellsPositions[static_cast<size_t>(index) + 1];
        if (search >= cellStart && search <= cellEnd) return index;
        if (search < cellStart) {
            high = index - 1;
        } else {
            low = index + 1;
        }
    }
    return low <= 0 ? 0 : -1;
}

unsigned int CCTableView::indexFromOffset(CCPoint offset) {
    const long maxIdx = static_cast<long>(m_vCellsPositions.size()) - 2;
    long index = rawIndexFromOffset(offset);
    if (index == -1) return CC_INVALID_INDEX;
    index = std::max(0L, index);
    if (index > maxIdx) return CC_INVALID_INDEX;
    return static_cast<unsigned int>(index);
}

CCTableViewCell* CCTableView::cellAtIndex(unsigned int idx) {
    if (m_pIndices == nullptr || m_pIndices->find(idx) == m_pIndices->end()) return nullptr;
    return dynamic_cast<CCTableViewCell*>(m_pCellsUsed->objectWithObjectID(idx));
}

CCTableViewCell* CCTableView::dequeueCell() {
    if (m_pCellsFreed == nullptr || m_pCellsFreed->count() == 0) return nullptr;
    CCTableViewCell* cell = static_cast<CCTableViewCell*>(m_pCellsFreed->objectAtIndex(0));
    cell->retain();
    cell->autorelease();
    m_pCellsFreed->removeObjectAtIndex(0);
    return cell;
}

void CCTableView::keepFree(CCTableViewCell* cell) {
    m_pCellsFreed->addObject(cell);
    const unsigned int limit = m_pCellsUsed->count() + kFreeCellSlack;
    while (m_pCellsFreed->count() > limit) m_pCellsFreed->removeObjectAtIndex(0);
}

void CCTableView::setIndexForCell(unsigned int index, CCTableViewCell* cell) {
    cell->setAnchorPoint(CCPoint(0, 0));
    cell->setPosition(offsetFromIndex(index));
    cell->setIdx(index);
}

void CCTableView::addCellIfNecessary(CCTableViewCell* cell) {
    if (cell->getParent() != getContainer()) getContainer()->addChild(cell);
    // A cell the container refused (one holding the table) is not shown: kept
    // in the used list it would never be drawn, and would keep the table alive.
    if (cell->getParent() != getContainer()) {
        CCLog("CCTableView: the cell given for row %u cannot be shown in the table; the row stays empty",
              cell->getIdx());
        return;
    }
    m_pCellsUsed->insertSortedObject(cell);
    m_pIndices->insert(cell->getIdx());
}

void CCTableView::moveCellOutOfSight(CCTableViewCell* cell) {
    cell->retain();  // it may leave both arrays and the container below
    const unsigned int reload = m_uReloads;
    const unsigned int idx = cell->getIdx();
    if (m_pTableViewDelegate != nullptr) m_pTableViewDelegate->tableCellWillRecycle(this, cell);
    // A reload, or an update or scroll the delegate made, recycled it already:
    // a second time would put it in the free list twice, to be handed out for
    // two rows.
    if (m_uReloads != reload || cellAtIndex(idx) != cell) {
        cell->release();
        return;
    }
    m_pCellsUsed->removeSortedObject(cell);
    m_pIndices->erase(cell->getIdx());
    keepFree(cell);
    cell->reset();
    if (cell->getParent() == getContainer()) getContainer()->removeChild(cell, true);
    cell->release();
}

void CCTableView::updateCellAtIndex(unsigned int idx) {
    if (idx == CC_INVALID_INDEX || m_pDataSource == nullptr || m_bRecyclingAll) return;
    // The data source and the delegate may take the table off the last node
    // that holds it; it goes on with its bookkeeping, detached.
    ScopedRetain keep(this);
    // A data source or delegate that reloads the table from inside one of the
    // calls below has had the rows in view laid out already: the cell handed
    // out here is not shown a second time over them.
    const unsigned int reload = m_uReloads;
    const unsigned int count = m_pDataSource->numberOfCellsInTableView(this);
    if (m_uReloads != reload) return;
    if (count == 0 || idx > count - 1 || idx + 1 >= m_vCellsPositions.size()) return;
    CCTableViewCell* cell = cellAtIndex(idx);
    if (cell != nullptr) moveCellOutOfSight(cell);
    if (m_uReloads != reload) return;
    // The data source's count or the delegate hearing of the recycled cell may
    // have taken the data source away: the row stays empty.
    if (m_pDataSource == nullptr) return;
    cell = m_pDataSource->tableCellAtIndex(this, idx);
    if (cell == nullptr || m_uReloads != reload) return;  // nothing to show for it, or shown by the reload
    ScopedRetain hold(cell);
    // A cell on another node (another table's) is not taken from there: both
    // tables would count it as theirs.
    if (cell->getParent() != nullptr && cell->getParent() != getContainer()) {
        CCLog("CCTableView: the data source gave row %u a cell that is shown elsewhere; the row stays empty", idx);
        return;
    }
    // A cell handed out again while still shown elsewhere moves here.
    if (cell->getIdx() != CC_INVALID_INDEX && cellAtIndex(cell->getIdx()) == cell) moveCellOutOfSight(cell);
    if (m_uReloads != reload) return;
    m_pCellsFreed->removeObject(cell);
    setIndexForCell(idx, cell);
    if (m_uReloads != reload) return;
    // The data source or the delegate may have filled the row from inside one
    // of the calls above, and the delegate again from the notice that the cell
    // there is recycled: each gives way to this one, or the row would show
    // two (and a scroll would never get the second off).
    for (CCTableViewCell* occupant = cellAtIndex(idx); occupant != nullptr; occupant = cellAtIndex(idx)) {
        if (occupant == cell) return;  // this very cell, shown there already
        moveCellOutOfSight(occupant);
        if (m_uReloads != reload) return;
    }
    addCellIfNecessary(cell);
}

void CCTableView::reloadData() {
    ScopedRetain keep(this);  // as in updateCellAtIndex
    const unsigned int reload = ++m_uReloads;
    m_eOldDirection = -1;
    if (m_pCellsUsed != nullptr) {
        // Rows the delegate updates or scrolls into view from its notices are
        // left to the layout below: shown now, they would stay on the container
        // after the used list they were put in is let go.
        m_bRecyclingAll = true;
        for (unsigned int i = 0; i < m_pCellsUsed->count(); ++i) {
            CCTableViewCell* cell = static_cast<CCTableViewCell*>(m_pCellsUsed->objectAtIndex(i));
            if (m_pTableViewDelegate != nullptr) m_pTableViewDelegate->tableCellWillRecycle(this, cell);
            if (m_uReloads != reload) return;  // the delegate's reload did all of it
            m_pCellsFreed->addObject(cell);
            cell->reset();
            if (cell->getParent() == getContainer()) getContainer()->removeChild(cell, true);
        }
        m_bRecyclingAll = false;
        m_pCellsUsed->release();
    }
    if (m_pIndices != nullptr) m_pIndices->clear();
    m_pCellsUsed = new CCArrayForObjectSorting();
    m_pCellsUsed->init();
    while (m_pCellsFreed->count() > kFreeCellSlack * 8) m_pCellsFreed->removeObjectAtIndex(0);

    updateCellPositions();
    if (m_uReloads != reload) return;
    updateContentSize();
    if (m_uReloads != reload) return;
    if (m_pDataSource != nullptr && m_pDataSource->numberOfCellsInTableView(this) > 0 && m_uReloads == reload) {
        scrollViewDidScroll(this);
    }
}

void CCTableView::scrollViewDidScroll(CCScrollView*) {
    if (m_pDataSource == nullptr || m_pCellsUsed == nullptr) return;
    ScopedRetain keep(this);  // as in updateCellAtIndex
    const unsigned int reload = m_uReloads;  // as in updateCellAtIndex
    // Cells laid out, not what the data source says now: positions index by it.
    const unsigned int count =
        std::min<unsigned int>(m_pDataSource->numberOfCellsInTableView(this),
                               static_cast<unsigned int>(m_vCellsPositions.size() - 1));
    if (count == 0 || m_uReloads != reload) return;
    if (m_pTableViewDelegate != nullptr) m_pTableViewDelegate->scrollViewDidScroll(this);
    if (m_uReloads != reload || m_bRecyclingAll) return;

    CCPoint offset = getContentOffset() * -1.0f;
    unsigned int startIdx = indexFromOffset(offset);
    if (startIdx == CC_INVALID_INDEX) startIdx = count - 1;
    offset.y += m_tViewSize.height / getContainer()->getScaleY();
    offset.x += m_tViewSize.width / getContainer()->getScaleX();
    unsigned int endIdx = indexFromOffset(offset);
    if (endIdx == CC_INVALID_INDEX) endIdx = count - 1;

    while (m_pCellsUsed->count() > 0) {
        CCTableViewCell* cell = static_cast<CCTableViewCell*>(m_pCellsUsed->objectAtIndex(0));
        if (cell->getIdx() >= startIdx) break;
        moveCellOutOfSight(cell);
        if (m_uReloads != reload) return;
    }
    while (m_pCellsUsed->count() > 0) {
        CCTableViewCell* cell = static_cast<CCTableViewCell*>(m_pCellsUsed->lastObject());
        const unsigned int idx = cell->getIdx();
        if (!(idx <= count - 1 && idx > endIdx)) break;
        moveCellOutOfSight(cell);
        if (m_uReloads != reload) return;
    }
    for (unsigned int i = startIdx; i <= endIdx && i != CC_INVALID_INDEX; ++i) {
        if (m_pIndices->find(i) != m_pIndices->end()) continue;
        updateCellAtIndex(i);
        if (m_uReloads != reload) return;
    }
}

bool CCTableView::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    if (!isVisible()) return false;
    const bool touchResult = CCScrollView::ccTouchBegan(touch, event);
    // A touch the view refused (outside it) is another's: it changes no cell.
    if (!touchResult) return false;
    if (trackedTouchCount() == 1) {
        const CCPoint point = getContainer()->convertTouchToNodeSpace(touch);
        // Before the first row the search answers row 0 (as scrolling needs); a
        // finger there is on no row.
        const float along = getDirection() == kCCScrollViewDirectionHorizontal ? point.x : point.y;
        const unsigned int index = along < 0 ? CC_INVALID_INDEX : indexFromOffset(point);
        // Held: the rows may be reloaded or scrolled away under the finger, and
        // the cell freed from the free list before the touch ends.
        holdNode(m_pTouchedCell, index == CC_INVALID_INDEX ? nullptr : cellAtIndex(index));
        if (m_pTouchedCell != nullptr && m_pTableViewDelegate != nullptr) {
            m_pTableViewDelegate->tableCellHighlight(this, m_pTouchedCell);
        }
    } else {
        unhighlightTouchedCell();
    }
    return touchResult;
}

void CCTableView::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    CCScrollView::ccTouchMoved(touch, event);
    if (isTouchMoved()) unhighlightTouchedCell();
}

void CCTableView::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    if (!isVisible()) {
        // No tap on a hidden table; its touch and touched cell end all the same.
        unhighlightTouchedCell();
        CCScrollView::ccTouchEnded(touch, event);
        return;
    }
    if (m_pTouchedCell != nullptr && touch != nullptr) {
        // The table's rectangle where it shows, through every ancestor's scale.
        const CCRect bb = CCRectApplyAffineTransform(CCRect(0, 0, m_obContentSize.width, m_obContentSize.height),
                                                     nodeToWorldTransform());
        if (bb.containsPoint(touch->getLocation()) && m_pTableViewDelegate != nullptr) {
            ScopedRetain keep(this);  // the delegate may let the table go
            ScopedRetain hold(m_pTouchedCell);
            CCTableViewCell* cell = m_pTouchedCell;
            unhighlightTouchedCell();
            // The unhighlight notice may have taken the delegate away.
            if (m_pTableViewDelegate != nullptr) m_pTableViewDelegate->tableCellTouched(this, cell);
        } else {
            holdNode(m_pTouchedCell, static_cast<CCTableViewCell*>(nullptr));
        }
    }
    CCScrollView::ccTouchEnded(touch, event);
}

void CCTableView::unhighlightTouchedCell() {
    if (m_pTouchedCell == nullptr) return;
    // Forgotten before the notice: a delegate that ends the touch from it (turns
    // the table's touches off, hides it) finds no cell left to unhighlight.
    CCTableViewCell* cell = m_pTouchedCell;
    m_pTouchedCell = nullptr;
    ScopedRetain keep(this);  // the delegate may let the table go
    if (m_pTableViewDelegate != nullptr) m_pTableViewDelegate->tableCellUnhighlight(this, cell);
    cell->release();  // the hold the touch took
}

void CCTableView::dropTouches() {
    CCScrollView::dropTouches();
    unhighlightTouchedCell();
}

void CCTableView::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    CCScrollView::ccTouchCancelled(touch, event);
    unhighlightTouchedCell();
}
