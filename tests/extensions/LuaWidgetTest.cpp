// LuaWidgetTest.cpp: the widget, layout and parameter bindings driven by a script.
#include "support/LuaSceneFixture.h"

#include "gui/UIHelper.h"

#include <sys/stat.h>

#include "GuiTestSupport.h"
#include "platform/CCEGLView.h"
#include "platform/CCIMEDispatcher.h"
#include "textures/CCTextureCache.h"

// Runs Lua scripts against the widget bindings and reports a script's error text, which is empty
// on success. Simple cases run a script in one go; the longer ones load a script of named steps
// and call them one by one, so that frames, touches and typing from the C++ side fall between
// them. Tests that need files write them to a temporary folder, add it to the search paths, and
// restore the saved paths at the end. The helper singleton is purged after each test, before the
// base fixture is taken down.
class LuaWidgetTest : public LuaSceneTest {
protected:
    void TearDown() override {
        UIHelper::purgeUIHelper();
        LuaSceneTest::TearDown();
    }
};

TEST_F(LuaWidgetTest, WidgetsLayoutsAndEventsFromLua) {
    EXPECT_EQ(runScript("widget_test.lua"), "");
    // An empty stack shows that the run left no stray values behind.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaWidgetTest, EveryWidgetFunctionTakesHostileArguments) {
    const std::string error = runScript("widget_sweep_test.lua");
    EXPECT_EQ(error, "");
    if (!error.empty()) {
        // The script keeps the call it is making in the global CURRENT, so a failure can be traced
        // to one function. The tostring call yields text even when CURRENT is nil, and the stack
        // is cleared because eval leaves its result there.
        eval("return tostring(CURRENT)");
        ADD_FAILURE() << "while calling " << lua_tostring(L, -1);
        lua_settop(L, 0);
    }
}

TEST_F(LuaWidgetTest, EveryWidgetKindTakesHostileArgumentsBetweenFramesAndTouches) {
    // The files the sweep may load: an image, a charmap, a bitmap font, a
    // sprite sheet, a layout, and a damaged image, in a folder of this test.
    std::string base = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp";
    std::string pattern = base + "/lua-widget-kinds-XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs a writable buffer, and the
    // path is copied only afterwards.
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    const std::string dir = pattern;
    // Sized for the larger image, 40 x 16 pixels at 4 bytes, or 2560 bytes; the 16 x 16 image uses
    // only the first 1024.
    std::vector<unsigned char> rgba(40 * 16 * 4, 200);
    ASSERT_TRUE(gui_test::writePng(dir + "/img.png", 16, 16, rgba));
    ASSERT_TRUE(gui_test::writePng(dir + "/digits.png", 40, 16, rgba));
    gui_test::writeText(dir + "/font.fnt",
                        "info face=\"T\" size=8\ncommon lineHeight=8 base=8 scaleW=16 scaleH=16 pages=1\n"
                        "page id=0 file=\"img.png\"\nchars count=1\n"
                        "char id=97 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15\n");
    gui_test::writeText(dir + "/sheet.plist", gui_test::sheetPlist(gui_test::frame("f1.png", 0, 0, 8, 8) +
                                                                       gui_test::frame("f2.png", 8, 0, 8, 16, true),
                                                                   "img.png"));
    gui_test::writeText(dir + "/layout.json", R"({"version": "1.0.0.0", "designWidth": 64, "designHeight": 96,
      "widgetTree": {"classname": "Panel", "options": {"name": "root"}, "children": [
        {"classname": "Button", "options": {"name": "b", "tag": 3, "touchAble": true}},
        {"classname": "LoadingBar", "options": {"name": "bar", "percent": 40}}]}})");
    // The PNG signature is intact but plain text follows it, so a check of the signature alone
    // accepts the file and decoding has to reject it.
    gui_test::writeText(dir + "/corrupt.png", "\x89PNG\r\n\x1a\nnot really");
    lua_pushstring(L, dir.c_str());
    lua_setglobal(L, "dir");
    const std::vector<std::string> paths = CCFileUtils::sharedFileUtils()->getSearchPaths();
    CCFileUtils::sharedFileUtils()->addSearchPath(dir.c_str());
    ASSERT_EQ(loadSteps("widget_kinds_sweep_test.lua"), "");
    ASSERT_EQ(step("build"), "");
    frame();
    // The script decides how many classes there are, so one added there is swept without a change
    // here. The check for more than zero keeps an empty list from passing unnoticed.
    eval("return steps.count()");
    const int classes = static_cast<int>(lua_tointeger(L, -1));
    lua_settop(L, 0);
    ASSERT_GT(classes, 0);
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    for (int i = 1; i <= classes; ++i) {
        // A press held over the sweep of a class, in view pixels of the 64 x 96
        // view: the widget under it may be changed or gone when it moves and ends.
        int id = 0;
        // The factors spread the presses over the view while the remainders keep them inside it:
        // class 1 is pressed at (7, 13), class 10 at (70 % 64, 130 % 96) = (6, 34).
        float x = static_cast<float>(7 * i % 64), y = static_cast<float>(13 * i % 96);
        view->handleTouchesBegin(1, &id, &x, &y);
        frame();
        const std::string error = step("sweep", std::to_string(i));
        EXPECT_EQ(error, "");
        if (!error.empty()) {
            eval("return tostring(CURRENT)");
            ADD_FAILURE() << "while calling " << lua_tostring(L, -1);
            lua_settop(L, 0);
        }
        frame();
        // Typing and an on-screen keyboard, for whichever field is attached now.
        CCIMEDispatcher* ime = CCIMEDispatcher::sharedDispatcher();
        // The length counts bytes, not characters: one for the letter and two for the accented one
        // in UTF-8.
        ime->dispatchInsertText("a\xc3\xa9", 3);
        ime->dispatchDeleteBackward();
        ime->dispatchInsertText("\n", 1);
        CCIMEKeyboardNotificationInfo keyboard;
        keyboard.begin = CCRect(0, 0, 64, 0);
        // Even classes get a keyboard 50 high, odd ones an absurd height that still fits in a
        // float, to exercise the arithmetic that moves a field out of the way.
        keyboard.end = CCRect(0, 0, 64, static_cast<float>(i % 2 == 0 ? 50 : 1e30));
        keyboard.duration = 0.1f;
        ime->dispatchKeyboardWillShow(keyboard);
        frame();
        // Only every third class sees the keyboard hide; for the others the next class starts
        // after a show with no matching hide.
        if (i % 3 == 0) ime->dispatchKeyboardWillHide(keyboard);
        // Mirrors the press across the view, so 7 becomes 56; the result stays within 0 to 63.
        x = 63 - x;
        view->handleTouchesMove(1, &id, &x, &y);
        frame();
        view->handleTouchesEnd(1, &id, &x, &y);
        frame();
        // Drags across the view from a few places, some cut short: scrolling
        // containers take the touch over from the widgets on them.
        for (int from = 0; from < 4; ++from) {
            // Start points differ by drag and by class: for class 1 they are (0, 5), (17, 34),
            // (34, 63) and (51, 92). Even drags go sideways by 27 in all, odd ones down by 33, so
            // the last one leaves the view at y = 125.
            float dx = static_cast<float>(from * 17 % 64), dy = static_cast<float>((from * 29 + i * 5) % 96);
            view->handleTouchesBegin(1, &id, &dx, &dy);
            // Inside this loop the counter hides the step function used to call the script.
            for (int step = 0; step < 3; ++step) {
                dx += from % 2 == 0 ? 9.0f : 0.0f;
                dy += from % 2 == 0 ? 0.0f : 11.0f;
                view->handleTouchesMove(1, &id, &dx, &dy);
                frame();
            }
            if (from == 3) {
                view->handleTouchesCancel(1, &id, &dx, &dy);
            } else {
                view->handleTouchesEnd(1, &id, &dx, &dy);
            }
        }
        frame(3);
    }
    EXPECT_EQ(step("finish"), "");
    frame(2);
    // The widgets the script let go of are gone: typing and touches reach none.
    CCIMEDispatcher::sharedDispatcher()->dispatchInsertText("z", 1);
    int id = 0;
    float x = 32, y = 48;
    view->handleTouchesBegin(1, &id, &x, &y);
    view->handleTouchesEnd(1, &id, &x, &y);
    frame();
    CCFileUtils::sharedFileUtils()->setSearchPaths(paths);
}

// The objects are built, initialised a second time while in use, and then used; frames in between
// let them draw in each state.
TEST_F(LuaWidgetTest, InitStepsRunAgainLeaveLiveObjectsWorking) {
    ASSERT_EQ(loadSteps("widget_reinit_test.lua"), "");
    ASSERT_EQ(step("build"), "");
    frame();
    ASSERT_EQ(step("again"), "");
    frame(2);
    // A tap on the field, in view pixels (origin top left) of the 64 x 96 view.
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    int id = 0;
    // The subtraction turns a height measured from the bottom into one from the top; at mid-height
    // both are 48.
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
        // Widening the first factor makes the whole product a size_t; a 20 x 20 image takes 1600
        // bytes.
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
    // The subfolder has to exist before the image is written into it.
    ASSERT_EQ(mkdir((dir + "/images").c_str(), 0700), 0);
    ASSERT_TRUE(gui_test::writePng(dir + "/images/bar.png", 40, 8, solid(40, 8, 9, 9, 9)));
    gui_test::writeText(dir + "/screen.json", R"({"version": "1.0.0.0", "designWidth": 64, "designHeight": 96,
      "widgetTree": {"classname": "Panel", "options": {"name": "root"}, "children": [
        {"classname": "TextButton", "options": {"name": "ok", "text": "Play", "touchAble": true}},
        {"classname": "Slider", "options": {"name": "volume", "barFileName": "",
          "barFileNameData": {"resourceType": 0, "path": "bar.png"}, "percent": 40}}]}})");
    const std::vector<std::string> paths = CCFileUtils::sharedFileUtils()->getSearchPaths();
    CCFileUtils::sharedFileUtils()->addSearchPath(dir.c_str());
    // The checks here do not stop the test on failure, so the cleanup below runs even when the
    // script reports an error.
    EXPECT_EQ(runScript("controls_test.lua"), "");
    EXPECT_EQ(lua_gettop(L), 0);
    CCFileUtils::sharedFileUtils()->setSearchPaths(paths);
    // Cached lookups and textures still refer to files of this folder, so both are dropped before
    // a later test can ask for the same short names.
    CCFileUtils::sharedFileUtils()->purgeCachedEntries();
    CCTextureCache::sharedTextureCache()->removeAllTextures();
    (void)std::system(("rm -rf '" + dir + "'").c_str());
}
