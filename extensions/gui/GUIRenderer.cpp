// GUIRenderer.cpp: the widget render node with its drawing switch.
#include "gui/GUIRenderer.h"

GUIRenderer::GUIRenderer() : m_bEnabled(true) {}

GUIRenderer::~GUIRenderer() {}

GUIRenderer* GUIRenderer::create() {
    GUIRenderer* renderer = new GUIRenderer();
    if (renderer->init()) {
        renderer->autorelease();
        return renderer;
    }
    delete renderer;
    return nullptr;
}

void GUIRenderer::visit() {
    if (!m_bEnabled) return;
    CCNodeRGBA::visit();
}
