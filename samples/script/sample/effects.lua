-- effects.lua: a particle effect for the sample's scene. A ready-made emitter (the
-- sun: additive orange particles that fade out as they drift from its centre)
-- glows in the top left corner. Presets need no particle file: their one
-- texture, a soft white disc, is built into the engine.
local support = require "script.sample.support"

local effects = {}

-- Tags find the effect again later: scene:getChildByTag(effects.SUN).
effects.SUN = 10

function effects.addTo(scene)
  return support.try("sun effect", { "CCParticleSun", "CCPoint" }, function()
    local size = CCDirector:sharedDirector():getWinSize()
    local sun = CCParticleSun:create()
    if sun == nil then error("the sun preset could not be made") end
    -- Presets start in the middle of the window; this one moves to the corner.
    sun:setPosition(CCPoint(size.width * 0.2, size.height * 0.85))
    scene:addChild(sun, 2, effects.SUN)
    support.log("sun effect: %d particles at most, %.0f per second", sun:getTotalParticles(), sun:getEmissionRate())
    return sun
  end)
end

return effects
