-- value_lifetime_test.lua: script values that outlive what they point at. A
-- field or reference of a value that is gone is refused wherever a bound
-- function reads it, as self or as an argument, whatever its peer became; the
-- values of a singleton that was purged, ended or deleted go dead with it, and
-- no singleton becomes the script's to free. The host gives the global
-- viewOf(owner, type name): a reference of that type into the owner's object,
-- as a bound function returning one would make it, and sets
-- generatedBindings (the generated binding sources) for the sweep, and dir, a
-- folder of the test's own.
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or ""
local check = dofile(here .. "support/check.lua")
local expect, fails = check.expect, check.fails

local s = {}

-- A 2x1 map of 8-pixel tiles on a sheet written by build, with an object group.
local mapXml = [[<map version="1.0" orientation="orthogonal" width="2" height="1" tilewidth="8" tileheight="8">
 <tileset firstgid="1" name="t" tilewidth="8" tileheight="8"><image source="cell.png" width="16" height="8"/></tileset>
 <layer name="l" width="2" height="1"><data encoding="base64">AQAAAAIAAAA=</data></layer>
 <objectgroup name="g"><object name="o" x="1" y="2"/></objectgroup>
</map>]]

function s.build()
  local rt = CCRenderTexture:create(16, 8)
  rt:beginWithClear(1, 1, 1, 1)
  rt:endToLua()
  assert(rt:saveToFile(dir .. "/cell.png"))
  -- A 2x1 map for the tile map atlas: tiles 1 and 2 (the red byte).
  local tga = assert(io.open(dir .. "/map.tga", "wb"))
  tga:write(string.char(0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0, 0, 0, 1, 0, 0, 2))
  tga:close()
end

function s.teardown() end

-- A reference of the given value type into a node that is then destroyed, as
-- `node:getColor()` is once its node is gone.
local function deadView(typeName)
  local owner = CCNodeRGBA:new()
  local view = viewOf(owner, typeName)
  owner:delete()
  return view
end

-- Each way a script can leave a dead reference: as it is, or with its peer
-- replaced, emptied, set by debug.setfenv, or taken from a live reference of
-- the same type (whose owner lives).
local liveOwner  -- a node of the step under way (made by each step)
local deadKinds = {
  { "dead", function(v) return v end },
  { "peer replaced", function(v) tolua.setpeer(v, {}) return v end },
  { "peer emptied", function(v) tolua.setpeer(v, nil) return v end },
  { "debug.setfenv", function(v) debug.setfenv(v, {}) return v end },
  { "peer's entries cleared", function(v)
    local peer = tolua.getpeer(v)
    for k in pairs(peer) do peer[k] = nil end
    return v
  end },
  { "peer's entries pointed at a live node", function(v)
    local peer = tolua.getpeer(v)
    for k in pairs(peer) do peer[k] = liveOwner end
    return v
  end },
  { "peer of a live reference", function(v, typeName)
    tolua.setpeer(v, tolua.getpeer(viewOf(liveOwner, typeName)))
    return v
  end },
  { "environment of a live reference", function(v, typeName)
    debug.setfenv(v, debug.getfenv(viewOf(liveOwner, typeName)))
    return v
  end },
}

local function readAll(path)
  local file = assert(io.open(path))
  local text = file:read("*a")
  file:close()
  return text
end

-- The wrapper group of a generated C function: its name without the variant
-- number (the variants of a name are reached through the last one).
local function groupOf(cname)
  local base, suffix = cname:match("^(.-)%d%d(_local)$")
  if base then return base .. suffix end
  return cname:match("^(.-)%d%d$") or cname
end

-- The wrappers of the generated sources that read a value-type argument: the
-- class table (nil for a global) and name the script reaches each by, the
-- argument positions and what the wrapper's test takes at each position; and
-- the variable setters of value type.
local function valueWrappers(paths)
  local found = {}
  for _, path in ipairs(paths) do
    local text = readAll(path)
    -- Where each wrapper group and setter is registered.
    local registered, modules = {}, {}
    for line in text:gmatch("[^\n]+") do
      local module = line:match('^%s*tolua_beginmodule%(tolua_S,"([^"]+)"%);')
      if module or line:find("tolua_beginmodule(tolua_S,NULL);", 1, true) then
        modules[#modules + 1] = module or false
      elseif line:find("tolua_endmodule(tolua_S);", 1, true) then
        modules[#modules] = nil
      else
        local class = modules[#modules] or nil
        local name, cname = line:match('^%s*toluafix_function%(tolua_S,"([^"]+)",([%w_]+)%);')
        if name and name ~= ".call" then registered[groupOf(cname)] = { class = class, fname = name } end
        local var, setter = line:match('^%s*toluafix_variable%(tolua_S,"([^"]+)",[%w_]+,([%w_]+)%);')
        if var then registered[setter] = { class = class, fname = var } end
      end
    end
    for cname, body in text:gmatch("\nstatic int ([%w_]+)%(lua_State%* tolua_S%)\n(.-\n)}\n") do
      local at = registered[cname] or registered[groupOf(cname)]
      local values = {}
      for t, pos in body:gmatch("toluafix_valuearg<([%w_:]+)>%(tolua_S,(%d+),") do values[tonumber(pos)] = t end
      local setter = body:match('toluafix_tovalue%(tolua_S,2,0,"const ([%w_:]+)"%)')
      if (setter or next(values)) and not at then
        error(cname .. " reads a value argument but is not registered")
      elseif setter then
        found[#found + 1] = { class = at.class, fname = at.fname, setter = setter }
      elseif next(values) and not body:find("toluafix_valuearg<SEL_", 1, true) then
        -- (Selector arguments are refused whatever they are.)
        local tests = {}
        local chain = body:match("\n if %(\n(.-)\n %)\n  goto tolua_lerror;")
        for line in (chain or ""):gmatch("[^\n]+") do
          local pos, t = line:match('isusertype%(tolua_S,(%d+),"([^"]+)"')
          local table = line:match("tolua_isusertable%(tolua_S,(%d+)")
          if pos then
            tests[tonumber(pos)] = { usertype = t:gsub("^const ", "") }
          elseif table then
            tests[tonumber(table)] = { classTable = true }
          else
            local test, p = line:match("_is(%w+)%(tolua_S,(%d+)")
            if test == "noobj" then tests.count = tonumber(p) - 1
            elseif test then tests[tonumber(p)] = { kind = test } end
          end
        end
        found[#found + 1] = { class = at.class, fname = at.fname, values = values, tests = tests,
          member = body:find("toluafix_toself", 1, true) ~= nil, cname = cname }
      end
    end
  end
  return found
end

-- A live value of a value type: one of its own, else a reference into a live
-- node (never read: the call stops at the dead argument).
local function liveValue(typeName)
  local class = _G[typeName]
  if type(class) == "table" and rawget(class, "new_local") then return class:new_local() end
  return viewOf(liveOwner, typeName)
end

-- Selves of the classes whose functions take value arguments: the class's
-- create with no argument, else these.
local selfMakers = {
  CCDirector = function() return CCDirector:sharedDirector() end,
  CCEGLViewProtocol = function() return CCDirector:sharedDirector():getOpenGLView() end,
  CCEGLView = function() return CCEGLView:sharedOpenGLView() end,
  CCLabelTTF = function() return CCLabelTTF:create("a", "DejaVu Sans", 8) end,
  CCLabelBMFont = function() return CCLabelBMFont:create() end,
  CCLayerColor = function() return CCLayerColor:create(ccc4(1, 2, 3, 4)) end,
  CCLayerGradient = function() return CCLayerGradient:create(ccc4(1, 2, 3, 4), ccc4(1, 2, 3, 4)) end,
  CCRenderTexture = function() return CCRenderTexture:create(4, 4) end,
  CCDrawNode = function() return CCDrawNode:create() end,
  CCMotionStreak = function()
    return CCMotionStreak:create(1, 1, 4, ccc3(1, 2, 3), CCRenderTexture:create(4, 4):getSprite():getTexture())
  end,
  CCProgressTimer = function() return CCProgressTimer:create(CCSprite:create()) end,
  CCSpriteBatchNode = function() return CCSpriteBatchNode:create("missing.png") end,
  CCGridBase = function() return CCGridBase:create(CCSize(2, 2)) end,
  CCGrid3D = function() return CCGrid3D:create(CCSize(2, 2)) end,
  CCTiledGrid3D = function() return CCTiledGrid3D:create(CCSize(2, 2)) end,
  CCCamera = function() return CCNode:create():getCamera() end,
  CCTexture2D = function() return CCRenderTexture:create(4, 4):getSprite():getTexture() end,
  CCTextureAtlas = function() return CCRenderTexture:create(4, 4):getSprite():getTextureAtlas() end,
  CCImage = function() return CCImage() end,
  CCPointArray = function() return CCPointArray:create(2) end,
  CCActionInterval = function() return CCDelayTime:create(1) end,
  CCAction = function() return CCDelayTime:create(1) end,
  CCFiniteTimeAction = function() return CCDelayTime:create(1) end,
  CCParticleSystem = function() return CCParticleSystemQuad:create() end,
  CCParticleBatchNode = function() return CCParticleBatchNode:create("missing.png") end,
  CCScale9Sprite = function() return CCScale9Sprite:create() end,
  CCScrollView = function() return CCScrollView:create() end,
  CCTableView = function() return CCTableView:create(CCSize(4, 4)) end,
  CCArmature = function() return CCArmature:create() end,
  CCRGBAProtocol = function() return CCSprite:create().__CCRGBAProtocol__ end,
  CCSpriteFrame = function()
    return CCSpriteFrame:createWithTexture(CCRenderTexture:create(4, 4):getSprite():getTexture(), CCRect(0, 0, 4, 4))
  end,
  CCTransitionPageTurn = function() return CCTransitionPageTurn:create(1, CCScene:create(), false) end,
  CCGrid3DAction = function() return CCWaves3D:create(1, CCSize(4, 4), 1, 1) end,
  CCLens3D = function() return CCLens3D:create(1, CCSize(4, 4), CCPoint(1, 1), 2) end,
  CCRipple3D = function() return CCRipple3D:create(1, CCSize(4, 4), CCPoint(1, 1), 2, 1, 1) end,
  CCTwirl = function() return CCTwirl:create(1, CCSize(4, 4), CCPoint(1, 1), 1, 1) end,
  CCTiledGrid3DAction = function() return CCShuffleTiles:create(1, CCSize(4, 4), 1) end,
  CCShuffleTiles = function() return CCShuffleTiles:create(1, CCSize(4, 4), 1) end,
  CCFadeOutTRTiles = function() return CCFadeOutTRTiles:create(1, CCSize(4, 4)) end,
  CCFadeOutUpTiles = function() return CCFadeOutUpTiles:create(1, CCSize(4, 4)) end,
  CCTurnOffTiles = function() return CCTurnOffTiles:create(1, CCSize(4, 4)) end,
  CCAtlasNode = function() return CCLabelAtlas:create("01", dir .. "/cell.png", 8, 8, 48) end,
  CCTextFieldTTF = function() return CCTextFieldTTF:textFieldWithPlaceHolder("p", "DejaVu Sans", 8) end,
  CCTileMapAtlas = function() return CCTileMapAtlas:create(dir .. "/cell.png", dir .. "/map.tga", 8, 8) end,
  CCTMXTiledMap = function() return CCTMXTiledMap:createWithXML(mapXml, dir) end,
  CCTMXLayer = function() return CCTMXTiledMap:createWithXML(mapXml, dir):layerNamed("l") end,
  CCTMXObjectGroup = function() return CCTMXTiledMap:createWithXML(mapXml, dir):objectGroupNamed("g") end,
  CCTMXMapInfo = function() return CCTMXMapInfo:formatWithXML(mapXml, dir) end,
  CCBone = function() return CCBone:create() end,
}

local function makeSelf(class)
  if selfMakers[class] then return selfMakers[class]() end
  local table = _G[class]
  for _, maker in ipairs({ "create", "new_local" }) do
    local f = type(table) == "table" and rawget(table, maker)
    local ok, value = pcall(f or error, table)
    if ok and value ~= nil then return value end
  end
  return nil
end

-- The arguments of one call of a wrapper: each position what its test takes,
-- the dead value at position at, live values at the other value positions.
local function arguments(w, self, at, dead)
  local args, n = {}, w.tests.count or 0
  for pos, t in pairs(w.tests) do
    if type(pos) == "number" and pos > n then n = pos end
  end
  for pos = 1, n do
    local t = w.tests[pos] or {}
    if pos == at then
      args[pos] = dead
    elseif w.values[pos] then
      args[pos] = liveValue(w.values[pos])
    elseif t.classTable then
      args[pos] = _G[w.class]
    elseif pos == 1 and w.member then
      args[pos] = self
    elseif t.kind == "number" then
      args[pos] = 1
    elseif t.kind == "string" or t.kind == "cppstring" then
      args[pos] = "x"
    elseif t.kind == "boolean" then
      args[pos] = false
    elseif t.kind == "table" then
      args[pos] = {}
    elseif t.usertype == "LUA_FUNCTION" or t.kind == "function" then
      args[pos] = print
    end
    -- An object argument stays nil, which its test takes.
  end
  return args, n
end

-- Every wrapper that reads a value-type argument, with a dead reference of
-- that type in that place, left each way deadKinds leaves it: the call raises
-- "bad argument #n to '<function>' (nil or a destroyed object)" before the
-- engine reads anything. Variable setters the same, by assignment.
function s.deadValueArguments()
  liveOwner = CCNode:create()
  local wrappers = valueWrappers(generatedBindings)
  assert(#wrappers > 300, "the generated sources name the wrappers (" .. #wrappers .. ")")
  local calls, missing = 0, {}
  for _, w in ipairs(wrappers) do
    local self = (w.member or w.setter) and makeSelf(w.class)
    if (w.member or w.setter) and self == nil then
      missing[#missing + 1] = w.class .. "." .. w.fname
    elseif w.setter then
      for _, kind in ipairs(deadKinds) do
        local dead = kind[2](deadView(w.setter), w.setter)
        local err = fails(function() self[w.fname] = dead end)
        local what = w.class .. "." .. w.fname .. " = " .. kind[1]
        assert(tostring(err):find("bad argument #2 to '" .. w.fname .. "' (nil or a destroyed object)", 1, true),
          what .. ": " .. tostring(err))
        calls = calls + 1
      end
    else
      local f = w.class and rawget(_G[w.class], w.fname) or not w.class and _G[w.fname]
      assert(type(f) == "function", tostring(w.class) .. "." .. w.fname .. " is registered")
      for at, typeName in pairs(w.values) do
        for _, kind in ipairs(deadKinds) do
          local dead = kind[2](deadView(typeName), typeName)
          local args, n = arguments(w, self, at, dead)
          local ok, err = pcall(f, unpack(args, 1, n))
          local what = tostring(w.class) .. "." .. w.fname .. " #" .. at .. " " .. kind[1]
          assert(not ok, what .. " took a dead " .. typeName)
          assert(tostring(err):find("bad argument #" .. at .. " to '", 1, true)
            and tostring(err):find("(nil or a destroyed object)", 1, true), what .. ": " .. tostring(err))
          calls = calls + 1
        end
      end
    end
  end
  assert(#missing == 0, "no self made for " .. table.concat(missing, ", "))
  return calls
end

-- The issue's own case, and a live reference as an argument and as self.
function s.referenceArguments()
  liveOwner = CCNode:create()
  local node = CCNodeRGBA:new()
  node:setColor(ccc3(10, 20, 30))
  local colour = node:getColor()
  local sprite = CCSprite:create()
  sprite:setColor(colour)
  expect(sprite:getColor().g, 20, "a live reference is read")
  node:delete()
  expect(tolua.isnull(colour), true)
  fails(function() sprite:setColor(colour) end, "bad argument #2 to 'setColor' (nil or a destroyed object)")
  fails(function() return colour.r end, "destroyed")
  -- A live reference whose peer a script changes counts as gone from then on;
  -- its owner hands out a new one.
  local rgba = CCNodeRGBA:new_local()
  local first = rgba:getColor()
  tolua.setpeer(first, { note = 1 })
  expect(tolua.isnull(first), true, "a reference given another peer")
  fails(function() sprite:setColor(first) end, "bad argument #2 to 'setColor' (nil or a destroyed object)")
  local again = rgba:getColor()
  expect(tolua.isnull(again), false, "a new reference")
  sprite:setColor(again)
  rgba:setColor(ccc3(4, 5, 6))
  expect(again.r, 4, "the new reference reads its owner")
  -- A cast of a dead reference is nil, whatever its peer says.
  local point = deadView("CCPoint")
  debug.setfenv(point, debug.getfenv(viewOf(liveOwner, "CCPoint")))
  expect(tolua.cast(point, "CCPoint"), nil, "a dead reference cast")
  expect(tolua.isnull(point), true)
end

-- A write through a constant reference (a colour, position, size or margin
-- that an object hands out, a field of one, a cast of one) makes that value a
-- copy of its own, of the plain type: the object, the engine's constants and
-- the state behind the object's setters stay as they were, and the copy keeps
-- what was written, for the setter to take. Each case: the owner, the
-- reference, the write, and what must still hold of the owner.
function s.constantReferenceWrites()
  local view = CCEGLView:sharedOpenGLView()
  local design, visible = view:getDesignResolutionSize().width, view:getVisibleSize().width
  local viewport = view:getViewPortRect().origin.x
  local cases = {
    { "a layout's colour (the engine's white)", function() return Layout:create() end,
      function(o) return o:getColor() end, function(v) v.r = 0 end,
      function(o) return o:getColor().r == 255 and Layout:create():getColor().r == 255 end },
    { "a new widget's position (the engine's zero point)", function() return UIWidget:new_local() end,
      function(o) return o:getPosition() end, function(v) v.x = 5 end,
      function(o) return o:getPosition().x == 0 and UIWidget:new_local():getPosition().x == 0 end },
    { "the design size", function() return view end,
      function(o) return o:getDesignResolutionSize() end, function(v) v.width = 0 / 0 end,
      function(o) return o:getDesignResolutionSize().width == design and o:getVisibleSize().width == visible end },
    { "a label's colour", function() return CCLabelBMFont:create() end,
      function(o) return o:getColor() end, function(v) v.g = 1 end,
      function(o) return o:getColor().g == 255 end },
    { "a layer's colour", function() return CCLayerRGBA:create() end,
      function(o) return o:getColor() end, function(v) v.g = 1 end,
      function(o) return o:getColor().g == 255 and o:getDisplayedColor().g == 255 end },
    { "a margin, through its member", function()
        local p = LinearLayoutParameter:create()
        p:setMargin(UIMargin(1, 2, 3, 4))
        return p
      end,
      function(o) return o:getMargin() end, function(v) v:setMargin(9, 9, 9, 9) end,
      function(o) return o:getMargin():equals(UIMargin(1, 2, 3, 4)) end },
    { "a field of the viewport", function() return view end,
      function(o) return o:getViewPortRect().origin end, function(v) v.x = 7 end,
      function(o) return o:getViewPortRect().origin.x == viewport end },
    { "a field set on the viewport", function() return view end,
      function(o) return o:getViewPortRect() end, function(v) v.origin = CCPoint(7, 7) end,
      function(o) return o:getViewPortRect().origin.x == viewport end },
    { "a cast of a colour", function() return CCLayerRGBA:create() end,
      function(o)
        local c = tolua.cast(o:getColor(), "ccColor3B")
        expect(tolua.type(c), "const ccColor3B", "the cast keeps const")
        return c
      end, function(v) v.b = 2 end,
      function(o) return o:getColor().b == 255 and o:getDisplayedColor().b == 255 end },
  }
  for _, case in ipairs(cases) do
    local what, owner = case[1], case[2]()
    local v = case[3](owner)
    local plain = tolua.type(v):gsub("^const ", "")
    case[4](v)
    assert(case[5](owner), what .. ": the write reached the owner")
    expect(tolua.type(v), plain, what .. ": the written value")
    assert(not rawequal(case[3](owner), v), what .. ": the owner still hands out the written value")
    case[4](v)
    assert(case[5](owner), what .. ": a second write reached the owner")
  end

  -- The common pattern: the setter takes the changed copy, with all it updates.
  local node = CCNode:create()
  node:setContentSize(CCSize(4, 4))
  node:setAnchorPoint(CCPoint(0.5, 0.5))
  local size = node:getContentSize()
  size.width = 10
  expect(node:getContentSize().width, 4, "the size before the setter")
  node:setContentSize(size)
  expect(node:getContentSize().width, 10, "the size set")
  expect(node:getAnchorPointInPoints().x, 5, "what the setter updates")
  size.width = 20
  expect(node:getContentSize().width, 10, "the copy after the setter")

  -- A reference reads its owner until it is written; then it keeps its own.
  local rgba = CCNodeRGBA:new_local()
  local colour = rgba:getColor()
  rgba:setColor(ccc3(1, 2, 3))
  expect(colour.r, 1, "a reference reads its owner")
  colour.r = 9
  rgba:setColor(ccc3(4, 5, 6))
  expect(colour.r, 9, "the copy keeps what was written")
  expect(colour.g, 2, "the copy holds the rest of the owner's value of the write")
  expect(rgba:getColor().r, 4, "the owner's value")
  local sprite = CCSprite:create()
  sprite:setColor(colour)
  expect(sprite:getColor().r, 9, "the copy as an argument")
  -- A copy outlives its owner; a reference that is gone cannot be written.
  local owned = CCNodeRGBA:new()
  local copy = owned:getColor()
  copy.r = 7
  local dead = owned:getColor()
  owned:delete()
  collectgarbage()
  expect(copy.r, 7, "a copy of a deleted node")
  sprite:setColor(copy)
  fails(function() dead.r = 1 end, "nil or a destroyed object")
  -- A field of a copy is a reference into the copy.
  local rect = view:getViewPortRect()
  rect.size = CCSize(1, 2)
  rect.origin.x = 3
  expect(rect:getMinX(), 3, "a field of a copy")
  expect(tolua.type(rect.origin), "CCPoint")
  -- Values of the script's own stay written in place, "const" or not.
  local mine = CCSize(1, 1)
  local seen = tolua.cast(mine, "const CCSize")
  seen.width = 6
  expect(mine.width, 6, "a value of the script's own")
end

-- A copy of its own, however it became one, is the script's as much as a
-- value it made: a cast to its "const" form (or its plain one) gives the same
-- value back, and a write through the cast reaches it in place. Each case:
-- what the value is, a maker of the value (a constant reference becomes a
-- copy at the first write), its type, a write of n and whether the value
-- holds n. The first is a value the script made, the measure of the others.
function s.copiesCastAsConstant()
  local cases = {
    { "a point the script made", function() return CCPoint(1, 2) end, "CCPoint",
      function(v, n) v.x = n end, function(v, n) return v.x == n end },
    { "a widget's position", function() return UIWidget:create():getPosition() end, "CCPoint",
      function(v, n) v.x = n end, function(v, n) return v.x == n end },
    { "a node's colour", function() return CCNodeRGBA:new_local():getColor() end, "ccColor3B",
      function(v, n) v.r = n end, function(v, n) return v.r == n end },
    { "a node's size", function() return CCNode:create():getContentSize() end, "CCSize",
      function(v, n) v.width = n end, function(v, n) return v.width == n end },
    { "a margin, changed through its member", function() return LinearLayoutParameter:create():getMargin() end,
      "UIMargin", function(v, n) v:setMargin(n, n, n, n) end,
      function(v, n) return v:equals(UIMargin(n, n, n, n)) end },
    { "the viewport, a field assigned", function()
        local v = CCEGLView:sharedOpenGLView():getViewPortRect()
        v.origin = CCPoint(1, 1)
        return v
      end, "CCRect", function(v, n) v.origin.x = n end, function(v, n) return v.origin.x == n end },
  }
  for _, case in ipairs(cases) do
    local what, v, typeName, write, holds = case[1], case[2](), case[3], case[4], case[5]
    write(v, 1)
    expect(tolua.type(v), typeName, what)
    for i, as in ipairs({ "const " .. typeName, typeName }) do
      local c = tolua.cast(v, as)
      assert(rawequal(c, v), what .. ": cast to " .. as .. " is another value")
      write(c, 40 + i)
      assert(holds(v, 40 + i), what .. ": a write through the cast to " .. as .. " missed the value")
      expect(tolua.type(v), typeName, what .. ", after the write")
    end
  end
end

-- A live reference, however often it was checked before, counts as gone once a
-- script has changed its peer by any route; one whose peer holds a field of
-- the script's lives until its owner goes. The library functions that reach
-- a peer hold no unchecked original of theirs that debug.getupvalue would
-- hand out.
function s.liveReferencePeers()
  local sprite = CCSprite:create()
  local function emptied(p) for k in pairs(p) do p[k] = nil end end
  for _, route in ipairs({
    { "tolua.setpeer", function(v) tolua.setpeer(v, {}) end },
    { "debug.setfenv", function(v) debug.setfenv(v, {}) end },
    { "tolua.getpeer, emptied", function(v) emptied(tolua.getpeer(v)) end },
    { "debug.getfenv, emptied", function(v) emptied(debug.getfenv(v)) end },
    { "a field of the script's, emptied", function(v) v.note = 1 emptied(tolua.getpeer(v)) end },
  }) do
    local node = CCNodeRGBA:new_local()
    local colour = node:getColor()
    for _ = 1, 50 do sprite:setColor(colour) end
    route[2](colour)
    expect(tolua.isnull(colour), true, route[1])
    fails(function() sprite:setColor(colour) end, "nil or a destroyed object")
  end
  for _, withField in ipairs({ false, true }) do
    local node = CCNodeRGBA:new()
    local colour = node:getColor()
    if withField then colour.note = "mine" end
    node:setColor(ccc3(3, 3, 3))
    for _ = 1, 50 do sprite:setColor(colour) end
    expect(sprite:getColor().r, 3, "a live reference")
    node:delete()
    expect(tolua.isnull(colour), true, "a reference of a deleted node")
    fails(function() sprite:setColor(colour) end, "nil or a destroyed object")
  end
  for name, f in pairs({ setpeer = tolua.setpeer, getpeer = tolua.getpeer, setfenv = debug.setfenv,
                         getfenv = debug.getfenv }) do
    expect(select(2, debug.getupvalue(f, 1)), nil, "an upvalue of " .. name)
  end
end

-- A value that tolua.cast makes of an engine object goes dead with the object,
-- whatever class it shows the object as: a clipping node seen as a node or an
-- object, a sprite seen as a node, and a
-- layout's clipping node that a function returned as a node, cast to its own
-- class. castsBuild keeps them; castsFreed runs after a frame, once each
-- object is the script's alone.
local casts

function s.castsBuild()
  casts = {}
  local node = function(v) return v:getTag() end
  for _, case in ipairs({
    { "clipping node as a node", RectClippingNode:create(), "CCNode", node },
    { "clipping node as an object", RectClippingNode:create(), "CCObject", function(v) return v:retainCount() end },
    { "sprite as a node", CCSprite:create(), "CCNode", node },
    { "a layout's clipping node", Layout:create():getRenderer(), "RectClippingNode", function(v) v:isEnabled() end },
  }) do
    local what, object, as, call = case[1], case[2], case[3], case[4]
    local cast = tolua.cast(object, as)
    assert(cast ~= nil, what)
    call(cast)
    local handle = tolua.cast(object, "CCObject")
    handle:retain()
    casts[#casts + 1] = { what = what, object = object, cast = cast, handle = handle, call = call }
  end
end

function s.castsFreed()
  for _, c in ipairs(casts) do
    c.handle:release()
    collectgarbage()
    for _, v in ipairs({ c.object, c.cast, c.handle }) do expect(tolua.isnull(v), true, c.what) end
    fails(function() c.call(c.cast) end, "invalid 'self'")
    expect(tolua.cast(c.cast, "CCObject"), nil, c.what .. ": a cast of the cast")
  end
  casts = nil
end

-- The engine's singletons: the accessor a script reaches each by.
local function singletonAccessors(paths)
  local found = {}
  for _, path in ipairs(paths) do
    local text = readAll(path)
    for cname in text:gmatch("\nstatic int ([%w_]+)%(lua_State%* tolua_S%)\n{\n[^}]-toluafix_mark_singleton") do
      local class, fname = cname:match("^tolua_%w+_([%w]+)_([%w]+)00$")
      found[#found + 1] = { class = assert(class, cname), fname = fname }
    end
  end
  return found
end

-- No singleton is the script's to own; each is there until the engine lets
-- it go.
function s.singletonsAreNotOwned()
  local accessors = singletonAccessors(generatedBindings)
  assert(#accessors >= 12, "the generated sources mark the singletons (" .. #accessors .. ")")
  for _, a in ipairs(accessors) do
    local what = a.class .. ":" .. a.fname .. "()"
    local value = _G[a.class][a.fname](_G[a.class])
    if value ~= nil then
      expect(tolua.takeownership(value), false, what)
      expect(tolua.isnull(value), false, what)
    end
  end
  collectgarbage()
  expect(tolua.isnull(UIHelper:instance()), false)
  expect(UIHelper:instance():getFileDesignWidth() >= 0, true, "the helper lives")
end

-- A value of a singleton that is gone: isnull, and its calls raise.
local function expectGone(value, call, what)
  expect(tolua.isnull(value), true, what)
  fails(function() call(value) end, "invalid 'self'")
end

-- Every singleton a script can purge or delete: its old values go dead, and
-- the accessor makes a new one.
function s.purgedSingletons()
  local cases = {
    { "UIHelper purged", function() return UIHelper:instance() end, function() UIHelper:purgeUIHelper() end,
      function(v) return v:getFileDesignWidth() end },
    { "UIHelper deleted", function() return UIHelper:instance() end, function(v) v:delete() end,
      function(v) return v:getFileDesignWidth() end },
    { "settings store", function() return CCUserDefault:sharedUserDefault() end,
      function() CCUserDefault:purgeSharedUserDefault() end, function(v) return v:getIntegerForKey("k") end },
    { "file utilities", function() return CCFileUtils:sharedFileUtils() end, function() CCFileUtils:purgeFileUtils() end,
      function(v) return v:getWritablePath() end },
    { "texture cache", function() return CCTextureCache:sharedTextureCache() end,
      function() CCTextureCache:purgeSharedTextureCache() end, function(v) v:removeAllTextures() end },
    { "frame cache", function() return CCSpriteFrameCache:sharedSpriteFrameCache() end,
      function() CCSpriteFrameCache:purgeSharedSpriteFrameCache() end, function(v) v:removeSpriteFrames() end },
    { "animation cache", function() return CCAnimationCache:sharedAnimationCache() end,
      function() CCAnimationCache:purgeSharedAnimationCache() end, function(v) v:animationByName("a") end },
    { "notification centre", function() return CCNotificationCenter:sharedNotificationCenter() end,
      function() CCNotificationCenter:purgeNotificationCenter() end, function(v) v:postNotification("n") end },
    { "armature data", function() return CCArmatureDataManager:sharedArmatureDataManager() end,
      function() CCArmatureDataManager:purge() end, function(v) v:getAnimationData("a") end },
  }
  for _, case in ipairs(cases) do
    local what, get, purge, call = case[1], case[2], case[3], case[4]
    local old = get()
    local standIn = {}
    tolua.inherit(standIn, old)
    call(old)
    purge(old)
    collectgarbage()
    expectGone(old, call, what)
    expect(tolua.isnull(standIn), true, what .. ", through a table standing for it")
    local new = get()
    expect(tolua.isnull(new), false, what .. ": made again")
    call(new)
  end
end

-- Values of the singletons that the director's end purges, kept until it has
-- ended (singletonsEnded).
local held

function s.holdSingletons()
  local director = CCDirector:sharedDirector()
  held = {
    { "director", director, function(v) return v:getWinSize() end },
    { "scheduler", director:getScheduler(), function(v) return v:getTimeScale() end },
    { "action manager", director:getActionManager(), function(v) return v:numberOfRunningActionsInTarget(nil) end },
    { "settings store", CCUserDefault:sharedUserDefault(), function(v) return v:getIntegerForKey("k") end },
    { "file utilities", CCFileUtils:sharedFileUtils(), function(v) return v:getWritablePath() end },
    { "texture cache", CCTextureCache:sharedTextureCache(), function(v) v:removeAllTextures() end },
    { "frame cache", CCSpriteFrameCache:sharedSpriteFrameCache(), function(v) v:removeSpriteFrames() end },
    { "animation cache", CCAnimationCache:sharedAnimationCache(), function(v) v:animationByName("a") end },
    { "notification centre", CCNotificationCenter:sharedNotificationCenter(), function(v) v:postNotification("n") end },
  }
  for _, h in ipairs(held) do h[3](h[2]) end
end

function s.singletonsEnded()
  for _, h in ipairs(held) do expectGone(h[2], h[3], h[1] .. " after the director's end") end
  held = nil
end

return s
