-- armature_speed_test.lua: speeds, frame intervals and steps that no clock can
-- count, from a script. The test writes "fader.json": bone root fades out over
-- a looping 10 frames in "fade"; "rush" is the same with a movement scale of
-- 1e308. Runs with the JIT compiler on and off.
local check = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "support/check.lua")
local expect = check.expect

CCArmatureDataManager:sharedArmatureDataManager():addArmatureFileInfo("fader.json")

local function run()
  local armature = CCArmature:create("fader")
  expect(tolua.type(armature), "CCArmature")
  local animation = armature:getAnimation()
  local dt = 1 / 60
  animation:setAnimationInternal(dt)
  local function frames(count, step)
    for _ = 1, count do armature:update(step or dt) end
  end

  -- 1e39 is past the float range and 0/0 is no number: refused, the speed stays.
  for _, speed in ipairs({1e39, -1e39, 0 / 0, 1 / 0}) do
    animation:play("fade")
    animation:setSpeedScale(speed)
    expect(animation:getSpeedScale(), 1, "speed " .. tostring(speed))
    animation:setAnimationScale(speed)
    expect(animation:getAnimationScale(), 1, "animation scale " .. tostring(speed))
    frames(4)
  end

  -- A huge finite speed is kept, also on a movement whose own scale is huge.
  animation:play("rush")
  animation:setSpeedScale(1e30)
  expect(animation:getSpeedScale() > 9.9e29, true, "a huge speed is kept")
  frames(4)
  animation:setSpeedScale(1)

  -- A frame interval near zero and a step far in the past.
  animation:setAnimationInternal(1e-40)
  frames(4)
  animation:setAnimationInternal(dt)
  frames(2, -1e38)

  -- The clock still counts: the loop of "fade" ends after its 10 frames.
  local ends = 0
  animation:bindingMovementFunc(function() ends = ends + 1 end)
  animation:play("fade", 0)
  frames(10)
  expect(ends, 0, "no end before the loop is over")
  frames(2)
  expect(ends, 1, "the loop ends")
end

check.jitOnAndOff(run)
