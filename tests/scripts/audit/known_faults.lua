-- known_faults.lua: faults found and not mended yet; run by the DISABLED_ test.
local cases = {}
local director = CCDirector:sharedDirector()
local function show(scene)
  if director:getRunningScene() == nil then director:runWithScene(scene) else director:replaceScene(scene) end
end

-- release() undoes the script's own retain() (or a copy it owns); a release
-- more would free an object that the engine still holds.
cases.releaseMoreThanRetained = function()
  local scene = CCScene:create()
  local parent = CCNode:create()
  local child = CCNode:create()
  parent:addChild(child)
  scene:addChild(parent)
  show(scene)
  return function()
    child:release(); child:release(); child:release()
    parent:removeAllChildrenWithCleanup(true)
    return function() show(CCScene:create()) end
  end
end
return cases
