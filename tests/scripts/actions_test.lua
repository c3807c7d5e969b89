-- actions_test.lua: actions made and run from Lua on the running director. The
-- test calls these steps between frames; advance(dt) (set by the test) steps the
-- director's scheduler, and with it the action manager, by dt seconds.
local director = CCDirector:sharedDirector()
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or ""
local check = dofile(here .. "support/check.lua")
local sweep = dofile(here .. "support/sweep.lua")
local expect, near, fails = check.expect, check.nearWithin(1e-3), check.fails
-- Steps the scheduler n times by dt; the first step of a new action counts 0.
local function run(n, dt)
  for _ = 1, n do advance(dt or 0.1) end
end

local s = {}
local scene
local kept = {}

local function nodeAt(x, y)
  local node = CCNode:create()
  node:setPosition(x or 0, y or 0)
  scene:addChild(node)
  return node
end

function s.build()
  scene = CCScene:create()
  director:runWithScene(scene)
end

-- Moves, sequences with a call, repeats (how far a repeat moves is the engine's
-- business: only that it ends is checked here), spawns, eases and reverses run to their ends.
function s.timelines()
  assert(scene:isRunning(), "the scene runs")
  local moved = nodeAt(0, 0)
  local move = CCMoveTo:create(0.5, CCPoint(30, 40))
  expect(tolua.type(move), "CCMoveTo")
  expect(move:getTag(), -1, "a new action's tag")
  expect(move:getTarget(), nil, "no target before a start")
  assert(moved:runAction(move) == move, "runAction gives the action back")
  assert(move:getTarget() == moved and move:getOriginalTarget() == moved)

  local called, calledWith = 0, nil
  local seqNode = nodeAt(0, 0)
  local seq = CCSequence:create({ CCMoveBy:create(0.3, CCPoint(5, 0)), CCCallFuncN:create(function(n)
    called = called + 1
    calledWith = n
    expect(n:getPositionX(), 5, "the call comes after the move")
  end) })
  near(seq:getDuration(), 0.3, "a sequence lasts as long as its actions")
  seqNode:runAction(seq)

  local plain = 0
  local plainArgs
  local array = CCArray:create()
  array:addObject(CCDelayTime:create(0.3))
  array:addObject(CCCallFunc:create(function(...) plain = plain + 1; plainArgs = select("#", ...) end))
  nodeAt():runAction(CCSequence:create(array))

  local repeated = nodeAt(0, 0)
  repeated:runAction(CCRepeat:create(CCMoveBy:create(0.1, CCPoint(1, 0)), 3))
  local spawned = nodeAt(0, 0)
  spawned:runAction(CCSpawn:create({ CCMoveBy:create(0.2, CCPoint(10, 0)), CCRotateBy:create(0.4, 90) }))
  local eased = nodeAt(0, 0)
  eased:runAction(CCEaseIn:create(CCMoveTo:create(0.4, CCPoint(100, 0)), 2))
  local reversed = nodeAt(20, 0)
  local back = CCMoveBy:create(0.2, CCPoint(10, 0)):reverse()
  expect(tolua.type(back), "CCActionInterval", "reverse is typed as an interval action")
  reversed:runAction(back)
  local forever = nodeAt(0, 0)
  local spin = CCRepeatForever:create(CCRotateBy:create(0.1, 10))
  forever:runAction(spin)

  run(1) -- the start
  run(2)
  near(eased:getPositionX(), 25, "eased in: a quarter of the way at half time")
  near(moved:getPositionX(), 12, "a fifth of the move after 0.2 s")
  expect(called, 0, "the call waits for the move")
  run(2)
  expect(called, 1, "the call ran")
  assert(calledWith == seqNode, "the handler got the node")
  expect(plain, 1, "the plain call ran after its delay")
  expect(plainArgs, 0, "a plain call gets no arguments")
  run(10)
  near(moved:getPositionX(), 30); near(moved:getPositionY(), 40)
  assert(move:isDone() and move:getTarget() == nil, "a finished action has no target")
  expect(called, 1, "called once")
  expect(repeated:numberOfRunningActions(), 0, "the repeat ended")
  near(spawned:getPositionX(), 10); near(spawned:getRotation(), 90)
  near(eased:getPositionX(), 100)
  near(reversed:getPositionX(), 10, "the reverse moved back")
  expect(forever:numberOfRunningActions(), 1, "a repeat forever keeps running")
  assert(not spin:isDone())
  forever:stopAction(spin)
  expect(forever:numberOfRunningActions(), 0)
  scene:removeAllChildrenWithCleanup(true)
end

-- Tags, stopping and the action manager.
function s.control()
  local node = nodeAt(0, 0)
  local a, b = CCMoveBy:create(1, CCPoint(10, 0)), CCRotateBy:create(1, 30)
  a:setTag(7)
  b:setTag(8)
  node:runAction(a)
  node:runAction(b)
  expect(node:numberOfRunningActions(), 2)
  assert(node:getActionByTag(7) == a)
  expect(node:getActionByTag(9), nil)
  node:stopActionByTag(7)
  expect(node:getActionByTag(7), nil)
  node:stopAllActions()
  expect(node:numberOfRunningActions(), 0)

  local manager = director:getActionManager()
  assert(node:getActionManager() == manager)
  local c = CCDelayTime:create(1)
  c:setTag(3)
  manager:addAction(c, node, false)
  expect(manager:numberOfRunningActionsInTarget(node), 1)
  assert(manager:getActionByTag(3, node) == c, "the tag comes first")
  expect(manager:getActionByTag(4, node), nil)
  manager:pauseTarget(node)
  run(5)
  near(c:getElapsed(), 0, "a paused target's actions wait")
  manager:resumeTarget(node)
  run(3)
  near(c:getElapsed(), 0.2)
  local paused = manager:pauseAllRunningActions()
  expect(tolua.type(paused), "CCSet")
  assert(paused:containsObject(node), "the paused targets")
  run(2)
  near(c:getElapsed(), 0.2)
  manager:resumeTargets(paused)
  run(1)
  near(c:getElapsed(), 0.3)
  manager:removeActionByTag(3, node)
  expect(manager:numberOfRunningActionsInTarget(node), 0)
  manager:addAction(c, node)
  manager:addAction(c, node, false) -- already running: refused
  expect(manager:numberOfRunningActionsInTarget(node), 1)
  manager:removeAction(c)
  manager:addAction(c, node, true)
  manager:removeAllActionsFromTarget(node)
  expect(node:numberOfRunningActions(), 0)
  expect(node:runAction(nil), nil, "running nil does nothing")
  scene:removeAllChildrenWithCleanup(true)
end

-- Creation variants and the values the creators keep.
function s.creators()
  local n = nodeAt()
  n:runAction(CCScaleTo:create(1, 2)); advance(0); advance(1)
  near(n:getScaleX(), 2); near(n:getScaleY(), 2)
  n:runAction(CCScaleTo:create(1, 3, 4)); advance(0); advance(1)
  near(n:getScaleX(), 3); near(n:getScaleY(), 4)
  for _, case in ipairs({
    { CCScaleBy:create(1, 2), 2, 2 },
    { CCScaleBy:create(1, 2, 3), 2, 3 },
  }) do
    local m = nodeAt()
    m:runAction(case[1]); run(1); run(10)
    near(m:getScaleX(), case[2]); near(m:getScaleY(), case[3])
  end
  local r1, r2 = nodeAt(), nodeAt()
  r1:runAction(CCRotateBy:create(0.1, 30)); r2:runAction(CCRotateBy:create(0.1, 10, 20))
  run(3)
  near(r1:getRotation(), 30)

  local leader = nodeAt()
  expect(CCFollow:create(leader):isBoundarySet(), false)
  expect(CCFollow:create(leader, CCRect(0, 0, 100, 100)):isBoundarySet(), true)
  local f = CCFollow:create(leader)
  f:setBoudarySet()
  expect(f:isBoundarySet(), false, "an absent boolean is false")

  local one = CCDelayTime:create(2)
  near(CCSequence:create({ one }):getDuration(), 2, "one action is padded")
  expect(CCSequence:create({}), nil, "an empty list")
  expect(CCSpawn:create(CCArray:create()), nil, "an empty array")
  near(CCSpawn:createWithTwoActions(CCDelayTime:create(1), CCDelayTime:create(3)):getDuration(), 3)
  near(CCRepeat:create(CCDelayTime:create(0.5), 4):getDuration(), 2)

  local interval = CCActionInterval:create(2)
  near(interval:getDuration(), 2); near(interval:getElapsed(), 0)
  interval:setAmplitudeRate(5)
  expect(interval:getAmplitudeRate(), 0, "the base amplitude rate")
  expect(interval:reverse(), nil, "a plain interval has no reverse")

  local speed = CCSpeed:create(CCDelayTime:create(1), 2)
  expect(speed:getSpeed(), 2)
  speed:setSpeed(0.5)
  expect(speed:getSpeed(), 0.5)
  expect(tolua.type(speed:reverse()), "CCSpeed")

  local target = nodeAt()
  local targeted = CCTargetedAction:create(target, CCMoveBy:create(0.1, CCPoint(4, 0)))
  assert(targeted:getForcedTarget() == target)
  nodeAt():runAction(targeted); run(3)
  near(target:getPositionX(), 4, "the forced target moved")

  -- Instants.
  local v = nodeAt()
  v:runAction(CCHide:create()); run(1)
  expect(v:isVisible(), false)
  v:runAction(CCSequence:createWithTwoActions(CCShow:create(), CCToggleVisibility:create())); run(2)
  expect(v:isVisible(), false)
  v:runAction(CCPlace:create(CCPoint(7, 8))); run(1)
  expect(v:getPositionX(), 7)
  local sprite = CCSprite:create()
  scene:addChild(sprite)
  sprite:runAction(CCFlipX:create(true)); run(1)
  expect(sprite:isFlipX(), true)
  expect(tolua.type(CCShow:create():reverse()), "CCFiniteTimeAction")
  expect(CCFlipY:create(true):isDone(), true)
  local nothing = CCCallFunc:create(42)
  v:runAction(nothing); run(1) -- a handler that is not a function: nothing runs

  -- Eases.
  local inner = CCMoveBy:create(1, CCPoint(1, 0))
  near(CCEaseElasticOut:create(inner):getPeriod(), 0.3, "the default period")
  near(CCEaseElasticOut:create(inner, 0.45):getPeriod(), 0.45)
  expect(CCEaseElasticIn:create(inner, nil):getPeriod(), 0, "a nil period is 0")
  local e = CCEaseElastic:create(inner)
  e:setPeriod(0.7)
  near(e:getPeriod(), 0.7)
  for _, name in ipairs({ "CCActionEase", "CCEaseExponentialIn", "CCEaseExponentialOut", "CCEaseExponentialInOut",
    "CCEaseSineIn", "CCEaseSineOut", "CCEaseSineInOut", "CCEaseBounce", "CCEaseBounceIn", "CCEaseBounceOut",
    "CCEaseBounceInOut", "CCEaseBackIn", "CCEaseBackOut", "CCEaseBackInOut", "CCEaseElasticInOut" }) do
    local ease = _G[name]:create(inner)
    expect(tolua.type(ease), name)
    local r = ease:reverse()
    assert(r == nil or tolua.type(r) == "CCActionInterval", name .. " reverse")
  end
  for _, name in ipairs({ "CCEaseRateAction", "CCEaseIn", "CCEaseOut", "CCEaseInOut" }) do
    local ease = _G[name]:create(inner, 3)
    expect(ease:getDuration(), 1, name)
    expect(tolua.type(ease:reverse()), "CCActionInterval", name .. " reverse")
  end
  local bounce = nodeAt()
  bounce:runAction(CCEaseBounceOut:create(CCMoveTo:create(0.2, CCPoint(50, 0)))); run(4)
  near(bounce:getPositionX(), 50, "an ease ends where its action ends")

  -- Bezier curves.
  local c = ccBezierConfig()
  expect(c.endPosition.x, 0); expect(c.controlPoint_2.y, 0)
  c.endPosition.x = 40
  expect(c.endPosition.x, 40, "a field is the config's own")
  local p = CCPoint(5, 6)
  c.controlPoint_1 = p
  p.x = 99
  expect(c.controlPoint_1.x, 5, "an assigned point is copied")
  local local_c = ccBezierConfig()
  local_c.endPosition = CCPoint(10, 20)
  local curve = nodeAt(1, 1)
  local bz = CCBezierBy:create(0.2, local_c)
  local_c.endPosition = CCPoint(0, 0)
  curve:runAction(bz); run(4)
  near(curve:getPositionX(), 11, "the curve was copied at creation"); near(curve:getPositionY(), 21)
  local to = nodeAt(1, 1)
  to:runAction(CCBezierTo:create(0.2, local_c)); run(4)
  near(to:getPositionX(), 0)
  c = nil
  scene:removeAllChildrenWithCleanup(true)
end

-- Bad input: holes, strangers, wrong classes, bad numbers and dead values.
function s.badInput()
  local a, b = CCDelayTime:create(1), CCDelayTime:create(1)
  for _, class in ipairs({ CCSequence, CCSpawn }) do
    local function create(_, ...) return class:create(...) end
    fails(function() create(CCSequence, { a, nil, b }) end, "element 2 is nil")
    fails(function() create(CCSequence, { a, "x" }) end, "element 2 is string")
    fails(function() create(CCSequence, { CCNode:create(), a }) end, "element 1 is destroyed or another class")
    fails(function() create(CCSequence, { [1] = a, [3] = b }) end, "element 2 is nil")
    fails(function() create(CCSequence, { a, CCPoint(1, 1) }) end, "element 2 is userdata")
    fails(function() create(CCSequence, { [1e9] = a }) end, "a list of")
    local array = CCArray:create()
    array:addObject(a)
    array:addObject(CCNode:create())
    fails(function() create(CCSequence, array) end, "element 2 of the array is not an action")
    fails(function() create(CCSequence, CCNode:create()) end, "bad argument #2")
    expect(create(CCSequence, nil), nil)
    fails(function() create(CCSequence, 5) end, "bad argument #2 to 'create' (expected CCArray)")
  end
  expect(CCSequence:createWithTwoActions(a, nil), nil, "a missing second action")
  fails(function() CCSequence:createWithTwoActions(a, CCNode:create()) end, "bad argument #3")
  fails(function() CCRepeat:create(CCNode:create(), 2) end, "bad argument #2")
  fails(function() CCRepeatForever:create(CCCallFunc:create(function() end)) end, "bad argument #2")
  fails(function() CCEaseIn:create(CCShow:create(), 2) end, "bad argument #2")
  fails(function() CCSpeed:create(CCHide:create(), 2) end, "bad argument #2")
  expect(CCRepeat:create(nil, 2), nil)
  expect(CCEaseBounceIn:create(nil), nil)
  expect(CCReverseTime:create(nil), nil)
  fails(function() CCMoveTo:create(1, nil) end, "bad argument #3")
  fails(function() CCMoveTo:create(1) end, "bad argument #3")
  fails(function() CCBezierBy:create(1, CCPoint(1, 1)) end, "bad argument #3")
  fails(function() CCAction.getTarget(CCNode:create()) end, "invalid 'self'")
  fails(function() CCActionInterval.getElapsed(CCShow:create()) end, "invalid 'self'")

  -- Durations that no timeline can hold become 0.
  for _, d in ipairs({ 0 / 0, -1, -1 / 0, 1 / 0 }) do
    expect(CCMoveTo:create(d, CCPoint(1, 1)):getDuration() <= 1e-6, true, "duration " .. tostring(d))
    local delay = CCDelayTime:create(1)
    delay:setDuration(d)
    expect(delay:getDuration(), 0, "set duration " .. tostring(d))
  end
  local nanNode = nodeAt(0, 0)
  nanNode:runAction(CCSequence:create({ CCMoveTo:create(0 / 0, CCPoint(3, 0)), CCMoveBy:create(-5, CCPoint(1, 0)) }))
  run(3)
  expect(nanNode:getPositionX(), 4, "bad durations end at once")
  expect(nanNode:numberOfRunningActions(), 0)

  -- A world that leaves no place to keep the followed node in (a side that is not a number,
  -- or both bounds of an axis at the same infinity) bounds nothing: the node is followed as
  -- without a world, and stays where numbers are. An unbounded world is a world.
  local leader = nodeAt(30, 40)
  for _, r in ipairs({ CCRect(0 / 0, 0, 100, 100), CCRect(0, 0, 100, 0 / 0), CCRect(1 / 0, 0, 100, 100),
      CCRect(0, -1 / 0, 100, 100), CCRect(-1 / 0, 0, 1 / 0, 100) }) do
    local where = r.origin.x .. " " .. r.origin.y .. " " .. r.size.width .. " " .. r.size.height
    local follow = CCFollow:create(leader, r)
    expect(follow:isBoundarySet(), false, "a follow within " .. where)
    local chaser = nodeAt(5, 5)
    chaser:runAction(follow)
    run(2)
    local cx, cy = chaser:getPositionX(), chaser:getPositionY()
    assert(cx == cx and cy == cy and math.abs(cx) < 1e30 and math.abs(cy) < 1e30, "within " .. where .. ": " .. cx .. " " .. cy)
  end
  local follower = nodeAt(5, 5)
  follower:runAction(CCFollow:create(leader, CCRect(0, 0, 1 / 0, 1 / 0)))
  run(2)
  local fx, fy = follower:getPositionX(), follower:getPositionY()
  assert(fx == fx and fy == fy and math.abs(fx) < 1e30 and math.abs(fy) < 1e30, "an unbounded world: " .. fx .. " " .. fy)

  -- A reverse-time action of an instant reverses into the instant: not an interval.
  expect(CCReverseTime:create(CCShow:create()):reverse(), nil)
  expect(CCActionInterval.reverse(CCReverseTime:create(CCShow:create())), nil)
  expect(tolua.type(CCReverseTime:create(CCDelayTime:create(1)):reverse()), "CCActionInterval")
  scene:removeAllChildrenWithCleanup(true)
end

-- An action kept by the script outlives the node it was taken off.
function s.orphan()
  local node = nodeAt(0, 0)
  kept.action = CCMoveBy:create(1, CCPoint(1, 0))
  kept.action:retain()
  kept.callN = CCCallFuncN:create(function() end)
  kept.callN:retain()
  node:runAction(kept.action)
  node:runAction(CCSequence:create({ CCDelayTime:create(5), kept.callN }))
  run(2)
  assert(kept.action:getTarget() == node)
  kept.node = node
  node:removeFromParentAndCleanup(true) -- takes the actions off without stopping them
  kept.dead = CCMoveBy:create(1, CCPoint(1, 0)) -- dies with the frame's pool
end

function s.orphanAfterFrame()
  fails(function() return kept.node:getPosition() end, "destroyed")
  expect(kept.action:getTarget(), nil, "the dead target is not handed out")
  expect(kept.action:getOriginalTarget(), nil)
  expect(kept.callN:getTarget(), nil)
  fails(function() kept.dead:getDuration() end, "destroyed")
  fails(function() CCSequence:create({ kept.action, kept.dead }) end, "element 2 is destroyed")
  fails(function() CCRepeat:create(kept.dead, 2) end, "destroyed")
  fails(function() director:getActionManager():addAction(kept.action, kept.node, false) end, "destroyed")
  fails(function() kept.node:runAction(kept.action) end, "destroyed")
  fails(function() CCTargetedAction:create(kept.node, kept.action) end, "destroyed")
  fails(function() CCFollow:create(kept.node) end, "destroyed")
  -- The kept action runs again on a live node.
  local node = nodeAt(0, 0)
  node:runAction(kept.action); run(12)
  near(node:getPositionX(), 1)
  kept.action:release()
  kept.callN:release()
  kept = {}
  scene:removeAllChildrenWithCleanup(true)
end

-- A target the action really runs on is handed out while it lives, wherever
-- the action runs: inside a targeted action (whose forced target runs no action
-- of its own in the manager), or started by the script itself.
function s.liveTargets()
  local holder, forced, other = nodeAt(0, 0), nodeAt(0, 0), nodeAt(0, 0)
  local inner = CCMoveBy:create(1, CCPoint(10, 0))
  local targeted = CCTargetedAction:create(forced, inner)
  holder:runAction(targeted)
  run(3)
  near(forced:getPositionX(), 2, "the forced target moves")
  expect(forced:numberOfRunningActions(), 0, "no action of the manager runs on the forced target")
  assert(targeted:getTarget() == holder, "the targeted action runs on its holder")
  assert(inner:getTarget() == forced, "the inner action runs on the forced target")
  assert(inner:getOriginalTarget() == forced)
  targeted:setForcedTarget(other)
  run(2)
  near(other:getPositionX(), 4, "the new forced target moves from where the action has got to")
  assert(inner:getTarget() == other, "the inner action moved to the new forced target")
  assert(inner:getOriginalTarget() == other)

  -- Taken off a live node: no longer changing it, but started on it.
  local stopped = nodeAt(0, 0)
  local taken = CCMoveBy:create(1, CCPoint(1, 0))
  stopped:runAction(taken)
  run(2)
  stopped:stopAction(taken)
  expect(taken:getTarget(), nil, "an action taken off its node")
  assert(taken:getOriginalTarget() == stopped, "the live node it was started on")

  local watched = nodeAt(0, 0)
  local orbit = CCOrbitCamera:create(1, 1, 0, 0, 90, 0, 0)
  expect(orbit:getTarget(), nil, "not started yet")
  orbit:startWithTarget(watched)
  assert(orbit:getTarget() == watched, "started by the script on a live node")
  assert(orbit:getOriginalTarget() == watched)
  CCActionCamera.startWithTarget(orbit, other)
  assert(orbit:getTarget() == other, "started again on another node")
  holder:stopAllActions()
  scene:removeAllChildrenWithCleanup(true)
end

-- The nodes of the last step die with the frame while the actions are kept.
function s.deadTargets()
  local holder, forced = nodeAt(0, 0), nodeAt(0, 0)
  kept.inner = CCMoveBy:create(1, CCPoint(10, 0))
  kept.inner:retain()
  holder:runAction(CCTargetedAction:create(forced, kept.inner))
  run(2)
  assert(kept.inner:getTarget() == forced)
  holder:stopAllActions() -- the targeted action is only in the frame's pool now
  -- A running targeted action lets go of its forced target, which then dies.
  local running = nodeAt(0, 0)
  kept.moved = CCMoveBy:create(1, CCPoint(10, 0))
  kept.moved:retain()
  local doomed = CCNode:create() -- only the targeted action holds it
  kept.targeted = CCTargetedAction:create(doomed, kept.moved)
  running:runAction(kept.targeted)
  run(2)
  assert(kept.moved:getTarget() == doomed)
  kept.targeted:setForcedTarget(nil)
  kept.running = running
  kept.orbit = CCOrbitCamera:create(1, 1, 0, 0, 90, 0, 0)
  kept.orbit:retain()
  kept.orbit:startWithTarget(CCNode:create()) -- dies with the frame's pool
  holder:removeFromParentAndCleanup(true)
  forced:removeFromParentAndCleanup(true)
end

function s.deadTargetsAfterFrame()
  expect(kept.inner:getTarget(), nil, "a stopped action has no target")
  expect(kept.inner:getOriginalTarget(), nil, "the freed forced target is not handed out")
  expect(kept.moved:getTarget(), nil, "the inner action left the forced target it was given")
  expect(kept.moved:getOriginalTarget(), nil, "that target is freed")
  expect(kept.running:numberOfRunningActions(), 1, "the targeted action runs on")
  run(3)
  expect(kept.moved:getOriginalTarget(), nil)
  expect(kept.orbit:getTarget(), nil, "the freed node the script started the camera on")
  expect(kept.orbit:getOriginalTarget(), nil)
  local r, z, a = kept.orbit:sphericalRadius()
  expect(r, 0, "no camera to read: the answer before a start")
  expect(z, 0)
  expect(a, 0)
  kept.inner:release()
  kept.orbit:release()
  kept.moved:release()
  kept = {}
  scene:removeAllChildrenWithCleanup(true)
end

-- Every function of the action tables with hostile selves and arguments: each
-- call may fail with a Lua error; none may crash.
function s.sweep()
  local classes = {
    "CCAction", "CCFiniteTimeAction", "CCActionInterval", "CCSpeed", "CCFollow", "CCSequence", "CCRepeat",
    "CCRepeatForever", "CCSpawn", "CCRotateTo", "CCRotateBy", "CCMoveTo", "CCMoveBy", "CCSkewTo", "CCSkewBy",
    "CCJumpBy", "CCJumpTo", "ccBezierConfig", "CCBezierBy", "CCBezierTo", "CCScaleTo", "CCScaleBy", "CCBlink",
    "CCFadeIn", "CCFadeOut", "CCFadeTo", "CCTintTo", "CCTintBy", "CCDelayTime", "CCReverseTime", "CCTargetedAction",
    "CCActionInstant", "CCShow", "CCHide", "CCToggleVisibility", "CCFlipX", "CCFlipY", "CCPlace", "CCCallFunc",
    "CCCallFuncN", "CCActionEase", "CCEaseRateAction", "CCEaseIn", "CCEaseOut", "CCEaseInOut",
    "CCEaseExponentialIn", "CCEaseExponentialOut", "CCEaseExponentialInOut", "CCEaseSineIn", "CCEaseSineOut",
    "CCEaseSineInOut", "CCEaseElastic", "CCEaseElasticIn", "CCEaseElasticOut", "CCEaseElasticInOut", "CCEaseBounce",
    "CCEaseBounceIn", "CCEaseBounceOut", "CCEaseBounceInOut", "CCEaseBackIn", "CCEaseBackOut", "CCEaseBackInOut",
    "CCActionManager",
  }
  local random = sweep.random(4242)
  local nodes = { nodeAt(), nodeAt(), CCSprite:create(), CCLayerColor:create(ccColor4B()) }
  scene:addChild(nodes[3]); scene:addChild(nodes[4])
  local actions = {
    CCMoveTo:create(0.2, CCPoint(1, 1)), CCDelayTime:create(0.1), CCShow:create(), CCCallFuncN:create(function() end),
    CCSequence:createWithTwoActions(CCDelayTime:create(0.1), CCHide:create()), CCRepeatForever:create(CCBlink:create(1, 3)),
    CCEaseBackIn:create(CCTintBy:create(0.3, 1, 2, 3)), CCFollow:create(nodes[1]), CCSpeed:create(CCFadeTo:create(1, 9), 2),
    CCReverseTime:create(CCJumpBy:create(0.1, CCPoint(1, 1), 5, 2)), CCRepeat:create(CCFlipX:create(true), 3),
  }
  local values = { false, true, 0, 1, -1, 3, 0 / 0, 1 / 0, -1 / 0, 2 ^ 32, -2 ^ 63, 1e300, "", "x", function() end, {},
    { CCShow:create(), nil, 4 }, CCPoint(0 / 0, 1), CCRect(0, 0, -1, 1e30), ccBezierConfig(), CCArray:create(),
    director:getActionManager():pauseAllRunningActions(), director:getActionManager(), CCString:create("s") }
  director:getActionManager():resumeTargets(values[22])
  for _, v in ipairs(nodes) do values[#values + 1] = v end
  for _, v in ipairs(actions) do values[#values + 1] = v end
  -- Every value is a self too.
  local calls = sweep.run({ classes = classes, skipped = { delete = true, new = true }, random = random,
    values = values, selves = values, trials = 30, classTrials = 3,
    afterFunction = function()
      if random(4) == 1 then
        -- Whatever got started runs a little.
        pcall(advance, 0.05)
      end
    end })
  assert(calls > 1000, "calls " .. calls)
  run(5)
  director:getActionManager():resumeTargets(director:getActionManager():pauseAllRunningActions())
  director:getActionManager():removeAllActions()
  scene:removeAllChildrenWithCleanup(true)
end

function s.teardown()
  director:getActionManager():removeAllActions()
  scene:removeAllChildrenWithCleanup(true)
  scene = nil
end

return s
