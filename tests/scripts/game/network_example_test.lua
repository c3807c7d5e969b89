-- network_example_test.lua: the example of docs/scripts-notes.md (Talking to
-- the game server), copied as the page gives it, against the game-server peer:
-- the HELLO and the heartbeat reach the server as the messages they were meant
-- to be, and the WELCOME is read field by field from the kept array.
local s = require "game.support"

local serverIp, serverPort = "127.0.0.1", TEST.port
local welcomed = {}
local function onWelcome(level, text)
    welcomed[#welcomed + 1] = {level = level, text = text}
end

-- From the page:
local HELLO, WELCOME, PING = 1, 2, 99   -- this game's message ids

SocketConnection:create(serverIp, serverPort)

-- The heartbeat: filled once, sent every 5 s while connected.
local beat = SocketConnection:getHeartBeat()
beat:setPosition(4)                     -- past the length
beat:writeShort(PING)
SocketConnection:setHeartBeatInterval(5000)

local replies = SocketConnection:getAllResponse()   -- the same array every frame
local greeted = false
local function poll()
    local state = SocketConnection:getSocketState()
    if state == kConnectSuccess and not greeted then
        greeted = true
        -- HELLO(1, "runner1")
        local hello = Request:create()
        hello:setPosition(4)            -- past the length
        hello:writeShort(HELLO)
        hello:writeInt(1)
        hello:writeUtf8("runner1")
        SocketConnection:send(hello)    -- its bytes are queued: the request is ours to release
        hello:release()
        SocketConnection:startHeartBeat(true)   -- and a first beat now
    end
    for i = 0, replies:count() - 1 do
        local reply = tolua.cast(replies:objectAtIndex(i), "Response")
        reply:setPosition(4)            -- past the length (or: local length = reply:readInt())
        if reply:readShort() == WELCOME then
            onWelcome(reply:readInt(), reply:readUtf8())
        end
    end
    replies:removeAllObjects()
end
local pollEntry = CCDirector:sharedDirector():getScheduler():scheduleScriptFunc(poll, 0, false)
-- End of the page's example.

local scheduler = CCDirector:sharedDirector():getScheduler()
local function framesUntil(cond)
    return s.waitUntil(function()
        test.frame()
        return cond()
    end)
end

assert(test.peerAccept(), "the peer sees the client")
assert(framesUntil(function() return greeted end), "greets once connected")
-- On a slow machine a periodic beat may leave before the HELLO.
local beatBytes = s.be32(2) .. s.be16(99)
local got = test.peerRead()
while got == beatBytes do got = test.peerRead() end
assert(got == s.be32(15) .. s.be16(1) .. s.be32(1) .. s.utf8("runner1"), s.hex(got or ""))
got = test.peerRead()
assert(got == beatBytes, "the first beat: " .. s.hex(got or ""))

-- Another message first, then the WELCOME, in one write.
assert(test.peerSend(s.frame(s.be16(7) .. s.be32(-1)) ..
    s.frame(s.be16(2) .. s.be32(12) .. s.utf8("forest"))))
assert(framesUntil(function() return #welcomed == 1 end), "the WELCOME is read")
assert(welcomed[1].level == 12 and welcomed[1].text == "forest",
    tostring(welcomed[1].level) .. " " .. tostring(welcomed[1].text))
assert(replies:count() == 0, "the poll empties the array")

scheduler:unscheduleScriptEntry(pollEntry)
SocketConnection:dispose()
