// UILabelBMFont.h: a text widget in a bitmap font.
#ifndef EXTENSIONS_GUI_UILABELBMFONT_H
#define EXTENSIONS_GUI_UILABELBMFONT_H

#include "gui/UIWidget.h"

class CCLabelBMFont;

class UILabelBMFont : public UIWidget {
public:
    UILabelBMFont();
    ~UILabelBMFont() override;

    static UILabelBMFont* create();

    // Null or empty names are ignored; a new font starts with an empty text.
    void setFntFile(const char* fileName);
    // Only once a font is loaded: text given before is dropped.
    void setText(const char* value);
    const char* getStringValue();

    void setAnchorPoint(const CCPoint& pt) override;
    CCNode* getVirtualRenderer() override;
    const CCSize& getContentSize() override;
    const char* getDescription() const override;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    void updateLabelScale();

    CCLabelBMFont* m_pLabelBMFontRenderer;
    bool m_bFntFileHasInit;
};

#endif  // EXTENSIONS_GUI_UILABELBMFONT_H
