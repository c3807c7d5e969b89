-- walker.lua: the game's own skeletal animation. "armature/walker.json" with its
-- sprite sheet (written by res/tools/make-sample-armature.py) is a little figure
-- of six bones; it waves its arms over and over on the right, and
-- nods once each time the wave has gone round three times.
local support = require "script.sample.support"

local walker = {}

walker.CONFIG = "armature/walker.json"

-- Returns the armature, or nil when this engine cannot show it (logged).
function walker.addTo(parent)
  return support.try("skeletal animation", { "CCArmature", "CCArmatureDataManager" }, function()
    local manager = CCArmatureDataManager:sharedArmatureDataManager()
    manager:addArmatureFileInfo("armature/walker.png", "armature/walker.plist", walker.CONFIG)
    local armature = CCArmature:create("walker")
    if armature == nil then error(walker.CONFIG .. " was not found or could not be read") end
    local size = CCDirector:sharedDirector():getWinSize()
    armature:setPosition(CCPoint(size.width * 0.85, size.height * 0.32))
    armature:setScale(1.5)
    parent:addChild(armature)

    local animation = armature:getAnimation()
    local loops = 0
    -- A bound handler runs once, at the next loop's end; so it binds itself again.
    local function onLoop()
      loops = loops + 1
      if loops % 3 == 0 then
        animation:play("nod")
        animation:bindingMovementFunc(function()
          animation:play("wave")
          animation:bindingMovementFunc(onLoop)
        end)
      else
        animation:bindingMovementFunc(onLoop)
      end
    end
    animation:play("wave")
    animation:bindingMovementFunc(onLoop)
    support.log("skeletal animation: %d movements", animation:getMovementCount())
    return armature
  end)
end

return walker
