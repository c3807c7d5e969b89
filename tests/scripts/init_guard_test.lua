-- init_guard_test.lua: the init functions of every bound class, called again
-- from a script on built objects. An init function does what it does on any
-- object, as often as it is called: it runs on objects that are created,
-- staged (on the running scene), running actions, batched (in a batch node)
-- and drawn, and each object is then used and drawn for frames, which the
-- sanitizers watch. The classes and their init functions are read from the
-- class tables, so a new one is swept or fails this test.
-- Step script on a running 64x96 stage; the test sets `dir` (a fresh folder on
-- the search paths) and draws frames between the steps: prepare, sweep, use,
-- remove, report; or fresh, use, remove, report.
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or ""
local check = dofile(here .. "support/check.lua")
local expect, fails = check.expect, check.fails

local s = {}
local scene, files
-- What a step made: { name, obj, use } entries, and other objects kept alive.
local made, kept = {}, {}
-- What went wrong, gathered so that the object is still used and drawn after
-- a call that gave a wrong answer (the sanitizers then see the damage).
local problems = {}

local function problem(text) problems[#problems + 1] = text end

local function write(name, data)
  local file = assert(io.open(dir .. "/" .. name, "wb"))
  file:write(data)
  file:close()
  return dir .. "/" .. name
end

-- A white w x h PNG, through a render texture; its path.
local function writeImage(name, w, h)
  local rt = CCRenderTexture:create(w, h)
  rt:beginWithClear(1, 1, 1, 1)
  rt:endToLua()
  assert(rt:saveToFile(dir .. "/" .. name), name)
  return dir .. "/" .. name
end

local function plist(body)
  return '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>' .. body .. '</dict></plist>\n'
end

function s.build()
  scene = CCScene:create()
  CCDirector:sharedDirector():runWithScene(scene)
  files = {}
  files.png = writeImage("cell.png", 16, 8)
  local png = assert(io.open(files.png, "rb"))
  files.pngData = png:read("*a")
  png:close()
  -- "a" and "b" are the two 8x8 halves of cell.png.
  files.fnt = write("font.fnt", table.concat({
    'info face="T" size=8 bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=0 aa=1 padding=0,0,0,0 spacing=1,1',
    'common lineHeight=8 base=8 scaleW=16 scaleH=8 pages=1 packed=0', 'page id=0 file="cell.png"', 'chars count=2',
    'char id=97 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15',
    'char id=98 x=8 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15', '' }, "\n"))
  files.plist = write("sparks.plist", plist(
    "<key>maxParticles</key><integer>30</integer><key>particleLifespan</key><real>2</real>"
    .. "<key>startParticleSize</key><real>4</real><key>finishParticleSize</key><real>-1</real>"
    .. "<key>startColorAlpha</key><real>1</real><key>finishColorAlpha</key><real>1</real>"
    .. "<key>duration</key><real>-1</real><key>speed</key><real>10</real><key>angle</key><real>90</real>"
    .. "<key>blendFuncSource</key><integer>1</integer><key>blendFuncDestination</key><integer>771</integer>"
    .. "<key>textureFileName</key><string>cell.png</string>"))
  -- A 3x1 map: tile 1, an empty cell, tile 1 (the tile number is the red byte).
  files.tga = write("map.tga", string.char(0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 1, 0, 24, 0,
    0, 0, 1, 0, 0, 0, 0, 0, 1))
  files.json = write("hero.json", [[{
 "armature_data":[{"name":"hero","version":0.3,"bone_data":[
   {"name":"arm","parent":"root","x":5},{"name":"root","x":10,"y":20}]}],
 "animation_data":[{"name":"hero","mov_data":[
   {"name":"move","dr":10,"to":0,"lp":true,"mov_bone_data":[
     {"name":"root","frame_data":[{"fi":0,"x":0,"dI":-1},{"fi":10,"x":10,"dI":-1}]}]}]}]
}]])
  CCArmatureDataManager:sharedArmatureDataManager():addArmatureFileInfo(files.json)
end

function s.teardown()
  if scene then scene:removeAllChildrenWithCleanup(true) end
end

local function add(node)
  scene:addChild(node)
  return node
end

-- Keeps an object alive until the remove step.
local function keep(obj)
  obj:retain()
  kept[#kept + 1] = obj
  return obj
end

local function frame8()
  return CCSpriteFrame:create(files.png, CCRect(0, 0, 8, 8))
end

local function texture()
  return CCTextureCache:sharedTextureCache():addImage(files.png)
end

-- An action that keeps a node busy until it goes: turning, fading, tinting.
local function busy()
  return CCRepeatForever:create(CCSequence:create({ CCRotateBy:create(0.02, 30), CCFadeTo:create(0.02, 100),
    CCTintTo:create(0.02, 10, 200, 30), CCFadeTo:create(0.02, 255) }))
end

-- The states an object is called in. Each puts a node there and gives it
-- back; made nodes that are not on the stage yet are put there by the use
-- step, so that they are drawn too.
local offstage = {}
local places = {
  created = function(node)
    offstage[#offstage + 1] = keep(node)
    return node
  end,
  staged = function(node) return add(node) end,
  running = function(node)
    add(node):runAction(busy())
    return node
  end,
  -- In a batch node of the object's kind (a sprite batch, a particle batch),
  -- on the stage, running actions.
  batched = function(node, kind)
    local batch = kind == "particles" and CCParticleBatchNode:create(files.png) or CCSpriteBatchNode:create(files.png)
    add(batch):addChild(node)
    node:runAction(busy())
    return node
  end,
}
-- Made in the prepare step, so that frames are drawn before the call.
places.drawn = places.running

-- A widget in a layer put in place.
local function placeWidget(place, widget)
  place(UILayer:create()):addWidget(widget)
  return widget
end

local function particles(place, system)
  system:setTexture(texture())
  return place(system, "particles")
end

-- A built object of each class that reaches an init function, put in place;
-- and optionally a use of what it shares with others. batch names the kind of
-- batch node the class goes in; nodeless classes are only created.
local built = {
  CCAnimationFrame = { function(place)
    local animation = CCAnimation:create()
    animation:addSpriteFrame(frame8())
    animation:addSpriteFrame(frame8())
    animation:setDelayPerUnit(0.02)
    place(CCSprite:create(files.png)):runAction(CCRepeatForever:create(CCAnimate:create(animation)))
    return tolua.cast(animation:getFrames():objectAtIndex(0), "CCAnimationFrame")
  end },
  CCArmature = { function(place) return place(CCArmature:create("hero")) end },
  CCArmatureAnimation = { function(place)
    local animation = place(CCArmature:create("hero")):getAnimation()
    animation:play("move")
    return animation, function() animation:play("move") end
  end },
  CCArmatureDataManager = { nodeless = true, function() return CCArmatureDataManager:sharedArmatureDataManager() end },
  CCAtlasNode = { function(place) return place(CCAtlasNode:create(files.png, 8, 8, 2)) end },
  CCCamera = { function(place) return place(CCNode:create()):getCamera() end },
  CCImage = { nodeless = true, function()
    local image = CCImage()
    assert(image:initWithImageFile(files.png))
    return image, function() assert(image:getWidth() > 0, "the image has a width") end
  end },
  CCLabelAtlas = { function(place) return place(CCLabelAtlas:create("01", files.png, 8, 8, 48)) end },
  CCLabelBMFont = { function(place) return place(CCLabelBMFont:create("ab", files.fnt)) end },
  CCLabelTTF = { function(place) return place(CCLabelTTF:create("ab", "DejaVu Sans", 12)) end },
  CCLayerColor = { function(place) return place(CCLayerColor:create(ccc4(10, 20, 30, 255), 16, 16)) end },
  CCLayerGradient = { function(place)
    return place(CCLayerGradient:create(ccc4(10, 20, 30, 255), ccc4(30, 20, 10, 255)))
  end },
  -- Touch on: a running layer is registered with the touch dispatcher.
  CCLayerRGBA = { function(place)
    local layer = place(CCLayerRGBA:create())
    layer:setTouchEnabled(true)
    return layer
  end },
  CCMenu = { function(place)
    local menu = place(CCMenu:create())
    menu:addChild(CCMenuItemFont:create("m"))
    return menu
  end },
  CCMenuItem = { function(place) return place(CCMenuItemImage:create(files.png, files.png)) end },
  CCMenuItemAtlasFont = { function(place) return place(CCMenuItemAtlasFont:create("01", files.png, 8, 8, 48)) end },
  CCMenuItemFont = { function(place) return place(CCMenuItemFont:create("f")) end },
  CCMenuItemImage = { function(place) return place(CCMenuItemImage:create(files.png, files.png)) end },
  CCMenuItemLabel = { function(place)
    return place(CCMenuItemLabel:create(CCLabelTTF:create("l", "DejaVu Sans", 8)))
  end },
  CCMenuItemSprite = { function(place)
    return place(CCMenuItemSprite:create(CCSprite:create(files.png), CCSprite:create(files.png)))
  end },
  CCMenuItemToggle = { function(place) return place(CCMenuItemToggle:create(CCMenuItemFont:create("t"))) end },
  CCMotionStreak = { function(place) return place(CCMotionStreak:create(1, 2, 8, ccc3(255, 255, 255), files.png)) end },
  CCNodeRGBA = { function(place)
    local node = CCNodeRGBA:new()
    assert(node:init())
    node:autorelease()
    node:addChild(CCSprite:create(files.png))
    return place(node)
  end },
  CCParticleSystem = { batch = "particles", function(place)
    return particles(place, CCParticleSystem:create(files.plist))
  end },
  CCParticleSystemQuad = { batch = "particles", function(place)
    return particles(place, CCParticleSystemQuad:create(files.plist))
  end },
  -- Moved along a spline through the points; a script holds a view of them.
  CCPointArray = { function(place)
    local points = CCPointArray:create(2)
    points:addControlPoint(ccp(1, 2))
    points:addControlPoint(ccp(20, 30))
    local view = points:getControlPoints()
    place(CCSprite:create(files.png)):runAction(CCRepeatForever:create(CCCatmullRomTo:create(0.05, points)))
    return points, function()
      local other = CCPointArray:create(0)
      other:setControlPoints(view)
      expect(other:count(), points:count())
    end
  end },
  CCProgressTimer = { function(place) return place(CCProgressTimer:create(CCSprite:create(files.png))) end },
  CCSprite = { batch = "sprites", function(place) return place(CCSprite:create(files.png), "sprites") end },
  CCTextFieldTTF = { function(place)
    return place(CCTextFieldTTF:textFieldWithPlaceHolder("p", "DejaVu Sans", 8))
  end },
  CCTileMapAtlas = { function(place) return place(CCTileMapAtlas:create(files.png, files.tga, 8, 8)) end },
  GUIRenderer = { function(place) return place(GUIRenderer:create()) end },
  -- A container's renderer, clipping its children.
  RectClippingNode = { function(place)
    local panel = Layout:create()
    panel:setSize(CCSize(10, 10))
    panel:setClippingEnable(true)
    panel:addChild(UIButton:create())
    placeWidget(place, panel)
    return tolua.cast(panel:getRenderer(), "RectClippingNode")
  end },
  UICCLabelAtlas = { function(place)
    local label = UICCLabelAtlas:create()
    label:setProperty("01", files.png, 8, 8, 48)
    return place(label)
  end },
  UICCTextField = { function(place) return place(UICCTextField:create("p", "DejaVu Sans", 8)) end },
  UIHelper = { nodeless = true, function() return UIHelper:instance() end },
  UILayer = { function(place)
    local layer = place(UILayer:create())
    layer:addWidget(UIButton:create())
    return layer
  end },
  UIListView = { function(place)
    local list = UIListView:create()
    list:setSize(CCSize(40, 40))
    for _ = 1, 2 do list:addChild(UIButton:create()) end
    return placeWidget(place, list)
  end },
  UITextField = { function(place)
    local field = UITextField:create()
    field:setText("abc")
    placeWidget(place, field)
    return field, function() expect(field:getStringValue(), "abc") end
  end },
}
for _, preset in ipairs({ "CCParticleExplosion", "CCParticleFire", "CCParticleFireworks", "CCParticleFlower",
  "CCParticleGalaxy", "CCParticleMeteor", "CCParticleRain", "CCParticleSmoke", "CCParticleSnow", "CCParticleSpiral",
  "CCParticleSun" }) do
  built[preset] = { batch = "particles", function(place) return particles(place, _G[preset]:create()) end }
end

-- Each init function called on a built object o of class, with the answer it
-- must give asserted after the call (f is the function as the sweep found it,
-- on the class table named in the key; the engine runs the object's own
-- override of a virtual init).
local inits = {
  -- The setters retain the new frame and user data and release the old.
  ["CCAnimationFrame:initWithSpriteFrame"] = function(o, f)
    local frame = frame8()
    expect(f(o, frame, 3, nil), true)
    expect(o:getSpriteFrame() == frame, true, "the new sprite frame")
    expect(o:getDelayUnits(), 3)
  end,
  -- The armature is built again from its data; without a name it is empty.
  ["CCArmature:init"] = function(o, f)
    expect(f(o), true)
    expect(o:getBone("root"), nil)
    expect(f(o, "hero", nil), true)
    expect(f(o, "hero"), true)
    expect(o:getBoneDic():count(), 2)
    o:getAnimation():play("move")
  end,
  -- The animation keeps the armature given (one that is let go later
  -- leaves it playing nothing).
  ["CCArmatureAnimation:init"] = function(o, f)
    expect(f(o, CCArmature:create("hero")), true)
    o:play("move")
    expect(o:getCurrentMovementID(), "move")
  end,
  -- New, empty stores; the files read into the old ones can be read again.
  ["CCArmatureDataManager:init"] = function(o, f)
    expect(f(o), true)
    expect(o:getArmatureData("hero"), nil, "the armature data after init")
    o:addArmatureFileInfo(files.json)
    expect(o:getArmatureData("hero") ~= nil, true, "the armature data read again")
  end,
  -- A reset, as restore is.
  ["CCCamera:init"] = function(o, f)
    o:setEyeXYZ(1, 2, 3)
    f(o)
    local x, y = o:getEyeXYZ()
    expect(x .. "," .. y, "0,0")
  end,
  -- The image decoded from the new source replaces the old.
  ["CCImage:initWithImageFile"] = function(o, f)
    expect(f(o, files.png), true)
    expect(o:getWidth(), 16)
  end,
  ["CCImage:initWithImageFileThreadSafe"] = function(o, f)
    expect(f(o, files.png), true)
    expect(o:getHeight(), 8)
  end,
  ["CCImage:initWithImageData"] = function(o, f)
    expect(f(o, files.pngData, #files.pngData), true)
    expect(o:getWidth(), 16)
  end,
  ["CCImage:initWithString"] = function(o, f)
    expect(f(o, "a", 8, 8, CCImage.kAlignCenter, "DejaVu Sans", 8), true)
    expect(o:getWidth(), 8)
  end,
  -- No font file: an empty label, its letters gone.
  ["CCLabelBMFont:init"] = function(o, f)
    expect(f(o), true)
    expect(o:getString(), "")
  end,
  -- An empty label in Helvetica at 12 points (the text fields run their own).
  ["CCLabelTTF:init"] = function(o, f, class)
    expect(f(o), true)
    if class == "CCLabelTTF" then
      expect(o:getString(), "")
      expect(o:getFontName() .. " " .. o:getFontSize(), "Helvetica 12")
    end
  end,
  -- Colour white, opacity 255, touch off; a menu turns touch on again.
  ["CCLayerRGBA:init"] = function(o, f, class)
    if o.setColor then o:setColor(ccc3(1, 2, 3)) end
    expect(f(o), true)
    if class == "CCLayerRGBA" then
      expect(o:getOpacity(), 255)
      expect(o:getColor().g, 255)
      expect(o:isTouchEnabled(), false)
    elseif class == "CCMenu" then
      expect(o:isTouchEnabled(), true)
    end
  end,
  -- Colour and opacity reset, cascading off.
  ["CCNodeRGBA:init"] = function(o, f, class)
    if class == "CCNodeRGBA" then
      o:setColor(ccc3(1, 2, 3))
      o:setOpacity(7)
      o:setCascadeColorEnabled(true)
      o:setCascadeOpacityEnabled(true)
    end
    expect(f(o), true)
    if class == "CCNodeRGBA" then
      local c = o:getColor()
      expect(c.r .. "," .. c.g .. "," .. c.b .. "," .. o:getOpacity(), "255,255,255,255")
      expect(o:isCascadeColorEnabled(), false)
      expect(o:isCascadeOpacityEnabled(), false)
    end
  end,
  -- Fills a record of this system's own: nothing else is taken.
  ["CCParticleSystem:initParticle"] = function(o, f) f(o, nil) end,
  -- A new set of particles; a batched system keeps its count.
  ["CCParticleSystem:initWithTotalParticles"] = function(o, f)
    local count = o:getTotalParticles()
    local batched = o:getBatchNode() ~= nil
    expect(f(o, count + 5), not batched)
    expect(o:getTotalParticles(), batched and count or count + 5)
  end,
  -- The same from a file: a batched system whose count differs from the
  -- file's keeps its count and gives false.
  ["CCParticleSystem:initWithFile"] = function(o, f)
    local count = o:getTotalParticles()
    local keeps = o:getBatchNode() ~= nil and count ~= 30
    expect(f(o, files.plist), not keeps)
    expect(o:getTotalParticles(), keeps and count or 30)
  end,
  -- A new, empty point list.
  ["CCPointArray:initWithCapacity"] = function(o, f)
    expect(f(o, 3), true)
    expect(o:count(), 0)
    o:addControlPoint(ccp(5, 5))
  end,
  ["RectClippingNode:init"] = function(o, f) expect(f(o), true) end,
  -- The helper is no engine object: a new, empty list of frame files.
  ["UIHelper:init"] = function(o, f) f(o) end,
  ["UILayer:init"] = function(o, f) expect(f(o), true) end,
  -- Hands each child its data item.
  ["UIListView:initChildWithDataLength"] = function(o, f)
    local filled = 0
    o:registerEventScript(function(name) if name == "initChild" then filled = filled + 1 end end)
    f(o, 5)
    expect(filled, 2)
    expect(o:getDataLength(), 5)
  end,
  ["UITextField:init"] = function(o, f) expect(f(o), true) end,
  ["UITextField:initRenderer"] = function(o, f) f(o) end,
}

-- Every class table reaching an init function, sorted, with those functions
-- ("Owner:name" and the function), its own and those of every base table.
local function classInits()
  local registry, names = debug.getregistry(), {}
  for name, class in pairs(_G) do
    if type(name) == "string" and type(class) == "table" and registry[name] == class then names[class] = name end
  end
  local classes = {}
  for class, name in pairs(names) do
    local inits = {}
    local c = class
    while c ~= nil do
      for key, f in pairs(c) do
        if type(key) == "string" and key:find("^init") and type(f) == "function" then
          inits[#inits + 1] = { key = tostring(names[c]) .. ":" .. key, f = f }
        end
      end
      c = getmetatable(c)
    end
    if #inits > 0 then
      table.sort(inits, function(a, b) return a.key < b.key end)
      classes[#classes + 1] = { name = name, inits = inits }
    end
  end
  table.sort(classes, function(a, b) return a.name < b.name end)
  return classes
end

-- Runs f, recording an error as a problem of what.
local function attempt(what, f, ...)
  local ok, err = pcall(f, ...)
  if not ok then problem(what .. ": " .. tostring(err)) end
end

local states = { "created", "staged", "running", "batched" }

-- Objects of every class in a state, one for each of its init functions,
-- each called right after it is made: { class, init, obj, use } entries.
local function makeAll(state)
  local classes = classInits()
  local found = {}
  for _, class in ipairs(classes) do found[class.name] = true end
  assert(found.CCLabelBMFont and found.CCSprite and found.UITextField and found.CCArmature, "the class tables are found")
  local entries = {}
  for _, class in ipairs(classes) do
    local maker = built[class.name]
    if maker == nil then
      if state == "created" then problem(class.name .. " reaches init functions but the test makes none") end
    elseif (state == "batched" and maker.batch == nil) or (maker.nodeless and state ~= "created") then
      -- not a state this class takes
    else
      for _, init in ipairs(class.inits) do
        local what = class.name .. " " .. state .. " " .. init.key
        local ok, obj, use = pcall(maker[1], places[state])
        if not ok or obj == nil then
          problem(what .. ": not made: " .. tostring(obj))
        else
          if obj.retain then keep(obj) end
          entries[#entries + 1] = { what = what, class = class.name, init = init, obj = obj, use = use }
        end
      end
    end
  end
  return entries
end

-- Calls each entry's init function and records it for the use step.
local function callAll(entries)
  for _, entry in ipairs(entries) do
    local answer = inits[entry.init.key]
    if answer == nil then
      problem(entry.what .. ": the test knows no answer for it")
    else
      attempt(entry.what, answer, entry.obj, entry.init.f, entry.class)
    end
    made[#made + 1] = { name = entry.what, obj = entry.obj, use = entry.use }
  end
end

-- Drawn: made and staged, running actions; frames are drawn before the sweep
-- calls their init functions.
local drawn
function s.prepare() drawn = makeAll("drawn") end

function s.sweep()
  for _, state in ipairs(states) do callAll(makeAll(state)) end
  callAll(drawn)
  drawn = nil
  local reached = {}
  for _, class in ipairs(classInits()) do
    for _, init in ipairs(class.inits) do reached[init.key] = true end
  end
  for key in pairs(inits) do
    if not reached[key] then problem(key .. " is listed in the test but no class has it") end
  end
end

-- New objects: the first init runs, and so does another; a failed init, and a
-- call refused for its arguments, leave the object new.
local fresh = {
  -- Without a font: it shows no text.
  { "CCLabelBMFont", make = function() return add(CCLabelBMFont:new()) end,
    init = function(o) return o:init() end, again = function(o) return o:init() end, owned = true, text = false },
  { "CCLabelTTF", make = function() return add(CCLabelTTF:new_local()) end,
    init = function(o) return o:init() end, again = function(o) return CCNodeRGBA.init(o) end,
    use = function(o) o:setString("x") end },
  { "CCImage", make = function() return CCImage() end,
    init = function(o) return o:initWithImageFile(files.png) end,
    again = function(o) return o:initWithImageData(files.pngData, #files.pngData) end,
    use = function(o) expect(o:getWidth(), 16) end },
  -- Try this file, else that one.
  { "CCImage, a failed init", make = function() return CCImage() end,
    init = function(o) return o:initWithImageFile(dir .. "/missing.png") end, result = false,
    again = function(o) return o:initWithImageData(files.pngData, #files.pngData) end,
    use = function(o) expect(o:getWidth(), 16) end },
  { "CCImage, after a call refused for its arguments", make = function() return CCImage() end,
    before = function(o) fails(function() o:initWithImageFile(files.png, CCPoint(1, 1)) end, "bad argument #3") end,
    init = function(o) return o:initWithImageFile(files.png) end,
    again = function(o) return o:initWithImageFile(files.png) end },
  { "CCNodeRGBA", make = function() return add(CCNodeRGBA:new()) end,
    init = function(o) return o:init() end, again = function(o) return o:init() end, owned = true },
  { "CCLayerRGBA", make = function() return add(CCLayerRGBA:new_local()) end,
    init = function(o) return o:init() end, again = function(o) return o:init() end },
  { "GUIRenderer", make = function() return add(GUIRenderer()) end,
    init = function(o) return o:init() end, again = function(o) return o:init() end },
  { "UICCTextField", make = function() return add(UICCTextField:new_local()) end,
    init = function(o) return o:init() end, again = function(o) return CCNodeRGBA.init(o) end,
    use = function(o) o:setString("typed") end },
  { "UITextField", make = function() return UITextField:new_local() end,
    init = function(o) return o:init() end, again = function(o) return o:init() end,
    use = function(o)
      local layer = add(UILayer:create())
      layer:addWidget(o)
      o:setText("abc")
      expect(o:getStringValue(), "abc")
    end },
  { "UILayer", make = function() return add(UILayer:new_local()) end,
    init = function(o) return o:init() end, again = function(o) return o:init() end,
    use = function(o) o:addWidget(UIButton:create()) end },
  { "CCAnimationFrame", make = function() return CCAnimationFrame:new_local() end,
    init = function(o) return o:initWithSpriteFrame(frame8(), 2, nil) end,
    again = function(o) return o:initWithSpriteFrame(frame8(), 3, nil) end,
    use = function(o) expect(o:getDelayUnits(), 3) end },
  { "CCArmatureAnimation", make = function() return CCArmatureAnimation:new_local() end,
    init = function(o) return o:init(add(CCArmature:create("hero"))) end,
    again = function(o) return o:init(add(CCArmature:create("hero"))) end },
  { "CCArmatureAnimation, a failed init", make = function() return CCArmatureAnimation:new_local() end,
    before = function(o) expect(o:init(nil), false, "init without an armature") end,
    init = function(o) return o:init(add(CCArmature:create("hero"))) end,
    again = function(o) return o:init(add(CCArmature:create("hero"))) end },
}

function s.fresh()
  for _, case in ipairs(fresh) do
    local name = case[1]
    local ok, err = pcall(function()
      local obj = case.make()
      if obj.retain then keep(obj) end
      if case.owned then obj:autorelease() end
      if case.before then case.before(obj) end
      local want = case.result
      if want == nil then want = true end
      expect(case.init(obj), want, name .. ": the first init")
      expect(case.again(obj), true, name .. ": the next init")
      made[#made + 1] = { name = name, obj = obj, use = case.use and function() case.use(obj) end, text = case.text }
    end)
    if not ok then problem(name .. ": " .. tostring(err)) end
  end
end

-- Handlers that an init runs on a built object (the exit handlers of the
-- letters a bitmap-font label's init lets go, of the sprites a batch node
-- lets go, of an armature's children) may change the object meanwhile: add
-- children to it, run its init again, take it off the stage, empty the caches
-- or unload the data it is built from. Each case registers its handler on
-- the child it makes (else the first child) and gives what the call must
-- answer; the object is then used and drawn.
local function firstChild(node) return tolua.cast(node:getChildren():objectAtIndex(0), "CCSprite") end
-- The node with a sprite child, on which the handler goes.
local function withChild(node)
  local child = CCSprite:create(files.png)
  node:addChild(child)
  return node, child
end
local function buildHero(o) return o:init("hero") end
local function batchOfOne()
  local batch = CCSpriteBatchNode:create(files.png)
  batch:addChild(CCSprite:create(files.png))
  return batch
end
local function empty(o) o:removeAllChildrenWithCleanup(true) end
local reentry = {
  { "a letter's exit handler adds a sprite", make = function() return CCLabelBMFont:create("ab", files.fnt) end,
    exit = function(o) o:addChild(CCSprite:create(files.png)) end },
  { "a letter's exit handler runs the init again and sets a text",
    make = function() return CCLabelBMFont:create("ab", files.fnt) end,
    exit = function(o) o:init(); o:setString("ba") end },
  -- Held until the frame's pool drains.
  { "a letter's exit handler takes the label off the stage",
    make = function() return CCLabelBMFont:create("ab", files.fnt) end, gone = true,
    exit = function(o) o:removeFromParentAndCleanup(true) end },
  -- Bounded: the label stays as the last round left it, and says so.
  { "every letter's exit handler adds another letter with the same handler",
    make = function() return CCLabelBMFont:create("ab", files.fnt) end, result = false,
    exit = function(o, again)
      local letter = CCSprite:create(files.png)
      letter:registerScriptHandler(again)
      o:addChild(letter)
    end },
  -- The sprites added while the batch node empties take their quads.
  { "a sprite's exit handler adds a sprite to its batch node", make = batchOfOne, call = empty,
    exit = function(o) o:addChild(CCSprite:create(files.png)) end,
    after = function(o)
      expect(o:getChildrenCount() .. " " .. o:getDescendants():count() .. " " .. o:getTextureAtlas():getTotalQuads(),
        "1 1 1", "children, descendants and quads")
    end },
  { "a sprite's exit handler takes its batch node off the stage", make = batchOfOne, call = empty,
    exit = function(o) o:removeFromParentAndCleanup(true) end, gone = true },
  -- An armature built again: the exit handlers of a child it shows.
  { "a child's exit handler takes the armature off the stage", gone = true, init = buildHero,
    make = function() return withChild(CCArmature:create("hero")) end,
    exit = function(o) o:removeFromParentAndCleanup(true) end },
  { "a child's exit handler builds the armature again and adds a child", init = buildHero,
    make = function() return withChild(CCArmature:create("hero")) end,
    exit = function(o)
      expect(o:init("hero"), true, "built again from the handler")
      o:addChild(CCSprite:create(files.png))
      o:getAnimation():play("move")
    end,
    after = function(o) expect(o:getBoneDic():count(), 2, "the bones") end },
  -- The data read again afterwards, for the cases that follow.
  { "a child's exit handler unloads the armature data", result = false, init = buildHero,
    make = function() return withChild(CCArmature:create("hero")) end,
    exit = function() CCArmatureDataManager:sharedArmatureDataManager():init() end,
    after = function(o)
      expect(o:getBoneDic():count(), 0, "no bones")
      CCArmatureDataManager:sharedArmatureDataManager():addArmatureFileInfo(files.json)
    end },
  -- Last: the sprites made after it have another texture.
  { "a letter's exit handler empties the font and texture caches",
    make = function() return CCLabelBMFont:create("ab", files.fnt) end,
    exit = function(o)
      CCLabelBMFont:purgeCachedData()
      CCTextureCache:sharedTextureCache():removeAllTextures()
      o:setString("abab")
    end },
}
local staged

function s.prepareReentry()
  staged = {}
  for _, case in ipairs(reentry) do
    local obj, child = case.make()
    staged[#staged + 1] = { case = case, obj = add(obj), child = child }
  end
end

function s.reentry()
  for _, entry in ipairs(staged) do
    local case, obj = entry.case, entry.obj
    local ok, err = pcall(function()
      local ran = 0
      local function handler(event)
        if event == "exit" and ran < 50 then
          ran = ran + 1
          case.exit(obj, handler)
        end
      end
      (entry.child or firstChild(obj)):registerScriptHandler(handler)
      local want = case.result
      if want == nil then want = true end
      if case.call then
        case.call(obj)
      elseif case.init then
        expect(case.init(obj), want, case[1])
      else
        expect(obj:init(), want, case[1])
      end
      -- An init holds the object until the pool drains; an emptying only
      -- for the call.
      if not case.call then expect(tolua.isnull(obj), false, "held until the pool drains") end
      if case.after then case.after(obj) end
      if not case.gone then made[#made + 1] = { name = case[1], obj = obj } end
    end)
    if not ok then problem(case[1] .. ": " .. tostring(err)) end
  end
  staged = nil
end

-- Every object made is used as scripts use them: colour, opacity, text, and
-- what the object shares with others; the nodes made off the stage go on it.
-- The frames around draw them.
function s.use()
  for _, node in ipairs(offstage) do
    if node:getParent() == nil then attempt("staging a created node", add, node) end
  end
  offstage = {}
  for _, entry in ipairs(made) do
    local obj = entry.obj
    if obj.setOpacity then attempt(entry.name .. " setOpacity", obj.setOpacity, obj, 128) end
    if obj.setColor then attempt(entry.name .. " setColor", obj.setColor, obj, ccc3(200, 100, 50)) end
    if obj.setString and entry.text ~= false then attempt(entry.name .. " setString", obj.setString, obj, "ba") end
    if entry.use then attempt(entry.name .. " use", entry.use) end
  end
end

function s.remove()
  scene:removeAllChildrenWithCleanup(true)
  for i = #kept, 1, -1 do kept[i]:release() end
  made, kept = {}, {}
end

function s.report()
  local text = table.concat(problems, "\n")
  problems = {}
  if text ~= "" then error(text, 0) end
end

return s
