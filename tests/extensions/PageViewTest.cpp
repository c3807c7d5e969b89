// PageViewTest.cpp: the page view driven by injected touches, the wheel and
// simulated frames: where it turns, its pages placed while they turn, and the
// pages it takes; checked by positions and by the sequence of script events.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ScrollContainersTest.h"
#include "base/CCArray.h"
#include "base/CCPointExtension.h"
#include "gui/Layout.h"
#include "gui/UIPageView.h"

TEST_F(ScrollContainersTest, PageViewTurnsAtHalfAPageWidth) {
    struct Case {
        float drag;
        int page;
    };
    for (const Case& c : {Case{-160, 1}, Case{-159, 0}}) {
        UIPageView* view = shown(UIPageView::create());
        view->setTouchEnabled(true);
        view->setSize(CCSize(320, 100));
        for (int i = 0; i < 3; ++i) view->addPage(Layout::create());
        log.entries.clear();
        view->onTouchBegan(ccp(200, 50));
        view->onTouchMoved(ccp(200 + c.drag, 50));
        view->onTouchEnded(ccp(200 + c.drag, 50));
        frames(5, 0.05f);
        EXPECT_EQ(view->getCurPageIndex(), c.page) << c.drag;
        UIWidget* page = static_cast<UIWidget*>(view->getPages()->objectAtIndex(static_cast<unsigned>(c.page)));
        EXPECT_NEAR(page->getPosition().x, 0, 1e-3) << c.drag;
        EXPECT_EQ(log.joined(), "1:pushDown 1:move 1:releaseUp 1:initChild") << c.drag;
        layer->removeWidget(view);
    }
}

TEST_F(ScrollContainersTest, PageViewEndsPagesAndEditing) {
    UIPageView* view = shown(UIPageView::create());
    view->setTouchEnabled(true);
    view->setSize(CCSize(320, 100));
    Layout* a = Layout::create();
    Layout* b = Layout::create();
    view->addPage(a);
    view->addPage(b);
    // On the first page a drag right does not move the pages.
    view->onTouchBegan(ccp(100, 50));
    view->onTouchMoved(ccp(150, 50));
    EXPECT_EQ(a->getPosition().x, 0);
    view->onTouchEnded(ccp(150, 50));
    frames(5, 0.05f);

    Layout* front = Layout::create();
    view->insertPage(front, 0);
    EXPECT_EQ(front->getPosition().x, 0);
    EXPECT_EQ(a->getPosition().x, 320);
    EXPECT_EQ(b->getPosition().x, 640);
    EXPECT_EQ(view->getCurPageIndex(), 0);
    EXPECT_EQ(front->getSize().width, 320);

    UIWidget* loose = plain(0, 0, 10, 10);
    EXPECT_TRUE(view->addChild(loose));
    EXPECT_FALSE(view->removeChild(loose)) << "only pages are removed";
    EXPECT_EQ(loose->getParent(), view);

    view->addPage(Layout::create());
    view->scrollToPage(3);
    frames(6, 0.05f);
    view->removePageAtIndex(3);
    EXPECT_EQ(view->getCurPageIndex(), 2) << "an index past the end becomes the last";
    EXPECT_EQ(b->getPosition().x, 0);
    view->removePage(b, true);
    EXPECT_EQ(view->getPages()->count(), 2u);
    view->removeAllChildren();
    view->onTouchBegan(ccp(100, 50));
    view->onTouchMoved(ccp(50, 50));
    view->onTouchEnded(ccp(50, 50));
    frames(2, 0.05f);
    EXPECT_EQ(view->getPages()->count(), 0u);
    EXPECT_EQ(view->getChildren()->count(), 0u);
}

// A page removed, or the view resized, while the pages turn: the pages are placed
// again at once, and the rest of the turn must not carry them past their places.
TEST_F(ScrollContainersTest, PageViewPlacedAgainDuringATurnStaysInPlace) {
    struct Case {
        const char* what;
        int removed;  // page index to remove, or -1 to resize instead
    };
    for (const Case& c : {Case{"a later page removed", 4}, Case{"the page turned to removed", 2},
                          Case{"an earlier page removed", 0}, Case{"resized", -1}}) {
        UIPageView* view = shown(UIPageView::create());
        view->setSize(CCSize(320, 100));
        for (int i = 0; i < 6; ++i) view->addPage(Layout::create());
        log.entries.clear();
        view->scrollToPage(2);
        frames(1, 0.05f);  // a quarter of the way
        if (c.removed >= 0) {
            view->removePageAtIndex(c.removed);
        } else {
            view->setSize(CCSize(200, 100));
        }
        const int current = view->getCurPageIndex();
        frames(6, 0.05f);
        EXPECT_EQ(view->getCurPageIndex(), current) << c.what;
        const float width = view->getSize().width;
        for (unsigned i = 0; i < view->getPages()->count(); ++i) {
            UIWidget* page = static_cast<UIWidget*>(view->getPages()->objectAtIndex(i));
            EXPECT_NEAR(page->getPosition().x, (static_cast<int>(i) - current) * width, 1e-3) << c.what << " page " << i;
        }
        EXPECT_EQ(count("1:initChild"), 1) << c.what << ": the turn still ends once";
        layer->removeWidget(view);
    }
}

namespace {

// Runs `act` once, in the first page-turning event after it is set.
class TurnHandler : public CCObject {
public:
    std::function<void(UIPageView*)> act;
    void onTurn(CCObject* sender) {
        if (!act) return;
        const auto run = act;
        act = nullptr;
        run(static_cast<UIPageView*>(sender));
    }
};

}  // namespace

// The same from the handler of the turn's end, which comes before the turn's
// last step: a page removed there, or a turn to another page started there,
// leaves every page in its place once the pages stand still.
TEST_F(ScrollContainersTest, PageViewChangedByItsTurningHandlerEndsWithThePagesInPlace) {
    struct Case {
        const char* what;
        std::function<void(UIPageView*)> act;
    };
    const Case cases[] = {
        {"a later page removed", [](UIPageView* v) { v->removePageAtIndex(4); }},
        {"an earlier page removed", [](UIPageView* v) { v->removePageAtIndex(0); }},
        {"turned on to the next page", [](UIPageView* v) { v->scrollToPage(3); }},
        {"turned back to the first page", [](UIPageView* v) { v->scrollToPage(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UIPageView* view = shown(UIPageView::create());
        view->setSize(CCSize(320, 100));
        for (int i = 0; i < 6; ++i) view->addPage(Layout::create());
        TurnHandler handler;
        handler.act = c.act;
        view->addPageTurningEvent(&handler, (SEL_PageViewPageTurningEvent)(&TurnHandler::onTurn));
        view->scrollToPage(2);
        frames(12, 0.05f);  // a quarter of each turn is left for its last step
        EXPECT_FALSE(view->isAutoScrolling());
        const int current = view->getCurPageIndex();
        for (unsigned i = 0; i < view->getPages()->count(); ++i) {
            UIWidget* page = static_cast<UIWidget*>(view->getPages()->objectAtIndex(i));
            EXPECT_NEAR(page->getPosition().x, (static_cast<int>(i) - current) * 320.0f, 1e-3) << "page " << i;
        }
        view->addPageTurningEvent(nullptr, nullptr);
        layer->removeWidget(view);
    }
}

// A page added or inserted while the pages turn, or while a finger drags them,
// joins them where they stand: it ends the turn in its own place, beside its
// neighbours, and covers none of them.
TEST_F(ScrollContainersTest, PageViewPageAddedDuringATurnOrADragLinesUp) {
    struct Case {
        const char* what;
        bool drag;      // a finger drags the pages instead of a turn
        int insertAt;   // -1 appends
    };
    for (const Case& c : {Case{"added during a turn", false, -1}, Case{"inserted during a turn", false, 4},
                          Case{"inserted before the current during a turn", false, 0},
                          Case{"added during a drag", true, -1}, Case{"inserted during a drag", true, 1}}) {
        UIPageView* view = shown(UIPageView::create());
        view->setTouchEnabled(true);
        view->setSize(CCSize(320, 100));
        for (int i = 0; i < 6; ++i) view->addPage(Layout::create());
        if (c.drag) {
            view->onTouchBegan(ccp(200, 50));
            view->onTouchMoved(ccp(100, 50));
        } else {
            view->scrollToPage(2);
            frames(1, 0.05f);  // a quarter of the way
        }
        Layout* added = Layout::create();
        if (c.insertAt < 0) {
            view->addPage(added);
        } else {
            view->insertPage(added, c.insertAt);
        }
        if (c.drag) view->onTouchEnded(ccp(100, 50));
        frames(6, 0.05f);
        const int current = view->getCurPageIndex();
        for (unsigned i = 0; i < view->getPages()->count(); ++i) {
            UIWidget* page = static_cast<UIWidget*>(view->getPages()->objectAtIndex(i));
            EXPECT_NEAR(page->getPosition().x, (static_cast<int>(i) - current) * 320.0f, 1e-3) << c.what << " page " << i;
        }
        layer->removeWidget(view);
    }
}

// A layout that belongs to another tree cannot become a page: the calls that
// would make it one refuse it and leave it as it was, its size and place
// included, and a widget of another tree makes no page either.
TEST_F(ScrollContainersTest, PageViewRefusesALayoutOfAnotherTreeAndLeavesItAsItWas) {
    UIPageView* view = shown(UIPageView::create());
    view->setSize(CCSize(320, 100));
    view->addPage(Layout::create());
    view->addPage(Layout::create());
    Layout* holder = Layout::create();
    holder->retain();
    Layout* other = Layout::create();
    other->setSize(CCSize(50, 40));
    other->setPosition(ccp(5, 6));
    ASSERT_TRUE(holder->addChild(other));
    UIWidget* owned = UIWidget::create();
    ASSERT_TRUE(holder->addChild(owned));

    const std::function<void()> calls[] = {
        [&] { view->addPage(other); },
        [&] { view->insertPage(other, 1); },
        [&] { view->insertPage(other, 7); },
        [&] { view->addWidgetToPage(owned, 7, true); },
    };
    for (size_t i = 0; i < sizeof calls / sizeof calls[0]; ++i) {
        calls[i]();
        EXPECT_EQ(view->getPages()->count(), 2u) << "call " << i;
        EXPECT_EQ(other->getParent(), holder) << "call " << i;
        EXPECT_EQ(owned->getParent(), holder) << "call " << i;
        EXPECT_TRUE(other->getSize().equals(CCSize(50, 40))) << "call " << i;
        EXPECT_EQ(other->getPosition().x, 5) << "call " << i;
        EXPECT_EQ(other->getPosition().y, 6) << "call " << i;
    }
    holder->release();
}

// An appended page is given the view's size and its place before it enters the
// running view, an inserted one its place: the entry then applies what the page asks
// for, as for any child, so a page placed by percent stands there, and an appended
// page sized by percent takes its share of the view (an inserted one is given the
// view's size after).
TEST_F(ScrollContainersTest, PageViewPageEntersSizedAndPlaced) {
    for (const bool inserted : {false, true}) {
        SCOPED_TRACE(inserted ? "inserted" : "appended");
        UIPageView* view = shown(UIPageView::create());
        view->setSize(CCSize(320, 100));
        view->addPage(Layout::create());
        Layout* half = Layout::create();
        half->setSizeType(SIZE_PERCENT);
        half->setSizePercent(ccp(0.5f, 1.0f));
        half->setPositionType(POSITION_PERCENT);
        half->setPositionPercent(ccp(0.25f, 0.0f));
        if (inserted) {
            view->insertPage(half, 0);
        } else {
            view->addPage(half);
        }
        ASSERT_EQ(half->getParent(), view);
        EXPECT_TRUE(half->getSize().equals(CCSize(inserted ? 320 : 160, 100)))
            << half->getSize().width << " x " << half->getSize().height;
        EXPECT_FLOAT_EQ(half->getPosition().x, 80);
        layer->removeWidget(view);
    }
}

TEST_F(ScrollContainersTest, PageViewTakesOnlyHorizontalChildDrags) {
    UIPageView* view = shown(UIPageView::create());
    view->setTouchEnabled(true);
    view->setSize(CCSize(320, 100));
    view->addPage(Layout::create());
    view->addPage(Layout::create());
    UIWidget* child = plain(100, 50, 40, 40);
    view->addWidgetToPage(child, 0, false);
    child->onTouchBegan(ccp(100, 50));
    child->onTouchMoved(ccp(100, 35));
    EXPECT_TRUE(child->isFocused()) << "a vertical drag is not taken";
    child->onTouchMoved(ccp(94, 35));
    EXPECT_FALSE(child->isFocused());
    EXPECT_FLOAT_EQ(child->getParent()->getPosition().x, -6);
    child->onTouchEnded(ccp(94, 35));
}

// A notch down or right turns to the next page, up or left to the one before; none
// past the first or the last.
TEST_F(ScrollContainersTest, TheWheelTurnsThePagesOneANotch) {
    UIPageView* view = shown(UIPageView::create());
    view->setSize(CCSize(320, 100));
    for (int i = 0; i < 3; ++i) view->addPage(Layout::create());
    const struct {
        float dx, dy;
        int page;
    } turns[] = {{0, -1, 1}, {0, -3, 2}, {1, 0, 2}, {-1, 0, 1}, {0, 1, 0}, {0, 1, 0}};
    for (const auto& t : turns) {
        director->getMouseDispatcher()->dispatchWheel(t.dx, t.dy, ccp(100, 50));
        EXPECT_EQ(view->getCurPageIndex(), t.page) << t.dx << "," << t.dy;
    }
}
