-- The benchmark's sprite scene for the peer program: N sprites of one 26x37 image,
-- moved every frame by a fixed step with reflection at the edges, drawn one call per
-- sprite ("draw") or through a sprite batch ("batch"). Prints the median frame time.
-- The scene is drawn into a canvas and one pixel read back every frame: like the
-- engine's bench (which finishes every frame), each frame then includes the
-- rasterisation; a headless swap would not wait for it.
-- Arguments: mode, N, JIT ("on" or "off"), frames (optional).
function love.run()
    local args = love.arg.parseGameArguments(arg)
    local mode, N = args[1] or "draw", tonumber(args[2]) or 1000
    local frames = tonumber(args[4]) or (N >= 50000 and 12 or 60)
    if args[3] == "off" then jit.off() end
    local W, H = 480, 854
    local data = love.image.newImageData(26, 37)
    data:mapPixel(function(x, y)
        local p = y * 26 + x
        return ((p * 7) % 256) / 255, ((p * 3) % 256) / 255, 200 / 255, (x == 0 or x == 25) and 0 or 1
    end)
    local image = love.graphics.newImage(data)
    local target = love.graphics.newCanvas(W, H)
    local batch = mode == "batch" and love.graphics.newSpriteBatch(image, N, "stream") or nil
    local px, py, vx, vy = {}, {}, {}, {}
    local seed = 12345
    local function rnd(limit)
        seed = (seed * 1103515245 + 12345) % 2147483648
        return seed / 2147483648 * limit
    end
    for i = 1, N do
        px[i], py[i] = rnd(W), rnd(H)
        vx[i], vy[i] = rnd(6) - 3, rnd(6) - 3
        if batch then batch:add(px[i], py[i]) end
    end
    return function()
        local times, calls = {}, 0
        for f = 1, frames do
            love.event.pump()
            local start = love.timer.getTime()
            for i = 1, N do
                local x, y = px[i] + vx[i], py[i] + vy[i]
                if x < 0 or x > W then vx[i] = -vx[i]; x = px[i] + vx[i] end
                if y < 0 or y > H then vy[i] = -vy[i]; y = py[i] + vy[i] end
                px[i], py[i] = x, y
                if batch then batch:set(i, x, y) end
            end
            love.graphics.setCanvas(target)
            love.graphics.origin()
            love.graphics.clear(0, 0, 0, 1)
            if batch then
                love.graphics.draw(batch)
            else
                for i = 1, N do love.graphics.draw(image, px[i], py[i]) end
            end
            love.graphics.flushBatch()
            calls = love.graphics.getStats().drawcalls
            love.graphics.setCanvas()
            target:newImageData(1, 1, 0, 0, 1, 1)
            love.graphics.present()
            times[f] = love.timer.getTime() - start
        end
        table.sort(times)
        print(string.format("frame_ms %.3f", times[math.floor(#times / 2) + 1] * 1000))
        print(string.format("draw_calls %d", calls))
        return 0
    end
end
