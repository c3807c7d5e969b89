// CCMenu.h: a full-screen layer whose children are menu items; it turns single
// touches into item selection and activation and lays its items out around the
// centre of the screen.
#ifndef ENGINE_MENU_NODES_CCMENU_H
#define ENGINE_MENU_NODES_CCMENU_H

#include <cstdarg>

#include "input/CCTouchDispatcher.h"
#include "layers_scenes/CCLayer.h"
#include "menu_nodes/CCMenuItem.h"

class CCArray;

enum tCCMenuState { kCCMenuStateWaiting = 0, kCCMenuStateTrackingTouch = 1 };

// Padding of the one-line layouts.
const float kDefaultPadding = 5;

class CCMenu : public CCLayerRGBA {
public:
    CCMenu();
    ~CCMenu() override;

    // Autoreleased menus; the local origin is the centre of the screen.
    static CCMenu* create();
    // A null-terminated list; a null first item gives a menu without items.
    static CCMenu* create(CCMenuItem* item, ...);
    static CCMenu* createWithArray(CCArray* pArrayOfItems);
    static CCMenu* createWithItem(CCMenuItem* item);
    static CCMenu* createWithItems(CCMenuItem* firstItem, va_list args);

    bool init() override;
    // The items are added in order with their index as z order; null adds none.
    bool initWithArray(CCArray* pArrayOfItems);

    void alignItemsVertically();
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally();
    void alignItemsHorizontallyWithPadding(float padding);
    // One CCInteger count per row (top first) / per column (left first). Counts
    // that are not positive integers, or that do not take the children exactly,
    // leave every position as it was.
    void alignItemsInColumnsWithArray(CCArray* rows);
    void alignItemsInRowsWithArray(CCArray* columns);
    // The same with a 0-terminated list of counts.
    void alignItemsInColumns(unsigned int columns, ...);
    void alignItemsInRows(unsigned int rows, ...);

    void setHandlerPriority(int newPriority);

    void addChild(CCNode* child) override;
    void addChild(CCNode* child, int zOrder) override;
    void addChild(CCNode* child, int zOrder, int tag) override;
    using CCLayerRGBA::removeChild;
    // Removing the selected item ends its selection without unselecting it.
    void removeChild(CCNode* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;

    // A touch in progress is cancelled for the selected item.
    void onExit() override;
    // Turning touches off (as a new touch priority or mode does on the way)
    // cancels a touch in progress as leaving the stage does: its end will not
    // reach this menu.
    void setTouchEnabled(bool value) override;

    void setOpacityModifyRGB(bool bValue) override { (void)bValue; }
    bool isOpacityModifyRGB() override { return false; }

    virtual bool isEnabled() { return m_bEnabled; }
    // A selection in progress carries on.
    virtual void setEnabled(bool value) { m_bEnabled = value; }

    // For tests and callers that show the state.
    int getState() const { return m_eState; }
    CCMenuItem* getSelectedItem() const { return m_pSelectedItem; }

protected:
    // The first visible, enabled item (in children order) whose area, edges
    // included, holds the touch; null when none.
    CCMenuItem* itemForTouch(CCTouch* touch);
    // Ends a touch in progress without an activation: the selected item is
    // unselected and forgotten.
    void cancelTracking();

    bool m_bEnabled;
    int m_eState;
    CCMenuItem* m_pSelectedItem;  // not retained; a child
};

#endif  // ENGINE_MENU_NODES_CCMENU_H
