-- playfield.lua: the sample's first scene. A coloured layer fills the window and
-- takes the touches; the hero sprite walks to wherever the player touches; a row
-- of four frames cut from one sheet spins, drawn together through a batch node.
local support = require "script.sample.support"
local log, try = support.log, support.try

local playfield = {}

-- Tags find children again later: layer:getChildByTag(playfield.HERO).
playfield.HERO = 1
playfield.SHEET = 2

local BACKGROUND = { 24, 40, 72 }
local SPIN_DEGREES_PER_SECOND = 90

local function addHero(layer, size)
  return try("hero sprite", { "CCSprite" }, function()
    local hero = CCSprite:create("images/hero.png")
    if hero == nil then error("images/hero.png was not found through the search paths") end
    hero:setScale(3)
    hero:setPosition(CCPoint(size.width / 2, size.height / 2))
    layer:addChild(hero, 1, playfield.HERO)
    return hero
  end)
end

-- Four 32x32 frames of one 64x64 image, drawn in a row near the bottom. Sprites
-- in a batch node share its texture and are drawn in one call.
local function addSheetRow(layer, size)
  return try("frame row", { "CCSpriteBatchNode", "CCSprite", "CCRect" }, function()
    local batch = CCSpriteBatchNode:create("images/sheet.png")
    if batch == nil then error("images/sheet.png was not found through the search paths") end
    layer:addChild(batch, 0, playfield.SHEET)
    local frames = {}
    for i = 0, 3 do
      local column, row = i % 2, math.floor(i / 2)
      local frame = CCSprite:createWithTexture(batch:getTexture(), CCRect(column * 32, row * 32, 32, 32))
      frame:setScale(2)
      frame:setPosition(CCPoint(size.width * (i + 0.5) / 4, size.height * 0.2))
      batch:addChild(frame)
      frames[#frames + 1] = frame
    end
    return frames
  end) or {}
end

-- Single-touch handler: phase is "began", "moved", "ended" or "cancelled", and
-- x, y are in the scene's coordinates (origin bottom left). Returning true from
-- "began" claims the touch, so its moves and its end come here too.
local function followTouches(hero)
  return function(phase, x, y)
    if phase == "began" then
      log("touch began at (%.0f, %.0f): the hero goes there", x, y)
    elseif phase == "ended" then
      log("touch ended at (%.0f, %.0f)", x, y)
    end
    if hero ~= nil and phase ~= "cancelled" then hero:setPosition(CCPoint(x, y)) end
    return true
  end
end

-- Called by the scheduler every frame with the seconds since the last call.
local function spinner(frames)
  local first = true
  return function(dt)
    if first then
      log("the scheduler calls tick every frame")
      first = false
    end
    for i, frame in ipairs(frames) do
      local direction = (i % 2 == 0) and -1 or 1
      frame:setRotation(math.fmod(frame:getRotation() + direction * SPIN_DEGREES_PER_SECOND * dt, 360))
    end
  end
end

function playfield.createScene()
  local director = CCDirector:sharedDirector()
  local size = director:getWinSize()
  local scene = CCScene:create()

  local layer = try("colour layer", { "CCLayerColor", "ccColor4B" }, function()
    return CCLayerColor:create(support.rgba(BACKGROUND[1], BACKGROUND[2], BACKGROUND[3]), size.width, size.height)
  end) or CCLayer:create()
  scene:addChild(layer)

  local hero = addHero(layer, size)
  local frames = addSheetRow(layer, size)

  layer:registerScriptTouchHandler(followTouches(hero))
  layer:setTouchEnabled(true)

  -- Node events: "enter" when the node joins the running scene (children before
  -- their parent), "exit" when it leaves (parent first) and "cleanup" when it is
  -- removed for good. The tick runs only while the layer is on screen.
  local entry = nil
  layer:registerScriptHandler(function(event)
    log("layer %s", event)
    local scheduler = director:getScheduler()
    if event == "enter" and entry == nil then
      entry = scheduler:scheduleScriptFunc(spinner(frames), 0, false)
    elseif event == "exit" and entry ~= nil then
      scheduler:unscheduleScriptEntry(entry)
      entry = nil
    end
  end)
  if hero ~= nil then
    hero:registerScriptHandler(function(event) log("hero %s", event) end)
  end

  log("scene ready: %.0fx%.0f points, hero at the centre, %d frames spinning", size.width, size.height, #frames)
  return scene
end

return playfield
