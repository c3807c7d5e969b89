// LuaMenuTest.cpp: menu item taps reach their Lua tap handler once with the
// item's tag and the item, also when the handler takes the menu off the stage.
#include "support/LuaSceneFixture.h"
#include "layers_scenes/CCScene.h"
#include "menu_nodes/CCMenu.h"
#include "menu_nodes/CCMenuItem.h"
#include "tolua_fix.h"

namespace {

// Records "<argument count> <tag> <item kind> <item's own tag>" per call into
// the global `taps`, then runs the global `onTap` (when set) with the item.
const char kTapRecorder[] =
    "taps = {}\n"
    "return function(...)\n"
    "  local n = select('#', ...)\n"
    "  local tag, item = ...\n"
    "  local kind = tolua.type(item)\n"
    "  local known = (kind == 'CCMenuItem' or kind == 'CCNodeRGBA') and 'item' or kind\n"
    "  taps[#taps + 1] = table.concat({n, tag, known, item:getTag()}, ' ')\n"
    "  if onTap then onTap(item) end\n"
    "  return 3\n"
    "end\n";

}  // namespace

class LuaMenu : public LuaSceneTest {
protected:
    int tapRecorder() {
        eval(kTapRecorder);
        const int id = toluafix_ref_function(L, lua_gettop(L), 0);
        lua_settop(L, 0);
        return id;
    }

    std::string taps() {
        eval("return table.concat(taps, '|')");
        std::string s = lua_tostring(L, -1);
        lua_settop(L, 0);
        return s;
    }

    bool isFunction(int handler) {
        toluafix_get_function_by_refid(L, handler);
        const bool yes = lua_isfunction(L, -1);
        lua_pop(L, 1);
        return yes;
    }

    // A tap at the centre of the 64x96 view, where a menu's origin lies.
    void tapCentre() {
        CCEGLView* view = CCEGLView::sharedOpenGLView();
        int id = 1;
        float x = 32, y = 48;
        view->handleTouchesBegin(1, &id, &x, &y);
        view->handleTouchesEnd(1, &id, &x, &y);
    }
};

TEST_F(LuaMenu, TapHandlerGetsTheTagAndTheItem) {
    CCMenuItem* item = CCMenuItem::create();
    item->setTag(7);
    EXPECT_EQ(engine->executeMenuItemEvent(item), 0) << "no handler, no call";
    EXPECT_EQ(engine->executeMenuItemEvent(nullptr), 0);

    const int handler = tapRecorder();
    item->registerScriptTapHandler(handler);
    EXPECT_EQ(item->getScriptTapHandler(), handler);
    EXPECT_EQ(engine->executeMenuItemEvent(item), 3);
    item->activate();  // the item ignores the result
    EXPECT_EQ(taps(), "2 7 item 7|2 7 item 7");
    EXPECT_EQ(lua_gettop(L), 0);

    // Giving the handler up frees the function; a disabled item calls nothing.
    item->unregisterScriptTapHandler();
    EXPECT_EQ(item->getScriptTapHandler(), 0);
    EXPECT_FALSE(isFunction(handler));
    item->registerScriptTapHandler(tapRecorder());
    item->setEnabled(false);
    item->activate();
    EXPECT_EQ(taps(), "");
}

TEST_F(LuaMenu, ErrorsInTapHandlersAreCaught) {
    eval("return function() error('tap failed') end");
    const int handler = toluafix_ref_function(L, 1, 0);
    lua_settop(L, 0);
    CCMenuItem* item = CCMenuItem::create();
    item->registerScriptTapHandler(handler);
    EXPECT_EQ(engine->executeMenuItemEvent(item), 0);
    item->activate();
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaMenu, ATapOnTheStageReachesLuaOnceEvenWhenTheHandlerRemovesTheMenu) {
    CCScene* scene = CCScene::create();
    director->runWithScene(scene);
    frame();

    CCMenuItem* item = CCMenuItem::create();
    item->setContentSize(CCSize(20, 20));
    item->setTag(7);
    item->registerScriptTapHandler(tapRecorder());
    CCMenu* menu = CCMenu::create(item, nullptr);
    scene->addChild(menu);
    // Only the stage holds the menu and the item from here on.
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();

    ASSERT_EQ(run("onTap = function(item) item:getParent():removeFromParentAndCleanup(true) end"),
              "");
    tapCentre();
    EXPECT_EQ(taps(), "2 7 item 7");
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    frame();

    // The menu is gone: nothing hears a second tap.
    ASSERT_EQ(run("onTap = nil"), "");
    tapCentre();
    EXPECT_EQ(taps(), "2 7 item 7");
    EXPECT_EQ(lua_gettop(L), 0);
}
