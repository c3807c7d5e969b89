-- scene_stack_test.lua: scene and transition handlers, scheduled functions and
-- action callbacks that push, pop and replace scenes, with and without
-- transitions of every kind and several durations (a negative one too, nested
-- ones too), ask the last scene again through a transition, push the running
-- scene once more, show a transition the script kept again, and give back the
-- script's own reference to a scene, at random from a seed; the first scene may
-- come through a transition; so do the handlers of the scenes' layers (a
-- redirect as a layer enters), and a layer's exit handler now and then adds a
-- node to it. Transitions are added to layers as children (one made before the
-- first scene, kept ones, added again after they were taken off), the stage's
-- scenes are exited and entered again with CommonApi:onExit and onEnter, and
-- the actions on a transition's scenes are stopped; the test ends the director
-- after any frame of a block's last seed. Every scene has a layer that takes
-- touches, holding a popup that swallows them and takes keys, holding content;
-- at the enter and exit of any node a handler may take the node, its parent or
-- an ancestor off, put it elsewhere (on the stage, in another layer, aside),
-- exit or enter it with CommonApi, or change the scene. The test drives the
-- frames and calls `check` after each: every node runs exactly from its enter
-- to its exit, and only below running nodes under a scene the director shows;
-- only such layers take touches or keys; every
-- scene and transition enters once per time it takes the stage and exits once
-- per enter, before its cleanup, and every node exits only after it entered;
-- one cleaned up never enters again; no transition stays the running scene
-- longer than its duration and a few frames; once a frame's requests took
-- effect, the running scene is the top of the stack, nothing else runs but a
-- running node's children, touches flow unless a transition runs, and the
-- running scene shows no grid. `gone` then finds every scene and layer made
-- here destroyed.
local s = {}

local director = CCDirector:sharedDirector()
-- Every kind, by its create.
local transitions = {}
for _, kind in ipairs({
  CCTransitionFade, CCTransitionCrossFade, CCTransitionMoveInL, CCTransitionJumpZoom,
  CCTransitionSplitCols, CCTransitionProgressRadialCW, CCTransitionSlideInR, CCTransitionFlipX,
  CCTransitionShrinkGrow, CCTransitionTurnOffTiles, CCTransitionPageTurn, CCTransitionProgressInOut,
  CCTransitionRotoZoom, CCTransitionFadeTR, CCTransitionZoomFlipY, CCTransitionScene,
  CCTransitionSceneOriented, CCTransitionMoveInR, CCTransitionMoveInT, CCTransitionMoveInB,
  CCTransitionSlideInL, CCTransitionSlideInT, CCTransitionSlideInB, CCTransitionFlipY,
  CCTransitionFlipAngular, CCTransitionZoomFlipX, CCTransitionZoomFlipAngular, CCTransitionSplitRows,
  CCTransitionFadeBL, CCTransitionFadeUp, CCTransitionFadeDown, CCTransitionProgress,
  CCTransitionProgressRadialCCW, CCTransitionProgressHorizontal, CCTransitionProgressVertical,
  CCTransitionProgressOutIn,
}) do
  transitions[#transitions + 1] = function(t, scene) return kind:create(t, scene) end
end
transitions[#transitions + 1] = function(t, scene) return CCTransitionPageTurn:create(t, scene, true) end
local durations = { 0, 0.05, 0.2, 0.35, -0.1 }
local state, budget, made, trace, faults = 1, 0, {}, {}, {}
-- Transitions the script keeps to show again, the scene each brings in and the
-- scene that ran when it was made; each scene's layer.
local kept, inOf, outOf, layerOf = {}, {}, {}, {}
-- The running scene, how many times it had entered, and the frame it took the stage.
local watched, watchedEnters, watchedSince, frameNumber = nil, 0, 0, 0
-- What each scene and transition went through, by object.
local lives = {}
local operations, marked = 0, 0
local schedulerEntry

-- The same numbers with and without the compiler: products stay below 2^53.
local function random(n)
  state = state * 16807 % 2147483647
  return state % n
end

local function fault(text)
  if #faults < 12 then faults[#faults + 1] = text end
end

-- Whether an object the script made is still there (a handler may have let it go).
local function alive(object)
  return object ~= nil and pcall(object.getTag, object)
end

local act, nodeAct

-- Follows one node's events, the checks made as they come, then acts. A
-- scene's child (child set) may enter after its cleanup: it starts afresh with
-- its scene, which the checks of a scene cover.
local function follow(node, name, child)
  local life = {
    name = name, enters = 0, exits = 0, on = false, cleaned = false, restart = false, child = child,
  }
  lives[node] = life
  node:registerScriptHandler(function(event)
    if event == "enter" then
      if life.on then fault(name .. " entered while on the stage") end
      if life.cleaned and not life.restart and not child then fault(name .. " entered after its cleanup") end
      -- A restart asked as it enters (by a child's enter handler, which runs
      -- first) is for its next enter, also when this enter is itself a restart.
      local restart = life.restartNext or (life.restart and not life.cleaned)
      life.enters, life.on, life.cleaned, life.restart = life.enters + 1, true, false, restart
      life.restartNext = false
      -- Entered since the script's own exit: that exit no longer stands.
      life.handExited = false
    elseif event == "exit" then
      if not life.on then fault(name .. " exited without an enter") end
      if life.cleaned then fault(name .. " exited after its cleanup") end
      life.exits, life.on = life.exits + 1, false
    elseif event == "cleanup" then
      if life.on then fault(name .. " cleaned up on the stage, before its exit") end
      -- (A node the script took off with its cleanup and put aside, or in a
      -- node off the stage, is cleaned up again with that node.)
      if life.cleaned and not child then fault(name .. " cleaned up twice") end
      life.cleaned = true
    end
    if life.spin and event == "enter" then life.spin() end
    if life.grow and event == "exit" then life.grow() end
    -- A scene the script retained gives its reference back in its first
    -- handler, the director holding it still.
    if life.owned then
      life.owned = false
      node:release()
    end
    -- A script's exit handler runs before the node's children exit: the
    -- node is not entered again from there (its children still run).
    life.exiting = event == "exit"
    if event == "enter" or event == "exit" then nodeAct(node, name .. " " .. event) end
    act(child and "child " .. event or event)
    life.exiting = false
  end)
end

-- Layers that may take others in, in the order made, and the node that keeps
-- what is put aside off the stage.
local layers, aside = {}, nil

local function newLayer(name)
  local layer = CCLayer:create()
  made[#made + 1] = layer
  layers[#layers + 1] = layer
  follow(layer, name .. #made, true)
  return layer
end

local function newScene()
  local scene, layer = CCScene:create(), newLayer("layer")
  scene:addChild(layer)
  layerOf[scene] = layer
  made[#made + 1] = scene
  -- The scene's layer takes touches; its popup swallows them and takes keys,
  -- and holds content of its own.
  layer:registerScriptTouchHandler(function() return true end, true)
  layer:setTouchEnabled(true)
  local popup = newLayer("popup")
  popup:registerScriptTouchHandler(function() return true end, false, -1, true)
  popup:setTouchEnabled(true)
  popup:setKeypadEnabled(true)
  popup:addChild(newLayer("content"))
  layer:addChild(popup)
  -- Now and then its exit handler adds a node to it, which does not enter.
  local layerLife = lives[layer]
  layerLife.grow = function()
    if random(6) ~= 0 then return end
    local node = CCNode:create()
    made[#made + 1] = node
    follow(node, "node" .. #made, true)
    layer:addChild(node)
  end
  follow(scene, "scene" .. #made)
  -- Every fourth scene the script's own too, until a handler gives it back.
  if random(4) == 0 then
    scene:retain()
    lives[scene].owned = true
  end
  return scene, layer
end

local function addScene()
  local scene, layer = newScene()
  -- A game's scene starts its animations when it enters; one of them calls
  -- back now and then.
  lives[scene].spin = function()
    -- (Not once a handler took its layer off: it may be elsewhere, or gone.)
    if not alive(layer) or layer:getParent() ~= scene or layer:getActionByTag(5) ~= nil then return end
    local spin = CCRepeatForever:create(CCRotateBy:create(0.1, 10))
    spin:setTag(5)
    layer:runAction(spin)
    local array = CCArray:create()
    array:addObject(CCDelayTime:create(0.15))
    array:addObject(CCCallFunc:create(function() act("action") end))
    layer:runAction(CCRepeatForever:create(CCSequence:create(array)))
  end
  return scene
end

local function transition(scene)
  local make = transitions[random(#transitions) + 1]
  local t = make(durations[random(#durations) + 1], scene)
  made[#made + 1] = t
  follow(t, "transition" .. #made)
  inOf[t], outOf[t] = scene, director:getRunningScene()
  -- Some the script keeps.
  if random(4) == 0 then
    t:retain()
    kept[#kept + 1] = t
  end
  return t
end

-- The innermost scene asked for last.
local lastScene

local function nextScene()
  local scene = addScene()
  lastScene = scene
  local kind = random(8)
  if kind < 6 then return transition(scene) end
  if kind == 6 then return transition(transition(scene)) end
  return scene
end

local function ask(what, ...)
  operations = operations + 1
  director[what](director, ...)
end

-- The stage's scenes: the running scene and, through a transition, those it draws.
local function stageScenes()
  local running = director:getRunningScene()
  local scenes = {}
  local node = running
  while node ~= nil do
    scenes[#scenes + 1] = node
    node = inOf[node]
  end
  if running ~= nil and outOf[running] ~= nil then scenes[#scenes + 1] = outOf[running] end
  return scenes
end

act = function(where)
  if budget <= 0 then return end
  local op = random(28)
  if op > 14 then return end
  budget = budget - 1
  trace[#trace + 1] = where .. ":" .. op
  if op == 0 then
    ask("pushScene", nextScene())
  elseif op == 1 then
    if stackDepth() > 1 then ask("popScene") end
  elseif op == 2 or op == 3 then
    ask("replaceScene", nextScene())
  elseif op == 4 then
    if stackDepth() > 1 then ask("popToRootScene") end
  elseif op == 5 then
    -- The running scene replaced by itself starts afresh.
    local running = director:getRunningScene()
    if running ~= nil and (stageState()) then
      for node, life in pairs(lives) do
        if node == running then
          -- (Asked from a child's enter handler while its enter after a
          -- cleanup is under way, a restart itself, it is for the enter
          -- after that one.)
          if life.cleaned and isEntering(node) then life.restartNext = true else life.restart = true end
        end
      end
      ask("replaceScene", running)
    end
  elseif op == 6 then
    local running = director:getRunningScene()
    if running ~= nil then running:runAction(CCRepeatForever:create(CCRotateBy:create(1, 1))) end
  elseif op == 8 then
    -- The scene asked for last, asked again through a transition, as a double
    -- tap does with a scene the game keeps (the running scene is refused).
    local again = lastScene
    if again ~= nil and pcall(again.getTag, again) and again ~= director:getRunningScene() then
      lives[again].cleaned = false
      local t = transitions[random(#transitions) + 1](0.05, again)
      made[#made + 1] = t
      follow(t, "transition" .. #made)
      inOf[t] = again
      ask("replaceScene", t)
    end
  elseif op == 9 then
    -- The running scene pushed once more while it is the top.
    local running = director:getRunningScene()
    if running ~= nil and (stageState()) then ask("pushScene", running) end
  elseif op == 10 then
    -- A transition the script kept, shown again wherever its scenes are (on
    -- the stage or leaving it, it is left alone: a restart is op 5).
    if #kept > 0 then
      local t = kept[random(#kept) + 1]
      if not t:isRunning() and t ~= director:getRunningScene() and t:getParent() == nil then
        -- Each scene it brings in starts a new life with it.
        local node = t
        while node ~= nil do
          lives[node].cleaned = false
          node = inOf[node]
        end
        ask(random(2) == 0 and "pushScene" or "replaceScene", t)
      end
    end
  elseif op == 11 then
    -- A kept transition added to the running scene's layer (refused when it
    -- draws a scene the director shows or holds).
    local layer = layerOf[director:getRunningScene() or 0]
    if alive(layer) and #kept > 0 then
      local t = kept[random(#kept) + 1]
      if t:getParent() == nil then
        -- Cleaned up once it left the stack, it starts a new life as a node
        -- of the layer, as a scene the script keeps does when shown again.
        local life = lives[t]
        local cleaned = life.cleaned
        life.cleaned = false
        layer:addChild(t)
        if t:getParent() == nil then life.cleaned = cleaned end
      end
    end
  elseif op == 12 then
    -- Kept transitions taken off their parents.
    for _, t in ipairs(kept) do
      if t:getParent() ~= nil and random(2) == 0 then t:removeFromParentAndCleanup(false) end
    end
  elseif op == 13 then
    -- One of the stage's scenes exited by the script's own call, or one so
    -- exited entered again.
    local scenes = stageScenes()
    if #scenes > 0 then
      local scene = scenes[random(#scenes) + 1]
      local life = lives[scene]
      operations = operations + 1
      if scene:isRunning() then
        if life then life.handExited = true end
        CommonApi:onExit(scene)
      elseif life and life.handExited and not life.exiting and scene ~= outOf[director:getRunningScene()] and
          (stageState()) then
        -- (Not the scene a transition was made from: the transition may not
        -- have taken the stage from it, and would not exit it; and only while
        -- the running scene is the top of the stack: once it left for good,
        -- its scenes may have been cleaned up.)
        life.handExited = false
        CommonApi:onEnter(scene)
      end
    end
  elseif op == 14 then
    -- The actions on a running transition's scenes stopped.
    local running = director:getRunningScene()
    local scene = running ~= nil and (random(2) == 0 and inOf[running] or outOf[running]) or nil
    if scene ~= nil then
      if random(2) == 0 then
        scene:stopAllActions()
      else
        director:getActionManager():removeAllActionsFromTarget(scene)
      end
    end
  else
    -- A double tap.
    budget = budget + 1
    act(where)
    act(where)
  end
end

-- Takes a layer off (with its cleanup or not) and adds it to `to`, unless it
-- is `to` or above it. A node taken off without its cleanup and let go would
-- keep its paused actions, and they it, for good: the script puts it
-- somewhere, aside when the handlers of its exit put `to` below it or let it go.
local function moveTo(layer, to, cleanup)
  if not alive(to) then return end
  local function holds()
    local node = to
    while node ~= nil do
      if node == layer then return true end
      node = node:getParent()
    end
    return false
  end
  local function kept()
    local root = to
    while root:getParent() ~= nil do root = root:getParent() end
    return root == aside or hangsFromDirector(to)
  end
  if holds() then return end
  -- Held: the handlers of its exit may let either go.
  layer:retain()
  to:retain()
  layer:removeFromParentAndCleanup(cleanup)
  if layer:getParent() == nil then
    if holds() or not kept() then aside:addChild(layer) else to:addChild(layer) end
    -- Refused (it holds a transition whose scenes the director shows or
    -- holds): the script lets it go, with its cleanup.
    if layer:getParent() == nil and not layer:isRunning() then layer:cleanup() end
  end
  to:release()
  layer:release()
end

-- At the enter or exit of any node: the node, its parent or an ancestor taken
-- off (its cleanup or not, or with its siblings), put elsewhere (on the
-- stage, in another layer, or aside), exited or entered with CommonApi; or a
-- scene change.
nodeAct = function(node, where)
  if budget <= 0 then return end
  local op = random(64)
  if op >= 12 then return end
  budget = budget - 1
  trace[#trace + 1] = where .. ":n" .. op
  local line, above = {}, node
  while above ~= nil and #line < 4 do
    line[#line + 1] = above
    above = above:getParent()
  end
  local target = line[random(#line) + 1]
  local life = lives[target]
  -- One of the script's layers and nodes (scenes and transitions have their own ops).
  local ours = life ~= nil and life.child
  local parent = target:getParent()
  if op == 0 then
    if ours then target:removeFromParentAndCleanup(true) end
  elseif op == 1 then
    -- Taken off and kept aside, as a game keeps a popup to show again.
    if ours then moveTo(target, aside, false) end
  elseif op == 2 then
    if ours and parent ~= nil and lives[parent] ~= nil and lives[parent].child then
      parent:removeAllChildrenWithCleanup(true)
    end
  elseif op <= 5 then
    if ours then
      local where = random(3)
      local to = aside
      if where == 0 and alive(layerOf[director:getRunningScene() or 0]) then
        to = layerOf[director:getRunningScene()]
      elseif where == 1 then
        local other = layers[random(#layers) + 1]
        if alive(other) then to = other end
      end
      moveTo(target, to, random(2) == 0)
    end
  elseif op <= 7 then
    if life ~= nil and target:isRunning() then
      operations = operations + 1
      life.handExited = true
      CommonApi:onExit(target)
    end
  elseif op == 8 then
    -- Entered again where it hangs on the stage, once the script exited it.
    if ours and life.handExited and parent ~= nil and runsOnStage(parent) then
      life.handExited = false
      CommonApi:onEnter(target)
    end
  elseif op == 9 then
    -- The node itself, from its own handler: it runs (its enter), or its exit
    -- is under way, which refuses.
    if lives[node] ~= nil and lives[node].child then CommonApi:onEnter(node) end
  elseif op == 10 then
    -- A layer put aside comes back on the stage.
    local children = aside:getChildren()
    local count = aside:getChildrenCount()
    if count > 0 then
      moveTo(tolua.cast(children:objectAtIndex(random(count)), "CCNode"), layerOf[director:getRunningScene() or 0],
        random(2) == 0)
    end
  else
    act(where)
  end
end

function s.start(seed, operationCount, compiled)
  if compiled then jit.on() else jit.off() end
  state, budget, made, trace, faults, lives = seed, operationCount, {}, {}, {}, {}
  kept, inOf, outOf, layerOf = {}, {}, {}, {}
  layers, aside = {}, CCNode:create()
  aside:retain()
  lastScene = nil
  if director:getRunningScene() == nil then
    -- Made before the first scene (its out scene is an empty one), kept.
    local early = transition(addScene())
    if kept[#kept] ~= early then
      early:retain()
      kept[#kept + 1] = early
    end
    director:runWithScene(nextScene())
  else
    ask("replaceScene", addScene())
  end
  schedulerEntry = director:getScheduler():scheduleScriptFunc(function() act("scheduled function") end, 0, false)
end

-- Between frames.
function s.tick()
  act("frame")
end

-- Before the frame's switch.
function s.mark()
  marked = operations
end

-- After the frame: the events so far, and the stage when no handler asked for
-- a scene during the switch.
function s.check(when)
  -- Liveness: the running scene is watched from the frame it took the stage
  -- (or entered again); a transition stays no longer than its duration and a
  -- few frames, whatever its scenes went through.
  frameNumber = frameNumber + 1
  local running = director:getRunningScene()
  local enters = running ~= nil and lives[running] ~= nil and lives[running].enters or 0
  local _, _, _, duration = stageState()
  if running ~= watched or enters ~= watchedEnters then
    watched, watchedEnters, watchedSince = running, enters, frameNumber
  elseif duration ~= nil and frameNumber - watchedSince == math.ceil(math.max(duration, 0) / 0.05) + 5 then
    local life = lives[running]
    fault((life and life.name or "a transition") .. " of " .. duration .. " s still the running scene " ..
      (frameNumber - watchedSince) .. " frames after it took the stage " .. when)
  end
  -- After every frame, whatever was asked: a node runs exactly from its enter
  -- to its exit, and only where it hangs, through running nodes, from a scene
  -- the director shows; only such layers take touches and keys.
  for node, life in pairs(lives) do
    if alive(node) then
      local running = node:isRunning()
      if running ~= life.on then
        fault(life.name .. (running and " runs without an enter " or " does not run after its enter ") .. when)
      elseif running and not runsOnStage(node) then
        fault(life.name .. " runs off the stage " .. when)
      end
    end
  end
  local stray = strayInput()
  if stray > 0 then fault(stray .. " layers take input off the stage " .. when) end
  local settled = operations == marked
  if settled then
    local top, touches, inTransition = stageState()
    local running = director:getRunningScene()
    if not top then fault("the running scene is not the top of the stack " .. when) end
    if not inTransition and not touches then fault("touches off with no transition running " .. when) end
    if inTransition and touches then fault("touches on while a transition runs " .. when) end
    if not inTransition and gridLeftOn() then fault("a grid left on the running scene " .. when) end
    for node, life in pairs(lives) do
      local parent = life.on and node:getParent() or nil
      if not inTransition and life.on and node ~= running and not life.child and
          not (parent ~= nil and parent:isRunning()) then
        fault(life.name .. " runs off the stage " .. when)
      end
    end
  end
  assert(#faults == 0, table.concat(faults, "; ") .. " after " .. table.concat(trace, " "))
end

function s.stop()
  budget = 0
  for _, t in ipairs(kept) do t:release() end
  kept = {}
  -- What was put aside goes, with its cleanup.
  aside:cleanup()
  aside:release()
  aside, layers = nil, {}
  director:getScheduler():unscheduleScriptEntry(schedulerEntry)
  jit.on()
end

function s.gone()
  -- Scenes that saw no handler (the director ended with them on its stack).
  for node, life in pairs(lives) do
    if life.owned then node:release() end
  end
  local left = {}
  for _, object in ipairs(made) do
    local ok, err = pcall(object.getTag, object)
    if ok then
      left[#left + 1] = tolua.type(object)
    elseif not tostring(err):find("destroyed", 1, true) then
      error(err, 0)
    end
  end
  made, lives, inOf, outOf, layerOf = {}, {}, {}, {}, {}
  assert(#left == 0, #left .. " left (" .. table.concat(left, ", ") .. ") after " .. table.concat(trace, " "))
end

return s
