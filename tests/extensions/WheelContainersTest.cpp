// WheelContainersTest.cpp: the GUI containers under the mouse wheel as fine wheels and
// touchpads turn it: many fractions of a notch, turns on both axes at once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "StagedWidgetTest.h"
#include "base/CCArray.h"
#include "base/CCPointExtension.h"
#include "control/CCScrollView.h"
#include "gui/Layout.h"
#include "gui/UIListView.h"
#include "gui/UIPageView.h"
#include "gui/UIScrollView.h"
#include "input/CCMouseDispatcher.h"

namespace {

// Turns of the wheel as the window reports them: (dx, dy) notches each.
using Turns = std::vector<std::pair<float, float>>;

Turns repeated(int times, float dx, float dy) { return Turns(static_cast<size_t>(times), {dx, dy}); }

Turns joined(Turns a, const Turns& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Fills every item a list asks for within its data.
class ListItems : public CCObject {
public:
    void onEvent(CCObject* sender, ListViewEventType type) {
        UIListView* list = static_cast<UIListView*>(sender);
        if (type == LISTVIEW_EVENT_UPDATE_CHILD) list->setUpdateSuccess(list->getUpdateDataIndex() < 100);
    }
};

}  // namespace

class WheelContainersTest : public StagedWidgetTest {
protected:
    void turn(const Turns& turns, const CCPoint& at) {
        for (const auto& t : turns) director->getMouseDispatcher()->dispatchWheel(t.first, t.second, at);
    }
};

// A touchpad or a fine wheel reports a turn as many fractions of a notch. A page view
// turned a page for each of them, so that a light stroke ran through every page; it
// turns one as they add up to a notch (a notch or more at once is still one page), and
// a turn the other way starts the count afresh.
TEST_F(WheelContainersTest, FractionsOfANotchTurnAPageOnceTheyMakeANotch) {
    struct Case {
        const char* what;
        Turns turns;
        int page;  // from page 2 of 5
    };
    const Case cases[] = {
        {"three quarters down", repeated(3, 0, -0.25f), 2},
        {"four quarters down", repeated(4, 0, -0.25f), 3},
        {"ten tenths down", repeated(10, 0, -0.1f), 3},
        {"ten tenths up", repeated(10, 0, 0.1f), 1},
        {"four quarters to the right", repeated(4, 0.25f, 0), 3},
        {"three notches at once", repeated(1, 0, -3), 3},
        {"a notch and a half, then a half", {{0, -1.5f}, {0, -0.5f}}, 4},
        {"three quarters down, a quarter up, a quarter down",
         joined(repeated(3, 0, -0.25f), {{0, 0.25f}, {0, -0.25f}}), 2},
        {"two notches down in 32nds", repeated(64, 0, -1.0f / 32), 4},
        {"a notch down in 120ths", repeated(120, 0, -1.0f / 120), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UIPageView* view = shown(UIPageView::create());
        view->setSize(CCSize(320, 100));
        for (int i = 0; i < 5; ++i) view->addPage(Layout::create());
        view->scrollToPage(2);
        turn(c.turns, ccp(100, 50));
        EXPECT_EQ(view->getCurPageIndex(), c.page);
        layer->removeWidget(view);
    }
}

// A touchpad's stroke down (which turns a horizontal view right, as the wheel turned
// down does) drifts a little sideways. The horizontal views took any sideways part
// as the whole turn: the stroke moved them by its drift, and a drift to the left
// moved them back. They take the larger of the two parts: a stroke mostly down moves
// each as a turn down does, and one mostly sideways as a sideways turn.
TEST_F(WheelContainersTest, AHorizontalViewTakesTheLargerPartOfATurnOnBothAxes) {
    // Puts a horizontal view at the bottom left and gives a reading of its place.
    struct View {
        const char* what;
        std::function<std::function<float()>()> make;
    };
    const View views[] = {
        {"scroll view",
         [this] {
             UIScrollView* v = shown(UIScrollView::create());
             v->setDirection(SCROLLVIEW_DIR_HORIZONTAL);
             v->setSize(CCSize(300, 100));
             v->setInnerContainerSize(CCSize(1000, 100));
             v->getInnerContainer()->setPosition(ccp(-300, 0));
             return std::function<float()>([v] { return v->getInnerContainer()->getPosition().x; });
         }},
        {"list view",
         [this] {
             UIListView* v = shown(UIListView::create());
             v->setDirection(LISTVIEW_DIR_HORIZONTAL);
             v->setSize(CCSize(300, 100));
             for (int i = 0; i < 10; ++i) {
                 Layout* item = Layout::create();
                 item->setSize(CCSize(50, 100));
                 item->setPosition(ccp(50 * i, 0));
                 v->addChild(item);
             }
             ListItems* items = new ListItems();
             items->autorelease();
             v->addEventListener(items, listvieweventselector(ListItems::onEvent));
             v->initChildWithDataLength(100);
             v->scrollByWheel(5, 0);  // off its first item, so that it goes both ways
             return std::function<float()>([v] {
                 UIWidget* first = static_cast<UIWidget*>(v->getItemPool()->objectAtIndex(0));
                 return static_cast<float>(v->getBegin()) * 1000 + first->getLeftInParent();
             });
         }},
        {"page view",
         [this] {
             UIPageView* v = shown(UIPageView::create());
             v->setSize(CCSize(320, 100));
             for (int i = 0; i < 5; ++i) v->addPage(Layout::create());
             v->scrollToPage(2);
             return std::function<float()>([v] { return static_cast<float>(v->getCurPageIndex()); });
         }},
        {"control scroll view",
         [this] {
             CCScrollView* v = CCScrollView::create(CCSize(300, 100));
             v->setDirection(kCCScrollViewDirectionHorizontal);
             v->setContentSize(CCSize(1000, 100));
             v->setContentOffset(ccp(-300, 0));
             layer->getParent()->addChild(v);
             return std::function<float()>([v] { return v->getContentOffset().x; });
         }},
    };
    struct Stroke {
        const char* what;
        float dx, dy;
        float asDx, asDy;  // the turn on one axis it moves the views as
    };
    const Stroke strokes[] = {
        {"down, drifting right", 0.05f, -1, 0, -1},
        {"down, drifting left", -0.05f, -1, 0, -1},
        {"up, drifting right", 0.05f, 1, 0, 1},
        {"right, drifting up", 1, 0.05f, 1, 0},
        {"left, drifting down", -1, -0.05f, -1, 0},
    };
    const auto placeAfter = [this](const View& view, float dx, float dy) {
        const std::function<float()> place = view.make();
        const float before = place();
        director->getMouseDispatcher()->dispatchWheel(dx, dy, ccp(50, 50));
        const float after = place();
        // Off the stage, so that the next view is the only one under the pointer.
        CCArray* children = layer->getParent()->getChildren();
        CCNode* control = static_cast<CCNode*>(children->lastObject());
        if (control != layer) control->removeFromParentAndCleanup(true);
        layer->clear();
        return std::make_pair(before, after);
    };
    for (const View& view : views) {
        for (const Stroke& stroke : strokes) {
            SCOPED_TRACE(testing::Message() << view.what << ", " << stroke.what);
            const auto expected = placeAfter(view, stroke.asDx, stroke.asDy);
            ASSERT_NE(expected.first, expected.second) << "the turn on one axis moves the view";
            EXPECT_EQ(placeAfter(view, stroke.dx, stroke.dy), expected);
        }
    }
}
