-- frames_test.lua: sprite sheets, frame animations and the animate action from
-- Lua. The test writes, into a folder on the search paths, "chars.png" with the
-- sheet "chars.plist" (frames a, b, c, d: 8x8 each, side by side) and
-- "anims.plist" (animation "walk": a, b, c at 0.1 s each). advance(dt) (set by
-- the test) steps the director's scheduler, and with it the action manager.
local director = CCDirector:sharedDirector()
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or ""
local check = dofile(here .. "support/check.lua")
local sweep = dofile(here .. "support/sweep.lua")
local expect, near, fails = check.expect, check.nearWithin(1e-4), check.fails

local s = {}
local scene
local kept = {}

local function frames() return CCSpriteFrameCache:sharedSpriteFrameCache() end
local function animations() return CCAnimationCache:sharedAnimationCache() end
local function shows(sprite, name)
  local frame = frames():spriteFrameByName(name)
  assert(frame, "no frame " .. name)
  return sprite:isFrameDisplayed(frame)
end

function s.build()
  scene = CCScene:create()
  director:runWithScene(scene)
end

function s.sheet()
  local cache = frames()
  expect(tolua.type(cache), "CCSpriteFrameCache")
  assert(cache == CCSpriteFrameCache:sharedSpriteFrameCache(), "one cache")
  expect(cache:spriteFrameByName("a"), nil, "nothing before the sheet is loaded")
  cache:addSpriteFramesWithFile("chars.plist")
  local b = cache:spriteFrameByName("b")
  expect(tolua.type(b), "CCSpriteFrame")
  local texture = b:getTexture()
  expect(tolua.type(texture), "CCTexture2D")
  local r = b:getRect()
  expect(r.origin.x, 8, "frame b's x")
  expect(r.size.width, 8, "frame b's width")
  expect(cache:spriteFrameByName("zz"), nil, "an unknown name")

  local sprite = CCSprite:createWithSpriteFrameName("c")
  expect(tolua.type(sprite), "CCSprite")
  assert(shows(sprite, "c"), "the sprite shows its frame")
  expect(sprite:getContentSize().width, 8)
  scene:addChild(sprite)
  expect(CCSprite:createWithSpriteFrameName("zz"), nil, "a sprite of an unknown frame")
  expect(CCSprite:createWithSpriteFrameName(nil), nil, "a sprite of no name")

  -- A frame added by hand, then removed by name.
  local own = CCSpriteFrame:createWithTexture(texture, CCRect(0, 8, 4, 4))
  cache:addSpriteFrame(own, "own")
  assert(cache:spriteFrameByName("own") == own)
  cache:removeSpriteFrameByName("own")
  expect(cache:spriteFrameByName("own"), nil, "removed by name")

  -- The texture variant with nil loads nothing; the texture-name variant loads.
  cache:removeSpriteFramesFromFile("chars.plist")
  expect(cache:spriteFrameByName("a"), nil, "the sheet's frames are gone")
  cache:addSpriteFramesWithFile("chars.plist", nil)
  expect(cache:spriteFrameByName("a"), nil, "nil picks the texture variant, which needs a texture")
  cache:addSpriteFramesWithFile("chars.plist", "chars.png")
  assert(cache:spriteFrameByName("a"), "the texture-name variant")
  cache:removeSpriteFramesFromTexture(texture)
  expect(cache:spriteFrameByName("d"), nil, "removed with their texture")
  cache:addSpriteFramesWithFile("chars.plist", texture)
  assert(cache:spriteFrameByName("d"), "the texture variant")
  cache:removeUnusedSpriteFrames()
  cache:removeSpriteFrames()
  expect(cache:spriteFrameByName("a"), nil, "all removed")
  scene:removeChild(sprite, true)
end

-- "walk" from the animation file: the file names the sheet, which is loaded first.
function s.animate()
  local cache = animations()
  expect(tolua.type(cache), "CCAnimationCache")
  expect(cache:animationByName("walk"), nil, "nothing before the file is read")
  cache:addAnimationsWithFile("anims.plist")
  local walk = cache:animationByName("walk")
  expect(tolua.type(walk), "CCAnimation")
  expect(walk:getFrames():count(), 3)
  near(walk:getDuration(), 0.3, "three frames of 0.1 s")
  expect(walk:getLoops(), 1)

  local sprite = CCSprite:createWithSpriteFrameName("d")
  scene:addChild(sprite)
  sprite:setDisplayFrameWithAnimationName("walk", 2)
  assert(shows(sprite, "c"), "frame 2 of walk")
  sprite:setDisplayFrameWithAnimationName("walk", 0.9)
  assert(shows(sprite, "a"), "the index is truncated")
  sprite:setDisplayFrameWithAnimationName("d", 0)
  sprite:setDisplayFrameWithAnimationName("walk", 3)
  sprite:setDisplayFrameWithAnimationName("walk", -1)
  assert(shows(sprite, "a"), "an unknown animation or a frame out of range changes nothing")

  sprite:setDisplayFrame(frames():spriteFrameByName("d"))
  local animate = CCAnimate:create(cache:animationByName("walk"))
  expect(tolua.type(animate), "CCAnimate")
  assert(animate:getAnimation() == walk)
  near(animate:getDuration(), 0.3)
  sprite:runAction(animate)
  advance(0.1) -- the first step starts the clock
  assert(shows(sprite, "a"), "the first frame at once")
  advance(0.12)
  assert(shows(sprite, "b"), "the second frame after 0.12 s")
  advance(0.12)
  assert(shows(sprite, "c"), "the third frame after 0.24 s")
  advance(0.12)
  assert(animate:isDone(), "over after 0.3 s")
  assert(shows(sprite, "c"), "the last frame stays")

  -- Played backwards; restoring the original frame at the end.
  local back = animate:reverse()
  expect(tolua.type(back), "CCActionInterval")
  sprite:runAction(back)
  advance(0.1)
  assert(shows(sprite, "c"), "reversed: c first")
  advance(0.25)
  assert(shows(sprite, "a"), "reversed: a last")
  walk:setRestoreOriginalFrame(true)
  sprite:setDisplayFrame(frames():spriteFrameByName("d"))
  sprite:runAction(CCAnimate:create(walk))
  advance(0.1)
  advance(0.15)
  assert(shows(sprite, "b"))
  advance(0.2)
  assert(shows(sprite, "d"), "the original frame is back")

  -- Another animation for a running action.
  local two = CCAnimation:createWithSpriteFrames(CCArray:create(), 0.1)
  two:addSpriteFrame(frames():spriteFrameByName("d"))
  two:addSpriteFrame(frames():spriteFrameByName("b"))
  local swap = CCAnimate:create(walk)
  swap:setAnimation(two)
  assert(swap:getAnimation() == two)
  kept.sprite = sprite
end

function s.animations()
  local sheet = frames()
  sheet:addSpriteFramesWithFile("chars.plist")
  local a, b, c = sheet:spriteFrameByName("a"), sheet:spriteFrameByName("b"), sheet:spriteFrameByName("c")

  local list = CCArray:create()
  list:addObject(a)
  list:addObject(b)
  list:addObject(c)
  local alone = CCAnimation:createWithSpriteFrames(list)
  near(alone:getDelayPerUnit(), 0, "no delay given")
  expect(alone:getTotalDelayUnits(), 3)
  local timed = CCAnimation:createWithSpriteFrames(list, 0.1)
  near(timed:getDuration(), 0.3)

  local empty = CCAnimation:create()
  expect(empty:getFrames():count(), 0)
  expect(empty:getDuration(), 0)

  -- Animation frames of a script: new (script-owned, deleted by the script)
  -- and new_local (collected).
  local f1 = CCAnimationFrame:new()
  expect(tolua.type(f1), "CCAnimationFrame")
  expect(f1:getSpriteFrame(), nil)
  expect(f1:getDelayUnits(), 0)
  assert(f1:initWithSpriteFrame(a, 2, nil))
  assert(f1:getSpriteFrame() == a)
  expect(f1:getDelayUnits(), 2)
  expect(f1:getUserInfo(), nil)
  local info = CCDictionary:create()
  f1:setUserInfo(info)
  assert(f1:getUserInfo() == info)
  local f2 = CCAnimationFrame:new_local()
  f2:setSpriteFrame(b)
  f2:setDelayUnits(0.5)
  local f3 = CCAnimationFrame()
  f3:setSpriteFrame(c)
  f3:setDelayUnits(1)

  local afs = CCArray:create()
  afs:addObject(f1)
  afs:addObject(f2)
  afs:addObject(f3)
  local noLoops = CCAnimation:create(afs, 0.2)
  expect(noLoops:getLoops(), 0, "loops absent: 0")
  near(noLoops:getTotalDelayUnits(), 3.5)
  near(noLoops:getDuration(), 0.7)
  local once = CCAnimation:create(afs, 0.2, 1)
  expect(once:getLoops(), 1)
  once:setLoops(3)
  expect(once:getLoops(), 3)
  once:setDelayPerUnit(0.1)
  near(once:getDuration(), 0.35)

  -- A copy belongs to the script: one reference, given back by release.
  local copy = once:copy()
  expect(tolua.type(copy), "CCAnimation")
  expect(copy:getLoops(), 3)
  expect(copy:retainCount(), 1)
  copy:release()

  -- Frames the script deletes or lets go of stay alive while an animation or
  -- an array holds them: the script gives back only its own reference.
  local shared = CCAnimation:create()
  shared:setFrames(afs)
  assert(shared:getFrames() == afs)
  f1:delete()
  expect(f1:getDelayUnits(), 2, "a deleted frame that the array holds")
  fails(function() f1:delete() end, "delete of an object this script does not own")
  kept.shared = shared
  f2, f3 = nil, nil
  collectgarbage("collect")
  collectgarbage("collect")

  -- Through the cache.
  local cache = animations()
  cache:addAnimation(shared, "shared")
  assert(cache:animationByName("shared") == shared)
  cache:removeAnimationByName("shared")
  expect(cache:animationByName("shared"), nil)
  cache:addAnimation(shared, "shared")
end

function s.animationsAfterFrame()
  local shared = animations():animationByName("shared")
  assert(shared == kept.shared)
  local list = shared:getFrames()
  expect(list:count(), 3)
  local delays = {}
  for i = 0, 2 do
    local f = tolua.cast(list:objectAtIndex(i), "CCAnimationFrame")
    delays[#delays + 1] = f:getDelayUnits()
    assert(f:getSpriteFrame(), "each frame keeps its sprite frame")
  end
  expect(table.concat(delays, ","), "2,0.5,1", "the frames live on in the array")
  local sprite = CCSprite:createWithSpriteFrameName("d")
  scene:addChild(sprite)
  sprite:setDisplayFrameWithAnimationName("shared", 1)
  assert(shows(sprite, "b"))
  sprite:runAction(CCAnimate:create(CCAnimation:create(list, 0.1, 1)))
  advance(0.1)
  advance(0.3)
  assert(shows(sprite, "c"))
end

function s.badInput()
  local sheet = frames()
  sheet:addSpriteFramesWithFile("chars.plist")
  local a = sheet:spriteFrameByName("a")
  local node = CCNode:create()
  scene:addChild(node)

  -- Unknown names and missing files.
  sheet:addSpriteFramesWithFile("missing.plist")
  sheet:addSpriteFramesWithFile("missing.plist", "missing.png")
  sheet:addSpriteFramesWithFile(nil)
  sheet:removeSpriteFramesFromFile("missing.plist")
  sheet:removeSpriteFramesFromFile(nil)
  sheet:removeSpriteFrameByName("missing")
  sheet:removeSpriteFrameByName(nil)
  sheet:removeSpriteFramesFromTexture(nil)
  expect(sheet:spriteFrameByName(nil), nil)
  sheet:addSpriteFrame(nil, "x")
  sheet:addSpriteFrame(a, nil)
  expect(sheet:spriteFrameByName("x"), nil)
  local cache = animations()
  cache:addAnimationsWithFile("missing.plist")
  cache:addAnimationsWithFile(nil)
  cache:addAnimationsWithFile("chars.plist") -- a sheet, not an animation file
  cache:addAnimationsWithDictionary(nil)
  cache:addAnimationsWithDictionary(CCDictionary:create())
  expect(cache:animationByName("missing"), nil)
  expect(cache:animationByName(nil), nil)
  cache:removeAnimationByName("missing")
  cache:removeAnimationByName(nil)
  cache:addAnimation(nil, "x")
  cache:addAnimation(CCAnimation:create(), nil)
  expect(cache:animationByName("x"), nil)

  -- Out-of-range and odd numbers for the frame index.
  local sprite = CCSprite:createWithSpriteFrameName("a")
  scene:addChild(sprite)
  cache:addAnimationsWithFile("anims.plist")
  for _, index in ipairs({ 3, -1, 2 ^ 31, -2 ^ 31, 2 ^ 32 + 5, 1e300, -1e300, 0 / 0, 1 / 0 }) do
    sprite:setDisplayFrameWithAnimationName("walk", index)
  end
  sprite:setDisplayFrameWithAnimationName(nil, 0)
  sprite:setDisplayFrameWithAnimationName("nope", 0)
  assert(shows(sprite, "a"), "nothing changed the frame")

  -- nil and objects of other classes.
  expect(CCAnimate:create(nil), nil, "an animate without an animation")
  fails(function() CCAnimate:create(node) end, "expected CCAnimation")
  fails(function() CCAnimate:create(a) end, "expected CCAnimation")
  fails(function() CCSprite.setDisplayFrameWithAnimationName(node, "walk", 0) end, "invalid 'self'")
  fails(function() CCAnimation.getDuration(a) end, "invalid 'self'")
  fails(function() sheet:addSpriteFrame(node, "n") end, "expected CCSpriteFrame")
  fails(function() cache:addAnimation(a, "n") end, "expected CCAnimation")
  fails(function() CCAnimationFrame:new_local():initWithSpriteFrame(node, 1, nil) end, "expected CCSpriteFrame")
  fails(function() CCAnimationCache.animationByName(sheet, "walk") end, "invalid 'self'")
  fails(function() CCSpriteFrameCache.spriteFrameByName(cache, "a") end, "invalid 'self'")
  fails(function() CCAnimation:create():setFrames(node) end, "expected CCArray")
  fails(function() CCAnimation:createWithSpriteFrames(node, 0.1) end, "expected CCArray")

  -- Arrays with strangers: what is not a frame is left out, and an animation
  -- whose array the script filled with anything plays what it can.
  local mixed = CCArray:create()
  mixed:addObject(a)
  mixed:addObject(CCString:create("b"))
  mixed:addObject(node)
  local fromSprites = CCAnimation:createWithSpriteFrames(mixed, 0.1)
  expect(fromSprites:getFrames():count(), 1, "only the sprite frame")
  local fromFrames = CCAnimation:create(mixed, 0.1, 1)
  expect(fromFrames:getFrames():count(), 0, "no animation frame among them")
  fails(function() CCAnimation:createWithSpriteFrames({ a }, 0.1) end,
    "bad argument #2 to 'createWithSpriteFrames' (expected CCArray, got table)")
  local odd = CCAnimation:createWithSpriteFrames(CCArray:create(), 0.1)
  odd:addSpriteFrame(a)
  odd:addSpriteFrame(sheet:spriteFrameByName("b"))
  local animate = CCAnimate:create(odd)
  odd:setFrames(mixed)
  sprite:runAction(animate)
  advance(0.1)
  advance(0.3)
  odd:getFrames():removeAllObjects()
  sprite:runAction(CCAnimate:create(odd))
  advance(0.1)
  advance(0.3)

  -- An animate losing its animation; on a node that is not a sprite.
  local bare = CCAnimate:create(cache:animationByName("walk"))
  bare:setAnimation(nil)
  expect(bare:getAnimation(), nil)
  expect(bare:reverse(), nil, "nothing to reverse")
  sprite:runAction(bare)
  node:runAction(CCAnimate:create(cache:animationByName("walk")))
  advance(0.1)
  advance(0.5)

  -- Frames of no texture, and a texture frame of nil.
  local anim = CCAnimation:create()
  anim:addSpriteFrame(nil)
  anim:addSpriteFrameWithFileName("missing.png")
  anim:addSpriteFrameWithFileName(nil)
  anim:addSpriteFrameWithTexture(nil, CCRect(0, 0, 1, 1))
  expect(anim:getFrames():count(), 0)
  anim:addSpriteFrameWithFileName("chars.png")
  anim:addSpriteFrameWithTexture(a:getTexture(), CCRect(0, 0, 8, 8))
  expect(anim:getFrames():count(), 2)
  fails(function() anim:addSpriteFrameWithTexture(a:getTexture(), nil) end, "bad argument #3")
end

-- Purging the caches under a running animation and a sprite showing a frame.
function s.purge()
  local sheet = frames()
  sheet:addSpriteFramesWithFile("chars.plist")
  animations():addAnimationsWithFile("anims.plist")
  local sprite = CCSprite:createWithSpriteFrameName("a")
  scene:addChild(sprite)
  sprite:runAction(CCAnimate:create(animations():animationByName("walk")))
  advance(0.1)
  kept.oldSheet, kept.oldAnimations, kept.sprite = sheet, animations(), sprite
  -- The script keeps the animation past the purge and the frame.
  kept.walk = animations():animationByName("walk")
  kept.walk:retain()
  -- (An animation holds copies of the sprite frames it was given.)
  kept.frameA = tolua.cast(kept.walk:getFrames():objectAtIndex(0), "CCAnimationFrame"):getSpriteFrame()
  CCSpriteFrameCache:purgeSharedSpriteFrameCache()
  CCAnimationCache:purgeSharedAnimationCache()
  fails(function() kept.oldSheet:spriteFrameByName("a") end, "invalid 'self'")
  fails(function() kept.oldAnimations:animationByName("walk") end, "invalid 'self'")
  assert(frames() ~= kept.oldSheet, "a new sprite-frame cache")
  expect(frames():spriteFrameByName("a"), nil, "the new cache is empty")
  expect(animations():animationByName("walk"), nil, "the new animation cache is empty")
  advance(0.15)
end

function s.purgeAfterFrame()
  -- The retained animation holds its frames, and they their sprite frames.
  expect(kept.walk:getFrames():count(), 3)
  expect(kept.frameA:getRect().size.width, 8)
  local sprite = CCSprite:createWithSpriteFrame(kept.frameA)
  scene:addChild(sprite)
  sprite:runAction(CCAnimate:create(kept.walk))
  advance(0.1)
  advance(0.25)
  assert(not sprite:isFrameDisplayed(kept.frameA), "the animation plays on without the caches")
  kept.walk:release()
end

-- The atlas node over the sheet's image: 8x8 tiles, 8 per row.
function s.atlasNode()
  local atlas = CCAtlasNode:create("chars.png", 8, 8, 4)
  expect(tolua.type(atlas), "CCAtlasNode")
  expect(atlas:getQuadsToDraw(), 4)
  expect(tolua.type(atlas:getTexture()), "CCTexture2D")
  expect(tolua.type(atlas:getTextureAtlas()), "CCTextureAtlas")
  local set = ccColor3B()
  set.r, set.g, set.b = 10, 20, 30
  atlas:setColor(set)
  local color = atlas:getColor()
  expect(color.r .. "," .. color.g .. "," .. color.b, "10,20,30")
  color.r = 99
  expect(atlas:getColor().r, 10, "getColor gives a copy")
  atlas:setOpacity(300)
  expect(atlas:getOpacity(), 44, "the opacity keeps its low 8 bits")
  atlas:setOpacityModifyRGB(false)
  expect(atlas:isOpacityModifyRGB(), false)
  atlas:updateAtlasValues()
  scene:addChild(atlas)
  -- More quads than the atlas holds, no atlas, no texture: drawn without harm.
  atlas:setQuadsToDraw(-1)
  expect(atlas:getQuadsToDraw(), 4294967295)
  atlas:visit()
  atlas:setTexture(nil)
  atlas:visit()
  atlas:setTextureAtlas(nil)
  expect(atlas:getTexture(), nil)
  atlas:setTexture(nil)
  atlas:visit()
  kept.atlas = atlas

  expect(CCAtlasNode:create("missing.png", 8, 8, 4), nil, "an image that cannot be loaded")
  expect(CCAtlasNode:create("chars.png", 0, 8, 4), nil, "a tile of no width")
  expect(CCAtlasNode:create(nil, 8, 8, 4), nil, "no image")
  expect(CCAtlasNode:create("chars.png", 8, 8, 2 ^ 32 - 1), nil, "more items than an atlas may hold")
  fails(function() CCAtlasNode.setQuadsToDraw(CCNode:create(), 1) end, "invalid 'self'")
  fails(function() atlas:setTextureAtlas(atlas) end, "expected CCTextureAtlas")
end

-- The look-at camera: scripts' own (new, new_local) and a node's.
function s.camera()
  local eps = CCCamera:getZEye()
  assert(math.abs(eps - 1.1920929e-07) < 1e-13, "the default eye z is the float epsilon: " .. eps)
  local cam = CCCamera:new()
  expect(tolua.type(cam), "CCCamera")
  local x, y, z = cam:getEyeXYZ()
  expect(x, 0)
  expect(y, 0)
  expect(z, eps, "a new camera's eye z")
  expect(cam:isDirty(), false)
  cam:setEyeXYZ(1, 2, 3)
  x, y, z = cam:getEyeXYZ(9, 9, 9)
  expect(x .. "," .. y .. "," .. z, "1,2,3", "the eye after setEyeXYZ")
  expect(cam:isDirty(), true)
  cam:setCenterXYZ(1, 2, 3)
  expect(cam:description(), "<CCCamera | center = (1.00,2.00,3.00)>")
  cam:setUpXYZ(0, 0, 1)
  x, y, z = cam:getUpXYZ()
  expect(x .. "," .. y .. "," .. z, "0,0,1")
  cam:locate()
  cam:restore()
  x, y, z = cam:getCenterXYZ()
  expect(x .. "," .. y .. "," .. z, "0,0,0", "restore resets the centre")
  x, y, z = cam:getUpXYZ()
  expect(x .. "," .. y .. "," .. z, "0,1,0", "and the up vector")
  expect(cam:isDirty(), false)
  cam:setDirty(true)
  cam:init()
  expect(cam:isDirty(), false, "init resets")
  expect(cam:retainCount(), 1, "new: one reference of the script's")
  cam:release()

  local collected = CCCamera:new_local()
  collected:setEyeXYZ(0, 0, 5)
  local called = CCCamera()
  expect(tolua.type(called), "CCCamera")
  collected, called = nil, nil
  collectgarbage("collect")

  local node = CCNode:create()
  scene:addChild(node)
  local own = node:getCamera()
  expect(tolua.type(own), "CCCamera")
  own:setEyeXYZ(0, 0, 10)
  node:visit()
  fails(function() own:release() end, "does not own")
  fails(function() CCCamera.getEyeXYZ(node) end, "invalid 'self'")
  fails(function() CCCamera.locate(nil) end, "invalid 'self'")
  x, y, z = own:getEyeXYZ("a", {}, nil)
  expect(z, 10, "arguments to the getters do not matter")
  own:setEyeXYZ(0 / 0, 1 / 0, 1e300)
  scene:removeChild(node, true)
end

-- Every function of these tables, with selves of each class and arguments from
-- a pool of hostile values (a fixed seed, so a failure repeats): a call may
-- raise a Lua error, none may crash or trip the sanitizers.
function s.sweep()
  local classes = { "CCSprite", "CCSpriteFrameCache", "CCAnimationFrame", "CCAnimation", "CCAnimationCache",
    "CCAnimate", "CCAtlasNode", "CCCamera" }
  -- Calls that hand the script references it must give back or take ones it
  -- does not hold, and purges (each has its own test).
  local skipped = sweep.skipping({ purgeSharedSpriteFrameCache = true, purgeSharedAnimationCache = true })
  local sheet = frames()
  sheet:addSpriteFramesWithFile("chars.plist")
  animations():addAnimationsWithFile("anims.plist")
  local a = sheet:spriteFrameByName("a")
  local walk = animations():animationByName("walk")
  local node = CCNode:create()
  scene:addChild(node)
  local sprite = CCSprite:createWithSpriteFrameName("b")
  scene:addChild(sprite)
  local atlas = CCAtlasNode:create("chars.png", 8, 8, 3)
  scene:addChild(atlas)
  local frame = CCAnimationFrame:new_local()
  local list = CCArray:create()
  list:addObject(a)
  list:addObject(CCString:create("a"))
  local objects = { node, sprite, atlas, a, walk, frame, list, sheet, animations(), CCAnimate:create(walk),
    CCAnimation:create(), CCDictionary:create(), CCCamera:new_local(), node:getCamera(), a:getTexture(),
    atlas:getTextureAtlas() }
  sprite:runAction(objects[10])
  local values = { false, true, 0, 1, -1, 2, 0 / 0, 1 / 0, -1 / 0, 2 ^ 31, 2 ^ 32, -2 ^ 63, 1e300, 0.5, "", "a",
    "walk", "chars.plist", "chars.png", "missing.plist", "/", string.rep("s", 3000), CCRect(0, 0, 8, 8),
    CCRect(0 / 0, 0, -5, 1e30), ccColor3B(), CCPoint(1, 1), function() end, {}, {a} }
  for _, o in ipairs(objects) do values[#values + 1] = o end
  sweep.run({ classes = classes, skipped = skipped, random = sweep.random(4242), values = values, selves = objects,
    afterClass = function() advance(0.05) end })
  for _ = 1, 10 do advance(0.1) end
end

function s.teardown()
  kept = {}
  if scene then scene:removeAllChildrenWithCleanup(true) end
  scene = nil
  collectgarbage("collect")
end

return s
