// HandlerBadInputTest.cpp: script handlers that change what called them while
// they run: handlers that call their own event again from inside themselves,
// without end.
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
