// CCNodeChildren.cpp: CCNode's children: adding (and what may not be added),
// removing, reordering and sorting them.
#include "nodes/CCNode.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/CCArray.h"
#include "base/ccCArray.h"
#include "base/ccMacros.h"
#include "director/CCDirector.h"
#include "layers_scenes/CCScene.h"
#include "layers_scenes/CCTransition.h"
#include "nodes/ChildrenSnapshot.h"
#include "nodes/LeavingChildren.h"

namespace {

// Handed out by addChild and reorderChild; shared by all nodes. 64 bits: at a
// thousand adds a frame, 32 wrap in a day, after which the children that come
// later would sort first.
unsigned long long s_globalOrderOfArrival = 1;

// Moves on with each change of a parent or drawing owner link: the levels a
// node counted stand while it has not moved.
unsigned long long s_treeShape = 1;

// A scene on the stage without a parent (the running scene, or one a
// transition shows), or one on the director's scene stack, has its place: a
// child as well, it would enter twice and be cleaned up with its parent while
// the director still holds it.
bool isDirectorsScene(CCNode* node) {
    CCScene* scene = dynamic_cast<CCScene*>(node);
    if (scene == nullptr || scene->getParent() != nullptr) return false;
    if (scene->isRunning()) return true;
    CCDirector* director = CCDirector::sharedDirectorIfAny();
    return director != nullptr && director->isSceneInStack(scene);
}

// Whether a transition draws (through transitions it shows too) a scene that has
// its place already: one the director shows or holds, or the would-be parent
// or one of its ancestors. As a child it would enter a scene that is on the
// stage or the stack once more, or draw the node it hangs from, which draws
// it again, without end.
bool transitionDrawsPlacedScene(CCTransitionScene* transition, CCNode* parent) {
    std::vector<CCScene*> drawn;
    // Bounded: a transition of transitions ends on a plain scene, but a scene
    // drawn twice is looked at once.
    std::vector<CCTransitionScene*> walk{transition};
    for (size_t i = 0; i < walk.size() && i < 256; ++i) {
        for (CCScene* scene : {walk[i]->getInScene(), walk[i]->getOutScene()}) {
            if (scene == nullptr || std::find(drawn.begin(), drawn.end(), scene) != drawn.end()) continue;
            drawn.push_back(scene);
            if (CCTransitionScene* inner = dynamic_cast<CCTransitionScene*>(scene)) walk.push_back(inner);
        }
    }
    for (CCScene* scene : drawn) {
        if (isDirectorsScene(scene)) return true;
        for (CCNode* ancestor = parent; ancestor != nullptr; ancestor = ancestor->getParent()) {
            if (ancestor == scene) return true;
        }
    }
    return false;
}

// The same for every transition in the subtree a child brings along: a node
// that holds a transition, added under a scene the transition draws, would draw
// it without end all the same. Gives the transition that would, or null.
CCTransitionScene* placedTransitionIn(CCNode* child, CCNode* parent) {
    CCTransitionScene* transition = dynamic_cast<CCTransitionScene*>(child);
    if (transition != nullptr && transitionDrawsPlacedScene(transition, parent)) return transition;
    CCArray* children = child->getChildren();
    for (unsigned int i = 0; children != nullptr && i < children->count(); ++i) {
        if (CCTransitionScene* placed = placedTransitionIn(static_cast<CCNode*>(children->objectAtIndex(i)), parent)) {
            return placed;
        }
    }
    return nullptr;
}
}  // namespace

bool CCNode::drawsNode(CCNode* from, CCNode* target) {
    std::vector<CCNode*> pending{from};
    std::unordered_set<CCNode*> seen;
    while (!pending.empty()) {
        CCNode* node = pending.back();
        pending.pop_back();
        if (node == target) return true;
        if (!seen.insert(node).second) continue;
        if (CCArray* children = node->getChildren()) {
            for (unsigned int i = 0; i < children->count(); ++i)
                pending.push_back(static_cast<CCNode*>(children->objectAtIndex(i)));
        }
        if (CCNode* owned = node->getOwnedDrawing()) pending.push_back(owned);
    }
    return false;
}

bool CCNode::holdsPlacedTransition(CCNode* node, CCNode* owner) { return placedTransitionIn(node, owner) != nullptr; }

void CCNode::treeReshaped() { ++s_treeShape; }

unsigned long long CCNode::treeShape() { return s_treeShape; }

void CCNode::setDrawingOwner(CCNode* owner) {
    m_pDrawingOwner = owner;
    treeReshaped();
}

void CCNode::keepLevels(unsigned long long shape, unsigned int above, unsigned int below) const {
    if (m_uLevelsShape != shape) {
        m_uLevelsShape = shape;
        m_uLevelsAbove = 0;
        m_uLevelsBelow = 0;
    }
    if (above != 0) m_uLevelsAbove = above;
    if (below != 0) m_uLevelsBelow = below;
}

unsigned int CCNode::levelsAbove() const {
    // A stencil's tree hangs from its owner. The walk ends at a node whose
    // count still stands.
    unsigned int above = 0;
    const CCNode* node = this;
    while (node != nullptr && above < kCCNodeMaxDepth) {
        if (node->m_uLevelsShape == s_treeShape && node->m_uLevelsAbove != 0) {
            above = std::min(kCCNodeMaxDepth, above + node->m_uLevelsAbove);
            break;
        }
        ++above;
        node = node->m_pParent != nullptr ? node->m_pParent : node->m_pDrawingOwner;
    }
    keepLevels(s_treeShape, above, 0);
    return above;
}

unsigned int CCNode::levelsBelow(unsigned int room) const {
    // Each node with its level in this node's tree; the walk stops at the first
    // node past the room, so a tree that loops ends it too. A node whose count
    // still stands is not walked into.
    unsigned int deepest = 0;
    std::vector<std::pair<const CCNode*, unsigned int>> pending{{this, 1u}};
    while (!pending.empty()) {
        const auto [node, level] = pending.back();
        pending.pop_back();
        if (level > room) return room + 1;
        if (node->m_uLevelsShape == s_treeShape && node->m_uLevelsBelow != 0) {
            const unsigned long long reach = static_cast<unsigned long long>(level) + node->m_uLevelsBelow - 1;
            if (reach > room) return room + 1;
            deepest = std::max(deepest, static_cast<unsigned int>(reach));
            continue;
        }
        deepest = std::max(deepest, level);
        if (CCArray* children = node->m_pChildren) {
            for (unsigned int i = 0; i < children->count(); ++i) {
                pending.emplace_back(static_cast<CCNode*>(children->objectAtIndex(i)), level + 1);
            }
        }
        if (CCNode* owned = node->getOwnedDrawing()) pending.emplace_back(owned, level + 1);
    }
    keepLevels(s_treeShape, 0, deepest);
    return deepest;
}

bool CCNode::wouldNestTooDeep(CCNode* child) const {
    const unsigned int above = levelsAbove();
    const unsigned int room = kCCNodeMaxDepth - above;  // the levels the child's tree may take
    if (room == 0) return true;
    // A leaf takes one level: most adds stop here.
    if ((child->m_pChildren == nullptr || child->m_pChildren->count() == 0) && child->getOwnedDrawing() == nullptr) {
        return false;
    }
    return child->levelsBelow(room) > room;
}

void CCNode::keepLevelsAfterJoin(CCNode* owner, CCNode* child, unsigned long long checkedAt) {
    if (s_treeShape != checkedAt + 1) return;
    const auto counted = [checkedAt](const CCNode* node, unsigned int CCNode::*levels) {
        return node->m_uLevelsShape == checkedAt ? node->*levels : 0u;
    };
    const auto holdsOnly = [](const CCNode* node, const CCNode* only) {
        const unsigned int children = node->m_pChildren != nullptr ? node->m_pChildren->count() : 0;
        const CCNode* owned = node->getOwnedDrawing();
        if (children > 1 || (owned != nullptr && owned != only)) return false;
        return children == 0 || node->m_pChildren->objectAtIndex(0) == only;
    };
    // The child's tree and the owner's place did not change; the child's place
    // is below the owner, and the owner's tree now holds the child's.
    const unsigned int ownerAbove = counted(owner, &CCNode::m_uLevelsAbove);
    unsigned int childBelow = counted(child, &CCNode::m_uLevelsBelow);
    if (childBelow == 0 && holdsOnly(child, nullptr)) childBelow = 1;
    unsigned int ownerBelow = counted(owner, &CCNode::m_uLevelsBelow);
    if (ownerBelow == 0 && holdsOnly(owner, child)) ownerBelow = 1;  // a leaf before
    if (ownerBelow != 0) ownerBelow = childBelow != 0 ? std::max(ownerBelow, childBelow + 1) : 0;
    owner->keepLevels(s_treeShape, ownerAbove, ownerBelow);
    child->keepLevels(s_treeShape, ownerAbove != 0 ? std::min(kCCNodeMaxDepth, ownerAbove + 1) : 0, childBelow);
}

CCNode* CCNode::getChildByTag(int aTag) {
    if (m_pChildren && m_pChildren->count() > 0) {
        ccArray* data = m_pChildren->data;
        for (unsigned int i = 0; i < data->num; ++i) {
            CCNode* child = static_cast<CCNode*>(data->arr[i]);
            if (child && child->m_nTag == aTag) {
                return child;
            }
        }
    }
    return nullptr;
}

unsigned long long CCNode::arrivalsSoFar() { return s_globalOrderOfArrival; }

unsigned long long CCNode::setArrivalsSoFar(unsigned long long next) {
    const unsigned long long was = s_globalOrderOfArrival;
    s_globalOrderOfArrival = next;
    return was;
}

void CCNode::childrenAlloc() {
    m_pChildren = CCArray::createWithCapacity(4);
    m_pChildren->retain();
}

void CCNode::addChild(CCNode* child, int zOrder, int tag) {
    if (child == nullptr) {
        CCLogCall("CCNode::addChild: the child is null");
        return;
    }
    if (child->m_pParent != nullptr) {
        CCLogCall("CCNode::addChild: the child already has a parent");
        return;
    }
    // Its owner enters, runs and draws it: a parent would do so again.
    if (child->m_pDrawingOwner != nullptr) {
        CCLogCall("CCNode::addChild: the child is the stencil of a clipping node (setStencil(nil) there first)");
        return;
    }
    CCNode* root = this;
    for (CCNode* ancestor = this; ancestor; ancestor = ancestor->m_pParent) {
        if (ancestor == child) {
            CCLogCall("CCNode::addChild: a node cannot be its own descendant");
            return;
        }
        root = ancestor;
    }
    // A clipping node's stencil has no parent, so the walk up ends at it: a
    // child whose tree holds the clipping node of that stencil would then draw
    // itself without end. Only a tree topped by an owned drawing can close that
    // loop, so no other addChild walks the child's tree.
    if (root->m_pDrawingOwner != nullptr && drawsNode(child, root)) {
        CCLogCall("CCNode::addChild: the child holds a clipping node whose stencil holds the parent, which would "
                  "draw itself without end");
        return;
    }
    if (isDirectorsScene(child)) {
        CCLogCall("CCNode::addChild: the child is a scene the director shows or holds on its scene stack");
        return;
    }
    const unsigned long long checkedAt = s_treeShape;
    if (wouldNestTooDeep(child)) {
        CCLogCall("CCNode::addChild: the child's tree would reach deeper than %u levels below the top of the "
                  "parent's tree; not added",
                  kCCNodeMaxDepth);
        return;
    }
    if (CCTransitionScene* placed = placedTransitionIn(child, this)) {
        CCLogCall(placed == child ? "CCNode::addChild: the child is a transition whose scenes the director shows or "
                                    "holds on its scene stack, or hold the parent"
                                  : "CCNode::addChild: the child holds a transition whose scenes the director shows "
                                    "or holds on its scene stack, or hold the parent");
        return;
    }

    if (!m_pChildren) {
        childrenAlloc();
    }
    insertChild(child, zOrder);
    child->m_nTag = tag;
    child->setParent(this);
    keepLevelsAfterJoin(this, child, checkedAt);
    // The field itself: the setter takes the 32 bits scripts give.
    child->m_uOrderOfArrival = s_globalOrderOfArrival++;

    if (m_stage.isRunning()) {
        // Its enter handler may have taken it off again (and released it):
        // then it exited already, and its enter has no end to finish.
        child->retain();
        if (enterChild(child) && child->m_pParent == this && child->isRunning()) {
            child->onEnterTransitionDidFinish();
        }
        child->release();
    }
}

void CCNode::addChild(CCNode* child, int zOrder) {
    if (!child) {
        CCLogCall("CCNode::addChild: the child is null");
        return;
    }
    addChild(child, zOrder, child->m_nTag);
}

void CCNode::addChild(CCNode* child) {
    if (!child) {
        CCLogCall("CCNode::addChild: the child is null");
        return;
    }
    addChild(child, child->m_nZOrder, child->m_nTag);
}

void CCNode::insertChild(CCNode* child, int z) {
    m_bReorderChildDirty = true;
    m_pChildren->addObject(child);
    child->_setZOrder(z);
}

void CCNode::removeFromParent() { removeFromParentAndCleanup(true); }

void CCNode::removeFromParentAndCleanup(bool cleanup) {
    if (m_pParent != nullptr) {
        m_pParent->removeChild(this, cleanup);
    }
}

void CCNode::removeChild(CCNode* child) { removeChild(child, true); }

void CCNode::removeChild(CCNode* child, bool cleanup) {
    if (m_pChildren == nullptr || child == nullptr) {
        return;
    }
    // A node is added only while it has no parent, so it is in the array once.
    const unsigned int index = ccArrayGetIndexOfOnlyObject(m_pChildren->data, child);
    if (index != CC_INVALID_INDEX) {
        detachChild(child, index, cleanup);
    }
}

void CCNode::removeChildByTag(int tag) { removeChildByTag(tag, true); }

void CCNode::removeChildByTag(int tag, bool cleanup) {
    CCNode* child = getChildByTag(tag);
    if (child) {
        removeChild(child, cleanup);
    }
}

void CCNode::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void CCNode::removeAllChildrenWithCleanup(bool cleanup) {
    if (!m_pChildren || m_pChildren->count() == 0) {
        return;
    }
    // The children leave the list before their handlers run: a handler that
    // removes a sibling, itself, or releases one finds nothing left to detach,
    // and children it adds stay. This node is held too: a handler may take it
    // off the stage, dropping its last other reference.
    const bool hold = retainCount() > 0;
    if (hold) retain();
    ChildrenSnapshot snapshot(m_pChildren);
    const LeavingChildren leaving(this);
    m_pChildren->removeAllObjects();
    treeReshaped();
    for (CCNode* child : snapshot.nodes()) {
        if (child->m_pParent != this) {
            continue;
        }
        leaveStage(child, true);
        if (cleanup) {
            cleanupAfterExit(child);
        }
        child->setParent(nullptr);
    }
    if (hold) release();
}

void CCNode::detachChild(CCNode* child, unsigned int index, bool doCleanup) {
    // Held for the detach: an exit or cleanup handler may release the child. It
    // leaves the list first, so a handler that removes it again finds nothing.
    child->retain();
    const LeavingChildren leaving(this);
    m_pChildren->removeObjectAtIndex(index);
    treeReshaped();
    // A child that entered exits, and one whose enter is under way exits once
    // that enter is over. While this node runs, every child entered; while its
    // enter or exit is under way, one that a handler added has not entered,
    // and one that entered still runs though this node does not.
    leaveStage(child, true);
    if (doCleanup) {
        cleanupAfterExit(child);
    }
    if (child->m_pParent == this) {
        child->setParent(nullptr);
    }
    child->release();
}

void CCNode::reorderChild(CCNode* child, int zOrder) {
    if (!child) {
        return;
    }
    // Its own parent would neither sort it again nor know its new z.
    if (child->m_pParent != this) {
        CCLogCallOncePerPlace("CCNode::reorderChild: the node is not a child of this one");
        return;
    }
    m_bReorderChildDirty = true;
    child->m_uOrderOfArrival = s_globalOrderOfArrival++;
    child->_setZOrder(zOrder);
}

void CCNode::sortAllChildren() {
    if (!m_bReorderChildDirty || !m_pChildren) {
        return;
    }
    // Insertion sort: stable, and cheap on the nearly sorted lists of real scenes.
    const int length = (int)m_pChildren->data->num;
    CCNode** x = reinterpret_cast<CCNode**>(m_pChildren->data->arr);
    for (int i = 1; i < length; ++i) {
        CCNode* tempItem = x[i];
        int j = i - 1;
        while (j >= 0 && (tempItem->m_nZOrder < x[j]->m_nZOrder ||
                          (tempItem->m_nZOrder == x[j]->m_nZOrder &&
                           tempItem->m_uOrderOfArrival < x[j]->m_uOrderOfArrival))) {
            x[j + 1] = x[j];
            j = j - 1;
        }
        x[j + 1] = tempItem;
    }
    m_bReorderChildDirty = false;
}

