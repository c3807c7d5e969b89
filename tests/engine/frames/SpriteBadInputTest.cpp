// SpriteBadInputTest.cpp: sprites, batch nodes and their atlases handed trees,
// children and calls by scripts that the batch cannot take as they are.
#include <gtest/gtest.h>

#include <functional>

#include "FramesTestSupport.h"
#include "base/CCArray.h"
#include "nodes/CCNode.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

using namespace render_test;

namespace {

class SpriteBadInput : public FramesTest {
protected:
    void SetUp() override {
        FramesTest::SetUp();
        tex = makeQuadrantTexture(2);
    }

    CCSprite* sprite() { return CCSprite::createWithTexture(tex, CCRect(0, 0, 2, 2)); }

    CCSpriteBatchNode* batch() { return CCSpriteBatchNode::createWithTexture(tex); }

    // The descendants and quads of a batch node agree with what it should hold.
    static void expectHolds(CCSpriteBatchNode* batch, unsigned int sprites) {
        EXPECT_EQ(batch->getDescendants()->count(), sprites);
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), sprites);
    }

    CCTexture2D* tex = nullptr;
};

}  // namespace

// Whatever way a sprite with a plain node below it comes to a batch node, it is
// refused: the batch node took it and then walked the plain node as a sprite,
// writing a batch node pointer past the end of it.
TEST_F(SpriteBadInput, ASpriteWithAPlainNodeBelowIsNotBatched) {
    struct Way {
        const char* name;
        std::function<void(CCSpriteBatchNode*, CCSprite* batched, CCSprite* tree)> add;
    };
    const Way kWays[] = {
        {"addChild", [](CCSpriteBatchNode* b, CCSprite*, CCSprite* tree) { b->addChild(tree); }},
        {"addChild to a batched sprite", [](CCSpriteBatchNode*, CCSprite* s, CCSprite* tree) { s->addChild(tree); }},
        {"appendChild", [](CCSpriteBatchNode* b, CCSprite*, CCSprite* tree) { b->appendChild(tree); }},
        {"insertChild", [](CCSpriteBatchNode* b, CCSprite*, CCSprite* tree) { b->insertChild(tree, 0); }},
    };
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        CCSpriteBatchNode* b = batch();
        CCSprite* batched = sprite();
        b->addChild(batched);
        // The plain node sits one level down, under a sprite.
        CCSprite* tree = sprite();
        CCSprite* middle = sprite();
        tree->addChild(middle);
        middle->addChild(CCNode::create());

        way.add(b, batched, tree);
        b->visit();
        EXPECT_EQ(tree->getBatchNode(), nullptr);
        EXPECT_EQ(middle->getBatchNode(), nullptr);
        EXPECT_EQ(tree->getParent(), nullptr);
        expectHolds(b, 1);
    }
}
