-- core_sweep.lua: the class tables that no other sweep reaches (the root
-- object, the containers, nodes, layers and scenes, the scheduler and its
-- timers, batch nodes and frames, the action manager, the geometry values),
-- every function called with selves and arguments of every kind:
-- nil, missing and extra arguments, NaN, the infinities, -0, 2^53, huge and
-- negative indices and counts, destroyed objects, objects of other classes
-- ("sweep"). Then handlers that undo what called them while it runs: a timer,
-- an update, an action, a node event, a tap, an observer, a timer stepped by a
-- script, each removing, releasing or cleaning up its own node, emptying the
-- parent, changing the scene, unscheduling, stopping actions ("undo", one case
-- at a time, with frames in between, "settle" after them). A call works or
-- raises a Lua error that names it; nothing crashes or trips the sanitizers.
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or ""
local sweep = dofile(here .. "support/sweep.lua")
local director = CCDirector:sharedDirector()
local s = {}

local held = {}     -- retained by the script until teardown
local entries = {}  -- script entries scheduled here, unscheduled at teardown
local ghosts        -- objects destroyed before the sweep runs

local function hold(o)
  o:retain()
  held[#held + 1] = o
  return o
end

local function scene() return director:getRunningScene() end

function s.build()
  director:runWithScene(CCScene:create())
  -- Made and let go: the frame after this step frees them, while the script
  -- keeps their values.
  ghosts = { CCNode:create(), CCArray:create(), CCLayer:create(), CCString:create("gone"),
    CCTimer:timerWithScriptHandler(function() end, 1) }
end

-- Every function of these tables, `trials` calls each (the argument: "seed
-- trials"). A refused call must name the function it refused.
local classes = {
  "CCObject", "CCArray", "CCDictionary", "CCSet", "CCString", "CCInteger", "CCNode", "CCNodeRGBA",
  "CCLayer", "CCLayerRGBA", "CCLayerColor", "CCLayerGradient", "CCLayerMultiplex", "CCScene", "CCScheduler",
  "CCTimer", "CCSpriteBatchNode", "CCSpriteFrame", "CCActionManager", "CCPoint", "CCSize", "CCRect",
  "CCAffineTransform",
}

function s.sweep(arg)
  local seed, trials = arg:match("^(%d+) (%d+)$")
  local root = CCNode:create()
  scene():addChild(root)
  local arr = hold(CCArray:create())
  arr:addObject(CCNode:create())
  arr:addObject(CCString:create("x"))
  local dict = hold(CCDictionary:create())
  dict:setObject(CCNode:create(), "a")
  dict:setObject(CCString:create("b"), 5)
  local layer = CCLayer:create()
  root:addChild(layer)
  local mux = CCLayerMultiplex:create()
  mux:addLayer(CCLayer:create())
  root:addChild(mux)
  local batch = CCSpriteBatchNode:create("images/sheet.png")
  root:addChild(batch)
  batch:addChild(CCSprite:createWithTexture(batch:getTexture()))
  local moving = CCSprite:create("images/hero.png")
  root:addChild(moving)
  moving:runAction(CCRepeatForever:create(CCRotateBy:create(0.1, 10)))
  local actions = director:getActionManager()
  local paused = hold(actions:pauseAllRunningActions())
  actions:resumeTargets(paused)
  local objects = {
    arr, dict, root, layer, mux, batch, moving, paused, CCNode:create(), CCNodeRGBA:create(),
    CCLayerColor:create(ccc4(1, 2, 3, 4), 5, 5), CCLayerGradient:create(ccc4(1, 2, 3, 4), ccc4(4, 3, 2, 1)),
    CCScene:create(), CCString:create("s"), CCInteger:create(3), CCArray:createWithCapacity(0), CCDictionary:create(),
    CCSpriteFrame:create("images/hero.png", CCRect(0, 0, 4, 4)), CCTimer:timerWithScriptHandler(function() end, 0),
    director:getScheduler(), actions, CCDelayTime:create(1),
    CCLabelTTF:create("n", "DejaVu Sans", 8), CCMenu:create(),
  }
  for i = 9, #objects do hold(objects[i]) end
  local values = {
    false, true, 0, -0.0, 1, -1, 2, 3, 7, 0 / 0, 1 / 0, -1 / 0, 2 ^ 31, 2 ^ 32, 2 ^ 53, -2 ^ 63, 1e300, 0.5, -0.5,
    "", "a", "5", "-1", "images/hero.png", string.rep("s", 3000), CCPoint(0 / 0, 1 / 0), CCPoint(1, 1),
    CCSize(-1, -1), CCSize(0 / 0, 1e30), CCRect(0 / 0, 0, -5, 1e30), CCRect(0, 0, 2, 2), ccc3(1, 2, 3),
    ccc4(1, 2, 3, 4), ccBlendFunc(), CCAffineTransformMake(1, 0, 0, 1, 0, 0), function() end, {}, nil,
  }
  local selves = { CCPoint(1, 2), CCSize(3, 4), CCRect(1, 2, 3, 4) }
  for _, list in ipairs({ objects, ghosts }) do
    for _, o in ipairs(list) do
      values[#values + 1] = o
      selves[#selves + 1] = o
    end
  end
  local unnamed = {}
  local calls = sweep.run({
    classes = classes, random = sweep.random(tonumber(seed)), values = values, selves = selves,
    trials = tonumber(trials), maxArgs = 5, label = true,
    onResult = function(ok, result)
      local fname = CURRENT:match("%.([%w_]+) trial")
      if ok then
        if fname == "scheduleScriptFunc" and type(result) == "number" then entries[#entries + 1] = result end
      elseif not tostring(result):find("'" .. fname .. "'", 1, true) then
        unnamed[#unnamed + 1] = CURRENT .. ": " .. tostring(result)
      end
    end,
  })
  CURRENT = nil
  assert(calls > 3000, "calls made: " .. calls)
  assert(#unnamed == 0, #unnamed .. " errors do not name their function, the first: " .. tostring(unnamed[1]))
end

-- What the handlers of "undo" do; each runs once, on the node `n` (held by
-- the script) under `parent`.
local ops = {
  remove = function(c) c.n:removeFromParentAndCleanup(true) end,
  removeKeep = function(c) c.n:removeFromParentAndCleanup(false) end,
  release = function(c)
    c.n:removeFromParentAndCleanup(true)
    c.n:release()
    c.n = nil
  end,
  releaseFirst = function(c)
    c.n:release()
    c.n = nil
    c.parent:removeAllChildrenWithCleanup(true)
  end,
  parentAll = function(c) c.parent:removeAllChildrenWithCleanup(true) end,
  parentGoes = function(c) c.parent:removeFromParentAndCleanup(true) end,
  replace = function() director:replaceScene(CCScene:create()) end,
  cleanup = function(c) c.n:cleanup() end,
  stopAll = function(c)
    c.n:stopAllActions()
    director:getActionManager():removeAllActions()
  end,
  unschedule = function(c)
    for _, e in ipairs(c.entries) do director:getScheduler():unscheduleScriptEntry(e) end
    c.n:unscheduleUpdate()
  end,
  reparent = function(c)
    c.n:removeFromParentAndCleanup(false)
    scene():addChild(c.n)
  end,
}

-- How the handler is called: each sets the case up on c.n and calls fire()
-- from the engine when the handler's moment comes.
local triggers = {
  entry = function(c, fire)
    c.entries[#c.entries + 1] = director:getScheduler():scheduleScriptFunc(fire, 0, false)
  end,
  update = function(c, fire) c.n:scheduleUpdateWithPriorityLua(fire, 0) end,
  action = function(c, fire)
    c.n:runAction(CCSequence:createWithTwoActions(CCDelayTime:create(0.01), CCCallFuncN:create(fire)))
    c.n:runAction(CCMoveBy:create(1, ccp(1, 1)))
  end,
  forever = function(c, fire)
    c.n:runAction(CCRepeatForever:create(CCSequence:createWithTwoActions(CCCallFunc:create(fire),
      CCDelayTime:create(0.01))))
  end,
  exit = function(c, fire)
    c.n:registerScriptHandler(function(event) if event == "exit" then fire() end end)
    c.entries[#c.entries + 1] = director:getScheduler():scheduleScriptFunc(function()
      if c.parent ~= nil then pcall(c.parent.removeAllChildrenWithCleanup, c.parent, true) end
    end, 0, false)
  end,
  tap = function(c)
    local item = CCMenuItemFont:create("tap")
    item:registerScriptTapHandler(function() c.fire() end)
    local menu = CCMenu:create()
    menu:addChild(item)
    c.n:addChild(menu)
    c.entries[#c.entries + 1] = director:getScheduler():scheduleScriptFunc(function()
      if not tolua.isnull(item) then item:activate() end
    end, 0, false)
  end,
  observer = function(c, fire)
    local center = CCNotificationCenter:sharedNotificationCenter()
    center:registerScriptObserver(c.n, fire, "undo")
    c.observed = true
    c.entries[#c.entries + 1] = director:getScheduler():scheduleScriptFunc(function()
      center:postNotification("undo")
    end, 0, false)
  end,
  timer = function(c, fire)
    local timer = hold(CCTimer:timerWithScriptHandler(fire, 0))
    c.entries[#c.entries + 1] = director:getScheduler():scheduleScriptFunc(function() timer:update(0.02) end, 0, false)
  end,
}

local case

-- arg: "trigger op".
function s.undo(arg)
  local trigger, op = arg:match("^(%w+) (%w+)$")
  assert(triggers[trigger] and ops[op], arg)
  case = { entries = {}, fired = 0 }
  case.parent = CCNode:create()
  scene():addChild(case.parent)
  case.n = CCSprite:create("images/hero.png")
  case.n:retain()
  case.parent:addChild(case.n)
  case.fire = function()
    case.fired = case.fired + 1
    if case.fired == 1 then ops[op](case) end
  end
  triggers[trigger](case, case.fire)
end

-- After the frames: the handler ran, the node is alive or refused by name,
-- and the director still draws a scene.
function s.settle()
  assert(case.fired >= 1, "the handler never ran")
  local center = CCNotificationCenter:sharedNotificationCenter()
  if case.observed and case.n ~= nil then center:unregisterScriptObserver(case.n, "undo") end
  for _, e in ipairs(case.entries) do director:getScheduler():unscheduleScriptEntry(e) end
  if case.n ~= nil then
    local ok, err = pcall(case.n.getTag, case.n)
    assert(ok, tostring(err))
    pcall(case.n.removeFromParentAndCleanup, case.n, true)
    case.n:release()
  end
  if not tolua.isnull(case.parent) then pcall(case.parent.removeFromParentAndCleanup, case.parent, true) end
  case = nil
  assert(scene() ~= nil, "a scene runs")
  scene():addChild(CCSprite:create("images/hero.png"))
end

function s.teardown()
  for _, e in ipairs(entries) do director:getScheduler():unscheduleScriptEntry(e) end
  entries = {}
  director:getScheduler():setTimeScale(1)
  director:getActionManager():removeAllActions()
  for i = #held, 1, -1 do
    local o = held[i]
    held[i] = nil
    if o.removeFromParentAndCleanup ~= nil then pcall(o.removeFromParentAndCleanup, o, true) end
    o:release()
  end
  director:replaceScene(CCScene:create())
end

s.triggers, s.ops = triggers, ops
return s
