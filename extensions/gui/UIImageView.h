// UIImageView.h: the image widget: a sprite or, in scale-9 mode, a nine-slice
// sprite, from an image file or a cached sprite frame; it can tell a double tap
// from a single one when its caller drives its double-click clock.
#ifndef EXTENSIONS_GUI_UIIMAGEVIEW_H
#define EXTENSIONS_GUI_UIIMAGEVIEW_H

#include <string>

#include "gui/UIWidget.h"

class UIImageView : public UIWidget {
public:
    UIImageView();
    ~UIImageView() override;

    static UIImageView* create();

    void loadTexture(const char* fileName, int texType = UI_TEX_TYPE_LOCAL);
    void setTexture(const char* fileName, int texType = UI_TEX_TYPE_LOCAL) { loadTexture(fileName, texType); }
    void setTextureRect(const CCRect& rect);
    void setScale9Enabled(bool able);
    void setScale9Enable(bool able) { setScale9Enabled(able); }
    void setScale9Size(const CCSize& size);
    bool isScale9Enabled() const { return m_bScale9Enabled; }
    void setCapInsets(const CCRect& capInsets);
    const CCRect& getCapInsets() const { return m_capInsets; }
    void setDoubleClickEnabled(bool able);
    bool isDoubleClickEnabled() const { return m_bDoubleClickEnabled; }
    // The double-click clock: the time since the previous call, in the unit the
    // 200-long window is counted in.
    void checkDoubleClick(float dt);
    virtual void doubleClickEvent();

    void setAnchorPoint(const CCPoint& pt) override;
    void setFlipX(bool flipX) override;
    bool isFlipX() override;
    void setFlipY(bool flipY) override;
    bool isFlipY() override;
    bool onTouchBegan(const CCPoint& touchPoint) override;
    void onTouchEnded(const CCPoint& touchPoint) override;
    void ignoreContentAdaptWithSize(bool ignore) override;
    CCNode* getVirtualRenderer() override;
    const CCSize& getContentSize() override;
    const char* getDescription() const override;

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void updateImageScale();

    int m_nClickCount;
    float m_fClickTimeInterval;
    bool m_bStartCheckDoubleClick;
    bool m_touchRelease;
    bool m_bDoubleClickEnabled;
    bool m_bScale9Enabled;
    bool m_bPrevIgnoreSize;
    CCRect m_capInsets;
    CCNode* m_pImageRenderer;
    std::string m_strTextureFile;
    int m_eImageTexType;
    CCSize m_imageTextureSize;
};

#endif  // EXTENSIONS_GUI_UIIMAGEVIEW_H
