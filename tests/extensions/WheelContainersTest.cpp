// WheelContainersTest.cpp: the GUI containers under the mouse wheel as fine wheels and
// touchpads turn it: many fractions of a notch, turns on both axes at once.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "StagedWidgetTest.h"
#include "base/CCPointExtension.h"
#include "gui/Layout.h"
#include "gui/UIPageView.h"
#include "input/CCMouseDispatcher.h"

namespace {

// Turns of the wheel as the window reports them: (dx, dy) notches each.
using Turns = std::vector<std::pair<float, float>>;

Turns repeated(int times, float dx, float dy) { return Turns(static_cast<size_t>(times), {dx, dy}); }

Turns joined(Turns a, const Turns& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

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
