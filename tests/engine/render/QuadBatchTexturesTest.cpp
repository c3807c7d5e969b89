// QuadBatchTexturesTest.cpp: queued quads of several textures share one draw, each
// texture on a texture unit of its own. Every scene draws exactly the pixels it
// draws with every quad drawn alone, whatever the batch may hold (labels, colour
// layers, nine-patch batch nodes, other blend functions and programs, a render
// texture), and the state cache knows what such a draw bound on each unit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "director/CCDirector.h"
#include "label_nodes/CCLabelTTF.h"
#include "layers_scenes/CCLayer.h"
#include "misc_nodes/CCRenderTexture.h"
#include "nodes/CCNode.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "shaders/ccQuadQueue.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "support/PaintedTexture.h"
#include "support/RenderTestSupport.h"
#include "textures/CCTexture2D.h"

using namespace render_test;

namespace {

// The blend function of images read from files (their alpha premultiplied), of
// labels and of render textures; the test's own textures are drawn with it too.
const ccBlendFunc kSheetBlend = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};

class QuadBatchTexturesTest : public RenderTest {
public:
    void SetUp() override {
        RenderTest::SetUp();
        quadrants = makeQuadrantTexture(2);
        quadrants->retain();
        // Six more textures of one colour each, translucent ones among them.
        const ccColor4B colours[] = {{200, 100, 50, 160}, {20, 180, 90, 255}, {250, 250, 10, 255},
                                     {90, 20, 200, 200},  {10, 10, 10, 255},  {128, 128, 255, 90}};
        for (const ccColor4B& colour : colours) {
            Bytes pixels = solidPixels(4, 4, colour);
            CCTexture2D* texture = new CCTexture2D();
            texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 4, 4, CCSize(4, 4));
            solids.push_back(texture);
        }
    }

    void TearDown() override {
        ccQuadQueueSetEnabled(true);
        ccQuadQueueSetTextureUnits(kCCQuadQueueTextureUnits);
        quadrants->release();
        for (CCTexture2D* texture : solids) texture->release();
        RenderTest::TearDown();
    }

    // A sprite of one quadrant (0 red, 1 green, 2 blue, 3 white), about 12x12, at
    // a place and turn that put its edges across pixel centres.
    CCSprite* quadrant(int which, CCPoint position, float rotation = 0) {
        const CCRect rect((which % 2) * 2.0f, (which / 2) * 2.0f, 2, 2);
        CCSprite* sprite = CCSprite::createWithTexture(quadrants, rect);
        sprite->setPosition(position);
        sprite->setScale(6.1f);
        sprite->setRotation(rotation);
        sprite->setBlendFunc(kSheetBlend);
        return sprite;
    }

    CCSprite* solid(int which, CCPoint position) {
        CCSprite* sprite = CCSprite::createWithTexture(solids[static_cast<size_t>(which)]);
        sprite->setPosition(position);
        sprite->setScale(2.3f);
        sprite->setBlendFunc(kSheetBlend);
        return sprite;
    }

    // A run across the target: quadrant sprites with a solid one of each texture
    // in turn between them.
    void interleaved(CCNode* node, float y, int textures) {
        for (int i = 0; i < textures; ++i) {
            node->addChild(quadrant(i % 4, CCPoint(4.5f + i * 9.3f, y), (i % 3) * 21.0f));
            node->addChild(solid(i, CCPoint(8.25f + i * 9.3f, y + 3.5f)));
        }
    }

    // Nine quads of the quadrant texture in a batch node, as a nine-patch holds them.
    CCSpriteBatchNode* ninePatch(CCPoint position) {
        CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(quadrants, 9);
        for (int i = 0; i < 9; ++i) {
            const CCRect rect((i % 2) * 2.0f, ((i / 2) % 2) * 2.0f, 2, 2);
            CCSprite* piece = CCSprite::createWithTexture(quadrants, rect);
            piece->setPosition(CCPoint((i % 3) * 5.0f, (i / 3) * 5.0f));
            piece->setScale(2.5f);
            batch->addChild(piece);
        }
        batch->setPosition(position);
        batch->setBlendFunc(kSheetBlend);
        return batch;
    }

    static CCLabelTTF* label(const char* text, CCPoint position) {
        CCLabelTTF* made = CCLabelTTF::create(text, "DejaVu Sans", 11);
        made->setPosition(position);
        return made;
    }

    static int differingPixels(const Frame& a, const Frame& b) {
        int differing = 0;
        for (size_t i = 0; i < a.pixels.size(); i += 4) differing += std::memcmp(&a.pixels[i], &b.pixels[i], 4) != 0;
        return differing;
    }

    CCTexture2D* quadrants = nullptr;
    std::vector<CCTexture2D*> solids;
};

struct Scene {
    const char* name;
    std::function<CCNode*(QuadBatchTexturesTest*)> build;
    unsigned int aloneDraws;   // every quad drawn alone
    unsigned int singleDraws;  // a texture a batch
    unsigned int twoDraws;     // two textures a batch
    unsigned int fourDraws;    // four
};

}  // namespace

TEST_F(QuadBatchTexturesTest, EveryScenePaintsWhatEachQuadAlonePaints) {
    using Self = QuadBatchTexturesTest;
    const std::vector<Scene> scenes = {
        {"seven textures interleaved, overlapping, turned",
         [](Self* t) {
             CCNode* root = CCNode::create();
             t->interleaved(root, 12, 6);
             CCNode* turned = CCNode::create();
             turned->setPosition(CCPoint(3.5f, 30.25f));
             turned->setRotation(-13);
             t->interleaved(turned, 10, 3);
             root->addChild(turned);
             return root;
         },
         // Quadrants then solids 0 to 5, then the turned run. Two units: the
         // quadrants with a solid, the solids they have no unit for deferred
         // past them until a quadrant meets one (9 with each solid in turn).
         // Four: the quadrants and solids 0-2, solids 3-5 with the quadrants,
         // the turned run's solids 0-2 with them.
         18, 18, 7, 3},
        {"labels, an empty one, nine-patches and colour layers among sprites",
         [](Self* t) {
             CCNode* root = CCNode::create();
             root->addChild(CCLayerColor::create(ccc4(30, 60, 90, 200), 64, 64));
             root->addChild(t->ninePatch(CCPoint(4, 4)));
             root->addChild(label("Ag", CCPoint(30, 10)));
             root->addChild(t->quadrant(1, CCPoint(44, 12)));
             root->addChild(label("", CCPoint(50, 10)));
             root->addChild(t->ninePatch(CCPoint(40, 20)));
             root->addChild(label("9", CCPoint(20, 30)));
             CCLayerColor* panel = CCLayerColor::create(ccc4(200, 10, 10, 120), 20, 12);
             panel->setPosition(CCPoint(5, 40));
             root->addChild(panel);
             root->addChild(t->ninePatch(CCPoint(8, 44)));
             root->addChild(label("x", CCPoint(36, 50)));
             return root;
         },
         // Alone: the 2 layers, the 3 nine-patches (each its batch node's own
         // draw), 3 labels (the empty one draws nothing) and the sprite. A
         // texture a batch: the sprite joins the second nine-patch (placed by its
         // own matrix), eight. Two units: the layer; the first nine-patch, "Ag",
         // the sprite and the second; "9"; the panel; the third with "x". Four:
         // "9" joins the second batch as well.
         9, 8, 5, 4},
        {"other blend functions and programs split the batch",
         [](Self* t) {
             CCNode* root = CCNode::create();
             t->interleaved(root, 10, 2);
             CCSprite* added = t->solid(2, CCPoint(30, 30));
             added->setBlendFunc(ccBlendFunc{GL_SRC_ALPHA, GL_ONE});
             root->addChild(added);
             t->interleaved(root, 40, 2);
             CCSprite* own = t->quadrant(3, CCPoint(50, 50), 30);
             own->setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture));
             root->addChild(own);
             t->interleaved(root, 54, 2);
             return root;
         },
         // The textures alternate: a texture a batch draws every quad alone. Each
         // run of three textures takes two batches of two units, one of four.
         14, 14, 8, 5},
        {"a render texture target between batches",
         [](Self* t) {
             CCNode* root = CCNode::create();
             t->interleaved(root, 8, 2);
             PaintedTexture* painted = PaintedTexture::create(CCPoint(36.5f, 30.25f), 0, 0.5f);
             t->interleaved(painted, 20, 3);
             painted->addChild(label("in", CCPoint(30, 40)));
             root->addChild(painted);
             t->interleaved(root, 50, 2);
             return root;
         },
         // Alone: 4 + 7 in the target + its sprite + 4. Four units: the first
         // run, the target's run and its label in two (a fifth texture), then
         // the target's sprite with the last run; two: 2, 3 and 3 batches.
         16, 16, 8, 4},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        CCNode* root = scene.build(this);
        ccQuadQueueSetEnabled(false);
        const Frame alone = renderFrame(root);
        ccQuadQueueSetEnabled(true);
        EXPECT_EQ(alone.draws, scene.aloneDraws);
        bool any = false;
        for (unsigned char byte : alone.pixels) any = any || byte != 0;
        EXPECT_TRUE(any) << "nothing was drawn";
        // Every program of several units samples the right one; 1 is a texture a batch.
        for (const unsigned int units : {1u, 2u, 3u, 4u, 8u, 16u}) {
            SCOPED_TRACE("textures a batch: " + std::to_string(units));
            ccQuadQueueSetTextureUnits(units);
            const Frame batched = renderFrame(root);
            EXPECT_EQ(differingPixels(batched, alone), 0) << "pixels that differ from each quad drawn alone";
            if (units == 1) {
                EXPECT_EQ(batched.draws, scene.singleDraws);
            } else if (units == 2) {
                EXPECT_EQ(batched.draws, scene.twoDraws);
            } else if (units == 4) {
                EXPECT_EQ(batched.draws, scene.fourDraws);
            }
            EXPECT_LE(batched.draws, scene.singleDraws);
        }
        ccQuadQueueSetTextureUnits(kCCQuadQueueTextureUnits);
    }
}

// Seeded random trees of sprites of seven textures, nine-patch batch nodes of
// 1 to 12 quads, labels and colour layers under moved, turned and scaled parents
// (some hidden) paint with every setting of units what each quad alone paints.
TEST_F(QuadBatchTexturesTest, RandomTreesPaintWhatEachQuadAlonePaints) {
    for (unsigned int seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned int>(n)); };
        auto coordinate = [&pick]() { return pick(640) / 10.0f; };
        CCNode* root = CCNode::create();
        std::vector<CCNode*> parents = {root};
        for (int n = 0; n < 40; ++n) {
            CCNode* parent = parents[static_cast<size_t>(pick(static_cast<int>(parents.size())))];
            CCNode* made = nullptr;
            switch (pick(6)) {
                case 0:
                    made = quadrant(pick(4), CCPoint(coordinate(), coordinate()), pick(360) * 1.0f);
                    break;
                case 1:
                    made = solid(pick(6), CCPoint(coordinate(), coordinate()));
                    break;
                case 2: {
                    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(quadrants, 12);
                    const int pieces = 1 + pick(12);
                    for (int i = 0; i < pieces; ++i) {
                        CCSprite* piece = CCSprite::createWithTexture(quadrants, CCRect((i % 2) * 2.0f, (i / 2 % 2) * 2.0f, 2, 2));
                        piece->setPosition(CCPoint(pick(30) * 0.5f, pick(30) * 0.5f));
                        piece->setScale(1.0f + pick(20) * 0.1f);
                        piece->setRotation(pick(90) * 1.0f);
                        batch->addChild(piece);
                    }
                    batch->setPosition(CCPoint(coordinate(), coordinate()));
                    batch->setRotation(pick(360) * 1.0f);
                    batch->setBlendFunc(kSheetBlend);
                    made = batch;
                    break;
                }
                case 3:
                    made = label(pick(2) ? "Ab" : "7", CCPoint(coordinate(), coordinate()));
                    break;
                case 4: {
                    CCLayerColor* layer = CCLayerColor::create(ccc4(static_cast<GLubyte>(pick(256)), 90, 200,
                                                                    static_cast<GLubyte>(pick(256))),
                                                               5.0f + pick(20), 5.0f + pick(20));
                    layer->setPosition(CCPoint(coordinate(), coordinate()));
                    made = layer;
                    break;
                }
                default: {
                    CCNode* group = CCNode::create();
                    group->setPosition(CCPoint(coordinate() - 32, coordinate() - 32));
                    group->setRotation(pick(360) * 1.0f);
                    group->setScale(0.5f + pick(10) * 0.1f);
                    group->setVisible(pick(8) != 0);
                    parents.push_back(group);
                    made = group;
                    break;
                }
            }
            parent->addChild(made, pick(3) - 1);
        }
        ccQuadQueueSetEnabled(false);
        const Frame alone = renderFrame(root);
        ccQuadQueueSetEnabled(true);
        for (const unsigned int units : {1u, 2u, 4u}) {
            SCOPED_TRACE("textures a batch: " + std::to_string(units));
            ccQuadQueueSetTextureUnits(units);
            const Frame batched = renderFrame(root);
            EXPECT_EQ(differingPixels(batched, alone), 0) << "pixels that differ from each quad drawn alone";
            EXPECT_LE(batched.draws, alone.draws);
        }
        ccQuadQueueSetTextureUnits(kCCQuadQueueTextureUnits);
    }
}

// With two units a batch, sprites of textures the batch has no unit for (a
// screen's labels) wait past it and draw together after it while the sprites
// queued after them do not meet them; one that does (a sprite or a nine-patch
// over a waiting one) is painted over it, as each quad alone paints.
TEST_F(QuadBatchTexturesTest, QuadsWithoutAUnitWaitPastTheBatchWhileNothingLaterMeetsThem) {
    struct Case {
        const char* name;
        int cover;  // -1: nothing meets a waiting solid; 0: a sprite covers solid 2; 1: a nine-patch does
        unsigned int draws;
    };
    // Quadrants and solid 0 in the batch, solids 1-4 waiting past it (four
    // units), solid 5 after them: 3 draws, where each solid took a batch with the
    // quadrants (6). A cover over solid 2 draws the batch before it, and the
    // solids waiting go on as the batch: the cover, a sprite, waits past them in
    // turn (with the quadrants after it); a nine-patch, which never waits,
    // starts a batch.
    const Case cases[] = {{"nothing meets them", -1, 3}, {"a sprite covers one", 0, 3}, {"a nine-patch covers one", 1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCNode* root = CCNode::create();
        for (int i = 0; i < 6; ++i) {
            root->addChild(quadrant(i % 4, CCPoint(6.5f + i * 10.25f, 12.5f)));
            root->addChild(solid(i, CCPoint(6.5f + i * 10.25f, 40.25f)));
            root->addChild(quadrant((i + 1) % 4, CCPoint(6.5f + i * 10.25f, 54.5f), 10.0f));
            if (i == 3 && c.cover == 0) root->addChild(quadrant(3, CCPoint(27.0f, 40.25f), 30.0f));
            if (i == 3 && c.cover == 1) root->addChild(ninePatch(CCPoint(22.0f, 36.0f)));
        }
        ccQuadQueueSetEnabled(false);
        const Frame alone = renderFrame(root);
        ccQuadQueueSetEnabled(true);
        ccQuadQueueSetTextureUnits(2);
        const Frame batched = renderFrame(root);
        EXPECT_EQ(differingPixels(batched, alone), 0) << "pixels that differ from each quad drawn alone";
        EXPECT_EQ(batched.draws, c.draws);
    }
    ccQuadQueueSetTextureUnits(kCCQuadQueueTextureUnits);
}

// A batch of several textures binds them on units 1 and up through the state
// cache: a later bind of another texture on such a unit reaches GL, and a bind on
// unit 0 that the cache skips still leaves unit 0 active, so that texture
// parameters set after it reach that texture.
TEST_F(QuadBatchTexturesTest, StateCacheKnowsTheUnitsABatchBound) {
    const GLuint mine = solids[5]->getName();
    ccGLBindTexture2DN(1, mine);
    ccGLBindTexture2DN(0, quadrants->getName());
    ASSERT_EQ(boundTextureOnUnit(GL_TEXTURE1), mine);

    CCNode* root = CCNode::create();
    root->addChild(quadrant(0, CCPoint(20, 20)));
    root->addChild(solid(0, CCPoint(30, 30)));
    const Frame frame = renderFrame(root);
    ASSERT_EQ(frame.draws, 1u) << "the two textures were meant to share a draw";
    EXPECT_EQ(boundTextureOnUnit(GL_TEXTURE1), solids[0]->getName());

    GLint active = 0;
    ccGLBindTexture2D(quadrants->getName());  // bound there already
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    ccGLBindTexture2DN(1, mine);
    EXPECT_EQ(boundTextureOnUnit(GL_TEXTURE1), mine) << "the bind was skipped: the cache missed the batch's";
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE1);
}

// Units suit the renderer: a software rasteriser filling on few threads of the
// processor keeps a batch to one texture (units would only add to its raster
// threads, the frame's longer work there); every other renderer gets the default.
TEST(QuadBatchUnitsForRenderer, ASoftwareRasteriserOnFewThreadsKeepsABatchToOneTexture) {
    struct Case {
        const char* renderer;
        unsigned int threads;
        unsigned int units;
    };
    const Case cases[] = {{"llvmpipe (LLVM 15.0.6, 256 bits)", 0, 1},
                          {"llvmpipe (LLVM 15.0.6, 256 bits)", 2, 1},
                          {"llvmpipe (LLVM 15.0.6, 256 bits)", 3, 1},
                          {"llvmpipe (LLVM 15.0.6, 256 bits)", 4, kCCQuadQueueTextureUnits},
                          {"llvmpipe (LLVM 15.0.6, 256 bits)", 32, kCCQuadQueueTextureUnits},
                          {"softpipe", 8, 1},
                          {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 2, kCCQuadQueueTextureUnits},
                          {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", 1,
                           kCCQuadQueueTextureUnits},
                          {nullptr, 2, kCCQuadQueueTextureUnits}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.renderer != nullptr ? c.renderer : "(none)") + ", " + std::to_string(c.threads));
        EXPECT_EQ(ccQuadQueueTextureUnitsFor(c.renderer, c.threads), c.units);
    }
}

// What the application sets for the context it runs on: the tests' renderer is
// the software rasteriser, whose threads LP_NUM_THREADS names.
TEST_F(QuadBatchTexturesTest, TheApplicationsSettingFollowsTheRasterisersThreads) {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    ASSERT_NE(renderer, nullptr);
    if (std::strstr(renderer, "llvmpipe") == nullptr) GTEST_SKIP() << "renderer " << renderer;
    const char* before = std::getenv("LP_NUM_THREADS");
    const std::string kept = before != nullptr ? before : "";
    struct Case {
        const char* threads;
        unsigned int units;
    };
    const Case cases[] = {{"2", 1}, {"1", 1}, {"0", 1}, {"8", kCCQuadQueueTextureUnits}, {"16", kCCQuadQueueTextureUnits}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("LP_NUM_THREADS=") + c.threads);
        setenv("LP_NUM_THREADS", c.threads, 1);
        ccQuadQueueSetTextureUnits(5);
        ccQuadQueueSuitRenderer();
        EXPECT_EQ(ccQuadQueueTextureUnits(), c.units);
    }
    if (before != nullptr) {
        setenv("LP_NUM_THREADS", kept.c_str(), 1);
    } else {
        unsetenv("LP_NUM_THREADS");
    }
    ccQuadQueueSetTextureUnits(kCCQuadQueueTextureUnits);
}
