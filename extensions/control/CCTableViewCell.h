// CCTableViewCell.h: one row (or column) of a table view; its object id is its
// index in the table.
#ifndef EXTENSIONS_CONTROL_CCTABLEVIEWCELL_H
#define EXTENSIONS_CONTROL_CCTABLEVIEWCELL_H

#include "control/CCSorting.h"
#include "nodes/CCNode.h"

class CCTableViewCell : public CCNode, public CCSortableObject {
public:
    CCTableViewCell() : m_uIdx(CC_INVALID_INDEX) {}
    static CCTableViewCell* create();

    unsigned int getIdx() { return m_uIdx; }
    void setIdx(unsigned int idx) { m_uIdx = idx; }
    // Marks the cell as not in a table.
    void reset() { m_uIdx = CC_INVALID_INDEX; }

    void setObjectID(unsigned int idx) override { m_uIdx = idx; }
    unsigned int getObjectID() override { return m_uIdx; }

private:
    unsigned int m_uIdx;
};

#endif
