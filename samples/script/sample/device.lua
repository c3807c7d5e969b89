-- device.lua: asks the game's utility API (CommonApi) about the device. Commands
-- and answers are JSON texts; "type" picks the command.
local support = require "script.sample.support"

local device = {}

-- The text of a "name":"text" or "name":number member of a flat JSON object.
local function member(json, name)
  return json:match('"' .. name .. '":"(.-)"') or json:match('"' .. name .. '":([%w%.%-]+)')
end

function device.report()
  support.try("device report", { "CommonApi" }, function()
    local info = CommonApi:syncRequest('{"type":1}')
    support.log("device: model %s, channel %s, writable folder %s",
                tostring(member(info, "model")), tostring(member(info, "channel")),
                tostring(member(info, "sdPath")))
    local net = CommonApi:syncRequest('{"type":2}')
    support.log("network available: %s", tostring(member(net, "isAvailable")))
    -- Commands the API does not know answer {"value":0}.
    support.log("unknown command answers %s", CommonApi:syncRequest('{"type":999}'))
  end)
end

return device
