-- animation_test.lua: the game's frame animations from Lua. The test writes,
-- into a folder on the search paths, "w.png" (8x8 white), "walk.anim" (10 fps,
-- 4 frames, the sound "step.wav"; layer 0 shows w.png at (10 i, 0) in frame i,
-- layer 1 is hidden until frame 2), "still.anim" (a frame rate of 0) and files
-- that are refused: "cut.anim" (walk.anim cut short), "nan.anim", "zero.anim"
-- and "wide.anim". advance(dt) (set by the test) steps the director's
-- scheduler, and with it the action manager.
local director = CCDirector:sharedDirector()

local check = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "../support/check.lua")
local expect, near, fails = check.expect, check.nearWithin(1e-3), check.fails

local s = {}
local scene, layer
local kept = {}

local function child(node, i)
  return tolua.cast(node:getChildren():objectAtIndex(i or 0), "CCNode")
end

function s.build()
  scene = CCScene:create()
  layer = CCLayer:create()
  scene:addChild(layer)
  director:runWithScene(scene)
end

function s.teardown()
  kept = {}
  Animation:disposeAnimationDataManager()
end

function s.registration()
  expect(kRemove, 0, "kRemove")
  expect(kNotRemove, 1, "kNotRemove")
  expect(kAsChild, 2, "kAsChild")
  expect(rawget(Animation, "kAsChild"), nil, "constants live in the global table")
  for _, name in ipairs{"create", "setPosition", "setRotation", "setVisible", "move", "rotate", "insert",
                        "remove", "getFrameIndex", "getFrameCount", "getFps", "setFps", "setZOrder",
                        "setScale", "setClipRect", "disposeAnimationDataManager"} do
    expect(type(rawget(Animation, name)), "function", name)
  end
end

function s.play()
  local a = Animation:create("walk.anim", layer)
  expect(tolua.type(a), "Animation")
  expect(a:getFrameCount(), 4, "frame count")
  expect(a:getFps(), 10, "fps")
  near(a:getDuration(), 0.4, "an interval action of frames / fps")
  expect(layer:getChildrenCount(), 1, "the container joined the parent at once")
  local container = child(layer)
  expect(container:getChildrenCount(), 0, "nothing is shown before the first step")

  -- The engine takes it as any action.
  layer:runAction(a)
  advance(0)
  expect(a:getFrameIndex(), 0)
  expect(container:getChildrenCount(), 1, "layer 1 is hidden in frame 0 and has no sprite yet")
  advance(0.15)
  expect(a:getFrameIndex(), 1)
  near(child(container):getPositionX(), 10, "layer 0 in frame 1")
  advance(0.1)
  expect(a:getFrameIndex(), 2)
  expect(container:getChildrenCount(), 2, "layer 1 shows its image from frame 2")
  near(child(container, 1):getPositionY(), 5)
  advance(0.1)
  expect(a:getFrameIndex(), 3)
  near(child(container, 1):getPositionY(), 6, "a keep record moves the layer")
  advance(0.2)
  kept.a = a
end

function s.playAfterFrame()
  -- The finished action was let go, and its container went with it.
  expect(layer:getChildrenCount(), 0, "the container left")
  fails(function() return kept.a:getFrameIndex() end, "destroyed")
end

function s.moveAndRotate()
  local a = Animation:create("walk.anim", layer)
  local container = child(layer)
  a:setPosition(CCPoint(20, 30))
  near(container:getPositionX(), 20)
  a:setRotation(10)
  near(container:getRotation(), 10)
  a:setScale(2)
  near(container:getScaleX(), 2)
  a:setZOrder(7)
  expect(container:getZOrder(), 7)
  a:setVisible(false)
  expect(container:isVisible(), false)
  a:setVisible(true)

  a:move(CCPoint(50, 60), 0, -1)
  a:rotate(40, 1, 3)
  layer:runAction(a)
  -- Steps of 0.12 s land inside frames 1, 2 and 3 whatever the float sums.
  advance(0)
  near(container:getPositionX(), 20, "frame 0 is the start of the move")
  advance(0.12)
  near(container:getPositionX(), 30)
  near(container:getPositionY(), 40)
  near(container:getRotation(), 10, "the rotation starts at frame 1")
  advance(0.12)
  near(container:getRotation(), 25)
  advance(0.12)
  near(container:getPositionX(), 50)
  near(container:getPositionY(), 60)
  near(container:getRotation(), 40)
end

function s.insert()
  local a = Animation:create("walk.anim", layer)
  local container = child(layer)
  local mine = CCSprite:create("w.png")
  mine:setPosition(CCPoint(100, 0))
  layer:addChild(mine)
  a:insert(mine, 0, kNotRemove)
  expect(mine:getParent(), layer, "a kNotRemove node stays under its own parent")
  near(mine:getPositionX(), 100, "frame 0 applied at once")

  local inside = CCNode:create()
  inside:retain()  -- to look at it once the animation is gone
  a:insert(inside, 1, kAsChild)
  expect(inside:getParent(), container)
  expect(inside:getZOrder(), 1)
  a:setClipRect(CCRect(0, 0, 4, 4), 0)

  layer:runAction(a)
  advance(0)
  advance(0.25)
  near(mine:getPositionX(), 120, "the frame adds to the node's own place")
  expect(inside:isVisible(), true, "a plain node shows in an image frame")
  advance(0.1)
  advance(0.2)
  kept.mine, kept.inside = mine, inside
end

function s.insertAfterFrame()
  expect(layer:getChildrenCount(), 1, "only the kNotRemove node is left")
  expect(kept.mine:getParent(), layer)
  near(kept.mine:getPositionX(), 130, "as the last frame left it")
  expect(kept.inside:getParent(), nil, "a kAsChild node went with the container")
  kept.inside:release()

  -- A clipped layer and the script's own remove.
  local a = Animation:create("walk.anim", layer)
  a:setClipRect(CCRect(0, 0, 4, 4), 0)
  layer:runAction(a)
  advance(0)
  local container = child(layer, 1)
  expect(container:getChildrenCount(), 1)
  a:remove()
  expect(layer:getChildrenCount(), 1, "the container left its parent")
  advance(0.15)
  expect(a:getFrameIndex(), 1, "the action goes on with its container out of the scene")
  advance(0.4)
end

function s.refused()
  expect(Animation:create(nil, layer), nil, "no file name")
  expect(Animation:create("walk.anim", nil), nil, "no parent")
  fails(function() Animation:create("walk.anim", {}) end, "bad argument #3 to 'create' (expected CCNode)")
  fails(function() return Animation:create("walk.anim", CCPoint(1, 1)) end,
    "bad argument #3 to 'create' (expected CCNode)")
  expect(Animation:create({}, layer), nil, "a table as name")
  expect(Animation:create("missing.anim", layer), nil, "a missing file")
  expect(Animation:create("cut.anim", layer), nil, "a file cut short")
  expect(Animation:create("nan.anim", layer), nil, "a NaN scale")
  expect(Animation:create("zero.anim", layer), nil, "a zero byte in a name")
  expect(Animation:create("wide.anim", layer), nil, "more layers than records")
  expect(Animation:create("still.anim", layer), nil, "a frame rate of 0")
  -- The dot form leaves the name at index 1, which is not read, and the
  -- parent where the name goes.
  fails(function() Animation.create("walk.anim", layer) end, "bad argument #2 to 'create' (expected string)")
  expect(layer:getChildrenCount(), 0, "no container was left behind")
end

function s.selves()
  local calls = {
    setPosition = {CCPoint(1, 1)}, setRotation = {1}, setVisible = {true}, move = {CCPoint(1, 1), 0, 1},
    rotate = {1, 0, 1}, insert = {CCNode:create(), 0, 0}, remove = {}, getFrameIndex = {},
    getFrameCount = {}, getFps = {}, setFps = {5}, setZOrder = {1}, setScale = {1},
    setClipRect = {CCRect(0, 0, 1, 1), 0},
  }
  local node = CCNode:create()
  for name, args in pairs(calls) do
    expect(select("#", Animation[name](nil, unpack(args))), 0, name .. " with a nil self")
    fails(function() Animation[name](node, unpack(args)) end, "Animation")
    fails(function() Animation[name]({}, unpack(args)) end, "self")
  end
  expect(select("#", Animation:disposeAnimationDataManager()), 0)
  expect(layer:getChildrenCount(), 0)
end

function s.hostile()
  local a = Animation:create("walk.anim", layer)
  local container = child(layer)
  a:setFps(0)
  near(a:getDuration(), 0.4, "a frame rate of 0 is ignored")
  a:setFps(-2)  -- the low byte: 254
  expect(a:getFps(), 10, "the file's rate stays")
  a:setFps("fast")
  a:setFps(10)
  -- Frames that no frame number names (NaN, the infinities, 2^32 and past:
  -- never frame 0 or 1 again, nor the -1 that names the last) move and turn
  -- nothing.
  for _, frames in ipairs({ { 0 / 0, 1 }, { 0, 0 / 0 }, { 0, 1e300 }, { -1 / 0, 1 }, { 2 ^ 32, 2 ^ 32 + 1 },
                            { 0, 2 ^ 32 - 1 } }) do
    a:move(CCPoint(5, 5), frames[1], frames[2])
    a:rotate(30, frames[1], frames[2])
  end
  a:move(CCPoint(5, 5), 3, 2)
  a:move({x = 5, y = 5}, 0, 1)
  a:move(nil, 0, 1)
  a:rotate("x", nil, true)
  a:rotate(10, -5, 2)
  -- A layer that no index names (past the layers, negative, NaN, 2^32 and
  -- past: never layer 0 or 1 again) takes no node.
  for _, index in ipairs({ -1, 0 / 0, 2, 1 / 0, 2 ^ 32, 2 ^ 32 + 1, 1e300 }) do
    local n = CCNode:create()
    a:insert(n, index, kAsChild)
    expect(n:getParent(), nil, "a node inserted at layer " .. index)
  end
  fails(function() a:insert({}, 0, kAsChild) end, "bad argument #2 to 'insert' (expected CCNode)")
  fails(function() return a:insert(CCNode:create(), CCPoint(1, 1), kAsChild) end,
    "bad argument #3 to 'insert' (expected number)")
  a:insert(CCNode:create(), 1, 99)
  a:setClipRect({}, 0)
  a:setClipRect(CCRect(0, 0, 1, 1), 1e10)
  a:setClipRect(CCRect(0, 0, 1, 1), -1)
  a:setPosition({x = 1})
  a:setPosition(nil)
  a:setZOrder(1e300)
  a:setScale("big")
  expect(container:getPositionX(), 0, "nothing moved the container")

  -- A copy plays the same file in a container of its own; the script owns it.
  local c = tolua.cast(a:copy(), "Animation")
  expect(c:getFrameCount(), 4)
  expect(layer:getChildrenCount(), 2, "the copy's container")
  c:release()
  expect(layer:getChildrenCount(), 1, "the released copy took its container")
  expect(a:reverse(), nil, "no reverse")
  layer:runAction(a)
  advance(0)
  for _ = 1, 5 do advance(0.1) end
  expect(container:getPositionX(), 0, "the container was not moved")
  expect(container:getRotation(), 0, "the container was not turned")

  -- Nor do they name a layer to clip: only layer 1, named as 1, is clipped.
  local b = Animation:create("walk.anim", layer)
  local clipped = child(layer, 1)
  for _, index in ipairs({ 0 / 0, 2 ^ 32, 2 ^ 32 + 1, 1 / 0 }) do
    b:setClipRect(CCRect(0, 0, 1, 1), index)
  end
  b:setClipRect(CCRect(0, 0, 2, 2), 1)
  layer:runAction(b)
  advance(0)
  for _ = 1, 3 do advance(0.1) end
  expect(clipped:getChildrenCount(), 2, "both layers show")
  for i, want in ipairs({ "no clipping node", "a clipping node" }) do
    local clipper = tolua.cast(clipped:getChildren():objectAtIndex(i - 1), "CCClippingNode")
    expect(clipper and "a clipping node" or "no clipping node", want, "layer " .. (i - 1))
  end
  advance(0.2)
end

function s.repeatAndDispose()
  local a = Animation:create("walk.anim", layer)
  a:move(CCPoint(40, 0), 0, 3)
  layer:runAction(CCRepeat:create(a, 2))
  local container = child(layer)
  advance(0)
  advance(0.1)
  -- The cache goes while the animation plays: its data stays with it.
  Animation:disposeAnimationDataManager()
  advance(0.2)
  near(container:getPositionX(), 40, "the move ends with the first pass")
  advance(0.15)
  near(container:getPositionX(), 40, "a repeat does not move it again")
  advance(0.4)
  kept.a = a
  -- A new cache reads the file again.
  local b = Animation:create("walk.anim", layer)
  expect(b:getFrameCount(), 4)
  b:remove()
end

function s.repeatAndDisposeAfterFrame()
  expect(layer:getChildrenCount(), 0, "both containers are gone")
  fails(function() return kept.a:getFps() end, "destroyed")
end

return s
