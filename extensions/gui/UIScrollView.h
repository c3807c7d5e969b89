// UIScrollView.h: a clipping container that scrolls one inner container along
// one axis, with deceleration after a flick and a bounce at the ends.
#ifndef EXTENSIONS_GUI_UISCROLLVIEW_H
#define EXTENSIONS_GUI_UISCROLLVIEW_H

#include "gui/Layout.h"
#include "gui/UIScrollInterface.h"

enum SCROLLVIEW_DIR {
    SCROLLVIEW_DIR_NONE = 0,
    SCROLLVIEW_DIR_VERTICAL = 1,
    SCROLLVIEW_DIR_HORIZONTAL = 2,
};

enum SCROLLVIEW_MOVE_DIR {
    SCROLLVIEW_MOVE_DIR_NONE = 0,
    SCROLLVIEW_MOVE_DIR_UP = 1,  // the content moves towards larger y
    SCROLLVIEW_MOVE_DIR_DOWN = 2,
    SCROLLVIEW_MOVE_DIR_LEFT = 3,
    SCROLLVIEW_MOVE_DIR_RIGHT = 4,
};

enum ScrollviewEventType {
    SCROLLVIEW_EVENT_SCROLL_TO_TOP = 0,
    SCROLLVIEW_EVENT_SCROLL_TO_BOTTOM = 1,
    SCROLLVIEW_EVENT_SCROLL_TO_LEFT = 2,
    SCROLLVIEW_EVENT_SCROLL_TO_RIGHT = 3,
};

typedef void (CCObject::*SEL_ScrollViewEvent)(CCObject*, ScrollviewEventType);
typedef void (CCObject::*SEL_ScrollToEdgeEvent)(CCObject*);
#define scrollvieweventselector(_SELECTOR) (SEL_ScrollViewEvent)(&_SELECTOR)
#define scrolltoedgeselector(_SELECTOR) (SEL_ScrollToEdgeEvent)(&_SELECTOR)

class UIScrollView : public Layout, public UIScrollInterface {
public:
    UIScrollView();
    ~UIScrollView() override;
    static UIScrollView* create();

    void setDirection(int dir) { m_eDirection = dir; }
    int getDirection() const { return m_eDirection; }
    int getMoveDirection() const { return m_eMoveDirection; }
    Layout* getInnerContainer() { return m_pInnerContainer; }
    void setInnerContainerSize(const CCSize& size);
    const CCSize& getInnerContainerSize() const;
    void scrollToBottom();
    void scrollToTop();
    bool isAutoScrolling() const { return m_bAutoScroll; }
    float getAutoScrollSpeed() const { return m_fAutoScrollSpeed; }
    bool isBounceReady() const { return m_bBounceEnabled; }
    bool isRecordingSlide() const { return m_bSlidTime; }
    float getSlideTime() const { return m_fSlidTime; }

    // Native listeners: the general one, then one per end.
    void addEventListener(CCObject* target, SEL_ScrollViewEvent selector);
    void addScrollToTopListener(CCObject* target, SEL_ScrollToEdgeEvent selector);
    void addScrollToBottomListener(CCObject* target, SEL_ScrollToEdgeEvent selector);
    void addScrollToLeftListener(CCObject* target, SEL_ScrollToEdgeEvent selector);
    void addScrollToRightListener(CCObject* target, SEL_ScrollToEdgeEvent selector);

    void update(float dt) override;
    bool addChild(UIWidget* widget) override;
    bool removeChild(UIWidget* child) override;
    void removeAllChildren() override;
    CCArray* getChildren() override;
    void checkChildInfo(int handleState, UIWidget* sender, const CCPoint& touchPoint) override;
    bool onTouchBegan(const CCPoint& touchPoint) override;
    void onTouchMoved(const CCPoint& touchPoint) override;
    void onTouchEnded(const CCPoint& touchPoint) override;
    void onTouchCancelled(const CCPoint& touchPoint) override;
    void onTouchLongClicked(const CCPoint& touchPoint) override;
    const char* getDescription() const override;
    void setClippingEnabled(bool able) override;
    void setClippingEnable(bool able) override { setClippingEnabled(able); }
    void setLayoutType(int type) override;
    int getLayoutType() const override;
    void doLayout() override;

    virtual bool scrollInnerContainer(float offset);
    virtual void endRecordingSlide();
    // The mouse wheel turned over the view (notches; dy > 0 away from the player):
    // the content moves CCMouseDispatcher::kWheelStep points a notch, no further than
    // its ends. A horizontal view also takes the wheel's turns: down goes right (the
    // larger part of a turn on both axes, CCMouseDispatcher::wheelAcross).
    void scrollByWheel(float dx, float dy);

protected:
    // Routes the touches into the drag below.
    friend class ScrollTouches;

    bool init() override;
    void initRenderer() override;
    void onSizeChanged() override;
    void beginDrag(const CCPoint& touchPoint) override;
    void continueDrag(const CCPoint& touchPoint) override;
    void endDrag(const CCPoint& touchPoint) override;
    // A cancelled touch ends the drag as a release where the finger last was.
    void cancelDrag();
    void interceptChildTouch(int handleState, UIWidget* sender, const CCPoint& touchPoint) override;

    void moveInnerContainer(float offset);
    void autoScrollChildren(float dt);
    void startAutoScrollChildren(float v);
    void stopAutoScrollChildren();
    void startRecordSlideAction();
    void bounceFinished();
    // Whether no bounce runs; one cut short counts as over.
    bool bounceReady();
    void raiseEdgeEvent(int edge);

    Layout* m_pInnerContainer;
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
    bool m_bBounceEnabled;  // no bounce action is running
    bool m_bBouncing;       // over-scrolled while dragging
    bool m_bSlidTime;       // recording the slide
    float m_fSlidTime;
    float m_fChildFocusCancelOffset;
    CCObject* m_pEventListener;
    SEL_ScrollViewEvent m_pfnEventSelector;
    CCObject* m_pEdgeListeners[4];
    SEL_ScrollToEdgeEvent m_pfnEdgeSelectors[4];
};

#endif  // EXTENSIONS_GUI_UISCROLLVIEW_H
