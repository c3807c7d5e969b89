// ScrollConformanceTest.cpp: the answers of the scrolling containers checked
// case by case: the drag panel's clamping at each edge and corner with the berth
// it names, the scroll view's end events and their order, the page view's pages
// after removals, and the horizontal list view's recycling both ways.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "StagedWidgetTest.h"
#include "base/CCArray.h"
#include "base/CCPointExtension.h"
#include "gui/Layout.h"
#include "gui/UIDragPanel.h"
#include "gui/UILayer.h"
#include "gui/UIListView.h"
#include "gui/UIPageView.h"
#include "gui/UIScrollView.h"
#include "layers_scenes/CCScene.h"

using gui_test::EventLog;
using gui_test::RecordingEngine;

namespace {

// Writes down the native scroll-view events: "<end>" for an end listener,
// "all:<code>" for the general one.
class EdgeRecorder : public CCObject {
public:
    explicit EdgeRecorder(EventLog& log) : m_log(log) {}
    void onTop(CCObject*) { m_log.entries.push_back("top"); }
    void onBottom(CCObject*) { m_log.entries.push_back("bottom"); }
    void onLeft(CCObject*) { m_log.entries.push_back("left"); }
    void onRight(CCObject*) { m_log.entries.push_back("right"); }
    void onAny(CCObject*, ScrollviewEventType type) { m_log.entries.push_back("all:" + std::to_string(type)); }

private:
    EventLog& m_log;
};

// Accepts every refill inside the data and records the indices asked for.
class ListFiller : public CCObject {
public:
    explicit ListFiller(int length) : m_length(length) {}
    void onEvent(CCObject* sender, ListViewEventType type) {
        UIListView* list = static_cast<UIListView*>(sender);
        if (type != LISTVIEW_EVENT_UPDATE_CHILD) return;
        const int index = list->getUpdateDataIndex();
        updates.push_back(index);
        list->setUpdateSuccess(index >= 0 && index < m_length);
    }
    std::vector<int> updates;

private:
    int m_length;
};

}  // namespace

class ScrollConformanceTest : public StagedWidgetTest {
protected:
    // A 320 x 100 page view on the stage with `count` empty pages (kept in
    // *pages), turned to page `current` over `frames` frames of 0.1 s.
    UIPageView* pageViewAt(int count, int current, int frames, std::vector<Layout*>* pages) {
        UIPageView* view = shown(UIPageView::create());
        view->setSize(CCSize(320, 100));
        for (int i = 0; i < count; ++i) {
            pages->push_back(Layout::create());
            view->addPage(pages->back());
        }
        view->scrollToPage(current);
        for (int i = 0; i < frames; ++i) frame(0.1f);
        return view;
    }
};

// A 400 x 400 container at (-100, -100) in a 200 x 200 panel without bounce,
// dragged past one or two edges: it stops on them and the berth is named.
TEST_F(ScrollConformanceTest, DragPanelClampsAtEachEdgeAndCornerAndNamesTheBerth) {
    struct Case {
        CCPoint drag;
        CCPoint position;
        const char* event;
    };
    const Case cases[] = {
        {ccp(150, 150), ccp(0, 0), "1:berthToLeftBottom"},
        {ccp(150, -150), ccp(0, -200), "1:berthToLeftTop"},
        {ccp(-150, 150), ccp(-200, 0), "1:berthToRightBottom"},
        {ccp(-150, -150), ccp(-200, -200), "1:berthToRightTop"},
        {ccp(150, 30), ccp(0, -70), "1:berthToLeft"},
        {ccp(-150, 30), ccp(-200, -70), "1:berthToRight"},
        {ccp(30, -150), ccp(-70, -200), "1:berthToTop"},
        {ccp(30, 150), ccp(-70, 0), "1:berthToBottom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "drag (" << c.drag.x << ", " << c.drag.y << ")");
        UIDragPanel* panel = shown(UIDragPanel::create());
        panel->setSize(CCSize(200, 200));
        panel->setInnerContainerSize(CCSize(400, 400));
        panel->setInnerContainerPosition(ccp(-100, -100), false);
        log.entries.clear();
        panel->onTouchBegan(ccp(100, 100));
        panel->onTouchMoved(ccpAdd(ccp(100, 100), c.drag));
        EXPECT_EQ(panel->getInnerContainerPosition().x, c.position.x);
        EXPECT_EQ(panel->getInnerContainerPosition().y, c.position.y);
        EXPECT_EQ(log.entries.back(), c.event);
        panel->onTouchEnded(ccp(100, 100));
        layer->removeWidget(panel);
    }
}

// Each end event goes to that end's listener, then the general listener, then
// the script; scrollToTop and scrollToBottom only meet an end in a vertical view.
TEST_F(ScrollConformanceTest, ScrollViewEndEventsReachListenersInOrder) {
    UIScrollView* view = shown(UIScrollView::create());
    view->setSize(CCSize(100, 100));
    view->setInnerContainerSize(CCSize(100, 400));
    EdgeRecorder* recorder = new EdgeRecorder(log);
    recorder->autorelease();
    view->addScrollToTopListener(recorder, scrolltoedgeselector(EdgeRecorder::onTop));
    view->addScrollToBottomListener(recorder, scrolltoedgeselector(EdgeRecorder::onBottom));
    view->addScrollToLeftListener(recorder, scrolltoedgeselector(EdgeRecorder::onLeft));
    view->addScrollToRightListener(recorder, scrolltoedgeselector(EdgeRecorder::onRight));
    view->addEventListener(recorder, scrollvieweventselector(EdgeRecorder::onAny));

    view->scrollToBottom();
    EXPECT_EQ(view->getInnerContainer()->getPosition().y, -200) << "a quarter of the height";
    view->scrollToTop();
    EXPECT_EQ(view->getInnerContainer()->getPosition().y, -300);
    EXPECT_EQ(log.joined(), "bottom all:1 1:scrollToBottom top all:0 1:scrollToTop");

    // Horizontally the same calls meet no end and move along x by the whole height.
    log.entries.clear();
    view->setDirection(SCROLLVIEW_DIR_HORIZONTAL);
    view->setInnerContainerSize(CCSize(400, 100));
    view->scrollToTop();
    EXPECT_EQ(view->getInnerContainer()->getPosition().x, -100);
    EXPECT_EQ(log.joined(), "");
    view->onTouchBegan(ccp(50, 50));
    view->onTouchMoved(ccp(90, 50));
    EXPECT_EQ(view->getInnerContainer()->getPosition().x, -60);
    view->onTouchMoved(ccp(10, 50));
    view->onTouchMoved(ccp(-400, 50));
    EXPECT_EQ(log.joined(), "1:pushDown 1:move 1:move 1:move right all:3 1:scrollToRight");
    view->onTouchEnded(ccp(-400, 50));
}

// Removing pages keeps the current page at x = 0, or the last one when the
// current index falls past the end; the neighbours stand one width apart.
TEST_F(ScrollConformanceTest, PageViewKeepsItsPagesInPlaceAfterRemovals) {
    std::vector<Layout*> pages;
    UIPageView* view = pageViewAt(4, 3, 5, &pages);
    ASSERT_EQ(pages[3]->getPosition().x, 0);
    view->removePageAtIndex(3);
    EXPECT_EQ(view->getCurPageIndex(), 2);
    EXPECT_EQ(pages[2]->getPosition().x, 0);
    EXPECT_EQ(pages[0]->getPosition().x, -640);
    view->removePage(pages[0]);
    EXPECT_EQ(view->getCurPageIndex(), 1);
    EXPECT_EQ(pages[1]->getPosition().x, -320);
    EXPECT_EQ(pages[2]->getPosition().x, 0);
    // A drag to the left on the last page keeps it on the view's right edge.
    view->setTouchEnabled(true);
    view->onTouchBegan(ccp(200, 50));
    view->onTouchMoved(ccp(100, 50));
    EXPECT_EQ(pages[2]->getPosition().x, 0);
    view->onTouchEnded(ccp(100, 50));
    view->removePageAtIndex(5);
    view->removePageAtIndex(-1);
    EXPECT_EQ(view->getPages()->count(), 2u);
}

// A horizontal list of ten 50-wide containers in a 300-wide view: a drag of one
// spacing to the left refills the first item as data 10 behind the last; the
// drag back refills it as data 0 in front, and the spares past the right edge
// ask for data before the first, which is refused.
TEST_F(ScrollConformanceTest, HorizontalListViewRecyclesBothWays) {
    UIListView* list = shown(UIListView::create());
    list->setDirection(LISTVIEW_DIR_HORIZONTAL);
    list->setSize(CCSize(300, 100));
    std::vector<Layout*> items;
    for (int i = 0; i < 10; ++i) {
        items.push_back(Layout::create());
        items.back()->setSize(CCSize(50, 100));
        items.back()->setPosition(ccp(50 * i, 0));
        list->addChild(items.back());
    }
    ListFiller* filler = new ListFiller(100);
    filler->autorelease();
    list->addEventListener(filler, listvieweventselector(ListFiller::onEvent));
    list->initChildWithDataLength(100);
    ASSERT_EQ(list->getItemSpacing(), 50);

    list->onTouchBegan(ccp(200, 50));
    list->onTouchMoved(ccp(150, 50));
    EXPECT_EQ(items[0]->getPosition().x, 450) << "relinked one spacing right of the last";
    EXPECT_EQ(items[1]->getPosition().x, 0);
    EXPECT_EQ(list->getBegin(), 1);
    EXPECT_EQ(list->getEnd(), 10);
    EXPECT_EQ(filler->updates, std::vector<int>{10});

    list->onTouchMoved(ccp(200, 50));
    EXPECT_EQ(items[0]->getPosition().x, 0);
    for (int i = 1; i < 10; ++i) EXPECT_EQ(items[i]->getPosition().x, 50 * i) << "item " << i;
    EXPECT_EQ(list->getBegin(), 0);
    EXPECT_EQ(list->getEnd(), 9);
    EXPECT_EQ(filler->updates, (std::vector<int>{10, 0, -1, -1, -1, -1}));
    EXPECT_EQ(list->getItemPool()->objectAtIndex(0), items[0]);
    EXPECT_EQ(list->getItemPool()->lastObject(), items[9]);
    list->onTouchEnded(ccp(200, 50));
}

// A vertical list scrolled up by two spacings and pulled back by one: the two
// items refilled last come back as data 1 and 0, stacked above the view's top in
// data order, while the spares below ask for data before the first.
TEST_F(ScrollConformanceTest, VerticalListViewPulledBackRefillsTheTopInDataOrder) {
    UIListView* list = shown(UIListView::create());
    list->setSize(CCSize(100, 300));
    std::vector<Layout*> items;
    for (int i = 0; i < 10; ++i) {
        items.push_back(Layout::create());
        items.back()->setSize(CCSize(100, 50));
        items.back()->setPosition(ccp(0, 250 - 50 * i));
        list->addChild(items.back());
    }
    ListFiller* filler = new ListFiller(100);
    filler->autorelease();
    list->addEventListener(filler, listvieweventselector(ListFiller::onEvent));
    list->initChildWithDataLength(100);

    list->onTouchBegan(ccp(50, 100));
    list->onTouchMoved(ccp(50, 150));
    list->onTouchMoved(ccp(50, 200));
    EXPECT_EQ(list->getBegin(), 2);
    EXPECT_EQ(list->getEnd(), 11);
    EXPECT_EQ(items[0]->getPosition().y, -150);
    EXPECT_EQ(items[1]->getPosition().y, -200);

    list->onTouchMoved(ccp(50, 150));
    EXPECT_EQ(filler->updates, (std::vector<int>{10, 11, 1, 0, -1, -1, -1}));
    EXPECT_EQ(list->getBegin(), 0);
    EXPECT_EQ(list->getEnd(), 9);
    EXPECT_EQ(items[0]->getPosition().y, 300);
    EXPECT_EQ(items[1]->getPosition().y, 250);
    for (int i = 2; i < 10; ++i) EXPECT_EQ(items[i]->getPosition().y, 300 - 50 * i) << "item " << i;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(list->getItemPool()->objectAtIndex(i), items[i]) << "pool " << i;
    list->onTouchEnded(ccp(50, 150));
}

// After a glide has finished the panel moves with no easing: an animated offset
// keeps the container in place for the whole duration and then jumps there.
TEST_F(ScrollConformanceTest, DragPanelAnimatedOffsetAfterAGlideJumpsAtTheEnd) {
    UIDragPanel* panel = shown(UIDragPanel::create());
    panel->setSize(CCSize(200, 200));
    panel->setInnerContainerSize(CCSize(600, 600));
    panel->setInnerContainerPosition(ccp(-200, -200), false);
    panel->onTouchBegan(ccp(100, 100));
    frame(0.25f);
    panel->onTouchMoved(ccp(90, 100));
    panel->onTouchEnded(ccp(90, 100));
    for (int i = 0; i < 4; ++i) frame(0.25f);
    ASSERT_EQ(panel->getMoveType(), DRAGPANEL_MOVE_TYPE_NONE);
    const float x = panel->getInnerContainerPosition().x;

    panel->setInnerContainerOffset(ccp(-50, 0), true);
    frame(0.25f);
    frame(0.25f);
    EXPECT_EQ(panel->getInnerContainerPosition().x, x);
    frame(0.25f);
    EXPECT_EQ(panel->getInnerContainerPosition().x, x - 50);
    // Past the far edge the offset is clamped, animated or not.
    panel->setInnerContainerOffset(ccp(-1000, 0), false);
    EXPECT_EQ(panel->getInnerContainerPosition().x, -400);
}

// Pages inserted before the current one push it and those behind it right by a
// width each while the current index stays; pages made for a widget go last.
TEST_F(ScrollConformanceTest, PageViewInsertsAndCreatesPagesAroundTheCurrentOne) {
    std::vector<Layout*> pages;
    UIPageView* view = pageViewAt(3, 1, 4, &pages);
    ASSERT_EQ(pages[1]->getPosition().x, 0);

    Layout* inserted = Layout::create();
    inserted->setSize(CCSize(10, 10));
    view->insertPage(inserted, 1);
    EXPECT_EQ(view->getCurPageIndex(), 1);
    EXPECT_EQ(inserted->getPosition().x, 0);
    EXPECT_TRUE(inserted->getSize().equals(CCSize(320, 100)));
    EXPECT_EQ(pages[0]->getPosition().x, -320);
    EXPECT_EQ(pages[1]->getPosition().x, 320);
    EXPECT_EQ(pages[2]->getPosition().x, 640);

    view->insertPage(inserted, 0);
    view->insertPage(nullptr, 0);
    EXPECT_EQ(view->getPages()->count(), 4u);

    UIWidget* label = UIWidget::create();
    view->addWidgetToPage(label, 7, false);
    EXPECT_EQ(label->getParent(), nullptr);
    view->addWidgetToPage(label, 7, true);
    ASSERT_EQ(view->getPages()->count(), 5u);
    Layout* made = static_cast<Layout*>(view->getPages()->lastObject());
    EXPECT_EQ(label->getParent(), made);
    EXPECT_EQ(made->getPosition().x, 960);
    EXPECT_TRUE(made->getSize().equals(CCSize(320, 100)));
}

// A horizontal list pulled past its first item (or, at the end of its data, past
// its last) moves a quarter of each step and springs back after the release.
TEST_F(ScrollConformanceTest, HorizontalListViewBouncesBackFromEitherEnd) {
    struct Case {
        int length;
        float pull;    // each step
        int steps;
        int item;      // whose left edge is checked
        float pulled;  // where the drag leaves it
        float left;    // where it settles
    };
    const Case cases[] = {
        {100, 40, 4, 0, 40, 0},
        {10, -40, 8, 9, 220, 250},  // five steps bring the last item in, three pull past it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pull " << c.pull);
        UIListView* list = shown(UIListView::create());
        list->setDirection(LISTVIEW_DIR_HORIZONTAL);
        list->setSize(CCSize(300, 100));
        std::vector<Layout*> items;
        for (int i = 0; i < 10; ++i) {
            items.push_back(Layout::create());
            items.back()->setSize(CCSize(50, 100));
            items.back()->setPosition(ccp(50 * i, 0));
            list->addChild(items.back());
        }
        list->initChildWithDataLength(c.length);
        list->onTouchBegan(ccp(150, 50));
        frame(0.05f);
        for (int i = 1; i <= c.steps; ++i) list->onTouchMoved(ccp(150 + c.pull * i, 50));
        EXPECT_FLOAT_EQ(items[c.item]->getLeftInParent(), c.pulled) << "a quarter of each step past the end";
        EXPECT_TRUE(list->isOverscrolledWhileDragging());
        frame(0.05f);
        list->onTouchEnded(ccp(150 + c.pull * c.steps, 50));
        ASSERT_TRUE(list->isAutoScrolling());
        for (int i = 0; i < 12; ++i) frame(0.04f);
        EXPECT_NEAR(items[c.item]->getLeftInParent(), c.left, 1e-3);
        EXPECT_TRUE(list->isBounceReady());
        layer->removeWidget(list);
    }
}
