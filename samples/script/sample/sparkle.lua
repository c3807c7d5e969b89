-- sparkle.lua: the game's own frame animation. "anims/spark.anim" (written by
-- res/tools/make-sample-animation.py) shows three sparks circling a point; the
-- Animation service reads it, draws it into a container node of its own under
-- the given parent, and plays it over and over near the top right corner.
local support = require "script.sample.support"

local sparkle = {}

sparkle.FILE = "anims/spark.anim"

-- Returns the animation, or nil when this engine cannot play it (logged).
function sparkle.play(parent)
  return support.try("frame animation", { "Animation", "CCRepeatForever" }, function()
    local size = CCDirector:sharedDirector():getWinSize()
    local animation = Animation:create(sparkle.FILE, parent)
    if animation == nil then error(sparkle.FILE .. " was not found or could not be read") end
    animation:setPosition(CCPoint(size.width * 0.82, size.height * 0.85))
    -- An action like any other: it runs on the parent and draws into its container.
    parent:runAction(CCRepeatForever:create(animation))
    support.log("frame animation: %d frames at %d fps", animation:getFrameCount(), animation:getFps())
    return animation
  end)
end

return sparkle
