-- armature_test.lua: armatures from Lua. The test writes "hero.json" (bones
-- root and arm; "move" loops over 10 frames, "once" plays 4 frames once) into
-- a folder on the search paths.
local check = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "support/check.lua")
local expect = check.expect

local manager = CCArmatureDataManager:sharedArmatureDataManager()
manager:addArmatureFileInfo("hero.json")
expect(manager:getArmatureData("hero") ~= nil, true, "armature data loaded")
expect(manager:getArmatureData("nobody"), nil)
expect(START, 0)
expect(COMPLETE, 1)
expect(LOOP_COMPLETE, 2)

local armature = CCArmature:create("hero")
expect(tolua.type(armature), "CCArmature")
expect(CCArmature:create("nobody"), nil, "an unknown armature")
expect(CCArmature:create():getBone("x"), nil)
local root = armature:getBone("root")
expect(tolua.type(root), "CCBone")
expect(armature:getBone("nobody"), nil)
expect(armature:getBoneDic():count(), 2)

local animation = armature:getAnimation()
expect(tolua.type(animation), "CCArmatureAnimation")
expect(animation:getMovementCount(), 2)
expect(animation:getCurrentMovementID(), "")
local dt = 1 / 60
animation:setAnimationInternal(dt)

-- A single play runs the bound handler once, at its completion.
local calls = 0
animation:bindingMovementFunc(function() calls = calls + 1 end)
animation:play("once")
expect(animation:getCurrentMovementID(), "once")
for _ = 1, 4 do armature:update(dt) end
expect(calls, 0, "no call before the end")
armature:update(dt)
expect(calls, 1, "one call at COMPLETE")
expect(animation:getCurrentMovementID(), "")
animation:playByIndex(0)
for _ = 1, 30 do armature:update(dt) end
expect(calls, 1, "the handler runs once per binding")

-- Rebinding replaces the handler; executeLuaFunc runs an armed one at once.
local other = 0
animation:bindingMovementFunc(function() other = other + 1 end)
animation:executeLuaFunc()
animation:executeLuaFunc()
expect(other, 1)

-- A handler that drops the armature while it updates.
local holder = CCNode:create()
local doomed = CCArmature:create("hero")
holder:addChild(doomed)
doomed:getAnimation():setAnimationInternal(dt)
doomed:getAnimation():bindingMovementFunc(function() holder:removeAllChildrenWithCleanup(true) end)
doomed:getAnimation():play("once")
for _ = 1, 6 do doomed:update(dt) end

-- A handler that builds its armature again, replacing the animation that runs it.
local rebuilt = CCArmature:create("hero")
holder:addChild(rebuilt)
rebuilt:getAnimation():setAnimationInternal(dt)
rebuilt:getAnimation():bindingMovementFunc(function()
  expect(rebuilt:init("hero"), true, "built again from its handler")
  rebuilt:getAnimation():play("move")
  -- Lua's own references to the old animation go, as they would in time.
  collectgarbage("collect")
  collectgarbage("collect")
end)
rebuilt:getAnimation():play("once")
collectgarbage("collect")
for _ = 1, 8 do rebuilt:update(dt) end
expect(rebuilt:getAnimation():getCurrentMovementID(), "move", "the new animation plays")

-- Bad names, indices and arguments: ignored or a Lua error, never a crash.
animation:play("nothing")
animation:play("move", -5, -5, 7, 99)
animation:playByIndex(99)
animation:playByIndex(-3)
animation:setSpeedScale(0)
armature:update(dt)
armature:update(5)
animation:setSpeedScale(1)
expect(pcall(function() armature:getBone() end), true)
expect(pcall(function() armature.update(nil, 1) end), false, "a nil self")
pcall(function() animation:play({}) end)  -- not a name: an error or ignored
expect(pcall(function() armature:addBone(armature, "root") end), false, "an armature for a bone")
expect(pcall(function() animation:setMovementEventCallFunc(armature, armature) end), false, "not a selector")
armature:removeBone(root, true)
expect(armature:getBone("root"), nil)
armature:update(dt)
expect(armature:getShapeList(), nil, "no body, no shapes")
local box = armature:boundingBox()
expect(tolua.type(box), "CCRect")

-- Objects made with new are not initialised: their calls are ignored until init.
local bare = CCArmature:new()
bare:update(dt)
bare:addBone(root, "x")
expect(bare:getAnimation(), nil)
expect(bare:getBone("root"), nil)
expect(bare:init("hero"), true)
expect(bare:getBone("root") ~= nil, true)
bare:getAnimation():play("move")
bare:update(dt)
bare:delete()
expect(CCArmatureAnimation:create(nil), nil, "an animation needs an armature")
local loose = CCArmatureAnimation:new()
loose:play("move")
loose:playByIndex(0)
loose:update(dt)
loose:setSpeedScale(2)
loose:pause()
loose:resume()
loose:stop()
expect(loose:getMovementCount(), 0)
loose:delete()

-- An animation is taken only by its own armature.
local first = CCArmature:create("hero")
local second = CCArmature:create("hero")
second:setAnimation(first:getAnimation())
expect(second:getAnimation() ~= nil, true)
second:getAnimation():play("move")
second:update(dt)
local own = CCArmatureAnimation:create(second)
second:setAnimation(own)
-- A new animation holds no movements until it is given the animation data.
expect(second:getAnimation():getMovementCount(), 0)
second:getAnimation():play("once")
expect(second:getAnimation():getCurrentMovementID(), "")
second:update(dt)
