-- transitions_sweep_test.lua: the hostile sweep of every scene transition, the
-- grid, event and text-field delegate tables, the settings store and the
-- particle presets. Each class table's functions are called, under pcall,
-- with arguments from a pool of odd values (NaN, infinities, huge and negative
-- numbers, odd strings, the running scene, scenes a transition holds or shows,
-- transitions themselves, a scene that is another node's child, dead objects)
-- drawn by a generator with a fixed seed. The transitions made are shown with
-- replaceScene and pushScene, sometimes popped, and used as the selves and
-- arguments of the node and scene functions; the presets go onto the stage
-- and into the transitions. Between classes the frame size, design
-- resolution, content scale and the scheduler's time scale now and then take
-- values no game uses. The test runs frames between the classes, so the
-- transitions run and end, and at the end checks that the stage settles on a
-- plain scene with touches on. A call may fail with a Lua error; none may
-- crash, hang or trip the sanitizers. stackDepth() (set by the test) is the
-- depth of the director's scene stack; the test moves the settings store's
-- folders to a scratch folder of its own, with settings of an older version.
local director = CCDirector:sharedDirector()
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or ""
local sweep = dofile(here .. "support/sweep.lua")

local s = {}

local transitionClasses = {
  "CCTransitionScene", "CCTransitionSceneOriented", "CCTransitionRotoZoom", "CCTransitionJumpZoom",
  "CCTransitionMoveInL", "CCTransitionMoveInR", "CCTransitionMoveInT", "CCTransitionMoveInB",
  "CCTransitionSlideInL", "CCTransitionSlideInR", "CCTransitionSlideInB", "CCTransitionSlideInT",
  "CCTransitionShrinkGrow", "CCTransitionFade", "CCTransitionCrossFade", "CCTransitionTurnOffTiles",
  "CCTransitionSplitCols", "CCTransitionSplitRows", "CCTransitionFadeTR", "CCTransitionFadeBL",
  "CCTransitionFadeUp", "CCTransitionFadeDown", "CCTransitionPageTurn", "CCTransitionFlipX",
  "CCTransitionFlipY", "CCTransitionFlipAngular", "CCTransitionZoomFlipX", "CCTransitionZoomFlipY",
  "CCTransitionZoomFlipAngular", "CCTransitionProgressRadialCCW", "CCTransitionProgressRadialCW",
  "CCTransitionProgress", "CCTransitionProgressHorizontal", "CCTransitionProgressVertical",
  "CCTransitionProgressInOut", "CCTransitionProgressOutIn",
}
local otherClasses = {
  "CCGridBase", "CCEvent", "CCTextFieldDelegate", "CCUserDefault", "CCParticleExplosion", "CCParticleFireworks",
  "CCParticleFlower", "CCParticleGalaxy", "CCParticleMeteor", "CCParticleSmoke", "CCParticleSnow",
  "CCParticleSpiral", "CCParticleSun",
}
-- The node and scene functions, with transitions as their selves.
local nodeClasses = { "TransitionAsNode", "TransitionAsScene", "DirectorWithTransitions" }
local tables = { TransitionAsNode = CCNode, TransitionAsScene = CCScene, DirectorWithTransitions = {
  replaceScene = CCDirector.replaceScene, pushScene = CCDirector.pushScene, runWithScene = CCDirector.runWithScene,
  popScene = function(d, ...) if stackDepth() > 1 then return CCDirector.popScene(d, ...) end end,
  popToRootScene = CCDirector.popToRootScene } }

local isNodeClass = {}
for _, name in ipairs(nodeClasses) do isNodeClass[name] = true end
-- A node's user object that holds the node (a transition holding the scene
-- it was given, say) is a reference cycle of the script's own making.
local skipped = sweep.skipping({ setUserObject = true })

local classes = {}
for _, list in ipairs({ transitionClasses, otherClasses, nodeClasses }) do
  for _, name in ipairs(list) do classes[#classes + 1] = name end
end
local isTransitionClass = {}
for _, name in ipairs(transitionClasses) do isTransitionClass[name] = true end
-- The scene each transition made was given, weakly.
local inOf = setmetatable({}, { __mode = "k" })
-- Each transition table's functions, through wrappers that note the scene a
-- create was given.
for _, name in ipairs(transitionClasses) do
  local wrapped = {}
  for k, f in pairs(_G[name]) do
    if type(f) == "function" and type(k) == "string" then
      wrapped[k] = function(self, t, scene, ...)
        if self == wrapped then self = _G[name] end
        local result = f(self, t, scene, ...)
        if k == "create" and result ~= nil then inOf[result] = scene end
        return result
      end
    end
  end
  tables[name] = wrapped
end

-- The generator of whole numbers from 1 to n, started again by each round.
local random = sweep.random(4099)
-- Objects the script keeps across frames (retained), and the transitions made.
local kept, made, actions = {}, {}, {}
local calls = 0

local function alive(object)
  return type(object) == "userdata" and pcall(CCNode.getTag, object)
end

local function keep(object)
  if alive(object) then
    object:retain()
    kept[#kept + 1] = object
  end
  return object
end

local function isTransition(value)
  return type(value) == "userdata" and tostring(tolua.type(value)):find("^CCTransition") ~= nil and alive(value)
end

-- A scene with a layer and a sprite, so that moves and grids have content.
local function sceneWithContent()
  local scene = CCScene:create()
  local layer = CCLayerColor:create(ccc4(40, 80, 120, 255))
  scene:addChild(layer)
  layer:addChild(CCSprite:create())
  return scene
end

-- Values that keep their meaning from step to step.
local plainValues = {
  false, true, 0, 1, -1, 2, 7, 0 / 0, 1 / 0, -1 / 0, 2 ^ 31, 2 ^ 32, -2 ^ 63, 1e300, -1e300, 1e-300, 0.05, 0.2,
  -0.1, 0.5, "", "a", "%s%s%n", "a\0b", "../../x", string.rep("t", 4000), kCCTransitionOrientationLeftOver,
  kCCTransitionOrientationRightOver, function() end, {},
}

-- The last step's pool, not retained: most of its objects are gone since.
local previous = {}
-- The scenes that ran at the last steps (retained): the out scenes of the
-- transitions that run now.
local ranBefore = {}

-- The pool of a step, made afresh: the stage has moved since the last one.
local function pool()
  local running = director:getRunningScene()
  local values, selves = {}, {}
  for _, v in ipairs(plainValues) do values[#values + 1] = v end
  values[#values + 1] = ccc3(255, 0, 0)
  values[#values + 1] = ccc3(0, 0, 0)
  values[#values + 1] = CCSize(0 / 0, -1)
  values[#values + 1] = CCSize(1e5, 1e5)
  values[#values + 1] = CCSize(2 ^ 31, 1)
  values[#values + 1] = CCSize(-3, 2)
  values[#values + 1] = CCSize(3, 2)
  values[#values + 1] = CCPoint(1 / 0, 0)
  local objects = {}
  local function add(object)
    if alive(object) then objects[#objects + 1] = object end
  end
  add(running)
  for _, scene in ipairs(ranBefore) do add(scene) end
  if alive(running) and running ~= ranBefore[#ranBefore] then
    ranBefore[#ranBefore + 1] = keep(running)
    if #ranBefore > 4 then table.remove(ranBefore, 1) end
  end
  add(sceneWithContent())
  add(CCScene:create())
  -- A scene that is another node's child.
  local holder = CCNode:create()
  local child = CCScene:create()
  holder:addChild(child)
  add(child)
  if running then
    local onStage = CCNode:create()
    running:addChild(onStage)
    local childOnStage = CCScene:create()
    onStage:addChild(childOnStage)
    add(childOnStage)
  end
  add(CCNode:create())
  add(CCLayer:create())
  -- A grid that runs on the stage, and one no node holds.
  local waves = CCWaves3D:create(0.3, CCSize(4, 4), 2, 10)
  if running then
    local gridNode = CCNode:create()
    running:addChild(gridNode)
    gridNode:runAction(waves)
  end
  local grid = waves:getGrid()
  if grid then values[#values + 1] = grid; selves[#selves + 1] = grid end
  local loose = CCShaky3D:create(0.2, CCSize(3, 3), 2, false):getGrid()
  if loose then values[#values + 1] = loose; selves[#selves + 1] = loose end
  -- Objects of other classes cast to the tables swept.
  local castEvent = tolua.cast(CCNode:create(), "CCEvent")
  values[#values + 1] = castEvent
  selves[#selves + 1] = castEvent
  local field = UICCTextField:create("name", "Arial", 12)
  if field then
    add(field)
    local delegate = tolua.cast(field, "CCTextFieldDelegate")
    values[#values + 1] = delegate
    selves[#selves + 1] = delegate
  end
  local settings = CCUserDefault:sharedUserDefault()
  values[#values + 1] = settings
  selves[#selves + 1] = settings
  -- The transitions made so far, the newest first, and a preset.
  for i = #made, math.max(1, #made - 12), -1 do
    add(made[i])
    -- The scene it shows: a scene already in a transition.
    if random(2) == 1 then add(inOf[made[i]]) end
  end
  -- The grids the transitions and their scenes show now.
  for i = #made, math.max(1, #made - 6), -1 do
    for _, node in ipairs({ made[i], inOf[made[i]] }) do
      local shown = alive(node) and node:getGrid()
      if shown then
        values[#values + 1] = shown
        selves[#selves + 1] = shown
      end
    end
  end
  -- Actions a page turn made, with the sizes it was given.
  for i = #actions, math.max(1, #actions - 4), -1 do values[#values + 1] = actions[i] end
  add(CCParticleSun:create())
  for _, o in ipairs(objects) do
    values[#values + 1] = o
    selves[#selves + 1] = o
  end
  -- Objects of the last step, most of them gone: dead selves and arguments.
  for _ = 1, math.min(6, #previous) do
    local o = previous[random(#previous)]
    values[#values + 1] = o
    selves[#selves + 1] = o
  end
  previous = {}
  for _, v in ipairs(values) do
    if type(v) == "userdata" then previous[#previous + 1] = v end
  end
  if random(4) == 1 then collectgarbage() end
  return values, selves
end

-- Shows a transition made (or any scene of the pool) as the next scene, now
-- and then pushed, or pops a pushed one.
local function moveStage(values)
  local choice = random(6)
  local ok
  if choice <= 3 and #made > 0 then
    ok = pcall(director.replaceScene, director, made[#made - random(math.min(#made, 4)) + 1])
  elseif choice == 4 and #made > 0 then
    ok = pcall(director.pushScene, director, made[#made - random(math.min(#made, 4)) + 1])
  elseif choice == 5 and stackDepth() > 1 then
    ok = pcall(director.popScene, director)
  else
    ok = pcall(random(2) == 1 and director.replaceScene or director.pushScene, director, values[random(#values)])
  end
  return ok
end

-- Puts a particle preset onto the stage, into a transition or into a scene a
-- transition holds.
local function placePreset(system, values)
  if not alive(system) then return end
  local target = values[random(#values)]
  if random(3) == 1 then target = director:getRunningScene() end
  if alive(target) then pcall(target.addChild, target, system) end
end

function s.build()
  director:runWithScene(sceneWithContent())
end

-- Each round starts the generator from its own seed.
function s.round(seed)
  random = sweep.random(4099 + 7919 * tonumber(seed))
end

function s.count()
  return #classes
end

-- Design resolutions a script may set: the window then has sizes in points no
-- game would use, which the transitions size their layers, moves, grids and
-- pictures by.
local view = CCEGLView:sharedOpenGLView()
local designSizes = { { 64, 96 }, { 1e20, 1e20 }, { 3e9, 2 }, { 0.001, 0.001 }, { 1e-30, 5 }, { 64, 96 },
  { 100000, 70000 }, { 1, 1e6 } }

-- Sweeps the class of that number, then moves the stage.
function s.sweep(which)
  local name = classes[tonumber(which)]
  if random(3) == 1 then
    local size = designSizes[random(#designSizes)]
    view:setDesignResolutionSize(size[1], size[2], random(5) - 1)
  end
  if random(6) == 1 then
    local size = ({ { 64, 96 }, { 1e20, 1e20 }, { 1, 1 }, { 1e-30, 1e-30 }, { 3e9, 7 } })[random(5)]
    view:setFrameSize(size[1], size[2])
    local design = designSizes[random(#designSizes)]
    view:setDesignResolutionSize(design[1], design[2], random(5) - 1)
  end
  if random(5) == 1 then director:getScheduler():setTimeScale(({ 1, 0, 3e38, 1e30, 1e-30, 2 })[random(6)]) end
  if random(4) == 1 then director:setContentScaleFactor(({ 1, 1e30, 1e-30, 3, 1e9, 0.5 })[random(6)]) end
  local values, selves = pool()
  local isNodePass = isNodeClass[name]
  local onResult
  if isTransitionClass[name] then
    onResult = function(ok, result)
      if ok and isTransition(result) then
        made[#made + 1] = keep(result)
      elseif ok and type(result) == "userdata" and
          (tolua.type(result):find("Action") or tolua.type(result) == "CCReverseTime") then
        result:retain()
        kept[#kept + 1] = result
        actions[#actions + 1] = result
      end
    end
  elseif name:find("^CCParticle") then
    onResult = function(ok, result)
      if ok then placePreset(result, values) end
    end
  end
  if isNodePass then
    -- The transitions, the scenes they were given, and the director; the
    -- values are mostly objects: the hostile cases of the node functions are
    -- the objects they meet.
    local nodeSelves = {}
    for _, v in ipairs(selves) do
      if isTransition(v) then
        nodeSelves[#nodeSelves + 1] = v
        if alive(inOf[v]) then nodeSelves[#nodeSelves + 1] = inOf[v] end
      end
    end
    if name == "DirectorWithTransitions" then
      nodeSelves = { director, director, director, nodeSelves[1] or director }
    elseif #nodeSelves == 0 then
      nodeSelves[1] = CCTransitionFade:create(0.1, CCScene:create())
    end
    selves = nodeSelves
    local objectsFirst = { 0, -1, 0 / 0, 1e300, true, false }
    for _, v in ipairs(values) do
      if type(v) == "userdata" then
        objectsFirst[#objectsFirst + 1] = v
        objectsFirst[#objectsFirst + 1] = v
        -- Grids three times more: a node's grid may be another's.
        if tolua.type(v) == "CCGridBase" then
          for _ = 1, 3 do objectsFirst[#objectsFirst + 1] = v end
        end
      end
    end
    values = objectsFirst
  end
  calls = calls + sweep.run({
    classes = { name }, tables = tables, skipped = skipped, random = random, values = values, selves = selves,
    -- The creates take the class table as their self.
    classTrials = isNodePass and 1 or 12, trials = isNodePass and 12 or 24, maxArgs = 4, label = true,
    onResult = onResult,
    afterFunction = function() if isTransitionClass[name] then moveStage(values) end end,
  })
  if isTransitionClass[name] then
    -- Then arguments of the types a create takes, with hostile values: most
    -- of these calls make a transition.
    local typed = { 0 / 0, 1 / 0, -1 / 0, -1, 0, 1e300, 3e38, 1e-45, 2 ^ 31, 0.05, 0.1, 0.3, kCCTransitionOrientationLeftOver,
      kCCTransitionOrientationRightOver, -7, 2 ^ 40, true, false, ccc3(255, 255, 255) }
    -- A colour of numbers no channel holds, should the colour take them.
    pcall(function() typed[#typed + 1] = ccc3(1e300, -5, 0 / 0) end)
    for _, v in ipairs(values) do
      if type(v) == "userdata" and alive(v) then typed[#typed + 1] = v end
    end
    calls = calls + sweep.run({
      classes = { name }, tables = tables, random = random, values = typed, selves = selves, classTrials = 40,
      trials = 40, maxArgs = 3, label = true, onResult = onResult,
      afterFunction = function() moveStage(values) end,
    })
  end
  moveStage(values)
end

-- Then a plain scene: the stage settles on it.
function s.settle()
  view:setFrameSize(64, 96)
  view:setDesignResolutionSize(64, 96, kResolutionExactFit)
  director:setContentScaleFactor(1)
  director:getScheduler():setTimeScale(1)
  settled = sceneWithContent()
  director:replaceScene(settled)
end

function s.check()
  assert(calls > 10000, "only " .. calls .. " calls")
  assert(#made > 300, "only " .. #made .. " transitions made")
  assert(director:getRunningScene() == settled, "the stage did not settle: " .. tolua.type(director:getRunningScene()))
  assert(director:getTouchDispatcher():isDispatchEvents(), "touches stay off")
end

function s.teardown()
  for _, object in ipairs(kept) do object:release() end
  kept, made, actions, previous, ranBefore = {}, {}, {}, {}, {}
  settled = nil
  CCUserDefault:sharedUserDefault():flush()
end

return s
