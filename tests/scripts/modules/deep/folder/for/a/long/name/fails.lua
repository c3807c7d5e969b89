-- fails.lua: raises while it loads, from its fourth line.
local t = {}

error("failed on purpose")
return t
