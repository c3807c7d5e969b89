-- action_targets_test.lua: NumberTo and ProgressTo from Lua, run by a node's
-- action manager. advance(dt) (set by the test) steps the director's scheduler,
-- and with it the action manager. The test writes "bar.png" (40x8) into a
-- folder on the search paths.
local director = CCDirector:sharedDirector()

local check = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "../support/check.lua")
local expect, fails = check.expect, check.fails

local s = {}
local scene, layer

function s.build()
  scene = CCScene:create()
  layer = CCLayer:create()
  scene:addChild(layer)
  director:runWithScene(scene)
end

function s.teardown() end

function s.registration()
  expect(kNtoNone, 0) expect(kNtoCCLabelTTF, 1) expect(kNtoCCLabelBMFont, 2)
  expect(kNtoCCLabelAtlas, 3) expect(kNtoUILabel, 4)
  expect(kPtoNone, 0) expect(kPtoCCProgressTimer, 1) expect(kPtoUILoadingBar, 2)
  expect(rawget(NumberTo, "kNtoUILabel"), nil, "constants live in the global table")
  for _, name in ipairs{"create", "setPrefix", "setTarget"} do
    expect(type(rawget(NumberTo, name)), "function", name)
  end
  for _, name in ipairs{"create", "setTarget"} do
    expect(type(rawget(ProgressTo, name)), "function", name)
  end
end

-- A label counting up with a prefix and a bar filling, both run on the layer.
function s.run()
  local ttf = CCLabelTTF:create("", "Helvetica", 12)
  layer:addChild(ttf)
  local count = NumberTo:create(1, 0, 100)
  expect(tolua.type(count), "NumberTo")
  count:setPrefix("x")
  count:setPrefix("Gold ")
  count:setTarget(kNtoCCLabelTTF, ttf)
  layer:runAction(count)

  local label = UILabel:create()
  local down = NumberTo:create(1, 0, -10)
  down:setTarget(kNtoUILabel, label)
  layer:runAction(down)

  local bar = UILoadingBar:create()
  bar:loadTexture("bar.png")
  local fill = ProgressTo:create(1, 0, 100)
  expect(tolua.type(fill), "ProgressTo")
  fill:setTarget(kPtoUILoadingBar, bar)
  layer:runAction(fill)

  advance(0)
  advance(0.5)
  expect(ttf:getString(), "Gold 50")
  expect(label:getStringValue(), "-5")
  expect(bar:getPercent(), 50)
  advance(0.6)
  expect(ttf:getString(), "Gold 100")
  expect(label:getStringValue(), "-10")
  expect(bar:getPercent(), 100)
end

-- Nil selves skip, wrong selves and targets of a wrong kind raise errors,
-- odd targets are ignored.
function s.badArguments()
  local count = NumberTo:create("x", nil, {})
  expect(tolua.type(count), "NumberTo")
  NumberTo.setPrefix(nil, "a")
  NumberTo.setTarget(nil, 1, layer)
  ProgressTo.setTarget(nil, 1, layer)
  count:setPrefix(nil)
  count:setPrefix({})
  count:setTarget(kNtoUILabel, nil)
  fails(function() count:setTarget(kNtoUILabel, "not a node") end, "bad argument #3 to 'setTarget' (expected CCObject)")
  fails(function() return count:setTarget(count, layer) end, "bad argument #2 to 'setTarget' (expected number)")
  count:setTarget(1e30, layer)
  count:setTarget(kNtoCCLabelTTF, layer)
  layer:runAction(count)
  local fill = ProgressTo:create(0 / 0, 1e300, -1e300)
  fill:setTarget(kPtoUILoadingBar, CCNode:create())
  layer:runAction(fill)
  advance(0)
  advance(1)
  fails(function() NumberTo.setPrefix(fill, "a") end)
  fails(function() ProgressTo.setTarget(count, 2, layer) end)
end

return s
