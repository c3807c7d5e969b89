-- progress_test.lua: progress timers and their actions, motion streaks, spline
-- paths with their point arrays, the orbit camera and the spline drawers, from
-- Lua. The test puts "white.png" (16x16, opaque white) into a folder on the
-- search paths; advance(dt) (set by the test) steps the director's scheduler.
local director = CCDirector:sharedDirector()
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or ""
local check = dofile(here .. "support/check.lua")
local sweep = dofile(here .. "support/sweep.lua")
local expect, near, fails = check.expect, check.near, check.fails

-- The global helpers where they exist, else the same made from the value types.
local ccp = ccp or function(x, y) return CCPoint(x, y) end
local ccc3 = ccc3 or function(r, g, b)
  local c = ccColor3B()
  c.r, c.g, c.b = r, g, b
  return c
end

local s = {}
local scene

function s.build()
  scene = CCScene:create()
  director:runWithScene(scene)
end

local function timer()
  local t = CCProgressTimer:create(CCSprite:create("white.png"))
  scene:addChild(t)
  return t
end

function s.timer()
  local t = timer()
  expect(tolua.type(t), "CCProgressTimer")
  expect(t:getType(), kCCProgressTimerTypeRadial, "radial by default")
  expect(t:getPercentage(), 0)
  expect(tolua.type(t:getSprite()), "CCSprite")
  t:setPercentage(150)
  expect(t:getPercentage(), 100, "clamped")
  t:setType(kCCProgressTimerTypeBar)
  expect(t:getType(), kCCProgressTimerTypeBar)
  t:setMidpoint(ccp(-1, 0.25))
  local m = t:getMidpoint()
  expect(m.x, 0, "midpoint clamped")
  expect(m.y, 0.25)
  t:setBarChangeRate(ccp(1, 0))
  expect(t:getBarChangeRate().y, 0)
  t:setReverseProgress(true)
  expect(t:isReverseDirection(), true)
  t:setReverseDirection(false)
  expect(t:isReverseDirection(), false)

  -- Colour and opacity are the sprite's; the colour value follows setColor.
  local c = t:getColor()
  t:setColor(ccc3(10, 20, 30))
  expect(c.g, 20, "the colour value shows the new colour")
  expect(t:getSprite():getColor().b, 30)
  t:setOpacity(300)
  expect(t:getOpacity(), 44, "low 8 bits")
  t:setOpacity(-1)
  expect(t:getOpacity(), 255)
  t:setAnchorPoint(ccp(0, 0))
  expect(t:getAnchorPoint().x, 0)
end

function s.progressActions()
  local t = timer()
  t:setPercentage(40)
  t:runAction(CCProgressTo:create(1, 100))
  advance(0)
  advance(0.5)
  near(t:getPercentage(), 70, "from 40 half way to 100")
  advance(0.5)
  near(t:getPercentage(), 100)
  -- A full timer starts again from empty.
  t:runAction(CCProgressTo:create(1, 100))
  advance(0)
  advance(0.25)
  near(t:getPercentage(), 25)
  t:stopAllActions()

  local fromTo = CCProgressFromTo:create(1, 20, 80)
  expect(tolua.type(fromTo), "CCProgressFromTo")
  t:runAction(fromTo:reverse())
  advance(0)
  advance(0.5)
  near(t:getPercentage(), 50)
  advance(0.5)
  near(t:getPercentage(), 20, "the reverse ends on the start")

  -- On a node that is no timer the actions do nothing.
  local node = CCNode:create()
  scene:addChild(node)
  node:runAction(CCProgressTo:create(0.1, 50))
  node:runAction(CCProgressFromTo:create(0.1, 0, 50))
  advance(0)
  advance(0.2)
  expect(node:getPositionX(), 0)
end

function s.streak()
  local streak = CCMotionStreak:create(0.5, -1, 10, ccc3(255, 0, 0), "white.png")
  expect(tolua.type(streak), "CCMotionStreak")
  scene:addChild(streak)
  expect(streak:isFastMode(), true)
  expect(streak:isStartingPositionInitialized(), false)
  streak:setOpacity(200)
  expect(streak:getOpacity(), 0, "opacity is not the streak's")
  expect(streak:isOpacityModifyRGB(), false)
  streak:setPosition(ccp(10, 10))
  expect(streak:isStartingPositionInitialized(), true)
  expect(streak:getPositionX(), 0, "the node stays put")
  advance(1 / 60)
  streak:setPosition(ccp(40, 10))
  advance(1 / 60)
  streak:tintWithColor(ccc3(0, 0, 255))
  expect(streak:getColor().b, 255)
  expect(tolua.type(streak:getColor()), "const ccColor3B")
  expect(tolua.type(streak:getTexture()), "CCTexture2D")
  local blend = streak:getBlendFunc()
  expect(blend.src, GL_SRC_ALPHA)
  streak:setBlendFunc(blend)
  streak:reset()
  streak:setFastMode(false)
  expect(streak:isFastMode(), false)

  -- The texture form, also with a const colour (the colour is copied).
  local other = CCMotionStreak:create(1, 2, 8, ccc3(1, 2, 3), streak:getTexture())
  expect(tolua.type(other), "CCMotionStreak")
  local copied = CCMotionStreak:create(1, 2, 8, other:getColor(), streak:getTexture())
  expect(tolua.type(copied), "CCMotionStreak", "const colour")
  expect(copied:getTexture(), streak:getTexture(), "const colour")
end

function s.points()
  local a = CCPointArray:create(4)
  expect(tolua.type(a), "CCPointArray")
  a:addControlPoint(ccp(0, 0))
  a:addControlPoint(ccp(10, 0))
  expect(a:count(), 2)
  local p = a:getControlPointAtIndex(1)
  expect(p.x, 10)
  a:insertControlPoint(ccp(5, 5), 1)
  expect(a:getControlPointAtIndex(1).y, 5, "the point first, then the index")
  local r = a:reverse()
  expect(r:getControlPointAtIndex(0).x, 10)
  expect(a:getControlPointAtIndex(0).x, 0, "reverse leaves the array")
  a:reverseInline()
  expect(a:getControlPointAtIndex(0).x, 10)
  a:replaceControlPoint(ccp(7, 7), 0)
  a:removeControlPointAtIndex(1)
  expect(a:count(), 2)
  -- Initialised again: a new, empty list; a list value taken before shows it.
  local view = a:getControlPoints()
  expect(a:initWithCapacity(3), true)
  expect(a:count(), 0)
  local copy = CCPointArray:create(0)
  copy:addControlPoint(ccp(1, 1))
  copy:setControlPoints(view)
  expect(copy:count(), 0)
  a:addControlPoint(ccp(4, 4))
  a:addControlPoint(ccp(5, 5))

  -- Lists are copied between arrays: each keeps its own.
  local b = CCPointArray:create(0)
  b:setControlPoints(r:getControlPoints())
  expect(b:count(), 3)
  r:addControlPoint(ccp(1, 1))
  expect(b:count(), 3)
  b:setControlPoints(b:getControlPoints())
  expect(b:count(), 3, "its own list")
end

function s.splines()
  local pts = CCPointArray:create(3)
  pts:addControlPoint(ccp(0, 0))
  pts:addControlPoint(ccp(100, 0))
  pts:addControlPoint(ccp(100, 100))
  local node = CCNode:create()
  scene:addChild(node)
  local action = CCCatmullRomTo:create(2, pts)
  expect(tolua.type(action:getPoints()), "CCPointArray")
  node:runAction(action)
  advance(0)
  advance(0.5)
  -- t = 0.25: segment 0 at lt 0.5 over (100,100), (0,0), (100,0), (100,100).
  local b1, b2, b3, b4 = 0.25 * (0.5 - 0.125 - 0.5), 0.25 * (0.25 - 0.125) + (0.25 - 0.75 + 1),
    (0.75 - 0.25) + 0.25 * (0.125 - 0.5 + 0.5), 0.25 * (0.125 - 0.25)
  near(node:getPositionX(), 100 * b1 + 100 * b3 + 100 * b4, "x at t 0.25")
  near(node:getPositionY(), 100 * b1 + 100 * b4, "y at t 0.25")
  advance(1.5)
  near(node:getPositionX(), 100)
  near(node:getPositionY(), 100)

  local by = CCCardinalSplineBy:create(1, pts, 0)
  local back = by:reverse()
  expect(tolua.type(back), "CCActionInterval")
  node:setPosition(ccp(0, 0))
  node:runAction(CCCatmullRomBy:create(1, pts))
  advance(0)
  advance(1)
  near(node:getPositionX(), 100)
  node:runAction(CCCardinalSplineTo:create(1, pts, 0.5):reverse())
  advance(0)
  advance(1)
  near(node:getPositionX(), 0)
  local to = CCCardinalSplineTo:create(1, pts, 1)
  to:setPoints(CCPointArray:create(0))
  expect(to:getPoints():count(), 0)
end

function s.camera()
  local node = CCNode:create()
  scene:addChild(node)
  local orbit = CCOrbitCamera:create(1, 1, 0, 0, 180, 0, 0)
  expect(tolua.type(orbit), "CCOrbitCamera")
  -- Before a start there is no camera: three zeros, whatever is passed.
  local r, z, a = orbit:sphericalRadius(1, 2, 3)
  expect(r, 0)
  expect(z, 0)
  expect(a, 0)
  node:runAction(orbit)
  advance(0)
  advance(0.5)
  local e = CCCamera:getZEye()
  local x, y, zz = node:getCamera():getEyeXYZ()
  near(x, e, "eye x half way", 1e-9)
  near(zz, 0, "eye z half way", 1e-9)
  r, z, a = orbit:sphericalRadius()
  near(r, 1, "radius")
  near(z, math.pi / 2, "zenith")
  expect(tolua.type(orbit:reverse()), "CCActionInterval")
  advance(0.5)
  x, y, zz = node:getCamera():getEyeXYZ()
  near(zz, -e, "seen from behind", 1e-9)
end

function s.drawers()
  local pts = CCPointArray:create(2)
  pts:addControlPoint(ccp(0, 0))
  pts:addControlPoint(ccp(30, 30))
  ccDrawCatmullRom(pts, 16)
  ccDrawCardinalSpline(pts, 0.2, 16)
  ccDrawCatmullRom(CCPointArray:create(0), 16)
  ccDrawCardinalSpline(pts, 0.5, -1)
  ccDrawCardinalSpline(pts, 0.5, 0)
end

function s.badInput()
  -- Refused at creation.
  expect(CCMotionStreak:create(0, -1, 10, ccc3(1, 1, 1), "white.png"), nil, "no fade")
  expect(CCMotionStreak:create(-2, -1, 10, ccc3(1, 1, 1), "white.png"), nil, "negative fade")
  expect(CCMotionStreak:create(1e12, -1, 10, ccc3(1, 1, 1), "white.png"), nil, "unbounded fade")
  expect(CCMotionStreak:create(1, -1, 10, ccc3(1, 1, 1), "missing.png"), nil, "no texture")
  expect(CCMotionStreak:create(1, -1, 10, ccc3(1, 1, 1), nil), nil, "no texture at all")
  -- A foreign self or object is an error, and so is a string for the sprite.
  fails(function() CCProgressTimer.setPercentage(CCNode:create(), 5) end)
  fails(function() CCProgressTimer:create(CCNode:create()) end)
  fails(function() CCProgressTimer:create("white.png") end, "bad argument #2 to 'create' (expected CCSprite)")

  -- Harmless.
  local t = CCProgressTimer:create(nil)
  expect(tolua.type(t), "CCProgressTimer")
  t:setPercentage(50)
  t:setColor(ccc3(1, 2, 3))
  scene:addChild(t)
  local u = timer()
  u:setType(7)
  expect(u:getType(), kCCProgressTimerTypeRadial, "an unknown type is ignored")
  u:setPercentage(0 / 0)
  expect(u:getPercentage(), 0, "NaN")
  u:setSprite(nil)
  u:setPercentage(30)

  local a = CCPointArray:create(0)
  expect(a:getControlPointAtIndex(5).x, 0, "an empty array reads zero")
  a:addControlPoint(ccp(1, 2))
  a:insertControlPoint(ccp(3, 3), 100)
  a:replaceControlPoint(ccp(3, 3), -1)
  a:removeControlPointAtIndex(-1)
  expect(a:count(), 1)
  expect(a:getControlPointAtIndex(-1).y, 2, "clamped")
  fails(function() a:setControlPoints(ccp(1, 1)) end)
  local emptied = CCPointArray:create(0)
  emptied:addControlPoint(ccp(1, 1))
  emptied:setControlPoints(nil)
  expect(emptied:count(), 0, "nil empties the array")

  -- A list value dies with its array (at the end of this frame): the test
  -- hands it on after that.
  local doomed = CCPointArray:create(0)
  doomed:addControlPoint(ccp(1, 1))
  s.list = doomed:getControlPoints()

  local node = CCNode:create()
  scene:addChild(node)
  node:runAction(CCCardinalSplineTo:create(0 / 0, nil, 0.5))
  node:runAction(CCCatmullRomTo:create(1, CCPointArray:create(0)))
  node:runAction(CCCatmullRomBy:create(1, a))
  node:runAction(CCOrbitCamera:create(-1, 0 / 0, 0, 0 / 0, 0, 0 / 0, 0))
  advance(0)
  advance(2)
  expect(node:getPositionX(), 1, "one point places the node")
end

-- Every function of these tables, called on every kind of self with hostile
-- arguments, while the objects are on stage and run: errors are fine, crashes
-- and sanitizer reports are not.
function s.sweep()
  local classes = { "CCMotionStreak", "CCActionCamera", "CCOrbitCamera", "CCPointArray", "CCCardinalSplineTo",
    "CCCardinalSplineBy", "CCCatmullRomTo", "CCCatmullRomBy", "CCProgressTo", "CCProgressFromTo",
    "CCProgressTimer" }
  local node = CCNode:create()
  scene:addChild(node)
  local streak = CCMotionStreak:create(0.5, -1, 6, ccc3(9, 9, 9), "white.png")
  scene:addChild(streak)
  local t = timer()
  local pts = CCPointArray:create(3)
  pts:addControlPoint(ccp(0, 0))
  pts:addControlPoint(ccp(5, 9))
  local orbit = CCOrbitCamera:create(0.2, 1, 1, 0, 90, 0, 45)
  local spline = CCCardinalSplineBy:create(0.3, pts, 0.2)
  local objects = { node, streak, t, pts, orbit, spline, CCCatmullRomTo:create(0.3, pts), CCProgressTo:create(0.2, 50),
    CCProgressFromTo:create(0.2, 10, 90), CCSprite:create("white.png"), streak:getTexture(), pts:getControlPoints(),
    CCPointArray:create(0), node:getCamera() }
  node:runAction(orbit)
  t:runAction(CCProgressTo:create(0.3, 80))
  node:runAction(spline)
  local values = { false, true, 0, 1, -1, 2, 0 / 0, 1 / 0, -1 / 0, 2 ^ 31, 2 ^ 32, -2 ^ 63, 1e300, 0.5, "", "a",
    "white.png", "missing.png", string.rep("s", 3000), CCRect(0, 0, 8, 8), ccColor3B(), CCPoint(1, 1),
    CCPoint(0 / 0, 1 / 0), function() end, {} }
  for _, o in ipairs(objects) do values[#values + 1] = o end
  -- Made objects go on stage or run, so that they draw and step.
  local function use(ok, result)
    if ok and type(result) == "userdata" then
      if tolua.type(result) == "CCMotionStreak" or tolua.type(result) == "CCProgressTimer" then
        scene:addChild(result)
      elseif string.find(tolua.type(result), "Action") or string.find(tolua.type(result), "Spline")
          or string.find(tolua.type(result), "CatmullRom") or string.find(tolua.type(result), "Progress")
          or string.find(tolua.type(result), "Orbit") then
        pcall(node.runAction, node, result)
      end
    end
  end
  sweep.run({ classes = classes, random = sweep.random(1717), values = values, selves = objects, maxArgs = 5,
    onResult = use, afterClass = function() advance(0.05) end })
  for _ = 1, 10 do advance(0.1) end
end

-- After the frame that released its array, the list value is either refused
-- or still good: never a read of freed memory.
function s.listAfterFrame()
  local b = CCPointArray:create(0)
  local ok = pcall(b.setControlPoints, b, s.list)
  if ok then expect(b:count(), 1) else expect(b:count(), 0) end
end

function s.teardown()
  s.list = nil
  if scene then scene:removeAllChildrenWithCleanup(true) end
  scene = nil
  collectgarbage("collect")
end

return s
