-- handler_args_test.lua: where a script handler goes, a function becomes a
-- handler; anything else gives handler id 0 and stores nothing, and the call
-- goes through (a node's handler before is dropped, CCCallFunc still gives an
-- action). A value that is neither a function nor nil logs one line naming the
-- function, the argument and what was given, with the script's place; nil is
-- silent. A call that raises (self gone or no object, a later argument
-- refused) keeps no handler. Run with the JIT compiler off and on; the test
-- registers captureLog(f): f's log lines and its first result.
local check = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "support/check.lua")
local expect, fails = check.expect, check.fails
local here = debug.getinfo(1, "S").source:sub(2)

local handlers = check.handlers

local scheduler = CCDirector:sharedDirector():getScheduler()
local center = CCNotificationCenter:sharedNotificationCenter()
local node = CCNode:create()
local layer = CCLayer:create()
local item = CCMenuItemFont:create("f")
local widget = UIWidget:create()
local animation = CCArmature:create():getAnimation()

-- Each function that takes a handler: its name, the argument number of the
-- handler, and a call with h where the handler goes (one line each: the line
-- is the place the log gives; no tail calls, which would give the caller's).
local takers = {
  { "scheduleScriptFunc", 2, function(h) local id = scheduler:scheduleScriptFunc(h, 0, false); return id end },
  { "timerWithScriptHandler", 2, function(h) local t = CCTimer:timerWithScriptHandler(h, 1); return t end },
  { "registerScriptHandler", 2, function(h) node:registerScriptHandler(h) end },
  { "scheduleUpdateWithPriorityLua", 2, function(h) node:scheduleUpdateWithPriorityLua(h, 0) end },
  { "registerScriptTouchHandler", 2, function(h) layer:registerScriptTouchHandler(h) end },
  { "registerScriptKeypadHandler", 2, function(h) layer:registerScriptKeypadHandler(h) end },
  { "registerScriptAccelerateHandler", 2, function(h) layer:registerScriptAccelerateHandler(h) end },
  { "registerScriptKeyboardHandler", 2, function(h) layer:registerScriptKeyboardHandler(h) end },
  { "registerScriptMouseHandler", 2, function(h) layer:registerScriptMouseHandler(h) end },
  { "registerScriptGamepadHandler", 2, function(h) layer:registerScriptGamepadHandler(h) end },
  { "registerScriptTapHandler", 2, function(h) item:registerScriptTapHandler(h) end },
  { "registerScriptObserver", 3, function(h) center:registerScriptObserver(node, h, "handler-args") end },
  { "registerEventScript", 2, function(h) widget:registerEventScript(h) end },
  { "bindingMovementFunc", 2, function(h) animation:bindingMovementFunc(h) end },
  { "create", 2, function(h) local a = CCCallFunc:create(h); return a end },
  { "create", 2, function(h) local a = CCCallFuncN:create(h); return a end },
}
-- Values that are no function, and how the log line names them.
local other = {
  { "tick", "a string" }, { 5, "a number" }, { {}, "a table" }, { true, "a boolean" },
  { { [".c_instance"] = node }, "a table" }, { node, "a CCNode" }, { CCPoint(1, 2), "a CCPoint" },
  { nil }, -- silent
}

local function noHandlerTaken()
  for _, taker in ipairs(takers) do
    local name, narg, call = taker[1], taker[2], taker[3]
    local line = debug.getinfo(call, "S").linedefined
    for _, value in ipairs(other) do
      local before = handlers()
      local log, result = captureLog(function() return call(value[1]) end)
      local what = name .. " with " .. tostring(value[2] or "nil")
      if value[2] == nil then
        expect(log, "", what .. ": nil is silent")
      else
        expect(log, "Engine: " .. name .. ": argument #" .. narg .. " is " .. value[2] ..
          ", not a function: no handler kept (called at " .. here .. ":" .. line .. ")\n", what)
      end
      expect(handlers(), before, what .. ": no handler stored")
      if name == "scheduleScriptFunc" then
        assert(result > 0, what .. ": an entry all the same")
        scheduler:unscheduleScriptEntry(result)
      elseif name == "create" then
        assert(tolua.type(result) == "CCCallFunc" or tolua.type(result) == "CCCallFuncN", what .. ": an action")
      elseif name == "timerWithScriptHandler" then
        expect(result:getInterval(), 1, what .. ": a timer")
      end
    end
  end
  center:unregisterScriptObserver(node, "handler-args")

  -- A node's handler is dropped by anything but a function, which keeps none.
  for _, value in ipairs(other) do
    local before = handlers()
    node:registerScriptHandler(function() end)
    expect(handlers(), before + 1, "a function is kept")
    captureLog(function() node:registerScriptHandler(value[1]) end)
    expect(handlers(), before, "the handler before is dropped by " .. tostring(value[2] or "nil"))
  end
end

-- Values that are gone, as self.
local deadNode = CCNodeRGBA:new(); deadNode:release()
local deadLayer = CCLayerRGBA:new(); deadLayer:release()
local deadWidget = UIWidget:new(); deadWidget:release()
assert(tolua.isnull(deadNode) and tolua.isnull(deadLayer) and tolua.isnull(deadWidget), "the values are gone")

-- Calls that raise after the handler argument was given: a function, each time a new one.
local failing = {
  { function(f) deadNode:registerScriptHandler(f) end, "invalid 'self'" },
  { function(f) CCNode.registerScriptHandler({}, f) end, "invalid 'self'" },
  { function(f) deadNode:scheduleUpdateWithPriorityLua(f, 0) end, "invalid 'self'" },
  { function(f) node:scheduleUpdateWithPriorityLua(f, node) end, "bad argument #3" },
  { function(f) CCScheduler.scheduleScriptFunc({}, f, 0, false) end, "invalid 'self'" },
  { function(f) scheduler:scheduleScriptFunc(f, node, false) end, "bad argument #3" },
  { function(f) CCTimer:timerWithScriptHandler(f, node) end, "bad argument #3" },
  { function(f) layer:registerScriptTouchHandler(f, false, node) end, "bad argument #4" },
  { function(f) deadLayer:registerScriptTouchHandler(f) end, "invalid 'self'" },
  { function(f) deadLayer:registerScriptKeypadHandler(f) end, "invalid 'self'" },
  { function(f) CCLayer.registerScriptAccelerateHandler({}, f) end, "invalid 'self'" },
  { function(f) CCMenuItem.registerScriptTapHandler({}, f) end, "invalid 'self'" },
  { function(f) center:registerScriptObserver(node, f, node) end, "bad argument #4" },
  { function(f) CCNotificationCenter.registerScriptObserver({}, node, f, "n") end, "invalid 'self'" },
  { function(f) deadWidget:registerEventScript(f) end, "invalid 'self'" },
  { function(f) CCArmatureAnimation.bindingMovementFunc({}, f) end, "invalid 'self'" },
}

local function failedCallsKeepNothing()
  local before = handlers()
  for i, case in ipairs(failing) do
    for _ = 1, 50 do
      local held = { string.rep("x", 64) }
      fails(function() case[1](function() return held end) end, case[2])
    end
    expect(handlers(), before, "failing call " .. i .. ": the handlers held")
  end
end

for _, mode in ipairs({ "off", "on" }) do
  jit[mode]()
  for _ = 1, 3 do
    noHandlerTaken()
    failedCallsKeepNothing()
  end
end
jit.on()

-- A function is a handler as before.
local id = scheduler:scheduleScriptFunc(function() end, 0, false)
assert(id > 0, "a scheduled function has an id")
scheduler:unscheduleScriptEntry(id)
node:registerScriptHandler(function() end)
node:unregisterScriptHandler()
expect(tolua.type(CCCallFunc:create(function() end)), "CCCallFunc", "a call-function action")
return "ok"
