-- sprite_test.lua: sprites, batch nodes and frames (textures are not loaded here:
-- the creators are driven without images) and the guards on the batch bookkeeping.
local check = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "support/check.lua")
local expect = check.expect

local sprite = CCSprite:create()
expect(tolua.type(sprite), "CCSprite")
expect(CCSprite:create("no-such-image.png"), nil, "an image that cannot be loaded")
expect(CCSprite:create("no-such-image.png", CCRect(0, 0, 1, 1)), nil)
-- A dot call takes the name for the class table and runs the first variant,
-- whose rect is then missing: an error, not a read through a null reference,
-- and one that names the class table the call lacks.
local ok, err = pcall(CCSprite.create, "no-such-image.png")
assert(not ok and err:find("bad argument #1 to 'create' (expected class CCSprite, got string)", 1, true), tostring(err))

-- Overloads and results.
sprite:setTextureRect(CCRect(0, 0, 8, 4))
expect(sprite:getTextureRect().size.width, 8)
expect(sprite:getContentSize().height, 4)
sprite:setTextureRect(CCRect(0, 0, 6, 6), true, CCSize(10, 12))
expect(sprite:getContentSize().height, 12)
expect(sprite:isTextureRectRotated(), true)
local quad = sprite:getQuad()
expect(tolua.type(quad), "ccV3F_C4B_T2F_Quad")
expect(tolua.type(quad.tl.colors), "ccColor4B")
local c = ccColor3B(); c.r = 10
sprite:setColor(c)
local colour = sprite:getColor()
c.r = 20; sprite:setColor(c)
expect(colour.r, 10, "a sprite's getColor is a copy")
sprite:setFlipX(true); expect(sprite:isFlipX(), true)
local child = CCSprite:create()
sprite:addChild(child, 3)
expect(child:getZOrder(), 3)
sprite:removeChild(child, true)
expect(sprite:getChildrenCount(), 0)

-- Batch nodes: the bookkeeping only accepts the node's own sprites.
local batch = CCSpriteBatchNode:create("no-such-image.png")
if batch ~= nil then
  local stranger = CCSprite:create()
  expect(batch:highestAtlasIndexInChild(nil), 0)
  expect(batch:lowestAtlasIndexInChild(stranger), 0)
  expect(batch:atlasIndexForChild(stranger, 0), 0)
  expect(batch:rebuildIndexInOrder(stranger, 5), 5)
  batch:removeSpriteFromAtlas(stranger)
  batch:removeChildAtIndex(99, true)
  stranger:setBatchNode(batch)
  expect(stranger:getBatchNode(), nil, "a batch node that does not hold the sprite is refused")
  stranger:setTextureAtlas(batch:getTextureAtlas())
  expect(stranger:getTextureAtlas(), nil, "an atlas the sprite's batch node does not own is refused")
  expect(tolua.type(batch:getDescendants()), "CCArray")
end

-- Frames: references into a frame die with it.
local frame = CCSpriteFrame:create("no-such-image.png", CCRect(0, 0, 4, 4), false, CCPoint(1, 2), CCSize(4, 4))
if frame ~= nil then
  frame:retain()
  local offset = frame:getOffset()
  expect(tolua.type(offset), "const CCPoint")
  frame:setOffset(CCPoint(3, 4))
  expect(offset.x, 3, "the reference follows the frame")
  expect(frame:getRect().size.width, 4)
  frame:release()
  frame = nil
end
return "ok"
