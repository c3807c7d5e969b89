// GuiReaderBadInputTest.cpp: hostile input reaching the layout reader and the
// extension controls: screens and data sources that arrive with hot updates,
// and the callbacks they run. Whatever they give must end in a refusal or a
// logged line, never in a crash or a sanitizer report.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iterator>
#include <string>

#include "GuiTestSupport.h"
#include "gui/UIHelper.h"
#include "gui/UIWidget.h"
#include "base/CCArray.h"
#include "control/CCTableView.h"
#include "layers_scenes/CCLayer.h"
#include "support/PeakAllocation.h"

namespace {

// Which callback takes the table off the layer that alone holds it.
enum class DropIn { kCellAtIndex, kCellCount, kCellSize, kWillRecycle, kDidScroll };

// Rows of 10 points that hand out fresh or reused cells; the callback named by
// `dropIn` takes the table off `holder` (once) while the table waits on it.
class DroppingRows : public CCTableViewDataSource, public CCTableViewDelegate {
public:
    DropIn dropIn = DropIn::kCellAtIndex;
    CCNode* holder = nullptr;
    bool armed = false;
    bool dropped = false;

    CCSize tableCellSizeForIndex(CCTableView*, unsigned int) override {
        maybeDrop(DropIn::kCellSize);
        return CCSize(30, 10);
    }
    CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int) override {
        CCTableViewCell* cell = dropped ? nullptr : table->dequeueCell();
        maybeDrop(DropIn::kCellAtIndex);
        return cell != nullptr ? cell : CCTableViewCell::create();
    }
    unsigned int numberOfCellsInTableView(CCTableView*) override {
        maybeDrop(DropIn::kCellCount);
        return 20;
    }
    void scrollViewDidScroll(CCScrollView*) override { maybeDrop(DropIn::kDidScroll); }
    void scrollViewDidZoom(CCScrollView*) override {}
    void tableCellTouched(CCTableView*, CCTableViewCell*) override {}
    void tableCellWillRecycle(CCTableView*, CCTableViewCell*) override { maybeDrop(DropIn::kWillRecycle); }

private:
    void maybeDrop(DropIn where) {
        if (!armed || dropped || where != dropIn) return;
        dropped = true;
        holder->removeAllChildrenWithCleanup(true);
    }
};

}  // namespace

class GuiReaderBadInput : public GuiTest {};

// A data source or delegate may close the screen that shows the table (take
// the table off its parent, its last holder) from inside any of its calls;
// the table finishes the call it was in on itself, detached, and is freed
// after.
TEST_F(GuiReaderBadInput, ATableTakenOffInsideItsCallbacksFinishesTheCall) {
    struct Case {
        const char* what;
        DropIn dropIn;
        std::function<void(CCTableView*)> call;
    };
    const Case cases[] = {
        {"cell at index, reloading", DropIn::kCellAtIndex, [](CCTableView* t) { t->reloadData(); }},
        {"cell at index, scrolling", DropIn::kCellAtIndex,
         [](CCTableView* t) { t->setContentOffset(CCPoint(0, -100)); }},
        {"cell at index, one cell again", DropIn::kCellAtIndex, [](CCTableView* t) { t->updateCellAtIndex(19); }},
        {"cell count, reloading", DropIn::kCellCount, [](CCTableView* t) { t->reloadData(); }},
        {"cell count, scrolling", DropIn::kCellCount, [](CCTableView* t) { t->setContentOffset(CCPoint(0, -100)); }},
        {"cell size, reloading", DropIn::kCellSize, [](CCTableView* t) { t->reloadData(); }},
        {"will recycle, reloading", DropIn::kWillRecycle, [](CCTableView* t) { t->reloadData(); }},
        {"will recycle, scrolling", DropIn::kWillRecycle,
         [](CCTableView* t) { t->setContentOffset(CCPoint(0, -100)); }},
        {"did scroll, reloading", DropIn::kDidScroll, [](CCTableView* t) { t->reloadData(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DroppingRows rows;
        rows.dropIn = c.dropIn;
        CCPoolManager::sharedPoolManager()->push();
        CCLayer* holder = CCLayer::create();
        holder->retain();
        rows.holder = holder;
        CCTableView* table = CCTableView::create(&rows, CCSize(30, 30));
        table->setDelegate(&rows);
        holder->addChild(table);
        table->reloadData();
        // From here on the layer alone holds the table, as on a running screen.
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
        ASSERT_EQ(table->retainCount(), 1u);
        rows.armed = true;
        c.call(table);
        EXPECT_TRUE(rows.dropped);
        EXPECT_EQ(holder->getChildrenCount(), 0u);
        holder->release();
        CCPoolManager::sharedPoolManager()->pop();
    }
}

// A screen whose scrolling containers hold one another, read and then dropped
// without being shown: the containers are scheduled for updates from the
// start, so the scheduler alone keeps them until the director ends and lets go
// of every target. The outer one then dies in that sweep and takes its
// children out of the schedule as it goes.
TEST_F(GuiReaderBadInput, AScreenOfNestedScrollViewsNeverShownIsLetGoAtTheEnd) {
    gui_test::writeText(path("nested.json"), R"({"version": "1.2.0.0", "designWidth": 64, "designHeight": 64,
        "widgetTree": {"classname": "ScrollView", "options": {"width": 60, "height": 60, "innerHeight": 90},
          "children": [{"classname": "ScrollView", "options": {"width": 30, "height": 30},
                        "children": [{"classname": "PageView", "options": {"width": 20, "height": 20}}]},
                       {"classname": "DragPanel", "options": {"width": 20, "height": 20}},
                       {"classname": "TextField", "options": {"text": "a"}}]}})");
    CCPoolManager::sharedPoolManager()->push();
    ASSERT_NE(UIHelper::instance()->createWidgetFromJsonFile("nested.json"), nullptr);
    CCPoolManager::sharedPoolManager()->pop();
    director->getScheduler()->unscheduleAll();
}

// The sheets a layout lists are recorded once each, across every layout read:
// a screen listing tens of thousands of them (each missing) is read at the
// pace of its own size, not of its size times the record's.
TEST_F(GuiReaderBadInput, ALayoutListingManySheetsIsReadWithoutStalling) {
    const int sheets = 80000;
    std::string list;
    for (int i = 0; i < sheets; ++i) list += std::string(i > 0 ? "," : "") + "\"s" + std::to_string(i) + ".plist\"";
    gui_test::writeText(path("sheets.json"), R"({"version": "1.0.0.0", "designWidth": 64, "designHeight": 64,
        "textures": [)" + list + R"(], "widgetTree": {"classname": "Panel"}})");
    const auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStdout();
    UIWidget* root = UIHelper::instance()->createWidgetFromJsonFile("sheets.json");
    testing::internal::GetCapturedStdout();
    // A bound against a stall of minutes, far above the read's own time.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_NE(root, nullptr);
    EXPECT_EQ(UIHelper::instance()->getTextureFiles()->count(), static_cast<unsigned int>(sheets));
    // Each still recorded once, and taken out of the record one by one.
    UIHelper::instance()->addSpriteFrame("images/s7.plist");
    UIHelper::instance()->removeSpriteFrame("images/s7.plist");
    UIHelper::instance()->removeSpriteFrame("images/s7.plist");
    EXPECT_EQ(UIHelper::instance()->getTextureFiles()->count(), static_cast<unsigned int>(sheets - 1));
}

namespace {

// A layout of `depth` nested panels (tagged 0, 1, ...) with `leaves` image
// views (tagged from `depth` on) in the innermost one.
std::string nestedLayout(int depth, int leaves) {
    std::string text = R"({"version": "1.0.0.0", "designWidth": 64, "designHeight": 64, "widgetTree": )";
    for (int level = 0; level < depth; ++level) {
        text += R"({"classname": "Panel", "options": {"tag": )" + std::to_string(level) + R"(}, "children": [)";
    }
    for (int i = 0; i < leaves; ++i) {
        text += std::string(i > 0 ? "," : "") + R"({"classname": "ImageView", "options": {"tag": )" +
                std::to_string(depth + i) + "}}";
    }
    for (int level = 0; level < depth; ++level) text += "]}";
    return text + "}";
}

}  // namespace

// A screen hundreds of containers deep with thousands of widgets at the
// bottom costs what its widgets and containers cost apart: each finished
// subtree was copied (its part of the document) and walked (its depth and
// updates) again by every container it was added to. The tree is the one
// written: every level, and the widgets at the bottom in their order.
TEST_F(GuiReaderBadInput, ADeepScreenCostsWhatItsPartsCost) {
    if (!peak_allocation::available()) GTEST_SKIP() << "no allocator hooks without the sanitizer runtime";
    const int depth = 300;
    const int leaves = 2000;
    struct Read {
        long long peak = 0;
        long long total = 0;
    };
    const auto read = [&](const std::string& name, const std::string& text, UIWidget** root) {
        gui_test::writeText(path(name), text);
        Read cost;
        cost.total = peak_allocation::measureTotal([&] {
            cost.peak = peak_allocation::measure([&] {
                *root = UIHelper::instance()->createWidgetFromJsonFile(name.c_str());
            });
        });
        return cost;
    };
    UIWidget* root = nullptr;
    const Read flat = read("flat.json", nestedLayout(1, leaves), &root);
    const Read chain = read("chain.json", nestedLayout(depth, 0), &root);
    const Read deep = read("deep.json", nestedLayout(depth, leaves), &root);
    // Near their sum; the copies and walks were worth the leaves' cost once
    // for every level.
    EXPECT_LT(deep.peak, (flat.peak + chain.peak) * 3 / 2);
    EXPECT_LT(deep.total, (flat.total + chain.total) * 3 / 2);

    ASSERT_NE(root, nullptr);
    UIWidget* bottom = root;
    for (int level = 0; level < depth; ++level) {
        ASSERT_EQ(bottom->getTag(), level);
        if (level + 1 == depth) break;
        ASSERT_EQ(bottom->getChildren()->count(), 1u) << "level " << level;
        bottom = static_cast<UIWidget*>(bottom->getChildren()->objectAtIndex(0));
    }
    ASSERT_EQ(bottom->getChildren()->count(), static_cast<unsigned int>(leaves));
    for (int i = 0; i < leaves; ++i) {
        UIWidget* leaf = static_cast<UIWidget*>(bottom->getChildren()->objectAtIndex(i));
        ASSERT_EQ(leaf->getTag(), depth + i);
        ASSERT_EQ(leaf->getRenderer()->getParent(), bottom->getRenderer());
    }
}
