-- nodes.lua: the scene graph given hostile children, parents, values and handlers.
local cases = {}
local director = CCDirector:sharedDirector()
local function show(scene)
  if director:getRunningScene() == nil then director:runWithScene(scene) else director:replaceScene(scene) end
end
local nan = 0/0
local function refused(f, ...) return not pcall(f, ...) end

cases.childrenLoops = function()
  local a, b, c = CCNode:create(), CCNode:create(), CCNode:create()
  a:addChild(b); b:addChild(c)
  refused(a.addChild, a, a)
  refused(c.addChild, c, a)
  refused(a.addChild, a, c)
  a:addChild(nil); a:removeChild(nil); a:reorderChild(nil, 1); a:reorderChild(c, 5)
  a:removeChild(c); a:removeChildByTag(-1); a:getChildByTag(nan)
  c:removeFromParentAndCleanup(true); c:removeFromParentAndCleanup(true)
  a:removeAllChildrenWithCleanup(true)
end

cases.values = function()
  local n = CCNode:create()
  for _, v in ipairs({ nan, 1/0, -1/0, 1e300 }) do
    n:setPosition(v, v); n:setRotation(v); n:setScale(v); n:setSkewX(v); n:setSkewY(v)
    n:setVertexZ(v); n:setContentSize(CCSize(v, v)); n:setAnchorPoint(CCPoint(v, v))
    n:nodeToParentTransform(); n:worldToNodeTransform(); n:convertToNodeSpace(CCPoint(1, 1))
    n:boundingBox(); n:setTag(v); n:setOrderOfArrival(v)
  end
end

cases.managers = function()
  local n = CCNode:create()
  n:setActionManager(nil); n:setScheduler(nil); n:setShaderProgram(nil); n:setUserObject(nil)
  n:stopAllActions(); n:stopAction(nil); n:stopActionByTag(1); n:getActionByTag(1)
  n:runAction(nil); n:numberOfRunningActions()
  n:scheduleUpdateWithPriorityLua(function() end, 0); n:unscheduleUpdate()
  n:cleanup()
  local parent = CCNode:create(); parent:addChild(n)
  parent:cleanup()
end

cases.drawOutsideFrame = function()
  local n = CCNode:create()
  n:addChild(CCNode:create())
  n:visit(); n:draw(); n:transform(); n:transformAncestors()
  local s = CCSprite:create()
  s:visit(); s:draw()
  local l = CCLayerColor:create(ccColor4B())
  l:visit(); l:draw()
end

cases.userData = function()
  local n = CCNode:create()
  local ok = pcall(n.setUserData, n, CCNode:create())
  n:getUserData()
  n:setUserData(nil)
end

cases.colours = function()
  local n = CCNodeRGBA:new(); n:init()
  n:setOpacity(-1); n:setOpacity(nan); n:updateDisplayedOpacity(300); n:setCascadeOpacityEnabled(true)
  n:setColor(ccColor3B()); n:updateDisplayedColor(ccColor3B())
  local ok = pcall(n.setColor, n, nil)
  assert(not ok)
  n:release()
end

cases.parentAfterDeath = function()
  local parent = CCNode:create(); parent:retain()
  local child = CCNode:create(); child:retain()
  parent:addChild(child)
  parent:release()
  child:getParent()
  child:removeFromParentAndCleanup(true)
  child:release()
end

cases.sceneNesting = function()
  local s = CCScene:create()
  local s2 = CCScene:create()
  s:addChild(s2)
  s:removeAllChildrenWithCleanup(true)
end
-- A node's children array, as getChildren gives it, changed by the script.
cases.childrenArrayChanged = function(tmp)
  local scene = CCScene:create()
  local parent = CCNode:create()
  parent:addChild(CCNode:create())
  scene:addChild(parent)
  show(scene)
  return function()
    parent:getChildren():addObject(CCString:create("not a node"))
    assert(parent:getChildrenCount() == 1, "the node's own children are not the script's to change")
    return function() show(CCScene:create()) end
  end
end

cases.childrenArrayEmptied = function(tmp)
  local parent = CCNode:create()
  local child = CCNode:create()
  child:retain()
  parent:addChild(child)
  parent:getChildren():removeAllObjects()
  assert(parent:getChildrenCount() == 1 and child:getParent() == parent)
  return function()
    child:removeFromParentAndCleanup(true)
    child:release()
  end
end
cases.descendantsArrayChanged = function(tmp)
  local tex = CCSprite:create(tmp .. "/good.png"):getTexture()
  local batch = CCSpriteBatchNode:createWithTexture(tex)
  batch:addChild(CCSprite:createWithTexture(tex))
  batch:getDescendants():addObject(CCNode:create())
  batch:getDescendants():removeAllObjects()
  assert(batch:getDescendants():count() == 1)
  batch:visit(); batch:removeAllChildrenWithCleanup(true)
end
return cases
