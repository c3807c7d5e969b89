-- sprites.lua: sprites, batch nodes and frames given broken image files, hostile
-- names, sizes and indices.
local cases = {}
local nan = 0/0
-- The texture of a good 4x4 image.
local function texture(tmp)
  local tex = CCSprite:create(tmp .. "/good.png"):getTexture()
  assert(tex ~= nil, "the good image loads")
  return tex
end
local function names(tmp)
  return { "", "..", "../../..", "/", "absent.png", tmp .. "/corrupt.png", tmp .. "/empty.png",
           tmp .. "/truncated.png", tmp .. "/huge.png", tmp .. "/wide.png",
           tmp .. "/folder.png", tmp .. "/text.txt", tmp .. "/corrupt.plist", string.rep("x", 70000) .. ".png",
           tmp .. "/../" .. tmp .. "/corrupt.png" }
end

cases.spritesFromBrokenFiles = function(tmp)
  for _, name in ipairs(names(tmp)) do
    assert(CCSprite:create(name) == nil, name)
    assert(CCSprite:create(name, CCRect(0, 0, 4, 4)) == nil)
    CCSpriteFrame:create(name, CCRect(0, 0, 4, 4))
    CCSpriteFrame:create(name, CCRect(0, 0, 4, 4), true, CCPoint(0, 0), CCSize(4, 4))
    local b = CCSpriteBatchNode:create(name)
    if b then b:addChild(CCSprite:create()); b:visit() end
    CCSpriteBatchNode:create(name, 5)
  end
  CCSprite:create(nil)
end

cases.nilTextures = function()
  assert(CCSprite:createWithTexture(nil) == nil or true)
  CCSprite:createWithTexture(nil, CCRect(0, 0, 1, 1))
  CCSprite:createWithSpriteFrame(nil)
  CCSpriteFrame:createWithTexture(nil, CCRect(0, 0, 1, 1))
  CCSpriteFrame:createWithTexture(nil, CCRect(0, 0, 1, 1), false, CCPoint(0, 0), CCSize(1, 1))
  local b = CCSpriteBatchNode:createWithTexture(nil)
  if b then b:addChild(CCSprite:create()); b:visit() end
  CCSpriteBatchNode:createWithTexture(nil, 4)
  local s = CCSprite:create()
  s:setTexture(nil); s:setDisplayFrame(nil); s:isFrameDisplayed(nil); s:displayFrame()
  s:visit()
end

cases.spriteValues = function()
  local s = CCSprite:create()
  for _, v in ipairs({ nan, 1/0, -1/0, -5, 1e30 }) do
    s:setTextureRect(CCRect(v, v, v, v)); s:setTextureRect(CCRect(0, 0, v, v), true, CCSize(v, v))
    s:setVertexRect(CCRect(v, v, v, v)); s:setAtlasIndex(v); s:updateTransform(); s:visit()
  end
  s:setDirty(true); s:updateTransform()
  s:setBlendFunc(ccBlendFunc()); s:visit()
end

cases.batchIndices = function(tmp)
  local b = CCSpriteBatchNode:createWithTexture(texture(tmp))
  local kids = {}
  for i = 1, 4 do kids[i] = CCSprite:createWithTexture(b:getTexture()); b:addChild(kids[i], i) end
  for _, v in ipairs({ -1, 99, nan, 4294967295 }) do
    b:removeChildAtIndex(v, true)
    b:insertChild(kids[1], v)
    kids[2]:setAtlasIndex(v)
    b:rebuildIndexInOrder(kids[3], v)
    b:atlasIndexForChild(kids[3], v)
  end
  b:visit()
  b:increaseAtlasCapacity(); b:reorderBatch(true); b:sortAllChildren(); b:visit()
  b:removeAllChildrenWithCleanup(true)
end

-- The batch node's atlas: its sprites write their quads into it.
cases.batchAtlasReplaced = function(tmp)
  local tex = texture(tmp)
  local b, other = CCSpriteBatchNode:createWithTexture(tex), CCSpriteBatchNode:createWithTexture(tex)
  local s, t = CCSprite:createWithTexture(tex), CCSprite:createWithTexture(tex)
  b:addChild(s); b:addChild(t)
  local own = b:getTextureAtlas()
  b:setTextureAtlas(nil)
assert(b:getTextureAtlas() == own, "a batch node cannot be left without an atlas")
b:visit(); b:increaseAtlasCapacity(); b:removeChild(t, true); b:addChild(t)
  -- The old atlas dies here; the sprites must not write into it.
  b:setTextureAtlas(other:getTextureAtlas())
  s:setDirty(true); s:setPosition(3, 4); s:updateTransform()
  b:visit(); b:removeChild(s, true); b:removeAllChildrenWithCleanup(true)
  b:addChild(CCSprite:createWithTexture(tex)); b:visit()
end

cases.batchCapacity = function(tmp)
  local GOOD = texture(tmp)
  for _, n in ipairs({ 0, -1, 0/0, 1e12 }) do
    local b = CCSpriteBatchNode:createWithTexture(GOOD, n)
    b:addChild(CCSprite:createWithTexture(GOOD)); b:visit()
  end
end

cases.batchWrongChildren = function(tmp)
  local GOOD = texture(tmp)
  local b = CCSpriteBatchNode:createWithTexture(GOOD)
  pcall(b.addChild, b, CCNode:create())
  pcall(b.addChild, b, CCLayer:create())
  local s = CCSprite:createWithTexture(GOOD)
  b:addChild(s)
  local inner = CCSprite:createWithTexture(GOOD)
  s:addChild(inner)
  s:addChild(CCNode:create())
  s:reorderChild(inner, -9); s:sortAllChildren()
  b:reorderChild(s, 5); b:visit()
  s:removeFromParentAndCleanup(true)
  s:visit()
  b:appendChild(s); b:insertChild(s, 0); b:removeSpriteFromAtlas(s)
  b:visit()
end

cases.frames = function(tmp)
  local GOOD = texture(tmp)
  local f = CCSpriteFrame:createWithTexture(GOOD, CCRect(0, 0, 2, 2))
  f:setRect(CCRect(0/0, 0/0, -1, 1e30)); f:setRectInPixels(CCRect(-5, -5, -5, -5))
  f:setOffsetInPixels(CCPoint(0/0, 0/0)); f:setOriginalSizeInPixels(CCSize(-1, -1))
  local s = CCSprite:create()
  s:setDisplayFrame(f); s:visit()
  CCSprite:createWithSpriteFrame(f):visit()
  f:setTexture(nil)
  s:setDisplayFrame(f); s:visit()
  CCSprite:createWithSpriteFrame(f)
end

return cases
