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

TEST_F(LuaWidgetTest, EveryWidgetFunctionTakesHostileArguments) {
    const std::string error = runScript("widget_sweep_test.lua");
    EXPECT_EQ(error, "");
    if (!error.empty()) {
        eval("return tostring(CURRENT)");
        ADD_FAILURE() << "while calling " << lua_tostring(L, -1);
        lua_settop(L, 0);
    }
}
