// MenuTest.cpp: menus on a running director: which item a touch selects and
// activates, swallowing, what blocks a touch, removals during a touch and from
// the tap callback, and the layouts.
#include "MenuTestSupport.h"

#include "base/CCArray.h"
#include "base/CCInteger.h"
#include "base/CCString.h"
#include "input/CCTouchHandler.h"

namespace {

// A and B are 80x40 at (-100, 0) and (100, 0) of a menu centred on the screen:
// A covers x 100..180, B x 300..380, both y 140..180.
const CCPoint kOnA(140, 160);
const CCPoint kOnB(340, 160);
// Lies in the gap between the items, as A ends at x 180 and B starts at x 300.
const CCPoint kOff(240, 160);
const CCPoint kCornerOfA(100, 140);

}  // namespace

// Puts a plain node between the scene and the menus, so a test can hide or empty a menu's parent
// while the logging layer, a child of the scene itself, stays in place.
class MenuTouchTest : public TwoItemMenuTest {
protected:
    void SetUp() override {
        TwoItemMenuTest::SetUp();
        holder = CCNode::create();
        scene->addChild(holder);
    }

    // Each call points a and b at new items. An earlier menu stays in the holder with its own
    // items until a test removes it.
    CCMenu* makeMenu() { return makeMenuIn(holder); }

    CCNode* holder = nullptr;
};

TEST_F(MenuTouchTest, MenuIsACentredLayerRegisteredAsSwallowingHandlerBeforeLayers) {
    CCMenu* menu = makeMenu();
    EXPECT_EQ(menu->getPosition(), CCPoint(240, 160));
    EXPECT_EQ(menu->getContentSize(), CCSize(480, 320));
    EXPECT_EQ(menu->getChildrenCount(), 2u);
    // The items get their z orders from their place in the argument list, counting from 0.
    EXPECT_EQ(a->getZOrder(), 0);
    EXPECT_EQ(b->getZOrder(), 1);
    CCTouchHandler* handler = director->getTouchDispatcher()->findHandler(menu);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getPriority(), kCCMenuHandlerPriority);
    CCTargetedTouchHandler* targeted = dynamic_cast<CCTargetedTouchHandler*>(handler);
    ASSERT_NE(targeted, nullptr);
    EXPECT_TRUE(targeted->isSwallowsTouches());

    menu->setHandlerPriority(-5);
    EXPECT_EQ(director->getTouchDispatcher()->findHandler(menu)->getPriority(), -5);

    EXPECT_EQ(CCMenu::create()->getChildrenCount(), 0u);
    EXPECT_EQ(CCMenu::create(nullptr)->getChildrenCount(), 0u);
    EXPECT_EQ(CCMenu::createWithItem(CCMenuItem::create())->getChildrenCount(), 1u);
}

// The layer's silence is part of each expected log: once the menu claims a touch on its began
// phase, the layer hears nothing of it, even when the finger ends off the items. A touch that
// begins on a miss goes to the layer for good, so ending it on A selects nothing.
TEST_F(MenuTouchTest, TouchesSelectAndActivateTheItemUnderThem) {
    struct Step {
        int phase;
        CCPoint at;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Calls expected;
    };
    const Case cases[] = {
        {"tap on A",
         {{kCCTouchBegan, kOnA}, {kCCTouchEnded, kOnA}},
         {"A.selected", "A.unselected", "A.activate", "tap1"}},
        {"A over to B",
         {{kCCTouchBegan, kOnA}, {kCCTouchMoved, kOnB}, {kCCTouchEnded, kOnB}},
         {"A.selected", "A.unselected", "B.selected", "B.unselected", "B.activate", "tap2"}},
        {"A then off every item",
         {{kCCTouchBegan, kOnA}, {kCCTouchMoved, kOff}, {kCCTouchEnded, kOff}},
         {"A.selected", "A.unselected"}},
        {"off and back onto A",
         {{kCCTouchBegan, kOnA},
          {kCCTouchMoved, kOff},
          {kCCTouchMoved, kOnA},
          {kCCTouchEnded, kOnA}},
         {"A.selected", "A.unselected", "A.selected", "A.unselected", "A.activate", "tap1"}},
        {"moving within A",
         {{kCCTouchBegan, kOnA}, {kCCTouchMoved, CCPoint(150, 170)}, {kCCTouchEnded, kOnA}},
         {"A.selected", "A.unselected", "A.activate", "tap1"}},
        {"edges count",
         {{kCCTouchBegan, kCornerOfA}, {kCCTouchEnded, kCornerOfA}},
         {"A.selected", "A.unselected", "A.activate", "tap1"}},
        {"just outside the edge",
         {{kCCTouchBegan, CCPoint(99, 140)}, {kCCTouchEnded, CCPoint(99, 140)}},
         {"layer.began", "layer.ended"}},
        {"a miss reaches the layer below",
         {{kCCTouchBegan, kOff}, {kCCTouchEnded, kOnA}},
         {"layer.began", "layer.ended"}},
        {"cancelled",
         {{kCCTouchBegan, kOnA}, {kCCTouchCancelled, kOnA}},
         {"A.selected", "A.unselected"}},
    };
    // One menu serves all the cases, so each must leave it waiting with nothing selected; the
    // checks at the end of the loop hold it to that.
    CCMenu* menu = makeMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.calls.clear();
        for (const Step& s : c.steps) touch(s.phase, s.at.x, s.at.y);
        EXPECT_EQ(log.calls, c.expected);
        EXPECT_EQ(menu->getState(), kCCMenuStateWaiting);
        EXPECT_FALSE(a->isSelected());
        EXPECT_FALSE(b->isSelected());
    }
}

TEST_F(MenuTouchTest, HiddenDisabledOrUnseenItemsLetTheTouchPass) {
    struct Case {
        const char* name;
        std::function<void(CCMenu*)> block;
    };
    // The lambdas reach a and holder through this when they run, not when the table is built, so
    // they act on the items of the menu made for their own case.
    const Case cases[] = {
        {"item disabled", [this](CCMenu*) { a->setEnabled(false); }},
        {"item invisible", [this](CCMenu*) { a->setVisible(false); }},
        {"menu disabled", [](CCMenu* m) { m->setEnabled(false); }},
        {"menu invisible", [](CCMenu* m) { m->setVisible(false); }},
        {"a parent invisible", [this](CCMenu*) { holder->setVisible(false); }},
        {"touch disabled", [](CCMenu* m) { m->setTouchEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        holder->removeAllChildren();
        // Undoes the case that hides the holder, which would otherwise keep later menus from being
        // touched.
        holder->setVisible(true);
        CCMenu* menu = makeMenu();
        c.block(menu);
        log.calls.clear();
        tap(kOnA.x, kOnA.y);
        // Both phases reach the layer, so the menu refused the touch rather than claiming it and
        // doing nothing.
        EXPECT_EQ(log.calls, (Calls{"layer.began", "layer.ended"}));
        EXPECT_FALSE(a->isSelected());
    }
}

TEST_F(MenuTouchTest, ItemsAreHitInTheirOwnSpace) {
    // The menu's origin moves to (100, 100); the item at its origin is 20x20 at
    // scale 2, so it covers 80..120 on screen.
    LoggingItem* c = LoggingItem::create("C", log, 20, 20);
    c->setScale(2);
    CCMenu* menu = CCMenu::create(c, nullptr);
    menu->setPosition(CCPoint(100, 100));
    holder->addChild(menu);
    // Unscaled, the item would cover 90..110, so (115, 85) hits only if the scale counts. The next
    // tap, at x 121, is one point past the scaled edge at 120 and goes to the layer.
    tap(115, 85);
    tap(121, 100);
    // C has no target, so its activation adds no tap entry.
    EXPECT_EQ(log.calls,
              (Calls{"C.selected", "C.unselected", "C.activate", "layer.began", "layer.ended"}));
}

TEST_F(MenuTouchTest, OneTouchAtATime) {
    CCMenu* menu = makeMenu();
    // The last argument is the touch id, which keeps the two fingers apart. The layer claims the
    // second one, and its end neither unselects nor activates A.
    touch(kCCTouchBegan, kOnA.x, kOnA.y, 1);
    touch(kCCTouchBegan, kOnB.x, kOnB.y, 2);  // refused while A is tracked
    touch(kCCTouchEnded, kOnB.x, kOnB.y, 2);
    touch(kCCTouchEnded, kOnA.x, kOnA.y, 1);
    EXPECT_EQ(log.calls, (Calls{"A.selected", "layer.began", "layer.ended", "A.unselected",
                                "A.activate", "tap1"}));
    EXPECT_EQ(menu->getState(), kCCMenuStateWaiting);
}

TEST_F(MenuTouchTest, AnItemRemovedWhileSelectedHearsNoMore) {
    CCMenu* menu = makeMenu();
    // Keeps A alive past its removal from the menu, until the release below.
    a->retain();
    touch(kCCTouchBegan, kOnA.x, kOnA.y);
    menu->removeChild(a, true);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    touch(kCCTouchMoved, kOnA.x, kOnA.y);
    touch(kCCTouchEnded, kOnA.x, kOnA.y);
    // A gets no unselected call, either from the removal or from the later phases. The layer stays
    // silent too, because the menu had claimed the touch at its start.
    EXPECT_EQ(log.calls, (Calls{"A.selected"}));
    a->release();

    // The same after removing every child.
    makeMenu();
    // The first menu is still in the holder with its own B at the same spot. Had it taken this
    // touch, its B would have logged unselected and activate at the end, so the single entry
    // expected below also shows that the newer menu took it.
    CCMenu* second = static_cast<CCMenu*>(holder->getChildren()->lastObject());
    log.calls.clear();
    touch(kCCTouchBegan, kOnB.x, kOnB.y);
    second->removeAllChildren();
    touch(kCCTouchEnded, kOnB.x, kOnB.y);
    EXPECT_EQ(log.calls, (Calls{"B.selected"}));
}

TEST_F(MenuTouchTest, LeavingTheStageEndsTheSelection) {
    CCMenu* menu = makeMenu();
    // The test reads the menu's state after the holder has let go of it, so it needs a reference
    // of its own.
    menu->retain();
    touch(kCCTouchBegan, kOnA.x, kOnA.y);
    holder->removeChild(menu, true);
    EXPECT_EQ(menu->getState(), kCCMenuStateWaiting);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    touch(kCCTouchEnded, kOnA.x, kOnA.y);
    // Unlike an item taken out of its menu, A is told it is unselected when the whole menu leaves.
    // The touch's end then activates nothing.
    EXPECT_EQ(log.calls, (Calls{"A.selected", "A.unselected"}));
    menu->release();
}

TEST_F(MenuTouchTest, TheTapCallbackMayRemoveTheMenuOrTheItem) {
    // Only the tree holds the menu and its items: a removal from the callback
    // frees them unless the menu keeps them for the rest of the touch.
    struct Case {
        const char* name;
        std::function<void(CCObject*)> action;
    };
    const Case cases[] = {
        {"menu",
         [](CCObject* sender) { static_cast<CCNode*>(sender)->getParent()->removeFromParent(); }},
        {"item", [](CCObject* sender) { static_cast<CCNode*>(sender)->removeFromParent(); }},
        {"all of the holder", [this](CCObject*) { holder->removeAllChildren(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeMenu();
        // Draining the pool drops the references that the create calls left to it, so the tree is
        // the sole owner when the callback runs. Without this, the pool would keep the objects
        // alive and hide a use after free. The push opens a pool for what follows.
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
        target->action = c.action;
        log.calls.clear();
        tap(kOnA.x, kOnA.y);
        EXPECT_EQ(log.calls, (Calls{"A.selected", "A.unselected", "A.activate", "tap1"}));
        target->action = nullptr;
        // Drains again, so that objects the touch left to the pool are gone before the second tap.
        // From here a and b may dangle and must not be used.
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
        frame();
        // A removed item (or menu) takes no further touch.
        log.calls.clear();
        tap(kOnA.x, kOnA.y);
        EXPECT_EQ(log.calls, (Calls{"layer.began", "layer.ended"}));
        // In the item case the menu is still there with B, and would otherwise stay on into the
        // next case.
        holder->removeAllChildren();
    }
}

class MenuLayoutTest : public MenuLayoutFixture {
protected:
    // Items of the given sizes in a menu; every item starts at (7, 7).
    static CCMenu* menuOf(const std::vector<CCSize>& sizes) { return MenuLayoutFixture::menuOf(sizes, CCPoint(7, 7)); }
};

TEST_F(MenuLayoutTest, OneLineLayouts) {
    CCMenu* menu = menuOf({{40, 20}, {60, 20}, {50, 20}});
    // The default padding is 5: 20 + 5 + 20 + 5 + 20 = 70, so the stack starts at y 35 and the
    // first centre is 35 - 10 = 25.
    menu->alignItemsVertically();
    EXPECT_EQ(positions(menu), (std::vector<CCPoint>{{0, 25}, {0, 0}, {0, -25}}));

    // Scaled heights count: the middle item is 40 high, so with padding 10 the total is 100, the
    // top is 50 and the outer centres are at 40 and -40.
    static_cast<CCNode*>(menu->getChildren()->objectAtIndex(1))->setScale(2);
    menu->alignItemsVerticallyWithPadding(10);
    EXPECT_EQ(positions(menu), (std::vector<CCPoint>{{0, 40}, {0, 0}, {0, -40}}));

    static_cast<CCNode*>(menu->getChildren()->objectAtIndex(1))->setScale(1);
    // 40 + 60 + 50 plus two gaps of 5 make 160, so the row starts at -80 and the first centre is
    // at -80 + 20 = -60.
    menu->alignItemsHorizontally();
    EXPECT_EQ(positions(menu), (std::vector<CCPoint>{{-60, 0}, {-5, 0}, {55, 0}}));
    menu->alignItemsHorizontallyWithPadding(0);
    EXPECT_EQ(positions(menu), (std::vector<CCPoint>{{-55, 0}, {-5, 0}, {50, 0}}));
}

TEST_F(MenuLayoutTest, GridLayouts) {
    // Rows spread across the 480-point width; row heights truncate (31.7 -> 31)
    // and the total height halves as an integer (47 / 2 = 23).
    CCMenu* columns = menuOf({{40, 20}, {60, 31.7f}, {50, 11}});
    // A row of n items splits the width into n + 1 parts: two items stand at 160 and 320, or -80
    // and 80 from the centre, and one stands at 240, or 0. Items hang from the top of their row by
    // half their own height: 23 - 10 = 13 in the first row, and 23 - 31 - 5 - 5.5 = -18.5 in the
    // second.
    columns->alignItemsInColumnsWithArray(counts({2, 1}));
    const std::vector<CCPoint> byRows = positions(columns);
    ASSERT_EQ(byRows.size(), 3u);
    EXPECT_EQ(byRows[0], CCPoint(-80, 13));
    EXPECT_FLOAT_EQ(byRows[1].x, 80);
    EXPECT_NEAR(byRows[1].y, 23 - 15.85f, 1e-4);
    EXPECT_EQ(byRows[2], CCPoint(0, -18.5f));
    // The same counts as an argument list, which the 0u ends.
    columns->alignItemsInColumns(2, 1, 0u);
    EXPECT_EQ(positions(columns)[2], CCPoint(0, -18.5f));

    // Columns: summed 10 apart, placed 5 apart; items summed 5 apart, placed 10
    // apart; y is measured from half the window height below the column's top.
    CCMenu* rows = menuOf({{40, 20}, {60, 30}, {50, 10}});
    // The widths 60 + 10 + 50 = 120 put the left edge at -60, so the centres are -60 + 30 = -30
    // and -60 + 60 + 5 + 25 = 30. The first column sums to 20 + 5 + 30 = 55, giving y 55 - 160 =
    // -105, then -105 - 20 - 10 = -135. The second gives 10 - 160 = -150.
    rows->alignItemsInRowsWithArray(counts({2, 1}));
    EXPECT_EQ(positions(rows), (std::vector<CCPoint>{{-30, -105}, {-30, -135}, {30, -150}}));
    rows->alignItemsInRows(2, 1, 0u);
    EXPECT_EQ(positions(rows)[2], CCPoint(30, -150));
}

TEST_F(MenuLayoutTest, CountsThatDoNotFitLeaveThePositions) {
    struct Case {
        const char* name;
        CCArray* counts;
    };
    CCArray* notNumbers = CCArray::create();
    // Read as a number, "3" would fit the three items, so this case fails on the type of the entry
    // and not on its value.
    notNumbers->addObject(CCString::create("3"));
    // The zero and negative cases still add up to three, the number of items, so comparing the sum
    // alone would let them through.
    const Case cases[] = {
        {"no array", nullptr},         {"empty", CCArray::create()},
        {"too few rows", counts({1})}, {"a row left part empty", counts({2, 2})},
        {"zero", counts({0, 3})},      {"negative", counts({-1, 4})},
        {"not numbers", notNumbers},
    };
    // The same menu goes through each case and both alignments, so one wrongly accepted count
    // makes the later checks fail as well.
    CCMenu* menu = menuOf({{40, 20}, {60, 30}, {50, 10}});
    const std::vector<CCPoint> start = positions(menu);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        menu->alignItemsInColumnsWithArray(c.counts);
        EXPECT_EQ(positions(menu), start);
        menu->alignItemsInRowsWithArray(c.counts);
        EXPECT_EQ(positions(menu), start);
    }
    // Counts past the last row used are not read.
    menu->alignItemsInColumnsWithArray(counts({3, 5}));
    // The 3 already places the three items in one row, so the 5 does not make the call fail as {2,
    // 2} does above.
    EXPECT_NE(positions(menu), start);
}
