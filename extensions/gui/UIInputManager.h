// UIInputManager.h: turns a layer's touches into widget touch calls: a touch that
// begins selects the deepest, topmost widget that claims it, and every later phase
// goes to all selected widgets.
#ifndef EXTENSIONS_GUI_UIINPUTMANAGER_H
#define EXTENSIONS_GUI_UIINPUTMANAGER_H

#include "base/CCGeometry.h"

class CCArray;
class CCTouch;
class UIWidget;

class UIInputManager {
public:
    UIInputManager();
    ~UIInputManager();

    void setRootWidget(UIWidget* root) { m_pRootWidget = root; }
    UIWidget* getRootWidget() { return m_pRootWidget; }

    // True when a widget is selected afterwards.
    bool onTouchBegan(CCTouch* touch);
    void onTouchMoved(CCTouch* touch);
    void onTouchEnded(CCTouch* touch);
    void onTouchCancelled(CCTouch* touch);
    // Ends the touches in progress as cancelled: every selected widget hears it
    // (at the last ended point), and none stays selected.
    void cancelTouches();

    // The hit test from `root`; true when a widget claimed the point.
    bool checkTouchEvent(UIWidget* root, const CCPoint& touchPoint);

    CCArray* getSelectedWidgets() { return m_selectedWidgets; }
    const CCPoint& getTouchBeganPoint() const { return touchBeganedPoint; }
    const CCPoint& getTouchMovedPoint() const { return touchMovedPoint; }
    const CCPoint& getTouchEndedPoint() const { return touchEndedPoint; }

    UIInputManager(const UIInputManager&) = delete;
    UIInputManager& operator=(const UIInputManager&) = delete;

private:
    CCArray* m_manageredWidget;
    CCArray* m_selectedWidgets;
    CCPoint touchBeganedPoint;
    CCPoint touchMovedPoint;
    CCPoint touchEndedPoint;
    CCArray* m_checkedDoubleClickWidget;
    UIWidget* m_pRootWidget;
};

#endif  // EXTENSIONS_GUI_UIINPUTMANAGER_H
