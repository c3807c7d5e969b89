-- scene_stack.lua: random sequences of scene-stack operations over many
-- frames: push, pop, replace and pop to root, run between frames, inside
-- scheduled functions (the frame that then switches scenes) and from the
-- scenes' own enter and exit handlers, with scenes the script retains and
-- releases on the way. A sequence may empty the stack (the director ends): the
-- next frame goes on with a fresh director.
local cases = {}

local function d() return CCDirector:sharedDirector() end

-- One sequence: frames steps, seeded, so that a failure replays.
local function sequence(seed, frames)
  local state = seed
  local function rand(n)
    state = (state * 1103515245 + 12345) % 2147483648
    return math.floor(state / 65536) % n + 1
  end

  local depth = 0         -- the director's stack, as the script counts it
  local ended = false     -- the stack emptied: the director ends next frame
  local kept = {}         -- scenes this script retained, one retain each
  local handlerOps = 0
  local finished = false  -- the sequence is over: handlers run by a later purge do nothing
  local op

  local function newScene()
    local scene = CCScene:create()
    if rand(3) == 1 then
      scene:registerScriptHandler(function(event)
        if (event == "enter" or event == "exit" or event == "cleanup") and handlerOps < 40 and rand(3) == 1 then
          handlerOps = handlerOps + 1
          op()
        end
      end)
    end
    return scene
  end

  local function anyScene()
    if #kept > 0 and rand(2) == 1 then return kept[rand(#kept)] end
    return newScene()
  end

  op = function()
    if ended or finished then return end
    local which = rand(8)
    if depth == 0 then
      d():runWithScene(anyScene())
      depth = 1
    elseif which == 1 or which == 2 then
      d():pushScene(anyScene())
      depth = depth + 1
    elseif which == 3 then
      d():replaceScene(anyScene())
    elseif which == 4 and #kept > 0 then
      -- Replaced by a scene that only the stack holds once released.
      local i = rand(#kept)
      local scene = table.remove(kept, i)
      d():replaceScene(scene)
      scene:release()
    elseif which == 5 or which == 6 then
      d():popScene()
      depth = depth - 1
      ended = depth == 0
    elseif which == 7 then
      d():popToRootScene()
      depth = 1
    else
      local scene = newScene()
      scene:retain()
      kept[#kept + 1] = scene
    end
  end

  local function burst()
    for _ = 1, rand(4) do op() end
  end

  -- A scheduled function on the current director: operations inside the
  -- scheduler's update, before the frame switches scenes.
  local function scheduleBursts()
    d():getScheduler():scheduleScriptFunc(function() if rand(2) == 1 then burst() end end, 0, false)
  end

  d():runWithScene(newScene())
  depth = 1
  scheduleBursts()
  local frame = 0
  local function step()
    frame = frame + 1
    if ended then
      -- Once the old director is gone, a fresh one starts.
      if d():getRunningScene() == nil then
        ended = false
        depth = 0
        op()
        scheduleBursts()
      end
    elseif rand(2) == 1 then
      burst()
    end
    if frame < frames then return step end
    finished = true
    for _, scene in ipairs(kept) do scene:release() end
    kept = {}
  end
  return step
end

for i = 1, 6 do
  cases["sequence" .. i] = function() return sequence(7919 * i, 18) end
end

return cases
