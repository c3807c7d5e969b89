-- error_names_test.lua: every error a wrapper raises names the wrapper by its
-- own name, however the script reached it: a plain call, a tail call (factories
-- are written `return CCSprite:create(...)`), a function held in a local, or
-- pcall; with the JIT compiler on and off.
local node = CCNode:create()
local label = CCLabelTTF:create("a", "DejaVu Sans", 8)
local button = UIButton:create()
-- A record shown as a selector (given back its own metatable at the end, so
-- that its own collector frees it).
local selector = ccColor4F()
local selectorMetatable = getmetatable(selector)
debug.setmetatable(selector, debug.getregistry()["SEL_TouchEvent"])
local dead = CCCamera:new()
dead:release()

-- The call (an expression of obj, a, b), its values, and the error it raises.
local cases = {
  { "obj.getTag(a)", { CCNode, CCPoint(1, 2) }, "invalid 'self' in 'getTag' (expected CCNode)" },
  { "obj:getTag()", { CCNode }, "invalid 'self' in 'getTag' (expected CCNode)" },
  { "obj:getEyeXYZ()", { dead }, "invalid 'self' in 'getEyeXYZ' (nil or a destroyed object)" },
  { "obj:runAction(a)", { node, node }, "bad argument #2 to 'runAction' (expected CCAction)" },
  { "obj:runAction(a)", { node, "move" }, "bad argument #2 to 'runAction' (expected CCAction)" },
  { "obj:setScale(a)", { node, CCPoint(1, 1) }, "bad argument #2 to 'setScale' (expected number)" },
  { "obj:setString(a)", { label, node }, "bad argument #2 to 'setString' (expected string)" },
  { "obj:setHorizontalAlignment(a)", { label, 5 },
    "bad argument #2 to 'setHorizontalAlignment' (CCTextAlignment expected 0..2, got 5)" },
  { "obj:addTouchEventListener(a, b)", { button, node, selector },
    "bad argument #3 to 'addTouchEventListener' (SEL_TouchEvent values cannot come from scripts" },
  { "obj:setPosition(a)", { node, CCSize(1, 2) },
    "bad argument #2 to 'setPosition' (expected number or CCPoint, got CCSize)" },
  { "obj:addChild(a)", { node, "ball" }, "bad argument #2 to 'addChild' (expected CCNode, got string)" },
  { "obj:create(a, b)", { CCMoveTo, 1, nil }, "bad argument #3 to 'create' (expected CCPoint)" },
  { "obj:create(a)", { CCSequence, { CCDelayTime:create(1), "x" } },
    "bad argument #2 to 'create' (element 2 is string, not an action)" },
  { "obj(a)", { CCInteger, node }, "bad argument #2 to 'CCInteger' (expected number)" },
}

-- The forms of a call: the same call as a plain call, a tail call, through a
-- local, and through pcall.
local forms = {
  plain = "local obj, a, b = ...; local r = %s; return r",
  tail = "local obj, a, b = ...; return %s",
  held = "local obj, a, b = ...; local f = %s; local r = f(obj, a, b); return r",
}

local function compile(case, form)
  local call = case[1]
  if form == "held" then
    -- obj:m(...) and obj.m(obj, ...) as f(obj, ...) with f = obj.m.
    local method = call:match("^obj[:.]([%w_]+)%(")
    if method == nil or call:find("^obj%.") then return nil end
    return assert(loadstring(forms.held:format("obj." .. method)))
  end
  return assert(loadstring(forms[form]:format(call)))
end

local function check(case, err, how)
  assert(string.find(tostring(err), case[3], 1, true), how .. " " .. case[1] .. ": " .. tostring(err))
end

local function run(mode)
  jit[mode]()
  for _, case in ipairs(cases) do
    local values = case[2]
    for form in pairs(forms) do
      local f = compile(case, form)
      -- Often enough that a compiled loop makes the calls with the JIT on.
      for _ = 1, 60 do
        if f then
          local ok, err = pcall(f, values[1], values[2], values[3])
          assert(not ok, form .. " " .. case[1] .. " raised nothing")
          check(case, err, "JIT " .. mode .. ", " .. form)
        end
      end
    end
    local method = case[1]:match("^obj:([%w_]+)%(")
    if method then
      local ok, err = pcall(values[1][method], values[1], values[2], values[3])
      assert(not ok, "pcall " .. case[1] .. " raised nothing")
      check(case, err, "JIT " .. mode .. ", pcall")
    end
  end

  -- A field setter names its field.
  local point = CCPoint(1, 2)
  local ok, err = pcall(function() point.x = node end)
  assert(not ok and string.find(tostring(err), "bad argument #2 to 'x' (expected number)", 1, true), tostring(err))
end

for _, mode in ipairs({ "on", "off" }) do
  local ok, err = pcall(run, mode)
  jit.on()
  if not ok then
    debug.setmetatable(selector, selectorMetatable)
    error(err, 0)
  end
end
debug.setmetatable(selector, selectorMetatable)
return "ok"
