// TMXLayerTest.cpp: tile layers: positions by orientation, vertex z, the flip
// flags drawn, tiles changed, inserted, removed and taken as sprites (read back
// as pixels), and coordinates outside the layer.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstring>
#include <limits>
#include <string>

#include "TilemapTestSupport.h"
#include "base/CCArray.h"
#include "director/CCDirector.h"
#include "sprite_nodes/CCSprite.h"
#include "textures/CCTextureAtlas.h"
#include "tilemap_parallax_nodes/CCTMXLayer.h"
#include "tilemap_parallax_nodes/CCTMXTiledMap.h"

using namespace render_test;
using namespace tilemap_test;

namespace {

// Checks tile layers by what they hold and what they draw. A test builds a small TMX document in
// memory, makes a map or a bare layer from it, calls the layer's tile functions and compares tile
// numbers, quad counts, log lines or pixels. The sheet has 32x16 pixels in tiles of 8, hence gids
// 1 to 8; 1 to 4 show red, green, blue and white, and 5 has another colour in each corner, which
// makes a flip visible. Content scale and projection live in the shared director, so tests that
// change them set them back.
const Pixel kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255}, kNone{0, 0, 0, 0};

class TMXLayerTest : public TileSheetFolderTest {
protected:

    // tw and th set the map's grid, while the tileset's tiles stay 8x8, so positions follow the
    // grid and not the size of the images. The layer is named "l", the name the tests look it up
    // by.
    CCTMXTiledMap* makeMap(const std::string& orientation, int w, int h, int tw, int th,
                           const std::vector<uint32_t>& gids, const std::string& layerExtra = "") {
        const std::string body = tilesetElement("sheet", 1, kTile, kTile, "sheet.png", 32, 16) +
                                 layerElement("l", w, h, gids, "", "", layerExtra);
        return CCTMXTiledMap::createWithXML(mapDocument(orientation, w, h, tw, th, body).c_str(), dir.c_str());
    }

    // An 8x8 layer of 8-pixel tiles over the whole target.
    CCTMXLayer* screenLayer(uint32_t fill = 1) {
        map = makeMap("orthogonal", 8, 8, kTile, kTile, std::vector<uint32_t>(64, fill));
        return map != nullptr ? map->layerNamed("l") : nullptr;
    }

    // The pixel of a cell at (dx, dy) from the cell's bottom left corner.
    Pixel cell(int col, int row, int dx = 4, int dy = 4) { return readPixel(col * kTile + dx, (7 - row) * kTile + dy); }
    // Rows count from the top but pixels from the bottom, so cell() turns row 0 into y 56 to 63.
    // The offset (2, 6) then falls in the upper left quarter of the cell, clear of its edges.
    Pixel topLeft(int col, int row) { return cell(col, row, 2, 6); }
    Pixel topRight(int col, int row) { return cell(col, row, 6, 6); }

    CCTMXTiledMap* map = nullptr;
};

unsigned int quads(CCTMXLayer* layer) { return layer->getTextureAtlas()->getTotalQuads(); }

}  // namespace

TEST_F(TMXLayerTest, TilePositionsByOrientation) {
    struct Case {
        const char* orientation;
        int tw, th;
        float col, row, x, y;
    };
    // On the 10x10 map, orthogonal row 0 lies at (10 - 0 - 1) * 32 = 288, since y grows upwards.
    // Isometric (0, 0) is the top of the diamond: x = 32 * 9 and y = 16 * 18. Hexagonal columns
    // step by three quarters of a tile, 24, and odd ones sit half a tile lower: 288 - 16 = 272,
    // while column 2 is back at 288.
    const Case cases[] = {
        {"orthogonal", 32, 32, 0, 0, 0, 288}, {"orthogonal", 32, 32, 9, 9, 288, 0},
        {"isometric", 64, 32, 0, 0, 288, 288}, {"hexagonal", 32, 32, 1, 0, 24, 272},
        {"hexagonal", 32, 32, 2, 0, 48, 288},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.orientation << " " << c.col << "," << c.row);
        CCTMXTiledMap* m = makeMap(c.orientation, 10, 10, c.tw, c.th, std::vector<uint32_t>(100, 1));
        ASSERT_NE(m, nullptr);
        CCTMXLayer* layer = m->layerNamed("l");
        ASSERT_NE(layer, nullptr);
        const CCPoint p = layer->positionAt(CCPoint(c.col, c.row));
        EXPECT_FLOAT_EQ(p.x, c.x);
        EXPECT_FLOAT_EQ(p.y, c.y);
        EXPECT_FLOAT_EQ(layer->getContentSize().width, 10.0f * c.tw);
        CCSprite* tile = layer->tileAt(CCPoint(c.col, c.row));
        ASSERT_NE(tile, nullptr);
        EXPECT_FLOAT_EQ(tile->getPosition().x, c.x);
        EXPECT_FLOAT_EQ(tile->getPosition().y, c.y);
    }
}

TEST_F(TMXLayerTest, VertexZFromTheLayerProperty) {
    const std::string fixed = "<properties><property name=\"cc_vertexz\" value=\"-5\"/></properties>";
    CCTMXTiledMap* m = makeMap("orthogonal", 10, 10, 8, 8, std::vector<uint32_t>(100, 1), fixed);
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->layerNamed("l")->tileAt(CCPoint(3, 4))->getVertexZ(), -5);

    const std::string automatic =
        "<properties><property name=\"cc_vertexz\" value=\"automatic\"/>"
        "<property name=\"cc_alpha_func\" value=\"0.5\"/></properties>";
    m = makeMap("orthogonal", 10, 10, 8, 8, std::vector<uint32_t>(100, 1), automatic);
    ASSERT_NE(m, nullptr);
    CCTMXLayer* layer = m->layerNamed("l");
    // Automatic z comes from the row: row 0 of 10 gets 0 - 10 and row 9 gets 9 - 10, so lower rows
    // come out in front.
    EXPECT_FLOAT_EQ(layer->tileAt(CCPoint(0, 0))->getVertexZ(), -10);
    EXPECT_FLOAT_EQ(layer->tileAt(CCPoint(5, 9))->getVertexZ(), -1);
    drawFrame(m);  // the alpha-test program draws

    m = makeMap("isometric", 4, 4, 16, 8, std::vector<uint32_t>(16, 1), automatic);
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->layerNamed("l")->tileAt(CCPoint(1, 2))->getVertexZ(), -5) << "(1 + 2) - 8";
}

TEST_F(TMXLayerTest, FlipFlagsAreDrawn) {
    std::vector<uint32_t> gids(64, 0);
    gids[0] = 5;
    gids[1] = 5 | kCCTMXTileHorizontalFlag;
    gids[2] = 5 | kCCTMXTileVerticalFlag;
    // The diagonal flag swaps the two axes and the horizontal one then mirrors: together a quarter
    // turn clockwise, which brings the blue of the bottom left to the top left. Diagonal alone
    // keeps the top left red and exchanges top right and bottom left, so the top right turns blue.
    gids[3] = 5 | kCCTMXTileDiagonalFlag | kCCTMXTileHorizontalFlag;
    gids[4] = 5 | kCCTMXTileDiagonalFlag;
    map = makeMap("orthogonal", 8, 8, kTile, kTile, gids);
    ASSERT_NE(map, nullptr);
    drawFrame(map);
    struct Case {
        int col;
        Pixel tl, tr;
    };
    const Case cases[] = {{0, kRed, kGreen}, {1, kGreen, kRed}, {2, kBlue, kWhite}, {3, kBlue, kRed}, {4, kRed, kBlue}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.col);
        EXPECT_TRUE(pixelNear(topLeft(c.col, 0), c.tl));
        EXPECT_TRUE(pixelNear(topRight(c.col, 0), c.tr));
    }
    EXPECT_TRUE(pixelNear(cell(5, 0), kNone));
    // Changing the flags of a tile redraws its quad with the new ones.
    map->layerNamed("l")->setTileGID(5, CCPoint(0, 0), kCCTMXTileVerticalFlag);
    map->layerNamed("l")->setTileGID(5, CCPoint(3, 0));
    drawFrame(map);
    EXPECT_TRUE(pixelNear(topLeft(0, 0), kBlue));
    EXPECT_TRUE(pixelNear(topLeft(3, 0), kRed));
}

TEST_F(TMXLayerTest, TilesChangeInsertAndRemove) {
    CCTMXLayer* layer = screenLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(quads(layer), 64u);

    layer->setTileGID(2, CCPoint(1, 1));
    layer->setTileGID(2, CCPoint(1, 1));  // the same GID and flags: nothing
    EXPECT_EQ(layer->tileGIDAt(CCPoint(1, 1)), 2u);
    layer->setTileGID(0, CCPoint(2, 2));  // 0 removes
    layer->removeTileAt(CCPoint(3, 3));
    layer->removeTileAt(CCPoint(3, 3));  // already empty: nothing
    EXPECT_EQ(quads(layer), 62u);
    EXPECT_EQ(layer->tileGIDAt(CCPoint(3, 3)), 0u);
    EXPECT_EQ(layer->tileAt(CCPoint(3, 3)), nullptr);

    // A tile taken as a sprite, then tiles inserted before it: it still drives its own quad.
    CCSprite* sprite = layer->tileAt(CCPoint(6, 6));
    ASSERT_NE(sprite, nullptr);
    // The tag is the cell's index, column + row * width: 6 + 6 * 8 = 54.
    EXPECT_EQ(sprite->getTag(), 6 + 6 * 8);
    EXPECT_EQ(layer->tileAt(CCPoint(6, 6)), sprite) << "the same sprite again";
    // Cells (3, 3) and (2, 2) have the indices 27 and 18, both below 54, so their new quads push
    // the sprite's quad along and its atlas index has to follow.
    layer->setTileGID(3, CCPoint(3, 3));  // inserted into an empty place
    layer->setTileGID(4, CCPoint(2, 2));
    EXPECT_EQ(quads(layer), 64u);
    // Emptied so that what is drawn in this corner can come from the moved sprite alone.
    layer->removeTileAt(CCPoint(7, 7));
    sprite->setPosition(CCPoint(7 * kTile, 0));  // to cell (7, 7)
    layer->setTileGID(2, CCPoint(0, 0), kCCTMXTileHorizontalFlag);
    ccTMXTileFlags flags = static_cast<ccTMXTileFlags>(0);
    EXPECT_EQ(layer->tileGIDAt(CCPoint(0, 0), &flags), 2u);
    EXPECT_EQ(flags, kCCTMXTileHorizontalFlag);

    drawFrame(map);
    EXPECT_TRUE(pixelNear(cell(1, 1), kGreen));
    EXPECT_TRUE(pixelNear(cell(3, 3), kBlue));
    EXPECT_TRUE(pixelNear(cell(2, 2), kWhite));
    EXPECT_TRUE(pixelNear(cell(0, 0), kGreen));
    EXPECT_TRUE(pixelNear(cell(6, 6), kNone)) << "the sprite moved away";
    EXPECT_TRUE(pixelNear(cell(7, 7), kRed));
    EXPECT_TRUE(pixelNear(cell(5, 5), kRed));

    // The sprite's tile changes through the sprite; removing the sprite empties the tile.
    layer->setTileGID(3, CCPoint(6, 6));
    drawFrame(map);
    EXPECT_TRUE(pixelNear(cell(7, 7), kBlue));
    layer->removeChild(sprite, true);
    EXPECT_EQ(layer->tileGIDAt(CCPoint(6, 6)), 0u);
    EXPECT_EQ(quads(layer), 62u);
    layer->removeTileAt(CCPoint(4, 4));
    layer->setTileGID(1, CCPoint(6, 6));
    // 63 after (7, 7) was emptied, 62 without the sprite's tile, 61 without (4, 4), and 62 again
    // with the new tile.
    EXPECT_EQ(quads(layer), 62u);
    drawFrame(map);
    EXPECT_TRUE(pixelNear(cell(7, 7), kNone)) << "the sprite went with its tile";
    EXPECT_TRUE(pixelNear(cell(6, 6), kRed));
    EXPECT_TRUE(pixelNear(cell(4, 4), kNone));

    // Other children are not taken; taking all children away keeps the tiles.
    CCNode* stranger = CCNode::create();
    layer->addChild(stranger);
    EXPECT_EQ(stranger->getParent(), nullptr);
    // Taking (1, 1) as a sprite gives the layer a child to remove. Its tile goes with it, while
    // (1, 2), which has no sprite, keeps its gid and its quad.
    layer->tileAt(CCPoint(1, 1));
    layer->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(layer->tileGIDAt(CCPoint(1, 1)), 0u);
    EXPECT_EQ(layer->tileGIDAt(CCPoint(1, 2)), 1u);
    drawFrame(map);
    EXPECT_TRUE(pixelNear(cell(1, 2), kRed));
    EXPECT_TRUE(pixelNear(cell(1, 1), kNone));
}

// Scripts pass coordinates: outside the layer, and after releaseMap, every
// tile function refuses the call and changes nothing.
TEST_F(TMXLayerTest, CoordinatesOutsideTheLayerAndAfterRelease) {
    CCTMXLayer* layer = screenLayer();
    ASSERT_NE(layer, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 8 is the first column past the layer. -0.5 would turn into row 0 if it were cut to an
    // integer before the check, and not-a-number or 1e30 has no int value to convert to, so the
    // floats themselves have to be tested.
    const CCPoint outside[] = {{-1, 0}, {8, 0}, {0, 8}, {nan, 0}, {0, nan}, {1e30f, 1e30f}, {0, -0.5f}, {-1e30f, 3}};
    // Both a gid and 0 are written, to try insertion as well as removal; the count of 64 quads
    // must stay.
    auto refusesAll = [&] {
        for (const CCPoint& p : outside) {
            SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
            EXPECT_EQ(layer->tileAt(p), nullptr);
            EXPECT_EQ(layer->tileGIDAt(p), 0u);
            layer->setTileGID(3, p);
            layer->setTileGID(0, p);
            layer->removeTileAt(p);
        }
        EXPECT_EQ(quads(layer), 64u);
    };
    refusesAll();
    layer->setLayerSize(CCSize(100, 100));  // a larger size than the tiles held
    // 100x100 is refused, as it asks for 10,000 tiles where there are 64, so the layer goes on
    // with 8x8 and this cell stays outside.
    EXPECT_EQ(layer->tileAt(CCPoint(50, 50)), nullptr);
    layer->setLayerSize(CCSize(8, 8));

    layer->releaseMap();
    // releaseMap() gives up the tile numbers but not the atlas: from here on cells inside the
    // layer are refused too, while the 64 quads remain and go on drawing.
    EXPECT_EQ(layer->getTiles(), nullptr);
    EXPECT_EQ(layer->tileAt(CCPoint(1, 1)), nullptr);
    layer->setTileGID(2, CCPoint(1, 1));
    layer->removeTileAt(CCPoint(1, 1));
    refusesAll();
    drawFrame(map);
    EXPECT_TRUE(pixelNear(cell(1, 1), kRed)) << "a released layer still draws";
}

// The tiles are laid out row by row with the layer size: a script's size that
// holds other than the layer's tiles would read past them (or convert a
// negative or not-a-number width), so it is refused with a log line.
TEST_F(TMXLayerTest, LayerSizesThatDoNotMatchTheTilesAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        CCSize size;
        bool accepted;
    };
    // A size is accepted when both sides are whole and positive and multiply to 64, as 16x4 and
    // 64x1 do. -8x-8 also gives 64, and 8.5x8 would if it were cut to 8x8, so the product alone
    // does not decide.
    const Case cases[] = {{{100, 100}, false}, {{9, 8}, false},   {{8, 7}, false},   {{-8, -8}, false},
                          {{nan, 8}, false},   {{8, inf}, false}, {{8.5f, 8}, false}, {{0, 0}, false},
                          {{16, 4}, true},     {{64, 1}, true},   {{8, 8}, true}};
    const std::string doc = mapDocument(
        "orthogonal", 8, 8, kTile, kTile,
        tilesetElement("sheet", 1, kTile, kTile, "sheet.png", 32, 16) + layerElement("l", 8, 8, std::vector<uint32_t>(64, 1)));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width << "x" << c.size.height);
        CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(doc.c_str(), dir.c_str());
        ASSERT_NE(info, nullptr);
        // Made without a map, which leaves setupTiles() to the test: the size is changed while the
        // layer holds tile numbers but has not built its quads.
        CCTMXLayer* layer = CCTMXLayer::create(static_cast<CCTMXTilesetInfo*>(info->getTilesets()->objectAtIndex(0)),
                                               static_cast<CCTMXLayerInfo*>(info->getLayers()->objectAtIndex(0)), info);
        ASSERT_NE(layer, nullptr);
        testing::internal::CaptureStdout();
        layer->setLayerSize(c.size);
        const std::string log = testing::internal::GetCapturedStdout();
        if (c.accepted) {
            EXPECT_EQ(log, "");
            EXPECT_EQ(layer->getLayerSize().width, c.size.width);
            EXPECT_EQ(layer->getLayerSize().height, c.size.height);
        } else {
            EXPECT_NE(log.find("setLayerSize"), std::string::npos) << log;
            EXPECT_NE(log.find("layer l"), std::string::npos) << log;
            EXPECT_EQ(layer->getLayerSize().width, 8);
            EXPECT_EQ(layer->getLayerSize().height, 8);
        }
        layer->setupTiles();
        EXPECT_EQ(quads(layer), 64u);
        EXPECT_EQ(layer->tileGIDAt(CCPoint(0, 0)), 1u);
    }
}

// A layer builds its quads in one pass; a tile set later goes the sprite's
// whole way. Both give the same quad, bit for bit, in every orientation, at
// content scale 2, with automatic vertex z, opacity and every flip.
TEST_F(TMXLayerTest, BuiltQuadsEqualThoseOfTilesSetOneByOne) {
    const unsigned int H = kCCTMXTileHorizontalFlag, V = kCCTMXTileVerticalFlag, D = kCCTMXTileDiagonalFlag;
    // Twenty cells, five to a row, with the eight combinations of the three flags among the first
    // nine. Two cells are 0, which leaves the 18 quads expected below.
    const std::vector<uint32_t> gids = {1,     2 | H, 3 | V, 4 | H | V, 5 | D, 6 | D | H, 7 | D | V, 0,
                                        8 | D | H | V, 2, 0, 3, 5, 5 | H, 1, 8,
                                        4, 4, 6 | V, 7};
    struct Case {
        const char* orientation;
        int tw, th;
        float scale;
        bool automaticZ;
    };
    const Case cases[] = {{"orthogonal", 8, 8, 1, false}, {"orthogonal", 8, 8, 2, true},
                          {"isometric", 16, 8, 1, true},  {"isometric", 16, 8, 2, false},
                          {"hexagonal", 8, 8, 1, false},  {"hexagonal", 8, 8, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.orientation << " scale " << c.scale << (c.automaticZ ? " auto z" : ""));
        // Set before the document is read, so that reader and layers go by the same scale.
        CCDirector::sharedDirector()->setContentScaleFactor(c.scale);
        const std::string inner =
            c.automaticZ ? "<properties><property name=\"cc_vertexz\" value=\"automatic\"/></properties>" : "";
        // The second layer has the same size, opacity and properties but no tiles, so the two
        // differ in nothing but the route by which their quads come about.
        const std::string doc = mapDocument(
            c.orientation, 5, 4, c.tw, c.th,
            tilesetElement("sheet", 1, kTile, kTile, "sheet.png", 32, 16) +
                layerElement("built", 5, 4, gids, " opacity=\"0.5\"", "", inner) +
                layerElement("set", 5, 4, std::vector<uint32_t>(20, 0), " opacity=\"0.5\"", "", inner));
        CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(doc.c_str(), dir.c_str());
        ASSERT_NE(info, nullptr);
        CCTMXTilesetInfo* tileset = static_cast<CCTMXTilesetInfo*>(info->getTilesets()->objectAtIndex(0));
        // Bare layers are used because a map makes no node for a layer that is all empty, as the
        // second one is at first.
        CCTMXLayer* built = CCTMXLayer::create(tileset, static_cast<CCTMXLayerInfo*>(info->getLayers()->objectAtIndex(0)), info);
        CCTMXLayer* set = CCTMXLayer::create(tileset, static_cast<CCTMXLayerInfo*>(info->getLayers()->objectAtIndex(1)), info);
        ASSERT_NE(built, nullptr);
        ASSERT_NE(set, nullptr);
        built->setupTiles();
        set->setupTiles();
        for (unsigned int i = 0; i < gids.size(); ++i) {
            if (gids[i] == 0) continue;
            // The index runs row by row: 13 is column 13 % 5 = 3 in row 13 / 5 = 2. The gid and
            // its flags go in as separate arguments. Quads lie in cell order, so quad q belongs to
            // the same cell in both layers.
            set->setTileGID(gids[i] & kCCFlippedMask, CCPoint(static_cast<float>(i % 5), static_cast<float>(i / 5)),
                            static_cast<ccTMXTileFlags>(gids[i] & kCCFlipedAll));
        }
        ASSERT_EQ(quads(built), 18u);
        ASSERT_EQ(quads(set), 18u);
        for (unsigned int q = 0; q < 18; ++q) {
            SCOPED_TRACE(q);
            // Bytes are compared, not values: memcmp() also tells 0.0 from -0.0, so this is
            // stricter than comparing floats.
            EXPECT_EQ(std::memcmp(&built->getTextureAtlas()->getQuads()[q], &set->getTextureAtlas()->getQuads()[q],
                                  sizeof(ccV3F_C4B_T2F_Quad)),
                      0);
        }
    }
    CCDirector::sharedDirector()->setContentScaleFactor(1.0f);
}

// A layer of many tiles sends GL only the runs of quads that may reach the
// viewport; the picture is the one every quad paints, however the map is placed
// and seen: scrolled by fractions, turned and scaled, in the 3D projection with
// vertex z from the layer, in every orientation, with a tile taken as a sprite
// and moved into view and tiles changed between frames. A map wholly out of view
// sends nothing.
TEST_F(TMXLayerTest, ALargeLayerPaintsWhatAllItsQuadsPaint) {
    const int W = 48, H = 40;  // 1,920 tiles of 8 pixels, where the target shows 64
    std::vector<uint32_t> gids(W * H);
    for (size_t i = 0; i < gids.size(); ++i) {
        const uint32_t flips[4] = {0, kCCTMXTileHorizontalFlag, kCCTMXTileVerticalFlag,
                                   kCCTMXTileDiagonalFlag | kCCTMXTileHorizontalFlag};
        // Varied, so that a run left out or misplaced shows. Index 4 gives 1 + (20 + 0) % 8 = 5,
        // and 4 / 3 = 1 picks the horizontal flag. A row of 48 moves i * 5 on by 240, a multiple
        // of 8, so without i / W the rows would repeat the same gids.
        gids[i] = i % 11 == 3 ? 0 : (1 + (i * 5 + i / W) % 8) | flips[(i / 3) % 4];
    }
    const std::string automaticZ = "<properties><property name=\"cc_vertexz\" value=\"automatic\"/></properties>";
    struct Case {
        const char* name;
        const char* orientation;
        int tw, th;
        bool automaticZ;
        ccDirectorProjection projection;
        std::function<void(CCTMXTiledMap*)> pose;
        bool inView;
    };
    const Case cases[] = {
        {"scrolled by fractions", "orthogonal", 8, 8, false, kCCDirectorProjection2D,
         [](CCTMXTiledMap* m) { m->setPosition(CCPoint(-100.25f, -77.5f)); }, true},
        {"turned and scaled", "orthogonal", 8, 8, false, kCCDirectorProjection2D,
         [](CCTMXTiledMap* m) {
             m->setPosition(CCPoint(-60.5f, -40));
             m->setRotation(17);
             m->setScale(1.3f, 0.7f);
         },
         true},
        {"3D projection, automatic vertex z", "orthogonal", 8, 8, true, kCCDirectorProjection3D,
         [](CCTMXTiledMap* m) { m->setPosition(CCPoint(-120.75f, -90)); }, true},
        {"isometric", "isometric", 16, 8, false, kCCDirectorProjection2D,
         [](CCTMXTiledMap* m) { m->setPosition(CCPoint(-150.5f, -60.25f)); }, true},
        {"hexagonal", "hexagonal", 8, 8, false, kCCDirectorProjection3D,
         [](CCTMXTiledMap* m) { m->setPosition(CCPoint(-90, -110.5f)); }, true},
        {"a tile sprite moved into view, tiles changed", "orthogonal", 8, 8, false, kCCDirectorProjection2D,
         [](CCTMXTiledMap* m) {
             m->setPosition(CCPoint(-200, -150));
             CCTMXLayer* layer = m->layerNamed("l");
             // With the map at (-200, -150) the sprite is seen at (30.5, 30), though its own cell
             // lies far outside the view: its quad must be found by where it is, not by its cell.
             // Cell (27, 17) is at (16, 26) on the target, so the two changes below are in view
             // too.
             layer->tileAt(CCPoint(1, 1))->setPosition(CCPoint(230.5f, 180));
             layer->setTileGID(3, CCPoint(27, 17));
             layer->setTileGID(0, CCPoint(28, 17));
         },
         true},
        {"out of view", "orthogonal", 8, 8, false, kCCDirectorProjection2D,
         [](CCTMXTiledMap* m) { m->setPosition(CCPoint(-1000, 300)); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        map = makeMap(c.orientation, W, H, c.tw, c.th, gids, c.automaticZ ? automaticZ : "");
        ASSERT_NE(map, nullptr);
        ASSERT_GE(quads(map->layerNamed("l")), 1024u);
        CCDirector::sharedDirector()->setProjection(c.projection);
        c.pose(map);
        for (int frame = 0; frame < 2; ++frame) {
            // The second round moves the map by fractions, so runs worked out for the first would
            // no longer fit.
            if (frame == 1) map->setPosition(map->getPosition() + CCPoint(-3.5f, 2.25f));
            CCTMXLayer::setDrawsVisibleRunsOnly(false);
            const Frame whole = renderFrame(map);
            CCTMXLayer::setDrawsVisibleRunsOnly(true);
            const Frame visible = renderFrame(map);
            int differing = 0;
            for (size_t i = 0; i < whole.pixels.size(); ++i) differing += whole.pixels[i] != visible.pixels[i];
            EXPECT_EQ(differing, 0) << "bytes that differ from the picture of every quad, frame " << frame;
            // Two blank pictures would be equal as well, so at least one byte must be set where
            // the map is in view.
            bool any = false;
            for (unsigned char byte : visible.pixels) any = any || byte != 0;
            EXPECT_EQ(any, c.inView);
            if (!c.inView) {
                // With the switch off, the map out of view still issues a draw, which shows that
                // the 0 below comes from leaving quads out.
                EXPECT_GE(whole.draws, 1u);
                EXPECT_EQ(visible.draws, 0u);
            }
        }
    }
    CCDirector::sharedDirector()->setProjection(kCCDirectorProjection2D);
}
