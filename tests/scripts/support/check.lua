-- check.lua: the checks the binding test scripts share. A failed check raises
-- an error that names the script's line (level 2), not this file's. Scripts
-- load it by its path from their own folder, like support/sweep.lua.
local check = {}

local function mismatch(got, want, what)
  return (what or "value") .. ": got " .. tostring(got) .. ", want " .. tostring(want)
end

local function off(got, want, tolerance)
  return type(got) ~= "number" or math.abs(got - want) > tolerance
end

-- got must be want.
function check.expect(got, want, what)
  if got ~= want then error(mismatch(got, want, what), 2) end
end

-- got must be a number within tolerance (1e-3 when not given) of want.
function check.near(got, want, what, tolerance)
  if off(got, want, tolerance or 1e-3) then error(mismatch(got, want, what), 2) end
end

-- check.near with a tolerance of its own.
function check.nearWithin(tolerance)
  return function(got, want, what)
    if off(got, want, tolerance) then error(mismatch(got, want, what), 2) end
  end
end

-- f must raise an error, whose text holds pattern (plain text) when one is
-- given; the error.
function check.fails(f, pattern)
  local ok, err = pcall(f)
  assert(not ok, "expected an error")
  if pattern ~= nil then assert(string.find(tostring(err), pattern, 1, true), tostring(err)) end
  return err
end

-- Runs f with the JIT compiler on, then off (on again afterwards); raises the
-- first error f raised, as it was.
function check.jitOnAndOff(f)
  local ok, err = pcall(f)
  if ok then
    jit.off()
    ok, err = pcall(f)
    jit.on()
  end
  if not ok then error(err, 0) end
end

-- The number of script functions the runtime holds as handlers.
function check.handlers()
  local n = 0
  for _ in pairs(debug.getregistry().toluafix_refid_function_mapping) do n = n + 1 end
  return n
end

return check
