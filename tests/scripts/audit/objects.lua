-- objects.lua: reference counts, nulled engine services, multiplex layers and
-- other objects that scripts can leave in a state the engine does not expect.
local cases = {}
local director = CCDirector:sharedDirector()
local function show(scene)
  if director:getRunningScene() == nil then director:runWithScene(scene) else director:replaceScene(scene) end
end

cases.nulledServicesInRunningScene = function(tmp)
  local scene = CCScene:create()
  local n = CCNode:create()
  n:setScheduler(nil); n:setActionManager(nil)
  n:scheduleUpdateWithPriorityLua(function() end, 0)
  scene:addChild(n)
  local s = CCSprite:create(tmp .. "/good.png")
  s:setShaderProgram(nil)
  scene:addChild(s)
  local l = CCLayerColor:create(ccColor4B())
  l:setShaderProgram(nil)
  scene:addChild(l)
  local b = CCSpriteBatchNode:create(tmp .. "/good.png")
  b:addChild(CCSprite:create(tmp .. "/good.png"))
  b:setShaderProgram(nil)
  scene:addChild(b)
  show(scene)
  return function()
    n:unscheduleUpdate(); n:stopAllActions(); n:cleanup()
    n:removeFromParentAndCleanup(true)
    return function() show(CCScene:create()) end
  end
end

cases.multiplex = function()
  local m = CCLayerMultiplex:create()
  m:switchTo(0); m:switchTo(-1); m:switchTo(5); m:switchToAndReleaseMe(3)
  m:addLayer(nil)
  local a, b = CCLayer:create(), CCLayer:create()
  m:addLayer(a); m:addLayer(b)
  m:switchTo(1); m:switchTo(1); m:switchTo(99)
  local arr = CCArray:create(); arr:addObject(CCString:create("not a layer")); arr:addObject(CCNode:create())
  local bad = CCLayerMultiplex:createWithArray(arr)
  if bad then bad:switchTo(0); bad:switchTo(1); bad:visit() end
  CCLayerMultiplex:createWithArray(nil)
  CCLayerMultiplex:createWithArray(CCArray:create())
  CCLayerMultiplex:createWithLayer(nil)
  local m2 = CCLayerMultiplex:createWithLayer(a)
  m2:addLayer(a); m2:switchTo(1); m2:switchTo(0)
  m:switchToAndReleaseMe(0)
  show(CCScene:create())
end

cases.layers = function()
  local l = CCLayer:create()
  l:setTouchMode(99); l:setTouchMode(-1); l:setTouchPriority(0/0)
  l:setTouchEnabled(true); l:setTouchEnabled(true); l:setKeypadEnabled(true); l:setAccelerometerEnabled(true)
  l:registerScriptTouchHandler(nil); l:registerScriptTouchHandler("x", true, 0/0, true)
  l:registerScriptKeypadHandler(nil); l:registerScriptAccelerateHandler(nil)
  local c = CCLayerColor:create(ccColor4B(), 0/0, -1)
  c:changeWidth(0/0); c:changeHeight(-1e30); c:changeWidthAndHeight(1/0, 1/0); c:visit()
  local g = CCLayerGradient:create(ccColor4B(), ccColor4B(), CCPoint(0, 0))
  g:setVector(CCPoint(0/0, 0)); g:setCompressedInterpolation(true); g:visit()
  g:setVector(CCPoint(0, 0)); g:setCompressedInterpolation(false); g:visit()
  local r = CCLayerRGBA:create(); r:setOpacity(-5); r:updateDisplayedOpacity(1000)
  local scene = CCScene:create()
  scene:addChild(l); scene:addChild(c); scene:addChild(g)
  show(scene)
  return function()
    touch(4, 3, 3, "begin"); touch(4, 3, 3, "end")
    l:setTouchEnabled(false); l:setKeypadEnabled(false); l:setAccelerometerEnabled(false)
    return function() show(CCScene:create()) end
  end
end

cases.touchValues = function()
  local scene = CCScene:create()
  local layer = CCLayer:create()
  local seen = 0
  layer:registerScriptTouchHandler(function(phase, x, y) seen = seen + 1; return true end)
  layer:setTouchEnabled(true)
  scene:addChild(layer)
  show(scene)
  return function()
    for _, v in ipairs({ 0/0, 1/0, -1e30 }) do
      touch(11, v, v, "begin"); touch(11, v, v, "move"); touch(11, v, v, "end")
    end
    layer:convertTouchToNodeSpace(nil)
    return function() show(CCScene:create()) end
  end
end
return cases
