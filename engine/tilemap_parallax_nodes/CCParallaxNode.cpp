// CCParallaxNode.cpp: parallax children placed by ratio and offset.
#include "tilemap_parallax_nodes/CCParallaxNode.h"

#include "base/CCScopedRetain.h"

// Each child added with a ratio and an offset gets a record in an array beside the node's normal
// child list. At each visit the node adds up its own and its ancestors' positions, and when the
// sum has changed it repositions every recorded child before the base class visits them. Records
// point at children without owning them, so both lists must change together.
CCPointObject* CCPointObject::pointWithCCPoint(const CCPoint& ratio, const CCPoint& offset) {
    CCPointObject* point = new CCPointObject();
    point->initWithCCPoint(ratio, offset);
    point->autorelease();
    return point;
}

bool CCPointObject::initWithCCPoint(const CCPoint& ratio, const CCPoint& offset) {
    m_tRatio = ratio;
    m_tOffset = offset;
    m_pChild = nullptr;
    return true;
}

// A node at (0, 0) differs from the starting (-100, -100), so its first visit already places the
// children.
CCParallaxNode::CCParallaxNode() : m_pParallaxArray(ccArrayNew(5)), m_tLastPosition(-100, -100) {}

CCParallaxNode::~CCParallaxNode() {
    if (m_pParallaxArray != nullptr) ccArrayFree(m_pParallaxArray);
}

CCParallaxNode* CCParallaxNode::create() {
    CCParallaxNode* node = new CCParallaxNode();
    node->autorelease();
    return node;
}

void CCParallaxNode::setParallaxArray(ccArray* array) {
    // Without this return, passing the current array would free it and then keep the dangling
    // pointer.
    if (array == m_pParallaxArray) return;
    if (m_pParallaxArray != nullptr) ccArrayFree(m_pParallaxArray);
    m_pParallaxArray = array;
}

void CCParallaxNode::addChild(CCNode* /*child*/, unsigned int /*zOrder*/, int /*tag*/) {}

void CCParallaxNode::addChild(CCNode* /*child*/, int /*zOrder*/, int /*tag*/) {}

void CCParallaxNode::addChild(CCNode* child, unsigned int z, const CCPoint& ratio, const CCPoint& offset) {
    if (child == nullptr || child->getParent() != nullptr || m_pParallaxArray == nullptr) return;
    // The child's enter handler may take this node off the stage, dropping its
    // last owner.
    ScopedRetain keep(this);
    CCPointObject* record = CCPointObject::pointWithCCPoint(ratio, offset);
    record->setChild(child);
    // Recorded before the base class adds the child, so an enter handler that removes the child
    // again finds a record to drop.
    ccArrayAppendObjectWithResize(m_pParallaxArray, record);

    const CCPoint& pos = getPosition();
    // A copy, since the next line overwrites the position that a refused child gets back.
    const CCPoint before = child->getPosition();
    child->setPosition(CCPoint(pos.x * ratio.x + offset.x, pos.y * ratio.y + offset.y));
    CCNode::addChild(child, static_cast<int>(z), child->getTag());
    // A child the tree refuses (this node, an ancestor: logged there) is not
    // moved: its record, which does not hold it, would move it at every visit,
    // also once it is freed. One its enter handler took away has no record left.
    if (child->getParent() != this && m_pParallaxArray != nullptr &&
        ccArrayGetIndexOfObject(m_pParallaxArray, record) != CC_INVALID_INDEX) {
        ccArrayRemoveObject(m_pParallaxArray, record);
        child->setPosition(before);
    }
}

void CCParallaxNode::removeChild(CCNode* child, bool cleanup) {
    if (m_pParallaxArray != nullptr) {
        for (unsigned int i = 0; i < m_pParallaxArray->num; ++i) {
            CCPointObject* record = static_cast<CCPointObject*>(m_pParallaxArray->arr[i]);
            if (record->getChild() == child) {
                // The record goes before the base class lets go of the child, which may free it.
                ccArrayRemoveObjectAtIndex(m_pParallaxArray, i, true);
                break;
            }
        }
    }
    CCNode::removeChild(child, cleanup);
}

void CCParallaxNode::removeAllChildrenWithCleanup(bool cleanup) {
    if (m_pParallaxArray != nullptr) ccArrayRemoveAllObjects(m_pParallaxArray);
    CCNode::removeAllChildrenWithCleanup(cleanup);
}

// Sums plain positions up the parent chain; scale and rotation of ancestors are not counted.
CCPoint CCParallaxNode::absolutePosition() {
    CCPoint ret = getPosition();
    for (CCNode* node = getParent(); node != nullptr; node = node->getParent()) {
        const CCPoint& p = node->getPosition();
        ret = CCPoint(ret.x + p.x, ret.y + p.y);
    }
    return ret;
}

void CCParallaxNode::visit() {
    const CCPoint pos = absolutePosition();
    if (!pos.equals(m_tLastPosition) && m_pParallaxArray != nullptr) {
        for (unsigned int i = 0; i < m_pParallaxArray->num; ++i) {
            CCPointObject* record = static_cast<CCPointObject*>(m_pParallaxArray->arr[i]);
            const CCPoint& ratio = record->getRatio();
            const CCPoint& offset = record->getOffset();
            // Taking pos away cancels the node's own movement, leaving the ratio's share: with
            // pos.x 100, ratio 0.5 and offset 10 the child gets -40, which lands at 60, that is
            // 100 * 0.5 + 10.
            record->getChild()->setPosition(
                CCPoint(-pos.x + pos.x * ratio.x + offset.x, -pos.y + pos.y * ratio.y + offset.y));
        }
        m_tLastPosition = pos;
    }
    CCNode::visit();
}
