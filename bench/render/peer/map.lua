-- The benchmark's tile map for the peer program: the one-layer 200x200 map of 32-pixel
-- tiles whose data is base64 over zlib, read from the same file and tile set the engine
-- bench writes. The layer is decoded with the program's own data functions and its
-- 40,000 tiles put in one sprite batch with a quad per tile of the set.
-- "load": the file read, decoded and batched `count` times; prints the median.
-- "scroll": the map loaded once, then drawn `count` frames into a canvas with a
-- translation that grows by a few pixels a frame, one pixel read back every frame so
-- that each frame includes its rasterisation; prints the median frame time.
-- Arguments (after the mode): folder (with zlib.tmx and tiles.png), count.
local ffi = require("ffi")
local frame = require("frame")

local W, H, TILE = 480, 854, 32

local function readFile(path)
    local file = assert(io.open(path, "rb"))
    local text = file:read("*a")
    file:close()
    return text
end

local function median(values)
    table.sort(values)
    return values[math.floor(#values / 2) + 1]
end

-- The map file's layer as a sprite batch of its tiles.
local function loadMap(path, image)
    local doc = readFile(path)
    local mapW = tonumber(doc:match('<map[^>]-width="(%d+)"'))
    local mapH = tonumber(doc:match('<map[^>]-height="(%d+)"'))
    local text = doc:match('<data encoding="base64" compression="zlib">%s*(.-)%s*</data>')
    local packed = love.data.decode("data", "base64", text)
    local raw = love.data.decompress("data", "zlib", packed)
    local gids = ffi.cast("const uint32_t*", raw:getFFIPointer())
    local iw, ih = image:getDimensions()
    local columns = math.floor(iw / TILE)
    local quads = {}
    for i = 0, columns * math.floor(ih / TILE) - 1 do
        quads[i + 1] = love.graphics.newQuad((i % columns) * TILE, math.floor(i / columns) * TILE, TILE, TILE, iw, ih)
    end
    local batch = love.graphics.newSpriteBatch(image, mapW * mapH, "static")
    for y = 0, mapH - 1 do
        for x = 0, mapW - 1 do
            local gid = gids[y * mapW + x]
            if gid ~= 0 then batch:add(quads[gid], x * TILE, y * TILE) end
        end
    end
    raw:release()
    packed:release()
    return batch
end

local map = {}

-- The frame function love.run returns for mode "load" or "scroll".
function map.run(mode, folder, count)
    folder = folder or "."
    count = count or (mode == "load" and 7 or 60)
    local tiles = love.filesystem.newFileData(readFile(folder .. "/tiles.png"), "tiles.png")
    local image = love.graphics.newImage(love.image.newImageData(tiles))
    local path = folder .. "/zlib.tmx"
    return function()
        local times = {}
        if mode == "load" then
            loadMap(path, image):release()
            for r = 1, count do
                local start = love.timer.getTime()
                local batch = loadMap(path, image)
                times[r] = love.timer.getTime() - start
                batch:release()
            end
            print(string.format("load_ms %.3f", median(times) * 1000))
        else
            local batch = loadMap(path, image)
            local target = love.graphics.newCanvas(W, H)
            local offset, range = 0, 200 * TILE - H
            local calls = 0
            for f = 1, count do
                love.event.pump()
                local start = love.timer.getTime()
                offset = offset + 3
                if offset > range then offset = 0 end
                frame.begin(target)
                love.graphics.translate(-offset * 0.5, -offset)
                love.graphics.draw(batch)
                calls = frame.finish(target)
                times[f] = love.timer.getTime() - start
            end
            print(string.format("frame_ms %.3f", median(times) * 1000))
            print(string.format("draw_calls %d", calls))
            print(string.format("tiles %d", batch:getCount()))
        end
        return 0
    end
end

return map
