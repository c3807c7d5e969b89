-- class_lookup_test.lua: what a name looked up on an engine value or a class
-- table gives. A class table lacking a name goes on to the class tables of its
-- registered bases ("bases"), and the lookups the engine remembers for speed
-- give what a walk of the class tables as they are now gives, after any change
-- to any class table of a chain ("changes"). A class chain cannot be made
-- circular ("cycles"); a class table's __metatable field changes nothing that
-- objects find ("hidden"); a class without a constructor of its own is no way
-- to reach its base's ("constructors"). Each part runs with the JIT compiler
-- on, off and on again; the script puts back everything it changes.
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or ""
local check = dofile(here .. "support/check.lua")
local expect, fails = check.expect, check.fails
local part = ...

local registry = debug.getregistry()
local getmeta = debug.getmetatable

-- The class name the runtime keeps for a class table (a class metatable).
local function nameOf(mt) return type(mt) == "table" and registry[mt] or nil end

-- The reference lookup: the first member along a chain of metatables, read
-- raw from each as it is now; a variable ends the walk (its value needs an
-- object, and "variable" stands for it here).
local function walk(mt, key)
  for _ = 1, 64 do
    if mt == nil then return nil end
    local v = rawget(mt, key)
    if v ~= nil then return v end
    local get = rawget(mt, ".get")
    if type(get) == "table" and rawget(get, key) ~= nil then return "variable" end
    mt = getmeta(mt)
  end
  error("a chain of more than 64 class tables")
end

local function referenceOfClass(class, key)
  local v = rawget(class, key)
  if v ~= nil then return v end
  return walk(getmeta(class), key)
end

local function referenceOfObject(obj, key)
  local peer = tolua.getpeer(obj)
  if peer ~= nil then
    local v = peer[key]
    if v ~= nil then return v end
  end
  return walk(getmeta(obj), key)
end

-- Every global class table, by name.
local function classTables()
  local classes = {}
  for name, v in pairs(_G) do
    if type(v) == "table" and registry[v] == name then classes[name] = v end
  end
  return classes
end

local parts = {}

function parts.bases()
  local classes = classTables()
  assert(classes.CCSprite and classes.UIWidget and classes.CCArmature, "the class tables are found")

  -- The chain a lookup walks is the one the type tests know: each class
  -- table's metatables, up to the runtime's common class, name exactly the
  -- classes it counts as (and only those).
  local super = registry.tolua_super
  for name, class in pairs(classes) do
    local along = {}
    local mt = getmeta(class)
    while nameOf(mt) ~= nil and nameOf(mt) ~= "tolua_commonclass" do
      along[nameOf(mt)] = true
      mt = getmeta(mt)
    end
    local counted = {}
    for base in pairs(super[class] or {}) do
      if base ~= "" and not base:find("^const ") then counted[base] = true end
    end
    for base in pairs(along) do assert(counted[base], name .. " walks " .. base .. " but is no " .. base) end
    for base in pairs(counted) do assert(along[base], name .. " is a " .. base .. " but does not walk it") end
  end

  -- Every name of every class table above a class is reached through the
  -- class's own table as the walk finds it, but the constructors (a class
  -- without its own never hands out its base's: see "constructors").
  local constructors = { new = true, new_local = true, [".call"] = true }
  local checked = 0
  for name, class in pairs(classes) do
    local mt = getmeta(class)
    while type(mt) == "table" do
      for key in next, mt do
        if not constructors[key] then
          expect(class[key], referenceOfClass(class, key) ~= "variable" and referenceOfClass(class, key) or nil,
            name .. "." .. tostring(key))
          checked = checked + 1
        end
      end
      mt = getmeta(mt)
    end
  end
  assert(checked > 10000, "the sweep looked up " .. checked .. " names")

  -- The registered bases, the unusual ones among them: what a class table
  -- gives, and from which table (false: nil).
  local cases = {
    { CCSprite, "setPosition", CCNode },
    { CCSprite, "retain", CCObject },
    { CCLayer, "getTag", CCNode },
    { CCLabelTTF, "setFlipX", CCSprite },
    { CCLayerGradient, "setCascadeOpacityEnabled", CCLayerRGBA },
    { CCLayerGradient, "setOpacity", CCLayerColor },
    { CCNodeRGBA, "create", CCNode },
    { CCSprite, "create", CCSprite },
    { CCMenuItemImage, "registerScriptTapHandler", CCMenuItem },
    { UIListView, "setBright", UIWidget },
    { UIListView, "addChild", UIListView },
    { CCArmature, "retain", CCObject },
    -- A layout's clipping node: the clipping node's and the node's functions,
    -- its own create.
    { RectClippingNode, "setPosition", CCNode },
    { RectClippingNode, "setInverted", CCClippingNode },
    { RectClippingNode, "create", RectClippingNode },
    -- The zoom button's script base is the button.
    { UIZoomButton, "setTitleText", UIButton },
    { UIZoomButton, "setTouchEnabled", UIWidget },
    -- A point array is an object, not a node.
    { CCPointArray, "retain", CCObject },
    { CCPointArray, "setPosition", false },
    -- A variable of a base ends the walk: nothing without an object.
    { CCSprite, "__CCRGBAProtocol__", false },
    { CCLayerGradient, "__CCRGBAProtocol__", false },
    { CCSprite, "noSuchName", false },
  }
  for _, case in ipairs(cases) do
    local class, key, from = case[1], case[2], case[3]
    local what = nameOf(class) .. "." .. key
    if from then
      assert(rawget(from, key) ~= nil, what .. ": the case names the wrong table")
      expect(class[key], rawget(from, key), what)
    else
      expect(class[key], nil, what)
    end
  end

  -- A member reached through a class table below it works on values, as a
  -- script class's override calls it.
  local layer = CCLayer:create()
  CCLayer.setPosition(layer, 3, 4)
  local x, y = layer:getPosition()
  expect(x, 3)
  expect(y, 4)
  local Hero = {}
  Hero.__index = Hero
  function Hero:setPosition(px, py) CCLayer.setPosition(self, px * 2, py) end
  tolua.setpeer(layer, setmetatable({}, Hero))
  for i = 1, 60 do layer:setPosition(i, 1) end
  x = layer:getPosition()
  expect(x, 120, "an override calling the base through its own class table")
  expect(CCScene.getTag(CCScene:create()), -1)
end

-- A chain of class tables with an object of most levels, sibling branches,
-- and names that are new or native at different levels.
local chain = { CCEaseBounceIn, CCEaseBounce, CCActionEase, CCActionInterval, CCFiniteTimeAction, CCAction, CCObject }
local keys = { "probe", "reverse", "create", "getTag", "retain" }

local function objects()
  local inner = CCDelayTime:create(1)
  return {
    CCEaseBounceIn:create(inner), CCEaseBounce:create(inner), CCActionEase:create(inner),
    CCActionInterval:create(1), CCEaseElasticIn:create(inner), inner, CCArray:create(),
  }
end

-- Looks every key up on every object and class table often enough that the
-- remembered lookups are in use (and compiled while the compiler is on), then
-- compares each with the reference.
local function compareAll(objs, what)
  what = what .. (jit.status() and " (JIT on)" or " (JIT off)")
  for _, key in ipairs(keys) do
    for _, obj in ipairs(objs) do
      local got
      for _ = 1, 30 do got = obj[key] end
      expect(got, referenceOfObject(obj, key), what .. ": " .. tolua.type(obj) .. "." .. key)
    end
    for _, class in ipairs(chain) do
      local got
      for _ = 1, 30 do got = class[key] end
      expect(got, referenceOfClass(class, key), what .. ": " .. nameOf(class) .. "." .. key)
    end
  end
end

local saved = {}
local bases = {}
for i, class in ipairs(chain) do bases[i] = getmeta(class) end

function parts.changes()
  local objs = objects()
  tolua.setpeer(objs[2], { getTag = function() return "peer" end })
  compareAll(objs, "at first")

  -- Every kind of write at every level, each key: a new value, then the old
  -- one back; by rawset and by assignment.
  local writes = {
    { "rawset", function(class, key, v) rawset(class, key, v) end },
    { "assignment", function(class, key, v) class[key] = v end },
  }
  for _, class in ipairs(chain) do
    for _, key in ipairs(keys) do
      local old = rawget(class, key)
      saved[#saved + 1] = { class, key, old }
      for _, write in ipairs(writes) do
        local what = write[1] .. " " .. nameOf(class) .. "." .. key
        write[2](class, key, function() return what end)
        compareAll(objs, what)
        write[2](class, key, old)
        compareAll(objs, what .. " undone")
      end
    end
  end

  -- A class table given another base, and its own one back.
  local rebases = {
    { "setmetatable", setmetatable },
    { "debug.setmetatable", debug.setmetatable },
  }
  for i = 1, #chain - 2 do
    local class, original = chain[i], bases[i]
    for _, rebase in ipairs(rebases) do
      local what = rebase[1] .. " " .. nameOf(class)
      rebase[2](class, chain[i + 2])
      compareAll(objs, what)
      rebase[2](class, original)
      compareAll(objs, what .. " undone")
    end
  end

  -- A member added to a base later is found from the class tables below it.
  local late = function() return "late" end
  saved[#saved + 1] = { CCNode, "guardLate", nil }
  expect(CCLayerGradient.guardLate, nil)
  CCNode.guardLate = late
  expect(CCLayerGradient.guardLate, late, "added to a base after a miss")
  rawset(CCNode, "guardLate", nil)
  expect(CCLayerGradient.guardLate, nil, "and removed")
end

-- Metatables that would make a class chain circular are refused, by
-- setmetatable and debug.setmetatable alike, and change nothing; plain tables
-- keep every metatable Lua allows them.
function parts.cycles()
  local objectBase = getmeta(CCObject)
  local setters = { { "setmetatable", setmetatable }, { "debug.setmetatable", debug.setmetatable } }
  for _, setter in ipairs(setters) do
    local set = setter[2]
    local cases = {
      { "the root under a leaf", CCObject, CCSprite },
      { "a class under itself", CCSprite, CCSprite },
      { "a base under its subclass", CCNode, CCLayerGradient },
    }
    for _, case in ipairs(cases) do
      local what, t, mt = setter[1] .. ": " .. case[1], case[2], case[3]
      local before = getmeta(t)
      local ok, err = pcall(set, t, mt)
      assert(not ok and tostring(err):find("circular", 1, true), what .. ": " .. tostring(err))
      assert(tostring(err):find(nameOf(t), 1, true), what .. " names the class: " .. tostring(err))
      expect(getmeta(t), before, what .. ": the metatable stays")
    end
    -- Through plain tables: a table above the root that would lead back down,
    -- and a plain cycle hung above the root.
    local above = {}
    set(CCObject, above)
    fails(function() set(above, CCSprite) end, "circular")
    expect(getmeta(above), nil)
    local a, b = {}, {}
    set(a, b)
    set(b, a)
    fails(function() set(CCObject, a) end, "circular")
    expect(getmeta(CCObject), above)
    set(CCObject, objectBase)
    -- Plain tables alone may loop, as Lua lets them.
    local selfish = {}
    set(selfish, selfish)
    expect(getmeta(selfish), selfish)
  end
  local layer = CCLayer:create()
  layer:setTag(5)
  expect(layer:getTag(), 5, "lookups after the refusals")
  expect(layer[1], nil)
end

-- A __metatable field on a class table hides the class's metatable from
-- getmetatable, but objects and class tables below it find what the chain of
-- real metatables holds, with the compiler on or off.
function parts.hidden()
  local decoy = { hiddenProbe = function() return "decoy" end, setTag = function() return "decoy" end }
  saved[#saved + 1] = { CCLayer, "__metatable", nil }
  saved[#saved + 1] = { CCNode, "__metatable", nil }
  local layer = CCLayerRGBA:create()
  for _, class in ipairs({ CCLayer, CCNode }) do
    class.__metatable = decoy
    for _ = 1, 60 do
      expect(layer.hiddenProbe, nil, nameOf(class) .. " hidden")
      expect(CCLayerRGBA.hiddenProbe, nil, nameOf(class) .. " hidden, from the class table")
      layer:setTag(7)
      expect(layer:getTag(), 7)
      expect(layer.setTag, rawget(CCNode, "setTag"))
    end
    rawset(class, "__metatable", nil)
  end
end

-- A constructor asked of a class makes that class or raises, naming the class
-- and what makes one; a class table without one of its own never hands out
-- its base's.
function parts.constructors()
  local forms = {
    { "new", function(class) return class:new() end },
    { "new_local", function(class) return class:new_local() end },
    { "call", function(class) return class() end },
  }
  local named = { CCSprite = "CCSprite:create", CCLayerColor = "CCLayerColor:create", CCMenu = "CCMenu:create",
    UIZoomButton = "UIZoomButton:create", CCParticleFire = "CCParticleFire:create" }
  local refused = 0
  for name, class in pairs(classTables()) do
    local own = { new = rawget(class, "new"), new_local = rawget(class, "new_local"), call = rawget(class, ".call") }
    for _, form in ipairs(forms) do
      if not own[form[1]] then
        local ok, err = pcall(form[2], class)
        local what = name .. " " .. form[1]
        assert(not ok, what .. " made a " .. tolua.type(err))
        assert(tostring(err):find(name .. " has no constructor", 1, true), what .. ": " .. tostring(err))
        if named[name] then assert(tostring(err):find(named[name], 1, true), what .. ": " .. tostring(err)) end
        refused = refused + 1
      end
    end
  end
  assert(refused > 100, "refused " .. refused)
  -- Classes with constructors of their own make themselves.
  expect(tolua.type(CCNodeRGBA:new_local()), "CCNodeRGBA")
  expect(tolua.type(CCPoint(1, 2)), "CCPoint")
  local made = CCNodeRGBA:new()
  expect(tolua.type(made), "CCNodeRGBA")
  made:delete()
  -- A script's own table below a bound class still finds the class's.
  local Script = setmetatable({}, CCNodeRGBA)
  expect(Script.new_local, rawget(CCNodeRGBA, "new_local"))
end

local function restore()
  for i = #saved, 1, -1 do rawset(saved[i][1], saved[i][2], saved[i][3]) end
  saved = {}
  for i, class in ipairs(chain) do debug.setmetatable(class, bases[i]) end
end

local run = assert(parts[part], "no part " .. tostring(part))
local ok, err = pcall(run)
restore()
for _, mode in ipairs({ jit.off, jit.on }) do
  if not ok then break end
  mode()
  ok, err = pcall(run)
  restore()
end
jit.on()
if not ok then error(err, 0) end
