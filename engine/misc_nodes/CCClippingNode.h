// CCClippingNode.h: draws its children only where its stencil node draws (or,
// inverted, only where it does not), one stencil bit per nesting level.
#ifndef ENGINE_MISC_NODES_CCCLIPPINGNODE_H
#define ENGINE_MISC_NODES_CCCLIPPINGNODE_H

#include "nodes/CCNode.h"

class CCClippingNode : public CCNode {
public:
    CCClippingNode();
    ~CCClippingNode() override;

    static CCClippingNode* create();
    static CCClippingNode* create(CCNode* pStencil);

    bool init() override;
    // Takes the stencil as setStencil does (a refused one leaves the previous
    // stencil); always true.
    virtual bool init(CCNode* pStencil);

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    // Into a target without a stencil buffer (a render texture made without a
    // depth-stencil format) the children are drawn unclipped, with a line the
    // first time.
    void visit() override;

    CCNode* getStencil() const { return m_pStencil; }
    // A stencil is drawn and run by its clipping node alone. Refused (one log
    // line, the stencil left as it was): the clipping node itself, a node that
    // draws it (an ancestor, or a node whose children or their stencils lead
    // to it), a node that has a parent (wherever that is: its parent would
    // draw and run it too), a node on the stage already (a running scene),
    // the stencil of another clipping node, running or not, a transition (or a
    // node holding one) that draws a scene the director shows or holds, or this
    // node's scene (holdsPlacedTransition, as for a child), and a node whose
    // tree would nest too deep (wouldNestTooDeep, as for a child). A node without
    // a parent is taken whatever scene it was made in. Null removes the stencil.
    virtual void setStencil(CCNode* pStencil);
    float getAlphaThreshold() const { return m_fAlphaThreshold; }
    void setAlphaThreshold(float fAlphaThreshold) { m_fAlphaThreshold = fAlphaThreshold; }
    bool isInverted() const { return m_bInverted; }
    void setInverted(bool bInverted) { m_bInverted = bInverted; }

    // The stencil bit count read at the first initialisation (-1 before).
    static int stencilBits();

    // A render texture begun while clipping nodes are being drawn is a target
    // with a stencil of its own: the clipping nodes drawn into it start again
    // at the first bit. Returns the nesting level of the target left, which
    // leaveTarget gives back when the render texture ends.
    static int enterTarget();
    static void leaveTarget(int layer);

    // The stencil: drawn and run by this node, not by a parent.
    CCNode* getOwnedDrawing() const override { return m_pStencil; }

protected:
    // setStencil, with its log line naming `call`, the function the caller used.
    void setStencilFor(const char* call, CCNode* pStencil);

    CCNode* m_pStencil;
    float m_fAlphaThreshold;
    bool m_bInverted;
    // The stencil is leaving the stage with this node (see onExit).
    bool m_bStencilLeaving;
    // Drawn into a target without a stencil buffer, said once.
    bool m_bNoStencilLogged;
};

#endif  // ENGINE_MISC_NODES_CCCLIPPINGNODE_H
