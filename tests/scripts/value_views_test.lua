-- value_views_test.lua: fields, references and interface views read from an
-- owner. A view refers into its owner (writes reach the owner), but it is never
-- the owner's userdata and never changes the owner's type, even where the view
-- starts at the owner's own address.

local function colour(r, g, b)
  local c = ccColor3B()
  c.r, c.g, c.b = r, g, b
  return c
end

local function newNode()
  local node = CCNodeRGBA:new()
  assert(node:init())
  node:autorelease()
  node:setColor(colour(10, 20, 30))
  return node
end

-- Each step of a path is a field name or a function of the previous value.
local function walk(value, path)
  local seen = { value }
  for _, step in ipairs(path) do
    if type(step) == "function" then value = step(value) else value = value[step] end
    seen[#seen + 1] = value
  end
  return value, seen
end

local function getColor(v) return v:getColor() end
local function asRGBA(v) return v.__CCRGBAProtocol__ end

local cases = {
  { name = "rect.origin (offset 0)", owner = function() return CCRect(1, 2, 3, 4) end,
    path = { "origin" }, type = "CCPoint",
    write = function(f) f.x = 5 end, check = function(o) return o:getMinX() == 5 and o:getMinY() == 2 end },
  { name = "rect.size", owner = function() return CCRect(1, 2, 3, 4) end,
    path = { "size" }, type = "CCSize",
    write = function(f) f.height = 9 end, check = function(o) return o:getMaxY() == 11 and o:getMinX() == 1 end },
  { name = "quad.tl (offset 0)", owner = ccV3F_C4B_T2F_Quad,
    path = { "tl" }, type = "ccV3F_C4B_T2F",
    write = function(f) f.texCoords.u = 0.5 end, check = function(o) return o.tl.texCoords.u == 0.5 end },
  { name = "quad.tl.vertices (offset 0 of offset 0)", owner = ccV3F_C4B_T2F_Quad,
    path = { "tl", "vertices" }, type = "ccVertex3F",
    write = function(f) f.x = 3 end, check = function(o) return o.tl.vertices.x == 3 and o.bl.vertices.x == 0 end },
  { name = "quad.br.colors", owner = ccV3F_C4B_T2F_Quad,
    path = { "br", "colors" }, type = "ccColor4B",
    write = function(f) f.a = 300 end, check = function(o) return o.br.colors.a == 44 end },
  { name = "quad.tr.texCoords", owner = ccV3F_C4B_T2F_Quad,
    path = { "tr", "texCoords" }, type = "ccTex2F",
    write = function(f) f.v = 0.25 end, check = function(o) return o.tr.texCoords.v == 0.25 end },
  { name = "node colour reference", owner = newNode,
    path = { getColor }, type = "const ccColor3B",
    write = function(f, o) o:setColor(colour(1, 2, 3)) end, check = function(o, f) return f.r == 1 and f.b == 3 end },
  { name = "node seen as colour protocol", owner = newNode,
    path = { asRGBA }, type = "CCRGBAProtocol",
    write = function(f) f:setOpacity(7) end, check = function(o) return o:getOpacity() == 7 end },
  { name = "colour reference through the protocol view", owner = newNode,
    path = { asRGBA, getColor }, type = "const ccColor3B",
    write = function(f, o) o:setColor(colour(4, 5, 6)) end, check = function(o, f) return f.g == 5 end },
}

for _, case in ipairs(cases) do
  local function check(cond, what)
    if not cond then error(case.name .. ": " .. what, 2) end
  end
  local owner = case.owner()
  local ownerType = tolua.type(owner)
  local other = case.owner()
  local field, seen = walk(owner, case.path)

  check(tolua.type(owner) == ownerType, "the owner became a " .. tolua.type(owner))
  check(tolua.type(field) == case.type, "the view is a " .. tolua.type(field))
  for i = 1, #seen do
    for j = i + 1, #seen do
      check(not rawequal(seen[i], seen[j]), "step " .. (j - 1) .. " gave the userdata of step " .. (i - 1))
    end
  end
  check(rawequal((walk(owner, case.path)), field), "reading twice gave two views")
  check(not rawequal((walk(other, case.path)), field), "two owners share a view")

  case.write(field, owner)
  check(case.check(owner, field), "the write did not reach the owner")
  check(not case.check(other, (walk(other, case.path))), "the write reached another owner")
  -- The owner still answers as itself.
  check(tolua.type(owner) == ownerType, "the owner became a " .. tolua.type(owner) .. " after the write")
  check(rawequal((walk(owner, { case.path[1] })), seen[2]), "the first step changed")
end

-- A view keeps a Lua-owned owner alive, whatever its offset.
local origin = CCRect(6, 7, 1, 1).origin
local vertex = ccV3F_C4B_T2F_Quad().tl.vertices
collectgarbage(); collectgarbage(); collectgarbage()
assert(origin.x == 6 and origin.y == 7 and vertex.x == 0)

-- Dropping a chain of views frees its owner at once, not a link per collection.
local held = setmetatable({}, { __mode = "v" })
do
  local quad = ccV3F_C4B_T2F_Quad()
  held[1] = quad
  held.colors = quad.br.colors
end
collectgarbage(); collectgarbage()
assert(held[1] == nil and held.colors == nil, "the quad outlived its dropped views")

-- Script fields on a view are the view's own; a view whose peer a script
-- replaced no longer vouches for its owner and refuses use.
local lone = CCRect(1, 1, 1, 1).origin
lone.note = "mine"
assert(lone.note == "mine" and lone.x == 1)
tolua.setpeer(lone, nil)
assert(not pcall(function() return lone.x end))

-- Assigning a whole value still copies.
local r = CCRect(0, 0, 1, 1)
local p = CCPoint(2, 3)
r.origin = p
p.x = 100
assert(r.origin.x == 2 and tolua.type(r) == "CCRect")

return "ok"
