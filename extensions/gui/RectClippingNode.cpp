// RectClippingNode.cpp: the rectangular stencil and the three ways of visiting.
#include "gui/RectClippingNode.h"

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
    if (node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

void RectClippingNode::drawStencil() {
    rect[0] = CCPoint(0, 0);
    rect[1] = CCPoint(m_clippingSize.width, 0);
    rect[2] = CCPoint(m_clippingSize.width, m_clippingSize.height);
    rect[3] = CCPoint(0, m_clippingSize.height);
    const ccColor4F green = {0, 1, 0, 1};
    m_pInnerStencil->clear();
    m_pInnerStencil->drawPolygon(rect, 4, green, 0, green);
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
