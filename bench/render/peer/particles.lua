-- The benchmarks' particle scene for the peer program (bench/particles): 10 fountains
-- of 1,000 particles of a 16x16 disc that never die, turning in a gravity well around
-- their emitters (speed 60 +- 30 in every direction, radial acceleration -40,
-- tangential 30, size 12 +- 4, turned +- 180 degrees, orange to half-transparent blue).
-- Every frame each system steps by 1/60 s and all are drawn into a canvas, one pixel
-- read back; prints the median frame time. Argument (after the mode): frames.
local frame = require("frame")

local W, H = 480, 854
local EMITTERS, PARTICLES = 10, 1000

local function discImage()
    local data = love.image.newImageData(16, 16)
    data:mapPixel(function(x, y)
        local dx, dy = x - 7.5, y - 7.5
        local d = (dx * dx + dy * dy) / 64
        return 1, 1, 1, d < 1 and math.floor((1 - d) * 255) / 255 or 0
    end)
    return love.graphics.newImage(data)
end

local function fountain(image)
    local system = love.graphics.newParticleSystem(image, PARTICLES)
    system:setEmitterLifetime(-1)
    system:setEmissionRate(1e6)
    system:setParticleLifetime(1e6)
    system:setSpeed(30, 90)
    system:setSpread(2 * math.pi)
    system:setRadialAcceleration(-40)
    system:setTangentialAcceleration(30)
    -- Sizes 8 to 16 pixels, even odds (the engine's 12 +- 4): with full variation each
    -- particle starts at a random point between the two sizes, and in a life of 1e6 s
    -- it does not move on from there.
    system:setSizes(8 / 16, 16 / 16)
    system:setSizeVariation(1)
    -- Each particle keeps the angle it is born with, at random (the engine's spin
    -- of +- 180 degrees at start and end over a life of 1e6 s).
    system:setRotation(-math.pi, math.pi)
    system:setColors(1, 0.75, 0.3, 1, 0.2, 0.2, 1, 0.5)
    system:update(0.01)  -- fills every slot
    return system
end

local function run(count)
    count = count or 60
    local image = discImage()
    local target = love.graphics.newCanvas(W, H)
    local systems = {}
    for i = 1, EMITTERS do systems[i] = fountain(image) end
    return function()
        local times = {}
        for f = 1, count do
            love.event.pump()
            local start = love.timer.getTime()
            for i = 1, EMITTERS do systems[i]:update(1 / 60) end
            frame.begin(target)
            for i = 1, EMITTERS do
                -- The engine scene's emitter places, its y axis up.
                love.graphics.draw(systems[i], 60 + 40 * (i - 1), H - (100 + 65 * (i - 1)))
            end
            frame.finish(target)
            times[f] = love.timer.getTime() - start
        end
        table.sort(times)
        print(string.format("frame_ms %.3f", times[math.floor(#times / 2) + 1] * 1000))
        return 0
    end
end

return {run = run}
