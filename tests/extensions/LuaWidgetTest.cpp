// LuaWidgetTest.cpp: the widget, layout and parameter bindings driven by a script.
#include "support/LuaSceneFixture.h"

#include "gui/UIHelper.h"

class LuaWidgetTest : public LuaSceneTest {
protected:
    void TearDown() override {
        UIHelper::purgeUIHelper();
        LuaSceneTest::TearDown();
    }
};

TEST_F(LuaWidgetTest, WidgetsLayoutsAndEventsFromLua) {
    EXPECT_EQ(runScript("widget_test.lua"), "");
    EXPECT_EQ(lua_gettop(L), 0);
}
