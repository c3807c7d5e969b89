// UILabelBMFont.cpp: the bitmap-font text widget.
#include "gui/UILabelBMFont.h"

#include "base/CCCreateHelpers.h"
#include "gui/ScopedRetain.h"
#include "gui/WidgetImages.h"
#include "label_nodes/CCLabelBMFont.h"

UILabelBMFont::UILabelBMFont() : m_pLabelBMFontRenderer(nullptr), m_bFntFileHasInit(false) {}

UILabelBMFont::~UILabelBMFont() {
    CC_SAFE_RELEASE_NULL(m_pLabelBMFontRenderer);
}

UILabelBMFont* UILabelBMFont::create() {
    UILabelBMFont* widget = new UILabelBMFont();
    return autoreleasedOrDeleted(widget, widget->init());
}

void UILabelBMFont::initRenderer() {
    if (m_pRenderer != nullptr) return;
    UIWidget::initRenderer();
    if (m_pRenderer == nullptr) return;
    holdNode(m_pLabelBMFontRenderer, CCLabelBMFont::create());
    if (m_pLabelBMFontRenderer != nullptr) m_pRenderer->addChild(m_pLabelBMFontRenderer);
}

void UILabelBMFont::setFntFile(const char* fileName) {
    if (fileName == nullptr || fileName[0] == '\0' || m_pLabelBMFontRenderer == nullptr) return;
    // Loading takes the old letters off the text node: their exit handlers may
    // take this widget off its parent, dropping its last owner.
    ScopedRetain keep(this);
    // A font that cannot be read leaves no font loaded: texts stay refused.
    if (!m_pLabelBMFontRenderer->initWithString("", fileName, kCCLabelAutomaticWidth, kCCTextAlignmentLeft,
                                                CCPointZero)) {
        return;
    }
    // Initialising the text node made it white and opaque: it takes the
    // widget's colour and opacity again.
    widget_images::takeWidgetLook(m_pLabelBMFontRenderer, this);
    setAnchorPoint(m_anchorPoint);
    updateLabelScale();
    m_bFntFileHasInit = true;
}

void UILabelBMFont::setText(const char* value) {
    if (value == nullptr || !m_bFntFileHasInit) return;
    m_pLabelBMFontRenderer->setString(value);
    updateLabelScale();
}

const char* UILabelBMFont::getStringValue() {
    return m_pLabelBMFontRenderer != nullptr ? m_pLabelBMFontRenderer->getString() : "";
}

void UILabelBMFont::setAnchorPoint(const CCPoint& pt) {
    UIWidget::setAnchorPoint(pt);
    if (m_pLabelBMFontRenderer != nullptr) m_pLabelBMFontRenderer->setAnchorPoint(pt);
}

CCNode* UILabelBMFont::getVirtualRenderer() { return m_pLabelBMFontRenderer; }

const CCSize& UILabelBMFont::getContentSize() {
    return m_pLabelBMFontRenderer != nullptr ? m_pLabelBMFontRenderer->getContentSize() : m_size;
}

const char* UILabelBMFont::getDescription() const { return "LabelBMFont"; }

void UILabelBMFont::onSizeChanged() { updateLabelScale(); }

void UILabelBMFont::updateLabelScale() {
    if (m_pLabelBMFontRenderer != nullptr) widget_images::followWidgetSize(m_pLabelBMFontRenderer, m_bIgnoreSize, &m_size);
}
