-- class_chains_test.lua: the game's class tables keep their chains as the
-- engine's do. A metatable that would make a chain circular is refused by
-- setmetatable and debug.setmetatable alike and changes nothing; a chain made
-- circular all the same (by the library's own setmetatable, which a script can
-- reach) raises at every walk of it or finds nothing, never hangs. With the JIT
-- compiler on and off.
local names = { "Animation", "CommonApi", "NumberTo", "ProgressTo", "Request", "Response", "SocketConnection",
                "VersionUpdate" }
local getmeta = debug.getmetatable

-- The library's setmetatable, from the wrapped one's upvalues.
local librarySet
for i = 1, 16 do
    local name, value = debug.getupvalue(setmetatable, i)
    if name == "setmetatable" then librarySet = value end
end
assert(type(librarySet) == "function", "the library's setmetatable")

local function refused(set, t, mt, what)
    local before = getmeta(t)
    local ok, err = pcall(set, t, mt)
    if ok then
        librarySet(t, before)
        error(what .. ": accepted", 2)
    end
    assert(tostring(err):find("circular", 1, true), what .. ": " .. tostring(err))
    assert(getmeta(t) == before, what .. ": the metatable stays")
end

local function guards()
    for _, setter in ipairs({ { "setmetatable", setmetatable }, { "debug.setmetatable", debug.setmetatable } }) do
        local set = setter[2]
        for _, name in ipairs(names) do
            local class = _G[name]
            refused(set, class, class, setter[1] .. ": " .. name .. " under itself")
            assert(tostring(select(2, pcall(set, class, class))):find(name, 1, true), "the error names " .. name)
        end
        -- Two classes under each other: the second step closes the circle.
        for _, pair in ipairs({ { "Request", "Response" }, { "CommonApi", "SocketConnection" },
                                { "NumberTo", "Animation" }, { "VersionUpdate", "ProgressTo" } }) do
            local a, b = _G[pair[1]], _G[pair[2]]
            local before = getmeta(a)
            set(a, b)
            refused(set, b, a, setter[1] .. ": " .. pair[1] .. " and " .. pair[2])
            set(a, before)
        end
        -- An engine base under a game class.
        refused(set, CCObject, Request, setter[1] .. ": CCObject under Request")
        refused(set, CCActionInterval, Animation, setter[1] .. ": CCActionInterval under Animation")
    end
end

-- Walks of chains made circular behind the guards.
local function walks()
    local r = Request:create()
    for _, name in ipairs(names) do
        local class = _G[name]
        local before = getmeta(class)
        librarySet(class, class)
        local ok, err = pcall(function()
            for _ = 1, 30 do
                assert(class.noSuchName == nil, name .. ": a name found in a circle")
                assert(class[1] == nil, name .. ": an index found in a circle")
            end
            if name == "Request" then
                for _, walk in ipairs({ function() return r.noSuchName end, function() return r[1] end,
                                        function() r.x = 1 end, function() r[2] = 1 end }) do
                    local walked, why = pcall(walk)
                    assert(walked and why == nil or tostring(why):find("circular", 1, true),
                           "a walk of a circle: " .. tostring(why))
                end
            end
        end)
        librarySet(class, before)
        assert(ok, err)
    end
    r:release()
    -- Lookups after all that.
    local q = Request:create()
    q:writeInt(7)
    assert(q:getPosition() == 4)
    q:release()
end

for _, mode in ipairs({ "off", "on" }) do
    jit[mode]()
    guards()
    walks()
end
jit.on()
return "ok"
