-- audio_damaged_effect_test.lua: a damaged effect that a scene plays and
-- preloads every frame, then loads and unloads every frame, with the JIT
-- compiler on and off. The argument is the path of an Ogg Vorbis file cut off
-- after its first page; the test counts what the calls allocate.
local path = ...
local MUTED = 267312043
local audio = SimpleAudioEngine:sharedEngine()

local function frames(count)
  for _ = 1, count do
    assert(audio:playEffect(path) == MUTED, "a damaged effect plays nothing")
    audio:preloadEffect(path)
  end
end

-- Each unload forgets the failure, so every frame reads the file again.
local function cycles(count)
  for _ = 1, count do
    audio:preloadEffect(path)
    assert(audio:playEffect(path) == MUTED, "a damaged effect plays nothing")
    audio:unloadEffect(path)
  end
end

for _, run in ipairs({ frames, cycles }) do
  run(150)
  jit.off()
  local ok, err = pcall(run, 150)
  jit.on()
  if not ok then error(err, 0) end
end
