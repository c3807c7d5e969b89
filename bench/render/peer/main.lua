-- The benchmarks' sprite scene for the peer program: N sprites of one 26x37 image,
-- the same as the game's bench scene (bench/startup/scene). Arguments: mode, N, then
-- the mode's own.
-- "draw" or "batch" (then JIT, "on" or "off", and frames, optional): the sprites are
-- moved every frame by a fixed step with reflection at the edges, drawn one call per
-- sprite or through a sprite batch; prints the median frame time. The scene is drawn
-- into a canvas and one pixel read back every frame: like the engine's bench (which
-- finishes every frame), each frame then includes the rasterisation; a headless swap
-- would not wait for it.
-- "launch" (then the file to create): the sprites are drawn through a sprite batch
-- once; after that first frame is presented and read back, an empty file is created
-- and the program quits: the file's creation is the "first frame done" instant.
-- "load" or "scroll": the benchmarks' tile map scene (map.lua).
-- "particles" (then frames, optional): the benchmarks' particle scene (particles.lua).
local frame = require("frame")

local W, H = 480, 854

local function spriteImage()
    local data = love.image.newImageData(26, 37)
    data:mapPixel(function(x, y)
        local p = y * 26 + x
        return ((p * 7) % 256) / 255, ((p * 3) % 256) / 255, 200 / 255, (x == 0 or x == 25) and 0 or 1
    end)
    return love.graphics.newImage(data)
end

-- The sprites' places and steps, from the walk the game's scene uses.
local function placeSprites(N)
    local px, py, vx, vy = {}, {}, {}, {}
    local seed = 12345
    local function rnd(limit)
        seed = (seed * 1103515245 + 12345) % 2147483648
        return seed / 2147483648 * limit
    end
    for i = 1, N do
        px[i], py[i] = rnd(W), rnd(H)
        vx[i], vy[i] = rnd(6) - 3, rnd(6) - 3
    end
    return px, py, vx, vy
end

local function launch(N, marker)
    local batch = love.graphics.newSpriteBatch(spriteImage(), N, "stream")
    local px, py = placeSprites(N)
    for i = 1, N do batch:add(px[i], py[i]) end
    return function()
        love.event.pump()
        love.graphics.origin()
        love.graphics.clear(0, 0, 0, 1)
        love.graphics.draw(batch)
        love.graphics.captureScreenshot(function()
            if marker then
                local f = io.open(marker, "w")
                if f then f:close() end
            end
        end)
        love.graphics.present()
        return 0
    end
end

local function frames(mode, N, jitMode, count)
    count = count or (N >= 50000 and 12 or 60)
    if jitMode == "off" then jit.off() end
    local image = spriteImage()
    local target = love.graphics.newCanvas(W, H)
    local batch = mode == "batch" and love.graphics.newSpriteBatch(image, N, "stream") or nil
    local px, py, vx, vy = placeSprites(N)
    if batch then
        for i = 1, N do batch:add(px[i], py[i]) end
    end
    return function()
        local times, calls = {}, 0
        for f = 1, count do
            love.event.pump()
            local start = love.timer.getTime()
            for i = 1, N do
                local x, y = px[i] + vx[i], py[i] + vy[i]
                if x < 0 or x > W then vx[i] = -vx[i]; x = px[i] + vx[i] end
                if y < 0 or y > H then vy[i] = -vy[i]; y = py[i] + vy[i] end
                px[i], py[i] = x, y
                if batch then batch:set(i, x, y) end
            end
            frame.begin(target)
            if batch then
                love.graphics.draw(batch)
            else
                for i = 1, N do love.graphics.draw(image, px[i], py[i]) end
            end
            calls = frame.finish(target)
            times[f] = love.timer.getTime() - start
        end
        table.sort(times)
        print(string.format("frame_ms %.3f", times[math.floor(#times / 2) + 1] * 1000))
        print(string.format("draw_calls %d", calls))
        return 0
    end
end

function love.run()
    local args = love.arg.parseGameArguments(arg)
    local mode, N = args[1] or "draw", tonumber(args[2]) or 1000
    if mode == "load" or mode == "scroll" then return require("map").run(mode, args[2], tonumber(args[3])) end
    if mode == "particles" then return require("particles").run(tonumber(args[2])) end
    if mode == "launch" then return launch(N, args[3]) end
    return frames(mode, N, args[3], tonumber(args[4]))
end
