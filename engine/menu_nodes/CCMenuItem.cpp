// CCMenuItem.cpp: menu items: callbacks and script tap handlers, the label zoom,
// image swapping and toggles.
#include "menu_nodes/CCMenuItem.h"

#include <typeinfo>
#include <vector>

#include "actions/CCActionProperty.h"
#include "base/CCCreateHelpers.h"
#include "base/CCArray.h"
#include "base/CCScopedRetain.h"
#include "label_nodes/CCLabelAtlas.h"
#include "label_nodes/CCLabelProtocol.h"
#include "label_nodes/CCLabelTTF.h"
#include "platform/CCCommon.h"
#include "script_support/CCScriptSupport.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"

namespace {

const float kZoomDuration = 0.1f;
const float kZoomFactor = 1.2f;
const ccColor3B kDefaultDisabledColor = {126, 126, 126};

unsigned int s_fontSize = 32;
std::string s_fontName = "Marker Felt";

// The cascade pushes a colour or opacity down when it changes, so a label,
// image or sub-item that joins an item later would show its own colour alone
// (a red toggle's next state white, a faded item's new image opaque). Each
// part the item shows is told what cascades from the item as it joins.
void passCascadeTo(CCNodeRGBA* item, CCNode* part) {
    if (part == nullptr || part->getParent() != item) return;
    CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(part);
    if (rgba == nullptr) return;
    if (item->isCascadeColorEnabled()) rgba->updateDisplayedColor(item->getDisplayedColor());
    if (item->isCascadeOpacityEnabled()) rgba->updateDisplayedOpacity(item->getDisplayedOpacity());
}

}  // namespace

CCMenuItem::CCMenuItem()
    : m_bSelected(false),
      m_bEnabled(false),
      m_pListener(nullptr),
      m_pfnSelector(nullptr),
      m_nScriptTapHandler(0) {}

CCMenuItem::~CCMenuItem() { unregisterScriptTapHandler(); }

CCMenuItem* CCMenuItem::create() { return create(nullptr, nullptr); }

CCMenuItem* CCMenuItem::create(CCObject* rec, SEL_MenuHandler selector) {
    CCMenuItem* item = new CCMenuItem();
    return autoreleasedOrDeleted(item, item->initWithTarget(rec, selector));
}

bool CCMenuItem::initWithTarget(CCObject* rec, SEL_MenuHandler selector) {
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_pListener = rec;
    m_pfnSelector = selector;
    m_bEnabled = true;
    m_bSelected = false;
    return true;
}

void CCMenuItem::setTarget(CCObject* rec, SEL_MenuHandler selector) {
    m_pListener = rec;
    m_pfnSelector = selector;
}

CCRect CCMenuItem::rect() {
    return CCRect(m_obPosition.x - m_obContentSize.width * m_obAnchorPoint.x,
                  m_obPosition.y - m_obContentSize.height * m_obAnchorPoint.y,
                  m_obContentSize.width, m_obContentSize.height);
}

void CCMenuItem::activate() {
    if (!m_bEnabled) return;
    // The callback or the script may remove this item (or its menu) from the tree.
    retain();
    if (m_pListener != nullptr && m_pfnSelector != nullptr) {
        (m_pListener->*m_pfnSelector)(this);
    }
    if (m_eScriptType != kScriptTypeNone) {
        if (CCScriptEngineProtocol* engine = currentScriptEngine()) engine->executeMenuItemEvent(this);
    }
    release();
}

void CCMenuItem::selected() { m_bSelected = true; }

void CCMenuItem::unselected() { m_bSelected = false; }

void CCMenuItem::registerScriptTapHandler(int nHandler) {
    unregisterScriptTapHandler();
    m_nScriptTapHandler = nHandler;
}

void CCMenuItem::unregisterScriptTapHandler() {
    if (m_nScriptTapHandler == 0) return;
    if (CCScriptEngineProtocol* engine = currentScriptEngine()) {
        engine->removeScriptHandler(m_nScriptTapHandler);
    }
    m_nScriptTapHandler = 0;
}

bool CCMenuItem::isEnabled() { return m_bEnabled; }

void CCMenuItem::setEnabled(bool value) { m_bEnabled = value; }

bool CCMenuItem::isSelected() { return m_bSelected; }

// Label items.

CCMenuItemLabel::CCMenuItemLabel()
    : m_tDisabledColor(kDefaultDisabledColor),
      m_pLabel(nullptr),
      m_tColorBackup(ccc3(255, 255, 255)),
      m_fOriginalScale(1.0f) {}

CCMenuItemLabel::~CCMenuItemLabel() {}

CCMenuItemLabel* CCMenuItemLabel::create(CCNode* label, CCObject* target,
                                         SEL_MenuHandler selector) {
    CCMenuItemLabel* item = new CCMenuItemLabel();
    return autoreleasedOrDeleted(item, item->initWithLabel(label, target, selector));
}

CCMenuItemLabel* CCMenuItemLabel::create(CCNode* label) { return create(label, nullptr, nullptr); }

bool CCMenuItemLabel::initWithLabel(CCNode* label, CCObject* target, SEL_MenuHandler selector) {
    CCMenuItem::initWithTarget(target, selector);
    m_fOriginalScale = 1.0f;
    m_tColorBackup = ccc3(255, 255, 255);
    setDisabledColor(kDefaultDisabledColor);
    setLabel(label);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void CCMenuItemLabel::setString(const char* label) {
    CCLabelProtocol* text = dynamic_cast<CCLabelProtocol*>(m_pLabel);
    if (text == nullptr) return;
    text->setString(label);
    setContentSize(m_pLabel->getContentSize());
}

const ccColor3B& CCMenuItemLabel::getDisabledColor() { return m_tDisabledColor; }

void CCMenuItemLabel::setDisabledColor(const ccColor3B& color) { m_tDisabledColor = color; }

CCNode* CCMenuItemLabel::getLabel() { return m_pLabel; }

void CCMenuItemLabel::setLabel(CCNode* label) {
    // Installing the label already shown would remove it with cleanup below.
    if (label == m_pLabel) return;
    // The enter handler of the new label, or the exit and cleanup handlers of
    // the old one, may take this item off its menu, dropping its last owner.
    ScopedRetain keep(this);
    // Those handlers may set a label too: the label asked for last stands, and
    // one set before it that is still a child leaves.
    const unsigned int turn = ++m_uLabelSwaps;
    const auto overtaken = [this, turn, label] {
        if (turn == m_uLabelSwaps) return false;
        if (label != nullptr && label != m_pLabel && label->getParent() == this) removeChild(label, true);
        return true;
    };
    if (label != nullptr) {
        // Kept here without being a child, it would be read after its owner
        // freed it.
        if (label->getParent() != nullptr && label->getParent() != this) {
            CCLogCall("CCMenuItemLabel::setLabel: the label is a child of another node; label unchanged");
            return;
        }
        addChild(label);
        if (label->getParent() != this) {
            CCLogCall("CCMenuItemLabel::setLabel: the label cannot be a child of this item; label unchanged");
            return;
        }
        if (overtaken()) return;
        label->setAnchorPoint(CCPoint(0, 0));
        setContentSize(label->getContentSize());
        passCascadeTo(this, label);
    }
    if (m_pLabel != nullptr) removeChild(m_pLabel, true);
    if (overtaken()) return;
    m_pLabel = label;
}

// The label is not retained apart from being a child: it must not outlive its
// place here.
void CCMenuItemLabel::removeChild(CCNode* child, bool cleanup) {
    if (child != nullptr && child == m_pLabel) m_pLabel = nullptr;
    CCMenuItem::removeChild(child, cleanup);
}

void CCMenuItemLabel::removeAllChildrenWithCleanup(bool cleanup) {
    m_pLabel = nullptr;
    CCMenuItem::removeAllChildrenWithCleanup(cleanup);
}

void CCMenuItemLabel::activate() {
    if (!m_bEnabled) return;
    stopAllActions();
    setScale(m_fOriginalScale);
    CCMenuItem::activate();
}

void CCMenuItemLabel::selected() {
    if (!m_bEnabled) return;
    CCMenuItem::selected();
    if (CCAction* zoom = getActionByTag(kCCZoomActionTag)) {
        // Pressed again while scaling back: the scale to return to stays.
        stopAction(zoom);
    } else {
        m_fOriginalScale = getScale();
    }
    CCAction* zoomIn = CCScaleTo::create(kZoomDuration, m_fOriginalScale * kZoomFactor);
    zoomIn->setTag(kCCZoomActionTag);
    runAction(zoomIn);
}

void CCMenuItemLabel::unselected() {
    // Disabled while pressed, it still goes back to its scale: kept zoomed, its
    // next press would take the zoomed scale as its own.
    if (!m_bEnabled && !m_bSelected) return;
    CCMenuItem::unselected();
    stopActionByTag(kCCZoomActionTag);
    CCAction* zoomOut = CCScaleTo::create(kZoomDuration, m_fOriginalScale);
    zoomOut->setTag(kCCZoomActionTag);
    runAction(zoomOut);
}

void CCMenuItemLabel::setEnabled(bool enabled) {
    if (m_bEnabled != enabled) {
        if (CCRGBAProtocol* colored = dynamic_cast<CCRGBAProtocol*>(m_pLabel)) {
            if (!enabled) {
                m_tColorBackup = colored->getColor();
                colored->setColor(m_tDisabledColor);
            } else {
                colored->setColor(m_tColorBackup);
            }
        }
    }
    CCMenuItem::setEnabled(enabled);
}

// Character-map items.

CCMenuItemAtlasFont* CCMenuItemAtlasFont::create(const char* value, const char* charMapFile,
                                                 int itemWidth, int itemHeight, char startCharMap) {
    return create(value, charMapFile, itemWidth, itemHeight, startCharMap, nullptr, nullptr);
}

CCMenuItemAtlasFont* CCMenuItemAtlasFont::create(const char* value, const char* charMapFile,
                                                 int itemWidth, int itemHeight, char startCharMap,
                                                 CCObject* target, SEL_MenuHandler selector) {
    CCMenuItemAtlasFont* item = new CCMenuItemAtlasFont();
    return autoreleasedOrDeleted(item, item->initWithString(value, charMapFile, itemWidth, itemHeight,
                                                         startCharMap, target, selector));
}

bool CCMenuItemAtlasFont::initWithString(const char* value, const char* charMapFile, int itemWidth,
                                         int itemHeight, char startCharMap, CCObject* target,
                                         SEL_MenuHandler selector) {
    // Scripts pass the sizes: a negative one would wrap to a huge cell.
    if (charMapFile == nullptr) {
        CCLogCall("CCMenuItemAtlasFont: no character map named; no item");
        return false;
    }
    if (itemWidth <= 0 || itemHeight <= 0) {
        CCLogCall("CCMenuItemAtlasFont: cells of %d x %d in %s; both sides must be above 0; no item", itemWidth,
                  itemHeight, charMapFile);
        return false;
    }
    CCLabelAtlas* label = CCLabelAtlas::create(
        value != nullptr ? value : "", charMapFile, static_cast<unsigned int>(itemWidth),
        static_cast<unsigned int>(itemHeight), static_cast<unsigned char>(startCharMap));
    if (label == nullptr) return false;
    return initWithLabel(label, target, selector);
}

// Font items.

CCMenuItemFont::CCMenuItemFont() : m_uFontSize(0) {}

CCMenuItemFont::~CCMenuItemFont() {}

void CCMenuItemFont::setFontSize(unsigned int s) { s_fontSize = s; }

unsigned int CCMenuItemFont::fontSize() { return s_fontSize; }

void CCMenuItemFont::setFontName(const char* name) { s_fontName = name != nullptr ? name : ""; }

const char* CCMenuItemFont::fontName() { return s_fontName.c_str(); }

CCMenuItemFont* CCMenuItemFont::create(const char* value) {
    return create(value, nullptr, nullptr);
}

CCMenuItemFont* CCMenuItemFont::create(const char* value, CCObject* target,
                                       SEL_MenuHandler selector) {
    CCMenuItemFont* item = new CCMenuItemFont();
    return autoreleasedOrDeleted(item, item->initWithString(value, target, selector));
}

bool CCMenuItemFont::initWithString(const char* value, CCObject* target, SEL_MenuHandler selector) {
    m_strFontName = s_fontName;
    m_uFontSize = s_fontSize;
    CCLabelTTF* label = CCLabelTTF::create(value != nullptr ? value : "", m_strFontName.c_str(),
                                           static_cast<float>(m_uFontSize));
    if (label == nullptr) return false;
    return initWithLabel(label, target, selector);
}

void CCMenuItemFont::setFontSizeObj(unsigned int s) {
    m_uFontSize = s;
    recreateLabel();
}

unsigned int CCMenuItemFont::fontSizeObj() { return m_uFontSize; }

void CCMenuItemFont::setFontNameObj(const char* name) {
    m_strFontName = name != nullptr ? name : "";
    recreateLabel();
}

const char* CCMenuItemFont::fontNameObj() { return m_strFontName.c_str(); }

void CCMenuItemFont::recreateLabel() {
    CCLabelProtocol* text = dynamic_cast<CCLabelProtocol*>(m_pLabel);
    const char* current = text != nullptr ? text->getString() : nullptr;
    // The label is replaced below: its text must outlive it.
    const std::string value = current != nullptr ? current : "";
    CCLabelTTF* label =
        CCLabelTTF::create(value.c_str(), m_strFontName.c_str(), static_cast<float>(m_uFontSize));
    if (label == nullptr) return;
    // The new label looks as the old one did: the colour and opacity it was
    // given, or, while the item is disabled, the disabled colour (enabling
    // puts back the colour kept aside then).
    if (CCRGBAProtocol* old = dynamic_cast<CCRGBAProtocol*>(m_pLabel)) {
        label->setColor(old->getColor());
        label->setOpacity(old->getOpacity());
    }
    setLabel(label);
}

// Sprite items.

CCMenuItemSprite::CCMenuItemSprite()
    : m_pNormalImage(nullptr), m_pSelectedImage(nullptr), m_pDisabledImage(nullptr) {}

CCMenuItemSprite* CCMenuItemSprite::create(CCNode* normalSprite, CCNode* selectedSprite,
                                           CCNode* disabledSprite) {
    return create(normalSprite, selectedSprite, disabledSprite, nullptr, nullptr);
}

CCMenuItemSprite* CCMenuItemSprite::create(CCNode* normalSprite, CCNode* selectedSprite,
                                           CCObject* target, SEL_MenuHandler selector) {
    return create(normalSprite, selectedSprite, nullptr, target, selector);
}

CCMenuItemSprite* CCMenuItemSprite::create(CCNode* normalSprite, CCNode* selectedSprite,
                                           CCNode* disabledSprite, CCObject* target,
                                           SEL_MenuHandler selector) {
    CCMenuItemSprite* item = new CCMenuItemSprite();
    return autoreleasedOrDeleted(item, item->initWithNormalSprite(normalSprite, selectedSprite,
                                                               disabledSprite, target, selector));
}

bool CCMenuItemSprite::initWithNormalSprite(CCNode* normalSprite, CCNode* selectedSprite,
                                            CCNode* disabledSprite, CCObject* target,
                                            SEL_MenuHandler selector) {
    CCMenuItem::initWithTarget(target, selector);
    setNormalImage(normalSprite);
    setSelectedImage(selectedSprite);
    setDisabledImage(disabledSprite);
    if (m_pNormalImage != nullptr) setContentSize(m_pNormalImage->getContentSize());
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

bool CCMenuItemSprite::replaceImage(CCNode*& slot, unsigned int& swaps, CCNode* pImage, int tag) {
    if (pImage != nullptr) {
        // Another node's child, or the image of another slot, would be kept
        // here without being owned, and read after its owner (or the other
        // slot's next image) freed it.
        if ((pImage->getParent() != nullptr && pImage->getParent() != this) ||
            pImage == m_pNormalImage || pImage == m_pSelectedImage || pImage == m_pDisabledImage) {
            CCLogCall("CCMenuItemSprite: the image is a child of another node or holds another image of "
                      "the item; image unchanged");
            return false;
        }
    }
    const unsigned int turn = ++swaps;
    // A handler below that sets this slot again overtakes this call: the image
    // asked for last stands, and this one, still a child, leaves.
    const auto overtaken = [this, turn, &swaps, &slot, pImage] {
        if (turn == swaps) return false;
        if (pImage != nullptr && pImage != slot && pImage->getParent() == this) removeChild(pImage, true);
        return true;
    };
    if (pImage != nullptr) {
        addChild(pImage, 0, tag);
        if (pImage->getParent() != this) {
            CCLogCall("CCMenuItemSprite: the image cannot be a child of this item; image unchanged");
            return false;
        }
        if (overtaken()) return false;
        pImage->setAnchorPoint(CCPoint(0, 0));
        passCascadeTo(this, pImage);
    }
    if (slot != nullptr) removeChild(slot, true);
    if (overtaken()) return false;
    slot = pImage;
    return true;
}

// The images are not retained apart from being children: none may outlive its
// place here.
void CCMenuItemSprite::removeChild(CCNode* child, bool cleanup) {
    if (child != nullptr) {
        if (child == m_pNormalImage) m_pNormalImage = nullptr;
        if (child == m_pSelectedImage) m_pSelectedImage = nullptr;
        if (child == m_pDisabledImage) m_pDisabledImage = nullptr;
    }
    CCMenuItem::removeChild(child, cleanup);
}

void CCMenuItemSprite::removeAllChildrenWithCleanup(bool cleanup) {
    m_pNormalImage = m_pSelectedImage = m_pDisabledImage = nullptr;
    CCMenuItem::removeAllChildrenWithCleanup(cleanup);
}

CCNode* CCMenuItemSprite::getNormalImage() { return m_pNormalImage; }

void CCMenuItemSprite::setNormalImage(CCNode* pImage) {
    if (pImage == m_pNormalImage) return;
    // The enter handler of the new image, or the exit and cleanup handlers of
    // the old one, may take this item off its menu, dropping its last owner.
    ScopedRetain keep(this);
    if (!replaceImage(m_pNormalImage, m_uImageSwaps[0], pImage, kCCNormalTag)) return;
    if (pImage != nullptr) setContentSize(pImage->getContentSize());
    updateImagesVisibility();
}

CCNode* CCMenuItemSprite::getSelectedImage() { return m_pSelectedImage; }

void CCMenuItemSprite::setSelectedImage(CCNode* pImage) {
    // The same node again would be added twice, then removed with cleanup; the
    // normal image cannot take a second slot.
    if (pImage == m_pSelectedImage || (pImage != nullptr && pImage == m_pNormalImage)) return;
    // Held as in setNormalImage.
    ScopedRetain keep(this);
    if (!replaceImage(m_pSelectedImage, m_uImageSwaps[1], pImage, kCCSelectedTag)) return;
    updateImagesVisibility();
}

CCNode* CCMenuItemSprite::getDisabledImage() { return m_pDisabledImage; }

void CCMenuItemSprite::setDisabledImage(CCNode* pImage) {
    if (pImage == m_pDisabledImage || (pImage != nullptr && pImage == m_pNormalImage)) return;
    // Held as in setNormalImage.
    ScopedRetain keep(this);
    if (!replaceImage(m_pDisabledImage, m_uImageSwaps[2], pImage, kCCDisableTag)) return;
    updateImagesVisibility();
}

void CCMenuItemSprite::selected() {
    CCMenuItem::selected();
    if (m_pNormalImage == nullptr) return;
    if (m_pDisabledImage != nullptr) m_pDisabledImage->setVisible(false);
    if (m_pSelectedImage != nullptr) {
        m_pNormalImage->setVisible(false);
        m_pSelectedImage->setVisible(true);
    } else {
        m_pNormalImage->setVisible(true);
    }
}

void CCMenuItemSprite::unselected() {
    CCMenuItem::unselected();
    if (m_pNormalImage == nullptr) return;
    // Disabled while pressed: released, it looks as it does disabled at rest.
    if (!m_bEnabled && m_pDisabledImage != nullptr) {
        updateImagesVisibility();
        return;
    }
    m_pNormalImage->setVisible(true);
    if (m_pSelectedImage != nullptr) m_pSelectedImage->setVisible(false);
    if (m_pDisabledImage != nullptr) m_pDisabledImage->setVisible(false);
}

void CCMenuItemSprite::setEnabled(bool bEnabled) {
    if (m_bEnabled == bEnabled) return;
    CCMenuItem::setEnabled(bEnabled);
    updateImagesVisibility();
}

void CCMenuItemSprite::updateImagesVisibility() {
    if (!m_bEnabled && m_pDisabledImage != nullptr) {
        if (m_pNormalImage != nullptr) m_pNormalImage->setVisible(false);
        if (m_pSelectedImage != nullptr) m_pSelectedImage->setVisible(false);
        m_pDisabledImage->setVisible(true);
    } else {
        if (m_pNormalImage != nullptr) m_pNormalImage->setVisible(true);
        if (m_pSelectedImage != nullptr) m_pSelectedImage->setVisible(false);
        if (m_pDisabledImage != nullptr) m_pDisabledImage->setVisible(false);
    }
}

// Image items.

CCMenuItemImage::CCMenuItemImage() {}

CCMenuItemImage* CCMenuItemImage::create() {
    CCMenuItemImage* item = new CCMenuItemImage();
    return autoreleasedOrDeleted(item, item->init());
}

CCMenuItemImage* CCMenuItemImage::create(const char* normalImage, const char* selectedImage) {
    return create(normalImage, selectedImage, nullptr, nullptr, nullptr);
}

CCMenuItemImage* CCMenuItemImage::create(const char* normalImage, const char* selectedImage,
                                         const char* disabledImage) {
    return create(normalImage, selectedImage, disabledImage, nullptr, nullptr);
}

CCMenuItemImage* CCMenuItemImage::create(const char* normalImage, const char* selectedImage,
                                         CCObject* target, SEL_MenuHandler selector) {
    return create(normalImage, selectedImage, nullptr, target, selector);
}

CCMenuItemImage* CCMenuItemImage::create(const char* normalImage, const char* selectedImage,
                                         const char* disabledImage, CCObject* target,
                                         SEL_MenuHandler selector) {
    CCMenuItemImage* item = new CCMenuItemImage();
    return autoreleasedOrDeleted(item, item->initWithNormalImage(normalImage, selectedImage,
                                                              disabledImage, target, selector));
}

bool CCMenuItemImage::init() {
    return initWithNormalImage(nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool CCMenuItemImage::initWithNormalImage(const char* normalImage, const char* selectedImage,
                                          const char* disabledImage, CCObject* target,
                                          SEL_MenuHandler selector) {
    CCNode* normal = normalImage != nullptr ? CCSprite::create(normalImage) : nullptr;
    CCNode* selected = selectedImage != nullptr ? CCSprite::create(selectedImage) : nullptr;
    CCNode* disabled = disabledImage != nullptr ? CCSprite::create(disabledImage) : nullptr;
    return initWithNormalSprite(normal, selected, disabled, target, selector);
}

void CCMenuItemImage::setNormalSpriteFrame(CCSpriteFrame* frame) {
    if (frame != nullptr) setNormalImage(CCSprite::createWithSpriteFrame(frame));
}

void CCMenuItemImage::setSelectedSpriteFrame(CCSpriteFrame* frame) {
    if (frame != nullptr) setSelectedImage(CCSprite::createWithSpriteFrame(frame));
}

void CCMenuItemImage::setDisabledSpriteFrame(CCSpriteFrame* frame) {
    if (frame != nullptr) setDisabledImage(CCSprite::createWithSpriteFrame(frame));
}

// Toggles.

CCMenuItemToggle::CCMenuItemToggle() : m_uSelectedIndex(0), m_pSubItems(nullptr) {}

CCMenuItemToggle::~CCMenuItemToggle() { CC_SAFE_RELEASE(m_pSubItems); }

CCMenuItemToggle* CCMenuItemToggle::create() { return create(nullptr); }

CCMenuItemToggle* CCMenuItemToggle::create(CCMenuItem* item) {
    CCMenuItemToggle* toggle = new CCMenuItemToggle();
    return autoreleasedOrDeleted(toggle, toggle->initWithItem(item));
}

CCMenuItemToggle* CCMenuItemToggle::createWithTarget(CCObject* target, SEL_MenuHandler selector,
                                                     CCArray* menuItems) {
    CCMenuItemToggle* toggle = new CCMenuItemToggle();
    return autoreleasedOrDeleted(toggle, toggle->initWithArray(target, selector, menuItems));
}

CCMenuItemToggle* CCMenuItemToggle::createWithTarget(CCObject* target, SEL_MenuHandler selector,
                                                     CCMenuItem* item, ...) {
    va_list args;
    va_start(args, item);
    CCMenuItemToggle* toggle = new CCMenuItemToggle();
    const bool ok = toggle->initWithTarget(target, selector, item, args);
    va_end(args);
    return autoreleasedOrDeleted(toggle, ok);
}

bool CCMenuItemToggle::initWithTarget(CCObject* target, SEL_MenuHandler selector, CCMenuItem* item,
                                      va_list args) {
    CCArray* items = CCArray::create();
    for (CCMenuItem* i = item; i != nullptr; i = va_arg(args, CCMenuItem*)) items->addObject(i);
    return initWithArray(target, selector, items);
}

bool CCMenuItemToggle::initWithItem(CCMenuItem* item) {
    CCArray* items = CCArray::create();
    if (item != nullptr) items->addObject(item);
    return initWithArray(nullptr, nullptr, items);
}

bool CCMenuItemToggle::initWithArray(CCObject* target, SEL_MenuHandler selector, CCArray* items) {
    CCMenuItem::initWithTarget(target, selector);
    setSubItems(CCArray::create());
    const unsigned int count = items != nullptr ? items->count() : 0;
    for (unsigned int i = 0; i < count; ++i) {
        addSubItem(dynamic_cast<CCMenuItem*>(items->objectAtIndex(i)));
    }
    m_uSelectedIndex = 0xFFFFFFFFu;
    if (subItemCount() > 0) setSelectedIndex(0);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void CCMenuItemToggle::addSubItem(CCMenuItem* item) {
    if (item == nullptr) return;
    // A toggle never shows itself (it cannot be its own child), and holding itself it
    // would never be freed.
    if (item == this) {
        CCLogCall("CCMenuItemToggle::addSubItem: a toggle cannot be its own sub-item; refused");
        return;
    }
    if (m_pSubItems == nullptr) setSubItems(CCArray::create());
    m_pSubItems->addObject(item);
}

unsigned int CCMenuItemToggle::subItemCount() const {
    return m_pSubItems != nullptr ? m_pSubItems->count() : 0;
}

CCMenuItem* CCMenuItemToggle::subItemAt(unsigned int index) const {
    // Scripts may hand over an array holding other objects.
    if (index >= subItemCount()) return nullptr;
    return dynamic_cast<CCMenuItem*>(m_pSubItems->objectAtIndex(index));
}

CCMenuItem* CCMenuItemToggle::selectedItem() { return subItemAt(m_uSelectedIndex); }

unsigned int CCMenuItemToggle::getSelectedIndex() { return m_uSelectedIndex; }

void CCMenuItemToggle::setSelectedIndex(unsigned int index) {
    if (index == m_uSelectedIndex) return;
    CCMenuItem* item = subItemAt(index);
    if (item == nullptr) {
        // Scripts pass the index; one that names no item leaves the toggle as it is.
        if (index >= subItemCount()) {
            CCLogCall("CCMenuItemToggle::setSelectedIndex: no sub-item %u (the toggle has %u); selection unchanged",
                      index, subItemCount());
        } else {
            CCLogCall("CCMenuItemToggle::setSelectedIndex: sub-item %u is not a menu item; selection unchanged",
                      index);
        }
        return;
    }
    // The exit handler of the item shown and the enter handler of the next may
    // take this toggle off (dropping its last owner), change the sub-items or
    // switch again: the switch asked last is the one shown.
    ScopedRetain keepToggle(this);
    ScopedRetain keepItem(item);
    m_uSelectedIndex = index;
    if (CCNode* current = getChildByTag(kCCCurrentItem)) current->removeFromParentAndCleanup(false);
    if (m_uSelectedIndex == index) addChild(item, 0, kCCCurrentItem);
    if (m_uSelectedIndex == index) passCascadeTo(this, item);
    if (m_uSelectedIndex == index) {
        const CCSize& s = item->getContentSize();
        setContentSize(s);
        item->setPosition(CCPoint(s.width / 2, s.height / 2));
    }
}

CCArray* CCMenuItemToggle::getSubItems() { return m_pSubItems; }

void CCMenuItemToggle::setSubItems(CCArray* items) {
    if (items != nullptr && items->containsObject(this)) {
        CCLogCall("CCMenuItemToggle::setSubItems: the array holds the toggle itself, which cannot be its own "
                  "sub-item; the sub-items are unchanged");
        return;
    }
    CC_SAFE_RETAIN(items);
    CC_SAFE_RELEASE(m_pSubItems);
    m_pSubItems = items;
}

void CCMenuItemToggle::activate() {
    // The switch may take this toggle off, dropping its last owner.
    ScopedRetain keep(this);
    if (m_bEnabled && subItemCount() > 0) setSelectedIndex((m_uSelectedIndex + 1) % subItemCount());
    CCMenuItem::activate();
}

// Only the shown item (a child) follows: a script may make the toggle, or a
// toggle above it, its own sub item, which the toggle can never show, and
// passing the state on to that would go round without end.
void CCMenuItemToggle::selected() {
    CCMenuItem::selected();
    CCMenuItem* item = selectedItem();
    if (item != nullptr && item->getParent() == this) item->selected();
}

void CCMenuItemToggle::unselected() {
    CCMenuItem::unselected();
    CCMenuItem* item = selectedItem();
    if (item != nullptr && item->getParent() == this) item->unselected();
}

void CCMenuItemToggle::setEnabled(bool var) {
    if (m_bEnabled == var) return;
    m_bEnabled = var;
    // A sub-item may be a toggle with toggles of its own, as many deep as a
    // script chains them (sub-items are not children: no depth limit holds
    // them). They are walked with a list, in the order a call on each would
    // take, instead of one call deeper per level, which ran past the stack.
    std::vector<CCMenuItem*> pending;
    const auto pushSubItems = [&pending](const CCMenuItemToggle* toggle) {
        for (unsigned int i = toggle->subItemCount(); i > 0; --i) {
            if (CCMenuItem* item = toggle->subItemAt(i - 1)) pending.push_back(item);
        }
    };
    pushSubItems(this);
    while (!pending.empty()) {
        CCMenuItem* item = pending.back();
        pending.pop_back();
        if (typeid(*item) != typeid(CCMenuItemToggle)) {
            item->setEnabled(var);
            continue;
        }
        CCMenuItemToggle* toggle = static_cast<CCMenuItemToggle*>(item);
        if (toggle->m_bEnabled == var) continue;
        toggle->m_bEnabled = var;
        pushSubItems(toggle);
    }
}
