-- init_guard_test.lua: the init functions of every bound class, called from a
-- script. An init function runs once, on an object the script made with new;
-- on a built object (made by create, by the engine, or initialised once
-- already) it is refused with an error and the object keeps working. A few
-- functions named init* are no constructor step, or are made to run again:
-- they work as before. The classes and their init functions are read from the
-- class tables, so a new one is swept or fails this test.
-- Step script on a running 64x96 stage; the test sets `dir` (a fresh folder on
-- the search paths) and draws frames between the steps: sweep, use, remove,
-- report; or fresh, use, remove, report.
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or ""
local check = dofile(here .. "support/check.lua")
local expect, fails = check.expect, check.fails

local s = {}
local scene, files
-- What a step made: { name, obj, use } entries, and other objects kept alive.
local made, kept = {}, {}
-- What went wrong, gathered so that the object is still used and drawn after
-- a call that should have been refused (the sanitizers then see the damage).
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

-- A built object of each class that reaches an init function, and optionally
-- a use of what it shares with others (a view into it).
local built = {
  CCAnimationFrame = function()
    local animation = keep(CCAnimation:create())
    animation:addSpriteFrame(frame8())
    return tolua.cast(animation:getFrames():objectAtIndex(0), "CCAnimationFrame")
  end,
  CCArmature = function() return add(CCArmature:create("hero")) end,
  CCArmatureAnimation = function()
    local animation = add(CCArmature:create("hero")):getAnimation()
    return animation, function() animation:play("move") end
  end,
  CCArmatureDataManager = function() return CCArmatureDataManager:sharedArmatureDataManager() end,
  CCAtlasNode = function() return add(CCAtlasNode:create(files.png, 8, 8, 2)) end,
  CCCamera = function() return add(CCNode:create()):getCamera() end,
  CCImage = function()
    local image = CCImage()
    assert(image:initWithImageFile(files.png))
    return image, function() expect(image:getWidth(), 16) end
  end,
  CCLabelAtlas = function() return add(CCLabelAtlas:create("01", files.png, 8, 8, 48)) end,
  CCLabelBMFont = function() return add(CCLabelBMFont:create("ab", files.fnt)) end,
  CCLabelTTF = function() return add(CCLabelTTF:create("ab", "DejaVu Sans", 12)) end,
  CCLayerColor = function() return add(CCLayerColor:create(ccc4(10, 20, 30, 255), 16, 16)) end,
  CCLayerGradient = function() return add(CCLayerGradient:create(ccc4(10, 20, 30, 255), ccc4(30, 20, 10, 255))) end,
  CCLayerRGBA = function() return add(CCLayerRGBA:create()) end,
  CCMenu = function() return add(CCMenu:create()) end,
  CCMenuItem = function() return add(CCMenuItemImage:create()) end,
  CCMenuItemAtlasFont = function() return add(CCMenuItemAtlasFont:create("01", files.png, 8, 8, 48)) end,
  CCMenuItemFont = function() return add(CCMenuItemFont:create("f")) end,
  CCMenuItemImage = function() return add(CCMenuItemImage:create(files.png, files.png)) end,
  CCMenuItemLabel = function() return add(CCMenuItemLabel:create(CCLabelTTF:create("l", "DejaVu Sans", 8))) end,
  CCMenuItemSprite = function()
    return add(CCMenuItemSprite:create(CCSprite:create(files.png), CCSprite:create(files.png)))
  end,
  CCMenuItemToggle = function() return add(CCMenuItemToggle:create(CCMenuItemFont:create("t"))) end,
  CCMotionStreak = function() return add(CCMotionStreak:create(1, 2, 8, ccc3(255, 255, 255), files.png)) end,
  CCNodeRGBA = function()
    local node = CCNodeRGBA:new()
    assert(node:init())
    node:autorelease()
    return add(node)
  end,
  CCParticleSystem = function() return add(CCParticleSystem:create(files.plist)) end,
  -- In a batch: its particles are quads of the batch's atlas.
  CCParticleSystemQuad = function()
    local batch = add(CCParticleBatchNode:create(files.png))
    local system = CCParticleSystemQuad:create(files.plist)
    batch:addChild(system)
    return system
  end,
  CCPointArray = function()
    local points = CCPointArray:create(2)
    points:addControlPoint(ccp(1, 2))
    local view = points:getControlPoints()
    return points, function() expect(CCPointArray:create(0):setControlPoints(view), nil) end
  end,
  CCProgressTimer = function() return add(CCProgressTimer:create(CCSprite:create(files.png))) end,
  CCSprite = function() return add(CCSprite:create(files.png)) end,
  CCTextFieldTTF = function() return add(CCTextFieldTTF:textFieldWithPlaceHolder("p", "DejaVu Sans", 8)) end,
  CCTileMapAtlas = function() return add(CCTileMapAtlas:create(files.png, files.tga, 8, 8)) end,
  GUIRenderer = function() return add(GUIRenderer:create()) end,
  RectClippingNode = function() return add(RectClippingNode:create()) end,
  UICCLabelAtlas = function()
    local label = UICCLabelAtlas:create()
    label:setProperty("01", files.png, 8, 8, 48)
    return add(label)
  end,
  UICCTextField = function() return add(UICCTextField:create("p", "DejaVu Sans", 8)) end,
  UIHelper = function() return UIHelper:instance() end,
  UILayer = function() return add(UILayer:create()) end,
  UIListView = function()
    local layer = add(UILayer:create())
    local list = UIListView:create()
    list:setSize(CCSize(40, 40))
    for _ = 1, 2 do list:addChild(UIButton:create()) end
    layer:addWidget(list)
    return list
  end,
  UITextField = function()
    local layer = add(UILayer:create())
    local field = UITextField:create()
    field:setText("abc")
    layer:addWidget(field)
    return field, function() expect(field:getStringValue(), "abc") end
  end,
}
for _, preset in ipairs({ "CCParticleExplosion", "CCParticleFire", "CCParticleFireworks", "CCParticleFlower",
  "CCParticleGalaxy", "CCParticleMeteor", "CCParticleRain", "CCParticleSmoke", "CCParticleSnow", "CCParticleSpiral",
  "CCParticleSun" }) do
  built[preset] = function() return add(_G[preset]:create()) end
end

-- Plausible arguments of each refused init function.
local function none() end
local arguments = {
  ["CCAnimationFrame:initWithSpriteFrame"] = function() return frame8(), 1, nil end,
  ["CCArmatureAnimation:init"] = function() return add(CCArmature:create("hero")) end,
  ["CCArmatureDataManager:init"] = none,
  ["CCImage:initWithImageFile"] = function() return files.png end,
  ["CCImage:initWithImageFileThreadSafe"] = function() return files.png end,
  ["CCImage:initWithImageData"] = function() return files.pngData, #files.pngData end,
  ["CCImage:initWithString"] = function() return "a", 8, 8, CCImage.kAlignCenter, "DejaVu Sans", 8 end,
  ["CCLabelBMFont:init"] = none,
  ["CCLabelTTF:init"] = none,
  ["CCLayerRGBA:init"] = none,
  ["CCNodeRGBA:init"] = none,
  ["CCPointArray:initWithCapacity"] = function() return 3 end,
  ["RectClippingNode:init"] = none,
  ["UILayer:init"] = none,
  ["UITextField:init"] = none,
  ["UITextField:initRenderer"] = none,
}

-- The functions that run on built objects as before, each with what it does.
local exempt = {
  -- The armature is built again from its data; without a name it is empty.
  ["CCArmature:init"] = function(armature)
    expect(armature:init(), true)
    expect(armature:getBone("root"), nil)
    expect(armature:init("hero", nil), true)
    expect(armature:init("hero"), true)
    expect(armature:getBoneDic():count(), 2)
    armature:getAnimation():play("move")
  end,
  -- A reset, as restore is.
  ["CCCamera:init"] = function(camera)
    camera:setEyeXYZ(1, 2, 3)
    camera:init()
    local x, y = camera:getEyeXYZ()
    expect(x .. "," .. y, "0,0")
  end,
  -- Fills a record of this system's own: nothing else is taken.
  ["CCParticleSystem:initParticle"] = function(system) system:initParticle(nil) end,
  -- A new set of particles; a batched system keeps its count.
  ["CCParticleSystem:initWithTotalParticles"] = function(system)
    local count = system:getTotalParticles()
    local batched = system:getBatchNode() ~= nil
    expect(system:initWithTotalParticles(count + 5), not batched)
    expect(system:getTotalParticles(), batched and count or count + 5)
  end,
  -- The same from a file (a batched system's count is the file's here).
  ["CCParticleSystem:initWithFile"] = function(system)
    expect(system:initWithFile(files.plist), true)
    expect(system:getTotalParticles(), 30)
  end,
  -- Hands each child its data item.
  ["UIListView:initChildWithDataLength"] = function(list)
    local filled = 0
    list:registerEventScript(function(name) if name == "initChild" then filled = filled + 1 end end)
    list:initChildWithDataLength(5)
    expect(filled, 2)
    expect(list:getDataLength(), 5)
  end,
  -- The helper is no engine object: a new, empty list of frame files.
  ["UIHelper:init"] = function(helper) helper:init() end,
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

function s.sweep()
  local classes = classInits()
  local found = {}
  for _, class in ipairs(classes) do found[class.name] = true end
  assert(found.CCLabelBMFont and found.CCSprite and found.UITextField and found.CCArmature, "the class tables are found")
  for _, class in ipairs(classes) do
    local make = built[class.name]
    if make == nil then
      problem(class.name .. " reaches init functions but the test makes none")
    else
      local ok, obj, use = pcall(make)
      if not ok or obj == nil then
        problem(class.name .. ": not made: " .. tostring(obj))
      else
        if obj.retain then keep(obj) end
        made[#made + 1] = { name = class.name, obj = obj, use = use }
        for _, init in ipairs(class.inits) do
          local what = class.name .. " " .. init.key
          if exempt[init.key] then
            attempt(what, exempt[init.key], obj)
          elseif arguments[init.key] == nil then
            problem(what .. ": no arguments for it in the test")
          else
            local refused, err = pcall(init.f, obj, arguments[init.key]())
            if refused then
              problem(what .. ": ran on a built object")
            elseif not tostring(err):find("invalid 'self' in '" .. init.key .. "' (this ", 1, true)
                or not tostring(err):find(" is built already: an init function runs once, on an object made with new)",
                  1, true) then
              problem(what .. ": " .. tostring(err))
            end
          end
        end
      end
    end
  end
  local reached = {}
  for _, class in ipairs(classes) do
    for _, init in ipairs(class.inits) do reached[init.key] = true end
  end
  for _, listed in ipairs({ exempt, arguments }) do
    for key in pairs(listed) do
      if not reached[key] then problem(key .. " is listed in the test but no class has it") end
    end
  end
end

-- New objects: the first init runs, a second is refused; a failed init counts.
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
  { "CCImage, a failed init", make = function() return CCImage() end,
    init = function(o) return o:initWithImageFile(dir .. "/missing.png") end, result = false,
    again = function(o) return o:initWithImageFile(files.png) end },
  -- A call refused for its arguments never reached the engine: it takes nothing.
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
    init = function(o) return o:init() end, again = function(o) return o:initRenderer() end,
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
    use = function(o) expect(o:getDelayUnits(), 2) end },
  { "CCArmatureAnimation", make = function() return CCArmatureAnimation:new_local() end,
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
      fails(function() case.again(obj) end, "is built already")
      made[#made + 1] = { name = name, obj = obj, use = case.use and function() case.use(obj) end, text = case.text }
    end)
    if not ok then problem(name .. ": " .. tostring(err)) end
  end
end

-- Every object made is used as scripts use them: colour, opacity, text, and
-- what the object shares with others. The frames around draw them.
function s.use()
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
