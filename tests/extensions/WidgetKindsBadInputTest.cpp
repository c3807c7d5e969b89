// WidgetKindsBadInputTest.cpp: the concrete widget classes driven the way the
// sweep of their bindings found wanting. Scripts that arrive by hot update call
// any bound function on any widget at any time; each case makes widgets, frames
// drain the autorelease pool (the widgets are then held by their owners alone),
// and the use must end in a result or a Lua error, never a crash or a sanitizer
// report.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "gui/UIHelper.h"
#include "support/LuaSceneFixture.h"

namespace {

struct Case {
    const char* what;
    const char* make;
    const char* use;
};

// A widget whose updates are on is held by the scheduler; when that is its last
// owner, turning the updates off lets it go, and the widget must not go on to
// its children in freed memory.
const Case kLastOwnerScheduler[] = {
    {"a panel with a child",
     "local w = Layout:create() w:addChild(UIWidget:create()) w:setUpdateEnabled(true) kept = w", "kept:disableUpdate()"},
    {"a list view, updated from the start", "kept = UIListView:create()", "kept:disableUpdate()"},
    {"a text field", "kept = UITextField:create() kept:setUpdateEnabled(true)", "kept:disableUpdate()"},
};

}  // namespace

class WidgetKindsBadInput : public LuaSceneTest {
protected:
    void TearDown() override {
        run("kept = nil");
        UIHelper::purgeUIHelper();
        LuaSceneTest::TearDown();
    }

    void runCases(const Case* begin, const Case* end) {
        for (const Case* c = begin; c != end; ++c) {
            SCOPED_TRACE(c->what);
            ASSERT_EQ(run(c->make), "");
            frame(2);
            EXPECT_EQ(run(c->use), "");
            frame(2);
        }
    }
};

TEST_F(WidgetKindsBadInput, AWidgetLetGoByTheSchedulerStopsItsUpdatesSafely) {
    runCases(std::begin(kLastOwnerScheduler), std::end(kLastOwnerScheduler));
}
