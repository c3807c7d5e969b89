// CCMenuItem.h: the touchable entries of a menu: the base item with its native
// callback and script tap handler, label items that zoom while pressed, image
// items that swap their images by state, and toggles that cycle sub-items.
#ifndef ENGINE_MENU_NODES_CCMENUITEM_H
#define ENGINE_MENU_NODES_CCMENUITEM_H

#include <cstdarg>
#include <string>

#include "base/CCGeometry.h"
#include "base/CCObject.h"
#include "base/ccTypes.h"
#include "nodes/CCNodeRGBA.h"

class CCArray;
class CCSpriteFrame;

// Tag of the zoom action a label item runs while selected.
const int kCCZoomActionTag = static_cast<int>(0xC0C05002u);
// Tag of the sub-item a toggle shows as its child.
const int kCCCurrentItem = static_cast<int>(0xC0C05001u);
// Child tags of a sprite item's images.
enum { kCCNormalTag = 1, kCCSelectedTag = 2, kCCDisableTag = 3 };

// The menu calls selected when a touch starts or moves onto the item, unselected
// when it leaves or ends, and activate when the touch ends on it.
class CCMenuItem : public CCNodeRGBA {
public:
    CCMenuItem();
    ~CCMenuItem() override;

    // Autoreleased; the target is not retained and may be null.
    static CCMenuItem* create();
    static CCMenuItem* create(CCObject* rec, SEL_MenuHandler selector);
    bool initWithTarget(CCObject* rec, SEL_MenuHandler selector);

    // In the parent's space: position minus the anchored part of the content size.
    CCRect rect();

    // Calls the native callback, then the script tap handler; nothing when disabled.
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    // Replaces (and gives back to the script engine) any previous handler.
    virtual void registerScriptTapHandler(int nHandler);
    virtual void unregisterScriptTapHandler();
    int getScriptTapHandler() const { return m_nScriptTapHandler; }

    virtual bool isEnabled();
    virtual void setEnabled(bool value);
    virtual bool isSelected();

    void setTarget(CCObject* rec, SEL_MenuHandler selector);

protected:
    bool m_bSelected;
    bool m_bEnabled;
    CCObject* m_pListener;  // not retained
    SEL_MenuHandler m_pfnSelector;
    int m_nScriptTapHandler;
};

// Shows any node that speaks CCLabelProtocol; zooms to 1.2 times its scale while
// selected and takes a grey colour while disabled.
class CCMenuItemLabel : public CCMenuItem {
public:
    CCMenuItemLabel();
    ~CCMenuItemLabel() override;

    static CCMenuItemLabel* create(CCNode* label, CCObject* target, SEL_MenuHandler selector);
    static CCMenuItemLabel* create(CCNode* label);
    bool initWithLabel(CCNode* label, CCObject* target, SEL_MenuHandler selector);

    // The label's text; the item takes the label's new size.
    void setString(const char* label);

    virtual const ccColor3B& getDisabledColor();
    virtual void setDisabledColor(const ccColor3B& color);
    virtual CCNode* getLabel();
    // The label becomes a child anchored at its lower left corner; the old one is
    // removed with cleanup. A label that is another node's child is refused.
    virtual void setLabel(CCNode* label);

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    using CCMenuItem::removeChild;
    // Taking the label off leaves the item without one.
    void removeChild(CCNode* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

protected:
    ccColor3B m_tDisabledColor;
    CCNode* m_pLabel;  // also a child
    ccColor3B m_tColorBackup;
    float m_fOriginalScale;

private:
    // Counts the calls of setLabel: a handler run by one call that swaps the
    // label again overtakes it, and the swap asked last stands.
    unsigned int m_uLabelSwaps = 0;
};

// A label item with a character-map label.
class CCMenuItemAtlasFont : public CCMenuItemLabel {
public:
    // Null when the character map does not load or a cell size is 0.
    static CCMenuItemAtlasFont* create(const char* value, const char* charMapFile, int itemWidth,
                                       int itemHeight, char startCharMap);
    static CCMenuItemAtlasFont* create(const char* value, const char* charMapFile, int itemWidth,
                                       int itemHeight, char startCharMap, CCObject* target,
                                       SEL_MenuHandler selector);
    bool initWithString(const char* value, const char* charMapFile, int itemWidth, int itemHeight,
                        char startCharMap, CCObject* target, SEL_MenuHandler selector);
};

// A label item with a system-font label; new items take the class-wide font.
class CCMenuItemFont : public CCMenuItemLabel {
public:
    CCMenuItemFont();
    ~CCMenuItemFont() override;

    static void setFontSize(unsigned int s);
    static unsigned int fontSize();
    static void setFontName(const char* name);
    static const char* fontName();

    static CCMenuItemFont* create(const char* value);
    static CCMenuItemFont* create(const char* value, CCObject* target, SEL_MenuHandler selector);
    bool initWithString(const char* value, CCObject* target, SEL_MenuHandler selector);

    // This item's font; each setter makes a new label with the current text.
    void setFontSizeObj(unsigned int s);
    unsigned int fontSizeObj();
    void setFontNameObj(const char* name);
    const char* fontNameObj();

protected:
    void recreateLabel();

    unsigned int m_uFontSize;
    std::string m_strFontName;
};

// Three image nodes (normal, selected, disabled), each optional and a child,
// shown one at a time by state.
class CCMenuItemSprite : public CCMenuItem {
public:
    CCMenuItemSprite();

    static CCMenuItemSprite* create(CCNode* normalSprite, CCNode* selectedSprite,
                                    CCNode* disabledSprite = nullptr);
    static CCMenuItemSprite* create(CCNode* normalSprite, CCNode* selectedSprite, CCObject* target,
                                    SEL_MenuHandler selector);
    static CCMenuItemSprite* create(CCNode* normalSprite, CCNode* selectedSprite,
                                    CCNode* disabledSprite, CCObject* target,
                                    SEL_MenuHandler selector);
    bool initWithNormalSprite(CCNode* normalSprite, CCNode* selectedSprite, CCNode* disabledSprite,
                              CCObject* target, SEL_MenuHandler selector);

    virtual CCNode* getNormalImage();
    // The item takes the normal image's content size. A node that is another
    // node's child, or another image of this item, is refused by every setter.
    virtual void setNormalImage(CCNode* pImage);
    virtual CCNode* getSelectedImage();
    virtual void setSelectedImage(CCNode* pImage);
    virtual CCNode* getDisabledImage();
    virtual void setDisabledImage(CCNode* pImage);

    void selected() override;
    void unselected() override;
    void setEnabled(bool bEnabled) override;

    using CCMenuItem::removeChild;
    // Taking an image off leaves its slot empty.
    void removeChild(CCNode* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

protected:
    virtual void updateImagesVisibility();

    CCNode* m_pNormalImage;
    CCNode* m_pSelectedImage;
    CCNode* m_pDisabledImage;

private:
    // Installs the image in the slot as a child with the tag; the old one leaves.
    // False (logged, nothing changed) for a node that cannot be this item's
    // child of its own: one with another parent, or the image of another slot.
    // False too when a handler of the new image's enter or the old one's exit
    // set that slot again: that later image stands, and this one leaves.
    bool replaceImage(CCNode*& slot, unsigned int& swaps, CCNode* pImage, int tag);

    // The calls that set each slot (normal, selected, disabled), as in
    // CCMenuItemLabel.
    unsigned int m_uImageSwaps[3] = {0, 0, 0};
};

// A sprite item whose images are sprites made from image files or sprite frames.
class CCMenuItemImage : public CCMenuItemSprite {
public:
    CCMenuItemImage();

    // An item without images.
    static CCMenuItemImage* create();
    static CCMenuItemImage* create(const char* normalImage, const char* selectedImage);
    static CCMenuItemImage* create(const char* normalImage, const char* selectedImage,
                                   const char* disabledImage);
    static CCMenuItemImage* create(const char* normalImage, const char* selectedImage,
                                   CCObject* target, SEL_MenuHandler selector);
    static CCMenuItemImage* create(const char* normalImage, const char* selectedImage,
                                   const char* disabledImage, CCObject* target,
                                   SEL_MenuHandler selector);
    bool init() override;
    // Null names give no image; a file that does not load gives none either.
    bool initWithNormalImage(const char* normalImage, const char* selectedImage,
                             const char* disabledImage, CCObject* target, SEL_MenuHandler selector);

    // Null frames are ignored.
    void setNormalSpriteFrame(CCSpriteFrame* frame);
    void setSelectedSpriteFrame(CCSpriteFrame* frame);
    void setDisabledSpriteFrame(CCSpriteFrame* frame);
};

// Cycles through its sub-items on every activation and shows the current one.
class CCMenuItemToggle : public CCMenuItem {
public:
    CCMenuItemToggle();
    ~CCMenuItemToggle() override;

    static CCMenuItemToggle* create();
    static CCMenuItemToggle* create(CCMenuItem* item);
    static CCMenuItemToggle* createWithTarget(CCObject* target, SEL_MenuHandler selector,
                                              CCArray* menuItems);
    // A null-terminated list of items.
    static CCMenuItemToggle* createWithTarget(CCObject* target, SEL_MenuHandler selector,
                                              CCMenuItem* item, ...);
    bool initWithItem(CCMenuItem* item);
    using CCMenuItem::initWithTarget;
    bool initWithTarget(CCObject* target, SEL_MenuHandler selector, CCMenuItem* item, va_list args);
    // Objects of the array that are not items are skipped.
    bool initWithArray(CCObject* target, SEL_MenuHandler selector, CCArray* items);

    void addSubItem(CCMenuItem* item);
    // The current sub-item; null when there are none.
    CCMenuItem* selectedItem();

    virtual unsigned int getSelectedIndex();
    // An index that names no sub-item (past them, or an object that is not an
    // item) is refused with a line; the selection stays.
    virtual void setSelectedIndex(unsigned int index);
    virtual CCArray* getSubItems();
    virtual void setSubItems(CCArray* items);

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool var) override;

protected:
    unsigned int subItemCount() const;
    CCMenuItem* subItemAt(unsigned int index) const;

    unsigned int m_uSelectedIndex;
    CCArray* m_pSubItems;  // retained
};

#endif  // ENGINE_MENU_NODES_CCMENUITEM_H
