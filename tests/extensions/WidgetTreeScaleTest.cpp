// WidgetTreeScaleTest.cpp: trees as large as a script may build (long lists,
// deep nests) cost work in proportion to what is asked of them; the bounds of
// seconds here only guard a hang, the fixtures being far past what the old
// walks managed in them.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionManager.h"
#include "base/CCArray.h"
#include "director/CCDirector.h"
#include "gui/Layout.h"
#include "gui/UILayer.h"
#include "gui/UIRootWidget.h"
#include "gui/UIScrollView.h"
#include "gui/UIWidget.h"
#include "nodes/CCNode.h"
#include "scheduler/CCScheduler.h"

namespace {

// Fails the test (once) when the seconds are up; checked every so many steps.
class HangGuard {
public:
    explicit HangGuard(int seconds) : m_end(std::chrono::steady_clock::now() + std::chrono::seconds(seconds)) {}
    bool overdue(int step) const { return step % 500 == 0 && std::chrono::steady_clock::now() > m_end; }

private:
    std::chrono::steady_clock::time_point m_end;
};

// A render node that runs a hook while it is cleaned up (as a script's cleanup
// handler of the node would).
class HookedNode : public CCNode {
public:
    static HookedNode* create() {
        HookedNode* node = new HookedNode();
        node->init();
        node->autorelease();
        return node;
    }
    void cleanup() override {
        if (cleanups != nullptr) ++*cleanups;
        if (onCleanup) {
            std::function<void()> hook = onCleanup;
            onCleanup = nullptr;
            hook();
        }
        CCNode::cleanup();
    }
    std::function<void()> onCleanup;
    int* cleanups = nullptr;  // counts every cleanup when set
};

class HookedWidget : public UIWidget {
public:
    static HookedWidget* create() {
        HookedWidget* widget = new HookedWidget();
        if (widget->init()) {
            widget->autorelease();
            return widget;
        }
        delete widget;
        return nullptr;
    }
    HookedNode* node() { return static_cast<HookedNode*>(getRenderer()); }

protected:
    void initRenderer() override {
        if (m_pRenderer == nullptr) m_pRenderer = HookedNode::create();
    }
};

}  // namespace

// Counts its hit tests.
class CountingWidget : public UIWidget {
public:
    static CountingWidget* create(int* hitTests) {
        CountingWidget* widget = new CountingWidget();
        if (!widget->init()) {
            delete widget;
            return nullptr;
        }
        widget->autorelease();
        widget->m_hitTests = hitTests;
        return widget;
    }
    bool hitTest(const CCPoint& pt) override {
        ++*m_hitTests;
        return UIWidget::hitTest(pt);
    }

private:
    int* m_hitTests = nullptr;
};

class WidgetTreeScaleTest : public GuiTest {};

// A list of many rows, as a chat log or an inventory grows one. Each add and
// each removal looked through every sibling for the child: 20,000 rows took
// about a second under the sanitizers, 100,000 far longer than the bound.
TEST_F(WidgetTreeScaleTest, ManySiblingsComeAndGoWithoutAHang) {
    constexpr int kCount = 100000;
    const HangGuard guard(60);
    UIWidget* list = UIWidget::create();
    UIWidget* first = nullptr;
    UIWidget* last = nullptr;
    for (int i = 0; i < kCount; ++i) {
        UIWidget* row = UIWidget::create();
        ASSERT_TRUE(list->addChild(row));
        if (i == 0) first = row;
        last = row;
        ASSERT_FALSE(guard.overdue(i)) << "added " << i << " of " << kCount;
    }
    // Still refused: a child already there, the list itself.
    EXPECT_FALSE(list->addChild(first));
    EXPECT_FALSE(list->addChild(last));
    EXPECT_FALSE(list->addChild(list));
    ASSERT_EQ(list->getChildren()->count(), static_cast<unsigned int>(kCount));

    // A few rows go from the front, one by one, as old lines leave a log.
    for (int i = 0; i < 100; ++i) {
        UIWidget* row = static_cast<UIWidget*>(list->getChildren()->objectAtIndex(0));
        ASSERT_TRUE(list->removeChild(row));
        ASSERT_FALSE(guard.overdue(i)) << "removed " << i << " from the front";
    }
    EXPECT_FALSE(list->removeChild(first)) << "gone already";
    // The last row moves to the front and back again.
    last->setZOrder(-1);
    EXPECT_EQ(list->getChildren()->objectAtIndex(0), last);
    last->setZOrder(0);
    EXPECT_EQ(list->getChildren()->lastObject(), last);
    // The rest go from the back.
    list->removeAllChildren();
    EXPECT_FALSE(guard.overdue(0)) << "emptying the list hung";
    EXPECT_EQ(list->getChildren()->count(), 0u);
    EXPECT_EQ(list->getRenderer()->getChildrenCount(), 0u);
}

// A widget its parent is taking off has no parent link while its render node
// is cleaned up, but that node is still under the parent's. Added to another
// widget then, it joined that widget's children while its render node stayed
// with the old parent and was then let go: a child that is never drawn.
TEST_F(WidgetTreeScaleTest, AWidgetBeingTakenOffJoinsNoOtherTreeMeanwhile) {
    UIWidget* parent = UIWidget::create();
    UIWidget* other = UIWidget::create();
    HookedWidget* child = HookedWidget::create();
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(parent->addChild(child));
    bool addedMeanwhile = true;
    bool addedAgainMeanwhile = true;
    child->node()->onCleanup = [&] {
        addedMeanwhile = other->addChild(child);
        addedAgainMeanwhile = parent->addChild(child);
    };
    ASSERT_TRUE(parent->removeChild(child));
    EXPECT_FALSE(addedMeanwhile);
    EXPECT_FALSE(addedAgainMeanwhile);
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(other->getChildren()->count(), 0u);
    EXPECT_EQ(parent->getChildren()->count(), 0u);
    // Off both, it may be added anew, render node and all.
    ASSERT_TRUE(other->addChild(child));
    EXPECT_EQ(child->getRenderer()->getParent(), other->getRenderer());
}

// A tree thousands of levels deep, freed: each widget, freed by the removal
// that took it off its parent, lets go of its own children. Each of those
// removals suspended and cleaned up the child's whole tree again, so a render
// node N levels down was cleaned up N times (its script's cleanup handler run
// as often) and freeing the tree took depth x size steps. A node that joins
// the tree while it is being freed is still cleaned up, and a widget a script
// keeps stays suspended until it is added again.
TEST_F(WidgetTreeScaleTest, AFreedDeepTreeCleansUpEachNodeOnce) {
    struct Case {
        const char* name;
        int levels;
        int kept;     // the level of a widget a script keeps, or -1
        int joinAt;   // the level whose cleanup adds a widget to the level above, or -1
        int most;     // the most cleanups of a level's node
    };
    // A widget that joins a level already cleaned up is cleaned up by the
    // next removal, which goes through the whole tree below it once more.
    const Case kCases[] = {
        {"a chain freed from its top", 3000, -1, -1, 1},
        {"a widget of the chain kept", 50, 20, -1, 1},
        {"a widget joining while the chain is freed", 50, -1, 10, 2},
    };
    CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<int> cleanups(static_cast<size_t>(c.levels), 0);
        std::vector<HookedWidget*> chain;
        for (int i = 0; i < c.levels; ++i) {
            HookedWidget* widget = HookedWidget::create();
            ASSERT_NE(widget, nullptr);
            widget->node()->cleanups = &cleanups[static_cast<size_t>(i)];
            if (i > 0) {
                ASSERT_TRUE(chain.back()->addChild(widget));
            }
            chain.push_back(widget);
        }
        chain.front()->retain();
        HookedWidget* kept = c.kept >= 0 ? chain[static_cast<size_t>(c.kept)] : nullptr;
        if (kept != nullptr) {
            kept->retain();
            kept->setUpdateEnabled(true);
        }
        int joinedCleanups = 0;
        if (c.joinAt >= 0) {
            UIWidget* above = chain[static_cast<size_t>(c.joinAt) - 1];
            chain[static_cast<size_t>(c.joinAt)]->node()->onCleanup = [above, &joinedCleanups] {
                HookedWidget* joined = HookedWidget::create();
                joined->node()->cleanups = &joinedCleanups;
                above->addChild(joined);
            };
        }
        // Off the pool: the tree goes with the last release.
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
        const unsigned int updatesBefore = scheduler->getUpdateTargetCount();
        chain.front()->release();

        int level = 0;
        for (int count : cleanups) {
            // The top is freed without a parent: nothing cleans up its own node.
            if (level == 0) {
                EXPECT_EQ(count, 0);
            } else {
                ASSERT_GE(count, 1) << "level " << level;
                ASSERT_LE(count, c.most) << "level " << level;
            }
            ++level;
        }
        if (c.joinAt >= 0) {
            EXPECT_GE(joinedCleanups, 1) << "the widget that joined was not cleaned up";
        }
        if (kept != nullptr) {
            EXPECT_EQ(kept->getParent(), nullptr);
            EXPECT_EQ(scheduler->getUpdateTargetCount(), updatesBefore - 1) << "the kept widget still updates";
            UIWidget* parent = UIWidget::create();
            ASSERT_TRUE(parent->addChild(kept));
            EXPECT_EQ(scheduler->getUpdateTargetCount(), updatesBefore) << "the kept widget does not update again";
            parent->removeChild(kept);
            kept->release();
        }
    }
}

// The wheel turns the scroll container under the pointer, as a touch would
// find it: the topmost widget there that the layouts clipping it show. A
// widget under a clipping layout that does not show the point is never found,
// yet each was hit-tested, each test walking up to the root: a screen of long
// lists paid for every row of the lists away from the pointer.
TEST_F(WidgetTreeScaleTest, TheWheelDoesNotHitTestWhatAClippingLayoutHides) {
    constexpr int kRows = 2000;
    UILayer* layer = UILayer::create();
    layer->retain();
    // Under the point: a scroll view, below a list whose clipping hides it.
    UIScrollView* under = UIScrollView::create();
    under->setSize(CCSize(400, 400));
    under->setPosition(CCPoint(0, 0));
    ASSERT_TRUE(layer->getRootWidget()->addChild(under));
    Layout* list = Layout::create();
    list->setClippingEnabled(true);
    list->setSize(CCSize(100, 100));
    list->setPosition(CCPoint(0, 0));
    int rowHitTests = 0;
    for (int i = 0; i < kRows; ++i) {
        CountingWidget* row = CountingWidget::create(&rowHitTests);
        ASSERT_NE(row, nullptr);
        row->ignoreContentAdaptWithSize(false);
        row->setSize(CCSize(1000, 1000));  // past the list's edges, over the point
        ASSERT_TRUE(list->addChild(row));
    }
    ASSERT_TRUE(layer->getRootWidget()->addChild(list));

    const CCPoint point(300, 300);
    ASSERT_FALSE(list->hitTest(point));
    EXPECT_TRUE(layer->scrollByWheel(point, 0, 1)) << "the scroll view under the list did not take the wheel";
    EXPECT_EQ(rowHitTests, 0) << "rows the list hides were hit-tested";
    // Where the list shows, its topmost row is found: the list is no scroll
    // container, nor is any widget above it.
    rowHitTests = 0;
    EXPECT_FALSE(layer->scrollByWheel(CCPoint(10, 10), 0, 1));
    EXPECT_EQ(rowHitTests, 1);
    layer->release();
}

// A cleanup handler run while a tree is freed that starts work on the tree
// again: the update of a widget below it, or an action on a render node above
// it (cleaned up already). The removal that takes each widget off its parent
// suspends the child's updates and cleans up its render node, so none of that
// work outlives the tree: a widget left updating was held by the scheduler and
// updated every frame after its tree was gone, and a node left with an action
// was held by the action manager.
TEST_F(WidgetTreeScaleTest, WorkAHandlerStartsOnATreeBeingFreedDoesNotOutliveIt) {
    struct Case {
        const char* name;
        bool update;  // the handler enables a widget's update, else runs an action on a node
        int target;   // the level of that widget or node
    };
    const int kLevels = 12;
    const int kHandlerAt = 6;
    const Case kCases[] = {
        {"the update of a widget below", true, 9},
        {"an action on the node above", false, 5},
    };
    CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
    CCActionManager* actions = CCDirector::sharedDirector()->getActionManager();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<HookedWidget*> chain;
        for (int i = 0; i < kLevels; ++i) {
            HookedWidget* widget = HookedWidget::create();
            ASSERT_NE(widget, nullptr);
            if (i > 0) {
                ASSERT_TRUE(chain.back()->addChild(widget));
            }
            chain.push_back(widget);
        }
        HookedWidget* target = chain[static_cast<size_t>(c.target)];
        // Held by the test too, to look at it after the tree is gone.
        target->retain();
        target->node()->retain();
        chain[kHandlerAt]->node()->onCleanup = [&c, target] {
            if (c.update) {
                target->setUpdateEnabled(true);
            } else {
                target->node()->runAction(CCDelayTime::create(10.0f));
            }
        };
        chain.front()->retain();
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
        const unsigned int updatesBefore = scheduler->getUpdateTargetCount();
        chain.front()->release();

        EXPECT_EQ(scheduler->getUpdateTargetCount(), updatesBefore) << "the widget still updates";
        EXPECT_EQ(actions->numberOfRunningActionsInTarget(target->node()), 0u) << "the node still holds the action";
        target->setUpdateEnabled(false);
        target->node()->stopAllActions();
        target->node()->release();
        target->release();
    }
}
