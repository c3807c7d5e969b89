-- registration_test.lua: the game's service tables and constants as the
-- scripts find them after start-up.
local s = require "game.support"

local constants = {
    kSocketNone = 0, kSocketWait = 1, kSocketSuccess = 2, kSocketFail = 3,
    kConnectWait = 4, kConnectSuccess = 5, kConnectFail = 6,
    kUpdateNone = 0, kUpdateProgress = 1, kUpdateFail = 2, kUpdateSuccess = 3,
}
for name, value in pairs(constants) do
    assert(rawget(_G, name) == value, name)
end
-- Constants live in the global table, not in the class tables.
assert(SocketConnection.kConnectSuccess == nil and VersionUpdate.kUpdateFail == nil)

for _, name in ipairs{"Request", "Response", "SocketConnection", "VersionUpdate"} do
    assert(type(rawget(_G, name)) == "table", name)
end
assert(rawget(_G, "GraySprite") == nil, "a type name only")
assert(Response.create == nil, "responses come from the connection only")

-- create ignores what stands at index 1: dot and colon forms agree.
local a, b = Request.create(), Request:create()
assert(tolua.type(a) == "Request" and tolua.type(b) == "Request" and a ~= b)
assert(a:getPosition() == 0)
a:release()
b:release()
assert(s.fails(a.getPosition, a):find("destroyed"), "the script's release ended it")

-- A Request is an engine object: the base's functions work on it, the
-- engine's containers take it, and the script's release ends it.
local r = Request:create()
assert(r:retainCount() == 1, "a plain new object, not autoreleased")
local array = CCArray:create()
array:addObject(r)
assert(r:retainCount() == 2)
assert(array:objectAtIndex(0) == r and tolua.type(array:objectAtIndex(0)) == "Request")
r:release()
r:setPosition(4)
r:writeInt(7)
assert(r:getPosition() == 8)
array:removeAllObjects()
assert(s.fails(r.getPosition, r):find("destroyed"), "a destroyed request is a dead value")

-- The one update client.
local vu = VersionUpdate:create()
assert(tolua.type(vu) == "VersionUpdate" and vu == VersionUpdate.create())
assert(vu:getState() == kUpdateNone and vu:getProgress() == 0)

-- The connection is a table of functions; the scripts never hold the object.
assert(SocketConnection:getSocketState() == kSocketNone)
assert(SocketConnection:getSendState() == 0)
assert(SocketConnection:getIp("127.0.0.1") == "127.0.0.1")
assert(SocketConnection:getAllResponse():count() == 0)
