-- sweep.lua: every bound function of the engine classes, called with selves of
-- every class and arguments drawn from a pool of hostile values (a fixed seed,
-- so a failure repeats). Each call may fail with a Lua error; none may crash.
local sweep = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "../support/sweep.lua")
local cases = {}
local classes = {
  "CCObject", "CCArray", "CCDictionary", "CCString", "CCSet", "CCInteger", "CCTouch", "CCNode", "CCNodeRGBA",
  "CCSprite", "CCSpriteBatchNode", "CCSpriteFrame", "CCLayer", "CCLayerRGBA", "CCLayerColor", "CCLayerGradient",
  "CCLayerMultiplex", "CCScene", "CCTimer", "CCScheduler", "CCDirector", "CCTouchDispatcher", "CCFileUtils",
  "CCEGLViewProtocol", "CCEGLView", "CCRGBAProtocol", "SimpleAudioEngine", "CCPoint", "CCSize", "CCRect",
  "ccColor3B", "ccColor4B", "ccBlendFunc", "CCApplication",
}
-- Calls that end the run, leave references the script must give back, or
-- release references the script does not hold (see known_faults.lua).
local skipped = sweep.skipping({
  endToLua = true, popScene = true, popToRootScene = true, purgeFileUtils = true, sharedOpenGLView = false,
  setOpenGLView = true, setContentScaleFactor = true, setFrameSize = true, setDesignResolutionSize = true,
  setViewPortInPoints = false, setTouchDelegate = true, switchToAndReleaseMe = true,
  addSearchPath = true, addSearchResolutionsOrder = true, loadFilenameLookupDictionaryFromFile = true,
  setNotificationNode = true, playBackgroundMusic = false,
})
-- One generator for all the parts, so that together they make one sweep.
local random = sweep.random(12345)

local function pool(tmp)
  local tex = CCSprite:create(tmp .. "/good.png"):getTexture()
  local values = {
    false, true, 0, 1, -1, 2, 7, 0/0, 1/0, -1/0, 2^31, 2^32, -2^63, 1e300, 0.5, "", "..", "a", "/",
    tmp .. "/corrupt.png", tmp .. "/good.png", tmp .. "/folder.png", string.rep("s", 5000),
    CCPoint(0/0, 1/0), CCPoint(1, 1), CCSize(-1, -1), CCSize(1e30, 0), CCRect(0/0, 0, -5, 1e30), CCRect(0, 0, 2, 2),
    ccColor3B(), ccColor4B(), ccBlendFunc(), function() end, {}, tex,
    CCSpriteFrame:createWithTexture(tex, CCRect(0, 0, 2, 2)),
  }
  local objects = {
    CCArray:create(), CCDictionary:create(), CCString:create("s"), CCInteger:create(3), CCNode:create(),
    CCSprite:create(), CCSprite:createWithTexture(tex), CCSpriteBatchNode:createWithTexture(tex),
    CCLayer:create(), CCLayerColor:create(ccColor4B()), CCLayerGradient:create(), CCLayerMultiplex:create(),
    CCScene:create(), CCTimer:timerWithScriptHandler(function() end, 1),
    CCDirector:sharedDirector():getScheduler(), CCDirector:sharedDirector():getTouchDispatcher(),
  }
  local holder = CCNode:create()
  holder:addChild(objects[5]); objects[8]:addChild(CCSprite:createWithTexture(tex))
  for _, o in ipairs(objects) do values[#values + 1] = o end
  return values, objects
end

local function sweepClasses(tmp, first, last)
  local values, objects = pool(tmp)
  local selves = {}
  for _, o in ipairs(objects) do selves[#selves + 1] = o end
  selves[#selves + 1] = CCFileUtils:sharedFileUtils()
  selves[#selves + 1] = CCEGLView:sharedOpenGLView()
  selves[#selves + 1] = SimpleAudioEngine:sharedEngine()
  selves[#selves + 1] = CCPoint(1, 2)
  local part = {}
  for i = first, math.min(last, #classes) do part[#part + 1] = classes[i] end
  sweep.run({ classes = part, skipped = skipped, random = random, values = values, selves = selves, label = true })
end

-- The generator of every sweep reaches every value of a small range about
-- equally often, alone and in pairs of successive draws, from each seed the
-- sweeps start from: the argument counts and pool values all get drawn.
cases.generator = function()
  for _, seed in ipairs({ 17, 61, 1515, 1717, 2020, 4242, 6161, 12345 }) do
    for n = 2, 8 do
      local draw, counts = sweep.random(seed), {}
      for _ = 1, 300 do
        local v = draw(n)
        assert(v >= 1 and v <= n and v == math.floor(v), "seed " .. seed .. " drew " .. v .. " of " .. n)
        counts[v] = (counts[v] or 0) + 1
      end
      for v = 1, n do
        local c = counts[v] or 0
        assert(c >= 150 / n and c <= 450 / n, "seed " .. seed .. " drew " .. v .. " of " .. n .. " " .. c .. " times in 300")
      end
    end
    for n = 2, 5 do
      local draw, seen = sweep.random(seed), {}
      for _ = 1, 400 do seen[draw(n) * 10 + draw(n)] = true end
      for a = 1, n do
        for b = 1, n do
          assert(seen[a * 10 + b], "seed " .. seed .. " never drew " .. a .. " then " .. b .. " of " .. n)
        end
      end
    end
  end
end

cases.sweep1 = function(tmp) sweepClasses(tmp, 1, 8) end
cases.sweep2 = function(tmp) sweepClasses(tmp, 9, 17) end
cases.sweep3 = function(tmp) sweepClasses(tmp, 18, 26) end
cases.sweep4 = function(tmp) sweepClasses(tmp, 27, 40) end
return cases
