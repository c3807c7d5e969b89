-- scoreboard.lua: labels, a menu and scene transitions from scripts. The title
-- is a system-font label (Latin and CJK in one line), the score a
-- character-map label drawn from res/fonts/digits.png, and the menu's buttons
-- add a point or change scene with a transition (and back with another). The
-- best score is kept in the settings store, so it survives a restart.
local support = require "script.sample.support"
local log, try = support.log, support.try

local scoreboard = {}

local FONT = "DejaVu Sans"
local BEST_KEY = "sample.best"
local score = 0

local function bestScore()
  return CCUserDefault:sharedUserDefault():getIntegerForKey(BEST_KEY)
end

local function remember(points)
  if points > bestScore() then
    local settings = CCUserDefault:sharedUserDefault()
    settings:setIntegerForKey(BEST_KEY, points)
    settings:flush()
  end
end

-- A button: a system-font label that calls onTap(tag, item) when tapped.
local function button(text, onTap)
  local item = CCMenuItemFont:create(text)
  item:registerScriptTapHandler(onTap)
  return item
end

-- The title and score labels, and the menu, over the scene.
-- newFirstScene: makes the first scene again, for the way back.
function scoreboard.decorate(scene, newFirstScene)
  return try("scoreboard", { "CCLabelTTF", "CCLabelAtlas", "CCMenu", "CCMenuItemFont", "CCTransitionCrossFade" }, function()
    local director = CCDirector:sharedDirector()
    local size = director:getWinSize()
    CCMenuItemFont:setFontName(FONT)
    CCMenuItemFont:setFontSize(36)

    local title = CCLabelTTF:create("Sample game 示例游戏", FONT, 40)
    title:setPosition(ccp(size.width / 2, size.height - 60))
    scene:addChild(title, 10)

    local best = CCLabelTTF:create("best " .. bestScore(), FONT, 28)
    best:setColor(ccc3(255, 220, 120))
    best:setPosition(ccp(size.width / 2, size.height - 190))
    scene:addChild(best, 10)

    -- Digits from a character map: cells of 16x24 pixels starting at "0".
    local digits = CCLabelAtlas:create(tostring(score), "fonts/digits.png", 16, 24, string.byte("0"))
    if digits == nil then error("fonts/digits.png was not found through the search paths") end
    digits:setAnchorPoint(ccp(0.5, 0.5))
    digits:setScale(3)
    digits:setPosition(ccp(size.width / 2, size.height - 125))
    scene:addChild(digits, 10)

    local plus = button("+1 point", function()
      score = score + 1
      digits:setString(tostring(score))
      remember(score)
      best:setString("best " .. bestScore())
      log("score %d", score)
    end)
    local onward = button("Next scene", function()
      log("to the second scene")
      director:replaceScene(CCTransitionCrossFade:create(0.6, scoreboard.secondScene(newFirstScene)))
    end)
    local menu = CCMenu:create()
    menu:addChild(plus)
    menu:addChild(onward)
    menu:alignItemsVerticallyWithPadding(16)
    menu:setPosition(ccp(size.width / 2, size.height * 0.66))
    scene:addChild(menu, 10)
    log("scoreboard ready: score %d, best %d", score, bestScore())
    return menu
  end)
end

-- A second scene with one button that goes back through another transition.
function scoreboard.secondScene(newFirstScene)
  local director = CCDirector:sharedDirector()
  local size = director:getWinSize()
  local scene = CCScene:create()
  scene:addChild(CCLayerColor:create(support.rgba(90, 40, 60), size.width, size.height))
  local label = CCLabelTTF:create("Second scene 第二个场景", FONT, 36)
  label:setPosition(ccp(size.width / 2, size.height * 0.7))
  scene:addChild(label)
  local back = button("Back", function()
    log("back to the first scene")
    director:replaceScene(CCTransitionSlideInL:create(0.5, newFirstScene()))
  end)
  local menu = CCMenu:createWithItem(back)
  menu:setPosition(ccp(size.width / 2, size.height * 0.4))
  scene:addChild(menu)
  scene:registerScriptHandler(function(event) log("second scene %s", event) end)
  return scene
end

return scoreboard
