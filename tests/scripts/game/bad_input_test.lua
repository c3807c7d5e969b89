-- bad_input_test.lua: what a hot-updated script may pass to the network and
-- update services by mistake. Each case either raises a Lua error whose text
-- names the problem (err) or goes on with the empty value (gives); none may
-- crash or touch memory outside the buffers.
local s = require "game.support"
local NIL = {}

SocketConnection:create("127.0.0.1", TEST.port)
assert(s.waitUntil(function()
    return SocketConnection:getSocketState() == kConnectSuccess
end))
assert(test.peerAccept())
assert(test.peerSend(s.frame("\1\2")))
local response = s.waitUntil(function() return s.response(1) end)
assert(response, "a response to misuse")

local req = Request:create()
req:setPosition(4)
local node = CCNode:create()
local dead = Request:create()
dead:release()
local vu = VersionUpdate:create()
local big = string.rep("x", 3000)
local huge = string.rep("x", 70000)

local function grows(f)
    return function()
        local before = req:getPosition()
        f()
        return req:getPosition() - before
    end
end

local function count(...) return select("#", ...) end

local cases = {
    -- Selves.
    {"nil self", function() Request.writeByte(nil, 1) end, err = "invalid 'self' in 'writeByte'"},
    {"a table as self", function() return Request.getPosition({}) end, err = "invalid 'self'"},
    {"a node as a Request", function() Request.writeInt(node, 1) end, err = "expected Request"},
    {"a Request as a Response", function() return Response.readByte(req) end,
        err = "expected Response"},
    {"a Response as a Request", function() Request.writeByte(response, 1) end,
        err = "expected Request"},
    {"a released request", function() return dead:getPosition() end, err = "destroyed"},
    {"a node cast to Request", function()
        return tolua.cast(CCNode:create(), "Request")
    end, gives = NIL},

    -- Positions.
    {"negative position", function() req:setPosition(-1) end, err = "outside 0..2048"},
    {"position past the buffer", function() req:setPosition(2049) end, err = "outside"},
    {"position of 2^40", function() req:setPosition(2 ^ 40 + 4) end, err = "outside"},
    {"position NaN", function() req:setPosition(0 / 0) end, err = "outside"},
    {"position as a table is 0", function()
        req:setPosition({})
        local p = req:getPosition()
        req:setPosition(4)
        return p
    end, gives = 0},
    {"response position past the frame", function() response:setPosition(7) end,
        err = "outside 0..6"},
    -- Positions are cut toward zero before the check: just above -1 is 0.
    {"position -0.5 is 0", function()
        req:setPosition(-0.5)
        local p = req:getPosition()
        req:setPosition(4)
        return p
    end, gives = 0},
    {"position -0.999 is 0", function()
        req:setPosition(-0.999)
        local p = req:getPosition()
        req:setPosition(4)
        return p
    end, gives = 0},
    {"response position -0.5 is 0", function()
        response:setPosition(-0.5)
        return response:getPosition()
    end, gives = 0},

    -- Writes that do not fit.
    {"a text longer than the buffer", function() req:writeUtf8(big) end, err = "Request overflow"},
    {"a text longer than its count", function() req:writeUtf8(huge) end, err = "16%-bit count"},
    {"a short at the last byte", function()
        req:setPosition(2047)
        req:writeShort(1)
    end, err = "Request overflow"},
    {"a refused write changes nothing", function() return req:getPosition() end, gives = 2047},
    {"the last byte fits", function()
        req:writeByte(1)
        return req:getPosition()
    end, gives = 2048},
    {"a double past the end", function() req:writeDouble(1) end, err = "Request overflow"},
    {"back to the start", function()
        req:setPosition(4)
        return req:getPosition()
    end, gives = 4},

    -- An object where a number or a text goes is a mistake; other wrong types
    -- proceed with the empty value. Errors name the function, tail calls too.
    {"an object as a number", function() req:writeInt(node) end,
        err = "bad argument #2 to 'writeInt' %(expected number%)"},
    {"an object as a number in a tail call", function() return req:writeShort(node) end,
        err = "bad argument #2 to 'writeShort' %(expected number%)"},
    {"an object as a text", function() req:writeUtf8(node) end,
        err = "bad argument #2 to 'writeUtf8' %(expected string%)"},
    {"an object as a position", function() return req:setPosition(req) end,
        err = "bad argument #2 to 'setPosition' %(expected number%)"},
    {"a wrong self in a tail call", function() return Request.getPosition(node) end,
        err = "invalid 'self' in 'getPosition' %(expected Request%)"},
    {"a table as a number", grows(function() req:writeInt({}) end), gives = 4},
    {"nil as a text", grows(function() req:writeUtf8(nil) end), gives = 2},
    {"a table as a text", grows(function() req:writeUtf8({}) end), gives = 2},
    {"writeRequest of nil", grows(function() req:writeRequest(nil) end), gives = 0},
    {"writeRequest of a table", function() req:writeRequest({}) end,
        err = "bad argument #2 to 'writeRequest' %(expected Request%)"},
    {"writeRequest of a text", function() req:writeRequest("req") end,
        err = "bad argument #2 to 'writeRequest' %(expected Request%)"},
    {"writeRequest of a node", function() req:writeRequest(node) end, err = "expected Request"},
    {"writeRequest of a released request", function() req:writeRequest(dead) end,
        err = "destroyed"},

    -- Reads past the end of the frame.
    {"readInt past the end", function()
        response:setPosition(4)
        return response:readInt()
    end, gives = 0},
    {"the position stays", function() return response:getPosition() end, gives = 4},
    {"readUtf8 at the end", function()
        response:setPosition(6)
        return response:readUtf8()
    end, gives = NIL},
    {"readUtf8 whose count runs past the end", function()
        -- \1\2 is a count of 258 bytes in a frame of 2.
        response:setPosition(4)
        return response:readUtf8()
    end, gives = NIL},
    {"readDouble past the end", function()
        response:setPosition(4)
        return response:readDouble()
    end, gives = 0},
    {"readByte in range", function()
        response:setPosition(5)
        return response:readByte()
    end, gives = 2},
    {"readByte at the end", function() return response:readByte() end, gives = 0},

    -- The connection.
    {"send of nil", function() SocketConnection:send(nil) end, gives = NIL},
    {"send of a node", function() SocketConnection:send(node) end, err = "expected Request"},
    {"send of a table", function() SocketConnection:send({}) end,
        err = "bad argument #2 to 'send' %(expected Request%)"},
    {"send of a released request", function() SocketConnection:send(dead) end,
        err = "destroyed"},
    {"a port past 65535", function() SocketConnection:create("127.0.0.1", 70000) end,
        err = "outside 1..65535"},
    {"no port", function() SocketConnection:create("127.0.0.1") end, err = "outside 1..65535"},
    {"the dot form loses the address", function()
        SocketConnection.create("127.0.0.1", TEST.port)
    end, err = "outside 1..65535"},
    {"a negative heartbeat interval", function() SocketConnection:setHeartBeatInterval(-5) end,
        err = "negative"},
    {"a heartbeat interval that is not a number", function()
        SocketConnection:setHeartBeatInterval(0 / 0)
    end, err = "interval is not a number"},
    {"getIp of nil", function() return SocketConnection:getIp(nil) end, gives = NIL},
    {"getIp of a table", function() return SocketConnection:getIp({}) end, gives = NIL},

    -- The update client: nil self or text skips the call.
    {"getVersionCode with a nil self", function()
        return count(VersionUpdate.getVersionCode(nil, TEST.base .. "/v"))
    end, gives = 0},
    {"getVersionCode without a URL", function() return count(vu:getVersionCode(nil, 5)) end,
        gives = 0},
    {"getAssertFileSize without a URL", function() return count(vu:getAssertFileSize()) end,
        gives = 0},
    {"download without a file", function()
        vu:resetState()
        vu:downloadAssertFile(TEST.base .. "/x", 5, nil, "0-")
        return vu:getState()
    end, gives = kUpdateNone},
    {"uncompress without a path", function()
        vu:uncompress(nil, string.rep("0", 64))
        return vu:getState()
    end, gives = kUpdateNone},
    {"getState with a nil self", function() return (VersionUpdate.getState(nil)) end,
        err = "invalid 'self' in 'getState'"},
    {"a Request as the update client", function() return (VersionUpdate.getProgress(req)) end,
        err = "expected VersionUpdate"},
    {"a missing package", function()
        vu:setFirstSearchPath(TEST.updateDir)
        vu:uncompress(TEST.dir .. "none.zip", string.rep("0", 64))
        return s.waitUntil(function()
            local state = vu:getState()
            if state ~= kUpdateNone then return state end
        end)
    end, gives = kUpdateFail},
    {"a digest that is not hex", function()
        vu:uncompress(TEST.dir .. "none.zip", "not a digest")
        return s.waitUntil(function()
            local state = vu:getState()
            if state ~= kUpdateNone then return state end
        end)
    end, gives = kUpdateFail},
}

local failures = {}
for _, case in ipairs(cases) do
    local name, run = case[1], case[2]
    local ok, result = pcall(run)
    if case.err then
        if ok then
            failures[#failures + 1] = name .. ": no error"
        elseif not tostring(result):find(case.err) then
            failures[#failures + 1] = name .. ": " .. tostring(result)
        end
    elseif not ok then
        failures[#failures + 1] = name .. ": " .. tostring(result)
    else
        local want = case.gives
        if want == NIL then want = nil end
        if result ~= want then
            failures[#failures + 1] = name .. ": gave " .. tostring(result)
        end
    end
end
assert(#failures == 0, table.concat(failures, "\n"))

-- Numbers beyond a field's range keep their low bits; texts stop at a zero
-- byte; a number stands for its text. The peer sees exactly these bytes.
req:setPosition(4)
req:writeByte(300)
req:writeShort(70000)
req:writeInt(2 ^ 32 + 5)
req:writeInt(-1.9)
req:writeInt(1e300)
req:writeUtf8("a\0b")
req:writeUtf8(12)
SocketConnection:send(req)
local got = test.peerRead()
local expected = s.be32(22) .. "\44" .. "\17\112" .. "\0\0\0\5" .. "\255\255\255\255" ..
    "\0\0\0\0" .. s.utf8("a") .. s.utf8("12")
assert(got == expected, s.hex(got or ""))
req:release()
SocketConnection:dispose()
