// ControlsBadInputTest.cpp: hostile input reaching the extension controls: the
// edit box, the scroll view and the table view. Handlers that close the screen
// in the middle of a report, callers that empty a view, data sources that give
// absurd counts: each must end in a refusal or a logged line, never in a crash
// or a sanitizer report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "GuiTestSupport.h"
#include "control/CCEditBoxImplLinux.h"
#include "control/CCScrollView.h"
#include "control/CCTableView.h"
#include "input/CCTouch.h"
#include "layers_scenes/CCLayer.h"
#include "layers_scenes/CCScene.h"
#include "platform/CCIMEDispatcher.h"
#include "support/ChildProcess.h"

namespace {

// An edit box owner with no delegate of its own choosing: `dropAt` names the
// delegate report in which it takes every child off `holder`.
class DroppingOwner : public CCEditBoxImpl, public CCEditBoxDelegate {
public:
    explicit DroppingOwner(CCEditBox* box) : CCEditBoxImpl(box) { setDelegate(this); }
    EditBoxImplLinux* glue = nullptr;
    CCNode* holder = nullptr;
    std::string dropAt;
    std::vector<std::string> heard;

    int getMaxLength() override { return -1; }
    void setText(const char*) override {}
    const char* getText() override { return glue->getFieldText().c_str(); }
    void onEndEditing() override {}
    void editingDidBegin(CCEditBox* box) override { hear("began", box); }
    void textDidChange(CCEditBox* box, const std::string&) override { hear("changed", box); }
    void editingDidEnd(CCEditBox* box) override { hear("ended", box); }
    void returnPressed(CCEditBox* box) override { hear("return", box); }

    void drop(const std::string& at) {
        if (at == dropAt) holder->removeAllChildrenWithCleanup(true);
    }

private:
    void hear(const char* what, CCEditBox* box) {
        heard.push_back(std::string(what) + (box->getScriptEditBoxHandler() != 0 ? "" : "?"));
        drop(what);
    }
};

}  // namespace

class ControlsBadInput : public GuiTest {
protected:
    // Drains the test's pool: from here on only the nodes' holders keep them.
    void drainPool() {
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
    }

    // A touch (0 began, else ended) of finger 1 in design points, origin
    // bottom left, through the GL view.
    void touch(int phase, float x, float y) {
        CCEGLView* view = CCEGLView::sharedOpenGLView();
        int id = 1;
        float vx = x, vy = 64 - y;
        if (phase == 0) {
            view->handleTouchesBegin(1, &id, &vx, &vy);
        } else {
            view->handleTouchesEnd(1, &id, &vx, &vy);
        }
    }
};

// A delegate or a script handler of an edit box may close the screen that
// alone holds the box in any of its reports; that report still reaches the
// listeners after it with a live box, which is freed when it ends. Editing
// steps (open, type, return) stop once the box is gone.
TEST_F(ControlsBadInput, AnEditBoxClosedInsideAReportFinishesIt) {
    struct Case {
        const char* delegateDrop;  // delegate report that drops the box, or ""
        const char* scriptDrop;    // script event that drops it, or ""
        std::vector<std::string> heard;
        const char* scripts;
    };
    const Case cases[] = {
        {"began", "", {"began"}, "7:began -7"},
        {"changed", "", {"began", "changed"}, "7:began 7:changed -7"},
        {"ended", "", {"began", "changed", "ended", "return"}, "7:began 7:changed 7:ended 7:return -7"},
        {"return", "", {"began", "changed", "ended", "return"}, "7:began 7:changed 7:ended 7:return -7"},
        {"", "ended", {"began", "changed", "ended", "return"}, "7:began 7:changed 7:ended 7:return -7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("delegate ") + c.delegateDrop + ", script " + c.scriptDrop);
        gui_test::EventLog scripts;
        gui_test::RecordingEngine* engine = new gui_test::RecordingEngine(scripts);
        CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        CCLayer* holder = CCLayer::create();
        holder->retain();
        CCEditBox* box = CCEditBox::create();
        box->registerScriptEditBoxHandler(7);
        holder->addChild(box);
        DroppingOwner owner(box);
        owner.holder = holder;
        owner.dropAt = c.delegateDrop;
        const std::string scriptDrop = c.scriptDrop;
        engine->onEvent = [&](int, const char* name) {
            if (scriptDrop == name) holder->removeAllChildrenWithCleanup(true);
        };
        EditBoxImplLinux* glue = EditBoxImplLinux::create(CCRect(0, 0, 40, 12), &owner);
        glue->retain();
        owner.glue = glue;
        drainPool();

        glue->openKeyboard();
        if (holder->getChildrenCount() > 0) CCIMEDispatcher::sharedDispatcher()->dispatchInsertText("a", 1);
        if (holder->getChildrenCount() > 0) CCIMEDispatcher::sharedDispatcher()->dispatchInsertText("\n", 1);
        EXPECT_EQ(holder->getChildrenCount(), 0u);
        EXPECT_EQ(owner.heard, c.heard);
        EXPECT_EQ(scripts.joined(), c.scripts);
        // The owner goes with its box: the glue lets go of the keyboard unheard.
        glue->setEditBox(nullptr);
        glue->closeKeyboard();
        glue->release();
        holder->release();
        CCScriptEngineManager::sharedManager()->setScriptEngine(nullptr);
    }
}

// A caller may empty a scroll view (its container among its children) or a
// table view; scrolling, resizing and drawing go on through the container,
// detached, which shows nothing.
TEST_F(ControlsBadInput, AScrollViewEmptiedByACallerGoesOnScrolling) {
    CCLayer* holder = CCLayer::create();
    holder->retain();
    CCScrollView* view = CCScrollView::create(CCSize(32, 32));
    view->setContentSize(CCSize(32, 64));
    holder->addChild(view);
    drainPool();

    view->removeAllChildrenWithCleanup(true);
    view->setContentOffset(CCPoint(0, -10));
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -10);
    view->setContentSize(CCSize(32, 80));
    EXPECT_FLOAT_EQ(view->getContentSize().height, 80);
    view->setZoomScale(2);
    view->relocateContainer(false);
    draw(holder);
    EXPECT_EQ(pixel(16, 16), (gui_test::Pixel{0, 0, 0, 0}));
    holder->release();
}


namespace {

// `count` rows of 10 points, counting the sizes asked for.
class CountedRows : public CCTableViewDataSource {
public:
    unsigned int count = 0;
    unsigned int sizesAsked = 0;
    CCSize tableCellSizeForIndex(CCTableView*, unsigned int) override {
        ++sizesAsked;
        return CCSize(30, 10);
    }
    CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int) override {
        CCTableViewCell* cell = table->dequeueCell();
        return cell != nullptr ? cell : CCTableViewCell::create();
    }
    unsigned int numberOfCellsInTableView(CCTableView*) override { return count; }
};

}  // namespace

// The child half of the test below: a data source whose count went negative
// (an unsigned minus one) or absurd gets a logged refusal and an empty table,
// not a row laid out for each.
TEST_F(ControlsBadInput, DISABLED_AbsurdCellCountsChild) {
    const unsigned int counts[] = {0xFFFFFFFFu, 0x80000000u, 20000000u};
    for (unsigned int count : counts) {
        SCOPED_TRACE(count);
        CountedRows rows;
        rows.count = count;
        testing::internal::CaptureStdout();
        CCTableView* table = CCTableView::create(&rows, CCSize(30, 30));
        table->reloadData();
        table->setContentOffset(CCPoint(0, -100));
        table->updateCellAtIndex(3);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("CCTableView: the data source gives " + std::to_string(count) + " cells"),
                  std::string::npos);
        EXPECT_EQ(rows.sizesAsked, 0u);
        EXPECT_EQ(table->shownCellCount(), 0u);
        EXPECT_EQ(table->getContainer()->getContentSize().height, 0.0f);
        EXPECT_EQ(table->indexFromOffset(CCPoint(0, 5)), CC_INVALID_INDEX);
    }
}

// Run with the sanitizer's allocator refusing more than 256 MB at once, so that
// the laid-out rows of such a count (16 GB of positions for minus one) end the
// child instead of filling the machine's memory.
TEST_F(ControlsBadInput, ATableRefusesAbsurdCellCounts) {
    const char* options = std::getenv("ASAN_OPTIONS");
    const std::string asan = std::string("ASAN_OPTIONS=") + (options != nullptr ? options : "") +
                             ":max_allocation_size_mb=256";
    EXPECT_EQ(runTestInChild("ControlsBadInput.DISABLED_AbsurdCellCountsChild", {asan}), 0);
}

namespace {

// Twenty rows of 10 points, each shown in a fresh cell (none dequeued, so the
// cells recycled pile up in the free list until it lets go of the oldest);
// the delegate logs which cell each report names.
class FreshRows : public CCTableViewDataSource, public CCTableViewDelegate {
public:
    std::vector<std::pair<std::string, CCTableViewCell*>> reports;
    CCSize tableCellSizeForIndex(CCTableView*, unsigned int) override { return CCSize(32, 10); }
    CCTableViewCell* tableCellAtIndex(CCTableView*, unsigned int) override { return CCTableViewCell::create(); }
    unsigned int numberOfCellsInTableView(CCTableView*) override { return 20; }
    void scrollViewDidScroll(CCScrollView*) override {}
    void scrollViewDidZoom(CCScrollView*) override {}
    void tableCellHighlight(CCTableView*, CCTableViewCell* cell) override { report("highlight", cell); }
    void tableCellUnhighlight(CCTableView*, CCTableViewCell* cell) override { report("unhighlight", cell); }
    void tableCellTouched(CCTableView*, CCTableViewCell* cell) override { report("touched", cell); }

private:
    void report(const char* what, CCTableViewCell* cell) {
        (void)cell->getIdx();  // the delegate reads the cell it is given
        reports.emplace_back(what, cell);
    }
};

}  // namespace

// Under a finger that has not moved, the game may reload the rows or scroll
// them away (a live list); the touched cell leaves the table and, with enough
// rows recycled, the free list. The tap still ends on that cell, alive.
TEST_F(ControlsBadInput, ATableTapEndsOnItsCellAfterTheRowsChanged) {
    struct Case {
        const char* what;
        void (*change)(CCTableView*);
    };
    const Case cases[] = {
        {"reloaded", [](CCTableView* t) { for (int i = 0; i < 40; ++i) t->reloadData(); }},
        {"scrolled away and back",
         [](CCTableView* t) {
             for (int i = 0; i < 10; ++i) {
                 t->setContentOffset(CCPoint(0, 0));
                 t->setContentOffset(CCPoint(0, -170));
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshRows rows;
        CCTableView* table = CCTableView::create(&rows, CCSize(32, 30));
        table->setDelegate(&rows);
        table->setPosition(CCPoint(16, 16));
        table->reloadData();
        showInNewScene(table);
        frame();
        touch(0, 20, 31);
        ASSERT_EQ(rows.reports.size(), 1u);
        CCTableViewCell* touched = rows.reports[0].second;
        c.change(table);
        drainPool();
        touch(2, 20, 31);
        EXPECT_EQ(rows.reports, (std::vector<std::pair<std::string, CCTableViewCell*>>{
                                    {"highlight", touched}, {"unhighlight", touched}, {"touched", touched}}));
    }
}

namespace {

// Twenty rows of 10 points in reused cells; `reloadOnce` makes the next
// tableCellAtIndex reload the whole table before it hands out its cell.
class ReloadingRows : public CCTableViewDataSource {
public:
    bool reloadOnce = false;
    CCSize tableCellSizeForIndex(CCTableView*, unsigned int) override { return CCSize(30, 10); }
    CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int) override {
        CCTableViewCell* cell = table->dequeueCell();
        if (reloadOnce) {
            reloadOnce = false;
            table->reloadData();
        }
        return cell != nullptr ? cell : CCTableViewCell::create();
    }
    unsigned int numberOfCellsInTableView(CCTableView*) override { return 20; }
};

// The rows of the cells on the container, in order, or "" when the table's
// count of shown cells disagrees with the container.
std::string shownRows(CCTableView* table) {
    CCArray* cells = table->getContainer()->getChildren();
    const unsigned int count = cells != nullptr ? cells->count() : 0;
    if (count != table->shownCellCount()) return "";
    std::vector<unsigned int> rows;
    for (unsigned int i = 0; i < count; ++i) rows.push_back(static_cast<CCTableViewCell*>(cells->objectAtIndex(i))->getIdx());
    std::sort(rows.begin(), rows.end());
    std::string text;
    for (unsigned int row : rows) text += (text.empty() ? "" : " ") + std::to_string(row);
    return text;
}

}  // namespace

// A data source may reload the table from inside tableCellAtIndex while the
// table is laying out its rows; every row in view is then shown by one cell,
// and scrolling afterwards keeps the container and the table's bookkeeping in
// step.
TEST_F(ControlsBadInput, ATableReloadedFromItsDataSourceShowsEachRowOnce) {
    ReloadingRows rows;
    CCTableView* table = CCTableView::create(&rows, CCSize(30, 30));
    table->reloadData();
    rows.reloadOnce = true;
    table->reloadData();
    EXPECT_FALSE(rows.reloadOnce);
    EXPECT_EQ(shownRows(table), "17 18 19");
    struct Step {
        float offset;
        const char* rows;
    };
    const Step steps[] = {{-50, "4 5 6 7"}, {0, "0 1 2"}, {-80, "7 8 9 10 11"}, {-170, "17 18 19"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.offset);
        table->setContentOffset(CCPoint(0, step.offset));
        EXPECT_EQ(shownRows(table), step.rows);
    }
}

namespace {

// Twenty rows of 10 points; in the answer or notice named by `leaveAt` (once
// `armed`) it takes itself off the table, as a screen closing its list does.
class LeavingRows : public CCTableViewDataSource, public CCTableViewDelegate {
public:
    std::string leaveAt;
    bool armed = false;
    CCSize tableCellSizeForIndex(CCTableView* table, unsigned int idx) override {
        if (idx == 2) leave(table, "size");
        return CCSize(30, 10);
    }
    CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int) override {
        leave(table, "cell");
        CCTableViewCell* cell = table->dequeueCell();
        return cell != nullptr ? cell : CCTableViewCell::create();
    }
    unsigned int numberOfCellsInTableView(CCTableView* table) override {
        leave(table, "count");
        return 20;
    }
    void tableCellWillRecycle(CCTableView* table, CCTableViewCell*) override { leave(table, "recycle"); }
    void tableCellTouched(CCTableView*, CCTableViewCell*) override {}
    void scrollViewDidScroll(CCScrollView*) override {}
    void scrollViewDidZoom(CCScrollView*) override {}

private:
    void leave(CCTableView* table, const char* at) {
        if (armed && leaveAt == at) table->setDataSource(nullptr);
    }
};

}  // namespace

// A data source may take itself off the table in any of its answers, or the
// delegate in a recycle notice, while the table lays out its rows or fills one:
// the table asks it nothing more and shows what it was given.
TEST_F(ControlsBadInput, ATableWhoseDataSourceLeavesMidwayAsksItNothingMore) {
    struct Case {
        const char* leaveAt;
        void (*step)(CCTableView*);
        const char* rows;
    };
    const Case cases[] = {
        {"count", [](CCTableView* t) { t->reloadData(); }, ""},
        {"size", [](CCTableView* t) { t->reloadData(); }, ""},
        {"count", [](CCTableView* t) { t->updateCellAtIndex(18); }, "17 19"},
        {"recycle", [](CCTableView* t) { t->updateCellAtIndex(18); }, "17 19"},
        {"cell", [](CCTableView* t) { t->setContentOffset(CCPoint(0, -150)); }, "14 17"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leaveAt);
        LeavingRows rows;
        rows.leaveAt = c.leaveAt;
        CCTableView* table = CCTableView::create(&rows, CCSize(30, 30));
        table->setDelegate(&rows);
        table->reloadData();
        ASSERT_EQ(shownRows(table), "17 18 19");
        rows.armed = true;
        c.step(table);
        EXPECT_EQ(table->getDataSource(), nullptr);
        EXPECT_EQ(shownRows(table), c.rows);
    }
}

namespace {

// Twenty rows of 10 points (the ones of ReloadingRows); its delegate writes
// down the notices it hears and, on an unhighlight notice, does `onUnhighlight`
// to the table, as a list that turns itself off while a popup shows does.
class TapNotices : public CCTableViewDelegate {
public:
    std::vector<std::string> heard;
    void (*onUnhighlight)(CCTableView*) = nullptr;
    void scrollViewDidScroll(CCScrollView*) override {}
    void scrollViewDidZoom(CCScrollView*) override {}
    void tableCellHighlight(CCTableView*, CCTableViewCell* cell) override { hear("highlight", cell); }
    void tableCellTouched(CCTableView*, CCTableViewCell* cell) override { hear("touched", cell); }
    void tableCellUnhighlight(CCTableView* table, CCTableViewCell* cell) override {
        hear("unhighlight", cell);
        if (onUnhighlight != nullptr) onUnhighlight(table);
    }

private:
    void hear(const char* what, CCTableViewCell* cell) {
        heard.push_back(std::string(what) + ":" + std::to_string(cell->getIdx()));
    }
};

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : " ") + item;
    return text;
}

}  // namespace

// The delegate's unhighlight notice may turn the table's touches off, which
// ends the touch in progress, or take the delegate off the table: every way a
// touch leaves its cell unhighlights that cell once.
TEST_F(ControlsBadInput, AnUnhighlightNoticeThatEndsTheTouchEndsItOnce) {
    struct Case {
        const char* what;
        void (*end)(CCTableView*, CCTouch*);
        const char* heard;
        void (*onUnhighlight)(CCTableView*) = [](CCTableView* t) { t->setTouchEnabled(false); };
    };
    const Case cases[] = {
        {"ended", [](CCTableView* t, CCTouch* touch) { t->ccTouchEnded(touch, nullptr); },
         "highlight:17 unhighlight:17 touched:17"},
        // A delegate that lets go of the table on the unhighlight hears no tap.
        {"ended, the delegate gone", [](CCTableView* t, CCTouch* touch) { t->ccTouchEnded(touch, nullptr); },
         "highlight:17 unhighlight:17", [](CCTableView* t) { t->setDelegate(nullptr); }},
        {"cancelled", [](CCTableView* t, CCTouch* touch) { t->ccTouchCancelled(touch, nullptr); },
         "highlight:17 unhighlight:17"},
        {"moved",
         [](CCTableView* t, CCTouch* touch) {
             touch->setTouchInfo(1, 10, 64 - 30);
             t->ccTouchMoved(touch, nullptr);
         },
         "highlight:17 unhighlight:17"},
        {"second finger",
         [](CCTableView* t, CCTouch*) {
             CCTouch* second = new CCTouch();
             second->autorelease();
             second->setTouchInfo(2, 20, 64 - 20);
             t->ccTouchBegan(second, nullptr);
         },
         "highlight:17 unhighlight:17"},
        {"hidden", [](CCTableView* t, CCTouch* touch) {
             t->setVisible(false);
             t->ccTouchEnded(touch, nullptr);
         },
         "highlight:17 unhighlight:17"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReloadingRows rows;
        TapNotices notices;
        notices.onUnhighlight = c.onUnhighlight;
        CCTableView* table = CCTableView::create(&rows, CCSize(30, 30));
        table->setDelegate(&notices);
        table->reloadData();
        showInNewScene(table);
        frame();
        CCTouch* touch = new CCTouch();
        touch->autorelease();
        touch->setTouchInfo(1, 10, 64 - 5);
        ASSERT_TRUE(table->ccTouchBegan(touch, nullptr));
        c.end(table, touch);
        EXPECT_EQ(joined(notices.heard), c.heard);
        EXPECT_EQ(table->trackedTouchCount(), 0u);
    }
}

namespace {

// Twenty rows of 10 points, each in a fresh cell; `updateRow` makes the next
// tableCellAtIndex for that row update the row itself first (a list that
// refreshes a row when its data arrives), once.
class RefreshingRows : public CCTableViewDataSource {
public:
    unsigned int updateRow = CC_INVALID_INDEX;
    CCSize tableCellSizeForIndex(CCTableView*, unsigned int) override { return CCSize(30, 10); }
    CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int idx) override {
        if (idx == updateRow) {
            updateRow = CC_INVALID_INDEX;
            table->updateCellAtIndex(idx);
        }
        return CCTableViewCell::create();
    }
    unsigned int numberOfCellsInTableView(CCTableView*) override { return 20; }
};

}  // namespace

// A data source may update the row the table asks it for from inside its
// answer: the row shows one cell, the last handed out, and scrolling away
// takes it off with the others.
TEST_F(ControlsBadInput, ARowUpdatedFromInsideItsOwnCellAnswerShowsOneCell) {
    RefreshingRows rows;
    CCTableView* table = CCTableView::create(&rows, CCSize(30, 30));
    table->reloadData();
    ASSERT_EQ(shownRows(table), "17 18 19");
    rows.updateRow = 18;
    table->updateCellAtIndex(18);
    EXPECT_EQ(shownRows(table), "17 18 19");
    table->setContentOffset(CCPoint(0, 0));
    EXPECT_EQ(shownRows(table), "0 1 2");
}

namespace {

// Twenty rows of 10 points, each in a fresh cell; the delegate updates the row
// of the cell it hears is recycled (a list that refreshes a row on any
// change), once, when `refreshOnRecycle`.
class RecycleRefresh : public CCTableViewDataSource, public CCTableViewDelegate {
public:
    bool refreshOnRecycle = false;
    CCSize tableCellSizeForIndex(CCTableView*, unsigned int) override { return CCSize(30, 10); }
    CCTableViewCell* tableCellAtIndex(CCTableView*, unsigned int) override { return CCTableViewCell::create(); }
    unsigned int numberOfCellsInTableView(CCTableView*) override { return 20; }
    void tableCellWillRecycle(CCTableView* table, CCTableViewCell* cell) override {
        if (!refreshOnRecycle) return;
        refreshOnRecycle = false;
        table->updateCellAtIndex(cell->getIdx());
    }
    void tableCellTouched(CCTableView*, CCTableViewCell*) override {}
    void scrollViewDidScroll(CCScrollView*) override {}
    void scrollViewDidZoom(CCScrollView*) override {}
};

}  // namespace

// The delegate may update a row from the notice that its cell is recycled: the
// cell goes to the free list once, so that no two rows are later shown by it.
TEST_F(ControlsBadInput, ACellRecycledFromItsOwnRecycleNoticeIsFreedOnce) {
    RecycleRefresh rows;
    CCTableView* table = CCTableView::create(&rows, CCSize(30, 30));
    table->setDelegate(&rows);
    table->reloadData();
    ASSERT_EQ(shownRows(table), "17 18 19");
    rows.refreshOnRecycle = true;
    table->updateCellAtIndex(18);
    EXPECT_EQ(shownRows(table), "17 18 19");
    std::vector<CCTableViewCell*> freed;
    while (CCTableViewCell* cell = table->dequeueCell()) freed.push_back(cell);
    std::sort(freed.begin(), freed.end());
    EXPECT_TRUE(std::adjacent_find(freed.begin(), freed.end()) == freed.end()) << "a cell is in the free list twice";
    // Every row shows a cell of its own while the list scrolls through.
    for (float offset : {-150.0f, -100.0f, -40.0f, 0.0f}) {
        SCOPED_TRACE(offset);
        table->setContentOffset(CCPoint(0, offset));
        EXPECT_NE(shownRows(table), "");
    }
}

namespace {

// Twenty rows of 10 points, each in a fresh cell; the first recycle notice
// after `armed` does `react` to the table with the row of the cell recycled.
class ReactingRows : public CCTableViewDataSource, public CCTableViewDelegate {
public:
    bool armed = false;
    void (*react)(CCTableView*, unsigned int) = nullptr;
    CCSize tableCellSizeForIndex(CCTableView*, unsigned int) override { return CCSize(30, 10); }
    CCTableViewCell* tableCellAtIndex(CCTableView*, unsigned int) override { return CCTableViewCell::create(); }
    unsigned int numberOfCellsInTableView(CCTableView*) override { return 20; }
    void tableCellWillRecycle(CCTableView* table, CCTableViewCell* cell) override {
        if (!armed) return;
        armed = false;
        react(table, cell->getIdx());
    }
    void tableCellTouched(CCTableView*, CCTableViewCell*) override {}
    void scrollViewDidScroll(CCScrollView*) override {}
    void scrollViewDidZoom(CCScrollView*) override {}
};

}  // namespace

// While a reload takes the shown cells off, the delegate may scroll the table
// or update a row from the recycle notice: the reload lays out the rows in view
// afterwards, and no cell it let go of stays on the container.
TEST_F(ControlsBadInput, ARowShownFromARecycleNoticeOfAReloadLeavesNoStrayCell) {
    struct Case {
        const char* what;
        void (*react)(CCTableView*, unsigned int);
    };
    const Case cases[] = {
        {"scrolled", [](CCTableView* t, unsigned int) { t->setContentOffset(CCPoint(0, -20)); }},
        {"its row updated", [](CCTableView* t, unsigned int row) { t->updateCellAtIndex(row); }},
        {"the next row updated", [](CCTableView* t, unsigned int row) { t->updateCellAtIndex(row + 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReactingRows rows;
        rows.react = c.react;
        CCTableView* table = CCTableView::create(&rows, CCSize(30, 30));
        table->setDelegate(&rows);
        table->reloadData();
        table->setContentOffset(CCPoint(0, -100));
        ASSERT_EQ(shownRows(table), "9 10 11 12");
        rows.armed = true;
        table->reloadData();
        EXPECT_FALSE(rows.armed);
        EXPECT_EQ(shownRows(table), "17 18 19");
        table->setContentOffset(CCPoint(0, -100));
        EXPECT_EQ(shownRows(table), "9 10 11 12");
    }
}

namespace {

// Twenty rows of 10 points but row 5, whose length is `bad`.
class OneBadRow : public CCTableViewDataSource {
public:
    float bad = 0;
    CCSize tableCellSizeForIndex(CCTableView*, unsigned int idx) override {
        return CCSize(30, idx == 5 ? bad : 10.0f);
    }
    CCTableViewCell* tableCellAtIndex(CCTableView*, unsigned int) override { return CCTableViewCell::create(); }
    unsigned int numberOfCellsInTableView(CCTableView*) override { return 20; }
};

}  // namespace

// A row whose length is NaN, infinite or negative is laid out 0 long with a
// logged line; the other rows keep their places, and the list shows, scrolls
// and finds them as before.
TEST_F(ControlsBadInput, ARowOfNoRealLengthLeavesTheOtherRowsInPlace) {
    const float lengths[] = {NAN, INFINITY, -INFINITY, -30.0f};
    for (float length : lengths) {
        SCOPED_TRACE(length);
        OneBadRow rows;
        rows.bad = length;
        testing::internal::CaptureStdout();
        CCTableView* table = CCTableView::create(&rows, CCSize(30, 30));
        table->reloadData();
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("CCTableView: the data source gives 1 row(s) a length"), std::string::npos) << log;
        EXPECT_NE(log.find("(row 5: "), std::string::npos) << log;
        EXPECT_EQ(table->getContentSize().height, 190.0f);
        EXPECT_EQ(shownRows(table), "17 18 19");
        table->setContentOffset(CCPoint(0, 0));
        EXPECT_EQ(shownRows(table), "0 1 2");
        EXPECT_EQ(table->indexFromOffset(CCPoint(0, 55)), 6u);
    }
    // Rows each of a length a float holds, whose sum it does not: the row that
    // would end past it is laid out 0 long.
    struct HugeRows : OneBadRow {
        CCSize tableCellSizeForIndex(CCTableView*, unsigned int idx) override {
            return CCSize(30, idx == 5 || idx == 6 ? 3.0e38f : 10.0f);
        }
    } huge;
    testing::internal::CaptureStdout();
    CCTableView* table = CCTableView::create(&huge, CCSize(30, 30));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("gives 1 row(s) a length that is negative, not finite or too large (row 6: 3e+38)"),
              std::string::npos)
        << log;
    EXPECT_TRUE(std::isfinite(table->getContentSize().height));
}

namespace {

// Three rows of 10 points; the cell of row `holding` holds the table itself.
class CellHoldingItsTable : public CCTableViewDataSource {
public:
    unsigned int holding = 1;
    CCSize tableCellSizeForIndex(CCTableView*, unsigned int) override { return CCSize(30, 10); }
    CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int idx) override {
        CCTableViewCell* cell = CCTableViewCell::create();
        if (idx == holding) cell->addChild(table);
        return cell;
    }
    unsigned int numberOfCellsInTableView(CCTableView*) override { return 3; }
};

}  // namespace

// A node put into a scroll view's content that would then hold the view (the
// view itself while its container is off it, a cell given the table) is
// refused with a line: kept, the two held each other and neither was ever
// freed.
TEST_F(ControlsBadInput, ANodeThatWouldHoldItsOwnScrollViewIsRefused) {
    CCScrollView* view = CCScrollView::create(CCSize(20, 20));
    view->retain();
    drainPool();
    view->removeAllChildrenWithCleanup(true);
    testing::internal::CaptureStdout();
    view->addChild(view);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(view->getParent(), nullptr);
    EXPECT_NE(log.find("CCScrollView::addChild: a node cannot be its own descendant"), std::string::npos) << log;
    EXPECT_EQ(view->retainCount(), 1u);
    view->release();

    CellHoldingItsTable rows;
    CCTableView* table = CCTableView::create(&rows, CCSize(30, 30));
    table->retain();
    drainPool();
    testing::internal::CaptureStdout();
    table->reloadData();
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("CCTableView: the cell given for row 1 cannot be shown in the table; the row stays empty"),
              std::string::npos)
        << log;
    // The refused cell is let go with the pool; a cell asked for again shows
    // the row (the table, on a cell already, is not taken by the new one).
    drainPool();
    for (unsigned int row = 0; row < 3; ++row) {
        CCTableViewCell* cell = table->cellAtIndex(row);
        ASSERT_NE(cell, nullptr) << row;
        EXPECT_EQ(cell->getParent(), table->getContainer()) << row;
    }
    EXPECT_EQ(table->getParent(), nullptr);
    EXPECT_EQ(table->retainCount(), 1u);
    table->release();
}

namespace {

// Twenty rows of 10 points, each in a fresh cell. `updateRow` makes the next
// tableCellAtIndex for that row update the row itself first, once; the
// delegate then updates the row of the next cell it hears is recycled, once.
class RefreshingRowsAndDelegate : public RecycleRefresh {
public:
    unsigned int updateRow = CC_INVALID_INDEX;
    CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int idx) override {
        if (idx == updateRow) {
            updateRow = CC_INVALID_INDEX;
            table->updateCellAtIndex(idx);
            refreshOnRecycle = true;
        }
        return CCTableViewCell::create();
    }
};

}  // namespace

// The cell a nested update left in the row gives way to the one the outer
// update holds; the delegate may fill the row once more from the notice that
// this cell is recycled. The row still shows one cell, and scrolling away
// takes every cell off.
TEST_F(ControlsBadInput, ARowRefilledWhileItsNestedCellGivesWayShowsOneCell) {
    RefreshingRowsAndDelegate rows;
    CCTableView* table = CCTableView::create(&rows, CCSize(30, 30));
    table->setDelegate(&rows);
    table->reloadData();
    ASSERT_EQ(shownRows(table), "17 18 19");
    rows.updateRow = 18;
    table->updateCellAtIndex(18);
    // Checked before scrolling: with two cells in one row the scroll never
    // ends.
    ASSERT_EQ(shownRows(table), "17 18 19");
    table->setContentOffset(CCPoint(0, 0));
    EXPECT_EQ(shownRows(table), "0 1 2");
}
