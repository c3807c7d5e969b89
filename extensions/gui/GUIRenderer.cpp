// GUIRenderer.cpp: the widget render node with its drawing switch.
#include "gui/GUIRenderer.h"

#include "base/CCCreateHelpers.h"
#include "gui/RectClippingNode.h"
#include "gui/UILayer.h"

namespace {

// The GUI's nodes draw nothing themselves: the quads their children queue stay
// queued across them (CCNode::declareQueuedDraw).
struct DeclareQueuedDraws {
    DeclareQueuedDraws() {
        CCNode::declareQueuedDraw<GUIRenderer>();
        CCNode::declareQueuedDraw<RectClippingNode>();
        CCNode::declareQueuedDraw<UILayer>();
    }
} s_declareQueuedDraws;

}  // namespace

GUIRenderer::GUIRenderer() : m_bEnabled(true) {}

GUIRenderer::~GUIRenderer() {}

GUIRenderer* GUIRenderer::create() {
    GUIRenderer* renderer = new GUIRenderer();
    return autoreleasedOrDeleted(renderer, renderer->init());
}

void GUIRenderer::visit() {
    if (!m_bEnabled) return;
    CCNodeRGBA::visit();
}
