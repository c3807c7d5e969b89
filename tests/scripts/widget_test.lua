-- widget_test.lua: the widget base, the layout, its parameters and margins from
-- Lua: trees and z order, sizes and positions, the event handler with the five
-- touch events (a handler that removes its own widget included), layouts placed
-- by parameters, and bad input that must give errors or nothing, never a crash.
local check = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "support/check.lua")
local expect = check.expect
local function fails(f, ...)
  local ok = pcall(f, ...)
  assert(not ok, "expected an error")
end
local function color(r, g, b)
  local c = ccColor3B()
  c.r, c.g, c.b = r, g, b
  return c
end
local function widget(name, z)
  local w = UIWidget:create()
  w:setName(name)
  w:setZOrder(z or 0)
  return w
end
local function names(parent)
  local list, out = parent:getChildren(), {}
  for i = 0, list:count() - 1 do
    out[#out + 1] = tolua.cast(list:objectAtIndex(i), "UIWidget"):getName()
  end
  return table.concat(out)
end

-- Constants.
expect(BRIGHT_NONE, -1)
expect(TOUCH_EVENT_CANCELED, 3)
expect(LAYOUT_RELATIVE, 3)
expect(LINEAR_GRAVITY_CENTER_HORIZONTAL, 6)
expect(RELATIVE_LOCATION_BELOW_RIGHTALIGN, 19)

-- The tree.
local root = UIWidget:create()
expect(tolua.type(root), "UIWidget")
expect(root:getDescription(), "Widget")
expect(root:getName(), "default")
for _, case in ipairs({ { "a", 1 }, { "b", 0 }, { "c", 1 }, { "d", 0 } }) do
  expect(root:addChild(widget(case[1], case[2])), true)
end
expect(names(root), "bdac")
local a = root:getChildByName("a")
expect(root:addChild(a), false, "already a child")
expect(root:addChild(nil), false)
a:setTag(12)
expect(root:getChildByTag(12):getName(), "a")
expect(root:getChildByName("none"), nil)
expect(a:getParent(), root)
expect(tolua.type(a:getRenderer()), "CCNode")
-- The children array a script gets is a copy: emptying it changes nothing.
root:getChildren():removeAllObjects()
expect(names(root), "bdac")
-- The parent link follows the tree.
local stranger = UIWidget:create()
a:setParent(stranger)
a:setWidgetParent(nil)
expect(a:getParent(), root)
expect(root:removeChild(root:getChildByName("b")), true)
expect(root:removeChild(root:getChildByName("d"), true), true)
expect(root:removeChild(stranger), false)
expect(names(root), "ac")

-- Brightness, old and new names.
local c = root:getChildByName("c")
local leaf = widget("leaf")
c:addChild(leaf)
root:setBright(false, true)
expect(leaf:isBright(), false)
root:setBright(true, nil)
expect(root:isBright(), true)
expect(leaf:isBright(), false, "nil: this widget only")
root:active(true)
expect(leaf:isActive(), true)
expect(leaf:isTouchEnabled(), true)

-- Sizes and positions; getters of points are views of the widget.
local panel = Layout:create()
expect(tolua.type(panel), "Layout")
panel:setSize(CCSize(200, 100))
panel:onEnter()
local box = Layout:create()
box:setSizeType(SIZE_PERCENT)
box:setSizePercent(CCPoint(0.5, 0.5))
panel:addChild(box)
expect(box:getSize().width, 100)
expect(box:getSize().height, 50)
local pos = box:getPosition()
box:setPosition(CCPoint(50, 6))
expect(pos.x, 50, "getPosition follows")
expect(box:getPositionPercent().x, 0.25)
expect(box:getContentSize().width, 100)
expect(box:getWorldPosition().y, 6)
expect(box:getRect().size.height, 50)

-- Events: (name, widget) to the one handler, after native listeners.
local events = {}
local button = UIWidget:create()
button:ignoreContentAdaptWithSize(false)
button:setSize(CCSize(20, 20))
button:setPosition(CCPoint(50, 50))
button:setTouchEnabled(true)
panel:addChild(button)
expect(button:getScriptHandler(), 0)
button:registerEventScript(function(name, sender)
  events[#events + 1] = name
  expect(sender, button, "the widget itself")
end)
local first = button:getScriptHandler()
assert(first ~= 0)
button:onTouchBegan(CCPoint(50, 50))
button:onTouchMoved(CCPoint(90, 90))
button:onTouchEnded(CCPoint(90, 90))
button:onTouchBegan(CCPoint(50, 50))
button:onTouchMoved(CCPoint(51, 51))
button:onTouchEnded(CCPoint(51, 51))
button:onTouchBegan(CCPoint(50, 50))
button:onTouchCancelled(CCPoint(50, 50))
button:onTouchLongClicked(CCPoint(50, 50))
expect(table.concat(events, " "),
  "pushDown move cancelUp pushDown move releaseUp pushDown cancelUp longClick")
expect(button:getTouchEndPos().x, 51)

-- A second handler replaces the first; unregistering leaves none.
local seen = 0
button:registerEventScript(function() seen = seen + 1 end)
assert(button:getScriptHandler() ~= first)
button:onTouchLongClicked(CCPoint(0, 0))
expect(seen, 1)
expect(#events, 9, "the first handler is gone")
button:unregisterEventScript()
expect(button:getScriptHandler(), 0)
button:onTouchLongClicked(CCPoint(0, 0))
expect(seen, 1)

-- A handler that removes its own widget.
local doomed = UIWidget:create()
doomed:setName("doomed")
panel:addChild(doomed)
local calls = 0
doomed:registerEventScript(function(name, sender)
  calls = calls + 1
  sender:removeFromParent()
end)
doomed = nil
collectgarbage()
panel:getChildByName("doomed"):onTouchBegan(CCPoint(0, 0))
expect(calls, 1)
expect(panel:getChildByName("doomed"), nil)
collectgarbage()

-- Layouts placed by parameters.
local column = Layout:create()
column:setSize(CCSize(200, 100))
column:setLayoutType(LAYOUT_LINEAR_VERTICAL)
expect(column:getLayoutType(), LAYOUT_LINEAR_VERTICAL)
local items = {}
for i = 1, 3 do
  local item = UIWidget:create()
  item:ignoreContentAdaptWithSize(false)
  item:setSize(CCSize(100, 20))
  local p = LinearLayoutParameter:create()
  p:setGravity(LINEAR_GRAVITY_RIGHT)
  if i == 1 then p:setMargin(UIMargin(0, 5, 0, 3)) end
  item:setLayoutParameter(p)
  column:addChild(item)
  items[i] = item
end
column:doLayout()
expect(items[1]:getPosition().x, 150)
expect(items[1]:getPosition().y, 85)
expect(items[2]:getPosition().y, 62)
expect(tolua.type(items[1]:getLayoutParameter()), "LinearLayoutParameter")

local area = Layout:create()
area:setSize(CCSize(300, 200))
area:setLayoutType(LAYOUT_RELATIVE)
local pinned = Layout:create()
pinned:setSize(CCSize(100, 50))
local rp = RelativeLayoutParameter:create()
expect(rp:getRelativeToWidgetName(), "")
rp:setAlign(RELATIVE_ALIGN_PARENT_RIGHT)
rp:setRelativeName("pinned")
pinned:setLayoutParameter(rp)
area:addChild(pinned)
area:doLayout()
expect(pinned:getPosition().x, 200)
expect(pinned:getLayoutParameter():getLayoutType(), LAYOUT_PARAMETER_RELATIVE)
expect(LayoutParameter:create():getLayoutType(), 0)
expect(LinearLayoutParameter:create():getLayoutType(), 1)

-- Margins.
local m = UIMargin:new()
expect(m:equals(UIMargin(0, 0, 0, 0)), true)
expect(UIMargin(1, 2, 3, 4):equals(UIMargin(1, 2, 3, 4)), true)
expect(UIMargin(1, 2, 3, 4):equals(UIMargin(1, 2, 3, 5)), false)
expect(UIMargin(1, 2, 3):equals(UIMargin()), true, "three numbers: four zeros")
expect(UIMargin:new_local(UIMargin(1, 2, 3, 4)):equals(UIMargin(1, 2, 3, 4)), true)
local param = LayoutParameter:create()
local view = param:getMargin()
param:setMargin(UIMargin(7, 8, 9, 10))
expect(view:equals(UIMargin(7, 8, 9, 10)), true, "getMargin is a view")

-- Backgrounds.
panel:setBackGroundColorType(LAYOUT_COLOR_SOLID)
panel:setBackGroundColor(color(1, 2, 3), nil)
panel:setBackGroundColorType(LAYOUT_COLOR_GRADIENT)
panel:setBackGroundColor(color(1, 2, 3), color(4, 5, 6))
panel:setBackGroundColorOpacity(300)
panel:setBackGroundColorVector(CCPoint(1, 0))
panel:setBackGroundImage("no-such-image.png", UI_TEX_TYPE_LOCAL)
panel:setBackGroundImage("no-such-frame", UI_TEX_TYPE_PLIST)
panel:setBackGroundImageScale9Enabled(true)
panel:setBackGroundImageCapInsets(CCRect(1, 1, 1, 1))
panel:removeBackGroundImage()
expect(panel:getBackGroundImageTextureSize().width, 0)
panel:setClippingEnable(true)
expect(panel:isClippingEnabled(), true)
expect(panel:hitTest(CCPoint(10, 10)), true)
expect(panel:hitTest(CCPoint(-1, 10)), false)

-- Render nodes.
local renderer = GUIRenderer:create()
expect(renderer:isEnabled(), true)
renderer:setEnabled(false)
renderer:visit()
local clipper = RectClippingNode:create()
expect(tolua.type(clipper), "RectClippingNode")
clipper:setClippingSize(CCSize(10, 10))
clipper:setClippingEnabled(true)
clipper:setEnabled(false)
expect(clipper:isEnabled(), false)
clipper:visit()

-- Bad input: an error or nothing, never a crash.
fails(button.addTouchEventListener, button, button, nil)
fails(button.addTouchEventListener, button, nil, CCPoint(0, 0))
fails(button.setPosition, button, nil)
fails(UIWidget.getName, nil)
local bare = UIWidget:new()
expect(bare:getChildren(), nil)
expect(bare:addChild(UIWidget:create()), false)
expect(bare:getRenderer(), nil)
bare:setPosition(CCPoint(1, 1))
bare:setSize(CCSize(1, 1))
bare:addCCNode(CCNode:create())
bare:removeCCNode(true)
bare:runAction(CCDelayTime:create(1))
bare:onEnter()
bare:delete()
fails(bare.getName, bare)
local layoutBare = Layout:new_local()
layoutBare:setBackGroundImage("x.png", 0)
layoutBare:setBackGroundColorType(LAYOUT_COLOR_SOLID)
layoutBare:doLayout()
button:addRenderer(panel:getRenderer(), 0)
button:setZOrder(2 ^ 40)
button:setOpacity(-1)
expect(button:getOpacity(), 255)

panel:onExit()
return true
