-- draw_clip_test.lua: draw nodes and clipping nodes on a running 64x96 stage,
-- checked on screenshots, and the input they refuse. The test sets advance(dt)
-- (one scheduler step), screenshot() (the running scene drawn alone into the
-- cleared frame: its RGBA bytes, rows from the bottom) and captureLog(f) (the
-- lines f logged, and its first result); it draws a frame between steps.
local here = debug.getinfo(1, "S").source:sub(2)
local folder = here:match("^(.*/)") or ""
local check = dofile(folder .. "support/check.lua")
local sweep = dofile(folder .. "support/sweep.lua")
local expect, fails = check.expect, check.fails
local director = CCDirector:sharedDirector()

local W, H = 64, 96
local RED, GREEN, BLUE = ccc4f(1, 0, 0, 1), ccc4f(0, 1, 0, 1), ccc4f(0, 0, 1, 1)
local YELLOW, WHITE = ccc4f(1, 1, 0, 1), ccc4f(1, 1, 1, 1)
local NAMES = { ["255 0 0"] = "red", ["0 255 0"] = "green", ["0 0 255"] = "blue", ["255 255 0"] = "yellow",
  ["255 255 255"] = "white", ["0 0 0"] = "black" }

-- The colour of pixel (x, y) of a screenshot (origin bottom left) by name, or
-- its components when it has none.
local function colourAt(shot, x, y)
  local i = (y * W + x) * 4 + 1
  local r, g, b = shot:byte(i, i + 2)
  local key = r .. " " .. g .. " " .. b
  return NAMES[key] or key
end

-- Probes: { x, y, colour } each, on one screenshot. The shapes' edges lie
-- between pixel centres, at least half a pixel from any probe.
local function expectPixels(what, probes)
  local shot = screenshot()
  for _, p in ipairs(probes) do
    expect(colourAt(shot, p[1], p[2]), p[3], what .. ": pixel " .. p[1] .. "," .. p[2])
  end
end

local function litPixels()
  local shot, lit = screenshot(), 0
  for i = 1, W * H * 4, 4 do
    if shot:byte(i) + shot:byte(i + 1) + shot:byte(i + 2) + shot:byte(i + 3) > 0 then lit = lit + 1 end
  end
  return lit
end

local function pointArray(points)
  local array = CCPointArray:create(#points)
  for _, p in ipairs(points) do array:addControlPoint(ccp(p[1], p[2])) end
  return array
end

-- A w x h sprite of one colour (r, g, b from 0 to 1), from a render texture.
local function solidSprite(w, h, r, g, b)
  local rt = CCRenderTexture:create(w, h)
  rt:beginWithClear(r, g, b, 1)
  rt:endToLua()
  return CCSprite:createWithTexture(rt:getSprite():getTexture())
end

local s = {}
local scene

function s.build()
  scene = CCScene:create()
  director:runWithScene(scene)
end

function s.teardown()
  if scene then scene:removeAllChildrenWithCleanup(true) end
end

function s.shapes()
  local d = CCDrawNode:create()
  expect(tolua.type(d), "CCDrawNode")
  scene:addChild(d)
  -- The first four points of five: a square from 8 to 28 with a blue border 2
  -- wide on each side of its outline. The fifth point would pull a spike up.
  d:drawPolygon(pointArray({ { 8, 8 }, { 8, 28 }, { 28, 28 }, { 28, 8 }, { 60, 90 } }), 4, RED, 2, BLUE)
  -- A segment 3 wide on each side, with round ends.
  d:drawSegment(ccp(36.5, 10.5), ccp(56.5, 10.5), 3, GREEN)
  d:drawDot(ccp(46.5, 40.5), 6, YELLOW)
  -- A segment whose ends meet is a dot.
  d:drawSegment(ccp(20.5, 60.5), ccp(20.5, 60.5), 4, WHITE)
  local shapes = {
    { 18, 18, "red" }, { 11, 18, "red" }, { 8, 18, "blue" }, { 18, 27, "blue" }, { 5, 18, "black" },
    { 32, 18, "black" }, { 50, 70, "black" }, -- no spike
    { 46, 10, "green" }, { 46, 12, "green" }, { 46, 14, "black" }, { 34, 10, "green" }, { 58, 10, "green" },
    { 33, 13, "black" }, { 59, 7, "black" }, -- rounded, not square, ends
    { 46, 40, "yellow" }, { 50, 44, "yellow" }, { 42, 36, "yellow" }, { 51, 45, "black" }, { 53, 40, "black" },
    { 41, 35, "black" }, -- a disc, not a square
    { 20, 60, "white" }, { 23, 60, "white" }, { 23, 63, "black" },
  }
  expectPixels("shapes", shapes)

  -- The blend function: premultiplied colours over what is there; GL_ZERO,
  -- GL_ONE leaves the frame as it was.
  local blend = d:getBlendFunc()
  expect(blend.src, GL_ONE)
  expect(blend.dst, GL_ONE_MINUS_SRC_ALPHA)
  local keep = ccBlendFunc()
  keep.src, keep.dst = GL_ZERO, GL_ONE
  d:setBlendFunc(keep)
  expect(d:getBlendFunc().src, GL_ZERO)
  expect(litPixels(), 0, "drawn with GL_ZERO, GL_ONE")
  d:setBlendFunc(blend)
  expectPixels("the blend function restored", shapes)

  -- The node moves its shapes; clear drops them all, and drawing goes on.
  d:setPosition(ccp(2, 0))
  expectPixels("moved", { { 20, 18, "red" }, { 7, 18, "black" }, { 10, 18, "blue" } })
  d:clear()
  expect(litPixels(), 0, "cleared")
  d:drawDot(ccp(8.5, 8.5), 2, GREEN)
  expectPixels("after clear", { { 10, 8, "green" }, { 18, 18, "black" } })
end

function s.clip()
  -- A red 32x32 sprite centred at (32, 48): 16..48 by 32..64.
  local stencil = CCDrawNode:create()
  stencil:drawPolygon(pointArray({ { 24, 40 }, { 24, 56 }, { 40, 56 }, { 40, 40 } }), 4, WHITE, 0, WHITE)
  local clipper = CCClippingNode:create(stencil)
  expect(tolua.type(clipper), "CCClippingNode")
  local sprite = solidSprite(32, 32, 1, 0, 0)
  sprite:setPosition(ccp(32, 48))
  clipper:addChild(sprite)
  scene:addChild(clipper)
  expect(clipper:getStencil(), stencil)
  expect(clipper:isInverted(), false)
  expect(clipper:getAlphaThreshold(), 1)
  local inside, outside, off = { 32, 48 }, { 20, 36 }, { 8, 8 }
  local function probes(a, b)
    return { { inside[1], inside[2], a }, { outside[1], outside[2], b }, { off[1], off[2], "black" },
      { 45, 61, b }, { 38, 54, a } }
  end
  expectPixels("masked", probes("red", "black"))
  clipper:setInverted(true)
  expect(clipper:isInverted(), true)
  expectPixels("masked, inverted", probes("black", "red"))
  clipper:setInverted(false)

  -- (A threshold below 1 gives the stencil a texture-alpha program when
  -- drawn: it is for sprite stencils, below.)
  clipper:setAlphaThreshold(0.5)
  expect(clipper:getAlphaThreshold(), 0.5)
  clipper:setAlphaThreshold(1)
  -- The stencil moves with the clipping node.
  clipper:setPosition(ccp(-12, 0))
  expectPixels("moved", { { 20, 48, "red" }, { 34, 48, "black" } })
  clipper:setPosition(ccp(0, 0))

  -- Without a stencil nothing of the children shows, inverted everything.
  clipper:setStencil(nil)
  expect(clipper:getStencil(), nil)
  expectPixels("no stencil", probes("black", "black"))
  clipper:setInverted(true)
  expectPixels("no stencil, inverted", probes("red", "red"))
  clipper:removeFromParentAndCleanup(true)

  -- create() without a stencil, given one later; a sprite as the stencil.
  local later = CCClippingNode:create()
  expect(later:getStencil(), nil)
  local shown = solidSprite(32, 32, 0, 0, 1)
  shown:setPosition(ccp(32, 48))
  later:addChild(shown)
  scene:addChild(later)
  expect(litPixels(), 0, "no stencil yet")
  local mask = solidSprite(8, 8, 1, 1, 1)
  mask:setPosition(ccp(32, 48))
  later:setStencil(mask)
  expect(later:getStencil(), mask)
  local spriteProbes = { { 32, 48, "blue" }, { 29, 45, "blue" }, { 27, 48, "black" }, { 20, 36, "black" } }
  expectPixels("a sprite stencil", spriteProbes)
  -- Its pixels are opaque: above a threshold of 0.5 all the same.
  later:setAlphaThreshold(0.5)
  expectPixels("a sprite stencil, threshold 0.5", spriteProbes)
end

local kept

function s.keptBuild()
  kept = CCDrawNode:create()
  kept:drawPolygon(pointArray({ { 24, 40 }, { 24, 56 }, { 40, 56 }, { 40, 40 } }), 4, WHITE, 0, WHITE)
  kept:retain()
  scene = CCScene:create()
  director:replaceScene(scene)
end

function s.keptUse()
  expect(director:getRunningScene(), scene)
  local log, clipper = captureLog(function() return CCClippingNode:create(kept) end)
  expect(log, "", "no refusal")
  kept:release()
  expect(clipper:getStencil(), kept)
  local sprite = solidSprite(32, 32, 1, 0, 0)
  sprite:setPosition(ccp(32, 48))
  clipper:addChild(sprite)
  scene:addChild(clipper)
  expectPixels("a kept stencil", { { 32, 48, "red" }, { 20, 36, "black" } })
end

function s.rectClipping()
  local rect = RectClippingNode:create()
  -- Its own functions, then the clipping node's and the node's through its base.
  expect(rect.setClippingSize, rawget(RectClippingNode, "setClippingSize"))
  expect(rect.setInverted, rawget(CCClippingNode, "setInverted"))
  expect(rect.setPosition, rawget(CCNode, "setPosition"))
  expect(rect:isInverted(), false)
  -- Its stencil is its rectangle: another one is refused, and resizing after
  -- draws into the rectangle it kept.
  local own = rect:getStencil()
  assert(own ~= nil, "the rectangle")
  local line
  local log = captureLog(function() line = debug.getinfo(1, "l").currentline; rect:setStencil(CCNode:create()) end)
  expect(log, "Engine: CCClippingNode::setStencil: a RectClippingNode's stencil is its clipping rectangle "
    .. "(setClippingSize); the stencil is left as it was (called at " .. here .. ":" .. line .. ")\n")
  expect(rect:getStencil(), own)
  rect:setClippingSize(CCSize(20, 20))
  rect:setClippingEnabled(true)
  rect:setPosition(ccp(10, 10))
  local sprite = solidSprite(40, 40, 0, 1, 0)
  sprite:setPosition(ccp(10, 10))
  rect:addChild(sprite)
  scene:addChild(rect)
  expectPixels("a layout's clipping node", { { 15, 15, "green" }, { 32, 32, "black" }, { 8, 15, "black" } })
end

-- Each row: input the nodes refuse, the call that gives it (on one line, the
-- place the log line gives) and the line logged. Every row runs on nodes of its
-- own under a holder on the stage: setup(holder) makes them and gives the
-- call's subject and one more value; the call must draw nothing (its nodes are
-- the only ones that could draw), and check(subject) what the call left.
function s.wrongInput()
  -- A NaN shows as "nan", whatever its sign bit (0 / 0 sets it).
  local NAN, INF = "nan", "inf"
  local function square() return pointArray({ { 8, 8 }, { 8, 28 }, { 28, 28 }, { 28, 8 } }) end
  local function drawNode(holder) local d = CCDrawNode:create(); holder:addChild(d); return d end
  local P, BEYOND = "CCDrawNode::drawPolygon: ", " not finite or beyond 16777216; nothing drawn"
  local RADIUS = " is not a number from 0 to 16777216; nothing drawn"
  local rows = {
    { "no point array", drawNode, function(d) d:drawPolygon(nil, 3, RED, 0, BLUE) end, P .. "no point array; nothing drawn" },
    { "two points", drawNode, function(d) d:drawPolygon(pointArray({ { 1, 1 }, { 20, 20 } }), 2, RED, 0, BLUE) end,
      P .. "2 vertices, a polygon needs at least 3; nothing drawn" },
    { "a count of 0", drawNode, function(d) d:drawPolygon(square(), 0, RED, 0, BLUE) end,
      P .. "0 vertices, a polygon needs at least 3; nothing drawn" },
    { "a count past the array", drawNode, function(d) d:drawPolygon(square(), 5, RED, 0, BLUE) end,
      P .. "5 points asked of a point array of 4; nothing drawn" },
    { "a count of -1", drawNode, function(d) d:drawPolygon(square(), -1, RED, 0, BLUE) end,
      P .. "-1 points asked of a point array of 4; nothing drawn" },
    -- Read whole: as a 32-bit count it would wrap to 3 and draw a triangle.
    { "a count past 2^32", drawNode, function(d) d:drawPolygon(square(), 2 ^ 32 + 3, RED, 0, BLUE) end,
      P .. "4294967299 points asked of a point array of 4; nothing drawn" },
    { "a count that is no whole number", drawNode, function(d) d:drawPolygon(square(), 3.5, RED, 0, BLUE) end,
      P .. "a count of 3.5 points is no whole number; nothing drawn" },
    { "a NaN count", drawNode, function(d) d:drawPolygon(square(), 0 / 0, RED, 0, BLUE) end,
      P .. "a count of " .. NAN .. " points is no whole number; nothing drawn" },
    { "a NaN point", drawNode, function(d) d:drawPolygon(pointArray({ { 8, 8 }, { 0 / 0, 28 }, { 28, 8 } }), 3, RED, 0, BLUE) end,
      P .. "vertex 2 (" .. NAN .. ", 28) is" .. BEYOND },
    { "an infinite point", drawNode, function(d) d:drawPolygon(pointArray({ { 8, 8 }, { 8, 28 }, { 28, 1 / 0 } }), 3, RED, 0, BLUE) end,
      P .. "vertex 3 (28, " .. INF .. ") is" .. BEYOND },
    { "a huge point", drawNode, function(d) d:drawPolygon(pointArray({ { 1e30, 8 }, { 8, 28 }, { 28, 8 } }), 3, RED, 0, BLUE) end,
      P .. "vertex 1 (1e+30, 8) is" .. BEYOND },
    { "a point just past the bound", drawNode, function(d) d:drawPolygon(pointArray({ { 8, 8 }, { 8, -16777218 }, { 28, 8 } }), 3, RED, 0, BLUE) end,
      P .. "vertex 2 (8, -1.67772e+07) is" .. BEYOND },
    { "a NaN border", drawNode, function(d) d:drawPolygon(square(), 4, RED, 0 / 0, BLUE) end,
      P .. "border width " .. NAN .. " is" .. BEYOND },
    { "an infinite border", drawNode, function(d) d:drawPolygon(square(), 4, RED, 1 / 0, BLUE) end,
      P .. "border width " .. INF .. " is" .. BEYOND },
    { "a huge border", drawNode, function(d) d:drawPolygon(square(), 4, RED, 1e20, BLUE) end,
      P .. "border width 1e+20 is" .. BEYOND },
    { "a NaN dot radius", drawNode, function(d) d:drawDot(ccp(20, 20), 0 / 0, RED) end, "CCDrawNode::drawDot: radius " .. NAN .. RADIUS },
    { "an infinite dot radius", drawNode, function(d) d:drawDot(ccp(20, 20), 1 / 0, RED) end, "CCDrawNode::drawDot: radius " .. INF .. RADIUS },
    { "a huge dot radius", drawNode, function(d) d:drawDot(ccp(20, 20), 1e9, RED) end, "CCDrawNode::drawDot: radius 1e+09" .. RADIUS },
    { "a negative dot radius", drawNode, function(d) d:drawDot(ccp(20, 20), -2, RED) end, "CCDrawNode::drawDot: radius -2" .. RADIUS },
    { "a NaN dot", drawNode, function(d) d:drawDot(ccp(0 / 0, 20), 5, RED) end,
      "CCDrawNode::drawDot: position (" .. NAN .. ", 20) is" .. BEYOND },
    { "a huge dot", drawNode, function(d) d:drawDot(ccp(20, 3e7), 5, RED) end, "CCDrawNode::drawDot: position (20, 3e+07) is" .. BEYOND },
    { "a NaN segment start", drawNode, function(d) d:drawSegment(ccp(0 / 0, 0), ccp(20, 20), 2, RED) end,
      "CCDrawNode::drawSegment: start point (" .. NAN .. ", 0) is" .. BEYOND },
    { "an infinite segment end", drawNode, function(d) d:drawSegment(ccp(0, 0), ccp(20, -1 / 0), 2, RED) end,
      "CCDrawNode::drawSegment: end point (20, -" .. INF .. ") is" .. BEYOND },
    { "a huge segment radius", drawNode, function(d) d:drawSegment(ccp(0, 0), ccp(20, 20), 1e30, RED) end,
      "CCDrawNode::drawSegment: radius 1e+30" .. RADIUS },
    { "a negative segment radius", drawNode, function(d) d:drawSegment(ccp(0, 0), ccp(20, 20), -1, RED) end,
      "CCDrawNode::drawSegment: radius -1" .. RADIUS },
  }

  -- Clipping rows: a clipping node without a stencil over a red sprite that
  -- covers the stage (so nothing shows) is given a stencil it must refuse.
  local function masked(c)
    local sprite = solidSprite(W, H, 1, 0, 0)
    sprite:setAnchorPoint(ccp(0, 0))
    c:addChild(sprite)
    return c
  end
  local function clipper(holder) local c = masked(CCClippingNode:create()); holder:addChild(c); return c end
  local function stencilless(c) expect(c:getStencil(), nil, "no stencil kept") end
  local S, LEFT = "CCClippingNode::setStencil: ", "; the stencil is left as it was"
  local HAS_PARENT = S .. "the stencil has a parent, which would draw and run it too (remove it from its parent first)" .. LEFT
  local ON_STAGE = S .. "the stencil is on the stage already (a running scene, or the stencil of another clipping node)" .. LEFT
  local LOOP = "CCNode::addChild: the child holds a clipping node whose stencil holds the parent, which would draw itself without end"
  local function childless(parent) expect(parent:getChildrenCount(), 0, "no child added") end
  local STENCIL_CHILD = "CCNode::addChild: the child is the stencil of a clipping node (setStencil(nil) there first)"
  local made
  for _, row in ipairs({
    { "itself", clipper, function(c) c:setStencil(c) end, S .. "the stencil is the clipping node itself" .. LEFT, stencilless },
    { "its parent", clipper, function(c, _, holder) c:setStencil(holder) end,
      S .. "the stencil is an ancestor of the clipping node" .. LEFT, stencilless },
    { "the running scene", clipper, function(c) c:setStencil(scene) end,
      S .. "the stencil is an ancestor of the clipping node" .. LEFT, stencilless },
    { "a node with a parent here", function(holder)
      local n = CCNode:create()
      holder:addChild(n)
      return clipper(holder), n
    end, function(c, n) c:setStencil(n) end, HAS_PARENT, stencilless },
    { "a node of another scene", function(holder)
      local other, n = CCScene:create(), CCNode:create()
      other:addChild(n)
      return clipper(holder), n
    end, function(c, n) c:setStencil(n) end, HAS_PARENT, stencilless },
    { "the stencil of another clipping node on the stage", function(holder)
      local other = CCClippingNode:create(CCNode:create())
      holder:addChild(other)
      return clipper(holder), other:getStencil()
    end, function(c, n) c:setStencil(n) end, ON_STAGE, stencilless },
    -- Shared, a stencil would run only while the clipping node that entered it
    -- last runs, whichever of the two draws it.
    { "the stencil of another clipping node off the stage", function(holder)
      local other = CCClippingNode:create(CCNode:create())
      return clipper(holder), other:getStencil()
    end, function(c, n) c:setStencil(n) end, S .. "the stencil is the stencil of another clipping node" .. LEFT,
      stencilless },
    -- A stencil given a parent afterwards would be entered, run and drawn by
    -- both, and leave the stage with whichever left first.
    { "a stencil added to another node", function(holder)
      local parent, c = CCNode:create(), clipper(holder)
      holder:addChild(parent)
      c:setStencil(CCNode:create())
      return parent, c:getStencil()
    end, function(parent, n) parent:addChild(n) end, STENCIL_CHILD, childless },
    { "a stencil added to its own clipping node", function(holder)
      local c = clipper(holder)
      c:setStencil(CCNode:create())
      return c, c:getStencil()
    end, function(c, n) c:addChild(n) end, STENCIL_CHILD, function(c) expect(c:getChildrenCount(), 1, "no child added") end },
    -- The clipping node sits in a tree off the stage that another clipping
    -- node takes as its stencil: drawing that one would draw the first again.
    { "a clipping node whose stencil holds it", function()
      local root = CCNode:create()
      local c = masked(CCClippingNode:create())
      root:addChild(c)
      local other = CCClippingNode:create(root)
      expect(other:getStencil(), root)
      return c, other
    end, function(c, other) c:setStencil(other) end,
      S .. "the stencil draws the clipping node (through its children or their stencils)" .. LEFT, stencilless },
    { "create with the running scene", function() end, function() made = CCClippingNode:create(scene) end,
      "CCClippingNode::create: the stencil is on the stage already (a running scene, or the stencil of another clipping node)"
        .. "; the node is made without one",
      function(_, _, holder)
        stencilless(made)
        holder:addChild(masked(made))
      end },
    -- A stencil has no parent, so a later addChild could close a loop through
    -- it: the stencil (or a node below it) given a tree holding its clipping node.
    { "a stencil given a tree that holds its clipping node", function()
      local stencil, box = CCNode:create(), CCNode:create()
      box:addChild(masked(CCClippingNode:create(stencil)))
      return stencil, box
    end, function(stencil, box) stencil:addChild(box) end, LOOP, childless },
    { "a node below a stencil given its clipping node", function()
      local stencil, below = CCNode:create(), CCNode:create()
      stencil:addChild(below)
      return below, masked(CCClippingNode:create(stencil))
    end, function(below, c) below:addChild(c) end, LOOP, childless },
  }) do
    rows[#rows + 1] = row
  end

  for _, row in ipairs(rows) do
    local what, setup, call, message, after = row[1], row[2], row[3], row[4], row[5]
    local holder = CCNode:create()
    scene:addChild(holder)
    local subject, extra = setup(holder)
    local log = captureLog(call, subject, extra, holder)
    local line = debug.getinfo(call, "S").linedefined
    expect(log, "Engine: " .. message .. " (called at " .. here .. ":" .. line .. ")\n", what)
    if after then after(subject, extra, holder) end
    expect(litPixels(), 0, what .. ": nothing drawn")
    holder:removeFromParentAndCleanup(true)
  end

  -- A stencil its clipping node let go of, or whose clipping node was given
  -- another, is free for another clipping node, and for a parent.
  local free, a, b = CCNode:create(), CCClippingNode:create(), CCClippingNode:create()
  a:setStencil(free)
  a:setStencil(nil)
  b:setStencil(free)
  expect(b:getStencil(), free, "a stencil let go, taken by another clipping node")
  b:setStencil(CCNode:create())
  local parent = CCNode:create()
  parent:addChild(free)
  expect(free:getParent(), parent, "a stencil replaced, taken as a child")

  -- A call refused every frame is said once for its place in the script and
  -- its fault (other values of the same fault included); another place is
  -- said again.
  local d = CCDrawNode:create()
  local line
  local log = captureLog(function()
    for _, radius in ipairs({ -2, -2, -2, 0 / 0, -2 }) do line = debug.getinfo(1, "l").currentline; d:drawDot(ccp(20, 20), radius, RED) end
  end)
  expect(log, "Engine: CCDrawNode::drawDot: radius -2" .. RADIUS .. " (called at " .. here .. ":" .. line .. ")\n",
    "one line for one place")
  log = captureLog(function() line = debug.getinfo(1, "l").currentline; d:drawDot(ccp(20, 20), -2, RED) end)
  expect(log, "Engine: CCDrawNode::drawDot: radius -2" .. RADIUS .. " (called at " .. here .. ":" .. line .. ")\n",
    "another place")

  -- A point list that is no point array is the wrong kind of value.
  fails(function() d:drawPolygon({ ccp(0, 0), ccp(9, 0), ccp(9, 9) }, 3, RED, 0, RED) end, "CCPointArray")
  fails(function() d:drawDot(nil, 2, RED) end)
end

-- A clipping node that only its parent holds is given another stencil, and
-- the old stencil's exit handler takes the clipping node off its parent: the
-- change finishes on the live node, which then goes. "make" builds it under
-- the scene; a frame later (the node's own hold gone) "change" sets it.
local letGo
function s.stencilLetsGoOfItsNode(phase)
  if phase == "make" then
    letGo = { parent = CCNode:create(), clip = CCClippingNode:create(CCNode:create()) }
    scene:addChild(letGo.parent)
    letGo.parent:addChild(letGo.clip)
    return
  end
  local c, fired = letGo.clip, false
  c:getStencil():registerScriptHandler(function(event)
    if event == "exit" and not fired then
      fired = true
      c:removeFromParentAndCleanup(true)
    end
  end)
  c:setStencil(CCNode:create())
  expect(fired, true, "the old stencil's exit ran")
  expect(letGo.parent:getChildrenCount(), 0, "the clipping node left its parent")
  expect(pcall(c.getStencil, c), false, "the clipping node is gone")
  letGo = nil
end

-- A stencil's own handlers change its clipping node's stencil while the node
-- changes it: each stencil enters once and exits once, the stencil the last
-- change set runs while the clipping node runs, and no other does.
function s.stencilHandlers()
  local events
  local function watched(name, handler)
    local n = CCNode:create()
    n:registerScriptHandler(function(event)
      if event == "enter" or event == "exit" then events[#events + 1] = name .. " " .. event end
      if handler then handler(event) end
    end)
    return n
  end
  local rows = {
    -- The old stencil, leaving, sets another: that one stays, and the one
    -- being set never runs.
    { "the old stencil's exit sets another", function(c)
      local x = watched("x")
      c:setStencil(watched("old", function(e) if e == "exit" then c:setStencil(x) end end))
      c:setStencil(watched("new"))
      return x
    end, { "old enter", "old exit", "x enter", "x exit" } },
    { "the old stencil's exit removes the stencil", function(c)
      c:setStencil(watched("old", function(e) if e == "exit" then c:setStencil(nil) end end))
      c:setStencil(watched("new"))
    end, { "old enter", "old exit" } },
    { "the new stencil's enter sets another", function(c)
      local x = watched("x")
      c:setStencil(watched("new", function(e) if e == "enter" then c:setStencil(x) end end))
      return x
    end, { "new enter", "new exit", "x enter", "x exit" } },
    -- Leaving with its clipping node, the stencil sets another: the clipping
    -- node is leaving, so that one does not enter.
    { "the stencil's exit with its clipping node sets another", function(c)
      local x = watched("x")
      local old = watched("old", function(e) if e == "exit" then c:setStencil(x) end end)
      c:setStencil(old)
      return old, x
    end, { "old enter", "old exit" } },
  }
  for _, row in ipairs(rows) do
    local what, change, want = row[1], row[2], row[3]
    events = {}
    local c = CCClippingNode:create()
    scene:addChild(c)
    -- The stencil the change leaves, and the one the clipping node has once it left.
    local last, final = change(c)
    final = final or last
    expect(c:getStencil(), last, what .. ": the stencil kept")
    if last then expect(last:isRunning(), true, what .. ": the stencil kept runs") end
    c:retain()
    c:removeFromParentAndCleanup(true)
    expect(c:getStencil(), final, what .. ": the stencil after the clipping node left")
    if final then expect(final:isRunning(), false, what .. ": the stencil left with its clipping node") end
    c:release()
    expect(table.concat(events, ", "), table.concat(want, ", "), what)
  end
end

-- Every function of the two tables, with values from a pool of hostile ones
-- (a fixed seed, so a failure repeats): a call may raise a Lua error, none may
-- crash, hang or trip the sanitizers.
function s.sweep()
  local holder = CCNode:create()
  scene:addChild(holder)
  local d = CCDrawNode:create()
  local c = CCClippingNode:create(CCDrawNode:create())
  local rect = RectClippingNode:create()
  holder:addChild(d)
  holder:addChild(c)
  holder:addChild(rect)
  local loose = CCClippingNode:create()
  local objects = { d, c, rect, loose, holder, scene, CCSprite:create(), CCNode:create(), pointArray({ { 1, 2 } }),
    pointArray({ { 0, 0 }, { 9, 0 }, { 9, 9 }, { 0 / 0, 1 } }), CCPointArray:create(0), CCArray:create() }
  local values = { false, true, 0, 1, -1, 3, 4, 0 / 0, 1 / 0, -1 / 0, 2 ^ 31, 2 ^ 32, 1e30, -1e300, 0.5, "", "a",
    ccp(1, 1), ccp(0 / 0, 1e30), ccc4f(1, 0, 0, 1), ccc4f(0 / 0, 2, -1, 1 / 0), ccBlendFunc(), CCSize(3, 3),
    function() end, {}, { ccp(0, 0), ccp(1, 1), ccp(2, 0) }, nil }
  for _, o in ipairs(objects) do values[#values + 1] = o end
  -- The log lines of refused calls are not wanted here.
  local _, calls = captureLog(function()
    return sweep.run({ classes = { "CCDrawNode", "CCClippingNode", "RectClippingNode" }, skipped = sweep.skipping(),
      random = sweep.random(6161), values = values, selves = objects, trials = 40, maxArgs = 5 })
  end)
  local _, made = captureLog(function()
    return sweep.run({ classes = { "CCDrawNode", "CCClippingNode" }, skipped = sweep.skipping(),
      random = sweep.random(61), values = values, selves = objects, trials = 40, maxArgs = 5, countFirst = true })
  end)
  assert(calls > 200 and made > 200, "calls made: " .. tostring(calls) .. ", " .. tostring(made))
  for _ = 1, 3 do
    advance(0.05)
    screenshot()
  end
  holder:removeFromParentAndCleanup(true)
end

return s
