// RectClippingNode.h: the render node of a layout: a clipping node whose stencil
// is the layout's rectangle. It clips only while clipping is on and draws nothing
// at all while disabled.
#ifndef EXTENSIONS_GUI_RECTCLIPPINGNODE_H
#define EXTENSIONS_GUI_RECTCLIPPINGNODE_H

#include "base/CCGeometry.h"
#include "misc_nodes/CCClippingNode.h"

class CCDrawNode;

class RectClippingNode : public CCClippingNode {
public:
    RectClippingNode();
    ~RectClippingNode() override;

    // Autoreleased, or null.
    static RectClippingNode* create();
    bool init() override;
    void visit() override;
    // Disabled it shows nothing; clipping, nothing outside its rectangle (inverted,
    // nothing inside it).
    bool clipsChildrenAt(const CCPoint& worldPoint) override;

    // Its stencil is its clipping rectangle: any other is refused (one log
    // line, the stencil left as it was).
    void setStencil(CCNode* pStencil) override;
    void setClippingSize(const CCSize& size);
    void setClippingEnabled(bool enabled) { m_bClippingEnabled = enabled; }
    bool isClippingEnabled() const { return m_bClippingEnabled; }
    void setEnabled(bool enabled) { m_bEnabled = enabled; }
    bool isEnabled() const { return m_bEnabled; }

protected:
    using CCClippingNode::init;
    void drawStencil();

    CCDrawNode* m_pInnerStencil;
    bool m_bEnabled;
    CCPoint rect[4];
    CCSize m_clippingSize;
    bool m_bClippingEnabled;
};

#endif  // EXTENSIONS_GUI_RECTCLIPPINGNODE_H
