// TileMapConformanceTest.cpp: the answers tile maps give for correct maps and
// calls, and the tile layer's quads kept its tiles' under the calls a script
// reaches.
#include <gtest/gtest.h>

#include <string>

#include "TilemapTestSupport.h"
#include "sprite_nodes/CCSprite.h"
#include "textures/CCTextureAtlas.h"
#include "tilemap_parallax_nodes/CCTMXLayer.h"
#include "tilemap_parallax_nodes/CCTMXTiledMap.h"

using namespace render_test;
using namespace tilemap_test;

namespace {

class TileMapConformance : public TileSheetFolderTest {
protected:
    std::string sheet(int firstgid = 1) { return tilesetElement("sheet", firstgid, kTile, kTile, "sheet.png", 32, 16); }

    CCTMXTiledMap* mapOf(const std::string& orientation, int w, int h, int tw, int th, const std::string& layers) {
        return CCTMXTiledMap::createWithXML(mapDocument(orientation, w, h, tw, th, sheet() + layers).c_str(),
                                            dir.c_str());
    }
};

}  // namespace

// A tile layer's quads are its tiles, in the tiles' order. The sprite batch
// calls a script reaches on any batch node (appendChild, insertChild,
// reorderBatch) put a quad among them or renumbered the tile sprites from the
// first quad on: removing a tile then took another tile's quad away, and a tile
// sprite moved another tile. They are refused (logged) and the tiles stay theirs.
TEST_F(TileMapConformance, BatchNodeCallsLeaveTheTilesTheirQuads) {
    struct Case {
        const char* name;
        void (*call)(CCTMXLayer*, CCSprite*);
        const char* logged;
    };
    const Case cases[] = {
        {"appendChild", [](CCTMXLayer* l, CCSprite* s) { l->appendChild(s); }, "CCTMXLayer::appendChild"},
        {"insertChild", [](CCTMXLayer* l, CCSprite* s) { l->insertChild(s, 0); }, "CCTMXLayer::insertChild"},
        {"reorderBatch", [](CCTMXLayer* l, CCSprite*) { l->reorderBatch(true); }, ""},
    };
    const Pixel red{255, 0, 0, 255}, none{0, 0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCTMXTiledMap* m = mapOf("orthogonal", 8, 8, 8, 8, layerElement("l", 8, 8, std::vector<uint32_t>(64, 1)));
        ASSERT_NE(m, nullptr);
        CCTMXLayer* l = m->layerNamed("l");
        CCSprite* tile = l->tileAt(CCPoint(5, 5));
        ASSERT_NE(tile, nullptr);
        CCSprite* stranger = CCSprite::createWithTexture(l->getTexture(), CCRect(8, 0, 8, 8));
        testing::internal::CaptureStdout();
        c.call(l, stranger);
        drawFrame(m);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(stranger->getBatchNode(), nullptr);
        EXPECT_EQ(l->getTextureAtlas()->getTotalQuads(), 64u);

        l->removeTileAt(CCPoint(0, 0));
        tile->setPosition(CCPoint(7 * 8, 0));  // onto cell (7, 7)
        drawFrame(m);
        EXPECT_TRUE(pixelNear(readPixel(4, 60), none)) << "cell (0, 0) removed";
        EXPECT_TRUE(pixelNear(readPixel(12, 60), red)) << "cell (1, 0) stays";
        EXPECT_TRUE(pixelNear(readPixel(44, 20), none)) << "the sprite of cell (5, 5) moved away";
        EXPECT_TRUE(pixelNear(readPixel(36, 20), red)) << "cell (4, 5) stays";
        EXPECT_TRUE(pixelNear(readPixel(60, 4), red)) << "the sprite on cell (7, 7)";
    }
}
