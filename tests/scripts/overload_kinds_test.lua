-- overload_kinds_test.lua: an object or value that no variant of an overloaded
-- name takes at its position is a Lua error naming the function, the argument
-- and what the variants take there; numbers and the cases the variants tell
-- apart keep working as before.
local check = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "support/check.lua")
local expect = check.expect

local node = CCNode:create()
node:setPosition(11, 12)
local parent = CCNode:create()
local child = CCNode:create()
local dict = CCDictionary:create()
local widget = UIWidget:create()
local center = CCNotificationCenter:sharedNotificationCenter()
local size = CCSize(100, 200)
local holder = { [".c_instance"] = CCSize(1, 2) }
-- Reference results are typed "const CCPoint": the point variant takes a copy,
-- so it takes them as it takes a "CCPoint".
widget:setPosition(CCPoint(21, 22))
local constPoint = widget:getPosition()

-- What no variant takes is reported against the variant nearest the call (the
-- variants that take every argument given and lack only later ones, the one
-- with fewest parameters; else the one nearest in argument count), saying
-- what was given.
local refused = {
  { function() node:setPosition(size) end, "bad argument #2 to 'setPosition' (expected number or CCPoint, got CCSize)" },
  { function() node:setPosition(holder) end, "bad argument #2 to 'setPosition' (expected number or CCPoint, got CCSize)" },
  { function() node:setPosition(1, size) end, "bad argument #3 to 'setPosition' (expected number, got CCSize)" },
  { function() node:setPosition(node, 1) end, "bad argument #2 to 'setPosition' (expected number or CCPoint, got CCNode)" },
  { function() parent:addChild(size) end, "bad argument #2 to 'addChild' (expected CCNode, got CCSize)" },
  { function() node:setGLServerState(size) end, "bad argument #2 to 'setGLServerState' (expected number, got CCSize)" },
  { function() local _ = CCSprite:create(node) end, "bad argument #2 to 'create' (expected string, got CCNode)" },
  { function() local _ = dict:objectForKey(node) end, "bad argument #2 to 'objectForKey' (expected string or number, got CCNode)" },
  { function() widget:setBright(node) end, "bad argument #2 to 'setBright' (expected boolean, got CCNode)" },
  { function() center:postNotification(node) end, "bad argument #2 to 'postNotification' (expected string, got CCNode)" },
  { function() local _ = CCLayerColor:create(ccc4(1, 2, 3, 4), size) end, "bad argument #3 to 'create' (expected number, got CCSize)" },
  -- The first variant alone would name an argument the call never wrote.
  { function() local _ = CCLabelTTF:create("x") end, "bad argument #3 to 'create' (expected string, got no value)" },
  { function() local _ = CCLabelTTF:create("x", "DejaVu Sans", 8, nil) end, "bad argument #5 to 'create' (expected CCSize, got nil)" },
  { function() local _ = CCSprite.create("x.png") end, "bad argument #1 to 'create' (expected class CCSprite, got string)" },
  { function() local _ = CCSprite.create("x.png", CCRect(0, 0, 1, 1)) end, "bad argument #1 to 'create' (expected class CCSprite, got string)" },
  { function() local _ = CCSprite:create("x.png", size) end, "bad argument #3 to 'create' (expected CCRect, got CCSize)" },
}
-- Often enough that the JIT compiler, when on, compiles the calling loop.
for _, mode in ipairs({ "off", "on" }) do
  jit[mode]()
  for _ = 1, 30 do
    for _, case in ipairs(refused) do
      local ok, err = pcall(case[1])
      assert(not ok, "no error, want: " .. case[2])
      assert(string.find(tostring(err), case[2], 1, true), tostring(err))
    end
  end
end
jit.on()
local x, y = node:getPosition()
expect(x, 11, "x after the refused calls"); expect(y, 12, "y after the refused calls")
expect(parent:getChildrenCount(), 0, "no child added by a refused call")

-- What a variant takes at a position is no error there, even when the call as
-- a whole falls to the first variant; numbers convert as they always have.
for _, case in ipairs({
  { { CCPoint(1, 1), 9 }, 0, 9 },
  { { "a", "b" }, 0, 0 },
  { { nil, 4, n = 2 }, 0, 4 },
  { { {}, 5 }, 0, 5 },
  { { CCPoint(6, 7) }, 6, 7 },
  { { constPoint }, 21, 22 },
}) do
  node:setPosition(unpack(case[1], 1, case[1].n or #case[1]))
  x, y = node:getPosition()
  expect(x, case[2], "x"); expect(y, case[3], "y")
end
parent:addChild(child, 3, 4, child)
expect(child:getZOrder(), 0, "more values than any variant takes: the first variant")
return "ok"
