// TMXMapTest.cpp: reading TMX documents (attributes, objects, properties,
// external tilesets, tile data encodings) and building tiled maps from them;
// corrupt and hostile documents.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "TilemapTestSupport.h"
#include "base/CCArray.h"
#include "base/CCDictionary.h"
#include "base/CCString.h"
#include "textures/CCTextureAtlas.h"
#include "tilemap_parallax_nodes/CCTMXLayer.h"
#include "tilemap_parallax_nodes/CCTMXObjectGroup.h"
#include "tilemap_parallax_nodes/CCTMXTiledMap.h"
#include "tilemap_parallax_nodes/CCTMXXMLParser.h"

using namespace render_test;
using namespace tilemap_test;

namespace {

// Checks the reading of TMX documents and the maps built from them. Small documents are put
// together as strings and read from memory, with the test folder given as the place of their
// images, or from a file written there. CCTMXMapInfo shows what the reader kept: tilesets, layers
// with their tile numbers, object groups and properties. CCTMXTiledMap shows which of the layers
// became nodes. Where a document is refused or partly unusable, stdout is captured and the log
// lines are counted, so the wording and the number of reports are tested too.
std::string str(CCDictionary* dict, const char* key) {
    CCString* s = dict != nullptr ? dynamic_cast<CCString*>(dict->objectForKey(std::string(key))) : nullptr;
    return s != nullptr ? s->getCString() : "<none>";
}

// The array hands out plain objects, so the cast relies on layer records alone being in it, and i
// must be below its count.
CCTMXLayerInfo* layerInfo(CCTMXMapInfo* info, unsigned int i) {
    return static_cast<CCTMXLayerInfo*>(info->getLayers()->objectAtIndex(i));
}

class TMXMapTest : public TileSheetFolderTest {
protected:
    // The sheet has eight tiles, so the gids firstgid to firstgid + 7 belong to it.
    std::string sheet(int firstgid = 1, const std::string& extra = "") {
        return tilesetElement("sheet", firstgid, kTile, kTile, "sheet.png", 32, 16, extra);
    }
};

}  // namespace

TEST_F(TMXMapTest, ReadsMapLayersAndTheirAttributes) {
    const std::string body =
        sheet() + "<properties><property name=\"level\" value=\"3\"/></properties>\n" +
        layerElement("half", 2, 2, {1, 2, 3, 4}, " opacity=\"0.5\" x=\"1\" y=\"2\"", "",
                     "<properties><property name=\"kind\" value=\"ground\"/><property name=\"kind\" value=\"sky\"/></properties>") +
        layerElement("whole", 2, 2, {0, 0, 0, 1}, " visible=\"false\"") +
        layerElement("hidden", 2, 2, {1, 1, 1, 1}, " visible=\"0\" opacity=\"\"");
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile(write("m.tmx", mapDocument("isometric", 2, 2, 8, 8, body)).c_str());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getOrientation(), CCTMXOrientationIso);
    EXPECT_EQ(info->getMapSize().width, 2);
    EXPECT_EQ(info->getTileSize().height, 8);
    EXPECT_EQ(str(info->getProperties(), "level"), "3");
    ASSERT_EQ(info->getLayers()->count(), 3u);
    struct Expect {
        const char* name;
        unsigned char opacity;
        bool visible;
    };
    // Opacity 0.5 becomes 255 * 0.5 = 127.5, cut to 127, and an empty opacity counts as full. A
    // layer is hidden by visible="0" but not by visible="false", which leaves it visible.
    const Expect expected[] = {{"half", 127, true}, {"whole", 255, true}, {"hidden", 255, false}};
    for (unsigned int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].name);
        CCTMXLayerInfo* layer = layerInfo(info, i);
        EXPECT_EQ(layer->m_sName, expected[i].name);
        EXPECT_EQ(layer->m_cOpacity, expected[i].opacity);
        EXPECT_EQ(layer->m_bVisible, expected[i].visible);
        ASSERT_NE(layer->m_pTiles, nullptr);
    }
    EXPECT_EQ(layerInfo(info, 0)->m_pTiles[3], 4u);
    // The x and y attributes stay in tiles, as written, and are not turned into pixels.
    EXPECT_EQ(layerInfo(info, 0)->m_tOffset.x, 1);
    EXPECT_EQ(layerInfo(info, 0)->m_tOffset.y, 2);
    EXPECT_EQ(str(layerInfo(info, 0)->getProperties(), "kind"), "sky") << "the later property wins";

    CCTMXTilesetInfo* tileset = static_cast<CCTMXTilesetInfo*>(info->getTilesets()->objectAtIndex(0));
    // The image's name is joined to the folder of the map file.
    EXPECT_EQ(tileset->m_sSourceImage, dir + "/sheet.png");
    EXPECT_EQ(tileset->m_uFirstGid, 1u);
}

TEST_F(TMXMapTest, ObjectsTheirPositionsPolygonsAndProperties) {
    const std::string body =
        sheet() +
        "<objectgroup name=\"things\"><properties><property name=\"g\" value=\"1\"/></properties>"
        "<object name=\"door\" type=\"exit\" x=\"10\" y=\"32\" width=\"8\" height=\"16\">"
        "<properties><property name=\"to\" value=\"hall\"/></properties></object>"
        "<object name=\"door\" x=\"0\" y=\"0\"/>"
        "<object name=\"shape\" x=\"1\" y=\"2\"><polygon points=\"0,0 10,5\"/></object>"
        "</objectgroup>"
        "<objectgroup name=\"lower\" y=\"1\"><object name=\"o\" y=\"32\" height=\"16\"/></objectgroup>";
    // The map is 10 * 32 = 320 high. TMX counts y downwards from the top and the engine upwards
    // from the bottom, so an object's y becomes 320 - y - height.
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(mapDocument("orthogonal", 10, 10, 32, 32, body).c_str(), dir.c_str());
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getObjectGroups()->count(), 2u);
    CCTMXObjectGroup* things = static_cast<CCTMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(0));
    EXPECT_STREQ(things->getGroupName(), "things");
    EXPECT_STREQ(things->propertyNamed("g")->getCString(), "1");
    EXPECT_EQ(things->propertyNamed("nope"), nullptr);
    CCDictionary* door = things->objectNamed("door");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(str(door, "type"), "exit") << "the first of two objects with one name";
    EXPECT_EQ(str(door, "x"), "10");
    EXPECT_EQ(str(door, "y"), "272") << "320 - 32 - 16";
    // The properties of an object land in the same dictionary as its attributes.
    EXPECT_EQ(str(door, "to"), "hall");
    // An attribute the element lacks is stored as an empty string; for a missing key str() would
    // return its "none" marker instead.
    EXPECT_EQ(str(door, "gid"), "");
    EXPECT_EQ(things->objectNamed("missing"), nullptr);

    CCArray* points = dynamic_cast<CCArray*>(things->objectNamed("shape")->objectForKey(std::string("points")));
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->count(), 2u);
    // Points keep the numbers of the document, relative to their object: y stays 5 instead of
    // being turned over with the map.
    EXPECT_EQ(str(static_cast<CCDictionary*>(points->objectAtIndex(1)), "x"), "10");
    EXPECT_EQ(str(static_cast<CCDictionary*>(points->objectAtIndex(1)), "y"), "5");

    CCTMXObjectGroup* lower = static_cast<CCTMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(1));
    // The group's y="1" counts tiles, so it is 32 pixels here, and the object ends up at 320 - 32
    // - 16 - 32 = 240.
    EXPECT_EQ(lower->getPositionOffset().y, 32);
    EXPECT_EQ(str(lower->objectNamed("o"), "y"), "240") << "the group's offset lowers it by one tile";
}

TEST_F(TMXMapTest, TilePropertiesAndTilesetRectangles) {
    const std::string body =
        tilesetElement("t", 1, 32, 32, "sheet.png", 100, 100,
                       " spacing=\"1\" margin=\"2\"") +
        "<tile id=\"3\"><properties><property name=\"a\" value=\"1\"/></properties></tile>"
        "<tile id=\"4\"></tile><tile id=\"4\"><properties><property name=\"b\" value=\"2\"/></properties></tile>";
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(mapDocument("orthogonal", 1, 1, 32, 32, body).c_str(), "");
    ASSERT_NE(info, nullptr);
    CCDictionary* tiles = info->getTileProperties();
    // The keys are gids, firstgid + id: id 3 is found under 4 and id 4 under 5. Id 4 comes twice,
    // and its first, empty element must not shut out the properties of the second.
    EXPECT_EQ(str(static_cast<CCDictionary*>(tiles->objectForKey(4)), "a"), "1");
    EXPECT_EQ(str(static_cast<CCDictionary*>(tiles->objectForKey(5)), "b"), "2");
    EXPECT_EQ(tiles->objectForKey(2), nullptr);

    CCTMXTilesetInfo* tileset = static_cast<CCTMXTilesetInfo*>(info->getTilesets()->objectAtIndex(0));
    // No map is built here to set the size from a texture, so the size that the rectangles are
    // worked out from is set by hand.
    tileset->m_tImageSize = CCSize(100, 100);
    struct Case {
        unsigned int gid;
        float x, y;
    };
    // Columns = (100 - 4 + 1) / 33 = 2.
    const Case cases[] = {{1, 2, 2}, {2, 35, 2}, {3, 2, 35}, {4, 35, 35},
                          {2 | kCCTMXTileHorizontalFlag, 35, 2}, {2 | kCCFlipedAll, 35, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gid);
        // Gid 4 has index 3: column 3 % 2 = 1 and row 3 / 2 = 1, so x and y are both 2 + 1 * (32 +
        // 1) = 35. The flag bits have to be stripped first, or a flipped gid 2 would give a place
        // far outside the image.
        const CCRect r = tileset->rectForGID(c.gid);
        EXPECT_EQ(r.origin.x, c.x);
        EXPECT_EQ(r.origin.y, c.y);
        EXPECT_EQ(r.size.width, 32);
    }
    // An image narrower than a tile has no columns: the margin origin, no division by zero.
    tileset->m_tImageSize = CCSize(10, 10);
    EXPECT_EQ(tileset->rectForGID(7).origin.x, 2);
}

TEST_F(TMXMapTest, ExternalTilesetsAreFollowedOneLevel) {
    ASSERT_EQ(mkdir((dir + "/maps").c_str(), 0700), 0);
    writeFile(dir + "/maps/sheet.png", tileSheetPng());
    // tiles.tsx names loop.tsx, and that names tiles.tsx again. Followed without a limit the two
    // would be read forever; the reader stops after one step from the map.
    write("maps/tiles.tsx", "<?xml version=\"1.0\"?><tileset name=\"ext\" tilewidth=\"8\" tileheight=\"8\">"
                            "<image source=\"sheet.png\"/><tile id=\"0\"><properties><property name=\"p\" value=\"x\"/>"
                            "</properties></tile><tileset source=\"loop.tsx\" firstgid=\"50\"/></tileset>");
    write("maps/loop.tsx", "<tileset source=\"tiles.tsx\" firstgid=\"60\"/>");
    const std::string body = "<tileset firstgid=\"7\" source=\"tiles.tsx\"/>" +
                             layerElement("l", 2, 1, {7, 8});
    const std::string path = write("maps/level1.tmx", mapDocument("orthogonal", 2, 1, 8, 8, body));
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile(path.c_str());
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getTilesets()->count(), 1u) << "the tileset file's own reference is not followed";
    CCTMXTilesetInfo* tileset = static_cast<CCTMXTilesetInfo*>(info->getTilesets()->objectAtIndex(0));
    EXPECT_EQ(tileset->m_sName, "ext");
    EXPECT_EQ(tileset->m_uFirstGid, 7u) << "the map's firstgid";
    EXPECT_EQ(tileset->m_sSourceImage, dir + "/maps/sheet.png");
    // Tile id 0 of the tileset file under the map's firstgid: 7 + 0.
    EXPECT_NE(info->getTileProperties()->objectForKey(7), nullptr);

    CCTMXTiledMap* map = CCTMXTiledMap::create(path.c_str());
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->layerNamed("l"), nullptr);
    EXPECT_EQ(map->layerNamed("l")->tileGIDAt(CCPoint(1, 0)), 8u);
}

TEST_F(TMXMapTest, TileDataInEveryEncodingAndMixedInOneFile) {
    // One tile carries a flag and one is 0, so a high bit and an empty cell have to come through
    // the encodings unchanged.
    const std::vector<uint32_t> gids = {1, 2 | kCCTMXTileVerticalFlag, 3, 0};
    // The order matters: layers without compression follow compressed ones, and csv comes twice,
    // so an encoding remembered from the layer before would spoil the next.
    const std::string body = sheet() + layerElement("plain", 2, 2, gids) +
                             layerElement("gzip", 2, 2, gids, "", "gzip") +
                             layerElement("zlib", 2, 2, gids, "", "zlib") +
                             layerElement("after", 2, 2, gids) + layerElement("csv", 2, 2, gids, "", "csv") +
                             layerElement("zstd", 2, 2, gids, "", "zstd") + layerElement("xml", 2, 2, gids, "", "xml") +
                             layerElement("csv again", 2, 2, gids, "", "csv");
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(mapDocument("orthogonal", 2, 2, 8, 8, body).c_str(), dir.c_str());
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getLayers()->count(), 8u);
    for (unsigned int i = 0; i < 8; ++i) {
        CCTMXLayerInfo* layer = layerInfo(info, i);
        SCOPED_TRACE(layer->m_sName);
        ASSERT_NE(layer->m_pTiles, nullptr) << "an uncompressed layer after a compressed one still reads";
        for (unsigned int t = 0; t < 4; ++t) EXPECT_EQ(layer->m_pTiles[t], gids[t]);
    }
}

TEST_F(TMXMapTest, TiledMapBuildsVisibleLayersWithTheirTilesets) {
    const std::string body =
        "<properties><property name=\"m\" value=\"v\"/></properties>" +
        sheet(1) + tilesetElement("second", 101, 2, 2, "sheet.png", 32, 16) +  // 128 tiles of 2x2 pixels
        layerElement("first", 2, 2, {1, 2, 3, 4}) + layerElement("invisible", 2, 2, {1, 1, 1, 1}, " visible=\"0\"") +
        layerElement("third", 3, 1, {101, 150, 0}) + layerElement("both", 2, 1, {1, 101}) +
        layerElement("empty", 2, 2, {0, 0, 0, 0}) + "<objectgroup name=\"g\"/>";
    CCTMXTiledMap* map = CCTMXTiledMap::createWithXML(mapDocument("orthogonal", 2, 2, 8, 8, body).c_str(), dir.c_str());
    ASSERT_NE(map, nullptr);
    // Five layers less the two that get no node. Tags and z orders count the nodes made, so the
    // layer "third" has 1 although two layers come before it in the document.
    ASSERT_EQ(map->getChildrenCount(), 3u) << "invisible and all-empty layers get no node";
    EXPECT_EQ(map->getChildByTag(0), map->layerNamed("first"));
    EXPECT_EQ(map->layerNamed("first")->getZOrder(), 0);
    EXPECT_EQ(map->getChildByTag(1), map->layerNamed("third"));
    EXPECT_EQ(map->layerNamed("third")->getZOrder(), 1);
    EXPECT_EQ(map->layerNamed("invisible"), nullptr);
    EXPECT_EQ(map->layerNamed(nullptr), nullptr);
    EXPECT_EQ(map->layerNamed("first")->getTileSet()->m_uFirstGid, 1u);
    // Gids 101 and 150 both lie in the range of the second tileset, 101 to 228.
    EXPECT_EQ(map->layerNamed("third")->getTileSet()->m_uFirstGid, 101u);
    // This layer holds gids of both tilesets but gets a single one: the search from the last
    // tileset meets gid 101 first.
    EXPECT_EQ(map->layerNamed("both")->getTileSet()->m_uFirstGid, 101u) << "later tilesets are tried first";
    // Width and height are taken separately: 3 tiles of 8 pixels from one layer, 2 tiles of 8 from
    // another.
    EXPECT_EQ(map->getContentSize().width, 24) << "the widest layer";
    EXPECT_EQ(map->getContentSize().height, 16) << "the highest layer";
    EXPECT_STREQ(map->propertyNamed("m")->getCString(), "v");
    EXPECT_EQ(map->propertyNamed("x"), nullptr);
    EXPECT_NE(map->objectGroupNamed("g"), nullptr);
    EXPECT_EQ(map->objectGroupNamed("h"), nullptr);
    EXPECT_EQ(map->propertiesForGID(3), nullptr);
    EXPECT_EQ(map->layerNamed("first")->getTileSet()->m_tImageSize.width, 32) << "set from the texture";

    EXPECT_EQ(CCTMXTiledMap::create((dir + "/missing.tmx").c_str()), nullptr);
    // Empty text and null give null like a missing file, so a caller has one result to test for.
    EXPECT_EQ(CCTMXTiledMap::createWithXML("", dir.c_str()), nullptr);
    EXPECT_EQ(CCTMXMapInfo::formatWithXML(nullptr, nullptr), nullptr);
}

// Hot updates bring maps: whatever a document holds, reading it ends in a map
// (perhaps with layers that have no tiles) or in null, never in a crash.
TEST_F(TMXMapTest, CorruptAndHostileDocuments) {
    const std::vector<uint32_t> four = {1, 2, 3, 4};
    const Bytes bomb(4u << 20, 0);  // 4 MB of zeros in a 2x2 layer's data
    const Bytes truncated = [&] {
        // The 15 asks zlib for its own header, and the 31 further down for a gzip one. Half a
        // stream begins well and ends early, so its header gives no sign of the damage.
        Bytes z = deflateBytes(le32(four), 15);
        z.resize(z.size() / 2);
        return z;
    }();
    struct Case {
        const char* what;
        std::string prefix;  // before the tileset
        std::string body;
        bool tilesRead;
    };
    // Sizes are chosen so that one check does not cover for another. -2x-2 and 2.5x1.6 both
    // multiply to 4, the number of tiles given, so the sides must be looked at too. 100000x100000
    // is 10,000,000,000 tiles, more than 32 bits hold. 3x2 wants six tiles and 1x2 wants two where
    // four are given. Among the tile elements, one without a gid counts as an empty cell, and
    // 2147483649 is 2^31 + 1, gid 1 with the horizontal flag.
    const Case cases[] = {
        {"bad base64", "", "<layer name=\"l\" width=\"2\" height=\"2\"><data encoding=\"base64\">!!!!</data></layer>", false},
        {"too few tiles", "", layerElement("l", 3, 2, four), false},
        {"too many tiles", "", layerElement("l", 1, 2, four), false},
        {"truncated zlib", "", "<layer name=\"l\" width=\"2\" height=\"2\"><data encoding=\"base64\" compression=\"zlib\">" +
                               base64(truncated) + "</data></layer>", false},
        {"inflates past the layer", "", "<layer name=\"l\" width=\"2\" height=\"2\"><data encoding=\"base64\" compression=\"gzip\">" +
                                        base64(deflateBytes(bomb, 31)) + "</data></layer>", false},
        {"negative size", "", layerElement("l", -2, -2, four), false},
        {"huge size", "", "<layer name=\"l\" width=\"100000\" height=\"100000\"><data encoding=\"base64\">AAAA</data></layer>", false},
        {"fractional size", "", "<layer name=\"l\" width=\"2.5\" height=\"1.6\">" + dataElement(four) + "</layer>", false},
        {"csv data", "", "<layer name=\"l\" width=\"2\" height=\"2\"><data encoding=\"csv\">1,2,3,4</data></layer>", true},
        {"tile elements", "", "<layer name=\"l\" width=\"2\" height=\"2\"><data><tile gid=\"1\"/><tile/><tile/>"
                              "<tile gid=\"2147483649\"/></data></layer>", true},
        {"unknown encoding", "", "<layer name=\"l\" width=\"2\" height=\"2\"><data encoding=\"hex\">00</data></layer>", false},
        {"plain layer", "", layerElement("l", 2, 2, four), true},
        {"elements outside their parents",
         "<tile id=\"1\"/><image source=\"x.png\"/><object name=\"o\"/><polygon points=\"1,2\"/>"
         "<data encoding=\"base64\">AAAA</data>", layerElement("l", 2, 2, four), true},
        {"tileset naming itself", "", "<tileset source=\"self.tmx\" firstgid=\"1\"/>" + layerElement("l", 2, 2, four), true},
    };
    // This map names itself as its tileset, so reading it from the case below would go round in a
    // circle without the one-level rule.
    write("self.tmx", mapDocument("orthogonal", 2, 2, 8, 8, "<tileset source=\"self.tmx\" firstgid=\"1\"/>"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string doc = mapDocument("orthogonal", 2, 2, 8, 8, c.prefix + sheet() + c.body);
        CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile(write("case.tmx", doc).c_str());
        // Unusable tile data costs the layer its tiles, not the map: the info is there, and the
        // layer is listed with a null m_pTiles.
        ASSERT_NE(info, nullptr);
        ASSERT_GE(info->getLayers()->count(), 1u);
        // The layer of the case comes last in the document, whatever the prefix may have brought
        // in.
        EXPECT_EQ(layerInfo(info, info->getLayers()->count() - 1)->m_pTiles != nullptr, c.tilesRead);
        CCTMXTiledMap* map = CCTMXTiledMap::createWithXML(doc.c_str(), dir.c_str());
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->getChildrenCount(), c.tilesRead ? 1u : 0u);
        // Drawn as well, since a map that could be built must also get through a frame, with or
        // without its layer.
        drawFrame(map);
    }
    // A map with no tileset image makes no layer.
    CCTMXTiledMap* noImage = CCTMXTiledMap::createWithXML(
        mapDocument("orthogonal", 2, 2, 8, 8, tilesetElement("t", 1, 8, 8, "none.png", 8, 8) + layerElement("l", 2, 2, four)).c_str(),
        dir.c_str());
    // The map still loads; its layer has no texture to draw from and gets no node.
    ASSERT_NE(noImage, nullptr);
    EXPECT_EQ(noImage->getChildrenCount(), 0u);
}

// A map cut short by a failed copy, or text that is no XML, is refused with
// the place of the XML error in the log, by either route; it must not pass for
// an empty level.
TEST_F(TMXMapTest, MalformedXmlIsRefusedWithItsLine) {
    const std::string good = mapDocument("orthogonal", 2, 2, 8, 8, sheet() + layerElement("l", 2, 2, {1, 2, 3, 4}));
    // Text added after the good map starts on this line, one past its newlines. In the case that
    // adds a comment first, the comment takes this line and the extra end tag the next, hence the
    // + 1 there; the map named inside the comment is no second root.
    const int afterGood = static_cast<int>(std::count(good.begin(), good.end(), '\n')) + 1;
    struct Case {
        const char* what;
        std::string text;
        int line;
    };
    const Case cases[] = {
        {"cut short", good.substr(0, good.size() / 2), 0},
        {"garbage after the map", good + "trailing words", 0},
        // The XML parser itself takes both of these, and drops what follows.
        {"a second root element", good + "<map width=\"2\"/>\n", afterGood},
        {"an extra end tag of the map", good + "</map>\n", afterGood},
        {"an extra end tag of the map before more", good + "<!-- <map/> -->\n</map><layer name=\"x\">", afterGood + 1},
        {"mismatched tag", "<map>\n<layer>\n</map>\n", 2},  // where the unclosed element starts
        {"no map at all", "hello, this is no map", 1},
        {"unclosed attribute", "<map width=\"2>\n</map>", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool fromFile : {false, true}) {
            SCOPED_TRACE(fromFile ? "file" : "text");
            const std::string path = fromFile ? write(std::string("bad-") + c.what + ".tmx", c.text) : "";
            // Map and info are both read within one capture and may both report the error, so at
            // least one line is asked for, not exactly one.
            testing::internal::CaptureStdout();
            CCTMXTiledMap* map = fromFile ? CCTMXTiledMap::create(path.c_str())
                                          : CCTMXTiledMap::createWithXML(c.text.c_str(), dir.c_str());
            CCTMXMapInfo* info = fromFile ? CCTMXMapInfo::formatWithTMXFile(path.c_str())
                                          : CCTMXMapInfo::formatWithXML(c.text.c_str(), dir.c_str());
            const std::string log = testing::internal::GetCapturedStdout();
            EXPECT_EQ(map, nullptr);
            EXPECT_EQ(info, nullptr);
            const std::string source = fromFile ? path : "text";
            const std::string place = "TMX: " + source + ": the XML does not parse (line " +
                                      (c.line > 0 ? std::to_string(c.line) : std::string());
            EXPECT_GE(linesWith(log, place), 1u) << log;
        }
    }
    // The well-formed document still makes its map, and says nothing of XML.
    testing::internal::CaptureStdout();
    CCTMXTiledMap* map = CCTMXTiledMap::createWithXML(good.c_str(), dir.c_str());
    EXPECT_EQ(linesWith(testing::internal::GetCapturedStdout(), "XML"), 0u);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getChildrenCount(), 1u);
}

// A layer is built whole up to the tiles one layer can draw; one with more is
// no map of this engine, and the map is refused with a log line naming it,
// instead of showing part of the layer. (974x974 is about the smallest full
// layer that growing the atlas step by step used to cut.)
TEST_F(TMXMapTest, LargeLayersAreBuiltWholeOrRefused) {
    struct Case {
        int w, h;
        bool built;
    };
    // 974 * 974 = 948,676 tiles are built. 1026 * 1024 = 1,050,624 are 2,048 more than 1024 * 1024
    // and are refused.
    const Case cases[] = {{974, 974, true}, {1026, 1024, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const unsigned int count = static_cast<unsigned int>(c.w * c.h);
        Bytes raw(count * 4u, 0);
        // A tile takes four bytes, the lowest first. Writing the lowest alone gives the gids 1 to
        // 8 in turn and leaves the flags at 0, so no cell is empty and the quad count can equal
        // the tile count.
        for (unsigned int i = 0; i < count; ++i) raw[i * 4u] = static_cast<unsigned char>(1 + i % 8);
        // compressBound() gives the room needed at worst. compress2() then sets packedLength to
        // what it used, and the buffer is cut to that before it is encoded. Level 1 is the
        // fastest, which counts with several megabytes of tiles.
        uLongf packedLength = compressBound(static_cast<uLong>(raw.size()));
        Bytes packed(packedLength);
        ASSERT_EQ(compress2(packed.data(), &packedLength, raw.data(), static_cast<uLong>(raw.size()), 1), Z_OK);
        packed.resize(packedLength);
        const std::string layer = "<layer name=\"big\" width=\"" + std::to_string(c.w) + "\" height=\"" +
                                  std::to_string(c.h) + "\"><data encoding=\"base64\" compression=\"zlib\">" +
                                  base64(packed) + "</data></layer>";
        const std::string doc = mapDocument("orthogonal", c.w, c.h, kTile, kTile, sheet() + layer);
        testing::internal::CaptureStdout();
        CCTMXTiledMap* map = CCTMXTiledMap::createWithXML(doc.c_str(), dir.c_str());
        const std::string log = testing::internal::GetCapturedStdout();
        if (!c.built) {
            EXPECT_EQ(map, nullptr);
            EXPECT_NE(log.find("layer big"), std::string::npos) << log;
            // From a file, the line names the file too.
            const std::string path = write("big.tmx", doc);
            testing::internal::CaptureStdout();
            EXPECT_EQ(CCTMXTiledMap::create(path.c_str()), nullptr);
            const std::string fileLog = testing::internal::GetCapturedStdout();
            EXPECT_EQ(linesWith(fileLog, path + ": layer big"), 1u) << fileLog;
            continue;
        }
        ASSERT_NE(map, nullptr);
        CCTMXLayer* big = map->layerNamed("big");
        ASSERT_NE(big, nullptr);
        EXPECT_EQ(big->getTextureAtlas()->getTotalQuads(), count);
        // The last cell is the first to go if a layer is cut short. Its index 948,675 leaves 3
        // when divided by 8, so its gid is 4.
        const CCPoint last(static_cast<float>(c.w - 1), static_cast<float>(c.h - 1));
        EXPECT_EQ(big->tileGIDAt(last), 1 + (count - 1) % 8);
        EXPECT_NE(big->tileAt(last), nullptr);
    }
}

// Tile data that is there but cannot be used leaves the layer empty with one
// line naming the file and the layer.
TEST_F(TMXMapTest, UnusableTileDataIsReportedWithItsFile) {
    const std::vector<uint32_t> four = {1, 2, 3, 4};
    Bytes truncated = deflateBytes(le32(four), 15);
    truncated.resize(truncated.size() / 2);
    struct Case {
        const char* what;
        std::string layer;
    };
    // The faults are of different kinds, from text that is no base64 to a size whose product, -2 *
    // -2 = 4, matches the tiles given. Whichever check finds it, the report has the same form.
    const Case cases[] = {
        {"bad base64", "<layer name=\"ground\" width=\"2\" height=\"2\"><data encoding=\"base64\">!!!!</data></layer>"},
        {"no data", "<layer name=\"ground\" width=\"2\" height=\"2\"><data encoding=\"base64\"></data></layer>"},
        {"too few tiles", layerElement("ground", 3, 2, four)},
        {"truncated zlib", "<layer name=\"ground\" width=\"2\" height=\"2\"><data encoding=\"base64\" "
                           "compression=\"zlib\">" + base64(truncated) + "</data></layer>"},
        {"negative size", layerElement("ground", -2, -2, four)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = write("unusable.tmx", mapDocument("orthogonal", 2, 2, 8, 8, sheet() + c.layer));
        testing::internal::CaptureStdout();
        CCTMXTiledMap* map = CCTMXTiledMap::create(path.c_str());
        const std::string log = testing::internal::GetCapturedStdout();
        // The map loads without the layer, so the log is where the loss shows.
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->getChildrenCount(), 0u);
        // One line is counted in three ways. "TMX" would also match a line from CCTMXTiledMap, so
        // the map must add no report of its own, and the one line there is has to hold both path
        // and layer.
        EXPECT_EQ(linesWith(log, "TMX"), 1u) << log;
        EXPECT_EQ(linesWith(log, path + ": "), 1u) << log;
        EXPECT_EQ(linesWith(log, "layer ground"), 1u) << log;
    }
}

// A map that cannot be loaded says why, once for each name, naming the file
// as the caller gave it.
TEST_F(TMXMapTest, MapsThatCannotBeLoadedAreReportedOncePerName) {
    write("empty.tmx", "");
    ASSERT_EQ(mkdir((dir + "/folder.tmx").c_str(), 0700), 0);
    struct Case {
        std::string name;
        const char* reason;
    };
    // A file that is there but empty, and a folder that bears a map's name, are told apart from a
    // name that leads nowhere.
    const Case cases[] = {{dir + "/nowhere.tmx", "not found"}, {"nowhere-on-the-search-paths.tmx", "not found"},
                          {dir + "/empty.tmx", "not a map"}, {dir + "/folder.tmx", "not a map"}, {"", "not found"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        // Loaded twice within one capture: the second call must fail as the first did but add no
        // line.
        EXPECT_EQ(CCTMXTiledMap::create(c.name.c_str()), nullptr);
        EXPECT_EQ(CCTMXTiledMap::create(c.name.c_str()), nullptr);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(linesWith(log, "CCTMXTiledMap"), 1u) << log;
        EXPECT_NE(log.find("\"" + c.name + "\""), std::string::npos) << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
    }
    testing::internal::CaptureStdout();
    // Null is taken as the empty name, whose line was spent on the last case of the loop, so this
    // check has to come after it.
    EXPECT_EQ(CCTMXTiledMap::create(nullptr), nullptr);
    EXPECT_EQ(linesWith(testing::internal::GetCapturedStdout(), "CCTMXTiledMap"), 0u)
        << "the empty name was reported already";
}

// The tiles of a whole map are bounded, not only each layer's: a small file of
// many large layers (zstd packs 1024x1024 tiles into a few hundred bytes) would
// otherwise take gigabytes. The map is refused at the layer that passes the
// bound, before that layer's tiles are read, and the line names file and layer.
TEST_F(TMXMapTest, TheTilesOfAWholeMapAreBounded) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> layers;
        const char* refusedAt;  // null: read
    };
    // The bound is 4 * 1024 * 1024 = 4,194,304 tiles, and a map that reaches it exactly is read.
    // 2048 * 2048 is the same number, so a single tile more is refused, at the second layer, while
    // 4097 * 1024 = 4,195,328 is refused at the first. Empty tiles count towards the bound as
    // well.
    const Case cases[] = {
        {"four layers of 1024x1024", {{1024, 1024}, {1024, 1024}, {1024, 1024}, {1024, 1024}}, nullptr},
        {"one layer of 4096x1024", {{4096, 1024}}, nullptr},
        {"a fifth layer of 1024x1024", {{1024, 1024}, {1024, 1024}, {1024, 1024}, {1024, 1024}, {1024, 1024}}, "l5"},
        {"one tile past the bound", {{2048, 2048}, {1, 1}}, "l2"},
        {"one layer past it", {{4097, 1024}}, "l1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string layers;
        for (size_t i = 0; i < c.layers.size(); ++i) {
            const int w = c.layers[i].first, h = c.layers[i].second;
            // The tiles are all 0: they pack into very little, and since empty layers get no node,
            // the maps that are read build no quads. That is why 4096x1024 passes here, though a
            // full layer of 1026x1024 is refused above.
            const Bytes zeros(static_cast<size_t>(w) * h * 4u, 0);
            layers += "<layer name=\"l" + std::to_string(i + 1) + "\" width=\"" + std::to_string(w) +
                      "\" height=\"" + std::to_string(h) + "\"><data encoding=\"base64\" compression=\"zstd\">" +
                      base64(zstdBytes(zeros)) + "</data></layer>\n";
        }
        const std::string path = write("many.tmx", mapDocument("orthogonal", 8, 8, kTile, kTile, sheet() + layers));
        testing::internal::CaptureStdout();
        CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile(path.c_str());
        CCTMXTiledMap* map = CCTMXTiledMap::create(path.c_str());
        const std::string log = testing::internal::GetCapturedStdout();
        if (c.refusedAt == nullptr) {
            ASSERT_NE(info, nullptr) << log;
            EXPECT_EQ(info->getLayers()->count(), c.layers.size());
            EXPECT_NE(map, nullptr) << log;
            continue;
        }
        EXPECT_EQ(info, nullptr);
        EXPECT_EQ(map, nullptr);
        // Two lines, since the info and the map each read the file.
        EXPECT_EQ(linesWith(log, path + ": layer " + c.refusedAt + ": its "), 2u) << log;
        EXPECT_EQ(linesWith(log, "past the 4194304 a map may hold"), 2u) << log;
    }
}

// Numbers are read whole: a firstgid past 4294967295 is not taken for the
// number it wraps to (4294967297 is not tileset 1), and a tile id that would
// put its properties past the tile numbers is not read either.
TEST_F(TMXMapTest, TilesetNumbersAreReadWhole) {
    struct Case {
        const char* what;
        std::string tileset;
        size_t tilesets;
        const char* line;  // null: none
    };
    // The sheet's tileset with its firstgid written as `firstgid`, holding `inner`.
    const auto sheetAs = [](const std::string& firstgid, const std::string& inner = "") {
        return "<tileset name=\"sheet\" firstgid=\"" + firstgid + "\" tilewidth=\"8\" tileheight=\"8\">" + inner +
               "<image source=\"sheet.png\" width=\"32\" height=\"16\"/></tileset>\n";
    };
    const std::string properties = "<properties><property name=\"p\" value=\"v\"/></properties>";
    // 4294967297 is 2^32 + 1 and would wrap to 1 in 32 bits, and the tile id 4294967296 to 0. The
    // id 4294967294 still fits, but 2 + 4294967294 is 2^32, so the sum with firstgid has to be
    // checked and not the id alone. A bad firstgid costs the whole tileset; a bad tile id costs
    // that tile's properties and keeps the tileset.
    const Case cases[] = {
        {"firstgid 1", sheetAs("1"), 1, nullptr},
        {"firstgid past 2^32", sheetAs("4294967297"), 0, "tileset sheet: firstgid \"4294967297\" is no whole number"},
        {"firstgid with a sign", sheetAs("-1"), 0, "tileset sheet: firstgid \"-1\" is no whole number"},
        {"external firstgid past 2^32", "<tileset source=\"ext.tsx\" firstgid=\"4294967297\"/>", 0,
         "tileset ext.tsx: firstgid \"4294967297\" is no whole number"},
        {"tile id past 2^32", sheetAs("1", "<tile id=\"4294967296\">" + properties + "</tile>"), 1,
         "tile id \"4294967296\" after firstgid 1 is no tile number"},
        {"tile id past the numbers with its firstgid", sheetAs("2", "<tile id=\"4294967294\">" + properties + "</tile>"),
         1, "tile id \"4294967294\" after firstgid 2 is no tile number"},
    };
    // The file's own firstgid of 1 is valid, yet it must not step in for the unusable one that the
    // map gives.
    write("ext.tsx", tilesetElement("sheet", 1, kTile, kTile, "sheet.png", 32, 16));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = write("numbers.tmx", mapDocument("orthogonal", 2, 2, 8, 8, c.tileset));
        testing::internal::CaptureStdout();
        CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile(path.c_str());
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_NE(info, nullptr) << log;
        EXPECT_EQ(info->getTilesets()->count(), c.tilesets) << log;
        if (c.line == nullptr) {
            EXPECT_EQ(linesWith(log, "TMX"), 0u) << log;
        } else {
            EXPECT_EQ(linesWith(log, path + ": "), 1u) << log;
            EXPECT_EQ(linesWith(log, c.line), 1u) << log;
        }
        // No tile's properties landed on a wrapped number.
        EXPECT_EQ(info->getTileProperties()->count(), 0u);
    }
}
