-- fast_paths_test.lua: the answers of the quick ways through a call, which
-- must be the answers of the full ones. "lookups": a member that an object
-- found in a class table of its chain is remembered, and every change of the
-- chain after that (the member replaced or removed, a member added further
-- down, a class table given another metatable, a peer, a table a script hung
-- into the chain) is seen by the very next lookup, in a loop the JIT compiler
-- compiled or with the compiler off. "boxes": the wrappers know an engine
-- object by a tag in its userdata; a value without that tag (another
-- library's, a copy, one whose metatable a script changed, one a script put
-- where the engine keeps its objects' values) is checked as before, with the
-- same message. "overloads": a call of an overloaded name starts at the
-- variant it reaches and runs the same tests on its way.
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or ""
local check = dofile(here .. "support/check.lua")
local expect, fails = check.expect, check.fails
local part = ...

local getmeta = debug.getmetatable
local parts = {}

-- Everything a part changes in a shared table, put back at the end.
local saved = {}
local function save(t, key)
  saved[#saved + 1] = { t, key, rawget(t, key) }
end
local function restore()
  for i = #saved, 1, -1 do rawset(saved[i][1], saved[i][2], saved[i][3]) end
  saved = {}
end

-- Looks name up on obj and calls it in a loop of 100 turns, running change
-- before turn 61 (when the loop and the lookup in it are compiled, with the
-- compiler on); the answers before and from that turn on.
local function across(obj, name, change)
  local before, after
  for i = 1, 100 do
    if i == 61 then change() end
    local f = obj[name]
    local got = f and f(obj) or "nothing"
    if i == 60 then before = got end
    if i == 61 then after = got end
  end
  return before, after
end

local function probe(answer)
  return function() return answer end
end

function parts.lookups()
  local sprite = CCSprite:create()
  local classes = { CCSprite, CCNodeRGBA, CCNode, CCObject }
  local bases = {}
  for i, class in ipairs(classes) do bases[i] = getmeta(class) end

  -- Each change, made to a member found at the level of the chain given, from
  -- an object of the class at its foot: what the lookup gives before and after.
  local cases = {
    { "replaced by assignment", 3, function(c) c.fastProbe = probe("new") end, "new" },
    { "replaced by rawset", 3, function(c) rawset(c, "fastProbe", probe("new")) end, "new" },
    { "removed by assignment", 3, function(c) c.fastProbe = nil end, "nothing" },
    { "removed by rawset", 4, function(c) rawset(c, "fastProbe", nil) end, "nothing" },
    { "shadowed below by assignment", 3, function() CCSprite.fastProbe = probe("below") end, "below" },
    { "shadowed below by rawset", 4, function() rawset(CCNodeRGBA, "fastProbe", probe("below")) end, "below" },
    { "shadowed in the object's own class", 2, function() CCSprite.fastProbe = probe("own") end, "own" },
    { "a base taken away by setmetatable", 3, function() setmetatable(CCNodeRGBA, CCObject) end, "nothing" },
    { "a base taken away by debug.setmetatable", 2, function() debug.setmetatable(CCSprite, CCNode) end, "nothing" },
    { "another base given by setmetatable", 4, function()
        local other = setmetatable({ fastProbe = probe("other") }, CCObject)
        setmetatable(CCNode, other)
      end, "other" },
    { "a peer member", 3, function() sprite.fastProbe = probe("peer") end, "peer" },
    { "a peer set", 3, function() tolua.setpeer(sprite, { fastProbe = probe("set peer") }) end, "set peer" },
    { "a peer's class", 3, function()
        local Script = { fastProbe = probe("script class") }
        Script.__index = Script
        tolua.setpeer(sprite, setmetatable({}, Script))
      end, "script class" },
    { "a peer given by debug.setfenv", 3, function() debug.setfenv(sprite, { fastProbe = probe("env") }) end, "env" },
  }
  for _, case in ipairs(cases) do
    local what, level, change, want = case[1], case[2], case[3], case[4]
    for _, class in ipairs(classes) do save(class, "fastProbe") end
    rawset(classes[level], "fastProbe", probe("old"))
    local before, after = across(sprite, "fastProbe", function() change(classes[level]) end)
    restore()
    for i, class in ipairs(classes) do debug.setmetatable(class, bases[i]) end
    tolua.setpeer(sprite, nil)
    expect(before, "old", what .. ", before")
    expect(after, want, what)
  end

  -- Tables a script hung above the root of the chain, whose own metatables
  -- are plain: a member added to the lower one by a plain assignment (which
  -- no event of a class sees) shadows the upper one's at once.
  local upper = { fastProbe = probe("upper") }
  local lower = setmetatable({}, upper)
  debug.setmetatable(CCObject, lower)
  local before, after = across(sprite, "fastProbe", function() lower.fastProbe = probe("lower") end)
  debug.setmetatable(CCObject, bases[4])
  expect(before, "upper", "a member of a table above the root")
  expect(after, "lower", "a member added to a table between it and the root")

  -- A variable's getter (a C function in a class's ".get" table, which an
  -- object's lookup calls in place of a member further up) added below the
  -- class holding a member: the very next lookup gives the getter's value.
  local gets = rawget(CCNodeRGBA, ".get")
  assert(type(gets) == "table", "CCNodeRGBA has variables")
  local getters = {
    { "by assignment", function() gets.fastProbe = type end },
    { "by rawset", function() rawset(gets, "fastProbe", type) end },
    { "in place of a value that is no getter", function() gets.fastProbe = type end, 5 },
    { "after the table got another metatable", function()
        setmetatable(gets, {})
        gets.fastProbe = type
      end },
  }
  local getsMeta = getmeta(gets)
  for _, case in ipairs(getters) do
    save(CCNode, "fastProbe")
    save(gets, "fastProbe")
    rawset(CCNode, "fastProbe", probe("member"))
    rawset(gets, "fastProbe", case[3])
    local seen = {}
    for i = 1, 100 do
      if i == 61 then case[2]() end
      local v = sprite.fastProbe
      seen[i] = type(v) == "function" and v(sprite) or v
    end
    restore()
    setmetatable(gets, getsMeta)
    expect(seen[60], "member", "a getter added " .. case[1] .. ", before")
    expect(seen[61], "userdata", "a getter added " .. case[1])
  end

  -- Objects of the sibling classes below a change see it too, and the
  -- objects' own members are untouched.
  save(CCNode, "fastProbe")
  CCNode.fastProbe = probe("node")
  local layer, label = CCLayer:create(), CCLabelTTF:create("a", "DejaVu Sans", 8)
  for _ = 1, 60 do
    expect(layer:fastProbe(), "node")
    expect(label:fastProbe(), "node")
  end
  save(CCLayer, "fastProbe")
  CCLayer.fastProbe = probe("layer")
  expect(layer:fastProbe(), "layer", "the class table below the change")
  expect(label:fastProbe(), "node", "a sibling branch")
  restore()

  -- The event called by a script itself, with more than the two arguments
  -- the runtime passes: the same answers, a peer's member first.
  local event = getmeta(sprite).__index
  for _ = 1, 60 do
    expect(event(sprite, "getTag", "more", {}), CCNode.getTag, "the event called with more arguments")
  end
  tolua.setpeer(sprite, { fastProbe = probe("peer") })
  for _ = 1, 60 do
    expect(event(sprite, "fastProbe", 1, 2)(sprite), "peer", "a peer's member, the event called with more arguments")
    expect(event(sprite, "getTag", 1, 2), CCNode.getTag, "a member behind a peer, the event called with more arguments")
  end
  tolua.setpeer(sprite, nil)
  sprite:setTag(3)
  expect(sprite:getTag(), 3)
end

-- The message of a call that raises.
local function raised(f)
  local ok, err = pcall(f)
  assert(not ok, "the call was taken")
  return tostring(err):gsub("^[^:]*:%d+: ", "")
end

function parts.boxes()
  local node = CCNode:create()
  local parent = CCNode:create()

  -- Values that are no engine object's userdata, as self and as an object
  -- argument: refused, each with the line it always had.
  local copied = {}
  for k, v in pairs(getmeta(node)) do copied[k] = v end
  local strangers = {
    { "a file handle", io.stdout },
    { "an empty userdata", newproxy(true) },
    { "a userdata with a copy of a class's metatable", debug.setmetatable(newproxy(false), copied) },
    { "a field of a value", CCRect(1, 2, 3, 4).origin },
    { "a value", CCSize(1, 2) },
  }
  for _, stranger in ipairs(strangers) do
    local what, value = stranger[1], stranger[2]
    for _ = 1, 30 do
      expect(raised(function() CCNode.setTag(value, 1) end), "invalid 'self' in 'setTag' (expected CCNode)", what)
      expect(raised(function() node:setUserObject(value) end), "bad argument #2 to 'setUserObject' (expected CCObject)",
        what)
    end
  end

  -- An object whose metatable a script changed is checked by its metatable
  -- from then on: refused while it shows another, taken back with its own.
  local own = getmeta(node)
  for _ = 1, 30 do node:setTag(4) end
  debug.setmetatable(node, {})
  for _ = 1, 30 do
    expect(raised(function() CCNode.setTag(node, 5) end), "invalid 'self' in 'setTag' (expected CCNode)")
    expect(raised(function() parent:setUserObject(node) end), "bad argument #2 to 'setUserObject' (expected CCObject)")
  end
  debug.setmetatable(node, own)
  node:setTag(6)
  expect(node:getTag(), 6, "back with its own class")

  -- The engine keeps one value per object in a table that scripts can reach
  -- through the class table. A value a script puts there in an object's
  -- place is never handed out as the object, nor made to show its class.
  local child = CCSprite:create()
  child:setTag(7)
  parent:addChild(child)
  local ubox = rawget(getmeta(child), "tolua_ubox") or debug.getregistry().tolua_ubox
  local planted, plantedMeta = {}, nil
  for address, value in pairs(ubox) do
    if rawequal(value, child) then
      local proxy = newproxy(true)
      plantedMeta = getmeta(proxy)
      ubox[address] = proxy
      planted[#planted + 1] = proxy
    end
  end
  expect(#planted, 1, "the object's place")
  local again = parent:getChildByTag(7)
  assert(not rawequal(again, planted[1]), "the planted value was handed out")
  expect(getmeta(planted[1]), plantedMeta, "the planted value keeps its own metatable")
  expect(tolua.type(again), "CCNode", "the object, pushed again")
  expect(again:getTag(), 7, "the object, pushed again")
  again:setPosition(1, 2)
  expect(child:getPositionX(), 1, "the old value and the new one are the same object")
  expect(raised(function() CCNode.setTag(planted[1], 1) end), "invalid 'self' in 'setTag' (expected CCNode)")

  -- An object first handed out as its base's class (a label a menu item
  -- made) is seen as that class, works with the functions of every class it
  -- is, and is refused by the others'; its cast is the same value.
  local item = CCMenuItemFont:create("a")
  local label = item:getLabel()
  expect(tolua.type(label), "CCNode")
  expect(label.setString, nil, "a member of a class below the one it shows")
  for _ = 1, 30 do
    CCLabelTTF.setString(label, "b")
    CCSprite.setFlipX(label, true)
    label:setTag(8)
  end
  expect(CCLabelTTF.getString(label), "b")
  expect(label:getTag(), 8)
  expect(raised(function() CCLayer.setTouchEnabled(label, true) end),
    "invalid 'self' in 'setTouchEnabled' (expected CCLayer)")
  local cast = tolua.cast(label, "CCLabelTTF")
  assert(rawequal(cast, label), "the cast is the same value")
  expect(label:getString(), "b", "shown as its class once cast")
  expect(tolua.type(item:getLabel()), "CCLabelTTF", "and pushed as such again")

  -- A destroyed object: its value stays, and says so.
  local gone = CCNodeRGBA:new()
  for _ = 1, 30 do gone:setTag(1) end
  gone:delete()
  expect(raised(function() gone:setTag(2) end), "invalid 'self' in 'setTag' (nil or a destroyed object)")
  expect(raised(function() parent:setUserObject(gone) end),
    "bad argument #2 to 'setUserObject' (nil or a destroyed object)")
end

-- Overloaded names start a call at the variant it reaches: each shape of call
-- gives the answer it gave, and the tests of the variants read a script
-- object's instance (through its table's __index) exactly as often as when
-- every variant was tried from the last.
function parts.overloads()
  local reads = 0
  local function standIn(instance)
    return setmetatable({}, { __index = function(_, k)
      reads = reads + 1
      if k == ".c_instance" then return instance end
    end })
  end
  local node, parent = CCNode:create(), CCNode:create()
  local target = CCRenderTexture:create(4, 4)
  local point = function() return CCPoint(1, 2) end
  local newNode = function() return CCNode:create() end
  local texture = function() return target:getSprite():getTexture() end
  local rect = CCRect(0, 0, 1, 1)
  -- (A variant's test of a table argument also puts the table's instance in
  -- its place on the stack, for the variants tried after it.)
  local cases = {
    { "setPosition(object)", function(t) node:setPosition(t) end, point, 1 },
    { "setPosition(object, 1)", function(t) node:setPosition(t, 1) end, point, 2 },
    { "addChild(object)", function(t) parent:addChild(t) end, newNode, 2 },
    { "addChild(object, 1)", function(t) parent:addChild(t, 1) end, newNode, 1 },
    { "addChild(object, 1, 2)", function(t) parent:addChild(t, 1, 2) end, newNode, 1 },
    { "addChild(object, 'x')", function(t) parent:addChild(t, "x") end, newNode, 2 },
    { "CCSprite:createWithTexture(object)", function(t) return CCSprite:createWithTexture(t) end, texture, 1 },
    { "CCSprite:createWithTexture(object, rect)", function(t) return CCSprite:createWithTexture(t, rect) end,
      texture, 1 },
    { "CCSprite:create(object)", function(t) return CCSprite:create(t) end, newNode, 3,
      "bad argument #2 to 'create' (expected string, got CCNode)" },
    { "objectForKey(object)", function(t) return CCDictionary:create():objectForKey(t) end, newNode, 3,
      "bad argument #2 to 'objectForKey' (expected string or number, got CCNode)" },
    { "setScale(object)", function(t) node:setScale(t) end, point, 1,
      "bad argument #2 to 'setScale' (expected number)" },
  }
  for _, case in ipairs(cases) do
    local what, call, make, want, refusal = case[1], case[2], case[3], case[4], case[5]
    for _ = 1, 30 do
      reads = 0
      local ok, err = pcall(call, standIn(make()))
      expect(reads, want, what .. ": reads of the stand-in")
      expect(ok and "taken" or tostring(err):gsub("^[^:]*:%d+: ", ""), refusal or "taken", what)
    end
  end
  -- Numbers given as strings still reach the number forms.
  local p = CCPoint("3", "4")
  expect(p.x + p.y, 7, "CCPoint of numeric strings")
  node:setPosition("5", 6)
  expect(node:getPositionX(), 5, "setPosition of a numeric string")
  local dict = CCDictionary:create()
  dict:setObject(node, 5)
  assert(rawequal(dict:objectForKey("5"), node), "a numeric string is the integer key")
end

local run = assert(parts[part], "no part " .. tostring(part))
local ok, err = pcall(check.jitOnAndOff, run)
restore()
if not ok then error(err, 0) end
