-- value_types_test.lua: value records made, read and written from scripts.
local c1, c2, c3 = ccColor3B:new(), ccColor3B:new_local(), ccColor3B()
tolua.takeownership(c1) -- new values are the script's to free
for _, c in ipairs({c1, c2, c3}) do assert(c.r == 0 and c.g == 0 and c.b == 0) end
assert(c1 ~= c2 and c2 ~= c3)
c3.r = 300; c3.g = -1; c3.b = 2.7
assert(c3.r == 44 and c3.g == 255 and c3.b == 2, "bytes keep their low 8 bits")
c3.r = 0/0
assert(c3.r == 0, "NaN stores 0")

local c4 = ccColor4B(); c4.a = 256
assert(c4.a == 0)
local f = ccColor4F(); f.a = 0.5
assert(f.a == 0.5)

local bf = ccBlendFunc()
assert(bf.src == 0 and bf.dst == 0)
bf.src = 770; bf.dst = -1
assert(bf.src == 770 and bf.dst == 4294967295)

local v2, v3, t = ccVertex2F(), ccVertex3F(), ccTex2F()
v2.x = 1.5; v3.z = -2; t.v = 0.25
assert(v2.x == 1.5 and v3.z == -2 and t.v == 0.25)

-- Rectangle fields are references into the rectangle.
local r = CCRect(1, 2, 3, 4)
local o = r.origin
o.x = 5
assert(r.origin.x == 5, "writing through origin moves the rectangle")
local p = CCPoint(7, 8)
r.origin = p
p.x = 100
assert(r.origin.x == 7 and r.origin.y == 8, "assigning copies")

-- A field reference keeps a Lua-owned owner alive.
local field = CCRect(9, 9, 1, 1).size
collectgarbage(); collectgarbage()
assert(field.width == 1 and field.height == 1)

-- Points, sizes, rectangles.
local a = CCPoint(3, 4)
assert(a.x == 3 and a.y == 4)
local b = CCPoint(3)
assert(b.x == 0 and b.y == 0)
local c = CCPoint(3, 4, 5)
assert(c.x == 0 and c.y == 0)
local d = CCPoint("3", "4")
assert(d.x == 3 and d.y == 4)
assert(CCPoint(0, 0):equals(CCPoint(1e-8, 0)) and not CCPoint(0, 0):equals(CCPoint(1e-6, 0)))
local s = CCSize(2, 3)
assert(s.width == 2 and s.height == 3 and s:equals(CCSize:new_local(2, 3)))
local rr = CCRect(0, 0, 10, 10)
assert(rr:containsPoint(CCPoint(10, 10)) and not rr:containsPoint(CCPoint(10.5, 0)))
assert(rr:intersectsRect(CCRect(10, 0, 5, 5)))
assert(rr:getMidX() == 5 and rr:getMaxY() == 10 and rr:equals(CCRect(0, 0, 10, 10)))
assert(CCRect().size.width == 0)

return "ok"
