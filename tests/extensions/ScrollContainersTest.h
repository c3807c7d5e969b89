// ScrollContainersTest.h: the fixture of the scroll containers' tests: widgets
// on the running scene's layer, stepped over simulated frames, and a shown scroll
// view.
#ifndef TESTS_EXTENSIONS_SCROLLCONTAINERSTEST_H
#define TESTS_EXTENSIONS_SCROLLCONTAINERSTEST_H

#include <string>

#include "GuiTestSupport.h"
#include "StagedWidgetTest.h"
#include "gui/UIScrollView.h"

class ScrollContainersTest : public StagedWidgetTest {
protected:
    void frames(int n, float dt) {
        for (int i = 0; i < n; ++i) frame(dt);
    }

    // A touch-enabled plain widget of w x h at (x, y).
    static UIWidget* plain(float x, float y, float w, float h) {
        return gui_test::touchableWidget(nullptr, x, y, w, h);
    }

    int count(const std::string& entry) const {
        int n = 0;
        for (const std::string& e : log.entries) n += e == entry ? 1 : 0;
        return n;
    }

    // A shown scroll view of 400 x 300 whose inner container is asked for
    // `inner`.
    UIScrollView* shownScrollView(const CCSize& inner) {
        UIScrollView* view = shown(UIScrollView::create());
        view->setSize(CCSize(400, 300));
        view->setInnerContainerSize(inner);
        return view;
    }
};

#endif  // TESTS_EXTENSIONS_SCROLLCONTAINERSTEST_H
