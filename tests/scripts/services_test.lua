-- services_test.lua: the settings store, the notification centre and images
-- from scripts. The argument is a fresh folder the script may write into.
local dir = ...
local key = "services_test_" .. tostring(os.time()) .. "_" .. tostring(math.random(1, 1e9))

-- Settings: defaults for missing keys, conversions, nil safety.
local ud = CCUserDefault:sharedUserDefault()
assert(tolua.type(ud) == "CCUserDefault" and ud == CCUserDefault:sharedUserDefault())
assert(ud:getIntegerForKey(key .. "i") == 0 and ud:getBoolForKey(key .. "b") == false)
assert(ud:getFloatForKey(key .. "f") == 0 and ud:getDoubleForKey(key .. "d") == 0)
assert(ud:getStringForKey(key .. "s") == "")
ud:setIntegerForKey(key .. "i", 7.9)
ud:setBoolForKey(key .. "b", true)
ud:setFloatForKey(key .. "f", 0.5)
ud:setDoubleForKey(key .. "d", 1e300)
ud:setStringForKey(key .. "s", "\228\184\173 text")
ud:setStringForKey(key .. "empty")
assert(ud:getIntegerForKey(key .. "i") == 7 and ud:getBoolForKey(key .. "b") == true)
assert(ud:getFloatForKey(key .. "f") == 0.5 and ud:getDoubleForKey(key .. "d") == 1e300)
assert(ud:getStringForKey(key .. "s") == "\228\184\173 text" and ud:getStringForKey(key .. "empty") == "")
ud:setBoolForKey(key .. "b")
assert(ud:getBoolForKey(key .. "b") == false, "an absent boolean stores false")
-- nil keys do nothing harmful.
ud:setIntegerForKey(nil, 3)
assert(ud:getIntegerForKey(nil) == 0 and ud:getStringForKey(nil) == "")
ud:flush()
assert(CCUserDefault:getXMLFilePath():match("UserDefault%.xml$"))
for _, f in ipairs({
  function() ud.getIntegerForKey(nil, "k") end,
  function() ud.getIntegerForKey(CCNode:create(), "k") end,
  function() ud:delete() end,
}) do assert(not pcall(f)) end

-- Purging cuts the script's value loose; the next store reads the same file.
CCUserDefault:purgeSharedUserDefault()
assert(not pcall(function() return ud:getIntegerForKey(key .. "i") end), "a purged store is gone")
ud = CCUserDefault:sharedUserDefault()
assert(ud:getIntegerForKey(key .. "i") == 7)

-- Notifications reach Lua observers with the name; each observer its own handler.
local nc = CCNotificationCenter:sharedNotificationCenter()
local heard = {}
local owner, other = CCNode:create(), CCNode:create()
nc:registerScriptObserver(owner, function(name) heard[#heard + 1] = "a:" .. name end, key)
nc:registerScriptObserver(owner, function(name) heard[#heard + 1] = "dup" end, key)
nc:registerScriptObserver(other, function(name) heard[#heard + 1] = "b:" .. name end, key)
nc:registerScriptObserver(nil, function(name) heard[#heard + 1] = "nil:" .. name end, key)
assert(nc:getObserverHandlerByName(key) > 0 and nc:getObserverHandlerByName("") == -1)
assert(nc:getObserverHandlerByName(key .. "none") == -1 and nc:getScriptHandler() == 0)
nc:postNotification(key)
nc:postNotification(key, nil)
nc:postNotification(key, owner)
assert(table.concat(heard, ",") == ("a:K,b:K,nil:K,"):rep(3):sub(1, -2):gsub("K", key), table.concat(heard, ","))
heard = {}
nc:unregisterScriptObserver(owner, key)
assert(nc:removeAllObservers(other) == 1)
nc:postNotification(key)
assert(table.concat(heard, ",") == "nil:" .. key)
nc:unregisterScriptObserver(nil, key)
assert(nc:getObserverHandlerByName(key) == -1)
-- Not an engine object: the one-argument form runs (posts with no object).
heard = {}
nc:registerScriptObserver(owner, function(name) heard[#heard + 1] = name end, key)
nc:postNotification(key, ccp(1, 1))
assert(#heard == 1)
nc:unregisterScriptObserver(owner, key)
assert(not pcall(function() nc:delete() end), "a script cannot destroy the shared centre")
assert(nc == CCNotificationCenter:sharedNotificationCenter())
-- A centre of the script's own.
local own = CCNotificationCenter:new()
heard = {}
own:registerScriptObserver(owner, function(name) heard[#heard + 1] = name end, "own")
own:postNotification("own")
nc:postNotification("own")
assert(#heard == 1)
own:delete()
assert(not pcall(function() own:postNotification("own") end), "a deleted centre is gone")
local collected = CCNotificationCenter()
collected = nil
collectgarbage()

-- Images: text rendered into a bitmap, saved and read back, data from strings.
local image = CCImage:new_local()
assert(image:getWidth() == 0 and image:getDataLen() == 0 and image:getData() == nil)
assert(image:initWithString("Hi \228\184\173", 0, 0, CCImage.kAlignCenter, "", 20))
assert(image:getWidth() > 0 and image:getHeight() > 0 and image:getBitsPerComponent() == 8)
assert(type(image:getData()) == "string" and #image:getData() <= image:getDataLen() * 4)
local path = dir .. "/text.png"
assert(image:saveToFile(path, false))
local back = CCImage()
assert(back:initWithImageFile(path) and back:getWidth() == image:getWidth() and back:hasAlpha())
local f = io.open(path, "rb"); local png = f:read("*a"); f:close()
local fromData = CCImage()
assert(fromData:initWithImageData(png, #png) and fromData:getHeight() == image:getHeight())
local clamped = CCImage()
assert(clamped:initWithImageData(png, #png * 100), "a length beyond the string is clamped")
assert(not CCImage():initWithImageData(png), "no length, no image")
assert(not CCImage():initWithImageData(nil, 10))
assert(not CCImage():initWithImageData(CCNode:create(), 10), "only strings carry data")
assert(not CCImage():initWithImageData(png:sub(1, 40), 40), "a cut file does not decode")
local raw = CCImage()
assert(raw:initWithImageData(("\255\0\0\255"):rep(4), 16, CCImage.kFmtRawData, 2, 2, 8))
assert(raw:getWidth() == 2 and raw:getData() == "\255")
assert(not CCImage():initWithImageData(("\255"):rep(4), 4, CCImage.kFmtRawData, 100, 100, 8))
assert(not CCImage():initWithImageFile(dir .. "/missing.png"))
assert(not pcall(function() CCImage.getWidth(CCNode:create()) end))
