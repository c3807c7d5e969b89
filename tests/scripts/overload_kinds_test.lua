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

for _, case in ipairs({
  { function() node:setPosition(size) end, "bad argument #2 to 'setPosition' (expected number or CCPoint)" },
  { function() node:setPosition(holder) end, "bad argument #2 to 'setPosition' (expected number or CCPoint)" },
  { function() node:setPosition(1, size) end, "bad argument #3 to 'setPosition' (expected number)" },
  { function() node:setPosition(node, 1) end, "bad argument #2 to 'setPosition' (expected number or CCPoint)" },
  { function() parent:addChild(size) end, "bad argument #2 to 'addChild' (expected CCNode)" },
  { function() node:setGLServerState(size) end, "bad argument #2 to 'setGLServerState' (expected number)" },
  { function() local _ = CCSprite:create(node) end, "bad argument #2 to 'create' (expected string)" },
  { function() local _ = dict:objectForKey(node) end, "bad argument #2 to 'objectForKey' (expected string or number)" },
  { function() widget:setBright(node) end, "bad argument #2 to 'setBright' (expected boolean)" },
  { function() center:postNotification(node) end, "bad argument #2 to 'postNotification' (expected string)" },
  { function() local _ = CCLayerColor:create(ccc4(1, 2, 3, 4), size) end, "bad argument #3 to 'create' (expected number)" },
}) do
  local ok, err = pcall(case[1])
  assert(not ok, "no error, want: " .. case[2])
  assert(string.find(tostring(err), case[2], 1, true), tostring(err))
end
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
