-- scheduler_touch_test.lua: script timers and entries on a scheduler of their own,
-- and touches and sets.
local check = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "support/check.lua")
local expect, handlers = check.expect, check.handlers

local s = {}

-- Timers: the handler gets the time accumulated since its last call.
function s.timer()
  local got = {}
  local timer = CCTimer:timerWithScriptHandler(function(t) got[#got + 1] = t end, 1)
  expect(timer:getInterval(), 1)
  timer:update(0.5)  -- the first update starts the count
  timer:update(0.6)
  timer:update(0.6)
  expect(#got, 1); assert(math.abs(got[1] - 1.2) < 1e-6, got[1])
  timer:setInterval(0)
  expect(timer:getInterval(), 0)
  expect(CCTimer:timerWithScriptHandler(nil, 1):getInterval(), 1, "no function: handler 0")
end

-- Timers nobody keeps: each holds its function until the frame's pool lets the
-- timer go, and then gives it back. C++ ends the frame between the two steps.
-- The one timer kept lets itself go from its own handler.
local before, kept
function s.timersMade(n)
  before = handlers()
  for _ = 1, tonumber(n) do CCTimer:timerWithScriptHandler(function() end, 1) end
  kept = CCTimer:timerWithScriptHandler(function() kept:release(); kept = nil end, 0)
  kept:retain()
  expect(handlers(), before + n + 1, "a function per timer")
end

function s.timersGone()
  expect(handlers(), before + 1, "only the kept timer's function is left")
  local timer = kept
  timer:update(0)  -- starts the clock
  timer:update(0)  -- fires: the handler releases the timer during its own step
  expect(kept, nil, "the handler ran")
  expect(handlers(), before, "the kept timer's function goes with it")
end

-- Entries: C++ drives `scheduler` (a global it sets) with fixed steps.
function s.schedule()
  log = {}
  expect(scheduler:getTimeScale(), 1)
  scheduler:unscheduleScriptEntry(12345)  -- nothing scheduled yet: nothing happens
  every = scheduler:scheduleScriptFunc(function(dt) log[#log + 1] = "every " .. dt end, 0, false)
  second = scheduler:scheduleScriptFunc(function(dt) log[#log + 1] = "second " .. dt end, 1, false)
  paused = scheduler:scheduleScriptFunc(function() log[#log + 1] = "paused" end, 0, true)
  once = scheduler:scheduleScriptFunc(function(dt)
    log[#log + 1] = "once " .. dt
    scheduler:unscheduleScriptEntry(once)
  end, 0, false)
  assert(every ~= second and second ~= paused and paused ~= once)
  scheduler:setTimeScale(2)
end

function s.check(want)
  expect(table.concat(log, ","), want, "calls")
  log = {}
end

function s.stop()
  scheduler:unscheduleScriptEntry(every)
  scheduler:unscheduleScriptEntry(second)
  scheduler:unscheduleScriptEntry(paused)
  scheduler:unscheduleScriptEntry(98765)
end

-- Touches are made by the engine: C++ sets `touch` (id 2, (10, 20) then (15, 20)).
function s.touch()
  expect(touch:getID(), 2)
  local now, before = touch:getLocationInView(), touch:getPreviousLocationInView()
  expect(now.x, 15); expect(before.x, 10); expect(now.y, 20)
  local d, l, p = touch:getDelta(), touch:getLocation(), touch:getPreviousLocation()
  assert(math.abs(d.x - (l.x - p.x)) < 1e-4 and math.abs(d.y - (l.y - p.y)) < 1e-4, "delta = location - previous")
  touch:setTouchInfo(2, 30, 40)
  expect(touch:getLocationInView().x, 30)
  expect(now.x, 15, "point results are copies")
  expect(type(CCEvent), "table")
end

-- Scripts cannot make a set: C++ sets `set` (an empty one).
function s.set()
  assert(CCSet.create == nil)
  expect(set:anyObject(), nil)
  local a, b = CCString:create("a"), CCString:create("b")
  set:addObject(a); set:addObject(b); set:addObject(a)
  expect(set:count(), 2)
  local before = a:retainCount()
  local copy = set:copy()
  expect(copy:count(), 2); expect(a:retainCount(), before + 1, "the copy retains each object")
  expect(tolua.type(copy), "CCSet")
  copy:release()
  local any = set:anyObject()
  assert(any == a or any == b)
  set:removeObject(a)
  expect(set:containsObject(a), false); expect(set:containsObject(b), true)
  set:removeObject(CCString:create("stranger"))
  set:addObject(nil)
  set:removeAllObjects()
  expect(set:count(), 0)
end

return s
