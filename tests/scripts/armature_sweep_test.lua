-- armature_sweep_test.lua: every bound function of the armature, animation and
-- data manager tables, and the node functions an armature inherits, called with
-- selves of every kind and arguments drawn from pools of hostile values (a fixed
-- seed, so a failure repeats), with frames run between functions. A call may
-- fail with a Lua error; none may crash, hang or upset the sanitizers.
-- The test writes into a folder on the search paths: "hero.json" (bones root and
-- arm; "move" loops, "once" plays once), "fader.json", the sample's walker
-- ("walker.json" with its sheet; "wave" and "nod") and "knight.json", whose
-- bones show the armatures hero, fader and walker as children. It sets frame()
-- (one display-link pass).
local sweep = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "support/sweep.lua")
local classes = { "CCArmature", "CCArmatureAnimation", "CCArmatureDataManager", "CCNode", "CCNodeRGBA", "CCRGBAProtocol" }
local files = { "hero.json", "fader.json", "walker.json", "knight.json" }
-- An object kept as its own user object is a cycle the script made, held by
-- design; the sweep leaves it out.
local skipped = sweep.skipping({ setUserObject = true })
local random = sweep.random(2718)
local director = CCDirector:sharedDirector()

local function manager() return CCArmatureDataManager:sharedArmatureDataManager() end

-- The sheet of the walker comes with it, named as it is in the sample.
local function load(m)
  for _, file in ipairs(files) do
    if file == "walker.json" then m:addArmatureFileInfo("walker.png", "walker.plist", file)
    else m:addArmatureFileInfo(file) end
  end
end

-- The records again, after a call that dropped some of them.
local function reload()
  local m = manager()
  for _, name in ipairs({ "hero", "fader", "walker", "knight" }) do
    if m:getArmatureData(name) == nil or m:getAnimationData(name) == nil then
      CCArmatureDataManager:purge()
      m = manager()
      load(m)
      return
    end
  end
end

load(manager())
for _, name in ipairs({ "hero", "fader", "walker", "knight" }) do
  assert(manager():getArmatureData(name) ~= nil, name .. " is loaded")
end

local scene = CCScene:create()
if director:getRunningScene() then director:replaceScene(scene) else director:runWithScene(scene) end
frame()

-- Objects the sweep keeps alive between frames, held by one retained node that
-- is not on the stage; the scene holds the ones on the stage.
local offstage = CCNode:create()
offstage:retain()

local function armature(name, parent, movement)
  local a = CCArmature:create(name)
  assert(a ~= nil, name)
  parent:addChild(a)
  if movement then a:getAnimation():play(movement) end
  return a
end

-- The pools are filled in place: the sweep holds on to the tables. The selves
-- are mostly of the class being swept, with some of other kinds and dead ones.
local values, narrow, selves = {}, {}, {}
local current
local builds = 0
-- Armatures made before the last frames and added nowhere: their update
-- entries alone hold them now.
local adrift = {}
local function refill(list, items)
  for i = #list, 1, -1 do list[i] = nil end
  for _, item in ipairs(items) do list[#list + 1] = item end
end

local function build()
  local onStage = armature("knight", scene, "swap")
  local stopped = armature("hero", scene, "once")
  stopped:getAnimation():stop()
  local paused = armature("walker", scene, "wave")
  paused:getAnimation():pause()
  local offPlaying = armature("hero", offstage, "move")
  local offKnight = armature("knight", offstage, "stand")
  local fader = armature("fader", scene, "rush")
  local bare = CCArmature:create()
  offstage:addChild(bare)
  local loose = CCArmatureAnimation:create(offPlaying)
  offstage:addChild(CCNode:create())
  -- An armature that is gone: its value is dead.
  local gone = CCArmature:create("hero")
  gone:retain()
  gone:release()

  -- Handlers the animations may be given: they remove, replay, rebuild, or fail.
  local handlers = {
    function() onStage:removeFromParentAndCleanup(true) end,
    function() offPlaying:getAnimation():play("once") end,
    function() stopped:getAnimation():playByIndex(0) end,
    function() stopped:init("fader") end,
    function() offstage:removeAllChildrenWithCleanup(true) end,
    function() scene:removeAllChildrenWithCleanup(true) end,
    function() CCArmatureDataManager:purge() end,
    function() error("a failing handler") end,
    function() collectgarbage("collect") end,
  }

  refill(values, {
    false, true, 0, 1, -1, 2, 3, 7, 10000, 0 / 0, 1 / 0, -1 / 0, 2 ^ 31, -2 ^ 31, 2 ^ 32, -2 ^ 63, 1e300, -1e300,
    0.5, 1e-40, "", "..", "/", "a", "%s%n", "root", "arm", "body", "hand", "nobody", "move", "once", "wave",
    "nod", "stand", "swap", "fade", "rush", "none", "hero", "knight", "walker", "fader", "hero.json",
    "walker.png", "walker.plist", "knight.json", "missing.json", "/etc/passwd", "../hero.json",
    "hero.json\0tail", string.rep("s", 5000), "\255\254", CCPoint(0 / 0, 1 / 0), CCPoint(1, 1),
    CCSize(-1, -1), CCRect(0 / 0, 0, -5, 1e30), ccBlendFunc(), {}, CCNode:create(), CCArray:create(),
    CCDictionary:create(), CCString:create("hero"), manager(), manager():getArmatureData("hero"),
    manager():getAnimationData("knight"), manager():getTextureData("head"), manager():getArmatureDatas(),
    onStage:getBone("body"), onStage:getBone("hand"), stopped:getBone("root"), stopped:getBone("arm"),
    offPlaying:getBone("arm"), gone, CCDelayTime:create(1),
  })
  for _, h in ipairs(handlers) do values[#values + 1] = h end
  -- Actions an armature may be given: grid effects, and calls that build it
  -- again or take it off the stage.
  local actions = {
    CCWaves3D:create(0.05, CCSize(4, 4), 2, 5), CCShakyTiles3D:create(0.05, CCSize(3, 3), 2, true),
    CCSequence:createWithTwoActions(CCDelayTime:create(0.02), CCCallFunc:create(function() stopped:init("knight") end)),
    CCCallFunc:create(function() fader:removeFromParentAndCleanup(true) end), CCRotateBy:create(0.05, 0 / 0),
  }
  for _, a in ipairs(actions) do values[#values + 1] = a end
  local armatures = { onStage, stopped, paused, offPlaying, offKnight, fader, bare, CCArmature:new_local() }
  for _, a in ipairs(adrift) do armatures[#armatures + 1] = a end
  -- Each armature's animation is armed with a handler, which runs when its
  -- movement completes or loops; the choice turns with every pool.
  builds = builds + 1
  for i, a in ipairs(armatures) do
    local animation = a:getAnimation()
    if animation then animation:bindingMovementFunc(handlers[(i + builds) % #handlers + 1]) end
  end
  local animations = { loose, CCArmatureAnimation:new_local() }
  for _, a in ipairs(armatures) do
    local animation = a:getAnimation()
    if animation then animations[#animations + 1] = animation end
  end
  local others = { gone, manager(), CCNode:create(), stopped:getBone("root"), CCPoint(1, 2), armatures[1], animations[1] }
  local own = { CCArmature = armatures, CCArmatureAnimation = animations, CCNode = armatures, CCNodeRGBA = armatures,
    CCRGBAProtocol = armatures,
    CCArmatureDataManager = { manager(), manager(), manager() } }
  local chosen = {}
  for _, o in ipairs(own[current] or {}) do chosen[#chosen + 1] = o end
  for _, o in ipairs(others) do chosen[#chosen + 1] = o end
  refill(selves, chosen)
  for _, list in ipairs({ armatures, animations }) do
    for _, o in ipairs(list) do values[#values + 1] = o end
  end
  -- The narrow pool: names, edge numbers and objects of the kinds the
  -- functions take, so that more calls get past the argument checks.
  local bones = { onStage:getBone("body"), onStage:getBone("hand"), stopped:getBone("root"), stopped:getBone("arm"),
    offPlaying:getBone("root"), offKnight:getBone("hand"), paused:getBone("head") }
  refill(narrow, { 0, 1, -1, 2, 0 / 0, 1 / 0, -1 / 0, 2 ^ 31, -2 ^ 31, 1e-40, 0.5, true, false, "root", "arm",
    "body", "hand", "head", "torso", "nobody", "", "move", "once", "stand", "swap", "wave", "rush", "hero",
    "knight", "walker", "fader", "new_armature", "hero.json", "knight.json", manager():getArmatureData("knight"),
    manager():getAnimationData("hero"), manager():getTextureData("head") })
  for _, list in ipairs({ bones, armatures, animations, handlers }) do
    for _, o in ipairs(list) do narrow[#narrow + 1] = o end
  end
end

-- Steps long enough to end the movements and run the handlers given, frames,
-- then a fresh pool: the one before may be gone in part.
local function settle()
  reload()
  -- The handlers may take armatures off the stage: the list is taken first.
  local stepped = {}
  for _, a in ipairs({ scene, offstage }) do
    local children = a:getChildren()
    for i = 0, (children and children:count() or 0) - 1 do
      local node = children:objectAtIndex(i)
      if tolua.type(node) == "CCArmature" then stepped[#stepped + 1] = node end
    end
  end
  for _, node in ipairs(stepped) do
    for _ = 1, 3 do pcall(CCArmature.update, node, 0.1) end
  end
  adrift = { CCArmature:create(), CCArmature:create("hero") }
  frame()
  frame()
  scene:removeAllChildrenWithCleanup(true)
  offstage:removeAllChildrenWithCleanup(true)
  frame()
  reload()
  build()
end

local calls = 0
for _, class in ipairs(classes) do
  current = class
  for _, pool in ipairs({ values, narrow }) do
    build()
    calls = calls + sweep.run({ classes = { class }, skipped = skipped, random = random, values = pool,
      selves = selves, trials = 48, classTrials = 6, label = true, afterFunction = settle })
    CURRENT = nil
  end
end
assert(calls > 10000, "the sweep made " .. calls .. " calls")
-- The last pool goes (its armed handlers would clear the stage), and what is
-- left still plays, draws and loads.
scene:removeAllChildrenWithCleanup(true)
offstage:removeAllChildrenWithCleanup(true)
frame()
reload()
local last = armature("knight", scene, "swap")
for _ = 1, 3 do frame() end
last:getAnimation():play("stand")
frame()
scene:removeAllChildrenWithCleanup(true)
offstage:removeAllChildrenWithCleanup(true)
offstage:release()
frame()
return true
