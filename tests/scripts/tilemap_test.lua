-- tilemap_test.lua: tile maps, their layers, object groups and reader, the
-- TGA-laid tile map and the parallax node from Lua. The test writes, into a
-- folder on the search paths, "sheet.png" (8x8 tiles), "map.tmx" (an 8x8
-- orthogonal map of 8-pixel tiles: layer "ground" all GID 1 but an empty (0, 0)
-- and GID 2 flipped horizontally at (1, 0); layer "hidden" invisible; object
-- group "things" with object "door" and property "g"; map property "level";
-- tile properties for GID 3), "items.png", "map.tga" (3x1 cells 1, 0, 2) and
-- "empty.tmx" (no bytes).
-- advance(dt) (set by the test) steps the scheduler.
local director = CCDirector:sharedDirector()
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or ""
local check = dofile(here .. "support/check.lua")
local sweep = dofile(here .. "support/sweep.lua")
local expect, fails = check.expect, check.fails

local s = {}
local scene
local function ccc3(r, g, b)
  local c = ccColor3B()
  c.r, c.g, c.b = r, g, b
  return c
end

function s.build()
  scene = CCScene:create()
  director:runWithScene(scene)
end

function s.tiledMap()
  local map = CCTMXTiledMap:create("map.tmx")
  expect(tolua.type(map), "CCTMXTiledMap")
  scene:addChild(map)
  local size = map:getMapSize()
  expect(size.width, 8, "map width")
  size.width = 99
  expect(map:getMapSize().width, 8, "getMapSize gives a copy")
  expect(map:getTileSize().height, 8)
  expect(map:getMapOrientation(), CCTMXOrientationOrtho)
  expect(map:propertyNamed("level"):getCString(), "3")
  expect(map:propertyNamed("nope"), nil)
  expect(map:getProperties():count(), 1)
  expect(tolua.type(map:propertiesForGID(3)), "CCDictionary")
  expect(map:propertiesForGID(4), nil)
  expect(map:getObjectGroups():count(), 1)

  local group = map:objectGroupNamed("things")
  expect(tolua.type(group), "CCTMXObjectGroup")
  expect(map:objectGroupNamed("other"), nil)
  expect(group:getGroupName(), "things")
  expect(group:propertyNamed("g"):getCString(), "1")
  expect(group:propertyNamed("h"), nil)
  local door = group:objectNamed("door")
  expect(tolua.type(door), "CCDictionary")
  expect(door:valueForKey("x"):getCString(), "16")
  expect(group:objectNamed("window"), nil)
  expect(group:getObjects():count(), 1)
  expect(group:getPositionOffset().x, 0)

  expect(map:layerNamed("hidden"), nil, "invisible layers get no node")
  expect(map:layerNamed("missing"), nil)
  local layer = map:layerNamed("ground")
  expect(tolua.type(layer), "CCTMXLayer")
  expect(layer:getLayerName(), "ground")
  expect(layer:getLayerSize().width, 8)
  expect(layer:getMapTileSize().width, 8)
  expect(layer:getLayerOrientation(), CCTMXOrientationOrtho)
  expect(tolua.type(layer:getTileSet()), "CCTMXTilesetInfo")
  expect(tolua.type(layer:getProperties()), "CCDictionary")
  expect(layer:propertyNamed("p"):getCString(), "q")
  expect(layer:propertyNamed("none"), nil)

  -- GIDs come back bare; flags go in with their own argument.
  expect(layer:tileGIDAt(CCPoint(1, 0)), 2, "a flipped tile's bare GID")
  expect(layer:tileGIDAt(CCPoint(0, 0)), 0)
  expect(layer:tileAt(CCPoint(0, 0)), nil, "an empty tile has no sprite")
  local tile = layer:tileAt(CCPoint(2, 3))
  expect(tolua.type(tile), "CCSprite")
  expect(tile:getTag(), 2 + 3 * 8)
  local p = layer:positionAt(CCPoint(2, 3))
  expect(p.x, 16)
  expect(p.y, 32)
  layer:setTileGID(3, CCPoint(0, 0), kCCTMXTileHorizontalFlag)
  expect(layer:tileGIDAt(CCPoint(0, 0)), 3, "stored flipped, read bare")
  layer:setTileGID(4, CCPoint(0, 0))
  expect(layer:tileGIDAt(CCPoint(0, 0)), 4)
  layer:setTileGID(5, CCPoint(4, 4), kCCFlipedAll)
  expect(layer:tileGIDAt(CCPoint(4, 4)), 5)
  layer:removeTileAt(CCPoint(4, 4))
  expect(layer:tileGIDAt(CCPoint(4, 4)), 0)

  -- The tile array is only a pointer to scripts; a number is no array.
  local tiles = layer:getTiles()
  expect(type(tiles), "userdata")
  expect(layer:setTiles(12345), 12345, "the number comes back")
  expect(layer:getTiles(), tiles, "the layer keeps its tiles")
  expect(layer:tileGIDAt(CCPoint(0, 0)), 4)

  expect(CCTMXTiledMap:create("missing.tmx"), nil)
  expect(CCTMXTiledMap:createWithXML("", ""), nil)
  local fromText = CCTMXTiledMap:createWithXML(
    '<map orientation="isometric" width="2" height="2" tilewidth="16" tileheight="8"/>', "")
  expect(tolua.type(fromText), "CCTMXTiledMap")
  expect(fromText:getMapOrientation(), CCTMXOrientationIso)
end

-- A batched sprite keeps the slot its batch node gave it, and a tile layer the
-- atlas its tiles are in: another slot would have two sprites drive one quad
-- and leave the sprite's own standing, another atlas would leave the tiles
-- behind in the old one.
function s.batchSlots()
  local map = CCTMXTiledMap:create("map.tmx")
  scene:addChild(map)
  local layer = map:layerNamed("ground")
  local a, b = layer:tileAt(CCPoint(2, 3)), layer:tileAt(CCPoint(3, 3))
  local ai, bi = a:getAtlasIndex(), b:getAtlasIndex()
  assert(ai ~= bi)
  for _, index in ipairs({ bi, 0, ai + 1, 4294967295 }) do
    a:setAtlasIndex(index)
    expect(a:getAtlasIndex(), ai, "a tile sprite keeps its tile's slot, not " .. index)
  end
  a:setAtlasIndex(ai)
  expect(a:getAtlasIndex(), ai, "its own slot is accepted")
  local atlas = layer:getTextureAtlas()
  layer:setTextureAtlas(CCTextureAtlas:createWithTexture(layer:getTexture(), 4))
  expect(layer:getTextureAtlas(), atlas, "a tile layer keeps its atlas")
  expect(a:getTextureAtlas(), atlas)
  layer:setTextureAtlas(atlas)
  expect(layer:getTextureAtlas(), atlas)

  local batch = CCSpriteBatchNode:createWithTexture(layer:getTexture())
  local x, y = CCSprite:createWithTexture(batch:getTexture()), CCSprite:createWithTexture(batch:getTexture())
  batch:addChild(x)
  batch:addChild(y)
  x:setAtlasIndex(1)
  expect(x:getAtlasIndex(), 0, "a batched sprite keeps its slot")
  expect(y:getAtlasIndex(), 1)
  -- A plain batch node may take another atlas: its sprites follow it.
  local other = CCTextureAtlas:createWithTexture(batch:getTexture(), 4)
  batch:setTextureAtlas(other)
  expect(batch:getTextureAtlas(), other)
  expect(x:getTextureAtlas(), other)
  -- A sprite outside any batch node has no slot to lose.
  local free = CCSprite:create()
  free:setAtlasIndex(7)
  expect(free:getAtlasIndex(), 7)

  -- A sprite leaves its batch node (and its quad goes) only when the batch
  -- node lets it go: told to by the sprite, it left its quad drawn behind.
  local kept = CCSpriteBatchNode:createWithTexture(layer:getTexture())
  local first, second = CCSprite:createWithTexture(kept:getTexture()), CCSprite:createWithTexture(kept:getTexture())
  kept:addChild(first)
  kept:addChild(second)
  second:setBatchNode(nil)
  expect(second:getBatchNode(), kept, "a batched sprite keeps its batch node")
  kept:removeChild(second, true)
  expect(kept:getTextureAtlas():getTotalQuads(), 1, "its quad goes with it")
  expect(first:getAtlasIndex(), 0)
  -- Nor does it drop its batch node's atlas: its quad would stand still.
  first:setTextureAtlas(nil)
  expect(first:getTextureAtlas(), kept:getTextureAtlas(), "a batched sprite keeps its atlas")
  first:setPosition(CCPoint(40, 40))
  kept:visit()
  expect(kept:getTextureAtlas():getQuads().tr.vertices.x > 40, true, "its quad follows it")
  local quads = layer:getTextureAtlas():getTotalQuads()
  a:setBatchNode(nil)
  expect(a:getBatchNode(), layer, "a tile sprite keeps its layer")
  layer:removeTileAt(CCPoint(2, 3))
  expect(layer:getTextureAtlas():getTotalQuads(), quads - 1, "the tile's quad goes with it")
  expect(b:getAtlasIndex(), bi - 1, "the next tile sprite drives the next tile's quad")
end

function s.mapInfo()
  local info = CCTMXMapInfo:formatWithTMXFile("map.tmx")
  expect(tolua.type(info), "CCTMXMapInfo")
  expect(CCTMXMapInfo:formatWithTMXFile("missing.tmx"), nil)
  expect(CCTMXMapInfo:formatWithXML("", "x"), nil)
  expect(info:getLayers():count(), 2)
  expect(info:getTilesets():count(), 1)
  expect(info:getOrientation(), CCTMXOrientationOrtho)
  expect(info:getMapSize().height, 8)
  assert(info:getTMXFileName():find("map.tmx", 1, true), info:getTMXFileName())
  local layerInfo = tolua.cast(info:getLayers():objectAtIndex(0), "CCTMXLayerInfo")
  expect(tolua.type(layerInfo), "CCTMXLayerInfo")
  expect(layerInfo:getProperties():valueForKey("p"):getCString(), "q")
  local tileset = tolua.cast(info:getTilesets():objectAtIndex(0), "CCTMXTilesetInfo")
  local r = tileset:rectForGID(2)
  expect(tolua.type(r), "CCRect")
  expect(r.size.width, 8)
  expect(info:getTileProperties():count(), 1)

  -- The reader's handlers driven by hand: a layer element whose data is base64.
  expect(info:startElement(nil, "layer", "name"), "name", "the attribute string comes back")
  expect(info:getLayers():count(), 3)
  expect(info:getParentElement(), TMXPropertyLayer)
  info:startElement(info, "data", "encoding")
  info:setStoringCharacters(true)
  info:textHandler(nil, "abc", 100000)
  expect(info:getCurrentString(), "abc", "the length is cut to the text")
  info:textHandler(nil, "d", -5)
  expect(info:getCurrentString(), "abc")
  info:setCurrentString("xyz")
  expect(info:getCurrentString(), "xyz")
  info:setLayerAttribs(TMXLayerAttribBase64)
  info:endElement(nil, "data")
  expect(info:getStoringCharacters(), false)
  info:endElement(nil, "layer")
  expect(info:getParentElement(), TMXPropertyNone)
  info:setParentGID(7)
  expect(info:getParentGID(), 7)
  expect(info:parseXMLString(""), false)
  expect(info:parseXMLFile("missing.tmx"), false)

  -- A layer made by hand from the records.
  local layer = CCTMXLayer:create(tileset, layerInfo, info)
  expect(tolua.type(layer), "CCTMXLayer")
  expect(CCTMXLayer:create(nil, layerInfo, info), nil, "no tileset, no layer")
  expect(CCTMXLayer:create(tileset, nil, nil), nil)
end

function s.tileMapAtlas()
  local atlas = CCTileMapAtlas:create("items.png", "map.tga", 8, 8)
  expect(tolua.type(atlas), "CCTileMapAtlas")
  scene:addChild(atlas)
  expect(atlas:tileAt(CCPoint(0, 0)).r, 1)
  local c = atlas:tileAt(CCPoint(2, 0))
  expect(tolua.type(c), "ccColor3B")
  expect(c.r, 2)
  atlas:setTile(ccc3(1, 0, 0), CCPoint(2, 0))
  expect(atlas:tileAt(CCPoint(2, 0)).r, 1)
  atlas:setTile(ccc3(1, 0, 0), CCPoint(1, 0))
  expect(atlas:tileAt(CCPoint(1, 0)).r, 0, "empty cells stay empty")
  expect(atlas:tileAt(CCPoint(9, 9)).r, 0, "outside the map")
  atlas:setTile(ccc3(1, 0, 0), CCPoint(-1, 0 / 0))
  atlas:releaseMap()
  expect(atlas:tileAt(CCPoint(0, 0)).r, 0, "after releaseMap")
  atlas:setTile(ccc3(1, 0, 0), CCPoint(0, 0))
  expect(CCTileMapAtlas:create("items.png", "missing.tga", 8, 8), nil)
  expect(CCTileMapAtlas:create("items.png", "map.tga", 0, 8), nil)
  expect(CCTileMapAtlas:create(nil, nil, 8, 8), nil)
end

local parallax, slow
function s.parallax()
  parallax = CCParallaxNode:create()
  expect(tolua.type(parallax), "CCParallaxNode")
  scene:addChild(parallax)
  local plain = CCNode:create()
  parallax:addChild(plain, 1, 5)
  expect(parallax:getChildrenCount(), 0, "a child without ratio and offset is not taken")
  slow = CCNode:create()
  parallax:addChild(slow, 1, CCPoint(0.5, 0), CCPoint(0, 100))
  expect(parallax:getChildrenCount(), 1)
  parallax:setPosition(CCPoint(200, 0))
end

function s.parallaxAfterFrame()
  expect(slow:getPositionX(), -100)
  expect(slow:getPositionY(), 100)
  parallax:removeChild(slow, true)
  expect(parallax:getChildrenCount(), 0)
  parallax:addChild(CCNode:create(), 0, CCPoint(1, 1), CCPoint(0, 0))
  parallax:removeAllChildrenWithCleanup(true)
  expect(parallax:getChildrenCount(), 0)
  parallax:visit()
end

-- A map that cannot be loaded is nil, and the log says why once per name
-- (the test reads the log).
function s.unloadableMaps()
  expect(CCTMXTiledMap:create("no-such-map.tmx"), nil)
  expect(CCTMXTiledMap:create("no-such-map.tmx"), nil, "asked again")
  expect(CCTMXTiledMap:create("empty.tmx"), nil)
  -- A text that does not parse is no empty map.
  expect(CCTMXTiledMap:createWithXML('<map width="2" height="2"><layer name="l"', ""), nil, "cut short")
  expect(CCTMXTiledMap:createWithXML("hello, this is no map", ""), nil, "no XML")
end

function s.badInput()
  local map = CCTMXTiledMap:create("map.tmx")
  scene:addChild(map)
  local layer = map:layerNamed("ground")
  local outside = { CCPoint(-1, 0), CCPoint(8, 0), CCPoint(0, 8), CCPoint(0 / 0, 0), CCPoint(1 / 0, 1),
    CCPoint(1e30, -1e30), CCPoint(2 ^ 31, 0) }
  for _, p in ipairs(outside) do
    expect(layer:tileAt(p), nil)
    expect(layer:tileGIDAt(p), 0)
    layer:setTileGID(3, p)
    layer:setTileGID(3, p, kCCTMXTileVerticalFlag)
    layer:removeTileAt(p)
  end
  expect(layer:tileGIDAt(CCPoint(0, 0)), 0, "nothing changed")
  expect(layer:tileGIDAt(CCPoint(7, 0)), 1)
  expect(layer:tileGIDAt(CCPoint(0, 7)), 1)
  -- Flags that are no number pick the two-argument form.
  layer:setTileGID(6, CCPoint(3, 3), "x")
  expect(layer:tileGIDAt(CCPoint(3, 3)), 6)
  layer:setTileGID(-1, CCPoint(3, 3), -1)
  fails(function() layer:tileAt(nil) end, "")
  fails(function() layer.tileAt(CCNode:create(), CCPoint(0, 0)) end, "")
  layer:setLayerSize(CCSize(1000, 1000))
  expect(layer:tileAt(CCPoint(500, 500)), nil, "beyond the tiles the layer holds")
  layer:setLayerSize(CCSize(8, 8))
  layer:setTileSet(nil)
  layer:setTileGID(2, CCPoint(5, 5))
  layer:setProperties(nil)
  expect(layer:propertyNamed("p"), nil)
  layer:setupTiles()
  layer:releaseMap()
  expect(layer:getTiles(), nil)
  expect(layer:tileAt(CCPoint(1, 1)), nil)
  layer:setTileGID(2, CCPoint(1, 1))
  layer:removeTileAt(CCPoint(1, 1))

  local info = CCTMXMapInfo:formatWithTMXFile("map.tmx")
  info:setTilesets(nil)
  info:setLayers(nil)
  info:startElement(nil, "tileset", nil)
  info:startElement(nil, nil, nil)
  info:endElement(nil, nil)
  info:textHandler(nil, nil, 5)
  info:setLayers(CCArray:create())
  info:setTilesets(CCArray:create())
  info:getTilesets():addObject(CCString:create("not a tileset"))
  expect(info:parseXMLFile("map.tmx"), true)
  local group = map:objectGroupNamed("things")
  group:setObjects(nil)
  expect(group:objectNamed("door"), nil)
  group:setProperties(nil)
  expect(group:propertyNamed("g"), nil)
  map:setObjectGroups(nil)
  expect(map:objectGroupNamed("things"), nil)
  map:setProperties(nil)
  expect(map:propertyNamed("level"), nil)
end

-- Every function of these tables, with selves of every class and hostile
-- arguments: errors are fine, crashes are not.
function s.sweep()
  local classes = { "CCParallaxNode", "CCTileMapAtlas", "CCTMXLayer", "CCTMXObjectGroup", "CCTMXTiledMap",
    "CCTMXLayerInfo", "CCTMXTilesetInfo", "CCTMXMapInfo" }
  local map = CCTMXTiledMap:create("map.tmx")
  scene:addChild(map)
  local info = CCTMXMapInfo:formatWithTMXFile("map.tmx")
  local layer = map:layerNamed("ground")
  local parallaxNode = CCParallaxNode:create()
  scene:addChild(parallaxNode)
  local atlas = CCTileMapAtlas:create("items.png", "map.tga", 8, 8)
  scene:addChild(atlas)
  local objects = { map, info, layer, parallaxNode, atlas, map:objectGroupNamed("things"),
    tolua.cast(info:getLayers():objectAtIndex(0), "CCTMXLayerInfo"),
    tolua.cast(info:getTilesets():objectAtIndex(0), "CCTMXTilesetInfo"), CCNode:create(), CCArray:create(),
    CCDictionary:create(), layer:tileAt(CCPoint(3, 3)) }
  local values = { false, true, 0, 1, -1, 2, 7, 0 / 0, 1 / 0, -1 / 0, 2 ^ 31, 2 ^ 32, -2 ^ 63, 1e300, 0.5, "", "a",
    "map.tmx", "map.tga", "items.png", "/", string.rep("s", 3000), "<map/>", CCPoint(1, 1), CCPoint(0 / 0, 1e30),
    CCPoint(-3, 2), CCSize(-1, 1e30), CCSize(4, 4), CCRect(0, 0, 1, 1), ccc3(1, 2, 3), function() end, {} }
  for _, o in ipairs(objects) do values[#values + 1] = o end
  sweep.run({ classes = classes, random = sweep.random(2020), values = values, selves = objects,
    afterClass = function() advance(0.05) end })
end

function s.teardown()
  if scene then scene:removeAllChildrenWithCleanup(true) end
  parallax, slow = nil, nil
end

return s
