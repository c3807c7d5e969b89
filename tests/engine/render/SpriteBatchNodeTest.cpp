// SpriteBatchNodeTest.cpp: batched sprites draw in one call, in tree order, with
// the same pixels as sprites drawn on their own; atlas slots follow the tree.
#include <gtest/gtest.h>

#include <initializer_list>

#include "base/CCArray.h"
#include "nodes/CCNode.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "shaders/ccGLStateCache.h"
#include "support/RenderTestSupport.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

using namespace render_test;

namespace {

// Colours of quadrants 0 and 1 of the test texture, fully opaque, compared exactly against pixels
// read back.
const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};

// Fixture whose sprites and batches share one texture object, because a batch node refuses sprites
// of another texture. The helpers return nodes ready to add, so a test builds a small tree, draws
// it, then checks pixels and atlas slots.
class SpriteBatchNodeTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        texture = makeQuadrantTexture(2);
    }

    // A sprite of one texture quadrant (0 red, 1 green, 2 blue, 3 white), 16x16 on screen.
    CCSprite* quadrantSprite(int quadrant, CCPoint position) {
        // The texture is a 2 by 2 grid of quadrants, each 2 texels wide. Quadrant 2 gives column 0
        // and row 1, so the rect starts at (0, 2); quadrant 3 starts at (2, 2).
        const CCRect rect((quadrant % 2) * 2.0f, (quadrant / 2) * 2.0f, 2, 2);
        CCSprite* sprite = CCSprite::createWithTexture(texture, rect);
        sprite->setPosition(position);
        // 2 points times 8 make 16 pixels, so a sprite at (32, 32) covers 24 to 40 on both axes.
        sprite->setScale(8);
        return sprite;
    }

    // The slot is the index of the sprite's quad in the batch's atlas. It becomes
    // CCSpriteIndexNotInitialized once the sprite has left the batch.
    unsigned int slotOf(CCSprite* sprite) { return sprite->getAtlasIndex(); }

    // A batch node of the texture holding the sprites, drawn once.
    CCSpriteBatchNode* drawnBatch(std::initializer_list<CCSprite*> sprites) {
        // The draw sorts the children and writes pending changes into the atlas, so callers start
        // from settled slots and sprites that are not dirty.
        CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
        for (CCSprite* sprite : sprites) batch->addChild(sprite);
        drawFrame(batch);
        return batch;
    }

    CCTexture2D* texture = nullptr;
};

}  // namespace

// The same little scene, batched and not, gives the same pixels; the batch takes
// one draw call.
TEST_F(SpriteBatchNodeTest, DrawsLikeSeparateSpritesInOneCall) {
    // Builds the scene under whichever parent it is given, a plain node or a batch, so both runs
    // get the same tree of four sprites and one child.
    auto build = [this](CCNode* parent) {
        parent->addChild(quadrantSprite(0, CCPoint(12, 12)));
        CCSprite* rotated = quadrantSprite(1, CCPoint(52, 12));
        rotated->setRotation(45);
        parent->addChild(rotated);
        CCSprite* flipped = quadrantSprite(2, CCPoint(12, 52));
        flipped->setFlipX(true);
        flipped->setOpacity(200);
        parent->addChild(flipped);
        CCSprite* withChild = quadrantSprite(3, CCPoint(52, 52));
        withChild->setColor(ccc3(0, 255, 0));
        // The child has no scale of its own and takes its parent's 8. Its position (0, 0) is the
        // parent's lower left corner, so it is centred on (44, 44) on screen.
        CCSprite* child = CCSprite::createWithTexture(texture, CCRect(0, 0, 2, 2));
        child->setPosition(CCPoint(0, 0));
        withChild->addChild(child, 1);
        parent->addChild(withChild);
    };
    CCNode* plain = CCNode::create();
    build(plain);
    // The counter keeps running across frames, so the tests compare differences rather than
    // absolute values.
    unsigned int before = g_uNumberOfDraws;
    drawFrame(plain);
    // Consecutive plain sprites of one texture share a draw call too.
    EXPECT_EQ(g_uNumberOfDraws - before, 1u);
    // Sampled before the batch is drawn, since that draw replaces the frame. Every fourth pixel in
    // both directions is enough to catch a misplaced sprite.
    std::vector<Pixel> expected;
    for (int y = 2; y < kTargetHeight; y += 4) {
        for (int x = 2; x < kTargetWidth; x += 4) expected.push_back(readPixel(x, y));
    }

    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    build(batch);
    // Four sprites plus the child: a sprite's children take quads in the same atlas as the sprite.
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 5u);
    before = g_uNumberOfDraws;
    drawFrame(batch);
    EXPECT_EQ(g_uNumberOfDraws - before, 1u);
    size_t i = 0;
    for (int y = 2; y < kTargetHeight; y += 4) {
        for (int x = 2; x < kTargetWidth; x += 4, ++i) {
            EXPECT_TRUE(pixelNear(readPixel(x, y), expected[i], 1)) << "at " << x << "," << y;
        }
    }
}

// Red covers 24 to 40 and green 28 to 44, so (33, 33) lies in both and shows whichever has the
// higher slot. Red is added first but with the higher z, so arrival order alone would give the
// wrong result.
TEST_F(SpriteBatchNodeTest, HigherZDrawsOnTop) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    CCSprite* red = quadrantSprite(0, CCPoint(32, 32));
    CCSprite* green = quadrantSprite(1, CCPoint(36, 36));
    batch->addChild(red, 1);
    batch->addChild(green, 0);
    drawFrame(batch);
    EXPECT_EQ(readPixel(33, 33), kRed);
    EXPECT_EQ(slotOf(green), 0u);
    EXPECT_EQ(slotOf(red), 1u);

    // Red at -1 now sorts below green at 0. The slots change places at the next draw, not in this
    // call.
    batch->reorderChild(red, -1);
    drawFrame(batch);
    EXPECT_EQ(readPixel(33, 33), kGreen);
    EXPECT_EQ(slotOf(red), 0u);
    // Reordering children of a batch leaves the arrival counters at 0, on the batch as well as on
    // the moved sprite.
    EXPECT_EQ(batch->getOrderOfArrival(), 0u);
    EXPECT_EQ(red->getOrderOfArrival(), 0u);
}

TEST_F(SpriteBatchNodeTest, ChildrenOfSpritesTakeSlotsInDrawOrder) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    CCSprite* parent = quadrantSprite(0, CCPoint(32, 32));
    CCSprite* behind = quadrantSprite(1, CCPoint(0, 0));
    CCSprite* front = quadrantSprite(2, CCPoint(0, 0));
    parent->addChild(behind, -1);
    parent->addChild(front, 1);
    batch->addChild(parent);
    // Until the first draw the slots follow the order of adding, parent before its children. The
    // draw then sorts by z, which moves the child at -1 ahead of its parent.
    EXPECT_EQ(slotOf(parent), 0u);
    EXPECT_EQ(slotOf(behind), 1u);
    EXPECT_EQ(slotOf(front), 2u);
    drawFrame(batch);
    EXPECT_EQ(slotOf(behind), 0u);
    EXPECT_EQ(slotOf(parent), 1u);
    EXPECT_EQ(slotOf(front), 2u);
    // The descendants array and the atlas must stay in step: entry i of the array owns quad i.
    CCArray* descendants = batch->getDescendants();
    for (unsigned int i = 0; i < descendants->count(); ++i) {
        EXPECT_EQ(static_cast<CCSprite*>(descendants->objectAtIndex(i))->getAtlasIndex(), i);
    }

    // Removing the parent removes its subtree's three quads; later slots move down.
    CCSprite* later = quadrantSprite(3, CCPoint(10, 10));
    batch->addChild(later);
    drawFrame(batch);
    EXPECT_EQ(slotOf(later), 3u);
    batch->removeChild(parent, true);
    // Four quads less the subtree's three leave one, and the later sprite drops from slot 3 to 0.
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 1u);
    EXPECT_EQ(slotOf(later), 0u);
    EXPECT_EQ(slotOf(behind), CCSpriteIndexNotInitialized);

    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);
    EXPECT_EQ(later->getBatchNode(), nullptr);
    EXPECT_EQ(slotOf(later), CCSpriteIndexNotInitialized);
    const unsigned int before = g_uNumberOfDraws;
    drawFrame(batch);
    EXPECT_EQ(g_uNumberOfDraws, before);  // an empty batch issues nothing
}

// The atlas starts with room for 29 quads, and the 30th sprite forces it to grow. The new capacity
// is (29 + 1) * 4 / 3 = 40; quads already stored are kept.
TEST_F(SpriteBatchNodeTest, AtlasGrowsByAThird) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29u);
    for (int i = 0; i < 30; ++i) batch->addChild(quadrantSprite(i % 4, CCPoint(i, i)));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 40u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 30u);
}

TEST_F(SpriteBatchNodeTest, ChangesReachTheAtlas) {
    CCSprite* parent = quadrantSprite(0, CCPoint(32, 32));
    CCSprite* child = quadrantSprite(1, CCPoint(1, 1));
    parent->addChild(child);
    CCSpriteBatchNode* batch = drawnBatch({parent});
    EXPECT_FALSE(parent->isDirty());

    // Both scale setters mark the quad, or the sprite keeps its old size.
    parent->setScale(2, 2);
    EXPECT_TRUE(parent->isDirty());
    drawFrame(batch);
    // Taken by value, so the measurements come from this frame's quad whatever later draws write
    // to the atlas.
    const ccV3F_C4B_T2F_Quad scaled = batch->getTextureAtlas()->getQuads()[slotOf(parent)];
    EXPECT_FLOAT_EQ(scaled.br.vertices.x - scaled.bl.vertices.x, 4.0f);  // 2 points, twice

    // Hidden sprites collapse with their subtree.
    parent->setVisible(false);
    drawFrame(batch);
    // Slots 0 and 1 hold the parent and its child. Hidden sprites keep their slots, with their
    // corners collapsed to zero so that nothing is rasterised.
    const ccV3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
    for (unsigned int i = 0; i < 2; ++i) {
        EXPECT_EQ(quads[i].tr.vertices.x, 0.0f);
        EXPECT_EQ(quads[i].bl.vertices.y, 0.0f);
    }
    EXPECT_EQ(readPixel(32, 32), (Pixel{0, 0, 0, 0}));
}

TEST_F(SpriteBatchNodeTest, OnlySpritesOfTheTextureAreTaken) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    // A different texture object, even with the same quadrant layout, makes the sprite foreign to
    // the batch. Such a sprite and a node that is no sprite are both turned away without becoming
    // children.
    CCSprite* foreign = CCSprite::createWithTexture(makeQuadrantTexture(1));
    batch->addChild(foreign);
    batch->addChild(CCNode::create());
    EXPECT_EQ(batch->getChildren()->count(), 0u);

    CCSprite* member = quadrantSprite(0, CCPoint(5, 5));
    batch->addChild(member);
    // The rule reaches down the tree: a sprite already in a batch refuses the same kinds of
    // children, as their quads would have to go in the same atlas.
    member->addChild(CCSprite::createWithTexture(makeQuadrantTexture(1)));
    member->addChild(CCNode::create());
    // The children array may be null while no child has been accepted, which counts as zero here.
    EXPECT_EQ(member->getChildren() == nullptr ? 0u : member->getChildren()->count(), 0u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 1u);

    batch->removeChild(foreign, true);  // not a child: ignored
    // The batch has one child, so index 7 is out of range and the call changes nothing.
    batch->removeChildAtIndex(7, true);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 1u);
}

// Tiles added without a quad keep the descendants in slot order.
TEST_F(SpriteBatchNodeTest, ChildWithoutQuadKeepsSlotOrder) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    CCSprite* tiles[3];
    for (int i = 0; i < 3; ++i) {
        tiles[i] = quadrantSprite(i, CCPoint(0, 0));
        // This fills atlas slots 0 to 2 without making the tiles children of the batch, so the
        // descendants list has to be built separately below.
        batch->insertSpriteQuadAt(tiles[i], static_cast<unsigned int>(i));
    }
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 3u);
    // The second argument serves as the slot number. Added as 2, 0, 1, the list grows from [2] to
    // [0, 2] to [0, 1, 2], so arrival order must not decide the position.
    batch->addChildWithoutQuad(tiles[2], 2, 0);
    batch->addChildWithoutQuad(tiles[0], 0, 0);
    batch->addChildWithoutQuad(tiles[1], 1, 0);
    CCArray* descendants = batch->getDescendants();
    ASSERT_EQ(descendants->count(), 3u);
    for (unsigned int i = 0; i < 3; ++i) {
        EXPECT_EQ(static_cast<CCSprite*>(descendants->objectAtIndex(i))->getAtlasIndex(), i);
    }
    // Removing slot 0 moves the two remaining tiles down by one, which works only if the
    // descendants are in slot order.
    batch->removeChild(tiles[0], true);
    EXPECT_EQ(tiles[1]->getAtlasIndex(), 0u);
    EXPECT_EQ(tiles[2]->getAtlasIndex(), 1u);
}

// Initialised again, a batched sprite keeps its slot and shows its new look
// there (none, for init); another batch node re-initialised lets its sprites
// go before it drops the atlas their quads are in.
TEST_F(SpriteBatchNodeTest, InitialisingAgainKeepsTheAtlasWhole) {
    CCSprite* red = quadrantSprite(0, CCPoint(12, 12));
    CCSprite* green = quadrantSprite(1, CCPoint(52, 12));
    CCSpriteBatchNode* batch = drawnBatch({red, green});
    EXPECT_EQ(readPixel(12, 12), kRed);

    // A bare init leaves the sprite without a texture, yet it stays in the batch and holds slot 0.
    // Its quad shows nothing, and green in slot 1 is undisturbed.
    ASSERT_TRUE(red->init());
    EXPECT_EQ(red->getBatchNode(), batch);
    EXPECT_EQ(slotOf(red), 0u);
    drawFrame(batch);
    EXPECT_EQ(readPixel(12, 12), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(readPixel(52, 12), kGreen);

    batch->removeChild(red, true);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 1u);
    EXPECT_EQ(slotOf(green), 0u);
    drawFrame(batch);
    EXPECT_EQ(readPixel(52, 12), kGreen);

    // A sprite with a child keeps it: moving the sprite moves the child's quad.
    CCSprite* child = quadrantSprite(1, CCPoint(1, 1));
    green->addChild(child);
    drawFrame(batch);
    // The rect is that of quadrant 1, so the sprite looks the same. What is tested is that the
    // child remains attached and the sprite stays at x 52.
    ASSERT_TRUE(green->initWithTexture(texture, CCRect(2, 0, 2, 2)));
    drawFrame(batch);
    const float childX = batch->getTextureAtlas()->getQuads()[slotOf(child)].bl.vertices.x;
    green->setPosition(CCPoint(40, 12));
    drawFrame(batch);
    // Moving the sprite from x 52 to 40 shifts it by -12, and the child's quad must follow by the
    // same amount.
    EXPECT_FLOAT_EQ(batch->getTextureAtlas()->getQuads()[slotOf(child)].bl.vertices.x, childX - 12);
    green->setPosition(CCPoint(52, 12));
    green->removeChild(child, true);

    // Initialising the batch again drops its children, so this reference keeps green alive for the
    // checks below.
    green->retain();
    ASSERT_TRUE(batch->initWithTexture(texture, 4));
    EXPECT_EQ(batch->getChildren()->count(), 0u);
    EXPECT_EQ(green->getBatchNode(), nullptr);
    // Both links must be cleared, or the sprite would go on writing its quad into an atlas that
    // the batch has replaced.
    EXPECT_EQ(green->getTextureAtlas(), nullptr);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);
    green->setOpacity(100);
    drawFrame(green);
    // Drawn on its own over an empty frame, full green at opacity 100 gives 255 * 100 / 255 = 100,
    // with 2 allowed for rounding.
    EXPECT_NEAR(readPixel(52, 12).g, 100, 2);
    green->release();
}
