// GUIRenderer.h: the render node of every widget that is not a container; while
// disabled it draws nothing, not even its children.
#ifndef EXTENSIONS_GUI_GUIRENDERER_H
#define EXTENSIONS_GUI_GUIRENDERER_H

#include "nodes/CCNodeRGBA.h"

class GUIRenderer : public CCNodeRGBA {
public:
    GUIRenderer();
    ~GUIRenderer() override;

    // Autoreleased, or null.
    static GUIRenderer* create();
    void visit() override;
    // Disabled it shows nothing of what it holds, anywhere.
    bool clipsChildrenAt(const CCPoint& worldPoint) override {
        (void)worldPoint;
        return !m_bEnabled;
    }
    void setEnabled(bool enabled) { m_bEnabled = enabled; }
    bool isEnabled() const { return m_bEnabled; }

protected:
    bool m_bEnabled;
};

#endif  // EXTENSIONS_GUI_GUIRENDERER_H
