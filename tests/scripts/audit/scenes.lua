-- scenes.lua: handlers that pull the ground from under their caller: nodes that
-- leave from their own events, layers removed from their own touch handler,
-- scheduled functions that unschedule themselves, scenes replaced from events.
local cases = {}
local director = CCDirector:sharedDirector()
local function show(scene)
  if director:getRunningScene() == nil then director:runWithScene(scene) else director:replaceScene(scene) end
end

cases.nodeLeavesFromItsEvents = function()
  local scene = CCScene:create()
  local events = {}
  for _, leaveOn in ipairs({ "enter", "enterTransitionFinish", "exit", "exitTransitionStart", "cleanup" }) do
    local n = CCNode:create()
    n:addChild(CCNode:create())
    n:registerScriptHandler(function(event)
      events[#events + 1] = event
      if event == leaveOn then
        n:removeFromParentAndCleanup(true)
        n:unregisterScriptHandler()
      end
    end)
    scene:addChild(n)
  end
  local sibling = CCNode:create()
  sibling:registerScriptHandler(function(event)
    if event == "enter" then scene:removeAllChildrenWithCleanup(true) end
  end)
  scene:addChild(sibling)
  show(scene)
  return function()
    show(CCScene:create())
  end
end

cases.sceneReplacedFromEvents = function()
  local count = 0
  local function make()
    local scene = CCScene:create()
    scene:registerScriptHandler(function(event)
      count = count + 1
      if count < 8 then
        if event == "enter" then director:replaceScene(make()) end
        if event == "exit" then director:pushScene(make()); director:popScene() end
        if event == "cleanup" then director:popToRootScene() end
      end
    end)
    return scene
  end
  show(make())
  return function() return function() show(CCScene:create()) end end
end

cases.runningSceneAsChild = function()
  local scene = CCScene:create()
  show(scene)
  return function()
    local holder = CCNode:create()
    holder:addChild(scene)
    holder:removeAllChildrenWithCleanup(true)
    show(scene)
    director:pushScene(scene)
    director:pushScene(scene)
    director:popScene()
    return function()
      director:popToRootScene()
      return function() show(CCScene:create()) end
    end
  end
end

cases.unscheduleFromScheduled = function()
  local scheduler = director:getScheduler()
  local ids = {}
  local calls = 0
  for i = 1, 4 do
    ids[i] = scheduler:scheduleScriptFunc(function()
      calls = calls + 1
      for _, id in ipairs(ids) do scheduler:unscheduleScriptEntry(id) end
      scheduler:unscheduleScriptEntry(0)
      scheduler:unscheduleScriptEntry(-1)
    end, 0, false)
  end
  for _, v in ipairs({ -1, 0/0, 1/0, -1/0 }) do
    local id = scheduler:scheduleScriptFunc(function() end, v, false)
    scheduler:unscheduleScriptEntry(id)
    scheduler:setTimeScale(v)
  end
  scheduler:setTimeScale(1)
  scheduler:scheduleScriptFunc(nil, 0, false)
  scheduler:scheduleScriptFunc("not a function", 0, false)
  return function() return function() assert(calls >= 1, "ran once") end end
end

cases.updateUnschedulesItself = function()
  local scene = CCScene:create()
  local n = CCNode:create()
  n:scheduleUpdateWithPriorityLua(function()
    n:unscheduleUpdate()
    n:removeFromParentAndCleanup(true)
  end, 0)
  local m = CCNode:create()
  m:scheduleUpdateWithPriorityLua(function()
    m:scheduleUpdateWithPriorityLua(function() m:unscheduleUpdate() end, -5)
  end, 0)
  scene:addChild(n); scene:addChild(m)
  show(scene)
  return function() return function() show(CCScene:create()) end end
end

cases.layerRemovedFromItsTouchHandler = function()
  local scene = CCScene:create()
  local handled = 0
  local layers = {}
  for i = 1, 3 do
    local layer = CCLayer:create()
    layer:registerScriptTouchHandler(function(phase, x, y)
      handled = handled + 1
      for _, l in ipairs(layers) do l:removeFromParentAndCleanup(true) end
      layer:unregisterScriptTouchHandler()
      layer:setTouchEnabled(false)
      return true
    end, false, i, i == 2)
    layer:setTouchEnabled(true)
    layers[i] = layer
    scene:addChild(layer)
  end
  local multi = CCLayer:create()
  multi:registerScriptTouchHandler(function(phase, touches)
    multi:removeFromParentAndCleanup(true)
    multi:setTouchEnabled(false)
  end, true)
  multi:setTouchEnabled(true)
  scene:addChild(multi)
  show(scene)
  return function()
    touch(1, 10, 10, "begin"); touch(1, 11, 11, "move"); touch(1, 11, 11, "end")
    touch(2, 5, 5, "begin"); touch(2, 5, 5, "cancel")
    assert(handled >= 1, "the handlers ran")
    return function() show(CCScene:create()) end
  end
end

cases.timers = function()
  local t = CCTimer:timerWithScriptHandler(function() end, -1)
  t:update(0/0); t:update(-1); t:setInterval(0/0); t:update(1)
  local u = CCTimer:timerWithScriptHandler(nil, 1)
  u:update(5)
end

cases.directorValues = function()
  director:setContentScaleFactor(0)
  director:setContentScaleFactor(0/0)
  director:setContentScaleFactor(-1)
  director:setContentScaleFactor(1)
  director:setProjection(99); director:setProjection(-1)
  director:convertToGL(CCPoint(0/0, 1/0)); director:convertToUI(CCPoint(0/0, 1))
  director:setNotificationNode(nil)
  local note = CCNode:create()
  director:setNotificationNode(note)
  local scene = CCScene:create(); scene:addChild(note)
  show(scene)
  return function()
    director:setNotificationNode(nil)
    director:pause(); director:pause(); director:resume(); director:resume()
    director:purgeCachedData()
    director:setDepthTest(true); director:setDepthTest(false)
    director:runWithScene(nil); director:pushScene(nil); director:replaceScene(nil)
  end
end
cases.layerRemovedFromItsAccelerometerHandler = function()
  local scene = CCScene:create()
  local layer = CCLayer:create()
  local calls = 0
  layer:registerScriptAccelerateHandler(function(x, y, z, t)
    calls = calls + 1
    layer:removeFromParentAndCleanup(true)
    layer:unregisterScriptAccelerateHandler()
  end)
  layer:setAccelerometerEnabled(true)
  scene:addChild(layer)
  show(scene)
  return function()
    accelerate(0/0, 1/0, -1)
    accelerate(1, 2, 3)
    assert(calls == 1, calls)
    return function() show(CCScene:create()) end
  end
end

-- Runs last: the later frames go to a director without a view.
cases.zzDirectorEndedFromScript = function()
  local old = director
  director:endToLua()
  return function()
    assert(not pcall(old.getRunningScene, old), "the ended director is gone")
    local fresh = CCDirector:sharedDirector()
    fresh:getWinSize(); fresh:getRunningScene(); fresh:getScheduler():setTimeScale(1)
    fresh:runWithScene(CCScene:create())
    director = fresh
  end
end
return cases
