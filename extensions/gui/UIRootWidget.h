// UIRootWidget.h: the full-screen layout at the root of a layer's widget tree.
#ifndef EXTENSIONS_GUI_UIROOTWIDGET_H
#define EXTENSIONS_GUI_UIROOTWIDGET_H

#include "gui/Layout.h"

class UIRootWidget : public Layout {
public:
    UIRootWidget();
    ~UIRootWidget() override;

    // Autoreleased, or null; its size is the window size.
    static UIRootWidget* create();
    const char* getDescription() const override;

protected:
    bool init() override;
};

#endif  // EXTENSIONS_GUI_UIROOTWIDGET_H
