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
-- It lists the places the engine looked in, one a line, and none of the
-- machine's own Lua folders.
for line in string.gmatch(err2, "\n([^\n]*)") do
  assert(string.find(line, "^\tno "), "one place a line: " .. err2)
end
assert(string.find(err2, "\n\tno file '/[^']*/modules/missing%.lua'"), "the engine's search path: " .. err2)
assert(not string.find(err2, "/usr/", 1, true) and not string.find(err2, "'./", 1, true),
       "no system folders: " .. err2)

-- Errors in a module name its resource path in full, however long.
local ok3, err3 = pcall(require, "modules.deep.folder.for.a.long.name.fails")
assert(not ok3 and string.find(err3, "^modules/deep/folder/for/a/long/name/fails%.lua:4: failed on purpose"),
       "the whole path and the line: " .. tostring(err3))

-- A module in the preload table never reaches the engine's loader.
package.preload["modules.preloaded"] = function() return "from preload" end
assert(require("modules.preloaded") == "from preload")

assert(package.loaders[1] ~= nil and package.loaders[2] ~= nil and package.loaders[3] ~= nil)
return "ok"
