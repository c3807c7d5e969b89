-- handler_args_test.lua: a value that is no function where a script handler
-- goes raises "bad argument #N to 'name' (function expected, got <kind>)" in
-- every function that takes a handler, and registers nothing; a function is
-- taken as always. Run with the JIT compiler off and on.
local check = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "support/check.lua")
local expect, fails = check.expect, check.fails

local scheduler = CCDirector:sharedDirector():getScheduler()
local center = CCNotificationCenter:sharedNotificationCenter()
local node = CCNode:create()
local layer = CCLayer:create()
local item = CCMenuItemFont:create("f")
local widget = UIWidget:create()
local animation = CCArmature:create():getAnimation()

-- Each function that takes a handler, called with h where the handler goes,
-- and the argument number of the handler.
local takers = {
  { "scheduleScriptFunc", 2, function(h) return scheduler:scheduleScriptFunc(h, 0, false) end },
  { "timerWithScriptHandler", 2, function(h) return CCTimer:timerWithScriptHandler(h, 1) end },
  { "registerScriptHandler", 2, function(h) node:registerScriptHandler(h) end },
  { "scheduleUpdateWithPriorityLua", 2, function(h) node:scheduleUpdateWithPriorityLua(h, 0) end },
  { "registerScriptTouchHandler", 2, function(h) layer:registerScriptTouchHandler(h) end },
  { "registerScriptKeypadHandler", 2, function(h) layer:registerScriptKeypadHandler(h) end },
  { "registerScriptAccelerateHandler", 2, function(h) layer:registerScriptAccelerateHandler(h) end },
  { "registerScriptTapHandler", 2, function(h) item:registerScriptTapHandler(h) end },
  { "registerScriptObserver", 3, function(h) center:registerScriptObserver(node, h, "handler-args") end },
  { "registerEventScript", 2, function(h) widget:registerEventScript(h) end },
  { "bindingMovementFunc", 2, function(h) animation:bindingMovementFunc(h) end },
  { "create", 2, function(h) return CCCallFunc:create(h) end },
  { "create", 2, function(h) return CCCallFuncN:create(h) end },
}
local wrong = {
  { "tick", "string" }, { 5, "number" }, { {}, "table" }, { true, "boolean" }, { nil, "nil" },
  { node, "CCNode" }, { CCPoint(1, 2), "CCPoint" },
}

for _, mode in ipairs({ "off", "on" }) do
  jit[mode]()
  for _ = 1, 30 do
    for _, taker in ipairs(takers) do
      for _, value in ipairs(wrong) do
        fails(function() taker[3](value[1]) end, "bad argument #" .. taker[2] .. " to '" .. taker[1] ..
          "' (function expected, got " .. value[2] .. ")")
      end
    end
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
