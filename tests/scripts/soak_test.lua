-- soak_test.lua: a long session's scene changes, over and over. Each round
-- makes a scene with the content a game's screens have (sprites, labels of
-- every kind, a layout screen, an armature, particles, a tile map, actions
-- with callbacks, scheduled functions, touch and keypad handlers, observers,
-- text fields) and switches to it, by turns with a transition, a push and a
-- pop. The test counts what is left between rounds. `dir` (set by the test)
-- is a folder on the search paths; the sample game's resources are there too.
local director = CCDirector:sharedDirector()

local s = {}
local files = {}
local round = 0

local sample = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "support/sample_files.lua")
local write = sample.write

local function plist(body)
  return '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>' .. body .. '</dict></plist>\n'
end

function s.build()
  -- "a" and "b" are the top two 32x32 cells of the sample's sheet.
  files.sheet, files.ball = sample.images()
  files.fnt = sample.font("soak.fnt", files.sheet)
  files.plist = write("soak.plist", plist(
    "<key>maxParticles</key><integer>30</integer><key>particleLifespan</key><real>2</real>"
    .. "<key>startParticleSize</key><real>4</real><key>finishParticleSize</key><real>-1</real>"
    .. "<key>startColorAlpha</key><real>1</real><key>finishColorAlpha</key><real>1</real>"
    .. "<key>duration</key><real>-1</real><key>speed</key><real>10</real><key>angle</key><real>90</real>"
    .. "<key>blendFuncSource</key><integer>1</integer><key>blendFuncDestination</key><integer>771</integer>"
    .. "<key>emissionRate</key><real>20</real>"
    .. "<key>textureFileName</key><string>" .. files.ball .. "</string>"))
  files.tmx = table.concat({
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<map version="1.0" orientation="orthogonal" width="2" height="2" tilewidth="32" tileheight="32">',
    '<tileset name="t" firstgid="1" tilewidth="32" tileheight="32"><image source="' .. files.sheet .. '" width="64" height="64"/></tileset>',
    '<layer name="ground" width="2" height="2"><data encoding="csv">1,2,3,4</data></layer>',
    '</map>' }, "\n")
  director:runWithScene(CCScene:create())
end

-- A scene with one of everything; its handlers keep it busy while it runs.
local function makeScene(n)
  local size = director:getWinSize()
  local scene = CCScene:create()
  local layer = CCLayer:create()
  scene:addChild(layer)

  local hero = CCSprite:create("images/hero.png")
  hero:setPosition(ccp(size.width / 2, size.height / 2))
  layer:addChild(hero)
  hero:runAction(CCRepeatForever:create(CCSequence:createWithTwoActions(
    CCMoveBy:create(0.05, ccp(1, 0)), CCCallFuncN:create(function(node) node:setRotation(n % 360) end))))
  hero:runAction(CCSequence:createWithTwoActions(CCDelayTime:create(0.02), CCCallFunc:create(function() end)))
  hero:registerScriptHandler(function(event) end)

  local batch = CCSpriteBatchNode:create("images/sheet.png")
  layer:addChild(batch)
  for i = 0, 3 do
    batch:addChild(CCSprite:createWithTexture(batch:getTexture(), CCRect((i % 2) * 32, math.floor(i / 2) * 32, 32, 32)))
  end

  layer:addChild(CCLabelTTF:create("round " .. n, "DejaVu Sans", 12))
  layer:addChild(CCLabelAtlas:create(tostring(n), "fonts/digits.png", 16, 24, string.byte("0")))
  layer:addChild(CCLabelBMFont:create("abba", files.fnt))
  local field = CCTextFieldTTF:textFieldWithPlaceHolder("name", "DejaVu Sans", 12)
  layer:addChild(field)

  local root = UIHelper:instance():createWidgetFromJsonFile("layouts/options.json")
  local ui = UILayer:create()
  ui:addWidget(root)
  local slider = tolua.cast(ui:getWidgetByName("volume"), "UISlider")
  slider:registerEventScript(function(event) end)
  local text = UITextField:create()
  text:setText("abc")
  root:addChild(text)
  layer:addChild(ui)

  local manager = CCArmatureDataManager:sharedArmatureDataManager()
  manager:addArmatureFileInfo("armature/walker.png", "armature/walker.plist", "armature/walker.json")
  local armature = CCArmature:create("walker")
  armature:getAnimation():play("wave")
  armature:getAnimation():bindingMovementFunc(function() end)
  layer:addChild(armature)

  layer:addChild(CCParticleSystemQuad:create(files.plist))
  layer:addChild(CCParticleSun:create())
  layer:addChild(CCTMXTiledMap:createWithXML(files.tmx, dir))

  layer:registerScriptTouchHandler(function(phase, x, y) return true end)
  layer:setTouchEnabled(true)
  layer:registerScriptKeypadHandler(function(key) end)
  layer:setKeypadEnabled(true)

  local center = CCNotificationCenter:sharedNotificationCenter()
  center:registerScriptObserver(layer, function() end, "soak.event")

  local entry
  layer:registerScriptHandler(function(event)
    local scheduler = director:getScheduler()
    if event == "enter" and entry == nil then
      entry = scheduler:scheduleScriptFunc(function(dt) end, 0, false)
    elseif event == "exit" and entry ~= nil then
      scheduler:unscheduleScriptEntry(entry)
      entry = nil
      center:unregisterScriptObserver(layer, "soak.event")
    end
  end)
  return scene
end

-- The files made at build, as globals for the test's own chunks.
function s.soakGlobals()
  FNT, PLIST, TMX = files.fnt, files.plist, files.tmx
end

-- One switch: by turns a transition, a push and the pop back.
function s.switch()
  round = round + 1
  local kind = round % 3
  if kind == 0 then
    director:replaceScene(CCTransitionCrossFade:create(0.05, makeScene(round)))
  elseif kind == 1 then
    director:pushScene(makeScene(round))
  else
    director:popScene()
  end
end

-- Every handler a script can give, given twice to one object, then the
-- object dropped; and the same to objects that stay a round. Nodes that
-- schedule themselves as they are made (an armature) stay until their
-- cleanup, so each round ends them through a parent.
local keep
local holder = CCNode:create()
holder:retain()
function s.rebind()
  local function f() end
  local function twice(obj, method, ...)
    obj[method](obj, f, ...)
    obj[method](obj, f, ...)
  end
  local function all()
    local layer = CCLayer:create()
    twice(layer, "registerScriptTouchHandler")
    twice(layer, "registerScriptKeypadHandler")
    twice(layer, "registerScriptAccelerateHandler")
    if layer.registerScriptKeyboardHandler then twice(layer, "registerScriptKeyboardHandler") end
    if layer.registerScriptMouseHandler then twice(layer, "registerScriptMouseHandler") end
    if layer.registerScriptGamepadHandler then twice(layer, "registerScriptGamepadHandler") end
    twice(layer, "registerScriptHandler")
    twice(layer, "scheduleUpdateWithPriorityLua", 0)
    local item = CCMenuItemFont:create("x")
    twice(item, "registerScriptTapHandler")
    local widget = UIButton:create()
    twice(widget, "registerEventScript")
    local armature = CCArmature:create("walker")
    twice(armature:getAnimation(), "bindingMovementFunc")
    local center = CCNotificationCenter:sharedNotificationCenter()
    center:registerScriptObserver(layer, f, "soak.rebind")
    center:registerScriptObserver(layer, f, "soak.rebind")
    center:unregisterScriptObserver(layer, "soak.rebind")
    CCTimer:timerWithScriptHandler(f, 1)
    CCCallFunc:create(f)
    CCCallFuncN:create(f):copy():autorelease()
    local entry = director:getScheduler():scheduleScriptFunc(f, 1, false)
    director:getScheduler():unscheduleScriptEntry(entry)
    for _, o in ipairs({ layer, item, armature }) do holder:addChild(o) end
    return { layer, item, armature, widget }
  end
  all()
  if keep ~= nil then
    for _, o in ipairs(keep) do o:release() end
  end
  keep = all()
  for _, o in ipairs(keep) do o:retain() end
  holder:removeAllChildrenWithCleanup(true)
end

function s.teardown()
  if keep ~= nil then
    for _, o in ipairs(keep) do o:release() end
    keep = nil
  end
  holder:release()
  director:replaceScene(CCScene:create())
end

return s
