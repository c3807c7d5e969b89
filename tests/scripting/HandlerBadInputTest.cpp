// HandlerBadInputTest.cpp: script handlers that change what called them while
// they run: handlers that call their own event again from inside themselves,
// without end, widget handlers that close their screen in the middle of a
// touch, and call-function handlers that run their own action anew.
#include <string>

#include "support/LuaSceneFixture.h"

class HandlerBadInput : public LuaSceneTest {
protected:
    void TearDown() override {
        run("__G__TRACKBACK__ = nil reported = nil depth = nil");
        LuaSceneTest::TearDown();
    }
};

namespace {

struct ReentryCase {
    const char* what;
    // Sets up a handler that adds 1 to `depth` and then raises its own event
    // again, and `start`, which raises the event the first time.
    const char* code;
};

const ReentryCase kReentryCases[] = {
    {"a menu item's tap handler activates the item",
     "local item = CCMenuItemLabel:create(CCNode:create())\n"
     "item:registerScriptTapHandler(function() depth = depth + 1 item:activate() end)\n"
     "start = function() item:activate() end"},
    {"a timer's handler steps the timer",
     "local t; t = CCTimer:timerWithScriptHandler(function() depth = depth + 1 t:update(1) end, 0)\n"
     "t:update(1)\n"
     "start = function() t:update(1) end"},
    {"a node's handler cleans the node up",
     "local n = CCNode:create()\n"
     "n:registerScriptHandler(function() depth = depth + 1 n:cleanup() end)\n"
     "start = function() n:cleanup() end"},
    {"an observer posts its own notification",
     "local nc = CCNotificationCenter:sharedNotificationCenter()\n"
     "local target = CCNode:create()\n"
     "nc:registerScriptObserver(target, function() depth = depth + 1 nc:postNotification('again') end, 'again')\n"
     "start = function() nc:postNotification('again') nc:unregisterScriptObserver(target, 'again') end"},
};

}  // namespace

// A handler that raises its own event again from inside itself, without end
// (a script's mistake), is refused past a depth of calls no game needs: the
// refusal reaches the scripts' __G__TRACKBACK__ as an error of the call, every
// call below it returns, and handlers are called as before afterwards. Each
// nested call took more of the native stack, and the process died of it.
TEST_F(HandlerBadInput, HandlersThatCallThemselvesWithoutEndAreStopped) {
    for (const ReentryCase& c : kReentryCases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(run("reported = {} depth = 0\n"
                      "__G__TRACKBACK__ = function(m) reported[#reported + 1] = tostring(m) end"),
                  "");
        ASSERT_EQ(run(c.code), "");
        ASSERT_EQ(run("start()"), "");
        EXPECT_EQ(run("assert(depth >= 100 and depth <= 1000, 'depth ' .. depth)\n"
                      "assert(#reported == 1, #reported .. ' reports: ' .. table.concat(reported, ' | '))\n"
                      "assert(reported[1]:find('nested', 1, true), reported[1])"),
                  "");
        // Calls from the native side go on as before, and a script error is
        // still reported as one.
        EXPECT_EQ(run("local got\n"
                      "local n = CCNode:create()\n"
                      "n:registerScriptHandler(function(e) got = e error('after') end)\n"
                      "n:cleanup()\n"
                      "assert(got == 'cleanup', tostring(got))\n"
                      "assert(#reported == 2 and reported[2]:find('after', 1, true), reported[#reported])"),
                  "");
        run("start = nil");
    }
}

namespace {

// touch(phase, id, x, y) for scripts: a finger on the view, at view pixels.
int touchView(lua_State* L) {
    const std::string phase = luaL_checkstring(L, 1);
    int id = static_cast<int>(luaL_checkinteger(L, 2));
    float x = static_cast<float>(luaL_checknumber(L, 3));
    float y = static_cast<float>(luaL_checknumber(L, 4));
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    if (phase == "began") view->handleTouchesBegin(1, &id, &x, &y);
    if (phase == "moved") view->handleTouchesMove(1, &id, &x, &y);
    if (phase == "ended") view->handleTouchesEnd(1, &id, &x, &y);
    if (phase == "cancelled") view->handleTouchesCancel(1, &id, &x, &y);
    return 0;
}

struct ClosingCase {
    const char* what;
    const char* closeOn;  // the event ("widget:event") whose handler closes the screen
    const char* close;    // how it closes it
    const char* touches;  // what the fingers do once a is pressed by finger 1 and b by finger 2
    const char* heard;    // the events the widgets hear, in order
};

const ClosingCase kClosingCases[] = {
    {"a close button's release disposes of its screen", "a:releaseUp", "ui:dispose()",
     "touch('ended', 1, 10, 86)", "a:pushDown b:pushDown a:releaseUp b:releaseUp"},
    {"a release takes the screen off its scene", "a:releaseUp", "ui:removeFromParentAndCleanup(true)",
     "touch('ended', 1, 10, 86)", "a:pushDown b:pushDown a:releaseUp b:releaseUp"},
    {"a check box's release turns its screen's touches off", "c:releaseUp", "ui:setTouchEnabled(false)",
     "touch('ended', 1, 10, 86)", "c:pushDown b:pushDown c:releaseUp c:selected b:releaseUp"},
    {"a move turns the screen's touches off", "a:move", "ui:setTouchEnabled(false)",
     "touch('moved', 1, 12, 86) touch('ended', 1, 12, 86)", "a:pushDown b:pushDown a:move a:cancelUp b:cancelUp"},
    {"a cancel disposes of the screen", "a:cancelUp", "ui:dispose()",
     "touch('cancelled', 1, 10, 86)", "a:pushDown b:pushDown a:cancelUp b:cancelUp"},
};

}  // namespace

// A widget's touch ends once, released or cancelled, also when a handler closes
// the screen in the middle of the touch (a close button's release disposes of
// its layer, which cancels the touches in progress): a widget told its release
// was then told of a cancel as well (a check box said "selected" after it), and
// the widgets after it heard a cancel and then the release or the move.
TEST_F(HandlerBadInput, AWidgetsTouchEndsOnceWhenAHandlerClosesItsScreen) {
    lua_register(L, "touch", touchView);
    for (const ClosingCase& c : kClosingCases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(run(std::string("heard = {} closeOn = '") + c.closeOn + "'\n" +
                      "function close() " + c.close + " end\n"
                      "local scene = CCScene:create()\n"
                      "ui = UILayer:create()\n"
                      "scene:addChild(ui)\n"
                      "local director = CCDirector:sharedDirector()\n"
                      "if director:getRunningScene() ~= nil then director:replaceScene(scene) else director:runWithScene(scene) end\n"
                      "local function widget(w, name, x)\n"
                      "  w:ignoreContentAdaptWithSize(false) w:setSize(CCSize(20, 20))\n"
                      "  w:setAnchorPoint(ccp(0, 0)) w:setPosition(ccp(x, 0))\n"
                      "  w:setTouchEnabled(true)\n"
                      "  w:registerEventScript(function(e)\n"
                      "    heard[#heard + 1] = name .. ':' .. e\n"
                      "    if heard[#heard] == closeOn then close() end\n"
                      "  end)\n"
                      "  ui:addWidget(w)\n"
                      "end\n"
                      "widget(closeOn:sub(1, 1) == 'c' and UICheckBox:create() or Layout:create(), closeOn:sub(1, 1), 0)\n"
                      "widget(Layout:create(), 'b', 30)"),
                  "");
        frame(2);
        ASSERT_EQ(run(std::string("touch('began', 1, 10, 86) touch('began', 2, 40, 86) ") + c.touches +
                      " touch('ended', 2, 40, 86)"),
                  "");
        EXPECT_EQ(run(std::string("local got = table.concat(heard, ' ')\n"
                                  "assert(got == '") + c.heard + "', got)"),
                  "");
        frame(2);
    }
    run("touch = nil heard = nil closeOn = nil close = nil ui = nil");
}

namespace {

// advance(dt) for scripts: one scheduler step (the action manager's among them).
int advanceScheduler(lua_State* L) {
    CCDirector::sharedDirector()->getScheduler()->update(static_cast<float>(luaL_checknumber(L, 1)));
    return 0;
}

struct RestartCase {
    const char* what;
    // Makes `act`, whose call-functions log into `heard` through say(word)
    // and call again() where the script starts `act` anew on `n`, once.
    const char* make;
    float step;
    const char* heard;  // "sN" before the N-th step
};

const RestartCase kRestartCases[] = {
    {"a sequence whose last call runs it again",
     "act = CCSequence:createWithTwoActions(CCCallFunc:create(function() say('start') end),\n"
     "  CCSequence:createWithTwoActions(CCDelayTime:create(0.1), CCCallFunc:create(function() say('end') again() end)))",
     0.05f, "s1 start s2 s3 end s4 start s5 s6 end s7 s8"},
    {"a repeat forever whose call runs it again",
     "act = CCRepeatForever:create(CCSequence:createWithTwoActions(CCDelayTime:create(0.1),\n"
     "  CCCallFunc:create(function() say('tick') again() end)))",
     0.05f, "s1 s2 s3 tick s4 s5 s6 tick s7 s8 tick"},
    {"a repeat whose call runs it again at the end of a round",
     "act = CCRepeat:create(CCSequence:createWithTwoActions(CCDelayTime:create(0.1),\n"
     "  CCCallFunc:create(function() say('tick') again() end)), 2)",
     0.05f, "s1 s2 s3 tick s4 s5 s6 tick s7 s8 tick"},
    {"a repeat whose call runs it again past the end of a round",
     "act = CCRepeat:create(CCSequence:createWithTwoActions(CCDelayTime:create(0.1),\n"
     "  CCCallFunc:create(function() say('tick') again() end)), 2)",
     0.06f, "s1 s2 s3 tick s4 s5 s6 tick s7 s8 tick"},
    {"a repeat whose call on its node runs it again at its end",
     "act = CCRepeat:create(CCSequence:createWithTwoActions(CCDelayTime:create(0.1),\n"
     "  CCCallFuncN:create(function(node) say(node ~= nil and 'node' or 'no node') again() end)), 1)",
     0.05f, "s1 s2 s3 node s4 s5 s6 node s7 s8"},
    {"a spawn whose first action's call runs it again",
     "act = CCSpawn:createWithTwoActions(\n"
     "  CCSequence:createWithTwoActions(CCDelayTime:create(0.1), CCCallFunc:create(function() say('tick') again() end)),\n"
     "  CCSequence:createWithTwoActions(CCDelayTime:create(0.1), CCCallFunc:create(function() say('two') end)))",
     0.05f, "s1 s2 s3 tick s4 s5 s6 tick two s7 s8"},
    {"a sequence whose first call runs it again",
     "act = CCSequence:createWithTwoActions(CCCallFunc:create(function() say('start') again() end),\n"
     "  CCSequence:createWithTwoActions(CCDelayTime:create(0.1), CCCallFunc:create(function() say('end') end)))",
     0.05f, "s1 start s2 start s3 s4 end s5 s6 s7 s8"},
    {"a sequence whose call at the end of its first part runs it again",
     "act = CCSequence:createWithTwoActions(\n"
     "  CCSequence:createWithTwoActions(CCDelayTime:create(0.1), CCCallFunc:create(function() say('tick') again() end)),\n"
     "  CCCallFunc:create(function() say('after') end))",
     0.05f, "s1 s2 s3 tick s4 s5 s6 tick after s7 s8"},
    {"a repeat forever whose call at a cycle's start runs it again",
     "local calls = 0\n"
     "act = CCRepeatForever:create(CCSequence:createWithTwoActions(\n"
     "  CCCallFunc:create(function() calls = calls + 1 say('tick') if calls == 2 then again() end end),\n"
     "  CCDelayTime:create(0.1)))",
     0.05f, "s1 tick s2 s3 tick s4 tick s5 s6 tick s7 s8 tick"},
    {"a repeat inside a speed and an ease whose call runs the speed again",
     "act = CCSpeed:create(CCEaseIn:create(CCRepeat:create(CCSequence:createWithTwoActions(\n"
     "  CCCallFunc:create(function() say('a') end),\n"
     "  CCSequence:createWithTwoActions(CCDelayTime:create(0.1), CCCallFunc:create(function() say('b') again() end))), 2), 1), 1)",
     0.05f, "s1 a s2 s3 b s4 a s5 s6 b s7 a s8 b"},
    {"a targeted action whose call on the other node runs it again",
     "local other = CCNode:create() n:getParent():addChild(other)\n"
     "act = CCTargetedAction:create(other, CCSequence:createWithTwoActions(\n"
     "  CCCallFuncN:create(function(node) say(node == other and 'other' or 'not other') end),\n"
     "  CCSequence:createWithTwoActions(CCDelayTime:create(0.1), CCCallFunc:create(function() say('b') again() end))))",
     0.05f, "s1 other s2 s3 b s4 other s5 s6 b s7 s8"},
};

}  // namespace

// A call-function handler that starts its own running action anew on its
// node (the node's actions stopped, the same action run again) starts it from
// its beginning: the rest of the step it was called from is the old run's and
// is dropped. The step went on and wrote the old run's place over the new
// run's start: the new run skipped the calls at its start, made a call again
// at once, counted a round it never ran or lost its node.
TEST_F(HandlerBadInput, ACallThatRunsItsActionAgainStartsItFromTheBeginning) {
    lua_register(L, "advance", advanceScheduler);
    for (const RestartCase& c : kRestartCases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(run("heard = {} restarts = 0\n"
                      "function say(word) heard[#heard + 1] = word end\n"
                      "local scene = CCScene:create()\n"
                      "n = CCNode:create()\n"
                      "scene:addChild(n)\n"
                      "local director = CCDirector:sharedDirector()\n"
                      "if director:getRunningScene() ~= nil then director:replaceScene(scene) else director:runWithScene(scene) end"),
                  "");
        frame(2);
        ASSERT_EQ(run(std::string(c.make) + "\n"
                      "function again()\n"
                      "  if restarts == 1 then return end\n"
                      "  restarts = restarts + 1\n"
                      "  n:stopAllActions()\n"
                      "  n:runAction(act)\n"
                      "end\n"
                      "n:runAction(act)"),
                  "");
        EXPECT_EQ(run("for i = 1, 8 do say('s' .. i) advance(" + std::to_string(c.step) + ") end\n"
                      "local got = table.concat(heard, ' ')\n"
                      "assert(got == '" + c.heard + "', got)"),
                  "");
        run("n:stopAllActions() act = nil n = nil");
        frame(2);
    }
    run("advance = nil say = nil again = nil heard = nil restarts = nil");
}

