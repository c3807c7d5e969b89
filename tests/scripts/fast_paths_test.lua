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
-- variant it reaches and runs the same tests on its way. "fastForms": the
-- forms of members that call the engine through the FFI answer as their
-- wrappers do.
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
  -- The key that marks an engine object class's metatable can be read from
  -- one (pairs) and put in any metatable a script reaches: the one all file
  -- handles share, or a proxy's. A value under such a metatable is still no
  -- object (a file handle's memory holds its FILE*).
  local mark
  for k, v in pairs(getmeta(node)) do
    if type(k) == "userdata" and v == true then mark = k end
  end
  assert(mark ~= nil, "the key that marks an engine object class")
  local files = getmeta(io.stdout)
  save(files, mark)
  rawset(files, mark, true)
  local markedProxy = newproxy(true)
  getmeta(markedProxy)[mark] = true
  strangers[#strangers + 1] = { "a file handle under a metatable a script marked", io.tmpfile() }
  strangers[#strangers + 1] = { "an empty userdata under a metatable a script marked", markedProxy }
  for _, stranger in ipairs(strangers) do
    local what, value = stranger[1], stranger[2]
    for _ = 1, 30 do
      expect(raised(function() CCNode.setTag(value, 1) end), "invalid 'self' in 'setTag' (expected CCNode)", what)
      expect(raised(function() CCNode.setPosition(value, 1, 2) end), "invalid 'self' in 'setPosition' (expected CCNode)",
        what)
      expect(raised(function() node:setUserObject(value) end), "bad argument #2 to 'setUserObject' (expected CCObject)",
        what)
    end
  end
  restore()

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

-- "fastForms": members that take only numbers and flags have a fast form,
-- which the class tables hold while the compiler is on and which makes the
-- engine call itself when it is handed what the member takes; anything else
-- goes to the wrapper. Every call answers as the wrapper does, with the same
-- error, whatever self and the arguments are, compiled or not.
local function results(ok, ...)
  local out = { ok = ok, n = select("#", ...), ... }
  if not ok then out[1] = tostring(out[1]) end
  return out
end

-- Calls f from a Lua function (an error names this line, for both forms).
local function callFrom(f, ...)
  local r = results(pcall(function(...) local got = { f(...) } return unpack(got, 1, table.maxn(got)) end, ...))
  return r
end

local function same(a, b, what)
  expect(a.ok, b.ok, what .. ": taken")
  expect(a.n, b.n, what .. ": results")
  for i = 1, math.max(a.n, #a, #b) do
    local x, y = a[i], b[i]
    if not (x ~= x and y ~= y) then expect(x, y, what .. ": result " .. i) end
  end
end

function parts.fastForms()
  local on = jit.status()
  local members = {
    { CCNode, "setPosition" }, { CCNode, "setPositionX" }, { CCNode, "getPositionX" }, { CCNode, "getPositionY" },
    { CCNode, "setRotation" }, { CCNode, "getRotation" }, { CCNode, "setScale" }, { CCNode, "getScaleX" },
    { CCNode, "setVisible" }, { CCNode, "isVisible" }, { CCNodeRGBA, "setOpacity" }, { CCNodeRGBA, "getOpacity" },
    { CCSprite, "setFlipX" }, { CCSprite, "isFlipX" }, { CCSprite, "setOpacity" }, { CCNode, "setTag" },
    { CCAction, "setTag" }, { CCAction, "getTag" },
  }
  -- The wrappers, which the class tables hold with the compiler off.
  local wrappers = {}
  jit.off()
  for i, m in ipairs(members) do wrappers[i] = rawget(m[1], m[2]) end
  if on then jit.on() end
  local sprite = CCSprite:create()
  for i, m in ipairs(members) do
    local name = m[2]
    local held = rawget(m[1], name)
    expect(type(held), "function", name)
    expect(rawequal(held, wrappers[i]), not on, name .. ": the wrapper in the class table")
    local nearest = rawget(CCSprite, name) or rawget(CCNodeRGBA, name) or rawget(CCNode, name)
    expect(rawequal(sprite[name], nearest), true, name .. ": an object's member is its class table's")
  end

  -- Each self (made anew for each form) and each list of arguments, through
  -- the class table's member and through the wrapper: the same answers and
  -- errors, and the same state of the object after.
  local function node() return CCNode:create() end
  local function freed() local n = CCNodeRGBA:new() n:delete() return n end
  local copied = {}
  for k, v in pairs(getmeta(CCSprite:create())) do copied[k] = v end
  local light
  for k in pairs(debug.getregistry()) do
    if type(k) == "userdata" and debug.getfenv(k) == nil then light = k break end
  end
  assert(light ~= nil, "a light userdata")
  local selves = {
    { "a sprite", function() return CCSprite:create() end },
    { "a node", node },
    { "a table", function() return {} end },
    { "nil", function() return nil end },
    { "a number", function() return 5 end },
    { "another class's object", function() return CCDelayTime:create(1) end },
    { "a destroyed object", freed },
    { "a file handle", function() return io.stdout end },
    { "a light userdata", function() return light end },
    { "a userdata with a copy of a class's metatable", function() return debug.setmetatable(newproxy(false), copied) end },
    { "an object whose metatable a script changed", function()
        return debug.setmetatable(CCSprite:create(), {})
      end },
    { "a label shown as a node", function() return CCMenuItemFont:create("a"):getLabel() end },
  }
  local argLists = {
    { n = 0 }, { 1, n = 1 }, { 3, 4, n = 2 }, { 3, 4, 5, n = 3 }, { 3, 4, nil, n = 3 }, { "3", 4, n = 2 },
    { "x", n = 1 }, { nil, n = 1 }, { {}, 4, n = 2 }, { ccp(5, 6), n = 1 }, { true, n = 1 }, { false, n = 1 },
    { 0, n = 1 }, { 300, n = 1 }, { -1.5, n = 1 }, { 0 / 0, n = 1 }, { 1e300, 2, n = 2 }, { true, 1, n = 2 }, { 2.5, "y", n = 2 },
  }
  -- The state is read through the wrappers.
  jit.off()
  local getters = { CCNode.getPositionX, CCNode.getPositionY, CCNode.getRotation, CCNode.getScaleX, CCNode.isVisible,
    CCNodeRGBA.getOpacity, CCSprite.isFlipX, CCNode.getTag, CCAction.getTag }
  if on then jit.on() end
  local function state(obj)
    local shown = {}
    for i, get in ipairs(getters) do
      local ok, v = pcall(get, obj)
      shown[i] = ok and tostring(v) or "-"
    end
    return table.concat(shown, " ")
  end
  for i, m in ipairs(members) do
    local form, wrapper = rawget(m[1], m[2]), wrappers[i]
    for _, self in ipairs(selves) do
      for _, args in ipairs(argLists) do
        local shown = {}
        for k = 1, args.n do shown[k] = type(args[k]) == "string" and ("%q"):format(args[k]) or tostring(args[k]) end
        local what = m[2] .. " on " .. self[1] .. " with (" .. table.concat(shown, ", ") .. ")"
        local a, b = self[2](), self[2]()
        same(callFrom(form, a, unpack(args, 1, args.n)), callFrom(wrapper, b, unpack(args, 1, args.n)), what)
        expect(state(a), state(b), what .. ": the object after")
      end
    end
  end

  -- A loop long enough to be compiled answers as the same loop interpreted.
  local function run(s)
    local sum, shown = 0, 0
    for i = 1, 300 do
      s:setPosition(i, -i)
      s:setRotation(i / 2)
      s:setScale(1 + i % 3)
      s:setVisible(i % 2 == 0)
      s:setOpacity(i)
      sum = sum + s:getPositionX() + s:getPositionY() * 2 + s:getRotation() + s:getScaleX() + s:getOpacity()
      if s:isVisible() then shown = shown + 1 end
    end
    return sum, shown
  end
  local compiled = { run(CCSprite:create()) }
  jit.off(run)
  local interpreted = { run(CCSprite:create()) }
  jit.on(run)
  expect(compiled[1], interpreted[1], "a compiled loop's sum")
  expect(compiled[2], interpreted[2], "a compiled loop's count")
  expect(compiled[2], 150)

  -- A script class's object, as games make them (the class's own method
  -- calls the engine's through self).
  local Hero = {}
  Hero.__index = Hero
  function Hero:step(dx) self:setPosition(self:getPositionX() + dx, 0) end
  local hero = CCSprite:create()
  tolua.setpeer(hero, setmetatable({}, Hero))
  for _ = 1, 200 do hero:step(2) end
  expect(hero:getPositionX(), 400, "a script class's calls")

  -- A member replaced in the class table that holds it, or given to a class
  -- below it, is seen by the very next call; putting the compiler off and on
  -- again leaves the script's member as it is, and gives the form back only
  -- where it was.
  local function replaced(answer) return function() return answer end end
  for _, case in ipairs({
    { "replaced in the class table", CCNode, "getPositionX" },
    { "given to a class below", CCSprite, "getPositionX" },
    { "replaced by rawset", CCNode, "isVisible", true },
  }) do
    local what, class, name, raw = case[1], case[2], case[3], case[4]
    save(class, name)
    local s = CCSprite:create()
    local before, after = across(s, name, function()
      if raw then rawset(class, name, replaced("script")) else class[name] = replaced("script") end
    end)
    expect(before, raw and true or 0, what .. ", before")
    expect(after, "script", what)
    jit.off()
    jit.on()
    expect(s[name](s), "script", what .. ", after the compiler was put off and on")
    if not on then jit.off() end
    restore()
    expect(s[name](s), raw and true or 0, what .. ", put back")
  end
  expect(rawequal(sprite.getPositionX, CCNode.getPositionX), true, "the member put back")

  -- A userdata that the FFI would hand over as something other than its own
  -- memory (a file handle: its FILE*) whose metatable answers getmetatable
  -- with a class's metatable, through a __metatable field a script put in the
  -- metatable all file handles share: it is no object, and every member
  -- refuses it as its wrapper does.
  local files = getmeta(io.stdout)
  save(files, "__metatable")
  rawset(files, "__metatable", getmeta(sprite))
  local file = io.tmpfile()
  for i, m in ipairs(members) do
    local what = m[2] .. " on a file handle whose metatable names a class"
    for _ = 1, 60 do
      for _, args in ipairs({ { n = 0 }, { 3, n = 1 }, { 3, 4, n = 2 }, { true, n = 1 } }) do
        same(callFrom(rawget(m[1], m[2]), file, unpack(args, 1, args.n)),
          callFrom(wrappers[i], file, unpack(args, 1, args.n)), what)
      end
    end
  end
  restore()
  file:close()
end

local run = assert(parts[part], "no part " .. tostring(part))
local ok, err = pcall(check.jitOnAndOff, run)
restore()
if not ok then error(err, 0) end
