// ParticleBatchNodeTest.cpp: several systems drawn by one batch in one call, their
// runs of atlas quads through additions, removals and reordering, and what the
// batch refuses.
#include <gtest/gtest.h>

#include "ParticleTestSupport.h"
#include "base/CCArray.h"
#include "nodes/CCNode.h"
#include "particle_nodes/CCParticleBatchNode.h"
#include "shaders/ccGLStateCache.h"
#include "shaders/ccQuadQueue.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

using namespace particle_test;
using render_test::Pixel;

namespace {

const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kBlack{0, 0, 0, 0};

class ParticleBatchNodeTest : public ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        white = solidTexture(ccc4(255, 255, 255, 255));
        batch = CCParticleBatchNode::createWithTexture(white);
    }

    // A system of `count` particles with one still particle of size 12 at
    // `position`, in `color`.
    CCParticleSystemQuad* coloured(unsigned int count, CCPoint position, ccColor4F color) {
        CCParticleSystemQuad* system = makeSystem(count);
        system->setTexture(white);
        system->setStartSize(12);
        system->setStartColor(color);
        system->setEndColor(color);
        system->setPosition(position);
        system->setTotalParticles(count);
        return system;
    }

    CCTextureAtlas* atlas() { return batch->getTextureAtlas(); }

    CCTexture2D* white = nullptr;
    CCParticleBatchNode* batch = nullptr;
};

}  // namespace

TEST_F(ParticleBatchNodeTest, RunsFollowTheChildOrder) {
    CCParticleSystemQuad* a = makeSystem(10);
    CCParticleSystemQuad* b = makeSystem(20);
    CCParticleSystemQuad* c = makeSystem(30);
    batch->addChild(a);
    batch->addChild(b);
    batch->addChild(c);
    EXPECT_EQ(a->getAtlasIndex(), 0u);
    EXPECT_EQ(b->getAtlasIndex(), 10u);
    EXPECT_EQ(c->getAtlasIndex(), 30u);
    EXPECT_EQ(atlas()->getTotalQuads(), 60u);
    EXPECT_EQ(a->getBatchNode(), batch);
    EXPECT_EQ(a->getQuads(), nullptr) << "a batched system has no quads of its own";

    b->retain();
    batch->removeChild(b, true);
    EXPECT_EQ(c->getAtlasIndex(), 10u);
    EXPECT_EQ(atlas()->getTotalQuads(), 40u);
    EXPECT_EQ(b->getBatchNode(), nullptr);
    EXPECT_EQ(b->getParent(), nullptr);
    ASSERT_NE(b->getQuads(), nullptr) << "standalone again";
    EXPECT_EQ(b->getTexture(), white) << "with the batch's texture";
    b->update(0.01f);
    drawFrame(b);
    EXPECT_FALSE(readPixel(32, 32) == kBlack);
    b->release();

    batch->removeChildAtIndex(0, true);
    EXPECT_EQ(c->getAtlasIndex(), 0u);
    EXPECT_EQ(atlas()->getTotalQuads(), 30u);
    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(atlas()->getTotalQuads(), 0u);
    EXPECT_EQ(batch->getChildrenCount(), 0u);
}

TEST_F(ParticleBatchNodeTest, SeveralSystemsDrawInOneCall) {
    CCParticleSystemQuad* left = coloured(1, CCPoint(12, 12), ccc4f(1, 0, 0, 1));
    CCParticleSystemQuad* right = coloured(1, CCPoint(52, 52), ccc4f(0, 1, 0, 1));
    CCParticleSystemQuad* third = coloured(1, CCPoint(12, 52), ccc4f(1, 0, 0, 1));
    batch->addChild(left);
    batch->addChild(right);
    batch->addChild(third);
    for (CCParticleSystemQuad* s : {left, right, third}) {
        s->update(0.01f);
        ASSERT_EQ(s->getParticleCount(), 1u);
    }
    const unsigned int before = g_uNumberOfDraws;
    drawFrame(batch);
    EXPECT_EQ(g_uNumberOfDraws - before, 1u);
    EXPECT_EQ(readPixel(12, 12), kRed);
    EXPECT_EQ(readPixel(52, 52), kGreen);
    EXPECT_EQ(readPixel(12, 52), kRed);
    EXPECT_EQ(readPixel(52, 12), kBlack);
    EXPECT_EQ(readPixel(32, 32), kBlack);

    // A particle's death collapses its quad; the others stay.
    right->getParticles()[0].timeToLive = 0.0001f;
    right->setEmissionRate(0);
    right->update(0.01f);
    EXPECT_EQ(right->getParticleCount(), 0u);
    drawFrame(batch);
    EXPECT_EQ(readPixel(52, 52), kBlack);
    EXPECT_EQ(readPixel(12, 12), kRed);

    // Initialised again with its count, a batched system starts empty: its old
    // particles no longer show.
    ASSERT_TRUE(left->initWithTotalParticles(1));
    EXPECT_EQ(left->getBatchNode(), batch);
    drawFrame(batch);
    EXPECT_EQ(readPixel(12, 12), kBlack);
    EXPECT_EQ(readPixel(12, 52), kRed);

    // An empty batch draws nothing at all.
    CCParticleBatchNode* empty = CCParticleBatchNode::createWithTexture(white);
    const unsigned int emptyBefore = g_uNumberOfDraws;
    drawFrame(empty);
    EXPECT_EQ(g_uNumberOfDraws, emptyBefore);
}

// The batch's quads go to GL in one draw even where a chunk of submission ends
// among them (the chunk ends after them), and paint what they paint unchunked.
TEST_F(ParticleBatchNodeTest, OneDrawRunsPastTheEndOfAChunk) {
    CCNode* root = CCNode::create();
    root->addChild(batch);
    const CCPoint places[] = {CCPoint(12, 12), CCPoint(52, 52), CCPoint(12, 52)};
    for (const CCPoint& place : places) {
        CCParticleSystemQuad* system = coloured(5, place, ccc4f(1, 0, 0, 1));
        batch->addChild(system);
        system->update(0.01f);
        ASSERT_EQ(system->getParticleCount(), 5u);
    }
    ccQuadQueueSetChunk(0);
    drawFrame(root);
    const Pixel unchunked[] = {readPixel(12, 12), readPixel(52, 52), readPixel(12, 52), readPixel(52, 12)};
    ccQuadQueueSetChunk(4, 1);
    const unsigned int before = g_uNumberOfDraws;
    drawFrame(root);
    const unsigned int draws = g_uNumberOfDraws - before;
    ccQuadQueueSetChunk(kCCQuadQueueChunk, kCCQuadQueueChunkGrowth, kCCQuadQueueChunkSpread);
    EXPECT_EQ(draws, 1u) << "15 quads in chunks of 4";
    const Pixel chunked[] = {readPixel(12, 12), readPixel(52, 52), readPixel(12, 52), readPixel(52, 12)};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(chunked[i], unchunked[i]);
    EXPECT_EQ(unchunked[0], kRed);
    EXPECT_EQ(unchunked[3], kBlack);
}

// Equal z orders keep the order of arrival; reordering moves a system's run and
// what is drawn on top.
TEST_F(ParticleBatchNodeTest, ReorderingMovesRunsAndDrawingOrder) {
    CCParticleSystemQuad* red = coloured(10, CCPoint(32, 32), ccc4f(1, 0, 0, 1));
    CCParticleSystemQuad* green = coloured(20, CCPoint(32, 32), ccc4f(0, 1, 0, 1));
    batch->addChild(red, 0);
    batch->addChild(green, 0);
    red->update(0.01f);
    green->update(0.01f);
    EXPECT_EQ(red->getAtlasIndex(), 0u);
    EXPECT_EQ(green->getAtlasIndex(), 10u);
    drawFrame(batch);
    EXPECT_EQ(readPixel(32, 32), kGreen) << "the later child draws on top";

    batch->reorderChild(red, 0);
    EXPECT_EQ(red->getAtlasIndex(), 0u) << "the same z changes nothing";

    batch->reorderChild(red, 5);
    EXPECT_EQ(red->getZOrder(), 5);
    EXPECT_EQ(batch->getChildren()->objectAtIndex(1), red);
    EXPECT_EQ(green->getAtlasIndex(), 0u);
    EXPECT_EQ(red->getAtlasIndex(), 20u);
    const ccV3F_C4B_T2F_Quad& moved = atlas()->getQuads()[20];
    EXPECT_EQ(moved.tl.colors.r, 255);
    EXPECT_EQ(moved.tl.colors.g, 0);
    drawFrame(batch);
    EXPECT_EQ(readPixel(32, 32), kRed);

    // Back below: z -1 puts it first again.
    batch->reorderChild(red, -1);
    EXPECT_EQ(red->getAtlasIndex(), 0u);
    EXPECT_EQ(green->getAtlasIndex(), 10u);
    drawFrame(batch);
    EXPECT_EQ(readPixel(32, 32), kGreen);

    // A new child of z 0 goes between them.
    CCParticleSystemQuad* middle = makeSystem(5);
    batch->addChild(middle, 0, 42);
    EXPECT_EQ(middle->getTag(), 42);
    EXPECT_EQ(batch->getChildren()->indexOfObject(middle), 2u);
    EXPECT_EQ(middle->getAtlasIndex(), 30u);
}

TEST_F(ParticleBatchNodeTest, TheFirstChildDecidesTheBlendFunction) {
    CCParticleSystemQuad* additive = makeSystem(2);
    additive->setBlendAdditive(true);
    batch->addChild(additive);
    EXPECT_EQ(batch->getBlendFunc().src, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(batch->getBlendFunc().dst, static_cast<GLenum>(GL_ONE));
    CCParticleSystemQuad* plain = makeSystem(2);
    batch->addChild(plain);
    EXPECT_EQ(batch->getBlendFunc().dst, static_cast<GLenum>(GL_ONE));

    // A straight-alpha texture turns the default blend into the straight one.
    CCParticleBatchNode* other = CCParticleBatchNode::createWithTexture(nullptr, 4);
    other->setTexture(white);
    EXPECT_EQ(other->getTexture(), white);
    EXPECT_EQ(other->getBlendFunc().src, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(other->getBlendFunc().dst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
}

// Only particle systems are taken; indices from outside are checked; a batched
// system keeps its count; a system survives its batch.
TEST_F(ParticleBatchNodeTest, WhatTheBatchRefuses) {
    batch->addChild(CCNode::create());
    batch->addChild(nullptr);
    EXPECT_EQ(batch->getChildrenCount(), 0u);

    CCParticleSystemQuad* system = makeSystem(10);
    batch->addChild(system);
    CCParticleBatchNode* second = CCParticleBatchNode::createWithTexture(white);
    second->addChild(system);
    EXPECT_EQ(second->getChildrenCount(), 0u);
    EXPECT_EQ(system->getBatchNode(), batch);

    // A batch cannot hold its own ancestor.
    CCParticleSystemQuad* holder = makeSystem(1);
    CCParticleBatchNode* inner = CCParticleBatchNode::createWithTexture(white);
    holder->addChild(inner);
    inner->addChild(holder);
    EXPECT_EQ(inner->getChildrenCount(), 0u);

    batch->insertChild(system, 0);  // already has its run
    batch->insertChild(makeSystem(3), 0);  // not a child
    EXPECT_EQ(atlas()->getTotalQuads(), 10u);
    batch->disableParticle(atlas()->getCapacity());
    batch->disableParticle(0xFFFFFFFFu);
    batch->removeChildAtIndex(7, true);
    batch->removeChild(makeSystem(1), true);
    batch->reorderChild(makeSystem(1), 3);
    EXPECT_EQ(batch->getChildrenCount(), 1u);

    system->setTotalParticles(20);
    EXPECT_EQ(system->getTotalParticles(), 10u);
    EXPECT_FALSE(system->initWithTotalParticles(30));
    EXPECT_EQ(system->getTotalParticles(), 10u);

}

TEST_F(ParticleBatchNodeTest, ASystemOutlivesItsBatch) {
    CCParticleSystemQuad* survivor = makeSystem(4);
    survivor->setTexture(white);
    survivor->retain();
    {
        CCParticleBatchNode* doomed = new CCParticleBatchNode();
        doomed->initWithTexture(white, 10);
        doomed->addChild(survivor);
        survivor->update(0.01f);
        doomed->release();  // children are dropped before the atlas goes
    }
    EXPECT_EQ(survivor->getBatchNode(), nullptr);
    EXPECT_EQ(survivor->getParent(), nullptr);
    survivor->update(0.01f);
    drawFrame(survivor);
    EXPECT_FALSE(readPixel(32, 32) == kBlack);
    survivor->release();

    // A capacity no atlas can hold starts empty and grows with its systems.
    CCParticleBatchNode* huge = CCParticleBatchNode::createWithTexture(white, 0xFFFFFFFFu);
    ASSERT_NE(huge->getTextureAtlas(), nullptr);
    huge->addChild(makeSystem(25));
    EXPECT_EQ(huge->getTextureAtlas()->getTotalQuads(), 25u);
    EXPECT_GE(huge->getTextureAtlas()->getCapacity(), 25u);

    // A missing image still gives a batch, which draws nothing.
    CCParticleBatchNode* missing = CCParticleBatchNode::create("no-such-image.png");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getTexture(), nullptr);
    missing->addChild(makeSystem(3));
    drawFrame(missing);
    EXPECT_EQ(readPixel(32, 32), kBlack);
}
