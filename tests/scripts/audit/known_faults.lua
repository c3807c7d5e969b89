-- known_faults.lua: faults the audit found, each case checking that it stays
-- mended.
local cases = {}
local director = CCDirector:sharedDirector()
local function show(scene)
  if director:getRunningScene() == nil then director:runWithScene(scene) else director:replaceScene(scene) end
end

-- release() undoes the script's own retain() (or a copy it owns); a release
-- more would free an object that the engine still holds, so it is refused.
cases.releaseMoreThanRetained = function()
  local scene = CCScene:create()
  local parent = CCNode:create()
  local child = CCNode:create()
  parent:addChild(child)
  scene:addChild(parent)
  show(scene)
  return function()
    local count = child:retainCount()
    for _ = 1, 3 do
      local ok, err = pcall(child.release, child)
      assert(not ok and tostring(err):find("does not own"), tostring(err))
    end
    assert(child:retainCount() == count and child:getParent() == parent, "a refused release changes nothing")
    parent:removeAllChildrenWithCleanup(true)
    return function() show(CCScene:create()) end
  end
end
return cases
