-- wrong_kinds_test.lua: a value of the wrong kind is the same error in every
-- function, with one form or several: anything but an object or nil where an
-- object belongs, and an object where a number or a text belongs. nil, and
-- numbers, strings and flags where numbers go, convert as they always have.
local check = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "support/check.lua")
local expect, fails = check.expect, check.fails

local director = CCDirector:sharedDirector()
local node = CCNode:create()
node:setScale(3)
local label = CCLabelTTF:create("kept", "DejaVu Sans", 8)
local texture = CCRenderTexture:create(4, 4):getSprite():getTexture()
-- A light userdata: a bare address, with no box to read an object from.
local light = texture:keepData(node, 4)
expect(type(light), "userdata")
local holder = { [".c_instance"] = CCPoint(1, 2) }

local refused = {
  -- Anything but an object or nil where an object belongs (one form, several forms).
  { function() node:addChild("ball") end, "bad argument #2 to 'addChild' (expected CCNode, got string)" },
  { function() node:addChild({}, 1) end, "bad argument #2 to 'addChild' (expected CCNode, got table)" },
  { function() node:runAction("move") end, "bad argument #2 to 'runAction' (expected CCAction)" },
  { function() node:runAction(7) end, "bad argument #2 to 'runAction' (expected CCAction)" },
  { function() node:runAction(true) end, "bad argument #2 to 'runAction' (expected CCAction)" },
  { function() node:runAction(light) end, "bad argument #2 to 'runAction' (expected CCAction)" },
  { function() director:replaceScene("menu") end, "bad argument #2 to 'replaceScene' (expected CCScene)" },
  { function() return CCNode.getTag(light) end, "invalid 'self' in 'getTag' (expected CCNode)" },
  { function() node:setPosition(light) end,
    "bad argument #2 to 'setPosition' (expected number or CCPoint, got userdata)" },
  -- An object where a number or a text belongs.
  { function() node:setScale(CCPoint(1, 1)) end, "bad argument #2 to 'setScale' (expected number)" },
  { function() node:setScale(node) end, "bad argument #2 to 'setScale' (expected number)" },
  { function() node:setTag(holder) end, "bad argument #2 to 'setTag' (expected number)" },
  { function() node:setScale(light) end, "bad argument #2 to 'setScale' (expected number)" },
  { function() label:setString(node) end, "bad argument #2 to 'setString' (expected string)" },
}
-- Often enough that the JIT compiler, when on, compiles the calling loop.
for _, mode in ipairs({ "off", "on" }) do
  jit[mode]()
  for _ = 1, 60 do
    for _, case in ipairs(refused) do
      fails(case[1], case[2])
    end
  end
end
jit.on()
expect(node:getScale(), 3, "the scale after the refused calls")
expect(node:getChildrenCount(), 0, "no child added by a refused call")
expect(node:numberOfRunningActions(), 0, "no action run by a refused call")
expect(label:getString(), "kept", "the text after the refused call")

-- What the conversions take stays as it was.
for _, case in ipairs({
  { "2", 2 }, { "big", 0 }, { true, 0 }, { {}, 0 }, { nil, 0 }, { 4.5, 4.5 },
}) do
  node:setScale(case[1])
  expect(node:getScale(), case[2], "setScale(" .. tostring(case[1]) .. ")")
end
node:addChild(nil)
expect(node:getChildrenCount(), 0, "nil is no child")
label:setString(12)
expect(label:getString(), "12", "a number is its text")
node:setVisible(false)
node:setVisible(node)
expect(node:isVisible(), true, "an object as a flag is true")
return "ok"
