// ChildrenSnapshot.h: the children of a node at the start of a walk, for the
// node's own walks (enter, exit, cleanup, removing them all).
#ifndef ENGINE_NODES_CHILDRENSNAPSHOT_H
#define ENGINE_NODES_CHILDRENSNAPSHOT_H

#include <vector>

#include "base/CCArray.h"
#include "nodes/CCNode.h"

// The children at the start of a walk, each held for the walk, so that handlers
// run by the walk may add, remove or release any of them.
class ChildrenSnapshot {
public:
    explicit ChildrenSnapshot(CCArray* children) {
        if (!children) {
            return;
        }
        ccArray* data = children->data;
        m_nodes.reserve(data->num);
        for (unsigned int i = 0; i < data->num; ++i) {
            CCNode* child = static_cast<CCNode*>(data->arr[i]);
            if (!child) {
                break;  // walks stop at a null element
            }
            child->retain();
            m_nodes.push_back(child);
        }
    }
    ~ChildrenSnapshot() {
        for (CCNode* child : m_nodes) {
            child->release();
        }
    }
    ChildrenSnapshot(const ChildrenSnapshot&) = delete;
    ChildrenSnapshot& operator=(const ChildrenSnapshot&) = delete;

    const std::vector<CCNode*>& nodes() const { return m_nodes; }

private:
    std::vector<CCNode*> m_nodes;
};

#endif  // ENGINE_NODES_CHILDRENSNAPSHOT_H
