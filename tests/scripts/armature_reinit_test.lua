-- armature_reinit_test.lua: init functions of armatures called again from a
-- script, on armatures on a running stage: a bone of the armature itself as
-- host (a Lua error), another armature's bone as host until that bone goes, a
-- build from the armature's own handler or from a child's exit handler that
-- purges the data and steps it; bones moved between armatures that host each
-- other; and an animation initialised with an armature that goes before it.
-- The test writes "hero.json" (bones root and arm; "move" loops over 10
-- frames, "once" plays 4 frames once) and sets frame()
-- (one display-link pass: the stage is stepped and drawn, the frame's pool
-- drained). Runs with the JIT compiler on and off.
local check = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "support/check.lua")
local expect = check.expect

local director = CCDirector:sharedDirector()
CCArmatureDataManager:sharedArmatureDataManager():addArmatureFileInfo("hero.json")
local dt = 1 / 60
local scene = CCScene:create()
if director:getRunningScene() then director:replaceScene(scene) else director:runWithScene(scene) end
frame()

local function staged()
  local armature = CCArmature:create("hero")
  scene:addChild(armature)
  armature:getAnimation():setAnimationInternal(dt)
  return armature
end

-- Frames of the armature, each with a pass of the stage.
local function frames(armature, count)
  for _ = 1, count do
    armature:update(dt)
    frame()
  end
end

local function run()
  -- A bone the armature holds cannot host it: an error naming the function,
  -- and the armature plays on as it was.
  local hero = staged()
  hero:getAnimation():play("move")
  frame()
  local root = hero:getBone("root")
  for _, name in ipairs({ "root", "arm" }) do
    check.fails(function() hero:init("hero", hero:getBone(name)) end,
      "bad argument #3 to 'init' (bone " .. name .. " is a part of this armature and cannot host it)")
  end
  expect(hero:getBone("root"), root, "the bones stay")
  expect(hero:init("nobody", nil), false, "an unknown name")
  expect(hero:getBone("root"), root, "the bones stay")
  frames(hero, 3)
  expect(hero:getAnimation():getCurrentMovementID(), "move", "still playing")

  -- Another armature's bone hosts it until that bone goes: removed, its
  -- armature built again, its armature taken off the stage.
  local owner = staged()
  local drops = {
    function() owner:removeBone(owner:getBone("root"), true) end,
    function() expect(owner:init("hero"), true) end,
    function() owner:removeFromParentAndCleanup(true) end,
  }
  for _, drop in ipairs(drops) do
    frame()
    expect(hero:init("hero", owner:getBone("arm") or owner:getBone("root")), true, "a bone of another armature")
    hero:getAnimation():play("move")
    frames(hero, 2)
    drop()
    frame()
    frames(hero, 3)
  end

  -- Built again from its own movement handler, then from outside, playing.
  hero:getAnimation():bindingMovementFunc(function()
    expect(hero:init("hero"), true, "built again from its handler")
    hero:getAnimation():play("move")
  end)
  hero:getAnimation():play("once")
  frames(hero, 8)
  expect(hero:getAnimation():getCurrentMovementID(), "move", "the new animation plays")
  expect(hero:init("hero"), true)
  expect(hero:getBoneDic():count(), 2)
  frames(hero, 3)

  -- Stepped by the script itself, the animation whose handler builds the armature again.
  local handled = 0
  hero:getAnimation():bindingMovementFunc(function()
    handled = handled + 1
    expect(hero:init("hero"), true, "built again from the handler of an animation the script steps")
  end)
  hero:getAnimation():play("once")
  for _ = 1, 8 do hero:getAnimation():update(dt) end
  expect(handled, 1)
  frames(hero, 2)

  -- The exit handler of a child, run by init as the old children go, empties
  -- the data manager, reads the file again and steps the armature: the
  -- armature is built from the data in place, the step does nothing.
  local built = staged()
  frame()
  local child = CCNode:create()
  local exits = 0
  child:registerScriptHandler(function(event)
    if event ~= "exit" then return end
    exits = exits + 1
    CCArmatureDataManager:purge()
    CCArmatureDataManager:sharedArmatureDataManager():addArmatureFileInfo("hero.json")
    built:update(dt)
  end)
  built:addChild(child)
  expect(built:init("hero"), true, "built from the data read again")
  expect(exits, 1)
  expect(built:getBoneDic():count(), 2)
  built:getAnimation():play("move")
  frames(built, 3)

  -- Bones that move never make an armature shown inside itself: z's arm
  -- hosts b, b's root hosts a; a refuses z's arm (logged), another armature
  -- takes it (in the same frame: nothing else keeps the bone).
  local z, other = staged(), staged()
  local arm = z:getBone("arm")
  local b = CCArmature:create("hero", arm)
  local a = CCArmature:create("hero", b:getBone("root"))
  scene:addChild(b)
  scene:addChild(a)
  z:removeBone(arm, true)
  a:addBone(arm, "")
  expect(a:getBone("arm") == arm, false, "a bone hosting a host refused")
  other:addBone(arm, "root")
  expect(other:getBone("arm") == arm, true, "taken where it closes no loop")
  expect(a:init("hero"), true)
  frames(a, 2)

  -- An animation initialised with an armature outlives it: it plays nothing
  -- once the armature goes, and may be initialised with another.
  local first, second = staged(), staged()
  frame()
  local loose = CCArmatureAnimation:new()
  expect(loose:init(second), true)
  loose:setSpeedScale(2)
  loose:setAnimationInternal(dt)
  second:removeBone(second:getBone("arm"), false)
  frame()
  loose:setSpeedScale(3)
  second:removeFromParentAndCleanup(true)
  frame()
  loose:setSpeedScale(4)
  loose:setAnimationInternal(dt / 2)
  loose:play("move")
  loose:update(dt)
  expect(loose:getCurrentMovementID(), "", "no armature, nothing plays")
  loose:delete()
  frames(first, 3)

  scene:removeAllChildrenWithCleanup(true)
  frame()
end

check.jitOnAndOff(run)
