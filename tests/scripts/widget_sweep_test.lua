-- widget_sweep_test.lua: every bound function of the widget, layout, parameter and
-- margin tables, called with selves of every kind and arguments drawn from a pool
-- of hostile values (a fixed seed, so a failure repeats). A call may fail with a
-- Lua error; none may crash or upset the sanitizers.
local sweep = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "support/sweep.lua")
local classes = {
  "UIWidget", "GUIRenderer", "Layout", "RectClippingNode", "LayoutParameter", "LinearLayoutParameter",
  "RelativeLayoutParameter", "UIMargin",
}
-- Calls that change what the script owns; known_faults-style cases are covered
-- by widget_test.lua.
local skipped = sweep.skipping()

local function pool()
  local panel = Layout:create()
  panel:setSize(CCSize(40, 40))
  panel:onEnter()
  local child = UIWidget:create()
  panel:addChild(child)
  local inner = Layout:create()
  panel:addChild(inner)
  inner:addChild(UIWidget:create())
  local param = RelativeLayoutParameter:create()
  child:setLayoutParameter(param)
  local values = {
    false, true, 0, 1, -1, 3, 19, 0/0, 1/0, -1/0, 2^31, 2^32, -2^63, 1e300, 0.5, "", "..", "a",
    "../x.png", "/etc/passwd", string.rep("s", 5000),
    CCPoint(0/0, 1/0), CCPoint(1, 1), CCPoint(1e30, -1e30), CCSize(-1, -1), CCSize(1e30, 0), CCSize(0/0, 2),
    CCRect(0/0, 0, -5, 1e30), CCRect(0, 0, 2, 2), ccColor3B(), ccBlendFunc(), function() end, {},
    UIMargin(1, 2, 3, 4), UIMargin(0/0, 1e30, -1, 0),
  }
  local objects = {
    panel, child, inner, UIWidget:create(), Layout:create(), GUIRenderer:create(), RectClippingNode:create(),
    LayoutParameter:create(), LinearLayoutParameter:create(), param, CCNode:create(), CCArray:create(),
    panel:getRenderer(), child:getRenderer(), CCDelayTime:create(1),
  }
  for _, o in ipairs(objects) do values[#values + 1] = o end
  return values, objects, panel
end

local values, objects, panel = pool()
local selves = {}
for _, o in ipairs(objects) do selves[#selves + 1] = o end
selves[#selves + 1] = UIMargin(1, 1, 1, 1)
sweep.run({ classes = classes, skipped = skipped, random = sweep.random(4242), values = values, selves = selves,
  label = true })
CURRENT = nil
-- What is left still draws and still takes touches.
panel:getRenderer():visit()
panel:onTouchBegan(CCPoint(1, 1))
panel:onTouchEnded(CCPoint(1, 1))
panel:removeAllChildren()
panel:onExit()
return true
