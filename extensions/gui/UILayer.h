// UILayer.h: the layer that hosts a widget tree in a scene: it owns the root
// widget, whose render node is its child, and the input manager that turns its
// touches into widget touch calls.
#ifndef EXTENSIONS_GUI_UILAYER_H
#define EXTENSIONS_GUI_UILAYER_H

#include "layers_scenes/CCLayer.h"

class UIInputManager;
class UIRootWidget;
class UIWidget;

class UILayer : public CCLayer, public CCWheelScrollable {
public:
    UILayer();
    ~UILayer() override;

    // Autoreleased, or null.
    static UILayer* create();

    bool init() override;
    void setVisible(bool visible) override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    // Disabled (also on leaving the stage), the layer hears no more of the
    // touches it claimed: they end there, cancelled for the widgets they reached.
    void setTouchEnabled(bool enabled) override;
    bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) override;
    void ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) override;
    void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) override;
    void ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent) override;
    using CCLayer::ccTouchesBegan;
    using CCLayer::ccTouchesMoved;
    using CCLayer::ccTouchesEnded;
    using CCLayer::ccTouchesCancelled;

    // The innermost scroll view, list view or page view (enabled and shown) under
    // the point scrolls.
    bool scrollByWheel(const CCPoint& point, float dx, float dy) override;

    // Removes every widget added with addWidget; the root stays.
    virtual void clear();
    // Takes the layer off its parent, with cleanup.
    virtual void dispose();

    void addWidget(UIWidget* widget);
    void removeWidget(UIWidget* widget);
    void removeWidgetAndCleanUp(UIWidget* widget, bool cleanup);
    UIWidget* getWidgetByTag(int tag);
    UIWidget* getWidgetByName(const char* name);
    UIRootWidget* getRootWidget() { return m_pRootWidget; }
    UIInputManager* getInputManager() { return m_pInputManager; }

protected:
    UIRootWidget* m_pRootWidget;
    UIInputManager* m_pInputManager;
};

#endif  // EXTENSIONS_GUI_UILAYER_H
