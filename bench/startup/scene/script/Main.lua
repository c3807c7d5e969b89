-- The benchmarks' sprite scene for the game program: SCENE_SPRITES sprites (default
-- 1000) of one 26x37 image on the 480x854 design size, moved every frame by a fixed
-- step with reflection at the edges, in a sprite batch when SCENE_MODE is "batch"
-- (the default) or one by one under a layer when it is "draw". Run it with
-- --size 480x854 so that the design size is the window's.
CCFileUtils:sharedFileUtils():addSearchPath("res")

local N = tonumber(os.getenv("SCENE_SPRITES")) or 1000
local batched = os.getenv("SCENE_MODE") ~= "draw"

local texture = CCTextureCache:sharedTextureCache():addImage("sprite.png")
local scene = CCScene:create()
local layer, step = require("script.SpriteScene")(N, batched, 480, 854, texture)
scene:addChild(layer)
CCDirector:sharedDirector():getScheduler():scheduleScriptFunc(step, 0, false)
CCDirector:sharedDirector():runWithScene(scene)
