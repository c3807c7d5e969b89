-- tolua_fastforms.lua: the fast forms of members (LuaFastForms.h), for the
-- binding hooks (tolua_hooks.lua), which run it with the helpers it shares with
-- them: chain_tests (a variant's test chain) and test_answer (what a test
-- answers for an argument of a Lua type). It gives back with_fast_forms(text),
-- which adds the forms to the generated wrappers' text.
local helpers = ...
local chain_tests, test_answer = helpers.chain_tests, helpers.test_answer

-- Fast forms (LuaFastForms.h): for a member of an engine object class that
-- takes nothing but numbers and flags and gives back nothing, a number or a
-- flag, a Lua function that the class table holds in place of the wrapper
-- while the compiled member lookup is in use, and the C function it calls
-- through the FFI. Only the
-- members named here get one: a call through the FFI may not call back into
-- scripts, and none of these does, in any class that has them.
local fast_members = {}
for _, name in ipairs({
  "setPosition", "setPositionX", "setPositionY", "getPositionX", "getPositionY",
  "setRotation", "setRotationX", "setRotationY", "getRotation", "getRotationX", "getRotationY",
  "setScale", "setScaleX", "setScaleY", "getScale", "getScaleX", "getScaleY",
  "setSkewX", "setSkewY", "getSkewX", "getSkewY",
  "setOpacity", "getOpacity", "getDisplayedOpacity",
  "setVisible", "isVisible", "setVertexZ", "getVertexZ", "setTag", "getTag",
  "setFlipX", "setFlipY", "isFlipX", "isFlipY",
}) do fast_members[name] = true end

-- The C source of a variant's fast function and what its form needs to know,
-- or nil when the variant is not of that simple kind: self, then exactly
-- count - 1 numbers and flags, none optional; read by the runtime's own
-- conversions; one engine call that gives nothing, a number or a flag.
local function fast_variant(name, body)
  local tests = chain_tests(body)
  if not tests then return nil end
  local kinds, count = {}, nil
  for _, t in ipairs(tests) do
    if t.kind == "noobj" then
      count = t.pos - 1
    elseif t.optional then
      return nil
    elseif t.pos == 1 then
      if t.kind ~= "object" then return nil end
    elseif t.kind == "number" or t.kind == "boolean" then
      kinds[t.pos] = t.kind
    else
      return nil
    end
  end
  if not count then return nil end
  for pos = 2, count do
    if not kinds[pos] then return nil end
  end
  for pos in pairs(kinds) do
    if pos > count then return nil end
  end
  local decls, class, inner, results = string.match(body,
    '\n else\n#endif\n {\n(.-)  ([%w_:]+)%* self = toluafix_toself<[^\n]*>%(tolua_S,"const [%w_:]+"%);\n' ..
    '#ifndef TOLUA_RELEASE\n  if %(!self%) tolua_error%([^\n]*\n#endif\n  {\n(.-)\n  }\n }\n return (%d);\n')
  if not decls then return nil end
  local lines, seen = {}, {}
  for line in string.gmatch(decls, "[^\n]+") do
    local pre, expr, post = string.match(line, "^(  [^=]+ = %(%([%w_ ]+%)toluafix_num<[%w_ ]+>%()(.+)(%)%);)$")
    local pos
    if pre then
      pos = string.match(expr, "^toluafix_number_arg%(tolua_S,(%d+),0%)$") or
            string.match(expr, "^toluafix_tonumber_checked%(tolua_S,(%d+),.*%)$") or
            string.match(expr, "^toluafix_tonumber%(tolua_S,(%d+),0%)$")
      if not pos or kinds[tonumber(pos)] ~= "number" then return nil end
    else
      pre, pos, post = string.match(line, "^(  bool [%w_]+ = %(%(bool%)%s*)tolua_toboolean%(tolua_S,(%d+),0%)(%);)$")
      if not pre or kinds[tonumber(pos)] ~= "boolean" then return nil end
    end
    pos = tonumber(pos)
    if seen[pos] then return nil end
    seen[pos] = true
    lines[#lines + 1] = pre .. "a" .. pos .. post
  end
  for pos = 2, count do
    if not seen[pos] then return nil end
  end
  local result, call
  if results == "0" then
    if string.find(inner, "\n", 1, true) or string.find(inner, "tolua_S", 1, true) then return nil end
    result, call = "nothing", inner
  else
    local decl, push = string.match(inner, "^(   [%w_ ]+ tolua_ret = %([%w_ ]+%)%s*[^\n]+;)\n   ([^\n]+)$")
    if not decl or string.find(decl, "tolua_S", 1, true) then return nil end
    if push == "lua_pushnumber(tolua_S,(lua_Number)tolua_ret);" then
      result, call = "number", decl .. "\n   out[0] = (lua_Number)tolua_ret;"
    elseif push == "tolua_pushboolean(tolua_S,(bool)tolua_ret);" and string.find(decl, "^   bool ") then
      result, call = "boolean", decl .. "\n   out[0] = tolua_ret ? 1 : 0;"
    else
      return nil
    end
  end
  local params, ctypes = { "void* box", "double* out" }, { "void*", "double*" }
  for pos = 2, count do
    local ctype = kinds[pos] == "number" and "double" or "bool"
    params[#params + 1] = ctype .. " a" .. pos
    ctypes[#ctypes + 1] = ctype
  end
  local fn = "toluafix_fast_" .. name
  local source = 'extern "C" int ' .. fn .. "(" .. table.concat(params, ", ") .. ")\n{\n" ..
    " " .. class .. "* self = toluafix_fast_self<" .. class .. ">(box);\n" ..
    " if (self == nullptr) return 1;\n" .. (result == "nothing" and " (void)out;\n" or "") ..
    table.concat(lines, "\n") .. (#lines > 0 and "\n" or "") ..
    "  {\n" .. call .. "\n  }\n return 0;\n}\n"
  return { fn = fn, source = source, class = class, count = count, kinds = kinds, result = result,
           ctype = "int (*)(" .. table.concat(ctypes, ", ") .. ")" }
end

-- True when a variant with these tests surely refuses a call of count
-- arguments of the Lua types kinds (self a userdata).
local function fast_refused(tests, count, kinds)
  if not tests then return false end
  for _, t in ipairs(tests) do
    if t.kind == "noobj" then
      if count >= t.pos then return true end
    elseif t.kind ~= "any" and t.kind ~= "unknown" then
      if t.pos > count then
        if not t.optional then return true end
      elseif test_answer(t, t.pos == 1 and "userdata" or kinds[t.pos]) == "fail" then
        return true
      end
    end
  end
  return false
end

-- The Lua source of a fast form (see ToluafixFastForm).
local function fast_form_source(v)
  local args, tests = { "self" }, { "n == " .. v.count, 'type(self) == "userdata"' }
  for pos = 2, v.count do
    args[#args + 1] = "a" .. pos
    tests[#tests + 1] = "type(a" .. pos .. ') == "' .. v.kinds[pos] .. '"'
  end
  local call = "f(" .. table.concat({ "self", "out", unpack(args, 2) }, ", ") .. ") == 0"
  local answer = ({ nothing = "return", number = "return out[0]", boolean = "return out[0] ~= 0" })[v.result]
  -- (Spelt out: the generator's loader rewrites a literal vararg in the hooks.)
  local dots = string.rep(".", 3)
  return "local cast, slow, out, type, select, metatable, rawget, classes, p = " .. dots .. "\n" ..
    'local f = cast("' .. v.ctype .. '", p)\n' ..
    "return function(" .. dots .. ")\n" ..
    '  local n, ' .. table.concat(args, ", ") .. ' = select("#", ' .. dots .. '), ' .. dots .. '\n' ..
    "  if " .. table.concat(tests, " and ") .. " then\n" ..
    "    local mt = metatable(self)\n" ..
    '    if type(mt) == "table" and rawget(classes, mt) == true and ' .. call .. " then " .. answer .. " end\n" ..
    "  end\n" ..
    "  return slow(" .. dots .. ")\n" ..
    "end\n"
end

local function c_string(s)
  s = string.gsub(s, '[\\"]', "\\%0")
  return '"' .. string.gsub(s, "\n", '\\n"\n  "') .. '"'
end

local function with_fast_forms(text)
  local bodies = {}
  for body, name in string.gmatch(text, "(static int (tolua_[%w_]+)%(lua_State%* tolua_S%)\n{\n.-\n}\n)") do
    bodies[name] = body
  end
  local sources, done = {}, {}
  text = string.gsub(text, '(\n%s*toluafix_function%(tolua_S,"([%w_]+)",(tolua_[%w_]+)%);[^\n]*)', function(line, member, fn)
    if not fast_members[member] then return nil end
    local base, suffix = string.match(fn, "^(.-)_overloads(_local)$")
    if not base then base, suffix = string.match(fn, "^(.-)_overloads$"), "" end
    if not base then
      base, suffix = string.match(fn, "^(.-)%d%d(_local)$")
      if not base then base, suffix = string.match(fn, "^(.-)%d%d$"), "" end
    end
    if not base then return nil end
    local names = {}
    while bodies[base .. string.format("%02d", #names) .. suffix] do
      names[#names + 1] = base .. string.format("%02d", #names) .. suffix
    end
    -- Only the function that stays registered under the name: the group's
    -- dispatcher, else its last variant.
    if #names == 0 or (fn ~= names[#names] and fn ~= base .. "_overloads" .. suffix) then return nil end
    local v = fast_variant(names[1], bodies[names[1]])
    if not v then return nil end
    for i = 2, #names do
      if not fast_refused(chain_tests(bodies[names[i]]), v.count, v.kinds) then return nil end
    end
    local form = "toluafix_fastform_" .. fn
    if not done[fn] then
      done[fn] = true
      local cls = string.match(fn, "^tolua_[%w]+_(.-)_" .. member .. "_overloads") or
                  string.match(fn, "^tolua_[%w]+_(.-)_" .. member .. "%d%d") or v.class
      sources[#sources + 1] = v.source ..
        "static const ToluafixFastForm " .. form .. " = {\n  \"" .. cls .. "." .. member .. "\",\n  " ..
        c_string(fast_form_source(v)) .. ",\n  {(const void*)&" .. v.fn .. ", nullptr}};\n"
    end
    return line .. " toluafix_fastform<" .. v.class .. ">(tolua_S,\"" .. member .. "\",&" .. form .. ");"
  end)
  if #sources == 0 then return text end
  local at = string.find(text, "\n/* Open function */\n", 1, true)
  if not at then error("no place for the fast forms") end
  return string.sub(text, 1, at) .. "\n/* Fast forms of members (LuaFastForms.h) */\n" .. table.concat(sources) ..
    string.sub(text, at + 1)
end

return with_fast_forms
