-- require_test.lua: modules resolve through the engine's file search paths.
local main = require("modules.ui.main")
assert(main.name == "ui.main", "modules.ui.main")
package.loaded["modules.ui.main"] = nil
assert(require("modules.ui.main.lua").name == "ui.main", "suffix cut before the dots become folders")
assert(require("modules.a.luab.c").name == "a", "cut at the last .lua")

local ok, err = pcall(require, "modules.broken")
assert(not ok, "a module that does not compile raises")
assert(string.find(err, "error loading module modules.broken from file modules/broken.lua :\n\t", 1, true),
       "message names the module and the file: " .. tostring(err))

local ok2, err2 = pcall(require, "modules.missing")
assert(not ok2 and string.find(err2, "modules.missing", 1, true), "a missing module is an error of require")

-- A module in the preload table never reaches the engine's loader.
package.preload["modules.preloaded"] = function() return "from preload" end
assert(require("modules.preloaded") == "from preload")

assert(package.loaders[1] ~= nil and package.loaders[2] ~= nil and package.loaders[3] ~= nil)
return "ok"
