// LeavingChildren.cpp: the parents whose child is leaving them, innermost last.
#include "nodes/LeavingChildren.h"

#include <algorithm>
#include <vector>

namespace {

// A few at most: removals nest only through handlers.
std::vector<const CCNode*>& leavingParents() {
    static std::vector<const CCNode*> parents;
    return parents;
}

}  // namespace

LeavingChildren::LeavingChildren(const CCNode* parent) : m_parent(parent) { leavingParents().push_back(parent); }

LeavingChildren::~LeavingChildren() {
    std::vector<const CCNode*>& parents = leavingParents();
    const auto last = std::find(parents.rbegin(), parents.rend(), m_parent);
    if (last != parents.rend()) parents.erase(std::next(last).base());
}

bool LeavingChildren::anyOf(const CCNode* parent) {
    const std::vector<const CCNode*>& parents = leavingParents();
    return std::find(parents.begin(), parents.end(), parent) != parents.end();
}
