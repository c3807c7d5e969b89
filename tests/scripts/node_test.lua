-- node_test.lua: the node tables: overloads, value and reference results, children,
-- handlers and the guards against foreign or destroyed values.
local check = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "support/check.lua")
local expect, fails = check.expect, check.fails

-- setPosition: a point, two numbers, one number, a point and a number.
local node = CCNode:create()
for _, case in ipairs({
  { { CCPoint(3, 4) }, 3, 4 },
  { { 5, 6 }, 5, 6 },
  { { 7 }, 7, 0 },
  { { CCPoint(1, 1), 9 }, 0, 9 },
  { { "2", "3" }, 2, 3 },
}) do
  node:setPosition(unpack(case[1]))
  local x, y = node:getPosition()
  expect(x, case[2], "x"); expect(y, case[3], "y")
  expect(node:getPositionX(), case[2]); expect(node:getPositionY(), case[3])
end

-- addChild keeps or sets z order and tag by the variant that the arguments select.
local parent = CCNode:create()
for _, case in ipairs({
  { {}, 0, 11 }, { { 5 }, 5, 11 }, { { 5, 7 }, 5, 7 }, { { "6" }, 6, 11 }, { { 5, 7, 9 }, 0, 11 },
}) do
  local child = CCNode:create()
  child:setTag(11)
  parent:addChild(child, unpack(case[1]))
  expect(child:getZOrder(), case[2], "z order")
  expect(child:getTag(), case[3], "tag")
  expect(child:getParent(), parent)
  parent:removeChild(child)
end
expect(parent:getChildrenCount(), 0)
expect(CCNode:create():getChildren(), nil, "no children yet")
parent:addChild(CCNode:create(), 1, 3)
expect(tolua.type(parent:getChildren()), "CCArray")
assert(parent:getChildByTag(3) ~= nil and parent:getChildByTag(4) == nil)
parent:removeChildByTag(3, true)
expect(parent:getChildrenCount(), 0)

-- Value results are copies; the description has the tag.
node:setAnchorPoint(CCPoint(0.25, 0.5))
local anchor = node:getAnchorPoint()
anchor.x = 9
expect(node:getAnchorPoint().x, 0.25, "getAnchorPoint is a copy")
node:setContentSize(CCSize(10, 20))
expect(node:getContentSize().height, 20)
expect(node:boundingBox().size.width, 10)
expect(tolua.type(node:nodeToParentTransform()), "CCAffineTransform")
node:setTag(3)
expect(node:description(), "<CCNode | Tag = 3>")
node:setRotation(30); node:setScale(2); node:setScaleY(3); node:setSkewX(4); node:setVertexZ(1.5)
expect(node:getRotation(), 30); expect(node:getScaleX(), 2); expect(node:getScaleY(), 3)
expect(node:getSkewX(), 4); expect(node:getVertexZ(), 1.5)
node:setVisible(false); expect(node:isVisible(), false)
node:setOrderOfArrival(-1); expect(node:getOrderOfArrival(), 4294967295, "unsigned keeps the low 32 bits")
node:setGLServerState(1); expect(node:getGLServerState(), 1)
local world = node:convertToWorldSpace(CCPoint(1, 1))
expect(tolua.type(world), "CCPoint")
expect(node:convertTouchToNodeSpace(nil).x, 0, "no touch gives the origin")

-- User objects are retained; user data is a pointer the node never reads.
local obj = CCString:create("kept")
node:setUserObject(obj)
expect(node:getUserObject(), obj)
node:setUserObject(nil)
expect(node:getUserObject(), nil)
node:setUserData(nil)
expect(node:getUserData(), nil)

-- The parent pointer is weak: scripts may only clear it or keep the real parent.
local a, b = CCNode:create(), CCNode:create()
a:addChild(b)
b:setParent(CCNode:create())
expect(b:getParent(), a, "a foreign parent is refused")
b:setParent(a)
expect(b:getParent(), a)

-- Handlers: a function gives an id, anything else none (the handler before is
-- dropped); a second replaces the first.
local calls = {}
node:registerScriptHandler(function(e) calls[#calls + 1] = "first " .. e end)
node:registerScriptHandler(function(e) calls[#calls + 1] = "second " .. e end)
node:registerScriptHandler(42)
node:unregisterScriptHandler()
node:scheduleUpdateWithPriorityLua(function() end)
node:unscheduleUpdate()

-- Colour nodes: bytes keep their low 8 bits; getColor follows the node.
local rgba = CCNodeRGBA:new()
assert(rgba:init())
rgba:autorelease()
local colour = rgba:getColor()
local c = ccColor3B(); c.r = 300; c.g = -1; c.b = 2.7
rgba:setColor(c)
expect(colour.r, 44); expect(colour.g, 255); expect(colour.b, 2)
rgba:setOpacity(256); expect(rgba:getOpacity(), 0)
rgba:setOpacity(-1); expect(rgba:getOpacity(), 255)
rgba:setCascadeColorEnabled(true); expect(rgba:isCascadeColorEnabled(), true)
local view = rgba.__CCRGBAProtocol__
expect(tolua.type(view), "CCRGBAProtocol")
view:setOpacity(128); expect(rgba:getOpacity(), 128)
expect(view:getColor().r, 44)
expect(rgba:isOpacityModifyRGB(), false)
local mine = CCNodeRGBA:new()
assert(mine:init())
expect(mine:retainCount(), 1)
mine:delete()  -- releases the script's reference
local lent = CCNodeRGBA()  -- Lua's; its collector releases, so a parent keeps it
parent:addChild(lent, 0, 77)
lent = nil
collectgarbage(); collectgarbage()
assert(parent:getChildByTag(77) ~= nil, "the child outlives its Lua value")
expect(parent:getChildByTag(77):getTag(), 77)

-- Wrong or missing selves and arguments raise errors.
fails(function() return CCNode.getTag(CCArray:create()) end, "invalid 'self'")
fails(function() return CCNode.getTag(nil) end, "invalid 'self'")
fails(function() return CCNodeRGBA.getOpacity(CCNode:create()) end, "invalid 'self'")
assert(rawget(CCNodeRGBA, "create") == nil and rawget(CCNode, "setZOrder") == nil, "only the listed names")
fails(function() return node:addChild(CCArray:create()) end, "bad argument #2")
fails(function() return node:setContentSize(nil) end, "bad argument #2")
fails(function() return node:setAnchorPoint(CCNode:create()) end, "bad argument #2")
fails(function() return CCRGBAProtocol.getOpacity(rgba) end, "invalid 'self'")
node:addChild(nil)  -- a nil child is refused by the engine
return "ok"
