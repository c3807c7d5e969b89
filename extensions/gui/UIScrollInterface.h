// UIScrollInterface.h: the touch interface of the scrolling containers, through
// which a container also takes over the touches of its children.
#ifndef EXTENSIONS_GUI_UISCROLLINTERFACE_H
#define EXTENSIONS_GUI_UISCROLLINTERFACE_H

#include "base/CCGeometry.h"

class UIWidget;

class UIScrollInterface {
protected:
    // Never deleted through this interface: the widget's own destructor runs.
    ~UIScrollInterface() = default;

    virtual void beginDrag(const CCPoint& touchPoint) = 0;
    virtual void continueDrag(const CCPoint& touchPoint) = 0;
    virtual void endDrag(const CCPoint& touchPoint) = 0;
    // handleState: 0 began, 1 moved, 2 ended; sender owns the touch.
    virtual void interceptChildTouch(int handleState, UIWidget* sender, const CCPoint& touchPoint) = 0;
};

#endif  // EXTENSIONS_GUI_UISCROLLINTERFACE_H
