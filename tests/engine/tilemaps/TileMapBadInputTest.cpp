// TileMapBadInputTest.cpp: tile maps given hostile input, as a map, a tileset
// file or a script arriving by update would pass it: numbers at the ends of
// their range, tileset files that cannot be read, tile numbers that name no
// tile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

std::string textOf(CCDictionary* dict, const char* key) {
    CCString* s = dict != nullptr ? dynamic_cast<CCString*>(dict->objectForKey(std::string(key))) : nullptr;
    return s != nullptr ? s->getCString() : "<none>";
}

class TileMapBadInput : public TileSheetFolderTest {
protected:
    std::string sheet(int firstgid = 1) { return tilesetElement("sheet", firstgid, kTile, kTile, "sheet.png", 32, 16); }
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
