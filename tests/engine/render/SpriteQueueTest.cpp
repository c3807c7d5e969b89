// SpriteQueueTest.cpp: plain sprites (outside batch nodes) of one texture, program
// and blend that follow each other share a draw call; every scene draws exactly the
// same pixels, in the same order, as with one call per sprite, and anything drawing
// another way in between (a colour layer, a clipping node, a render texture, a
// sprite with its own program) splits the run.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "layers_scenes/CCLayer.h"
#include "misc_nodes/CCClippingNode.h"
#include "misc_nodes/CCRenderTexture.h"
#include "platform/CCImage.h"
#include "nodes/CCNode.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "shaders/ccQuadQueue.h"
#include "sprite_nodes/CCSprite.h"
#include "support/RenderTestSupport.h"
#include "textures/CCTexture2D.h"

using namespace render_test;

namespace {

class SpriteQueueTest : public RenderTest {
public:
    void SetUp() override {
        RenderTest::SetUp();
        quadrants = makeQuadrantTexture(2);
        quadrants->retain();
        Bytes pixels = solidPixels(4, 4, ccc4(200, 100, 50, 160));
        other = new CCTexture2D();
        other->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 4, 4, CCSize(4, 4));
    }

    void TearDown() override {
        ccQuadQueueSetEnabled(true);
        ccQuadQueueSetTextureUnits(kCCQuadQueueTextureUnits);
        quadrants->release();
        other->release();
        RenderTest::TearDown();
    }

    // A sprite of one quadrant (0 red, 1 green, 2 blue, 3 white), 16x16 on screen.
    CCSprite* quadrantSprite(int quadrant, CCPoint position) {
        const CCRect rect((quadrant % 2) * 2.0f, (quadrant / 2) * 2.0f, 2, 2);
        CCSprite* sprite = CCSprite::createWithTexture(quadrants, rect);
        sprite->setPosition(position);
        sprite->setScale(8);
        return sprite;
    }

    CCSprite* otherSprite(CCPoint position) {
        CCSprite* sprite = CCSprite::createWithTexture(other);
        sprite->setPosition(position);
        sprite->setScale(5);
        return sprite;
    }

    Frame render(CCNode* scene) { return renderFrame(scene); }

    CCTexture2D* quadrants = nullptr;
    CCTexture2D* other = nullptr;
};

struct Scene {
    const char* name;
    std::function<CCNode*(SpriteQueueTest*)> build;
    unsigned int mergedDraws;  // a texture a batch
    unsigned int separateDraws;
    unsigned int unitDraws;    // batches of several textures, each on its own unit
};

}  // namespace

// Each scene drawn with merging and without gives identical pixels; the draw counter
// counts the calls really made.
TEST_F(SpriteQueueTest, MergedDrawingMatchesOneCallPerSprite) {
    using Self = SpriteQueueTest;
    const std::vector<Scene> scenes = {
        {"transformed sprites and a child",
         [](Self* t) {
             CCNode* root = CCNode::create();
             root->addChild(t->quadrantSprite(0, CCPoint(12, 12)));
             CCSprite* rotated = t->quadrantSprite(1, CCPoint(50, 14));
             rotated->setRotation(37);
             root->addChild(rotated);
             CCSprite* flipped = t->quadrantSprite(2, CCPoint(13.5f, 50.25f));
             flipped->setFlipX(true);
             flipped->setOpacity(120);
             root->addChild(flipped);
             CCSprite* skewed = t->quadrantSprite(3, CCPoint(40, 44));
             skewed->setSkewX(20);
             skewed->setScaleY(-5);
             skewed->setColor(ccc3(0, 255, 128));
             CCSprite* child = t->quadrantSprite(0, CCPoint(0, 0));
             child->setScale(0.5f);
             skewed->addChild(child, -1);
             root->addChild(skewed);
             root->setPosition(CCPoint(2, 3));
             root->setRotation(-5);
             return root;
         },
         1, 5, 1},
        {"textures interleaved and overlapping",
         [](Self* t) {
             CCNode* root = CCNode::create();
             root->addChild(t->quadrantSprite(0, CCPoint(20, 20)));
             root->addChild(t->otherSprite(CCPoint(26, 26)));
             root->addChild(t->quadrantSprite(3, CCPoint(30, 30)));
             root->addChild(t->quadrantSprite(1, CCPoint(36, 34)));
             return root;
         },
         3, 4, 1},
        {"a blend change splits the run",
         [](Self* t) {
             CCNode* root = CCNode::create();
             root->addChild(t->quadrantSprite(0, CCPoint(20, 20)));
             CCSprite* additive = t->quadrantSprite(1, CCPoint(28, 24));
             additive->setBlendFunc(ccBlendFunc{GL_SRC_ALPHA, GL_ONE});
             root->addChild(additive);
             root->addChild(t->quadrantSprite(2, CCPoint(34, 30)));
             return root;
         },
         3, 3, 3},
        {"a colour layer drawn between sprites",
         [](Self* t) {
             CCNode* root = CCNode::create();
             root->addChild(t->quadrantSprite(0, CCPoint(20, 20)));
             root->addChild(t->quadrantSprite(1, CCPoint(40, 20)));
             CCLayerColor* veil = CCLayerColor::create(ccc4(0, 0, 255, 128), 40, 40);
             veil->setPosition(CCPoint(10, 10));
             root->addChild(veil);
             root->addChild(t->quadrantSprite(2, CCPoint(30, 30)));
             return root;
         },
         3, 4, 3},
        {"a sprite with its own program between sprites",
         [](Self* t) {
             CCNode* root = CCNode::create();
             root->addChild(t->quadrantSprite(0, CCPoint(20, 20)));
             CCSprite* own = t->quadrantSprite(3, CCPoint(28, 28));
             own->setShaderProgram(
                 CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture));
             root->addChild(own);
             root->addChild(t->quadrantSprite(1, CCPoint(36, 36)));
             return root;
         },
         3, 3, 3},
        {"a clipping node between sprites",
         [](Self* t) {
             CCNode* root = CCNode::create();
             root->addChild(t->quadrantSprite(0, CCPoint(16, 16)));
             CCSprite* stencil = t->quadrantSprite(3, CCPoint(32, 32));
             stencil->setScale(10);
             CCClippingNode* clipper = CCClippingNode::create(stencil);
             clipper->addChild(t->quadrantSprite(1, CCPoint(28, 28)));
             clipper->addChild(t->quadrantSprite(2, CCPoint(44, 40)));
             root->addChild(clipper);
             root->addChild(t->quadrantSprite(3, CCPoint(20, 44)));
             return root;
         },
         // The viewport-filling quad of the stencil pass counts as a call.
         5, 6, 5},
    };
    for (const Scene& scene : scenes) {
        for (const unsigned int units : {1u, kCCQuadQueueTextureUnits}) {
            SCOPED_TRACE(std::string(scene.name) + ", textures a batch: " + std::to_string(units));
            CCNode* root = scene.build(this);
            ccQuadQueueSetTextureUnits(units);
            ccQuadQueueSetEnabled(true);
            const Frame merged = render(root);
            ccQuadQueueSetEnabled(false);
            const Frame separate = render(root);
            ccQuadQueueSetEnabled(true);
            EXPECT_EQ(merged.draws, units == 1 ? scene.mergedDraws : scene.unitDraws);
            EXPECT_EQ(separate.draws, scene.separateDraws);
            EXPECT_TRUE(merged.pixels == separate.pixels);
            // Something was drawn at all.
            bool any = false;
            for (unsigned char byte : merged.pixels) any = any || byte != 0;
            EXPECT_TRUE(any);
        }
    }
}

// Later sprites cover earlier ones exactly as the tree orders them, also across
// textures and z orders.
TEST_F(SpriteQueueTest, OverlapFollowsTreeOrder) {
    CCNode* root = CCNode::create();
    root->addChild(quadrantSprite(0, CCPoint(24, 24)), 0);   // red
    root->addChild(quadrantSprite(1, CCPoint(32, 32)), 2);   // green, on top
    root->addChild(quadrantSprite(2, CCPoint(28, 28)), 1);   // blue, between
    root->addChild(otherSprite(CCPoint(40, 40)), -1);        // beneath everything
    // A texture a batch: the other texture first, then one call for the three
    // quadrant sprites; with units for both, one call.
    for (const unsigned int units : {1u, kCCQuadQueueTextureUnits}) {
        SCOPED_TRACE(units);
        ccQuadQueueSetTextureUnits(units);
        const Frame frame = render(root);
        EXPECT_EQ(frame.draws, units == 1 ? 2u : 1u);
        EXPECT_EQ(readPixel(17, 17), (Pixel{255, 0, 0, 255}));
        EXPECT_EQ(readPixel(21, 21), (Pixel{0, 0, 255, 255}));
        EXPECT_EQ(readPixel(33, 33), (Pixel{0, 255, 0, 255}));
        // The other texture shows only where the quadrant sprites leave it uncovered.
        const Pixel under = readPixel(45, 45);
        EXPECT_TRUE(under.a > 0 && under.r > under.g && under.g > under.b && under.b > 0) << under.r;
        EXPECT_EQ(readPixel(38, 38), (Pixel{0, 255, 0, 255}));
    }
}

// Sprites visited into a render texture land in it, and not in the frame behind it,
// even when the visit that queued them is still going on.
TEST_F(SpriteQueueTest, RenderTextureReceivesItsOwnSprites) {
    CCRenderTexture* target = CCRenderTexture::create(kTargetWidth, kTargetHeight);
    ASSERT_NE(target, nullptr);
    CCNode* root = CCNode::create();
    root->addChild(quadrantSprite(0, CCPoint(16, 16)));
    drawFrame(nullptr);
    ccQuadQueueVisitScope outer;  // as if inside a node's draw during a visit
    root->visit();
    target->beginWithClear(0, 0, 0, 0);
    quadrantSprite(1, CCPoint(48, 48))->visit();
    target->end();
    ccQuadQueueFlush();
    glFinish();
    EXPECT_EQ(readPixel(16, 16), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(readPixel(48, 48), (Pixel{0, 0, 0, 0}));
    CCImage* image = target->newCCImage();
    ASSERT_NE(image, nullptr);
    const unsigned char* green = image->getData() + ((kTargetHeight - 1 - 48) * kTargetWidth + 48) * 4;
    EXPECT_EQ((Pixel{green[0], green[1], green[2], green[3]}), (Pixel{0, 255, 0, 255}));
    const unsigned char* red = image->getData() + ((kTargetHeight - 1 - 16) * kTargetWidth + 16) * 4;
    EXPECT_EQ(red[3], 0);
    image->release();
}

// A sprite drawn on its own, outside any visit, reaches the frame at once.
TEST_F(SpriteQueueTest, DrawOutsideAVisitIsNotHeldBack) {
    CCSprite* sprite = quadrantSprite(1, CCPoint(32, 32));
    drawFrame(nullptr);
    sprite->transform();
    sprite->draw();
    EXPECT_EQ(g_uQuadQueuePending, 0u);
    glFinish();
    EXPECT_EQ(readPixel(32, 32), (Pixel{0, 255, 0, 255}));
}
