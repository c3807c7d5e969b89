// UIButton.cpp: the push button and its zooming variant.
#include "gui/UIButton.h"

#include "actions/CCActionInterval.h"
#include "actions/CCActionProperty.h"
#include "base/CCCreateHelpers.h"
#include "base/CCPointExtension.h"
#include "gui/ScopedRetain.h"
#include "gui/WidgetImages.h"
#include "label_nodes/CCLabelTTF.h"
#include "sprite_nodes/CCSprite.h"

using namespace widget_images;

namespace {
// Draws a button as three image nodes, one for each press state, with a title label above them,
// all children of the widget's render node. Loading an image records its name, type and size, then
// fits the node and places the title again; a press state change shows one image and hides the
// others. The images are plain sprites or nine-slice nodes, and switching between the two rebuilds
// them from the recorded names and insets. initRenderer has to run before the image loaders, and
// calls that can run exit handlers hold the widget meanwhile.
const int kNormalRendererZ = 0;
// Above the images, so the title stays visible whichever of them is shown.
const int kTitleRendererZ = 1;
const float kZoomDuration = 0.05f;
}  // namespace

UIButton::UIButton()
    : m_pButtonNormalRenderer(nullptr),
      m_pButtonClickedRenderer(nullptr),
      m_pButtonDisableRenderer(nullptr),
      m_pTitleRenderer(nullptr),
      m_bPrevIgnoreSize(true),
      m_bScale9Enabled(false),
      m_capInsetsNormal(CCRectZero),
      m_capInsetsPressed(CCRectZero),
      m_capInsetsDisabled(CCRectZero),
      m_eNormalTexType(UI_TEX_TYPE_LOCAL),
      m_ePressedTexType(UI_TEX_TYPE_LOCAL),
      m_eDisabledTexType(UI_TEX_TYPE_LOCAL),
      m_normalTextureSize(CCSizeZero),
      m_pressedTextureSize(CCSizeZero),
      m_disabledTextureSize(CCSizeZero),
      m_bPressedActionEnabled(false),
      m_titleColor(ccWHITE) {}

// Gives back the references holdNode took; the render node's own references to its children are
// separate.
UIButton::~UIButton() {
    CC_SAFE_RELEASE_NULL(m_pButtonNormalRenderer);
    CC_SAFE_RELEASE_NULL(m_pButtonClickedRenderer);
    CC_SAFE_RELEASE_NULL(m_pButtonDisableRenderer);
    CC_SAFE_RELEASE_NULL(m_pTitleRenderer);
}

UIButton* UIButton::create() {
    UIButton* widget = new UIButton();
    return autoreleasedOrDeleted(widget, widget->init());
}

bool UIButton::init() { return UIWidget::init(); }

void UIButton::initRenderer() {
    // A second run would add another set of images and another title beside the first.
    if (m_pRenderer != nullptr) return;
    UIWidget::initRenderer();
    // Without a render node the four pointers stay null, which is why the other methods test them
    // before use.
    if (m_pRenderer == nullptr) return;
    holdNode(m_pButtonNormalRenderer, CCSprite::create());
    holdNode(m_pButtonClickedRenderer, CCSprite::create());
    holdNode(m_pButtonDisableRenderer, CCSprite::create());
    holdNode(m_pTitleRenderer, CCLabelTTF::create());
    // The three images can share one z order because showOnly leaves a single one showing.
    m_pRenderer->addChild(m_pButtonNormalRenderer, kNormalRendererZ);
    m_pRenderer->addChild(m_pButtonClickedRenderer, kNormalRendererZ);
    m_pRenderer->addChild(m_pButtonDisableRenderer, kNormalRendererZ);
    m_pRenderer->addChild(m_pTitleRenderer, kTitleRendererZ);
}

void UIButton::setScale9Enabled(bool able) {
    if (m_bScale9Enabled == able || m_pRenderer == nullptr) return;
    // The exit handlers of the render nodes taken off may let this widget go.
    ScopedRetain keep(this);
    // Drops the style the old nodes were showing; setBright at the end chooses again for the new
    // ones.
    m_nBrightStyle = BRIGHT_NONE;
    // Set before the loaders run: they pass this flag on to say which kind of node they are
    // filling, so it must match the nodes created below.
    m_bScale9Enabled = able;
    // Numbers this switch. If it is 5 and an exit handler switches again, the counter becomes 6;
    // the comparison in the loop then fails and this call leaves the newer nodes alone.
    const unsigned int turn = ++m_uRendererSwitches;
    // A handler of a node taken off may switch again: that switch stands.
    for (CCNode* old : {m_pButtonNormalRenderer, m_pButtonClickedRenderer, m_pButtonDisableRenderer}) {
        // The loop walks copies of the pointers. A nested switch may have freed the nodes behind
        // them, so the counter is compared before the next copy is used.
        m_pRenderer->removeChild(old, true);
        if (turn != m_uRendererSwitches) return;
    }
    // Lets go of the old node and holds the new one, which is not yet a child of anything.
    holdNode(m_pButtonNormalRenderer, createImageNode(able));
    holdNode(m_pButtonClickedRenderer, createImageNode(able));
    holdNode(m_pButtonDisableRenderer, createImageNode(able));
    // The loaders assign the names they are given: pass copies.
    const std::string normal = m_strNormalFileName, pressed = m_strClickedFileName,
                      disabled = m_strDisabledFileName;
    loadTextureNormal(normal.c_str(), m_eNormalTexType);
    loadTexturePressed(pressed.c_str(), m_ePressedTexType);
    loadTextureDisabled(disabled.c_str(), m_eDisabledTexType);
    m_pRenderer->addChild(m_pButtonNormalRenderer, kNormalRendererZ);
    m_pRenderer->addChild(m_pButtonClickedRenderer, kNormalRendererZ);
    m_pRenderer->addChild(m_pButtonDisableRenderer, kNormalRendererZ);
    // Works on the same m_bPrevIgnoreSize as ignoreContentAdaptWithSize, so a change to how one
    // treats that field affects the other.
    adaptSizeToScale9(m_bScale9Enabled, &m_bPrevIgnoreSize);
    // The new nodes have not been given the stored insets yet. When switching to plain sprites
    // these three calls only store the same values again.
    setCapInsetsNormalRenderer(m_capInsetsNormal);
    setCapInsetsPressedRenderer(m_capInsetsPressed);
    setCapInsetsDisabledRenderer(m_capInsetsDisabled);
    setBright(m_bBright);
}

void UIButton::setScale9Size(const CCSize& size) {
    // The switch comes first, so that fitting to the new size takes the nine-slice branch of
    // updateScale and not the stretching one.
    setScale9Enabled(true);
    setSize(size);
}

void UIButton::ignoreContentAdaptWithSize(bool ignore) {
    ignoreContentAdaptUnlessScale9(m_bScale9Enabled, ignore, &m_bPrevIgnoreSize);
}

void UIButton::loadTextures(const char* normal, const char* selected, const char* disabled, int texType) {
    // Loading or stretching a nine-slice image takes its old slices off: their
    // exit handlers may take this widget off its parent, dropping its last owner.
    ScopedRetain keep(this);
    loadTextureNormal(normal, texType);
    loadTexturePressed(selected, texType);
    loadTextureDisabled(disabled, texType);
}

// The shared path of the three loaders. The pointers lead to the members of one press state, so
// that state's name, type and size are recorded together. The normal flag marks the one image that
// may decide the button's own size.
void UIButton::loadStateTexture(CCNode* renderer, const char* name, int texType, std::string* nameField,
                                int* typeField, CCSize* textureSize, bool normal) {
    ScopedRetain keep(this);  // as in loadTextures
    // When no image is loaded, the recorded size, the scale and the anchor stay as they were.
    if (!loadWidgetImage(this, renderer, m_bScale9Enabled, name, texType, nameField, typeField)) return;
    *textureSize = renderer->getContentSize();
    // The size first: re-applying the anchor places the title at the centre
    // of the size the image gives the button.
    updateScale(renderer, *textureSize, normal);
    setAnchorPoint(m_anchorPoint);
}

void UIButton::loadTextureNormal(const char* normal, int texType) {
    loadStateTexture(m_pButtonNormalRenderer, normal, texType, &m_strNormalFileName, &m_eNormalTexType,
                     &m_normalTextureSize, true);
}

void UIButton::loadTexturePressed(const char* selected, int texType) {
    loadStateTexture(m_pButtonClickedRenderer, selected, texType, &m_strClickedFileName, &m_ePressedTexType,
                     &m_pressedTextureSize, false);
}

void UIButton::loadTextureDisabled(const char* disabled, int texType) {
    loadStateTexture(m_pButtonDisableRenderer, disabled, texType, &m_strDisabledFileName, &m_eDisabledTexType,
                     &m_disabledTextureSize, false);
}

void UIButton::setCapInsets(const CCRect& capInsets) {
    ScopedRetain keep(this);  // as in loadTextures
    setCapInsetsNormalRenderer(capInsets);
    setCapInsetsPressedRenderer(capInsets);
    setCapInsetsDisabledRenderer(capInsets);
}

// The insets are stored even while the images are plain sprites, so that setScale9Enabled can
// apply them later. The pressed and disabled versions work the same way.
void UIButton::setCapInsetsNormalRenderer(const CCRect& capInsets) {
    m_capInsetsNormal = capInsets;
    if (m_bScale9Enabled) widget_images::setCapInsets(m_pButtonNormalRenderer, capInsets);
}

void UIButton::setCapInsetsPressedRenderer(const CCRect& capInsets) {
    m_capInsetsPressed = capInsets;
    if (m_bScale9Enabled) widget_images::setCapInsets(m_pButtonClickedRenderer, capInsets);
}

void UIButton::setCapInsetsDisabledRenderer(const CCRect& capInsets) {
    m_capInsetsDisabled = capInsets;
    if (m_bScale9Enabled) widget_images::setCapInsets(m_pButtonDisableRenderer, capInsets);
}

// Scales the hidden images too, so that a state change during or after the zoom does not show an
// image left at another scale.
void UIButton::zoomImages(float scale) {
    CCNode* images[] = {m_pButtonNormalRenderer, m_pButtonClickedRenderer, m_pButtonDisableRenderer};
    for (CCNode* image : images) {
        if (image == nullptr) continue;
        // A quick press and release would otherwise leave two scalings running on one image, each
        // pulling towards its own scale.
        image->stopAllActions();
        // Each image gets an action of its own, since an action drives one target at a time.
        image->runAction(CCScaleTo::create(kZoomDuration, scale));
    }
}

void UIButton::onPressStateChangedToNormal() {
    // initRenderer makes the images and the title together, so testing this one pointer answers
    // for the others.
    if (m_pButtonNormalRenderer == nullptr) return;
    showOnly(m_pButtonNormalRenderer, m_pButtonNormalRenderer, m_pButtonClickedRenderer, m_pButtonDisableRenderer);
    if (m_bPressedActionEnabled) zoomImages(1.0f);
}

void UIButton::onPressStateChangedToPressed() {
    if (m_pButtonNormalRenderer == nullptr) return;
    showOnly(m_pButtonClickedRenderer, m_pButtonNormalRenderer, m_pButtonClickedRenderer, m_pButtonDisableRenderer);
    // A tenth larger, reached in kZoomDuration; the change back to normal returns the images to 1.
    if (m_bPressedActionEnabled) zoomImages(1.1f);
}

// Starts no zoom of its own, unlike the other two changes.
void UIButton::onPressStateChangedToDisabled() {
    if (m_pButtonNormalRenderer == nullptr) return;
    showOnly(m_pButtonDisableRenderer, m_pButtonNormalRenderer, m_pButtonClickedRenderer, m_pButtonDisableRenderer);
}

void UIButton::setFlipX(bool flipX) {
    if (m_pTitleRenderer != nullptr) m_pTitleRenderer->setFlipX(flipX);
    // The casts below hold only while the images are plain sprites, so nine-slice images must
    // leave here. The title has been flipped by then in either mode.
    if (m_bScale9Enabled || m_pButtonNormalRenderer == nullptr) return;
    static_cast<CCSprite*>(m_pButtonNormalRenderer)->setFlipX(flipX);
    static_cast<CCSprite*>(m_pButtonClickedRenderer)->setFlipX(flipX);
    static_cast<CCSprite*>(m_pButtonDisableRenderer)->setFlipX(flipX);
}

void UIButton::setFlipY(bool flipY) {
    if (m_pTitleRenderer != nullptr) m_pTitleRenderer->setFlipY(flipY);
    if (m_bScale9Enabled || m_pButtonNormalRenderer == nullptr) return;
    static_cast<CCSprite*>(m_pButtonNormalRenderer)->setFlipY(flipY);
    static_cast<CCSprite*>(m_pButtonClickedRenderer)->setFlipY(flipY);
    static_cast<CCSprite*>(m_pButtonDisableRenderer)->setFlipY(flipY);
}

// The normal image answers for all three, because setFlipX sets them together. With nine-slice
// images the answer is false, whatever the title's flip.
bool UIButton::isFlipX() {
    if (m_bScale9Enabled || m_pButtonNormalRenderer == nullptr) return false;
    return static_cast<CCSprite*>(m_pButtonNormalRenderer)->isFlipX();
}

bool UIButton::isFlipY() {
    if (m_bScale9Enabled || m_pButtonNormalRenderer == nullptr) return false;
    return static_cast<CCSprite*>(m_pButtonNormalRenderer)->isFlipY();
}

void UIButton::setAnchorPoint(const CCPoint& pt) {
    UIWidget::setAnchorPoint(pt);
    if (m_pButtonNormalRenderer == nullptr) return;
    m_pButtonNormalRenderer->setAnchorPoint(pt);
    m_pButtonClickedRenderer->setAnchorPoint(pt);
    m_pButtonDisableRenderer->setAnchorPoint(pt);
    // Moves the title from the anchor to the centre of the button. For a size of 200 x 80, anchor
    // (0, 0) gives (100, 40), anchor (0.5, 0.5) gives (0, 0) and anchor (1, 1) gives (-100, -40).
    m_pTitleRenderer->setPosition(ccp(m_size.width * (0.5f - pt.x), m_size.height * (0.5f - pt.y)));
}

// The hidden images are fitted as well, so a later state change can show them without any
// resizing.
void UIButton::onSizeChanged() {
    updateNormalScale();
    updatePressedScale();
    updateDisabledScale();
}

// Fits one image in one of two ways. When the button ignores its set size, a plain image goes back
// to scale 1 and the normal one lends the button its size, while a nine-slice image is left as it
// is. Otherwise the image is made to fill m_size.
void UIButton::updateScale(CCNode* renderer, const CCSize& textureSize, bool normal) {
    if (renderer == nullptr) return;
    if (m_bIgnoreSize) {
        if (!m_bScale9Enabled) {
            renderer->setScale(1.0f);
            // Only the normal image may do this; otherwise loading a pressed or disabled image of
            // another size would resize the button.
            if (normal) m_size = m_normalTextureSize;
        }
        return;
    }
    if (m_bScale9Enabled) {
        setPreferredSize(renderer, m_size);
        return;
    }
    stretchFrom(renderer, textureSize, m_size);
}

void UIButton::updateNormalScale() { updateScale(m_pButtonNormalRenderer, m_normalTextureSize, true); }
void UIButton::updatePressedScale() { updateScale(m_pButtonClickedRenderer, m_pressedTextureSize, false); }
void UIButton::updateDisabledScale() { updateScale(m_pButtonDisableRenderer, m_disabledTextureSize, false); }

// This is the size recorded when the normal image was loaded, not m_size, so stretching the button
// does not change it.
const CCSize& UIButton::getContentSize() { return m_normalTextureSize; }

CCNode* UIButton::getVirtualRenderer() {
    // Tested before the style, so a button that is not bright answers with the disabled image
    // whatever its style. A bright one gets null for a style such as BRIGHT_NONE.
    if (!m_bBright) return m_pButtonDisableRenderer;
    switch (m_nBrightStyle) {
        case BRIGHT_NORMAL: return m_pButtonNormalRenderer;
        case BRIGHT_HIGHLIGHT: return m_pButtonClickedRenderer;
        default: return nullptr;
    }
}

void UIButton::setTitleText(const char* text) {
    if (m_pTitleRenderer != nullptr) m_pTitleRenderer->setString(text != nullptr ? text : "");
}

const char* UIButton::getTitleText() { return m_pTitleRenderer != nullptr ? m_pTitleRenderer->getString() : ""; }

void UIButton::setTitleColor(const ccColor3B& color) {
    // Kept apart from the label, so that setColor can put the title's own colour back.
    m_titleColor = color;
    if (m_pTitleRenderer != nullptr) m_pTitleRenderer->setColor(color);
}

const ccColor3B& UIButton::getTitleColor() {
    return m_pTitleRenderer != nullptr ? m_pTitleRenderer->getColor() : m_titleColor;
}

void UIButton::setTitleFontSize(float size) {
    if (m_pTitleRenderer != nullptr) m_pTitleRenderer->setFontSize(size);
}

float UIButton::getTitleFontSize() { return m_pTitleRenderer != nullptr ? m_pTitleRenderer->getFontSize() : 0.0f; }

void UIButton::setTitleFontName(const char* fontName) {
    if (m_pTitleRenderer != nullptr) m_pTitleRenderer->setFontName(fontName);
}

const char* UIButton::getTitleFontName() {
    return m_pTitleRenderer != nullptr ? m_pTitleRenderer->getFontName() : "";
}

// Each part is narrowed to a byte, so 300 arrives as 44 and -1 as 255.
void UIButton::setTextColor(int r, int g, int b) {
    setTitleColor(ccc3(static_cast<GLubyte>(r), static_cast<GLubyte>(g), static_cast<GLubyte>(b)));
}

void UIButton::setColor(const ccColor3B& color) {
    UIWidget::setColor(color);
    // Set again after the base call, so that the title ends with its own colour and not the
    // widget's.
    setTitleColor(m_titleColor);
}

const char* UIButton::getDescription() const { return "Button"; }

UIZoomButton::UIZoomButton() {}

UIZoomButton::~UIZoomButton() {}

UIZoomButton* UIZoomButton::create() {
    UIZoomButton* widget = new UIZoomButton();
    return autoreleasedOrDeleted(widget, widget->init());
}

bool UIZoomButton::init() {
    // An existing render node means the button is already set up; running on would force the
    // nine-slice and zoom settings back on.
    if (m_pRenderer != nullptr) return true;
    if (!UIButton::init()) return false;
    // Has to follow UIButton::init, because setScale9Enabled does nothing while there is no render
    // node.
    setScale9Enabled(true);
    setPressedActionEnabled(true);
    return true;
}
