// ScrollContainersTest.cpp: the scroll view, list view and drag panel, and what
// every scroll container does alike (the page view too), driven by injected
// touches over simulated frames, checked by positions and by the sequence of
// script events.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "ScrollContainersTest.h"
#include "StagedWidgetTest.h"
#include "base/CCArray.h"
#include "base/CCPointExtension.h"
#include "gui/Layout.h"
#include "gui/UIDragPanel.h"
#include "gui/UILayer.h"
#include "gui/UIInputManager.h"
#include "gui/UIListView.h"
#include "gui/UIPageView.h"
#include "gui/UIScrollView.h"
#include "input/CCTouch.h"
#include "layers_scenes/CCScene.h"
#include "support/CapturedLog.h"

using gui_test::EventLog;
using gui_test::RecordingEngine;

TEST_F(ScrollContainersTest, ScrollViewInnerContainerIsAtLeastTheViewAndTopAligned) {
    UIScrollView* view = shownScrollView(CCSize(200, 1000));
    EXPECT_EQ(view->getInnerContainerSize().width, 400);
    EXPECT_EQ(view->getInnerContainerSize().height, 1000);
    EXPECT_EQ(view->getInnerContainer()->getPosition().y, -700);
    EXPECT_EQ(view->getChildren(), view->getInnerContainer()->getChildren());
    EXPECT_STREQ(view->getDescription(), "ScrollView");
}

// The content is at least the view's size: a side given as no number (a
// script's 0/0) takes the view's, as a smaller one does, in both containers
// that have an inner size; the scroll view kept the NaN, and its content
// went to a NaN place and never showed. An infinite side (1/0) put the
// content at minus infinity in both, and a drag made it NaN: it takes the
// view's too.
TEST_F(ScrollContainersTest, AnInnerSideThatIsNoNumberTakesTheViewsSide) {
    const float nan = std::nanf("");
    const float inf = HUGE_VALF;
    struct Case {
        CCSize given;
        CCSize inner;
    };
    const Case cases[] = {
        {CCSize(nan, 1000), CCSize(400, 1000)},
        {CCSize(500, nan), CCSize(500, 300)},
        {CCSize(nan, nan), CCSize(400, 300)},
        {CCSize(500, inf), CCSize(500, 300)},
        {CCSize(inf, 1000), CCSize(400, 1000)},
        {CCSize(-inf, inf), CCSize(400, 300)},
    };
    UIScrollView* scroll = shown(UIScrollView::create());
    UIDragPanel* drag = shown(UIDragPanel::create());
    for (Layout* view : {static_cast<Layout*>(scroll), static_cast<Layout*>(drag)}) {
        view->setSize(CCSize(400, 300));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(view->getDescription()) + " given " + std::to_string(c.given.width) + " x " +
                         std::to_string(c.given.height));
            Layout* innerContainer = nullptr;
            CapturedLog said;
            if (view == scroll) {
                scroll->setInnerContainerSize(c.given);
                innerContainer = scroll->getInnerContainer();
            } else {
                drag->setInnerContainerSize(c.given);
                innerContainer = drag->getInnerContainer();
            }
            EXPECT_EQ(innerContainer->getSize().width, c.inner.width);
            EXPECT_EQ(innerContainer->getSize().height, c.inner.height);
            EXPECT_EQ(innerContainer->getPosition().y, 300 - c.inner.height);
            EXPECT_TRUE(said.has(std::string(view == scroll ? "UIScrollView" : "UIDragPanel") +
                                ":setInnerContainerSize: a side of "))
                << said;
        }
    }
}

TEST_F(ScrollContainersTest, ScrollViewMeetsTheTopOnEveryStepOfADragAgainstIt) {
    UIScrollView* view = shownScrollView(CCSize(10, 10));  // takes the view's size
    Layout* inner = view->getInnerContainer();
    ASSERT_EQ(inner->getPosition().y, 0);
    view->onTouchBegan(ccp(50, 150));
    view->onTouchMoved(ccp(50, 142));
    view->onTouchMoved(ccp(50, 134));
    EXPECT_FLOAT_EQ(inner->getPosition().y, -4) << "a quarter of each step";
    EXPECT_EQ(count("1:scrollToTop"), 2);
    view->onTouchEnded(ccp(50, 134));
    // A release in the press frame: no auto scroll, the recording stays on.
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_TRUE(view->isRecordingSlide());
    EXPECT_TRUE(std::isfinite(inner->getPosition().y));
}

TEST_F(ScrollContainersTest, ScrollViewFlickDeceleratesToAStop) {
    UIScrollView* view = shownScrollView(CCSize(400, 3000));
    Layout* inner = view->getInnerContainer();
    view->onTouchBegan(ccp(10, 20));
    frame(0.05f);
    view->onTouchMoved(ccp(10, 170));
    frame(0.05f);
    view->onTouchMoved(ccp(10, 320));
    view->onTouchEnded(ccp(10, 320));
    EXPECT_FLOAT_EQ(inner->getPosition().y, -2400);
    ASSERT_TRUE(view->isAutoScrolling());
    EXPECT_FLOAT_EQ(view->getAutoScrollSpeed(), 2000) << "3000 capped";
    frames(9, 0.1f);
    EXPECT_TRUE(view->isAutoScrolling());
    frame(0.1f);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_NEAR(inner->getPosition().y, -1500, 0.05);
    EXPECT_EQ(count("1:scrollToBottom"), 0);
}

TEST_F(ScrollContainersTest, ScrollViewBouncesBackAfterAnOverScrolledDrag) {
    UIScrollView* view = shownScrollView(CCSize(400, 600));
    Layout* inner = view->getInnerContainer();
    view->onTouchBegan(ccp(10, 10));
    frame(0.05f);
    view->onTouchMoved(ccp(10, 290));  // bottom -300 -> -20
    frame(0.05f);
    view->onTouchMoved(ccp(10, 390));  // meets the end: a quarter of 100
    EXPECT_FLOAT_EQ(inner->getBottomInParent(), 5);
    view->onTouchEnded(ccp(10, 390));
    ASSERT_TRUE(view->isAutoScrolling());
    frame(0.05f);  // the first step meets the end: the bounce starts
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_FALSE(view->isBounceReady());
    float lowest = inner->getBottomInParent();
    for (int i = 0; i < 24; ++i) {
        frame(0.02f);
        lowest = std::min(lowest, inner->getBottomInParent());
    }
    EXPECT_NEAR(lowest, -20, 1.0) << "overshoots by 20";
    EXPECT_NEAR(inner->getBottomInParent(), 0, 1e-3);
    EXPECT_TRUE(view->isBounceReady());
}

// A bounce cut short (the view taken off its panel and put back, or a script
// stopping the actions of its content) never reports its end: the view must not
// wait for it, and a later flick glides and bounces as before.
TEST_F(ScrollContainersTest, ScrollViewWhoseBounceWasCutShortGlidesAgain) {
    for (bool removed : {true, false}) {
        SCOPED_TRACE(removed ? "taken off and put back" : "its content's actions stopped");
        UIScrollView* view = shownScrollView(CCSize(400, 600));
        Layout* inner = view->getInnerContainer();
        view->onTouchBegan(ccp(10, 10));
        frame(0.05f);
        view->onTouchMoved(ccp(10, 290));
        frame(0.05f);
        view->onTouchMoved(ccp(10, 390));
        view->onTouchEnded(ccp(10, 390));
        frame(0.05f);
        ASSERT_FALSE(view->isBounceReady()) << "the bounce runs";
        frame(0.05f);
        if (removed) {
            view->retain();
            layer->removeWidget(view);
            layer->addWidget(view);
            view->release();
        } else {
            inner->stopAllActions();
        }
        frames(20, 0.05f);

        inner->setPosition(ccp(0, -200));
        view->onTouchBegan(ccp(10, 20));
        frame(0.05f);
        view->onTouchMoved(ccp(10, 70));
        view->onTouchEnded(ccp(10, 70));
        EXPECT_TRUE(view->isAutoScrolling()) << "the flick glides";
        layer->removeWidget(view);
    }
}

TEST_F(ScrollContainersTest, ScrollViewTakesAChildTouchBeyondFivePoints) {
    struct Case {
        float move;
        bool focused;
        float innerY;
    };
    for (const Case& c : {Case{5, true, -700}, Case{6, false, -694}}) {
        UIScrollView* view = shownScrollView(CCSize(400, 1000));
        UIWidget* child = plain(100, 800, 50, 50);
        view->addChild(child);
        child->onTouchBegan(ccp(100, 100));
        child->onTouchMoved(ccp(100, 100 + c.move));
        EXPECT_EQ(child->isFocused(), c.focused) << c.move;
        EXPECT_FLOAT_EQ(view->getInnerContainer()->getPosition().y, c.innerY) << c.move;
        child->onTouchEnded(ccp(100, 100 + c.move));
        layer->removeWidget(view);
    }
}

// A container moved to another panel (taken off one and added to another, by
// itself or inside a panel of its own, as a script moving a list between tabs
// does) goes on with what it does frame by frame: the pages turn to the page
// asked for, and a flick glides on after the release.
TEST_F(ScrollContainersTest, AContainerMovedToAnotherPanelGoesOnUpdating) {
    for (bool wrapped : {false, true}) {
        SCOPED_TRACE(wrapped ? "inside a panel of its own" : "by itself");
        Layout* from = shown(Layout::create());
        Layout* to = shown(Layout::create());
        Layout* holder = Layout::create();
        UIPageView* pages = UIPageView::create();
        pages->setSize(CCSize(320, 100));
        for (int i = 0; i < 3; ++i) pages->addPage(Layout::create());
        UIScrollView* view = UIScrollView::create();
        view->setSize(CCSize(400, 300));
        view->setInnerContainerSize(CCSize(400, 3000));
        UIWidget* moved[] = {pages, view};
        for (UIWidget* w : moved) (wrapped ? holder : from)->addChild(w);
        if (wrapped) from->addChild(holder);
        for (UIWidget* w : moved) w->retain();
        holder->retain();
        if (wrapped) {
            from->removeChild(holder);
            to->addChild(holder);
        } else {
            for (UIWidget* w : moved) {
                from->removeChild(w);
                to->addChild(w);
            }
        }
        for (UIWidget* w : moved) EXPECT_TRUE(w->isUpdateEnabled());

        log.entries.clear();
        pages->registerEventScript(1);
        pages->scrollToPage(2);
        frames(6, 0.05f);
        EXPECT_NEAR(static_cast<UIWidget*>(pages->getPages()->objectAtIndex(2))->getPosition().x, 0, 1e-3);
        EXPECT_EQ(count("1:initChild"), 1);

        view->onTouchBegan(ccp(10, 20));
        frame(0.05f);
        view->onTouchMoved(ccp(10, 170));
        view->onTouchEnded(ccp(10, 170));
        const float released = view->getInnerContainer()->getPosition().y;
        frames(3, 0.1f);
        EXPECT_GT(view->getInnerContainer()->getPosition().y, released + 100) << "the flick glides on";

        for (UIWidget* w : moved) w->release();
        holder->release();
        layer->removeWidget(from);
        layer->removeWidget(to);
    }
}

// The wheel over a GUI scroll view moves its inner container 40 points a notch, no
// further than its ends; a horizontal one also takes the wheel's turns (down goes
// right); the wheel off the views, or over a hidden one, moves nothing.
TEST_F(ScrollContainersTest, TheWheelScrollsTheViewUnderThePointerToItsEndsOnly) {
    UIScrollView* tall = shownScrollView(CCSize(400, 1000));  // its top in view: y -700
    UIWidget* content = plain(200, 500, 400, 1000);
    tall->addChild(content);
    ASSERT_TRUE(content->hitTest(ccp(50, 150))) << "the pointer is over the content: it scrolls its view";
    UIScrollView* wide = shown(UIScrollView::create());
    wide->setDirection(SCROLLVIEW_DIR_HORIZONTAL);
    wide->setPosition(ccp(0, 400));
    wide->setSize(CCSize(300, 100));
    wide->setInnerContainerSize(CCSize(1000, 100));  // its left in view: x 0
    CCMouseDispatcher* mouse = director->getMouseDispatcher();
    struct Turn {
        float dx, dy;
        CCPoint at;
        float tallY, wideX;  // afterwards
    };
    const Turn turns[] = {
        {0, -1, ccp(50, 150), -660, 0},   {0, -100, ccp(50, 150), 0, 0}, {0, 1, ccp(50, 150), -40, 0},
        {0, 100, ccp(50, 150), -700, 0},  {0, -1, ccp(450, 150), -700, 0}, {0, -1, ccp(50, 450), -700, -40},
        {-1, 0, ccp(50, 450), -700, 0},   {-1, 0, ccp(50, 450), -700, 0}, {30, 0, ccp(50, 450), -700, -700},
    };
    for (const Turn& t : turns) {
        SCOPED_TRACE(testing::Message() << t.dx << "," << t.dy << " at " << t.at.x << "," << t.at.y);
        mouse->dispatchWheel(t.dx, t.dy, t.at);
        EXPECT_FLOAT_EQ(tall->getInnerContainer()->getPosition().y, t.tallY);
        EXPECT_FLOAT_EQ(wide->getInnerContainer()->getPosition().x, t.wideX);
    }
    tall->setVisible(false);
    mouse->dispatchWheel(0, -1, ccp(50, 150));
    EXPECT_FLOAT_EQ(tall->getInnerContainer()->getPosition().y, -700);
}

namespace {

// Serves a list view: accepts every refill inside the data, records the indices.
class ListServer : public CCObject {
public:
    explicit ListServer(int length) : m_length(length) {}
    void onEvent(CCObject* sender, ListViewEventType type) {
        UIListView* list = static_cast<UIListView*>(sender);
        const int index = list->getUpdateDataIndex();
        (type == LISTVIEW_EVENT_INIT_CHILD ? inits : updates).push_back(index);
        if (type == LISTVIEW_EVENT_INIT_CHILD) {
            if (restartOnInit) {
                restartOnInit = false;
                list->initChildWithDataLength(m_length);
            }
            if (clearOnInit) {
                clearOnInit = false;
                list->removeAllChildren();
            }
            if (index == removeAtInit) list->removeChild(list->getUpdateChild());
        }
        if (type == LISTVIEW_EVENT_UPDATE_CHILD) {
            list->setUpdateSuccess(accept && index >= 0 && index < m_length);
            if (restartOnUpdate) {
                restartOnUpdate = false;
                list->initChildWithDataLength(m_length);
            }
            if (clearOnUpdate) list->removeAllChildren();
            if (removeOnUpdate && list->getChildren()->count() > 0) {
                list->removeChild(static_cast<UIWidget*>(list->getChildren()->lastObject()));
            }
        }
    }
    std::vector<int> inits;
    std::vector<int> updates;
    bool accept = true;
    bool removeOnUpdate = false;
    bool restartOnUpdate = false;
    bool clearOnUpdate = false;
    bool restartOnInit = false;
    bool clearOnInit = false;
    int removeAtInit = -1;  // the index whose item the init handler takes off the list

private:
    int m_length;
};

}  // namespace

class ListViewTest : public ScrollContainersTest {
protected:
    // Ten container items of 100 x 50 at y = 250, 200, ..., -200 in a 100 x 300 list.
    UIListView* makeList(int length) {
        UIListView* list = shown(UIListView::create());
        list->setSize(CCSize(100, 300));
        for (int i = 0; i < 10; ++i) {
            Layout* item = Layout::create();
            item->setSize(CCSize(100, 50));
            item->setPosition(ccp(0, 250 - 50 * i));
            list->addChild(item);
        }
        server = new ListServer(length);
        server->autorelease();
        list->addEventListener(server, listvieweventselector(ListServer::onEvent));
        list->initChildWithDataLength(length);
        return list;
    }

    // Drags the list up by `total` points in steps of `step`.
    void dragUp(UIListView* list, float total, float step) {
        float y = 10;
        list->onTouchBegan(ccp(50, y));
        for (float moved = 0; moved < total; moved += step) {
            y += step;
            list->onTouchMoved(ccp(50, y));
        }
        list->onTouchEnded(ccp(50, y));
    }

    ListServer* server = nullptr;
};

TEST_F(ListViewTest, InitialisesEveryChildAndMeasuresTheSpacing) {
    UIListView* list = makeList(100);
    EXPECT_EQ(server->inits, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(count("1:initChild"), 10);
    EXPECT_EQ(list->getBegin(), 0);
    EXPECT_EQ(list->getEnd(), 9);
    EXPECT_EQ(list->getItemMargin(), 0);
    EXPECT_EQ(list->getItemSpacing(), 50);
    // A second call starts from empty pools.
    list->initChildWithDataLength(100);
    EXPECT_EQ(list->getItemPool()->count(), 10u);
}

TEST_F(ListViewTest, RecyclesOneItemPerSpacingAndRefusalsKeepTheItem) {
    UIListView* list = makeList(100);
    UIWidget* top = static_cast<UIWidget*>(list->getChildren()->objectAtIndex(0));
    list->onTouchBegan(ccp(50, 10));
    list->onTouchMoved(ccp(50, 90));  // 80 is cut to one spacing
    EXPECT_EQ(top->getPosition().y, -200) << "relinked one spacing below the lowest";
    EXPECT_EQ(server->updates, std::vector<int>{10});
    EXPECT_EQ(count("1:updateChild"), 1);
    EXPECT_EQ(list->getBegin(), 1);
    EXPECT_EQ(list->getEnd(), 10);
    // A jump of more than 100 points is ignored and keeps the last location.
    list->onTouchMoved(ccp(50, 210));
    EXPECT_EQ(top->getPosition().y, -200);
    list->onTouchEnded(ccp(50, 90));

    UIListView* refused = makeList(100);
    server->accept = false;
    UIWidget* first = static_cast<UIWidget*>(refused->getChildren()->objectAtIndex(0));
    refused->onTouchBegan(ccp(50, 10));
    refused->onTouchMoved(ccp(50, 60));
    EXPECT_EQ(server->updates, std::vector<int>{10});
    EXPECT_EQ(refused->getBegin(), 0);
    EXPECT_EQ(refused->getEnd(), 9);
    EXPECT_EQ(first->getPosition().y, 300) << "a refused item stays where it was";
    refused->onTouchEnded(ccp(50, 60));
}

TEST_F(ListViewTest, AThousandItemsScrollWithTenLiveItems) {
    UIListView* list = makeList(1000);
    dragUp(list, 60000, 40);
    EXPECT_EQ(list->getChildren()->count(), 10u);
    EXPECT_EQ(list->getEnd(), 999);
    EXPECT_EQ(list->getBegin(), 990);
    ASSERT_EQ(server->updates.size(), 990u);
    for (size_t i = 0; i < server->updates.size(); ++i) ASSERT_EQ(server->updates[i], static_cast<int>(i) + 10);
    // The pool keeps data order: its last item is the lowest child; past the end
    // of the data the drag only moves a quarter of each step.
    UIWidget* last = static_cast<UIWidget*>(list->getItemPool()->lastObject());
    CCObject* object = nullptr;
    CCARRAY_FOREACH(list->getChildren(), object) {
        EXPECT_GE(static_cast<UIWidget*>(object)->getPosition().y, last->getPosition().y);
    }
    EXPECT_TRUE(list->isOverscrolledWhileDragging());
}

// The wheel moves the items 40 points a notch, loading those that come into view,
// and stops with the last item at the bottom (or the first at the top) instead of
// pulling past it.
TEST_F(ListViewTest, TheWheelScrollsTheListToItsEndsOnly) {
    UIListView* list = makeList(14);
    UIWidget* top = static_cast<UIWidget*>(list->getChildren()->objectAtIndex(0));
    CCMouseDispatcher* mouse = director->getMouseDispatcher();
    mouse->dispatchWheel(0, -1, ccp(50, 150));
    EXPECT_FLOAT_EQ(top->getPosition().y, 290);
    mouse->dispatchWheel(0, -100, ccp(50, 150));
    EXPECT_EQ(list->getEnd(), 13);
    UIWidget* last = static_cast<UIWidget*>(list->getItemPool()->lastObject());
    EXPECT_FLOAT_EQ(last->getBottomInParent(), 0);
    mouse->dispatchWheel(0, -1, ccp(50, 150));
    EXPECT_FLOAT_EQ(last->getBottomInParent(), 0);
    EXPECT_FALSE(list->isOverscrolledWhileDragging());
    mouse->dispatchWheel(0, 100, ccp(50, 150));
    EXPECT_EQ(list->getBegin(), 0);
    UIWidget* first = static_cast<UIWidget*>(list->getItemPool()->objectAtIndex(0));
    EXPECT_FLOAT_EQ(first->getTopInParent(), 300);
}

TEST_F(ListViewTest, PullingTheFirstItemDownBouncesBack) {
    UIListView* list = makeList(100);
    UIWidget* first = static_cast<UIWidget*>(list->getChildren()->objectAtIndex(0));
    list->onTouchBegan(ccp(50, 200));
    frame(0.05f);
    for (int i = 1; i <= 4; ++i) list->onTouchMoved(ccp(50, 200 - 40 * i));
    EXPECT_FLOAT_EQ(first->getPosition().y, 210) << "a quarter of each step";
    EXPECT_TRUE(list->isOverscrolledWhileDragging());
    frame(0.05f);
    list->onTouchEnded(ccp(50, 40));
    ASSERT_TRUE(list->isAutoScrolling());
    frames(12, 0.04f);
    EXPECT_NEAR(first->getPosition().y, 250, 1e-3);
    EXPECT_TRUE(list->isBounceReady());
}

// A bounce cut short (the list taken off its panel and put back, or its
// actions stopped by a script) never reports its end: the list must not wait
// for it, and a later flick glides as before.
TEST_F(ListViewTest, ABounceCutShortLeavesTheListGliding) {
    for (bool removed : {true, false}) {
        SCOPED_TRACE(removed ? "taken off and put back" : "its actions stopped");
        UIListView* list = makeList(100);
        list->onTouchBegan(ccp(50, 200));
        frame(0.05f);
        for (int i = 1; i <= 4; ++i) list->onTouchMoved(ccp(50, 200 - 40 * i));
        frame(0.05f);
        list->onTouchEnded(ccp(50, 40));
        frames(2, 0.04f);
        ASSERT_FALSE(list->isBounceReady()) << "the bounce runs";
        if (removed) {
            list->retain();
            layer->removeWidget(list);
            layer->addWidget(list);
            list->release();
        } else {
            list->stopAllActions();
        }
        frames(20, 0.05f);

        list->onTouchBegan(ccp(50, 20));
        frame(0.05f);
        list->onTouchMoved(ccp(50, 40));
        list->onTouchEnded(ccp(50, 40));
        EXPECT_TRUE(list->isAutoScrolling()) << "the flick glides";
        layer->removeWidget(list);
    }
}

// The same pull, its touch cancelled (the list's own, or an item's it took
// over): it ends as a release there, and the first item springs back.
TEST_F(ListViewTest, APullCancelledMidwayBouncesBack) {
    for (bool byItem : {false, true}) {
        SCOPED_TRACE(byItem ? "an item's touch" : "the list's own touch");
        UIListView* list = makeList(100);
        UIWidget* first = static_cast<UIWidget*>(list->getChildren()->objectAtIndex(0));
        first->setTouchEnabled(true);
        UIWidget* owner = byItem ? first : list;
        owner->onTouchBegan(ccp(50, 200));
        frame(0.05f);
        for (int i = 1; i <= 4; ++i) owner->onTouchMoved(ccp(50, 200 - 40 * i));
        EXPECT_FLOAT_EQ(first->getPosition().y, 210);
        frame(0.05f);
        // As the input manager cancels a touch: the widget, then what holds it.
        owner->onTouchCancelled(ccp(50, 40));
        if (byItem) owner->getParent()->checkChildInfo(3, owner, ccp(50, 40));
        frames(12, 0.04f);
        EXPECT_NEAR(first->getPosition().y, 250, 1e-3);
        layer->removeWidget(list);
    }
}

TEST_F(ListViewTest, HandlersMayRemoveItemsDuringRecycling) {
    UIListView* list = makeList(100);
    server->removeOnUpdate = true;
    dragUp(list, 400, 40);
    EXPECT_LT(list->getChildren()->count(), 10u);
    list->removeAllChildren();
    EXPECT_EQ(list->getUpdateChild(), nullptr);
    EXPECT_EQ(list->getItemPool()->count(), 0u);
}

// A refill handler that starts the list afresh (a new data set arrived) or empties
// it, under a drag or the wheel: the list goes on from what the handler left, every
// item pooled once, under one index each, and no item that has left the list.
TEST_F(ListViewTest, AHandlerThatStartsTheListAfreshOrEmptiesItLeavesEachItemOnce) {
    struct Case {
        const char* what;
        bool restart;
        float wheel;  // notches down first, then as many back up; 0 drags
    };
    for (const Case& c : {Case{"started afresh during a drag", true, 0}, Case{"started afresh under the wheel", true, 20},
                          Case{"emptied during a drag", false, 0}, Case{"emptied under the wheel", false, 20},
                          Case{"emptied under the wheel going back", false, -20},
                          Case{"emptied under the wheel going back to the start", false, -2}}) {
        UIListView* list = makeList(100);
        CCMouseDispatcher* mouse = director->getMouseDispatcher();
        if (c.wheel < 0) mouse->dispatchWheel(0, c.wheel, ccp(50, 150));
        (c.restart ? server->restartOnUpdate : server->clearOnUpdate) = true;
        if (c.wheel != 0) {
            mouse->dispatchWheel(0, -c.wheel, ccp(50, 150));
        } else {
            dragUp(list, 400, 40);
        }
        CCArray* pool = list->getItemPool();
        EXPECT_EQ(pool->count(), list->getChildren()->count()) << c.what;
        for (unsigned i = 0; i < pool->count(); ++i) {
            EXPECT_EQ(static_cast<UIWidget*>(pool->objectAtIndex(i))->getParent(), list) << c.what;
            for (unsigned j = i + 1; j < pool->count(); ++j) {
                EXPECT_NE(pool->objectAtIndex(i), pool->objectAtIndex(j)) << c.what << ": " << i << " and " << j;
            }
        }
        if (c.restart) {
            EXPECT_EQ(list->getEnd() - list->getBegin() + 1, static_cast<int>(pool->count())) << c.what;
        }
        layer->removeWidget(list);
    }
}

// The same in the init handlers of initChildWithDataLength: a handler that
// starts the list afresh or empties it, or takes the item it fills off the list.
// Every item of the list is pooled once under its own index, none that has left
// it, and the indices of the items run from the first to the last without a gap.
TEST_F(ListViewTest, AnInitHandlerThatStartsTheListAfreshOrTakesItemsOffLeavesEachItemOnce) {
    struct Case {
        const char* what;
        bool restart;
        bool clear;
        int remove;
    };
    for (const Case& c : {Case{"started afresh", true, false, -1}, Case{"emptied", false, true, -1},
                          Case{"the first item taken off", false, false, 0},
                          Case{"the fourth item taken off", false, false, 3}}) {
        SCOPED_TRACE(c.what);
        UIListView* list = makeList(100);
        server->restartOnInit = c.restart;
        server->clearOnInit = c.clear;
        server->removeAtInit = c.remove;
        server->inits.clear();
        list->initChildWithDataLength(100);
        CCArray* pool = list->getItemPool();
        const unsigned count = list->getChildren()->count();
        EXPECT_EQ(pool->count(), count);
        for (unsigned i = 0; i < pool->count(); ++i) {
            EXPECT_EQ(static_cast<UIWidget*>(pool->objectAtIndex(i))->getParent(), list) << i;
            for (unsigned j = i + 1; j < pool->count(); ++j) EXPECT_NE(pool->objectAtIndex(i), pool->objectAtIndex(j));
        }
        EXPECT_EQ(list->getBegin(), 0);
        if (count > 0) {
            EXPECT_EQ(list->getEnd(), static_cast<int>(count) - 1);
        }
        // Dragged, the list fills the items that come round with the data after them.
        server->updates.clear();
        dragUp(list, 100, 25);
        if (count > 0) {
            ASSERT_FALSE(server->updates.empty());
            EXPECT_EQ(server->updates.front(), static_cast<int>(count));
        }
        layer->removeWidget(list);
    }
}

class DragPanelTest : public ScrollContainersTest {
protected:
    UIDragPanel* makePanel(float inner) {
        UIDragPanel* panel = shown(UIDragPanel::create());
        panel->setSize(CCSize(200, 200));
        panel->setInnerContainerSize(CCSize(inner, inner));
        return panel;
    }
};

TEST_F(DragPanelTest, AContainerThatFitsCannotBeDragged) {
    UIDragPanel* panel = makePanel(200);
    panel->onTouchBegan(ccp(100, 100));
    panel->onTouchMoved(ccp(150, 150));
    panel->onTouchEnded(ccp(150, 150));
    EXPECT_EQ(panel->getInnerContainerPosition().x, 0);
    EXPECT_EQ(panel->getInnerContainerPosition().y, 0);
    EXPECT_EQ(log.joined(), "1:pushDown 1:move 1:releaseUp");
    EXPECT_TRUE(panel->addChild(plain(0, 0, 1, 1)));
}

TEST_F(DragPanelTest, WithoutBounceADragStopsAtTheEdgeAndBerths) {
    UIDragPanel* panel = makePanel(400);
    panel->setInnerContainerPosition(ccp(-100, -100), false);
    log.entries.clear();
    panel->onTouchBegan(ccp(50, 100));
    panel->onTouchMoved(ccp(180, 100));
    EXPECT_EQ(panel->getInnerContainerPosition().x, 0);
    EXPECT_EQ(panel->getInnerContainerPosition().y, -100);
    EXPECT_EQ(log.joined(), "1:pushDown 1:move 1:berthToLeft");
    EXPECT_TRUE(panel->isBerth());
    panel->onTouchEnded(ccp(180, 100));
    // An offset into the edge is clamped to nothing and berths again.
    log.entries.clear();
    panel->setInnerContainerOffset(ccp(10, 0), false);
    EXPECT_EQ(panel->getInnerContainerPosition().x, 0);
    EXPECT_EQ(log.joined(), "1:berthToLeft");
}

TEST_F(DragPanelTest, AReleaseGlidesByTheMeanSpeedPerFrame) {
    UIDragPanel* panel = makePanel(600);
    panel->setInnerContainerPosition(ccp(-200, -200), false);
    panel->onTouchBegan(ccp(150, 100));
    frames(5, 0.1f);
    panel->onTouchMoved(ccp(30, 100));
    panel->onTouchEnded(ccp(30, 100));
    EXPECT_EQ(panel->getInnerContainerPosition().x, -320);
    ASSERT_TRUE(panel->isMoving());
    frames(8, 0.1f);
    EXPECT_FALSE(panel->isMoving());
    EXPECT_NEAR(panel->getInnerContainerPosition().x, -324, 1e-3) << "120 / (0.5 x 60)";
    // A release in the press frame starts no glide and moves nothing to NaN.
    panel->onTouchBegan(ccp(150, 100));
    panel->onTouchMoved(ccp(140, 100));
    panel->onTouchEnded(ccp(140, 100));
    frames(3, 0.1f);
    EXPECT_NEAR(panel->getInnerContainerPosition().x, -334, 1e-3);
}

TEST_F(DragPanelTest, WithBounceTheContentSpringsBackOnceTheFingerLeaves) {
    UIDragPanel* panel = makePanel(600);
    panel->setBounceEnabled(true);
    panel->setInnerContainerPosition(ccp(-50, -200), false);
    log.entries.clear();
    panel->onTouchBegan(ccp(150, 100));
    panel->onTouchMoved(ccp(190, 100));
    panel->onTouchMoved(ccp(230, 100));  // left edge at 30, finger outside
    EXPECT_EQ(panel->getInnerContainerPosition().x, 30);
    panel->onTouchMoved(ccp(260, 100));  // ignored
    EXPECT_EQ(panel->getInnerContainerPosition().x, 30);
    frames(8, 0.1f);
    EXPECT_NEAR(panel->getInnerContainerPosition().x, 0, 1e-3);
    EXPECT_EQ(count("1:bounceToLeft"), 1);
    panel->onTouchEnded(ccp(260, 100));
}

// A position, offset, glide time or ease rate that is no number (NaN; a glide
// time without end; a rate below 0 eases to infinity at the start) would put
// the content nowhere for good: every later move, even to a plain position,
// adds to where it is. Each is refused with a line; the content stays in place
// and goes on moving as before.
TEST_F(DragPanelTest, ANonNumberPositionOffsetOrGlideIsRefused) {
    const float nan = std::nanf("");
    const float inf = INFINITY;
    struct Case {
        const char* what;
        std::function<void(UIDragPanel*)> call;
    };
    const Case cases[] = {
        {"position NaN", [&](UIDragPanel* p) { p->setInnerContainerPosition(ccp(nan, -100), false); }},
        {"position NaN, animated", [&](UIDragPanel* p) { p->setInnerContainerPosition(ccp(-100, nan), true); }},
        {"offset NaN", [&](UIDragPanel* p) { p->setInnerContainerOffset(ccp(0, nan), false); }},
        {"offset NaN, animated", [&](UIDragPanel* p) { p->setInnerContainerOffset(ccp(nan, nan), true); }},
        {"glide time NaN", [&](UIDragPanel* p) { p->setAutoMoveDuration(nan); }},
        {"glide time infinite", [&](UIDragPanel* p) { p->setAutoMoveDuration(inf); }},
        {"ease rate NaN", [&](UIDragPanel* p) { p->setAutoMoveEaseRate(nan); }},
        {"ease rate below 0", [&](UIDragPanel* p) { p->setAutoMoveEaseRate(-2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UIDragPanel* panel = makePanel(600);
        panel->setInnerContainerPosition(ccp(-100, -100), false);
        c.call(panel);
        frames(10, 0.1f);
        EXPECT_EQ(panel->getInnerContainerPosition().x, -100);
        EXPECT_EQ(panel->getInnerContainerPosition().y, -100);
        EXPECT_FALSE(panel->isMoving());
        // A drag and a glide still move the content, to a place.
        panel->onTouchBegan(ccp(150, 100));
        frames(5, 0.1f);
        panel->onTouchMoved(ccp(90, 100));
        panel->onTouchEnded(ccp(90, 100));
        frames(10, 0.1f);
        EXPECT_FALSE(panel->isMoving());
        EXPECT_NEAR(panel->getInnerContainerPosition().x, -162, 1e-3) << "60 and a glide of 60 / (0.5 x 60)";
        EXPECT_EQ(panel->getInnerContainerPosition().y, -100);
        layer->removeWidget(panel);
    }
}

// A drag whose touch is cancelled (the screen covered, or its layer's touch
// turned off around an animation, while the finger drags) ends where the finger
// last was, as a release there: the pages settle on a page, and content pulled
// past an end springs back. Before, they stayed where the finger left them. The
// touch may be the container's own or that of a child it took over.
TEST_F(ScrollContainersTest, ADragCancelledMidwayEndsAsAReleaseWhereItWas) {
    enum Kind { kPages, kScroll, kPanel };
    struct Case {
        const char* what;
        Kind kind;
        bool byChild;
    };
    const Case cases[] = {
        {"page view", kPages, false},   {"page view, a child's touch", kPages, true},
        {"scroll view", kScroll, false}, {"scroll view, a child's touch", kScroll, true},
        {"drag panel", kPanel, false},  {"drag panel, a child's touch", kPanel, true},
    };
    UIInputManager* input = layer->getInputManager();
    // In design coordinates, through the layer's input manager.
    auto touch = [](float x, float y) {
        CCTouch* t = new CCTouch();
        t->autorelease();
        t->setTouchInfo(1, x, 64 - y);
        return t;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UIWidget* container = nullptr;
        UIWidget* child = nullptr;
        CCPoint from, mid, to;
        UIPageView* pages = nullptr;
        UIScrollView* view = nullptr;
        UIDragPanel* panel = nullptr;
        switch (c.kind) {
            case kPages:
                pages = shown(UIPageView::create());
                pages->setTouchEnabled(true);
                pages->setSize(CCSize(320, 100));
                for (int i = 0; i < 3; ++i) pages->addPage(Layout::create());
                child = plain(200, 50, 20, 20);
                pages->addWidgetToPage(child, 0, false);
                container = pages;
                from = ccp(200, 50);
                mid = ccp(130, 50);
                to = ccp(60, 50);  // 140 of 160: not half a page
                break;
            case kScroll:
                view = shownScrollView(CCSize(400, 600));
                child = plain(10, 310, 20, 20);
                view->addChild(child);
                container = view;
                from = ccp(10, 10);
                mid = ccp(10, 290);
                to = ccp(10, 390);  // pulls the bottom 5 past its end
                break;
            case kPanel:
                panel = shown(UIDragPanel::create());
                panel->setSize(CCSize(200, 200));
                panel->setInnerContainerSize(CCSize(600, 600));
                panel->setBounceEnabled(true);
                panel->setInnerContainerPosition(ccp(-50, -200), false);
                child = plain(60, 300, 20, 20);
                panel->addChild(child);
                container = panel;
                from = ccp(10, 100);
                mid = ccp(40, 100);
                to = ccp(70, 100);  // the left edge 10 past its end, the finger inside
                break;
        }
        child->setTouchEnabled(c.byChild);
        child->registerEventScript(2);
        ASSERT_TRUE(input->onTouchBegan(touch(from.x, from.y)));
        frame(0.05f);
        input->onTouchMoved(touch(mid.x, mid.y));
        frame(0.05f);
        input->onTouchMoved(touch(to.x, to.y));
        layer->setTouchEnabled(false);
        layer->setTouchEnabled(true);
        frames(30, 0.05f);
        switch (c.kind) {
            case kPages: {
                UIWidget* page = static_cast<UIWidget*>(pages->getPages()->objectAtIndex(0));
                EXPECT_EQ(pages->getCurPageIndex(), 0);
                EXPECT_NEAR(page->getPosition().x, 0, 1e-3);
                break;
            }
            case kScroll:
                EXPECT_NEAR(view->getInnerContainer()->getBottomInParent(), 0, 1e-3);
                break;
            case kPanel:
                EXPECT_NEAR(panel->getInnerContainer()->getLeftInParent(), 0, 1e-3);
                break;
        }
        EXPECT_EQ(count(c.byChild ? "2:cancelUp" : "1:cancelUp"), 1);
        log.entries.clear();
        layer->removeWidget(container);
    }
}
