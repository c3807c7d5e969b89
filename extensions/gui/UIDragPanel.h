// UIDragPanel.h: a clipping container whose inner container is dragged freely in
// both axes, glides on after a release, berths against the panel's edges and,
// with bounce on, springs back from beyond them.
#ifndef EXTENSIONS_GUI_UIDRAGPANEL_H
#define EXTENSIONS_GUI_UIDRAGPANEL_H

#include "gui/Layout.h"
#include "gui/UIScrollInterface.h"

// Declares the states, events and class of a panel that moves an inner container under the finger
// and afterwards on its own. The move type and the berth and bounce directions are separate int
// fields, so a berth can be recorded whatever the move type is. One set of duration, elapsed and
// position fields describes the running action, so there is room for one movement at a time.
// Berths and bounces reach the outside through a single listener, as DragPanelEventType values.
enum DRAGPANEL_MOVE_TYPE {
    DRAGPANEL_MOVE_TYPE_NONE = 0,
    DRAGPANEL_MOVE_TYPE_AUTOMOVE = 1,
    DRAGPANEL_MOVE_TYPE_BOUNCE = 2,
};

// Corners come first, then edges, in the same order as the berth events. A direction minus one is
// therefore its event: LEFT is 5 and DRAGPANEL_EVENT_BERTH_LEFT is 4. Zero must stay the value for
// no berth, since isBerth() compares against it.
enum DRAGPANEL_BERTH_DIR {
    DRAGPANEL_BERTH_DIR_NONE = 0,
    DRAGPANEL_BERTH_DIR_LEFTBOTTOM = 1,
    DRAGPANEL_BERTH_DIR_LFETTOP = 2,
    DRAGPANEL_BERTH_DIR_RIGHTBOTTOM = 3,
    DRAGPANEL_BERTH_DIR_RIGHTTOP = 4,
    DRAGPANEL_BERTH_DIR_LEFT = 5,
    DRAGPANEL_BERTH_DIR_TOP = 6,
    DRAGPANEL_BERTH_DIR_RIGHT = 7,
    DRAGPANEL_BERTH_DIR_BOTTOM = 8,
};

// Runs parallel to the bounce events, which start at 8: a direction plus 7 is its event, so
// LEFTBOTTOM 1 gives 8 and BOTTOM 8 gives 15. NONE has no event; the same sum would give 7, which
// is the bottom berth.
enum DRAGPANEL_BOUNCE_DIR {
    DRAGPANEL_BOUNCE_DIR_NONE = 0,
    DRAGPANEL_BOUNCE_DIR_LEFTBOTTOM = 1,
    DRAGPANEL_BOUNCE_DIR_LEFTTOP = 2,
    DRAGPANEL_BOUNCE_DIR_RIGHTBOTTOM = 3,
    DRAGPANEL_BOUNCE_DIR_RIGHTTOP = 4,
    DRAGPANEL_BOUNCE_DIR_LEFT = 5,
    DRAGPANEL_BOUNCE_DIR_TOP = 6,
    DRAGPANEL_BOUNCE_DIR_RIGHT = 7,
    DRAGPANEL_BOUNCE_DIR_BOTTOM = 8,
};

// Berth events fill 0 to 7 and bounce events 8 to 15, both in the order of the direction enums. A
// value inserted in the middle would break that match and change the numbers listeners receive.
enum DragPanelEventType {
    DRAGPANEL_EVENT_BERTH_LEFTBOTTOM = 0,
    DRAGPANEL_EVENT_BERTH_LFETTOP = 1,
    DRAGPANEL_EVENT_BERTH_RIGHTBOTTOM = 2,
    DRAGPANEL_EVENT_BERTH_RIGHTTOP = 3,
    DRAGPANEL_EVENT_BERTH_LEFT = 4,
    DRAGPANEL_EVENT_BERTH_TOP = 5,
    DRAGPANEL_EVENT_BERTH_RIGHT = 6,
    DRAGPANEL_EVENT_BERTH_BOTTOM = 7,
    DRAGPANEL_EVENT_BOUNCE_LEFTBOTTOM = 8,
    DRAGPANEL_EVENT_BOUNCE_LEFTTOP = 9,
    DRAGPANEL_EVENT_BOUNCE_RIGHTBOTTOM = 10,
    DRAGPANEL_EVENT_BOUNCE_RIGHTTOP = 11,
    DRAGPANEL_EVENT_BOUNCE_LEFT = 12,
    DRAGPANEL_EVENT_BOUNCE_TOP = 13,
    DRAGPANEL_EVENT_BOUNCE_RIGHT = 14,
    DRAGPANEL_EVENT_BOUNCE_BOTTOM = 15,
};

// A handler is a member function called on a CCObject pointer, so the object registered with it
// must really be of the class that defines the handler.
typedef void (CCObject::*SEL_DragPanelEvent)(CCObject*, DragPanelEventType);
typedef void (CCObject::*SEL_DragPanelEdgeEvent)(CCObject*);
// The C-style cast is needed to turn a derived class's member pointer into one of CCObject. It
// also silences a mismatch in the signature, so the handler must take exactly (CCObject*,
// DragPanelEventType).
#define dragpaneleventselector(_SELECTOR) (SEL_DragPanelEvent)(&_SELECTOR)

class UIDragPanel : public Layout, public UIScrollInterface {
public:
    UIDragPanel();
    ~UIDragPanel() override;
    static UIDragPanel* create();

    // Hands out the member pointer without a retain; a caller that keeps it beyond the panel's
    // life needs its own.
    Layout* getInnerContainer() { return m_pInnerContainer; }
    // The result is a reference, so take a copy to compare sizes before and after a change.
    const CCSize& getInnerContainerSize();
    void setInnerContainerSize(const CCSize& size);
    const CCPoint& getInnerContainerPosition();
    // A point or offset with a NaN is refused with a line.
    void setInnerContainerPosition(const CCPoint& point, bool animated);
    void setInnerContainerOffset(const CCPoint& offset, bool animated);
    // A duration without end (NaN, infinite) and a rate that is NaN or below 0
    // are refused with a line: the glide would never end, or end nowhere.
    void setAutoMoveDuration(float duration);
    void setAutoMoveEaseRate(float rate);
    // The spring-back always runs with its fixed duration and rate.
    void setBounceDuratoin(float duration) { (void)duration; }
    void setBounceEaseRate(float rate) { (void)rate; }
    // Stores the flag and does nothing else: a movement already running is not stopped or started
    // here.
    void setBounceEnabled(bool bounce) { m_bBounceEnable = bounce; }
    bool isBounceEnabled() const { return m_bBounceEnable; }
    // Derived from the direction, so there is no second flag to keep in step with it.
    bool isBerth() const { return m_eBerthDirection != DRAGPANEL_BERTH_DIR_NONE; }
    // The int holds a DRAGPANEL_MOVE_TYPE value.
    int getMoveType() const { return m_eMoveType; }
    // Reads the action flag alone; whether a finger is down (m_bTouchPressed) plays no part in the
    // answer.
    bool isMoving() const { return m_bRunningAction; }

    // One target and one selector are all the panel has fields for, so it serves one listener at a
    // time.
    void addEventListener(CCObject* target, SEL_DragPanelEvent selector);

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
    // Second name for the same switch; it forwards, so behaviour belongs in setClippingEnabled
    // alone.
    void setClippingEnable(bool able) override { setClippingEnabled(able); }
    void setLayoutType(int type) override;
    int getLayoutType() const override;
    void doLayout() override;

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

    // Only answers yes or no for a step; calculateToBoundaryDeltaPosition takes the same kind of
    // step and returns one.
    bool checkToBoundaryWithDeltaPosition(const CCPoint& delta);
    CCPoint calculateToBoundaryDeltaPosition(const CCPoint& delta);
    bool checkBerth();
    void berthEvent();
    void moveWithDelta(const CCPoint& delta);
    void startAutoMove();
    void autoMoveOver();
    bool isOutOfBounds();
    void startBounce();
    void bounceOver();
    void raise(int code, const char* name);
    void actionStartWithWidget(float duration, const CCPoint& delta);
    void actionStep(float dt);

    Layout* m_pInnerContainer;
    bool m_bTouchPressed;
    bool m_bBounceStartedInDrag;
    CCPoint m_touchLastLocation;
    CCPoint m_touchStartWorldLocation;
    CCPoint m_touchEndWorldLocation;
    float m_fSlidTime;
    int m_eMoveType;
    float m_fAutoMoveDuration;
    float m_fAutoMoveEaseRate;
    // Has to go back to DRAGPANEL_BERTH_DIR_NONE once the container leaves an edge, or isBerth()
    // goes on answering true.
    int m_eBerthDirection;
    bool m_bBounceEnable;
    int m_eBounceDirection;
    // This and the rate below are not reachable through the public setters, which drop their
    // argument.
    float m_fBounceDuration;
    float m_fBounceEaseRate;
    // The selector is only meaningful on this object, so the two fields must change together.
    CCObject* m_pEventListener;
    SEL_DragPanelEvent m_pfnEventSelector;
    bool m_bRunningAction;
    float m_fDuration;
    float m_elapsed;
    bool m_bFirstTick;
    CCPoint m_positionDelta;
    CCPoint m_startPosition;
    CCPoint m_previousPosition;
};

#endif  // EXTENSIONS_GUI_UIDRAGPANEL_H
