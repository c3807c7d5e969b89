// RootLayerTest.cpp: the root layer and its input manager: touches injected
// through the GL view reach the deepest, topmost claiming widget, pass through
// where no widget claims them, and every later phase reaches all selected widgets.
#include <gtest/gtest.h>

#include <string>

#include "GuiTestSupport.h"
#include "base/CCArray.h"
#include "gui/Layout.h"
#include "gui/UIInputManager.h"
#include "gui/UILayer.h"
#include "gui/UIRootWidget.h"
#include "gui/UIScrollView.h"
#include "misc_nodes/CCClippingNode.h"
#include "input/CCTouch.h"
#include "input/CCTouchDispatcher.h"
#include "layers_scenes/CCScene.h"

using gui_test::EventLog;
using gui_test::TouchRecorder;

namespace {

// Claims every touch that reaches it, after the widget layer (priority 10).
class Below : public CCObject, public CCTouchDelegate {
public:
    int began = 0;
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        ++began;
        return true;
    }
};

}  // namespace

class RootLayerTest : public GuiTest {
protected:
    // A touch-enabled plain widget of w x h centred on (x, y), reporting to the recorder.
    UIWidget* button(const char* name, float x, float y, float w, float h) {
        UIWidget* widget = gui_test::touchableWidget(name, x, y, w, h);
        widget->addTouchEventListener(&recorder, toucheventselector(TouchRecorder::onTouch));
        return widget;
    }

    // Touches in design coordinates (origin bottom left) through the GL view.
    void touch(int phase, int id, float x, float y) {
        CCEGLView* view = CCEGLView::sharedOpenGLView();
        float vx = x, vy = 64 - y;
        switch (phase) {
            case 0: view->handleTouchesBegin(1, &id, &vx, &vy); break;
            case 1: view->handleTouchesMove(1, &id, &vx, &vy); break;
            case 2: view->handleTouchesEnd(1, &id, &vx, &vy); break;
            default: view->handleTouchesCancel(1, &id, &vx, &vy); break;
        }
    }

    // A touch object for the input manager alone, in design coordinates.
    CCTouch* touchAt(int id, float x, float y) {
        CCTouch* t = new CCTouch();
        t->autorelease();
        t->setTouchInfo(id, x, 64 - y);
        return t;
    }

    EventLog log;
    TouchRecorder recorder{log};
};

TEST_F(RootLayerTest, TouchesThroughTheDispatcherReachTheTopmostWidget) {
    UILayer* layer = UILayer::create();
    ASSERT_NE(layer, nullptr);
    Layout* panel = Layout::create();  // not touch enabled
    panel->setSize(CCSize(64, 32));
    layer->addWidget(panel);
    panel->addChild(button("a", 20, 16, 20, 20));
    panel->addChild(button("b", 30, 16, 20, 20));  // overlaps a on x 20..30
    CCScene* scene = CCScene::create();
    scene->addChild(layer);
    director->runWithScene(scene);
    frame();
    // The dispatcher's handler keeps the delegate alive past the test.
    Below& below = *new Below();
    below.autorelease();
    director->getTouchDispatcher()->addTargetedDelegate(&below, 10, true);

    touch(0, 1, 25, 16);
    touch(1, 1, 26, 17);
    touch(2, 1, 26, 17);
    EXPECT_EQ(log.joined(), "b:0 b:1 b:2") << "only the later sibling";
    EXPECT_EQ(below.began, 0) << "the layer swallows what it claims";

    // The panel's empty area and the space above it are not claimed.
    touch(0, 1, 55, 10);
    touch(2, 1, 55, 10);
    touch(0, 1, 10, 50);
    touch(2, 1, 10, 50);
    EXPECT_EQ(below.began, 2);
    EXPECT_EQ(log.joined(), "b:0 b:1 b:2");

    // Off the stage, the layer takes no touch.
    scene->removeChild(layer, true);
    touch(0, 1, 25, 16);
    touch(2, 1, 25, 16);
    EXPECT_EQ(below.began, 3);
    director->getTouchDispatcher()->removeDelegate(&below);
}

TEST_F(RootLayerTest, HitTestingChoosesTheDeepestClaimingWidget) {
    UILayer* layer = UILayer::create();
    UIInputManager* input = layer->getInputManager();
    Layout* clip = Layout::create();
    clip->setSize(CCSize(20, 20));
    clip->setTouchEnabled(true);
    clip->setName("clip");
    clip->addTouchEventListener(&recorder, toucheventselector(TouchRecorder::onTouch));
    layer->addWidget(clip);
    UIWidget* inner = button("inner", 18, 10, 10, 10);  // spans x 13..23
    clip->addChild(inner);
    inner->setVisible(false);

    EXPECT_TRUE(layer->ccTouchBegan(touchAt(1, 15, 10), nullptr));
    EXPECT_EQ(log.joined(), "inner:0") << "invisible but enabled: hit; its parent is not told";
    EXPECT_EQ(input->getSelectedWidgets()->count(), 1u);
    layer->ccTouchEnded(touchAt(1, 15, 10), nullptr);
    EXPECT_EQ(input->getSelectedWidgets()->count(), 0u);

    // Outside the clipping parent the child is not hit; the parent is.
    clip->setClippingEnabled(true);
    log.entries.clear();
    EXPECT_FALSE(layer->ccTouchBegan(touchAt(1, 22, 10), nullptr)) << "outside both";
    EXPECT_TRUE(layer->ccTouchBegan(touchAt(1, 19, 10), nullptr));
    layer->ccTouchCancelled(touchAt(1, 19, 10), nullptr);
    EXPECT_EQ(log.joined(), "inner:0 inner:3");
    inner->setEnabled(false);
    log.entries.clear();
    EXPECT_TRUE(layer->ccTouchBegan(touchAt(1, 19, 10), nullptr));
    layer->ccTouchEnded(touchAt(1, 19, 10), nullptr);
    EXPECT_EQ(log.joined(), "clip:0 clip:2") << "a disabled child lets its parent claim";
}

// A script may turn a layout's clipping inside out (its render node is a clipping
// node): the children then show only outside its rectangle, and a touch or the
// wheel finds them there and not inside it, where they are clipped away.
TEST_F(RootLayerTest, AnInvertedClippingLayoutShowsItsChildrenToTouchesOnlyOutsideIt) {
    UILayer* layer = UILayer::create();
    Layout* clip = Layout::create();
    clip->setSize(CCSize(20, 20));
    clip->setClippingEnabled(true);
    static_cast<CCClippingNode*>(clip->getRenderer())->setInverted(true);
    layer->addWidget(clip);
    UIWidget* inner = button("inner", 18, 4, 10, 6);  // x 13..23, y 1..7
    clip->addChild(inner);
    UIScrollView* list = UIScrollView::create();  // x 10..40, y 10..30
    list->setSize(CCSize(30, 20));
    list->setInnerContainerSize(CCSize(30, 100));
    list->setPosition(CCPoint(10, 10));
    clip->addChild(list);

    EXPECT_FALSE(layer->ccTouchBegan(touchAt(1, 15, 4), nullptr)) << "a child clipped away took a touch";
    EXPECT_EQ(log.joined(), "");
    EXPECT_TRUE(layer->ccTouchBegan(touchAt(1, 22, 4), nullptr)) << "a child shown refused a touch";
    layer->ccTouchEnded(touchAt(1, 22, 4), nullptr);
    EXPECT_EQ(log.joined(), "inner:0 inner:2");

    const float top = list->getInnerContainer()->getPosition().y;
    EXPECT_FALSE(layer->scrollByWheel(CCPoint(15, 15), 0, -1)) << "the wheel turned a view clipped away";
    EXPECT_EQ(list->getInnerContainer()->getPosition().y, top);
    EXPECT_TRUE(layer->scrollByWheel(CCPoint(35, 15), 0, -1)) << "the wheel passed a view shown";
    EXPECT_NE(list->getInnerContainer()->getPosition().y, top);
}

// Clipping layouts one inside the other, either of them turned inside out: a child of
// the inner one is touched only where both show it.
TEST_F(RootLayerTest, NestedClippingLayoutsInvertedOrNotShowTouchesWhereBothShow) {
    // The outer layout covers x, y 0..40; the inner one 30..50, past the outer's
    // corner; the child covers them both. Points: in the outer only, in both, in the
    // inner only, in neither.
    const CCPoint points[] = {CCPoint(5, 5), CCPoint(35, 35), CCPoint(45, 45), CCPoint(60, 5)};
    const struct {
        bool outerInverted;
        bool innerInverted;
        bool taken[4];
    } cases[] = {
        {false, false, {false, true, false, false}},
        {false, true, {true, false, false, false}},
        {true, false, {false, false, true, false}},
        {true, true, {false, false, false, true}},
    };
    for (const auto& c : cases) {
        UILayer* layer = UILayer::create();
        Layout* outer = Layout::create();
        outer->setSize(CCSize(40, 40));
        outer->setClippingEnabled(true);
        static_cast<CCClippingNode*>(outer->getRenderer())->setInverted(c.outerInverted);
        layer->addWidget(outer);
        Layout* inner = Layout::create();
        inner->setSize(CCSize(20, 20));
        inner->setPosition(CCPoint(30, 30));
        inner->setClippingEnabled(true);
        static_cast<CCClippingNode*>(inner->getRenderer())->setInverted(c.innerInverted);
        outer->addChild(inner);
        inner->addChild(button("child", 0, 0, 100, 100));  // x, y -20..80
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(std::string("outer ") + (c.outerInverted ? "inverted" : "plain") + ", inner " +
                         (c.innerInverted ? "inverted" : "plain") + ", point " + std::to_string(i));
            const bool taken = layer->ccTouchBegan(touchAt(1, points[i].x, points[i].y), nullptr);
            EXPECT_EQ(taken, c.taken[i]);
            if (taken) layer->ccTouchEnded(touchAt(1, points[i].x, points[i].y), nullptr);
        }
    }
}

TEST_F(RootLayerTest, EveryPhaseOfAnyTouchReachesAllSelectedWidgets) {
    UILayer* layer = UILayer::create();
    layer->addWidget(button("a", 10, 10, 10, 10));
    layer->addWidget(button("b", 40, 40, 10, 10));

    EXPECT_TRUE(layer->ccTouchBegan(touchAt(1, 10, 10), nullptr));
    EXPECT_TRUE(layer->ccTouchBegan(touchAt(2, 40, 40), nullptr));
    layer->ccTouchMoved(touchAt(2, 41, 41), nullptr);
    layer->ccTouchEnded(touchAt(1, 10, 10), nullptr);
    // The second finger's move took a's focus off (the point is outside a).
    EXPECT_EQ(log.joined(), "a:0 b:0 a:1 b:1 a:3 b:2");
    EXPECT_NEAR(layer->getInputManager()->getTouchMovedPoint().x, 41, 0.1);

    // Lifting one finger ended both; another finger's phases reach nobody.
    log.entries.clear();
    layer->ccTouchMoved(touchAt(2, 42, 42), nullptr);
    layer->ccTouchEnded(touchAt(2, 42, 42), nullptr);
    EXPECT_EQ(log.joined(), "");

    // A touch that hits nothing is still claimed while another widget is selected.
    EXPECT_TRUE(layer->ccTouchBegan(touchAt(1, 10, 10), nullptr));
    EXPECT_TRUE(layer->ccTouchBegan(touchAt(2, 60, 5), nullptr));
    layer->ccTouchCancelled(touchAt(2, 60, 5), nullptr);
}

TEST_F(RootLayerTest, TheRootRunsFromTheStartAndClearKeepsIt) {
    UILayer* layer = UILayer::create();
    UIRootWidget* root = layer->getRootWidget();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->getDescription(), "RootWidget");
    EXPECT_TRUE(root->isRunning()) << "not in a scene, yet running";
    EXPECT_FLOAT_EQ(root->getSize().width, 64) << "the window size";
    EXPECT_EQ(root->getRenderer()->getParent(), layer);

    Layout* half = Layout::create();
    half->setSizeType(SIZE_PERCENT);
    half->setSizePercent(CCPoint(0.5f, 0.25f));
    half->setName("half");
    half->setTag(9);
    layer->addWidget(half);
    EXPECT_FLOAT_EQ(half->getSize().width, 32) << "percent sizes apply at once";
    EXPECT_FLOAT_EQ(half->getSize().height, 16);
    EXPECT_EQ(layer->getWidgetByName("half"), half);
    EXPECT_EQ(layer->getWidgetByTag(9), half);

    layer->setVisible(false);
    EXPECT_FALSE(root->isVisible());
    layer->addWidget(Layout::create());
    layer->clear();
    EXPECT_EQ(root->getChildren()->count(), 0u);
    EXPECT_EQ(layer->getRootWidget(), root);
    EXPECT_EQ(layer->getWidgetByName("half"), nullptr);

    // A handler may dispose of the layer during its own touch.
    CCScene* scene = CCScene::create();
    scene->addChild(layer);
    UIWidget* quit = button("quit", 10, 10, 10, 10);
    layer->addWidget(quit);
    recorder.onEvent = [layer](UIWidget*, TouchEventType type) {
        if (type == TOUCH_EVENT_ENDED) layer->dispose();
    };
    EXPECT_TRUE(layer->ccTouchBegan(touchAt(1, 10, 10), nullptr));
    layer->ccTouchEnded(touchAt(1, 10, 10), nullptr);
    EXPECT_EQ(layer->getParent(), nullptr);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    recorder.onEvent = nullptr;
}
