// LuaEngineTest.cpp: engine events reach Lua handlers with their argument
// shapes; an error in a handler is caught.
#include "support/LuaTestFixture.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionManager.h"
#include "base/CCArray.h"
#include "base/CCDouble.h"
#include "base/CCInteger.h"
#include "base/CCString.h"
#include "input/CCAccelerometerDelegate.h"
#include "nodes/CCNode.h"
#include "scheduler/CCScheduler.h"
#include "support/CCNotificationCenter.h"
#include "tolua_fix.h"

namespace {

// A handler that records its arguments as a string into the global `calls`.
const char kRecorder[] =
    "calls = {}\n"
    "return function(...)\n"
    "  local parts = {}\n"
    "  for i = 1, select('#', ...) do\n"
    "    local v = select(i, ...)\n"
    "    if type(v) == 'table' then\n"
    "      local t = {}\n"
    "      for j, e in ipairs(v) do t[j] = tostring(e) end\n"
    "      v = '{' .. table.concat(t, ',') .. '}'\n"
    "    elseif type(v) == 'userdata' then v = tolua.type(v) end\n"
    "    parts[#parts + 1] = tostring(v)\n"
    "  end\n"
    "  calls[#calls + 1] = table.concat(parts, ' ')\n"
    "  return result\n"
    "end\n";

}  // namespace

// Handlers here are Lua closures that log into the global table calls, and the tests compare that
// log with the values the engine's execute functions return. Most tests end by checking that the
// Lua stack is empty, since a leftover value would show that a call path failed to clean up.
class LuaEngine : public LuaHostTest {
protected:
    // Puts the given Lua expression into the global result, then evaluates the recorder chunk,
    // which empties calls and leaves the closure on the stack to be turned into a handler id. The
    // closure reads both globals when it runs, so making another recorder clears the log and
    // changes what earlier recorders return.
    int recorder(const char* result = "nil") {
        stack->executeString((std::string("result = ") + result).c_str());
        eval(kRecorder);
        const int id = toluafix_ref_function(L, lua_gettop(L), 0);
        lua_settop(L, 0);
        return id;
    }

    // Joins the log entries with '|' and leaves the log as it is, so a later check in the same
    // test still sees the older entries. The text is copied into a std::string before the stack is
    // cleared, because the pointer from Lua is only good while its value is reachable.
    std::string calls() {
        eval("return table.concat(calls, '|')");
        std::string s = lua_tostring(L, -1);
        lua_settop(L, 0);
        return s;
    }
};

TEST_F(LuaEngine, NodeEventsReachTheNodeHandler) {
    CCNode* node = CCNode::create();
    EXPECT_EQ(engine->executeNodeEvent(node, kCCNodeOnEnter), 0) << "no handler, no call";
    node->registerScriptHandler(recorder("7"));
    EXPECT_EQ(engine->executeNodeEvent(node, kCCNodeOnEnter), 7);
    EXPECT_EQ(engine->executeNodeEvent(node, kCCNodeOnEnterTransitionFinish), 7);
    EXPECT_EQ(engine->executeNodeEvent(node, kCCNodeOnExitTransitionStart), 7);
    EXPECT_EQ(engine->executeNodeEvent(node, kCCNodeOnExit), 7);
    EXPECT_EQ(engine->executeNodeEvent(node, kCCNodeOnCleanup), 7);
    // 9 is none of the node events: the result is 0 instead of the handler's 7, and the log below
    // has no sixth entry.
    EXPECT_EQ(engine->executeNodeEvent(node, 9), 0);
    EXPECT_EQ(calls(), "enter|enterTransitionFinish|exitTransitionStart|exit|cleanup");

    // The closure looks calls up by name at each call, so a fresh table is enough to restart the
    // log without registering another handler.
    stack->executeString("calls = {}");
    node->onEnter();
    node->onExit();
    EXPECT_EQ(calls(), "enter|exit");
    EXPECT_EQ(lua_gettop(L), 0);
}

// A failing handler yields 0 to the caller, and its message goes to the global __G__TRACKBACK__
// when there is one.
TEST_F(LuaEngine, ErrorsInHandlersAreCaught) {
    stack->executeString("caught = nil; __G__TRACKBACK__ = function(msg) caught = msg end");
    eval("return function() error('handler failed') end");
    // Index 1 is the function just evaluated, which relies on the stack having been empty before.
    const int handler = toluafix_ref_function(L, 1, 0);
    lua_settop(L, 0);
    CCNode* node = CCNode::create();
    node->registerScriptHandler(handler);
    EXPECT_EQ(engine->executeNodeEvent(node, kCCNodeOnEnter), 0);
    EXPECT_EQ(engine->executeSchedule(handler, 0.5f), 0);
    EXPECT_EQ(lua_gettop(L), 0);
    eval("return caught");
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("handler failed"), std::string::npos);
    // With no traceback function set, the error must still be caught and give 0.
    stack->executeString("__G__TRACKBACK__ = nil");
    EXPECT_EQ(engine->executeSchedule(handler, 0.5f), 0);
}

TEST_F(LuaEngine, ScheduledFunctionsReceiveTheDelta) {
    CCScheduler* scheduler = new CCScheduler();
    const int handler = recorder();
    // Interval 0 asks for a call on every update, so each tick after the first logs its own delta:
    // 0.5 and then 0.75.
    scheduler->scheduleScriptFunc(handler, 0, false);
    scheduler->update(0.25f);  // a new timer starts counting on its first tick
    scheduler->update(0.5f);
    scheduler->update(0.75f);
    EXPECT_EQ(calls(), "0.5|0.75");
    scheduler->release();
    // Handler id 0 stands for no handler and gives 0.
    EXPECT_EQ(engine->executeSchedule(0, 1.0f), 0);
}

TEST_F(LuaEngine, NotificationObserversReceiveTheName) {
    CCNotificationCenter* center = CCNotificationCenter::sharedNotificationCenter();
    CCNode* target = CCNode::create();
    center->registerScriptObserver(target, recorder(), "lua.test.event");
    center->postNotification("lua.test.event");
    EXPECT_EQ(calls(), "lua.test.event");
    // A name without an observer calls nothing and gives 0.
    EXPECT_EQ(engine->executeNotificationEvent(center, "lua.test.nobody"), 0);
    // The center is shared, so the observer is taken off again before the test ends.
    center->unregisterScriptObserver(target, "lua.test.event");
}

// The handler returns true, which arrives as 1, so a 0 marks a call that never reached it.
TEST_F(LuaEngine, EventArgumentShapes) {
    const int handler = recorder("true");
    CCString* source = CCString::create("src");
    EXPECT_EQ(engine->executeEvent(handler, "pushDown", source, "CCString"), 1);
    // Without a source object only the event name is passed, hence the single word "alone" in the
    // log.
    EXPECT_EQ(engine->executeEvent(handler, "alone", nullptr, nullptr), 1);

    // Each array element becomes an argument of its own, converted to a plain Lua value: 5, a and
    // 0.5 are logged instead of class names. A null array makes no call.
    CCArray* args = CCArray::create();
    args->addObject(CCInteger::create(5));
    args->addObject(CCString::create("a"));
    args->addObject(CCDouble::create(0.5));
    EXPECT_EQ(engine->executeEventWithArgs(handler, args), 1);
    EXPECT_EQ(engine->executeEventWithArgs(handler, nullptr), 0);

    EXPECT_EQ(engine->executeKeypadHandler(handler, kTypeBackClicked), 1);
    EXPECT_EQ(engine->executeKeypadHandler(handler, kTypeMenuClicked), 1);
    EXPECT_EQ(engine->executeKeypadHandler(handler, 3), 0);
    CCAcceleration acceleration;
    acceleration.x = 0.5;
    acceleration.y = -1;
    acceleration.z = 2;
    acceleration.timestamp = 3;
    EXPECT_EQ(engine->executeAccelerometerHandler(handler, &acceleration), 1);
    EXPECT_EQ(calls(), "pushDown CCString|alone|5 a 0.5|backClicked|menuClicked|0.5 -1 2 3");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaEngine, DefaultEngineIsOne) {
    EXPECT_EQ(CCLuaEngine::defaultEngine(), engine);
    EXPECT_EQ(CCScriptEngineManager::sharedManager()->getScriptEngine(), engine);
    EXPECT_EQ(engine->getScriptType(), kScriptTypeLua);
    // The chunk's integer result comes back as the return value, while a missing global function
    // gives 0.
    EXPECT_EQ(engine->executeString("return 1 + 1"), 2);
    EXPECT_EQ(engine->executeGlobalFunction("no_such_function"), 0);
}

namespace {

// Records each call as "<argument count>[ <type of the first> <its tag>]".
const char kCallFuncRecorder[] =
    "calls = {}\n"
    "return function(...)\n"
    "  local n = select('#', ...)\n"
    "  local entry = tostring(n)\n"
    "  if n > 0 then local node = ...; entry = entry .. ' ' .. tolua.type(node) .. ' ' .. node:getTag() end\n"
    "  calls[#calls + 1] = entry\n"
    "  return 99\n"
    "end\n";

// Tells whether a handler id still refers to a Lua function, which is how the tests see a
// reference being dropped. The pushed value is popped again, so the stack stays as it was.
bool isFunction(lua_State* L, int handler) {
    toluafix_get_function_by_refid(L, handler);
    const bool yes = lua_isfunction(L, -1);
    lua_pop(L, 1);
    return yes;
}

}  // namespace

// Adds a recorder that logs the argument count and the node's type and tag, and reads it back
// through the inherited calls().
class LuaCallFuncActions : public LuaEngine {
protected:
    // Each call starts a new, empty log, so a test that makes a second recorder sees only the
    // entries made since then.
    int callFuncRecorder() {
        eval(kCallFuncRecorder);
        const int id = toluafix_ref_function(L, lua_gettop(L), 0);
        lua_settop(L, 0);
        return id;
    }

    // Runs the action on the target through an action manager for a few frames.
    static void run(CCAction* action, CCNode* target) {
        // A manager of its own keeps the action apart from any other running ones. An instant
        // action is done after one update; the further two would expose a handler that ran again,
        // and the count of 0 shows the action was removed.
        CCActionManager* manager = new CCActionManager();
        manager->addAction(action, target, false);
        for (int frame = 0; frame < 3; ++frame) manager->update(1.0f / 60);
        EXPECT_EQ(manager->numberOfRunningActionsInTarget(target), 0u);
        manager->release();
    }
};

TEST_F(LuaCallFuncActions, HandlersRunOnceWithTheTargetNode) {
    CCNode* node = CCNode::create();
    node->setTag(42);

    run(CCCallFuncN::create(callFuncRecorder()), node);
    EXPECT_EQ(calls(), "1 CCNode 42");

    run(CCCallFunc::create(callFuncRecorder()), node);
    EXPECT_EQ(calls(), "0") << "a plain call-function action passes no argument";

    // The handler's result is not the action's business; without a handler
    // nothing is called.
    CCCallFunc* plain = CCCallFunc::create(callFuncRecorder());
    // Called directly, the engine passes the node even for a plain action, and hands back the
    // handler's 99. The string target below also gets its call, but with no argument, so the log
    // reads "1 CCNode 42|0".
    EXPECT_EQ(engine->executeCallFuncActionEvent(plain, node), 99);
    EXPECT_EQ(engine->executeCallFuncActionEvent(CCCallFunc::create(0), node), 0);
    EXPECT_EQ(engine->executeCallFuncActionEvent(nullptr, node), 0);
    // A target that is not a node is not passed as one.
    EXPECT_EQ(engine->executeCallFuncActionEvent(plain, CCString::create("not a node")), 99);
    EXPECT_EQ(calls(), "1 CCNode 42|0");
    EXPECT_EQ(lua_gettop(L), 0);
}

// Copying an action makes a new reference to the same Lua function under another id, so original
// and copy can be destroyed in either order.
TEST_F(LuaCallFuncActions, CopiesCallTheirOwnHandler) {
    CCNode* node = CCNode::create();
    node->setTag(7);
    const int handler = callFuncRecorder();
    // The original is autoreleased into this inner pool, so popping the pool destroys it at a
    // known point. The copy is owned by the test and outlives the pop.
    CCPoolManager::sharedPoolManager()->push();
    CCCallFuncN* original = CCCallFuncN::create(handler);
    CCCallFuncN* copy = static_cast<CCCallFuncN*>(original->copy());
    const int copied = copy->getScriptHandler();
    EXPECT_GT(copied, 0);
    EXPECT_NE(copied, handler);
    EXPECT_TRUE(isFunction(L, copied));

    // Each action drops only its own reference.
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_FALSE(isFunction(L, handler));
    EXPECT_TRUE(isFunction(L, copied));
    // The manager drops its hold on the copy when the action ends; the test's own reference keeps
    // it, and its handler, alive until the release below.
    run(copy, node);
    EXPECT_EQ(calls(), "1 CCNode 7");
    copy->release();
    EXPECT_FALSE(isFunction(L, copied));

    // A handler id that names no function gives a copy without a handler.
    EXPECT_EQ(engine->reallocateScriptHandler(handler), -1);
    CCCallFunc* stale = CCCallFunc::create(handler);
    CCCallFunc* staleCopy = static_cast<CCCallFunc*>(stale->copy());
    EXPECT_EQ(staleCopy->getScriptHandler(), 0);
    staleCopy->release();
    EXPECT_EQ(lua_gettop(L), 0);
}

// An error in one action's handler is reported once and does not stop the action from finishing,
// nor a later action from running.
TEST_F(LuaCallFuncActions, ErrorsInHandlersAreCaughtAndReported) {
    stack->executeString("caught = {}; __G__TRACKBACK__ = function(msg) caught[#caught + 1] = tostring(msg) end");
    eval("return function(node) error('call-function failed on ' .. node:getTag()) end");
    const int failing = toluafix_ref_function(L, 1, 0);
    lua_settop(L, 0);
    CCNode* node = CCNode::create();
    node->setTag(3);

    run(CCCallFuncN::create(failing), node);
    // The next action still runs.
    run(CCCallFuncN::create(callFuncRecorder()), node);
    EXPECT_EQ(calls(), "1 CCNode 3");
    EXPECT_EQ(lua_gettop(L), 0);
    // Gives the message only if exactly one error was reported, and false otherwise. The string
    // check then stops the test before a null pointer could reach std::string.
    eval("return #caught == 1 and caught[1]");
    ASSERT_TRUE(lua_isstring(L, -1));
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("call-function failed on 3"), std::string::npos);
    lua_settop(L, 0);
    stack->executeString("__G__TRACKBACK__ = nil");
}
