// TileMapBadInputTest.cpp: tile maps given hostile input, as a map, a tileset
// file or a script arriving by update would pass it: numbers at the ends of
// their range, tileset files that cannot be read, tile numbers that name no
// tile.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "TilemapTestSupport.h"
#include "base/CCArray.h"
#include "base/CCDictionary.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCString.h"
#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCSprite.h"
#include "textures/CCTextureCache.h"
#include "textures/CCTextureAtlas.h"
#include "tilemap_parallax_nodes/CCParallaxNode.h"
#include "tilemap_parallax_nodes/CCTileMapAtlas.h"
#include "tilemap_parallax_nodes/CCTMXLayer.h"
#include "tilemap_parallax_nodes/CCTMXObjectGroup.h"
#include "tilemap_parallax_nodes/CCTMXTiledMap.h"
#include "tilemap_parallax_nodes/CCTMXXMLParser.h"

using namespace render_test;
using namespace tilemap_test;

namespace {

std::string textOf(CCDictionary* dict, const char* key) {
    CCString* s = dict != nullptr ? dynamic_cast<CCString*>(dict->objectForKey(std::string(key))) : nullptr;
    return s != nullptr ? s->getCString() : "<none>";
}

class TileMapBadInput : public TileSheetFolderTest {
protected:
    std::string sheet(int firstgid = 1) { return tilesetElement("sheet", firstgid, kTile, kTile, "sheet.png", 32, 16); }
    // A 2 x 2 map of 8-pixel tiles from the sheet, one layer "l" of these tile ids.
    CCTMXTiledMap* smallMap(const std::vector<uint32_t>& gids) {
        const std::string body = sheet() + layerElement("l", 2, 2, gids);
        return CCTMXTiledMap::createWithXML(mapDocument("orthogonal", 2, 2, 8, 8, body).c_str(), dir.c_str());
    }
};

}  // namespace

// Object and polygon coordinates are the file's numbers plus the group's
// offset: sums past the range of an int are written whole, not wrapped (and
// the polygon's sum overflowed an int).
TEST_F(TileMapBadInput, ObjectAndPolygonCoordinatesNearTheEndsOfTheirRange) {
    struct Case {
        const char* group;    // the object group's x and y, in tiles of 8 pixels
        const char* objectX;  // the object's x attribute
        const char* points;
        const char* x;        // the object's, then the first point's, as read
        const char* pointX;
        const char* pointY;
    };
    const Case cases[] = {
        {"x=\"1\" y=\"1\"", "1", "0,0 10,5", "9", "8", "8"},
        {"x=\"1\" y=\"1\"", "2147483647", "2147483647,2147483647", "2147483655", "2147483655", "2147483655"},
        {"x=\"-1\" y=\"-1\"", "-2147483648", "-2147483648,-2147483648", "-2147483656", "-2147483656",
         "-2147483656"},
        {"x=\"1000\" y=\"0\"", "-5", "2147483647,1", "7995", "2147491647", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        const std::string body = std::string("<objectgroup name=\"g\" ") + c.group + "><object name=\"o\" x=\"" +
                                 c.objectX + "\" y=\"0\"><polygon points=\"" + c.points +
                                 "\"/></object></objectgroup>\n";
        CCTMXMapInfo* info =
            CCTMXMapInfo::formatWithXML(mapDocument("orthogonal", 2, 2, 8, 8, body).c_str(), dir.c_str());
        ASSERT_NE(info, nullptr);
        auto* group = static_cast<CCTMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(0));
        CCDictionary* object = group->objectNamed("o");
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(textOf(object, "x"), c.x);
        auto* points = dynamic_cast<CCArray*>(object->objectForKey(std::string("points")));
        ASSERT_NE(points, nullptr);
        auto* first = static_cast<CCDictionary*>(points->objectAtIndex(0));
        EXPECT_EQ(textOf(first, "x"), c.pointX);
        EXPECT_EQ(textOf(first, "y"), c.pointY);
    }
}

// The firstgid a map gives a tileset file belongs to that file alone: when the
// file cannot be read (missing, not XML, or holding no tileset of its own),
// the next tileset of the map keeps its own firstgid.
TEST_F(TileMapBadInput, AnUnreadTilesetFileLendsItsFirstGidToNoOtherTileset) {
    write("notxml.tsx", "this is not a tileset");
    write("empty.tsx", "<?xml version=\"1.0\"?><nothing/>");
    write("nested.tsx", "<?xml version=\"1.0\"?><tileset source=\"empty.tsx\" firstgid=\"5\"/>");
    for (const char* file : {"missing.tsx", "notxml.tsx", "empty.tsx", "nested.tsx"}) {
        SCOPED_TRACE(file);
        const std::string body = std::string("<tileset firstgid=\"1\" source=\"") + file + "\"/>\n" + sheet(9) +
                                 layerElement("l", 2, 1, {9, 10});
        const std::string path = write("m.tmx", mapDocument("orthogonal", 2, 1, 8, 8, body));
        testing::internal::CaptureStdout();
        CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile(path.c_str());
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_NE(info, nullptr) << log;
        EXPECT_EQ(linesWith(log, path + ": the tileset file " + file + " gives no tileset"), 1u) << log;
        const CCTMXTilesetInfo* tileset = info->getTilesets()->count() == 1u
            ? static_cast<CCTMXTilesetInfo*>(info->getTilesets()->objectAtIndex(0)) : nullptr;
        EXPECT_EQ(tileset != nullptr ? tileset->m_uFirstGid : 0u, 9u) << log;

        CCTMXTiledMap* map = CCTMXTiledMap::create(path.c_str());
        CCTMXLayer* layer = map != nullptr ? map->layerNamed("l") : nullptr;
        EXPECT_EQ(layer != nullptr ? layer->tileGIDAt(CCPoint(1, 0)) : 0u, 10u);
    }
}

// A tileset file that names another tileset file is not followed; the line
// saying so named neither the map nor the tileset file that holds the name.
TEST_F(TileMapBadInput, ATilesetFileNamingAnotherIsSaidWithTheMapAndTheFile) {
    write("empty.tsx", "<?xml version=\"1.0\"?><nothing/>");
    write("nested.tsx", "<?xml version=\"1.0\"?><tileset source=\"empty.tsx\" firstgid=\"5\"/>");
    const std::string body = "<tileset firstgid=\"1\" source=\"nested.tsx\"/>\n" + sheet(9) +
                             layerElement("l", 2, 1, {9, 10});
    const std::string path = write("m.tmx", mapDocument("orthogonal", 2, 1, 8, 8, body));
    testing::internal::CaptureStdout();
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile(path.c_str());
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_NE(info, nullptr) << log;
    EXPECT_EQ(linesWith(log, "TMX: " + path +
                                 ": nested.tsx: the tileset file empty.tsx is not read: tileset files are followed "
                                 "one level"),
              1u)
        << log;
}

// A tileset's own properties (in the map or in a tileset file) are not read:
// they landed in the properties of the element read before the tileset, the
// map's (replacing its values of the same names) or the last tile of the
// tileset before. Properties after a tileset are the map's again.
TEST_F(TileMapBadInput, ATilesetsOwnPropertiesLandOnNothingElse) {
    const std::string tileProperties =
        "<tile id=\"0\"><properties><property name=\"solid\" value=\"1\"/></properties></tile>";
    const std::string ownProperties = "<properties><property name=\"kind\" value=\"water\"/></properties>";
    write("own.tsx", "<?xml version=\"1.0\"?><tileset name=\"own\" tilewidth=\"8\" tileheight=\"8\">" +
                         ownProperties + "<image source=\"sheet.png\"/></tileset>");
    const std::string mapProperties = "<properties><property name=\"kind\" value=\"map\"/></properties>\n";
    const std::string tilesetWithTile = "<tileset name=\"first\" firstgid=\"1\" tilewidth=\"8\" tileheight=\"8\">"
                                        "<image source=\"sheet.png\"/>" + tileProperties + "</tileset>\n";
    const std::string ownTileset = "<tileset name=\"own\" firstgid=\"9\" tilewidth=\"8\" tileheight=\"8\">" +
                                   ownProperties + "<image source=\"sheet.png\"/></tileset>\n";
    struct Case {
        const char* what;
        unsigned int tilesets;
        std::string body;
    };
    const Case cases[] = {
        {"a tileset after the map's properties", 1,
         mapProperties + "<tileset name=\"own\" firstgid=\"1\" tilewidth=\"8\" tileheight=\"8\">" + ownProperties +
             "<image source=\"sheet.png\"/>" + tileProperties + "</tileset>\n"},
        {"a tileset after a tile's properties", 2, mapProperties + tilesetWithTile + ownTileset},
        {"a tileset file after a tile's properties", 2,
         mapProperties + tilesetWithTile + "<tileset firstgid=\"9\" source=\"own.tsx\"/>\n"},
        {"the map's properties after the tilesets", 2,
         tilesetWithTile + "<tileset firstgid=\"9\" source=\"own.tsx\"/>\n" + mapProperties},
        {"the map's properties between the tilesets", 2, tilesetWithTile + mapProperties + ownTileset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = write("m.tmx", mapDocument("orthogonal", 2, 1, 8, 8, c.body + layerElement("l", 2, 1, {1, 2})));
        CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile(path.c_str());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->getTilesets()->count(), c.tilesets);
        EXPECT_EQ(textOf(info->getProperties(), "kind"), "map");
        EXPECT_EQ(info->getProperties()->count(), 1u);
        CCDictionary* tile = dynamic_cast<CCDictionary*>(info->getTileProperties()->objectForKey(1));
        EXPECT_EQ(textOf(tile, "solid"), "1");
        EXPECT_EQ(tile != nullptr ? tile->count() : 0u, 1u);
    }
}

// A tileset's tile may hold collision shapes (an object group) and, in a
// tileset of single images, an image of its own: neither is read. The shapes
// joined the map's object groups, and the tile's image replaced the image the
// whole tileset is cut from; each is now said once with its file and tileset.
TEST_F(TileMapBadInput, ATilesShapesAndOwnImageAreNotTheMapsOrTheTilesets) {
    const std::string tileInside =
        "<tile id=\"1\"><properties><property name=\"solid\" value=\"1\"/></properties>"
        "<objectgroup draworder=\"index\"><object id=\"1\" x=\"0\" y=\"0\" width=\"8\" height=\"8\">"
        "<properties><property name=\"p\" value=\"q\"/></properties></object></objectgroup>"
        "<image width=\"8\" height=\"8\" source=\"single.png\"/></tile>";
    const std::string tileset = "tilewidth=\"8\" tileheight=\"8\"><image source=\"sheet.png\"/>" + tileInside + "</tileset>";
    write("shapes.tsx", "<?xml version=\"1.0\"?><tileset name=\"shapes\" " + tileset);
    struct Case {
        const char* what;
        std::string tilesetElement;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"in the map", "<tileset name=\"shapes\" firstgid=\"1\" " + tileset,
         {"tileset shapes: a tile's own <objectgroup> is not read", "tileset shapes: a tile's own <image> is not read"}},
        {"in a tileset file", "<tileset firstgid=\"1\" source=\"shapes.tsx\"/>",
         {"shapes.tsx: a tileset file holds a <objectgroup> element",
          "shapes.tsx: tileset shapes: a tile's own <image> is not read"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string body = c.tilesetElement + "\n" + layerElement("l", 2, 1, {1, 2}) +
                                 "<objectgroup name=\"g\"><object name=\"o\" x=\"1\" y=\"1\"/></objectgroup>";
        const std::string path = write("m.tmx", mapDocument("orthogonal", 2, 1, 8, 8, body));
        testing::internal::CaptureStdout();
        CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile(path.c_str());
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_NE(info, nullptr) << log;
        ASSERT_EQ(info->getTilesets()->count(), 1u);
        EXPECT_EQ(static_cast<CCTMXTilesetInfo*>(info->getTilesets()->objectAtIndex(0))->m_sSourceImage,
                  dir + "/sheet.png");
        ASSERT_EQ(info->getObjectGroups()->count(), 1u) << log;
        CCTMXObjectGroup* group = static_cast<CCTMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(0));
        EXPECT_EQ(group->getGroupName(), std::string("g"));
        EXPECT_EQ(group->getObjects()->count(), 1u);
        CCDictionary* tile = dynamic_cast<CCDictionary*>(info->getTileProperties()->objectForKey(2));
        EXPECT_EQ(textOf(tile, "solid"), "1");
        EXPECT_EQ(tile != nullptr ? tile->count() : 0u, 1u);
        for (const std::string& line : c.said) EXPECT_EQ(linesWith(log, path + ": " + line), 1u) << log;
        CCTMXTiledMap* map = CCTMXTiledMap::create(path.c_str());
        ASSERT_NE(map, nullptr) << log;
        EXPECT_NE(map->layerNamed("l"), nullptr);
        EXPECT_EQ(map->getObjectGroups()->count(), 1u);
    }
}

// A tile number whose tile id is 0 names no tile, whatever its flip flags: it
// is no tile of any tileset, and a layer holding one is refused as one holding
// any other number no tileset holds (it was drawn from outside the tileset's
// image, and its quad could be neither removed nor replaced).
TEST_F(TileMapBadInput, FlipFlagsWithoutATileAreNoTile) {
    const unsigned int flagged[] = {kCCTMXTileHorizontalFlag, kCCTMXTileVerticalFlag, kCCTMXTileDiagonalFlag,
                                    kCCFlipedAll};
    for (unsigned int flags : flagged) {
        SCOPED_TRACE(flags);
        const std::string body = sheet() + layerElement("l", 2, 1, {1, flags});
        testing::internal::CaptureStdout();
        CCTMXTiledMap* map =
            CCTMXTiledMap::createWithXML(mapDocument("orthogonal", 2, 1, 8, 8, body).c_str(), dir.c_str());
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_NE(map, nullptr) << log;
        EXPECT_EQ(map->layerNamed("l"), nullptr) << log;
        EXPECT_EQ(linesWith(log, "layer l: tile 0 at column 1, row 0"), 1u) << log;
    }
}

// A layer draws from one tileset: the one that holds its largest tile. With
// tilesets listed out of the order of their first GIDs, the last one listed
// whose first GID is not above that tile was taken, which need not hold it,
// and the layer drew its tiles from other places of that tileset's picture.
// A tile of another tileset than the one its layer draws from shows another
// picture: a line says which tile, of which tileset.
TEST_F(TileMapBadInput, ALayerDrawsFromTheTilesetThatHoldsItsTiles) {
    struct Case {
        const char* name;
        std::vector<uint32_t> gids;  // a layer of 2 x 1
        const char* drawnFrom;
        Pixel first;  // the first tile's picture
        const char* line;  // said of the layer, or "" for nothing
    };
    const Pixel red{255, 0, 0, 255}, green{0, 255, 0, 255};
    // "late" (GIDs 11 to 18) is listed before "early" (GIDs 1 to 8), both cut from the sheet.
    const Case cases[] = {
        {"late only", {11, 12}, "late", red, ""},
        {"early only", {2, 8}, "early", green, ""},
        {"late, flipped", {11 | kCCTMXTileHorizontalFlag, 0}, "late", red, ""},
        {"both", {12, 3}, "late", green,
         "layer l: tile 3 at column 1, row 0 is of tileset early, but the layer draws from tileset late alone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = tilesetElement("late", 11, kTile, kTile, "sheet.png", 32, 16) +
                                 tilesetElement("early", 1, kTile, kTile, "sheet.png", 32, 16) +
                                 layerElement("l", 2, 1, c.gids);
        testing::internal::CaptureStdout();
        CCTMXTiledMap* map =
            CCTMXTiledMap::createWithXML(mapDocument("orthogonal", 2, 1, 8, 8, body).c_str(), dir.c_str());
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_NE(map, nullptr) << log;
        CCTMXLayer* layer = map->layerNamed("l");
        ASSERT_NE(layer, nullptr) << log;
        EXPECT_EQ(layer->getTileSet()->m_sName, c.drawnFrom) << log;
        drawFrame(map);
        EXPECT_TRUE(pixelNear(readPixel(4, 4), c.first));
        EXPECT_EQ(linesWith(log, "tileset"), *c.line != '\0' ? 1u : 0u) << log;
        if (*c.line != '\0') {
            EXPECT_EQ(linesWith(log, c.line), 1u) << log;
        }
    }
}

// A layer whose tileset has no picture to draw from is left out; the line
// says so with the map's file, the layer and the tileset (it named the layer
// alone, so a game of many maps could not tell which one).
TEST_F(TileMapBadInput, ALayerWhoseTilesetHasNoPictureSaysWhichMapAndTileset) {
    struct Case {
        const char* name;
        std::string tileset;
        std::string line;
    };
    const Case cases[] = {
        {"image missing", tilesetElement("grass", 1, kTile, kTile, "missing.png", 32, 16),
         "layer l: tileset grass: its image " + dir + "/missing.png does not load; the layer is not read"},
        {"no image", "<tileset name=\"grass\" firstgid=\"1\" tilewidth=\"8\" tileheight=\"8\"/>",
         "layer l: tileset grass names no image; the layer is not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write("level.tmx", mapDocument("orthogonal", 2, 1, 8, 8,
                                                               c.tileset + sheet(20) + layerElement("l", 2, 1, {1, 2})));
        testing::internal::CaptureStdout();
        CCTMXTiledMap* map = CCTMXTiledMap::create(path.c_str());
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_NE(map, nullptr) << log;
        EXPECT_EQ(map->layerNamed("l"), nullptr) << log;
        EXPECT_EQ(linesWith(log, "TMX: " + path + ": " + c.line), 1u) << log;
    }
}

// A tileset that is not read takes its image and its tiles along: they went to
// the tileset read before it, whose tiles were then cut from the other image
// and whose tile properties were replaced by the other tileset's.
TEST_F(TileMapBadInput, ATilesetNotReadLendsItsImageAndTilesToNoOther) {
    const std::string first = "<tileset name=\"first\" firstgid=\"1\" tilewidth=\"8\" tileheight=\"8\">"
                              "<image source=\"sheet.png\"/><tile id=\"0\"><properties>"
                              "<property name=\"solid\" value=\"1\"/></properties></tile></tileset>\n";
    const std::string refused = "<tileset name=\"bad\" firstgid=\"x\" tilewidth=\"8\" tileheight=\"8\">"
                                "<image source=\"other.png\"/><tile id=\"0\"><properties>"
                                "<property name=\"p\" value=\"q\"/></properties></tile></tileset>\n";
    // The map's properties after it are the map's still.
    const std::string body = first + refused + "<properties><property name=\"kind\" value=\"map\"/></properties>\n" +
                             layerElement("l", 2, 1, {1, 2});
    testing::internal::CaptureStdout();
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(mapDocument("orthogonal", 2, 1, 8, 8, body).c_str(), dir.c_str());
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_NE(info, nullptr) << log;
    EXPECT_EQ(linesWith(log, "tileset bad: firstgid \"x\" is no whole number"), 1u) << log;
    ASSERT_EQ(info->getTilesets()->count(), 1u);
    EXPECT_EQ(static_cast<CCTMXTilesetInfo*>(info->getTilesets()->objectAtIndex(0))->m_sSourceImage, dir + "/sheet.png");
    CCDictionary* tile = dynamic_cast<CCDictionary*>(info->getTileProperties()->objectForKey(1));
    EXPECT_EQ(textOf(tile, "solid"), "1");
    EXPECT_EQ(tile != nullptr ? tile->count() : 0u, 1u);
    EXPECT_EQ(info->getTileProperties()->count(), 1u);
    EXPECT_EQ(textOf(info->getProperties(), "kind"), "map");
}

// A script's setTileGID with a number the layer's tileset does not hold (below
// its first GID, past its image) is refused with a log line, as the map reader
// refuses such a tile: it was stored and drawn from outside the tileset's image.
TEST_F(TileMapBadInput, SetTileGIDRefusesANumberItsTilesetDoesNotHold) {
    struct Case {
        unsigned int gid;
        unsigned int flags;
        unsigned int stored;  // the tile (1, 0) holds afterwards, flags included
    };
    // The sheet's eight tiles are GIDs 5 to 12.
    const Case cases[] = {
        {12, 0, 12},
        {7, kCCTMXTileHorizontalFlag, 7 | kCCTMXTileHorizontalFlag},
        {4, 0, 6},
        {13, 0, 6},
        {1000, kCCTMXTileVerticalFlag, 6},
        {0x1FFFFFFF, 0, 6},
        {13 | kCCTMXTileDiagonalFlag, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gid);
        const std::string body = sheet(5) + layerElement("l", 2, 1, {5, 6});
        CCTMXTiledMap* map =
            CCTMXTiledMap::createWithXML(mapDocument("orthogonal", 2, 1, 8, 8, body).c_str(), dir.c_str());
        ASSERT_NE(map, nullptr);
        CCTMXLayer* layer = map->layerNamed("l");
        ASSERT_NE(layer, nullptr);
        testing::internal::CaptureStdout();
        layer->setTileGID(c.gid, CCPoint(1, 0), static_cast<ccTMXTileFlags>(c.flags));
        layer->setTileGID(c.gid, CCPoint(0, 0) , static_cast<ccTMXTileFlags>(c.flags));
        layer->removeTileAt(CCPoint(0, 0));
        layer->setTileGID(c.gid, CCPoint(0, 0), static_cast<ccTMXTileFlags>(c.flags));  // into an empty place
        const std::string log = testing::internal::GetCapturedStdout();
        ccTMXTileFlags flags = static_cast<ccTMXTileFlags>(0);
        const unsigned int gid = layer->tileGIDAt(CCPoint(1, 0), &flags);
        EXPECT_EQ(gid | static_cast<unsigned int>(flags), c.stored) << log;
        const bool refused = c.stored == 6;
        EXPECT_EQ(layer->tileGIDAt(CCPoint(0, 0)), refused ? 0u : c.gid & kCCFlippedMask) << log;
        EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), refused ? 1u : 2u) << log;
        EXPECT_EQ(linesWith(log, "CCTMXLayer::setTileGID: tile " + std::to_string(c.gid & kCCFlippedMask) +
                                     " is not one of the 8 tiles of tileset sheet (GIDs 5 to 12) of layer l; the tile stays"),
                  refused ? 3u : 0u)
            << log;
    }
}

// A child the node tree refuses (the parallax node itself, or one of its
// ancestors) gets no parallax record: the record, which does not hold its
// node, moved the node at every visit, also once the node was freed.
TEST_F(TileMapBadInput, AParallaxChildTheTreeRefusesGetsNoRecord) {
    CCParallaxNode* parallax = CCParallaxNode::create();
    parallax->retain();
    parallax->addChild(parallax, 0, CCPoint(0.5f, 0.5f), CCPoint(7, 7));
    EXPECT_EQ(parallax->getParallaxArray()->num, 0u);
    parallax->visit();
    EXPECT_TRUE(parallax->getPosition().equals(CCPointZero)) << "it moved itself";

    CCNode* root = new CCNode();
    root->addChild(parallax);
    parallax->addChild(root, 0, CCPoint(0.5f, 0.5f), CCPoint(7, 7));
    EXPECT_EQ(parallax->getParallaxArray()->num, 0u);
    EXPECT_EQ(parallax->getChildrenCount(), 0u);
    parallax->removeFromParent();
    root->release();  // freed
    parallax->setPosition(CCPoint(10, 10));
    parallax->visit();

    // A child it takes is still moved.
    CCNode* child = CCNode::create();
    parallax->addChild(child, 0, CCPoint(0.5f, 0.5f), CCPoint(7, 7));
    EXPECT_EQ(parallax->getParallaxArray()->num, 1u);
    parallax->setPosition(CCPoint(20, 20));
    parallax->visit();
    EXPECT_TRUE(child->getPosition().equals(CCPoint(-20 + 10 + 7, -20 + 10 + 7)));
    parallax->release();
}

// setupTiles builds the quads once: called again (scripts can), it made a
// second quad for every tile, which removeTileAt and setTileGID then could
// not take away, and the quad bookkeeping lost its order.
TEST_F(TileMapBadInput, TilesAreBuiltOnce) {
    CCTMXTiledMap* map = smallMap({1, 2, 0, 4});
    ASSERT_NE(map, nullptr);
    CCTMXLayer* layer = map->layerNamed("l");
    ASSERT_NE(layer, nullptr);
    testing::internal::CaptureStdout();
    layer->setupTiles();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(linesWith(log, "CCTMXLayer::setupTiles: the tiles of layer l are built already"), 1u) << log;
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 3u);
    layer->removeTileAt(CCPoint(0, 0));
    layer->setTileGID(3, CCPoint(0, 1));
    layer->setTileGID(0, CCPoint(1, 1));
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 2u);
    drawFrame(map);
    EXPECT_TRUE(pixelNear(readPixel(4, 12), Pixel{0, 0, 0, 0})) << "tile (0, 0) was removed";
    EXPECT_TRUE(pixelNear(readPixel(4, 4), Pixel{0, 0, 255, 255})) << "tile (0, 1) is blue";
    EXPECT_TRUE(pixelNear(readPixel(12, 4), Pixel{0, 0, 0, 0})) << "tile (1, 1) was removed";
    EXPECT_TRUE(pixelNear(readPixel(12, 12), Pixel{0, 255, 0, 255})) << "tile (1, 0) is green";
}

// A tile sprite a script keeps (retained) outlives its layer: it then draws on
// its own, as any sprite; it wrote into the freed layer's quads.
TEST_F(TileMapBadInput, ATileSpriteOutlivesItsLayer) {
    CCTMXTiledMap* map = smallMap({1, 2, 0, 4});
    ASSERT_NE(map, nullptr);
    map->retain();
    CCSprite* sprite = map->layerNamed("l")->tileAt(CCPoint(0, 0));
    ASSERT_NE(sprite, nullptr);
    sprite->retain();
    map->release();
    // The pool holds the map no longer: the map and its layer are freed.
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
    EXPECT_EQ(sprite->getBatchNode(), nullptr);
    EXPECT_EQ(sprite->getTextureAtlas(), nullptr);

    CCNode* holder = CCNode::create();
    holder->addChild(sprite);
    sprite->setTextureRect(CCRect(8, 0, 8, 8));  // the green tile
    sprite->setPosition(CCPoint(16, 16));
    drawFrame(holder);
    EXPECT_TRUE(pixelNear(readPixel(20, 20), Pixel{0, 255, 0, 255}));
    sprite->release();
}

// A tileset file gives tilesets, their images and tiles, and properties: what
// else it holds (it may be a whole map) leaves the map alone. A map given as a
// tileset file set the map's size, tile size and orientation and added its
// layers and object groups.
TEST_F(TileMapBadInput, ATilesetFileGivesOnlyTilesets) {
    write("other.tmx", mapDocument("isometric", 50, 40, 32, 16,
                                   sheet() + layerElement("other", 2, 2, {1, 2, 3, 4}, "", "xml") +
                                       "<objectgroup name=\"g\"><object name=\"o\"/></objectgroup>"));
    write("mixed.tsx", "<?xml version=\"1.0\"?><tileset name=\"mixed\" tilewidth=\"8\" tileheight=\"8\">"
                       "<image source=\"sheet.png\"/><tile id=\"1\"><properties><property name=\"p\" value=\"v\"/>"
                       "</properties></tile><layer name=\"stray\" width=\"1\" height=\"1\"><data>"
                       "<tile gid=\"1\"/></data></layer><map width=\"9\" height=\"9\"/></tileset>");
    struct Case {
        const char* file;
        unsigned int tilesets;
        std::vector<std::string> passedOver;
    };
    const Case cases[] = {{"other.tmx", 0, {"map"}}, {"mixed.tsx", 1, {"layer", "map"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string body =
            std::string("<tileset firstgid=\"20\" source=\"") + c.file + "\"/>\n" + layerElement("l", 2, 2, {20, 21, 0, 0});
        const std::string path = write("m.tmx", mapDocument("orthogonal", 2, 2, 8, 8, body));
        testing::internal::CaptureStdout();
        CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile(path.c_str());
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_NE(info, nullptr) << log;
        EXPECT_EQ(info->getOrientation(), CCTMXOrientationOrtho);
        EXPECT_TRUE(info->getMapSize().equals(CCSize(2, 2)));
        EXPECT_TRUE(info->getTileSize().equals(CCSize(8, 8)));
        EXPECT_EQ(info->getLayers()->count(), 1u);
        EXPECT_EQ(info->getObjectGroups()->count(), 0u);
        EXPECT_EQ(info->getTilesets()->count(), c.tilesets);
        for (const std::string& element : c.passedOver) {
            EXPECT_EQ(linesWith(log, path + ": " + c.file + ": a tileset file holds a <" + element +
                                         "> element, which is not read there"),
                      1u)
                << log;
        }
        if (c.tilesets == 1) {
            auto* tileset = static_cast<CCTMXTilesetInfo*>(info->getTilesets()->objectAtIndex(0));
            EXPECT_EQ(tileset->m_uFirstGid, 20u);
            EXPECT_EQ(textOf(dynamic_cast<CCDictionary*>(info->getTileProperties()->objectForKey(21)), "p"), "v");
            EXPECT_EQ(info->getTileProperties()->count(), 1u);
        }
    }
}

// A TGA-laid tile map that cannot be made says why, naming its map: a tile
// size of 0 or less, and more filled cells than one atlas draws, gave null
// without a word.
TEST_F(TileMapBadInput, ATileMapAtlasThatCannotBeMadeSaysWhy) {
    const std::string tga = dir + "/map.tga";
    writeFile(tga, encodeTga(2, 1, 3, {1, 0, 0, 2, 0, 0}));
    const std::string full = dir + "/full.tga";
    const int fullW = 1025, fullH = 1024;  // one row of cells more than an atlas holds
    writeFile(full, encodeTga(fullW, fullH, 3, Bytes(static_cast<size_t>(fullW) * fullH * 3, 1)));
    const std::string sheetPng = dir + "/sheet.png";
    struct Case {
        std::string tile, map;
        int w, h;
        std::string line;
    };
    const Case cases[] = {
        {sheetPng, tga, 0, 8, "CCTileMapAtlas: " + tga + ": the tile size 0x8 is not above 0; no tile map"},
        {sheetPng, tga, 8, -8, "CCTileMapAtlas: " + tga + ": the tile size 8x-8 is not above 0; no tile map"},
        {sheetPng, full, 8, 8,
         "CCTileMapAtlas: " + full + ": its 1049600 filled cells are more than the 1048576 one tile map draws; no tile map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        testing::internal::CaptureStdout();
        CCTileMapAtlas* atlas = CCTileMapAtlas::create(c.tile.c_str(), c.map.c_str(), c.w, c.h);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(atlas, nullptr);
        EXPECT_EQ(linesWith(log, c.line), 1u) << log;
    }
}

// A tile sprite's quad is its tile's place in the layer: reordering it (to
// draw it above the others, say) is refused with a log line. The batch node's
// sort gave it the first quad, of another tile, so that taking the sprite away
// emptied that other tile and left its own drawn.
TEST_F(TileMapBadInput, TileSpritesKeepTheirOrder) {
    CCTMXTiledMap* map = smallMap({1, 2, 3, 4});
    ASSERT_NE(map, nullptr);
    CCTMXLayer* layer = map->layerNamed("l");
    ASSERT_NE(layer, nullptr);
    CCSprite* sprite = layer->tileAt(CCPoint(1, 1));
    ASSERT_NE(sprite, nullptr);
    testing::internal::CaptureStdout();
    layer->reorderChild(sprite, 100);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(linesWith(log, "CCTMXLayer::reorderChild: the tiles of layer l keep their order"), 1u) << log;
    drawFrame(map);
    layer->removeChild(sprite, true);
    EXPECT_EQ(layer->tileGIDAt(CCPoint(0, 0)), 1u);
    EXPECT_EQ(layer->tileGIDAt(CCPoint(1, 1)), 0u);
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 3u);
    drawFrame(map);
    EXPECT_TRUE(pixelNear(readPixel(4, 12), Pixel{255, 0, 0, 255})) << "tile (0, 0) is red";
    EXPECT_TRUE(pixelNear(readPixel(12, 4), Pixel{0, 0, 0, 0})) << "tile (1, 1) went with its sprite";
}

// A tile sprite takes no sprites of its own (refused with a log line): the
// batch node put the child's quad among the tiles' quads and numbered the
// tile sprites' quads from the first on, so the layer's tiles and quads no
// longer matched.
TEST_F(TileMapBadInput, TileSpritesTakeNoChildren) {
    CCTMXTiledMap* map = smallMap({1, 2, 3, 4});
    ASSERT_NE(map, nullptr);
    CCTMXLayer* layer = map->layerNamed("l");
    ASSERT_NE(layer, nullptr);
    CCSprite* sprite = layer->tileAt(CCPoint(1, 1));
    ASSERT_NE(sprite, nullptr);
    CCSprite* child = CCSprite::createWithTexture(layer->getTexture(), CCRect(0, 8, 8, 8));  // yellow
    testing::internal::CaptureStdout();
    sprite->addChild(child);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(linesWith(log, "CCSprite: a tile of a tile layer takes no children"), 1u) << log;
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 4u);
    drawFrame(map);
    layer->removeTileAt(CCPoint(1, 0));
    layer->removeChild(sprite, true);
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 2u);
    drawFrame(map);
    EXPECT_TRUE(pixelNear(readPixel(4, 12), Pixel{255, 0, 0, 255})) << "tile (0, 0) is red";
    EXPECT_TRUE(pixelNear(readPixel(12, 12), Pixel{0, 0, 0, 0})) << "tile (1, 0) was removed";
    EXPECT_TRUE(pixelNear(readPixel(4, 4), Pixel{0, 0, 255, 255})) << "tile (0, 1) is blue";
    EXPECT_TRUE(pixelNear(readPixel(12, 4), Pixel{0, 0, 0, 0})) << "tile (1, 1) went with its sprite";
}


// A flipped or turned tile keeps its picture when a script takes it as a
// sprite (tileAt) and when setTileGID changes its flags, to none as well: the
// sprite was made without the tile's flags, and a sprite that had flags kept
// them after setTileGID took them away, so the tile showed another picture
// than the one its number says.
TEST_F(TileMapBadInput, ATileSpriteShowsItsTilesFlags) {
    const unsigned int H = kCCTMXTileHorizontalFlag, V = kCCTMXTileVerticalFlag, D = kCCTMXTileDiagonalFlag;
    // GID 5 has four coloured quadrants: each turn or mirror shows them elsewhere.
    const int corners[][2] = {{2, 2}, {6, 2}, {2, 6}, {6, 6}};
    auto picture = [&](int left) {
        std::vector<Pixel> pixels;
        for (const auto& c : corners) pixels.push_back(readPixel(left + c[0], c[1]));
        return pixels;
    };
    auto same = [](const std::vector<Pixel>& a, const std::vector<Pixel>& b) {
        for (size_t i = 0; i < a.size(); ++i) {
            if (!pixelNear(a[i], b[i])) return false;
        }
        return true;
    };
    for (unsigned int flags : {H, V, H | V, D, D | H, D | V, D | H | V}) {
        SCOPED_TRACE(flags);
        // Tile (0, 0) flipped, tile (1, 0) the same plain, tile (2, 0) flipped too.
        const std::string body = sheet() + layerElement("l", 3, 1, {5 | flags, 5, 5 | flags});
        CCTMXTiledMap* map =
            CCTMXTiledMap::createWithXML(mapDocument("orthogonal", 3, 1, 8, 8, body).c_str(), dir.c_str());
        ASSERT_NE(map, nullptr);
        CCTMXLayer* layer = map->layerNamed("l");
        ASSERT_NE(layer, nullptr);
        drawFrame(map);
        const std::vector<Pixel> flipped = picture(0);
        const std::vector<Pixel> plain = picture(8);
        ASSERT_FALSE(same(flipped, plain)) << "the flags show the tile otherwise";

        ASSERT_NE(layer->tileAt(CCPoint(0, 0)), nullptr);
        ASSERT_NE(layer->tileAt(CCPoint(2, 0)), nullptr);
        drawFrame(map);
        EXPECT_TRUE(same(picture(0), flipped)) << "taken as a sprite";

        layer->setTileGID(5, CCPoint(2, 0));
        drawFrame(map);
        EXPECT_TRUE(same(picture(16), plain)) << "its flags taken away";
        ccTMXTileFlags stored = static_cast<ccTMXTileFlags>(0);
        EXPECT_EQ(layer->tileGIDAt(CCPoint(2, 0), &stored), 5u);
        EXPECT_EQ(static_cast<unsigned int>(stored), 0u);

        layer->setTileGID(5, CCPoint(2, 0), static_cast<ccTMXTileFlags>(flags));
        drawFrame(map);
        EXPECT_TRUE(same(picture(16), flipped)) << "its flags given back";
    }
}

// Tile sizes of 0 or less (or not finite, or not numbers) and a negative
// spacing or margin leave no tile to draw where its number says: a map of such
// tiles is not read, nor a tileset of them, each with a line that names the
// attribute, its text and the file it is in. A map of tile width 0 drew every
// tile at one place, a tileset of tile width 0 drew nothing, both without a
// word; a negative spacing or margin was read as about 4 billion pixels and
// the layer refused for a tile "past the 1 tiles" of its tileset. The line
// about an infinite tile size said "infx8 is not above 0", and a tileset read
// from a tileset file was placed in the map's file.
TEST_F(TileMapBadInput, TileSizesSpacingsAndMarginsThatPlaceNoTileAreSaid) {
    struct Case {
        const char* what;
        const char* mapTiles;      // the map's tilewidth and tileheight attributes
        const char* tilesetExtra;  // attributes of the tileset beside its name and firstgid
        bool mapRead;
        bool layerRead;
        std::string line;
        bool inFile = false;  // the tileset is in s.tsx, which the map names
    };
    const std::string tiles8 = "tilewidth=\"8\" tileheight=\"8\"";
    const Case cases[] = {
        {"all sound", "tilewidth=\"8\" tileheight=\"8\"", "tilewidth=\"8\" tileheight=\"8\" spacing=\"0\" margin=\"0\"",
         true, true, ""},
        {"negative spacing", "tilewidth=\"8\" tileheight=\"8\"", "tilewidth=\"8\" tileheight=\"8\" spacing=\"-1\"", true,
         false, "tileset s: spacing \"-1\" is no whole number from 0 to 4294967295; the tileset is not read"},
        {"negative margin", "tilewidth=\"8\" tileheight=\"8\"", "tilewidth=\"8\" tileheight=\"8\" margin=\"-3\"", true,
         false, "tileset s: margin \"-3\" is no whole number from 0 to 4294967295; the tileset is not read"},
        {"spacing past 32 bits", "tilewidth=\"8\" tileheight=\"8\"",
         "tilewidth=\"8\" tileheight=\"8\" spacing=\"4294967296\"", true, false,
         "tileset s: spacing \"4294967296\" is no whole number from 0 to 4294967295; the tileset is not read"},
        {"tileset tile width 0", "tilewidth=\"8\" tileheight=\"8\"", "tilewidth=\"0\" tileheight=\"8\" spacing=\"3\"",
         true, false,
         "tileset s: its tilewidth \"0\" is not a finite number of pixels above 0; the tileset is not read"},
        {"tileset tile height negative", "tilewidth=\"8\" tileheight=\"8\"", "tilewidth=\"8\" tileheight=\"-8\"", true,
         false, "tileset s: its tileheight \"-8\" is not a finite number of pixels above 0; the tileset is not read"},
        {"tileset tile size not a number", "tilewidth=\"8\" tileheight=\"8\"", "tilewidth=\"nan\" tileheight=\"8\"",
         true, false,
         "tileset s: its tilewidth \"nan\" is not a finite number of pixels above 0; the tileset is not read"},
        {"map tile width 0", "tilewidth=\"0\" tileheight=\"8\"", "tilewidth=\"8\" tileheight=\"8\"", false, false,
         "the map's tilewidth \"0\" is not a finite number of pixels above 0; the map is not read"},
        {"map tile height negative", "tilewidth=\"8\" tileheight=\"-8\"", "tilewidth=\"8\" tileheight=\"8\"", false,
         false, "the map's tileheight \"-8\" is not a finite number of pixels above 0; the map is not read"},
        {"map tile size infinite", "tilewidth=\"inf\" tileheight=\"8\"", "tilewidth=\"8\" tileheight=\"8\"", false,
         false, "the map's tilewidth \"inf\" is not a finite number of pixels above 0; the map is not read"},
        {"map tile height missing", "tilewidth=\"8\"", "tilewidth=\"8\" tileheight=\"8\"", false, false,
         "the map's tileheight \"\" is not a finite number of pixels above 0; the map is not read"},
        {"tileset file: tile height infinite", "tilewidth=\"8\" tileheight=\"8\"",
         "tilewidth=\"8\" tileheight=\"inf\"", true, false,
         "s.tsx: tileset s: its tileheight \"inf\" is not a finite number of pixels above 0; the tileset is not read",
         true},
        {"tileset file: tile width past a float", "tilewidth=\"8\" tileheight=\"8\"",
         "tilewidth=\"1e39\" tileheight=\"8\"", true, false,
         "s.tsx: tileset s: its tilewidth \"1e39\" is not a finite number of pixels above 0; the tileset is not read",
         true},
        {"tileset file: negative margin", "tilewidth=\"8\" tileheight=\"8\"",
         "tilewidth=\"8\" tileheight=\"8\" margin=\"-3\"", true, false,
         "s.tsx: tileset s: margin \"-3\" is no whole number from 0 to 4294967295; the tileset is not read", true},
        {"tileset file: all sound", "tilewidth=\"8\" tileheight=\"8\"", "tilewidth=\"8\" tileheight=\"8\"", true,
         true, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string tileset =
            std::string("<tileset name=\"s\" ") + c.tilesetExtra + "><image source=\"sheet.png\"/></tileset>\n";
        write("s.tsx", "<?xml version=\"1.0\"?>\n" + tileset);
        const std::string inMap = c.inFile ? "<tileset firstgid=\"1\" source=\"s.tsx\"/>\n"
                                           : "<tileset firstgid=\"1\" " + tileset.substr(std::string("<tileset ").size());
        const std::string text = std::string("<?xml version=\"1.0\"?>\n<map orientation=\"orthogonal\" width=\"2\" "
                                             "height=\"1\" ") + c.mapTiles + ">\n" + inMap +
                                 layerElement("l", 2, 1, {1, 2}) + "</map>\n";
        const std::string path = write("m.tmx", text);
        testing::internal::CaptureStdout();
        CCTMXTiledMap* fromText = CCTMXTiledMap::createWithXML(text.c_str(), dir.c_str());
        CCTMXTiledMap* fromFile = CCTMXTiledMap::create(path.c_str());
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(fromText != nullptr, c.mapRead) << log;
        EXPECT_EQ(fromFile != nullptr, c.mapRead) << log;
        EXPECT_EQ(fromText != nullptr && fromText->layerNamed("l") != nullptr, c.layerRead) << log;
        if (c.line.empty()) {
            EXPECT_EQ(log, "");
        } else {
            EXPECT_EQ(linesWith(log, "TMX: text: " + c.line), 1u) << log;
            EXPECT_EQ(linesWith(log, "TMX: " + path + ": " + c.line), 1u) << log;
        }
    }
}

// Tile coordinates that are not whole (a touch divided by the tile size) name
// the cell they fall in, for placing the tile as for finding it: the tile of
// tileAt (0.5, 0.75) was found in cell (0, 0) but its sprite moved its picture
// half a tile off, and setTileGID drew a new or changed tile between cells.
TEST_F(TileMapBadInput, CoordinatesThatAreNotWholePlaceTilesOnTheirCell) {
    struct Step {
        CCPoint whole;
        CCPoint fraction;
    };
    // A sprite taken, a tile changed without and with a sprite (and flags), a
    // tile removed and put back into its empty cell.
    const Step steps[] = {{CCPoint(0, 0), CCPoint(0.5f, 0.75f)},
                          {CCPoint(1, 0), CCPoint(1.5f, 0.25f)},
                          {CCPoint(0, 0), CCPoint(0.9f, 0.9f)},
                          {CCPoint(0, 1), CCPoint(0.2f, 1.2f)},
                          {CCPoint(0, 1), CCPoint(0.7f, 1.99f)}};
    auto edit = [&steps](CCTMXLayer* layer, bool whole) {
        auto at = [&](int k) { return whole ? steps[k].whole : steps[k].fraction; };
        layer->tileAt(at(0));
        layer->setTileGID(5, at(1));
        layer->setTileGID(6, at(2), kCCTMXTileHorizontalFlag);
        layer->removeTileAt(at(3));
        layer->setTileGID(7, at(4));
    };
    for (const char* orientation : {"orthogonal", "isometric", "hexagonal"}) {
        SCOPED_TRACE(orientation);
        std::vector<ccV3F_C4B_T2F_Quad> quads[2];
        for (int whole = 0; whole < 2; ++whole) {
            const std::string body = sheet() + layerElement("l", 2, 2, {1, 2, 3, 4});
            CCTMXTiledMap* map =
                CCTMXTiledMap::createWithXML(mapDocument(orientation, 2, 2, 8, 8, body).c_str(), dir.c_str());
            ASSERT_NE(map, nullptr);
            CCTMXLayer* layer = map->layerNamed("l");
            ASSERT_NE(layer, nullptr);
            edit(layer, whole == 1);
            drawFrame(map);  // the sprites write their quads
            CCTextureAtlas* atlas = layer->getTextureAtlas();
            quads[whole].assign(atlas->getQuads(), atlas->getQuads() + atlas->getTotalQuads());
        }
        ASSERT_EQ(quads[0].size(), 4u);
        ASSERT_EQ(quads[1].size(), 4u);
        for (size_t q = 0; q < 4; ++q) {
            for (const auto corner : {&ccV3F_C4B_T2F_Quad::bl, &ccV3F_C4B_T2F_Quad::br, &ccV3F_C4B_T2F_Quad::tl,
                                      &ccV3F_C4B_T2F_Quad::tr}) {
                const ccV3F_C4B_T2F& a = quads[0][q].*corner;
                const ccV3F_C4B_T2F& b = quads[1][q].*corner;
                EXPECT_EQ(a.vertices.x, b.vertices.x) << "quad " << q;
                EXPECT_EQ(a.vertices.y, b.vertices.y) << "quad " << q;
                EXPECT_EQ(a.texCoords.u, b.texCoords.u) << "quad " << q;
                EXPECT_EQ(a.texCoords.v, b.texCoords.v) << "quad " << q;
            }
        }
    }
}

// A map names its tileset images and tileset files from its own folder: a
// name that climbs out of the resource folders (or an absolute one outside
// them) reached any file on the machine. Such names are refused with a line;
// folders beside the map's, and the game's other resource folders, stay
// reachable.
TEST_F(TileMapBadInput, NamesOutsideTheResourceFoldersAreNotRead) {
    const std::string root = dir + "/res";
    ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((root + "/maps").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir + "/common").c_str(), 0700), 0);
    const Bytes png = tileSheetPng();
    writeFile(root + "/sheet.png", png);
    writeFile(root + "/maps/sheet.png", png);
    writeFile(dir + "/common/sheet.png", png);
    const std::string tsx = "<?xml version=\"1.0\"?><tileset name=\"ext\" tilewidth=\"8\" tileheight=\"8\">"
                            "<image source=\"../sheet.png\"/></tileset>";  // from the map's folder
    write("ext.tsx", tsx);  // beside the resource folder, not in it
    writeFile(root + "/ext.tsx", Bytes(tsx.begin(), tsx.end()));
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::vector<std::string> saved = files->getSearchPaths();
    files->setSearchPaths({root + "/", dir + "/common/"});

    struct Case {
        const char* what;
        std::string tileset;  // the tileset element
        const char* folder;   // a map read from text: its folder; null: the file maps/m.tmx
        bool read;
        std::string line;
    };
    auto withImage = [](const std::string& image) {
        return "<tileset name=\"s\" firstgid=\"1\" tilewidth=\"8\" tileheight=\"8\"><image source=\"" + image +
               "\"/></tileset>\n";
    };
    const Case cases[] = {
        {"an image beside the map's folder", withImage("../sheet.png"), nullptr, true, ""},
        {"an image above the resource folder", withImage("../../sheet.png"), nullptr, false,
         "tileset s: image \"../../sheet.png\" lies outside the resource folders; not read"},
        {"an image climbing out on a detour", withImage("../maps/../../sheet.png"), nullptr, false,
         "tileset s: image \"../maps/../../sheet.png\" lies outside the resource folders; not read"},
        // The name is read in the map's folder, where there is no such file.
        {"an absolute image", withImage(dir + "/sheet.png"), nullptr, false,
         "tileset s: its image " + root + "/maps/" + dir + "/sheet.png does not load"},
        {"a tileset file beside the map's folder", "<tileset firstgid=\"1\" source=\"../ext.tsx\"/>", nullptr, true, ""},
        {"a tileset file above the resource folder", "<tileset firstgid=\"1\" source=\"../../ext.tsx\"/>", nullptr,
         false, "the tileset file \"../../ext.tsx\" lies outside the resource folders; not read"},
        {"text in a folder of the resources", withImage("../sheet.png"), "maps", true, ""},
        {"text climbing above its folder", withImage("../../sheet.png"), "maps", false,
         "tileset s: image \"../../sheet.png\" lies outside the resource folders; not read"},
        {"text without a folder naming an absolute image", withImage(dir + "/sheet.png"), "", false,
         "tileset s: image \"" + dir + "/sheet.png\" lies outside the resource folders; not read"},
        {"an image in another resource folder", withImage("../../common/sheet.png"), nullptr, true, ""},
        {"text without a folder naming an absolute image in the resources", withImage(root + "/sheet.png"), "", true,
         ""},
        {"a name with a leading slash, read in the map's folder", withImage("/sheet.png"), nullptr, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = mapDocument("orthogonal", 2, 1, 8, 8, c.tileset + layerElement("l", 2, 1, {1, 2}));
        writeFile(root + "/maps/m.tmx", Bytes(text.begin(), text.end()));
        testing::internal::CaptureStdout();
        CCTMXTiledMap* map = c.folder != nullptr ? CCTMXTiledMap::createWithXML(text.c_str(), c.folder)
                                                 : CCTMXTiledMap::create("maps/m.tmx");
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_NE(map, nullptr) << log;
        EXPECT_EQ(map->layerNamed("l") != nullptr, c.read) << log;
        if (c.line.empty()) {
            EXPECT_EQ(log.find("outside the resource folders"), std::string::npos) << log;
        } else {
            EXPECT_EQ(linesWith(log, c.line), 1u) << log;
        }
        CCTextureCache::sharedTextureCache()->removeAllTextures();
    }
    files->setSearchPaths(saved);
}
