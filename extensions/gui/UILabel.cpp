// UILabel.cpp: the system-font text widget.
#include "gui/UILabel.h"

#include <cstring>

#include "base/CCCreateHelpers.h"
#include "gui/ScopedRetain.h"
#include "gui/WidgetImages.h"
#include "label_nodes/CCLabelTTF.h"
#include "nodes/CCNode.h"

// Shows text through one CCLabelTTF node, which initRenderer creates and hangs under the widget's
// own render node. The text, font, area and alignment setters pass their value to that node and
// then call updateLabelScale, because each can change how large the text comes out. Until the node
// exists these setters do nothing and the getters fall back to plain defaults. The press callbacks
// only change the widget's scale, and only after touch scaling is switched on.
UILabel::UILabel()
    : m_bTouchScaleChangeEnabled(false),
      m_fNormalScaleValue(1.0f),
      m_fOnSelectedScaleOffset(0.5f),
      m_pLabelRenderer(nullptr) {}

UILabel::~UILabel() {
    CC_SAFE_RELEASE_NULL(m_pLabelRenderer);
}

UILabel* UILabel::create() {
    UILabel* widget = new UILabel();
    return autoreleasedOrDeleted(widget, widget->init());
}

void UILabel::initRenderer() {
    // A second call keeps the text node already in place, so a repeated set-up neither drops the
    // text nor adds a second node.
    if (m_pRenderer != nullptr) return;
    UIWidget::initRenderer();
    if (m_pRenderer == nullptr) return;
    holdNode(m_pLabelRenderer, CCLabelTTF::create());
    if (m_pLabelRenderer != nullptr) m_pRenderer->addChild(m_pLabelRenderer);
}

void UILabel::setText(const char* text) {
    if (text == nullptr || m_pLabelRenderer == nullptr) return;
    m_pLabelRenderer->setString(text);
    updateLabelScale();
}

// The empty literal stands in when there is no text node, so getStringLength has a string to
// measure and gives 0.
const char* UILabel::getStringValue() { return m_pLabelRenderer != nullptr ? m_pLabelRenderer->getString() : ""; }

int UILabel::getStringLength() { return static_cast<int>(std::strlen(getStringValue())); }

void UILabel::setFontSize(int size) {
    if (m_pLabelRenderer == nullptr) return;
    m_pLabelRenderer->setFontSize(static_cast<float>(size));
    updateLabelScale();
}

void UILabel::setFontName(const char* name) {
    if (m_pLabelRenderer == nullptr) return;
    m_pLabelRenderer->setFontName(name);
    updateLabelScale();
}

void UILabel::setTextAreaSize(const CCSize& size) {
    if (m_pLabelRenderer == nullptr) return;
    m_pLabelRenderer->setDimensions(size);
    updateLabelScale();
}

void UILabel::setTextHorizontalAlignment(int alignment) {
    if (m_pLabelRenderer == nullptr) return;
    // Values outside the three alignments would index nothing the renderer knows.
    if (alignment < kCCTextAlignmentLeft || alignment > kCCTextAlignmentRight) return;
    m_pLabelRenderer->setHorizontalAlignment(static_cast<CCTextAlignment>(alignment));
    updateLabelScale();
}

void UILabel::setTextVerticalAlignment(int alignment) {
    if (m_pLabelRenderer == nullptr) return;
    if (alignment < kCCVerticalTextAlignmentTop || alignment > kCCVerticalTextAlignmentBottom) return;
    m_pLabelRenderer->setVerticalAlignment(static_cast<CCVerticalTextAlignment>(alignment));
    updateLabelScale();
}

// The scale at the moment of this call becomes the resting scale, whether scaling is switched on
// or off. Set the widget's own scale first: enabled at scale 1 and then set to 2, the label goes
// back to 1 on its next change to normal.
void UILabel::setTouchScaleChangeEnabled(bool enabled) {
    m_bTouchScaleChangeEnabled = enabled;
    m_fNormalScaleValue = getScale();
}

void UILabel::onPressStateChangedToNormal() {
    if (!m_bTouchScaleChangeEnabled) return;
    setScale(m_fNormalScaleValue);
}

void UILabel::onPressStateChangedToPressed() {
    if (!m_bTouchScaleChangeEnabled) return;
    // The offset is added, not multiplied: a resting scale of 1 becomes 1.5 and 2 becomes 2.5.
    // Starting from the stored resting scale keeps repeated presses from adding up.
    setScale(m_fNormalScaleValue + m_fOnSelectedScaleOffset);
}

void UILabel::onPressStateChangedToDisabled() {}

void UILabel::setAnchorPoint(const CCPoint& pt) {
    UIWidget::setAnchorPoint(pt);
    if (m_pLabelRenderer != nullptr) m_pLabelRenderer->setAnchorPoint(pt);
}

void UILabel::setFlipX(bool flipX) {
    if (m_pLabelRenderer != nullptr) m_pLabelRenderer->setFlipX(flipX);
}

bool UILabel::isFlipX() { return m_pLabelRenderer != nullptr && m_pLabelRenderer->isFlipX(); }

void UILabel::setFlipY(bool flipY) {
    if (m_pLabelRenderer != nullptr) m_pLabelRenderer->setFlipY(flipY);
}

bool UILabel::isFlipY() { return m_pLabelRenderer != nullptr && m_pLabelRenderer->isFlipY(); }

CCNode* UILabel::getVirtualRenderer() { return m_pLabelRenderer; }

const CCSize& UILabel::getContentSize() {
    // The size reported is that of the text node, which can differ from m_size, the widget's own
    // size.
    return m_pLabelRenderer != nullptr ? m_pLabelRenderer->getContentSize() : m_size;
}

const char* UILabel::getDescription() const { return "Label"; }

void UILabel::onSizeChanged() { updateLabelScale(); }

void UILabel::updateLabelScale() {
    if (m_pLabelRenderer != nullptr) widget_images::followWidgetSize(m_pLabelRenderer, m_bIgnoreSize, &m_size);
}
