// UILabelAtlas.h: a text widget of fixed-width characters cut from a character
// map image, and the atlas label it draws with.
#ifndef EXTENSIONS_GUI_UILABELATLAS_H
#define EXTENSIONS_GUI_UILABELATLAS_H

#include "gui/UIWidget.h"
#include "label_nodes/CCLabelAtlas.h"

// An atlas label that draws nothing until given a character map, and whose opacity
// an ancestor's cascading opacity replaces instead of multiplying.
class UICCLabelAtlas : public CCLabelAtlas {
public:
    UICCLabelAtlas();
    ~UICCLabelAtlas() override;

    static UICCLabelAtlas* create();
    void setProperty(const char* string, const char* charMapFile, unsigned int itemWidth, unsigned int itemHeight,
                     unsigned int startCharMap);
    void setProperty(const char* string, CCTexture2D* texture, unsigned int itemWidth, unsigned int itemHeight,
                     unsigned int startCharMap);
    void draw() override;
    void updateDisplayedOpacity(GLubyte opacity) override;
};

class UILabelAtlas : public UIWidget {
public:
    UILabelAtlas();
    ~UILabelAtlas() override;

    static UILabelAtlas* create();

    // The start character is the first character of startCharMap (none when empty).
    void setProperty(const char* stringValue, const char* charMapFile, int itemWidth, int itemHeight,
                     const char* startCharMap, bool useSpriteFrame = false);
    void setStringValue(const char* value);
    const char* getStringValue();

    void setAnchorPoint(const CCPoint& pt) override;
    CCNode* getVirtualRenderer() override;
    const CCSize& getContentSize() override;
    const char* getDescription() const override;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    void updateLabelScale();

    UICCLabelAtlas* m_pLaberAtlasRenderer;
};

#endif  // EXTENSIONS_GUI_UILABELATLAS_H
