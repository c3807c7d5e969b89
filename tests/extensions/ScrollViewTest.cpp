// ScrollViewTest.cpp: the scroll view and the table view under injected touches
// and simulated frames: dragging, deceleration, bounce, clipping as pixels, and
// a long table that shows and reuses only the cells in view.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "actions/CCActionGrid3D.h"
#include "actions/CCActionTiledGrid.h"
#include "control/CCScrollView.h"
#include "control/CCTableView.h"
#include "gui/GUIRenderer.h"
#include "gui/RectClippingNode.h"
#include "gui/UILayer.h"
#include "layers_scenes/CCLayer.h"
#include "layers_scenes/CCScene.h"
#include "menu_nodes/CCMenu.h"
#include "menu_nodes/CCMenuItem.h"

using gui_test::Pixel;

namespace {

const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kBlack{0, 0, 0, 0};

class ScrollRecorder : public CCScrollViewDelegate {
public:
    int scrolls = 0;
    int zooms = 0;
    void scrollViewDidScroll(CCScrollView*) override { ++scrolls; }
    void scrollViewDidZoom(CCScrollView*) override { ++zooms; }
};

// Rows of the given heights (or `count` rows of 10); reuses freed cells when
// `dequeue` is set; `nullAt` gives no cell for that index.
class Rows : public CCTableViewDataSource, public CCTableViewDelegate {
public:
    unsigned int count = 0;
    std::vector<float> heights;
    bool dequeue = true;
    unsigned int nullAt = CC_INVALID_INDEX;
    int created = 0;
    std::vector<std::string> events;

    CCSize tableCellSizeForIndex(CCTableView*, unsigned int idx) override {
        return CCSize(32, idx < heights.size() ? heights[idx] : 10.0f);
    }
    CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int idx) override {
        if (idx == nullAt) return nullptr;
        CCTableViewCell* cell = dequeue ? table->dequeueCell() : nullptr;
        if (cell == nullptr) {
            cell = CCTableViewCell::create();
            ++created;
        }
        return cell;
    }
    unsigned int numberOfCellsInTableView(CCTableView*) override {
        return heights.empty() ? count : static_cast<unsigned int>(heights.size());
    }
    void scrollViewDidScroll(CCScrollView*) override {}
    void scrollViewDidZoom(CCScrollView*) override {}
    void tableCellTouched(CCTableView*, CCTableViewCell* cell) override { note("touched", cell); }
    void tableCellHighlight(CCTableView*, CCTableViewCell* cell) override { note("highlight", cell); }
    void tableCellUnhighlight(CCTableView*, CCTableViewCell* cell) override { note("unhighlight", cell); }
    void tableCellWillRecycle(CCTableView*, CCTableViewCell* cell) override { note("recycle", cell); }

private:
    void note(const char* what, CCTableViewCell* cell) {
        events.push_back(std::string(what) + ":" + std::to_string(cell->getIdx()));
    }
};

}  // namespace

class ScrollViewTest : public GuiTest {
protected:
    // A 32 x 32 view at (16, 16) over content 32 wide and 64 high: red below
    // y 32, green above.
    CCScrollView* makeView() {
        CCScrollView* view = CCScrollView::create(CCSize(32, 32));
        view->setPosition(CCPoint(16, 16));
        view->setDirection(kCCScrollViewDirectionVertical);
        view->setContentSize(CCSize(32, 64));
        CCLayerColor* red = CCLayerColor::create(ccc4(255, 0, 0, 255), 32, 32);
        CCLayerColor* green = CCLayerColor::create(ccc4(0, 255, 0, 255), 32, 32);
        green->setPosition(CCPoint(0, 32));
        view->addChild(red);
        view->addChild(green);
        view->setDelegate(&delegate);
        scene = CCScene::create();
        scene->addChild(view);
        director->runWithScene(scene);
        frame();
        return view;
    }

    // Touches in design coordinates (origin bottom left) through the GL view.
    void touch(int phase, int id, float x, float y) {
        CCEGLView* glView = CCEGLView::sharedOpenGLView();
        float vx = x, vy = 64 - y;
        switch (phase) {
            case 0: glView->handleTouchesBegin(1, &id, &vx, &vy); break;
            case 1: glView->handleTouchesMove(1, &id, &vx, &vy); break;
            case 2: glView->handleTouchesEnd(1, &id, &vx, &vy); break;
            default: glView->handleTouchesCancel(1, &id, &vx, &vy); break;
        }
    }

    ScrollRecorder delegate;
    CCScene* scene = nullptr;
};

TEST_F(ScrollViewTest, ClipsToItsRectangleAndDragsPastTheThresholdOnly) {
    CCScrollView* view = makeView();
    draw(scene);
    EXPECT_EQ(pixel(32, 40), kRed);
    EXPECT_EQ(pixel(32, 20), kRed);
    EXPECT_EQ(pixel(32, 52), kBlack) << "green above the view is clipped";
    EXPECT_EQ(pixel(8, 30), kBlack);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));

    // A first step shorter than 7/160 inch moves nothing; the first longer one
    // moves by nothing either; later ones by their full delta.
    touch(0, 1, 32, 40);
    touch(1, 1, 32, 35);
    EXPECT_FALSE(view->isTouchMoved());
    touch(1, 1, 32, 28);
    EXPECT_TRUE(view->isTouchMoved());
    EXPECT_EQ(view->getContentOffset().y, 0.0f);
    // Touches go through the GL view's coordinate mapping: a little slack.
    touch(1, 1, 32, 20);
    EXPECT_NEAR(view->getContentOffset().y, -8.0f, 0.1f);
    touch(1, 1, 32, 12);  // outside the view: the container stays
    EXPECT_NEAR(view->getContentOffset().y, -8.0f, 0.1f);
    touch(1, 1, 32, 17);  // back inside: from the last point
    EXPECT_NEAR(view->getContentOffset().y, -3.0f, 0.1f);
    touch(1, 1, 32, 50);  // outside above
    touch(1, 1, 32, 37);
    EXPECT_NEAR(view->getContentOffset().y, -16.0f, 0.1f);
    touch(3, 1, 32, 20);  // cancelled: no deceleration
    draw(scene);
    EXPECT_EQ(pixel(32, 44), kGreen);
    EXPECT_EQ(pixel(32, 20), kRed);
    EXPECT_EQ(pixel(32, 10), kBlack) << "red below the view is clipped";
    const float dragged = view->getContentOffset().y;
    frame(0.1f);
    frame(0.1f);
    EXPECT_EQ(view->getContentOffset().y, dragged);
    EXPECT_GT(delegate.scrolls, 0);

    // A touch outside the view is not claimed.
    touch(0, 2, 4, 4);
    EXPECT_EQ(view->trackedTouchCount(), 0u);
    touch(2, 2, 4, 4);
}

namespace {

// A 32 x 32 menu item that counts its activations.
class CountedItem : public CCMenuItem {
public:
    static CountedItem* create(float x, float y) {
        CountedItem* item = new CountedItem();
        item->initWithTarget(nullptr, nullptr);
        item->setContentSize(CCSize(32, 32));
        item->setPosition(CCPoint(x, y));
        item->autorelease();
        return item;
    }
    void activate() override {
        CCMenuItem::activate();
        ++activations;
    }
    int activations = 0;
};

// A menu at the origin of whatever holds it.
CCMenu* menuOf(CCMenuItem* a, CCMenuItem* b) {
    CCMenu* menu = CCMenu::create();
    menu->addChild(a);
    menu->addChild(b);
    menu->ignoreAnchorPointForPosition(false);
    menu->setAnchorPoint(CCPointZero);
    menu->setPosition(CCPointZero);
    return menu;
}

}  // namespace

// A menu inside the view: an item scrolled out of the view's window is not drawn
// there, and a tap on that place neither activates it nor is taken by the menu.
// Items in the window take their taps, wherever the content has scrolled.
TEST_F(ScrollViewTest, AMenuInTheViewTakesTapsOnlyWhereItsItemsShow) {
    CCScrollView* view = makeView();
    CountedItem* low = CountedItem::create(16, 16);    // the view's window at first
    CountedItem* high = CountedItem::create(16, 48);   // above it, clipped
    view->addChild(menuOf(low, high));
    const auto tap = [this](float x, float y) {
        touch(0, 1, x, y);
        touch(2, 1, x, y);
    };
    tap(32, 56);  // on `high`, above the view
    EXPECT_EQ(high->activations, 0) << "an item clipped away took a tap";
    tap(32, 40);
    EXPECT_EQ(low->activations, 1);

    view->setContentOffset(CCPoint(0, -32));  // `high` in the window, `low` below it
    tap(32, 40);
    EXPECT_EQ(high->activations, 1);
    tap(32, 8);
    EXPECT_EQ(low->activations, 1) << "an item clipped away took a tap";
}

// A touch that began on an item in the window and moves out of the window leaves
// the item (still there, unseen) as it leaves any item: unselected, and its end
// activates nothing. Back in the window, the item is selected again.
TEST_F(ScrollViewTest, ATouchMovingOutOfTheViewLeavesTheItem) {
    CCScrollView* view = makeView();
    view->setTouchEnabled(false);  // the menu alone follows the touch
    CountedItem* tall = CountedItem::create(16, 32);  // 16..48 in the view, 32..64 on screen
    tall->setContentSize(CCSize(32, 64));
    view->addChild(menuOf(tall, CountedItem::create(100, 100)));
    touch(0, 1, 32, 40);
    EXPECT_TRUE(tall->isSelected());
    touch(1, 1, 32, 56);  // on the item, above the view
    EXPECT_FALSE(tall->isSelected());
    touch(2, 1, 32, 56);
    EXPECT_EQ(tall->activations, 0);

    touch(0, 2, 32, 40);
    touch(1, 2, 32, 56);
    touch(1, 2, 32, 44);
    EXPECT_TRUE(tall->isSelected());
    touch(2, 2, 32, 44);
    EXPECT_EQ(tall->activations, 1);
}

// The widgets of a layer inside the view show only in its window too: a tap on a
// widget above the window reaches no widget; one in the window does.
TEST_F(ScrollViewTest, AWidgetLayerInTheViewTakesTapsOnlyWhereItsWidgetsShow) {
    CCScrollView* view = makeView();
    UILayer* layer = UILayer::create();
    ASSERT_NE(layer, nullptr);
    gui_test::EventLog log;
    gui_test::TouchRecorder recorder{log};
    UIWidget* tall = gui_test::touchableWidget("tall", 16, 32, 32, 64);  // 16..80 on screen
    tall->addTouchEventListener(&recorder, toucheventselector(gui_test::TouchRecorder::onTouch));
    layer->addWidget(tall);
    view->addChild(layer);
    frame();
    touch(0, 1, 32, 56);  // above the view
    touch(2, 1, 32, 56);
    EXPECT_TRUE(log.entries.empty()) << "a widget clipped away took a tap";
    touch(0, 2, 32, 40);
    touch(2, 2, 32, 40);
    EXPECT_FALSE(log.entries.empty());
}

// The same inside a layout's clipping node: outside its rectangle while it clips,
// and anywhere while it draws nothing, a tap is on none of the items.
TEST_F(ScrollViewTest, AMenuInAClippingRectangleTakesTapsOnlyWhereItsItemsShow) {
    RectClippingNode* clip = RectClippingNode::create();
    ASSERT_NE(clip, nullptr);
    clip->setClippingSize(CCSize(32, 16));
    clip->setPosition(CCPoint(16, 16));
    CountedItem* item = CountedItem::create(16, 16);  // its upper half is outside
    clip->addChild(menuOf(item, CountedItem::create(100, 100)));
    scene = CCScene::create();
    scene->addChild(clip);
    director->runWithScene(scene);
    frame();
    // Inverted (as a script may set it), it shows the items only outside.
    const struct {
        const char* name;
        bool clipping;
        bool enabled;
        float y;
        int taken;
        bool inverted;
    } cases[] = {
        {"inside, clipping", true, true, 24, 1, false},
        {"outside, clipping", true, true, 40, 0, false},
        {"outside, not clipping", false, true, 40, 1, false},
        {"inside, drawing nothing", true, false, 24, 0, false},
        {"inside, clipping inverted", true, true, 24, 0, true},
        {"outside, clipping inverted", true, true, 40, 1, true},
        {"inside, not clipping, inverted", false, true, 24, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clip->setClippingEnabled(c.clipping);
        clip->setEnabled(c.enabled);
        clip->setInverted(c.inverted);
        const int before = item->activations;
        touch(0, 1, 32, c.y);
        touch(2, 1, 32, c.y);
        EXPECT_EQ(item->activations - before, c.taken);
    }
}

// A widget's renderer draws nothing, not even its children, while the widget is
// disabled: a menu under it shows nowhere and takes no tap; enabled again, it does.
TEST_F(ScrollViewTest, AMenuInADisabledWidgetsRendererTakesNoTap) {
    GUIRenderer* renderer = GUIRenderer::create();
    ASSERT_NE(renderer, nullptr);
    renderer->setPosition(CCPoint(16, 16));
    CountedItem* item = CountedItem::create(16, 16);
    renderer->addChild(menuOf(item, CountedItem::create(100, 100)));
    scene = CCScene::create();
    scene->addChild(renderer);
    director->runWithScene(scene);
    frame();
    for (const bool enabled : {false, true}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        renderer->setEnabled(enabled);
        const int before = item->activations;
        touch(0, 1, 32, 32);
        touch(2, 1, 32, 32);
        EXPECT_EQ(item->activations - before, enabled ? 1 : 0);
    }
}

TEST_F(ScrollViewTest, DeceleratesAfterReleaseThenSettles) {
    CCScrollView* view = makeView();
    view->setContentOffset(CCPoint(0, -32));  // green fills the view
    touch(0, 1, 32, 20);
    touch(1, 1, 32, 30);
    touch(1, 1, 32, 36);  // +6: up from -32
    const float released = view->getContentOffset().y;
    EXPECT_NEAR(released, -26.0f, 0.1f);
    touch(2, 1, 32, 36);
    frame(1.0f / 60);  // the new per-frame step starts counting
    // The container goes on by the last step d, then 0.95 d, ... per frame.
    const float d = released + 32.0f;
    frame(1.0f / 60);
    EXPECT_NEAR(view->getContentOffset().y, released + d, 0.001f);
    frame(1.0f / 60);
    EXPECT_NEAR(view->getContentOffset().y, released + d + 0.95f * d, 0.001f);
    for (int i = 0; i < 120; ++i) frame(1.0f / 60);
    // It stopped somewhere inside the bounds and stays.
    const float settled = view->getContentOffset().y;
    EXPECT_LE(settled, 0.0f);
    EXPECT_GE(settled, -32.0f);
    frame(1.0f / 60);
    EXPECT_EQ(view->getContentOffset().y, settled);
}

TEST_F(ScrollViewTest, BouncesBackFromPastTheEdge) {
    CCScrollView* view = makeView();
    // Dragged up past the top of the content: released, it decelerates to the
    // bounce limit (0.2 of the view beyond the edge), then springs back to 0.
    touch(0, 1, 32, 20);
    touch(1, 1, 32, 30);
    touch(1, 1, 32, 40);
    touch(1, 1, 32, 46);
    const float released = view->getContentOffset().y;
    EXPECT_NEAR(released, 16.0f, 0.1f);
    touch(2, 1, 32, 46);
    frame(1.0f / 60);
    frame(1.0f / 60);
    EXPECT_NEAR(view->getContentOffset().y, released + 6.0f, 0.1f);
    frame(1.0f / 60);  // past the limit of 6.4: stops and springs back
    EXPECT_GT(view->getContentOffset().y, 6.4f);
    for (int i = 0; i < 30; ++i) frame(1.0f / 60);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, 0.0f);
    draw(scene);
    EXPECT_EQ(pixel(32, 40), kRed);

    // Content shorter than the view is aligned to its top.
    view->setContentSize(CCSize(32, 16));
    view->relocateContainer(false);
    EXPECT_EQ(view->getContentOffset().x, 0.0f);
    EXPECT_EQ(view->getContentOffset().y, 16.0f);
}

TEST_F(ScrollViewTest, ScriptHandlersAreReplacedAndHandedBack) {
    gui_test::EventLog log;
    CCScriptEngineManager::sharedManager()->setScriptEngine(new gui_test::RecordingEngine(log));
    {
        CCScrollView* view = CCScrollView::create(CCSize(32, 32));
        view->retain();
        view->registerScriptHandler(11, 7);
        view->registerScriptHandler(12, 7);
        view->registerScriptHandler(13, 0);
        EXPECT_EQ(view->getScriptHandler(7), 12);
        EXPECT_EQ(view->getScriptHandler(9), 0);
        view->unregisterScriptHandler(9);
        EXPECT_EQ(log.joined(), "-11");
        view->release();
    }
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
    EXPECT_EQ(log.joined(), "-11 -13 -12");
    CCScriptEngineManager::sharedManager()->setScriptEngine(nullptr);
}

TEST_F(ScrollViewTest, PinchOfTwoTouchesOnOneSpotIsIgnored) {
    CCScrollView* view = makeView();
    touch(0, 1, 30, 30);
    touch(0, 2, 30, 30);
    touch(0, 3, 31, 31);  // a third is still claimed
    EXPECT_EQ(view->trackedTouchCount(), 3u);
    touch(0, 4, 32, 32);  // a fourth is not
    EXPECT_EQ(view->trackedTouchCount(), 3u);
    for (int id = 1; id <= 4; ++id) touch(2, id, 30, 30);
    touch(0, 1, 30, 30);
    touch(0, 2, 30, 30);
    touch(1, 2, 40, 40);
    EXPECT_EQ(view->getZoomScale(), 1.0f);
    touch(2, 1, 30, 30);
    touch(2, 2, 40, 40);
    EXPECT_EQ(view->trackedTouchCount(), 0u);
}

TEST_F(ScrollViewTest, ViewRectangleUnderANegativeScale) {
    CCScrollView* view = CCScrollView::create(CCSize(20, 10));
    CCNode* parent = CCNode::create();
    parent->setScaleX(-2.0f);
    parent->addChild(view);
    const CCRect r = view->getViewRect();
    EXPECT_EQ(r.size.width, 40.0f);
    EXPECT_EQ(r.size.height, 10.0f);
}

// A grid effect bends the clipped view where its parent puts it: a flat one
// changes nothing, one with every tile turned off hides it all.
TEST_F(ScrollViewTest, DrawsThroughItsGridUnderAMovedParent) {
    CCScrollView* view = makeView();
    view->retain();
    view->removeFromParentAndCleanup(false);
    CCNode* parent = CCNode::create();
    parent->setPosition(CCPoint(8, 0));
    parent->addChild(view);
    view->release();
    scene->addChild(parent);
    frame();
    // The view covers x 24..56, y 16..48.
    struct Probe {
        int x, y;
        Pixel want;
    };
    const Probe kProbes[] = {{40, 32, kRed},   {26, 18, kRed},   {54, 46, kRed},
                             {20, 32, kBlack}, {40, 52, kBlack}, {40, 12, kBlack}};
    auto check = [&](const char* when, bool hidden) {
        SCOPED_TRACE(when);
        draw(scene);
        for (const Probe& p : kProbes) {
            SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
            EXPECT_EQ(pixel(p.x, p.y), hidden ? kBlack : p.want);
        }
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    };
    check("plain", false);
    view->runAction(CCWaves3D::create(1, CCSize(4, 4), 1, 0));
    frame();
    ASSERT_NE(view->getGrid(), nullptr);
    check("flat waves", false);
    view->stopAllActions();
    view->runAction(CCTurnOffTiles::create(1, CCSize(4, 4)));
    frame();
    frame(1);
    check("every tile off", true);
}

class TableViewTest : public ScrollViewTest {};

TEST_F(TableViewTest, LaysOutCellsBottomUpAndShowsOnlyThoseInView) {
    Rows rows;
    rows.heights = {40, 50, 60};
    CCTableView* table = CCTableView::create(&rows, CCSize(32, 100));
    table->setDelegate(&rows);
    table->reloadData();
    EXPECT_EQ(table->getContentSize().height, 150.0f);
    EXPECT_EQ(table->getContentOffset().y, -50.0f);
    EXPECT_EQ(table->cellAtIndex(0), nullptr);
    ASSERT_NE(table->cellAtIndex(1), nullptr);
    ASSERT_NE(table->cellAtIndex(2), nullptr);
    EXPECT_EQ(table->cellAtIndex(2)->getPositionY(), 90.0f);
    EXPECT_EQ(table->indexFromOffset(CCPoint(0, 40)), 1u);
    EXPECT_EQ(table->indexFromOffset(CCPoint(0, 151)), CC_INVALID_INDEX);

    // Scrolling cell 2 out of view recycles it.
    table->setContentOffset(CCPoint(0, 20));
    EXPECT_NE(table->cellAtIndex(0), nullptr);
    EXPECT_EQ(table->cellAtIndex(2), nullptr);
    EXPECT_EQ(rows.events.back(), "recycle:2");

    // Fewer cells after a reload: every shown cell is recycled first.
    rows.events.clear();
    rows.heights = {40};
    table->reloadData();
    ASSERT_GE(rows.events.size(), 2u);
    EXPECT_EQ(rows.events[0], "recycle:0");
    EXPECT_EQ(rows.events[1], "recycle:1");
    EXPECT_EQ(table->shownCellCount(), 1u);

    // Empty: nothing shown, nothing found.
    rows.heights.clear();
    rows.count = 0;
    table->reloadData();
    EXPECT_EQ(table->shownCellCount(), 0u);
    EXPECT_EQ(table->indexFromOffset(CCPoint(0, 0)), CC_INVALID_INDEX);
}

TEST_F(TableViewTest, TenThousandRowsKeepAFewCellsAndReuseThem) {
    Rows rows;
    rows.count = 10000;
    CCTableView* table = CCTableView::create(&rows, CCSize(32, 32));
    table->reloadData();
    EXPECT_EQ(table->getContentSize().height, 100000.0f);
    EXPECT_LE(table->shownCellCount(), 5u);
    EXPECT_EQ(table->cellAtIndex(9999)->getIdx(), 9999u);
    for (int step = 0; step < 2000; ++step) {
        table->setContentOffset(CCPoint(0, -100000.0f + 32 + static_cast<float>(step) * 37.0f));
        ASSERT_LE(table->shownCellCount(), 5u);
        ASSERT_LE(table->getContainer()->getChildrenCount(), 5u);
    }
    EXPECT_LE(rows.created, 10) << "cells are reused, not made anew";
    EXPECT_LE(table->freeCellCount(), 16u);

    // A data source that never reuses: the free list stays bounded all the same.
    Rows wasteful;
    wasteful.count = 10000;
    wasteful.dequeue = false;
    CCTableView* other = CCTableView::create(&wasteful, CCSize(32, 32));
    other->reloadData();
    for (int step = 0; step < 500; ++step) other->setContentOffset(CCPoint(0, -99968.0f + static_cast<float>(step) * 37.0f));
    EXPECT_LE(other->freeCellCount(), 16u);

    // No cell for an index: skipped, the others are shown.
    Rows holes;
    holes.count = 3;
    holes.nullAt = 1;
    CCTableView* sparse = CCTableView::create(&holes, CCSize(32, 32));
    sparse->reloadData();
    EXPECT_EQ(sparse->cellAtIndex(1), nullptr);
    EXPECT_NE(sparse->cellAtIndex(0), nullptr);
    EXPECT_NE(sparse->cellAtIndex(2), nullptr);
}

TEST_F(TableViewTest, ATapHighlightsAndTouchesTheCell) {
    Rows rows;
    rows.count = 3;
    CCTableView* table = CCTableView::create(&rows, CCSize(32, 30));
    table->setDelegate(&rows);
    table->setPosition(CCPoint(16, 16));
    table->reloadData();
    CCScene* s = CCScene::create();
    s->addChild(table);
    director->runWithScene(s);
    frame();
    rows.events.clear();
    touch(0, 1, 20, 31);  // row 1 (y 10..20 of the container)
    touch(2, 1, 20, 31);
    EXPECT_EQ(rows.events, (std::vector<std::string>{"highlight:1", "unhighlight:1", "touched:1"}));

    // A drag past the threshold unhighlights and reports no touch.
    rows.events.clear();
    touch(0, 1, 20, 18);
    touch(1, 1, 20, 30);
    touch(2, 1, 20, 30);
    EXPECT_EQ(rows.events.front(), "highlight:0");
    EXPECT_EQ(rows.events.size() >= 2 ? rows.events[1] : "", "unhighlight:0");
    for (const std::string& e : rows.events) EXPECT_EQ(e.find("touched"), std::string::npos);
}

// A table inside a scroll view's window, or a clipping rectangle, shows its rows
// only there: a tap on a row clipped away (above the window) touches no cell, and
// the table does not take the touch. Rows in the window take their taps as before.
TEST_F(TableViewTest, ATableInAClippingNodeTakesTapsOnlyWhereItsRowsShow) {
    const struct {
        const char* name;
        bool inScrollView;
    } holders[] = {{"in a scroll view", true}, {"in a clipping rectangle", false}};
    for (const auto& h : holders) {
        SCOPED_TRACE(h.name);
        CCNode* holder = nullptr;
        if (h.inScrollView) {
            holder = makeView();  // its window: (16..48, 16..48)
        } else {
            RectClippingNode* clip = RectClippingNode::create();
            ASSERT_NE(clip, nullptr);
            clip->setClippingSize(CCSize(32, 32));
            clip->setClippingEnabled(true);
            clip->setPosition(CCPoint(16, 16));
            scene = CCScene::create();
            scene->addChild(clip);
            director->runWithScene(scene);
            holder = clip;
        }
        Rows rows;
        rows.count = 3;
        CCTableView* table = CCTableView::create(&rows, CCSize(32, 30));
        table->setDelegate(&rows);
        table->setPosition(CCPoint(0, 20));  // y 36..66: its top row above the window
        table->reloadData();
        holder->addChild(table);
        frame();
        rows.events.clear();

        touch(0, 1, 32, 60);  // on a row, above the window
        EXPECT_EQ(table->trackedTouchCount(), 0u) << "a touch where the table is clipped away was taken";
        touch(2, 1, 32, 60);
        EXPECT_EQ(rows.events, std::vector<std::string>{}) << "a row clipped away was touched";

        touch(0, 2, 32, 40);  // in the window
        touch(2, 2, 32, 40);
        EXPECT_EQ(rows.events.size(), 3u);
        EXPECT_EQ(rows.events.empty() ? "" : rows.events.back().substr(0, 8), "touched:");
    }
}

// The wheel over the view moves its content 40 points a notch (down shows what is
// below: the offset rises) and stops at the content's ends; off the view it does
// nothing, and a hidden view, or one whose touches are off (the game keeps it
// still), takes nothing.
TEST_F(ScrollViewTest, TheWheelOverTheViewScrollsItToItsEndsOnly) {
    CCScrollView* view = makeView();
    view->setContentSize(CCSize(32, 200));
    view->setContentOffset(CCPoint(0, -168));  // the top of the content in view
    CCMouseDispatcher* mouse = director->getMouseDispatcher();
    struct Turn {
        float dy;
        CCPoint at;
        float offset;  // afterwards
    };
    const Turn turns[] = {{-1, CCPoint(30, 30), -128}, {-0.5f, CCPoint(30, 30), -108},
                          {-10, CCPoint(30, 30), 0},    {1, CCPoint(30, 30), -40},
                          {1, CCPoint(60, 30), -40},    {10, CCPoint(17, 47), -168}};
    for (const Turn& t : turns) {
        SCOPED_TRACE(testing::Message() << t.dy << " at " << t.at.x << "," << t.at.y);
        mouse->dispatchWheel(0, t.dy, t.at);
        EXPECT_FLOAT_EQ(view->getContentOffset().y, t.offset);
    }
    view->setVisible(false);
    mouse->dispatchWheel(0, -1, CCPoint(30, 30));
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -168);
    view->setVisible(true);
    view->setTouchEnabled(false);
    mouse->dispatchWheel(0, -1, CCPoint(30, 30));
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -168);
    view->setTouchEnabled(true);
    mouse->dispatchWheel(0, -1, CCPoint(30, 30));
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -128);
}

// A list inside a scroll view's window shows only there: the wheel over a part of it
// clipped away (above the window) leaves it still; over a part in the window it
// scrolls it.
TEST_F(TableViewTest, TheWheelPassesByATablePartClippedAway) {
    CCScrollView* outer = makeView();  // its window: (16..48, 16..48)
    Rows rows;
    rows.count = 100;
    CCTableView* table = CCTableView::create(&rows, CCSize(32, 30));
    table->setDelegate(&rows);
    table->setPosition(CCPoint(0, 20));  // y 36..66: its top above the window
    table->reloadData();
    outer->addChild(table);
    frame();
    const float top = table->getContentOffset().y;
    director->getMouseDispatcher()->dispatchWheel(0, -1, CCPoint(32, 60));
    EXPECT_FLOAT_EQ(table->getContentOffset().y, top) << "a list clipped away scrolled";
    director->getMouseDispatcher()->dispatchWheel(0, -1, CCPoint(32, 40));
    EXPECT_FLOAT_EQ(table->getContentOffset().y, top + 40);
}

// A table view is a scroll view: the wheel shows the rows below.
TEST_F(TableViewTest, TheWheelScrollsATable) {
    Rows rows;
    rows.count = 100;
    CCTableView* table = CCTableView::create(&rows, CCSize(32, 30));
    table->setDelegate(&rows);
    table->reloadData();
    CCScene* s = CCScene::create();
    s->addChild(table);
    director->runWithScene(s);
    frame();
    const float top = table->getContentOffset().y;
    director->getMouseDispatcher()->dispatchWheel(0, -1, CCPoint(10, 10));
    EXPECT_FLOAT_EQ(table->getContentOffset().y, top + 40);
}
