// TileMapAtlasParallaxTest.cpp: the TGA-laid tile map (quads, keys, tile
// changes, bad maps and positions) and the parallax node moving its children
// at their ratios.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "TilemapTestSupport.h"
#include "base/CCDictionary.h"
#include "sprite_nodes/CCSprite.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "tilemap_parallax_nodes/CCParallaxNode.h"
#include "tilemap_parallax_nodes/CCTileMapAtlas.h"

using namespace render_test;
using namespace tilemap_test;

namespace {

// A 64x16 sheet of 8x8 items, 8 to a row: item 1 red, 2 green, 3 blue, 4 white,
// 10 (column 2 of row 1) yellow, the others opaque black.
Bytes itemSheet() {
    Bytes px(64 * 16 * 4, 0);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 64; ++x) {
            const int item = (y / 8) * 8 + x / 8;
            unsigned char* p = &px[(static_cast<size_t>(y) * 64 + x) * 4];
            p[3] = 255;
            if (item == 1 || item == 4 || item == 10) p[0] = 255;
            if (item == 2 || item == 4 || item == 10) p[1] = 255;
            if (item == 3 || item == 4) p[2] = 255;
        }
    }
    return render_test::encodePng(64, 16, 4, px);
}

class TileMapAtlasTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        dir = makeTempDir("tilemapatlas");
        writeFile(dir + "/items.png", itemSheet());
    }

    // A w x h map whose cell (x, y) has red value cells[y][x] (y as the map counts rows).
    std::string writeMap(const std::string& name, int w, int h, const std::vector<std::vector<int>>& cells,
                         int channels = 3) {
        Bytes px(static_cast<size_t>(w) * h * channels, 0);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The encoder stores picture rows bottom first, which is how the map counts them.
                px[(static_cast<size_t>(h - 1 - y) * w + x) * channels] = static_cast<unsigned char>(cells[y][x]);
                if (channels == 4) px[(static_cast<size_t>(h - 1 - y) * w + x) * channels + 3] = 255;
            }
        }
        writeFile(dir + "/" + name, encodeTga(w, h, channels, px));
        return dir + "/" + name;
    }

    std::string dir;
};

}  // namespace

TEST_F(TileMapAtlasTest, CellsBecomeQuadsAndTilesChange) {
    const std::string mapFile = writeMap("map.tga", 4, 3, {{1, 0, 0, 4}, {0, 0, 10, 0}, {0, 2, 0, 3}});
    CCTileMapAtlas* atlas = CCTileMapAtlas::create((dir + "/items.png").c_str(), mapFile.c_str(), 8, 8);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getTextureAtlas()->getTotalQuads(), 5u);
    EXPECT_EQ(atlas->getContentSize().width, 32);
    EXPECT_EQ(atlas->getContentSize().height, 24);
    const ccV3F_C4B_T2F_Quad& yellow = atlas->getTextureAtlas()->getQuads()[2];  // x outer, y inner: (2, 1) is third
    EXPECT_FLOAT_EQ(yellow.tl.texCoords.u, 0.25f) << "red 10 with 8 items per row: column 2";
    EXPECT_FLOAT_EQ(yellow.tl.texCoords.v, 0.5f) << "row 1";
    EXPECT_FLOAT_EQ(yellow.bl.vertices.x, 16);
    EXPECT_FLOAT_EQ(yellow.bl.vertices.y, 8);
    EXPECT_EQ(atlas->tileAt(CCPoint(2, 1)).r, 10);

    atlas->setTile(ccc3(2, 0, 0), CCPoint(0, 1));  // an empty cell cannot be filled
    EXPECT_EQ(atlas->tileAt(CCPoint(0, 1)).r, 0);
    atlas->setTile(ccc3(2, 7, 9), CCPoint(3, 0));
    const ccColor3B changed = atlas->tileAt(CCPoint(3, 0));
    EXPECT_EQ(changed.r, 2);
    EXPECT_EQ(changed.g, 7);
    EXPECT_EQ(atlas->getTextureAtlas()->getTotalQuads(), 5u) << "the same quad rewritten";

    drawFrame(atlas);
    EXPECT_TRUE(pixelNear(readPixel(4, 4), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(readPixel(20, 12), Pixel{255, 255, 0, 255}));
    EXPECT_TRUE(pixelNear(readPixel(28, 4), Pixel{0, 255, 0, 255})) << "the changed tile";
    EXPECT_TRUE(pixelNear(readPixel(12, 20), Pixel{0, 255, 0, 255}));
    EXPECT_TRUE(pixelNear(readPixel(4, 12), Pixel{0, 0, 0, 0}));

    // Cells outside the map, and any call after the map is released, are refused.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const CCPoint& p : {CCPoint(-1, 0), CCPoint(4, 0), CCPoint(0, 3), CCPoint(nan, 0), CCPoint(1e30f, 0)}) {
        EXPECT_EQ(atlas->tileAt(p).r, 0);
        atlas->setTile(ccc3(3, 0, 0), p);
    }
    atlas->releaseMap();
    EXPECT_EQ(atlas->getTGAInfo(), nullptr);
    EXPECT_EQ(atlas->tileAt(CCPoint(0, 0)).r, 0);
    atlas->setTile(ccc3(3, 0, 0), CCPoint(0, 0));
    atlas->updateAtlasValues();
    drawFrame(atlas);
    EXPECT_TRUE(pixelNear(readPixel(4, 4), Pixel{255, 0, 0, 255})) << "still drawn";
}

TEST_F(TileMapAtlasTest, MapsThatCannotBeUsed) {
    writeFile(dir + "/garbage.tga", Bytes(40, 7));
    Bytes grey(18, 0);
    grey[2] = 3;
    grey[12] = 2;
    grey[14] = 2;
    grey[16] = 8;
    grey.insert(grey.end(), 4, 1);
    writeFile(dir + "/grey.tga", grey);
    const std::string good = writeMap("good.tga", 2, 1, {{1, 2}}, 4);
    const std::string items = dir + "/items.png";
    struct Case {
        std::string tile, map;
        int w, h;
        bool made;
    };
    const Case cases[] = {{items, dir + "/missing.tga", 8, 8, false}, {items, dir + "/garbage.tga", 8, 8, false},
                          {items, dir + "/grey.tga", 8, 8, false},    {dir + "/none.png", good, 8, 8, false},
                          {items, good, 0, 8, false},                 {items, good, -8, 8, false},
                          {items, good, 8, 8, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        CCTileMapAtlas* atlas = CCTileMapAtlas::create(c.tile.c_str(), c.map.c_str(), c.w, c.h);
        EXPECT_EQ(atlas != nullptr, c.made);
    }
    EXPECT_EQ(CCTileMapAtlas::create(nullptr, good.c_str(), 8, 8), nullptr);
}

// A tile of red value 0 is no tile: set into a cell, it empties the cell, which
// then shows nothing (it showed item 0 of the sheet while the map said empty),
// and like any empty cell it takes no tile after, which is said (it was not).
TEST_F(TileMapAtlasTest, TileZeroEmptiesItsCell) {
    const std::string mapFile = writeMap("map.tga", 2, 1, {{1, 2}});
    CCTileMapAtlas* atlas = CCTileMapAtlas::create((dir + "/items.png").c_str(), mapFile.c_str(), 8, 8);
    ASSERT_NE(atlas, nullptr);
    drawFrame(atlas);
    ASSERT_TRUE(pixelNear(readPixel(12, 4), Pixel{0, 255, 0, 255})) << "item 2 is green";

    atlas->setTile(ccc3(0, 5, 6), CCPoint(1, 0));
    EXPECT_EQ(atlas->tileAt(CCPoint(1, 0)).r, 0);
    drawFrame(atlas);
    EXPECT_TRUE(pixelNear(readPixel(12, 4), Pixel{0, 0, 0, 0})) << "emptied";
    EXPECT_TRUE(pixelNear(readPixel(4, 4), Pixel{255, 0, 0, 255})) << "the other cell stays";

    testing::internal::CaptureStdout();
    atlas->setTile(ccc3(3, 0, 0), CCPoint(1, 0));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(linesWith(log, "CCTileMapAtlas::setTile: cell (1, 0) is empty; an empty cell takes no tile"), 1u) << log;
    EXPECT_EQ(atlas->tileAt(CCPoint(1, 0)).r, 0);
    drawFrame(atlas);
    EXPECT_TRUE(pixelNear(readPixel(12, 4), Pixel{0, 0, 0, 0})) << "an empty cell takes no tile";
}

class ParallaxNodeTest : public RenderTest {};

TEST_F(ParallaxNodeTest, ChildrenMoveAtTheirRatios) {
    CCNode* parent = CCNode::create();
    CCParallaxNode* parallax = CCParallaxNode::create();
    parent->addChild(parallax);
    CCNode* slow = CCNode::create();
    CCNode* fixed = CCNode::create();
    parallax->addChild(slow, 1, CCPoint(0.5f, 0), CCPoint(0, 100));
    parallax->addChild(fixed, 2, CCPoint(1, 1), CCPoint(3, 4));
    EXPECT_EQ(slow->getParent(), parallax);
    EXPECT_EQ(parallax->getParallaxArray()->num, 2u);

    // At (-100, -100), where the node starts, the first visit moves nothing.
    parallax->setPosition(CCPoint(-100, -100));
    slow->setPosition(CCPoint(7, 7));
    parallax->visit();
    EXPECT_EQ(slow->getPosition().x, 7);

    parent->setPosition(CCPoint(150, 0));
    parallax->setPosition(CCPoint(50, 0));  // absolute x 200
    parallax->visit();
    EXPECT_FLOAT_EQ(slow->getPosition().x, -100);
    EXPECT_FLOAT_EQ(slow->getPosition().y, 100);
    EXPECT_FLOAT_EQ(fixed->getPosition().x, 3);
    EXPECT_FLOAT_EQ(fixed->getPosition().y, 4);

    // Children come only with a ratio and an offset.
    CCNode* plain = CCNode::create();
    parallax->addChild(plain, 0, 5);
    parallax->addChild(plain);
    EXPECT_EQ(plain->getParent(), nullptr);
    parallax->addChild(slow, 1, CCPoint(1, 1), CCPoint(0, 0));  // already a child
    EXPECT_EQ(parallax->getParallaxArray()->num, 2u);

    parallax->removeChild(slow, true);
    EXPECT_EQ(parallax->getParallaxArray()->num, 1u);
    EXPECT_EQ(slow->getParent(), nullptr);
    parallax->setPosition(CCPoint(60, 0));
    parallax->visit();  // the removed child is left alone
    parallax->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(parallax->getParallaxArray()->num, 0u);
    EXPECT_EQ(parallax->getChildrenCount(), 0u);
}

TEST_F(ParallaxNodeTest, DrawnWhereTheRatioPutsIt) {
    Bytes px(4 * 4 * 4, 255);
    for (size_t i = 0; i < px.size(); i += 4) px[i + 1] = px[i + 2] = 0;
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(px.data(), kCCTexture2DPixelFormat_RGBA8888, 4, 4, CCSize(4, 4));
    texture->autorelease();
    CCParallaxNode* parallax = CCParallaxNode::create();
    CCSprite* sprite = CCSprite::createWithTexture(texture);
    parallax->addChild(sprite, 0, CCPoint(0.5f, 0.5f), CCPoint(0, 0));
    parallax->setPosition(CCPoint(40, 40));
    drawFrame(parallax);
    EXPECT_TRUE(pixelNear(readPixel(20, 20), Pixel{255, 0, 0, 255})) << "half the node's movement";
    EXPECT_TRUE(pixelNear(readPixel(40, 40), Pixel{0, 0, 0, 0}));
}
