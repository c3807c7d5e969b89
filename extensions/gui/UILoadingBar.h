// UILoadingBar.h: the progress bar: one texture, plain or nine-slice, cut to a
// percentage of its length from its left or its right end.
#ifndef EXTENSIONS_GUI_UILOADINGBAR_H
#define EXTENSIONS_GUI_UILOADINGBAR_H

#include <string>

#include "gui/UIWidget.h"

enum LoadingBarType {
    LoadingBarTypeLeft = 0,
    LoadingBarTypeRight = 1,
};

class UILoadingBar : public UIWidget {
public:
    UILoadingBar();
    ~UILoadingBar() override;

    static UILoadingBar* create();

    void setDirection(int dir);
    int getDirection() const { return m_nBarType; }
    void loadTexture(const char* texture, int texType = UI_TEX_TYPE_LOCAL);
    // Ignored outside 0..100 and while the bar has no length.
    void setPercent(int percent);
    int getPercent() const { return m_nPercent; }
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return m_bScale9Enabled; }
    void setCapInsets(const CCRect& capInsets);

    // Older names, kept for the scripts.
    void setTexture(const char* texture, int texType = UI_TEX_TYPE_LOCAL) { loadTexture(texture, texType); }
    void setScale9Enable(bool enabled) { setScale9Enabled(enabled); }
    void setScale9Size(const CCSize& size);

    void ignoreContentAdaptWithSize(bool ignore) override;
    CCNode* getVirtualRenderer() override;
    const CCSize& getContentSize() override;
    const char* getDescription() const override;
    float getTotalLength() const { return m_fTotalLength; }

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    void setScale9Scale();
    void barRendererScaleChangedWithSize();
    void applyDirection();

    int m_nBarType;
    int m_nPercent;
    float m_fTotalLength;
    CCNode* m_pBarRenderer;
    int m_eRenderBarTexType;
    CCSize m_barRendererTextureSize;
    bool m_bScale9Enabled;
    bool m_bPrevIgnoreSize;
    CCRect m_capInsets;
    std::string m_strTextureFile;
};

#endif  // EXTENSIONS_GUI_UILOADINGBAR_H
