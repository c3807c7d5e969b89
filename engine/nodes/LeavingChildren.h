// LeavingChildren.h: the parents whose child is leaving them right now: it has
// left their list of children but still names them as its parent while its exit
// and cleanup handlers run.
#ifndef ENGINE_NODES_LEAVINGCHILDREN_H
#define ENGINE_NODES_LEAVINGCHILDREN_H

class CCNode;

class LeavingChildren {
public:
    // Marks the parent for as long as the object lives.
    explicit LeavingChildren(const CCNode* parent);
    ~LeavingChildren();
    LeavingChildren(const LeavingChildren&) = delete;
    LeavingChildren& operator=(const LeavingChildren&) = delete;

    // Whether a child of the node is leaving it: a node that lists no child
    // may then still be the parent of one, and the walks up from that child
    // still reach it.
    static bool anyOf(const CCNode* parent);

private:
    const CCNode* m_parent;
};

#endif  // ENGINE_NODES_LEAVINGCHILDREN_H
