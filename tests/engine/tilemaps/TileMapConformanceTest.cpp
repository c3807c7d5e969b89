// TileMapConformanceTest.cpp: the answers tile maps give for correct maps and
// calls, and the tile layer's quads kept its tiles' under the calls a script
// reaches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "TilemapTestSupport.h"
#include "base/CCArray.h"
#include "base/CCDictionary.h"
#include "base/CCString.h"
#include "director/CCDirector.h"
#include "sprite_nodes/CCSprite.h"
#include "textures/CCTextureAtlas.h"
#include "tilemap_parallax_nodes/CCTMXLayer.h"
#include "tilemap_parallax_nodes/CCTMXObjectGroup.h"
#include "tilemap_parallax_nodes/CCTMXTiledMap.h"
#include "tilemap_parallax_nodes/CCTMXXMLParser.h"

using namespace render_test;
using namespace tilemap_test;

namespace {

std::string str(CCDictionary* dict, const char* key) {
    CCString* s = dict != nullptr ? dynamic_cast<CCString*>(dict->objectForKey(std::string(key))) : nullptr;
    return s != nullptr ? s->getCString() : "<none>";
}

// The maps below share one tileset, so gids and texture coordinates mean the same in each test:
// the 32 by 16 sheet holds four columns and two rows of 8-pixel tiles, gids 1 to 8 with the
// default firstgid.
class TileMapConformance : public TileSheetFolderTest {
protected:
    std::string sheet(int firstgid = 1) { return tilesetElement("sheet", firstgid, kTile, kTile, "sheet.png", 32, 16); }

    // w and h count tiles, tw and th are the size of one tile. The tileset element goes in front
    // of the given layers, so a tile element at the start of layers follows it and takes its
    // firstgid. The fixture's dir is passed as the resource folder in which sheet.png is found.
    CCTMXTiledMap* mapOf(const std::string& orientation, int w, int h, int tw, int th, const std::string& layers) {
        return CCTMXTiledMap::createWithXML(mapDocument(orientation, w, h, tw, th, sheet() + layers).c_str(),
                                            dir.c_str());
    }
};

}  // namespace

// A tile layer's quads are its tiles, in the tiles' order. The sprite batch
// calls a script reaches on any batch node (appendChild, insertChild,
// reorderBatch, removeSpriteFromAtlas, rebuildIndexInOrder) put a quad among
// them, took a tile's quad away behind the layer's back or renumbered the tile
// sprites: removing a tile then took another tile's quad away, and a tile
// sprite moved another tile. They are refused (logged) and the tiles stay theirs.
TEST_F(TileMapConformance, BatchNodeCallsLeaveTheTilesTheirQuads) {
    // One refused call and the text its log must contain. The lambdas capture nothing, so they
    // convert to plain function pointers; each gets both sprites and uses the one it needs.
    struct Case {
        const char* name;
        void (*call)(CCTMXLayer*, CCSprite* stranger, CCSprite* tile);
        const char* logged;
    };
    const Case cases[] = {
        {"appendChild", [](CCTMXLayer* l, CCSprite* s, CCSprite*) { l->appendChild(s); }, "CCTMXLayer::appendChild"},
        {"insertChild", [](CCTMXLayer* l, CCSprite* s, CCSprite*) { l->insertChild(s, 0); }, "CCTMXLayer::insertChild"},
        {"reorderBatch", [](CCTMXLayer* l, CCSprite*, CCSprite*) { l->reorderBatch(true); }, ""},
        {"removeSpriteFromAtlas", [](CCTMXLayer* l, CCSprite*, CCSprite* t) { l->removeSpriteFromAtlas(t); },
         "CCTMXLayer::removeSpriteFromAtlas"},
        {"rebuildIndexInOrder", [](CCTMXLayer* l, CCSprite*, CCSprite* t) { l->rebuildIndexInOrder(t, 0); },
         "CCTMXLayer::rebuildIndexInOrder"},
    };
    const Pixel red{255, 0, 0, 255}, none{0, 0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 64 tiles of gid 1, so 64 quads, one per cell, and the quad of cell (x, y) stands at
        // index y * 8 + x until a tile is removed.
        CCTMXTiledMap* m = mapOf("orthogonal", 8, 8, 8, 8, layerElement("l", 8, 8, std::vector<uint32_t>(64, 1)));
        ASSERT_NE(m, nullptr);
        CCTMXLayer* l = m->layerNamed("l");
        // Asking for the tile makes a sprite for it, which then drives the quad of that cell,
        // index 5 * 8 + 5 = 45. The sprite must exist before the call under test, as two of the
        // calls take it as their argument.
        CCSprite* tile = l->tileAt(CCPoint(5, 5));
        ASSERT_NE(tile, nullptr);
        // Made from the layer's own texture, as a batch node takes only children that share its
        // texture. A refusal is then about the call and not about a texture that doesn't match.
        CCSprite* stranger = CCSprite::createWithTexture(l->getTexture(), CCRect(8, 0, 8, 8));
        // googletest allows one stdout capture at a time, so nothing that could leave the loop
        // body early may stand between this line and GetCapturedStdout.
        testing::internal::CaptureStdout();
        c.call(l, stranger, tile);
        drawFrame(m);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        // The stranger was not adopted, the tile's sprite still belongs to the layer, and no quad
        // was added or lost.
        EXPECT_EQ(stranger->getBatchNode(), nullptr);
        EXPECT_EQ(tile->getBatchNode(), l);
        EXPECT_EQ(l->getTextureAtlas()->getTotalQuads(), 64u);

        // Removing the first tile moves each later quad down by one, so the sprite of cell (5, 5)
        // must now write index 44 instead of 45. If the refused call had upset the numbering, the
        // move that follows would shift a neighbour's quad.
        l->removeTileAt(CCPoint(0, 0));
        tile->setPosition(CCPoint(7 * 8, 0));  // onto cell (7, 7)
        drawFrame(m);
        // Row 0 is at the top of the map while pixels count from the bottom, so the centre of cell
        // (x, y) is at (x * 8 + 4, (7 - y) * 8 + 4). Cell (5, 5) gives (44, 20) and cell (7, 7)
        // gives (60, 4).
        EXPECT_TRUE(pixelNear(readPixel(4, 60), none)) << "cell (0, 0) removed";
        EXPECT_TRUE(pixelNear(readPixel(12, 60), red)) << "cell (1, 0) stays";
        EXPECT_TRUE(pixelNear(readPixel(44, 20), none)) << "the sprite of cell (5, 5) moved away";
        EXPECT_TRUE(pixelNear(readPixel(36, 20), red)) << "cell (4, 5) stays";
        EXPECT_TRUE(pixelNear(readPixel(60, 4), red)) << "the sprite on cell (7, 7)";
        // Removing a tile's sprite also empties the tile it stands for, found by the sprite's tile
        // and not by where it was moved to. With cell (0, 0) gone before, 64 - 2 = 62 quads are
        // left.
        l->removeChild(tile, true);
        EXPECT_EQ(l->tileGIDAt(CCPoint(5, 5)), 0u);
        EXPECT_EQ(l->tileGIDAt(CCPoint(0, 1)), 1u);
        EXPECT_EQ(l->getTextureAtlas()->getTotalQuads(), 62u);
    }
}

// What a map file leaves out or gives out of range reads as its defaults:
// another orientation name keeps orthogonal, an image found through the given
// resource folder (names are matched exactly), a tile element without properties an empty dictionary, an
// object's missing attributes empty texts, an opacity past 1 or below 0 the
// low byte of its whole number.
TEST_F(TileMapConformance, AttributesLeftOutOrOutOfRange) {
    // The tile element comes right after the tileset, whose firstgid is 1, so its id 2 stands for
    // gid 3. The object leaves out name, type, width and height.
    const std::string body = sheet() + "<tile id=\"2\"></tile>" + layerElement("over", 1, 1, {1}, " opacity=\"1.5\"") +
                             layerElement("under", 1, 1, {1}, " opacity=\"-0.5\"") +
                             "<objectgroup name=\"g\"><object x=\"3\" y=\"4\" gid=\"5\"/></objectgroup>";
    struct Case {
        const char* orientation;
        const char* resources;
        int expectedOrientation;
        const char* image;
    };
    // Only "hexagonal" is a name the parser knows here. "Isometric" with a capital falls back to
    // orthogonal just as "staggered" does, and a given folder is joined to the image name with a
    // slash.
    const Case cases[] = {{"staggered", "", CCTMXOrientationOrtho, "sheet.png"},
                          {"hexagonal", "res", CCTMXOrientationHex, "res/sheet.png"},
                          {"Isometric", "maps", CCTMXOrientationOrtho, "maps/sheet.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(mapDocument(c.orientation, 2, 2, 8, 8, body).c_str(), c.resources);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->getOrientation(), c.expectedOrientation);
        EXPECT_EQ(static_cast<CCTMXTilesetInfo*>(info->getTilesets()->objectAtIndex(0))->m_sSourceImage, c.image);
        // Gid 3 has a tile element and so gets a dictionary, though an empty one. Gid 2 has no
        // element and gives null, so callers can tell the two apart.
        CCDictionary* third = dynamic_cast<CCDictionary*>(info->getTileProperties()->objectForKey(3));
        ASSERT_NE(third, nullptr);
        EXPECT_EQ(third->count(), 0u);
        EXPECT_EQ(info->getTileProperties()->objectForKey(2), nullptr);
        // 1.5 * 255 = 382.5 is cut to 382, and 382 - 256 leaves 126 in the byte. For the second
        // layer, -0.5 * 255 is cut to -127, which wraps to 256 - 127 = 129.
        EXPECT_EQ(static_cast<CCTMXLayerInfo*>(info->getLayers()->objectAtIndex(0))->m_cOpacity, 126) << "(int)382.5";
        EXPECT_EQ(static_cast<CCTMXLayerInfo*>(info->getLayers()->objectAtIndex(1))->m_cOpacity, 129) << "(int)-127.5";
        CCTMXObjectGroup* group = static_cast<CCTMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(0));
        CCDictionary* object = static_cast<CCDictionary*>(group->getObjects()->objectAtIndex(0));
        EXPECT_EQ(str(object, "gid"), "5");
        EXPECT_EQ(str(object, "name"), "");
        EXPECT_EQ(str(object, "type"), "");
        EXPECT_EQ(str(object, "width"), "");
        EXPECT_EQ(str(object, "x"), "3");
        // The file measures y downwards from the top, the object upwards from the bottom: the map
        // is 2 * 8 = 16 high, the object's y is 4, and its missing height counts as 0.
        EXPECT_EQ(str(object, "y"), "12") << "16 - 4 - 0";
        EXPECT_EQ(group->objectNamed(""), object);
    }

    // The same rule seen through a finished map: propertiesForGID gives an empty dictionary for
    // gid 3 and null for gid 1, which has no tile element.
    CCTMXTiledMap* map = mapOf("orthogonal", 2, 2, 8, 8, "<tile id=\"2\"></tile>" + layerElement("l", 2, 2, {1, 1, 1, 1}));
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->propertiesForGID(3), nullptr);
    EXPECT_EQ(map->propertiesForGID(3)->count(), 0u);
    EXPECT_EQ(map->propertiesForGID(1), nullptr);
}

// A layer stands at its x and y (in tiles) by its orientation; its tiles take
// the layer's opacity, and their vertex z the property's number (0 for text
// that is none, and on hexagonal maps for "automatic"). Tiles set with flags
// on a tile sprite turn and mirror it as the flags say.
TEST_F(TileMapConformance, LayerPlacesOpacityVertexZAndTileSpriteFlags) {
    struct Offset {
        const char* orientation;
        int tw, th;
        float scale;
        float x, y;
    };
    // For x 1 and y 2, orthogonal gives (1 * 8, -2 * 8) = (8, -16). Isometric gives half the
    // tile's width times x - y and half its height times -x - y: (8 * -1, 4 * -3) = (-8, -12).
    // Hexagonal layers stay at the origin. A content scale of 2 halves the results.
    const Offset offsets[] = {{"orthogonal", 8, 8, 1, 8, -16},  {"isometric", 16, 8, 1, -8, -12},
                              {"hexagonal", 8, 8, 1, 0, 0},     {"orthogonal", 8, 8, 2, 4, -8},
                              {"isometric", 16, 8, 2, -4, -6}};
    for (const Offset& c : offsets) {
        SCOPED_TRACE(testing::Message() << c.orientation << " scale " << c.scale);
        // Set before the map is made, as the layer is placed while the map is being built.
        CCDirector::sharedDirector()->setContentScaleFactor(c.scale);
        CCTMXTiledMap* m = mapOf(c.orientation, 2, 2, c.tw, c.th, layerElement("l", 2, 2, {1, 1, 1, 1}, " x=\"1\" y=\"2\""));
        ASSERT_NE(m, nullptr);
        ASSERT_NE(m->layerNamed("l"), nullptr);
        EXPECT_FLOAT_EQ(m->layerNamed("l")->getPosition().x, c.x);
        EXPECT_FLOAT_EQ(m->layerNamed("l")->getPosition().y, c.y);
    }
    // The director is shared, so the scale must go back to 1 or the maps built below would get
    // halved positions too.
    CCDirector::sharedDirector()->setContentScaleFactor(1.0f);

    struct VertexZ {
        const char* orientation;
        const char* value;
        float z;
    };
    const VertexZ zs[] = {{"orthogonal", "abc", 0}, {"hexagonal", "automatic", 0}, {"hexagonal", "7", 7},
                          {"isometric", "-3", -3}};
    for (const VertexZ& c : zs) {
        SCOPED_TRACE(testing::Message() << c.orientation << " " << c.value);
        const std::string props =
            std::string("<properties><property name=\"cc_vertexz\" value=\"") + c.value + "\"/></properties>";
        CCTMXTiledMap* m = mapOf(c.orientation, 3, 2, 8, 8, layerElement("l", 3, 2, {1, 2, 3, 4, 5, 6}, " opacity=\"0.5\"", "", props));
        ASSERT_NE(m, nullptr);
        CCTMXLayer* l = m->layerNamed("l");
        ASSERT_NE(l, nullptr);
        CCSprite* tile = l->tileAt(CCPoint(2, 1));
        ASSERT_NE(tile, nullptr);
        // 0.5 * 255 = 127.5, cut to 127.
        EXPECT_EQ(tile->getOpacity(), 127);
        EXPECT_FLOAT_EQ(tile->getVertexZ(), c.z);
        // The property keeps the text of the file even where the vertex z made from it is 0.
        EXPECT_STREQ(l->propertyNamed("cc_vertexz")->getCString(), c.value);
    }

    const unsigned int H = kCCTMXTileHorizontalFlag, V = kCCTMXTileVerticalFlag, D = kCCTMXTileDiagonalFlag;
    struct Flip {
        unsigned int flags;
        float rotation;
        bool flipX, flipY, turned;
    };
    // The diagonal flag swaps the tile's axes, which mirroring alone can't show, so it becomes a
    // quarter turn: 90 degrees with the horizontal flag, 270 without it. Swapping axes is itself a
    // mirroring. One more flag makes it a pure turn; with none or both of them a mirroring is left
    // over, so flipX is set. Without the diagonal flag the other two map straight to flipX and
    // flipY.
    const Flip flips[] = {{D | H, 90, false, false, true}, {D | V, 270, false, false, true},
                          {D | H | V, 90, true, false, true}, {D, 270, true, false, true},
                          {H, 0, true, false, false},        {V, 0, false, true, false},
                          {H | V, 0, true, true, false}};
    for (const Flip& c : flips) {
        SCOPED_TRACE(c.flags);
        CCTMXTiledMap* m = mapOf("orthogonal", 4, 4, 8, 8, layerElement("l", 4, 4, std::vector<uint32_t>(16, 1)));
        ASSERT_NE(m, nullptr);
        CCTMXLayer* l = m->layerNamed("l");
        // Taken before setTileGID, so the flags have to reach a sprite that already exists, and
        // the checks below read that same sprite.
        CCSprite* sprite = l->tileAt(CCPoint(1, 2));
        ASSERT_NE(sprite, nullptr);
        l->setTileGID(2, CCPoint(1, 2), static_cast<ccTMXTileFlags>(c.flags));
        EXPECT_FLOAT_EQ(sprite->getRotation(), c.rotation);
        EXPECT_EQ(sprite->isFlipX(), c.flipX);
        EXPECT_EQ(sprite->isFlipY(), c.flipY);
        // A turned sprite is anchored at its centre so that it spins in place; the others keep the
        // bottom left corner. Moving the position by half a tile makes up for the anchor: a tile
        // at (8, 8) turns about (12, 12) and still covers its cell.
        const float anchor = c.turned ? 0.5f : 0.0f;
        EXPECT_FLOAT_EQ(sprite->getAnchorPoint().x, anchor);
        EXPECT_FLOAT_EQ(sprite->getAnchorPoint().y, anchor);
        // Turned about its centre: half the tile's height across, half its width up.
        const CCPoint at = l->positionAt(CCPoint(1, 2));
        EXPECT_FLOAT_EQ(sprite->getPosition().x, at.x + (c.turned ? 4 : 0));
        EXPECT_FLOAT_EQ(sprite->getPosition().y, at.y + (c.turned ? 4 : 0));
        // The flags come back through the second argument, apart from the gid, so the return value
        // is the bare 2.
        ccTMXTileFlags flags = static_cast<ccTMXTileFlags>(0);
        EXPECT_EQ(l->tileGIDAt(CCPoint(1, 2), &flags), 2u);
        EXPECT_EQ(static_cast<unsigned int>(flags), c.flags);
    }
}

// Edits in any order keep the layer's books: one quad per tile that is not
// empty, in the order of the tiles, each with its tile's place and picture,
// and every tile sprite driving its own tile's quad.
TEST_F(TileMapConformance, EditsInAnyOrderKeepEveryTileOnItsOwnQuad) {
    const int W = 6, Hh = 5;
    // A fixed seed repeats the same edits on each run of a build, so the round and edit in a
    // failure's trace can be reached again.
    unsigned int seed = 12345;
    // Gives a number from 0 to n - 1, so n must not be 0. The unsigned product may wrap, which is
    // well defined, and the upper 16 bits are used because the low bits of such a generator repeat
    // after few steps.
    auto rnd = [&](unsigned int n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    // The flags sit in high bits of the gid, so they can be joined to it with a bitwise or, both
    // in the map file and in the model below.
    const unsigned int flagsOf[] = {0, kCCTMXTileHorizontalFlag, kCCTMXTileVerticalFlag, kCCTMXTileDiagonalFlag,
                                    kCCTMXTileDiagonalFlag | kCCTMXTileHorizontalFlag,
                                    kCCTMXTileHorizontalFlag | kCCTMXTileVerticalFlag};
    for (int round = 0; round < 20; ++round) {
        std::vector<uint32_t> gids(W * Hh);
        for (auto& g : gids) g = rnd(3) == 0 ? 0 : (1 + rnd(8)) | flagsOf[rnd(6)];
        // Keeps each starting map from being wholly empty, whatever was drawn for the other cells.
        gids[0] = 1;
        CCTMXTiledMap* m = mapOf("orthogonal", W, Hh, 8, 8, layerElement("l", W, Hh, gids));
        ASSERT_NE(m, nullptr);
        CCTMXLayer* l = m->layerNamed("l");
        ASSERT_NE(l, nullptr);
        // What the layer should hold: for each tile in row order, its gid with its flags, or 0
        // when empty. Every edit that changes a tile is made to the layer and to this copy, and
        // the two are compared after each edit.
        std::vector<uint32_t> model = gids;
        for (int op = 0; op < 60; ++op) {
            // The tile's index in row order, x + y * W: 13 is cell (1, 2).
            const int z = static_cast<int>(rnd(W * Hh));
            const CCPoint pos(static_cast<float>(z % W), static_cast<float>(z / W));
            std::string what;
            switch (rnd(4)) {
                case 0: {
                    const unsigned int gid = rnd(4) == 0 ? 0 : 1 + rnd(8);
                    const unsigned int flags = flagsOf[rnd(6)];
                    l->setTileGID(gid, pos, static_cast<ccTMXTileFlags>(flags));
                    // Gid 0 empties the tile, and its flags go with it, so the model must hold a
                    // plain 0 and not the flags alone.
                    model[z] = gid == 0 ? 0 : gid | flags;
                    what = "setTileGID " + std::to_string(gid) + " flags " + std::to_string(flags);
                    break;
                }
                case 1:
                    l->removeTileAt(pos);
                    model[z] = 0;
                    what = "removeTileAt";
                    break;
                // Changes no gid, so the model stays as it is. A tile that is not empty gets a
                // sprite, which brings later edits to tiles with and without sprites.
                case 2:
                    l->tileAt(pos);
                    what = "tileAt";
                    break;
                // Ignores z and empties the tile of a randomly chosen sprite. The tag of a tile
                // sprite is its tile's index, and it is read before removeChild, which may free
                // the sprite.
                default: {
                    CCArray* children = l->getChildren();
                    // With no sprites there is nothing to remove, and rnd(0) would divide by zero.
                    // The break leaves the switch only, so the checks below still run.
                    if (children == nullptr || children->count() == 0) break;
                    CCSprite* sprite = static_cast<CCSprite*>(children->objectAtIndex(rnd(children->count())));
                    model[sprite->getTag()] = 0;
                    what = "removeChild of tile " + std::to_string(sprite->getTag());
                    l->removeChild(sprite, true);
                    break;
                }
            }
            SCOPED_TRACE(testing::Message() << "round " << round << ", edit " << op << ": " << what << " at " << z);
            drawFrame(m);  // tile sprites write their quads
            // Fetched again after every edit, since the atlas may move its quads to a new block
            // when it grows.
            const ccV3F_C4B_T2F_Quad* quads = l->getTextureAtlas()->getQuads();
            // Counts the tiles that are not empty as they are passed, which is the index the next
            // one's quad must have. For tiles 1, 0, 5 the third tile owns quad 1.
            unsigned int quad = 0;
            for (int t = 0; t < W * Hh; ++t) {
                ccTMXTileFlags flags = static_cast<ccTMXTileFlags>(0);
                ASSERT_EQ(l->tileGIDAt(CCPoint(t % W, t / W), &flags), model[t] & kCCFlippedMask) << t;
                ASSERT_EQ(static_cast<unsigned int>(flags), model[t] & kCCFlipedAll) << t;
                if (model[t] == 0) continue;
                // Checked before the quad is read, so a layer with too few quads fails here
                // instead of being read past its last one.
                ASSERT_LT(quad, l->getTextureAtlas()->getTotalQuads());
                // Turned or mirrored, a tile's quad covers its cell and its picture.
                const ccV3F_C4B_T2F_Quad& q = quads[quad++];
                // A turn or mirroring moves the named corners to other sides of the cell, so only
                // the smallest and largest values are compared, not which corner holds them.
                const float xs[] = {q.bl.vertices.x, q.br.vertices.x, q.tl.vertices.x, q.tr.vertices.x};
                const float ys[] = {q.bl.vertices.y, q.br.vertices.y, q.tl.vertices.y, q.tr.vertices.y};
                const float us[] = {q.bl.texCoords.u, q.br.texCoords.u, q.tl.texCoords.u, q.tr.texCoords.u};
                const float vs[] = {q.bl.texCoords.v, q.br.texCoords.v, q.tl.texCoords.v, q.tr.texCoords.v};
                const CCPoint at = l->positionAt(CCPoint(t % W, t / W));
                // Counts pictures from 0 along the sheet's rows, each 0.25 wide and 0.5 high in
                // texture coordinates. Gid 7 is picture 6, in column 2 of row 1: u runs from 0.5
                // to 0.75 and v from 0.5 to 1.
                const unsigned int picture = (model[t] & kCCFlippedMask) - 1;
                EXPECT_NEAR(*std::min_element(xs, xs + 4), at.x, 0.01) << t;
                EXPECT_NEAR(*std::max_element(xs, xs + 4), at.x + 8, 0.01) << t;
                EXPECT_NEAR(*std::min_element(ys, ys + 4), at.y, 0.01) << t;
                EXPECT_NEAR(*std::max_element(ys, ys + 4), at.y + 8, 0.01) << t;
                EXPECT_NEAR(*std::min_element(us, us + 4), (picture % 4) * 0.25f, 0.001) << t;
                EXPECT_NEAR(*std::max_element(us, us + 4), (picture % 4) * 0.25f + 0.25f, 0.001) << t;
                EXPECT_NEAR(*std::min_element(vs, vs + 4), (picture / 4) * 0.5f, 0.001) << t;
                EXPECT_NEAR(*std::max_element(vs, vs + 4), (picture / 4) * 0.5f + 0.5f, 0.001) << t;
            }
            // No quad may be left over after the last tile, such as one that a removal forgot.
            ASSERT_EQ(quad, l->getTextureAtlas()->getTotalQuads());
            CCArray* children = l->getChildren();
            // The children array may be null while the layer has no sprites.
            for (unsigned int c = 0; children != nullptr && c < children->count(); ++c) {
                CCSprite* sprite = static_cast<CCSprite*>(children->objectAtIndex(c));
                ASSERT_NE(model[sprite->getTag()], 0u) << "a sprite of an empty tile";
                const ccV3F_C4B_T2F_Quad own = sprite->getQuad();
                // The sprite's own copy must match the atlas at the index it believes it has. Each
                // tile's quad lies at a different place, so an index off by one shows up. The
                // bytes can be compared whole because the vertex type, floats and four colour
                // bytes, has no padding.
                ASSERT_EQ(std::memcmp(&own, &quads[sprite->getAtlasIndex()], sizeof(own)), 0) << sprite->getTag();
            }
            // EXPECT checks let the test run on, and one wrong quad tends to spoil the edits that
            // follow, so it stops at the first edit that fails.
            if (HasFailure()) return;
        }
    }
}
