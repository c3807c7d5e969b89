// UILabelAtlas.cpp: the character-map text widget.
#include "gui/UILabelAtlas.h"

#include "base/CCCreateHelpers.h"
#include "gui/ScopedRetain.h"
#include "gui/WidgetImages.h"
#include "platform/CCCommon.h"

// Draws text from a character map image in two layers. UICCLabelAtlas is the node: it is created
// without a map, and setProperty initialises it with text, map and cell size. UILabelAtlas is the
// widget around it: it checks the values, passes them on and refits the node to the widget's size
// after each change. setProperty has to come before any text can show, since the node has no
// texture atlas until then.
UICCLabelAtlas::UICCLabelAtlas() {}

UICCLabelAtlas::~UICCLabelAtlas() {}

// No init method is called here, so the label starts without a texture atlas; draw relies on its
// null check until setProperty supplies one.
UICCLabelAtlas* UICCLabelAtlas::create() {
    UICCLabelAtlas* label = new UICCLabelAtlas();
    label->autorelease();
    return label;
}

void UICCLabelAtlas::setProperty(const char* string, const char* charMapFile, unsigned int itemWidth,
                                 unsigned int itemHeight, unsigned int startCharMap) {
    // A null string counts as an empty text, so a map can be set before there is anything to show.
    // A map that fails to load is only logged; the caller gets no result.
    if (!initWithString(string != nullptr ? string : "", charMapFile, itemWidth, itemHeight, startCharMap)) {
        CCLogCall("UICCLabelAtlas: cannot use character map %s",
                  charMapFile != nullptr ? ccTextForLog(charMapFile).c_str() : "(null)");
    }
}

void UICCLabelAtlas::setProperty(const char* string, CCTexture2D* texture, unsigned int itemWidth,
                                 unsigned int itemHeight, unsigned int startCharMap) {
    if (texture == nullptr) return;
    initWithString(string != nullptr ? string : "", texture, itemWidth, itemHeight, startCharMap);
}

void UICCLabelAtlas::draw() {
    if (m_pTextureAtlas == nullptr) return;
    CCAtlasNode::draw();
}

void UICCLabelAtlas::updateDisplayedOpacity(GLubyte opacity) {
    // The label takes the opacity it is given as its own. With its own cascade
    // on, setting it would ask for the displayed opacity again, without end:
    // the cascade is off while it is set, and then reaches its children.
    const bool cascade = isCascadeOpacityEnabled();
    setCascadeOpacityEnabled(false);
    CCAtlasNode::setOpacity(opacity);
    setCascadeOpacityEnabled(cascade);
    // The 255 acts as a fully opaque parent, so the label's own value reaches the children
    // undimmed: an opacity of 128 gives 128 * 255 / 255 = 128.
    if (cascade) CCNodeRGBA::updateDisplayedOpacity(255);
}

UILabelAtlas::UILabelAtlas() : m_pLaberAtlasRenderer(nullptr) {}

UILabelAtlas::~UILabelAtlas() {
    CC_SAFE_RELEASE_NULL(m_pLaberAtlasRenderer);
}

UILabelAtlas* UILabelAtlas::create() {
    UILabelAtlas* widget = new UILabelAtlas();
    return autoreleasedOrDeleted(widget, widget->init());
}

void UILabelAtlas::initRenderer() {
    // A repeated call must not create a second atlas label, as the first one holds the map and
    // text.
    if (m_pRenderer != nullptr) return;
    UIWidget::initRenderer();
    if (m_pRenderer == nullptr) return;
    holdNode(m_pLaberAtlasRenderer, UICCLabelAtlas::create());
    m_pRenderer->addChild(m_pLaberAtlasRenderer);
}

void UILabelAtlas::setProperty(const char* stringValue, const char* charMapFile, int itemWidth, int itemHeight,
                               const char* startCharMap, bool) {
    if (m_pLaberAtlasRenderer == nullptr) return;
    // Negative cell sizes from a document would wrap to huge unsigned ones.
    if (itemWidth <= 0 || itemHeight <= 0 || charMapFile == nullptr || charMapFile[0] == '\0') {
        CCLog("UILabelAtlas: bad character map %s (%d x %d)",
              charMapFile != nullptr ? ccTextForLog(charMapFile).c_str() : "(null)",
              itemWidth, itemHeight);
        return;
    }
    // The cast to unsigned char keeps bytes above 127 positive: byte 233 stays 233, where a signed
    // char would give -23 and then a huge unsigned start. A null or empty string gives 0.
    const unsigned char start = startCharMap != nullptr ? static_cast<unsigned char>(startCharMap[0]) : 0;
    m_pLaberAtlasRenderer->setProperty(stringValue, charMapFile, static_cast<unsigned int>(itemWidth),
                                       static_cast<unsigned int>(itemHeight), start);
    // The label gets the widget's anchor point after its set-up, then its scale is fitted, since a
    // new cell size or text changes the label's dimensions.
    setAnchorPoint(m_anchorPoint);
    updateLabelScale();
}

void UILabelAtlas::setStringValue(const char* value) {
    if (m_pLaberAtlasRenderer == nullptr) return;
    m_pLaberAtlasRenderer->setString(value);
    updateLabelScale();
}

const char* UILabelAtlas::getStringValue() {
    return m_pLaberAtlasRenderer != nullptr ? m_pLaberAtlasRenderer->getString() : "";
}

void UILabelAtlas::setAnchorPoint(const CCPoint& pt) {
    UIWidget::setAnchorPoint(pt);
    if (m_pLaberAtlasRenderer != nullptr) m_pLaberAtlasRenderer->setAnchorPoint(pt);
}

CCNode* UILabelAtlas::getVirtualRenderer() { return m_pLaberAtlasRenderer; }

const CCSize& UILabelAtlas::getContentSize() {
    return m_pLaberAtlasRenderer != nullptr ? m_pLaberAtlasRenderer->getContentSize() : m_size;
}

const char* UILabelAtlas::getDescription() const { return "LabelAtlase"; }

void UILabelAtlas::onSizeChanged() { updateLabelScale(); }

void UILabelAtlas::updateLabelScale() {
    if (m_pLaberAtlasRenderer != nullptr) widget_images::followWidgetSize(m_pLaberAtlasRenderer, m_bIgnoreSize, &m_size);
}
