// UIPageView.h: a horizontal pager of container pages of the view's own size;
// a release turns to the neighbour page past half a page width.
#ifndef EXTENSIONS_GUI_UIPAGEVIEW_H
#define EXTENSIONS_GUI_UIPAGEVIEW_H

#include "gui/Layout.h"
#include "gui/UIScrollInterface.h"

enum PageViewEventType {
    PAGEVIEW_EVENT_TURNING = 0,
};

enum PVTouchDir {
    PAGEVIEW_TOUCHLEFT = 0,  // the content moves left
    PAGEVIEW_TOUCHRIGHT = 1,
};

typedef void (CCObject::*SEL_PageViewEvent)(CCObject*, PageViewEventType);
typedef void (CCObject::*SEL_PageViewPageTurningEvent)(CCObject*);
#define pagevieweventselector(_SELECTOR) (SEL_PageViewEvent)(&_SELECTOR)

class UIPageView : public Layout, public UIScrollInterface {
public:
    UIPageView();
    ~UIPageView() override;
    static UIPageView* create();

    void addWidgetToPage(UIWidget* widget, int pageIdx, bool forceCreate);
    void addPage(Layout* page);
    void insertPage(Layout* page, int idx);
    void removePage(Layout* page);
    void removePage(Layout* page, bool cleanup) {
        (void)cleanup;
        removePage(page);
    }
    void removePageAtIndex(int index);
    void removePageAtIndex(int index, bool cleanup) {
        (void)cleanup;
        removePageAtIndex(index);
    }
    void scrollToPage(int idx);
    // The mouse wheel turned over the pages: a notch down or to the right turns to
    // the next page, up or to the left to the one before. A turn of several notches
    // turns one page; fractions of a notch (a fine wheel's, a touchpad's) add up, and
    // turn a page once they make a notch.
    void scrollByWheel(float dx, float dy);
    int getCurPageIndex() const { return m_nCurPageIdx; }
    int getPage() const { return m_nCurPageIdx; }
    CCArray* getPages() { return m_pages; }
    bool isAutoScrolling() const { return m_bIsAutoScrolling; }

    void addEventListener(CCObject* target, SEL_PageViewEvent selector);
    void addPageTurningEvent(CCObject* target, SEL_PageViewPageTurningEvent selector);

    void update(float dt) override;
    bool addChild(UIWidget* widget) override;
    bool removeChild(UIWidget* widget) override;
    void removeAllChildren() override;
    void checkChildInfo(int handleState, UIWidget* sender, const CCPoint& touchPoint) override;
    bool onTouchBegan(const CCPoint& touchPoint) override;
    void onTouchMoved(const CCPoint& touchPoint) override;
    void onTouchEnded(const CCPoint& touchPoint) override;
    void onTouchCancelled(const CCPoint& touchPoint) override;
    const char* getDescription() const override;
    void setClippingEnabled(bool able) override;
    void setClippingEnable(bool able) override { setClippingEnabled(able); }
    void doLayout() override;

    virtual bool scrollPages(float offset);

protected:
    // Routes the touches into the drag below.
    friend class ScrollTouches;

    bool init() override;
    void onSizeChanged() override;
    void beginDrag(const CCPoint& touchPoint) override;
    void continueDrag(const CCPoint& touchPoint) override;
    void endDrag(const CCPoint& touchPoint) override;
    // A cancelled touch ends the drag as a release where the finger last was.
    void cancelDrag();
    void interceptChildTouch(int handleState, UIWidget* sender, const CCPoint& touchPoint) override;

    void updateBoundaryPages();
    void updateChildrenPosition();
    float getPositionXByIndex(int idx) const;
    void pageTurningEvent();
    // The last step of a turn: the turning event, then the rest of the way.
    void finishTurn();

    int m_nCurPageIdx;
    CCArray* m_pages;
    int m_touchMoveDir;
    float m_fTouchStartLocation;
    UIWidget* m_pLeftChild;
    UIWidget* m_pRightChild;
    float m_fLeftBoundary;
    float m_fRightBoundary;
    bool m_bIsAutoScrolling;
    float m_fAutoScrollDistance;
    float m_fAutoScrollSpeed;
    int m_nAutoScrollDir;
    float m_fChildFocusCancelOffset;
    unsigned int m_nPlacements;  // how often every page was put in its place
    // The wheel's fractions of a notch turned since the page last turned by it, or
    // since it was last turned the other way (> 0 ahead).
    float m_fWheelNotches;
    CCObject* m_pEventListener;
    SEL_PageViewEvent m_pfnEventSelector;
    CCObject* m_pPageTurningListener;
    SEL_PageViewPageTurningEvent m_pfnPageTurningSelector;
};

#endif  // EXTENSIONS_GUI_UIPAGEVIEW_H
