-- script_safety_test.lua: what a script may make of the values it holds. A cast
-- shows a value only as a class it really is, no script value can become a
-- selector the engine calls, enumeration arguments kept by the engine stay
-- in their range, and every function of the table `tolua`, given any argument
-- kinds, either works or raises a Lua error naming the argument. The host sets
-- the global lightValue (a light userdata) before the steps.
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or ""
local check = dofile(here .. "support/check.lua")
local expect, fails = check.expect, check.fails
local director = CCDirector:sharedDirector()

local s = {}
local scene

function s.build()
  scene = CCScene:create()
  director:runWithScene(scene)
end

function s.teardown()
  if scene then scene:removeAllChildrenWithCleanup(true) end
  scene = nil
end

-- Children made by a script and then forgotten by Lua come back as the class
-- the engine hands them out as (here CCNode).
local function childAsBase(tag, make)
  scene:addChild(make(), 0, tag)
  collectgarbage("collect")
  collectgarbage("collect")
  local child = scene:getChildByTag(tag)
  expect(tolua.type(child), "CCNode", "a child the script no longer held")
  return child
end

-- A table given as an argument is read through its ".c_instance", which a
-- metatable's __index may compute: such a script function may destroy the
-- object the call is made on. The call then refuses self as gone.
local freeingSelf = {
  { "addChild", function(v, t) v:addChild(t) end, function() return CCNode:create() end },
  { "runAction", function(v, t) v:runAction(t) end, function() return CCDelayTime:create(1) end },
  { "setPosition", function(v, t) v:setPosition(t) end, function() return ccp(1, 2) end },
  { "setColor", function(v, t) v:setColor(t) end, function() return ccc3(1, 2, 3) end },
  { "removeChild", function(v, t) v:removeChild(t, true) end, function() return CCNode:create() end },
}

function s.tablesThatFreeSelf()
  for _, case in ipairs(freeingSelf) do
    local name, call, make = case[1], case[2], case[3]
    local victim = CCNodeRGBA:new()
    local value = make()
    local argument = setmetatable({}, { __index = function(_, key)
      if key == ".c_instance" and not tolua.isnull(victim) then victim:release() end
      return value
    end })
    fails(function() call(victim, argument) end, "invalid 'self' in '" .. name .. "' (nil or a destroyed object)")
    expect(tolua.isnull(victim), true, name .. ": the object is gone")
  end
end

function s.casts()
  local sprite = childAsBase(1, function() return CCSprite:create() end)
  local layer = childAsBase(2, function() return CCLayerColor:create(ccc4(1, 2, 3, 4)) end)
  local node = CCNode:create()
  local c3, c4f, rect = ccColor3B(), ccColor4F(), CCRect(1, 2, 3, 4)
  local origin = rect.origin
  local dead = CCCamera:new()
  dead:release()

  -- value, type name, what the cast gives: true (a value of that type, the
  -- same object), false (nil) or a value it must be.
  local cases = {
    { "an engine object down to its real class", sprite, "CCSprite", true },
    { "an engine object down to a class between", layer, "CCLayer", true },
    { "an engine object to its own class", node, "CCNode", node },
    { "an engine object up to a base", node, "CCObject", node },
    { "a running scene to its class", director:getRunningScene(), "CCScene", scene },
    { "an engine object to a class it is not", sprite, "CCLayer", false },
    { "a plain node to a subclass", node, "CCSprite", false },
    { "a node to a widget", node, "UIButton", false },
    { "an engine object to a record", node, "ccColor4F", false },
    { "an engine object to a particle record", node, "tCCParticle", false },
    { "an engine object to a rectangle", sprite, "CCRect", false },
    { "a small record to a larger one", c3, "ccColor4F", false },
    { "a small record to a rectangle", c3, "CCRect", false },
    { "a record to a smaller one", c4f, "ccColor3B", false },
    { "a point to a rectangle", CCPoint(1, 2), "CCRect", false },
    { "a record to an engine class", rect, "CCNode", false },
    { "a record to itself", c3, "ccColor3B", c3 },
    { "a record to its const form", c3, "const ccColor3B", true },
    { "a field to its own type", origin, "CCPoint", origin },
    { "a field to another record", origin, "CCSize", false },
    { "a destroyed object", dead, "CCCamera", false },
    { "an unknown type name", node, "NoSuchClass", false },
    { "a number", 7, "CCNode", false },
    { "a string", "CCNode", "CCNode", false },
    { "a table", {}, "CCNode", false },
  }
  for _, case in ipairs(cases) do
    local name, value, typeName, want = case[1], case[2], case[3], case[4]
    local ok, got = pcall(tolua.cast, value, typeName)
    assert(ok, name .. ": " .. tostring(got))
    if want == false then
      expect(got, nil, name)
    elseif want == true then
      expect(got, value, name)
      expect((tolua.type(got):gsub("^const ", "")), (typeName:gsub("^const ", "")), name)
    else
      expect(got, want, name)
    end
  end

  -- What a down-cast gives works as its class; the record it was stays intact.
  tolua.cast(sprite, "CCSprite"):setFlipX(true)
  assert(sprite:isFlipX())
end

-- Every selector type the bindings know, by the registry's class names.
local function selectorTypes()
  local names = {}
  for k, v in pairs(debug.getregistry()) do
    if type(k) == "string" and k:find("^SEL_") and type(v) == "table" then names[#names + 1] = k end
  end
  table.sort(names)
  return names
end

function s.selectors()
  local names = selectorTypes()
  local known = {}
  for _, name in ipairs(names) do known[name] = true end
  for _, name in ipairs({ "SEL_TouchEvent", "SEL_SelectedStateEvent", "SEL_MovementEventCallFunc",
    "SEL_FrameEventCallFunc", "SEL_SCHEDULE" }) do
    assert(known[name], name .. " is registered")
  end

  local node = CCNode:create()
  local sources = { node, CCPoint(1, 2), ccColor4F(), CCRect(0, 0, 1, 1), UIButton:create() }
  for _, name in ipairs(names) do
    expect(rawget(_G, name), nil, name .. " has no class table")
    for _, value in ipairs(sources) do
      fails(function() return tolua.cast(value, name) end, "cannot be made by scripts")
      fails(function() return tolua.cast(value, "const " .. name) end, "cannot be made by scripts")
    end
  end

  -- A userdata given a selector's metatable by other means is still refused
  -- by every function that takes a selector.
  local button, checkbox = UIButton:create(), UICheckBox:create()
  local armature = CCArmature:create()
  local manager = CCArmatureDataManager:sharedArmatureDataManager()
  local calls = {
    { "SEL_TouchEvent", function(sel) button:addTouchEventListener(node, sel) end, 3 },
    { "SEL_SelectedStateEvent", function(sel) checkbox:addEventListener(node, sel) end, 3 },
    { "SEL_MovementEventCallFunc", function(sel) armature:getAnimation():setMovementEventCallFunc(node, sel) end, 3 },
    { "SEL_FrameEventCallFunc", function(sel) armature:getAnimation():setFrameEventCallFunc(node, sel) end, 3 },
    { "SEL_SCHEDULE", function(sel) manager:addArmatureFileInfoAsync("missing.json", node, sel) end, 4 },
    { "SEL_SCHEDULE", function(sel) manager:addArmatureFileInfoAsync("a.png", "a.plist", "a.json", node, sel) end, 6 },
  }
  local registry = debug.getregistry()
  for _, call in ipairs(calls) do
    local name, f, narg = call[1], call[2], call[3]
    local fake = ccColor4F()
    local original = getmetatable(fake)
    debug.setmetatable(fake, registry[name])
    local ok, err = pcall(f, fake)
    debug.setmetatable(fake, original)
    assert(not ok, name .. " taken from a script")
    assert(tostring(err):find("bad argument #" .. narg, 1, true)
      and tostring(err):find(name .. " values cannot come from scripts", 1, true), tostring(err))
  end
end

-- A bound value's metatable says what its memory holds: no userdata takes the
-- metatable of a bound class it was not made as. Going back to its own, and
-- plain metatables, stay possible.
function s.metatables()
  local rectClass = getmetatable(CCRect(0, 0, 1, 1))
  local sizeClass = getmetatable(CCSize(1, 2))
  local spriteClass = getmetatable(CCSprite:create())
  local c3 = ccColor3B()
  local own = getmetatable(c3)
  local cases = {
    { "a small record as a larger one", c3, rectClass },
    { "a field as another record", CCRect(0, 0, 1, 1).origin, rectClass },
    { "an engine object as a record", CCNode:create(), sizeClass },
    { "a plain node as a sprite", CCNode:create(), spriteClass },
    { "an empty userdata", newproxy(true), rectClass },
    { "a file handle", io.stdout, sizeClass },
  }
  for _, case in ipairs(cases) do
    local name, value, class = case[1], case[2], case[3]
    local before = getmetatable(value)
    local ok, err = pcall(debug.setmetatable, value, class)
    assert(not ok and tostring(err):find("bound class", 1, true), name .. ": " .. tostring(err))
    assert(getmetatable(value) == before, name .. ": the metatable changed")
  end
  expect(c3.r, 0, "the record still reads as itself")

  -- Away and back again.
  debug.setmetatable(c3, {})
  debug.setmetatable(c3, own)
  c3.g = 7
  expect(c3.g, 7)
  expect(tolua.type(c3), "ccColor3B")
  fails(function() debug.setmetatable(c3, rectClass) end, "bound class")
  -- Tables and values of other types are not bound values.
  local t = setmetatable({}, nil)
  debug.setmetatable(t, rectClass)
  debug.setmetatable(t, nil)
end

-- Every bound function that takes an enumeration: the type, its declared
-- range, the argument, and a call with the value in that argument. Functions of
-- enumerations with a fixed underlying type (any = true) take any integer, and
-- so do those that answer for every value and keep none (any = true, with
-- answer(n) the answer for the integer n where the call's result shows it).
-- get, where given, reads back the value the call kept.
local function enumCases()
  local image = CCImage()
  local texture = CCRenderTexture:create(4, 4):getSprite():getTexture()
  local bmfont = CCLabelBMFont:create()
  local ttf = CCLabelTTF:create("a", "DejaVu Sans", 8)
  local particles = CCParticleSystemQuad:create()
  local target = CCScene:create()
  local size = CCSize(8, 8)
  local renderTexture = CCRenderTexture:create(4, 4)
  local bits = { [0] = 32, 32, 16, 8, 8, 16, 16, 16, 4, 2 }
  local cases = {
    { "CCImage.initWithImageFile", "CCImage::EImageFormat", 0, 5, 3,
      function(v) image:initWithImageFile("missing.png", v) end, any = true },
    { "CCImage.initWithImageFileThreadSafe", "CCImage::EImageFormat", 0, 5, 3,
      function(v) image:initWithImageFileThreadSafe("missing.png", v) end, any = true },
    { "CCImage.initWithImageData", "CCImage::EImageFormat", 0, 5, 4,
      function(v) image:initWithImageData("xx", 2, v, 1, 1, 8) end, any = true },
    { "CCImage.initWithString", "CCImage::ETextAlign", 0x11, 0x33, 5,
      function(v) return image:initWithString("a", 8, 8, v, "DejaVu Sans", 8) end, any = true,
      answer = function() return true end },
    { "CCTexture2D.bitsPerPixelForFormat", "CCTexture2DPixelFormat", 0, 9, 2,
      function(v) return texture:bitsPerPixelForFormat(v) end, any = true,
      answer = function(n) return bits[n] or 4294967295 end },
    { "CCTexture2D.setDefaultAlphaPixelFormat", "CCTexture2DPixelFormat", 0, 9, 2,
      function(v) CCTexture2D:setDefaultAlphaPixelFormat(v) end,
      get = function() return CCTexture2D:defaultAlphaPixelFormat() end },
    { "CCRenderTexture.saveToFile", "tCCImageFormat", 0, 1, 3,
      function(v) return renderTexture:saveToFile("../refused.png", v) end, any = true,
      answer = function() return false end },
    { "CCRenderTexture.create", "CCTexture2DPixelFormat", 0, 9, 4,
      function(v) CCRenderTexture:create(2, 2, v) end },
    { "CCRenderTexture.create", "CCTexture2DPixelFormat", 0, 9, 4,
      function(v) CCRenderTexture:create(2, 2, v, 0) end },
    { "CCLabelBMFont.setAlignment", "CCTextAlignment", 0, 2, 2, function(v) bmfont:setAlignment(v) end },
    { "CCLabelBMFont.create", "CCTextAlignment", 0, 2, 5,
      function(v) CCLabelBMFont:create("a", "missing.fnt", 10, v) end },
    { "CCLabelBMFont.create", "CCTextAlignment", 0, 2, 5,
      function(v) CCLabelBMFont:create("a", "missing.fnt", 10, v, CCPoint(0, 0)) end },
    { "CCLabelTTF.setHorizontalAlignment", "CCTextAlignment", 0, 2, 2,
      function(v) ttf:setHorizontalAlignment(v) end, get = function() return ttf:getHorizontalAlignment() end },
    { "CCLabelTTF.setVerticalAlignment", "CCVerticalTextAlignment", 0, 2, 2,
      function(v) ttf:setVerticalAlignment(v) end, get = function() return ttf:getVerticalAlignment() end },
    { "CCLabelTTF.create", "CCTextAlignment", 0, 2, 6,
      function(v) CCLabelTTF:create("a", "DejaVu Sans", 8, size, v) end },
    { "CCLabelTTF.create", "CCTextAlignment", 0, 2, 6,
      function(v) CCLabelTTF:create("a", "DejaVu Sans", 8, size, v, 0) end },
    { "CCLabelTTF.create", "CCVerticalTextAlignment", 0, 2, 7,
      function(v) CCLabelTTF:create("a", "DejaVu Sans", 8, size, 0, v) end },
    { "CCTextFieldTTF.textFieldWithPlaceHolder", "CCTextAlignment", 0, 2, 4,
      function(v) CCTextFieldTTF:textFieldWithPlaceHolder("a", size, v, "DejaVu Sans", 8) end },
    { "CCParticleSystem.setPositionType", "tCCPositionType", 0, 2, 2,
      function(v) particles:setPositionType(v) end, any = true },
  }
  for _, class in ipairs({ "CCTransitionSceneOriented", "CCTransitionFlipX", "CCTransitionFlipY",
    "CCTransitionFlipAngular", "CCTransitionZoomFlipX", "CCTransitionZoomFlipY", "CCTransitionZoomFlipAngular" }) do
    cases[#cases + 1] = { class .. ".create", "tOrientation", 0, 1, 4,
      function(v) _G[class]:create(0.5, target, v) end }
  end
  return cases
end

-- A number as an integer argument receives it: truncated toward zero, kept to
-- the low 32 bits as a signed integer; NaN and numbers beyond 64 bits give 0.
local function asInt32(v)
  if v ~= v then return 0 end
  local t = v < 0 and math.ceil(v) or math.floor(v)
  if not (t >= -2 ^ 63 and t < 2 ^ 63) then return 0 end
  local low = math.fmod(t, 2 ^ 32)
  if low < 0 then low = low + 2 ^ 32 end
  if low >= 2 ^ 31 then low = low - 2 ^ 32 end
  return low
end

-- The functions whose wrappers convert an enumeration argument, read from the
-- generated sources: "Class.function" -> true.
local function enumFunctions(paths)
  local found = {}
  for _, path in ipairs(paths) do
    local file = assert(io.open(path))
    local current
    for line in file:lines() do
      local fname, class = line:match("^/%* method: ([%w_]+) of class%s+([%w_]+) %*/")
      if fname then current = class .. "." .. fname end
      if line:find("toluafix_enumarg<", 1, true) and current then found[current] = true end
    end
    file:close()
  end
  return found
end

-- paths: the generated binding sources (the global generatedBindings).
function s.enums()
  local paths = generatedBindings
  local default = CCTexture2D:defaultAlphaPixelFormat()
  local cases = enumCases()
  local covered = {}
  for _, case in ipairs(cases) do covered[case[1]] = true end
  local generated = enumFunctions(paths)
  assert(next(generated), "the generated sources name the functions")
  for name in pairs(generated) do assert(covered[name], name .. " takes an enumeration but is not swept") end

  for _, case in ipairs(cases) do
    local name, typeName, lo, hi, narg, call = case[1], case[2], case[3], case[4], case[5], case[6]
    local mid = math.floor((lo + hi) / 2)
    -- Each number is converted first, then checked: hi + 0.9 is hi, lo - 0.5
    -- is lo when lo is 0, 2^32 + lo is lo.
    for _, v in ipairs({ lo, hi, mid, mid + 0.7, hi + 0.9, -0.5, lo - 1, hi + 1, lo - 1.5, -1, 255, 256, 2 ^ 31,
      -2 ^ 31, 2 ^ 32 + lo, 2 ^ 32 + hi + 1, 1e300, -1e300, 1 / 0, -1 / 0, 0 / 0 }) do
      local n = asInt32(v)
      local what = name .. " with " .. v .. " (" .. n .. ")"
      local ok, got = pcall(call, v)
      if case.any or (lo <= n and n <= hi) then
        assert(ok, what .. ": " .. tostring(got))
        if case.answer then expect(got, case.answer(n), what) end
        if case.get then expect(case.get(), n, what) end
      else
        assert(not ok, name .. " took " .. v)
        local fname = name:match("%.(.*)$")
        local want = ("bad argument #%d to '%s' (%s expected %d..%d, got "):format(narg, fname, typeName, lo, hi)
        assert(tostring(got):find(want, 1, true), what .. ": " .. tostring(got))
      end
    end
  end
  CCTexture2D:setDefaultAlphaPixelFormat(default)
  expect(CCTexture2D:defaultAlphaPixelFormat(), default)
end

-- The table `tolua`.

-- Every kind of value a script holds, each made afresh for each call.
local function kinds()
  local dead = CCCamera:new()
  dead:release()
  local reference = UIButton:create():getContentSize()
  return {
    { "nil", function() return nil end },
    { "number", function() return 7 end },
    { "boolean", function() return false end },
    { "string", function() return "CCNode" end },
    { "function", function() return print end },
    { "table", function() return {} end },
    { "engine object", function() return CCSprite:create() end },
    { "value", function() return CCPoint(1, 2) end },
    { "field", function() return CCRect(1, 2, 3, 4).origin end },
    { "reference", function() return reference end },
    { "class table", function() return CCNode end },
    { "destroyed object", function() return dead end },
    { "light userdata", function() return lightValue end },
    { "foreign userdata", function() return newproxy(true) end },
    { "file", function() return io.stderr end },
    { "coroutine", function() return coroutine.create(print) end },
    { "singleton", function() return CCFileUtils:sharedFileUtils() end },
    { "script object", function()
      local instance = {}
      tolua.inherit(instance, CCNode:create())
      return instance
    end },
  }
end

local function sortedNames()
  local names = {}
  for name, f in pairs(tolua) do
    assert(type(f) == "function", "tolua." .. name .. " is a function")
    names[#names + 1] = name
  end
  table.sort(names)
  return names
end

-- Calls tolua[name] with the values the makers give; the error must name the
-- function (called here through pcall, which gives it no name of its own)
-- and an argument. Whatever a call changed in values that outlive it
-- is put back.
local function callChecked(name, makers, label)
  local args = {}
  for i, make in ipairs(makers) do args[i] = make() end
  local ok, err = pcall(tolua[name], unpack(args, 1, #makers))
  if not ok then
    local message = tostring(err):gsub("^[^\n]-:%d+: ", "")
    local pattern = "^bad argument #%d to '" .. name .. "' %(.+%)$"
    assert(message:find(pattern), "tolua." .. name .. "(" .. label .. "): " .. tostring(err))
  elseif name == "releaseownership" and err == true then
    assert(tolua.takeownership(args[1]), label .. ": ownership taken back")
  end
  rawset(CCNode, ".c_instance", nil)
  tolua.setpeer(CCFileUtils:sharedFileUtils(), nil)
  tolua.setpeer(io.stderr, nil)
end

-- Every function of the table, with no argument, each kind alone and every
-- pair of kinds; then a collection, when a wrongly taken value would be freed.
function s.toluaSweep()
  local names = sortedNames()
  for _, name in ipairs({ "type", "takeownership", "releaseownership", "cast", "isnull", "inherit", "setpeer",
    "getpeer" }) do
    assert(tolua[name], "tolua." .. name .. " exists")
  end
  local all = kinds()
  for _, name in ipairs(names) do
    callChecked(name, {}, "")
    for _, a in ipairs(all) do
      callChecked(name, { a[2] }, a[1])
      for _, b in ipairs(all) do callChecked(name, { a[2], b[2] }, a[1] .. ", " .. b[1]) end
    end
    collectgarbage()
    collectgarbage()
  end
end

-- What the functions do with the kinds they take.
function s.toluaSemantics()
  -- Peers: a table, or nil to take it away.
  local node = CCNode:create()
  local peer = { hp = 3 }
  tolua.setpeer(node, peer)
  expect(tolua.getpeer(node), peer)
  expect(node.hp, 3, "a field of the peer")
  tolua.setpeer(node, nil)
  expect(tolua.getpeer(node), nil)
  expect(node.hp, nil, "the peer taken away")
  expect(tolua.getpeer(7), nil, "getpeer of a number")
  local rect = CCRect(1, 2, 3, 4)
  local refused = {
    { function() tolua.setpeer(node, 5) end, "bad argument #2 to 'setpeer' (table or nil expected, got number)" },
    { function() tolua.setpeer(node, true) end, "bad argument #2 to 'setpeer' (table or nil expected, got boolean)" },
    { function() tolua.setpeer(node, "x") end, "bad argument #2 to 'setpeer' (table or nil expected, got string)" },
    { function() tolua.setpeer(node, print) end,
      "bad argument #2 to 'setpeer' (table or nil expected, got function)" },
    { function() tolua.setpeer(node, CCNode:create()) end,
      "bad argument #2 to 'setpeer' (table or nil expected, got userdata)" },
    { function() tolua.setpeer(node) end, "bad argument #2 to 'setpeer' (table or nil expected, got no value)" },
    { function() tolua.setpeer({}, {}) end, "bad argument #1 to 'setpeer' (userdata expected, got table)" },
    { function() tolua.setpeer(lightValue, {}) end,
      "bad argument #1 to 'setpeer' (userdata expected, got light userdata)" },
    { function() tolua.inherit(5, node) end, "bad argument #1 to 'inherit' (table expected, got number)" },
    { function() tolua.inherit(nil, node) end, "bad argument #1 to 'inherit' (table expected, got nil)" },
    { function() tolua.inherit({}, 5) end, "bad argument #2 to 'inherit' (object or nil expected, got number)" },
    { function() tolua.inherit({}) end, "bad argument #2 to 'inherit' (object or nil expected, got no value)" },
    { function() tolua.inherit({}, lightValue) end,
      "bad argument #2 to 'inherit' (object or nil expected, got light userdata)" },
    { function() tolua.inherit({}, io.stderr) end,
      "bad argument #2 to 'inherit' (object or nil expected, got userdata)" },
    { function() tolua.type() end, "bad argument #1 to 'type' (value expected, got no value)" },
    { function() tolua.getpeer() end, "bad argument #1 to 'getpeer' (userdata expected, got no value)" },
    { function() tolua.isnull() end, "bad argument #1 to 'isnull' (value expected, got no value)" },
  }
  for _, case in ipairs(refused) do fails(case[1], case[2]) end
  expect(rect.origin.x, 1, "a field keeps its owner")

  -- A table standing for an object passes for it.
  local standIn = {}
  node:setTag(12)
  tolua.inherit(standIn, node)
  expect(CCNode.getTag(standIn), 12, "a table with an instance")
  tolua.inherit(standIn, nil)
  fails(function() return CCNode.getTag(standIn) end, "invalid 'self'")

  -- Ownership: the collector frees only what the script may free.
  local owned = {
    { "a value made by new", CCPoint:new(1, 2), true },
    { "an engine object", CCNode:create(), true },
    { "a value Lua owns already", CCPoint(1, 2), false },
    { "a field", rect.origin, false },
    { "a reference", UIButton:create():getContentSize(), false },
    { "a singleton", CCFileUtils:sharedFileUtils(), false },
    { "a destroyed object", (function() local c = CCCamera:new() c:release() return c end)(), false },
    { "a light userdata", lightValue, false },
    { "a table", {}, false },
  }
  for _, case in ipairs(owned) do expect(tolua.takeownership(case[2]), case[3], case[1]) end
  owned = nil
  collectgarbage()
  collectgarbage()
  expect(rect.origin.x, 1, "the field's owner lives")
  expect(CCFileUtils:sharedFileUtils():fullPathForFilename("/x"), "/x", "the singleton lives")
  local lent = CCPoint(3, 4)
  expect(tolua.releaseownership(lent), true)
  expect(tolua.releaseownership(lent), false, "released already")
  expect(tolua.takeownership(lent), true, "and taken back")
  expect(tolua.releaseownership(rect.origin), false, "a field")
  expect(tolua.releaseownership(lightValue), false, "a light userdata")

  expect(tolua.type(node), "CCNode")
  expect(tolua.type(7), "number")
end

-- isnull: answered before the engine destroys an object (here) and after the
-- frame's pool let it go (isnullAfterFrame).
local kept = {}

function s.isnullBeforeFrame()
  local gone = CCNode:create()
  local stays = CCNode:create()
  scene:addChild(stays)
  local standIn = {}
  tolua.inherit(standIn, gone)
  local button = UIButton:create()
  kept = { gone = gone, stays = stays, standIn = standIn, button = button, size = button:getContentSize(),
    rect = CCRect(1, 2, 3, 4) }
  local cases = {
    { "nil", nil, true },
    { "a live engine object", gone, false },
    { "a reference of a live object", kept.size, false },
    { "a field of a live value", kept.rect.origin, false },
    { "a value", CCPoint(1, 2), false },
    { "a table standing for a live object", standIn, false },
    { "a destroyed object", (function() local c = CCCamera:new() c:release() return c end)(), true },
    { "a plain table", {}, true },
    { "a class table", CCNode, true },
    { "a number", 0, true },
    { "false", false, true },
    { "a light userdata", lightValue, false },
    { "a foreign userdata", io.stderr, false },
  }
  for _, case in ipairs(cases) do expect(tolua.isnull(case[2]), case[3], case[1]) end
end

function s.isnullAfterFrame()
  expect(tolua.isnull(kept.gone), true, "an object the engine destroyed")
  expect(tolua.isnull(kept.button), true, "a widget the engine destroyed")
  expect(tolua.isnull(kept.size), true, "a reference of a destroyed object")
  expect(tolua.isnull(kept.standIn), true, "a table standing for a destroyed object")
  expect(tolua.isnull(kept.stays), false, "a child of the running scene")
  expect(tolua.isnull(kept.rect.origin), false)
  kept = {}
end

return s
