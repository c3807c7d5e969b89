-- class_tables_test.lua: scripts extend and change the engine's class tables,
-- and objects see each change at once, however often they looked the member up
-- before. Everything the script changes is put back at the end, even on failure:
-- the class tables are shared by every later script of the state.
local check = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "support/check.lua")
local expect = check.expect

-- Calls f on obj often enough that any remembered lookup is in use and, with
-- the JIT compiler on, the loop and the lookup inside it are compiled.
local function warm(obj, name)
  local last
  for _ = 1, 120 do last = obj[name](obj) end
  return last
end

local originals = {}
local function save(class, key)
  originals[#originals + 1] = { class, key, rawget(class, key) }
end

local function run()
  local node, layer, scene = CCNode:create(), CCLayer:create(), CCScene:create()

  -- A method added to a base class reaches objects of its subclasses.
  save(CCNode, "guardFoo")
  function CCNode:guardFoo() return "node " .. self:getTag() end
  layer:setTag(5)
  expect(warm(layer, "guardFoo"), "node 5", "added to the base, seen from a subclass")
  expect(warm(node, "guardFoo"), "node -1", "and from the base itself")

  -- Replaced in the base: seen at once, by assignment and by rawset.
  CCNode.guardFoo = function() return "replaced" end
  expect(layer:guardFoo(), "replaced", "a replaced base method")
  rawset(CCNode, "guardFoo", function() return "rawset" end)
  expect(layer:guardFoo(), "rawset", "a base method replaced by rawset")

  -- A subclass shadows the base, for its own objects only; removing its
  -- member shows the base's again.
  save(CCLayer, "guardFoo")
  function CCLayer:guardFoo() return "layer" end
  expect(warm(layer, "guardFoo"), "layer", "the subclass's own member")
  expect(warm(scene, "guardFoo"), "rawset", "a sibling class still sees the base's")
  CCLayer.guardFoo = nil
  expect(warm(layer, "guardFoo"), "rawset", "the base's again once the subclass's is gone")

  -- Removed from the base: gone from every object at once.
  CCNode.guardFoo = nil
  expect(layer.guardFoo, nil, "a removed method, from a subclass")
  expect(node.guardFoo, nil, "a removed method, from the base")
  assert(not pcall(function() return layer:guardFoo() end), "calling a removed method fails")

  -- A native method replaced by a script and put back.
  save(CCNode, "getTag")
  local nativeGetTag = CCNode.getTag
  expect(warm(layer, "getTag"), 5)
  CCNode.getTag = function() return 99 end
  expect(layer:getTag(), 99, "a replaced native method")
  CCNode.getTag = nativeGetTag
  expect(layer:getTag(), 5, "the native method put back")

  -- Peers come first: fields stored on an object, a peer table set by the
  -- script, and a method of the same name as a class member.
  save(CCNode, "guardBar")
  function CCNode:guardBar() return "class" end
  expect(warm(layer, "guardBar"), "class")
  layer.guardBar = function() return "own" end
  expect(layer:guardBar(), "own", "an object's own member before the class's")
  expect(scene:guardBar(), "class", "other objects keep the class's")
  layer.score = 7
  expect(layer.score, 7, "a field stored on an object")
  expect(scene.score, nil, "is the object's alone")
  tolua.setpeer(layer, { guardBar = function() return "peer" end, getTag = function() return -7 end })
  expect(layer:guardBar(), "peer", "a new peer table")
  expect(layer:getTag(), -7, "a peer member shadows a native method")
  expect(layer.score, nil, "the old peer's fields go with it")
  tolua.setpeer(layer, nil)
  expect(layer:guardBar(), "class", "no peer: the class's member")
  expect(layer:getTag(), 5, "no peer: the native method")
  -- A peer given through the debug library, to an object looked up before.
  expect(warm(scene, "guardBar"), "class")
  debug.setfenv(scene, { guardBar = function() return "env" end })
  expect(warm(scene, "guardBar"), "env", "a peer set by debug.setfenv")
  tolua.setpeer(scene, nil)
  expect(scene:guardBar(), "class")
  CCNode.guardBar = nil

  -- A script class over an engine object: the peer's metatable is the class,
  -- whose members come before the engine's, and whose later changes are seen.
  local Hero = {}
  Hero.__index = Hero
  function Hero:guardRun() return "run " .. self:getTag() end
  local hero = CCLayer:create()
  hero:setTag(8)
  tolua.setpeer(hero, setmetatable({}, Hero))
  expect(warm(hero, "guardRun"), "run 8", "a member of the peer's class")
  expect(warm(hero, "getTag"), 8, "an engine member past the peer's class")
  function Hero:getTag() return 80 end
  expect(warm(hero, "getTag"), 80, "a member added to the peer's class shadows the engine's")
  Hero.getTag = nil
  expect(hero:getTag(), 8, "and goes again")
  -- A peer that refers back to its object keeps neither alive.
  local gone = setmetatable({}, { __mode = "k" })
  do
    local node = CCNode:create()
    tolua.setpeer(node, setmetatable({ me = node }, Hero))
    expect(warm(node, "guardRun"), "run -1")
    gone[node] = true
  end
  collectgarbage(); collectgarbage()
  expect(next(gone), nil, "an object whose peer refers back to it is collected")

  -- Fields and value members: variables read through their getters, not the
  -- member cache, and a method added to a value class leaves them alone.
  save(CCPoint, "guardLength")
  function CCPoint:guardLength() return math.sqrt(self.x * self.x + self.y * self.y) end
  local p = CCPoint(3, 4)
  expect(warm(p, "guardLength"), 5, "a method added to a value class")
  p.x = 6; p.y = 8
  expect(p.x, 6, "a field written after")
  expect(p:guardLength(), 10, "and read by the added method")
  local r = CCRect(1, 2, 3, 4)
  expect(r.origin:guardLength(), math.sqrt(5), "a field view of the value class")
  CCPoint.guardLength = nil
  expect(p.guardLength, nil)
  -- A non-function member of a class is a plain value of every object.
  save(CCNode, "guardLimit")
  CCNode.guardLimit = 3
  expect(layer.guardLimit, 3, "a plain value in a class table")
  CCNode.guardLimit = 4
  expect(layer.guardLimit, 4, "changed")
  CCNode.guardLimit = nil
  expect(layer.guardLimit, nil, "removed")

  -- Number keys and keys that read as numbers go the runtime's way: objects
  -- without an index operator have no numbered members.
  expect(layer[1], nil, "a number key")
  expect(layer["1"], nil, "a string that reads as a number")
  expect(layer["nan"], nil, "a string that may read as a number")
  save(CCNode, 1)
  CCNode[1] = "numbered"
  expect(rawget(CCNode, 1), "numbered", "a number key of a class table is the table's")
  CCNode[1] = nil
  -- A name that starts like a number but is not one is a member like any other.
  save(CCNode, "inf1")
  function CCNode:inf1() return "inf1" end
  expect(layer:inf1(), "inf1", "a member named like a number")
  CCNode.inf1 = nil

  -- Native members are untouched by all of the above.
  expect(warm(layer, "getTag"), 5)
  expect(warm(scene, "getChildrenCount"), 0)
end

local function restore()
  for i = #originals, 1, -1 do
    local o = originals[i]
    rawset(o[1], o[2], o[3])
  end
  originals = {}
end

-- The lookup takes another form while the JIT compiler is off: every rule
-- holds in both, and switching back and forth keeps them.
local ok, err = pcall(run)
restore()
if ok then
  jit.off()
  ok, err = pcall(run)
  restore()
  jit.on()
end
if ok then ok, err = pcall(run) restore() end
jit.on()
if not ok then error(err, 0) end
return "ok"
