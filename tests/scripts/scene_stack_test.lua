-- scene_stack_test.lua: scene handlers that push, pop and replace scenes, with
-- and without transitions, at random from a seed. The test drives the frames;
-- `gone` then finds every scene and layer made here destroyed.
local s = {}

local director = CCDirector:sharedDirector()
local transitions = {
  CCTransitionFade, CCTransitionCrossFade, CCTransitionMoveInL,
  CCTransitionJumpZoom, CCTransitionSplitCols, CCTransitionProgressRadialCW,
}
local state, budget, made, trace = 1, 0, {}, {}

-- The same numbers with and without the compiler: products stay below 2^53.
local function random(n)
  state = state * 16807 % 2147483647
  return state % n
end

local act

local function newScene()
  local scene, layer = CCScene:create(), CCLayer:create()
  scene:addChild(layer)
  made[#made + 1] = scene
  made[#made + 1] = layer
  scene:registerScriptHandler(function(event)
    -- A game's scene starts its animations when it enters.
    if event == "enter" and layer:getActionByTag(5) == nil then
      local spin = CCRepeatForever:create(CCRotateBy:create(0.1, 10))
      spin:setTag(5)
      layer:runAction(spin)
    end
    act(event)
  end)
  return scene
end

local function nextScene()
  local scene = newScene()
  local kind = random(12)
  if kind < #transitions then return transitions[kind + 1]:create(0.2, scene) end
  return scene
end

act = function(where)
  if budget <= 0 then return end
  local op = random(10)
  if op > 3 then return end
  budget = budget - 1
  trace[#trace + 1] = where .. ":" .. op
  if op == 0 then
    director:pushScene(nextScene())
  elseif op == 1 then
    if stackDepth() > 1 then director:popScene() end
  elseif op == 2 then
    director:replaceScene(nextScene())
  elseif stackDepth() > 1 then
    director:popToRootScene()
  end
end

function s.start(seed, operations, compiled)
  if compiled then jit.on() else jit.off() end
  state, budget, made, trace = seed, operations, {}, {}
  director:runWithScene(newScene())
end

-- Between frames.
function s.tick()
  act("frame")
end

function s.stop()
  budget = 0
  jit.on()
end

function s.gone()
  local left = {}
  for _, object in ipairs(made) do
    local ok, err = pcall(object.getTag, object)
    if ok then
      left[#left + 1] = tolua.type(object)
    elseif not tostring(err):find("destroyed", 1, true) then
      error(err, 0)
    end
  end
  made = {}
  assert(#left == 0, #left .. " left (" .. table.concat(left, ", ") .. ") after " .. table.concat(trace, " "))
end

return s
