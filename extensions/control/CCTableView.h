// CCTableView.h: a scroll view that lays out cells supplied on demand by a data
// source, keeps only the visible ones on the container and recycles the rest.
#ifndef EXTENSIONS_CONTROL_CCTABLEVIEW_H
#define EXTENSIONS_CONTROL_CCTABLEVIEW_H

#include <set>
#include <vector>

#include "control/CCScrollView.h"
#include "control/CCSorting.h"
#include "control/CCTableViewCell.h"

class CCTableView;

class CCTableViewDelegate : public CCScrollViewDelegate {
public:
    virtual void tableCellTouched(CCTableView* table, CCTableViewCell* cell) = 0;
    virtual void tableCellHighlight(CCTableView* table, CCTableViewCell* cell) { (void)table, (void)cell; }
    virtual void tableCellUnhighlight(CCTableView* table, CCTableViewCell* cell) { (void)table, (void)cell; }
    virtual void tableCellWillRecycle(CCTableView* table, CCTableViewCell* cell) { (void)table, (void)cell; }
};

class CCTableViewDataSource {
public:
    virtual ~CCTableViewDataSource() = default;
    virtual CCSize tableCellSizeForIndex(CCTableView* table, unsigned int idx) {
        (void)idx;
        return cellSizeForTable(table);
    }
    virtual CCSize cellSizeForTable(CCTableView* table) {
        (void)table;
        return CCSize(0, 0);
    }
    virtual CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int idx) = 0;
    virtual unsigned int numberOfCellsInTableView(CCTableView* table) = 0;
};

class CCTableView : public CCScrollView, public CCScrollViewDelegate {
public:
    CCTableView();
    ~CCTableView() override;

    static CCTableView* create(CCTableViewDataSource* dataSource, CCSize size);
    static CCTableView* create(CCTableViewDataSource* dataSource, CCSize size, CCNode* container);

    bool initWithViewSize(CCSize size, CCNode* container = nullptr);

    CCTableViewDataSource* getDataSource() { return m_pDataSource; }
    void setDataSource(CCTableViewDataSource* source) { m_pDataSource = source; }
    CCTableViewDelegate* getDelegate() { return m_pTableViewDelegate; }
    void setDelegate(CCTableViewDelegate* delegate) { m_pTableViewDelegate = delegate; }

    void reloadData();
    void updateCellAtIndex(unsigned int idx);
    // The shown cell of that index, or null.
    CCTableViewCell* cellAtIndex(unsigned int idx);
    // A recycled cell for the data source to fill, or null when none is free.
    CCTableViewCell* dequeueCell();

    // Index of the cell under a point of the container, or CC_INVALID_INDEX.
    unsigned int indexFromOffset(CCPoint offset);
    CCPoint offsetFromIndex(unsigned int index);

    // Cells on the container and cells kept for reuse (for tests and tools).
    unsigned int shownCellCount();
    unsigned int freeCellCount();

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;

    void scrollViewDidScroll(CCScrollView* view) override;
    void scrollViewDidZoom(CCScrollView* view) override { (void)view; }

protected:
    // Also unhighlights and forgets the touched cell.
    void dropTouches() override;
    // Forgets the touched cell, then tells the delegate it is unhighlighted.
    void unhighlightTouchedCell();
    long rawIndexFromOffset(CCPoint offset);
    void updateCellPositions();
    void updateContentSize();
    void setIndexForCell(unsigned int index, CCTableViewCell* cell);
    void addCellIfNecessary(CCTableViewCell* cell);
    void moveCellOutOfSight(CCTableViewCell* cell);
    void keepFree(CCTableViewCell* cell);

    CCTableViewCell* m_pTouchedCell;
    int m_eVordering;
    std::set<unsigned int>* m_pIndices;
    std::vector<float> m_vCellsPositions;
    CCArrayForObjectSorting* m_pCellsUsed;
    CCArrayForObjectSorting* m_pCellsFreed;
    CCTableViewDataSource* m_pDataSource;
    CCTableViewDelegate* m_pTableViewDelegate;
    int m_eOldDirection;
    // Reloads begun so far: a step that hands control to the data source or the
    // delegate sees by it that they reloaded the table meanwhile, which then
    // laid out and showed its rows anew, and stops.
    unsigned int m_uReloads;
    // A reload is taking every shown cell off: no row is filled meanwhile.
    bool m_bRecyclingAll;
};

#endif
