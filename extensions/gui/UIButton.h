// UIButton.h: the push button: one image per look (normal, pressed, disabled),
// plain or nine-slice, and a title drawn above them; UIZoomButton is a nine-slice
// button that zooms while pressed.
#ifndef EXTENSIONS_GUI_UIBUTTON_H
#define EXTENSIONS_GUI_UIBUTTON_H

#include <string>

#include "gui/UIWidget.h"

// Describes a touch widget that keeps a renderer, a file name, a source kind, cap insets and a
// texture size for each of three looks. The public loaders take one look's image each, and
// loadStateTexture is shaped to serve all three, since it is handed pointers to the fields of the
// state it fills. The onPressStateChanged overrides are the points where a change of state reaches
// the drawing. The older setters at the end of the public part mostly forward to the newer ones,
// so scripts using either name get the same behaviour.
class CCLabelTTF;

class UIButton : public UIWidget {
public:
    UIButton();
    ~UIButton() override;

    static UIButton* create();

    // A single texType covers all three images; a button that mixes sources needs the separate
    // loaders below.
    void loadTextures(const char* normal, const char* selected, const char* disabled,
                      int texType = UI_TEX_TYPE_LOCAL);
    void loadTextureNormal(const char* normal, int texType = UI_TEX_TYPE_LOCAL);
    void loadTexturePressed(const char* selected, int texType = UI_TEX_TYPE_LOCAL);
    void loadTextureDisabled(const char* disabled, int texType = UI_TEX_TYPE_LOCAL);
    void setCapInsets(const CCRect& capInsets);
    void setCapInsetsNormalRenderer(const CCRect& capInsets);
    void setCapInsetsPressedRenderer(const CCRect& capInsets);
    void setCapInsetsDisabledRenderer(const CCRect& capInsets);
    // Virtual, unlike the texture loaders, so a subclass can react to or restrict the switch
    // between plain and nine-slice drawing. The older setScale9Enable() calls it and so reaches
    // such an override too.
    virtual void setScale9Enabled(bool able);
    bool isScale9Enabled() const { return m_bScale9Enabled; }
    // Only stores the flag: calling it does not by itself rescale a button that is already held
    // down.
    void setPressedActionEnabled(bool enabled) { m_bPressedActionEnabled = enabled; }
    bool isPressedActionEnabled() const { return m_bPressedActionEnabled; }
    void setTitleText(const char* text);
    const char* getTitleText();
    void setTitleColor(const ccColor3B& color);
    const ccColor3B& getTitleColor();
    void setTitleFontSize(float size);
    float getTitleFontSize();
    void setTitleFontName(const char* fontName);
    const char* getTitleFontName();

    void setAnchorPoint(const CCPoint& pt) override;
    void setFlipX(bool flipX) override;
    bool isFlipX() override;
    void setFlipY(bool flipY) override;
    bool isFlipY() override;
    void setColor(const ccColor3B& color) override;
    void ignoreContentAdaptWithSize(bool ignore) override;
    CCNode* getVirtualRenderer() override;
    const CCSize& getContentSize() override;
    const char* getDescription() const override;

    // Older names, kept for the scripts.
    void setTextures(const char* normal, const char* selected, const char* disabled,
                     int texType = UI_TEX_TYPE_LOCAL) {
        loadTextures(normal, selected, disabled, texType);
    }
    void setNormalTexture(const char* name, int texType = UI_TEX_TYPE_LOCAL) { loadTextureNormal(name, texType); }
    void setPressedTexture(const char* name, int texType = UI_TEX_TYPE_LOCAL) { loadTexturePressed(name, texType); }
    void setDisabledTexture(const char* name, int texType = UI_TEX_TYPE_LOCAL) {
        loadTextureDisabled(name, texType);
    }
    void setScale9Enable(bool able) { setScale9Enabled(able); }
    void setScale9Size(const CCSize& size);
    void setText(const char* text) { setTitleText(text); }
    // Takes ints although ccColor3B holds one byte per channel, so each value has to lie in 0 to
    // 255.
    void setTextColor(int r, int g, int b);
    void setFontSize(int size) { setTitleFontSize(static_cast<float>(size)); }
    void setFontName(const char* fontName) { setTitleFontName(fontName); }

    // Typed as CCNode because a look may be drawn plain or nine-slice; check which one is in use
    // before casting. The pointer is borrowed and should not be kept across a switch of mode.
    CCNode* getNormalRenderer() { return m_pButtonNormalRenderer; }
    CCNode* getPressedRenderer() { return m_pButtonClickedRenderer; }
    CCNode* getDisabledRenderer() { return m_pButtonDisableRenderer; }
    CCLabelTTF* getTitleRenderer() { return m_pTitleRenderer; }

protected:
    bool init() override;
    void initRenderer() override;
    void onSizeChanged() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void updateNormalScale();
    void updatePressedScale();
    void updateDisabledScale();
    // Takes the renderer and its texture size as arguments so that one routine can serve every
    // look; the flag marks the normal look, the one that can decide the button's own size.
    void updateScale(CCNode* renderer, const CCSize& textureSize, bool normal);
    // One state's texture: loaded and recorded, its size kept, then placed and
    // scaled (the normal one also sets the button's size when it ignores the set size).
    void loadStateTexture(CCNode* renderer, const char* name, int texType, std::string* nameField, int* typeField,
                          CCSize* textureSize, bool normal);
    void zoomImages(float scale);

    CCNode* m_pButtonNormalRenderer;
    CCNode* m_pButtonClickedRenderer;
    CCNode* m_pButtonDisableRenderer;
    CCLabelTTF* m_pTitleRenderer;
    std::string m_strNormalFileName;
    std::string m_strClickedFileName;
    std::string m_strDisabledFileName;
    bool m_bPrevIgnoreSize;
    bool m_bScale9Enabled;
    CCRect m_capInsetsNormal;
    CCRect m_capInsetsPressed;
    CCRect m_capInsetsDisabled;
    int m_eNormalTexType;
    int m_ePressedTexType;
    int m_eDisabledTexType;
    // Texture sizes are kept per look because the three images need not be equally large, and each
    // look is scaled from its own size.
    CCSize m_normalTextureSize;
    CCSize m_pressedTextureSize;
    CCSize m_disabledTextureSize;
    bool m_bPressedActionEnabled;
    ccColor3B m_titleColor;
};

// Adds no public setting of its own: what sets it apart from UIButton is settled in its
// constructor and init().
class UIZoomButton : public UIButton {
public:
    UIZoomButton();
    ~UIZoomButton() override;
    static UIZoomButton* create();

protected:
    bool init() override;
};

#endif  // EXTENSIONS_GUI_UIBUTTON_H
