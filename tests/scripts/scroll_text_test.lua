-- scroll_text_test.lua: the scroll view, drag panel, page view, list view and
-- text-field widget from Lua: constants, touches and frames (through `advance`),
-- the list view's fill protocol, the page view's older names, and the text
-- field's length limit, password mask and keyboard events.
local check = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "support/check.lua")
local expect = check.expect
local function recorder(widget)
  local events = {}
  widget:registerEventScript(function(name) events[#events + 1] = name end)
  return events
end

-- Constants.
expect(SCROLLVIEW_DIR_HORIZONTAL, 2)
expect(SCROLLVIEW_MOVE_DIR_RIGHT, 4)
expect(SCROLLVIEW_EVENT_SCROLL_TO_RIGHT, 3)
expect(LISTVIEW_EVENT_UPDATE_CHILD, 1)
expect(PAGEVIEW_TOUCHRIGHT, 1)
expect(DRAGPANEL_BERTH_DIR_LFETTOP, 2)
expect(DRAGPANEL_EVENT_BOUNCE_BOTTOM, 15)
expect(TEXTFIELD_EVENT_INDERT_TEXT, 3)
expect(TEXTFIELD_EVENT_DELETE_BACKWARD, 4)

-- Scroll view: the inner container and an end met on every step.
local view = UIScrollView:create()
expect(view:getDescription(), "ScrollView")
view:setSize(CCSize(400, 300))
view:setInnerContainerSize(CCSize(200, 1000))
expect(view:getInnerContainerSize().width, 400)
expect(view:getInnerContainer():getPosition().y, -700)
assert(view.__UIScrollInterface__ ~= nil)
local scrolled = recorder(view)
view:scrollToTop()
expect(scrolled[1], "scrollToTop")
expect(view:getInnerContainer():getPosition().y, -950, "a quarter of the height")
local child = UIWidget:create()
expect(view:addChild(child), true)
expect(view:getChildren():count(), 1)
expect(view:removeChild(child), true)

-- Drag panel.
local panel = UIDragPanel:create()
panel:setSize(CCSize(200, 200))
panel:setInnerContainerSize(CCSize(400, 400))
expect(panel:addChild(UIWidget:create()), true)
expect(panel:addChild(nil), true, "always true")
panel:setBounceDuratoin(3)
panel:setBounceEaseRate(7)
panel:setInnerContainerPosition(CCPoint(-100, -100), false)
local berths = recorder(panel)
panel:onTouchBegan(CCPoint(50, 100))
panel:onTouchMoved(CCPoint(180, 100))
panel:onTouchEnded(CCPoint(180, 100))
expect(berths[#berths - 1], "berthToLeft")
expect(panel:isBerth(), true)
expect(panel:getInnerContainerPosition().x, 0)

-- Page view.
local pages = UIPageView:create()
pages:setSize(CCSize(320, 100))
local made = {}
for i = 1, 3 do
  made[i] = Layout:create()
  pages:addPage(made[i])
end
pages:scrollToPage(2)
local turned = recorder(pages)
for _ = 1, 5 do advance(0.05) end
expect(turned[1], "initChild")
expect(pages:getPage(), 2)
expect(pages:getCurPageIndex(), 2)
pages:removePage(made[3], true)
expect(pages:getCurPageIndex(), 1)
pages:removePageAtIndex(1, false)
pages:removePage(made[1])
expect(pages:getPage(), 0)
expect(pages:removeChild(made[1]), false)

-- List view: the fill protocol.
local list = UIListView:create()
expect(list:getUpdateDataIndex(), -1)
expect(list:getUpdateSuccess(), false)
expect(list:getUpdateChild(), nil)
list:setSize(CCSize(100, 300))
for i = 0, 9 do
  local item = Layout:create()
  item:setSize(CCSize(100, 50))
  item:setPosition(CCPoint(0, 250 - 50 * i))
  expect(list:addChild(item), true)
end
local filled, refills = {}, {}
local accept = true
list:registerEventScript(function(name)
  if name == "initChild" then
    filled[#filled + 1] = list:getUpdateDataIndex()
    assert(list:getUpdateChild() ~= nil)
  elseif name == "updateChild" then
    refills[#refills + 1] = list:getUpdateDataIndex()
    list:setUpdateSuccess(accept)
  end
end)
list:initChildWithDataLength(1000)
expect(#filled, 10)
expect(filled[10], 9)
expect(list:getDataLength(), 1000)
list:onTouchBegan(CCPoint(50, 10))
local y = 10
for _ = 1, 50 do
  y = y + 40
  list:onTouchMoved(CCPoint(50, y))
end
list:onTouchEnded(CCPoint(50, y))
expect(#refills, 40)
expect(refills[40], 49)
accept = false
list:onTouchBegan(CCPoint(50, 10))
list:onTouchMoved(CCPoint(50, 60))
list:onTouchEnded(CCPoint(50, 60))
expect(refills[#refills], 50)
expect(list:getUpdateSuccess(), false, "the last answer stays")
list:removeAllChildren()
expect(list:getUpdateChild(), nil)

-- Text field.
local field = UITextField:create()
expect(field:getDescription(), "TextField")
local node = tolua.cast(field:getVirtualRenderer(), "UICCTextField")
assert(node.__CCTextFieldDelegate__ ~= nil)
field:setMaxLengthEnabled(true)
field:setMaxLength(4)
node:insertText("ab", 2)
node:insertText("\228\184\173\230\150\135\230\150\135", 9)
expect(field:getStringValue(), "ab", "three more characters refused whole")
node:insertText("\228\184\173\230\150\135", 6)
expect(node:getCharCount(), 4)
expect(node:onTextFieldInsertText(node, "x", 1), true)
node:setInsertText(false)
expect(node:onTextFieldInsertText(node, "\n", 1), false)
expect(node:getInsertText(), false)
node:insertText("zz", 100000)
expect(field:getStringValue(), "ab\228\184\173\230\150\135")
local events = recorder(field)
node:setInsertText(true)
node:setDeleteBackward(true)
advance(0.016)
expect(table.concat(events, " "), "insertText deleteBackward")
field:setPasswordEnabled(true)
field:setText("pass")
expect(node:getString(), "pass")
field:setPasswordStyleText("ab")
field:setPasswordStyleText(" ")
field:setText(nil)
expect(field:getStringValue(), "pass")
view, panel, pages, list, field = nil, nil, nil, nil, nil
