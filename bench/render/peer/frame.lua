-- The frame the peer scenes time: drawn into a canvas and one pixel read back, so that
-- each frame includes its rasterisation (a headless swap would not wait for it).
local frame = {}

function frame.begin(target)
    love.graphics.setCanvas(target)
    love.graphics.origin()
    love.graphics.clear(0, 0, 0, 1)
end

-- Ends the frame begun on target; the draw calls it took.
function frame.finish(target)
    love.graphics.flushBatch()
    local calls = love.graphics.getStats().drawcalls
    love.graphics.setCanvas()
    target:newImageData(1, 1, 0, 0, 1, 1)
    love.graphics.present()
    return calls
end

return frame
