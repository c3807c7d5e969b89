// LuaWidgetTest.cpp: the widget, layout and parameter bindings driven by a script.
#include "support/LuaSceneFixture.h"

#include "gui/UIHelper.h"

#include <sys/stat.h>

#include "GuiTestSupport.h"
#include "platform/CCEGLView.h"
#include "textures/CCTextureCache.h"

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

TEST_F(LuaWidgetTest, InitStepsRunAgainLeaveLiveObjectsWorking) {
    ASSERT_EQ(loadSteps("widget_reinit_test.lua"), "");
    ASSERT_EQ(step("build"), "");
    frame();
    ASSERT_EQ(step("again"), "");
    frame(2);
    // A tap on the field, in view pixels (origin top left) of the 64 x 96 view.
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    int id = 0;
    float x = 32, y = 96 - 48;
    view->handleTouchesBegin(1, &id, &x, &y);
    view->handleTouchesEnd(1, &id, &x, &y);
    frame();
    EXPECT_EQ(step("use"), "");
    frame();
}

TEST_F(LuaWidgetTest, ControlsHelperAndLayerFromLua) {
    std::string base = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp";
    std::string pattern = base + "/lua-controls-XXXXXX";
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    const std::string dir = pattern;
    auto solid = [](int w, int h, unsigned char r, unsigned char g, unsigned char b) {
        std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = r;
            rgba[i + 1] = g;
            rgba[i + 2] = b;
            rgba[i + 3] = 255;
        }
        return rgba;
    };
    ASSERT_TRUE(gui_test::writePng(dir + "/red.png", 20, 20, solid(20, 20, 255, 0, 0)));
    ASSERT_TRUE(gui_test::writePng(dir + "/green.png", 20, 20, solid(20, 20, 0, 255, 0)));
    ASSERT_TRUE(gui_test::writePng(dir + "/blue.png", 20, 20, solid(20, 20, 0, 0, 255)));
    ASSERT_TRUE(gui_test::writePng(dir + "/bar.png", 40, 8, solid(40, 8, 9, 9, 9)));
    ASSERT_EQ(mkdir((dir + "/images").c_str(), 0700), 0);
    ASSERT_TRUE(gui_test::writePng(dir + "/images/bar.png", 40, 8, solid(40, 8, 9, 9, 9)));
    gui_test::writeText(dir + "/screen.json", R"({"version": "1.0.0.0", "designWidth": 64, "designHeight": 96,
      "widgetTree": {"classname": "Panel", "options": {"name": "root"}, "children": [
        {"classname": "TextButton", "options": {"name": "ok", "text": "Play", "touchAble": true}},
        {"classname": "Slider", "options": {"name": "volume", "barFileName": "",
          "barFileNameData": {"resourceType": 0, "path": "bar.png"}, "percent": 40}}]}})");
    const std::vector<std::string> paths = CCFileUtils::sharedFileUtils()->getSearchPaths();
    CCFileUtils::sharedFileUtils()->addSearchPath(dir.c_str());
    EXPECT_EQ(runScript("controls_test.lua"), "");
    EXPECT_EQ(lua_gettop(L), 0);
    CCFileUtils::sharedFileUtils()->setSearchPaths(paths);
    CCFileUtils::sharedFileUtils()->purgeCachedEntries();
    CCTextureCache::sharedTextureCache()->removeAllTextures();
    (void)std::system(("rm -rf '" + dir + "'").c_str());
}
