// WidgetTest.cpp: the widget tree (z order, insertion, refusal), sizes and
// positions in both modes, looks, and the touch events reaching the native
// listener and the script engine, also when a handler removes its own widget.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "GuiTestSupport.h"
#include "base/CCArray.h"
#include "control/CCScrollView.h"
#include "gui/GUIRenderer.h"
#include "gui/Layout.h"
#include "gui/LayoutParameter.h"
#include "gui/UIButton.h"
#include "gui/UICheckBox.h"
#include "gui/UIDragPanel.h"
#include "gui/UIImageView.h"
#include "gui/UILabel.h"
#include "gui/UILabelAtlas.h"
#include "gui/UILabelBMFont.h"
#include "gui/UIListView.h"
#include "gui/UILoadingBar.h"
#include "gui/UIPageView.h"
#include "gui/UIRootWidget.h"
#include "gui/UIScrollView.h"
#include "gui/UISlider.h"
#include "gui/UITextField.h"
#include "layers_scenes/CCLayer.h"

using gui_test::EventLog;
using gui_test::Pixel;
using gui_test::RecordingEngine;
using gui_test::TouchRecorder;
using gui_test::touchableWidget;

namespace {

// Records which press-state hook ran.
class HookWidget : public UIWidget {
public:
    // Two-phase creation: init runs virtual steps, so the object must be fully constructed first.
    // A failed init deletes the widget directly, since it has not yet been given to the pool; a
    // good one comes back autoreleased, so a caller that needs it past the pool must retain it or
    // add it to a parent.
    static HookWidget* create() {
        HookWidget* w = new HookWidget();
        if (w->init()) {
            w->autorelease();
            return w;
        }
        delete w;
        return nullptr;
    }
    // One letter is appended per hook call, so the string shows both the order of the calls and
    // any repeats.
    std::string hooks;

protected:
    void onPressStateChangedToNormal() override { hooks += "N"; }
    void onPressStateChangedToPressed() override { hooks += "P"; }
    void onPressStateChangedToDisabled() override { hooks += "D"; }
};

// The z order is set while the widget has no parent, so addChild alone decides its place among the
// siblings.
UIWidget* named(const char* name, int z = 0) {
    UIWidget* w = UIWidget::create();
    w->setName(name);
    w->setZOrder(z);
    return w;
}

// Joins the names in the order of the children array. With one-letter names a whole sibling order
// can be checked as one short string.
std::string childNames(UIWidget* parent) {
    std::string s;
    CCObject* o = nullptr;
    CCARRAY_FOREACH(parent->getChildren(), o) { s += static_cast<UIWidget*>(o)->getName(); }
    return s;
}

// Runs a built widget's build steps again, as a script can: a pointer to member
// taken through this subclass reaches the protected virtual steps of any widget.
struct BuildSteps : UIWidget {
    // Naming the members through BuildSteps satisfies the access check on protected members, yet
    // the pointers have the type of a UIWidget member because that is where the functions are
    // declared. The call through them is still virtual, so a button runs its own initRenderer.
    static bool again(UIWidget* widget) {
        void (UIWidget::*initRenderer)() = &BuildSteps::initRenderer;
        bool (UIWidget::*init)() = &BuildSteps::init;
        // init runs first and initRenderer is then called directly as well, so the renderer step
        // is repeated on a widget that already has one. The result is that of init alone.
        const bool built = (widget->*init)();
        (widget->*initRenderer)();
        return built;
    }
};

}  // namespace

// The engine and the touch recorder write to the one log held here, so a single joined string
// shows how native and script events interleave.
class WidgetTest : public GuiTest {
protected:
    // Installs a recording engine over the fixture's log (the fixture removes it).
    RecordingEngine* installEngine() {
        RecordingEngine* engine = new RecordingEngine(log);
        CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        return engine;
    }
    // Made outside the test's pool: its parent is its only owner.
    UIWidget* ownedBy(UIWidget* parent, UIWidget* (*make)()) {
        // The inner pool takes the autorelease of whatever make returns. addChild must come before
        // the pop: the pop drops the pool's reference, and without the parent's the widget would
        // be freed there. The returned pointer is good only as long as the parent keeps the
        // widget.
        CCPoolManager::sharedPoolManager()->push();
        UIWidget* w = make();
        parent->addChild(w);
        CCPoolManager::sharedPoolManager()->pop();
        return w;
    }
    EventLog log;
};

TEST_F(WidgetTest, ChildrenAreOrderedByZOrderThenByInsertion) {
    UIWidget* parent = UIWidget::create();
    ASSERT_NE(parent, nullptr);
    EXPECT_STREQ(parent->getDescription(), "Widget");
    EXPECT_STREQ(parent->getName(), "default");
    EXPECT_EQ(parent->getTag(), -1);
    UIWidget* a = named("a", 1);
    UIWidget* b = named("b", 0);
    UIWidget* c = named("c", 1);
    UIWidget* d = named("d", 0);
    for (UIWidget* w : {a, b, c, d}) EXPECT_TRUE(parent->addChild(w));
    // Traced: a(1) gives "a", b(0) goes before it for "ba", c(1) goes after a for "bac", and d(0)
    // goes after b, the last sibling of its own z order, for "bdac".
    EXPECT_EQ(childNames(parent), "bdac");
    EXPECT_EQ(a->getParent(), parent);
    // The render nodes form a tree parallel to the widgets, with the same parent links and z
    // orders, so drawing order follows widget order.
    EXPECT_EQ(a->getRenderer()->getParent(), parent->getRenderer());
    EXPECT_EQ(a->getRenderer()->getZOrder(), 1);

    // Refusals change nothing.
    EXPECT_FALSE(parent->addChild(a));
    EXPECT_FALSE(parent->addChild(nullptr));
    UIWidget* other = UIWidget::create();
    EXPECT_FALSE(other->addChild(a)) << "a widget lives in one tree at a time";
    // The refused add must leave no trace in other either, so it has no such child to remove.
    EXPECT_FALSE(other->removeChild(a));
    EXPECT_EQ(childNames(parent), "bdac");

    // A new z order moves the child behind the last sibling of its z order.
    b->setZOrder(1);
    // b now shares z order 1 with a and c and lands after both, although it was added before c.
    EXPECT_EQ(childNames(parent), "dacb");
    c->setZOrder(-3);
    EXPECT_EQ(childNames(parent), "cdab");

    EXPECT_EQ(parent->getChildByName("a"), a);
    a->setTag(7);
    EXPECT_EQ(parent->getChildByTag(7), a);
    EXPECT_EQ(parent->getChildByName("none"), nullptr);

    // Keeps a alive through the removal, in which the parent gives up its own reference, so that
    // its links can be checked afterwards.
    a->retain();
    EXPECT_TRUE(parent->removeChild(a));
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(a->getRenderer()->getParent(), nullptr);
    a->release();
    parent->removeAllChildren();
    EXPECT_EQ(parent->getChildren()->count(), 0u);
}

TEST_F(WidgetTest, PercentSizesAndPositionsFollowTheRunningParent) {
    Layout* parent = Layout::create();
    parent->setSize(CCSize(200, 100));
    // Entering by hand puts the parent in the running state without a scene. Children added from
    // here on start running too, and that is when their stored percents are turned into points.
    parent->onEnter();

    Layout* box = Layout::create();
    box->setSizeType(SIZE_PERCENT);
    box->setSizePercent(CCPoint(0.5f, 0.5f));
    EXPECT_EQ(box->getSize().width, 0) << "not running: the percent is only stored";
    box->setPositionType(POSITION_PERCENT);
    box->setPositionPercent(CCPoint(0.25f, 0.5f));
    ASSERT_TRUE(parent->addChild(box));
    EXPECT_TRUE(box->isRunning());
    // Worked from the parent's 200 x 100: half of each side gives a size of 100 x 50, and the
    // position percents 0.25 and 0.5 give (50, 50).
    EXPECT_FLOAT_EQ(box->getSize().width, 100);
    EXPECT_FLOAT_EQ(box->getSize().height, 50);
    EXPECT_FLOAT_EQ(box->getPosition().x, 50);
    EXPECT_FLOAT_EQ(box->getPosition().y, 50);

    // While running, absolute settings update the percents, and the reverse.
    box->setPosition(CCPoint(100, 25));
    // The reverse sum: 100 / 200 is 0.5 and 25 / 100 is 0.25. The size below works alike, 20 / 200
    // being 0.1.
    EXPECT_FLOAT_EQ(box->getPositionPercent().x, 0.5f);
    EXPECT_FLOAT_EQ(box->getPositionPercent().y, 0.25f);
    box->setSize(CCSize(20, 10));
    EXPECT_FLOAT_EQ(box->getSizePercent().x, 0.1f);
    box->setSizePercent(CCPoint(1, 1));
    EXPECT_FLOAT_EQ(box->getSize().width, 200);

    // A parent without size gives percents of 0, never inf or NaN.
    parent->setSize(CCSizeZero);
    box->setPosition(CCPoint(10, 10));
    box->setSize(CCSize(5, 5));
    EXPECT_EQ(box->getPositionPercent().x, 0);
    EXPECT_EQ(box->getSizePercent().y, 0);
    // Leaving and entering again makes the widget start over from its stored percents, so a bad
    // value kept from the parent of size zero would show up here.
    box->onExit();
    box->onEnter();
    EXPECT_FALSE(std::isnan(box->getPositionPercent().x));
    EXPECT_EQ(box->getPositionPercent().y, 0);
    parent->onExit();
}

TEST_F(WidgetTest, AWidgetIgnoringItsCustomSizeKeepsItsContentSize) {
    UIWidget* w = UIWidget::create();
    EXPECT_TRUE(w->isIgnoreContentAdaptWithSize());
    w->setSize(CCSize(30, 40));
    // While the custom size is ignored, getSize reports the content size, which is 0 for a plain
    // widget. The 30 x 40 is kept aside and takes effect once the flag is turned off, without
    // being set again.
    EXPECT_EQ(w->getSize().width, 0);
    EXPECT_EQ(w->getCustomSize().width, 30);
    w->ignoreContentAdaptWithSize(false);
    EXPECT_EQ(w->getSize().width, 30);
    EXPECT_EQ(w->getSize().height, 40);
}

TEST_F(WidgetTest, LooksFollowBrightnessAndFocus) {
    HookWidget* w = HookWidget::create();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->hooks, "N") << "init makes the widget bright";
    w->setBright(true);
    EXPECT_EQ(w->hooks, "NN") << "the normal hook runs again";
    w->setFocused(true);
    w->setFocused(true);
    w->setFocused(false);
    // Only changes of focus run a hook: the first setFocused(true) adds P, the repeat adds
    // nothing, and losing focus adds N.
    EXPECT_EQ(w->hooks, "NNPN");
    w->setBright(false);
    w->setFocused(true);
    // A widget that is not bright answers a focus change with the disabled hook, so the second D
    // comes from setFocused(true) and there is no P.
    EXPECT_EQ(w->hooks, "NNPNDD");
    EXPECT_EQ(w->getBrightStyle(), BRIGHT_NORMAL);

    // The older names reach the whole subtree when asked.
    UIWidget* child = UIWidget::create();
    w->addChild(child);
    // The argument decides how far the call goes: true takes the child along, while active(false)
    // below brings back the parent alone.
    w->disable(true);
    EXPECT_FALSE(child->isBright());
    EXPECT_FALSE(child->isTouchEnabled());
    w->active(false);
    EXPECT_TRUE(w->isActive());
    EXPECT_FALSE(child->isActive());
    w->setBright(true, true);
    EXPECT_TRUE(child->isBright());
}

TEST_F(WidgetTest, TouchEventsReachTheListenerThenTheScript) {
    // The widget is centred on (20, 20) and 10 wide and high, so it covers 15 to 25 on both axes:
    // (21, 21) is inside, (40, 40) is outside.
    UIWidget* w = touchableWidget("w", 20, 20, 10, 10);
    // The engine is looked up when an event fires, not when the widget is made.
    RecordingEngine* engine = installEngine();
    TouchRecorder recorder(log);
    w->addTouchEventListener(&recorder, toucheventselector(TouchRecorder::onTouch));
    w->registerEventScript(7);

    w->onTouchBegan(CCPoint(20, 20));
    EXPECT_TRUE(w->isFocused());
    w->onTouchMoved(CCPoint(40, 40));
    EXPECT_FALSE(w->isFocused()) << "moved out";
    EXPECT_EQ(w->getBrightStyle(), BRIGHT_NORMAL);
    w->onTouchMoved(CCPoint(21, 21));
    EXPECT_EQ(w->getBrightStyle(), BRIGHT_HIGHLIGHT);
    w->onTouchEnded(CCPoint(21, 22));
    // Entries starting with w come from the listener, with the number of the touch event type;
    // those starting with 7 come from the script, under the handler number registered above. Each
    // event reaches the listener first. A move is reported both outside and inside the widget.
    EXPECT_EQ(log.joined(), "w:0 7:pushDown w:1 7:move w:1 7:move w:2 7:releaseUp");
    EXPECT_EQ(engine->lastSource, w);
    EXPECT_EQ(engine->lastType, "UIWidget");
    EXPECT_FLOAT_EQ(w->getTouchEndPos().y, 22);

    // Ended outside (the last move left the widget): cancelled, never released.
    log.entries.clear();
    // Two touches follow. The first loses focus at (60, 60), so its end counts as a cancel. The
    // second is cancelled at a point inside the widget, which shows that an explicit cancel does
    // not depend on position. The long click reaches only the script.
    w->onTouchBegan(CCPoint(20, 20));
    w->onTouchMoved(CCPoint(60, 60));
    w->onTouchEnded(CCPoint(60, 60));
    w->onTouchBegan(CCPoint(20, 20));
    w->onTouchCancelled(CCPoint(20, 20));
    w->onTouchLongClicked(CCPoint(20, 20));
    EXPECT_EQ(log.joined(), "w:0 7:pushDown w:1 7:move w:3 7:cancelUp w:0 7:pushDown w:3 7:cancelUp 7:longClick");

    // Without an engine only the listener hears.
    log.entries.clear();
    // The handler number stays registered on the widget; with no engine to call, the script half
    // of the event is skipped. The local engine pointer is not used after this.
    CCScriptEngineManager::sharedManager()->setScriptEngine(nullptr);
    w->onTouchBegan(CCPoint(20, 20));
    EXPECT_EQ(log.joined(), "w:0");
}

TEST_F(WidgetTest, ScriptHandlersAreReleasedWhenReplacedAndWhenTheWidgetGoes) {
    installEngine();
    // Created with new and not autoreleased, so the release below drops the only reference and the
    // destructor runs right there, where its effect on the log can be checked.
    UIWidget* w = new UIWidget();
    EXPECT_EQ(w->getScriptHandler(), 0);
    // With no handler registered there is nothing to give back: the log checked below holds only
    // the -5 from replacing handler 5 by 6.
    w->unregisterEventScript();
    w->registerEventScript(5);
    w->registerEventScript(6);
    EXPECT_EQ(log.joined(), "-5");
    EXPECT_EQ(w->getScriptHandler(), 6);
    w->release();
    EXPECT_EQ(log.joined(), "-5 -6");
}

TEST_F(WidgetTest, AHandlerMayRemoveItsOwnWidget) {
    RecordingEngine* engine = installEngine();
    TouchRecorder recorder(log);

    // The native listener takes the widget out of its only owner on release.
    UIWidget* parent = UIWidget::create();
    // The parent must be the sole owner here. Were the widget still in the test's pool, removing
    // it from its parent would not free it, and the test could not tell whether the touch code
    // keeps the widget alive until the event is finished.
    UIWidget* w = ownedBy(parent, [] { return touchableWidget("w", 10, 10, 10, 10); });
    w->addTouchEventListener(&recorder, toucheventselector(TouchRecorder::onTouch));
    w->registerEventScript(3);
    recorder.onEvent = [](UIWidget* widget, TouchEventType type) {
        if (type == TOUCH_EVENT_ENDED) widget->removeFromParent();
    };
    w->onTouchBegan(CCPoint(10, 10));
    w->onTouchEnded(CCPoint(10, 10));
    // Only the parent and the log are looked at from here on, because w points to a freed widget.
    // That -3 stands last in the log shows the destructor ran after the script event.
    EXPECT_EQ(parent->getChildren()->count(), 0u);
    // The script event still ran, on the live widget; then the widget went and
    // gave its handler back.
    EXPECT_EQ(log.joined(), "w:0 3:pushDown w:2 3:releaseUp -3");

    // The script handler does the same.
    log.entries.clear();
    recorder.onEvent = nullptr;
    UIWidget* v = ownedBy(parent, [] { return touchableWidget("v", 10, 10, 10, 10); });
    v->registerEventScript(4);
    // The hook captures the bare pointer and adds no reference, so the parent stays the only
    // owner. It removes the widget on the push event, before onTouchBegan has worked out its
    // result.
    engine->onEvent = [v](int, const char* name) {
        if (std::string(name) == "pushDown") v->removeFromParent();
    };
    EXPECT_FALSE(v->onTouchBegan(CCPoint(10, 10)));
    EXPECT_EQ(log.joined(), "4:pushDown -4");
    // The hook still holds the pointer to the widget that is gone, so it is dropped before another
    // event could run it.
    engine->onEvent = nullptr;
}

TEST_F(WidgetTest, HitTestsUseTheAnchoredRectangleAndClippingAncestors) {
    UIWidget* w = touchableWidget("w", 30, 30, 20, 10);
    // The position is the centre of the widget: 20 x 10 around (30, 30) covers x from 20 to 40 and
    // y from 25 to 35. Both corners (20, 25) and (40, 35) count as inside, and x = 41 is the first
    // miss.
    EXPECT_TRUE(w->hitTest(CCPoint(20, 25))) << "edges count";
    EXPECT_TRUE(w->hitTest(CCPoint(40, 35)));
    EXPECT_FALSE(w->hitTest(CCPoint(41, 30)));
    w->setVisible(false);
    EXPECT_TRUE(w->hitTest(CCPoint(30, 30))) << "visibility plays no part";
    const CCRect rect = w->getRect();
    EXPECT_FLOAT_EQ(rect.origin.x, 20);
    EXPECT_FLOAT_EQ(rect.size.height, 10);
    EXPECT_FLOAT_EQ(w->getLeftInParent(), 20);
    // The y axis points up, so the top is the larger edge: 30 + 10 / 2 = 35.
    EXPECT_FLOAT_EQ(w->getTopInParent(), 35);

    Layout* clip = Layout::create();
    clip->setSize(CCSize(32, 32));
    clip->addChild(w);
    // The point lies past the layout's 32 x 32 area, but a parent that does not clip hides
    // nothing. With clipping on, the same point is refused and (31, 30) still passes.
    EXPECT_TRUE(w->clippingParentAreaContainPoint(CCPoint(39, 30)));
    EXPECT_FALSE(w->isAffectByClipping());
    clip->setClippingEnabled(true);
    EXPECT_FALSE(w->clippingParentAreaContainPoint(CCPoint(39, 30)));
    EXPECT_TRUE(w->isAffectByClipping());
    EXPECT_TRUE(w->clippingParentAreaContainPoint(CCPoint(31, 30)));
}

TEST_F(WidgetTest, ADisabledWidgetDrawsNothingNorDoItsChildren) {
    UIWidget* parent = UIWidget::create();
    UIWidget* child = UIWidget::create();
    parent->addChild(child);
    child->addCCNode(CCLayerColor::create(ccc4(255, 0, 0, 255), 16, 16));
    // The blue 8 x 8 layer sits at z order 5, above the child's renderer with its red 16 x 16
    // layer. So (4, 4) shows blue, while (12, 12), beyond the blue, shows the child's red.
    parent->addRenderer(CCLayerColor::create(ccc4(0, 0, 255, 255), 8, 8), 5);
    draw(parent->getRenderer());
    EXPECT_EQ(pixel(12, 12), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixel(4, 4), (Pixel{0, 0, 255, 255}));

    parent->setEnabled(false);
    // Disabling the parent reaches the child widget and its renderer, not just the parent's own
    // drawing, so both sample points come out blank.
    EXPECT_FALSE(child->isEnabled());
    EXPECT_FALSE(static_cast<GUIRenderer*>(child->getRenderer())->isEnabled());
    draw(parent->getRenderer());
    EXPECT_EQ(pixel(12, 12), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixel(4, 4), (Pixel{0, 0, 0, 0}));

    // removeCCNode takes the plain nodes added at z order 0, never a child's renderer.
    parent->setEnabled(true);
    child->removeCCNode(true);
    draw(parent->getRenderer());
    EXPECT_EQ(pixel(12, 12), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixel(4, 4), (Pixel{0, 0, 255, 255}));
    parent->removeCCNode(true);
    EXPECT_EQ(child->getRenderer()->getParent(), parent->getRenderer());
}

TEST_F(WidgetTest, AWidgetThatNeverRanInitRefusesWhatNeedsItsRenderer) {
    // Without init there is neither a renderer nor a children array, so the calls below must each
    // cope with their absence: adding and removing report failure, the others simply return.
    UIWidget* bare = new UIWidget();
    UIWidget* child = UIWidget::create();
    EXPECT_FALSE(bare->addChild(child));
    EXPECT_FALSE(bare->removeChild(child));
    EXPECT_EQ(bare->getChildren(), nullptr);
    EXPECT_FALSE(bare->hitTest(CCPoint(0, 0)));
    bare->setPosition(CCPoint(3, 4));
    bare->setEnabled(false);
    bare->setZOrder(3);
    bare->setSize(CCSize(5, 5));
    bare->onEnter();
    bare->onExit();
    bare->removeCCNode(true);
    // A position has nowhere to go without a renderer, so it reads back as 0, and opacity falls
    // back to 255. The size is kept by the widget itself, so the rectangle still reports the 5 set
    // above.
    EXPECT_EQ(bare->getPosition().x, 0);
    EXPECT_EQ(bare->getOpacity(), 255);
    EXPECT_EQ(bare->getRect().size.width, 5);
    bare->release();
}

TEST_F(WidgetTest, BuildStepsRunAgainOnABuiltWidgetChangeNothing) {
    struct Kind {
        const char* name;
        // A plain function pointer, as ownedBy takes. Lambdas without captures convert to it only
        // if their return type matches exactly, hence the written-out UIWidget* on those that
        // create a subclass.
        UIWidget* (*make)();
    };
    const Kind kinds[] = {
        {"Widget", [] { return UIWidget::create(); }},
        {"Layout", []() -> UIWidget* { return Layout::create(); }},
        {"RootWidget", []() -> UIWidget* { return UIRootWidget::create(); }},
        {"Button", []() -> UIWidget* { return UIButton::create(); }},
        {"ZoomButton", []() -> UIWidget* { return UIZoomButton::create(); }},
        {"CheckBox", []() -> UIWidget* { return UICheckBox::create(); }},
        {"ImageView", []() -> UIWidget* { return UIImageView::create(); }},
        {"Label", []() -> UIWidget* { return UILabel::create(); }},
        {"LabelAtlas", []() -> UIWidget* { return UILabelAtlas::create(); }},
        {"LabelBMFont", []() -> UIWidget* { return UILabelBMFont::create(); }},
        {"LoadingBar", []() -> UIWidget* { return UILoadingBar::create(); }},
        {"Slider", []() -> UIWidget* { return UISlider::create(); }},
        {"TextField", []() -> UIWidget* { return UITextField::create(); }},
        {"ScrollView", []() -> UIWidget* { return UIScrollView::create(); }},
        {"ListView", []() -> UIWidget* { return UIListView::create(); }},
        {"PageView", []() -> UIWidget* { return UIPageView::create(); }},
        {"DragPanel", []() -> UIWidget* { return UIDragPanel::create(); }},
    };
    Layout* root = Layout::create();
    root->setSize(CCSize(64, 64));
    // The root runs, so each widget added below enters at once and is tested as a live one.
    root->onEnter();
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        UIWidget* widget = ownedBy(root, kind.make);
        ASSERT_NE(widget, nullptr);
        widget->setSize(CCSize(20, 20));
        widget->setPosition(CCPoint(32, 32));
        widget->setTouchEnabled(true);
        // Taken after size, position and touch are set, so that a difference found later can come
        // only from the repeated steps.
        CCNode* renderer = widget->getRenderer();
        CCNode* shown = widget->getVirtualRenderer();
        const unsigned int nodes = renderer->getChildrenCount();
        const unsigned int children = widget->getChildren()->count();

        // Whatever the steps made is autoreleased: the pool goes before the widget is used.
        CCPoolManager::sharedPoolManager()->push();
        // Run twice, so that a step that replaces or adds something on just one of the repeats is
        // caught too.
        EXPECT_TRUE(BuildSteps::again(widget));
        EXPECT_TRUE(BuildSteps::again(widget));
        CCPoolManager::sharedPoolManager()->pop();

        EXPECT_EQ(widget->getRenderer(), renderer);
        EXPECT_EQ(widget->getVirtualRenderer(), shown);
        EXPECT_EQ(renderer->getChildrenCount(), nodes);
        EXPECT_EQ(widget->getChildren()->count(), children);
        EXPECT_EQ(renderer->getParent(), root->getRenderer());
        // Drawing, a touch inside the widget and an update go through the pointers the widget
        // keeps to its parts. If a repeated step had left one pointing at an object the pool has
        // just freed, it would be used here.
        draw(root->getRenderer());
        widget->onTouchBegan(CCPoint(32, 32));
        widget->onTouchMoved(CCPoint(33, 32));
        widget->onTouchEnded(CCPoint(33, 32));
        widget->update(0.1f);
        draw(root->getRenderer());
        // The root is the only owner, so the removal also destroys the widget, and its teardown is
        // exercised after the repeated steps.
        EXPECT_TRUE(root->removeChild(widget));
    }
    root->onExit();
}

// Each setter of a kind stores whatever value it is given, as the plain int it
// keeps; a value outside the enumeration takes none of the kinds' effects.
TEST_F(WidgetTest, KindSettersStoreValuesOutsideTheirEnumerations) {
    struct Case {
        const char* name;
        int good;
        int bad[2];
        // A std::function rather than a plain pointer, because these lambdas capture the objects
        // under test by reference.
        std::function<int(int)> setThenGet;
    };
    UIWidget* widget = UIWidget::create();
    Layout* layout = Layout::create();
    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    UILoadingBar* bar = UILoadingBar::create();
    UIScrollView* scroll = UIScrollView::create();
    UIListView* list = UIListView::create();
    CCScrollView* control = CCScrollView::create(CCSize(10, 10));
    const Case cases[] = {
        {"size type", SIZE_PERCENT, {2, -1}, [&](int v) { widget->setSizeType(v); return widget->getSizeType(); }},
        {"position type", POSITION_PERCENT, {2, -1},
         [&](int v) { widget->setPositionType(v); return widget->getPositionType(); }},
        {"bright style", BRIGHT_HIGHLIGHT, {2, -2},
         [&](int v) { widget->setBrightStyle(v); return widget->getBrightStyle(); }},
        {"layout type", LAYOUT_RELATIVE, {4, -1},
         [&](int v) { layout->setLayoutType(v); return layout->getLayoutType(); }},
        {"background colour type", LAYOUT_COLOR_GRADIENT, {3, -1},
         [&](int v) { layout->setBackGroundColorType(v); return layout->getBackGroundColorType(); }},
        {"gravity", LINEAR_GRAVITY_CENTER_HORIZONTAL, {7, -1},
         [&](int v) { linear->setGravity(v); return linear->getGravity(); }},
        {"align", RELATIVE_LOCATION_BELOW_RIGHTALIGN, {20, -1},
         [&](int v) { relative->setAlign(v); return relative->getAlign(); }},
        {"loading bar direction", LoadingBarTypeRight, {2, -1},
         [&](int v) { bar->setDirection(v); return bar->getDirection(); }},
        {"scroll view direction", SCROLLVIEW_DIR_HORIZONTAL, {3, -1},
         [&](int v) { scroll->setDirection(v); return scroll->getDirection(); }},
        {"list view direction", LISTVIEW_DIR_HORIZONTAL, {3, -1},
         [&](int v) { list->setDirection(v); return list->getDirection(); }},
        {"scroll control direction", kCCScrollViewDirectionBoth, {3, -1},
         [&](int v) { control->setDirection(v); return control->getDirection(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The good value goes first for a reason: a setter that refused a bad value would leave
        // the previous one in place, and the comparison below would then fail.
        EXPECT_EQ(c.setThenGet(c.good), c.good);
        for (int bad : c.bad) EXPECT_EQ(c.setThenGet(bad), bad);
    }

    // An unknown background colour type removes the layer of the old type and
    // makes none.
    layout->setSize(CCSize(20, 20));
    // The loop left this type at -1, so the solid colour has to make its layer anew. The count
    // taken next includes that layer, and the unknown type must bring it down by exactly one.
    layout->setBackGroundColorType(LAYOUT_COLOR_SOLID);
    const unsigned int withLayer = layout->getRenderer()->getChildrenCount();
    layout->setBackGroundColorType(3);
    EXPECT_EQ(layout->getRenderer()->getChildrenCount(), withLayer - 1);
    // An unknown loading bar direction is only stored: the bar stays as it was.
    bar->setDirection(LoadingBarTypeRight);
    bar->setDirection(2);
    // Filling from the right anchors the bar at its right edge, x = 1. The unknown direction
    // leaves that anchor alone.
    EXPECT_EQ(bar->getVirtualRenderer()->getAnchorPoint().x, 1.0f);

    // Images of an unknown kind: the name is stored and nothing is loaded, so
    // the image shown stays.
    writeGrid("img.png", 16, 16, 1, 1, [](int, int) { return gui_test::Pixel{0, 255, 0, 255}; });
    layout->setBackGroundImage("img.png", UI_TEX_TYPE_LOCAL);
    layout->setBackGroundImage("other.png", 2);
    // Name and picture part ways here: the name is already the new one, while the texture size is
    // still the 16 x 16 of img.png. No other.png is written by this test, so nothing depends on
    // its being found.
    EXPECT_STREQ(layout->getBackGroundImageFileName(), "other.png");
    EXPECT_TRUE(layout->getBackGroundImageTextureSize().equals(CCSize(16, 16)));
    UIButton* button = UIButton::create();
    button->loadTextureNormal("img.png", UI_TEX_TYPE_LOCAL);
    button->loadTextureNormal("img.png", 7);
    // The same file name with the unknown kind 7 leaves the loaded picture in place, so the
    // content size is still that of the image.
    EXPECT_TRUE(button->getContentSize().equals(CCSize(16, 16)));
    // A look rebuilt from the stored name and kind loads nothing either.
    button->setScale9Enabled(true);
    // Switching to scale-9 makes a new renderer and fills it from what was stored last, img.png
    // with kind 7. That kind loads nothing, so the new look is empty and its size is zero. The
    // result rests on the earlier call having stored the 7.
    EXPECT_TRUE(button->getContentSize().equals(CCSizeZero));
}
