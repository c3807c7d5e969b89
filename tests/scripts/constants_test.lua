-- constants_test.lua: every constant reads back with its value.
local expected = dofile(...)
local bad = {}
for _, c in ipairs(expected.global) do
  if _G[c[1]] ~= c[2] then bad[#bad + 1] = c[1] .. "=" .. tostring(_G[c[1]]) .. " (want " .. c[2] .. ")" end
end
for _, c in ipairs(expected.CCImage) do
  if CCImage[c[1]] ~= c[2] then bad[#bad + 1] = "CCImage." .. c[1] end
  if _G[c[1]] ~= nil then bad[#bad + 1] = c[1] .. " must not be global" end
end
assert(#bad == 0, table.concat(bad, ", "))
assert(#expected.global == 524 and #expected.CCImage == 15)
assert(kCCTMXTileHorizontalFlag == 2147483648 and kCCTMXTileHorizontalFlag > 0)
assert(kCCFlipedAll == 3758096384 and kCCMenuHandlerPriority == -128)
assert(DRAGPANEL_BERTH_DIR_LEFTTOP == nil and TEXTFIELD_EVENT_INSERT_TEXT == nil and kCCFlippedAll == nil)
assert(GL_ZERO == 0 and GL_ONE_MINUS_DST_COLOR == 775 and GL_SRC_ALPHA == 770 and GL_TEXTURE0 == 33984)
return "ok"
