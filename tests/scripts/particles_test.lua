-- particles_test.lua: particle systems, presets and batch nodes from Lua. The test
-- writes, into a folder on the search paths, "spark.png" (8x8 white), the
-- particle file "sparks.plist" (gravity mode, 30 particles, life 2, texture
-- spark.png, source position 20, 30) and "bad.plist" (emitter type 2).
-- advance(dt) (set by the test) steps the director's scheduler.
local director = CCDirector:sharedDirector()
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or ""
local check = dofile(here .. "support/check.lua")
local sweep = dofile(here .. "support/sweep.lua")
local expect, near = check.expect, check.nearWithin(1e-4)

local s = {}
local scene

local function color(r, g, b, a)
  local c = ccColor4F()
  c.r, c.g, c.b, c.a = r, g, b, a
  return c
end

function s.build()
  scene = CCScene:create()
  director:runWithScene(scene)
end

function s.systems()
  local quad = CCParticleSystemQuad:create()
  expect(tolua.type(quad), "CCParticleSystemQuad")
  expect(quad:getTotalParticles(), 150, "create() makes 150 particles")
  expect(quad:getParticleCount(), 0)
  expect(quad:isActive(), true)

  local loaded = CCParticleSystemQuad:create("sparks.plist")
  expect(tolua.type(loaded), "CCParticleSystemQuad")
  expect(loaded:getTotalParticles(), 30)
  near(loaded:getLife(), 2)
  near(loaded:getEmissionRate(), 15, "count / life")
  expect(loaded:getPositionX(), 20, "the file's source position moves the node")
  expect(loaded:getSourcePosition().x, 0)
  expect(tolua.type(loaded:getTexture()), "CCTexture2D")
  expect(loaded:getBatchNode(), nil)
  expect(CCParticleSystemQuad:create("missing.plist"), nil, "a file that cannot be read")
  expect(CCParticleSystemQuad:create("bad.plist"), nil, "emitter type 2")
  local base = CCParticleSystem:create("sparks.plist")
  expect(tolua.type(base), "CCParticleSystem")
  expect(CCParticleSystem:create("bad.plist"), nil)

  -- getGravity and the colour getters point into the system; the source
  -- position and its variance are copies.
  local gravity = quad:getGravity()
  expect(tolua.type(gravity), "const CCPoint")
  quad:setGravity(CCPoint(3, -4))
  expect(gravity.x, 3, "the gravity view shows the new value")
  expect(gravity.y, -4)
  -- A node moves to the gravity point: the point form takes a copy.
  local node = CCNode:create()
  node:setPosition(quad:getGravity())
  expect(node:getPositionX(), 3, "a node moved to the gravity point")
  expect(node:getPositionY(), -4)
  quad:setSourcePosition(CCPoint(1, 2))
  local source = quad:getSourcePosition()
  quad:setSourcePosition(CCPoint(5, 6))
  expect(source.x, 1, "a copy keeps the value it was taken at")
  local posVar = quad:getPosVar()
  expect(tolua.type(posVar), "CCPoint")
  quad:setStartColor(color(0.25, 0.5, 0.75, 1))
  local start = quad:getStartColor()
  expect(tolua.type(start), "const ccColor4F")
  near(start.g, 0.5)
  quad:setStartColor(color(1, 0, 0, 1))
  near(start.g, 0, "the colour view follows the system")
  quad:setEndColorVar(color(0.1, 0.1, 0.1, 0))
  near(quad:getEndColorVar().r, 0.1)

  local blend = ccBlendFunc()
  blend.src, blend.dst = 770, 1
  quad:setBlendFunc(blend)
  expect(quad:isBlendAdditive(), true)
  local got = quad:getBlendFunc()
  expect(tolua.type(got), "ccBlendFunc")
  expect(got.dst, 1)
  quad:setBlendAdditive(false)
  expect(quad:getBlendFunc().dst, 771)

  quad:setEmitterMode(kCCParticleModeRadius)
  expect(quad:getEmitterMode(), kCCParticleModeRadius)
  quad:setPositionType(kCCPositionTypeGrouped)
  expect(quad:getPositionType(), kCCPositionTypeGrouped)
  quad:setEndSize(kCCParticleStartSizeEqualToEndSize)
  expect(quad:getEndSize(), -1)
  quad:setDuration(kCCParticleDurationInfinity)
  quad:setAutoRemoveOnFinish(true)
  expect(quad:isAutoRemoveOnFinish(), true)
  quad:setScale(2)
  expect(quad:getScale(), 2, "node members through the particle table")

  -- Overloads registered twice behave as once, surplus arguments included.
  quad:setTotalParticles(40)
  expect(quad:getTotalParticles(), 40)
  quad:setTotalParticles(20, "surplus", 7)
  expect(quad:getTotalParticles(), 20, "the variant that checks nothing")
  quad:postStep()
  quad:postStep(1, 2)
  expect(quad:initWithTotalParticles(12), true)
  expect(quad:getTotalParticles(), 12)
  expect(quad:addParticle(), true)
  expect(quad:getParticleCount(), 1)
  quad:resetSystem()
  quad:stopSystem()
  expect(quad:isActive(), false)
  expect(quad:isFull(), false)

  -- A bare system made by new_local belongs to Lua: its collector gives back
  -- the reference new_local made.
  local bare = CCParticleSystemQuad:new_local()
  expect(bare:getTotalParticles(), 0)
  expect(bare:addParticle(), false)
  local owned = CCParticleSystemQuad:new()
  expect(owned:initWithTotalParticles(3), true)
  owned:release()
end

function s.presets()
  local counts = { CCParticleFire = 250, CCParticleFireworks = 1500, CCParticleSun = 350, CCParticleGalaxy = 200,
    CCParticleFlower = 250, CCParticleMeteor = 150, CCParticleSpiral = 500, CCParticleExplosion = 700,
    CCParticleSmoke = 200, CCParticleSnow = 700, CCParticleRain = 1000 }
  local texture
  for name, count in pairs(counts) do
    local system = _G[name]:create()
    expect(tolua.type(system), name, "its own class")
    expect(system:getTotalParticles(), count, name)
    texture = texture or system:getTexture()
    expect(system:getTexture(), texture, "one shared texture")
  end
  expect(CCParticleSun:create():isBlendAdditive(), true)
  expect(CCParticleSnow:create():isBlendAdditive(), false)

  -- A preset on the stage emits on the scheduler's steps.
  local fire = CCParticleFire:create()
  scene:addChild(fire)
  advance(0.5)
  assert(fire:getParticleCount() > 0, "emitting")
  -- An explosion that removes itself once its last particle dies.
  local boom = CCParticleExplosion:create()
  boom:setAutoRemoveOnFinish(true)
  boom:setLife(0.3)
  boom:setLifeVar(0)
  scene:addChild(boom, 0, 99)
  advance(0.2)
  assert(boom:getParticleCount() > 0)
  advance(0.5)
  expect(scene:getChildByTag(99), nil, "removed itself")
end

function s.batch()
  local batch = CCParticleBatchNode:create("spark.png")
  expect(tolua.type(batch), "CCParticleBatchNode")
  expect(tolua.type(batch:getTexture()), "CCTexture2D")
  expect(tolua.type(batch.__CCTextureProtocol__), "CCTextureProtocol")
  scene:addChild(batch, 0, 7)
  local withTexture = CCParticleBatchNode:createWithTexture(batch:getTexture(), 40)
  scene:addChild(withTexture, 0, 8)
  assert(CCParticleBatchNode:create("missing.png"), "a batch in every case")

  local a, b, c = CCParticleSystemQuad:create("sparks.plist"), CCParticleSystemQuad:create("sparks.plist"),
    CCParticleSystemQuad:create("sparks.plist")
  a:setTag(11)
  batch:addChild(a, 3, 7)
  expect(a:getZOrder(), 3); expect(a:getTag(), 7)
  batch:addChild(b, 3)
  expect(b:getZOrder(), 3); expect(b:getTag(), -1)
  c:setTag(12)
  batch:addChild(c)
  expect(c:getZOrder(), 0); expect(c:getTag(), 12)
  expect(a:getBatchNode(), batch)
  expect(batch:getChildrenCount(), 3)

  advance(0.5)
  assert(a:getParticleCount() > 0, "batched systems still run")
  batch:reorderChild(c, -1)
  batch:removeChild(b, true)
  expect(b:getBatchNode(), nil)
  batch:removeChildAtIndex(0, true)
  expect(c:getBatchNode(), nil, "c came first after the reorder")
  local blend = ccBlendFunc()
  blend.src, blend.dst = 1, 1
  batch:setBlendFunc(blend)
  expect(batch:getBlendFunc().dst, 1)
  batch:setTexture(batch:getTexture())
  batch:disableParticle(0)
  advance(0.1)
  batch:removeAllChildrenWithCleanup(true)
  expect(batch:getChildrenCount(), 0)
end

-- What scripts pass is outside input: none of it may reach memory it should not.
function s.badInput()
  local system = CCParticleSystemQuad:create("sparks.plist")
  scene:addChild(system)
  advance(0.2)
  local count = system:getParticleCount()
  -- A particle record can only come from a cast: refused, nothing written.
  local fake = tolua.cast(CCNode:create(), "tCCParticle")
  system:initParticle(fake)
  system:updateQuadWithParticle(fake, CCPoint(1, 1))
  system:initParticle(nil)
  system:updateQuadWithParticle(nil, CCPoint(0, 0))
  expect(system:getParticleCount(), count)
  local node = CCNode:create()

  -- Batches only through the batch's own functions.
  local batch = CCParticleBatchNode:create("spark.png", 10)
  scene:addChild(batch)
  system:setBatchNode(batch)
  expect(system:getBatchNode(), nil)
  local other = CCParticleSystemQuad:create("sparks.plist")
  batch:addChild(other)
  other:setBatchNode(nil)
  expect(other:getBatchNode(), batch)
  batch:addChild(CCNode:create())
  batch:addChild(other)
  expect(batch:getChildrenCount(), 1)
  batch:insertChild(other, 9999)
  batch:insertChild(system, 0)
  batch:removeChildAtIndex(99, true)
  batch:removeChildAtIndex(-1, true)
  batch:disableParticle(-1)
  batch:disableParticle(1e300)
  batch:reorderChild(system, 4)
  other:setTotalParticles(5)
  expect(other:getTotalParticles(), 30, "a batched system keeps its count")

  -- Counts and numbers beyond what the engine holds.
  system:setTotalParticles(-1)
  system:setTotalParticles(2 ^ 31)
  expect(system:getTotalParticles(), 30)
  expect(system:initWithTotalParticles(100000), false)
  system:setPositionType(1e300)
  system:setEmitterMode(-7)
  system:setLife(0 / 0)
  system:setEmissionRate(1 / 0)
  system:setStartSize(-1 / 0)
  system:setStartColor(color(0 / 0, 1e300, -5, 2))
  advance(0.2)
  expect(CCParticleSystemQuad:create(nil), nil)
  expect(CCParticleSystemQuad:create(""), nil)
  assert(not pcall(function() system:setStartColor(nil) end), "a value argument cannot be nil")
  assert(not pcall(function() CCParticleSystem.getLife(node) end), "self of another class")
end

function s.sweep()
  local classes = { "CCParticleSystem", "CCParticleSystemQuad", "CCParticleBatchNode", "CCParticleFire",
    "CCParticleRain" }
  local batch = CCParticleBatchNode:create("spark.png", 20)
  scene:addChild(batch)
  local batched = CCParticleSystemQuad:create("sparks.plist")
  batch:addChild(batched)
  local loose = CCParticleRain:create()
  scene:addChild(loose)
  local objects = { batch, batched, loose, CCParticleSystemQuad:create(), CCParticleSystemQuad:new_local(),
    CCNode:create(), batch:getTexture(), CCSpriteFrame:createWithTexture(batch:getTexture(), CCRect(0, 0, 4, 4)),
    tolua.cast(CCNode:create(), "tCCParticle") }
  local values = { false, true, 0, 1, -1, 7, 0 / 0, 1 / 0, -1 / 0, 2 ^ 31, 2 ^ 32, -2 ^ 63, 1e300, 0.5, "", "a",
    "sparks.plist", "spark.png", "missing.plist", "bad.plist", string.rep("s", 3000), CCRect(0, 0, 8, 8),
    CCRect(0 / 0, 0, -5, 1e30), CCPoint(1, 1), ccColor4F(), ccBlendFunc(), function() end, {} }
  for _, o in ipairs(objects) do values[#values + 1] = o end
  sweep.run({ classes = classes, random = sweep.random(1717), values = values, selves = objects,
    afterClass = function() advance(0.05) end })
  for _ = 1, 10 do advance(0.1) end
end

function s.teardown()
  if scene then scene:removeAllChildrenWithCleanup(true) end
  scene = nil
end

return s
