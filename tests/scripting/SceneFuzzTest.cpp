// SceneFuzzTest.cpp: a seeded run of random scene-graph operations from a
// script (tests/scripts/scene_fuzz.lua) under a running director: nodes of
// every kind, actions, handlers that do operations of their own, timers,
// scene changes, retains and releases, extreme values, purged caches, frames,
// fingers on the view by the window's path. Errors the engine raises are
// expected; what fails is a crash or a report of the address or
// undefined-behaviour checkers. The same seed gives the same operations
// everywhere, and the same frame times: the game clock is stepped a sixtieth
// of a second a frame, so a run does not depend on the machine's load.
// SCENE_FUZZ_SEEDS (a count of seeds from SCENE_FUZZ_FIRST, 1 by default) and
// SCENE_FUZZ_STEPS run longer; SCENE_FUZZ_TRACE=1 names each operation on
// standard error, for reducing what a run found.
// The engine's bindings give scripts no nine-piece sprite, scroll view or table
// view: the test registers their class tables, as LuaScrollViewTest does, and
// makers and an operation of its own for them; sceneDepth gives the depth of
// the director's scene stack, which the script never pops to nothing.
#include <cmath>
#include <cstdlib>
#include <string>

#include "LuaBindingSupport.h"
#include "LuaScrollView.h"
#include "control/CCScale9Sprite.h"
#include "control/CCScrollView.h"
#include "control/CCTableView.h"
#include "director/CCDirector.h"
#include "platform/CCFileUtils.h"
#include "platform/CCTime.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "SampleScriptFixture.h"
#include "tolua_fix.h"

namespace {

int touch(lua_State* L);
void registerControls(lua_State* L);

class SceneFuzz : public SampleScriptTest {
protected:
    SceneFuzz() : SampleScriptTest("scene_fuzz.lua", "scene-fuzz") { CCTime::setSteppedClock(true); }
    ~SceneFuzz() override { CCTime::setSteppedClock(false); }

    void beforeSteps() override {
        SampleScriptTest::beforeSteps();
        lua_register(L, "touch", touch);
        registerControls(L);
    }
    void afterSteps() override {
        run("touch = nil scale9 = nil scrollView = nil control = nil sceneDepth = nil");
        SampleScriptTest::afterSteps();
    }

    void tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            CCTime::stepClock(1.0 / 60);
            frame();
        }
    }

    // Runs `count` operations from `seed`, with the frames and long scheduler
    // steps the script asks for between them.
    void fuzz(int seed, int count) {
        const char* trace = std::getenv("SCENE_FUZZ_TRACE");
        ASSERT_EQ(step("start", std::to_string(seed) + " " + std::to_string(count) +
                                    (trace != nullptr && *trace != '\0' ? " trace" : "")),
                  "");
        for (;;) {
            ASSERT_EQ(step("batch"), "");
            lua_getglobal(L, "want");
            const int want = lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) : 0;
            lua_pop(L, 1);
            if (want == 0) break;
            tick(want);
            // A long step: actions and transitions run to their end.
            for (int i = 0; i < -want; ++i) director->getScheduler()->update(0.5f);
        }
        run("want = nil done = nil");
    }
};

// touch(phase, id, x, y): a finger on the view as the window reports it, in
// the view's pixels; phase 1 down, 2 moved, 3 up, anything else cancelled.
int touch(lua_State* L) {
    const int phase = static_cast<int>(luaL_checkinteger(L, 1));
    int id = static_cast<int>(luaL_checkinteger(L, 2));
    float x = static_cast<float>(luaL_checknumber(L, 3));
    float y = static_cast<float>(luaL_checknumber(L, 4));
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    if (phase == 1) {
        view->handleTouchesBegin(1, &id, &x, &y);
    } else if (phase == 2) {
        view->handleTouchesMove(1, &id, &x, &y);
    } else if (phase == 3) {
        view->handleTouchesEnd(1, &id, &x, &y);
    } else {
        view->handleTouchesCancel(1, &id, &x, &y);
    }
    return 0;
}

template <typename T>
int pushObject(lua_State* L, T* object, const char* type) {
    if (object == nullptr) return 0;
    toluafix_pushusertype_ccobject(L, static_cast<int>(object->m_uID), &object->m_nLuaID, object, type);
    return 1;
}

float number(lua_State* L, int index) { return static_cast<float>(luaL_optnumber(L, index, 0)); }

// A whole number of a script's number, 0 for one past a million or not a number.
int whole(float value) { return std::fabs(value) < 1e6f ? static_cast<int>(value) : 0; }

// scale9(file, left, top, width, height): a nine-piece sprite of the file
// (none when the file gives no image) with those insets.
int scale9(lua_State* L) {
    const char* file = luaL_checkstring(L, 1);
    CCScale9Sprite* sprite = CCScale9Sprite::create();
    if (sprite != nullptr && *file != '\0') {
        sprite->initWithFile(file, CCRect(), CCRect(number(L, 2), number(L, 3), number(L, 4), number(L, 5)));
    }
    return pushObject(L, sprite, "CCScale9Sprite");
}

// scrollView(width, height): a scroll view of that size over a container with a
// sprite in it.
int scrollView(lua_State* L) {
    CCScrollView* view = CCScrollView::create(CCSize(number(L, 1), number(L, 2)));
    if (view != nullptr) view->getContainer()->addChild(CCSprite::create("images/hero.png"));
    return pushObject(L, view, "CCScrollView");
}

// control(object, kind, a, b, c, d): one call on a nine-piece sprite, a scroll
// view or a table view, picked by kind; a to d are its numbers.
int control(lua_State* L) {
    CCObject* object = static_cast<CCObject*>(tolua_tousertype(L, 1, nullptr));
    const int kind = static_cast<int>(luaL_checkinteger(L, 2));
    const float a = number(L, 3), b = number(L, 4), c = number(L, 5), d = number(L, 6);
    // Indices come from small numbers only: an index is a count, not an extreme.
    const unsigned int index = static_cast<unsigned int>(whole(a) / 8);
    if (CCScale9Sprite* sprite = dynamic_cast<CCScale9Sprite*>(object)) {
        switch (kind % 5) {
            case 0: sprite->setPreferredSize(CCSize(c, d)); break;
            case 1: sprite->setCapInsets(CCRect(a, b, c, d)); break;
            case 2: sprite->setInsetLeft(c); sprite->setInsetBottom(d); break;
            case 3: sprite->setSpriteFrame(CCSpriteFrame::create("images/sheet.png", CCRect(a + 8, b + 8, d, d))); break;
            default: sprite->setContentSize(CCSize(c, d)); break;
        }
    } else if (CCTableView* table = dynamic_cast<CCTableView*>(object); table != nullptr && kind < 4) {
        switch (kind) {
            case 0: table->reloadData(); break;
            case 1: table->updateCellAtIndex(index); break;
            case 2: table->setDirection(whole(a) / 8); break;
            default: table->setContentOffset(table->offsetFromIndex(index), b > 0); break;
        }
    } else if (CCScrollView* view = dynamic_cast<CCScrollView*>(object)) {
        switch (kind) {
            case 0: view->setContentOffset(CCPoint(a, b), d > 20); break;
            case 1: view->setContentOffsetInDuration(CCPoint(a, b), d / 100); break;
            case 2: view->setZoomScale(c); break;
            case 3: view->setViewSize(CCSize(c, d)); break;
            case 4: view->setDirection(whole(a) / 8); break;
            case 5: view->relocateContainer(d > 20); break;
            case 6: view->setTouchEnabled(d > 10); break;
            case 7: view->setContentSize(CCSize(c, d)); break;
            default: view->scrollByWheel(CCPoint(a, b), 0, b / 8); break;
        }
    }
    return 0;
}

// sceneDepth(): the count of scenes on the director's stack.
int sceneDepth(lua_State* L) {
    lua_pushinteger(L, static_cast<lua_Integer>(CCDirector::sharedDirector()->getSceneStackDepth()));
    return 1;
}

void registerControls(lua_State* L) {
    lua_getglobal(L, "CCScale9Sprite");
    const bool done = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!done) {
        for (const char* name : {"CCScrollView", "CCTableView", "CCTableViewCell", "CCScale9Sprite"}) {
            tolua_usertype(L, name);
        }
        tolua_module(L, nullptr, 0);
        tolua_beginmodule(L, nullptr);
        tolua_cclass(L, "CCScrollView", "CCScrollView", "CCLayer", nullptr);
        tolua_cclass(L, "CCTableView", "CCTableView", "CCScrollView", nullptr);
        tolua_cclass(L, "CCTableViewCell", "CCTableViewCell", "CCNode", nullptr);
        tolua_cclass(L, "CCScale9Sprite", "CCScale9Sprite", "CCNodeRGBA", nullptr);
        tolua_endmodule(L);
        for (const char* name : {"CCScrollView", "CCTableView", "CCTableViewCell", "CCScale9Sprite"}) {
            toluafix_mark_ccobject_class(L, name);
        }
        tolua_ScrollView_open(L);
    }
    lua_register(L, "scale9", scale9);
    lua_register(L, "scrollView", scrollView);
    lua_register(L, "control", control);
    lua_register(L, "sceneDepth", sceneDepth);
}

int fromEnvironment(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

// Eight hundred operations for each of three seeds, then the director still
// runs a scene of its own and draws it.
TEST_F(SceneFuzz, RandomOperationsFromScriptsNeverCrash) {
    const int seeds = fromEnvironment("SCENE_FUZZ_SEEDS", 3);
    const int steps = fromEnvironment("SCENE_FUZZ_STEPS", 800);
    const int first = fromEnvironment("SCENE_FUZZ_FIRST", 1);
    for (int seed = first; seed < first + seeds; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        fuzz(seed, steps);
        if (HasFatalFailure()) return;
        tick(2);
    }
    EXPECT_EQ(run("local scene = CCScene:create()\n"
                  "scene:addChild(CCSprite:create('images/hero.png'))\n"
                  "CCDirector:sharedDirector():replaceScene(scene)"),
              "");
    tick(3);
    EXPECT_EQ(run("assert(CCDirector:sharedDirector():getRunningScene() ~= nil)"), "");
}

}  // namespace
