-- options.lua: a small screen loaded from a layout document made with the layout
-- editor (res/layouts/options.json, written by res/tools/make-sample-layout.py):
-- a volume slider that shows its value and a button that resets it. The screen
-- lives in a UILayer, which feeds it touches.
local support = require "script.sample.support"

local options = {}

function options.addTo(scene)
  return support.try("options screen", { "UIHelper", "UILayer", "UISlider", "UIButton" }, function()
    -- Images named in the document are found under images/ on the search paths.
    local root = UIHelper:instance():createWidgetFromJsonFile("layouts/options.json")
    if root == nil then error("layouts/options.json could not be read") end
    local layer = UILayer:create()
    layer:addWidget(root)
    -- Along the bottom edge, below the four frames.
    root:setPosition(CCPoint(10, 5))

    local slider = tolua.cast(layer:getWidgetByName("volume"), "UISlider")
    local value = tolua.cast(layer:getWidgetByName("value"), "UILabel")
    local reset = tolua.cast(layer:getWidgetByName("reset"), "UIButton")
    local function show()
      value:setText(string.format("Volume %d", slider:getPercent()))
    end
    slider:registerEventScript(function(event)
      if event == "percentChanged" then show() end
    end)
    reset:registerEventScript(function(event)
      if event == "releaseUp" then
        slider:setPercent(50)
        show()
        support.log("options: volume reset")
      end
    end)
    scene:addChild(layer, 5)
    support.log("options screen: volume %d", slider:getPercent())
    return layer
  end)
end

return options
