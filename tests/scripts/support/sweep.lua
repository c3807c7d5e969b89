-- sweep.lua: the hostile argument sweep of the binding tests. Every function of
-- some class tables is called, under pcall, with selves and arguments drawn
-- from pools of odd values (NaN, infinities, huge numbers, wrong types, dead and
-- foreign objects) by a generator with a fixed seed, so that a failure repeats.
-- A call may fail with a Lua error; none may crash or trip the sanitizers.
-- Scripts load it by its path from their own folder, not with require: the
-- hosts run scripts by path, but the scripts folder is not on the search paths
-- in every test (the director's purge drops them).
local sweep = {}

-- A generator of whole numbers from 1 to n, from a fixed seed: a linear
-- congruential generator modulo 2^31 whose draws come from its high bits (bits
-- 16 to 30), as its low bits repeat with short periods. The product is made of
-- two parts that each stay below 2^53, so that the state is exact in doubles
-- (a whole product would lose its low bits to rounding).
local MULTIPLIER_LOW, MULTIPLIER_HIGH = 1103515245 % 65536, math.floor(1103515245 / 65536)
function sweep.random(seed)
  seed = math.floor(seed) % 2147483648
  return function(n)
    seed = (seed * MULTIPLIER_LOW + (seed * MULTIPLIER_HIGH % 32768) * 65536 + 12345) % 2147483648
    return math.floor(seed / 65536) % n + 1
  end
end

-- The calls that hand the script references it must give back, or take ones it
-- does not hold, and any more names given as a set.
function sweep.skipping(more)
  local skipped = { release = true, autorelease = true, delete = true, retain = true, new = true, copy = true }
  for k, v in pairs(more or {}) do skipped[k] = v end
  return skipped
end

-- The sorted names of the functions of a class table that a sweep calls: not
-- the skipped ones, nor the table's own entries (".call", "__index"...; names
-- matching `hidden`, "^__" when not given).
function sweep.functionNames(class, skipped, hidden)
  hidden = hidden or "^__"
  local fnames = {}
  for k, v in pairs(class) do
    if type(v) == "function" and type(k) == "string" and not k:find("^%.") and not k:find(hidden)
        and not skipped[k] then
      fnames[#fnames + 1] = k
    end
  end
  table.sort(fnames)
  return fnames
end

-- Sweeps the classes; the number of calls made. Its options:
--   classes      names of the class tables, in order
--   tables       tables by class name, for names that are not globals
--   selfless     set of class names whose functions take no self
--   skipped      set of function names left out (sweep.skipping())
--   hidden       pattern of the table's own entries (see functionNames)
--   random       the generator (sweep.random(seed))
--   values       the pool of arguments
--   selves       the pool of selves
--   trials       calls per function (24)
--   classTrials  how many of them, first, take the class table as self (2)
--   maxArgs      the most arguments besides the self (4)
--   countFirst   the argument count is drawn before the self, not after
--   label        when true, the global CURRENT names the call under way
--   onResult     function(ok, result) after each call
--   afterFunction, afterClass  functions called after each function, each class
function sweep.run(options)
  local random, values, selves = options.random, options.values, options.selves
  local skipped = options.skipped or sweep.skipping()
  local trials, classTrials, maxArgs = options.trials or 24, options.classTrials or 2, options.maxArgs or 4
  local calls = 0
  for _, name in ipairs(options.classes) do
    local class = options.tables and options.tables[name] or _G[name]
    assert(type(class) == "table", name)
    local selfless = options.selfless and options.selfless[name]
    for _, fname in ipairs(sweep.functionNames(class, skipped, options.hidden)) do
      local f = class[fname]
      for trial = 1, trials do
        local args, n = {}, 0
        if options.countFirst then n = random(maxArgs + 1) - 1 end
        if not selfless then
          args[1] = trial <= classTrials and class or selves[random(#selves)]
        end
        if not options.countFirst then n = random(maxArgs + 1) - 1 end
        n = n + #args
        for i = #args + 1, n do args[i] = values[random(#values)] end
        if options.label then CURRENT = name .. "." .. fname .. " trial " .. trial end
        local ok, result = pcall(f, unpack(args, 1, n))
        calls = calls + 1
        if options.onResult then options.onResult(ok, result) end
      end
      if options.afterFunction then options.afterFunction() end
    end
    if options.afterClass then options.afterClass() end
  end
  return calls
end

return sweep
