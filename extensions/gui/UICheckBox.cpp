// UICheckBox.cpp: the check box.
#include "gui/UICheckBox.h"

#include "base/CCCreateHelpers.h"
#include "gui/ScopedRetain.h"
#include "gui/WidgetImages.h"
#include "sprite_nodes/CCSprite.h"

using namespace widget_images;

// Draws a toggle from five sprites and flips its state when a touch ends on it. initRenderer()
// creates the sprites together, so a null test on one of them stands for all five. A finished tap
// runs from onTouchEnded() through setSelectedState(), which changes the state and the cross, to
// selectedEvent() or unSelectedEvent(), which tell the listeners and the script. The box that
// shows follows the press state, while the cross depends on both the press state and
// m_bIsSelected, so both paths update it. Calling setSelectedState() directly changes the look
// without raising an event.
UICheckBox::UICheckBox()
    : m_pBackGroundBoxRenderer(nullptr),
      m_pBackGroundSelectedBoxRenderer(nullptr),
      m_pFrontCrossRenderer(nullptr),
      m_pBackGroundBoxDisabledRenderer(nullptr),
      m_pFrontCrossDisabledRenderer(nullptr),
      m_bIsSelected(true),
      m_pSelectedStateEventListener(nullptr),
      m_pfnSelectedStateEventSelector(nullptr),
      m_eBackGroundTexType(UI_TEX_TYPE_LOCAL),
      m_eBackGroundSelectedTexType(UI_TEX_TYPE_LOCAL),
      m_eFrontCrossTexType(UI_TEX_TYPE_LOCAL),
      m_eBackGroundDisabledTexType(UI_TEX_TYPE_LOCAL),
      m_eFrontCrossDisabledTexType(UI_TEX_TYPE_LOCAL),
      m_pSelectListener(nullptr),
      m_pfnSelectSelector(nullptr),
      m_pUnSelectListener(nullptr),
      m_pfnUnSelectSelector(nullptr) {}

// Gives up the box's own reference to each sprite. The macro skips null pointers, so a box whose
// initRenderer() never ran can be destroyed as well.
UICheckBox::~UICheckBox() {
    CC_SAFE_RELEASE_NULL(m_pBackGroundBoxRenderer);
    CC_SAFE_RELEASE_NULL(m_pBackGroundSelectedBoxRenderer);
    CC_SAFE_RELEASE_NULL(m_pFrontCrossRenderer);
    CC_SAFE_RELEASE_NULL(m_pBackGroundBoxDisabledRenderer);
    CC_SAFE_RELEASE_NULL(m_pFrontCrossDisabledRenderer);
}

UICheckBox* UICheckBox::create() {
    UICheckBox* widget = new UICheckBox();
    return autoreleasedOrDeleted(widget, widget->init());
}

bool UICheckBox::init() {
    // An existing renderer means init() has already run; a second call must not reset the
    // selection.
    if (m_pRenderer != nullptr) return true;
    if (!UIWidget::init()) return false;
    // The constructor starts m_bIsSelected at true so that this call is a real change. Had it
    // started at false, setSelectedState() would return early and leave the cross visible on a
    // new, unselected box.
    setSelectedState(false);
    return true;
}

void UICheckBox::initRenderer() {
    if (m_pRenderer != nullptr) return;
    UIWidget::initRenderer();
    if (m_pRenderer == nullptr) return;
    // The fields are filled before any sprite is added as a child, and each is held separately
    // from the child list, which is what the destructor's releases balance.
    holdNode(m_pBackGroundBoxRenderer, CCSprite::create());
    holdNode(m_pBackGroundSelectedBoxRenderer, CCSprite::create());
    holdNode(m_pFrontCrossRenderer, CCSprite::create());
    holdNode(m_pBackGroundBoxDisabledRenderer, CCSprite::create());
    holdNode(m_pFrontCrossDisabledRenderer, CCSprite::create());
    // Siblings of equal z-order are drawn in the order they were added, so the cross has to follow
    // the two bright boxes to appear on top of them, and the disabled cross has to follow the
    // disabled box.
    m_pRenderer->addChild(m_pBackGroundBoxRenderer);
    m_pRenderer->addChild(m_pBackGroundSelectedBoxRenderer);
    m_pRenderer->addChild(m_pFrontCrossRenderer);
    m_pRenderer->addChild(m_pBackGroundBoxDisabledRenderer);
    m_pRenderer->addChild(m_pFrontCrossDisabledRenderer);
}

void UICheckBox::loadTextures(const char* backGround, const char* backGroundSelected, const char* cross,
                              const char* backGroundDisabled, const char* frontCrossDisabled, int texType) {
    loadTextureBackGround(backGround, texType);
    loadTextureBackGroundSelected(backGroundSelected, texType);
    loadTextureFrontCross(cross, texType);
    loadTextureBackGroundDisabled(backGroundDisabled, texType);
    loadTextureFrontCrossDisabled(frontCrossDisabled, texType);
}

// Common path of the five loaders: the caller names the sprite and the field that records where
// its image came from. When loading fails, the anchor and the scale are left alone.
void UICheckBox::loadSprite(CCSprite* sprite, int* texTypeField, const char* name, int texType) {
    if (!loadWidgetImage(this, sprite, false, name, texType, nullptr, texTypeField)) return;
    // Loading centres the sprite's anchor: it takes the widget's again, so that
    // the box is drawn over the rectangle that takes its touches.
    sprite->setAnchorPoint(m_anchorPoint);
    // Only the normal box may set the widget's size, so it is recognised by its pointer.
    adaptSprite(sprite, sprite == m_pBackGroundBoxRenderer);
}

void UICheckBox::loadTextureBackGround(const char* name, int texType) {
    loadSprite(m_pBackGroundBoxRenderer, &m_eBackGroundTexType, name, texType);
}

void UICheckBox::loadTextureBackGroundSelected(const char* name, int texType) {
    loadSprite(m_pBackGroundSelectedBoxRenderer, &m_eBackGroundSelectedTexType, name, texType);
}

void UICheckBox::loadTextureFrontCross(const char* name, int texType) {
    loadSprite(m_pFrontCrossRenderer, &m_eFrontCrossTexType, name, texType);
}

void UICheckBox::loadTextureBackGroundDisabled(const char* name, int texType) {
    loadSprite(m_pBackGroundBoxDisabledRenderer, &m_eBackGroundDisabledTexType, name, texType);
}

void UICheckBox::loadTextureFrontCrossDisabled(const char* name, int texType) {
    loadSprite(m_pFrontCrossDisabledRenderer, &m_eFrontCrossDisabledTexType, name, texType);
}

// When the widget ignores its set size, sprites keep their natural size and the normal box defines
// m_size. Otherwise they are fitted to m_size. With a 40x40 box and a 60x60 cross, ignoring gives
// a 40x40 widget whose cross sticks out; a set size of 80x80 makes both fill 80x80.
void UICheckBox::adaptSprite(CCSprite* sprite, bool isBackGround) {
    if (sprite == nullptr) return;
    if (m_bIgnoreSize) {
        sprite->setScale(1.0f);
        if (isBackGround) m_size = sprite->getContentSize();
        return;
    }
    stretchTo(sprite, m_size);
}

// In ignore-size mode the first call puts the box image's own size back into m_size, so a size set
// from outside does not last there.
void UICheckBox::onSizeChanged() {
    adaptSprite(m_pBackGroundBoxRenderer, true);
    adaptSprite(m_pBackGroundSelectedBoxRenderer, false);
    adaptSprite(m_pFrontCrossRenderer, false);
    adaptSprite(m_pBackGroundBoxDisabledRenderer, false);
    adaptSprite(m_pFrontCrossDisabledRenderer, false);
}

void UICheckBox::setSelectedState(bool selected) {
    // An unchanged state returns here, so repeated calls cost nothing and touch no sprite.
    if (selected == m_bIsSelected) return;
    m_bIsSelected = selected;
    // The state is stored even before the sprites exist; only the drawing is skipped.
    if (m_pFrontCrossRenderer == nullptr) return;
    // In a bright look the disabled cross needs no change, because the normal and pressed handlers
    // have hidden it.
    if (m_bBright) {
        m_pFrontCrossRenderer->setVisible(m_bIsSelected);
        return;
    }
    // The disabled look shows the disabled cross, and only while selected.
    m_pFrontCrossRenderer->setVisible(false);
    m_pFrontCrossDisabledRenderer->setVisible(m_bIsSelected);
}

void UICheckBox::addEventListener(CCObject* target, SEL_SelectedStateEvent selector) {
    m_pSelectedStateEventListener = target;
    m_pfnSelectedStateEventSelector = selector;
}

void UICheckBox::onPressStateChangedToNormal() {
    if (m_pBackGroundBoxRenderer == nullptr) return;
    // Exactly one of the three boxes is left visible; the crosses are handled separately below
    // because they also depend on the selection.
    showOnly(m_pBackGroundBoxRenderer, m_pBackGroundBoxRenderer, m_pBackGroundSelectedBoxRenderer,
             m_pBackGroundBoxDisabledRenderer);
    m_pFrontCrossDisabledRenderer->setVisible(false);
    // A box disabled while selected hid its cross: back in a bright look, the
    // cross shows the state again.
    m_pFrontCrossRenderer->setVisible(m_bIsSelected);
}

void UICheckBox::onPressStateChangedToPressed() {
    if (m_pBackGroundBoxRenderer == nullptr) return;
    showOnly(m_pBackGroundSelectedBoxRenderer, m_pBackGroundBoxRenderer, m_pBackGroundSelectedBoxRenderer,
             m_pBackGroundBoxDisabledRenderer);
    m_pFrontCrossDisabledRenderer->setVisible(false);
    // The cross shows the state from before the tap while the finger is down; it flips only in
    // onTouchEnded().
    m_pFrontCrossRenderer->setVisible(m_bIsSelected);
}

void UICheckBox::onPressStateChangedToDisabled() {
    if (m_pBackGroundBoxRenderer == nullptr) return;
    showOnly(m_pBackGroundBoxDisabledRenderer, m_pBackGroundBoxRenderer, m_pBackGroundSelectedBoxRenderer,
             m_pBackGroundBoxDisabledRenderer);
    m_pFrontCrossRenderer->setVisible(false);
    if (m_bIsSelected) m_pFrontCrossDisabledRenderer->setVisible(true);
}

void UICheckBox::onTouchEnded(const CCPoint& touchPoint) {
    // Listeners called below may drop the last outside reference to the box; this one keeps it
    // alive until the parent has been told.
    ScopedRetain keep(this);
    if (m_bFocus) {
        // Raised before the flip, so a release listener that asks getSelectedState() still gets
        // the old state, while the selection listeners get the new one.
        releaseUpEvent();
        if (m_bIsSelected) {
            setSelectedState(false);
            unSelectedEvent();
        } else {
            setSelectedState(true);
            selectedEvent();
        }
    }
    setFocused(false);
    // Runs whether or not the box had focus, so the parent learns of the end of every touch that
    // reaches this method. The parent is read only now, after the listeners have run.
    if (m_pWidgetParent != nullptr) m_pWidgetParent->checkChildInfo(2, this, touchPoint);
}

// Native receivers are called first and the script last. A receiver is called only when both its
// object and its method are set, and onTouchEnded() has already stored the new state by then.
void UICheckBox::selectedEvent() {
    ScopedRetain keep(this);
    if (m_pSelectListener != nullptr && m_pfnSelectSelector != nullptr) (m_pSelectListener->*m_pfnSelectSelector)(this);
    if (m_pSelectedStateEventListener != nullptr && m_pfnSelectedStateEventSelector != nullptr) {
        (m_pSelectedStateEventListener->*m_pfnSelectedStateEventSelector)(this, CHECKBOX_STATE_EVENT_SELECTED);
    }
    executeScriptEvent("selected");
}

void UICheckBox::unSelectedEvent() {
    ScopedRetain keep(this);
    if (m_pUnSelectListener != nullptr && m_pfnUnSelectSelector != nullptr) {
        (m_pUnSelectListener->*m_pfnUnSelectSelector)(this);
    }
    if (m_pSelectedStateEventListener != nullptr && m_pfnSelectedStateEventSelector != nullptr) {
        (m_pSelectedStateEventListener->*m_pfnSelectedStateEventSelector)(this, CHECKBOX_STATE_EVENT_UNSELECTED);
    }
    executeScriptEvent("unSelected");
}

// The sprites must share the widget's anchor or the picture would shift away from the touch
// rectangle. loadSprite() applies m_anchorPoint again after each successful load.
void UICheckBox::setAnchorPoint(const CCPoint& pt) {
    UIWidget::setAnchorPoint(pt);
    if (m_pBackGroundBoxRenderer == nullptr) return;
    m_pBackGroundBoxRenderer->setAnchorPoint(pt);
    m_pBackGroundSelectedBoxRenderer->setAnchorPoint(pt);
    m_pFrontCrossRenderer->setAnchorPoint(pt);
    m_pBackGroundBoxDisabledRenderer->setAnchorPoint(pt);
    m_pFrontCrossDisabledRenderer->setAnchorPoint(pt);
}

// The flip lives only in the sprites, so a call made before initRenderer() has no lasting effect.
void UICheckBox::setFlipX(bool flipX) {
    if (m_pBackGroundBoxRenderer == nullptr) return;
    m_pBackGroundBoxRenderer->setFlipX(flipX);
    m_pBackGroundSelectedBoxRenderer->setFlipX(flipX);
    m_pFrontCrossRenderer->setFlipX(flipX);
    m_pBackGroundBoxDisabledRenderer->setFlipX(flipX);
    m_pFrontCrossDisabledRenderer->setFlipX(flipX);
}

void UICheckBox::setFlipY(bool flipY) {
    if (m_pBackGroundBoxRenderer == nullptr) return;
    m_pBackGroundBoxRenderer->setFlipY(flipY);
    m_pBackGroundSelectedBoxRenderer->setFlipY(flipY);
    m_pFrontCrossRenderer->setFlipY(flipY);
    m_pBackGroundBoxDisabledRenderer->setFlipY(flipY);
    m_pFrontCrossDisabledRenderer->setFlipY(flipY);
}

// Asking one sprite is enough, since setFlipX() gives all five the same value.
bool UICheckBox::isFlipX() { return m_pBackGroundBoxRenderer != nullptr && m_pBackGroundBoxRenderer->isFlipX(); }
bool UICheckBox::isFlipY() { return m_pBackGroundBoxRenderer != nullptr && m_pBackGroundBoxRenderer->isFlipY(); }

CCNode* UICheckBox::getVirtualRenderer() { return m_pBackGroundBoxRenderer; }

// Reports the box sprite's unscaled size, which can differ from m_size: a 40x40 image stretched to
// 80x80 still gives 40x40 here.
const CCSize& UICheckBox::getContentSize() {
    return m_pBackGroundBoxRenderer != nullptr ? m_pBackGroundBoxRenderer->getContentSize() : m_size;
}

const char* UICheckBox::getDescription() const { return "CheckBox"; }
