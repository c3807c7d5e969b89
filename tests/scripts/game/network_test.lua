-- network_test.lua: a script talks to the game server on 127.0.0.1: it
-- connects, sends typed fields, polls, reads the responses back field by
-- field, beats the heart, and outlives the connection's end.
local s = require "game.support"

local function connect()
    SocketConnection:create("127.0.0.1", TEST.port)
    assert(s.waitUntil(function()
        return SocketConnection:getSocketState() == kConnectSuccess
    end), "connects")
    assert(test.peerAccept(), "the peer sees the client")
end

assert(SocketConnection:getSocketState() == kSocketNone)
connect()

-- A message with a field of every kind, and a second one queued in the same
-- frame: they leave in order.
local message = Request:create()
message:setPosition(4)
message:writeByte(0x12)
message:writeShort(-2)
message:writeInt(1)
message:writeDouble(1.5)
message:writeUtf8("h\195\169llo")
assert(message:getPosition() == 27)
local second = Request:create()
second:setPosition(4)
second:writeInt(-1)
SocketConnection:send(message)
SocketConnection:send(second)
-- The connection keeps its own reference until the bytes are out.
message:release()
second:release()
assert(message:getPosition() == 27)

local expected = s.be32(23) .. "\18" .. "\255\254" .. "\0\0\0\1" ..
    "\0\0\0\0\0\0\248\63" .. s.utf8("h\195\169llo")
local got = test.peerRead()
assert(got == expected, s.hex(got or ""))
got = test.peerRead()
assert(got == s.be32(4) .. "\255\255\255\255", s.hex(got or ""))
assert(s.waitUntil(function()
    SocketConnection:getSocketState()
    return not pcall(second.getPosition, second)
end), "a sent request the script released is gone")
assert(s.fails(message.getPosition, message):find("destroyed"))

-- Two frames in one write, then a frame cut inside its length prefix.
local body = "\128" .. s.be16(65534) .. s.be32(0x01020304) .. "\0\0\0\0\0\0\248\63" ..
    s.utf8("ok") .. s.be16(0) .. s.be16(65535)
local third = s.frame(s.utf8("split") .. s.be32(7))
assert(test.peerSend(s.frame(body) .. s.frame("")))
assert(test.peerSend(third:sub(1, 3)))
test.sleep(700)
assert(test.peerSend(third:sub(4)))
assert(s.waitUntil(function() return SocketConnection:getAllResponse():count() == 3 end),
    "three responses")

local r = s.response(1)
assert(tolua.type(r) == "Response" and r:getPosition() == 0, "starts at the prefix")
assert(r:readInt() == #body)
assert(r:readByte() == -128)
assert(r:readShort() == -2)
assert(r:readInt() == 0x01020304)
assert(r:readDouble() == 1.5)
assert(r:readUtf8() == "ok")
local at = r:getPosition()
assert(r:readUtf8() == nil and r:getPosition() == at + 2, "a count of 0: nil, the count consumed")
assert(r:readUtf8() == nil and r:getPosition() == at + 4, "a negative count: nil")
-- Past the end of the frame: the empty values, and the position stays.
at = r:getPosition()
assert(r:readByte() == 0 and r:readShort() == 0 and r:readInt() == 0)
assert(r:readDouble() == 0 and r:readUtf8() == nil and r:getPosition() == at)
r:setPosition(4)
assert(r:readByte() == -128, "read again from the first field")

local empty = s.response(2)
assert(empty:readInt() == 0 and empty:getPosition() == 4 and empty:readByte() == 0)
local split = s.response(3)
split:setPosition(4)
assert(split:readUtf8() == "split" and split:readInt() == 7)

-- The scripts empty the array; a response they did not retain goes with it.
local all = SocketConnection:getAllResponse()
assert(all == SocketConnection:getAllResponse(), "the array itself, not a copy")
all:removeAllObjects()
assert(s.fails(r.readByte, r):find("destroyed"))

-- The heartbeat: the same request each time, filled by the script.
local beat = SocketConnection:getHeartBeat()
assert(beat == SocketConnection:getHeartBeat())
beat:setPosition(4)
beat:writeShort(99)
SocketConnection:startHeartBeat(false)
SocketConnection:startHeartBeat(true)
got = test.peerRead()
assert(got == s.be32(2) .. s.be16(99), s.hex(got or ""))
SocketConnection:setHeartBeatInterval(200)
got = test.peerRead()
assert(got == s.be32(2) .. s.be16(99), "a periodic beat")
SocketConnection:setHeartBeatInterval(1e20)  -- beyond any interval: no more beats

-- The peer goes away: the state says so.
test.peerClose()
assert(s.waitUntil(function()
    return SocketConnection:getSocketState() == kConnectFail
end), "a closed peer ends the connection")

-- Disposal destroys the heartbeat and the response array: the values the
-- script still holds are dead, and the next call finds a fresh connection.
SocketConnection:dispose()
assert(s.fails(beat.getPosition, beat):find("destroyed"))
assert(s.fails(all.count, all):find("destroyed"))
assert(SocketConnection:getSocketState() == kSocketNone)
connect()
SocketConnection:dispose()
