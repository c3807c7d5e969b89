// CCTableViewCell.cpp
#include "control/CCTableViewCell.h"

#include "base/CCCreateHelpers.h"

// Creates table cells, whose index stays CC_INVALID_INDEX until it is set.
CCTableViewCell* CCTableViewCell::create() {
    CCTableViewCell* cell = new CCTableViewCell();
    return autoreleasedOrDeleted(cell, cell->init());
}
