-- The benchmarks' sprite scene for the game program: SCENE_SPRITES sprites (default
-- 1000) of one 26x37 image on the 480x854 design size, moved every frame by a fixed
-- step with reflection at the edges, in a sprite batch when SCENE_MODE is "batch"
-- (the default) or one by one under a layer when it is "draw". Run it with
-- --size 480x854 so that the design size is the window's.
CCFileUtils:sharedFileUtils():addSearchPath("res")

local N = tonumber(os.getenv("SCENE_SPRITES")) or 1000
local batched = os.getenv("SCENE_MODE") ~= "draw"
local W, H = 480, 854

local texture = CCTextureCache:sharedTextureCache():addImage("sprite.png")
local scene = CCScene:create()
local layer = CCLayer:create()
scene:addChild(layer)
local parent = layer
if batched then
  parent = CCSpriteBatchNode:createWithTexture(texture, N)
  layer:addChild(parent)
end

local sprites, px, py, vx, vy = {}, {}, {}, {}, {}
local seed = 12345
local function rnd(limit)
  seed = (seed * 1103515245 + 12345) % 2147483648
  return seed / 2147483648 * limit
end
for i = 1, N do
  local s = CCSprite:createWithTexture(texture)
  px[i], py[i] = rnd(W), rnd(H)
  vx[i], vy[i] = rnd(6) - 3, rnd(6) - 3
  s:setPosition(px[i], py[i])
  parent:addChild(s)
  sprites[i] = s
end

local function step()
  for i = 1, N do
    local x, y = px[i] + vx[i], py[i] + vy[i]
    if x < 0 or x > W then vx[i] = -vx[i]; x = px[i] + vx[i] end
    if y < 0 or y > H then vy[i] = -vy[i]; y = py[i] + vy[i] end
    px[i], py[i] = x, y
    sprites[i]:setPosition(x, y)
  end
end
CCDirector:sharedDirector():getScheduler():scheduleScriptFunc(step, 0, false)
CCDirector:sharedDirector():runWithScene(scene)
