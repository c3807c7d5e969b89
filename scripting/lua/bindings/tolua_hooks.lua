-- tolua_hooks.lua: run by the binding generator (-L) before it reads the
-- declarations. It makes the generated wrappers follow our conventions:
--  * engine objects are pushed with their object ids (toluafix_pushresult);
--  * self, object and value arguments are checked (a Lua error, never a crash),
--    and so is the kind of every argument: anything but an object or nil where
--    an object belongs, an object where a number or a text belongs;
--  * every function is registered with its name, which its errors give;
--  * a Lua function passed for a LUA_FUNCTION parameter becomes a handler id;
--  * numbers become integers by truncation with defined wrap-around, and
--    enumerations are checked after that conversion;
--  * collectors and `delete` release engine objects instead of deleting them;
--  * retain, release, autorelease and delete from scripts count the references
--    each object's scripts own (new, copies, retains) and give back only those;
--  * fields, references into self and interface casts are views of self:
--    they keep self alive and stay out of the per-address userdata table;
--  * setters and members that are not const make a constant value a copy of
--    its own before they change it;
--  * `#define NAME VALUE` registers the literal value (constants whose engine
--    header may not exist, or whose value the scripts fix);
--  * members that take only numbers and flags get fast forms, written by
--    tolua_fastforms.lua beside this file.
-- The whole output is buffered and rewritten once at the end.

-- Type names that the generator registers but that are no usertypes of ours:
-- the handler pseudo-type and bases that name no class table.
local skipped_usertypes = { LUA_FUNCTION = true, UITextButton = true }

-- Engine calls whose wrappers go through a shim of LuaContainerShims.h (or a
-- later shim header): the native call text and its replacement.
local call_shims = {
  ["CCString::create("] = "lua_CCString_create(",
  ["CCString::createWithData("] = "lua_CCString_createWithData(tolua_S,",
  ["CCLuaLog(pszText)"] = "lua_CCLuaLog(tolua_S,pszText)",
  ["CCApplication::sharedApplication("] = "lua_CCApplication_sharedApplication(",
  ["self->getChildren()"] = "lua_CCNode_getChildren(self)",
  ["self->getDescendants()"] = "lua_CCSpriteBatchNode_getDescendants(self)",
  ["CCSequence::create("] = "lua_CCSequence_create(tolua_S,",
  ["CCSpawn::create("] = "lua_CCSpawn_create(tolua_S,",
  ["self->initWithImageData("] = "lua_CCImage_initWithImageData(tolua_S,self,",
  ["self->releaseData("] = "lua_CCTexture2D_releaseData(self,",
  ["CCTextureCache::reloadAllTextures("] = "lua_CCTextureCache_reloadAllTextures(",
  ["self->getBoneDic()"] = "lua_armature_snapshot(self->getBoneDic())",
  ["self->getArmatureDatas()"] = "lua_armature_snapshot(self->getArmatureDatas())",
  ["self->getAnimationDatas()"] = "lua_armature_snapshot(self->getAnimationDatas())",
  ["self->getTextureDatas()"] = "lua_armature_snapshot(self->getTextureDatas())",
}

-- Member calls routed through a shim of LuaEngineShims.h, by wrapper
-- (Class_member, every variant): the member call and the shim taking self first.
local member_shims = {
  CCEGLViewProtocol_setDesignResolutionSize = { "setDesignResolutionSize", "lua_CCEGLViewProtocol_setDesignResolutionSize" },
  CCDirector_setProjection = { "setProjection", "lua_CCDirector_setProjection" },
  CCNode_setParent = { "setParent", "lua_CCNode_setParent" },
  CCSprite_setTextureAtlas = { "setTextureAtlas", "lua_CCSprite_setTextureAtlas" },
  CCSprite_setBatchNode = { "setBatchNode", "lua_CCSprite_setBatchNode" },
  CCSprite_setAtlasIndex = { "setAtlasIndex", "lua_CCSprite_setAtlasIndex" },
  CCSpriteBatchNode_setTextureAtlas = { "setTextureAtlas", "lua_CCSpriteBatchNode_setTextureAtlas" },
  CCSpriteBatchNode_insertChild = { "insertChild", "lua_CCSpriteBatchNode_insertChild" },
  CCSpriteBatchNode_appendChild = { "appendChild", "lua_CCSpriteBatchNode_appendChild" },
  CCSpriteBatchNode_removeSpriteFromAtlas = { "removeSpriteFromAtlas", "lua_CCSpriteBatchNode_removeSpriteFromAtlas" },
  CCSpriteBatchNode_rebuildIndexInOrder = { "rebuildIndexInOrder", "lua_CCSpriteBatchNode_rebuildIndexInOrder" },
  CCSpriteBatchNode_highestAtlasIndexInChild = { "highestAtlasIndexInChild", "lua_CCSpriteBatchNode_highestAtlasIndexInChild" },
  CCSpriteBatchNode_lowestAtlasIndexInChild = { "lowestAtlasIndexInChild", "lua_CCSpriteBatchNode_lowestAtlasIndexInChild" },
  CCSpriteBatchNode_atlasIndexForChild = { "atlasIndexForChild", "lua_CCSpriteBatchNode_atlasIndexForChild" },
  CCAction_getTarget = { "getTarget", "lua_CCAction_getTarget" },
  CCAction_getOriginalTarget = { "getOriginalTarget", "lua_CCAction_getOriginalTarget" },
  CCActionInterval_reverse = { "reverse", "lua_CCActionInterval_reverse" },
  CCActionInterval_setAmplitudeRate = { "setAmplitudeRate", "lua_CCActionInterval_setAmplitudeRate" },
  CCActionInterval_getAmplitudeRate = { "getAmplitudeRate", "lua_CCActionInterval_getAmplitudeRate" },
  CCReverseTime_reverse = { "reverse", "lua_CCReverseTime_reverse" },
  CCCamera_getEyeXYZ = { "getEyeXYZ", "lua_CCCamera_getEyeXYZ" },
  CCCamera_getCenterXYZ = { "getCenterXYZ", "lua_CCCamera_getCenterXYZ" },
  CCCamera_getUpXYZ = { "getUpXYZ", "lua_CCCamera_getUpXYZ" },
  CCImage_getData = { "getData", "lua_CCImage_getData" },
  CCTextureAtlas_setQuads = { "setQuads", "lua_CCTextureAtlas_setQuads" },
  CCTextureAtlas_getQuads = { "getQuads", "lua_CCTextureAtlas_getQuads" },
  CCTMXLayer_setTiles = { "setTiles", "lua_CCTMXLayer_setTiles" },
  CCTMXLayer_setTileGID = { "setTileGID", "lua_CCTMXLayer_setTileGID" },
  CCTMXMapInfo_startElement = { "startElement", "lua_CCTMXMapInfo_startElement" },
  CCTMXMapInfo_endElement = { "endElement", "lua_CCTMXMapInfo_endElement" },
  CCTMXMapInfo_textHandler = { "textHandler", "lua_CCTMXMapInfo_textHandler" },
  CCOrbitCamera_sphericalRadius = { "sphericalRadius", "lua_CCOrbitCamera_sphericalRadius" },
  CCPointArray_setControlPoints = { "setControlPoints", "lua_CCPointArray_setControlPoints" },
  CCProgressTimer_setType = { "setType", "lua_CCProgressTimer_setType" },
  UIWidget_setParent = { "setParent", "lua_UIWidget_setParent" },
  UIWidget_setWidgetParent = { "setWidgetParent", "lua_UIWidget_setParent" },
}

-- Functions that answer for every value of their enumeration argument and
-- keep none (Class_member, every variant): a value outside the declared ones
-- is passed as the enumeration's stand-in for it (LuaEnumRanges.h) instead of
-- being refused. Every other enumeration argument is kept by the engine in a
-- field of its type, which holds only the declared range.
local enum_any_value = {
  CCImage_initWithImageFile = true,
  CCImage_initWithImageFileThreadSafe = true,
  CCImage_initWithImageData = true,
  CCImage_initWithString = true,
  CCTexture2D_bitsPerPixelForFormat = true,
  CCRenderTexture_saveToFile = true,
}

-- Functions that also take a Lua array of actions where they take an array
-- (Class_member, every variant): their shims read the table themselves.
local list_arguments = {
  CCSequence_create = true,
  CCSpawn_create = true,
}

local buffer = {}
local original_write = write
-- (The generator's loader gives every vararg function a table `arg`; a literal
-- vararg followed by a parenthesis would be rewritten by it.)
function write(...)
  if _OUTPUT == _STDERR then
    return original_write(unpack(arg, 1, arg.n))
  end
  for i = 1, arg.n do
    buffer[#buffer + 1] = tostring(arg[i])
  end
end

-- `#define NAME VALUE`: a constant with a literal value.
function parser_hook(s)
  local b, e, name, value = string.find(s, "^%s*#define[ \t]+([%a_][%w_]*)[ \t]+([^%s]+)[^\n]*\n%s*")
  if b then
    local d = Define(name)
    d.name = value
    return string.sub(s, e + 1)
  end
  return nil
end

local function bare(t)
  return (string.gsub(t, "^%s*const%s+", ""))
end

-- Parameters: handler ids, checked object and value arguments.
local original_builddeclaration = classDeclaration.builddeclaration
function classDeclaration:builddeclaration(narg, cplusplus)
  local line = original_builddeclaration(self, narg, cplusplus)
  if self.dim ~= '' then return line end
  local nctype = bare(self.type)
  if nctype == 'LUA_FUNCTION' then
    return '  LUA_FUNCTION ' .. self.name .. ' = toluafix_handler_arg(tolua_S,' .. narg .. ');'
  end
  if isbasic(nctype) then return line end
  local constname = '"const ' .. nctype .. '"'
  if self.ptr == '' or self.ptr == '&' then
    line = string.gsub(line, 'tolua_tousertype%(tolua_S,(%d+),(.*)%)%);', function(n, def)
      return 'toluafix_valuearg<' .. nctype .. '>(tolua_S,' .. n .. ',' .. def .. ',' .. constname .. '));'
    end)
  elseif self.ptr == '*' then
    line = string.gsub(line, 'tolua_tousertype%(tolua_S,(%d+),(.*)%)%);', function(n, def)
      return 'toluafix_objectarg<' .. nctype .. '>(tolua_S,' .. n .. ',' .. def .. ',' .. constname .. '));'
    end)
  end
  return line
end

-- Handler arguments are not tested here (no form of an overloaded name takes
-- one): a value that is no function gives no handler (toluafix_handler_arg).
-- A value type taken by value is a copy: a value typed with the "const" form
-- (a reference into an engine object) is as good an argument as any, so the
-- variant's test names that form, which both forms pass. A reference or
-- pointer parameter keeps the form it declares.
local original_outchecktype = classDeclaration.outchecktype
function classDeclaration:outchecktype(narg)
  local nctype = bare(self.type)
  if nctype == 'LUA_FUNCTION' then
    return '(0)'
  end
  local test = original_outchecktype(self, narg)
  if self.ptr == '' and self.dim == '' and not isbasic(nctype) then
    test = string.gsub(test, '"' .. string.gsub(nctype, "%p", "%%%0") .. '"', '"const ' .. nctype .. '"')
  end
  return test
end

local function plain(s) return (string.gsub(s, "([%^%$%(%)%%%.%[%]%*%+%-%?])", "%%%1")) end

-- Overloaded names. Every variant but the first tests its arguments and hands
-- a call it refuses to the variant before it, so a call that every variant
-- refuses ends in the first one, untested. There a value that no variant takes
-- at a position the first variant reads raises a Lua error instead, naming what
-- the variants take there: an object or value where the variants take only
-- numbers, strings or flags (it would be read as one), an object of another
-- class, and a value of another kind where they take only objects or values (it
-- would be read as none). Where the variants take both kinds, what the first
-- variant cannot read is read as the runtime reads it. (Values beyond the first
-- variant's parameters are left alone, as the runtime leaves them.) The kinds
-- are read off each variant's test chain.
local function variant_tests(body)
  local chain = string.match(body, "\n if %(\n(.-)\n %)\n  goto tolua_lerror;")
  if not chain then return nil end
  local tests = { count = 0 }
  for line in string.gmatch(chain, "[^\n]+") do
    local pos, name = string.match(line, "tolua_isusertype%(tolua_S,(%d+),\"([^\"]+)\"")
    local test
    if pos then
      test = { kind = bare(name), name = name }
    else
      test, pos = string.match(line, "tolua_is(%w+)%(tolua_S,(%d+)")
      if test == "number" then test = { kind = "number" }
      elseif test == "string" or test == "cppstring" then test = { kind = "string" }
      elseif test == "boolean" then test = { kind = "boolean" }
      elseif test == "noobj" then tests.count = tonumber(pos) - 1; test = nil
      elseif test == "usertable" then test = { table = true }
      elseif test then test = { any = true } end
    end
    if test then tests[tonumber(pos)] = test end
  end
  return tests
end

-- The variants of every overloaded name: group (the wrapper's name without
-- its number) -> list, in declaration order, of describe(body) of each.
local function overload_variants(text, describe)
  local variants = {}
  for name, body in string.gmatch(text, "static int (tolua_[%w_]+)%(lua_State%* tolua_S%)\n({\n.-\n}\n)") do
    local base, n, suffix = string.match(name, "^(.-)(%d%d)(_local)$")
    if not base then base, n = string.match(name, "^(.-)(%d%d)$"); suffix = "" end
    if base then
      local group = variants[base .. suffix] or {}
      variants[base .. suffix] = group
      group[tonumber(n) + 1] = describe(body)
    end
  end
  return variants
end

-- name of the first variant -> { checks = list, objects = { [pos] = true } }:
-- the checks its arguments need, and the positions where every variant takes
-- an object or value (there its object arguments stay strict).
local function overload_groups(text)
  local variants = overload_variants(text, function(body)
    return { tests = variant_tests(body), member = string.find(body, "toluafix_toself", 1, true) ~= nil }
  end)
  local groups = {}
  for group, list in pairs(variants) do
    local first = list[1]
    if list[2] and first then
      local info = { checks = {}, objects = {} }
      groups[group] = info
      local complete = first.tests ~= nil
      for _, v in ipairs(list) do
        if not v.tests then complete = false end
      end
      local from = complete and (first.member or (first.tests[1] and first.tests[1].table)) and 2 or 1
      for pos = from, complete and first.tests.count or 0 do
        local kinds, names, seen, open, objects = {}, {}, {}, false, true
        for _, v in ipairs(list) do
          local t = v.tests[pos]
          if t == nil then
            if pos <= v.tests.count then open = true end
          elseif t.any or t.table then
            open = true
          else
            if not seen[t.kind] then seen[t.kind] = true; kinds[#kinds + 1] = t.kind end
            if t.name then names[#names + 1] = '"' .. t.name .. '"' else objects = false end
          end
        end
        if not open and #kinds > 0 then
          if objects then info.objects[pos] = true end
          local own = first.tests[pos]
          local checked_there = own and own.name and #kinds == 1
          if not checked_there then
            info.checks[#info.checks + 1] = { pos = pos, number = own and own.kind == "number",
              args = '"' .. table.concat(kinds, " or ") .. '",{' .. table.concat(names, ",") .. '}' }
          end
        end
      end
    end
  end
  return groups
end

-- The forms of overloaded names, for the errors of a call that no form takes
-- (toluafix_forms, LuaArgumentErrors.h): each variant's parameters as its
-- test chain reads them. Name of the first variant (without its number) ->
-- the C++ arrays that list them.
local param_tests = { number = "n", string = "s", cppstring = "s", boolean = "b" }

local function form_params(body)
  local chain = string.match(body, "\n if %(\n(.-)\n %)\n  goto tolua_lerror;")
  if not chain then return nil end
  local params, count, last = {}, nil, 0
  for line in string.gmatch(chain, "[^\n]+") do
    local noobj = string.match(line, "tolua_isnoobj%(tolua_S,(%d+)")
    if noobj then
      count = tonumber(noobj) - 1
    else
      local test = "c"
      local pos, type, opt = string.match(line, 'tolua_isusertable%(tolua_S,(%d+),"([^"]+)",(%d)')
      if not pos then
        pos, type, opt = string.match(line, 'tolua_isusertype%(tolua_S,(%d+),"([^"]+)",(%d)')
        test = string.find(line, "tolua_isvaluenil", 1, true) and "v" or "u"
      end
      if not pos then
        local kind
        kind, pos, opt = string.match(line, "tolua_is(%w+)%(tolua_S,(%d+),(%d)")
        test = param_tests[kind] or "*"
        type = nil
      end
      if pos then
        pos = tonumber(pos)
        params[pos] = "{'" .. test .. "'," .. (opt == "1" and "true" or "false") .. "," .. (type and ('"' .. type .. '"') or "nullptr") .. "}"
        if pos > last then last = pos end
      end
    end
  end
  local list = {}
  for pos = 1, count or last do list[pos] = params[pos] or "{'*',false,nullptr}" end
  list[#list + 1] = "{0,false,nullptr}"
  return "{" .. table.concat(list, ",") .. "}"
end

local function overload_forms(text)
  local variants = overload_variants(text, function(body) return form_params(body) or false end)
  local forms = {}
  for group, list in pairs(variants) do
    local complete = list[1] ~= nil and list[2] ~= nil
    for i = 1, #list do
      if not list[i] then complete = false end
    end
    if complete then
      local lines, names = {}, {}
      for i, params in ipairs(list) do
        local var = "toluafix_form_" .. group .. "_" .. i
        lines[#lines + 1] = "static const ToluafixParam " .. var .. "[] = " .. params .. ";\n"
        names[#names + 1] = var
      end
      names[#names + 1] = "nullptr"
      lines[#lines + 1] = "static const ToluafixParam* const toluafix_forms_" .. group .. "[] = {" .. table.concat(names, ",") .. "};\n"
      forms[group] = { arrays = table.concat(lines), last = string.format("%02d", #list - 1) }
    end
  end
  return forms
end

local function with_forms(text)
  local forms = overload_forms(text)
  text = string.gsub(text, "(static int (tolua_[%w_]+)%(lua_State%* tolua_S%)\n{\n.-\n}\n)", function(body, name)
    local base, suffix = string.match(name, "^(.-)00(_local)$")
    if not base then base, suffix = string.match(name, "^(.-)00$"), "" end
    local list = base and forms[base .. suffix]
    if list then return list.arrays .. body end
  end)
  return (string.gsub(text, '(\n%s*tolua_function%(tolua_S,("[^"]+"),(tolua_[%w_]+)%);)', function(line, name, fn)
    -- The last variant registered under the name is the one that stays.
    local base, n, suffix = string.match(fn, "^(.-)(%d%d)(_local)$")
    if not base then base, n = string.match(fn, "^(.-)(%d%d)$"); suffix = "" end
    if base and forms[base .. suffix] and forms[base .. suffix].last == n then
      return line .. " toluafix_forms(tolua_S," .. name .. ",toluafix_forms_" .. base .. suffix .. ");"
    end
  end))
end

-- A variant's test chain, the cheapest tests first: the count of arguments,
-- then numbers, strings and flags, then objects and values, then self or the
-- class table.
local function cheapest_first(chain)
  local ranked = {}
  for line in string.gmatch(chain, "[^\n]+") do
    line = string.gsub(line, " ||$", "")
    local rank = 2
    if string.find(line, "tolua_isnoobj", 1, true) then
      rank = 0
    elseif string.find(line, "tolua_isusertable", 1, true) or string.find(line, "tolua_S,1,", 1, true) then
      rank = 3
    elseif not string.find(line, "tolua_isusertype", 1, true) then
      rank = 1
    end
    line = string.gsub(line, "tolua_isnoobj%(tolua_S,(%d+),&tolua_err%)", "toluafix_isnoobj(tolua_S,%1)")
    line = string.gsub(line, "tolua_isnumber%(tolua_S,(%d+),0,&tolua_err%)", "toluafix_isnumber(tolua_S,%1)")
    line = string.gsub(line, "tolua_isvaluenil%(tolua_S,(%d+),&tolua_err%)", "toluafix_isvaluenil(tolua_S,%1)")
    line = string.gsub(line, 'tolua_isusertype%(tolua_S,(%d+),("[^"]+"),0,&tolua_err%)', "toluafix_isusertype(tolua_S,%1,%2)")
    ranked[#ranked + 1] = { rank = rank, at = #ranked, line = line }
  end
  table.sort(ranked, function(a, b)
    if a.rank ~= b.rank then return a.rank < b.rank end
    return a.at < b.at
  end)
  local lines = {}
  for i, t in ipairs(ranked) do lines[i] = t.line end
  return table.concat(lines, " ||\n")
end

-- The text with the body of every variant of a wrapper (Class_member)
-- rewritten by edit. A wrapper that is registered but whose body is not found
-- stops the generator (what says which table named it).
local function each_variant(text, wrapper, what, edit)
  local used = false
  text = string.gsub(text, "(static int tolua_[%w_]-_" .. wrapper .. "%d%d%(lua_State%* tolua_S%)\n{\n.-\n}\n)",
    function(body)
      used = true
      return edit(body)
    end)
  if not used and string.find(text, "_" .. wrapper .. "00", 1, true) then
    error(what .. " " .. wrapper .. " found no wrapper body")
  end
  return text
end

-- Overloaded names: the function registered under the name goes straight to
-- the variant that takes the call's shape. The variants are tried from the
-- last to the first, each handing a call its tests refuse to the one before;
-- a call of a shape that every later variant is sure to refuse (by the count
-- of its arguments, or the Lua type of the second) starts at the variant that
-- it would reach, so (x, y) reaches setPosition's number form without its
-- point form's refusal. A variant is sure to refuse only where its tests
-- say so before any test that might run a script's code (an object test on
-- a table reads its ".c_instance", through its __index), so the calls run
-- exactly the tests and the variant they ran before.

-- A variant's test chain, in the order it runs: { pos, kind, optional }.
-- Kinds: noobj (no argument at pos or after), number, string, boolean,
-- object (nil passes), value (nil refused), classtable, userdata, any (no
-- test), and unknown.
local function chain_tests(body)
  local chain = string.match(body, "\n if %(\n(.-)\n %)\n  goto tolua_lerror;")
  if not chain then return nil end
  local tests = {}
  for line in string.gmatch(chain .. " ||\n", "(.-) ||\n") do
    line = string.gsub(line, "^%s+", "")
    local t
    local pos = string.match(line, "^!toluafix_isnoobj%(tolua_S,(%d+)%)$") or
                string.match(line, "^!tolua_isnoobj%(tolua_S,(%d+),&tolua_err%)$")
    if pos then t = { kind = "noobj" } end
    if not t then
      pos = string.match(line, "^!toluafix_isnumber%(tolua_S,(%d+)%)$")
      if pos then t = { kind = "number" } end
    end
    if not t then
      pos = string.match(line, '^!toluafix_isusertype%(tolua_S,(%d+),"[^"]+"%)$')
      if pos then t = { kind = "object" } end
    end
    if not t then
      pos = string.match(line, '^%(toluafix_isvaluenil%(tolua_S,(%d+)%) || !toluafix_isusertype%(tolua_S,%d+,"[^"]+"%)%)$')
      if pos then t = { kind = "value" } end
    end
    if not t then
      local name, p, def = string.match(line, '^!tolua_is(%w+)%(tolua_S,(%d+),[^\n]-(%d),&tolua_err%)$')
      local kinds = { number = "number", string = "string", cppstring = "string", boolean = "boolean",
                      usertype = "object", usertable = "classtable", userdata = "userdata" }
      if name and kinds[name] then
        pos = p
        t = { kind = kinds[name], optional = def == "1" }
      end
    end
    if not t and line == "(0)" then t = { kind = "any" } end
    if not t then
      -- What this hook does not read is taken as unknown wherever it is.
      t = { kind = "unknown" }
      pos = 0
    end
    t.pos = tonumber(pos)
    tests[#tests + 1] = t
  end
  return tests
end

-- What a test answers for a present argument of the Lua type k (a name as
-- type() gives it; nil when unknown): "pass", "fail" or nil (it depends).
local test_answers = {
  number = { number = "pass", string = false },  -- (a string that reads as a number passes)
  string = { string = "pass", number = "pass", ["nil"] = "pass" },
  boolean = { boolean = "pass", ["nil"] = "pass" },
  object = { ["nil"] = "pass", table = false, userdata = false, lightuserdata = false },
  value = { table = false, userdata = false, lightuserdata = false },
  classtable = { table = false },
  userdata = { ["nil"] = "pass", userdata = "pass", lightuserdata = "pass" },
}

local function test_answer(t, k)
  local answers = test_answers[t.kind]
  if not answers or k == nil then return nil end
  local a = answers[k]
  if a == nil then return "fail" end
  return a or nil
end

-- True when a variant with these tests refuses every call of count
-- arguments whose second is of the Lua type kind2 (nil: unknown) before
-- running a test that might run a script's code.
local function surely_refused(tests, count, kind2)
  if not tests then return false end
  for _, t in ipairs(tests) do
    if t.kind == "unknown" then return false end
    if t.kind == "noobj" then
      if count >= t.pos then return true end
    elseif t.kind ~= "any" then
      if t.pos > count then
        if not t.optional then return true end
      else
        local k = t.pos == 2 and kind2 or nil
        local answer = test_answer(t, k)
        if answer == "fail" then return true end
        -- An object test of a table (or of a value of unknown type) may
        -- read its ".c_instance" through a script's __index.
        if answer == nil and (t.kind == "object" or t.kind == "value") and (k == nil or k == "table") then
          return false
        end
      end
    end
  end
  return false
end

local lua_types = { "nil", "boolean", "lightuserdata", "number", "string", "table", "function", "userdata", "thread" }
local lua_type_names = { ["nil"] = "LUA_TNIL", boolean = "LUA_TBOOLEAN", lightuserdata = "LUA_TLIGHTUSERDATA",
  number = "LUA_TNUMBER", string = "LUA_TSTRING", table = "LUA_TTABLE", ["function"] = "LUA_TFUNCTION",
  userdata = "LUA_TUSERDATA", thread = "LUA_TTHREAD" }

-- The variant a call starts at: the last one that is not sure to refuse it.
local function first_tried(list, count, kind2)
  local at = #list
  while at > 1 and surely_refused(list[at], count, kind2) do at = at - 1 end
  return at
end

-- The C function that dispatches the group's calls, or nil when every call
-- starts at the last variant anyway. It asks for the count of arguments and
-- hands every call on as a tail call, so that it keeps no frame of its own:
-- the counts where the Lua type of the second argument chooses go through a
-- helper that asks for it (NAME_by_type), and the others straight to their
-- variant. (With the type switch in the function itself, every call paid for
-- the frame that the switch's call of lua_type needs.)
local function dispatch_source(name, list, names)
  local last = #list
  local top = 0
  for i = 2, last do
    if not list[i] then return nil end
    for _, t in ipairs(list[i]) do
      if t.pos > top then top = t.pos end
    end
  end
  local helper = name .. "_by_type"
  -- What a call of count arguments starts at: the variant's name (a count
  -- whose variant is the last: nil), or the lines of a switch on the type of
  -- the second argument (and true).
  local function case_for(count)
    local lines, targets, differs = {}, {}, false
    if count < 2 then
      local at = first_tried(list, count, nil)
      if at == last then return nil end
      return names[at]
    end
    for _, k in ipairs(lua_types) do
      targets[k] = first_tried(list, count, k)
      if targets[k] ~= targets[lua_types[1]] then differs = true end
    end
    if not differs then
      if targets[lua_types[1]] == last then return nil end
      return names[targets[lua_types[1]]]
    end
    local by = {}
    for _, k in ipairs(lua_types) do
      local at = targets[k]
      if at ~= last then
        by[at] = by[at] or {}
        table.insert(by[at], "case " .. lua_type_names[k] .. ":")
      end
    end
    lines[#lines + 1] = "   switch (lua_type(tolua_S,2)) {\n"
    for at = 1, last - 1 do
      if by[at] then lines[#lines + 1] = "    " .. table.concat(by[at], " ") .. " return " .. names[at] .. "(tolua_S);\n" end
    end
    lines[#lines + 1] = "   }\n   break;\n"
    return table.concat(lines), true
  end
  local cases, typed = {}, {}
  local function add(label, count)
    local target, switch = case_for(count)
    if switch then
      typed[#typed + 1] = "  " .. label .. ":\n" .. target
      cases[#cases + 1] = "  " .. label .. ": return " .. helper .. "(tolua_S);\n"
    elseif target then
      cases[#cases + 1] = "  " .. label .. ": return " .. target .. "(tolua_S);\n"
    end
    return target ~= nil
  end
  -- (Every count from top on reads the same: each position tested is there.)
  local beyond = case_for(top) ~= nil
  local useful = false
  for count = 0, top - 1 do
    if add("case " .. count, count) then
      useful = true
    elseif beyond then
      cases[#cases + 1] = "  case " .. count .. ": break;\n"
    end
  end
  if beyond then
    useful = true
    add("default", top)
  end
  if not useful then return nil end
  local source = ""
  if #typed > 0 then
    source = "[[gnu::noinline]] static int " .. helper .. "(lua_State* tolua_S)\n{\n switch (lua_gettop(tolua_S)) {\n" ..
      table.concat(typed) .. " }\n return " .. names[last] .. "(tolua_S);\n}\n"
  end
  return source .. "static int " .. name .. "(lua_State* tolua_S)\n{\n switch (lua_gettop(tolua_S)) {\n" ..
    table.concat(cases) .. " }\n return " .. names[last] .. "(tolua_S);\n}\n"
end

local function with_dispatchers(text)
  local variants = overload_variants(text, function(body) return chain_tests(body) or false end)
  local after, registered = {}, {}
  for group, list in pairs(variants) do
    local complete = list[1] ~= nil and list[2] ~= nil
    for i = 1, #list do
      if list[i] == nil then complete = false end
    end
    if complete then
      local base, suffix = string.match(group, "^(.-)(_local)$")
      if not base then base, suffix = group, "" end
      local names = {}
      for i = 1, #list do names[i] = base .. string.format("%02d", i - 1) .. suffix end
      local name = base .. "_overloads" .. suffix
      local source = dispatch_source(name, list, names)
      if source then
        after[names[#list]] = source
        registered[names[#list]] = name
      end
    end
  end
  text = string.gsub(text, "(static int (tolua_[%w_]+)%(lua_State%* tolua_S%)\n{\n.-\n}\n)", function(body, name)
    if after[name] then return body .. after[name] end
  end)
  return (string.gsub(text, '(\n%s*toluafix_function%(tolua_S,"[^"]+",)(tolua_[%w_]+)%);', function(head, fn)
    if registered[fn] then return head .. registered[fn] .. ");" end
  end))
end

-- Fast forms of members (tolua_fastforms.lua, beside this file).
local with_fast_forms = assert(loadfile(string.match(debug.getinfo(1, "S").source, "^@?(.*/)") ..
  "tolua_fastforms.lua"))({ chain_tests = chain_tests, test_answer = test_answer })

local function rewrite(text)
  text = with_forms(text)
  local included
  text, included = string.gsub(text, '#include "LuaBindingSupport.h"\n', '%0#include "LuaArgumentErrors.h"\n#include "LuaFastForms.h"\n', 1)
  if included == 0 then error("no place for the include of LuaArgumentErrors.h") end
  for from, to in pairs(call_shims) do
    text = string.gsub(text, plain(from), (string.gsub(to, "%%", "%%%%")))
  end

  -- The engine's singletons (a class's static shared...() or instance() of
  -- itself, or the shim of one): scripts hold them, never own them.
  text = string.gsub(text, "(%(([%w_]+)%*%)%s*([%w_:]+)%(%);\n%s*tolua_pushusertype%(tolua_S,%(void%*%)tolua_ret,\"([%w_]+)\"%);)",
    function(call, result, callee, pushed)
      local class, fname = string.match(callee, "^([%w_]+)::(%w+)$")
      if not class then class, fname = string.match(callee, "^lua_(%w+)_(%w+)$") end
      if class == result and pushed == class and (string.find(fname, "^shared") or fname == "instance") then
        return call .. " toluafix_mark_singleton(tolua_S);"
      end
    end)

  for wrapper, shim in pairs(member_shims) do
    text = each_variant(text, wrapper, "member shim", function(body)
      body = string.gsub(body, "self%->" .. shim[1] .. "%(%)", shim[2] .. "(self)")
      return (string.gsub(body, "self%->" .. shim[1] .. "%(", shim[2] .. "(self,"))
    end)
  end

  -- Lua-owned copies have no owner.
  text = string.gsub(text, "tolua_register_gc%(tolua_S,lua_gettop%(tolua_S%)%);", "toluafix_register_gc(tolua_S);")

  -- Interface views of self live as long as self.
  text = string.gsub(text, "#ifdef __cplusplus\n%s*tolua_pushusertype%(tolua_S,%(void%*%)static_cast<([%w_]+)%*>%(self%), \"([%w_]+)\"%);\n#else\n[^\n]*\n#endif",
    function(iface, name)
      return '   toluafix_pushinterface<' .. iface .. '>(tolua_S,self,"' .. name .. '");'
    end)

  -- The generator's push-back of a std::string& parameter does not compile.
  text = string.gsub(text, "tolua_pushcppstring%(tolua_S,%(const char%*%)([%w_]+)%)",
    "tolua_pushstring(tolua_S,%1.c_str())")

  -- Usertypes that must not exist.
  text = string.gsub(text, ' tolua_usertype%(tolua_S,"([^"]+)"%);\n', function(name)
    if skipped_usertypes[name] then return '' end
  end)

  -- Collectors: release engine objects, ignore dead values.
  text = string.gsub(text,
    "(static int tolua_collect_[%w_]+ %(lua_State%* tolua_S%)\n{\n) ([^\n]-)%* self = [^\n]*\n%s*Mtolua_delete%(self%);",
    function(head, t)
      return head .. ' toluafix_collect<' .. t .. '>(tolua_S,tolua_tousertype(tolua_S,1,0));'
    end)

  -- Checked self.
  text = string.gsub(text, "([%w_][%w_:<>%* ]-)%* self = %([^;\n]-%)%s*tolua_tousertype%(tolua_S,1,0%);",
    function(t)
      t = string.gsub(t, "^%s+", "")
      return t .. '* self = toluafix_toself<' .. t .. '>(tolua_S,"const ' .. bare(t) .. '");'
    end)

  -- A wrapper that may change self (a variable setter, a member that is not
  -- const) first makes a constant value (a reference an object hands out) a
  -- copy of its own: see toluafix_toself.
  text = string.gsub(text, "(static int (tolua_[%w_]+)%(lua_State%* tolua_S%)\n{\n.-\n}\n)", function(body, name)
    if string.find(name, "^tolua_get_") then return nil end
    return (string.gsub(body, "(%* self = toluafix_toself<)([%w_:]+)(>%()", "%1%2, true%3"))
  end)

  -- `delete` of a script.
  text = string.gsub(text, "Mtolua_delete%(self%);", "toluafix_delete(tolua_S,self);")

  -- Reference counting from scripts: a script gives back only what it owns.
  text = string.gsub(text, "self%->retain%(%);", "toluafix_script_retain(tolua_S,self);")
  text = string.gsub(text, "self%->release%(%);", "toluafix_script_release(tolua_S,self);")
  text = string.gsub(text, "self%->autorelease%(%)", "toluafix_script_autorelease(tolua_S,self)")

  -- Object and reference results.
  text = string.gsub(text, 'tolua_pushusertype%(tolua_S,%(void%*%)(&?tolua_ret),"([^"]+)"%);',
    'toluafix_pushresult(tolua_S,%1,"%2");')

  -- Objects made by new and copies belong to the script that asked for them.
  text = string.gsub(text, "(= %([^;\n]-%)%s*Mtolua_new%b();\n%s*)toluafix_pushresult%(", "%1toluafix_pushowned(")
  text = string.gsub(text, "(= %([^;\n]-%)%s*self%->copy%(%);\n%s*)toluafix_pushresult%(", "%1toluafix_pushowned(")
  text = string.gsub(text, "(= %([^;\n]-%)%s*self%->newCCImage%(%);\n%s*)toluafix_pushresult%(", "%1toluafix_pushowned(")
  -- So is a texture made from an image without a key (the cache keeps only keyed ones).
  text = string.gsub(text, "(= %([^;\n]-%)%s*self%->addUIImage%(image,key%);\n%s*)toluafix_pushresult%(tolua_S,tolua_ret,\"CCTexture2D\"%);",
    "%1lua_CCTextureCache_pushUIImageTexture(tolua_S,tolua_ret,key);")

  -- A margin made by `new` has no `delete` in the interface: the collector frees it.
  text = string.gsub(text, "(static int tolua_[%w_]-_UIMargin_new0%d%(lua_State%* tolua_S%)\n{\n.-\n}\n)",
    function(body)
      return (string.gsub(body, 'toluafix_pushowned%(tolua_S,tolua_ret,"UIMargin"%);', '%0 toluafix_register_gc(tolua_S);'))
    end)

  -- Nested fields.
  text = string.gsub(text, 'tolua_pushusertype%(tolua_S,%(void%*%)&self%->([%w_]+),"([^"]+)"%);',
    'toluafix_pushfield(tolua_S,(void*)&self->%1,"%2");')

  -- Value-type variable setters.
  text = string.gsub(text, '%*%(%(([%w_:<> ]+)%*%)%s*tolua_tousertype%(tolua_S,2,0%)%)',
    function(t)
      t = string.gsub(t, "^%s+", "")
      return '*((' .. t .. '*) toluafix_tovalue(tolua_S,2,0,"const ' .. bare(t) .. '"))'
    end)

  -- Enumeration arguments: converted as integers, then only the values their
  -- type can hold, or any value where the function answers for every one.
  for wrapper in pairs(enum_any_value) do
    text = each_variant(text, wrapper, "enumeration of any value", function(body)
      return (string.gsub(body, "%(([%w_:]+)%)%s*%(int%)%s*tolua_tonumber(%b())", function(t, args)
        return 'toluafix_enumarg_any<' .. t .. '>(toluafix_number_arg' .. args .. ')'
      end))
    end)
  end
  text = string.gsub(text, "%(([%w_:]+)%)%s*%(int%)%s*tolua_tonumber(%b())", function(t, args)
    local narg = string.match(args, "^%(tolua_S,(%-?%d+),")
    if not narg then return nil end
    return 'toluafix_enumarg<' .. t .. '>(tolua_S,' .. narg .. ',toluafix_number_arg' .. args .. ',"' .. t .. '")'
  end)

  -- Numbers and strings: an object where nothing but a number or a string is
  -- taken raises (the first variants of overloaded names relax this below).
  text = string.gsub(text, "%(([%w_ :]+)%)%s*tolua_tonumber(%b())", function(t, args)
    t = string.gsub(t, "^%s+", "")
    if t == 'lua_Number' then return nil end
    return '(' .. t .. ')toluafix_num<' .. t .. '>(toluafix_number_arg' .. args .. ')'
  end)
  text = string.gsub(text, "tolua_tostring%(tolua_S,", "toluafix_string_arg(tolua_S,")
  text = string.gsub(text, "tolua_tocppstring%(tolua_S,", "toluafix_cppstring_arg(tolua_S,")

  for wrapper in pairs(list_arguments) do
    text = each_variant(text, wrapper, "Lua array argument", function(body)
      return (string.gsub(body, "toluafix_objectarg<CCArray>%(", "toluafix_objectarg_or_list<CCArray>("))
    end)
  end

  -- Registrations remember the names of the functions, for their errors.
  text = string.gsub(text, "\n(%s*)tolua_function%(tolua_S,", "\n%1toluafix_function(tolua_S,")
  text = string.gsub(text, "\n(%s*)tolua_variable%(tolua_S,", "\n%1toluafix_variable(tolua_S,")

  -- Number results go straight to the stack: the runtime's own push does no more.
  text = string.gsub(text, "tolua_pushnumber%(tolua_S,", "lua_pushnumber(tolua_S,")

  -- Array indices stay checked in release builds, on the whole number given:
  -- one past what an int holds must not wrap round into the array.
  text = string.gsub(text, "tolua_index = %(int%)toluafix_num<int>%(", "tolua_index = toluafix_array_index(")
  text = string.gsub(text, "#ifndef TOLUA_RELEASE\n( if %(tolua_index<0)", "#if 1\n%1")
  -- Index arguments likewise: NaN or 2^32 + 1 is no index, not element 0 or 1.
  -- (A sprite's atlas index keeps the conversion of every number: its largest
  -- value means "no slot".)
  local index_types = { ["int"] = true, ["unsigned int"] = true }
  text = string.gsub(text, "\n(%s+)([%w ]+) ([%w_]+) = %(%(([%w ]+)%)toluafix_num<[%w ]+>%(",
    function(indent, t, name, cast)
      local lower = string.lower(name)
      if t ~= cast or not index_types[t] or name == "uAtlasIndex" then return nil end
      if not (string.find(lower, "index", 1, true) or string.find(lower, "idx", 1, true)) then return nil end
      return "\n" .. indent .. t .. " " .. name .. " = ((" .. t .. ")toluafix_index<" .. t .. ">("
    end)

  -- Overloaded names: the first variant checks the kinds of its arguments; the
  -- later ones make their tests the cheapest first (the tests have no side
  -- effects but the runtime's own, which any order leaves the same), with type
  -- tests that remember their answer by metatable.
  local groups = overload_groups(text)
  text = string.gsub(text, "(static int (tolua_[%w_]+)%(lua_State%* tolua_S%)\n{\n.-\n}\n)", function(body, name)
    local base, suffix = string.match(name, "^(.-)00(_local)$")
    if not base then base, suffix = string.match(name, "^(.-)00$"), "" end
    local info = base and groups[base .. suffix]
    if info then
      -- A number is checked when it reads as 0, which is what anything but a
      -- number or a numeric string reads as; other kinds before the reads.
      local lines = {}
      for _, check in ipairs(info.checks) do
        local folded = 0
        if check.number then
          body, folded = string.gsub(body, "toluafix_number_arg%(tolua_S," .. check.pos .. ",0%)",
            "toluafix_tonumber_checked(tolua_S," .. check.pos .. "," .. check.args .. ")", 1)
        end
        if folded == 0 then
          lines[#lines + 1] = "  toluafix_checkkind(tolua_S," .. check.pos .. "," .. check.args .. ");\n"
        end
      end
      -- The other reads take what the runtime takes: another variant may take
      -- a value there that this one cannot read.
      body = string.gsub(body, "toluafix_number_arg%(", "toluafix_tonumber(")
      body = string.gsub(body, "toluafix_string_arg%(", "tolua_tostring(")
      body = string.gsub(body, "toluafix_cppstring_arg%(", "tolua_tocppstring(")
      body = string.gsub(body, "toluafix_objectarg<([%w_:]+)>%(tolua_S,(%d+),", function(t, pos)
        if info.objects[tonumber(pos)] then return nil end
        return "toluafix_toobject<" .. t .. ">(tolua_S," .. pos .. ","
      end)
      if #lines > 0 then
        local escaped = string.gsub(table.concat(lines), "%%", "%%%%")
        local done
        body, done = string.gsub(body, "(\n  [^\n]-%* self = toluafix_toself[^\n]*\n)", "%1" .. escaped, 1)
        if done == 0 then body, done = string.gsub(body, "(\n else\n#endif\n {\n)", "%1" .. escaped, 1) end
        if done == 0 then error("no place for the argument checks of " .. name) end
      end
      return body
    end
    return (string.gsub(body, "(\n tolua_Error tolua_err;\n if %(\n)(.-)(\n %)\n  goto tolua_lerror;\n else\n {\n)",
      function(head, chain, tail) return head .. cheapest_first(chain) .. tail end))
  end)

  -- Mark the class tables of engine objects; every class gets the faster
  -- member lookup.
  text = string.gsub(text, '(\n%s*tolua_cclass%(tolua_S,"([^"]+)","([^"]+)","[^"]*",[^\n]-%);)',
    function(line, lname, name)
      return line .. ' toluafix_markclass<' .. name .. '>(tolua_S,"' .. lname .. '");'
        .. ' toluafix_fastclass(tolua_S,"' .. name .. '");'
    end)

  -- self is read after the arguments: reading a table argument may run a
  -- script's __index, which may destroy self; read afterwards, it is refused
  -- as gone instead of used.
  text = string.gsub(text, "(static int tolua_[%w_]+%(lua_State%* tolua_S%)\n{\n.-\n}\n)", function(body)
    return (string.gsub(body, "(\n  [^\n]-%* self = toluafix_toself[^\n]*)(\n.-)(\n#ifndef TOLUA_RELEASE\n  if %(!self%))",
      function(self_line, between, tail) return between .. self_line .. tail end, 1))
  end)

  -- A handler argument is read last, as the engine call begins: a call that
  -- raises before it (self gone or no object, a later argument refused)
  -- registers no handler that nothing would ever give back. Self is held
  -- across the read (ToluafixSelfHold).
  text = string.gsub(text, "(static int tolua_[%w_]+%(lua_State%* tolua_S%)\n{\n.-\n}\n)", function(body)
    local read = string.match(body, "\n  LUA_FUNCTION [%w_]+ = toluafix_handler_arg%(tolua_S,%d+%);")
    if not read then return nil end
    body = string.gsub(body, plain(read), "", 1)
    local hold = string.find(body, "* self = toluafix_toself", 1, true) and "   const ToluafixSelfHold hold(self);\n" or ""
    local moved
    body, moved = string.gsub(body, "\n  {\n", function(open) return open .. hold .. " " .. string.sub(read, 2) .. "\n" end, 1)
    if moved == 0 then error("no place for the handler argument of " .. string.match(body, "tolua_[%w_]+")) end
    return body
  end)

  -- An engine object argument is held from its read to the end of its
  -- wrapper when a later argument's read may run a script (a finalizer of a
  -- collection step while a number becomes a text, a table's __index) that
  -- lets go of the last reference to the object the engine call is about to
  -- use. Reads that neither allocate nor call a metamethod (numbers, flags,
  -- enums, other objects, self) need no hold, nor does an object read last:
  -- a hold costs a call with an object argument about an eighth.
  local quiet = { toluafix_toself = true, toluafix_num = true, toluafix_number_arg = true,
    tolua_toboolean = true, toluafix_duration = true, toluafix_tonumber_checked = true,
    toluafix_tonumber = true, toluafix_enumarg = true, toluafix_enumarg_any = true,
    toluafix_objectarg = true, tolua_touserdata = true }
  local function laterReadMayRunScript(from)
    local stop = string.find(text, "\n  {\n", from, true) or #text
    for reader in string.gmatch(string.sub(text, from, stop), "([%w_]+)<?[%w_:%s%*,]*>?%(tolua_S,%d") do
      if not quiet[reader] then return true end
    end
    return false
  end
  text = string.gsub(text, "(\n  [^\n=]-%* ([%w_]+) = %(%([^\n]-%)%s*toluafix_[%w_]+<[%w_:]+>%(tolua_S,%d+,[^\n]*%);)()",
    function(line, name, after)
      if not string.find(line, "toluafix_objectarg", 1, true) and not string.find(line, "toluafix_toobject", 1, true) then
        return nil
      end
      if not laterReadMayRunScript(after) then return nil end
      return line .. "\n  const ToluafixSelfHold toluafix_hold_" .. name .. "(toluafix_holdable(" .. name .. "));"
    end)

  text = with_dispatchers(text)
  text = with_fast_forms(text)

  -- A selector (member-function pointer) the engine calls must never be a
  -- value that scripts hold: no result, field or copy may carry one.
  for _, prefix in ipairs({ '"SEL_', '"const SEL_' }) do
    local at = string.find(text, 'push[%w_]*%(tolua_S,[^\n]-' .. prefix)
    if at then
      error("a selector value would reach scripts: " .. string.match(text, "[^\n]*", at))
    end
  end
  return text
end

function post_output_hook(package)
  local text = table.concat(buffer)
  buffer = {}
  original_write(rewrite(text))
end

-- Action durations: a float parameter named actionDuration goes through
-- toluafix_duration (LuaActionShims.h): a NaN, negative or infinite duration
-- becomes 0.
local duration_builddeclaration = classDeclaration.builddeclaration
function classDeclaration:builddeclaration(narg, cplusplus)
  local line = duration_builddeclaration(self, narg, cplusplus)
  if self.name == 'actionDuration' and bare(self.type) == 'float' then
    line = string.gsub(line, "^(%s*float actionDuration = )(.*);(%s*)$", "%1toluafix_duration(%2);%3")
  end
  return line
end
