-- view_test.lua: the GL view, file utilities, application and director tables.
-- The argument is a directory that holds a file "probe.txt" and is not on the
-- search paths yet.
local dir = ...
local check = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "") .. "support/check.lua")
local expect, fails = check.expect, check.fails

local view = CCEGLView:sharedOpenGLView()
assert(view == CCEGLView:sharedOpenGLView())
local director = CCDirector:sharedDirector()
assert(director:getOpenGLView() == view, "the director's view is the same value")
local frameSize = view:getFrameSize()
expect(tolua.type(frameSize), "const CCSize")
local visible = view:getVisibleSize()
view:setDesignResolutionSize(frameSize.width, frameSize.height, kResolutionExactFit)
expect(view:getScaleX(), 1)
view:setFrameSize(100, 50)
expect(frameSize.width, 100, "the frame size reference follows the view")
expect(visible.width, 64, "the visible size is a copy")
view:setDesignResolutionSize(50, 50, 2.9)
expect(view:getDesignResolutionSize().width, 50)
view:setDesignResolutionSize(20, 20, 99)  -- no such policy: refused
expect(view:getDesignResolutionSize().width, 50)
expect(view:getViewPortRect().size.height, 50)
view:setFrameSize(64, 96)
view:setDesignResolutionSize(64, 96, kResolutionExactFit)
fails(function() return view:setTouchDelegate(director) end, "bad argument #2")

-- File utilities.
local files = CCFileUtils:sharedFileUtils()
expect(files:fullPathForFilename("probe.txt"), "probe.txt", "a name that is found nowhere")
files:addSearchPath(dir)
expect(files:fullPathForFilename("probe.txt"), dir .. "/probe.txt")
assert(files:getWritablePath():sub(-1) == "/")
expect(files:fullPathFromRelativeFile("b.png", "/x/y/a.plist"), "/x/y/b.png")
files:addSearchResolutionsOrder(nil); files:addSearchPath(nil); files:purgeCachedEntries()
files:setPopupNotify(false); expect(files:isPopupNotify(), false); files:setPopupNotify(true)
CCFileUtils:purgeFileUtils()
fails(function() return files:isPopupNotify() end, "destroyed")
local fresh = CCFileUtils:sharedFileUtils()
expect(fresh:fullPathForFilename("probe.txt"), "probe.txt", "a new object without the old search paths")

-- Application: none exists in the tests; the script gets nil, not an ended process.
expect(CCApplication:sharedApplication(), nil)

-- Director.
expect(director:getNotificationNode(), nil)
local w1, w2 = director:getWinSize(), director:getWinSize()
w1.width = 1
expect(w2.width, 64, "two copies")
expect(director:getWinSize().width, 64)
local gl = director:convertToGL(CCPoint(0, 0))
assert(math.abs(gl.y - 96) < 0.5, "the view's top left is the GL top")
director:setProjection(1.9)
expect(director:getProjection(), 1)
director:setProjection(7)
expect(director:getProjection(), 1, "no such projection: refused")
director:setProjection(kCCDirectorProjection2D)
expect(director:getProjection(), 0)
assert(math.abs(director:getZEye() - 96 / 1.1566) < 1e-3)
expect(tolua.type(director:getScheduler()), "CCScheduler")
expect(tolua.type(director:getActionManager()), "CCActionManager")
local touches = director:getTouchDispatcher()
touches:setDispatchEvents(false); expect(touches:isDispatchEvents(), false)
touches:setDispatchEvents(true)
director:setDisplayStats(true); expect(director:isDisplayStats(), true); director:setDisplayStats(false)
director:runWithScene(nil); director:pushScene(nil); director:replaceScene(nil)
expect(director:getRunningScene(), nil)
local note = CCNode:create()
director:setNotificationNode(note)
expect(director:getNotificationNode(), note)
director:setNotificationNode(nil)
fails(function() return CCDirector.pause(CCNode:create()) end, "invalid 'self'")
return "ok"
