// RectClippingNode.cpp: the rectangular stencil and the three ways of visiting.
#include "gui/RectClippingNode.h"

#include <algorithm>

#include "base/CCCreateHelpers.h"
#include "base/ccTypes.h"
#include "draw_nodes/CCDrawNode.h"

RectClippingNode::RectClippingNode()
    : m_pInnerStencil(nullptr),
      m_bEnabled(true),
      m_clippingSize(CCSize(50.0f, 50.0f)),
      m_bClippingEnabled(false) {}

RectClippingNode::~RectClippingNode() {}

RectClippingNode* RectClippingNode::create() {
    RectClippingNode* node = new RectClippingNode();
    return autoreleasedOrDeleted(node, node->init());
}

void RectClippingNode::drawStencil() {
    rect[0] = CCPoint(0, 0);
    rect[1] = CCPoint(m_clippingSize.width, 0);
    rect[2] = CCPoint(m_clippingSize.width, m_clippingSize.height);
    rect[3] = CCPoint(0, m_clippingSize.height);
    // A polygon without a border is drawn with a fringe half a unit wide
    // beyond its edges, and the stencil takes every pixel the fringe touches:
    // drawn half a unit inside the rectangle, the polygon with its fringe
    // covers the rectangle exactly, so nothing shows past its edges. A side
    // of a unit or less keeps a sliver of the polygon, which a polygon of no
    // width (or turned inside out) would lose.
    const float side = std::min(m_clippingSize.width, m_clippingSize.height);
    const float inset = side > 1 ? 0.5f : side > 0 ? side * 0.495f : 0.0f;
    const CCPoint drawn[4] = {CCPoint(rect[0].x + inset, rect[0].y + inset), CCPoint(rect[1].x - inset, rect[1].y + inset),
                              CCPoint(rect[2].x - inset, rect[2].y - inset), CCPoint(rect[3].x + inset, rect[3].y - inset)};
    const ccColor4F green = {0, 1, 0, 1};
    m_pInnerStencil->clear();
    m_pInnerStencil->drawPolygon(drawn, 4, green, 0, green);
}

bool RectClippingNode::init() {
    // Run again, a new stencil replaces the old one, which the clipping node
    // lets go (leaving the stage with it when the node is running).
    CCDrawNode* stencil = CCDrawNode::create();
    if (stencil == nullptr) return false;
    m_pInnerStencil = stencil;
    drawStencil();
    return CCClippingNode::init(m_pInnerStencil);
}

void RectClippingNode::setStencil(CCNode* pStencil) {
    // It draws its rectangle into its own stencil and keeps using it: another
    // stencil would leave it drawing into a freed node.
    if (pStencil != m_pInnerStencil) {
        if (pStencil != getStencil()) {
            CCLogCall("CCClippingNode::setStencil: a RectClippingNode's stencil is its clipping rectangle "
                      "(setClippingSize); the stencil is left as it was");
        }
        return;
    }
    CCClippingNode::setStencil(pStencil);
}

void RectClippingNode::setClippingSize(const CCSize& size) {
    setContentSize(size);
    m_clippingSize = size;
    if (m_pInnerStencil != nullptr) drawStencil();
}

void RectClippingNode::visit() {
    if (!m_bEnabled) return;
    if (m_bClippingEnabled) {
        CCClippingNode::visit();
    } else {
        CCNode::visit();
    }
}

bool RectClippingNode::clipsChildrenAt(const CCPoint& worldPoint) {
    if (!m_bEnabled) return true;
    if (!m_bClippingEnabled) return false;
    const CCPoint local = convertToNodeSpace(worldPoint);
    const bool inside = CCRect(0, 0, m_clippingSize.width, m_clippingSize.height).containsPoint(local);
    // Inverted, it shows what it holds only outside its rectangle.
    return isInverted() ? inside : !inside;
}
