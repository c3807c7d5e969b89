// CoroutineBadInputTest.cpp: scripts that reach the engine from coroutines and
// other odd corners of the runtime. Handlers registered from a coroutine that
// is gone when they fire; engine calls made from a coroutine that run handlers
// (which always run on the main thread of the state); handlers that yield;
// objects first handed to a script inside a coroutine; error values that are
// no strings, error handlers that fail, handlers that overflow the stack; and
// collections run from handlers and finalizers in the middle of engine calls.
#include <string>

#include "support/LuaSceneFixture.h"

class CoroutineBadInput : public LuaSceneTest {
protected:
    void SetUp() override {
        LuaSceneTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(run("local d = CCDirector:sharedDirector() scene = CCScene:create() "
                      "if d:getRunningScene() then d:replaceScene(scene) else d:runWithScene(scene) end "
                      "log, errors = {}, {} "
                      "__G__TRACKBACK__ = function(m) errors[#errors + 1] = m end "
                      "function collect() collectgarbage('collect') collectgarbage('collect') end "
                      "function joined(t) local s = {} for i, v in ipairs(t) do s[i] = tostring(v) end "
                      "  return table.concat(s, '|') end"),
                  "");
        frame();
    }

    void TearDown() override {
        run("__G__TRACKBACK__ = nil scene = nil log = nil errors = nil collect = nil joined = nil");
        LuaSceneTest::TearDown();
    }

    // The number of values on the main thread's stack after a chunk: a call
    // that leaves or takes values there shows up here.
    int top() { return lua_gettop(L); }
};

namespace {

struct Registration {
    const char* what;
    // Runs inside a coroutine: registers a handler that appends to `log`.
    const char* inCoroutine;
    // Runs from the main chunk, after the coroutine is gone: makes the
    // handler fire (or the test steps a frame when it is empty).
    const char* fire;
    // The log after it fired.
    const char* expected;
    // Run last, from the main chunk.
    const char* cleanup;
};

const Registration kRegistrations[] = {
    {"a node event handler",
     "held = CCNode:create() held:retain() "
     "held:registerScriptHandler(function(e) local tag = held:getTag() log[#log + 1] = e .. tag end) "
     "held:setTag(3)",
     "scene:addChild(held)", "enter3", "held:removeFromParentAndCleanup(true) held:release() held = nil"},
    {"a scheduled function",
     "local id id = CCDirector:sharedDirector():getScheduler():scheduleScriptFunc(function(dt) "
     "  log[#log + 1] = 'tick' CCDirector:sharedDirector():getScheduler():unscheduleScriptEntry(id) end, 0, false)",
     "", "tick", ""},
    {"an action's callback",
     "held = CCNode:create() held:retain() scene:addChild(held) "
     "held:runAction(CCCallFunc:create(function(n) log[#log + 1] = 'called' .. tolua.type(n) end))",
     "", "callednil", "held:removeFromParentAndCleanup(true) held:release() held = nil"},
    {"a notification observer",
     "held = CCNode:create() held:retain() "
     "CCNotificationCenter:sharedNotificationCenter():registerScriptObserver(held, "
     "  function(name) log[#log + 1] = name end, 'co.note')",
     "CCNotificationCenter:sharedNotificationCenter():postNotification('co.note')", "co.note",
     "CCNotificationCenter:sharedNotificationCenter():unregisterScriptObserver(held, 'co.note') "
     "held:release() held = nil"},
    {"a menu item's tap handler",
     "held = CCMenuItemFont:create('x') held:retain() "
     "held:registerScriptTapHandler(function(tag, item) log[#log + 1] = 'tap' .. tag .. tolua.type(item) end) "
     "held:setTag(5)",
     "held:activate()", "tap5CCMenuItemFont", "held:release() held = nil"},
};

}  // namespace

// The coroutine that registered the handler has returned (or is left
// suspended for good) and been collected when the handler fires: the handler
// lives in the main state's registry and runs on the main thread.
TEST_F(CoroutineBadInput, HandlersRegisteredInACoroutineFireAfterItIsCollected) {
    for (const char* ending : {"", "coroutine.yield()"}) {
        for (const Registration& r : kRegistrations) {
            SCOPED_TRACE(testing::Message() << r.what << (*ending != '\0' ? ", left suspended" : ", finished"));
            ASSERT_EQ(run(std::string("log = {} do local co = coroutine.create(function() ") + r.inCoroutine +
                          " " + ending + " end) assert(coroutine.resume(co)) end collect()"),
                      "");
            frame();
            if (*r.fire != '\0') {
                ASSERT_EQ(run(r.fire), "");
            }
            frame();
            EXPECT_EQ(run(std::string("assert(joined(log) == '") + r.expected + "', joined(log)) " +
                          "assert(#errors == 0, errors[1])"),
                      "");
            ASSERT_EQ(run(r.cleanup), "");
            EXPECT_EQ(top(), 0);
        }
    }
}

namespace {

struct CallBack {
    const char* what;
    // Sets up from the main chunk; `target` is what the coroutine works on.
    const char* setup;
    // The engine call, made inside a coroutine between the coroutine's own
    // values, which must be intact after it.
    const char* call;
    const char* expected;
};

const CallBack kCallBacks[] = {
    {"a removal that runs exit and cleanup handlers",
     "target = CCNode:create() scene:addChild(target) "
     "target:registerScriptHandler(function(e) log[#log + 1] = e end)",
     "target:removeFromParentAndCleanup(true)", "exit|cleanup"},
    {"an addition that runs enter handlers",
     "target = CCNode:create() target:registerScriptHandler(function(e) log[#log + 1] = e end)",
     "scene:addChild(target)", "enter"},
    {"a notification post",
     "target = CCNode:create() target:retain() "
     "CCNotificationCenter:sharedNotificationCenter():registerScriptObserver(target, "
     "  function(name) log[#log + 1] = name end, 'co.post') "
     "cleanup = function() CCNotificationCenter:sharedNotificationCenter():unregisterScriptObserver(target, 'co.post') "
     "  target:release() end",
     "CCNotificationCenter:sharedNotificationCenter():postNotification('co.post')", "co.post"},
    {"a menu item's activation",
     "target = CCMenuItemFont:create('x') target:registerScriptTapHandler(function(tag) log[#log + 1] = 'tap' end)",
     "target:activate()", "tap"},
    {"a copy of an action, which takes a handler id of its own",
     "target = CCCallFunc:create(function() log[#log + 1] = 'called' end) target:retain() "
     "cleanup = function() target:release() end",
     "target:copy():release()", ""},
};

}  // namespace

// An engine call made inside a coroutine that calls back into scripts: the
// handlers run on the main thread while it waits in coroutine.resume, and
// neither that thread's frame (resume's own arguments and results) nor the
// coroutine's values may be disturbed by them.
TEST_F(CoroutineBadInput, HandlersRunByEngineCallsInsideACoroutine) {
    for (const CallBack& c : kCallBacks) {
        const std::string call = c.call;
        const std::string check =
            std::string(" assert(joined(log) == '") + c.expected + "', joined(log)) assert(#errors == 0, errors[1])";
        const std::string ways[] = {
            // Between a resume's arguments and a yield's values.
            "local co = coroutine.create(function(a, b) "
            "  local before = {a, b, 'x'} " + call + " "
            "  local x, y = coroutine.yield(a + b, before) "
            "  assert(before[1] == a and before[2] == b and before[3] == 'x') "
            "  return x * y, 'done' "
            "end) "
            "local ok, sum, t = coroutine.resume(co, 2, 3) "
            "assert(ok, sum) assert(sum == 5, tostring(sum)) assert(type(t) == 'table') "
            "local ok2, product, word = coroutine.resume(co, 6, 7) "
            "assert(ok2, product) assert(product == 42 and word == 'done', tostring(product)) "
            "assert(coroutine.status(co) == 'dead')" + check,
            // A coroutine that only the resume call holds, which waits on a
            // coroutine of its own that runs a whole collection: the waiting
            // threads' values must stay marked.
            "local r = {coroutine.resume(coroutine.create(function(x) " + call + " "
            "  local ok, e = coroutine.resume(coroutine.create(function() collect() "
            "    local t = {} for i = 1, 1000 do t[i] = {i} end end)) "
            "  assert(ok, e) return x end), 'kept')} "
            "assert(r[1] and r[2] == 'kept', tostring(r[2]))" + check,
            // Through coroutine.wrap, one coroutine inside another.
            "local v = coroutine.wrap(function() return coroutine.wrap(function(p) " + call +
                " return p .. '!' end)('q') end)() assert(v == 'q!', tostring(v))" + check,
        };
        for (const std::string& way : ways) {
            SCOPED_TRACE(testing::Message() << c.what << ": " << way.substr(0, 24));
            ASSERT_EQ(run(std::string("log = {} ") + c.setup), "");
            EXPECT_EQ(run(way), "");
            EXPECT_EQ(top(), 0);
            EXPECT_EQ(run("if cleanup then cleanup() end "
                          "if not tolua.isnull(target) and target.getParent and target:getParent() then "
                          "  target:removeFromParentAndCleanup(true) end "
                          "target, cleanup = nil"),
                      "");
            frame();
        }
    }
}

// A handler that yields, fired from the main chunk and from inside a
// coroutine: there is nothing it could yield to (it runs on the main thread,
// under the engine's call), so it fails with an error the error handler
// reports, and the script that made the engine call goes on.
TEST_F(CoroutineBadInput, HandlersThatYieldFailWithAnError) {
    const char* const kFrom[] = {
        "fire()",
        "local co = coroutine.create(function() fire() return 'after' end) "
        "local ok, v = coroutine.resume(co) assert(ok and v == 'after', tostring(v)) "
        "assert(coroutine.status(co) == 'dead')",
        "assert(coroutine.wrap(function() fire() coroutine.yield('mid') end)() == 'mid')",
    };
    const char* const kFire[] = {
        "local n = CCNode:create() scene:addChild(n) "
        "n:registerScriptHandler(function(e) log[#log + 1] = e coroutine.yield(e) end) "
        "fire = function() n:removeFromParentAndCleanup(true) end",
        "local item = CCMenuItemFont:create('y') "
        "item:registerScriptTapHandler(function() log[#log + 1] = 'tap' coroutine.yield(1, 2) end) "
        "fire = function() item:activate() end",
    };
    for (const char* setup : kFire) {
        for (const char* from : kFrom) {
            SCOPED_TRACE(testing::Message() << setup << " / " << from);
            ASSERT_EQ(run(std::string("log, errors = {}, {} ") + setup), "");
            EXPECT_EQ(run(from), "");
            EXPECT_EQ(run("assert(#log >= 1, 'the handler did not run') "
                          "assert(#errors == #log, #errors .. ' errors for ' .. #log .. ' calls') "
                          "for _, e in ipairs(errors) do assert(tostring(e):find('yield'), tostring(e)) end"),
                      "");
            EXPECT_EQ(top(), 0);
            run("fire = nil");
            frame();
        }
    }
}

// An object first handed to a script inside a coroutine: its userdata and
// the fields a script stores on it (its peer) belong to the state, not to
// the coroutine, and stay after the coroutine is collected while a script
// holds the value; the object stays usable after that value goes too.
TEST_F(CoroutineBadInput, ObjectsFirstPushedInACoroutineOutliveIt) {
    ASSERT_EQ(run("do local co = coroutine.create(function() "
                  "  local n = CCNode:create() scene:addChild(n, 0, 41) n.note = 'kept' n.fn = function() return 7 end "
                  "  kept = n "
                  "  local s = CCSprite:create() n:addChild(s, 0, 42) "
                  "  coroutine.yield() "
                  "end) assert(coroutine.resume(co)) end "
                  "collect()"),
              "");
    frame(2);
    EXPECT_EQ(run("collect() local n = scene:getChildByTag(41) assert(n, 'no child') assert(n == kept) kept = nil "
                  "assert(n.note == 'kept', tostring(n.note)) assert(n.fn() == 7) "
                  "assert(n:getChildByTag(42)) "
                  "n:setPosition(ccp(3, 4)) assert(n:getPositionX() == 3) "
                  "n:removeFromParentAndCleanup(true)"),
              "");
    frame();
    EXPECT_EQ(top(), 0);
}

namespace {

struct FailingHandler {
    const char* what;
    const char* body;  // the handler's body
};

const FailingHandler kFailingHandlers[] = {
    {"a table as the error", "error({code = 1})"},
    {"nil as the error", "error(nil)"},
    {"an error whose __tostring fails",
     "error(setmetatable({}, {__tostring = function() error('tostring failed') end}))"},
    {"an error whose __tostring gives no text", "error(setmetatable({}, {__tostring = function() return {} end}))"},
    {"a Lua stack overflow", "local function down(n) return 1 + down(n + 1) end down(1)"},
    {"an error from a coroutine it resumes",
     "local co = coroutine.create(function() error({}) end) local ok, e = coroutine.resume(co) error(e)"},
};

const char* const kErrorHandlers[] = {
    "function(m) errors[#errors + 1] = type(m) end",
    "function(m) errors[#errors + 1] = type(m) error('the error handler failed too') end",
    "function(m) errors[#errors + 1] = type(m) return tostring(m) end",
    "function(m) errors[#errors + 1] = type(m) local function down() return 1 + down() end return down() end",
    "function(m) errors[#errors + 1] = type(m) coroutine.yield() end",
};

}  // namespace

// A handler fails with an error value that is no string, or that cannot be
// turned into one, with the scripts' error handler failing in its own turn;
// fired from the main chunk and from a coroutine. The failure is reported
// (the error handler is called), and the engine call and the script that made
// it go on.
TEST_F(CoroutineBadInput, FailingHandlersAndFailingErrorHandlers) {
    for (const char* errorHandler : kErrorHandlers) {
        for (const FailingHandler& h : kFailingHandlers) {
            SCOPED_TRACE(testing::Message() << h.what << " / " << errorHandler);
            ASSERT_EQ(run(std::string("log, errors = {}, {} __G__TRACKBACK__ = ") + errorHandler +
                          " item = CCMenuItemFont:create('z') "
                          "item:registerScriptTapHandler(function() log[#log + 1] = 'tap' " +
                          h.body + " end)"),
                      "");
            EXPECT_EQ(run("item:activate() "
                          "local co = coroutine.create(function(a) item:activate() return a end) "
                          "local ok, v = coroutine.resume(co, 'back') assert(ok and v == 'back', tostring(v)) "
                          "assert(#log == 2, #log) assert(#errors >= 2, #errors)"),
                      "");
            EXPECT_EQ(top(), 0);
            run("item = nil __G__TRACKBACK__ = function(m) errors[#errors + 1] = m end");
        }
    }
}

// A handler that runs the engine call that runs it again, without end: the
// limit on calls from the engine nested in each other stops it with an error,
// directly and when each level goes through a coroutine of its own.
TEST_F(CoroutineBadInput, HandlersThatRecurseThroughTheEngineWithoutEnd) {
    const char* const kWays[] = {
        "item:registerScriptTapHandler(function() depth = depth + 1 item:activate() end)",
        "item:registerScriptTapHandler(function() depth = depth + 1 "
        "  local ok, e = coroutine.resume(coroutine.create(function() item:activate() end)) "
        "  if not ok then error(e, 0) end end)",
        "item:registerScriptTapHandler(function() depth = depth + 1 coroutine.wrap(function() item:activate() end)() end)",
    };
    for (const char* way : kWays) {
        SCOPED_TRACE(way);
        ASSERT_EQ(run(std::string("log, errors, depth = {}, {}, 0 item = CCMenuItemFont:create('r') ") + way), "");
        EXPECT_EQ(run("item:activate() assert(depth > 10, depth) assert(#errors >= 1, 'no error reported') "
                      "assert(tostring(errors[1]):find('nested more than 200 deep', 1, true), tostring(errors[1]))"),
                  "");
        // The handlers work as before once the recursion is over.
        EXPECT_EQ(run("errors, depth = {}, 0 item:registerScriptTapHandler(function() depth = depth + 1 end) "
                      "item:activate() assert(depth == 1 and #errors == 0)"),
                  "");
        EXPECT_EQ(top(), 0);
        run("item = nil depth = nil");
    }
}

namespace {

struct CollectingCase {
    const char* what;
    // Sets up; `arm(f)` leaves garbage whose finalizer calls f, and handlers
    // call collect(), which runs it in the middle of the engine's call.
    const char* setup;
    const char* trigger;
    // Checked after the trigger and a frame.
    const char* check;
};

const CollectingCase kCollectingCases[] = {
    {"an exit handler's finalizer removes the siblings being removed",
     "for i = 1, 4 do local n = CCNode:create() scene:addChild(n, 0, 60 + i) "
     "  n:registerScriptHandler(function(e) log[#log + 1] = e .. i "
     "    if e == 'exit' and i == 1 then arm(function() for j = 2, 4 do local s = scene:getChildByTag(60 + j) "
     "      if s then s:removeFromParentAndCleanup(true) end end end) collect() end end) end",
     "scene:removeAllChildrenWithCleanup(true)", "assert(scene:getChildrenCount() == 0)"},
    {"an exit handler's finalizer adds nodes and unregisters the handler",
     "local n = CCNode:create() scene:addChild(n) victim = n "
     "n:registerScriptHandler(function(e) log[#log + 1] = e "
     "  arm(function() victim:unregisterScriptHandler() local m = CCNode:create() scene:addChild(m, 0, 70) "
     "    m:registerScriptHandler(function(e2) log[#log + 1] = 'new ' .. e2 end) end) collect() end)",
     "victim:removeFromParentAndCleanup(true) victim = nil",
     "assert(scene:getChildByTag(70)) scene:removeChildByTag(70, true)"},
    {"a scheduled function's finalizer unschedules it and releases its node",
     "local sched = CCDirector:sharedDirector():getScheduler() held = CCNode:create() held:retain() "
     "local id id = sched:scheduleScriptFunc(function() log[#log + 1] = 'tick' "
     "  arm(function() sched:unscheduleScriptEntry(id) held:release() held = nil end) collect() end, 0, false)",
     "", "assert(held == nil) assert(#log == 1, #log)"},
    {"an observer's finalizer unregisters every observer while the post runs",
     "local nc = CCNotificationCenter:sharedNotificationCenter() held = CCNode:create() held:retain() "
     "for _, name in ipairs({'gc.a', 'gc.b'}) do "
     "  nc:registerScriptObserver(held, function(n) log[#log + 1] = n "
     "    arm(function() nc:removeAllObservers(held) held:release() held = nil end) collect() end, name) end",
     "CCNotificationCenter:sharedNotificationCenter():postNotification('gc.a') "
     "CCNotificationCenter:sharedNotificationCenter():postNotification('gc.b')",
     "assert(held == nil) assert(joined(log) == 'gc.a', joined(log))"},
    {"an action callback's finalizer stops every action on its node",
     "held = CCNode:create() scene:addChild(held) "
     "held:runAction(CCSequence:createWithTwoActions(CCCallFunc:create(function() log[#log + 1] = 'first' "
     "  arm(function() held:stopAllActions() held:removeFromParentAndCleanup(true) held = nil end) collect() end), "
     "  CCCallFunc:create(function() log[#log + 1] = 'second' end)))",
     "", "assert(held == nil)"},
};

}  // namespace

// Handlers that run a whole collection in the middle of the engine call that
// runs them, with finalizers that call the engine: make and remove nodes,
// release objects, unregister handlers. Also from inside a coroutine.
TEST_F(CoroutineBadInput, CollectionsInHandlersRunFinalizersThatCallTheEngine) {
    for (bool inCoroutine : {false, true}) {
        for (const CollectingCase& c : kCollectingCases) {
            if (inCoroutine && *c.trigger == '\0') continue;  // fired by the frame alone
            SCOPED_TRACE(testing::Message() << c.what << (inCoroutine ? ", from a coroutine" : ""));
            ASSERT_EQ(run(std::string("log, errors = {}, {} "
                                      "function arm(f) local p = newproxy(true) getmetatable(p).__gc = function() f() end end ") +
                          c.setup),
                      "");
            if (*c.trigger != '\0') {
                const std::string trigger = inCoroutine ? std::string("assert(coroutine.resume(coroutine.create(function() ") +
                                                              c.trigger + " end)))"
                                                        : std::string(c.trigger);
                EXPECT_EQ(run(trigger), "");
            }
            frame(2);
            EXPECT_EQ(run(std::string(c.check) + " assert(#errors == 0, errors[1])"), "");
            EXPECT_EQ(top(), 0);
            run("arm = nil held = nil victim = nil");
            frame();
        }
    }
}
