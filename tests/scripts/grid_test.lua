-- grid_test.lua: grid effects, their grids and the grid transitions from Lua,
-- with bad arguments. advance(dt) (set by the test) steps the director's scheduler.
local director = CCDirector:sharedDirector()
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or ""
local check = dofile(here .. "support/check.lua")
local sweep = dofile(here .. "support/sweep.lua")
local expect, near = check.expect, check.nearWithin(1e-4)
local function fails(f, pattern, what)
  local ok, err = pcall(f)
  if ok then error((what or "call") .. " did not fail", 2) end
  if pattern and not tostring(err):find(pattern) then error((what or "call") .. ": " .. tostring(err), 2) end
end

local s = {}
local scene, node

function s.build()
  scene = CCScene:create()
  node = CCLayerColor:create(ccc4(255, 0, 0, 255))
  scene:addChild(node)
  director:runWithScene(scene)
end

function s.effects()
  local waves = CCWaves3D:create(1, CCSize(15, 10), 2, 40)
  expect(tolua.type(waves), "CCWaves3D")
  near(waves:getAmplitude(), 40)
  waves:setAmplitudeRate(0.5)
  near(waves:getAmplitudeRate(), 0.5)
  -- The interval action's table has its own pair: it keeps no rate, whatever the action.
  expect(CCActionInterval.getAmplitudeRate(waves), 0, "the interval action's rate of an effect")
  CCActionInterval.setAmplitudeRate(waves, 0.25)
  near(waves:getAmplitudeRate(), 0.5, "the effect's rate after the interval action's setter")
  local fresh = waves:getGrid()
  expect(tolua.type(fresh), "CCGridBase")
  expect(CCGridAction:create(1, CCSize(2, 2)):getGrid(), nil, "a plain grid action makes no grid")

  node:runAction(waves)
  advance(0)
  advance(0.25)
  local grid = node:getGrid()
  expect(tolua.type(grid), "CCGridBase")
  local v = waves:vertex(CCPoint(0, 0))
  near(v.x, 0)
  local o = waves:originalVertex(CCPoint(15, 10))
  expect(o.x > 0, true)
  local moved = ccVertex3F()
  moved.x, moved.y, moved.z = 1, 2, 3
  waves:setVertex(CCPoint(1, 1), moved)
  near(waves:vertex(CCPoint(1, 1)).z, 3)

  local lens = CCLens3D:create(1, CCSize(4, 4), CCPoint(10, 10), 20)
  local p = lens:getPosition()
  p.x = 99
  near(lens:getPosition().x, 10, "getPosition gives a copy")
  lens:setPosition(CCPoint(5, 6))
  near(lens:getPosition().y, 6)

  local tiles = CCShakyTiles3D:create(1, CCSize(4, 4), 2, false)
  node:stopAllActions()
  node:runAction(tiles)
  advance(0)
  advance(0.1)
  local q = tiles:originalTile(CCPoint(3, 3))
  expect(q.tr.x > q.bl.x, true)
  tiles:setTile(CCPoint(0, 0), ccQuad3())

  expect(CCTurnOffTiles:create(1, CCSize(4, 4), 5):shuffle(7, 1), 7)
  expect(CCShuffleTiles:create(1, CCSize(4, 4), 5):shuffle(7, 0), 7)
  expect(tolua.type(CCTurnOffTiles:create(1, CCSize(4, 4))), "CCTurnOffTiles")

  -- A sequence of effects with reuse and stop, and the amplitude wrappers.
  node:stopAllActions()
  node:runAction(CCSequence:create({
    CCAccelDeccelAmplitude:create(CCRipple3D:create(0.2, CCSize(8, 8), CCPoint(30, 30), 40, 2, 10), 0.2),
    CCReuseGrid:create(1),
    CCDeccelAmplitude:create(CCLiquid:create(0.2, CCSize(8, 8), 1, 5), 0.2),
    CCAccelAmplitude:create(CCWaves:create(0.2, CCSize(8, 8), 1, 5, true, true), 0.2),
    CCTwirl:create(0.1, CCSize(8, 8), CCPoint(20, 20), 1, 2),
    CCFlipX3D:create(0.1), CCFlipY3D:create(0.1), CCShaky3D:create(0.1, CCSize(4, 4), 2, true),
    CCPageTurn3D:create(0.1, CCSize(4, 4)), CCShatteredTiles3D:create(0.1, CCSize(4, 4), 3, true),
    CCShuffleTiles:create(0.1, CCSize(4, 4), 9), CCFadeOutTRTiles:create(0.1, CCSize(4, 4)),
    CCFadeOutBLTiles:create(0.1, CCSize(4, 4)), CCFadeOutUpTiles:create(0.1, CCSize(4, 4)),
    CCFadeOutDownTiles:create(0.1, CCSize(4, 4)), CCWavesTiles3D:create(0.1, CCSize(4, 4), 1, 3),
    CCJumpTiles3D:create(0.1, CCSize(4, 4), 1, 3), CCSplitRows:create(0.1, 3), CCSplitCols:create(0.1, 3),
    CCStopGrid:create() }))
  for _ = 1, 50 do advance(0.05) end
  expect(node:numberOfRunningActions(), 0)
  node:setGrid(nil)
  expect(node:getGrid(), nil)
end

function s.badInput()
  -- Sizes no grid can have give nil.
  for _, size in ipairs({ CCSize(0, 4), CCSize(-1, 2), CCSize(1.5, 2), CCSize(0 / 0, 1), CCSize(1e9, 1e9),
                          CCSize(300, 300) }) do
    expect(CCWaves3D:create(1, size, 1, 1), nil, "waves of " .. size.width .. "x" .. size.height)
    expect(CCShakyTiles3D:create(1, size, 1, true), nil, "shaky tiles of " .. size.width .. "x" .. size.height)
  end
  expect(CCSplitRows:create(1, 0), nil)
  expect(CCSplitCols:create(1, 1e12), nil)
  -- Every other effect with a size: the same sizes give nil, never a grid that
  -- cannot be made or indexed.
  local makers = {
    function(size) return CCLens3D:create(1, size, CCPoint(1, 1), 5) end,
    function(size) return CCRipple3D:create(1, size, CCPoint(1, 1), 5, 1, 1) end,
    function(size) return CCShaky3D:create(1, size, 1, true) end,
    function(size) return CCLiquid:create(1, size, 1, 1) end,
    function(size) return CCWaves:create(1, size, 1, 1, true, true) end,
    function(size) return CCTwirl:create(1, size, CCPoint(1, 1), 1, 1) end,
    function(size) return CCPageTurn3D:create(1, size) end,
    function(size) return CCShatteredTiles3D:create(1, size, 1, true) end,
    function(size) return CCShuffleTiles:create(1, size, 1) end,
    function(size) return CCFadeOutTRTiles:create(1, size) end,
    function(size) return CCFadeOutBLTiles:create(1, size) end,
    function(size) return CCFadeOutUpTiles:create(1, size) end,
    function(size) return CCFadeOutDownTiles:create(1, size) end,
    function(size) return CCTurnOffTiles:create(1, size) end,
    function(size) return CCTurnOffTiles:create(1, size, 3) end,
    function(size) return CCWavesTiles3D:create(1, size, 1, 1) end,
    function(size) return CCJumpTiles3D:create(1, size, 1, 1) end,
  }
  for k, make in ipairs(makers) do
    for _, size in ipairs({ CCSize(0, 4), CCSize(4, -1), CCSize(1 / 0, 2), CCSize(2, 0 / 0), CCSize(1e9, 1),
                            CCSize(2.5, 2), CCSize(300, 300) }) do
      expect(make(size), nil, "effect " .. k .. " of " .. size.width .. "x" .. size.height)
    end
    expect(make(CCSize(4, 4)) ~= nil, true, "effect " .. k .. " of 4x4")
  end
  expect(CCSplitRows:create(1, -1), nil)
  expect(CCSplitCols:create(1, 70000), nil)
  expect(CCAccelAmplitude:create(nil, 1), nil)

  -- Accessors before the effect runs, outside its grid, or on a grid of the other kind.
  local waves = CCWaves3D:create(1, CCSize(4, 4), 1, 1)
  fails(function() waves:vertex(CCPoint(0, 0)) end, "does not run")
  node:runAction(waves)
  advance(0)
  fails(function() waves:vertex(CCPoint(5, 0)) end, "outside")
  fails(function() waves:setVertex(CCPoint(-1, 0), ccVertex3F()) end, "outside")
  fails(function() waves:originalVertex(CCPoint(0 / 0, 0)) end, "outside")
  local fade = CCFadeOutTRTiles:create(1, CCSize(4, 4))
  fails(function() fade:turnOffTile(CCPoint(0, 0)) end, "does not run")
  node:stopAllActions()
  node:runAction(CCReuseGrid:create(1))
  node:runAction(fade)
  advance(0)
  fails(function() fade:tile(CCPoint(0, 0)) end, "does not run", "a tiled effect on a 3D grid")
  fails(function() CCShuffleTiles:create(1, CCSize(4, 4), 1):shuffle(7, 3) end, "count")
  node:stopAllActions()

  -- Every function of the grid tables with hostile arguments, on actions that
  -- run, that ran and that never ran: errors are fine, crashes are not.
  local classes = { "CCGridAction", "CCAccelDeccelAmplitude", "CCGrid3DAction", "CCTiledGrid3DAction",
    "CCAccelAmplitude", "CCDeccelAmplitude", "CCStopGrid", "CCReuseGrid", "CCWaves3D", "CCFlipX3D", "CCFlipY3D",
    "CCLens3D", "CCRipple3D", "CCShaky3D", "CCLiquid", "CCWaves", "CCTwirl", "CCPageTurn3D", "CCShakyTiles3D",
    "CCShatteredTiles3D", "CCShuffleTiles", "CCFadeOutTRTiles", "CCFadeOutBLTiles", "CCFadeOutUpTiles",
    "CCFadeOutDownTiles", "CCTurnOffTiles", "CCWavesTiles3D", "CCJumpTiles3D", "CCSplitRows", "CCSplitCols",
    "CCTransitionPageTurn" }
  local running3D = CCWaves3D:create(5, CCSize(4, 4), 1, 1)
  local runningTiles = CCShuffleTiles:create(5, CCSize(4, 4), 3)
  local other = CCLayerColor:create(ccc4(0, 255, 0, 255))
  scene:addChild(other)
  node:runAction(running3D)
  other:runAction(runningTiles)
  advance(0)
  local objects = { running3D, runningTiles, CCFadeOutUpTiles:create(1, CCSize(2, 2)), CCTurnOffTiles:create(1, CCSize(3, 3)),
    CCNode:create(), node, running3D:getGrid() }
  local values = { false, true, 0, 1, -1, 7, 0 / 0, 1 / 0, -1 / 0, 2 ^ 31, 2 ^ 32, -2 ^ 63, 1e300, 0.5, "", "a",
    CCSize(0, 0), CCSize(4, 4), CCSize(-3, 1e30), CCSize(0 / 0, 2), CCPoint(1, 1), CCPoint(4, 4), CCPoint(-1, 9),
    CCPoint(0 / 0, 1), ccVertex3F(), ccQuad3(), CCScene:create(), function() end, {} }
  for _, o in ipairs(objects) do values[#values + 1] = o end
  -- Every function, the ownership calls among them.
  sweep.run({ classes = classes, skipped = {}, random = sweep.random(17), values = values, selves = objects,
    trials = 16, maxArgs = 5, afterClass = function() advance(0.05) end })
  node:stopAllActions()
  other:stopAllActions()
  for _ = 1, 5 do advance(0.1) end
end

-- The transitions that tile or bend the scene they leave.
local tileKinds = {
  function(n) return CCTransitionTurnOffTiles:create(0.2, n) end,
  function(n) return CCTransitionFadeTR:create(0.2, n) end,
  function(n) return CCTransitionFadeBL:create(0.2, n) end,
  function(n) return CCTransitionFadeUp:create(0.2, n) end,
  function(n) return CCTransitionFadeDown:create(0.2, n) end,
  function(n) return CCTransitionPageTurn:create(0.2, n) end,
}

function s.transitions()
  local makers = {
    function(n) return CCTransitionSplitCols:create(0.2, n) end,
    function(n) return CCTransitionSplitRows:create(0.2, n) end,
    function(n) return CCTransitionPageTurn:create(0.2, n, true) end,
    function(n) return CCTransitionFlipX:create(0.2, n) end,
    function(n) return CCTransitionFlipX:create(0.2, n, kCCTransitionOrientationLeftOver) end,
    function(n) return CCTransitionFlipY:create(0.2, n) end,
    function(n) return CCTransitionFlipAngular:create(0.2, n, kCCTransitionOrientationRightOver) end,
    function(n) return CCTransitionZoomFlipX:create(0.2, n) end,
    function(n) return CCTransitionZoomFlipY:create(0.2, n, kCCTransitionOrientationDownOver) end,
    function(n) return CCTransitionZoomFlipAngular:create(0.2, n) end,
    function(n) return CCTransitionProgress:create(0.2, n) end,
    function(n) return CCTransitionProgressRadialCCW:create(0.2, n) end,
    function(n) return CCTransitionProgressRadialCW:create(0.2, n) end,
    function(n) return CCTransitionProgressHorizontal:create(0.2, n) end,
    function(n) return CCTransitionProgressVertical:create(0.2, n) end,
    function(n) return CCTransitionProgressInOut:create(0.2, n) end,
    function(n) return CCTransitionProgressOutIn:create(0.2, n) end,
  }
  for i, make in ipairs(tileKinds) do table.insert(makers, i, make) end
  for i, make in ipairs(makers) do
    local nextScene = CCScene:create()
    nextScene:addChild(CCLayerColor:create(ccc4(0, 0, 255, 255)))
    local t = make(nextScene)
    expect(t ~= nil, true, "transition " .. i)
    director:replaceScene(t)
    for _ = 1, 8 do advance(0.05) end
    scene = nextScene
  end
  local turn = CCTransitionPageTurn:create(1, CCScene:create(), true)
  expect(tolua.type(turn:actionWithSize(CCSize(4, 4))), "CCActionInterval")
  expect(CCTransitionPageTurn:create(1, nil), nil)
  expect(CCTransitionFadeUp:create(1, nil), nil)
  -- Flips and progress transitions with bad arguments: nil for no scene, an
  -- error for a value that is no scene, never a crash.
  local badMakers = {
    function(...) return CCTransitionFlipX:create(...) end,
    function(...) return CCTransitionFlipY:create(...) end,
    function(...) return CCTransitionFlipAngular:create(...) end,
    function(...) return CCTransitionZoomFlipX:create(...) end,
    function(...) return CCTransitionZoomFlipY:create(...) end,
    function(...) return CCTransitionZoomFlipAngular:create(...) end,
    function(...) return CCTransitionProgress:create(...) end,
    function(...) return CCTransitionProgressRadialCCW:create(...) end,
    function(...) return CCTransitionProgressRadialCW:create(...) end,
    function(...) return CCTransitionProgressHorizontal:create(...) end,
    function(...) return CCTransitionProgressVertical:create(...) end,
    function(...) return CCTransitionProgressInOut:create(...) end,
    function(...) return CCTransitionProgressOutIn:create(...) end,
  }
  for i, make in ipairs(badMakers) do
    expect(make(1, nil), nil, "no scene " .. i)
    expect(make(1, director:getRunningScene()), nil, "the running scene " .. i)
    fails(function() make(1, CCNode:create()) end, nil, "a node " .. i)
    -- A duration that is no number reads as 0: a transition that hands over at once.
    pcall(make, "x", CCScene:create())
  end
  pcall(CCTransitionFlipX.create, CCTransitionFlipX, 1, CCScene:create(), "left")
  expect(tolua.type(CCTransitionProgressInOut:create(1, CCScene:create())), "CCTransitionProgressInOut")
  expect(CCTransitionZoomFlipY:create(1, CCScene:create()):getTag(), -1)
end

-- A tile transition pushed over the running scene, whose actions the script
-- stops half way (tileKinds x tileStops, by number): once the transition has
-- handed over and the scene is popped back to, no grid of the transition's
-- stays on over it. gridOn(node) (set by the test) tells whether the node's
-- grid is active.
local tileStops = {
  function(n) n:stopAllActions() end,
  function() director:getActionManager():removeAllActions() end,
  function(n) n:cleanup() end,
}
local tileStop

function s.pushTile(which)
  local kind, way = which:match("^(%d+) (%d+)$")
  tileStop = tileStops[tonumber(way)]
  local nextScene = CCScene:create()
  nextScene:addChild(CCLayerColor:create(ccc4(0, 0, 255, 255)))
  director:pushScene(tileKinds[tonumber(kind)](nextScene))
end

function s.stopTile()
  advance(0) -- the first pass starts the clocks
  advance(0.1)
  expect(gridOn(scene), true, "the tiles half way")
  tileStop(scene)
  advance(0.15)
  advance(0)
end

function s.popTile()
  expect(tolua.type(director:getRunningScene()), "CCScene", "handed over")
  director:popScene()
end

function s.checkTile()
  expect(director:getRunningScene() == scene, true, "popped back to")
  expect(gridOn(scene), false, "the grid on the scene popped back to")
end

function s.teardown()
  if scene then scene:removeAllChildrenWithCleanup(true) end
  scene, node = nil, nil
end

return s
