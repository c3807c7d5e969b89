-- scene_fuzz.lua: a seeded run of random scene-graph operations. A pool of
-- live objects (nodes of every kind, actions, scenes, widgets, an armature,
-- tile maps, the controls the test registers: scale9, scrollView, control;
-- sceneDepth, also the test's, gives the depth of the director's stack)
-- takes operations picked from a small generator of our own, so the same seed
-- gives the same operations everywhere: children added, removed, moved and
-- reordered, cleanups, actions run and stopped, handlers that themselves do a
-- random operation, timers, scene changes, extra retains (balanced here),
-- setters with extreme values, grid effects, scene changes under transitions
-- and during them, purged caches and collections. Every operation
-- runs under pcall: errors the engine raises are expected, a crash is not.
-- The test steps frames when `want` says so (the script cannot step them).
-- `dir` (set by the test) is a folder on the search paths; the sample game's
-- resources are there too.
local director = CCDirector:sharedDirector()
local s = {}

-- Park-Miller: every product stays below 2^53, exact in a double.
local seed = 1
local function rand(n)
  seed = (seed * 16807) % 2147483647
  return seed % n + 1
end
local function pick(list)
  if #list == 0 then return nil end
  return list[rand(#list)]
end

local pool = {}      -- objects the fuzzer holds one retain on
local actions = {}   -- actions kept for stopAction, held the same way
local scenes = {}    -- scenes made, held the same way
local ghosts = {}   -- objects the fuzzer let go of, maybe gone
local extra = {}     -- extra retains, each released at the end
local entries = {}   -- scheduler entries
local depth = 0      -- handler nesting: handlers do one operation, no deeper
local trace = false  -- when true, each operation's name goes to standard error
local files = {}
local fingers = {}   -- fingers down on the view: id -> { x, y }

local function hold(list, o)
  if o == nil then return nil end
  o:retain()
  list[#list + 1] = o
  return o
end

local sample = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "support/sample_files.lua")
local write = sample.write

local EXTREMES = { 0, -0.0, 1, -1, 0.5, 1e-38, 1e38, -1e38, 1 / 0, -1 / 0, 0 / 0, 2 ^ 31, -2 ^ 31, 2 ^ 32, 65535 }
local function extreme() return EXTREMES[rand(#EXTREMES)] end
local function small() return rand(7) - 4 end

local randomOp -- forward

-- A handler that does one random operation, once the nesting allows it.
local function handler()
  return function()
    if depth >= 2 then return end
    depth = depth + 1
    pcall(randomOp, true)
    depth = depth - 1
  end
end

local makers = {
  function() return CCNode:create() end,
  function() return CCNodeRGBA:create() end,
  function() return CCSprite:create("images/hero.png") end,
  function() return CCSprite:create() end,
  function() return CCSpriteBatchNode:create("images/sheet.png") end,
  function()
    local b = pick(pool)
    if b ~= nil and tolua.type(b) == "CCSpriteBatchNode" then
      return CCSprite:createWithTexture(b:getTexture(), CCRect(0, 0, 32, 32))
    end
    return CCSprite:create("images/sheet.png", CCRect(32, 0, 32, 32))
  end,
  function() return CCLabelTTF:create("fuzz", "DejaVu Sans", 10) end,
  function() return CCLabelAtlas:create("123", "fonts/digits.png", 16, 24, string.byte("0")) end,
  function() return CCLabelBMFont:create("abba", files.fnt) end,
  function() return CCLayer:create() end,
  function() return CCLayerColor:create(ccc4(10, 20, 30, 255), 20, 20) end,
  function() return CCLayerGradient:create(ccc4(1, 2, 3, 4), ccc4(5, 6, 7, 8)) end,
  function() return CCLayerMultiplex:create() end,
  function() return CCMenu:create() end,
  function()
    local item = CCMenuItemFont:create("m")
    item:registerScriptTapHandler(handler())
    return item
  end,
  function() return CCMenuItemLabel:create(CCLabelTTF:create("l", "DejaVu Sans", 8)) end,
  function() return CCMenuItemImage:create("images/ui-button.png", "images/ui-button-down.png") end,
  function() return CCMenuItemSprite:create(CCSprite:create("images/hero.png"), CCSprite:create("images/hero.png")) end,
  function() return CCMenuItemToggle:create(CCMenuItemFont:create("t")) end,
  function() return CCParticleSystemQuad:create(files.plist) end,
  function() return CCParticleSun:create() end,
  function() return CCParticleBatchNode:create(files.ball, 10) end,
  function() return CCProgressTimer:create(CCSprite:create("images/ui-progress.png")) end,
  function() return CCClippingNode:create(CCDrawNode:create()) end,
  function() return CCClippingNode:create() end,
  function() return CCRenderTexture:create(16, 16) end,
  function()
    local d = CCDrawNode:create()
    d:drawDot(ccp(4, 4), 3, ccc4f(1, 0, 0, 1))
    return d
  end,
  function() return CCMotionStreak:create(0.5, 1, 4, ccc3(255, 0, 0), "images/ui-ball.png") end,
  function() return CCArmature:create("walker") end,
  function() return UILayer:create() end,
  function() return CCScene:create() end,
  function() return CCTMXTiledMap:create(pick(files.maps)) end,
  function() return CCTileMapAtlas:create(files.tiles, files.tga, 8, 8) end,
  function() return CCParallaxNode:create() end,
  function() return scale9(pick({ "images/ui-button.png", "images/sheet.png", "" }), small(), small(), rand(40), rand(40)) end,
  function() return scrollView(rand(64), rand(64)) end,
  function()
    -- A table of a few rows whose handlers may themselves do an operation.
    local t = CCTableView:create(CCSize(rand(64), rand(96)))
    local rows = rand(6) - 1
    t:registerScriptHandler(function() return rows end, 8)
    t:registerScriptHandler(function() return rand(40), rand(40) end, 6)
    t:registerScriptHandler(function(view)
      if rand(4) == 1 then handler()() end
      local cell = CCTableViewCell:new()
      local n = pick(pool)
      if n ~= nil and rand(3) == 1 then pcall(cell.addChild, cell, n) end
      return cell
    end, 7)
    for kind = 0, 5 do
      if rand(2) == 1 then t:registerScriptHandler(handler(), kind) end
    end
    return t
  end,
}

local widgetMakers = {
  function() return UIButton:create() end,
  function() return UIImageView:create() end,
  function() return UILabel:create() end,
  function() return Layout:create() end,
  function() return UIScrollView:create() end,
  function() return UIHelper:instance():createWidgetFromJsonFile("layouts/options.json") end,
  function() return UICheckBox:create() end,
  function() return UISlider:create() end,
  function() return UILoadingBar:create() end,
  function() return UITextField:create() end,
  function() return UIListView:create() end,
  function() return UIPageView:create() end,
}
local widgets = {}

local function node()
  local n = pick(pool)
  if trace and n ~= nil then io.stderr:write("    node ", tolua.type(n), " ", tostring(n), "\n") end
  return n
end

local function gridSize()
  if rand(6) == 1 then return CCSize(extreme(), rand(3) - 1) end
  return CCSize(rand(8), rand(8))
end

-- Effects over a node's grid, by the games' own short lengths.
local function makeGridAction()
  local t = rand(3) * 0.02
  local k = rand(20)
  local at = ccp(small() * 8, small() * 8)
  if k == 1 then return CCWaves3D:create(t, gridSize(), rand(4), extreme())
  elseif k == 2 then return CCShuffleTiles:create(t, gridSize(), rand(100))
  elseif k == 3 then return CCFlipX3D:create(t)
  elseif k == 4 then return CCFlipY3D:create(t)
  elseif k == 5 then return CCLens3D:create(t, gridSize(), at, extreme())
  elseif k == 6 then return CCRipple3D:create(t, gridSize(), at, rand(40), rand(4), extreme())
  elseif k == 7 then return CCShaky3D:create(t, gridSize(), small(), rand(2) == 1)
  elseif k == 8 then return CCLiquid:create(t, gridSize(), rand(4), extreme())
  elseif k == 9 then return CCWaves:create(t, gridSize(), rand(4), extreme(), rand(2) == 1, rand(2) == 1)
  elseif k == 10 then return CCTwirl:create(t, gridSize(), at, rand(4), extreme())
  elseif k == 11 then return CCPageTurn3D:create(t, gridSize())
  elseif k == 12 then return CCShakyTiles3D:create(t, gridSize(), small(), rand(2) == 1)
  elseif k == 13 then return CCShatteredTiles3D:create(t, gridSize(), small(), rand(2) == 1)
  elseif k == 14 then return CCFadeOutTRTiles:create(t, gridSize())
  elseif k == 15 then return CCFadeOutDownTiles:create(t, gridSize())
  elseif k == 16 then return CCTurnOffTiles:create(t, gridSize(), rand(100))
  elseif k == 17 then return CCWavesTiles3D:create(t, gridSize(), rand(4), extreme())
  elseif k == 18 then return CCJumpTiles3D:create(t, gridSize(), rand(4), extreme())
  elseif k == 19 then return CCSplitRows:create(t, rand(6) - 1)
  else
    local inner = CCWaves3D:create(t, gridSize(), rand(4), 5)
    return rand(2) == 1 and CCAccelAmplitude:create(inner, t) or CCDeccelAmplitude:create(inner, t)
  end
end

local function makeAction(n)
  local kind = rand(15)
  if kind == 1 then return CCMoveBy:create(rand(3) * 0.02, ccp(small(), small())) end
  if kind == 2 then return CCCallFunc:create(handler()) end
  if kind == 3 then return CCCallFuncN:create(handler()) end
  if kind == 4 then return CCDelayTime:create(rand(3) * 0.02) end
  if kind == 5 then return CCFadeOut:create(0.03) end
  if kind == 6 then return CCScaleTo:create(0.03, extreme()) end
  if kind == 7 then return CCRotateBy:create(0.03, extreme()) end
  if kind == 8 and n > 0 then
    return CCSequence:createWithTwoActions(makeAction(n - 1), makeAction(n - 1))
  end
  if kind == 9 and n > 0 then
    return CCSpawn:createWithTwoActions(makeAction(n - 1), makeAction(n - 1))
  end
  if kind == 10 and n > 0 then
    local target = node()
    if target ~= nil then return CCTargetedAction:create(target, makeAction(n - 1)) end
  end
  if kind == 11 and n > 0 then return CCRepeat:create(makeAction(n - 1), rand(3)) end
  if kind == 12 then return CCHide:create() end
  if kind == 13 then return makeGridAction() end
  if kind == 14 then return rand(2) == 1 and CCStopGrid:create() or CCReuseGrid:create(small()) end
  return CCTintTo:create(0.02, 1, 2, 3)
end

local function makeScene()
  local scene = CCScene:create()
  local n = node()
  if n ~= nil and rand(2) == 1 then scene:addChild(n) end
  return scene
end

local transitions = {
  "CCTransitionFade", "CCTransitionCrossFade", "CCTransitionMoveInL", "CCTransitionSlideInB",
  "CCTransitionRotoZoom", "CCTransitionShrinkGrow", "CCTransitionTurnOffTiles", "CCTransitionSplitCols",
  "CCTransitionFadeTR", "CCTransitionPageTurn", "CCTransitionFlipX", "CCTransitionZoomFlipY",
  "CCTransitionJumpZoom", "CCTransitionSplitRows", "CCTransitionFadeDown", "CCTransitionProgressRadialCCW",
  "CCTransitionProgressInOut", "CCTransitionSlideInL", "CCTransitionMoveInT", "CCTransitionFlipAngular",
}

local ops = {
  { "create", 16, function()
    local i = rand(#makers)
    local o = hold(pool, makers[i]())
    if trace then io.stderr:write("    maker ", i, ": ", o ~= nil and tolua.type(o) or "nothing", "\n") end
  end },
  { "widget", 2, function()
    local w = hold(widgets, widgetMakers[rand(#widgetMakers)]())
    local layer = pick(pool)
    if rand(2) == 1 and layer ~= nil and tolua.type(layer) == "UILayer" then layer:addWidget(w) end
  end },
  { "widgetChild", 2, function()
    local a, b = pick(widgets), pick(widgets)
    if a ~= nil and b ~= nil then a:addChild(b) end
  end },
  { "widgetRemove", 2, function()
    local w = pick(widgets)
    if w == nil then return end
    local k = rand(3)
    if k == 1 then w:removeFromParent() elseif k == 2 then w:removeAllChildren()
    else
      local layer = pick(pool)
      if layer ~= nil and tolua.type(layer) == "UILayer" then layer:removeWidgetAndCleanUp(w, rand(2) == 1) end
    end
  end },
  { "addChild", 10, function()
    local p, c = node(), node()
    if p == nil or c == nil then return end
    local k = rand(3)
    if k == 1 then p:addChild(c) elseif k == 2 then p:addChild(c, small()) else p:addChild(c, extreme(), small()) end
  end },
  { "removeChild", 5, function()
    local c = node()
    if c == nil then return end
    local p = c:getParent()
    if p ~= nil then p:removeChild(c, rand(2) == 1) end
  end },
  { "removeFromParent", 4, function()
    local c = node()
    if c ~= nil then c:removeFromParentAndCleanup(rand(2) == 1) end
  end },
  { "removeAll", 2, function()
    local p = node()
    if p ~= nil then p:removeAllChildrenWithCleanup(rand(2) == 1) end
  end },
  { "removeByTag", 2, function()
    local p = node()
    if p ~= nil then p:removeChildByTag(small(), rand(2) == 1) end
  end },
  { "reparent", 4, function()
    local c, p = node(), node()
    if c == nil or p == nil then return end
    c:retain()
    c:removeFromParentAndCleanup(false)
    local ok, err = pcall(p.addChild, p, c, small())
    c:release()
    if not ok then error(err) end
  end },
  { "reorder", 4, function()
    local c = node()
    if c == nil then return end
    local p = c:getParent()
    if p ~= nil then p:reorderChild(c, rand(2) == 1 and small() or extreme()) end
  end },
  { "cleanup", 2, function()
    local n = node()
    if n ~= nil then n:cleanup() end
  end },
  { "runAction", 8, function()
    local n = node()
    if n == nil then return end
    local a = makeAction(2)
    if rand(3) == 1 then a = CCRepeatForever:create(a) end
    if rand(4) == 1 then a:setTag(small()) end
    n:runAction(a)
    if rand(2) == 1 then hold(actions, a) end
  end },
  { "runHeldAction", 2, function()
    local n, a = node(), pick(actions)
    if n ~= nil and a ~= nil then n:runAction(a) end
  end },
  { "stopAction", 4, function()
    local n = node()
    if n == nil then return end
    local k = rand(4)
    if k == 1 then n:stopAllActions()
    elseif k == 2 then n:stopActionByTag(small())
    elseif k == 3 then
      local a = pick(actions)
      if a ~= nil then n:stopAction(a) end
    else
      local a = pick(actions)
      if a ~= nil then director:getActionManager():removeAction(a) end
    end
  end },
  { "nodeHandler", 3, function()
    local n = node()
    if n == nil then return end
    if rand(3) == 1 then n:unregisterScriptHandler() else n:registerScriptHandler(handler()) end
  end },
  { "update", 3, function()
    local n = node()
    if n == nil then return end
    if rand(2) == 1 then n:unscheduleUpdate() else n:scheduleUpdateWithPriorityLua(handler(), small()) end
  end },
  { "schedule", 2, function()
    local scheduler = director:getScheduler()
    if rand(2) == 1 or #entries == 0 then
      entries[#entries + 1] = scheduler:scheduleScriptFunc(handler(), rand(3) * 0.01, rand(4) == 1)
    else
      local i = rand(#entries)
      scheduler:unscheduleScriptEntry(entries[i])
      table.remove(entries, i)
    end
  end },
  { "touch", 2, function()
    local n = node()
    if n == nil or n.registerScriptTouchHandler == nil then return end
    n:registerScriptTouchHandler(handler(), rand(2) == 1, small(), rand(2) == 1)
    n:setTouchEnabled(rand(3) ~= 1)
  end },
  { "tap", 2, function()
    local n = node()
    if n == nil then return end
    if n.activate ~= nil then n:activate() end
    if n.registerScriptTapHandler ~= nil then n:registerScriptTapHandler(handler()) end
  end },
  { "armature", 3, function()
    local a = node()
    if a == nil or tolua.type(a) ~= "CCArmature" then return end
    local k = rand(5)
    local anim = a:getAnimation()
    if k == 1 then anim:play(rand(2) == 1 and "wave" or "nod", small(), small(), small())
    elseif k == 2 then anim:bindingMovementFunc(handler())
    elseif k == 3 then
      local bone = a:getBone(pick({ "torso", "head", "armL", "armR", "legL", "legR" }))
      if bone ~= nil then a:removeBone(bone, rand(2) == 1) end
    elseif k == 4 then anim:playByIndex(small())
    else anim:stop() end
  end },
  { "scene", 3, function()
    -- The root scene is never popped: that ends the game. The stack's depth is
    -- the director's: a handler run by popToRootScene may push a scene that
    -- the same pop then takes off.
    if depth > 0 and rand(2) == 1 then return end
    local k = rand(6)
    if k == 1 then
      director:pushScene(hold(scenes, makeScene()))
    elseif k == 2 then
      if sceneDepth() > 1 then director:popScene() end
    elseif k == 3 then
      director:replaceScene(hold(scenes, makeScene()))
    elseif k == 4 then
      local name = transitions[rand(#transitions)]
      director:replaceScene(_G[name]:create(rand(3) * 0.02, hold(scenes, makeScene())))
    elseif k == 5 then
      local sc = pick(pool)
      if sc ~= nil and tolua.type(sc) == "CCScene" and sc:getParent() == nil then director:pushScene(sc) end
    else
      director:popToRootScene()
    end
  end },
  { "retain", 3, function()
    local n = node()
    if n ~= nil then hold(extra, n) end
  end },
  { "release", 3, function()
    if #extra == 0 then return end
    local i = rand(#extra)
    local o = table.remove(extra, i)
    o:release()
  end },
  { "drop", 3, function()
    -- The fuzzer lets go of one of its objects: only the scene graph may
    -- keep it now.
    if #pool == 0 then return end
    local o = table.remove(pool, rand(#pool))
    if trace then io.stderr:write("    dropped ", tolua.type(o), " ", tostring(o), "\n") end
    o:release()
    ghosts[#ghosts + 1] = o
  end },
  { "setter", 8, function()
    local n = node()
    if n == nil then return end
    local k = rand(12)
    if k == 1 then n:setScale(extreme())
    elseif k == 2 then n:setPosition(extreme(), extreme())
    elseif k == 3 then n:setRotation(extreme())
    elseif k == 4 then n:setContentSize(CCSize(extreme(), extreme()))
    elseif k == 5 then n:setAnchorPoint(ccp(extreme(), extreme()))
    elseif k == 6 then n:setVisible(rand(2) == 1)
    elseif k == 7 then n:setSkewX(extreme())
    elseif k == 8 then n:setTag(extreme())
    elseif k == 9 and n.setOpacity ~= nil then n:setOpacity(extreme())
    elseif k == 10 and n.setString ~= nil then n:setString(pick({ "", "abab", "0123456789", string.rep("a", 300) }))
    elseif k == 11 and n.setPercentage ~= nil then n:setPercentage(extreme())
    elseif k == 12 and n.setTotalParticles ~= nil then n:setTotalParticles(rand(40) - 5)
    end
  end },
  { "special", 4, function()
    local n = node()
    if n == nil then return end
    local t = tolua.type(n)
    local k = rand(4)
    if t == "CCClippingNode" then
      -- A clipping node keeps its stencil: given a transition whose scene
      -- holds the clipping node, it keeps itself for good.
      if k == 1 then
        local c = node()
        if c == nil or not tolua.type(c):find("^CCTransition") then n:setStencil(c) end
      else
        n:setInverted(rand(2) == 1)
      end
    elseif t == "CCProgressTimer" then
      if k == 1 then n:setSprite(CCSprite:create("images/hero.png")) else n:setType(small()) end
    elseif t == "CCRenderTexture" then
      if k == 1 then
        n:beginWithClear(0, 0, 0, 1)
        local other = node()
        if other ~= nil and other ~= n then other:visit() end
        n:endToLua()
      else
        n:clear(1, 0, 0, 1)
      end
    elseif t == "CCLayerMultiplex" then
      -- A multiplex keeps the layers it is given: given itself, another
      -- multiplex that may be given it back, or any layer the fuzzer holds,
      -- which may come to hold the multiplex, it keeps itself for good. It is
      -- given layers made for it.
      if k == 1 then n:addLayer(CCLayerColor:create(ccc4(40, 50, 60, 255), 8, 8)) else n:switchTo(small()) end
    elseif t == "CCMenu" then
      if k == 1 then n:alignItemsVertically() else n:setEnabled(rand(2) == 1) end
    elseif t == "CCSpriteBatchNode" or t == "CCLabelBMFont" then
      local c = node()
      if c ~= nil then n:removeChildAtIndex(small(), rand(2) == 1) end
    elseif t == "CCParticleSystemQuad" or t == "CCParticleSun" then
      if k == 1 then n:resetSystem() elseif k == 2 then n:stopSystem() else n:setAutoRemoveOnFinish(true) end
    elseif t == "CCDrawNode" then
      if k == 1 then n:clear() else n:drawSegment(ccp(0, 0), ccp(extreme(), 3), 2, ccc4f(0, 1, 0, 1)) end
    elseif t == "CCMotionStreak" then
      n:reset()
    end
  end },
  { "follow", 1, function()
    local n, target = node(), node()
    if n ~= nil and target ~= nil then n:runAction(CCFollow:create(target)) end
  end },
  { "speed", 1, function()
    local n = node()
    if n ~= nil then n:runAction(CCSpeed:create(CCRepeatForever:create(makeAction(1)), extreme())) end
  end },
  { "pause", 1, function()
    if rand(2) == 1 then director:pause() else director:resume() end
  end },
  { "purge", 1, function()
    local k = rand(4)
    if k == 1 then CCTextureCache:sharedTextureCache():removeUnusedTextures()
    elseif k == 2 then CCSpriteFrameCache:sharedSpriteFrameCache():removeUnusedSpriteFrames()
    elseif k == 3 then director:purgeCachedData()
    else CCAnimationCache:sharedAnimationCache():removeAnimationByName("x") end
  end },
  { "ghost", 3, function()
    -- A dropped object, maybe gone: methods on it are refused or work.
    local g, n = pick(ghosts), node()
    if g == nil then return end
    local k = rand(6)
    if k == 1 then g:getParent()
    elseif k == 2 and n ~= nil then n:addChild(g)
    elseif k == 3 then g:runAction(makeAction(1))
    elseif k == 4 then g:removeFromParentAndCleanup(true)
    elseif k == 5 and n ~= nil then g:addChild(n)
    else g:cleanup() end
  end },
  { "setParent", 2, function()
    local n = node()
    if n ~= nil then n:setParent(rand(3) == 1 and nil or node()) end
  end },
  { "childrenArray", 2, function()
    local n = node()
    if n == nil then return end
    local arr = n:getChildren()
    if arr == nil then return end
    local k = rand(3)
    if k == 1 then arr:removeAllObjects() elseif k == 2 then arr:removeObjectAtIndex(0) else arr:addObject(CCNode:create()) end
  end },
  { "menuParts", 3, function()
    local n, other = node(), node()
    if n == nil or other == nil then return end
    local t = tolua.type(n)
    local k = rand(3)
    if t == "CCMenuItemToggle" then
      -- As a multiplex, a toggle given itself as a sub item keeps itself.
      if k == 1 then
        if other ~= n then n:addSubItem(other) end
      elseif k == 2 then n:setSelectedIndex(rand(2) == 1 and small() or extreme())
      else
        local items = n:getSubItems()
        if items ~= nil then items:removeAllObjects() end
      end
    elseif t == "CCMenuItemSprite" or t == "CCMenuItemImage" then
      if k == 1 then n:setNormalImage(other) elseif k == 2 then n:setSelectedImage(other) else n:setDisabledImage(other) end
      n:selected()
    elseif t == "CCMenuItemLabel" or t == "CCMenuItemFont" then
      n:setLabel(other)
    end
  end },
  { "actionManager", 3, function()
    local m = director:getActionManager()
    local n, a = node(), pick(actions)
    local k = rand(6)
    if k == 1 and n ~= nil and a ~= nil then m:addAction(a, n, rand(2) == 1)
    elseif k == 2 and n ~= nil then m:removeAllActionsFromTarget(n)
    elseif k == 3 and n ~= nil then m:pauseTarget(n)
    elseif k == 4 and n ~= nil then m:resumeTarget(n)
    elseif k == 5 then
      local set = m:pauseAllRunningActions()
      if set ~= nil and rand(2) == 1 then m:resumeTargets(set) end
    elseif n ~= nil then m:removeActionByTag(small(), n) end
  end },
  { "actionTwice", 2, function()
    local a, n = pick(actions), node()
    if a == nil or n == nil then return end
    local k = rand(3)
    if k == 1 and a.reverse ~= nil then n:runAction(a:reverse())
    elseif k == 2 and a.getDuration ~= nil then n:runAction(CCSequence:createWithTwoActions(a, a))
    else n:runAction(CCRepeatForever:create(a)) end
  end },
  { "visit", 2, function()
    local n = node()
    if n == nil then return end
    local k = rand(3)
    if k == 1 then n:visit() elseif k == 2 then n:draw() else n:transform() end
  end },
  { "enterExit", 2, function()
    local w = rand(2) == 1 and pick(widgets) or node()
    if w == nil or w.onEnter == nil then return end
    if rand(2) == 1 then w:onEnter() else w:onExit() end
  end },
  { "renderer", 2, function()
    local w = pick(widgets)
    if w == nil then return end
    local k = rand(3)
    local r
    if k == 1 then r = w:getRenderer() elseif k == 2 then r = w:getVirtualRenderer()
    else
      local n = node()
      if n ~= nil then w:addRenderer(n, small()) end
    end
    if r ~= nil then hold(pool, r) end
  end },
  { "bones", 2, function()
    local a, b = node(), node()
    if a == nil or b == nil or tolua.type(a) ~= "CCArmature" or tolua.type(b) ~= "CCArmature" then return end
    local names = { "torso", "head", "armL", "armR", "legL", "legR" }
    local bone = b:getBone(pick(names))
    if bone == nil then return end
    if rand(2) == 1 then a:addBone(bone, pick(names)) else a:changeBoneParent(bone, pick(names)) end
  end },
  { "observer", 2, function()
    local center = CCNotificationCenter:sharedNotificationCenter()
    local n = node()
    local k = rand(3)
    if k == 1 and n ~= nil then center:registerScriptObserver(n, handler(), "fuzz")
    elseif k == 2 and n ~= nil then center:unregisterScriptObserver(n, "fuzz")
    else center:postNotification("fuzz", n) end
  end },
  { "armatureData", 1, function()
    local m = CCArmatureDataManager:sharedArmatureDataManager()
    m:addArmatureFileInfo("armature/walker.png", "armature/walker.plist", "armature/walker.json")
  end },
  { "runningScene", 3, function()
    local running = director:getRunningScene()
    if running == nil then return end
    local k = rand(6)
    local n = node()
    if k == 1 and n ~= nil then n:addChild(running)
    elseif k == 2 then running:cleanup()
    elseif k == 3 then running:removeAllChildrenWithCleanup(rand(2) == 1)
    elseif k == 4 then
      director:replaceScene(_G[transitions[rand(#transitions)]]:create(rand(3) * 0.02, running))
    elseif k == 5 then
      local t = hold(pool, _G[transitions[rand(#transitions)]]:create(rand(3) * 0.02, makeScene()))
      if n ~= nil and rand(2) == 1 then n:addChild(t) end
    elseif n ~= nil then running:addChild(n, small()) end
  end },
  { "press", 3, function()
    -- A finger on the view, as the window reports it: never from a handler,
    -- as the window never calls into one. Half the time on a node.
    if depth > 0 then return end
    local id = rand(2) - 1
    local at = fingers[id]
    if at == nil then
      local x, y = rand(64) - 1, rand(96) - 1
      local n = node()
      if n ~= nil and rand(2) == 1 then
        local size = n:getContentSize()
        local p = director:convertToUI(n:convertToWorldSpace(ccp(size.width / 2, size.height / 2)))
        -- The window reports no finger off every screen.
        if math.abs(p.x) < 1000 and math.abs(p.y) < 1000 then x, y = p.x, p.y end
      end
      fingers[id] = { x, y }
      touch(1, id, x, y)
    else
      local k = rand(3)
      if k == 1 then
        at[1], at[2] = at[1] + small() * 3, at[2] + small() * 3
        touch(2, id, at[1], at[2])
      else
        fingers[id] = nil
        touch(k == 2 and 3 or 4, id, at[1], at[2])
      end
    end
  end },
  { "widgetTouch", 2, function()
    local w = pick(widgets)
    if w == nil then return end
    local k = rand(6)
    local p = ccp(rand(64) - 1, rand(96) - 1)
    if k == 1 then
      w:setTouchEnabled(rand(3) ~= 1)
      if rand(3) == 1 then w:unregisterEventScript() else w:registerEventScript(handler()) end
    elseif k == 2 then w:onTouchBegan(p)
    elseif k == 3 then w:onTouchMoved(p)
    elseif k == 4 then w:onTouchEnded(p)
    elseif k == 5 then w:onTouchCancelled(p)
    else w:onTouchLongClicked(p) end
  end },
  { "text", 3, function()
    -- Labels whose text changes as a game's scores and names do.
    local texts = { "", "7", tostring(rand(100000)), "h\195\169llo w\195\182rld", "\230\151\165\230\156\172",
      string.rep("ab ", 40), "a\nb", "\255\254" }
    local text = texts[rand(#texts)]
    if rand(2) == 1 then
      local n = node()
      if n ~= nil and n.setString ~= nil then n:setString(text) end
      return
    end
    local w = pick(widgets)
    if w == nil then return end
    if w.setText ~= nil then w:setText(text)
    elseif w.setTitleText ~= nil then w:setTitleText(text)
    elseif w.setPercent ~= nil then w:setPercent(rand(121) - 11)
    elseif w.setSelectedState ~= nil then w:setSelectedState(rand(2) == 1) end
  end },
  { "burst", 2, function()
    -- A short effect left to take itself off when done, as games fire them.
    local p = node()
    if p == nil then return end
    local e = rand(2) == 1 and CCParticleSystemQuad:create(files.plist) or CCParticleExplosion:create()
    e:setAutoRemoveOnFinish(true)
    e:setDuration(rand(3) * 0.05)
    p:addChild(e, small())
  end },
  { "timeScale", 1, function()
    local scales = { 1, 1, 0.5, 2, 0, 10, extreme() }
    director:getScheduler():setTimeScale(scales[rand(#scales)])
  end },
  { "grid", 4, function()
    -- An effect on a node that may be running, sometimes followed by the
    -- instant that ends it or one that keeps its grid. Now and then on the
    -- running scene, which may be a transition.
    local n = node()
    if rand(5) == 1 then n = director:getRunningScene() end
    if n == nil then return end
    local a = makeGridAction()
    local k = rand(4)
    if k == 1 then a = CCSequence:createWithTwoActions(a, CCStopGrid:create())
    elseif k == 2 then a = CCSequence:createWithTwoActions(CCReuseGrid:create(small()), a)
    elseif k == 3 then a = CCRepeat:create(a, rand(3)) end
    n:runAction(a)
    if rand(3) == 1 then hold(actions, a) end
  end },
  { "gridSwap", 2, function()
    -- A node's grid handed to another node, or taken off while its effect runs.
    local n, other = node(), node()
    if n == nil then return end
    if rand(2) == 1 or other == nil then n:setGrid(nil) return end
    local g = n:getGrid()
    if g ~= nil then other:setGrid(g) end
  end },
  { "transition", 3, function()
    -- A scene change under a transition, and more changes while it runs.
    if depth > 0 and rand(2) == 1 then return end
    -- Now and then to a scene made before, which may be on the stack or running.
    local name = transitions[rand(#transitions)]
    local target = rand(3) == 1 and pick(scenes) or hold(scenes, makeScene())
    local t = _G[name]:create(rand(3) * 0.02, target)
    if t == nil then return end
    local k = rand(4)
    if k == 1 then director:pushScene(t) else director:replaceScene(t) end
    k = rand(4)
    if k == 1 and sceneDepth() > 1 then
      director:popScene()
    elseif k == 2 then
      director:pushScene(hold(scenes, makeScene()))
    elseif k == 3 then
      director:replaceScene(_G[transitions[rand(#transitions)]]:create(0.02, hold(scenes, makeScene())))
    end
  end },
  { "tilemap", 4, function()
    local n = node()
    if n == nil then return end
    local t = tolua.type(n)
    local at = CCPoint(rand(8) - 2, rand(6) - 2)
    if t == "CCTMXTiledMap" then
      local layer = n:layerNamed(pick({ "ground", "top", "none" }))
      if layer == nil then return end
      local k = rand(7)
      if k == 1 then layer:setTileGID(rand(6) - 1, at)
      elseif k == 2 then layer:setTileGID(rand(6), at, pick({ 0, 0x80000000, 0x40000000, 0x20000000 }))
      elseif k == 3 then layer:removeTileAt(at)
      elseif k == 4 then
        -- A tile's sprite taken as a node of its own.
        local tile = layer:tileAt(at)
        if tile ~= nil then hold(pool, tile) end
      elseif k == 5 then layer:releaseMap()
      elseif k == 6 then hold(pool, layer)
      else layer:tileGIDAt(at) end
    elseif t == "CCTileMapAtlas" then
      local k = rand(3)
      if k == 1 then n:setTile(ccc3(rand(9) - 1, 0, 0), at)
      elseif k == 2 then n:tileAt(at)
      else n:releaseMap() end
    elseif t == "CCParallaxNode" then
      local c = node()
      if c == nil then return end
      if rand(2) == 1 then n:addChild(c, rand(4) - 1, ccp(extreme(), 0.5), ccp(small(), small()))
      else n:removeChild(c, rand(2) == 1) end
    end
  end },
  { "control", 4, function()
    -- The nine-piece sprite, the scroll view and the table view.
    local n = node()
    if n == nil then return end
    local t = tolua.type(n)
    if t ~= "CCScale9Sprite" and t ~= "CCScrollView" and t ~= "CCTableView" then return end
    local function at() return rand(4) == 1 and extreme() or small() * 8 end
    local kind, a, b, c, d = rand(10) - 1, at(), at(), rand(2) == 1 and extreme() or rand(40), rand(40)
    if trace then io.stderr:write("    ", t, " ", kind, " ", a, " ", b, " ", c, " ", d, "\n") end
    control(n, kind, a, b, c, d)
  end },
  { "listPage", 4, function()
    local w, other = pick(widgets), pick(widgets)
    if w == nil then return end
    local t = tolua.type(w)
    local k = rand(6)
    if t == "UIListView" then
      if k == 1 and other ~= nil then w:addChild(other)
      elseif k == 2 and other ~= nil then w:removeChild(other)
      elseif k == 3 then w:initChildWithDataLength(small() * 3)
      elseif k == 4 then w:setDirection(rand(5) - 1)
      elseif k == 5 then w:update(rand(3) * 0.1)
      else w:doLayout() end
    elseif t == "UIPageView" then
      if k == 1 then
        local page = Layout:create()
        if rand(2) == 1 then w:addPage(page) else w:insertPage(page, small()) end
        if other ~= nil and rand(2) == 1 then page:addChild(other) end
      elseif k == 2 and other ~= nil then w:addWidgetToPage(other, small(), rand(2) == 1)
      elseif k == 3 then w:removePageAtIndex(small(), rand(2) == 1)
      elseif k == 4 then w:scrollToPage(small())
      elseif k == 5 then w:update(rand(3) * 0.1)
      else w:registerEventScript(handler()) end
    end
  end },
  { "gc", 2, function()
    collectgarbage("collect")
  end },
  { "frame", 6, function()
    if depth == 0 then want = rand(3) end
  end },
  { "advance", 2, function()
    if depth == 0 then want = -(rand(3)) end
  end },
}

local weights = 0
for _, op in ipairs(ops) do weights = weights + op[2] end

function randomOp(nested)
  local r = rand(weights)
  for _, op in ipairs(ops) do
    r = r - op[2]
    if r <= 0 then
      if trace then io.stderr:write(nested and "  " or "", op[1], "\n") io.stderr:flush() end
      return op[3]()
    end
  end
end

function s.build()
  files.sheet, files.ball = sample.images()
  files.fnt = sample.font("fuzz.fnt", files.sheet)
  files.plist = write("fuzz.plist", '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>'
    .. "<key>maxParticles</key><integer>20</integer><key>particleLifespan</key><real>1</real>"
    .. "<key>startParticleSize</key><real>4</real><key>finishParticleSize</key><real>-1</real>"
    .. "<key>startColorAlpha</key><real>1</real><key>finishColorAlpha</key><real>1</real>"
    .. "<key>duration</key><real>0.2</real><key>speed</key><real>10</real><key>angle</key><real>90</real>"
    .. "<key>emissionRate</key><real>20</real>"
    .. "<key>textureFileName</key><string>" .. files.ball .. "</string></dict></plist>\n")
  CCArmatureDataManager:sharedArmatureDataManager():addArmatureFileInfo(
    "armature/walker.png", "armature/walker.plist", "armature/walker.json")
  -- Tile maps over the sheet's 8-point cells, in each orientation.
  local sheet = assert(io.open(files.sheet, "rb"))
  files.tiles = write("fuzz-tiles.png", sheet:read("*a"))
  sheet:close()
  files.maps = {}
  for _, orientation in ipairs({ "orthogonal", "isometric", "hexagonal" }) do
    local cells = {}
    for i = 1, 24 do cells[i] = tostring((i * 7) % 5) end
    files.maps[#files.maps + 1] = write("fuzz-" .. orientation .. ".tmx", table.concat({
      '<?xml version="1.0" encoding="UTF-8"?>',
      '<map version="1.0" orientation="' .. orientation .. '" width="6" height="4" tilewidth="8" tileheight="8">',
      '<tileset firstgid="1" name="t" tilewidth="8" tileheight="8"><image source="fuzz-tiles.png" width="64" height="64"/></tileset>',
      '<layer name="ground" width="6" height="4"><data encoding="csv">' .. table.concat(cells, ",") .. '</data></layer>',
      '<layer name="top" width="6" height="4"><data encoding="csv">' .. string.rep("0,", 23) .. '3</data></layer>',
      '<objectgroup name="things"><object name="door" x="8" y="8" width="8" height="8"/></objectgroup>',
      '</map>', '' }, "\n"))
  end
  -- A TGA map of 4x3 cells, uncompressed, 24 bits.
  local cells = {}
  for i = 1, 12 do cells[i] = string.char(i % 5, 0, 0) end
  files.tga = write("fuzz.tga", string.char(0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 3, 0, 24, 0) .. table.concat(cells))
  director:runWithScene(CCScene:create())
end

local clear -- forward

-- Starts a run: arg is "seed count" (and " trace" to keep the names).
function s.start(arg)
  local a, b, t = arg:match("^(%d+) (%d+)(.*)$")
  seed, s.left = tonumber(a), tonumber(b)
  trace = t ~= ""
  clear()
  depth = 0
end

-- Runs operations until one asks for frames (`want` > 0: that many frames,
-- < 0: that many scheduler steps of a long delta) or the run is over
-- (`want` = nil and `done` true).
function s.batch()
  want, done = nil, false
  while s.left > 0 and want == nil do
    s.left = s.left - 1
    local ok, err = pcall(randomOp, false)
    if not ok and trace then io.stderr:write("  error: ", tostring(err), "\n") end
  end
  done = s.left <= 0 and want == nil
end

function clear()
  -- Handlers that run as things go do nothing: the lists stay as they are.
  depth = 99
  director:resume()
  director:getScheduler():setTimeScale(1)
  for id, at in pairs(fingers) do touch(4, id, at[1], at[2]) end
  fingers = {}
  for _, e in ipairs(entries) do director:getScheduler():unscheduleScriptEntry(e) end
  entries = {}
  ghosts = {}
  for _, o in ipairs(pool) do
    CCNotificationCenter:sharedNotificationCenter():unregisterScriptObserver(o, "fuzz")
  end
  for _, list in ipairs({ extra, actions, scenes, widgets, pool }) do
    for i = #list, 1, -1 do
      local o = list[i]
      list[i] = nil
      -- Still held by the fuzzer, so still alive: take it out of the graph.
      if o.removeFromParentAndCleanup ~= nil and list ~= extra then pcall(o.removeFromParentAndCleanup, o, true) end
      if o.removeFromParent ~= nil and list == widgets then pcall(o.removeFromParent, o) end
      o:release()
    end
  end
  director:popToRootScene()
  director:replaceScene(CCScene:create())
  -- Handlers still on nodes that go in the next frames stay quiet until the
  -- next run: an object they made now would keep the fuzzer's retain for good.
end
s.teardown = clear

return s
