// UICheckBox.h: the two-state toggle, drawn from five sprites (box, pressed box,
// cross, disabled box, disabled cross), flipping its state on each completed tap.
#ifndef EXTENSIONS_GUI_UICHECKBOX_H
#define EXTENSIONS_GUI_UICHECKBOX_H

#include "gui/UIWidget.h"

// Declares the toggle together with the event codes and method-pointer types its listeners use.
// Images go in through the loaders, the state through setSelectedState() or a tap, and news of a
// tap comes out through the listener set by addEventListener(). The older setter names forward to
// the loaders, so both sets act on the same five sprites. Those sprites exist only once
// initRenderer() has run.
class CCSprite;

// Sent as the second argument to the state listener, which therefore needs only one method to
// handle both changes.
enum CheckBoxEventType {
    CHECKBOX_STATE_EVENT_SELECTED = 0,
    CHECKBOX_STATE_EVENT_UNSELECTED = 1,
};

typedef void (CCObject::*SEL_SelectedStateEvent)(CCObject*, CheckBoxEventType);
// The method must belong to a class derived from CCObject and take exactly (CCObject*,
// CheckBoxEventType). The C-style cast lets other signatures compile, so a mismatch shows up only
// when the event is raised.
#define checkboxselectedeventselector(_SELECTOR) (SEL_SelectedStateEvent)(&_SELECTOR)
typedef void (CCObject::*SEL_SelectEvent)(CCObject*);

class UICheckBox : public UIWidget {
public:
    UICheckBox();
    ~UICheckBox() override;

    static UICheckBox* create();

    // All five images share one texType; use the single loaders when they come from different
    // sources.
    void loadTextures(const char* backGround, const char* backGroundSelected, const char* cross,
                      const char* backGroundDisabled, const char* frontCrossDisabled,
                      int texType = UI_TEX_TYPE_LOCAL);
    void loadTextureBackGround(const char* backGround, int texType = UI_TEX_TYPE_LOCAL);
    void loadTextureBackGroundSelected(const char* backGroundSelected, int texType = UI_TEX_TYPE_LOCAL);
    void loadTextureFrontCross(const char* cross, int texType = UI_TEX_TYPE_LOCAL);
    void loadTextureBackGroundDisabled(const char* backGroundDisabled, int texType = UI_TEX_TYPE_LOCAL);
    void loadTextureFrontCrossDisabled(const char* frontCrossDisabled, int texType = UI_TEX_TYPE_LOCAL);
    // Changes the state and the cross without calling any listener, so code may use it to restore
    // a saved state without triggering the reaction to a tap.
    void setSelectedState(bool selected);
    bool getSelectedState() const { return m_bIsSelected; }
    // Replaces the receiver of (widget, CheckBoxEventType).
    void addEventListener(CCObject* target, SEL_SelectedStateEvent selector);

    // Older names, kept for the scripts.
    void setTextures(const char* backGround, const char* backGroundSelected, const char* cross,
                     const char* backGroundDisabled, const char* frontCrossDisabled,
                     int texType = UI_TEX_TYPE_LOCAL) {
        loadTextures(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    }
    void setBackGroundTexture(const char* name, int texType = UI_TEX_TYPE_LOCAL) {
        loadTextureBackGround(name, texType);
    }
    void setBackGroundSelectedTexture(const char* name, int texType = UI_TEX_TYPE_LOCAL) {
        loadTextureBackGroundSelected(name, texType);
    }
    void setFrontCrossTexture(const char* name, int texType = UI_TEX_TYPE_LOCAL) {
        loadTextureFrontCross(name, texType);
    }
    void setBackGroundDisabledTexture(const char* name, int texType = UI_TEX_TYPE_LOCAL) {
        loadTextureBackGroundDisabled(name, texType);
    }
    void setFrontCrossDisabledTexture(const char* name, int texType = UI_TEX_TYPE_LOCAL) {
        loadTextureFrontCrossDisabled(name, texType);
    }

    void setAnchorPoint(const CCPoint& pt) override;
    void setFlipX(bool flipX) override;
    bool isFlipX() override;
    void setFlipY(bool flipY) override;
    bool isFlipY() override;
    void onTouchEnded(const CCPoint& touchPoint) override;
    CCNode* getVirtualRenderer() override;
    const CCSize& getContentSize() override;
    const char* getDescription() const override;

    // These getters return null until initRenderer() has run. The sprites stay owned by the box,
    // and visibility set on them from outside is overwritten at the next change of look.
    CCSprite* getBackGroundBox() { return m_pBackGroundBoxRenderer; }
    CCSprite* getBackGroundSelectedBox() { return m_pBackGroundSelectedBoxRenderer; }
    CCSprite* getFrontCross() { return m_pFrontCrossRenderer; }
    CCSprite* getBackGroundDisabledBox() { return m_pBackGroundBoxDisabledRenderer; }
    CCSprite* getFrontCrossDisabled() { return m_pFrontCrossDisabledRenderer; }

protected:
    bool init() override;
    void initRenderer() override;
    void onSizeChanged() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void selectedEvent();
    void unSelectedEvent();
    // texTypeField must be the field that belongs to the given sprite; nothing checks the pairing.
    void loadSprite(CCSprite* sprite, int* texTypeField, const char* name, int texType);
    // isBackGround is true for the normal box alone, the sprite allowed to set m_size in
    // ignore-size mode.
    void adaptSprite(CCSprite* sprite, bool isBackGround);

    // The box holds its own reference to each sprite in addition to the renderer's child list, so
    // the pointers stay valid until the destructor.
    CCSprite* m_pBackGroundBoxRenderer;
    CCSprite* m_pBackGroundSelectedBoxRenderer;
    CCSprite* m_pFrontCrossRenderer;
    CCSprite* m_pBackGroundBoxDisabledRenderer;
    CCSprite* m_pFrontCrossDisabledRenderer;
    // Survives changes of look: disabling the box swaps or hides the crosses but leaves this value
    // as it was.
    bool m_bIsSelected;
    // A plain pointer on which no reference is taken: the target must outlive the box or be
    // replaced through addEventListener() first. Passing null turns the event off.
    CCObject* m_pSelectedStateEventListener;
    SEL_SelectedStateEvent m_pfnSelectedStateEventSelector;
    int m_eBackGroundTexType;
    int m_eBackGroundSelectedTexType;
    int m_eFrontCrossTexType;
    int m_eBackGroundDisabledTexType;
    int m_eFrontCrossDisabledTexType;
    CCObject* m_pSelectListener;
    SEL_SelectEvent m_pfnSelectSelector;
    CCObject* m_pUnSelectListener;
    SEL_SelectEvent m_pfnUnSelectSelector;
};

#endif  // EXTENSIONS_GUI_UICHECKBOX_H
