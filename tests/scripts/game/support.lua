-- support.lua: helpers of the game service scripts: waiting on the service
-- threads, and building and showing protocol bytes.
local M = {}

-- Polls cond every 10 ms until it gives a true value (returned) or ms pass
-- (a minute by default: the limit guards a wait that never ends, and the
-- service threads of a sanitized host on a busy machine may take seconds).
function M.waitUntil(cond, ms)
    local deadline = test.clock() + (ms or 60000)
    repeat
        local value = cond()
        if value then return value end
        test.sleep(10)
    until test.clock() > deadline
    return nil
end

function M.be16(n)
    n = n % 65536
    return string.char(math.floor(n / 256), n % 256)
end

function M.be32(n)
    n = n % 4294967296
    return M.be16(math.floor(n / 65536)) .. M.be16(n % 65536)
end

-- A frame of the game protocol: the body's length, big-endian, then the body.
function M.frame(body)
    return M.be32(#body) .. body
end

function M.utf8(text)
    return M.be16(#text) .. text
end

function M.hex(bytes)
    return (bytes:gsub(".", function(c) return string.format("%02X ", c:byte()) end))
end

-- pcall that insists on a failure and gives its message.
function M.fails(f, ...)
    local ok, message = pcall(f, ...)
    assert(not ok, "expected an error")
    return tostring(message)
end

-- The n-th received response, taken from the connection's array as a Response.
function M.response(n)
    local all = SocketConnection:getAllResponse()
    if all:count() < n then return nil end
    return tolua.cast(all:objectAtIndex(n - 1), "Response")
end

function M.fileSize(path)
    local f = io.open(path, "rb")
    if not f then return nil end
    local size = f:seek("end")
    f:close()
    return size
end

return M
