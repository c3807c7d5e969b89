-- tolua_table_test.lua: the functions of the global table `tolua`. Every one of
-- them, given any argument kinds, either works or raises a Lua error naming
-- the argument, and what they answer for the kinds that work. The host sets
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

-- A caller of each function by its name, so that its errors name it.
local callers = setmetatable({}, { __index = function(t, name)
  t[name] = assert(loadstring("local a, b = tolua." .. name .. "(...) return a, b"))
  return t[name]
end })

-- Calls tolua[name] with the values the makers give; the error must name the
-- function and an argument. Whatever a call changed in values that outlive it
-- is put back.
local function callChecked(name, makers, label)
  local args = {}
  for i, make in ipairs(makers) do args[i] = make() end
  local ok, err = pcall(callers[name], unpack(args, 1, #makers))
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
function s.sweep()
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
function s.semantics()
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
