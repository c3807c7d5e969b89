-- platform.lua: the view, the file utilities and the audio facade given hostile
-- sizes, names and files.
local cases = {}
local nan = 0/0

cases.view = function()
  local view = CCEGLView:sharedOpenGLView()
  local frame = view:getFrameSize()
  local fw, fh = frame.width, frame.height
  local design = view:getDesignResolutionSize()
  local dw, dh = design.width, design.height
  for _, v in ipairs({ 0, -1, nan, 1/0, 1e30 }) do
    view:setDesignResolutionSize(v, v, 1); view:setDesignResolutionSize(64, v, 2)
    view:setDesignResolutionSize(v, 96, 99)
    view:setViewPortInPoints(v, v, v, v); view:setScissorInPoints(v, v, v, v)
    view:getVisibleSize(); view:getVisibleOrigin(); view:getScaleX()
  end
  for _, v in ipairs({ 0, -1, nan, 1/0 }) do
    view:setFrameSize(v, v)
  end
  view:setFrameSize(fw, fh)
  view:setDesignResolutionSize(dw, dh, 0)
  view:setTouchDelegate(nil)
  return function()
    touch(3, 1, 1, "begin"); touch(3, 1, 1, "end")
  end
end

cases.fileNames = function(tmp)
  local fu = CCFileUtils:sharedFileUtils()
  for _, name in ipairs({ "", "..", "/", "../../../../../etc/passwd", tmp .. "/folder.png", "absent",
                          string.rep("d/", 5000) .. "x", string.rep("y", 100000), "a\0b" }) do
    fu:fullPathForFilename(name)
    fu:fullPathFromRelativeFile(name, name)
    fu:fullPathFromRelativeFile(name, "")
    fu:loadFilenameLookupDictionaryFromFile(name)
  end
  fu:fullPathForFilename(nil); fu:fullPathFromRelativeFile(nil, nil)
  fu:loadFilenameLookupDictionaryFromFile(nil)
  fu:addSearchResolutionsOrder(""); fu:addSearchResolutionsOrder(nil)
  fu:addSearchPath(""); fu:addSearchPath(nil); fu:addSearchPath(string.rep("p", 10000))
  fu:getWritablePath()
  fu:loadFilenameLookupDictionaryFromFile(tmp .. "/corrupt.plist")
  fu:loadFilenameLookupDictionaryFromFile(tmp .. "/good.png")
  fu:fullPathForFilename("x")
  fu:purgeCachedEntries()
end

cases.audio = function(tmp)
  local audio = SimpleAudioEngine:sharedEngine()
  for _, name in ipairs({ "", "..", "/", "absent.wav", tmp .. "/folder.png", tmp .. "/corrupt.png",
                          tmp .. "/empty.png", tmp .. "/text.txt", string.rep("z", 100000) }) do
    audio:preloadEffect(name); local id = audio:playEffect(name); audio:playEffect(name, true)
    audio:stopEffect(id); audio:pauseEffect(id); audio:resumeEffect(id); audio:unloadEffect(name)
    audio:preloadBackgroundMusic(name); audio:playBackgroundMusic(name, true)
    audio:rewindBackgroundMusic(); audio:pauseBackgroundMusic(); audio:resumeBackgroundMusic()
    audio:stopBackgroundMusic(true)
  end
  for _, v in ipairs({ -1, nan, 1/0, 4294967295, 0 }) do
    audio:stopEffect(v); audio:pauseEffect(v); audio:resumeEffect(v)
    audio:setEffectsVolume(v); audio:setBackgroundMusicVolume(v)
  end
  audio:preloadEffect(nil); audio:playEffect(nil); audio:unloadEffect(nil)
  audio:preloadBackgroundMusic(nil); audio:playBackgroundMusic(nil)
  audio:pauseAllEffects(); audio:resumeAllEffects(); audio:stopAllEffects()
  audio:stopBackgroundMusic(); audio:setEffectsVolume(1); audio:setBackgroundMusicVolume(1)
end

cases.touches = function()
  for _, v in ipairs({ nan, 1/0, -1e30 }) do
    touch(9, v, v, "begin"); touch(9, v, v, "move"); touch(9, v, v, "end")
  end
  touch(-1, 1, 1, "end"); touch(77, 1, 1, "move"); touch(77, 1, 1, "cancel")
  for i = 1, 20 do touch(100 + i, i, i, "begin") end
  for i = 1, 20 do touch(100 + i, i, i, "end") end
end
return cases
