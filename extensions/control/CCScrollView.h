// CCScrollView.h: a touch-driven viewport onto a larger container node. It
// clips to its own rectangle, follows one-finger drags, keeps moving after a
// release with decaying speed and springs back inside its edges.
#ifndef EXTENSIONS_CONTROL_CCSCROLLVIEW_H
#define EXTENSIONS_CONTROL_CCSCROLLVIEW_H

#include <map>
#include <string>

#include "base/CCGeometry.h"
#include "layers_scenes/CCLayer.h"

class CCArray;
class CCScrollView;

enum {
    kCCScrollViewDirectionHorizontal = 0,
    kCCScrollViewDirectionVertical = 1,
    kCCScrollViewDirectionBoth = 2,
};

// Script handler kinds kept by a scroll view (and read by a table view's
// script adapters).
enum {
    kScrollViewScriptScroll = 0,
    kScrollViewScriptZoom = 1,
    kTableCellTouched = 2,
    kTableCellHighLight = 3,
    kTableCellUnhighLight = 4,
    kTableCellWillRecycle = 5,
    kTableCellSizeForIndex = 6,
    kTableCellSizeAtIndex = 7,
    kNumberOfCellsInTableView = 8,
};

class CCScrollViewDelegate {
public:
    virtual ~CCScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(CCScrollView* view) = 0;
    virtual void scrollViewDidZoom(CCScrollView* view) = 0;
};

class CCScrollView : public CCLayer, public CCWheelScrollable {
public:
    // Under the point (its view's rectangle), the content moves
    // CCMouseDispatcher::kWheelStep points a notch of the wheel, no further than its
    // ends; a horizontal view also takes the wheel's turns (down goes right; the larger
    // part of a turn on both axes, CCMouseDispatcher::wheelAcross).
    bool scrollByWheel(const CCPoint& point, float dx, float dy) override;

    CCScrollView();
    ~CCScrollView() override;

    static CCScrollView* create(CCSize size, CCNode* container = nullptr);
    static CCScrollView* create();

    bool init() override;
    bool initWithViewSize(CCSize size, CCNode* container = nullptr);

    void setContentOffset(CCPoint offset, bool animated = false);
    CCPoint getContentOffset();
    void setContentOffsetInDuration(CCPoint offset, float dt);
    void setZoomScale(float s);
    float getZoomScale();
    CCPoint minContainerOffset();
    CCPoint maxContainerOffset();
    void relocateContainer(bool animated);

    CCSize getViewSize() { return m_tViewSize; }
    void setViewSize(CCSize size);
    CCNode* getContainer() { return m_pContainer; }
    bool isTouchMoved() { return m_bTouchMoved; }
    bool isBounceable() { return m_bBounceable; }
    bool isClippingToBounds() { return m_bClippingToBounds; }
    CCRect getViewRect();
    // Outside the view rectangle: what the container holds is clipped away there.
    bool clipsChildrenAt(const CCPoint& worldPoint) override;

    CCScrollViewDelegate* getDelegate() { return m_pDelegate; }
    void setDelegate(CCScrollViewDelegate* delegate) { m_pDelegate = delegate; }
    // Any direction is stored; one outside the enumeration scrolls along no axis.
    virtual void setDirection(int direction) { m_eDirection = direction; }
    int getDirection() { return m_eDirection; }

    void setContentSize(const CCSize& size) override;
    const CCSize& getContentSize() override;
    void addChild(CCNode* child) override;
    void addChild(CCNode* child, int zOrder) override;
    void addChild(CCNode* child, int zOrder, int tag) override;
    void visit() override;

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;
    void registerWithTouchDispatcher() override;
    void setTouchEnabled(bool enabled) override;
    // Off the stage the view hears no more of the touches it tracks: they are
    // dropped, as when touch is turned off.
    void onExit() override;

    using CCLayer::registerScriptHandler;
    using CCLayer::unregisterScriptHandler;
    // A handler replaced or unregistered is handed back to the script engine.
    void registerScriptHandler(int handler, int kind);
    void unregisterScriptHandler(int kind);
    int getScriptHandler(int kind);
    // Forgets and hands back every handler.
    void unregisterAllScriptHandler();

    // Keeps `adapter` (retained) under `key` for as long as the view lives, in
    // place of what was kept there; null lets it go. For the objects that serve
    // as its delegate or data source, which the view does not retain, so that
    // they do not depend on what else holds them.
    void holdAdapter(const std::string& key, CCObject* adapter);

    // Touches currently tracked (for tests and the table view).
    unsigned int trackedTouchCount();

protected:
    // Forgets the touches in progress (dragging, moved, the tracked touches).
    virtual void dropTouches();
    void updateInset();
    void decelerateScrolling(float dt);
    void animatedScrollStep(float dt);
    void animatedScrollStopped(CCNode* node);
    void beforeDraw();
    void afterDraw();

    CCScrollViewDelegate* m_pDelegate;
    int m_eDirection;
    bool m_bDragging;
    CCNode* m_pContainer;
    bool m_bTouchMoved;
    CCPoint m_fMaxInset;
    CCPoint m_fMinInset;
    bool m_bBounceable;
    bool m_bClippingToBounds;
    CCPoint m_tScrollDistance;
    CCPoint m_tTouchPoint;
    float m_fTouchLength;
    CCArray* m_pTouches;
    CCSize m_tViewSize;
    float m_fMinScale;
    float m_fMaxScale;
    CCRect m_tParentScissorRect;
    bool m_bScissorRestored;
    std::map<int, int> m_mapScriptHandler;
    std::map<std::string, CCObject*> m_heldAdapters;
};

#endif
