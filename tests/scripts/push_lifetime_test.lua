-- push_lifetime_test.lua: an engine object that a script's finalizer frees
-- while the object is being handed to the script. Making the userdata runs a
-- collection step, and the step runs pending finalizers; one that lets go of
-- the object being pushed must leave the script a dead value, never one that
-- points at freed memory. Step script: make(), then the test drains the
-- autorelease pool (each object is then held by its owner alone), then
-- pushes(mode) with the JIT compiler "on" or "off", then release().
local check = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "support/check.lua")
local expect, fails = check.expect, check.fails

-- Each case: make() gives the holder (retained by the script), kill(holder)
-- frees the object, push(holder) hands it to the script, use(value) calls it.
local cases = {
  { name = "a child pushed again after its value was collected",
    make = function()
      local parent = CCNode:create()
      parent:retain()
      parent:addChild(CCNode:create(), 0, 7)
      return parent
    end,
    kill = function(parent) parent:removeChildByTag(7, true) end,
    push = function(parent) return parent:getChildByTag(7) end,
    use = function(child) return child:getTag() end },
  { name = "an object pushed for the first time",
    make = function()
      local animation = CCAnimation:create()
      animation:retain()
      return animation
    end,
    kill = function(animation) animation:setFrames(nil) end,
    push = function(animation) return animation:getFrames() end,
    use = function(frames) return frames:count() end },
}

local held = {}
local s = {}

function s.make()
  for i, case in ipairs(cases) do held[i] = case.make() end
end

function s.release()
  for i = #held, 1, -1 do
    held[i]:release()
    held[i] = nil
  end
end

-- A finalizer that runs kill() when collected; whether it has run. It is
-- garbage once this function returns.
local function finalizer(kill)
  local ran = false
  do
    local proxy = newproxy(true)
    getmetatable(proxy).__gc = function()
      ran = true
      kill()
    end
  end
  return function() return ran end
end

-- Calls push() with every allocation check running whole collection cycles,
-- finalizers included: the first check inside push() runs the finalizer.
local function pushCollecting(kill, push)
  collectgarbage("collect")
  collectgarbage("collect")
  collectgarbage("stop")
  local pause, stepmul = collectgarbage("setpause", 0), collectgarbage("setstepmul", 100000000)
  local ran = finalizer(kill)
  collectgarbage("restart")
  local ranBefore = ran()
  local ok, value = pcall(push)
  collectgarbage("setpause", pause)
  collectgarbage("setstepmul", stepmul)
  collectgarbage("restart")
  assert(ok, value)
  expect(ranBefore, false, "the finalizer ran before the push")
  expect(ran(), true, "the finalizer ran during the push")
  return value
end

function s.pushes(mode)
  if mode == "off" then jit.off() end
  local ok, err = pcall(function()
    for i, case in ipairs(cases) do
      local holder = held[i]
      local value = pushCollecting(function() case.kill(holder) end, function() return case.push(holder) end)
      assert(value ~= nil, case.name .. ": the object was alive when the push began")
      fails(function() case.use(value) end, "destroyed")
      expect(case.push(holder), nil, case.name .. ": gone from its holder")
    end
  end)
  jit.on()
  assert(ok, err)
end

return s
