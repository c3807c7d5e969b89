-- load_messages_test.lua: a missing or broken image, batch-node image, label
-- atlas or sound is named in one log line with the reason, the first time only;
-- every call returns what it returned before. Returns one function per case,
-- each run with captureLog (see LuaLoadMessagesTest.cpp).
local check = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "support/check.lua")
local expect = check.expect
local MUTED = 267312043

local base = os.tmpname()
local function write(suffix, bytes)
  local path = base .. suffix
  local f = assert(io.open(path, "wb"))
  f:write(bytes)
  f:close()
  return path
end

-- The log must be exactly one line that names the file as given and the reason.
local function oneLine(log, name, reason)
  local lines = {}
  for line in log:gmatch("[^\n]+") do lines[#lines + 1] = line end
  expect(#lines, 1, "lines logged for " .. name .. ": [" .. log .. "]")
  assert(lines[1]:find(name, 1, true), "the line names the file: " .. lines[1])
  assert(lines[1]:find("(" .. reason .. ")", 1, true), "the line gives the reason: " .. lines[1])
end

local steps = {}

function steps.image()
  local garbage = write("-garbage.png", string.rep("not an image at all ", 20))
  local etc = write("-image.pkm", string.rep("\0", 64))
  local cases = {
    {"images/nope.png", "not found"},
    {garbage, "not an image"},
    {etc, "unsupported format"},
  }
  for _, case in ipairs(cases) do
    local name, reason = case[1], case[2]
    local log, sprite = captureLog(function() return CCSprite:create(name) end)
    expect(sprite, nil, "a sprite of " .. name)
    oneLine(log, name, reason)
    log, sprite = captureLog(function() return CCSprite:create(name) end)
    expect(sprite, nil)
    expect(log, "", "a name already reported")
  end
  os.remove(garbage)
  os.remove(etc)
end

-- A batch node still comes back, without a texture.
function steps.batch()
  local log, batch = captureLog(function() return CCSpriteBatchNode:create("images/batch-nope.png") end)
  assert(batch ~= nil, "a batch node of a missing image")
  expect(batch:getTexture(), nil)
  oneLine(log, "images/batch-nope.png", "not found")
end

function steps.label()
  local log, label = captureLog(function() return CCLabelAtlas:create("12", "fonts/nope-digits.png", 8, 8, 48) end)
  expect(label, nil, "a label atlas of a missing map")
  oneLine(log, "fonts/nope-digits.png", "not found")
  log, label = captureLog(function() return CCLabelAtlas:create("12", "fonts/nope-map.plist") end)
  expect(label, nil, "a label atlas of a missing description")
  oneLine(log, "fonts/nope-map.plist", "not found")
  log, label = captureLog(function() return CCLabelAtlas:create("12", "fonts/nope-map.plist") end)
  expect(log, "", "a description already reported")
end

-- Effects played and preloaded, and music.
function steps.sound()
  local audio = SimpleAudioEngine:sharedEngine()
  local noise = write("-noise.wav", string.rep("RIFF? no, noise. ", 40))
  local log, id = captureLog(function() return audio:playEffect("sounds/nope.wav") end)
  expect(id, MUTED, "an effect that cannot be loaded")
  oneLine(log, "sounds/nope.wav", "not found")
  log, id = captureLog(function() return audio:playEffect("sounds/nope.wav") end)
  expect(id, MUTED)
  expect(log, "", "an effect already reported")
  log, id = captureLog(function() return audio:playEffect(noise) end)
  expect(id, MUTED, "an effect that is no sound")
  oneLine(log, noise, "not a sound file")
  log = captureLog(function() audio:preloadEffect("sounds/nope-preload.wav") end)
  oneLine(log, "sounds/nope-preload.wav", "not found")
  log = captureLog(function() audio:playBackgroundMusic("sounds/nope-music.ogg", true) end)
  oneLine(log, "sounds/nope-music.ogg", "not found")
  expect(audio:isBackgroundMusicPlaying(), false)
  audio:stopBackgroundMusic()
  os.remove(noise)
end

-- A loader a script calls names the script's place with what it could not
-- load, as the draw and clipping calls do: the line alone does not say which
-- of a game's calls asked for the name. Images, sheets, fonts, particle files
-- (missing or refused) and armature exports alike, and each line a failed load
-- says.
function steps.loaders()
  local here = debug.getinfo(1, "S").source:sub(2)
  local audio = SimpleAudioEngine:sharedEngine()
  local refusedParticles = write("-refused.plist",
    "<plist><dict><key>maxParticles</key><integer>-1</integer></dict></plist>")
  -- No tail calls: a place is a frame on the stack.
  local rows = {
    { function() local _ = CCArmature:create("no-such-armature") end,
      'armature: no armature named "no-such-armature" is loaded' },
    { function() local _ = CCTMXTiledMap:create("maps/no-such-map.tmx") end,
      'CCTMXTiledMap: "maps/no-such-map.tmx" not found' },
    { function() local _ = audio:playEffect("sounds/no-such-effect.wav") end,
      "SimpleAudioEngine: cannot load sounds/no-such-effect.wav (not found)" },
    { function() local _ = CCSprite:create("images/no-such-hero.png") end,
      "CCTextureCache: cannot load images/no-such-hero.png (not found)" },
    { function() local _ = CCMenuItemImage:create("images/no-such-button.png", "images/no-such-button.png") end,
      "CCTextureCache: cannot load images/no-such-button.png (not found)" },
    { function() CCAnimation:create():addSpriteFrameWithFileName("images/no-such-frame.png") end,
      { "CCTextureCache: cannot load images/no-such-frame.png (not found)",
        "CCAnimation: cannot load image images/no-such-frame.png" } },
    { function() CCSpriteFrameCache:sharedSpriteFrameCache():addSpriteFramesWithFile("sheets/no-such-sheet.plist") end,
      "CCSpriteFrameCache: cannot read sprite sheet sheets/no-such-sheet.plist" },
    { function() local _ = CCLabelBMFont:create("1", "fonts/no-such-font.fnt") end,
      "CCLabelBMFont: cannot load the font fonts/no-such-font.fnt" },
    { function() CCLabelBMFont:create():setFntFile("fonts/no-such-other.fnt") end,
      "CCLabelBMFont: cannot load the font fonts/no-such-other.fnt; the label keeps its font" },
    { function() local _ = CCLabelTTF:create("1", "fonts/no-such-face.ttf", 12) end,
      'FontRasterizer: no font "fonts/no-such-face.ttf"; using the default fonts' },
    { function() local _ = CCLabelTTF:create("x", "DejaVu Sans", 20000) end,
      "CCImage: no text image at a font size of 20000 pixels (1 to 10000 are drawn)" },
    { function() local _ = CCLabelTTF:create("x", "DejaVu Sans", 12, CCSize(20000, 100), kCCTextAlignmentLeft) end,
      "CCImage: a text image of 20000 x 100 pixels is more than 16384 a side or 67108864 in all; not drawn" },
    -- A label given a new text every frame says it once.
    { function() local label = CCLabelTTF:create("", "DejaVu Sans", 12, CCSize(20000, 100), kCCTextAlignmentLeft) for i = 1, 3 do label:setString(tostring(i)) end end,
      "CCImage: a text image of 20000 x 100 pixels is more than 16384 a side or 67108864 in all; not drawn" },
    { function() local _ = CCParticleSystemQuad:create("fx/no-such-fire.plist") end,
      "CCParticleSystem: cannot read the particle file fx/no-such-fire.plist" },
    { function() local _ = CCParticleSystemQuad:create(refusedParticles) end,
      "CCParticleSystem: particle file " .. refusedParticles .. ' refused: "maxParticles" has the value "-1"' },
    { function() UIImageView:create():loadTexture("images/no-such-icon.png") end,
      { "CCTextureCache: cannot load images/no-such-icon.png (not found)",
        "widget: cannot load image images/no-such-icon.png" } },
    { function() CCArmatureDataManager:sharedArmatureDataManager():addArmatureFileInfo("armature/no-such-export.json") end,
      "armature export armature/no-such-export.json: the file is missing, unreadable or empty; nothing read" },
    { function() UILabelAtlas:create():setProperty("1", "fonts/no-such-map.png", 8, 8, "0") end,
      { "CCTextureCache: cannot load fonts/no-such-map.png (not found)",
        "UICCLabelAtlas: cannot use character map fonts/no-such-map.png" } },
  }
  for _, row in ipairs(rows) do
    local log = captureLog(row[1])
    local line = debug.getinfo(row[1], "S").linedefined
    local want = ""
    for _, said in ipairs(type(row[2]) == "table" and row[2] or { row[2] }) do
      want = want .. "Engine: " .. said .. " (called at " .. here .. ":" .. line .. ")\n"
    end
    expect(log, want, type(row[2]) == "table" and row[2][1] or row[2])
  end
  os.remove(refusedParticles)
end

-- A call the engine ignores for a null object (or an unknown projection) logs
-- its line with the script file and line that made the call, with the JIT
-- compiler off and on.
function steps.nullObjects()
  local here = debug.getinfo(1, "S").source:sub(2)
  local node = CCNode:create()
  local batch = CCParticleBatchNode:createWithTexture(CCRenderTexture:create(4, 4):getSprite():getTexture(), 1)
  local array = CCArray:create()
  local director = CCDirector:sharedDirector()
  local calls = {
    { function() node:addChild(nil) end, "CCNode::addChild: the child is null" },
    { function() node:addChild(nil, 1) end, "CCNode::addChild: the child is null" },
    { function() node:addChild(nil, 1, 2) end, "CCNode::addChild: the child is null" },
    { function() batch:addChild(nil) end, "CCParticleBatchNode::addChild: the child is null" },
    { function() array:addObject(nil) end, "CCArray::addObject: null object ignored" },
    { function() array:insertObject(nil, 0) end, "CCArray::insertObject: null object ignored" },
    { function() director:pushScene(nil) end, "pushScene: the scene is null" },
    { function() local a = CCRepeatForever:create(nil); return a end, "CCRepeatForever: the action is null" },
    { function() director:setProjection(7) end, "setProjection: unknown projection 7" },
  }
  for _, mode in ipairs({ "off", "on" }) do
    jit[mode]()
    for _ = 1, 3 do
      for _, call in ipairs(calls) do
        local line = debug.getinfo(call[1], "S").linedefined
        local log = captureLog(call[1])
        local want = "Engine: " .. call[2] .. " (called at " .. here .. ":" .. line .. ")\n"
        expect(log, want, "the log of a call with a null object")
      end
    end
  end
  jit.on()
  expect(node:getChildrenCount(), 0, "no child added")

  -- From a coroutine the place is the coroutine's own line, not the line that
  -- resumed it: through resume and wrap, nested, after a yield, inside a
  -- pcall, and from a finalizer that a collection inside a coroutine runs.
  local inner = {}
  local function resumed(f) local co = coroutine.create(f); assert(coroutine.resume(co)) end
  local function wrapped(f) coroutine.wrap(f)() end
  local function finalizer()
    local proxy = newproxy(true)
    getmetatable(proxy).__gc = function() node:addChild(nil) end; inner[#inner + 1] = debug.getinfo(1, "l").currentline
  end
  local places = {
    function() resumed(function() node:addChild(nil); inner[#inner + 1] = debug.getinfo(1, "l").currentline end) end,
    function() wrapped(function() node:addChild(nil); inner[#inner + 1] = debug.getinfo(1, "l").currentline end) end,
    function() resumed(function() wrapped(function() resumed(function()
      node:addChild(nil); inner[#inner + 1] = debug.getinfo(1, "l").currentline end) end) end) end,
    function()
      local co = coroutine.create(function()
        coroutine.yield(); pcall(node.addChild, node, nil); inner[#inner + 1] = debug.getinfo(1, "l").currentline
      end)
      coroutine.resume(co); coroutine.resume(co)
    end,
    function() resumed(function() finalizer(); collectgarbage("collect") end) end,
  }
  for _, mode in ipairs({ "off", "on" }) do
    jit[mode]()
    for _ = 1, 3 do
      for _, call in ipairs(places) do
        inner = {}
        local log = captureLog(call)
        expect(log, "Engine: CCNode::addChild: the child is null (called at " .. here .. ":" .. tostring(inner[1]) ..
          ")\n", "the log of a call with a null object in a coroutine")
      end
    end
  end
  jit.on()
end

function steps.cleanup()
  os.remove(base)
end

return steps
