// ControlConformanceTest.cpp: the answers of the extension controls and the
// widget layer for correct use: a horizontal table's cells and offsets, taps on
// a table that end elsewhere or meet a second finger, a scroll view's direction
// lock and zoom notices, the nine-slice sprite's rotated side insets and sizes
// below its corners, and the widget layer's hit test under hidden, disabled and
// nested clipping parents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "control/CCScale9Sprite.h"
#include "control/CCScrollView.h"
#include "control/CCTableView.h"
#include "gui/Layout.h"
#include "gui/UIInputManager.h"
#include "gui/UILayer.h"
#include "input/CCTouch.h"
#include "layers_scenes/CCLayer.h"
#include "layers_scenes/CCScene.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrameCache.h"

using gui_test::EventLog;
using gui_test::TouchRecorder;

namespace {

// Cells of the given extents along the axis (32 across), made anew each time,
// and every delegate notice written down as "what:index".
class Cells : public CCTableViewDataSource, public CCTableViewDelegate {
public:
    std::vector<float> extents;
    bool horizontal = false;
    std::vector<std::string> events;

    CCSize tableCellSizeForIndex(CCTableView*, unsigned int idx) override {
        const float e = idx < extents.size() ? extents[idx] : 0.0f;
        return horizontal ? CCSize(e, 32) : CCSize(32, e);
    }
    CCTableViewCell* tableCellAtIndex(CCTableView*, unsigned int) override { return CCTableViewCell::create(); }
    unsigned int numberOfCellsInTableView(CCTableView*) override {
        return static_cast<unsigned int>(extents.size());
    }
    void scrollViewDidScroll(CCScrollView*) override { events.push_back("scroll"); }
    void scrollViewDidZoom(CCScrollView*) override { events.push_back("zoom"); }
    void tableCellTouched(CCTableView*, CCTableViewCell* cell) override { note("touched", cell); }
    void tableCellHighlight(CCTableView*, CCTableViewCell* cell) override { note("highlight", cell); }
    void tableCellUnhighlight(CCTableView*, CCTableViewCell* cell) override { note("unhighlight", cell); }
    void tableCellWillRecycle(CCTableView*, CCTableViewCell* cell) override { note("recycle", cell); }

    // The notices other than the scroll ones, joined.
    std::string cellEvents() const {
        std::string s;
        for (const std::string& e : events) {
            if (e == "scroll") continue;
            if (!s.empty()) s += " ";
            s += e;
        }
        return s;
    }

private:
    void note(const char* what, CCTableViewCell* cell) {
        events.push_back(std::string(what) + ":" + std::to_string(cell->getIdx()));
    }
};

class Notices : public CCScrollViewDelegate {
public:
    std::vector<std::string> heard;
    void scrollViewDidScroll(CCScrollView*) override { heard.push_back("scroll"); }
    void scrollViewDidZoom(CCScrollView*) override { heard.push_back("zoom"); }
};

}  // namespace

class ControlConformance : public GuiTest {
protected:
    // A touch object alone, in design points (origin bottom left).
    CCTouch* touchAt(int id, float x, float y) {
        CCTouch* t = new CCTouch();
        t->autorelease();
        t->setTouchInfo(id, x, 64 - y);
        return t;
    }
    // Moves a touch to a new place, as the GL view does between phases.
    static void moveTo(CCTouch* t, float x, float y) { t->setTouchInfo(t->getID(), x, 64 - y); }

    // The indices of the cells on the container, in order.
    static std::string shown(CCTableView* table) {
        std::string s;
        for (unsigned int i = 0; i < 10; ++i) {
            if (table->cellAtIndex(i) == nullptr) continue;
            if (!s.empty()) s += ",";
            s += std::to_string(i);
        }
        return s;
    }
};

// A horizontal table lays its cells out from the left, starts with the first
// cell at the left edge, and finds, shows and recycles along x.
TEST_F(ControlConformance, AHorizontalTableRunsAlongX) {
    Cells cells;
    cells.horizontal = true;
    cells.extents = {40, 50, 60, 30};
    CCTableView* table = CCTableView::create(&cells, CCSize(100, 32));
    table->setDirection(kCCScrollViewDirectionHorizontal);
    table->setDelegate(&cells);
    table->reloadData();
    EXPECT_EQ(table->getContentSize().width, 180.0f);
    EXPECT_EQ(table->getContentSize().height, 32.0f);
    EXPECT_EQ(table->getContentOffset().x, 0.0f);
    EXPECT_EQ(table->getContentOffset().y, 0.0f);
    EXPECT_EQ(shown(table), "0,1,2") << "cell 2 starts at 90, inside the 100 wide view";
    ASSERT_NE(table->cellAtIndex(2), nullptr);
    EXPECT_EQ(table->cellAtIndex(2)->getPositionX(), 90.0f);
    EXPECT_EQ(table->cellAtIndex(2)->getPositionY(), 0.0f);

    struct Probe {
        float x, y;
        unsigned int index;
    };
    // A point on a border belongs to the neighbour the search probes first.
    const Probe probes[] = {{0, 500, 0}, {39, -9, 0}, {40, 0, 1},  {90, 0, 1},
                            {91, 0, 2},  {150, 0, 2}, {179, 0, 3}, {180, 0, 3},
                            {181, 0, CC_INVALID_INDEX}, {-1, 0, 0}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(table->indexFromOffset(CCPoint(p.x, p.y)), p.index);
    }
    EXPECT_EQ(table->offsetFromIndex(3).x, 150.0f);
    EXPECT_EQ(table->offsetFromIndex(3).y, 0.0f);

    // Scrolled to show x 60..160: cell 0 leaves, cell 3 comes.
    cells.events.clear();
    table->setContentOffset(CCPoint(-60, 0));
    EXPECT_EQ(shown(table), "1,2,3");
    EXPECT_EQ(cells.cellEvents(), "recycle:0");
    EXPECT_EQ(cells.events.front(), "scroll") << "the delegate hears the scroll before the cells change";
}

// A tap on a cell that ends outside the table, a second finger, or a cancel
// unhighlight or drop the cell without a touched notice; the next tap works.
TEST_F(ControlConformance, ATableTapEndsOnlyOnTheCellItBeganOn) {
    Cells cells;
    cells.extents = {10, 10, 10};
    CCTableView* table = CCTableView::create(&cells, CCSize(32, 30));
    table->setDelegate(&cells);
    table->reloadData();
    ASSERT_EQ(shown(table), "0,1,2");
    cells.events.clear();

    // Ends outside the table's rectangle, without any move in between.
    CCTouch* a = touchAt(1, 10, 15);
    EXPECT_TRUE(table->ccTouchBegan(a, nullptr));
    moveTo(a, 50, 15);
    table->ccTouchEnded(a, nullptr);
    EXPECT_EQ(cells.cellEvents(), "highlight:1");

    cells.events.clear();
    CCTouch* b = touchAt(1, 10, 5);
    EXPECT_TRUE(table->ccTouchBegan(b, nullptr));
    table->ccTouchEnded(b, nullptr);
    EXPECT_EQ(cells.cellEvents(), "highlight:0 unhighlight:0 touched:0");

    // A second finger turns the tap into a pinch.
    cells.events.clear();
    CCTouch* c = touchAt(1, 10, 25);
    CCTouch* d = touchAt(2, 20, 5);
    EXPECT_TRUE(table->ccTouchBegan(c, nullptr));
    EXPECT_TRUE(table->ccTouchBegan(d, nullptr));
    table->ccTouchEnded(c, nullptr);
    table->ccTouchEnded(d, nullptr);
    EXPECT_EQ(cells.cellEvents(), "highlight:2 unhighlight:2");
    EXPECT_EQ(table->trackedTouchCount(), 0u);

    // Cancelled.
    cells.events.clear();
    CCTouch* e = touchAt(1, 10, 15);
    EXPECT_TRUE(table->ccTouchBegan(e, nullptr));
    table->ccTouchCancelled(e, nullptr);
    EXPECT_EQ(cells.cellEvents(), "highlight:1 unhighlight:1");
}

// A drag keeps only its direction's component; a zoom request with the scale
// fixed at 1 leaves the scale and only notifies.
TEST_F(ControlConformance, AScrollViewLocksItsDirectionAndOnlyNotifiesZooms) {
    struct Case {
        int direction;
        float dx, dy;  // expected movement of the container
    };
    const Case cases[] = {{kCCScrollViewDirectionHorizontal, 10, 0},
                          {kCCScrollViewDirectionVertical, 0, 12},
                          {kCCScrollViewDirectionBoth, 10, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        CCScrollView* view = CCScrollView::create(CCSize(60, 60));
        view->setDirection(c.direction);
        view->setContentSize(CCSize(200, 200));
        view->setContentOffset(CCPoint(-50, -50));
        CCTouch* t = touchAt(1, 20, 20);
        ASSERT_TRUE(view->ccTouchBegan(t, nullptr));
        moveTo(t, 30, 30);  // past the threshold: moves by nothing
        view->ccTouchMoved(t, nullptr);
        ASSERT_TRUE(view->isTouchMoved());
        EXPECT_FLOAT_EQ(view->getContentOffset().x, -50);
        EXPECT_FLOAT_EQ(view->getContentOffset().y, -50);
        moveTo(t, 40, 42);
        view->ccTouchMoved(t, nullptr);
        EXPECT_NEAR(view->getContentOffset().x, -50 + c.dx, 0.1);  // through the GL view's mapping
        EXPECT_NEAR(view->getContentOffset().y, -50 + c.dy, 0.1);
        view->ccTouchCancelled(t, nullptr);
    }

    Notices notices;
    CCScrollView* view = CCScrollView::create(CCSize(60, 60));
    view->setContentSize(CCSize(200, 200));
    view->setContentOffset(CCPoint(-30, -20));
    view->setDelegate(&notices);
    view->setZoomScale(2.0f);
    EXPECT_EQ(view->getZoomScale(), 1.0f);
    EXPECT_EQ(notices.heard, (std::vector<std::string>{"zoom", "scroll"}));
    EXPECT_FLOAT_EQ(view->getContentOffset().x, -30);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -20);
    notices.heard.clear();
    view->setZoomScale(1.0f);
    EXPECT_TRUE(notices.heard.empty()) << "already at that scale";
}

// The side insets of a frame stored turned in its sheet become cap insets in
// the turned order, and pieces below their corners' size get the plain formula.
TEST_F(ControlConformance, NineSliceSideInsetsOfATurnedFrameAndSizesBelowTheCorners) {
    writeGrid("grid.png", 30, 30, 3, 3, [](int, int) { return gui_test::Pixel{255, 255, 255, 255}; });
    gui_test::writeText(path("turned.plist"),
                        gui_test::sheetPlist(gui_test::frame("turned", 5, 0, 30, 20, true) +
                                                 gui_test::frame("flat", 0, 0, 30, 20),
                                             "grid.png"));
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("turned.plist");
    struct Case {
        const char* frame;
        float left, top, right, bottom;
        CCRect insets;
    };
    const Case cases[] = {
        {"turned", 2, 0, 0, 0, CCRect(0, 2, 28, 20)},
        {"turned", 2, 3, 4, 5, CCRect(5, 2, 24, 12)},
        {"flat", 2, 3, 4, 5, CCRect(2, 3, 24, 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << " " << c.left << c.top << c.right << c.bottom);
        CCScale9Sprite* sprite = CCScale9Sprite::create();
        ASSERT_TRUE(sprite->initWithSpriteFrameName(c.frame));
        sprite->setInsetLeft(c.left);
        sprite->setInsetTop(c.top);
        sprite->setInsetRight(c.right);
        sprite->setInsetBottom(c.bottom);
        EXPECT_TRUE(sprite->getCapInsets().equals(c.insets))
            << sprite->getCapInsets().origin.x << "," << sprite->getCapInsets().origin.y << ","
            << sprite->getCapInsets().size.width << "," << sprite->getCapInsets().size.height;
        EXPECT_FLOAT_EQ(sprite->getInsetRight(), c.right);
    }

    // Thirds of 30 x 30 shown at 12 x 16: the sizable parts are -8 and -4.
    CCScale9Sprite* small = CCScale9Sprite::create();
    ASSERT_TRUE(small->initWithFile("grid.png"));
    small->setPreferredSize(CCSize(12, 16));
    EXPECT_FLOAT_EQ(small->getPreferredSize().width, 12);
    EXPECT_FLOAT_EQ(small->getOriginalSize().width, 30);
    draw(small);
    CCSprite* centre = small->getPiece(4);
    EXPECT_FLOAT_EQ(centre->getScaleX(), -0.8f);
    EXPECT_FLOAT_EQ(centre->getScaleY(), -0.4f);
    EXPECT_FLOAT_EQ(small->getPiece(8)->getPositionX(), 2);  // bottom right
    EXPECT_FLOAT_EQ(small->getPiece(0)->getPositionY(), 6);  // top left
    EXPECT_FLOAT_EQ(small->getPiece(1)->getScaleX(), -0.8f);  // top
    EXPECT_FLOAT_EQ(small->getPiece(5)->getScaleY(), -0.4f);  // right
    EXPECT_FLOAT_EQ(small->getPiece(2)->getScaleX(), 1);  // a corner never scales

    // Colour, opacity and its RGB flag reach every piece; before an image none is kept.
    CCScale9Sprite* empty = CCScale9Sprite::create();
    empty->setOpacityModifyRGB(true);
    empty->setColor(ccc3(1, 2, 3));
    EXPECT_FALSE(empty->isOpacityModifyRGB());
    EXPECT_EQ(empty->getColor().r, 255);
    small->setOpacityModifyRGB(true);
    small->setColor(ccc3(1, 2, 3));
    EXPECT_TRUE(small->isOpacityModifyRGB());
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(small->getPiece(i)->isOpacityModifyRGB());
        EXPECT_EQ(small->getPiece(i)->getColor().g, 2);
    }
}

// The hit test under the widget layer: hidden parents hide nothing, disabled
// ones disable their children, every clipping ancestor must hold the point, and
// a widget taken off the tree while touched still hears the end of its touch.
TEST_F(ControlConformance, TheLayerHitsWidgetsThroughTheirParentsRules) {
    EventLog log;
    TouchRecorder recorder{log};
    auto button = [&](const char* name, float x, float y, float w, float h) {
        UIWidget* widget = gui_test::touchableWidget(name, x, y, w, h);
        widget->addTouchEventListener(&recorder, toucheventselector(TouchRecorder::onTouch));
        return widget;
    };
    UILayer* layer = UILayer::create();
    // outer clips x 0..40, y 0..40; inner (inside it at 20, 20) clips x 20..60 of
    // the world; the button spans x 15..65, y 25..35.
    Layout* outer = Layout::create();
    outer->setSize(CCSize(40, 40));
    outer->setName("outer");
    layer->addWidget(outer);
    Layout* inner = Layout::create();
    inner->setSize(CCSize(40, 40));
    inner->setPosition(CCPoint(20, 20));
    outer->addChild(inner);
    UIWidget* deep = button("deep", 20, 10, 50, 10);
    inner->addChild(deep);

    struct Case {
        const char* setting;
        float x, y;
        bool claimed;
    };
    const Case cases[] = {
        {"plain", 50, 30, true},
        {"hidden parents", 50, 30, true},
        {"plain", 17, 30, true},
        {"plain", 63, 30, true},
        {"clipped inner only", 50, 30, true},
        {"clipped inner only", 17, 30, false},
        {"clipped inner only", 63, 30, false},
        {"clipped both", 30, 30, true},
        {"clipped both", 50, 30, false},
        {"disabled parent", 30, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.setting << " at " << c.x << "," << c.y);
        const std::string s = c.setting;
        outer->setVisible(s != "hidden parents");
        inner->setVisible(s != "hidden parents");
        inner->setClippingEnabled(s.find("clipped") == 0);
        outer->setClippingEnabled(s == "clipped both");
        outer->setEnabled(s != "disabled parent");
        log.entries.clear();
        EXPECT_EQ(layer->ccTouchBegan(touchAt(1, c.x, c.y), nullptr), c.claimed);
        layer->ccTouchEnded(touchAt(1, c.x, c.y), nullptr);
        EXPECT_EQ(log.joined(), c.claimed ? "deep:0 deep:2" : "");
    }
    outer->setEnabled(true);
    outer->setClippingEnabled(false);
    inner->setClippingEnabled(false);

    // Taken off while held: the later phases still reach it, and only it.
    log.entries.clear();
    EXPECT_TRUE(layer->ccTouchBegan(touchAt(1, 30, 30), nullptr));
    deep->removeFromParent();
    EXPECT_EQ(deep->getParent(), nullptr);
    layer->ccTouchEnded(touchAt(1, 30, 30), nullptr);
    EXPECT_EQ(log.joined(), "deep:0 deep:2");
    EXPECT_EQ(layer->getInputManager()->getSelectedWidgets()->count(), 0u);
    EXPECT_FALSE(layer->ccTouchBegan(touchAt(1, 30, 30), nullptr)) << "gone from the tree";
}

// A frame stored turned in its sheet shows, cut in nine, the same picture as a
// plain sprite of that frame at its own size.
TEST_F(ControlConformance, ATurnedNineSliceFrameShowsLikeThePlainSprite) {
    writeGrid("blocks.png", 40, 40, 8, 8, [](int col, int row) {
        return gui_test::Pixel{col * 32, row * 32, 128, 255};
    });
    gui_test::writeText(path("blocks.plist"),
                        gui_test::sheetPlist(gui_test::frame("turned", 5, 5, 30, 20, true), "blocks.png"));
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("blocks.plist");
    CCSprite* plain = CCSprite::createWithSpriteFrameName("turned");
    ASSERT_NE(plain, nullptr);
    plain->setAnchorPoint(CCPointZero);
    plain->setPosition(CCPoint(2, 2));
    draw(plain);
    std::vector<gui_test::Pixel> want;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) want.push_back(pixel(2 + x, 2 + y));
    }
    ASSERT_FALSE(want.front() == want.back());

    const CCRect insets[] = {CCRectZero, CCRect(10, 5, 10, 10), CCRect(5, 10, 15, 5)};
    for (const CCRect& r : insets) {
        SCOPED_TRACE(testing::Message() << r.origin.x << "," << r.origin.y << "," << r.size.width << ","
                                        << r.size.height);
        CCScale9Sprite* sprite = CCScale9Sprite::create();
        ASSERT_TRUE(sprite->initWithSpriteFrameName("turned", r));
        sprite->setAnchorPoint(CCPointZero);
        sprite->setPosition(CCPoint(2, 2));
        draw(sprite);
        int wrong = 0;
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 30; ++x) {
                const gui_test::Pixel got = pixel(2 + x, 2 + y);
                const gui_test::Pixel& w = want[static_cast<size_t>(y) * 30 + x];
                if (std::abs(got.r - w.r) > 8 || std::abs(got.g - w.g) > 8 || std::abs(got.b - w.b) > 8) {
                    if (++wrong <= 3) ADD_FAILURE() << "at " << x << "," << y;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

namespace {

// Twenty rows of 10 points; `reloadOnce` makes the next recycle notice reload
// the whole table before it returns.
class ReloadOnRecycle : public CCTableViewDataSource, public CCTableViewDelegate {
public:
    bool reloadOnce = false;
    CCSize tableCellSizeForIndex(CCTableView*, unsigned int) override { return CCSize(30, 10); }
    CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int) override {
        CCTableViewCell* cell = table->dequeueCell();
        return cell != nullptr ? cell : CCTableViewCell::create();
    }
    unsigned int numberOfCellsInTableView(CCTableView*) override { return 20; }
    void scrollViewDidScroll(CCScrollView*) override {}
    void scrollViewDidZoom(CCScrollView*) override {}
    void tableCellTouched(CCTableView*, CCTableViewCell*) override {}
    void tableCellWillRecycle(CCTableView* table, CCTableViewCell*) override {
        if (!reloadOnce) return;
        reloadOnce = false;
        table->reloadData();
    }
};

// The rows of the cells on the container, in order, or a complaint when the
// container holds cells the table does not count as shown.
std::string containerRows(CCTableView* table) {
    CCArray* cells = table->getContainer()->getChildren();
    const unsigned int count = cells != nullptr ? cells->count() : 0;
    if (count != table->shownCellCount()) {
        return std::to_string(count) + " cells on the container, " + std::to_string(table->shownCellCount()) +
               " shown";
    }
    std::vector<unsigned int> rows;
    for (unsigned int i = 0; i < count; ++i) {
        rows.push_back(static_cast<CCTableViewCell*>(cells->objectAtIndex(i))->getIdx());
    }
    std::sort(rows.begin(), rows.end());
    std::string text;
    for (unsigned int row : rows) text += (text.empty() ? "" : " ") + std::to_string(row);
    return text;
}

}  // namespace

// A delegate may reload the table when it hears that a cell is recycled, by a
// reload or by a scroll: no cell stays on the container that the table has let
// go of, and each row in view is shown once.
TEST_F(ControlConformance, ATableReloadedWhileItRecyclesKeepsItsContainerInStep) {
    struct Case {
        const char* what;
        void (*change)(CCTableView*);
        const char* rows;
    };
    const Case cases[] = {
        {"reloaded", [](CCTableView* t) { t->reloadData(); }, "17 18 19"},
        {"scrolled", [](CCTableView* t) { t->setContentOffset(CCPoint(0, -50)); }, "17 18 19"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReloadOnRecycle rows;
        CCTableView* table = CCTableView::create(&rows, CCSize(30, 30));
        table->setDelegate(&rows);
        table->reloadData();
        ASSERT_EQ(containerRows(table), "17 18 19");
        rows.reloadOnce = true;
        c.change(table);
        EXPECT_FALSE(rows.reloadOnce);
        EXPECT_EQ(containerRows(table), c.rows);
        // Scrolling afterwards keeps them in step.
        table->setContentOffset(CCPoint(0, -80));
        EXPECT_EQ(containerRows(table), "7 8 9 10 11");
        table->setContentOffset(CCPoint(0, 0));
        EXPECT_EQ(containerRows(table), "0 1 2");
    }
}

namespace {

// Three rows of 10 points; the delegate takes the table off its parent when it
// hears `closeOn` ("touched", "scroll", "recycle"), leaving no other holder.
class ClosingRows : public CCTableViewDataSource, public CCTableViewDelegate {
public:
    std::string closeOn;
    std::vector<std::string> heard;
    CCSize tableCellSizeForIndex(CCTableView*, unsigned int) override { return CCSize(30, 10); }
    CCTableViewCell* tableCellAtIndex(CCTableView*, unsigned int) override { return CCTableViewCell::create(); }
    unsigned int numberOfCellsInTableView(CCTableView*) override { return 6; }
    void scrollViewDidScroll(CCScrollView* view) override { hear("scroll", view); }
    void scrollViewDidZoom(CCScrollView*) override {}
    void tableCellTouched(CCTableView* table, CCTableViewCell*) override { hear("touched", table); }
    void tableCellWillRecycle(CCTableView* table, CCTableViewCell*) override { hear("recycle", table); }

private:
    void hear(const std::string& what, CCNode* view) {
        heard.push_back(what);
        if (what == closeOn && view->getParent() != nullptr) view->removeFromParentAndCleanup(true);
    }
};

}  // namespace

// A game may close the screen that alone holds a table when it hears of a tap,
// a scroll or a recycled cell: the touch and the scroll in progress finish on
// the table, detached, and later touches reach nothing.
TEST_F(ControlConformance, ATableClosedByItsOwnNoticeFinishesIt) {
    const char* notices[] = {"touched", "scroll", "recycle"};
    for (const char* notice : notices) {
        SCOPED_TRACE(notice);
        ClosingRows rows;
        CCTableView* table = CCTableView::create(&rows, CCSize(30, 30));
        table->setDelegate(&rows);
        table->setPosition(CCPoint(10, 10));
        table->reloadData();
        CCScene* scene = showInNewScene(table);
        frame();
        rows.closeOn = notice;
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
        CCEGLView* view = CCEGLView::sharedOpenGLView();
        int id = 1;
        auto send = [&](int phase, float x, float y) {
            float vx = x, vy = 64 - y;
            if (phase == 0) view->handleTouchesBegin(1, &id, &vx, &vy);
            if (phase == 1) view->handleTouchesMove(1, &id, &vx, &vy);
            if (phase == 2) view->handleTouchesEnd(1, &id, &vx, &vy);
        };
        if (std::string(notice) == "touched") {
            send(0, 20, 25);
            send(2, 20, 25);
        } else {
            send(0, 20, 15);
            send(1, 20, 25);
            send(1, 20, 38);
            send(2, 20, 38);
            for (int i = 0; i < 30; ++i) frame(1.0f / 60);
        }
        EXPECT_NE(std::find(rows.heard.begin(), rows.heard.end(), notice), rows.heard.end());
        EXPECT_EQ(scene->getChildrenCount(), 0u);
        send(0, 20, 25);
        send(2, 20, 25);
    }
}

// A screen covered by another while a finger rests on one of its buttons: the
// button's touch ends there (cancelled), and when the screen shows again a tap
// on another button is that button's alone, with no click on the first.
TEST_F(ControlConformance, AWidgetLayerLeavingTheStageEndsTheTouchesInProgress) {
    EventLog log;
    TouchRecorder recorder{log};
    auto button = [&](const char* name, float x) {
        UIWidget* widget = gui_test::touchableWidget(name, x, 20, 10, 10);
        widget->addTouchEventListener(&recorder, toucheventselector(TouchRecorder::onTouch));
        return widget;
    };
    UILayer* layer = UILayer::create();
    layer->addWidget(button("a", 10));
    layer->addWidget(button("b", 40));
    CCScene* screen = CCScene::create();
    screen->addChild(layer);
    director->runWithScene(screen);
    frame();
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    auto send = [&](int phase, int id, float x, float y) {
        float vx = x, vy = 64 - y;
        if (phase == 0) view->handleTouchesBegin(1, &id, &vx, &vy);
        if (phase == 2) view->handleTouchesEnd(1, &id, &vx, &vy);
    };

    send(0, 1, 10, 20);
    director->pushScene(CCScene::create());
    frame();
    EXPECT_EQ(log.joined(), "a:0 a:3") << "the covered screen's touch is cancelled";
    send(2, 1, 10, 20);
    director->popScene();
    frame();
    log.entries.clear();
    send(0, 2, 40, 20);
    send(2, 2, 40, 20);
    EXPECT_EQ(log.joined(), "b:0 b:2");
    send(0, 3, 10, 20);
    send(2, 3, 10, 20);
    EXPECT_EQ(log.joined(), "b:0 b:2 a:0 a:2");

    // Touch turned off and on again while a finger rests on a button, as a
    // game does around an animation: the same.
    log.entries.clear();
    send(0, 4, 10, 20);
    layer->setTouchEnabled(false);
    send(2, 4, 10, 20);
    layer->setTouchEnabled(true);
    send(0, 5, 40, 20);
    send(2, 5, 40, 20);
    EXPECT_EQ(log.joined(), "a:0 a:3 b:0 b:2");
}

namespace {

// Rows of 10 points; for the rows listed in `borrow` it hands out the cell that
// another table shows for row 0 (a script's cell cache shared by mistake).
class BorrowingRows : public CCTableViewDataSource {
public:
    CCTableView* lender = nullptr;
    unsigned int count = 6;
    CCSize tableCellSizeForIndex(CCTableView*, unsigned int) override { return CCSize(30, 10); }
    CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int idx) override {
        if (lender != nullptr && idx == 4 && lender->cellAtIndex(0) != nullptr) return lender->cellAtIndex(0);
        CCTableViewCell* cell = table->dequeueCell();
        return cell != nullptr ? cell : CCTableViewCell::create();
    }
    unsigned int numberOfCellsInTableView(CCTableView*) override { return count; }
};

}  // namespace

// A data source that hands out a cell another table shows: neither table hangs
// or loses count of the cells on its container while both scroll.
TEST_F(ControlConformance, ACellHandedOutByTwoTablesKeepsBothInStep) {
    BorrowingRows first;
    CCTableView* a = CCTableView::create(&first, CCSize(30, 30));
    a->reloadData();
    a->setContentOffset(CCPoint(0, 0));
    ASSERT_EQ(containerRows(a), "0 1 2");
    BorrowingRows second;
    second.lender = a;
    CCTableView* b = CCTableView::create(&second, CCSize(30, 30));
    b->reloadData();
    struct Step {
        float offset;
        const char* rows;  // of the first table
    };
    const Step steps[] = {{-30, "2 3 4 5"}, {0, "0 1 2"}, {-20, "2 3 4"}, {-10, "0 1 2 3 4"}, {0, "0 1 2"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.offset);
        a->setContentOffset(CCPoint(0, step.offset));
        b->setContentOffset(CCPoint(0, step.offset));
        EXPECT_EQ(containerRows(a), step.rows);
        const std::string rowsB = containerRows(b);
        EXPECT_EQ(rowsB.find("cells on the container"), std::string::npos) << rowsB;
    }
}

// A table covered by another screen while a finger rests on a cell: the cell is
// unhighlighted then and the touch forgotten, so that the next tap touches its
// own cell and the next drag scrolls.
TEST_F(ControlConformance, ATableLeavingTheStageDropsItsTouches) {
    Cells cells;
    cells.extents = {10, 10, 10};
    CCTableView* table = CCTableView::create(&cells, CCSize(32, 30));
    table->setDelegate(&cells);
    table->reloadData();
    CCScene* screen = CCScene::create();
    screen->addChild(table);
    director->runWithScene(screen);
    frame();
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    auto send = [&](int phase, int id, float x, float y) {
        float vx = x, vy = 64 - y;
        if (phase == 0) view->handleTouchesBegin(1, &id, &vx, &vy);
        if (phase == 2) view->handleTouchesEnd(1, &id, &vx, &vy);
    };
    cells.events.clear();
    send(0, 1, 10, 15);
    director->pushScene(CCScene::create());
    frame();
    EXPECT_EQ(cells.cellEvents(), "highlight:1 unhighlight:1");
    send(2, 1, 10, 15);
    director->popScene();
    frame();
    cells.events.clear();
    send(0, 2, 10, 5);
    EXPECT_EQ(table->trackedTouchCount(), 1u) << "the covered touch is not tracked any more";
    send(2, 2, 10, 5);
    EXPECT_EQ(cells.cellEvents(), "highlight:0 unhighlight:0 touched:0");

    // A drag begun there is a drag again, not the second finger of a pinch.
    send(0, 3, 10, 5);
    float vx = 10, vy = 64 - 25;
    int id = 3;
    view->handleTouchesMove(1, &id, &vx, &vy);
    EXPECT_TRUE(table->isTouchMoved());
    send(2, 3, 10, 25);
}

// A table hidden while a finger rests on a cell and shown again: the touch that
// ended meanwhile is forgotten with its cell, so the next drag scrolls and the
// next tap reaches its cell.
TEST_F(ControlConformance, ATableHiddenDuringATouchForgetsIt) {
    struct Case {
        const char* how;
        bool cancel;
    };
    const Case cases[] = {{"ended", false}, {"cancelled", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Cells cells;
        cells.extents = {10, 10, 10};
        CCTableView* table = CCTableView::create(&cells, CCSize(32, 30));
        table->setDelegate(&cells);
        table->reloadData();
        cells.events.clear();
        CCTouch* held = touchAt(1, 10, 15);
        EXPECT_TRUE(table->ccTouchBegan(held, nullptr));
        table->setVisible(false);
        if (c.cancel) {
            table->ccTouchCancelled(held, nullptr);
        } else {
            table->ccTouchEnded(held, nullptr);
        }
        table->setVisible(true);
        EXPECT_EQ(table->trackedTouchCount(), 0u);
        EXPECT_EQ(cells.cellEvents(), "highlight:1 unhighlight:1");

        cells.events.clear();
        CCTouch* tap = touchAt(2, 10, 5);
        EXPECT_TRUE(table->ccTouchBegan(tap, nullptr));
        table->ccTouchEnded(tap, nullptr);
        EXPECT_EQ(cells.cellEvents(), "highlight:0 unhighlight:0 touched:0");
        CCTouch* drag = touchAt(3, 10, 5);
        EXPECT_TRUE(table->ccTouchBegan(drag, nullptr));
        moveTo(drag, 10, 25);
        table->ccTouchMoved(drag, nullptr);
        EXPECT_TRUE(table->isTouchMoved());
        table->ccTouchCancelled(drag, nullptr);
    }
}

// A scroll view inside another one, scrolled wholly out of the outer view: what
// it holds beyond its own rectangle stays hidden, also where it would fall inside
// the outer view.
TEST_F(ControlConformance, AScrollViewOutsideItsClippingParentShowsNothing) {
    CCScrollView* outer = CCScrollView::create(CCSize(32, 32));
    outer->setPosition(CCPoint(16, 16));
    outer->setContentSize(CCSize(32, 32));
    CCScrollView* inner = CCScrollView::create(CCSize(20, 20));
    inner->setContentSize(CCSize(20, 200));
    // Content above the inner view: y 30..50 of it, 20..40 of the world.
    CCLayerColor* red = CCLayerColor::create(ccc4(255, 0, 0, 255), 20, 20);
    red->setPosition(CCPoint(0, 30));
    inner->addChild(red);
    outer->addChild(inner);
    CCScene* scene = CCScene::create();
    scene->addChild(outer);
    // At -14 in the outer container the inner view covers y 2..22 of the world,
    // 16..22 inside the outer view; at -26 it covers y -10..10, outside it.
    const gui_test::Pixel kRed{255, 0, 0, 255};
    const float places[] = {-14, -26};
    for (float y : places) {
        SCOPED_TRACE(y);
        inner->setPosition(CCPoint(6, y));
        draw(scene);
        EXPECT_FALSE(pixel(30, 30) == kRed);
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    }
    // Scrolled into the inner view, the red shows where both views overlap only.
    inner->setPosition(CCPoint(6, -14));
    inner->setContentOffset(CCPoint(0, -30));
    draw(scene);
    EXPECT_TRUE(pixel(30, 19) == kRed);
    EXPECT_FALSE(pixel(30, 12) == kRed);
    EXPECT_FALSE(pixel(30, 30) == kRed);
}

// A second finger that lands outside the table is not the table's: the tap of
// the first finger goes on and ends on its own cell.
TEST_F(ControlConformance, AFingerOutsideTheTableLeavesItsTapAlone) {
    struct Case {
        float x, y;  // the second finger
    };
    const Case cases[] = {{10, 50}, {10, -4}, {50, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        Cells cells;
        cells.extents = {10, 10, 10, 10, 10, 10};
        CCTableView* table = CCTableView::create(&cells, CCSize(32, 30));
        table->setDelegate(&cells);
        table->reloadData();
        table->setContentOffset(CCPoint(0, -25));  // rows 2..5, row 2 half below the view
        ASSERT_EQ(shown(table), "2,3,4,5");
        cells.events.clear();
        CCTouch* a = touchAt(1, 10, 15);
        CCTouch* b = touchAt(2, c.x, c.y);
        EXPECT_TRUE(table->ccTouchBegan(a, nullptr));
        EXPECT_FALSE(table->ccTouchBegan(b, nullptr));
        table->ccTouchEnded(a, nullptr);
        EXPECT_EQ(cells.cellEvents(), "highlight:4 unhighlight:4 touched:4");
    }
}

// Rows shorter than the table stand at its top; a tap on the empty space below
// them or above them touches no cell.
TEST_F(ControlConformance, ATapBesideTheRowsTouchesNoCell) {
    Cells cells;
    cells.extents = {10, 10};
    CCTableView* table = CCTableView::create(&cells, CCSize(32, 30));
    table->setDelegate(&cells);
    table->reloadData();
    ASSERT_EQ(table->getContentOffset().y, 10.0f);  // rows at y 10..30
    struct Case {
        float y;
        const char* events;
    };
    const Case cases[] = {{5, ""}, {0, ""}, {12, "highlight:0 unhighlight:0 touched:0"},
                          {25, "highlight:1 unhighlight:1 touched:1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        cells.events.clear();
        CCTouch* t = touchAt(1, 10, c.y);
        EXPECT_TRUE(table->ccTouchBegan(t, nullptr)) << "the view still takes the touch";
        table->ccTouchEnded(t, nullptr);
        EXPECT_EQ(cells.cellEvents(), c.events);
    }
    // Pulled down past its first row, the space above the last row is empty too.
    table->setContentOffset(CCPoint(0, -15));  // rows at y -15..5
    cells.events.clear();
    CCTouch* t = touchAt(1, 10, 20);
    EXPECT_TRUE(table->ccTouchBegan(t, nullptr));
    table->ccTouchEnded(t, nullptr);
    EXPECT_EQ(cells.cellEvents(), "");
}

// In a scaled parent a tap counts where the table shows: ended on the table's
// picture it touches its cell, ended beside it none.
TEST_F(ControlConformance, ATableInAScaledParentTakesTapsWhereItShows) {
    struct Case {
        float scale;
        float beganX, beganY, endedX, endedY;
        const char* events;
    };
    const Case cases[] = {
        {2, 10, 30, 50, 30, "highlight:1 unhighlight:1 touched:1"},  // shows over 0..64, 0..60
        {0.5f, 5, 7, 20, 7, "highlight:1"},                          // shows over 0..16, 0..15
        {1, 10, 15, 20, 15, "highlight:1 unhighlight:1 touched:1"},
        {1, 10, 15, 40, 15, "highlight:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " ended at " << c.endedX << "," << c.endedY);
        Cells cells;
        cells.extents = {10, 10, 10};
        CCTableView* table = CCTableView::create(&cells, CCSize(32, 30));
        table->setDelegate(&cells);
        table->reloadData();
        CCNode* parent = CCNode::create();
        parent->setScale(c.scale);
        parent->addChild(table);
        cells.events.clear();
        CCTouch* t = touchAt(1, c.beganX, c.beganY);
        ASSERT_TRUE(table->ccTouchBegan(t, nullptr));
        moveTo(t, c.endedX, c.endedY);
        table->ccTouchEnded(t, nullptr);
        EXPECT_EQ(cells.cellEvents(), c.events);
    }
}

// A drag past the end of the content whose touch is cancelled (the system took
// the finger) springs back inside, as a released one does.
TEST_F(ControlConformance, ACancelledDragPastTheEdgeSpringsBack) {
    CCScrollView* view = CCScrollView::create(CCSize(32, 32));
    view->setDirection(kCCScrollViewDirectionVertical);
    view->setContentSize(CCSize(32, 64));
    CCScene* scene = CCScene::create();
    scene->addChild(view);
    director->runWithScene(scene);
    frame();
    CCTouch* t = touchAt(1, 10, 5);
    ASSERT_TRUE(view->ccTouchBegan(t, nullptr));
    moveTo(t, 10, 15);
    view->ccTouchMoved(t, nullptr);
    moveTo(t, 10, 30);
    view->ccTouchMoved(t, nullptr);
    EXPECT_NEAR(view->getContentOffset().y, 15, 0.1);  // past the top (0)
    view->ccTouchCancelled(t, nullptr);
    for (int i = 0; i < 30; ++i) frame(1.0f / 60);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, 0);

    // Inside the content a cancelled drag stays where it was.
    view->setContentOffset(CCPoint(0, -20));
    CCTouch* u = touchAt(2, 10, 5);
    ASSERT_TRUE(view->ccTouchBegan(u, nullptr));
    moveTo(u, 10, 15);
    view->ccTouchMoved(u, nullptr);
    moveTo(u, 10, 20);
    view->ccTouchMoved(u, nullptr);
    view->ccTouchCancelled(u, nullptr);
    for (int i = 0; i < 30; ++i) frame(1.0f / 60);
    EXPECT_NEAR(view->getContentOffset().y, -15, 0.1);
}
