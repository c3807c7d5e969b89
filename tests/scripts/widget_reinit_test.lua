-- widget_reinit_test.lua: the init steps that scripts can reach, run again on live
-- GUI objects (the text field's init and initRenderer, the layer's init, the
-- clipping render node's init, the label nodes' init, the helper's init). Step
-- script: the test draws frames (draining the autorelease pool) and touches the
-- field between steps; everything must keep working, and the sanitizers must
-- stay quiet.
local check = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "support/check.lua")
local expect = check.expect

local steps = {}
local layer, panel, field, node, events, label, bmfont

function steps.build()
  local scene = CCScene:create()
  layer = UILayer:create()
  scene:addChild(layer)
  panel = Layout:create()
  panel:setSize(CCSize(64, 96))
  panel:setClippingEnabled(true)
  layer:addWidget(panel)
  field = UITextField:create()
  field:setName("field")
  field:setTouchEnabled(true)
  field:ignoreContentAdaptWithSize(false)
  field:setSize(CCSize(40, 20))
  field:setPosition(CCPoint(32, 48))
  field:setText("abc")
  events = {}
  field:registerEventScript(function(name) events[#events + 1] = name end)
  panel:addChild(field)
  label = UILabel:create()
  label:setText("label")
  panel:addChild(label)
  bmfont = UILabelBMFont:create()
  panel:addChild(bmfont)
  node = field:getVirtualRenderer()
  CCDirector:sharedDirector():runWithScene(scene)
end

function steps.again()
  expect(field:init(), true)
  field:initRenderer()
  expect(field:init(), true)
  expect(layer:init(), true)
  expect(tolua.cast(panel:getRenderer(), "RectClippingNode"):init(), true)
  UIHelper:instance():init()
  expect(tolua.cast(label:getVirtualRenderer(), "CCLabelTTF"):init(), true)
  expect(tolua.cast(bmfont:getVirtualRenderer(), "CCLabelBMFont"):init(), true)
end

-- After frames and a touch on the field (the test injects it).
function steps.use()
  -- One render node and one text node, as before.
  expect(field:getVirtualRenderer(), node)
  expect(field:getRenderer():getChildrenCount(), 2)
  expect(layer:getRootWidget():getChildren():count(), 1)
  expect(layer:getWidgetByName("field"), field)
  expect(table.concat(events, " "), "pushDown attachReady releaseUp attachWithIME")
  expect(field:getStringValue(), "abc")
  local text = tolua.cast(field:getVirtualRenderer(), "UICCTextField")
  text:insertText("d", 1)
  expect(field:getStringValue(), "abcd")
  field:setText("xyz")
  field:setFontSize(12)
  expect(field:getStringValue(), "xyz")
  label:setText("again")
  bmfont:setText("again")
  layer:visit()
  layer:removeWidget(panel)
  layer:removeFromParentAndCleanup(true)
  layer, panel, field, node, events, label, bmfont = nil, nil, nil, nil, nil, nil, nil
end

return steps
