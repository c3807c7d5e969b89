-- kept_responses_test.lua: a script keeps the response array from one call and
-- from then on only counts it once a frame, as a game's scheduled function
-- does. The replies reach the kept array frame by frame, without another call
-- to the connection, before the frame's scheduled functions run.
local s = require "game.support"

local scheduler = CCDirector:sharedDirector():getScheduler()
SocketConnection:create("127.0.0.1", TEST.port)
local replies = SocketConnection:getAllResponse()
assert(s.waitUntil(function()
    return SocketConnection:getSocketState() == kConnectSuccess
end), "connects")
assert(test.peerAccept(), "the peer sees the client")
assert(replies:count() == 0)

-- No call to the connection from here to the end of the frames: only the
-- scheduler runs, as the director runs it once a frame.
local counts = {}
local entry = scheduler:scheduleScriptFunc(function()
    counts[#counts + 1] = replies:count()
end, 0, false)
local function framesUntil(n)
    return s.waitUntil(function()
        test.frame()
        return replies:count() >= n
    end)
end
for id = 1, 2 do
    assert(test.peerSend(s.frame(s.be16(id))))
    assert(framesUntil(id), "reply " .. id .. " reaches the kept array")
    assert(counts[#counts] == id, "the frame's scheduled function sees reply " .. id)
end
scheduler:unscheduleScriptEntry(entry)

for id = 1, 2 do
    local reply = tolua.cast(replies:objectAtIndex(id - 1), "Response")
    reply:setPosition(4)
    assert(reply:readShort() == id, "replies in arrival order")
end
assert(SocketConnection:getAllResponse() == replies and replies:count() == 2,
    "the array itself, not a copy")
replies:removeAllObjects()
SocketConnection:dispose()
