// SpriteBadInputTest.cpp: sprites, batch nodes and their atlases handed trees,
// children and calls by scripts that the batch cannot take as they are.
#include <gtest/gtest.h>

#include <functional>

#include "FramesTestSupport.h"
#include "actions/CCActionAnimate.h"
#include "base/CCArray.h"
#include "nodes/CCNode.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "support/CapturedLog.h"
#include "support/ccLogOnce.h"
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

    // The red quadrant, batched in `b`, covering the pixel (32, 32).
    CCSprite* batchedRedSprite(CCSpriteBatchNode* b) {
        CCSprite* s = sprite();
        s->setPosition(CCPoint(32, 32));
        s->setScale(8);
        b->addChild(s);
        return s;
    }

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
        {"rebuildIndexInOrder", [](CCSpriteBatchNode* b, CCSprite*, CCSprite* tree) {
             EXPECT_EQ(b->rebuildIndexInOrder(tree, 0), 0u);
         }},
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

namespace {

// A sprite that runs handlers as it enters and leaves the stage.
class HandlerSprite : public CCSprite {
public:
    std::function<void(HandlerSprite*)> enterHandler;
    std::function<void(HandlerSprite*)> exitHandler;
    void onEnter() override {
        CCSprite::onEnter();
        if (enterHandler) enterHandler(this);
    }
    void onExit() override {
        CCSprite::onExit();
        if (exitHandler) exitHandler(this);
    }
};

}  // namespace

// A sprite that has a parent is refused as a child by a batch node or a batched
// sprite, and gets no quad there either: it got one, so the batch node drew a
// stray copy of it, and one moved between batch nodes without leaving the first
// was held by both.
TEST_F(SpriteBadInput, ASpriteWithAParentGetsNoQuad) {
    struct Way {
        const char* name;
        bool toBatchedSprite;  // else to the batch node itself
        bool fromOtherBatch;   // else from a plain node
    };
    const Way kWays[] = {
        {"a plain node's sprite to a batch node", false, false},
        {"another batch node's sprite to a batch node", false, true},
        {"a plain node's sprite to a batched sprite", true, false},
        {"another batch node's sprite to a batched sprite", true, true},
    };
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        CCSpriteBatchNode* b = batch();
        CCSprite* batched = sprite();
        b->addChild(batched);
        CCSpriteBatchNode* otherBatch = batch();
        CCNode* holder = way.fromOtherBatch ? static_cast<CCNode*>(otherBatch) : CCNode::create();
        CCSprite* moved = sprite();
        holder->addChild(moved);

        if (way.toBatchedSprite) {
            batched->addChild(moved);
        } else {
            b->addChild(moved);
        }
        b->visit();
        EXPECT_EQ(moved->getParent(), holder);
        EXPECT_EQ(moved->getBatchNode(), way.fromOtherBatch ? otherBatch : nullptr);
        expectHolds(b, 1);
        expectHolds(otherBatch, way.fromOtherBatch ? 1 : 0);
    }
}

// A running batch node gives no quad to a sprite that its own handlers keep
// from being a child: one whose exit handler adds it back to the batch node it
// is leaving (the node refused it, as it still had its parent), or one whose
// enter handler takes it off again. The batch node drew a quad for each.
TEST_F(SpriteBadInput, ASpriteItsHandlersKeepOutGetsNoQuad) {
    for (const bool onExit : {true, false}) {
        SCOPED_TRACE(onExit ? "added back on exit" : "taken off on enter");
        CCSpriteBatchNode* b = batch();
        b->onEnter();
        b->addChild(sprite());
        HandlerSprite* s = new HandlerSprite();
        s->initWithTexture(tex, CCRect(0, 0, 2, 2));
        s->autorelease();
        if (onExit) {
            s->exitHandler = [b](HandlerSprite* self) { b->addChild(self); };
            b->addChild(s);
            b->removeChild(s, true);
        } else {
            s->enterHandler = [](HandlerSprite* self) { self->removeFromParentAndCleanup(true); };
            b->addChild(s);
        }
        b->visit();
        EXPECT_EQ(s->getParent(), nullptr);
        EXPECT_EQ(s->getBatchNode(), nullptr);
        expectHolds(b, 1);
        b->onExit();
    }
}

// A batched sprite asked to remove a sprite that is not its child leaves it
// alone: it took that sprite's quad out of its own batch node's atlas (another
// batch node's sprite cost it the quad of its own at that index) and left the
// sprite drawing on its own inside its batch node.
TEST_F(SpriteBadInput, RemovingASpriteThatIsNotItsChildChangesNothing) {
    enum Whose { kSibling, kSiblingsChild, kOtherBatchs };
    const struct {
        const char* name;
        Whose whose;
    } kCases[] = {{"a sibling", kSibling}, {"a sibling's child", kSiblingsChild}, {"another batch node's", kOtherBatchs}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CCSpriteBatchNode* b = batch();
        CCSprite* remover = sprite();
        CCSprite* sibling = sprite();
        b->addChild(remover);
        b->addChild(sibling);
        CCSpriteBatchNode* otherBatch = batch();
        CCSprite* target = sibling;
        if (c.whose == kSiblingsChild) {
            target = sprite();
            sibling->addChild(target);
        } else if (c.whose == kOtherBatchs) {
            target = sprite();
            otherBatch->addChild(target);
        }
        CCNode* parent = target->getParent();
        CCSpriteBatchNode* batchOfTarget = target->getBatchNode();

        remover->removeChild(target, true);
        b->visit();
        EXPECT_EQ(target->getParent(), parent);
        EXPECT_EQ(target->getBatchNode(), batchOfTarget);
        expectHolds(b, c.whose == kSiblingsChild ? 3 : 2);
        expectHolds(otherBatch, c.whose == kOtherBatchs ? 1 : 0);
    }
}

// A batched sprite draws with its batch node's texture: a frame of another
// texture (a script's, or one an animation plays) showed its rect cut out of
// the batch node's texture instead, and another texture given to it was
// dropped without a word. Both now leave the sprite showing what it showed,
// with a line; a frame of the batch node's texture is shown as before.
TEST_F(SpriteBadInput, ABatchedSpriteKeepsToItsBatchNodesTexture) {
    const Pixel kRed{255, 0, 0, 255};
    const Pixel kGreen{0, 255, 0, 255};
    CCTexture2D* other = makeQuadrantTexture(4);  // 8 x 8, another GL texture
    CCSpriteFrame* otherFrame = CCSpriteFrame::createWithTexture(other, CCRect(4, 4, 4, 4));
    CCSpriteFrame* ownGreen = CCSpriteFrame::createWithTexture(tex, CCRect(2, 0, 2, 2));
    const struct {
        const char* name;
        std::function<void(CCSprite*)> change;
        const char* line;  // null: taken without a line
        Pixel shown;
    } kCases[] = {
        {"setDisplayFrame of another texture", [&](CCSprite* s) { s->setDisplayFrame(otherFrame); },
         "shows only frames of the batch node's texture", kRed},
        {"an animation of frames of another texture",
         [&](CCSprite* s) {
             CCArray* frames = CCArray::create(otherFrame, nullptr);
             CCAnimate* animate = CCAnimate::create(CCAnimation::createWithSpriteFrames(frames, 0.1f));
             animate->startWithTarget(s);
             animate->update(0.5f);
         },
         "shows only frames of the batch node's texture", kRed},
        {"setTexture of another texture", [&](CCSprite* s) { s->setTexture(other); },
         "draws with the batch node's texture", kRed},
        {"setTexture(nil)", [&](CCSprite* s) { s->setTexture(nullptr); }, "draws with the batch node's texture",
         kRed},
        {"setDisplayFrame of the batch node's texture", [&](CCSprite* s) { s->setDisplayFrame(ownGreen); }, nullptr,
         kGreen},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CCLogOnceForgetAll();
        CCSpriteBatchNode* b = batch();
        CCSprite* s = batchedRedSprite(b);
        CapturedLog log;
        c.change(s);
        drawFrame(b);
        EXPECT_EQ(readPixel(32, 32), c.shown);
        EXPECT_EQ(s->getTexture(), tex);
        if (c.line != nullptr) {
            EXPECT_TRUE(s->getTextureRect().equals(CCRect(0, 0, 2, 2)));
            EXPECT_TRUE(log.has(c.line)) << log;
        } else {
            EXPECT_EQ(log.text(), "");
        }
    }
}

// The frame a batched sprite says it shows (displayFrame) names the sprite's
// own texture. After its batch node was given another texture of the same
// layout (a recoloured sheet), that frame was refused when handed back, by a
// script or by an animation restoring its first frame, and the sprite kept the
// animation's last frame. Frames of a third texture are still not shown.
TEST_F(SpriteBadInput, ABatchedSpriteTakesBackTheFrameItShowed) {
    const Pixel kRed{255, 0, 0, 255};
    const Pixel kGreen{0, 255, 0, 255};
    CCTexture2D* recoloured = makeQuadrantTexture(2);  // the same layout, another GL texture
    CCSpriteFrame* green = CCSpriteFrame::createWithTexture(recoloured, CCRect(2, 0, 2, 2));
    CCSpriteFrame* third = CCSpriteFrame::createWithTexture(makeQuadrantTexture(4), CCRect(4, 0, 4, 4));
    const struct {
        const char* name;
        std::function<void(CCSprite*)> showAndGoBack;
        bool refused;  // a line, and the sprite stays on the green frame
    } kCases[] = {
        {"an animation restoring its first frame",
         [&](CCSprite* s) {
             CCAnimation* animation = CCAnimation::createWithSpriteFrames(CCArray::create(green, nullptr), 0.1f);
             animation->setRestoreOriginalFrame(true);
             CCAnimate* animate = CCAnimate::create(animation);
             animate->startWithTarget(s);
             animate->update(0.5f);
             animate->stop();
         },
         false},
        {"setDisplayFrame with what displayFrame gave",
         [&](CCSprite* s) {
             CCSpriteFrame* shown = s->displayFrame();
             s->setDisplayFrame(green);
             s->setDisplayFrame(shown);
         },
         false},
        {"a frame of a third texture",
         [&](CCSprite* s) {
             s->setDisplayFrame(green);
             s->setDisplayFrame(third);
         },
         true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CCLogOnceForgetAll();
        CCSpriteBatchNode* b = batch();
        CCSprite* s = batchedRedSprite(b);
        b->setTexture(recoloured);
        CapturedLog log;
        c.showAndGoBack(s);
        drawFrame(b);
        EXPECT_EQ(readPixel(32, 32), c.refused ? kGreen : kRed);
        EXPECT_TRUE(s->getTextureRect().equals(c.refused ? CCRect(2, 0, 2, 2) : CCRect(0, 0, 2, 2)));
        EXPECT_EQ(log.has("is not shown"), c.refused) << log;
    }
}
