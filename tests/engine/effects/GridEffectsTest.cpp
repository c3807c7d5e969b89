// GridEffectsTest.cpp: what each 3D and tiled grid effect does to the vertices
// and tiles at chosen times, and a few of them on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "actions/CCActionGrid3D.h"
#include "actions/CCActionPageTurn3D.h"
#include "actions/CCActionTiledGrid.h"
#include "GridTestSupport.h"

using namespace grid_test;

namespace {

// Runs one grid effect after another on a single staged node and checks the grid that each leaves
// there at a chosen moment. runTo puts an effect on the node and brings it to a given time; grid3D
// or tiled then looks at whatever grid the node holds now, so the accessor has to match the kind
// of the effect run last. The stage measures 64 x 48, which makes a vertex's resting place its
// index times the cell size, 16 x 16 for a 4 x 3 grid and 16 x 12 for a 4 x 4 one. Effects that
// use chance are checked by range, by permutation or by repetition, and some tests compare whole
// frames as well.
class GridEffectsTest : public GridFixture {
protected:
    void SetUp() override {
        // The fixture comes first, since staging the node relies on what it sets up.
        GridFixture::SetUp();
        node = stage(quadrants());
    }
    // Gives null when the node has no grid or one of the other kind. The tests use the result
    // unchecked, so a matching effect must have run before.
    CCGrid3D* grid3D() { return dynamic_cast<CCGrid3D*>(node->getGrid()); }
    CCTiledGrid3D* tiled() { return dynamic_cast<CCTiledGrid3D*>(node->getGrid()); }
    // Off: a quad of zeros.
    bool isOff(const ccQuad3& q) {
        // Walks the quad as an array of four vertices, which relies on bl being its first member
        // and the others following directly.
        const ccVertex3F* v = &q.bl;
        for (int k = 0; k < 4; ++k)
            if (v[k].x != 0 || v[k].y != 0 || v[k].z != 0) return false;
        return true;
    }
    // Compares bits, not values: 0 and -0 count as different here, so it suits quads that were
    // copied or left untouched.
    bool same(const ccQuad3& a, const ccQuad3& b) { return std::memcmp(&a, &b, sizeof(ccQuad3)) == 0; }

    CCNode* node = nullptr;
};

}  // namespace

TEST_F(GridEffectsTest, WavesRippleLensTwirlAndLiquidFollowTheirShapes) {
    runTo(node, CCWaves3D::create(1, CCSize(4, 3), 2, 5), 0);
    // The wave's phase grows with time and with the vertex's position. At time 0 and the origin
    // both are 0, and so is the height.
    EXPECT_EQ(grid3D()->vertex(CCPoint(0, 0)).z, 0.0f);

    CCRipple3D* ripple = CCRipple3D::create(1, CCSize(4, 3), CCPoint(32, 16), 16, 1, 10);
    runTo(node, ripple, 0.25f);
    EXPECT_EQ(grid3D()->vertex(CCPoint(2, 0)).z, 0.0f);  // (32, 0): exactly at the radius
    // This vertex is the ripple's centre (32, 16), the full radius of 16 inside the edge. That
    // depth times 0.1 gives the phase 1.6, and the amplitude 10 applies in full: sin(1.571 + 1.6)
    // * 10 is about -0.29.
    EXPECT_NEAR(grid3D()->vertex(CCPoint(2, 1)).z, sinf(0.25f * 3.1415927f * 2 + 1.6f) * 10, 1e-4);

    CCLens3D* lens = CCLens3D::create(1, CCSize(4, 3), CCPoint(32, 32), 20);
    lens->setConcave(true);
    runTo(node, lens, 0.5f);
    EXPECT_EQ(grid3D()->vertex(CCPoint(2, 2)).z, 0.0f);  // the centre
    // Vertex (1, 2) rests at (16, 32), 16 from the centre and so within the radius of 20. Concave
    // turns its height negative.
    EXPECT_LT(grid3D()->vertex(CCPoint(1, 2)).z, 0.0f);
    // A mark the lens would never write itself. If it survives the next update, the lens left the
    // grid alone.
    grid3D()->setVertex(CCPoint(1, 2), vertex3(0, 0, 7));
    director->getScheduler()->update(0.1f);  // not moved: writes nothing
    EXPECT_EQ(grid3D()->vertex(CCPoint(1, 2)).z, 7.0f);
    // From the new centre the vertex is about 35.8 away, outside the radius. It must return to its
    // resting height of 0, which also wipes the mark of 7.
    lens->setPosition(CCPoint(0, 0));
    director->getScheduler()->update(0.1f);
    EXPECT_EQ(grid3D()->vertex(CCPoint(1, 2)).z, 0.0f);

    // With amplitude 0 the twirl turns nothing, so the far corner stays at (64, 48) but for
    // rounding.
    runTo(node, CCTwirl::create(1, CCSize(4, 3), CCPoint(32, 24), 2, 0), 0.6f);
    EXPECT_NEAR(grid3D()->vertex(CCPoint(4, 3)).x, 64, 1e-4);
    EXPECT_NEAR(grid3D()->vertex(CCPoint(4, 3)).y, 48, 1e-4);

    runTo(node, CCLiquid::create(1, CCSize(4, 3), 2, 10), 0.3f);
    for (unsigned int i = 0; i <= 4; ++i) {
        for (unsigned int j = 0; j <= 3; ++j) {
            // Skips the inner vertices. Liquid moves only those, and the rim must rest exactly in
            // place.
            if (i != 0 && i != 4 && j != 0 && j != 3) continue;
            const ccVertex3F v = grid3D()->vertex(CCPoint(i, j));
            EXPECT_EQ(v.x, 16.0f * i);
            EXPECT_EQ(v.y, 16.0f * j);
        }
    }
    EXPECT_NE(grid3D()->vertex(CCPoint(1, 1)).x, 16.0f);
}

TEST_F(GridEffectsTest, ShakyStaysWithinItsRange) {
    runTo(node, CCShaky3D::create(1, CCSize(4, 3), 3, true), 0.5f);
    for (unsigned int i = 0; i <= 4; ++i) {
        for (unsigned int j = 0; j <= 3; ++j) {
            const ccVertex3F v = grid3D()->vertex(CCPoint(i, j));
            // The offsets for a range of 3 run from -3 to 2: the lower end is reached, the upper
            // one stops a step short.
            EXPECT_GE(v.x - 16.0f * i, -3);
            EXPECT_LE(v.x - 16.0f * i, 2);
            EXPECT_GE(v.z, -3);
            EXPECT_LE(v.z, 2);
        }
    }
    // A range of 0 is the edge case that leaves no offset to choose from, and the vertex must stay
    // at 16.
    runTo(node, CCShaky3D::create(1, CCSize(4, 3), 0, true), 0.5f);
    EXPECT_EQ(grid3D()->vertex(CCPoint(1, 1)).x, 16.0f);
}

TEST_F(GridEffectsTest, FlipsOnlyOnOneCellAndMirrorThePicture) {
    // Initialised by hand to see the refusal itself. The object comes from new, so the test has to
    // release it.
    CCFlipX3D* bad = new CCFlipX3D();
    EXPECT_FALSE(bad->initWithSize(CCSize(2, 1), 1));
    bad->release();
    const std::vector<unsigned char> plain = frameBytes();
    runTo(node, CCFlipX3D::create(1), 1);
    std::vector<unsigned char> flipped = frameBytes();
    // A full flip swaps x with 64 - x, so the picture at 8 comes from 56.
    EXPECT_EQ(at(flipped, 8, 8), at(plain, 56, 8));
    EXPECT_EQ(at(flipped, 56, 40), at(plain, 8, 40));
    runTo(node, CCFlipY3D::create(1), 1);
    flipped = frameBytes();
    // Compared with the plain frame again, not the one flipped in x: the second effect starts from
    // an unflipped picture. Here y 8 and 40 trade places.
    EXPECT_EQ(at(flipped, 8, 8), at(plain, 8, 40));
    EXPECT_EQ(at(flipped, 56, 40), at(plain, 56, 8));
}

// A quarter of the way through, the flip has folded the cell about its middle
// line: along the flip's axis the near side stands in by d and the far side
// by as much from its edge, the near side raised and the far side lowered by
// as much; the other coordinate does not move.
TEST_F(GridEffectsTest, FlipsFoldTheCellAboutItsMiddleLine) {
    struct Case {
        const char* name;
        CCActionInterval* (*make)();
        bool alongX;
    };
    const Case cases[] = {
        {"x", []() -> CCActionInterval* { return CCFlipX3D::create(1); }, true},
        {"y", []() -> CCActionInterval* { return CCFlipY3D::create(1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runTo(node, c.make(), 0.25f);
        const float size = c.alongX ? 64.0f : 48.0f;
        // At a quarter of the time the fold uses cos(pi / 8) for the inset and sin(pi / 4) for the
        // height. For x, d is 64 * 0.0761, about 4.87, and dz is floor(11.31) = 11. For y they are
        // about 3.65 and 8.
        const float d = size * (1.0f - cosf(3.1415927f / 8));
        const float dz = floorf(size * sinf(3.1415927f / 4) / 4);
        for (int i = 0; i < 2; ++i) {
            for (int j = 0; j < 2; ++j) {
                SCOPED_TRACE(testing::Message() << "corner " << i << "," << j);
                const ccVertex3F v = grid3D()->vertex(CCPoint(i, j));
                // Index 0 along the flip's axis is the side at coordinate 0. It moves inwards by d
                // and up, its opposite inwards and down.
                const bool near = (c.alongX ? i : j) == 0;
                const float along = c.alongX ? v.x : v.y;
                const float across = c.alongX ? v.y : v.x;
                EXPECT_NEAR(along, near ? d : size - d, 1e-3);
                EXPECT_EQ(across, c.alongX ? 48.0f * j : 64.0f * i);
                EXPECT_EQ(v.z, near ? dz : -dz);
            }
        }
    }
}

TEST_F(GridEffectsTest, PageTurnStartsFlatAndCurlsAwayHalfWay) {
    CCPageTurn3D* turn = CCPageTurn3D::create(1, CCSize(8, 6));
    runTo(node, turn, 0);
    const ccVertex3F v = grid3D()->vertex(CCPoint(3, 2));
    // Cells are 8 x 8 here, so vertex (3, 2) rests at (24, 16). Even a flat page lies at z 0.5 and
    // not at 0.
    EXPECT_NEAR(v.x, 24, 1e-3);
    EXPECT_NEAR(v.y, 16, 1e-3);
    EXPECT_EQ(v.z, 0.5f);
    // Taken with the effect already running at time 0, so the comparison below shows the curl
    // alone.
    const std::vector<unsigned char> plain = frameBytes();
    director->getScheduler()->update(0.5f);
    const std::vector<unsigned char> half = frameBytes();
    EXPECT_GT(maxDifference(half, plain), 200);
    // The far corner has lifted off; the corner at the cone's axis stays.
    EXPECT_EQ(at(half, 2, 45), kBlue);
    EXPECT_NE(at(half, 62, 2), kGreen);
    // A copy is a page turn that runs.
    CCPageTurn3D* copy = dynamic_cast<CCPageTurn3D*>(turn->copy()->autorelease());
    EXPECT_NE(copy, nullptr);
}

TEST_F(GridEffectsTest, TurnOffTilesHidesItsShareOfAPermutation) {
    CCTurnOffTiles* off = CCTurnOffTiles::create(1, CCSize(4, 4));
    runTo(node, off, 0.5f);
    // Sorts a copy of the order. It is a permutation of the 16 tiles exactly when the sorted
    // values read 0 to 15, with no gap or repeat.
    std::vector<unsigned int> order = off->getTilesOrder();
    std::sort(order.begin(), order.end());
    for (unsigned int k = 0; k < 16; ++k) EXPECT_EQ(order[k], k);
    int hidden = 0;
    for (unsigned int i = 0; i < 4; ++i)
        for (unsigned int j = 0; j < 4; ++j) hidden += isOff(tiled()->tile(CCPoint(i, j)));
    // Half the time hides half the tiles: 16 * 0.5 = 8.
    EXPECT_EQ(hidden, 8);

    // The same seed gives the same order; tiles count 0 never reaches here
    // because such grids are refused.
    CCTurnOffTiles* again = CCTurnOffTiles::create(1, CCSize(4, 4));
    runTo(node, again, 0);
    EXPECT_EQ(again->getTilesOrder(), off->getTilesOrder());
    // Takes the effect from its start to its end, when the last tile is off and nothing is drawn
    // at this point.
    director->getScheduler()->update(1);
    EXPECT_EQ(at(frameBytes(), 40, 40), kNone);
}

TEST_F(GridEffectsTest, FadesShrinkTilesByTheirDistance) {
    runTo(node, CCFadeOutTRTiles::create(1, CCSize(4, 4)), 0.5f);
    // At half time the fade's front lies at column plus row 4. Tile (0, 0) has the sum 0 and is
    // gone, while (3, 3) with 6 is beyond the front and still whole.
    EXPECT_TRUE(isOff(tiled()->tile(CCPoint(0, 0))));
    EXPECT_TRUE(same(tiled()->tile(CCPoint(3, 3)), tiled()->originalTile(CCPoint(3, 3))));
    const ccQuad3 shrunk = tiled()->tile(CCPoint(2, 1));
    // Tile (2, 1) has the sum 3, so its scale is (3 / 4) to the sixth, about 0.178. Its corners
    // move inwards by 1 - d of the half cell, 8 x 6: bl.x becomes about 38.58 and tr.y about
    // 19.07.
    const float d = powf(0.75f, 6);
    EXPECT_NEAR(shrunk.bl.x, 32 + 8 * (1 - d), 1e-4);
    EXPECT_NEAR(shrunk.tr.y, 24 - 6 * (1 - d), 1e-4);

    runTo(node, CCFadeOutBLTiles::create(1, CCSize(4, 4)), 0.9f);
    // The corner tile this fade closes in on has the sum 0 and stays whole even this late.
    EXPECT_TRUE(same(tiled()->tile(CCPoint(0, 0)), tiled()->originalTile(CCPoint(0, 0))));

    runTo(node, CCFadeOutUpTiles::create(1, CCSize(4, 4)), 0.5f);
    const ccQuad3 up = tiled()->tile(CCPoint(0, 1));
    EXPECT_EQ(up.bl.x, 0.0f);  // vertical only
    // Row 1 rests at y 12. Its lower edge has risen while x stayed put.
    EXPECT_GT(up.bl.y, 12.0f);
}

TEST_F(GridEffectsTest, SplitsMoveAlternateRowsAndColumnsByTheWindow) {
    runTo(node, CCSplitRows::create(1, 3), 1);
    // Rows go by the full window width of 64, even ones left and odd ones right. Row 2 rests with
    // its right edge at 64, so it ends at 0, just out of sight.
    EXPECT_EQ(tiled()->tile(CCPoint(0, 0)).bl.x, -64.0f);
    EXPECT_EQ(tiled()->tile(CCPoint(0, 1)).bl.x, 64.0f);
    EXPECT_EQ(tiled()->tile(CCPoint(0, 2)).br.x, 0.0f);
    runTo(node, CCSplitCols::create(1, 3), 1);
    // Columns go by the window height instead, so column 1 ends with its lower edge at 48, the top
    // of the window.
    EXPECT_EQ(tiled()->tile(CCPoint(1, 0)).bl.y, 48.0f);
    EXPECT_EQ(at(frameBytes(), 32, 24), kNone);
}

TEST_F(GridEffectsTest, ShuffleLandsEveryTileOnItsShuffledCell) {
    CCShuffleTiles* shuffle = CCShuffleTiles::create(1, CCSize(4, 4), 7);
    runTo(node, shuffle, 1);
    std::set<std::pair<float, float>> corners;
    for (unsigned int i = 0; i < 4; ++i) {
        for (unsigned int j = 0; j < 4; ++j) {
            const ccQuad3 q = tiled()->tile(CCPoint(i, j));
            // No remainder by the cell size of 16 x 12 means the tile sits squarely on a cell.
            EXPECT_EQ(fmodf(q.bl.x, 16), 0.0f);
            EXPECT_EQ(fmodf(q.bl.y, 12), 0.0f);
            corners.insert({q.bl.x, q.bl.y});
        }
    }
    // Sixteen different corners for sixteen tiles: no two landed on the same cell.
    EXPECT_EQ(corners.size(), 16u);
    // A position outside the 4 x 4 grid has no shuffled place, and asking for it gives a zero
    // delta.
    EXPECT_TRUE(shuffle->getDelta(CCSize(9, 9)).equals(CCSizeZero));
}

TEST_F(GridEffectsTest, TileWavesJumpsShakesAndShatters) {
    runTo(node, CCWavesTiles3D::create(1, CCSize(4, 4), 1, 10), 0.3f);
    const ccQuad3 w = tiled()->tile(CCPoint(1, 2));
    // A tile rises as a whole, so opposite corners share one height.
    EXPECT_EQ(w.bl.z, w.tr.z);
    EXPECT_NE(w.bl.z, 0.0f);

    runTo(node, CCJumpTiles3D::create(1, CCSize(4, 4), 1, 10), 0.25f);
    // Neighbouring tiles jump in opposite phase, one as high as the other is low.
    EXPECT_NEAR(tiled()->tile(CCPoint(0, 0)).bl.z, -tiled()->tile(CCPoint(0, 1)).bl.z, 1e-4);

    CCShatteredTiles3D* shatter = CCShatteredTiles3D::create(1, CCSize(4, 4), 4, false);
    runTo(node, shatter, 0.2f);
    // Kept by value, so that the later comparison sees the tile as it was at 0.2. Shattering
    // throws the tiles once and then leaves them.
    const ccQuad3 thrown = tiled()->tile(CCPoint(2, 2));
    director->getScheduler()->update(0.3f);
    EXPECT_TRUE(same(tiled()->tile(CCPoint(2, 2)), thrown));

    runTo(node, CCShakyTiles3D::create(1, CCSize(4, 4), 2, false), 0.5f);
    const ccQuad3 s = tiled()->tile(CCPoint(3, 3));
    // Tile (3, 3) rests at x 48, and a range of 2 gives offsets from -2 to 1. With shaking in z
    // off, its height stays 0.
    EXPECT_GE(s.bl.x, 48 - 2);
    EXPECT_LE(s.bl.x, 48 + 1);
    EXPECT_EQ(s.bl.z, 0.0f);
}

TEST_F(GridEffectsTest, CopiesAreOfTheirOwnClass) {
    CCActionInterval* effects[] = {
        CCWaves3D::create(1, CCSize(2, 2), 1, 1),       CCFlipX3D::create(1),
        CCFlipY3D::create(1),                           CCLens3D::create(1, CCSize(2, 2), CCPoint(1, 1), 2),
        CCRipple3D::create(1, CCSize(2, 2), CCPoint(), 1, 1, 1), CCShaky3D::create(1, CCSize(2, 2), 1, false),
        CCLiquid::create(1, CCSize(2, 2), 1, 1),        CCWaves::create(1, CCSize(2, 2), 1, 1, true, true),
        CCTwirl::create(1, CCSize(2, 2), CCPoint(), 1, 1), CCPageTurn3D::create(1, CCSize(2, 2)),
        CCShakyTiles3D::create(1, CCSize(2, 2), 1, true), CCShatteredTiles3D::create(1, CCSize(2, 2), 1, true),
        CCShuffleTiles::create(1, CCSize(2, 2), 1),     CCFadeOutTRTiles::create(1, CCSize(2, 2)),
        CCFadeOutBLTiles::create(1, CCSize(2, 2)),      CCFadeOutUpTiles::create(1, CCSize(2, 2)),
        CCFadeOutDownTiles::create(1, CCSize(2, 2)),    CCTurnOffTiles::create(1, CCSize(2, 2), 3),
        CCWavesTiles3D::create(1, CCSize(2, 2), 1, 1),  CCJumpTiles3D::create(1, CCSize(2, 2), 1, 1),
        CCSplitRows::create(1, 2),                      CCSplitCols::create(1, 2),
    };
    for (CCActionInterval* e : effects) {
        ASSERT_NE(e, nullptr);
        CCObject* copy = e->copy()->autorelease();
        // Dereferencing makes typeid report the class of the object itself, so an effect that
        // inherited its parent's copy would be caught.
        EXPECT_EQ(typeid(*copy), typeid(*e));
        EXPECT_NE(e->reverse(), nullptr);
    }
}

TEST_F(GridEffectsTest, RerunsShapeAgainAndThePageTurnEndsFinite) {
    CCLens3D* lens = CCLens3D::create(1, CCSize(4, 3), CCPoint(32, 32), 20);
    // Held by the test because the action runs twice and must outlive its first run.
    lens->retain();
    runTo(node, lens, 0.5f);
    const float bulge = grid3D()->vertex(CCPoint(1, 2)).z;
    EXPECT_GT(bulge, 0.0f);
    runTo(node, lens, 0.5f);  // a new, flat grid: the lens shapes it again
    // Exact equality shows that the second run shapes the flat grid afresh. A lens that thought
    // itself unmoved would leave 0 here.
    EXPECT_EQ(grid3D()->vertex(CCPoint(1, 2)).z, bulge);
    lens->release();

    CCShatteredTiles3D* shatter = CCShatteredTiles3D::create(1, CCSize(4, 4), 4, false);
    shatter->retain();
    runTo(node, shatter, 0.5f);
    // The second run gets new tiles, so the effect must forget that it has already thrown once.
    runTo(node, shatter, 0.5f);
    bool thrown = false;
    // A random throw may leave a tile where it was, so one moved tile among the four of this row
    // is enough.
    for (unsigned int i = 0; i < 4; ++i) {
        thrown = thrown || !same(tiled()->tile(CCPoint(i, 1)), tiled()->originalTile(CCPoint(i, 1)));
    }
    EXPECT_TRUE(thrown);
    shatter->release();

    // Runs to the very end of the turn, the extreme of the curl, where each of the 9 x 7 vertices
    // must still have finite coordinates.
    runTo(node, CCPageTurn3D::create(1, CCSize(8, 6)), 1);
    for (unsigned int i = 0; i <= 8; ++i) {
        for (unsigned int j = 0; j <= 6; ++j) {
            const ccVertex3F v = grid3D()->vertex(CCPoint(i, j));
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        }
    }
}
