// LuaSceneTest.cpp: scenes built by scripts on the running director: node events in
// order, scheduled functions, and touches, keys and readings reaching layer handlers.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/LuaSceneFixture.h"
#include "base/CCSet.h"
#include "scheduler/CCScheduler.h"
#include "base/CCArray.h"
#include "input/CCAccelerometerDelegate.h"
#include "input/CCTouch.h"
#include "layers_scenes/CCLayer.h"
#include "layers_scenes/CCScene.h"
#include "tolua_fix.h"

TEST_F(LuaSceneTest, ScriptBuiltSceneReceivesEventsTouchesAndTicks) {
    ASSERT_EQ(loadSteps("scene_test.lua"), "");
    ASSERT_EQ(step("build"), "");
    frame();
    ASSERT_EQ(step("running"), "");
    frame(3);
    ASSERT_EQ(step("ticked"), "");
    frame(2);
    ASSERT_EQ(step("quiet"), "");

    // View pixels (origin top left) reach the handler in GL coordinates. A touch that
    // began on the left half is claimed and followed; one on the right is not.
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    int left = 1;
    float lx = 10, ly = 20;
    view->handleTouchesBegin(1, &left, &lx, &ly);
    lx = 12;
    view->handleTouchesMove(1, &left, &lx, &ly);
    view->handleTouchesEnd(1, &left, &lx, &ly);
    int right = 2;
    float rx = 50, ry = 90;
    view->handleTouchesBegin(1, &right, &rx, &ry);
    view->handleTouchesMove(1, &right, &rx, &ry);
    view->handleTouchesEnd(1, &right, &rx, &ry);

    // Keys and readings through the layer's own entry points.
    CCLayer* layer = dynamic_cast<CCLayer*>(director->getRunningScene()->getChildren()->objectAtIndex(0));
    ASSERT_NE(layer, nullptr);
    layer->keyBackClicked();
    layer->keyMenuClicked();
    CCAcceleration reading;
    reading.x = 0.5;
    reading.y = -1;
    reading.z = 2;
    reading.timestamp = 3;
    layer->didAccelerate(&reading);

    EXPECT_EQ(step("touches", "began 10 76,moved 12 76,ended 12 76,began 50 6,backClicked,menuClicked,"
                              "acc 0.5 -1 2 3"),
              "");
    ASSERT_EQ(step("teardown"), "");
    frame();
}

TEST_F(LuaSceneTest, TouchArgumentShapes) {
    ASSERT_EQ(run("calls = {}\n"
                  "function rounded(t) local o = {} for i, v in ipairs(t) do o[i] = string.format('%.0f', v) end"
                  " return table.concat(o, ',') end\n"
                  "scene = CCScene:create()\n"
                  "single = CCLayer:create()\n"
                  "single:registerScriptTouchHandler(function(p, x, y) calls[#calls + 1] = p .. ' ' .. rounded({x, y})"
                  " return true end)\n"
                  "single:setTouchEnabled(true)\n"
                  "multi = CCLayer:create()\n"
                  "multi:registerScriptTouchHandler(function(p, t) assert(math.floor(t[3]) == t[3])"
                  " calls[#calls + 1] = p .. ' {' .. rounded(t) .. '}' end, true)\n"
                  "multi:setTouchEnabled(true)\n"
                  "scene:addChild(single)\n"
                  "scene:addChild(multi)\n"
                  "CCDirector:sharedDirector():runWithScene(scene)"),
              "");
    frame();
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    int ids[2] = {7, 8};
    float xs[2] = {10, 30};
    float ys[2] = {20, 40};
    view->handleTouchesBegin(2, ids, xs, ys);
    view->handleTouchesEnd(2, ids, xs, ys);
    eval("return table.concat(calls, '|')");
    const std::string calls = lua_tostring(L, -1);
    lua_settop(L, 0);
    // The single-touch handler sees each touch; the multi-touch handler sees the set as
    // {x, y, slot, ...}. The set iterates by address, so either touch may come first,
    // in the same order for both handlers.
    const bool orderA = calls.find("began {10,76,0,30,56,1}") != std::string::npos;
    const bool orderB = calls.find("began {30,56,1,10,76,0}") != std::string::npos;
    EXPECT_TRUE(orderA || orderB) << calls;
    const char* began = orderB ? "began 30,56|began 10,76|" : "began 10,76|began 30,56|";
    const char* ended = orderB ? "ended 30,56|ended 10,76|" : "ended 10,76|ended 30,56|";
    EXPECT_NE(calls.find(began), std::string::npos) << calls;
    EXPECT_NE(calls.find(ended), std::string::npos) << calls;
    ASSERT_EQ(run("single:unregisterScriptTouchHandler(); multi:unregisterScriptTouchHandler();"
                  " scene, single, multi = nil, nil, nil"),
              "");
}

TEST_F(LuaSceneTest, LayerEventsWithoutHandlersCallNothing) {
    CCLayer* layer = CCLayer::create();
    CCTouch touch;
    touch.setTouchInfo(0, 1, 2);
    EXPECT_EQ(engine->executeLayerTouchEvent(layer, kCCTouchBegan, &touch), 0);
    EXPECT_EQ(engine->executeLayerTouchesEvent(layer, kCCTouchBegan, nullptr), 0);
    EXPECT_EQ(engine->executeLayerKeypadEvent(layer, kTypeBackClicked), 0);
    EXPECT_EQ(engine->executeAccelerometerEvent(layer, nullptr), 0);
    EXPECT_EQ(engine->executeLayerTouchEvent(nullptr, kCCTouchBegan, &touch), 0);

    // A handler that fails is caught: the touch is not claimed and nothing stops.
    ASSERT_EQ(run("failing = CCLayer:create(); failing:retain();"
                  " failing:registerScriptTouchHandler(function() error('touch handler failed') end)"),
              "");
    eval("return failing");
    CCLayer* failing = static_cast<CCLayer*>(tolua_tousertype(L, -1, nullptr));
    lua_settop(L, 0);
    ASSERT_NE(failing, nullptr);
    EXPECT_EQ(engine->executeLayerTouchEvent(failing, kCCTouchBegan, &touch), 0);
    EXPECT_EQ(engine->executeLayerTouchEvent(failing, 9, &touch), 0) << "no such phase";
    EXPECT_EQ(lua_gettop(L), 0);
    ASSERT_EQ(run("failing:release(); failing = nil"), "");
}

TEST_F(LuaSceneTest, LayersScenesAndDeadValues) {
    ASSERT_EQ(loadSteps("scene_test.lua"), "");
    EXPECT_EQ(step("layers"), "");
    EXPECT_EQ(step("deadValues"), "");
}

TEST_F(LuaSceneTest, ViewFileUtilitiesApplicationAndDirector) {
    char dir[] = "/tmp/lua-view-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string probe = std::string(dir) + "/probe.txt";
    std::ofstream(probe) << "probe";
    EXPECT_EQ(runScript("view_test.lua", dir), "");
    // The script purged the file utilities: the scripts folder goes back on the path.
    CCFileUtils::sharedFileUtils()->addSearchPath(scriptsDir().c_str());
    std::remove(probe.c_str());
    rmdir(dir);
}

TEST_F(LuaSceneTest, SchedulerTimersTouchesAndSets) {
    ASSERT_EQ(loadSteps("scheduler_touch_test.lua"), "");
    EXPECT_EQ(step("timer"), "");

    CCScheduler* scheduler = new CCScheduler();
    stack->pushCCObject(scheduler, "CCScheduler");
    lua_setglobal(L, "scheduler");
    ASSERT_EQ(step("schedule"), "");
    // The time scale is 2; entries run last to first; the first update starts the counts.
    scheduler->update(0.25f);
    EXPECT_EQ(step("check", ""), "");
    scheduler->update(0.25f);
    EXPECT_EQ(step("check", "once 0.5,every 0.5"), "");
    scheduler->update(0.25f);
    EXPECT_EQ(step("check", "second 1,every 0.5"), "");
    ASSERT_EQ(step("stop"), "");
    scheduler->update(0.25f);
    EXPECT_EQ(step("check", ""), "");
    EXPECT_EQ(scheduler->getScriptHandlerEntries()->count(), 0u);
    scheduler->release();
    EXPECT_EQ(run("assert(not pcall(scheduler.getTimeScale, scheduler), 'a destroyed scheduler') scheduler = nil"), "");

    CCTouch* touch = new CCTouch();
    touch->setTouchInfo(2, 10, 20);
    touch->setTouchInfo(2, 15, 20);
    stack->pushCCObject(touch, "CCTouch");
    lua_setglobal(L, "touch");
    EXPECT_EQ(step("touch"), "");
    touch->release();
    stack->pushCCObject(CCSet::create(), "CCSet");
    lua_setglobal(L, "set");
    EXPECT_EQ(step("set"), "");
    EXPECT_EQ(run("touch, set = nil, nil"), "");
}

// Each timer holds a function of the script's; a timer nobody keeps must give
// it back, or a game that makes timers as it goes fills the Lua heap. A timer
// the script updates itself may be let go from its own handler.
TEST_F(LuaSceneTest, TimersNobodyKeepsGiveTheirFunctionsBack) {
    ASSERT_EQ(loadSteps("scheduler_touch_test.lua"), "");
    ASSERT_EQ(step("timersMade", "20000"), "");
    frame();  // drains the pool the timers were autoreleased into
    EXPECT_EQ(step("timersGone"), "");
}

TEST_F(LuaSceneTest, SpritesBatchNodesAndFrames) {
    EXPECT_EQ(runScript("sprite_test.lua"), "");
}

// A node that only the stage holds is given a child whose enter handler takes
// the node off the stage: the add finishes on the live node, which then goes.
// Before, a sprite (and every label drawn as one) and a parallax node went on
// with the add in the freed node.
TEST_F(LuaSceneTest, AChildsEnterHandlerThatLetsGoOfItsNewParent) {
    struct Case {
        const char* what;
        const char* make;  // the global `parent`
        const char* add;   // adds the global `child` to it
    };
    const Case cases[] = {
        {"sprite", "parent = CCSprite:create()", "parent:addChild(child)"},
        {"label", "parent = CCLabelTTF:create('a', 'Arial', 12)", "parent:addChild(child, 1, 2)"},
        {"parallax node", "parent = CCParallaxNode:create()", "parent:addChild(child, 0, ccp(1, 1), ccp(0, 0))"},
    };
    ASSERT_EQ(run("CCDirector:sharedDirector():runWithScene(CCScene:create())"), "");
    frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(run(std::string(c.make) +
                      "\nholder = CCNode:create()\n"
                      "CCDirector:sharedDirector():getRunningScene():addChild(holder)\n"
                      "holder:addChild(parent)"),
                  "");
        frame();  // only the stage holds the parent now
        EXPECT_EQ(run("child = CCNode:create()\n"
                      "local fired = false\n"
                      "child:registerScriptHandler(function(e)\n"
                      "  if e == 'enter' and not fired then fired = true holder:removeFromParentAndCleanup(true) end\n"
                      "end)\n" +
                      std::string(c.add) +
                      "\nassert(fired, 'the enter handler did not run')\n"
                      "assert(not pcall(parent.getTag, parent), 'the parent still lives')"),
                  "");
        run("parent, holder, child = nil");
        frame();
    }
}
