// WidgetTreeScaleTest.cpp: trees as large as a script may build (long lists,
// deep nests) cost work in proportion to what is asked of them; the bounds of
// seconds here only guard a hang, the fixtures being far past what the old
// walks managed in them.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "GuiTestSupport.h"
#include "base/CCArray.h"
#include "gui/UIWidget.h"
#include "nodes/CCNode.h"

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
        if (onCleanup) {
            std::function<void()> hook = onCleanup;
            onCleanup = nullptr;
            hook();
        }
        CCNode::cleanup();
    }
    std::function<void()> onCleanup;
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
