// UIListView.h: a scrolling list that shows a long data set with a fixed set of
// item widgets, recycling items that leave one end to the other end and asking
// the script to refill them.
#ifndef EXTENSIONS_GUI_UILISTVIEW_H
#define EXTENSIONS_GUI_UILISTVIEW_H

#include "gui/Layout.h"

enum ListViewDirection {
    LISTVIEW_DIR_NONE = 0,
    LISTVIEW_DIR_VERTICAL = 1,
    LISTVIEW_DIR_HORIZONTAL = 2,
};

enum ListViewMoveDirection {
    LISTVIEW_MOVE_DIR_NONE = 0,
    LISTVIEW_MOVE_DIR_UP = 1,
    LISTVIEW_MOVE_DIR_DOWN = 2,
    LISTVIEW_MOVE_DIR_LEFT = 3,
    LISTVIEW_MOVE_DIR_RIGHT = 4,
};

enum ListViewEventType {
    LISTVIEW_EVENT_INIT_CHILD = 0,
    LISTVIEW_EVENT_UPDATE_CHILD = 1,
};

typedef void (CCObject::*SEL_ListViewEvent)(CCObject*, ListViewEventType);
typedef void (CCObject::*SEL_ListViewChildEvent)(CCObject*);
#define listvieweventselector(_SELECTOR) (SEL_ListViewEvent)(&_SELECTOR)

class UIListView : public Layout {
public:
    UIListView();
    ~UIListView() override;
    static UIListView* create();

    void setDirection(int dir) { m_eDirection = dir; }
    int getDirection() const { return m_eDirection; }
    void initChildWithDataLength(int length);
    int getDataLength() const { return m_nDataLength; }
    UIWidget* getUpdateChild() { return m_pUpdateChild; }
    int getUpdateDataIndex() const { return m_nUpdateDataIndex; }
    bool getUpdateSuccess() const { return m_bUpdateSuccess; }
    void setUpdateSuccess(bool success) { m_bUpdateSuccess = success; }
    int getBegin() const { return m_nBegin; }
    int getEnd() const { return m_nEnd; }
    float getItemMargin() const { return m_fDisBoundaryToChild_0; }
    float getItemSpacing() const { return m_fDisBetweenChild; }
    bool isAutoScrolling() const { return m_bAutoScroll; }
    bool isOverscrolledWhileDragging() const { return m_bBouncing; }
    bool isBounceReady() const { return m_bBounceEnable; }
    CCArray* getItemPool() { return m_pChildPool; }

    void addEventListener(CCObject* target, SEL_ListViewEvent selector);
    void addInitChildEvent(CCObject* target, SEL_ListViewChildEvent selector);
    void addUpdateChildEvent(CCObject* target, SEL_ListViewChildEvent selector);

    void update(float dt) override;
    bool addChild(UIWidget* widget) override;
    bool removeChild(UIWidget* child) override;
    void removeAllChildren() override;
    void checkChildInfo(int handleState, UIWidget* sender, const CCPoint& touchPoint) override;
    bool onTouchBegan(const CCPoint& touchPoint) override;
    void onTouchMoved(const CCPoint& touchPoint) override;
    void onTouchEnded(const CCPoint& touchPoint) override;
    void onTouchCancelled(const CCPoint& touchPoint) override;
    void onTouchLongClicked(const CCPoint& touchPoint) override;
    const char* getDescription() const override;
    void setClippingEnabled(bool able) override;
    void setClippingEnable(bool able) override { setClippingEnabled(able); }
    void doLayout() override;

    virtual void measureItemSpacing();
    virtual bool scrollItems(float offset);
    virtual void endRecordingSlide();
    // The mouse wheel turned over the list, as for a scroll view: the items move
    // CCMouseDispatcher::kWheelStep points a notch, no further than the list's ends.
    void scrollByWheel(float dx, float dy);

protected:
    // Routes the touches into the drag below.
    friend class ScrollTouches;

    bool init() override;
    void onSizeChanged() override;
    virtual void beginDrag(const CCPoint& touchPoint);
    virtual void continueDrag(const CCPoint& touchPoint);
    virtual void endDrag(const CCPoint& touchPoint);
    // A cancelled touch ends the drag as a release where the finger last was.
    void cancelDrag();
    void endDragAt(float location);
    virtual void interceptChildTouch(int handleState, UIWidget* sender, const CCPoint& touchPoint);

    float axisOf(const CCPoint& touchPoint);
    void moveItems(float offset);
    void collectOver(CCArray* over, int edge);
    // False when a handler started the list afresh (or emptied it) meanwhile: the
    // pools are new and the step must not go on with the old ones.
    bool recycle(CCArray* over);
    void relink(CCArray* over);
    void autoScrollStep(float dt);
    void startBounce();
    void bounceFinished();
    // Whether no bounce runs; one cut short counts as over.
    bool bounceReady();
    void initChildEvent();
    void updateChildEvent();

    int m_eDirection;
    int m_eMoveDirection;
    float m_fTouchStartLocation;
    float m_fTouchEndLocation;
    float m_fTouchMoveStartLocation;
    float m_fTopBoundary;
    float m_fBottomBoundary;
    float m_fLeftBoundary;
    float m_fRightBoundary;
    bool m_bAutoScroll;
    float m_fAutoScrollSpeed;
    float m_fAutoScrollAcceleration;
    bool m_bBounceEnable;  // no bounce runs
    bool m_bBouncing;      // over-scrolled while dragging
    bool m_bSlidTime;      // recording the slide
    float m_fSlidTime;
    float m_fChildFocusCancelOffset;
    CCArray* m_pChildPool;
    CCArray* m_pUpdatePool;
    int m_nDataLength;
    int m_nBegin;
    int m_nEnd;
    UIWidget* m_pUpdateChild;
    int m_nUpdateDataIndex;
    bool m_bUpdateSuccess;
    CCArray* m_overTopArray;
    CCArray* m_overBottomArray;
    CCArray* m_overLeftArray;
    CCArray* m_overRightArray;
    CCArray* m_refused;  // items whose refill the script refused in this step
    int m_nPoolResets;   // how often the pools were emptied
    float m_fDisBoundaryToChild_0;
    float m_fDisBetweenChild;
    CCObject* m_pEventListener;
    SEL_ListViewEvent m_pfnEventSelector;
    CCObject* m_pInitChildListener;
    SEL_ListViewChildEvent m_pfnInitChildSelector;
    CCObject* m_pUpdateChildListener;
    SEL_ListViewChildEvent m_pfnUpdateChildSelector;
};

#endif  // EXTENSIONS_GUI_UILISTVIEW_H
