// LuaMenuTest.cpp: menu item taps reach their Lua tap handler once with the
// item's tag and the item, also when the handler takes the menu off the stage.
#include <string>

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

// A label or image swapped by a script while the item shows on the stage: the
// old node's exit or cleanup handler, or the new node's enter handler, takes
// the item off its menu, which alone held it. The swap finishes on the live
// item, which goes once the swap is over; before, the swap went on in the
// freed item and crashed the game.
TEST_F(LuaMenu, ASwapWhoseHandlerLetsTheItemGoFinishesFirst) {
    struct Case {
        const char* what;
        const char* item;  // makes the global `item`
        const char* old;   // the node the swap takes off
        const char* swap;  // the swap; one that takes the global `new` (a fresh node) installs it
    };
    const char* const label = "CCLabelTTF:create('a', 'Arial', 12)";
    const Case cases[] = {
        {"label item, setLabel", "item = CCMenuItemLabel:create(CCLabelTTF:create('a', 'Arial', 12))",
         "item:getLabel()", "item:setLabel(new)"},
        {"font item, setFontSizeObj", "item = CCMenuItemFont:create('a')", "item:getLabel()",
         "item:setFontSizeObj(20)"},
        {"font item, setFontNameObj", "item = CCMenuItemFont:create('a')", "item:getLabel()",
         "item:setFontNameObj('Arial')"},
        {"sprite item, setNormalImage", "item = CCMenuItemSprite:create(CCSprite:create(), CCSprite:create())",
         "item:getNormalImage()", "item:setNormalImage(new)"},
        {"sprite item, setSelectedImage", "item = CCMenuItemSprite:create(CCSprite:create(), CCSprite:create())",
         "item:getSelectedImage()", "item:setSelectedImage(new)"},
        {"image item, setDisabledImage",
         "item = CCMenuItemImage:create()\n"
         "item:setNormalImage(CCSprite:create())\n"
         "item:setDisabledImage(CCSprite:create())",
         "item:getDisabledImage()", "item:setDisabledImage(new)"},
    };
    ASSERT_EQ(run("CCDirector:sharedDirector():runWithScene(CCScene:create())"), "");
    frame();
    for (const std::string event : {"exit", "cleanup", "enter"}) {
        for (const Case& c : cases) {
            const std::string swap = c.swap;
            if (event == "enter" && swap.find("new") == std::string::npos) continue;
            SCOPED_TRACE(std::string(c.what) + ", on " + event);
            // Only the menu holds the item once the frame is over.
            ASSERT_EQ(run(std::string("menu = CCMenu:create()\n"
                                      "CCDirector:sharedDirector():getRunningScene():addChild(menu)\n") +
                          c.item + "\nmenu:addChild(item)"),
                      "");
            frame();
            const std::string fresh = std::string(c.what).find("label") != std::string::npos ? label : "CCSprite:create()";
            ASSERT_EQ(run("new = " + fresh + "\n" +
                          "local node = " + (event == "enter" ? std::string("new") : std::string(c.old)) + "\n" +
                          "node:registerScriptHandler(function(e)\n"
                          "  if e == '" + event + "' then item:removeFromParentAndCleanup(true) end\n"
                          "end)\n" + swap),
                      "");
            EXPECT_EQ(run("assert(menu:getChildrenCount() == 0, 'the item is still in its menu')\n"
                          "assert(not pcall(item.getTag, item), 'the item still lives')"),
                      "");
            ASSERT_EQ(run("menu:removeFromParentAndCleanup(true)\n"
                          "menu, item, new = nil"),
                      "");
            frame();
        }
    }
}
