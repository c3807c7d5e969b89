-- stage_test.lua: labels, menus, transitions, textures, render textures and the
-- text field on a running 64x96 stage. The test sets: advance(dt) (one
-- scheduler step), frame() (one display-link pass), pixel(x, y) (the running
-- scene drawn alone, then the colour at that GL pixel: r, g, b, a), tap(x, y)
-- (a touch that begins and ends there) and dir (a fresh folder to write in).
local director = CCDirector:sharedDirector()
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or ""
local check = dofile(here .. "support/check.lua")
local sweep = dofile(here .. "support/sweep.lua")
local expect = check.expect
local function fails(f, what)
  local ok = pcall(f)
  if ok then error("expected an error: " .. what, 2) end
end
local function lit(x, y)
  local r, g, b = pixel(x, y)
  return r + g + b > 150
end

local s = {}
local scene

function s.build()
  scene = CCScene:create()
  director:runWithScene(scene)
end

function s.teardown()
  if scene then scene:removeAllChildrenWithCleanup(true) end
end

-- Writes a w x h PNG of the given colour (with an optional second colour on
-- the right half) through a render texture; its path.
local function writeImage(name, w, h, left, right)
  local rt = CCRenderTexture:create(w, h)
  assert(rt, "render texture")
  rt:beginWithClear(left[1], left[2], left[3], 1)
  if right then
    local half = CCLayerColor:create(ccc4(right[1] * 255, right[2] * 255, right[3] * 255, 255), w / 2, h)
    half:setPosition(ccp(w / 2, 0))
    half:visit()
  end
  rt:endToLua()
  local path = dir .. "/" .. name
  assert(rt:saveToFile(path), "saved " .. path)
  return path
end

function s.labels()
  -- System font, Latin and CJK.
  local title = CCLabelTTF:create("Hi", "DejaVu Sans", 20)
  expect(tolua.type(title), "CCLabelTTF")
  expect(title:getHorizontalAlignment(), kCCTextAlignmentCenter)
  expect(title:getVerticalAlignment(), kCCVerticalTextAlignmentTop)
  title:setPosition(ccp(32, 84))
  scene:addChild(title)
  local cjk = CCLabelTTF:create("\228\184\173\230\150\135", "", 20)
  cjk:setPosition(ccp(32, 60))
  scene:addChild(cjk)
  assert(cjk:getContentSize().width >= 30, "two CJK glyphs")
  local boxed = CCLabelTTF:create("x", "DejaVu Sans", 12, CCSize(40, 20), kCCTextAlignmentLeft)
  expect(boxed:getHorizontalAlignment(), kCCTextAlignmentLeft)
  expect(boxed:getDimensions().width, 40)
  local six = CCLabelTTF:create("x", "DejaVu Sans", 12, CCSize(40, 20), 2, 1)
  expect(six:getVerticalAlignment(), 1)
  local d = six:getDimensions(); six:setDimensions(CCSize(10, 10)); expect(d.width, 40, "a copy")
  six:setFontSize(14); six:setFontName("DejaVu Sans Mono"); six:setString("yz")
  expect(six:getString(), "yz"); expect(six:getFontName(), "DejaVu Sans Mono"); expect(six:getFontSize(), 14)
  assert(CCLabelTTF:create():getString() == "")
  local own = CCLabelTTF:new_local(); assert(own:init()); own:setString("own")

  -- A character map made here: "0" is a red cell, "1" a green one.
  local digits = writeImage("digits.png", 16, 8, {1, 0, 0}, {0, 1, 0})
  local atlas = CCLabelAtlas:create("0110", digits, 8, 8, 48)
  expect(tolua.type(atlas), "CCLabelAtlas")
  expect(atlas:getString(), "0110")
  expect(atlas:getContentSize().width, 32)
  atlas:setPosition(ccp(0, 30))
  scene:addChild(atlas)
  expect(tolua.type(atlas:getTexture()), "CCTexture2D")
  expect(CCLabelAtlas:create("0", dir .. "/missing.plist"), nil)
  expect(CCLabelAtlas:create("0", dir .. "/missing.png", 8, 8, 48), nil)

  -- A bitmap font made here: "a" is a white 8x8 glyph.
  writeImage("page.png", 16, 8, {1, 1, 1})
  local fnt = io.open(dir .. "/font.fnt", "w")
  fnt:write('info face="T" size=8 bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=0 aa=1 padding=0,0,0,0 spacing=1,1\n',
            'common lineHeight=8 base=8 scaleW=16 scaleH=8 pages=1 packed=0\n',
            'page id=0 file="page.png"\n', 'chars count=1\n',
            'char id=97 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15\n')
  fnt:close()
  local bm = CCLabelBMFont:create("aa", dir .. "/font.fnt")
  expect(tolua.type(bm), "CCLabelBMFont")
  expect(bm:getContentSize().width, 16)
  bm:setAnchorPoint(ccp(0, 0))
  bm:setPosition(ccp(0, 4))
  scene:addChild(bm)
  local colour = bm:getColor()
  bm:setColor(ccc3(0, 0, 255))
  expect(colour.b, 255, "getColor follows the label")
  bm:setColor(ccc3(255, 255, 255))
  bm:setString("aaa", false); expect(bm:getString(), "aa", "the initial string stays")
  bm:setString("aa"); expect(bm:getString(), "aa")
  expect(CCLabelBMFont:create("a", dir .. "/missing.fnt"), nil)
  expect(CCLabelBMFont:create():getString(), "")
  expect(CCLabelBMFont:create("a", dir .. "/font.fnt", 200, 1):getString(), "a")
  assert(CCLabelBMFont:create("a", dir .. "/font.fnt", 200, 1, ccp(1, 1)))
  bm:setWidth(100); bm:setAlignment(2); bm:setLineBreakWithoutSpace(true)
  bm:setWidth(-1); bm:setAlignment(0)

  -- What shows: white title, CJK ink, red then green cells, white glyphs.
  assert(lit(32, 84) or lit(28, 84) or lit(36, 84), "the title shows")
  local ink = 0
  for x = 16, 48 do for y = 52, 68, 2 do if lit(x, y) then ink = ink + 1 end end end
  assert(ink > 10, "the CJK label shows (" .. ink .. " lit samples)")
  local r, g = pixel(4, 34); assert(r > 200 and g < 50, "a red cell")
  r, g = pixel(12, 34); assert(g > 200 and r < 50, "a green cell")
  r, g = pixel(28, 34); assert(r > 200 and g < 50, "a red cell last")
  r, g = pixel(4, 8); local _, _, b = pixel(12, 8); assert(r > 200 and b > 200, "bitmap glyphs")
  assert(not lit(40, 8), "nothing past the glyphs")

  -- Wrong arguments are Lua errors.
  fails(function() CCLabelTTF.setString(CCNode:create(), "x") end, "foreign self")
  fails(function() title:setDimensions(nil) end, "nil size")
  fails(function() bm:setColor(ccc4(1, 1, 1, 1)) end, "wrong colour kind")
  fails(function() atlas:setTexture(CCNode:create()) end, "a node for a texture")
end

function s.menus()
  local taps = {}
  local item = CCMenuItemFont:create("Go")
  expect(CCMenuItemFont:fontName(), "Marker Felt")
  expect(CCMenuItemFont:fontSize(), 32)
  item:registerScriptTapHandler(function(tag, sender) taps[#taps + 1] = "first" end)
  item:registerScriptTapHandler(function(tag, sender)
    taps[#taps + 1] = tag .. ":" .. tolua.type(sender)
  end)
  item:setTag(5)
  local menu = CCMenu:createWithItem(item)
  expect(item:getTag(), 5, "createWithItem keeps the tag")
  menu:setPosition(ccp(0, 0))
  item:setPosition(ccp(32, 48))
  scene:addChild(menu)
  frame()
  tap(32, 48)
  expect(table.concat(taps, ","), "5:CCMenuItemFont")
  item:setEnabled(false); tap(32, 48)
  expect(#taps, 1, "a disabled item is not tapped")
  item:setEnabled(true)
  tap(2, 2)
  expect(#taps, 1, "a touch beside the item")
  item:activate()
  expect(#taps, 2, "activate from a script")
  item:unregisterScriptTapHandler(); item:activate()
  expect(#taps, 2)

  -- addChild of a menu always gives z 0 and tag -1.
  local label = CCMenuItemLabel:create(CCLabelTTF:create("L", "DejaVu Sans", 10))
  label:setTag(9)
  menu:addChild(label)
  expect(label:getTag(), -1); expect(label:getZOrder(), 0)
  label:setString("Longer"); expect(tolua.type(label:getLabel()), "CCLabelTTF")
  local dc = label:getDisabledColor(); label:setDisabledColor(ccc3(1, 2, 3)); expect(dc.b, 3)
  expect(tolua.type(label:getColor()), "ccColor3B")
  local r = label:rect(); expect(tolua.type(r), "CCRect")

  -- A toggle steps through its items, the handler sees the new index.
  local toggle = CCMenuItemToggle:create(CCMenuItemFont:create("off"))
  toggle:addSubItem(CCMenuItemFont:create("on"))
  local seen = {}
  toggle:registerScriptTapHandler(function(tag, sender) seen[#seen + 1] = toggle:getSelectedIndex() end)
  toggle:activate(); toggle:activate()
  expect(table.concat(seen, ","), "1,0")
  toggle:setSelectedIndex(7); expect(toggle:getSelectedIndex(), 0, "out of range is ignored")
  expect(toggle:getSubItems():count(), 2)
  expect(tolua.type(toggle:selectedItem()), "CCMenuItemFont")

  -- Sprites and images as items; alignment.
  local a, b = CCSprite:create(), CCSprite:create()
  local sprite = CCMenuItemSprite:create(a, b)
  expect(sprite:getDisabledImage(), nil)
  expect(CCMenuItemSprite:create(CCSprite:create(), CCSprite:create(), CCSprite:create()):getDisabledImage() ~= nil, true)
  assert(CCMenuItemImage:create(dir .. "/missing.png", dir .. "/missing.png"), "an item without images")
  assert(CCMenuItemImage:create())
  local grid = CCMenu:create()
  local one, two = CCMenuItemFont:create("1"), CCMenuItemFont:create("2")
  one:setContentSize(CCSize(10, 40)); two:setContentSize(CCSize(10, 40))
  grid:addChild(one); grid:addChild(two)
  grid:alignItemsVertically()
  expect(one:getPositionY() - two:getPositionY(), 45)
  grid:alignItemsHorizontallyWithPadding(2)
  local rows = CCArray:create(); rows:addObject(CCInteger:create(2))
  grid:alignItemsInColumnsWithArray(rows)
  rows:addObject(CCInteger:create(5)); grid:alignItemsInRowsWithArray(rows) -- mismatched: ignored
  expect(tolua.type(grid:getColor()), "ccColor3B")
  grid:setHandlerPriority(-200)
  local atlasItem = CCMenuItemAtlasFont:create("01", writeImage("d2.png", 16, 8, {1, 1, 1}), 8, 8, 48)
  expect(tolua.type(atlasItem), "CCMenuItemAtlasFont")

  fails(function() CCMenu:createWithItem(CCNode:create()) end, "a node is no item")
  fails(function() menu:addChild(ccp(1, 1)) end, "a point is no node")
  fails(function() label:setDisabledColor(nil) end, "nil colour")
end

-- Records the node events of a scene into log as "<name>:<event>".
local function recorded(name, log)
  local sc = CCScene:create()
  sc:registerScriptHandler(function(event) log[#log + 1] = name .. ":" .. event end)
  return sc
end

local function runUntil(target, limit)
  for _ = 1, limit do
    advance(0.1)
    frame()
    if director:getRunningScene() == target then return true end
  end
  return false
end

function s.transition()
  local log = {}
  local a = recorded("a", log)
  director:replaceScene(a)
  frame(); frame()
  log = {}
  a:registerScriptHandler(function(event) log[#log + 1] = "a:" .. event end)
  local b = recorded("b", log)
  local t = CCTransitionCrossFade:create(0.5, b)
  expect(tolua.type(t), "CCTransitionCrossFade")
  assert(t:getTag() ~= nil, "a transition answers the node functions")
  director:replaceScene(t)
  assert(runUntil(b, 30), "the cross-fade hands over")
  frame(); advance(0.1); frame()
  -- (The transition-phase events are not sent to Lua handlers.)
  expect(table.concat(log, ","), "b:enter,a:exit,a:cleanup")
  assert(b:isRunning() and not pcall(a.isRunning, a), "the out scene is gone")
  scene = b
end

function s.everyTransition()
  local kinds = {
    { CCTransitionScene }, { CCTransitionSceneOriented, kCCTransitionOrientationRightOver },
    { CCTransitionRotoZoom }, { CCTransitionJumpZoom }, { CCTransitionMoveInL }, { CCTransitionMoveInR },
    { CCTransitionMoveInT }, { CCTransitionMoveInB }, { CCTransitionSlideInL }, { CCTransitionSlideInR },
    { CCTransitionSlideInB }, { CCTransitionSlideInT }, { CCTransitionShrinkGrow }, { CCTransitionFade },
    { CCTransitionFade, ccc3(255, 0, 0) }, { CCTransitionCrossFade },
  }
  for i, kind in ipairs(kinds) do
    local target = CCScene:create()
    local t = kind[1]:create(0.3, target, kind[2])
    assert(t, "transition " .. i)
    director:replaceScene(t)
    if kind[1] == CCTransitionScene or kind[1] == CCTransitionSceneOriented then
      director:replaceScene(target) -- the plain bases never finish by themselves
    end
    assert(runUntil(target, 20), "transition " .. i .. " hands over")
    scene = target
  end
  expect(CCTransitionMoveInL:create(0.3, nil), nil)
  expect(CCTransitionMoveInL:create(0.3, scene), nil, "the running scene cannot come in")
  fails(function() CCTransitionFade:create(0.3, CCNode:create()) end, "a node is no scene")
  -- A colour of another kind selects the form without colour (black).
  assert(CCTransitionFade:create(0.3, CCScene:create(), ccc4(1, 1, 1, 1)))
end

function s.textures()
  local path = writeImage("tex.png", 16, 8, {1, 0, 0}, {0, 0, 1})
  local cache = CCTextureCache:sharedTextureCache()
  expect(cache, CCTextureCache:sharedTextureCache())
  local tex = cache:addImage(path)
  expect(tolua.type(tex), "CCTexture2D")
  expect(tex:getPixelsWide(), 16); expect(tex:getPixelsHigh(), 8)
  expect(tex:getContentSize().width, 16); expect(tex:getContentSizeInPixels().height, 8)
  expect(cache:textureForKey(path), tex); expect(cache:addImage(path), tex)
  expect(cache:addImage(dir .. "/missing.png"), nil)
  expect(tex:getPixelFormat(), kCCTexture2DPixelFormat_RGBA8888)
  expect(tex:stringForFormat(), "RGBA8888")
  expect(tex:bitsPerPixelForFormat(), 32); expect(tex:bitsPerPixelForFormat(3), 8)
  expect(tex:bitsPerPixelForFormat(10), 4294967295)
  assert(tex:getName() > 0 and tex:getMaxS() == 1 and not tex:hasMipmaps())
  local params = ccTexParams()
  expect(params.minFilter, 0)
  params.minFilter = GL_NEAREST; params.magFilter = GL_NEAREST
  params.wrapS = GL_CLAMP_TO_EDGE; params.wrapT = GL_CLAMP_TO_EDGE
  tex:setTexParameters(params)
  tex:setAntiAliasTexParameters(); tex:setAliasTexParameters()
  expect(tex:keepData(nil, 4), nil)
  tex:releaseData(tex) -- a script's pointer is never freed
  local default = CCTexture2D:defaultAlphaPixelFormat()
  CCTexture2D:setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA4444)
  expect(CCTexture2D:defaultAlphaPixelFormat(), kCCTexture2DPixelFormat_RGBA4444)
  CCTexture2D:setDefaultAlphaPixelFormat(default)
  fails(function() tex:setTexParameters(ccp(1, 1)) end, "a point for parameters")
  fails(function() tex:drawAtPoint(nil) end, "nil point")

  -- The saved picture reads back: red on the left (RGBA bytes 255 0 ...).
  local image = CCImage()
  assert(image:initWithImageFile(path))
  expect(image:getWidth(), 16); expect(image:getData(), "\255")
  local fromImage = cache:addUIImage(image, "made-from-image")
  expect(tolua.type(fromImage), "CCTexture2D"); expect(cache:textureForKey("made-from-image"), fromImage)
  cache:removeTextureForKey("made-from-image")
  cache:removeTexture(nil)
  expect(cache:textureForKey("made-from-image"), nil)

  -- A sprite of the texture shows it.
  local sprite = CCSprite:createWithTexture(tex)
  sprite:setAnchorPoint(ccp(0, 0)); sprite:setPosition(ccp(0, 0))
  scene:addChild(sprite)
  local r, g, b = pixel(2, 2); assert(r > 200 and b < 50, "red left")
  r, g, b = pixel(14, 2); assert(b > 200 and r < 50, "blue right")

  -- Quad atlases: indices out of range are ignored, quads are copied.
  local atlas = CCTextureAtlas:createWithTexture(tex, 2)
  expect(atlas:getCapacity(), 2); expect(atlas:getTotalQuads(), 0)
  local quad = ccV3F_C4B_T2F_Quad(); quad.tl.vertices.x = 3
  atlas:updateQuad(quad, 0); atlas:insertQuad(quad, 1); atlas:updateQuad(quad, 99); atlas:insertQuad(quad, 99)
  expect(atlas:getTotalQuads(), 2)
  local first = atlas:getQuads(); expect(first.tl.vertices.x, 3)
  first.tl.vertices.x = 4; expect(atlas:getQuads().tl.vertices.x, 3, "getQuads gives a copy")
  atlas:setQuads(first); expect(atlas:getQuads().tl.vertices.x, 4)
  atlas:removeQuadAtIndex(99); atlas:insertQuadFromIndex(5, 9); atlas:moveQuadsFromIndex(7, 1)
  atlas:moveQuadsFromIndex(0, 9, 1); atlas:fillWithEmptyQuadsFromIndex(9, 9); atlas:increaseTotalQuadsWith(100)
  atlas:drawNumberOfQuads(100, 50); atlas:drawNumberOfQuads(1); atlas:drawQuads()
  assert(atlas:resizeCapacity(8)); expect(atlas:getCapacity(), 8)
  atlas:removeAllQuads(); expect(atlas:getTotalQuads(), 0)
  atlas:setTexture(nil); expect(atlas:getTexture(), nil)
  expect(CCTextureAtlas:create(dir .. "/missing.png", 4), nil)
  -- A capacity past what an atlas holds makes none, and the line says so with
  -- the script's place.
  for _, make in ipairs({
    function() local made = CCTextureAtlas:create(path, 2 ^ 31) return made end,
    function() local made = CCTextureAtlas:createWithTexture(tex, 2 ^ 20 + 1) return made end,
  }) do
    local line = debug.getinfo(make, "S").linedefined
    local log, made = captureLog(make)
    expect(made, nil)
    assert(log:find("capacity", 1, true) and log:find(":" .. line .. ")", 1, true), "logged: " .. log)
  end
  atlas:updateQuad(nil, 0) -- nothing to copy: ignored
  fails(function() atlas:updateQuad(ccp(1, 1), 0) end, "a point is no quad")
  fails(function() atlas:setTexture(sprite) end, "a sprite for a texture")
  cache:removeTexture(tex)
  expect(cache:textureForKey(path), nil)

  -- Render textures: drawn into, saved, read back.
  local rt = CCRenderTexture:create(8, 8)
  expect(tolua.type(rt), "CCRenderTexture"); expect(tolua.type(rt:getSprite()), "CCSprite")
  rt:beginWithClear(0, 1, 0, 1); rt:endToLua()
  rt:beginWithClear(0, 1, 0, 1, 1); rt:endToLua()
  rt:beginWithClear(0, 1, 0, 1, 1, 0); rt:endToLua()
  rt:begin(); rt:clear(0, 0, 1, 1); rt:clearDepth(1); rt:clearStencil(0); rt:endToLua()
  local shot = rt:newCCImage()
  expect(tolua.type(shot), "CCImage"); expect(shot:getWidth(), 8)
  shot:release()
  local out = dir .. "/rt.png"
  assert(rt:saveToFile(out))
  local back = CCImage(); assert(back:initWithImageFile(out))
  expect(back:getData(), "", "blue: the first byte is zero")
  assert(rt:saveToFile("lua-stage-rt.png", kCCImageFormatPNG), "under the writable folder")
  assert(not rt:saveToFile("../escape.png", kCCImageFormatPNG), "no way out of the writable folder")
  assert(CCRenderTexture:create(8, 8, kCCTexture2DPixelFormat_RGBA4444))
  assert(CCRenderTexture:create(8, 8, kCCTexture2DPixelFormat_RGBA8888, 0x88F0))
  rt:setSprite(nil)
  fails(function() rt:setSprite(CCNode:create()) end, "a node is no sprite")
  fails(function() CCRenderTexture.begin(CCNode:create()) end, "foreign self")
end

local field
function s.fieldAttach()
  field = CCTextFieldTTF:textFieldWithPlaceHolder("name?", "DejaVu Sans", 16)
  expect(tolua.type(field), "CCTextFieldTTF")
  expect(field:getPlaceHolder(), "name?"); expect(field:getString(), ""); expect(field:getCharCount(), 0)
  local c = field:getColorSpaceHolder(); expect(c.r, 127)
  field:setColorSpaceHolder(ccc3(255, 0, 0)); expect(c.r, 127, "a copy")
  field:setPosition(ccp(32, 48))
  scene:addChild(field)
  local long = CCTextFieldTTF:textFieldWithPlaceHolder("p", CCSize(60, 20), kCCTextAlignmentLeft, "DejaVu Sans", 12)
  expect(long:getPlaceHolder(), "p")
  fails(function() field:setColorSpaceHolder(nil) end, "nil colour")
  assert(field:attachWithIME(), "attached")
end

function s.fieldCheck(expected)
  expect(field:getString(), expected)
end

function s.fieldEdit()
  field:setString("\195\169t\195\169")
  expect(field:getCharCount(), 3)
  field:setString(nil)
  expect(field:getString(), ""); expect(field:getCharCount(), 0)
  field:setPlaceHolder("other"); expect(field:getPlaceHolder(), "other")
  assert(not field:detachWithIME(), "the Return already detached it")
  assert(field:attachWithIME() and field:detachWithIME())
end

-- Every function of the new tables and the global functions, called with
-- values from a pool of hostile ones (a fixed seed, so a failure repeats): a
-- call may raise a Lua error, none may crash or trip the sanitizers.
function s.sweep()
  local classes = { "CCLabelTTF", "CCLabelBMFont", "CCLabelAtlas", "CCMenu", "CCMenuItem", "CCMenuItemLabel",
    "CCMenuItemAtlasFont", "CCMenuItemFont", "CCMenuItemSprite", "CCMenuItemImage", "CCMenuItemToggle",
    "CCTexture2D", "CCTextureAtlas", "CCTextureCache", "CCRenderTexture", "CCImage", "CCNotificationCenter",
    "CCTextFieldTTF", "ccTexParams", "CCTransitionFade", "CCTransitionCrossFade", "CCTransitionMoveInL",
    "CCTransitionSceneOriented", "ccQuad2", "ccAnimationFrameData", "ccV2F_C4F_T2F_Quad", "_G" }
  -- Calls that hand the script references it must give back or take ones it
  -- does not hold, purges, process-wide defaults, files written at the given
  -- name, the GL matrix stack and unbalanced render-texture passes (each has its
  -- own test).
  local skipped = sweep.skipping({ newCCImage = true, purgeSharedTextureCache = true, purgeNotificationCenter = true,
    purgeCachedData = true, setDefaultAlphaPixelFormat = true, setFontName = true, setFontSize = true, saveToFile = true,
    begin = true, beginWithClear = true, endToLua = true, CCMessageBox = true, CCLuaLog = true,
    kmGLFreeAll = true, kmGLPushMatrix = true, kmGLPopMatrix = true, kmGLMatrixMode = true,
    kmGLLoadIdentity = true, kmGLLoadMatrix = true, kmGLMultMatrix = true, kmGLTranslatef = true,
    kmGLRotatef = true, kmGLScalef = true, kmGLGetMatrix = true, attachWithIME = true })
  local globals = {}
  for k, v in pairs(_G) do
    if type(v) == "function" and (k:find("^cc") or k:find("^CC") or k:find("^__CC") or k:find("^km")
        or k == "vertex2" or k == "vertex3" or k == "tex2" or k == "clampf") then
      globals[k] = v
    end
  end
  local digits = writeImage("sweep.png", 16, 8, {1, 1, 1})
  local label = CCLabelTTF:create("a", "DejaVu Sans", 10)
  local atlasLabel = CCLabelAtlas:create("01", digits, 8, 8, 48)
  local item = CCMenuItemFont:create("i")
  local toggle = CCMenuItemToggle:create(CCMenuItemFont:create("t"))
  local menu = CCMenu:createWithItem(item)
  local tex = CCTextureCache:sharedTextureCache():addImage(digits)
  local rt = CCRenderTexture:create(8, 8)
  local field = CCTextFieldTTF:textFieldWithPlaceHolder("p", "DejaVu Sans", 10)
  local holder = CCNode:create()
  scene:addChild(holder)
  for _, n in ipairs({ label, atlasLabel, menu, toggle, rt, field }) do holder:addChild(n) end
  local list = CCArray:create(); list:addObject(item); list:addObject(CCString:create("x"))
  local objects = { label, atlasLabel, item, toggle, menu, tex, rt, field, holder, list,
    CCTextureAtlas:createWithTexture(tex, 2), CCTextureCache:sharedTextureCache(), CCImage:new_local(),
    CCNotificationCenter:new_local(), CCScene:create(), CCLabelBMFont:create(), CCMenuItemSprite:create(nil, nil),
    ccTexParams(), ccV3F_C4B_T2F_Quad(), ccQuad2(), rt:getSprite(), CCSpriteFrame:createWithTexture(tex, CCRect(0, 0, 4, 4)) }
  local values = { false, true, 0, 1, -1, 2, 0 / 0, 1 / 0, -1 / 0, 2 ^ 31, 2 ^ 32, -2 ^ 63, 1e300, 0.5, "", "a",
    "sweep.png", digits, "missing.fnt", "/", string.rep("s", 300), "\255\254", CCRect(0, 0, 8, 8),
    CCRect(0 / 0, 0, -5, 1e30), CCSize(1e9, -1), ccColor3B(), ccc4(1, 2, 3, 4), ccc4f(0.5, 0.5, 0.5, 1),
    CCPoint(1, 1), CCAffineTransformMakeIdentity(), function() end, {}, { label }, nil }
  for _, o in ipairs(objects) do values[#values + 1] = o end
  -- The global functions take no self; of the names that start with "__",
  -- only the metamethods are left out.
  sweep.run({ classes = classes, tables = { _G = globals }, selfless = { _G = true }, skipped = skipped,
    hidden = "^__%l", random = sweep.random(1515), values = values, selves = objects, trials = 16, maxArgs = 5,
    countFirst = true, afterClass = function() advance(0.05) end })
  for _ = 1, 5 do advance(0.1); frame() end
  field:detachWithIME()
  holder:removeFromParentAndCleanup(true)
  CCNotificationCenter:purgeNotificationCenter()
end

local dropped
function s.fieldDropAttach()
  dropped = CCTextFieldTTF:textFieldWithPlaceHolder("x", "DejaVu Sans", 12)
  scene:addChild(dropped)
  assert(dropped:attachWithIME())
end

function s.fieldDrop()
  dropped:removeFromParentAndCleanup(true)
  assert(not pcall(dropped.getString, dropped), "the field is gone")
  dropped = nil
end

return s
