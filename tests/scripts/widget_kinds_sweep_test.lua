-- widget_kinds_sweep_test.lua: every bound function of the concrete widget
-- classes (buttons, labels, bars, fields, the scrolling containers, the layer,
-- its root and the helper), and the functions they inherit from the widget and
-- layout tables, called with selves of every kind and arguments drawn
-- from a pool of hostile values (a fixed seed, so a failure repeats). Step
-- script: build() makes the widgets, some on a UILayer of the running scene and
-- some held by the script alone; sweep(i) sweeps the i-th class, and the test
-- draws frames and touches the view between classes; finish() checks that what
-- is left still draws and takes touches. A call may fail with a Lua error; none
-- may crash, hang or upset the sanitizers.
local sweep = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "support/sweep.lua")

local steps = {}
steps.classes = {
  "UIButton", "UICheckBox", "UIImageView", "UILabel", "UILabelAtlas", "UILabelBMFont", "UILoadingBar",
  "UISlider", "UITextField", "UIScrollView", "UIListView", "UIPageView", "UIDragPanel", "UIZoomButton",
  "UILayer", "UIRootWidget", "UIHelper", "UIScrollInterface", "UICCLabelAtlas", "UICCTextField",
}
-- Calls that hand the script references to give back or free ones it does not
-- hold. The helper's purge is swept: the helper the script keeps becomes a dead
-- value, and instance() makes a new one.
local skipped = sweep.skipping()
local random = sweep.random(20261217)
local trials = 24
local held = {}        -- retained by the script until finish()
local values, selves, layer, scene, drawn, moved
local onEvent          -- the handler of every widget's events, below
local kinds = {}       -- class name -> the objects made as that class

local function kind(name, o)
  kinds[name] = kinds[name] or {}
  table.insert(kinds[name], o)
  return o
end

local function hold(o)
  o:retain()
  held[#held + 1] = o
  return o
end

-- One of each widget kind, with a child or two, and a page or an item where
-- the kind has them.
local function widgets()
  local list = {}
  local function add(w, name)
    list[#list + 1] = w
    return kind(name, w)
  end
  for _, name in ipairs({ "UIButton", "UICheckBox", "UIImageView", "UILabel", "UILabelAtlas", "UILabelBMFont",
      "UILoadingBar", "UISlider", "UITextField", "UIZoomButton", "UIRootWidget" }) do
    local w = add(_G[name]:create(), name)
    w:setSize(CCSize(20, 20))
    w:setTouchEnabled(true)
    w:addChild(UIWidget:create())
  end
  local scroll = add(UIScrollView:create(), "UIScrollView")
  scroll:setSize(CCSize(40, 40))
  scroll:setInnerContainerSize(CCSize(40, 80))
  scroll:addChild(UIButton:create())
  scroll:addChild(UILabel:create())
  local listView = add(UIListView:create(), "UIListView")
  listView:setSize(CCSize(40, 40))
  for _ = 1, 3 do
    local item = Layout:create()
    item:setSize(CCSize(40, 10))
    listView:addChild(item)
  end
  listView:initChildWithDataLength(5)
  local pages = add(UIPageView:create(), "UIPageView")
  pages:setSize(CCSize(40, 40))
  for _ = 1, 2 do
    local page = Layout:create()
    page:addChild(UIImageView:create())
    pages:addPage(page)
  end
  pages:addWidgetToPage(UILabel:create(), 3, true)
  local drag = add(UIDragPanel:create(), "UIDragPanel")
  drag:setSize(CCSize(40, 40))
  drag:setInnerContainerSize(CCSize(80, 80))
  drag:addChild(UICheckBox:create())
  local panel = add(Layout:create(), "Layout")
  panel:setSize(CCSize(40, 40))
  panel:addChild(UISlider:create())
  return list
end

function steps.build()
  scene = CCScene:create()
  layer = hold(UILayer:create())
  scene:addChild(layer)
  local director = CCDirector:sharedDirector()
  if director:getRunningScene() ~= nil then director:replaceScene(scene) else director:runWithScene(scene) end
  local onStage = widgets()
  for _, w in ipairs(onStage) do
    hold(w)
    layer:addWidget(w)
    w:setPosition(CCPoint(random(64) - 1, random(96) - 1))
  end
  local offStage = widgets()
  for _, w in ipairs(offStage) do hold(w) end
  -- Widgets whose only owner, once the frame's pool drains, is the scheduler
  -- that updates them.
  local loose = widgets()
  for _, w in ipairs(loose) do w:setUpdateEnabled(true) end
  for _, list in ipairs({ onStage, offStage, loose }) do
    for _, w in ipairs(list) do w:registerEventScript(function(...) onEvent(...) end) end
  end
  drawn, moved = { scene }, {}
  for _, w in ipairs(offStage) do drawn[#drawn + 1] = w:getRenderer() end
  for _, list in ipairs({ onStage, offStage }) do
    for _, w in ipairs(list) do
      local t = tolua.type(w)
      if t == "UIScrollView" or t == "UIListView" or t == "UIPageView" or t == "UIDragPanel" or t == "UITextField" then
        moved[#moved + 1] = w
      end
    end
  end
  local helper = kind("UIHelper", UIHelper:instance())
  local otherLayer = kind("UILayer", hold(UILayer:create()))
  kind("UILayer", layer)
  kind("UIRootWidget", layer:getRootWidget())
  kind("UIRootWidget", otherLayer:getRootWidget())
  local atlas = kind("UICCLabelAtlas", hold(UICCLabelAtlas:create()))
  local field = kind("UICCTextField", hold(UICCTextField:create("place", "", 12)))
  local field2 = kind("UICCTextField", hold(UICCTextField:create("", "no such font.ttf", 0/0)))
  for _, w in ipairs(kinds.UILabelAtlas) do kind("UICCLabelAtlas", w:getVirtualRenderer()) end
  for _, w in ipairs(kinds.UITextField) do kind("UICCTextField", w:getVirtualRenderer()) end
  kinds.CCTextFieldTTF = kinds.UICCTextField
  -- The sheet's frames, for the calls that load by frame name (texture type 1).
  helper:addSpriteFrame("sheet.plist")
  local texture = CCTextureCache:sharedTextureCache():addImage(dir .. "/digits.png")
  local node = hold(CCNode:create())
  local sprite = hold(CCSprite:create())
  values = {
    false, true, 0, 1, -1, 2, 3, 7, 0/0, 1/0, -1/0, 2^31, 2^32, -2^31 - 1, -2^63, 1e300, -1e300, 0.5,
    "", "..", "/", "a", "missing.png", dir .. "/img.png", "img.png", dir .. "/digits.png", dir .. "/font.fnt",
    "font.fnt", dir .. "/sheet.plist", "sheet.plist", "layout.json", dir .. "/layout.json", dir .. "/corrupt.png",
    "f1.png", "f2.png", dir, "0123456789", "b", "root", "bar", "../x.png", "/etc/passwd", "dir/", "ü.png",
    "%s%n%d", "a\0b",
    string.rep("s", 5000), string.rep("\255", 300),
    CCPoint(0/0, 1/0), CCPoint(1, 1), CCPoint(1e30, -1e30), CCPoint(-5, -5),
    CCSize(-1, -1), CCSize(1e30, 0), CCSize(0/0, 2), CCSize(0, 0), CCSize(1e9, 1e9),
    CCRect(0/0, 0, -5, 1e30), CCRect(0, 0, 2, 2), CCRect(-10, -10, 1e9, 1e9), CCRect(1, 1, 0, 0),
    ccColor3B(), ccColor3B(255, 0, 9), ccBlendFunc(), function() end, {},
    UIMargin(1, 2, 3, 4), CCArray:create(), CCDelayTime:create(1), node, sprite, helper, texture,
    otherLayer, layer, layer:getRootWidget(), atlas, field, field2,
  }
  selves = { helper, otherLayer, layer, layer:getRootWidget(), atlas, field, field2, node, sprite,
    CCPoint(1, 2) }
  for _, list in ipairs({ onStage, offStage, loose }) do
    for _, w in ipairs(list) do
      values[#values + 1] = w
      selves[#selves + 1] = w
      local child = w:getChildren():objectAtIndex(0)
      if child ~= nil then
        values[#values + 1] = child
        selves[#selves + 1] = child
      end
      values[#values + 1] = w:getRenderer()
    end
  end
end

function steps.count()
  return #steps.classes
end

-- The values a failed call asked for, by the name in its error ("number",
-- "CCPoint", a class), drawn from the pool; nil when the pool has none.
local function wanted(typeName)
  local fits, objects = {}, {}
  for _, v in ipairs(values) do
    local t = type(v) == "userdata" and tolua.type(v) or type(v)
    if t == typeName then fits[#fits + 1] = v end
    if type(v) == "userdata" then objects[#objects + 1] = v end
  end
  for _, o in ipairs(kinds[typeName] or {}) do fits[#fits + 1] = o end
  if typeName == "UIWidget" or typeName == "Layout" then
    for _, list in pairs(kinds) do
      for _, o in ipairs(list) do
        if tolua.type(o) ~= "UIHelper" and tolua.type(o) ~= "UILayer" then fits[#fits + 1] = o end
      end
    end
  end
  -- A base class of engine objects: any object may be one.
  if #fits == 0 then fits = objects end
  return fits[random(#fits)]
end

-- Selves for the class's functions: most of the class, the rest of any kind.
local function selvesFor(name)
  local list = {}
  for _ = 1, 3 do
    for _, o in ipairs(kinds[name] or {}) do list[#list + 1] = o end
  end
  for _, o in ipairs(selves) do
    if random(3) == 1 then list[#list + 1] = o end
  end
  if #list == 0 then list[1] = _G[name] end
  return list
end

-- The handler of every widget's events: a few calls of the swept functions, in
-- the middle of the event (a touch, a page turned, a list item filled), with a
-- widget taken out of its tree now and then.
local depth = 0
function onEvent(_, sender)
  if depth > 0 or values == nil then return end
  depth = depth + 1
  for _ = 1, 3 do
    -- Half of the calls go to the sender itself, by its own class or a base.
    local name = steps.classes[random(#steps.classes)]
    local own = random(2) == 1 and sender ~= nil and tolua.type(sender)
    if own and _G[own] ~= nil then name = own end
    if random(4) == 1 and own then name = ({ "UIWidget", "Layout" })[random(2)] end
    local fnames = sweep.functionNames(_G[name], skipped)
    if #fnames > 0 then
      local list = own and { sender } or selvesFor(name)
      local args = { list[random(#list)] }
      for k = 2, random(4) do args[k] = values[random(#values)] end
      pcall(_G[name][fnames[random(#fnames)]], unpack(args, 1, 4))
    end
  end
  -- The sender's parent or the scheduler may be its last owner.
  if random(4) == 1 and sender ~= nil then pcall(sender.removeFromParent, sender) end
  if random(4) == 1 and sender ~= nil then pcall(sender.setUpdateEnabled, sender, false) end
  depth = depth - 1
end

-- The bases whose functions are swept too with selves of the class: what a
-- widget inherits meets each kind's own state (its textures, its pages...).
local widgetBases, layoutBases = { "UIWidget" }, { "UIWidget", "Layout" }
local bases = {
  UIButton = widgetBases, UICheckBox = widgetBases, UIImageView = widgetBases, UILabel = widgetBases,
  UILabelAtlas = widgetBases, UILabelBMFont = widgetBases, UILoadingBar = widgetBases, UISlider = widgetBases,
  UITextField = widgetBases, UIZoomButton = { "UIWidget", "UIButton" }, UIScrollView = layoutBases,
  UIListView = layoutBases, UIPageView = layoutBases, UIDragPanel = layoutBases, UIRootWidget = layoutBases,
  UILayer = { "CCLayer" }, UICCLabelAtlas = { "CCLabelAtlas" }, UICCTextField = { "CCTextFieldTTF" },
}

-- Each (index, table name, function name) of the named tables, in order.
local function eachFunction(names)
  local list = {}
  for _, t in ipairs(names) do
    for _, fname in ipairs(sweep.functionNames(_G[t], skipped)) do list[#list + 1] = { t, fname } end
  end
  local i = 0
  return function()
    i = i + 1
    if list[i] == nil then return nil end
    return i, list[i][1], list[i][2]
  end
end

-- Sweeps the i-th class: each call whose error names the kind of a self or an
-- argument is made again with a value of that kind, a few times, so that the
-- calls get past the bindings' checks into the widgets.
function steps.sweep(i)
  local name = steps.classes[tonumber(i)]
  local own = selvesFor(name)
  -- The layer back on the stage when a call took it off.
  pcall(function() if layer:getParent() == nil then scene:addChild(layer) end end)
  local tables = { name }
  for _, base in ipairs(bases[name] or {}) do tables[#tables + 1] = base end
  for _, tname, fname in eachFunction(tables) do
    local fclass = _G[tname]
    local f = fclass[fname]
    for trial = 1, trials do
      local args, n = {}, random(7) - 1
      args[1] = trial <= 2 and fclass or own[random(#own)]
      n = n + 1
      for k = 2, n do args[k] = values[random(#values)] end
      for attempt = 1, 8 do
        CURRENT = name .. " " .. tname .. "." .. fname .. " trial " .. trial .. " attempt " .. attempt
        local ok, err = pcall(f, unpack(args, 1, n))
        if ok then break end
        err = tostring(err)
        local k, typeName = err:match("bad argument #(%d+) to '[^']*' %(expected ([%w_]+)")
        if k == nil and err:find("invalid 'self'") then k, typeName = 1, name end
        local v = typeName and wanted(typeName)
        if v == nil then break end
        k = tonumber(k)
        args[k] = v
        if k > n then n = k end
      end
    end
    -- Everything drawn and the containers moved on after each function.
    for _, o in ipairs(drawn) do
      pcall(o.visit, o)
    end
    for _, o in ipairs(moved) do
      pcall(o.update, o, 1 / 60)
    end
  end
  CURRENT = nil
end

function steps.finish()
  layer:getRootWidget():getRenderer():visit()
  layer:clear()
  -- A self the sweep freed is a dead value now: its release is an error.
  for i = #held, 1, -1 do
    pcall(function() held[i]:release() end)
    held[i] = nil
  end
  values, selves, layer, scene, drawn, moved = nil, nil, nil, nil, nil, nil
end

return steps
