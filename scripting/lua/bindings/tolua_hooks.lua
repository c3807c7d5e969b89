-- tolua_hooks.lua: run by the binding generator (-L) before it reads the
-- declarations. It makes the generated wrappers follow our conventions:
--  * engine objects are pushed with their object ids (toluafix_pushresult);
--  * self, object and value arguments are checked (a Lua error, never a crash);
--  * a Lua function passed for a LUA_FUNCTION parameter becomes a handler id;
--  * numbers become integers by truncation with defined wrap-around;
--  * collectors and `delete` release engine objects instead of deleting them;
--  * retain, release, autorelease and delete from scripts count the references
--    each object's scripts own (new, copies, retains) and give back only those;
--  * fields, references into self and interface casts are views of self:
--    they keep self alive and stay out of the per-address userdata table;
--  * `#define NAME VALUE` registers the literal value (constants whose engine
--    header may not exist, or whose value the scripts fix).
-- The whole output is buffered and rewritten once at the end.

-- Type names that the generator registers but that are no usertypes of ours:
-- the handler pseudo-type and bases that name no class table.
local skipped_usertypes = { LUA_FUNCTION = true, UITextButton = true }

-- Engine calls whose wrappers go through a shim of LuaContainerShims.h (or a
-- later shim header): the native call text and its replacement.
local call_shims = {
  ["CCString::create("] = "lua_CCString_create(",
  ["CCString::createWithData("] = "lua_CCString_createWithData(tolua_S,",
  ["CCApplication::sharedApplication("] = "lua_CCApplication_sharedApplication(",
  ["CCFileUtils::purgeFileUtils("] = "lua_CCFileUtils_purgeFileUtils(tolua_S",
  ["self->getChildren()"] = "lua_CCNode_getChildren(self)",
  ["self->getDescendants()"] = "lua_CCSpriteBatchNode_getDescendants(self)",
  ["CCSequence::create("] = "lua_CCSequence_create(tolua_S,",
  ["CCSpawn::create("] = "lua_CCSpawn_create(tolua_S,",
  ["CCUserDefault::purgeSharedUserDefault("] = "lua_CCUserDefault_purgeSharedUserDefault(tolua_S",
  ["self->initWithImageData("] = "lua_CCImage_initWithImageData(tolua_S,self,",
  ["self->releaseData("] = "lua_CCTexture2D_releaseData(self,",
  ["CCTextureCache::reloadAllTextures("] = "lua_CCTextureCache_reloadAllTextures(",
}

-- Member calls routed through a shim of LuaEngineShims.h, by wrapper
-- (Class_member, every variant): the member call and the shim taking self first.
local member_shims = {
  CCEGLViewProtocol_setDesignResolutionSize = { "setDesignResolutionSize", "lua_CCEGLViewProtocol_setDesignResolutionSize" },
  CCDirector_setProjection = { "setProjection", "lua_CCDirector_setProjection" },
  CCNode_setParent = { "setParent", "lua_CCNode_setParent" },
  CCSprite_setTextureAtlas = { "setTextureAtlas", "lua_CCSprite_setTextureAtlas" },
  CCSprite_setBatchNode = { "setBatchNode", "lua_CCSprite_setBatchNode" },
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
    return '  LUA_FUNCTION ' .. self.name .. ' = toluafix_ref_function(tolua_S,' .. narg .. ',0);'
  end
  if isbasic(nctype) then return line end
  local constname = '"const ' .. nctype .. '"'
  if self.ptr == '' or self.ptr == '&' then
    line = string.gsub(line, 'tolua_tousertype%(tolua_S,(%d+),(.*)%)%);', function(n, def)
      return 'toluafix_valuearg<' .. nctype .. '>(tolua_S,' .. n .. ',' .. def .. ',' .. constname .. '));'
    end)
  elseif self.ptr == '*' then
    line = string.gsub(line, 'tolua_tousertype%(tolua_S,(%d+),(.*)%)%);', function(n, def)
      return 'toluafix_toobject<' .. nctype .. '>(tolua_S,' .. n .. ',' .. def .. ',' .. constname .. '));'
    end)
  end
  return line
end

-- Handler arguments are never tested: any value is accepted (non-functions give 0).
local original_outchecktype = classDeclaration.outchecktype
function classDeclaration:outchecktype(narg)
  if bare(self.type) == 'LUA_FUNCTION' then
    return '(0)'
  end
  return original_outchecktype(self, narg)
end

local function plain(s) return (string.gsub(s, "([%^%$%(%)%%%.%[%]%*%+%-%?])", "%%%1")) end

local function rewrite(text)
  for from, to in pairs(call_shims) do
    text = string.gsub(text, plain(from), (string.gsub(to, "%%", "%%%%")))
  end

  for wrapper, shim in pairs(member_shims) do
    local used = false
    text = string.gsub(text, "(static int tolua_[%w_]-_" .. wrapper .. "%d%d%(lua_State%* tolua_S%)\n{\n.-\n}\n)",
      function(body)
        used = true
        body = string.gsub(body, "self%->" .. shim[1] .. "%(%)", shim[2] .. "(self)")
        return (string.gsub(body, "self%->" .. shim[1] .. "%(", shim[2] .. "(self,"))
      end)
    if not used and string.find(text, "_" .. wrapper .. "00", 1, true) then
      error("member shim " .. wrapper .. " found no wrapper body")
    end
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

  -- Enumeration arguments: only the values their type can hold.
  text = string.gsub(text, "%(([%w_:]+)%)%s*%(int%)%s*tolua_tonumber(%b())", function(t, args)
    local narg = string.match(args, "^%(tolua_S,(%-?%d+),")
    if not narg then return nil end
    return 'toluafix_enumarg<' .. t .. '>(tolua_S,' .. narg .. ',toluafix_tonumber' .. args .. ',"' .. t .. '")'
  end)

  -- Numbers.
  text = string.gsub(text, "%(([%w_ :]+)%)%s*tolua_tonumber(%b())", function(t, args)
    t = string.gsub(t, "^%s+", "")
    if t == 'lua_Number' then return nil end
    return '(' .. t .. ')toluafix_num<' .. t .. '>(toluafix_tonumber' .. args .. ')'
  end)

  -- Number results go straight to the stack: the runtime's own push does no more.
  text = string.gsub(text, "tolua_pushnumber%(tolua_S,", "lua_pushnumber(tolua_S,")

  -- Array indices stay checked in release builds.
  text = string.gsub(text, "#ifndef TOLUA_RELEASE\n( if %(tolua_index<0)", "#if 1\n%1")

  -- Mark the class tables of engine objects; every class gets the faster
  -- member lookup.
  text = string.gsub(text, '(\n%s*tolua_cclass%(tolua_S,"([^"]+)","([^"]+)","[^"]*",[^\n]-%);)',
    function(line, lname, name)
      return line .. ' toluafix_markclass<' .. name .. '>(tolua_S,"' .. lname .. '");'
        .. ' toluafix_fastclass(tolua_S,"' .. name .. '");'
    end)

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
