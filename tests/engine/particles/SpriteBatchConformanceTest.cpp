// SpriteBatchConformanceTest.cpp: the answers the sprite batch node, the sprites
// it holds and the parallax node owe their callers: atlas slots checked over
// long random runs of additions, removals and reorderings (every run must leave
// the atlas in the order the tree draws in), index answers, and the pixels a
// batch paints against the same sprites drawn on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include "ParticleTestSupport.h"
#include "base/CCArray.h"
#include "director/CCDirector.h"
#include "nodes/CCNode.h"
#include "particle_nodes/CCParticleBatchNode.h"
#include "particle_nodes/CCParticlePresets.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "tilemap_parallax_nodes/CCParallaxNode.h"
#include "tilemap_parallax_nodes/CCTileMapAtlas.h"

using namespace particle_test;

namespace {

class SpriteBatchConformanceTest : public ParticleTest {};

}  // namespace

namespace {

// The sprites of a batch's tree in the order it draws them: under each node, its
// children of negative z, the node, then the others, in children order.
void drawOrder(CCNode* node, bool isBatch, std::vector<CCSprite*>* out) {
    CCArray* children = node->getChildren();
    const unsigned int count = children != nullptr ? children->count() : 0;
    for (unsigned int i = 0; i < count; ++i) {
        CCNode* child = static_cast<CCNode*>(children->objectAtIndex(i));
        if (child->getZOrder() < 0) drawOrder(child, false, out);
    }
    if (!isBatch) out->push_back(static_cast<CCSprite*>(node));
    for (unsigned int i = 0; i < count; ++i) {
        CCNode* child = static_cast<CCNode*>(children->objectAtIndex(i));
        if (child->getZOrder() >= 0) drawOrder(child, false, out);
    }
}

}  // namespace

// Sprites are added to the batch and under batched sprites (to any depth),
// removed with their subtrees and given new z orders, at random. At every step
// the descendants hold one quad each at their own atlas index; after every visit
// the atlas is in the order the tree draws in, each quad still the one its
// sprite wrote, and every children array is sorted by z order.
TEST_F(SpriteBatchConformanceTest, SpriteBatchSlotsFollowTheTreeThroughRandomChanges) {
    CCTexture2D* texture = solidTexture(ccc4(255, 255, 255, 255));
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, 3);
    std::mt19937 random(5);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned int>(n)); };

    // Each sprite is told apart by the red and green of its quad's colour.
    std::vector<CCSprite*> pool;
    for (int k = 0; k < 24; ++k) {
        CCSprite* sprite = CCSprite::createWithTexture(texture);
        sprite->setColor(ccc3(static_cast<GLubyte>(10 + k), static_cast<GLubyte>(100 + k), 7));
        sprite->setPosition(CCPoint(static_cast<float>(k), static_cast<float>(2 * k)));
        sprite->retain();
        pool.push_back(sprite);
    }
    auto idOf = [](const ccV3F_C4B_T2F_Quad& q) { return q.tl.colors.r - 10; };
    auto indexOf = [&pool](CCSprite* s) {
        return static_cast<int>(std::find(pool.begin(), pool.end(), s) - pool.begin());
    };
    auto inBatch = [batch](CCSprite* s) { return s->getBatchNode() == batch; };

    auto checkSlots = [&](int step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        CCArray* descendants = batch->getDescendants();
        std::vector<CCSprite*> tree;
        drawOrder(batch, true, &tree);
        ASSERT_EQ(descendants->count(), tree.size());
        ASSERT_EQ(batch->getTextureAtlas()->getTotalQuads(), tree.size());
        for (unsigned int i = 0; i < descendants->count(); ++i) {
            CCSprite* s = static_cast<CCSprite*>(descendants->objectAtIndex(i));
            EXPECT_EQ(s->getAtlasIndex(), i);
            EXPECT_EQ(idOf(batch->getTextureAtlas()->getQuads()[i]), indexOf(s)) << "slot " << i;
            EXPECT_TRUE(inBatch(s));
        }
    };
    auto checkVisited = [&](int step) {
        SCOPED_TRACE(testing::Message() << "visit after step " << step);
        std::vector<CCSprite*> tree;
        drawOrder(batch, true, &tree);
        CCArray* descendants = batch->getDescendants();
        for (unsigned int i = 0; i < tree.size(); ++i) {
            EXPECT_EQ(indexOf(static_cast<CCSprite*>(descendants->objectAtIndex(i))), indexOf(tree[i]))
                << "slot " << i;
            CCArray* children = tree[i]->getChildren();
            for (unsigned int c = 1; children != nullptr && c < children->count(); ++c) {
                EXPECT_LE(static_cast<CCNode*>(children->objectAtIndex(c - 1))->getZOrder(),
                          static_cast<CCNode*>(children->objectAtIndex(c))->getZOrder());
            }
            // The quad the sprite wrote in its visit sits at its slot.
            const ccV3F_C4B_T2F_Quad& q = batch->getTextureAtlas()->getQuads()[i];
            EXPECT_EQ(q.tl.colors.g, 100 + indexOf(tree[i]));
        }
    };

    int adds = 0, nested = 0, removals = 0, reorders = 0;
    for (int step = 0; step < 400; ++step) {
        CCSprite* s = pool[static_cast<size_t>(pick(static_cast<int>(pool.size())))];
        const int z = pick(5) - 2;
        switch (pick(5)) {
            case 0:
                if (s->getParent() == nullptr) {
                    batch->addChild(s, z);
                    ++adds;
                }
                break;
            case 1: {
                CCSprite* parent = pool[static_cast<size_t>(pick(static_cast<int>(pool.size())))];
                if (s->getParent() == nullptr && parent != s && inBatch(parent)) {
                    parent->addChild(s, z);
                    ++nested;
                }
                break;
            }
            case 2:
                if (s->getParent() != nullptr) {
                    s->getParent()->removeChild(s, true);
                    EXPECT_EQ(s->getBatchNode(), nullptr);
                    EXPECT_EQ(s->getAtlasIndex(), CCSpriteIndexNotInitialized);
                    ++removals;
                }
                break;
            case 3:
                if (s->getParent() != nullptr) {
                    s->getParent()->reorderChild(s, z);
                    ++reorders;
                }
                break;
            default:
                batch->visit();
                checkVisited(step);
                break;
        }
        checkSlots(step);
        if (HasFailure()) break;
    }
    batch->visit();
    checkVisited(-1);
    EXPECT_GT(adds, 20);
    EXPECT_GT(nested, 10);
    EXPECT_GT(removals, 20);
    EXPECT_GT(reorders, 20);

    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);
    for (CCSprite* s : pool) {
        EXPECT_EQ(s->getAtlasIndex(), CCSpriteIndexNotInitialized);
        s->release();
    }
}

// The batch node's index answers on a small tree after a visit put it in draw
// order: a1(-2) a2(-1) A a3(1) a3x(0) B at slots 0 to 5.
TEST_F(SpriteBatchConformanceTest, SpriteBatchIndexAnswersFollowTheTree) {
    CCTexture2D* texture = solidTexture(ccc4(255, 255, 255, 255));
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    auto sprite = [texture] { return CCSprite::createWithTexture(texture); };
    CCSprite* A = sprite();
    CCSprite* a1 = sprite();
    CCSprite* a2 = sprite();
    CCSprite* a3 = sprite();
    CCSprite* a3x = sprite();
    CCSprite* B = sprite();
    A->addChild(a1, -2);
    A->addChild(a2, -1);
    A->addChild(a3, 1);
    a3->addChild(a3x, 0);
    batch->addChild(A, 0);
    batch->addChild(B, 1);
    batch->visit();
    CCSprite* const order[] = {a1, a2, A, a3, a3x, B};
    for (unsigned int i = 0; i < 6; ++i) EXPECT_EQ(order[i]->getAtlasIndex(), i);

    EXPECT_EQ(batch->highestAtlasIndexInChild(A), 4u);
    EXPECT_EQ(batch->lowestAtlasIndexInChild(A), 0u);
    EXPECT_EQ(batch->highestAtlasIndexInChild(B), 5u);
    EXPECT_EQ(batch->lowestAtlasIndexInChild(a3), 4u);
    struct Case {
        CCSprite* sprite;
        int z;
        unsigned int expected;
    };
    const Case kCases[] = {
        {A, 0, 0},     // first child of the batch
        {B, 1, 5},     // after the highest slot of its previous sibling
        {a1, -2, 2},   // first child, behind: its parent's slot
        {a1, 3, 3},    // first child, in front: after its parent
        {a2, -1, 1},   // behind, after a sibling behind
        {a3, 1, 3},    // in front, after a sibling behind: after the parent
        {a3, -5, 2},   // behind, after a sibling behind
        {a3x, 0, 4},   // first child of a3, in front
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.sprite->getAtlasIndex() << " at z " << c.z);
        EXPECT_EQ(batch->atlasIndexForChild(c.sprite, c.z), c.expected);
    }

    EXPECT_EQ(batch->rebuildIndexInOrder(batch, 0), 6u);
    for (unsigned int i = 0; i < 6; ++i) EXPECT_EQ(order[i]->getAtlasIndex(), i);
    EXPECT_EQ(batch->rebuildIndexInOrder(A, 10), 15u);
    for (unsigned int i = 0; i < 5; ++i) EXPECT_EQ(order[i]->getAtlasIndex(), 10 + i) << i;
    EXPECT_EQ(B->getAtlasIndex(), 5u);
}

// insertChild places a sprite's subtree in draw order around the slot it is
// given; the atlas grows by a third of its capacity plus one each time it is full.
TEST_F(SpriteBatchConformanceTest, SpriteBatchInsertsSubtreesAndGrowsByAThird) {
    CCTexture2D* texture = solidTexture(ccc4(255, 255, 255, 255));
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    auto sprite = [texture] { return CCSprite::createWithTexture(texture); };
    CCSprite* X = sprite();
    CCSprite* Y = sprite();
    batch->addChild(X);
    batch->addChild(Y);
    CCSprite* P = sprite();
    CCSprite* behind = sprite();
    CCSprite* front = sprite();
    P->addChild(behind, -1);
    P->addChild(front, 1);
    batch->insertChild(P, 1);
    CCSprite* const order[] = {X, behind, P, front, Y};
    CCArray* descendants = batch->getDescendants();
    ASSERT_EQ(descendants->count(), 5u);
    for (unsigned int i = 0; i < 5; ++i) {
        EXPECT_EQ(descendants->objectAtIndex(i), order[i]) << i;
        EXPECT_EQ(order[i]->getAtlasIndex(), i);
    }
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 5u);

    unsigned int capacities[] = {29, 40, 54, 73, 98};
    for (unsigned int expected : capacities) {
        EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), expected);
        batch->increaseAtlasCapacity();
    }
}

// Scripts may hand removeSpriteFromAtlas a child of the batch node (it holds
// the child): the child loses its quad and stays a child. The visits after it
// keep every other sprite's quad at the sprite's own slot; no sprite is drawn
// twice or lost.
TEST_F(SpriteBatchConformanceTest, AChildTakenOutOfTheAtlasLeavesTheOthersInPlace) {
    CCTexture2D* texture = solidTexture(ccc4(255, 255, 255, 255));
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    auto make = [texture](int k) {
        CCSprite* s = CCSprite::createWithTexture(texture);
        s->setColor(ccc3(static_cast<GLubyte>(10 + k), 0, 0));
        s->setPosition(CCPoint(static_cast<float>(10 * k), 5));
        return s;
    };
    CCSprite* sprites[] = {make(0), make(1), make(2), make(3)};
    batch->addChild(sprites[0]);
    batch->addChild(sprites[1]);
    batch->addChild(sprites[2]);
    batch->visit();

    batch->removeSpriteFromAtlas(sprites[1]);
    auto expectInPlace = [&](const char* when) {
        SCOPED_TRACE(when);
        CCArray* descendants = batch->getDescendants();
        ASSERT_EQ(batch->getTextureAtlas()->getTotalQuads(), descendants->count());
        for (unsigned int i = 0; i < descendants->count(); ++i) {
            CCSprite* s = static_cast<CCSprite*>(descendants->objectAtIndex(i));
            EXPECT_EQ(s->getAtlasIndex(), i);
            const ccV3F_C4B_T2F_Quad& q = batch->getTextureAtlas()->getQuads()[i];
            EXPECT_EQ(q.bl.colors.r, s->getColor().r) << "slot " << i;
            EXPECT_EQ(q.bl.vertices.x, s->getPosition().x - 2) << "slot " << i;
        }
    };
    batch->visit();
    expectInPlace("visited without it");
    batch->addChild(sprites[3], -1);
    batch->visit();
    expectInPlace("another sprite added in front");
    EXPECT_EQ(batch->getDescendants()->count(), 3u);
    batch->removeChild(sprites[1], true);
    batch->visit();
    expectInPlace("the child removed");
    EXPECT_EQ(batch->getDescendants()->count(), 3u);
}

// A parallax child sits at offset plus ratio times the node's own position when
// added, and at -abs + abs * ratio + offset after a visit, abs being the sum of
// the positions of the node and all its ancestors; a visit at an unchanged
// absolute position leaves the children where they are.
TEST_F(SpriteBatchConformanceTest, ParallaxChildrenFollowTheAbsolutePosition) {
    CCNode* grandparent = CCNode::create();
    CCNode* parent = CCNode::create();
    CCParallaxNode* parallax = CCParallaxNode::create();
    grandparent->addChild(parent);
    parent->addChild(parallax);
    grandparent->setPosition(CCPoint(100, -40));
    grandparent->setScale(3);  // scales do not enter the sum
    parent->setPosition(CCPoint(20, 10));
    parallax->setPosition(CCPoint(4, 6));
    struct Case {
        CCPoint ratio, offset;
    };
    const Case kCases[] = {
        {CCPoint(0.5f, 0), CCPoint(0, 100)},
        {CCPoint(1, 1), CCPoint(3, 4)},
        {CCPoint(0, 0), CCPoint(-7, 9)},
        {CCPoint(2, -0.25f), CCPoint(0, 0)},
    };
    std::vector<CCNode*> children;
    for (const Case& c : kCases) {
        CCNode* child = CCNode::create();
        parallax->addChild(child, 0, c.ratio, c.offset);
        EXPECT_EQ(child->getPosition(), CCPoint(4 * c.ratio.x + c.offset.x, 6 * c.ratio.y + c.offset.y));
        children.push_back(child);
    }
    auto expectAt = [&](CCPoint abs) {
        for (size_t i = 0; i < children.size(); ++i) {
            const Case& c = kCases[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(children[i]->getPosition(),
                      CCPoint(-abs.x + abs.x * c.ratio.x + c.offset.x, -abs.y + abs.y * c.ratio.y + c.offset.y));
        }
    };
    parallax->visit();
    expectAt(CCPoint(124, -24));
    children[1]->setPosition(CCPoint(1, 1));
    parallax->visit();
    EXPECT_EQ(children[1]->getPosition(), CCPoint(1, 1)) << "nothing moved";
    grandparent->setPosition(CCPoint(-30, 50));
    parallax->visit();
    expectAt(CCPoint(-6, 66));
}

// Random trees of sprites, nested and in every z order, turned, flipped,
// anchored and tinted, changed after their first frame, paint the same pixels
// under a batch node as on their own; small and large trees alike.
TEST_F(SpriteBatchConformanceTest, BatchedSpriteTreesPaintWhatTheyPaintAlone) {
    CCTexture2D* texture = render_test::makeQuadrantTexture(2);
    for (int sprites : {12, 60}) {
        for (unsigned int seed = 1; seed <= 10; ++seed) {
            SCOPED_TRACE(testing::Message() << sprites << " sprites, seed " << seed);
            auto scene = [&](CCNode* root) {
                std::mt19937 random(seed);
                auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned int>(n)); };
                std::vector<CCSprite*> all;
                for (int k = 0; k < sprites; ++k) {
                    const int quadrant = pick(4);
                    CCSprite* s = CCSprite::createWithTexture(
                        texture, CCRect(static_cast<float>(quadrant % 2 * 2), static_cast<float>(quadrant / 2 * 2), 2, 2));
                    s->setPosition(CCPoint(static_cast<float>(pick(56) + 4), static_cast<float>(pick(56) + 4)));
                    s->setScale(static_cast<float>(2 + pick(4)));
                    s->setRotation(90.0f * static_cast<float>(pick(4)));
                    s->setFlipX(pick(2) == 0);
                    s->setFlipY(pick(2) == 0);
                    s->setAnchorPoint(CCPoint(0.5f * static_cast<float>(pick(3)), 0.5f * static_cast<float>(pick(3))));
                    s->setColor(ccc3(255, pick(2) == 0 ? 255 : 128, 255));
                    s->setOpacity(pick(2) == 0 ? 255 : 128);
                    const int z = pick(5) - 2;
                    if (all.empty() || pick(3) == 0) {
                        root->addChild(s, z);
                    } else {
                        CCSprite* parent = all[static_cast<size_t>(pick(static_cast<int>(all.size())))];
                        s->setPosition(CCPoint(static_cast<float>(pick(3)), static_cast<float>(pick(3))));
                        s->setScale(1);
                        parent->addChild(s, z);
                    }
                    all.push_back(s);
                }
                Frame first = renderFrame(root);
                for (int change = 0; change < sprites / 3; ++change) {
                    CCSprite* s = all[static_cast<size_t>(pick(static_cast<int>(all.size())))];
                    switch (pick(8)) {
                        case 0: {
                            // A plain node moves a child reordered to its own z
                            // behind its equals; a batch node leaves it.
                            const int z = pick(5) - 2;
                            if (s->getParent() != nullptr && z != s->getZOrder()) s->getParent()->reorderChild(s, z);
                            break;
                        }
                        case 1:
                            s->setVisible(!s->isVisible());
                            break;
                        case 2:
                            s->setPosition(s->getPosition() + CCPoint(static_cast<float>(pick(3)), 1));
                            break;
                        case 3:
                            s->setRotation(90.0f * static_cast<float>(pick(4)));
                            break;
                        case 4:
                            s->setFlipX(!s->isFlipX());
                            break;
                        case 5:
                            s->setScaleX(static_cast<float>(1 + pick(4)));
                            break;
                        case 6:
                            s->setOpacity(static_cast<GLubyte>(60 * pick(5)));
                            break;
                        default:
                            if (pick(2) == 0 && s->getParent() != root) s->removeFromParentAndCleanup(true);
                            break;
                    }
                }
                auto result = std::make_pair(first, renderFrame(root));
                if (CCSpriteBatchNode* b = dynamic_cast<CCSpriteBatchNode*>(root)) {
                    // The batch's records follow its drawing order: each sprite in
                    // the tree's order holds the quad of its place.
                    std::vector<CCSprite*> tree;
                    drawOrder(b, true, &tree);
                    CCArray* d = b->getDescendants();
                    EXPECT_EQ(tree.size(), d->count());
                    EXPECT_EQ(d->count(), b->getTextureAtlas()->getTotalQuads());
                    for (unsigned int i = 0; i < tree.size() && i < d->count(); ++i) {
                        CCSprite* x = static_cast<CCSprite*>(d->objectAtIndex(i));
                        EXPECT_EQ(x, tree[i]) << "descendant " << i;
                        EXPECT_EQ(x->getAtlasIndex(), i) << "descendant " << i;
                    }
                    for (size_t i = 0; i < all.size(); ++i) {
                        CCArray* ch = all[i]->getChildren();
                        for (unsigned int c = 1; ch != nullptr && c < ch->count(); ++c) {
                            EXPECT_LE(static_cast<CCNode*>(ch->objectAtIndex(c - 1))->getZOrder(),
                                      static_cast<CCNode*>(ch->objectAtIndex(c))->getZOrder())
                                << "children of sprite " << i;
                        }
                    }
                }
                return result;
            };
            const auto alone = scene(CCNode::create());
            const auto batched = scene(CCSpriteBatchNode::createWithTexture(texture, 4));
            for (int frame = 0; frame < 2; ++frame) {
                const render_test::Bytes& a = frame == 0 ? alone.first.pixels : alone.second.pixels;
                const render_test::Bytes& b = frame == 0 ? batched.first.pixels : batched.second.pixels;
                int differing = 0;
                int lit = 0;
                for (size_t i = 0; i < a.size(); ++i) {
                    if (std::abs(a[i] - b[i]) > 1) ++differing;
                    if (i % 4 == 3 && a[i] != 0) ++lit;
                }
                EXPECT_EQ(differing, 0) << "frame " << frame;
                EXPECT_GT(lit, 60) << "frame " << frame;
            }
        }
    }
}

// The tile helpers put quads into the atlas without descendants and let some
// of them become children without moving their quads (tile layers do so); a
// script's reorderBatch(true) must not then re-sort the atlas as if every quad
// had a sprite: the tile sprites keep their slots, and the quads of the tiles
// without sprites stay where they are.
TEST_F(SpriteBatchConformanceTest, ReorderingABatchOfTilesKeepsEveryTileInItsSlot) {
    CCTexture2D* texture = solidTexture(ccc4(255, 255, 255, 255));
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    CCSprite* tiles[4];
    for (unsigned int i = 0; i < 4; ++i) {
        tiles[i] = CCSprite::createWithTexture(texture);
        tiles[i]->setPosition(CCPoint(8.0f + 16 * static_cast<float>(i), 32));
        batch->insertSpriteQuadAt(tiles[i], i);
    }
    batch->addChildWithoutQuad(tiles[3], 3, 3);
    batch->addChildWithoutQuad(tiles[2], 2, 2);
    batch->reorderBatch(true);
    drawFrame(batch);
    EXPECT_EQ(tiles[2]->getAtlasIndex(), 2u);
    EXPECT_EQ(tiles[3]->getAtlasIndex(), 3u);

    // Moved, each tile sprite rewrites its own quad; every tile is drawn once.
    tiles[2]->setPosition(tiles[2]->getPosition() + CCPoint(0, 16));
    tiles[3]->setPosition(tiles[3]->getPosition() + CCPoint(0, 16));
    drawFrame(batch);
    const int lit[][2] = {{8, 32}, {24, 32}, {40, 48}, {56, 48}};
    for (const auto& p : lit) EXPECT_EQ(readPixel(p[0], p[1]).a, 255) << p[0] << "," << p[1];
    const int dark[][2] = {{40, 32}, {56, 32}};
    for (const auto& p : dark) EXPECT_EQ(readPixel(p[0], p[1]).a, 0) << p[0] << "," << p[1];
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 4u);
}

