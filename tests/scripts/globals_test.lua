-- globals_test.lua: the engine's free functions and the value records they
-- make, reached with good arguments and with wrong ones (a Lua error, never a
-- crash).
local function near(a, b) return math.abs(a - b) < 1e-5 end
local function pt(p, x, y) return tolua.type(p) == "CCPoint" and near(p.x, x) and near(p.y, y) end

local names = {
  "kmGLFreeAll", "kmGLPushMatrix", "kmGLPopMatrix", "kmGLMatrixMode", "kmGLLoadIdentity",
  "kmGLLoadMatrix", "kmGLMultMatrix", "kmGLTranslatef", "kmGLRotatef", "kmGLScalef", "kmGLGetMatrix",
  "ccc3", "ccc4", "ccc4FFromccc3B", "ccc4f", "ccc4FFromccc4B", "ccc4FEqual", "vertex2", "vertex3",
  "tex2", "CCLuaLog", "CCMessageBox", "CCPointMake", "ccp", "CCSizeMake", "CCRectMake", "ccpNeg",
  "ccpAdd", "ccpSub", "ccpMult", "ccpMidpoint", "ccpDot", "ccpCross", "ccpPerp", "ccpRPerp",
  "ccpProject", "ccpRotate", "ccpUnrotate", "ccpLengthSQ", "ccpDistanceSQ", "ccpLength",
  "ccpDistance", "ccpNormalize", "ccpForAngle", "ccpToAngle", "clampf", "ccpClamp", "ccpFromSize",
  "ccpLerp", "ccpFuzzyEqual", "ccpCompMult", "ccpAngleSigned", "ccpAngle", "ccpRotateByAngle",
  "ccpLineIntersect", "ccpSegmentIntersect", "ccpIntersectPoint", "ccDrawPoint", "ccDrawPoints",
  "ccDrawLine", "ccDrawRect", "ccDrawSolidRect", "ccDrawPoly", "ccDrawSolidPoly", "ccDrawCircle",
  "ccDrawQuadBezier", "ccDrawCubicBezier", "ccDrawColor4B", "ccDrawColor4F", "ccPointSize",
  "__CCAffineTransformMake", "CCAffineTransformMake", "__CCPointApplyAffineTransform",
  "CCPointApplyAffineTransform", "CCSizeApplyAffineTransform", "__CCSizeApplyAffineTransform",
  "CCAffineTransformMakeIdentity", "CCRectApplyAffineTransform", "CCAffineTransformTranslate",
  "CCAffineTransformRotate", "CCAffineTransformScale", "CCAffineTransformConcat",
  "CCAffineTransformEqualToTransform", "CCAffineTransformInvert",
}
assert(#names == 84)
for _, name in ipairs(names) do assert(type(_G[name]) == "function", name) end

local a, b = ccp(3, 4), ccp(1, 0)
local t = CCAffineTransformMake(2, 0, 0, 3, 10, 20)

-- Good calls: each row is a function returning true.
local good = {
  function() local c = ccc3(300, -1, 2.7); return c.r == 44 and c.g == 255 and c.b == 2 end,
  function() local c = ccc4(1, 2, 3, 256); return tolua.type(c) == "ccColor4B" and c.a == 0 end,
  function() local f = ccc4FFromccc3B(ccc3(255, 0, 51)); return f.r == 1 and f.g == 0 and near(f.b, 0.2) and f.a == 1 end,
  function() local f = ccc4FFromccc4B(ccc4(255, 0, 0, 51)); return f.r == 1 and near(f.a, 0.2) end,
  function() return ccc4FEqual(ccc4f(1, 0.5, 0, 1), ccc4f(1, 0.5, 0, 1)) and not ccc4FEqual(ccc4f(1, 0, 0, 1), ccc4f(0, 0, 0, 1)) end,
  function() local v = vertex2(1, 2); return tolua.type(v) == "ccVertex2F" and v.y == 2 end,
  function() local v = vertex3(1, 2, 3); return tolua.type(v) == "ccVertex3F" and v.z == 3 end,
  function() local v = tex2(0.5, 0.25); return tolua.type(v) == "ccTex2F" and v.v == 0.25 end,
  function() return pt(ccp(3, 4), 3, 4) and pt(CCPointMake(3, 4), 3, 4) and pt(ccp(), 0, 0) and ccpLength(ccp(3, 4)) == 5 end,
  function() local s = CCSizeMake(5, 6); return tolua.type(s) == "CCSize" and s.width == 5 and s.height == 6 end,
  function() local r = CCRectMake(1, 2, 3, 4); return r.origin.x == 1 and r.origin.y == 2 and r.size.width == 3 and r.size.height == 4 end,
  function() return pt(ccpNeg(a), -3, -4) and pt(ccpAdd(a, b), 4, 4) and pt(ccpSub(a, b), 2, 4) and pt(ccpMult(a, 2), 6, 8) end,
  function() return pt(ccpMidpoint(a, b), 2, 2) and ccpDot(a, b) == 3 and ccpCross(a, b) == -4 end,
  function() return pt(ccpPerp(a), -4, 3) and pt(ccpRPerp(a), 4, -3) and pt(ccpProject(a, b), 3, 0) end,
  function() return pt(ccpRotate(a, b), 3, 4) and pt(ccpUnrotate(a, b), 3, 4) and pt(ccpCompMult(a, ccp(2, 3)), 6, 12) end,
  function() return ccpLengthSQ(a) == 25 and ccpDistanceSQ(a, b) == 20 and near(ccpDistance(a, ccp(0, 0)), 5) end,
  function() return pt(ccpNormalize(a), 0.6, 0.8) and pt(ccpForAngle(0), 1, 0) and ccpToAngle(b) == 0 end,
  function() return clampf(5, 0, 1) == 1 and clampf(-1, 0, 1) == 0 and clampf(0.5, 0, 1) == 0.5 end,
  function() return pt(ccpClamp(ccp(5, -5), ccp(0, 0), ccp(1, 1)), 1, 0) and pt(ccpFromSize(CCSize(7, 8)), 7, 8) end,
  function() return pt(ccpLerp(ccp(0, 0), ccp(10, 20), 0.5), 5, 10) and ccpFuzzyEqual(a, ccp(3.05, 4), 0.1) end,
  function() return near(ccpAngle(ccp(1, 0), ccp(0, 1)), math.pi / 2) and near(ccpAngleSigned(ccp(1, 0), ccp(0, 1)), math.pi / 2) end,
  function() return pt(ccpRotateByAngle(ccp(2, 0), ccp(1, 0), math.pi), 0, 0) end,
  function()
    local n = select("#", ccpLineIntersect(ccp(0, 0), ccp(1, 0), ccp(0, 1), ccp(1, 1)))
    local hit, s, u = ccpLineIntersect(ccp(0, 0), ccp(2, 2), ccp(0, 2), ccp(2, 0))
    local parallel = ccpLineIntersect(ccp(0, 0), ccp(1, 0), ccp(0, 1), ccp(1, 1))
    return n == 3 and hit and near(s, 0.5) and near(u, 0.5) and not parallel
  end,
  function() return ccpSegmentIntersect(ccp(0, 0), ccp(2, 2), ccp(0, 2), ccp(2, 0)) and pt(ccpIntersectPoint(ccp(0, 0), ccp(2, 2), ccp(0, 2), ccp(2, 0)), 1, 1) end,
  function() return CCAffineTransformEqualToTransform(CCAffineTransformMakeIdentity(), CCAffineTransformMake(1, 0, 0, 1, 0, 0)) end,
  function() return CCAffineTransformEqualToTransform(__CCAffineTransformMake(2, 0, 0, 3, 10, 20), t) and tolua.type(t) == "CCAffineTransform" end,
  function() return pt(CCPointApplyAffineTransform(ccp(1, 2), t), 12, 26) and pt(__CCPointApplyAffineTransform(ccp(1, 2), t), 12, 26) end,
  function() local s = CCSizeApplyAffineTransform(CCSize(1, 2), t); local s2 = __CCSizeApplyAffineTransform(CCSize(1, 2), t); return s.width == 2 and s.height == 6 and s2.height == 6 end,
  function() local r = CCRectApplyAffineTransform(CCRect(0, 0, 1, 1), t); return r.origin.x == 10 and r.size.height == 3 end,
  function() local m = CCAffineTransformTranslate(CCAffineTransformMakeIdentity(), 5, 6); return m.tx == 5 and m.ty == 6 end,
  function() local m = CCAffineTransformScale(CCAffineTransformMakeIdentity(), 2, 3); return m.a == 2 and m.d == 3 end,
  function() local m = CCAffineTransformRotate(CCAffineTransformMakeIdentity(), math.pi / 2); return near(m.a, 0) and near(m.b, 1) end,
  function() local m = CCAffineTransformConcat(t, CCAffineTransformMakeIdentity()); return CCAffineTransformEqualToTransform(m, t) end,
  function() local m = CCAffineTransformConcat(t, CCAffineTransformInvert(t)); return near(m.a, 1) and near(m.tx, 0) and near(m.ty, 0) end,
  function()
    -- Each value result is a new value of its own.
    local p1, p2 = ccp(1, 1), ccp(1, 1); p1.x = 9; return p2.x == 1 and p1 ~= p2
  end,
  function()
    kmGLMatrixMode(5888); kmGLPushMatrix(); kmGLLoadIdentity(); kmGLTranslatef(1, 2, 3)
    kmGLRotatef(90, 0, 0, 1); kmGLScalef(2, 2, 2); kmGLPopMatrix()
    kmGLPopMatrix(); kmGLPopMatrix() -- popping the last entry is refused, not a crash
    kmGLMatrixMode(1234) -- an unknown mode is refused
    kmGLFreeAll(); kmGLPushMatrix(); kmGLPopMatrix()
    kmGLLoadMatrix(nil); kmGLMultMatrix(nil); kmGLGetMatrix(5888, nil)
    return true
  end,
  function() CCLuaLog("globals_test: CCLuaLog writes this line"); CCLuaLog(nil); return true end,
}
for i, f in ipairs(good) do assert(f(), "good call " .. i) end

-- Wrong kinds of value where a point, size, rect, colour or transform belongs.
local bad = {
  function() ccpAdd(a, nil) end,
  function() ccpAdd(a) end,
  function() ccpLength(CCSize(1, 1)) end,
  function() ccpFromSize(a) end,
  function() ccpNeg("3,4") end,
  function() ccpDistance(a, CCNode:create()) end,
  function() ccc4FFromccc3B(ccc4(1, 2, 3, 4)) end,
  function() ccc4FEqual(ccc4f(1, 1, 1, 1)) end,
  function() CCPointApplyAffineTransform(a, a) end,
  function() CCRectApplyAffineTransform(CCSize(1, 1), t) end,
  function() CCAffineTransformInvert(nil) end,
  function() kmGLLoadMatrix(a) end,
  function() kmGLGetMatrix(5888, CCNode:create()) end,
  function() ccDrawPoint(nil) end,
  function() ccDrawLine(a, CCSize(1, 1)) end,
  function() ccDrawSolidRect(a, b, ccc3(1, 1, 1)) end,
  function() ccDrawCircle(CCRect(0, 0, 1, 1), 1, 0, 10, false) end,
}
for i, f in ipairs(bad) do
  local ok, err = pcall(f)
  assert(not ok and type(err) == "string", "bad call " .. i .. " must raise")
end

-- The value records that the globals and the engine use.
local kinds = {
  ccPointSprite = { pos = "ccVertex2F", color = "ccColor4B", size = 0 },
  ccQuad2 = { tl = "ccVertex2F", tr = "ccVertex2F", bl = "ccVertex2F", br = "ccVertex2F" },
  ccQuad3 = { bl = "ccVertex3F", br = "ccVertex3F", tl = "ccVertex3F", tr = "ccVertex3F" },
  ccV2F_C4B_T2F = { vertices = "ccVertex2F", colors = "ccColor4B", texCoords = "ccTex2F" },
  ccV2F_C4F_T2F = { vertices = "ccVertex2F", colors = "ccColor4F", texCoords = "ccTex2F" },
  ccV2F_C4B_T2F_Quad = { bl = "ccV2F_C4B_T2F", br = "ccV2F_C4B_T2F", tl = "ccV2F_C4B_T2F", tr = "ccV2F_C4B_T2F" },
  ccV2F_C4F_T2F_Quad = { bl = "ccV2F_C4F_T2F", br = "ccV2F_C4F_T2F", tl = "ccV2F_C4F_T2F", tr = "ccV2F_C4F_T2F" },
  ccT2F_Quad = { bl = "ccTex2F", br = "ccTex2F", tl = "ccTex2F", tr = "ccTex2F" },
  ccAnimationFrameData = { texCoords = "ccT2F_Quad", delay = 0, size = "CCSize" },
}
for name, fields in pairs(kinds) do
  local made = { _G[name]:new(), _G[name]:new_local(), _G[name]() }
  tolua.takeownership(made[1])
  assert(made[1] ~= made[2] and made[2] ~= made[3], name)
  for _, v in ipairs(made) do
    assert(tolua.type(v) == name, name)
    for field, kind in pairs(fields) do
      if kind == 0 then
        assert(v[field] == 0, name .. "." .. field)
      else
        assert(tolua.type(v[field]) == kind, name .. "." .. field)
      end
    end
  end
end
-- Nested fields are views of their owner; assigning copies.
local q = ccQuad2()
q.tl.x = 5
assert(q.tl.x == 5)
local v = ccVertex2F(); v.x = 1; v.y = 2
q.tl = v
v.x = 100
assert(q.tl.x == 1 and q.tl.y == 2)
local fd = ccAnimationFrameData()
assert(fd.size.width == 0 and fd.size.height == 0 and fd.delay == 0)
fd.texCoords.tr.u = 0.5
assert(fd.texCoords.tr.u == 0.5)
local ps = ccPointSprite(); ps.color.r = 300; ps.size = 2.5
assert(ps.color.r == 44 and ps.size == 2.5)
local ok = pcall(function() q.tl = ccVertex3F() end)
assert(not ok, "a nested field takes only its own kind")
ok = pcall(function() q.tl = nil end)
assert(not ok, "nil is not a value")
