-- Main.lua: the game's entry point. The engine runs this file once at start-up,
-- with the window, the director and the game's services ready. From then on the
-- game lives in its scene and in the functions the engine calls back: touches,
-- scheduled ticks and node events.

-- require finds modules through the engine's search paths: "script.sample.support"
-- is the file script/sample/support.lua under the first search path that has it.
local support = require "script.sample.support"
local device = require "script.sample.device"
local playfield = require "script.sample.playfield"
local scoreboard = require "script.sample.scoreboard"

-- The engine reports nothing when a handler (a tap, a tick, a node event) fails:
-- it calls this function with the error message, so it logs the message and
-- where it happened, marked as the engine marks the errors it reports itself
-- (see docs/running-your-game.md).
function __G__TRACKBACK__(message)
  support.write("[LUA ERROR] " .. debug.traceback(tostring(message), 2))
end

-- Images live under res/; with "res" on the search paths, "images/hero.png" is
-- enough. Relative search paths are taken from the resource folder.
CCFileUtils:sharedFileUtils():addSearchPath("res")

device.report()

local function firstScene()
  local scene = playfield.createScene()
  require("script.sample.sparkle").play(scene)
  require("script.sample.effects").addTo(scene)
  require("script.sample.walker").addTo(scene)
  require("script.sample.options").addTo(scene)
  scoreboard.decorate(scene, firstScene)
  return scene
end
local scene = firstScene()
CCDirector:sharedDirector():runWithScene(scene)
support.log("running")
