-- audio_test.lua: the audio facade and the boxed integer from a script. The
-- argument is "device" (an output device opened) or "nodevice" (none at all).
local mode = ...
local MUTED, NO_SOURCE = 267312043, 267313068

local function le(n, bytes)
  local t = {}
  for i = 1, bytes do
    t[i] = string.char(n % 256)
    n = math.floor(n / 256)
  end
  return table.concat(t)
end
-- A mono 16-bit PCM WAV file of the given length.
local function writeWav(path, frames, rate)
  local samples = {}
  for i = 0, frames - 1 do samples[#samples + 1] = le(math.floor(math.sin(i * 0.3) * 8000) % 65536, 2) end
  local data = table.concat(samples)
  local f = assert(io.open(path, "wb"))
  f:write("RIFF", le(36 + #data, 4), "WAVE", "fmt ", le(16, 4), le(1, 2), le(1, 2), le(rate, 4),
          le(rate * 2, 4), le(2, 2), le(16, 2), "data", le(#data, 4), data)
  f:close()
  return path
end
local check = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "support/check.lua")
local fails = check.fails

local base = os.tmpname()
local hit = writeWav(base .. "-hit.wav", 800, 8000)
local song = writeWav(base .. "-song.wav", 8000, 8000)
local missing = base .. "-missing.wav"

local audio = SimpleAudioEngine:sharedEngine()
assert(audio == SimpleAudioEngine:sharedEngine(), "one facade")
assert(tolua.type(audio) == "SimpleAudioEngine")

-- Effects.
assert(audio:playEffect(missing) == MUTED, "a file that cannot be loaded")
assert(audio:playEffect(nil) == MUTED, "no file name")
local id = audio:playEffect(hit)
if mode == "device" then
  assert(id ~= MUTED and id ~= NO_SOURCE and id > 0 and id == math.floor(id), "a source id: " .. id)
  local again = audio:playEffect(hit, true)
  assert(again ~= MUTED and again ~= NO_SOURCE and again ~= id, "the next source in turn")
  audio:pauseEffect(again)
  audio:resumeEffect(again)
  audio:stopEffect(again)
else
  assert(id == MUTED, "without a device nothing plays: " .. id)
end
for _, v in ipairs({ id, MUTED, NO_SOURCE, -1, 2 ^ 40, 0 / 0 }) do
  audio:pauseEffect(v); audio:resumeEffect(v); audio:stopEffect(v)
end
audio:stopEffect()
audio:preloadEffect(hit); audio:preloadEffect(missing); audio:preloadEffect(nil)
audio:pauseAllEffects(); audio:resumeAllEffects(); audio:stopAllEffects()
audio:unloadEffect(hit); audio:unloadEffect(nil)

-- Volumes are clamped to 0..1; an absent number is 0.
for _, case in ipairs({ { 0.5, 0.5 }, { 1.5, 1 }, { -0.2, 0 }, { 0 / 0, 1 }, { nil, 0 } }) do
  audio:setEffectsVolume(case[1])
  assert(math.abs(audio:getEffectsVolume() - case[2]) < 1e-6, "effects volume " .. tostring(case[1]))
  audio:setBackgroundMusicVolume(case[1])
  assert(math.abs(audio:getBackgroundMusicVolume() - case[2]) < 1e-6, "music volume " .. tostring(case[1]))
end
audio:setEffectsVolume(1); audio:setBackgroundMusicVolume(1)

-- Music.
assert(audio:willPlayBackgroundMusic())
audio:preloadBackgroundMusic(song)
audio:playBackgroundMusic(song)
assert(audio:isBackgroundMusicPlaying(), "music plays")
audio:pauseBackgroundMusic()
assert(not audio:isBackgroundMusicPlaying(), "paused")
audio:resumeBackgroundMusic()
assert(audio:isBackgroundMusicPlaying(), "resumed")
audio:rewindBackgroundMusic()
audio:stopBackgroundMusic(true)
assert(not audio:isBackgroundMusicPlaying(), "stopped")
audio:playBackgroundMusic(song, true)
assert(audio:isBackgroundMusicPlaying(), "looping")
audio:stopBackgroundMusic()
assert(not audio:isBackgroundMusicPlaying())
audio:playBackgroundMusic(missing)
assert(not audio:isBackgroundMusicPlaying(), "music that cannot be opened does not play")
audio:playBackgroundMusic(nil)
audio:stopBackgroundMusic()

-- Wrong self: a Lua error, never a crash.
fails(function() return SimpleAudioEngine.playEffect(CCArray:create(), hit) end, "invalid 'self'")
fails(function() return SimpleAudioEngine.stopAllEffects(nil) end, "invalid 'self'")
fails(function() return SimpleAudioEngine.isBackgroundMusicPlaying(CCPoint(1, 2)) end, "invalid 'self'")

-- Boxed integers: truncated, and kept by containers after Lua lets go of them.
for _, case in ipairs({ { 7.9, 7 }, { -3.9, -3 }, { nil, 0 }, { "12", 12 }, { 2 ^ 32 + 5, 5 } }) do
  assert(CCInteger:create(case[1]):getValue() == case[2], "create " .. tostring(case[1]))
end
assert(tolua.type(CCInteger:create(1)) == "CCInteger")
local owned = CCInteger:new(4)
assert(owned:getValue() == 4 and owned:retainCount() == 1, "new holds its own reference")
owned:release()
local kept = CCArray:create()
do kept:addObject(CCInteger(9)); kept:addObject(CCInteger:new_local(10)) end
collectgarbage(); collectgarbage()
local first, second = tolua.cast(kept:objectAtIndex(0), "CCInteger"), tolua.cast(kept:objectAtIndex(1), "CCInteger")
assert(first:getValue() == 9 and second:getValue() == 10,
       "a collected value does not free what the array holds")
assert(CCInteger():getValue() == 0)
fails(function() return CCInteger.getValue(CCString:create("1")) end, "invalid 'self'")

os.remove(base); os.remove(hit); os.remove(song)
return "ok"
