// Layout.h: the container widget. Its render node clips (when asked) to its
// rectangle; it can show a background image (plain or nine-slice) and a solid or
// gradient colour, and it places its children absolutely, in a column, in a row or
// relative to one another by their layout parameters.
#ifndef EXTENSIONS_GUI_LAYOUT_H
#define EXTENSIONS_GUI_LAYOUT_H

#include <string>

#include "gui/UIWidget.h"

class CCLayerColor;
class CCLayerGradient;

enum LayoutBackGroundColorType {
    LAYOUT_COLOR_NONE = 0,
    LAYOUT_COLOR_SOLID = 1,
    LAYOUT_COLOR_GRADIENT = 2,
};

enum LayoutType {
    LAYOUT_ABSOLUTE = 0,
    LAYOUT_LINEAR_VERTICAL = 1,
    LAYOUT_LINEAR_HORIZONTAL = 2,
    LAYOUT_RELATIVE = 3,
};

class Layout : public UIWidget {
public:
    Layout();
    ~Layout() override;

    // Autoreleased, or null.
    static Layout* create();

    virtual void setClippingEnabled(bool enabled);
    virtual bool isClippingEnabled();
    virtual void setLayoutType(int type);
    virtual int getLayoutType() const;
    virtual void doLayout();
    // The older name of setClippingEnabled.
    virtual void setClippingEnable(bool enabled) { setClippingEnabled(enabled); }

    void setColor(const ccColor3B& color) override;
    void setOpacity(int opacity) override;
    bool hitTest(const CCPoint& pt) override;
    // Whether this layout's clipping lets its children show at the point (world
    // coordinates): anywhere while it does not clip, inside its rectangle while it
    // does, outside it while its render node's clipping is inverted.
    bool showsChildrenAt(const CCPoint& pt);
    const CCSize& getContentSize() override;
    const char* getDescription() const override;

    // Nothing for a null or empty name. A frame the sprite-frame cache does not
    // hold leaves the background empty (logged).
    void setBackGroundImage(const char* fileName, int texType = UI_TEX_TYPE_LOCAL);
    void setBackGroundImageCapInsets(const CCRect& capInsets);
    void setBackGroundColorType(int type);
    void setBackGroundImageScale9Enabled(bool enabled);
    void setBackGroundImageScale9Enable(bool enabled) { setBackGroundImageScale9Enabled(enabled); }
    void setBackGroundColor(const ccColor3B& color);
    void setBackGroundColor(const ccColor3B& startColor, const ccColor3B& endColor);
    void setBackGroundColorOpacity(int opacity);
    void setBackGroundColorVector(const CCPoint& vector);
    void removeBackGroundImage();
    const CCSize& getBackGroundImageTextureSize() const { return m_backGroundImageTextureSize; }

    bool isBackGroundImageScale9Enabled() const { return m_bBackGroundScale9Enabled; }
    CCNode* getBackGroundImage() const { return m_pBackGroundImage; }
    const char* getBackGroundImageFileName() const { return m_strBackGroundImageFileName.c_str(); }
    const CCRect& getBackGroundImageCapInsets() const { return m_backGroundImageCapInsets; }
    int getBackGroundColorType() const { return m_colorType; }
    CCLayerColor* getColorRender() const { return m_pColorRender; }
    CCLayerGradient* getGradientRender() const { return m_pGradientRender; }
    const ccColor3B& getBackGroundColor() const { return m_cColor; }
    const ccColor3B& getBackGroundStartColor() const { return m_gStartColor; }
    const ccColor3B& getBackGroundEndColor() const { return m_gEndColor; }
    int getBackGroundColorOpacity() const { return m_nCOpacity; }
    const CCPoint& getBackGroundColorVector() const { return m_AlongVector; }

protected:
    bool init() override;
    void initRenderer() override;
    void onSizeChanged() override;
    void addBackGroundImage();
    // Loads the background node from the file or frame; false when it gives nothing.
    bool loadBackGroundImage(const char* fileName, int texType);

    bool m_bClippingEnabled;
    bool m_bBackGroundScale9Enabled;
    CCNode* m_pBackGroundImage;
    std::string m_strBackGroundImageFileName;
    CCRect m_backGroundImageCapInsets;
    int m_colorType;
    int m_eBGImageTexType;
    CCLayerColor* m_pColorRender;
    CCLayerGradient* m_pGradientRender;
    ccColor3B m_cColor;
    ccColor3B m_gStartColor;
    ccColor3B m_gEndColor;
    CCPoint m_AlongVector;
    int m_nCOpacity;
    CCSize m_backGroundImageTextureSize;
    int m_eLayoutType;
};

#endif  // EXTENSIONS_GUI_LAYOUT_H
