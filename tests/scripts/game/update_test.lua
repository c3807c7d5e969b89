-- update_test.lua: a script runs a whole hot update against the HTTP server
-- on 127.0.0.1: the version text, the package's size, a download cut short and
-- resumed, unpacking refused without the right digest, unpacking with it, and
-- the replaced script loaded through the search paths.
local s = require "game.support"

local vu = VersionUpdate:create()

-- Waits for the download or unpack to end; its final state.
local function finish()
    return s.waitUntil(function()
        local state = vu:getState()
        if state ~= kUpdateNone and state ~= kUpdateProgress then return state end
    end)
end

local function loadTarget()
    package.loaded["game.update_target"] = nil
    return require "game.update_target"
end

assert(loadTarget() == "bundled")
vu:setFirstSearchPath(TEST.updateDir)

local text = vu:getVersionCode(TEST.base .. "/version.txt", 5)
assert(vu:getState() == kUpdateSuccess, text)
local digest = text:match("sha256=(%x+)")
local pkgUrl = TEST.base .. text:match("package=(%S+)")
assert(digest and #digest == 64, text)
assert(vu:getVersionCode(TEST.base .. "/no-version.txt", 5) == "0")
assert(vu:getState() == kUpdateFail)

local size = vu:getAssertFileSize(pkgUrl, 5)
assert(vu:getState() == kUpdateSuccess and size > 4000, size)
assert(vu:getAssertFileSize(TEST.base .. "/no-package.zip", 5) == -1)
assert(vu:getState() == kUpdateFail)

-- The first part, then the rest from where the file ends.
vu:downloadAssertFile(pkgUrl, 5, TEST.download, "0-999")
assert(finish() == kUpdateSuccess)
assert(s.fileSize(TEST.download) == 1000)
vu:downloadAssertFile(pkgUrl, 5, TEST.download, s.fileSize(TEST.download) .. "-")
assert(finish() == kUpdateSuccess)
assert(s.fileSize(TEST.download) == size and vu:getProgress() == 100)
local ranges = test.httpRanges()
assert(ranges[#ranges - 1] == "bytes=0-999" and ranges[#ranges] == "bytes=1000-")
-- Asking past the end (416) fails and leaves the file alone.
vu:downloadAssertFile(pkgUrl, 5, TEST.download, size .. "-")
assert(finish() == kUpdateFail and s.fileSize(TEST.download) == size)

-- A wrong digest, or none: nothing is unpacked and the bundled script stays.
local last = digest:sub(64) == "0" and "1" or "0"
vu:uncompress(TEST.download, digest:sub(1, 63) .. last)
assert(finish() == kUpdateFail)
vu:uncompress(TEST.download)
assert(finish() == kUpdateFail)
vu:uncompress(TEST.download, "")
assert(finish() == kUpdateFail)
assert(s.fileSize(TEST.updateDir .. "game/update_target.lua") == nil)
assert(loadTarget() == "bundled")

-- The right digest (either case): the package's script takes the bundled
-- one's place, though the file utilities had resolved the name before.
vu:uncompress(TEST.download, digest:upper())
assert(finish() == kUpdateSuccess)
assert(loadTarget() == "updated")
local files = CCFileUtils:sharedFileUtils()
assert(files:fullPathForFilename("game/update_target.lua") ==
    TEST.updateDir .. "game/update_target.lua")

-- A package whose digest matches but whose names climb out of the folder is
-- refused as a whole: not even its good entries land.
vu:downloadAssertFile(TEST.base .. "/evil.zip", 5, TEST.evilDownload, nil)
assert(finish() == kUpdateSuccess)
vu:uncompress(TEST.evilDownload, text:match("evil=(%x+)"))
assert(finish() == kUpdateFail)
assert(s.fileSize(TEST.dir .. "escape.lua") == nil)
assert(loadTarget() == "updated")
vu:resetState()
assert(vu:getState() == kUpdateNone)
