// UILabel.h: a text widget in a system font, optionally zooming while pressed.
#ifndef EXTENSIONS_GUI_UILABEL_H
#define EXTENSIONS_GUI_UILABEL_H

#include "gui/UIWidget.h"

// Declares a widget that owns a single CCLabelTTF and sends its text, font and flip calls there.
// Press scaling rests on a remembered scale plus an offset, applied in the press callbacks.
class CCLabelTTF;

class UILabel : public UIWidget {
public:
    UILabel();
    ~UILabel() override;

    static UILabel* create();

    // Null leaves the text as it is.
    void setText(const char* text);
    const char* getStringValue();
    // In bytes.
    int getStringLength();
    void setFontSize(int size);
    void setFontName(const char* name);
    void setTextAreaSize(const CCSize& size);
    // Both alignment setters take a plain int and ignore a value outside the matching enum.
    void setTextHorizontalAlignment(int alignment);
    void setTextVerticalAlignment(int alignment);
    void setTouchScaleChangeEnabled(bool enabled);
    bool isTouchScaleChangeEnabled() const { return m_bTouchScaleChangeEnabled; }
    // This pair is a second name for the Enabled pair above and shares its flag.
    void setTouchScaleChangeAble(bool enabled) { setTouchScaleChangeEnabled(enabled); }
    bool getTouchScaleChangeAble() const { return isTouchScaleChangeEnabled(); }

    void setAnchorPoint(const CCPoint& pt) override;
    void setFlipX(bool flipX) override;
    bool isFlipX() override;
    void setFlipY(bool flipY) override;
    bool isFlipY() override;
    CCNode* getVirtualRenderer() override;
    const CCSize& getContentSize() override;
    const char* getDescription() const override;

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void updateLabelScale();

    bool m_bTouchScaleChangeEnabled;
    // Taken from getScale() in setTouchScaleChangeEnabled, not updated by later setScale calls.
    float m_fNormalScaleValue;
    float m_fOnSelectedScaleOffset;
    // Null until initRenderer has run; the destructor releases it.
    CCLabelTTF* m_pLabelRenderer;
};

#endif  // EXTENSIONS_GUI_UILABEL_H
