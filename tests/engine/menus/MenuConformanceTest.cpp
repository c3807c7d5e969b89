// MenuConformanceTest.cpp: menus whose items or state change while a touch is
// tracked, toggles and label items driven by touches, the grid layouts with
// uneven rows and columns, and the sizes and colours of the item kinds.
#include <functional>
#include <string>
#include <vector>

#include "MenuTestSupport.h"
#include "base/CCArray.h"
#include "base/CCInteger.h"
#include "base/CCSet.h"
#include "input/CCTouchHandler.h"

namespace {

// A and B are 80x40 at (-100, 0) and (100, 0) of a menu centred on the 480x320
// screen: A covers x 100..180, B x 300..380, both y 140..180.
const CCPoint kOnA(140, 160);
const CCPoint kOnB(340, 160);

}  // namespace

class MenuConformance : public TwoItemMenuTest {
protected:
    CCMenu* makeMenu() { return makeMenuIn(scene); }
};

// A touch that began on A goes on with the menu and its items changed under
// it: the menu's own state does not stop the touch it tracks; the items are
// hit as they are at each step.
TEST_F(MenuConformance, ChangesWhileATouchIsTracked) {
    struct Case {
        const char* name;
        std::function<void(CCMenu*)> change;
        CCPoint moveTo;
        Calls expected;  // after "A.selected"
    };
    const Case cases[] = {
        {"menu disabled", [](CCMenu* m) { m->setEnabled(false); }, kOnA,
         {"A.unselected", "A.activate", "tap1"}},
        {"menu hidden", [](CCMenu* m) { m->setVisible(false); }, kOnA,
         {"A.unselected", "A.activate", "tap1"}},
        {"handler priority changed", [](CCMenu* m) { m->setHandlerPriority(-200); }, kOnA,
         {"A.unselected", "A.activate", "tap1"}},
        {"A disabled, then hit again", [this](CCMenu*) { a->setEnabled(false); }, kOnA,
         {"A.unselected"}},
        {"A hidden, then hit again", [this](CCMenu*) { a->setVisible(false); }, kOnA,
         {"A.unselected"}},
        {"B disabled, then moved onto", [this](CCMenu*) { b->setEnabled(false); }, kOnB,
         {"A.unselected"}},
        {"B moved under the finger", [this](CCMenu*) { b->setPosition(CCPoint(-100, 0)); }, kOnA,
         {"A.unselected", "A.activate", "tap1"}},
        {"A moved away, B under the finger",
         [this](CCMenu*) {
             a->setPosition(CCPoint(0, 100));
             b->setPosition(CCPoint(-100, 0));
         },
         kOnA, {"A.unselected", "B.selected", "B.unselected", "B.activate", "tap2"}},
        {"menu moved", [](CCMenu* m) { m->setPosition(CCPoint(40, 160)); }, kOnA,
         {"A.unselected", "B.selected", "B.unselected", "B.activate", "tap2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->removeChildByTag(7, true);
        CCMenu* menu = makeMenu();
        menu->setTag(7);
        log.calls.clear();
        touch(kCCTouchBegan, kOnA.x, kOnA.y);
        c.change(menu);
        touch(kCCTouchMoved, c.moveTo.x, c.moveTo.y);
        touch(kCCTouchEnded, c.moveTo.x, c.moveTo.y);
        Calls expected{"A.selected"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(log.calls, expected);
        EXPECT_EQ(menu->getState(), kCCMenuStateWaiting);
    }
}

// A menu that left the stage in the middle of a touch and came back takes the
// next touch; the touch that was going on ends nothing.
TEST_F(MenuConformance, AMenuBackOnTheStageTakesTheNextTouch) {
    CCMenu* menu = makeMenu();
    menu->retain();
    touch(kCCTouchBegan, kOnA.x, kOnA.y);
    scene->removeChild(menu, false);
    touch(kCCTouchEnded, kOnA.x, kOnA.y);
    scene->addChild(menu);
    menu->release();
    tap(kOnB.x, kOnB.y);
    EXPECT_EQ(log.calls, (Calls{"A.selected", "A.unselected", "B.selected", "B.unselected",
                                "B.activate", "tap2"}));
}

// Touches turned off (or the handler registered anew) while a touch is
// tracked: that touch never ends here, so the press ends at once; the menu
// takes the next touch once it hears touches again.
TEST_F(MenuConformance, TouchesTurnedOffWhileTracked) {
    struct Case {
        const char* name;
        std::function<void(CCMenu*)> off;
        std::function<void(CCMenu*)> on;
    };
    const Case cases[] = {
        {"touch disabled and enabled again", [](CCMenu* m) { m->setTouchEnabled(false); },
         [](CCMenu* m) { m->setTouchEnabled(true); }},
        {"touch priority changed", [](CCMenu* m) { m->setTouchPriority(-200); },
         [](CCMenu*) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->removeChildByTag(7, true);
        CCMenu* menu = makeMenu();
        menu->setTag(7);
        log.calls.clear();
        touch(kCCTouchBegan, kOnA.x, kOnA.y);
        c.off(menu);
        EXPECT_EQ(log.calls, (Calls{"A.selected", "A.unselected"}));
        EXPECT_EQ(menu->getState(), kCCMenuStateWaiting);
        EXPECT_FALSE(a->isSelected());
        touch(kCCTouchEnded, kOnA.x, kOnA.y);
        c.on(menu);
        log.calls.clear();
        tap(kOnB.x, kOnB.y);
        EXPECT_EQ(log.calls, (Calls{"B.selected", "B.unselected", "B.activate", "tap2"}));
    }
}

// A layer above the menu that claims nothing and runs `onBegan` in its began call.
class WatchingLayer : public CCLayer {
public:
    static WatchingLayer* create() {
        WatchingLayer* layer = new WatchingLayer();
        layer->init();
        layer->setTouchPriority(-200);
        layer->setTouchMode(kCCTouchesOneByOne);
        layer->setTouchEnabled(true);
        layer->autorelease();
        return layer;
    }
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        if (onBegan) onBegan();
        return false;
    }
    std::function<void()> onBegan;
};

// Touches switched off and on again around the lift of a finger that holds an
// item (a transition run meanwhile): the press is called off when touches go
// off, also when they go off inside a touch call, and the menu takes the next
// touch. No claim is left for a touch whose end will not come.
TEST_F(MenuConformance, APressOutlivesNoSpellWithTouchesOff) {
    CCTouchDispatcher* dispatcher = director->getTouchDispatcher();
    WatchingLayer* watcher = WatchingLayer::create();
    scene->addChild(watcher);
    struct Case {
        const char* name;
        bool inCall;  // switched off in the began call of a second finger
        Calls calls;
    };
    const Case cases[] = {
        {"between touches", false, {"A.selected", "A.unselected"}},
        {"inside a touch call", true, {"A.selected", "layer.began", "A.unselected"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->removeChildByTag(7, true);
        CCMenu* menu = makeMenu();
        menu->setTag(7);
        log.calls.clear();
        touch(kCCTouchBegan, kOnA.x, kOnA.y);
        if (c.inCall) {
            watcher->onBegan = [dispatcher] { dispatcher->setDispatchEvents(false); };
            touch(kCCTouchBegan, kOnB.x, kOnB.y, 2);
            watcher->onBegan = nullptr;
        } else {
            dispatcher->setDispatchEvents(false);
        }
        EXPECT_EQ(log.calls, c.calls);
        EXPECT_FALSE(a->isSelected());
        EXPECT_EQ(menu->getState(), kCCMenuStateWaiting);
        CCArray* handlers = dispatcher->getTargetedHandlers();
        for (unsigned int i = 0; i < handlers->count(); ++i) {
            auto* handler = static_cast<CCTargetedTouchHandler*>(handlers->objectAtIndex(i));
            EXPECT_EQ(handler->getClaimedTouches()->count(), 0u) << "handler " << i;
        }
        touch(kCCTouchEnded, kOnA.x, kOnA.y);
        if (c.inCall) touch(kCCTouchEnded, kOnB.x, kOnB.y, 2);
        dispatcher->setDispatchEvents(true);
        log.calls.clear();
        tap(kOnB.x, kOnB.y);
        EXPECT_EQ(log.calls, (Calls{"B.selected", "B.unselected", "B.activate", "tap2"}));
    }
}

// A toggle in a menu: each tap passes the press to the shown sub-item, then
// shows the next one, which the next tap presses.
TEST_F(MenuConformance, TogglesTappedInAMenu) {
    LoggingItem* on = LoggingItem::create("on", log, 80, 40);
    LoggingItem* off = LoggingItem::create("off", log, 60, 30);
    CCMenuItemToggle* toggle = CCMenuItemToggle::createWithTarget(
        target, menu_selector(TapTarget::tapped), on, off, nullptr);
    toggle->setTag(5);
    toggle->setPosition(CCPoint(-100, 0));
    scene->addChild(CCMenu::create(toggle, nullptr));

    tap(kOnA.x, kOnA.y);
    EXPECT_EQ(log.calls, (Calls{"on.selected", "on.unselected", "tap5"}));
    EXPECT_EQ(toggle->getSelectedIndex(), 1u);
    EXPECT_EQ(toggle->getChildByTag(kCCCurrentItem), off);
    EXPECT_EQ(on->getParent(), nullptr);
    EXPECT_EQ(toggle->getContentSize(), CCSize(60, 30));
    EXPECT_EQ(off->getPosition(), CCPoint(30, 15));

    // Now 60x30 about (-100, 0): x 110..170, y 145..175.
    log.calls.clear();
    tap(105, 160);
    EXPECT_EQ(log.calls, (Calls{"layer.began", "layer.ended"}));
    log.calls.clear();
    tap(110, 145);
    EXPECT_EQ(log.calls, (Calls{"off.selected", "off.unselected", "tap5"}));
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(toggle->getChildByTag(kCCCurrentItem), on);

    // Disabled, with its sub-items: the touch passes on and nothing switches.
    toggle->setEnabled(false);
    EXPECT_FALSE(on->isEnabled());
    EXPECT_FALSE(off->isEnabled());
    log.calls.clear();
    tap(kOnA.x, kOnA.y);
    EXPECT_EQ(log.calls, (Calls{"layer.began", "layer.ended"}));
    toggle->activate();
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
}

// A label item pressed in a menu zooms from its own scale, goes back when the
// finger slides off, and is back at its scale at once when tapped.
TEST_F(MenuConformance, LabelItemsZoomUnderTheFinger) {
    CCMenuItemLabel* item = CCMenuItemLabel::create(FakeLabel::create("Playing"));
    item->setScale(2);  // 70x20 at scale 2: x 170..310, y 140..180
    scene->addChild(CCMenu::create(item, nullptr));
    frame();
    touch(kCCTouchBegan, 240, 160);
    frame(0);
    frame(0.2f);
    EXPECT_FLOAT_EQ(item->getScale(), 2.4f);
    touch(kCCTouchMoved, 20, 20);
    frame(0);
    frame(0.2f);
    EXPECT_FLOAT_EQ(item->getScale(), 2);
    touch(kCCTouchMoved, 240, 160);
    frame(0);
    frame(0.05f);
    touch(kCCTouchEnded, 240, 160);
    EXPECT_FLOAT_EQ(item->getScale(), 2);
    EXPECT_EQ(item->numberOfRunningActions(), 0u);
}

// An item may be disabled at any time: a label item disabled while pressed
// goes back to its scale when the finger lifts (and is not activated), so
// the next press zooms from its own scale again.
TEST_F(MenuConformance, ALabelItemDisabledWhilePressedReturnsToItsScale) {
    CCMenuItemLabel* item = CCMenuItemLabel::create(FakeLabel::create("Playing"));
    scene->addChild(CCMenu::create(item, nullptr));
    frame();
    touch(kCCTouchBegan, 240, 160);
    frame(0);
    frame(0.2f);
    EXPECT_FLOAT_EQ(item->getScale(), 1.2f);
    item->setEnabled(false);
    touch(kCCTouchEnded, 240, 160);
    frame(0);
    frame(0.2f);
    EXPECT_FLOAT_EQ(item->getScale(), 1);
    EXPECT_FALSE(item->isSelected());

    item->setEnabled(true);
    touch(kCCTouchBegan, 240, 160);
    frame(0);
    frame(0.2f);
    EXPECT_FLOAT_EQ(item->getScale(), 1.2f);
    touch(kCCTouchEnded, 240, 160);
    EXPECT_FLOAT_EQ(item->getScale(), 1);
}

// An image item disabled while pressed shows its disabled image once the
// finger lifts, as one disabled at rest does.
TEST_F(MenuConformance, AnImageItemDisabledWhilePressedShowsItsDisabledImage) {
    CCNode* images[3];
    for (CCNode*& image : images) {
        image = CCNode::create();
        image->setContentSize(CCSize(80, 40));
    }
    CCMenuItemSprite* item = CCMenuItemSprite::create(images[0], images[1], images[2]);
    scene->addChild(CCMenu::create(item, nullptr));
    auto shown = [&]() {
        std::string s;
        for (int i = 0; i < 3; ++i) s += images[i]->isVisible() ? "nsd"[i] : '-';
        return s;
    };
    touch(kCCTouchBegan, 240, 160);
    EXPECT_EQ(shown(), "-s-");
    item->setEnabled(false);
    EXPECT_EQ(shown(), "--d");
    touch(kCCTouchEnded, 240, 160);
    EXPECT_EQ(shown(), "--d");
    item->setEnabled(true);
    EXPECT_EQ(shown(), "n--");
}

using MenuGridConformance = MenuLayoutFixture;

// Rows of different lengths each spread over the full width; columns of
// different heights each start at their own recorded height.
TEST_F(MenuGridConformance, UnevenRowsAndColumns) {
    const std::vector<CCSize> sizes{{30, 10}, {20, 20}, {20, 25.5f}, {20, 15}};

    // Heights: row 0 is 10, row 1 is 25 (25.5 truncated); -5 + 15 + 30 = 40, y from 20.
    CCMenu* columns = menuOf(sizes);
    columns->alignItemsInColumnsWithArray(counts({1, 3}));
    EXPECT_EQ(positions(columns),
              (std::vector<CCPoint>{{0, 15}, {-120, -5}, {0, -7.75f}, {120, -2.5f}}));

    // Column 0 is 30 wide and -5 + 15 + 25 + 30 = 65 high (30.5 truncated), column 1
    // 20 wide and 15 high; total width -10 + 40 + 30 = 60, x from -30.
    CCMenu* rows = menuOf(sizes);
    rows->alignItemsInRowsWithArray(counts({3, 1}));
    EXPECT_EQ(positions(rows),
              (std::vector<CCPoint>{{-15, -95}, {-15, -115}, {-15, -145}, {15, -145}}));

    // One row of two on the 480-point width: a third of the width apart.
    CCMenu* pair = menuOf({{40, 20}, {40, 20}});
    pair->alignItemsInColumnsWithArray(counts({2}));
    EXPECT_EQ(positions(pair), (std::vector<CCPoint>{{-80, 0}, {80, 0}}));
}

// What each item kind measures, and the colour a disabled label item shows.
TEST_F(MenuConformance, ItemSizesAndDisabledColours) {
    CCNode* normal = CCNode::create();
    normal->setContentSize(CCSize(64, 24));
    CCNode* selected = CCNode::create();
    selected->setContentSize(CCSize(70, 30));
    CCMenuItemSprite* sprite = CCMenuItemSprite::create(normal, selected, nullptr);
    EXPECT_EQ(sprite->getContentSize(), CCSize(64, 24));
    EXPECT_EQ(sprite->getAnchorPoint(), CCPoint(0.5f, 0.5f));
    EXPECT_EQ(normal->getAnchorPoint(), CCPoint(0, 0));
    EXPECT_EQ(selected->getAnchorPoint(), CCPoint(0, 0));
    sprite->setSelectedImage(CCNode::create());  // only the normal image sizes the item
    EXPECT_EQ(sprite->getContentSize(), CCSize(64, 24));

    FakeLabel* label = FakeLabel::create("Start");
    label->setColor(ccc3(200, 100, 50));
    CCMenuItemLabel* item = CCMenuItemLabel::create(label);
    EXPECT_EQ(item->getContentSize(), CCSize(50, 20));
    EXPECT_EQ(item->rect(), CCRect(-25, -10, 50, 20));
    item->setDisabledColor(ccc3(10, 20, 30));
    item->setEnabled(false);
    EXPECT_EQ(label->getColor(), ccc3(10, 20, 30));
    item->setEnabled(false);  // no change: the backup stays the label's colour
    item->setEnabled(true);
    EXPECT_EQ(label->getColor(), ccc3(200, 100, 50));
    item->setString("Go");
    EXPECT_EQ(item->getContentSize(), CCSize(20, 20));
}

// A font item builds a new label for a new font size or name: the colour and
// opacity its label was given go over to the new one, and so does the disabled
// look, which enabling the item turns back into that colour. The item's own
// colour and opacity still cascade onto the new label.
TEST_F(MenuConformance, AFontItemKeepsItsColoursWhenItsFontChanges) {
    const ccColor3B custom = ccc3(200, 100, 50);
    const ccColor3B disabled = ccc3(10, 20, 30);
    struct Case {
        const char* name;
        std::function<void(CCMenuItemFont*)> change;
    };
    const Case kCases[] = {
        {"size", [](CCMenuItemFont* item) { item->setFontSizeObj(24); }},
        {"name", [](CCMenuItemFont* item) { item->setFontNameObj("Sans"); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCMenuItemFont* item = CCMenuItemFont::create("Play");
        ASSERT_NE(item, nullptr);
        CCRGBAProtocol* first = dynamic_cast<CCRGBAProtocol*>(item->getLabel());
        ASSERT_NE(first, nullptr);
        first->setColor(custom);
        first->setOpacity(128);
        c.change(item);
        CCRGBAProtocol* label = dynamic_cast<CCRGBAProtocol*>(item->getLabel());
        ASSERT_NE(label, nullptr);
        ASSERT_NE(label, first);
        EXPECT_EQ(label->getColor(), custom);
        EXPECT_EQ(label->getOpacity(), 128);

        // Disabled, then rebuilt: the disabled colour stays until the item is enabled.
        item->setDisabledColor(disabled);
        item->setEnabled(false);
        c.change(item);
        label = dynamic_cast<CCRGBAProtocol*>(item->getLabel());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getColor(), disabled);
        item->setEnabled(true);
        EXPECT_EQ(label->getColor(), custom);

        // The item's colour reaches the rebuilt label as it reached the first.
        item->setColor(ccc3(255, 0, 255));
        item->setOpacity(51);
        c.change(item);
        label = dynamic_cast<CCRGBAProtocol*>(item->getLabel());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getDisplayedColor(), ccc3(200, 0, 50));
        EXPECT_EQ(label->getDisplayedOpacity(), 25);
    }
}

// An item shows its colour and opacity on every part it shows, also on a part
// that joins it after the colour was set: a toggle's next sub-item, a sprite
// item's new image, a label item's new label.
TEST_F(MenuConformance, PartsJoiningAColouredItemShowItsColour) {
    const ccColor3B tint = ccc3(255, 0, 128);
    const ccColor3B shown = ccc3(200, 0, 100);  // (200, 100, 200) under the tint
    struct Case {
        const char* name;
        std::function<CCNodeRGBA*(CCMenuItem*&)> make;     // the item, and the part that joins later
    };
    auto part = [] {
        CCNodeRGBA* node = CCNodeRGBA::create();
        node->setContentSize(CCSize(40, 20));
        node->setColor(ccc3(200, 100, 200));
        return node;
    };
    const Case kCases[] = {
        {"toggle", [&](CCMenuItem*& item) {
             CCMenuItemToggle* toggle = CCMenuItemToggle::create(CCMenuItem::create());
             CCMenuItem* next = CCMenuItem::create();
             next->setColor(ccc3(200, 100, 200));
             toggle->addSubItem(next);
             item = toggle;
             item->setColor(tint);
             item->setOpacity(128);
             toggle->activate();
             return static_cast<CCNodeRGBA*>(next);
         }},
        {"sprite item", [&](CCMenuItem*& item) {
             CCMenuItemSprite* sprite = CCMenuItemSprite::create(part(), part(), nullptr);
             item = sprite;
             item->setColor(tint);
             item->setOpacity(128);
             CCNodeRGBA* image = part();
             sprite->setNormalImage(image);
             return image;
         }},
        {"label item", [&](CCMenuItem*& item) {
             CCMenuItemLabel* label = CCMenuItemLabel::create(FakeLabel::create("Start"));
             item = label;
             item->setColor(tint);
             item->setOpacity(128);
             FakeLabel* next = FakeLabel::create("Go");
             next->setColor(ccc3(200, 100, 200));
             label->setLabel(next);
             return static_cast<CCNodeRGBA*>(next);
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCMenuItem* item = nullptr;
        CCNodeRGBA* joined = c.make(item);
        ASSERT_EQ(joined->getParent(), item);
        EXPECT_EQ(joined->getDisplayedColor(), shown);
        EXPECT_EQ(joined->getDisplayedOpacity(), 128);
        EXPECT_EQ(joined->getColor(), ccc3(200, 100, 200));  // its own colour stays its own
    }
}
