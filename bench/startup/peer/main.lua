-- The launch scene for the peer program, the same as the game's bench scene
-- (bench/startup/scene): N sprites of one 26x37 image drawn through a sprite batch.
-- After its first frame is presented and read back, an empty file is created and
-- the program quits: the file's creation is the "first frame done" instant.
-- Arguments: N, the file to create.
function love.run()
    local args = love.arg.parseGameArguments(arg)
    local N, marker = tonumber(args[1]) or 1000, args[2]
    local W, H = 480, 854
    local data = love.image.newImageData(26, 37)
    data:mapPixel(function(x, y)
        local p = y * 26 + x
        return ((p * 7) % 256) / 255, ((p * 3) % 256) / 255, 200 / 255, (x == 0 or x == 25) and 0 or 1
    end)
    local image = love.graphics.newImage(data)
    local batch = love.graphics.newSpriteBatch(image, N, "stream")
    local seed = 12345
    local function rnd(limit)
        seed = (seed * 1103515245 + 12345) % 2147483648
        return seed / 2147483648 * limit
    end
    for i = 1, N do
        local x, y = rnd(W), rnd(H)
        rnd(6)
        rnd(6)
        batch:add(x, y)
    end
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
