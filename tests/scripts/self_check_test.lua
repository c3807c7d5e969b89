-- self_check_test.lua: wrong or destroyed objects raise Lua errors.
local check = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "support/check.lua")
local fails = check.fails
local arr = CCArray:create()
local str = CCString:create("x")
fails(function() return CCArray.count(str) end, "invalid 'self'")
fails(function() return CCArray.count(CCPoint(1, 2)) end, "invalid 'self'")
fails(function() return CCArray.count(nil) end, "invalid 'self'")
fails(function() return CCPoint.equals(arr, CCPoint(0, 0)) end, "invalid 'self'")
fails(function() return arr:addObject(CCPoint(1, 2)) end, "bad argument #2")
fails(function() return CCPoint(1, 2):equals(nil) end, "bad argument #2")
fails(function() return CCRect(0, 0, 1, 1):containsPoint(str) end, "bad argument #2")
arr:addObject(nil) -- nil stays a null object, as it always has
return "ok"
