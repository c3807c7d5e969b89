// MenuBadInputTest.cpp: menus and menu items driven the way scripts drive them:
// images and labels handed over from elsewhere or taken off by someone else,
// toggles whose sub-items change under them, and layouts with odd counts.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "MenuTestSupport.h"
#include "base/CCArray.h"
#include "base/CCInteger.h"
#include "label_nodes/CCLabelProtocol.h"
#include "input/CCTouchHandler.h"
#include "support/CapturedLog.h"

namespace {

// An item of a fixed size whose enter and exit run what the test gives them, as
// a script's node event handler does.
class HandlerItem : public CCMenuItem {
public:
    static HandlerItem* create(float w, float h) {
        HandlerItem* item = new HandlerItem();
        item->initWithTarget(nullptr, nullptr);
        item->setContentSize(CCSize(w, h));
        item->autorelease();
        return item;
    }
    void onEnter() override {
        CCMenuItem::onEnter();
        if (onEntered) onEntered();
    }
    void onExit() override {
        CCMenuItem::onExit();
        if (onExited) onExited();
    }

    std::function<void()> onEntered;
    std::function<void()> onExited;
};

// A label-sized node whose enter and exit run what the test gives them, once.
class HandlerNode : public FakeLabel {
public:
    static HandlerNode* create(const char* text) {
        HandlerNode* node = new HandlerNode();
        node->init();
        node->setString(text);
        node->autorelease();
        return node;
    }
    void onEnter() override {
        FakeLabel::onEnter();
        runOnce(onEntered);
    }
    void onExit() override {
        FakeLabel::onExit();
        runOnce(onExited);
    }

    std::function<void()> onEntered;
    std::function<void()> onExited;

private:
    static void runOnce(std::function<void()>& handler) {
        std::function<void()> once;
        once.swap(handler);
        if (once) once();
    }
};

}  // namespace

class MenuBadInput : public MenuTest {
protected:
    // Frees what only the test's autorelease pool still holds.
    static void drain() {
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
    }
    static CCNode* sized(float w, float h) {
        CCNode* node = CCNode::create();
        node->setContentSize(CCSize(w, h));
        return node;
    }
    // Every state change an item goes through in a menu.
    static void exercise(CCMenuItem* item) {
        item->selected();
        item->unselected();
        item->setEnabled(false);
        item->setEnabled(true);
        item->activate();
    }
};

// A node that already hangs elsewhere (or holds another image slot of the item,
// or holds the item) cannot become the item's image or label: the item would keep it without
// owning it and read it after its real owner freed it.
TEST_F(MenuBadInput, ImagesAndLabelsThatBelongElsewhereAreRefused) {
    CCNode* elsewhere = CCNode::create();
    elsewhere->retain();

    CCNode* normal = sized(30, 10);
    CCNode* selected = sized(30, 10);
    CCNode* disabled = sized(30, 10);
    CCMenuItemSprite* item = CCMenuItemSprite::create(normal, selected, disabled);
    item->retain();
    CCNode* foreign = sized(50, 50);
    elsewhere->addChild(foreign);
    item->setNormalImage(foreign);
    item->setSelectedImage(foreign);
    item->setDisabledImage(foreign);
    // One image in two slots: replacing one slot would free the other's image.
    item->setNormalImage(selected);
    item->setDisabledImage(selected);
    item->setSelectedImage(disabled);
    EXPECT_EQ(item->getNormalImage(), normal);
    EXPECT_EQ(item->getSelectedImage(), selected);
    EXPECT_EQ(item->getDisabledImage(), disabled);
    EXPECT_EQ(item->getContentSize(), CCSize(30, 10));
    item->setSelectedImage(sized(30, 10));
    item->setDisabledImage(sized(30, 10));

    CCMenuItemLabel* label = CCMenuItemLabel::create(FakeLabel::create("ok"));
    label->retain();
    FakeLabel* foreignText = FakeLabel::create("foreign");
    elsewhere->addChild(foreignText);
    label->setLabel(foreignText);
    EXPECT_EQ(label->getLabel()->getParent(), label);
    EXPECT_EQ(label->getContentSize(), CCSize(20, 20));
    CCMenuItemLabel* made = CCMenuItemLabel::create(foreignText);
    ASSERT_NE(made, nullptr);
    made->retain();
    EXPECT_EQ(made->getLabel(), nullptr);

    // Nor can a node the item hangs from.
    CCMenu* menu = CCMenu::create(item, label, nullptr);
    item->setNormalImage(menu);
    label->setLabel(menu);
    EXPECT_EQ(item->getNormalImage(), normal);
    EXPECT_EQ(label->getLabel()->getParent(), label);

    menu->removeAllChildren();
    elsewhere->removeAllChildren();
    drain();
    exercise(item);
    exercise(label);
    exercise(made);
    label->setString("after");
    made->setString("after");
    EXPECT_EQ(label->getContentSize(), CCSize(50, 20));
    item->release();
    label->release();
    made->release();
    elsewhere->release();
}
// A script may empty an item or take one of its images or its label off: the
// item then goes on without it.
TEST_F(MenuBadInput, ImagesAndLabelsTakenOffLeaveTheirSlots) {
    struct Case {
        const char* name;
        std::function<void(CCNode* item, CCNode* shown)> takeOff;
    };
    const Case cases[] = {
        {"all children", [](CCNode* item, CCNode*) { item->removeAllChildren(); }},
        {"all children, no cleanup",
         [](CCNode* item, CCNode*) { item->removeAllChildrenWithCleanup(false); }},
        {"the child", [](CCNode* item, CCNode* shown) { item->removeChild(shown, true); }},
        {"its own removal", [](CCNode*, CCNode* shown) { shown->removeFromParent(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCNode* normal = sized(30, 10);
        CCMenuItemSprite* item = CCMenuItemSprite::create(normal, sized(30, 10), sized(30, 10));
        item->retain();
        c.takeOff(item, normal);
        FakeLabel* text = FakeLabel::create("label");
        CCMenuItemLabel* label = CCMenuItemLabel::create(text);
        label->retain();
        c.takeOff(label, text);
        drain();

        EXPECT_EQ(item->getNormalImage(), nullptr);
        EXPECT_EQ(label->getLabel(), nullptr);
        exercise(item);
        exercise(label);
        label->setString("gone");
        // New images and labels take the slots again.
        item->setNormalImage(sized(8, 8));
        item->setSelectedImage(sized(8, 8));
        item->setDisabledImage(sized(8, 8));
        label->setLabel(FakeLabel::create("back"));
        EXPECT_EQ(item->getContentSize(), CCSize(8, 8));
        EXPECT_EQ(label->getContentSize(), CCSize(40, 20));
        exercise(item);
        exercise(label);
        item->release();
        label->release();
        drain();
    }
}

// A toggle on the stage whose shown sub-item's exit or entered sub-item's enter
// handler takes the toggle off (its last owner) or switches it again: the toggle
// lives through its own switch, and the switch asked last is the one shown.
TEST_F(MenuBadInput, ToggleSwitchedFromItsSubItemsHandlers) {
    struct Case {
        const char* name;
        bool onExitOfShown;  // else on enter of the next one
        bool takeOff;        // else switch to the last sub-item
        void (*start)(CCMenuItemToggle*);
    };
    const Case cases[] = {
        {"exit takes it off, activate", true, true, [](CCMenuItemToggle* t) { t->activate(); }},
        {"exit takes it off, set index", true, true, [](CCMenuItemToggle* t) { t->setSelectedIndex(1); }},
        {"enter takes it off", false, true, [](CCMenuItemToggle* t) { t->setSelectedIndex(1); }},
        {"exit switches again", true, false, [](CCMenuItemToggle* t) { t->activate(); }},
        {"enter switches again", false, false, [](CCMenuItemToggle* t) { t->setSelectedIndex(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCNode* holder = CCNode::create();
        scene->addChild(holder);
        HandlerItem* items[3] = {HandlerItem::create(10, 8), HandlerItem::create(20, 8),
                                 HandlerItem::create(30, 8)};
        CCMenuItemToggle* toggle = CCMenuItemToggle::createWithTarget(nullptr, nullptr, items[0],
                                                                      items[1], items[2], nullptr);
        holder->addChild(toggle);
        for (HandlerItem* item : items) item->retain();
        drain();  // the holder alone keeps the toggle
        std::function<void()> handler;
        if (c.takeOff) {
            handler = [holder] { holder->removeAllChildren(); };
        } else {
            handler = [toggle] { toggle->setSelectedIndex(2); };
        }
        (c.onExitOfShown ? items[0]->onExited : items[1]->onEntered) = [&handler] {
            std::function<void()> once;
            once.swap(handler);
            if (once) once();
        };
        if (!c.takeOff) toggle->retain();
        c.start(toggle);
        if (!c.takeOff) {
            EXPECT_EQ(toggle->getSelectedIndex(), 2u);
            EXPECT_EQ(toggle->getChildrenCount(), 1u);
            EXPECT_EQ(toggle->getChildByTag(kCCCurrentItem), items[2]);
            EXPECT_EQ(toggle->getContentSize(), CCSize(30, 8));
            toggle->release();
        }
        for (HandlerItem* item : items) {
            item->onEntered = nullptr;
            item->onExited = nullptr;
            item->release();
        }
        scene->removeChild(holder, true);
        drain();
    }
}

// A script's index that names no sub-item of a toggle (past the sub-items, on
// a toggle without any, or an object of the script's array that is no item)
// leaves the toggle as it is and says so in one line; before, the call was
// dropped without a word. A toggle made without sub-items says nothing.
TEST_F(MenuBadInput, ToggleIndexNamingNoSubItemIsSaid) {
    struct Case {
        const char* name;
        unsigned int items;  // menu items first
        bool spriteLast;     // then a node that is no item
        unsigned int index;
        const char* line;
    };
    const Case cases[] = {
        {"one past", 2, false, 2, "no sub-item 2 (the toggle has 2)"},
        {"far past", 2, false, 0xFFFFFFFEu, "no sub-item 4294967294 (the toggle has 2)"},
        {"no sub-items", 0, false, 0, "no sub-item 0 (the toggle has 0)"},
        {"not an item", 1, true, 1, "sub-item 1 is not a menu item"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        CCArray* items = CCArray::create();
        for (unsigned int i = 0; i < c.items; ++i) items->addObject(HandlerItem::create(10.0f * (i + 1), 8));
        CCMenuItemToggle* toggle = CCMenuItemToggle::createWithTarget(nullptr, nullptr, items);
        ASSERT_NE(toggle, nullptr);
        if (c.spriteLast) {
            // Creation skips what is no item; a script's array keeps it.
            items->addObject(sized(5, 5));
            toggle->setSubItems(items);
        }
        EXPECT_EQ(log.text(), "") << "made without a word";
        const unsigned int before = toggle->getSelectedIndex();
        const unsigned int children = toggle->getChildrenCount();

        toggle->setSelectedIndex(c.index);
        EXPECT_TRUE(log.has(std::string("CCMenuItemToggle::setSelectedIndex: ") + c.line +
                            "; selection unchanged\n"))
            << log;
        EXPECT_EQ(std::count(log.text().begin(), log.text().end(), '\n'), 1) << log;
        EXPECT_EQ(toggle->getSelectedIndex(), before);
        EXPECT_EQ(toggle->getChildrenCount(), children);
    }
}

// A toggle given itself as a sub-item can never show it (a node is not its own
// child) and, holding itself, was never freed. The call is refused with a line;
// the toggle keeps its sub-items and nothing more holds it.
TEST_F(MenuBadInput, AToggleIsNotItsOwnSubItem) {
    struct Case {
        const char* name;
        // Gives the toggle itself; answers the references the case's own objects keep on it.
        std::function<unsigned int(CCMenuItemToggle*)> give;
        const char* line;
    };
    const Case cases[] = {
        {"added",
         [](CCMenuItemToggle* toggle) {
             toggle->addSubItem(toggle);
             return 0u;
         },
         "CCMenuItemToggle::addSubItem: a toggle cannot be its own sub-item; refused\n"},
        {"in an array",
         [](CCMenuItemToggle* toggle) {
             CCArray* items = CCArray::create();
             items->addObject(HandlerItem::create(4, 4));
             items->addObject(toggle);
             toggle->setSubItems(items);
             return 1u;  // the array
         },
         "CCMenuItemToggle::setSubItems: the array holds the toggle itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCMenuItemToggle* toggle = CCMenuItemToggle::create(HandlerItem::create(10, 8));
        ASSERT_NE(toggle, nullptr);
        CCArray* subItems = toggle->getSubItems();
        const unsigned int held = toggle->retainCount();
        CapturedLog log;
        const unsigned int kept = c.give(toggle);
        EXPECT_TRUE(log.has(c.line)) << log;
        EXPECT_EQ(toggle->retainCount(), held + kept) << "the toggle holds itself";
        EXPECT_EQ(toggle->getSubItems(), subItems);
        ASSERT_EQ(toggle->getSubItems()->count(), 1u);
        toggle->activate();
        toggle->activate();
        EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    }
}

// A script that gives a menu its handler priority while the menu takes no
// touches (before it is on the stage, or with its touches off) changes
// nothing, and now hears so in one line; before, the priority was dropped
// without a word and the menu took its touches at the default priority. On
// the stage with touches on, the priority applies without a line.
TEST_F(MenuBadInput, AHandlerPriorityTheMenuCannotTakeIsSaid) {
    const std::string line =
        "Engine: CCTouchDispatcher::setPriority: the receiver takes no touches now (a menu or layer takes them while "
        "on the stage with touches on); priority -200 not applied\n";
    struct Case {
        const char* name;
        bool onStage;
        bool touches;
        bool said;
    };
    const Case cases[] = {
        {"not on the stage yet", false, true, true},
        {"touches off", true, false, true},
        {"on the stage", true, true, false},
    };
    CCTouchDispatcher* dispatcher = director->getTouchDispatcher();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCMenu* menu = CCMenu::create();
        menu->setTouchEnabled(c.touches);
        if (c.onStage) scene->addChild(menu);
        CapturedLog log;
        menu->setHandlerPriority(-200);
        EXPECT_EQ(log.text(), c.said ? line : "");
        if (!c.onStage) scene->addChild(menu);
        menu->setTouchEnabled(true);
        ASSERT_NE(dispatcher->findHandler(menu), nullptr);
        EXPECT_EQ(dispatcher->findHandler(menu)->getPriority(), c.said ? kCCMenuHandlerPriority : -200);
        scene->removeChild(menu, true);
    }
    // What the line advises: a touch priority set before the stage holds there.
    CCMenu* menu = CCMenu::create();
    menu->setTouchPriority(-200);
    scene->addChild(menu);
    ASSERT_NE(dispatcher->findHandler(menu), nullptr);
    EXPECT_EQ(dispatcher->findHandler(menu)->getPriority(), -200);
}

// A character-map item asked for with cells no map can have (a side of 0 or
// below) or with no map gives no item and says why in one line; before, the
// script got nil without a word.
TEST_F(MenuBadInput, AnAtlasFontItemThatCannotBeMadeIsSaid) {
    struct Case {
        const char* map;
        int width;
        int height;
        const char* line;
    };
    const Case cases[] = {
        {"digits.png", 0, 16, "cells of 0 x 16 in digits.png; both sides must be above 0; no item"},
        {"digits.png", -10, 16, "cells of -10 x 16 in digits.png; both sides must be above 0; no item"},
        {"digits.png", 12, -1, "cells of 12 x -1 in digits.png; both sides must be above 0; no item"},
        {nullptr, 12, 16, "no character map named; no item"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CapturedLog log;
        EXPECT_EQ(CCMenuItemAtlasFont::create("123", c.map, c.width, c.height, '0'), nullptr);
        EXPECT_EQ(log.text(), std::string("Engine: CCMenuItemAtlasFont: ") + c.line + "\n");
    }
}

// A handler run by a label or image swap (the old node's exit, the new node's
// enter) swaps the same slot again: the node asked for last is the one the slot
// shows, and the item keeps no other. Before, a swap from the old node's exit
// left the node of the first swap behind as an extra child, drawn over the
// item and never taken off again.
TEST_F(MenuBadInput, ASwapFromTheSwapsOwnHandlersLeavesOneNodeInTheSlot) {
    enum Slot { kLabel, kNormal, kSelected, kDisabled };
    struct Case {
        const char* name;
        Slot slot;
        bool onExitOfOld;  // else on enter of the new one
    };
    const Case cases[] = {
        {"label, from the old label's exit", kLabel, true},
        {"label, from the new label's enter", kLabel, false},
        {"normal image, from the old image's exit", kNormal, true},
        {"normal image, from the new image's enter", kNormal, false},
        {"selected image, from the old image's exit", kSelected, true},
        {"selected image, from the new image's enter", kSelected, false},
        {"disabled image, from the old image's exit", kDisabled, true},
        {"disabled image, from the new image's enter", kDisabled, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandlerNode* old = HandlerNode::create("old");
        HandlerNode* first = HandlerNode::create("first");
        HandlerNode* last = HandlerNode::create("last!");
        CCMenuItem* item = nullptr;
        CCMenuItemLabel* labelItem = nullptr;
        CCMenuItemSprite* spriteItem = nullptr;
        if (c.slot == kLabel) {
            item = labelItem = CCMenuItemLabel::create(old);
        } else {
            CCNode* images[3] = {HandlerNode::create("n"), HandlerNode::create("s"), HandlerNode::create("d")};
            images[c.slot - kNormal] = old;
            item = spriteItem = CCMenuItemSprite::create(images[0], images[1], images[2]);
        }
        const auto set = [&](CCNode* node) {
            switch (c.slot) {
                case kLabel: labelItem->setLabel(node); break;
                case kNormal: spriteItem->setNormalImage(node); break;
                case kSelected: spriteItem->setSelectedImage(node); break;
                case kDisabled: spriteItem->setDisabledImage(node); break;
            }
        };
        const auto shown = [&]() -> CCNode* {
            switch (c.slot) {
                case kLabel: return labelItem->getLabel();
                case kNormal: return spriteItem->getNormalImage();
                case kSelected: return spriteItem->getSelectedImage();
                default: return spriteItem->getDisabledImage();
            }
        };
        CCMenu* menu = CCMenu::create(item, nullptr);
        scene->addChild(menu);
        const unsigned int children = item->getChildrenCount();
        (c.onExitOfOld ? old->onExited : first->onEntered) = [&] { set(last); };

        set(first);
        EXPECT_EQ(shown(), last);
        EXPECT_EQ(last->getParent(), item);
        EXPECT_EQ(first->getParent(), nullptr);
        EXPECT_EQ(old->getParent(), nullptr);
        EXPECT_EQ(item->getChildrenCount(), children);
        if (c.slot == kLabel || c.slot == kNormal) {
            EXPECT_EQ(item->getContentSize(), CCSize(50, 20));
        }
        exercise(item);
        scene->removeChild(menu, true);
        drain();
    }
}

// The grid layouts sum whole-point sizes (each kept to 65536 a side): tens of
// thousands of tall or wide items, which a script makes in a loop, summed past
// what an int holds, and the layout stopped the game on the overflow. Now the
// first row starts high above the centre and the rest follow downwards, and
// the first column starts far to the left and the rest follow to the right.
TEST_F(MenuBadInput, GridsOfManyLargeItemsAreLaidOutInOrder) {
    const unsigned int kItems = 33000;  // 33000 x 65541 is past 2^31
    CCMenu* menu = CCMenu::create();
    CCArray* ones = CCArray::create();
    for (unsigned int i = 0; i < kItems; ++i) {
        menu->addChild(sized(65536, 65536));
        ones->addObject(CCInteger::create(1));
    }
    CCArray* all = CCArray::create();
    all->addObject(CCInteger::create(static_cast<int>(kItems)));
    auto at = [menu](unsigned int i) { return static_cast<CCNode*>(menu->getChildren()->objectAtIndex(i))->getPosition(); };
    struct Case {
        const char* name;
        std::function<void()> layout;
        bool down;  // else across
    };
    const Case cases[] = {
        {"a row for each item", [&] { menu->alignItemsInColumnsWithArray(ones); }, true},
        {"one column of all", [&] { menu->alignItemsInRowsWithArray(all); }, true},
        {"a column for each item", [&] { menu->alignItemsInRowsWithArray(ones); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.layout();
        // The first item starts half the (two thousand million point) sum away.
        if (c.down) {
            EXPECT_GT(at(0).y, 1.0e9f);
        } else {
            EXPECT_LT(at(0).x, -1.0e9f);
        }
        unsigned int outOfOrder = 0;
        for (unsigned int i = 1; i < kItems; ++i) {
            if (c.down ? !(at(i).y < at(i - 1).y) : !(at(i).x > at(i - 1).x)) ++outOfOrder;
        }
        EXPECT_EQ(outOfOrder, 0u);
    }
}

// A script may chain toggles, each a sub-item of the next, as long as it
// likes: sub-items are not children, so no depth limit holds them. Enabling
// or disabling the last reached the first one call deeper per toggle and ran
// past the stack; now every one of them, and the label item at the bottom,
// follows.
TEST_F(MenuBadInput, EnablingALongChainOfTogglesReachesTheBottom) {
    CCMenuItemLabel* bottom = CCMenuItemLabel::create(FakeLabel::create("x"));
    CCMenuItemToggle* first = CCMenuItemToggle::create(bottom);
    CCMenuItemToggle* top = first;
    for (int i = 0; i < 200000; ++i) {
        CCMenuItemToggle* next = CCMenuItemToggle::create();
        next->addSubItem(top);
        top = next;
    }
    top->setEnabled(false);
    EXPECT_FALSE(first->isEnabled());
    EXPECT_FALSE(bottom->isEnabled());
    EXPECT_EQ(static_cast<FakeLabel*>(bottom->getLabel())->getColor(), bottom->getDisabledColor());
    top->setEnabled(true);
    EXPECT_TRUE(first->isEnabled());
    EXPECT_TRUE(bottom->isEnabled());
    EXPECT_EQ(static_cast<FakeLabel*>(bottom->getLabel())->getColor(), ccWHITE);
}
