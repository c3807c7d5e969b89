-- known_faults.lua: faults the audit found, each case checking that it stays
-- mended.
local cases = {}
local director = CCDirector:sharedDirector()
local function show(scene)
  if director:getRunningScene() == nil then director:runWithScene(scene) else director:replaceScene(scene) end
end

-- release() undoes the script's own retain() (or a copy it owns); a release
-- more would free an object that the engine still holds, so it is refused.
cases.releaseMoreThanRetained = function()
  local scene = CCScene:create()
  local parent = CCNode:create()
  local child = CCNode:create()
  parent:addChild(child)
  scene:addChild(parent)
  show(scene)
  return function()
    local count = child:retainCount()
    for _ = 1, 3 do
      local ok, err = pcall(child.release, child)
      assert(not ok and tostring(err):find("does not own"), tostring(err))
    end
    assert(child:retainCount() == count and child:getParent() == parent, "a refused release changes nothing")
    parent:removeAllChildrenWithCleanup(true)
    return function() show(CCScene:create()) end
  end
end

-- A frame with a NaN time scale (or a timer given a NaN interval) must not
-- stop the scheduled functions for good.
cases.nanTimeScaleStopsNothing = function()
  local scheduler = director:getScheduler()
  local calls = 0
  local id = scheduler:scheduleScriptFunc(function() calls = calls + 1 end, 0, false)
  for _, v in ipairs({ 0/0, 1/0, -1/0 }) do
    assert(scheduler:scheduleScriptFunc(function() end, v, false) == 0, "interval refused")
  end
  scheduler:setTimeScale(0/0)
  return function()
    scheduler:setTimeScale(1)
    local before = calls
    return function()
      return function()
        scheduler:unscheduleScriptEntry(id)
        assert(calls >= before + 2, "still called: " .. before .. " then " .. calls)
      end
    end
  end
end

-- The scene stack: the director holds the scene it will enter next, so pops,
-- replaces and a script's release in the frame before cannot free it. Each
-- case runs its operations inside a scheduled function, in the frame that then
-- switches scenes, and ends with the stack empty (the director ends).
local function d() return CCDirector:sharedDirector() end

-- Runs fn once, inside the scheduler update of the next frame.
local function inNextFrame(fn)
  local scheduler = d():getScheduler()
  local id
  id = scheduler:scheduleScriptFunc(function()
    scheduler:unscheduleScriptEntry(id)
    fn()
  end, 0, false)
end

-- A director whose stack holds only `first` (a new director once an earlier
-- case ended the last one).
local function start(first)
  if d():getRunningScene() == nil then
    d():runWithScene(first)
  else
    d():popToRootScene()
    d():replaceScene(first)
  end
end

-- Waits (a few frames at most) for the director to end.
local function untilEnded()
  local frames = 0
  local function wait()
    if d():getRunningScene() ~= nil then
      frames = frames + 1
      assert(frames < 6, "the director did not end")
      return wait
    end
  end
  return wait
end

cases.sceneStackPopTwiceAfterPush = function()
  start(CCScene:create())
  return function()
    d():pushScene(CCScene:create())
    return function()
      return function()
        inNextFrame(function() d():popScene(); d():popScene() end)
        return untilEnded()
      end
    end
  end
end

cases.sceneStackPopFromExitHandler = function()
  start(CCScene:create())
  return function()
    local top = CCScene:create()
    top:registerScriptHandler(function(event)
      if event == "exit" then d():popScene() end
    end)
    d():pushScene(top)
    return function()
      d():popScene()
      return untilEnded()
    end
  end
end

cases.sceneStackReplaceReleasePop = function()
  start(CCScene:create())
  local s = CCScene:create()
  s:retain()
  return function()
    inNextFrame(function()
      d():replaceScene(s)
      s:release()
      d():popScene()
    end)
    return untilEnded()
  end
end

cases.sceneStackPushPopToRootPop = function()
  start(CCScene:create())
  return function()
    inNextFrame(function()
      d():pushScene(CCScene:create())
      d():popToRootScene()
      d():popScene()
    end)
    return untilEnded()
  end
end
return cases
