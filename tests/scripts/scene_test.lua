-- scene_test.lua: a scene built from Lua on the running director; the test calls
-- these steps between frames and injects touches, keys and readings natively.
local director = CCDirector:sharedDirector()
local log = {}
local function add(s) log[#log + 1] = s end
local function taken()
  local s = table.concat(log, ",")
  log = {}
  return s
end
local check = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "support/check.lua")
local expect = check.expect

local s = {}
local scene, layer, parent, child, sprite, multi
local entry, ticks, updates = nil, {}, 0

function s.build()
  assert(director == CCDirector:sharedDirector(), "one director")
  expect(director:getRunningScene(), nil, "running scene before any")
  scene = CCScene:create()
  layer = CCLayer:create()
  layer:registerScriptTouchHandler(function(phase, x, y)
    add(string.format("%s %.0f %.0f", phase, x, y))
    return x < 32  -- claims touches that begin on the left half
  end)
  layer:setTouchEnabled(true)
  layer:registerScriptKeypadHandler(function(key) add(key) end)
  layer:setKeypadEnabled(true)
  layer:registerScriptAccelerateHandler(function(x, y, z, t) add(string.format("acc %g %g %g %g", x, y, z, t)) end)

  parent = CCNode:create()
  child = CCNode:create()
  parent:registerScriptHandler(function(event) add("parent." .. event) end)
  child:registerScriptHandler(function(event) add("child." .. event) end)
  parent:addChild(child, 5, 7)
  layer:addChild(parent)
  sprite = CCSprite:create()
  sprite:setPosition(CCPoint(10, 20))
  layer:addChild(sprite, 1, 2)
  scene:addChild(layer)

  -- A per-frame update on a node and a function on the director's scheduler.
  parent:scheduleUpdateWithPriorityLua(function(dt) updates = updates + 1 end, 0)
  entry = director:getScheduler():scheduleScriptFunc(function(dt) ticks[#ticks + 1] = dt end, 0, false)
  assert(entry > 0)
  expect(director:getScheduler():scheduleScriptFunc(function() add("paused ran") end, 0, true) > entry, true,
         "entry ids grow")
  director:runWithScene(scene)
end

function s.running()
  assert(director:getRunningScene() == scene, "the scene runs after a frame")
  expect(taken(), "child.enter,parent.enter", "enter events, child first")
  assert(layer:isRunning() and child:isRunning())
  assert(layer:getChildByTag(2) == sprite, "the same sprite value")
  expect(tolua.type(layer:getChildByTag(2)), "CCSprite")
  expect(parent:getChildByTag(7), child)
  expect(layer:getChildrenCount(), 2)
  local w = director:getWinSize()
  expect(w.width, 64); expect(w.height, 96)
  local size = layer:getContentSize()
  expect(size.width, 64, "a layer takes the window size")
end

function s.ticked()
  assert(#ticks >= 1, "the scheduled function ran")
  for _, dt in ipairs(ticks) do assert(type(dt) == "number" and dt >= 0) end
  assert(updates >= 1, "the node update ran")
  director:getScheduler():unscheduleScriptEntry(entry)
  parent:unscheduleUpdate()
  ticks, updates = {}, 0
end

function s.quiet()
  expect(#ticks, 0, "no call after unscheduling")
  expect(updates, 0, "no update after unscheduleUpdate")
  expect(taken(), "", "the paused entry never runs")
end

function s.touches(want)
  expect(taken(), want, "layer events")
end

function s.teardown()
  parent:removeFromParentAndCleanup(true)
  local events = taken()
  local exitParent, exitChild = events:find("parent.exit"), events:find("child.exit")
  assert(exitParent and exitChild and exitParent < exitChild, "exit reaches the parent first: " .. events)
  assert(events:find("parent.cleanup") and events:find("child.cleanup"), events)
  assert(not events:find("Transition"), "no transition events: " .. events)
  layer:unregisterScriptTouchHandler()
end

function s.layers()
  local opaque = ccColor4B(); opaque.r, opaque.a = 255, 255
  local red = CCLayerColor:create(opaque)
  expect(red:getContentSize().width, 64, "a colour layer of the window's size")
  local c = ccColor4B(); c.g = 300; c.a = 255
  local small = CCLayerColor:create(c, 100, 50)
  expect(small:getContentSize().height, 50)
  expect(small:getColor().g, 44, "a byte keeps its low 8 bits")
  local g0 = CCLayerGradient:create()
  local g2 = CCLayerGradient:create(c, c)
  local g3 = CCLayerGradient:create(c, c, CCPoint(1, 0))
  expect(g3:getVector().x, 1)
  assert(g0 and g2 and g3)

  local rgba = CCLayerRGBA:create()
  local kept = rgba:getColor()
  local blue = ccColor3B(); blue.b = 200
  rgba:setColor(blue)
  expect(kept.b, 200, "a reference result follows the layer")
  local copy = small:getColor()
  small:setColor(blue)
  expect(copy.g, 44, "a colour layer's getColor is a copy")
  local view = rgba.__CCRGBAProtocol__
  view:setOpacity(300)
  expect(rgba:getOpacity(), 44, "the interface view reaches the layer")

  local a, b = CCLayer:create(), CCLayer:create()
  multi = CCLayerMultiplex:createWithLayer(a)
  multi:addLayer(b)
  assert(multi:getChildren():objectAtIndex(0) == a, "the first layer shows")
  multi:switchTo(1)
  expect(multi:getChildrenCount(), 1)
  assert(multi:getChildren():objectAtIndex(0) == b, "switchTo shows the second layer")
  multi:switchTo(5)  -- no such layer: ignored
  CCLayerMultiplex:create():switchTo(0)
  multi = nil
end

function s.deadValues()
  -- A colour reference and an interface view of a node die with the node.
  local node = CCNodeRGBA:new()
  assert(node:init())
  local colour, view = node:getColor(), node.__CCRGBAProtocol__
  node:setColor(ccc3(9, 0, 0))
  expect(colour.r, 9, "the reference reads the node")
  node:release()
  for _, f in ipairs({
    function() return colour.r end,
    function() return view:getOpacity() end,
    function() return node:getTag() end,
  }) do
    local ok, err = pcall(f)
    assert(not ok and err:find("destroyed", 1, true), tostring(err))
  end
end

return s
