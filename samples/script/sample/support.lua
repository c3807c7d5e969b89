-- support.lua: small helpers the sample's other files share: logging, colours,
-- and running a part of the game only when the engine offers what it needs.
local support = {}

-- The engine's `print` is silent, so lines go to the engine log (CCLuaLog,
-- standard output) or, where that function is not there, straight to standard
-- output.
function support.write(line)
  if CCLuaLog then
    CCLuaLog(line)
  else
    io.stdout:write(line, "\n")
    io.stdout:flush()
  end
end

-- Every line the sample writes of its own starts with "sample: ".
function support.log(format, ...)
  support.write("sample: " .. string.format(format, ...))
end

-- The global names `names` (a list) that this engine build does not offer.
local function missing(names)
  local absent = {}
  for _, name in ipairs(names) do
    if _G[name] == nil then absent[#absent + 1] = name end
  end
  return absent
end

-- Runs fn() when every global in `needs` exists. A missing name, or an error
-- inside fn, is logged in one line and the rest of the game goes on.
-- Returns fn's first result, or nil when the part was skipped or failed.
function support.try(what, needs, fn)
  local absent = missing(needs)
  if #absent > 0 then
    support.log("%s skipped: this engine has no %s", what, table.concat(absent, ", "))
    return nil
  end
  local ok, result = pcall(fn)
  if not ok then
    support.log("%s failed: %s", what, tostring(result))
    return nil
  end
  return result
end

-- A colour with alpha, 0-255 per channel.
function support.rgba(r, g, b, a)
  local c = ccColor4B()
  c.r, c.g, c.b, c.a = r, g, b, a or 255
  return c
end

return support
