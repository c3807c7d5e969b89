// SpriteShortcutTest.cpp: a plain sprite (outside a batch node, without children, an
// active grid or a camera, of the class itself) goes to the quad queue without the
// matrix stack. Every scene draws exactly the pixels it draws when every sprite takes
// the stack, whatever surrounds the sprites: transformed parents, grids, cameras,
// render textures, other programs, nodes that draw themselves, the 3D projection, and
// sprites changed between frames.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "director/CCDirector.h"
#include "draw_nodes/CCDrawNode.h"
#include "effects/CCGrid.h"
#include "layers_scenes/CCLayer.h"
#include "math/MatrixStack.h"
#include "misc_nodes/CCClippingNode.h"
#include "misc_nodes/CCRenderTexture.h"
#include "nodes/CCCamera.h"
#include "nodes/CCNode.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "shaders/ccQuadQueue.h"
#include "shaders/ccShaders.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "support/PaintedTexture.h"
#include "support/RenderTestSupport.h"
#include "textures/CCTexture2D.h"

using namespace render_test;

namespace {

// A sprite that draws itself otherwise: only its outline's corner pixel, in the
// colour of the quad's first vertex. Taking the shortcut would draw its whole quad.
class CornerSprite : public CCSprite {
public:
    static CornerSprite* create(CCTexture2D* texture, const CCRect& rect) {
        CornerSprite* sprite = new CornerSprite();
        if (!sprite->initWithTexture(texture, rect)) {
            delete sprite;
            return nullptr;
        }
        sprite->autorelease();
        return sprite;
    }
    void draw() override {
        ++draws;
        CCSprite::draw();
        ccQuadQueueFlush();
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 1, 1);
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
    int draws = 0;
};

// How many bytes of two pictures of one size differ.
int differingBytes(const Bytes& a, const Bytes& b) {
    int differing = 0;
    for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
    return differing;
}

// Whether anything at all was drawn into the picture.
bool anyDrawn(const Bytes& pixels) {
    bool any = false;
    for (unsigned char byte : pixels) any = any || byte != 0;
    return any;
}

// A program of these sources, with the attributes of the engine's. Built from
// the default program's sources, it is a second program: the queue takes only
// the default one itself, so a node given this one draws on its own, with its
// model-view in the program, as it did before any queueing.
CCGLProgram* programOf(const GLchar* vertex, const GLchar* fragment) {
    CCGLProgram* program = new CCGLProgram();
    program->initWithVertexShaderByteArray(vertex, fragment);
    program->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
    program->addAttribute(kCCAttributeNameColor, kCCVertexAttrib_Color);
    program->addAttribute(kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords);
    program->link();
    program->updateUniforms();
    program->autorelease();
    return program;
}

// A program whose colour follows the vertex position it receives: the node's own
// coordinates when the node draws itself, eye coordinates had its quad been queued.
CCGLProgram* ownSpaceColourProgram() {
    static const GLchar* vertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
varying vec4 v_color;
void main() {
    gl_Position = CC_MVPMatrix * a_position;
    v_color = vec4(fract(a_position.xy / 0.7), 0.5, 1.0);
}
)";
    static const GLchar* fragment = R"(
varying vec4 v_color;
void main() { gl_FragColor = v_color; }
)";
    return programOf(vertex, fragment);
}

class SpriteShortcutTest : public RenderTest {
public:
    void SetUp() override {
        RenderTest::SetUp();
        quadrants = makeQuadrantTexture(2);
        quadrants->retain();
    }

    void TearDown() override {
        ccQuadQueueSetDirectSprites(true);
        ccQuadQueueSetChunk(kCCQuadQueueChunk, kCCQuadQueueChunkGrowth, kCCQuadQueueChunkSpread);
        quadrants->release();
        RenderTest::TearDown();
    }

    // A sprite of one quadrant (0 red, 1 green, 2 blue, 3 white), about 16x16 on
    // screen, at a place and turn that put its edges across pixel centres.
    CCSprite* sprite(int quadrant, CCPoint position, float rotation = 0) {
        CCSprite* made = CCSprite::createWithTexture(quadrants, rect(quadrant));
        made->setPosition(position);
        made->setScale(8.1f);
        made->setRotation(rotation);
        return made;
    }

    static CCRect rect(int quadrant) { return CCRect((quadrant % 2) * 2.0f, (quadrant / 2) * 2.0f, 2, 2); }

    // A row of plain sprites across the target under node, every third one turned.
    void row(CCNode* node, float y, int count = 6) {
        for (int i = 0; i < count; ++i) {
            node->addChild(sprite(i % 4, CCPoint(5.3f + i * 10.7f, y + (i % 2) * 3.4f), (i % 3) * 17.5f));
        }
    }

    // Every frame starts from the projection of that kind: a grid puts the
    // director's own back when it is done.
    Frame render(CCNode* root, ccDirectorProjection projection) {
        CCDirector::sharedDirector()->setProjection(projection);
        return renderFrame(root);
    }

    // The scene drawn with the shortcut and through the stack: the same pixels,
    // something drawn; the shortcut's frame.
    Frame expectSamePictureBothWays(CCNode* root,
                                    ccDirectorProjection projection = kCCDirectorProjection2D) {
        ccQuadQueueSetDirectSprites(true);
        const Frame direct = render(root, projection);
        ccQuadQueueSetDirectSprites(false);
        const Frame stacked = render(root, projection);
        ccQuadQueueSetDirectSprites(true);
        int differing = 0;
        for (size_t i = 0; i < direct.pixels.size(); i += 4) {
            for (int c = 0; c < 4; ++c) {
                if (direct.pixels[i + c] != stacked.pixels[i + c]) {
                    ++differing;
                    break;
                }
            }
        }
        EXPECT_EQ(differing, 0) << "pixels that differ from the stack's picture";
        EXPECT_EQ(direct.draws, stacked.draws);
        EXPECT_TRUE(anyDrawn(direct.pixels)) << "nothing was drawn";
        return direct;
    }

    CCTexture2D* quadrants = nullptr;
};

struct Scene {
    const char* name;
    std::function<CCNode*(SpriteShortcutTest*)> build;
};

}  // namespace

TEST_F(SpriteShortcutTest, EveryScenePaintsWhatTheStackPaints) {
    using Self = SpriteShortcutTest;
    const std::vector<Scene> scenes = {
        {"parents that rotate, skew, scale and move in z",
         [](Self* t) {
             CCNode* root = CCNode::create();
             CCNode* skewed = CCNode::create();
             skewed->setPosition(CCPoint(3.7f, 2.2f));
             skewed->setSkewX(14);
             skewed->setSkewY(-6);
             skewed->setScaleX(1.13f);
             skewed->setScaleY(0.87f);
             skewed->setRotation(7.5f);
             skewed->setVertexZ(3);
             t->row(skewed, 10);
             root->addChild(skewed);
             CCNode* turned = CCNode::create();
             turned->setContentSize(CCSize(40, 20));
             turned->setAnchorPoint(CCPoint(0.3f, 0.6f));
             turned->setPosition(CCPoint(30.5f, 40.25f));
             turned->setRotation(-31);
             turned->setScale(0.9f, -1.1f);
             t->row(turned, 0);
             CCSprite* flipped = t->sprite(2, CCPoint(10, 10), 45);
             flipped->setFlipX(true);
             flipped->setFlipY(true);
             flipped->setOpacity(140);
             flipped->setColor(ccc3(255, 128, 0));
             flipped->setAnchorPoint(CCPoint(0.2f, 0.9f));
             flipped->setSkewY(12);
             flipped->setVertexZ(-2);
             turned->addChild(flipped);
             root->addChild(turned);
             return root;
         }},
        {"sprites with children, in front and behind",
         [](Self* t) {
             CCNode* root = CCNode::create();
             CCSprite* parent = t->sprite(0, CCPoint(20.5f, 24.3f), 12);
             CCSprite* behind = t->sprite(1, CCPoint(1.5f, 2), 30);
             behind->setScale(0.6f);
             parent->addChild(behind, -1);
             CCSprite* front = t->sprite(3, CCPoint(2, 1.2f), -20);
             front->setScale(0.5f);
             front->addChild(t->sprite(2, CCPoint(1, 1), 5));
             parent->addChild(front, 1);
             root->addChild(parent);
             t->row(root, 50);
             return root;
         }},
        {"sprites with programs of their own among plain ones",
         [](Self* t) {
             CCNode* root = CCNode::create();
             t->row(root, 20);
             CCSprite* own = t->sprite(3, CCPoint(31, 22), 20);
             // That program leaves the colour out: the default one would tint it.
             own->setColor(ccc3(90, 200, 40));
             own->setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture));
             root->addChild(own);
             CCSprite* coloured = t->sprite(0, CCPoint(12.5f, 40), 35);
             coloured->setShaderProgram(ownSpaceColourProgram());
             root->addChild(coloured);
             t->row(root, 26);
             return root;
         }},
        {"sprites under a parent's camera and with their own",
         [](Self* t) {
             CCNode* root = CCNode::create();
             CCNode* viewed = CCNode::create();
             viewed->setContentSize(CCSize(64, 64));
             viewed->setAnchorPoint(CCPoint(0.5f, 0.5f));
             viewed->setPosition(CCPoint(32, 32));
             viewed->getCamera()->setEyeXYZ(4, -3, 20);
             viewed->getCamera()->setUpXYZ(0.2f, 1, 0);
             t->row(viewed, 12);
             root->addChild(viewed);
             CCSprite* looking = t->sprite(1, CCPoint(40, 44), 10);
             looking->getCamera()->setEyeXYZ(0.5f, 0.3f, 8);
             root->addChild(looking);
             t->row(root, 54);
             return root;
         }},
        {"sprites under a bent grid and a sprite with its own",
         [](Self* t) {
             CCNode* root = CCNode::create();
             CCNode* bent = CCNode::create();
             bent->setContentSize(CCSize(64, 64));
             CCGrid3D* grid = CCGrid3D::create(CCSize(2, 2));
             grid->setVertex(CCPoint(1, 1), vertex3(40, 28, 0));
             bent->setGrid(grid);
             grid->setActive(true);
             t->row(bent, 30);
             t->row(bent, 12);
             root->addChild(bent);
             CCSprite* gridded = t->sprite(3, CCPoint(22, 50), 15);
             CCGrid3D* own = CCGrid3D::create(CCSize(1, 1));
             own->setVertex(CCPoint(1, 1), vertex3(60, 60, 0));
             gridded->setGrid(own);
             own->setActive(true);
             root->addChild(gridded);
             return root;
         }},
        {"sprites between nodes that draw themselves, overlapping",
         [](Self* t) {
             CCNode* root = CCNode::create();
             t->row(root, 20);
             CCLayerColor* veil = CCLayerColor::create(ccc4(0, 0, 255, 128), 40, 30);
             veil->setPosition(CCPoint(7.5f, 12.5f));
             root->addChild(veil);
             t->row(root, 24);
             CCDrawNode* shape = CCDrawNode::create();
             const CCPoint corners[3] = {CCPoint(10, 10), CCPoint(50, 18), CCPoint(25, 45)};
             shape->drawPolygon(corners, 3, ccc4f(1, 1, 0, 0.5f), 0, ccc4f(0, 0, 0, 0));
             root->addChild(shape);
             t->row(root, 30);
             CornerSprite* corner = CornerSprite::create(t->quadrants, rect(2));
             corner->setPosition(CCPoint(40, 40));
             corner->setScale(6);
             root->addChild(corner);
             t->row(root, 36);
             return root;
         }},
        {"sprites in a render texture, shown by its sprite",
         [](Self* t) {
             CCNode* root = CCNode::create();
             t->row(root, 8);
             PaintedTexture* painted = PaintedTexture::create(CCPoint(34.25f, 30.5f), 9, 1);
             t->row(painted, 20);
             CCNode* moved = CCNode::create();
             moved->setPosition(CCPoint(1.5f, -2.5f));
             moved->setRotation(11);
             t->row(moved, 40);
             painted->addChild(moved);
             root->addChild(painted);
             t->row(root, 56);
             return root;
         }},
        {"a clipping node whose stencil and content are plain sprites",
         [](Self* t) {
             CCNode* root = CCNode::create();
             t->row(root, 10);
             CCSprite* stencil = t->sprite(3, CCPoint(32, 32), 30);
             stencil->setScale(14);
             CCClippingNode* clipper = CCClippingNode::create(stencil);
             t->row(clipper, 28);
             t->row(clipper, 36);
             root->addChild(clipper);
             t->row(root, 50);
             return root;
         }},
        {"invisible sprites and z orders",
         [](Self* t) {
             CCNode* root = CCNode::create();
             for (int i = 0; i < 8; ++i) {
                 CCSprite* s = t->sprite(i % 4, CCPoint(12 + i * 5.5f, 20 + i * 3.1f), i * 9.0f);
                 s->setVisible(i != 3);
                 root->addChild(s, (i * 5) % 3 - 1);
             }
             return root;
         }},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        expectSamePictureBothWays(scene.build(this));
    }
}

// Colour layers go to the queue as well: runs of them share one draw, and every
// scene paints what each layer drawing itself paints, in either projection.
TEST_F(SpriteShortcutTest, QueuedColourLayersPaintWhatTheirOwnDrawsPaint) {
    using Self = SpriteShortcutTest;
    struct Case {
        const char* name;
        std::function<CCNode*(Self*)> build;
        unsigned int queuedDraws;  // with the layers queued
    };
    auto layer = [](GLubyte r, GLubyte g, GLubyte b, GLubyte a, float w, float h, CCPoint at) {
        CCLayerColor* made = CCLayerColor::create(ccc4(r, g, b, a), w, h);
        made->setPosition(at);
        return made;
    };
    const std::vector<Case> cases = {
        {"a panel of panels, nested, moved by fractions",
         [layer](Self*) {
             CCNode* root = CCNode::create();
             for (int c = 0; c < 4; ++c) {
                 CCLayerColor* column = layer(40, static_cast<GLubyte>(60 * c), 90, 200, 15.5f, 60, CCPoint(c * 16.25f, 1.5f));
                 for (int l = 0; l < 5; ++l) {
                     column->addChild(layer(10, static_cast<GLubyte>(20 + 40 * l), 30, 128, 11, 9.3f,
                                            CCPoint(2.2f, l * 11.7f)));
                 }
                 root->addChild(column);
             }
             return root;
         },
         1},
        {"turned, skewed, scaled and flipped layers, a gradient, faded ones",
         [layer](Self*) {
             CCNode* root = CCNode::create();
             CCLayerColor* turned = layer(255, 0, 0, 255, 30, 20, CCPoint(20.5f, 10.25f));
             turned->setRotation(23);
             turned->setSkewX(9);
             root->addChild(turned);
             CCLayerColor* flipped = layer(0, 255, 0, 90, 25, 25, CCPoint(50, 30));
             flipped->setScale(-1.2f, 0.8f);
             flipped->setVertexZ(4);
             root->addChild(flipped);
             CCLayerGradient* gradient =
                 CCLayerGradient::create(ccc4(255, 0, 0, 255), ccc4(0, 0, 255, 64), CCPoint(0.6f, -0.8f));
             gradient->setContentSize(CCSize(37, 23));
             gradient->setPosition(CCPoint(5.5f, 35.5f));
             gradient->setRotation(-12);
             root->addChild(gradient);
             CCLayerColor* faded = layer(250, 250, 0, 255, 20, 50, CCPoint(30, 5));
             faded->setOpacity(77);
             root->addChild(faded);
             return root;
         },
         // the turned and flipped layers, the gradient (drawn on its own: its
         // colours are spread from its corners), the faded layer
         3},
        {"layers between sprites, a layer of its own program, a blend of its own",
         [layer](Self* t) {
             CCNode* root = CCNode::create();
             root->addChild(layer(0, 0, 255, 128, 40, 30, CCPoint(7.5f, 12.5f)));
             t->row(root, 20);
             root->addChild(layer(255, 0, 255, 100, 30, 30, CCPoint(20, 20)));
             root->addChild(layer(0, 255, 255, 100, 30, 30, CCPoint(30, 30)));
             CCLayerColor* own = layer(90, 200, 40, 255, 20, 20, CCPoint(2, 40));
             own->setShaderProgram(ownSpaceColourProgram());
             root->addChild(own);
             CCLayerColor* added = layer(200, 10, 10, 120, 20, 20, CCPoint(40, 40));
             added->setBlendFunc(ccBlendFunc{GL_SRC_ALPHA, GL_ONE});
             root->addChild(added);
             root->addChild(layer(10, 10, 200, 120, 20, 20, CCPoint(44, 44)));
             t->row(root, 50);
             return root;
         },
         // layer, sprites (two runs: every third is turned, all one texture: one),
         // the two layers, the own program, the added blend, the last layer, sprites
         7},
        {"layers under a camera and a grid",
         [layer](Self*) {
             CCNode* root = CCNode::create();
             CCNode* viewed = CCNode::create();
             viewed->setContentSize(CCSize(64, 64));
             viewed->getCamera()->setEyeXYZ(4, -3, 20);
             viewed->addChild(layer(255, 128, 0, 200, 30, 30, CCPoint(10, 10)));
             root->addChild(viewed);
             CCNode* bent = CCNode::create();
             bent->setContentSize(CCSize(64, 64));
             CCGrid3D* grid = CCGrid3D::create(CCSize(2, 2));
             grid->setVertex(CCPoint(1, 1), vertex3(40, 28, 0));
             bent->setGrid(grid);
             grid->setActive(true);
             bent->addChild(layer(0, 128, 255, 200, 40, 20, CCPoint(5, 30)));
             root->addChild(bent);
             return root;
         },
         0},
    };
    for (const ccDirectorProjection projection : {kCCDirectorProjection2D, kCCDirectorProjection3D}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (projection == kCCDirectorProjection2D ? ", 2D" : ", 3D"));
            CCNode* root = c.build(this);
            ccQuadQueueSetDirectSprites(false);
            const Frame own = render(root, projection);
            ccQuadQueueSetDirectSprites(true);
            const Frame queued = render(root, projection);
            EXPECT_EQ(differingBytes(queued.pixels, own.pixels), 0) << "bytes that differ from the layers' own draws";
            EXPECT_TRUE(anyDrawn(queued.pixels)) << "nothing was drawn";
            if (c.queuedDraws != 0) {
                EXPECT_EQ(queued.draws, c.queuedDraws);
            }
        }
    }
}

// Small batch nodes (a nine-patch's nine quads, a row of four frames), gradient
// layers and one-colour layers, turned and scaled, paint the pixels they paint
// when they draw on their own. Moving corners on the CPU (to queue them with
// their neighbours) rounds differently from the program: texture coordinates and
// colours spread across a quad from corners a rounding away can change a pixel
// by one. So small batches join the queue unmoved, each placed by the product of
// matrices its own draw gives the program; gradients draw on their own; one
// colour spread is the same colour, so one-colour layers are moved and queued.
TEST_F(SpriteShortcutTest, SmallBatchesAndLayersPaintWhatTheirOwnDrawsPaint) {
    // A smooth texture sampled linearly, as images read from files are.
    std::vector<unsigned char> pixels(32 * 32 * 4);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            unsigned char* p = &pixels[static_cast<size_t>((y * 32 + x) * 4)];
            p[0] = static_cast<unsigned char>(x * 8);
            p[1] = static_cast<unsigned char>(y * 8);
            p[2] = static_cast<unsigned char>((x * y) % 256);
            p[3] = 255;
        }
    }
    CCTexture2D* smooth = new CCTexture2D();
    smooth->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 32, 32, CCSize(32, 32));
    smooth->setAntiAliasTexParameters();
    smooth->autorelease();

    std::vector<CCNode*> batches;
    std::vector<CCNode*> gradients;
    std::vector<CCNode*> solids;
    CCNode* root = CCNode::create();
    // A window's worth of them under a parent scaled as a design size shown in a
    // larger window is, drawn into a target of that size.
    CCNode* shown = CCNode::create();
    shown->setScale(1.3333334f);
    root->addChild(shown);
    for (int k = 0; k < 64; ++k) {
        CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(smooth, 4);
        batch->setPosition(CCPoint(20.3f + (k % 8) * 55.7f, 30.7f + (k / 8) * 100.3f));
        for (int i = 0; i < 4; ++i) {
            CCSprite* frame = CCSprite::createWithTexture(smooth, CCRect((i % 2) * 16.0f, (i / 2) * 16.0f, 16, 16));
            frame->setPosition(CCPoint(i * 12.5f, (i % 2) * 9.25f));
            frame->setRotation(i * 31.0f + k * 5.3f);
            frame->setScale(1.5f);
            batch->addChild(frame);
        }
        shown->addChild(batch);
        batches.push_back(batch);
        CCLayerGradient* gradient = CCLayerGradient::create(ccc4(255, 20, 0, 255), ccc4(0, 40, 255, 160),
                                                            CCPoint(0.3f * (k % 12) - 1.5f, 0.7f));
        gradient->setContentSize(CCSize(19.5f + k * 0.3f, 17.25f + k * 0.2f));
        gradient->setPosition(CCPoint(2.75f + (k % 8) * 56.1f, 70.5f + (k / 8) * 100.2f));
        gradient->setRotation(k * 13.7f - 40);
        shown->addChild(gradient);
        gradients.push_back(gradient);
        CCLayerColor* solid = CCLayerColor::create(ccc4(20, 200, 90, 200), 15.5f + k * 0.2f, 11.25f + k * 0.1f);
        solid->setPosition(CCPoint(30.25f + (k % 8) * 55.3f, 50.5f + (k / 8) * 99.7f));
        solid->setRotation(k * 11.3f + 5);
        shown->addChild(solid);
        solids.push_back(solid);
    }
    const int width = 640, height = 1136;
    auto paint = [root, width, height]() {
        CCRenderTexture* target = CCRenderTexture::create(width, height);
        target->beginWithClear(0.1f, 0.2f, 0.3f, 1.0f);
        root->visit();
        std::vector<unsigned char> read(static_cast<size_t>(width * height * 4));
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
        target->end();
        return read;
    };
    const std::vector<unsigned char> queued = paint();
    CCGLProgram* texturedCopy = programOf(ccPositionTextureColor_vert, ccPositionTextureColor_frag);
    CCGLProgram* colouredCopy = programOf(ccPositionColor_vert, ccPositionColor_frag);
    for (CCNode* batch : batches) batch->setShaderProgram(texturedCopy);
    for (CCNode* gradient : gradients) gradient->setShaderProgram(colouredCopy);
    for (CCNode* solid : solids) solid->setShaderProgram(colouredCopy);
    const std::vector<unsigned char> own = paint();
    EXPECT_EQ(differingBytes(queued, own), 0) << "bytes that differ from the nodes' own draws";
}

// Small batch nodes with plain sprites of their texture and another between them
// share draws while matrix slots last, and paint what their own draws paint:
// with merging on, with chunks ending inside a node's quads, and beside a second
// texture.
TEST_F(SpriteShortcutTest, PlacedBatchesShareDrawsWhileSlotsLast) {
    CCNode* root = CCNode::create();
    CCNode* shown = CCNode::create();
    shown->setScale(1.3333334f);
    shown->setRotation(3.5f);
    root->addChild(shown);
    std::vector<CCNode*> batches;
    // A sprite of a second texture halfway, shown for the last picture only.
    CCSprite* other = CCSprite::createWithTexture(makeQuadrantTexture(3));
    other->setPosition(CCPoint(30, 30));
    other->setScale(2.5f);
    other->setVisible(false);
    const int count = 2 * static_cast<int>(kCCPlacedQuadSlots);
    for (int k = 0; k < count; ++k) {
        if (k == count / 2) shown->addChild(other);
        CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(quadrants, 9);
        batch->setPosition(CCPoint(4.3f + (k % 8) * 7.9f, 3.7f + (k / 8) * 5.3f));
        batch->setRotation(k * 7.0f);
        for (int i = 0; i < 9; ++i) {
            CCSprite* piece = CCSprite::createWithTexture(quadrants, CCRect((i % 2) * 2.0f, (i / 2 % 2) * 2.0f, 2, 2));
            piece->setPosition(CCPoint((i % 3) * 2.5f, (i / 3) * 2.5f));
            piece->setScale(1.25f);
            batch->addChild(piece);
        }
        shown->addChild(batch);
        batches.push_back(batch);
        if (k % 3 == 0) shown->addChild(sprite(k % 4, CCPoint(6.0f + (k % 8) * 7.9f, 5.0f + (k / 8) * 5.3f), k * 3.0f));
    }
    auto picture = [this, root]() { return renderFrame(root); };
    const Frame queued = picture();
    // Slot 0 is the plain sprites'; each draw places the rest.
    const unsigned int perDraw = kCCPlacedQuadSlots - 1;
    EXPECT_EQ(queued.draws, (static_cast<unsigned int>(count) + perDraw - 1) / perDraw);
    ccQuadQueueSetChunk(5, 1);
    const Frame chunked = picture();
    ccQuadQueueSetChunk(kCCQuadQueueChunk, kCCQuadQueueChunkGrowth, kCCQuadQueueChunkSpread);
    other->setVisible(true);
    const Frame twoTextures = picture();
    CCGLProgram* copy = programOf(ccPositionTextureColor_vert, ccPositionTextureColor_frag);
    for (CCNode* batch : batches) batch->setShaderProgram(copy);
    const Frame ownTwoTextures = picture();
    other->setVisible(false);
    const Frame ownOneTexture = picture();
    for (const auto& compared : {std::make_pair(&queued, &ownOneTexture), std::make_pair(&chunked, &ownOneTexture),
                                 std::make_pair(&twoTextures, &ownTwoTextures)}) {
        EXPECT_EQ(differingBytes(compared.first->pixels, compared.second->pixels), 0)
            << "bytes that differ from the nodes' own draws";
    }
    EXPECT_GT(ownOneTexture.draws, static_cast<unsigned int>(count));
}

// The 3D projection the director starts with: sprites with a vertex z of their own
// and under a parent moved in z grow and shrink with the perspective.
TEST_F(SpriteShortcutTest, ThePerspectiveProjectionPaintsTheSame) {
    CCNode* root = CCNode::create();
    row(root, 14);
    CCNode* closer = CCNode::create();
    closer->setVertexZ(9.5f);
    closer->setRotation(4);
    row(closer, 34);
    root->addChild(closer);
    CCSprite* farther = sprite(1, CCPoint(32, 52), 25);
    farther->setVertexZ(-14.25f);
    root->addChild(farther);
    expectSamePictureBothWays(root, kCCDirectorProjection3D);
}

// Sprites changed between frames (moved, turned, retextured, recoloured, hidden,
// given a child or a grid and losing them again, their corners rewritten) are
// drawn as they are now.
TEST_F(SpriteShortcutTest, ChangesBetweenFramesAreDrawn) {
    CCNode* root = CCNode::create();
    std::vector<CCSprite*> sprites;
    for (int i = 0; i < 6; ++i) {
        CCSprite* s = sprite(i % 4, CCPoint(8 + i * 9.5f, 30), i * 11.0f);
        root->addChild(s);
        sprites.push_back(s);
    }
    CCSprite* child = sprite(2, CCPoint(1, 1));
    child->setScale(0.5f);
    CCGrid3D* grid = CCGrid3D::create(CCSize(1, 1));
    grid->setVertex(CCPoint(1, 1), vertex3(50, 40, 0));

    const std::vector<std::function<void()>> changes = {
        [&] {},
        [&] {
            sprites[0]->setPosition(CCPoint(20.75f, 44.5f));
            sprites[1]->setRotation(61);
            sprites[2]->setTextureRect(rect(3));
            sprites[3]->setColor(ccc3(40, 200, 90));
            sprites[4]->setVisible(false);
            sprites[5]->setScaleX(-4.5f);
        },
        [&] {
            sprites[4]->setVisible(true);
            sprites[1]->addChild(child);
            sprites[2]->setGrid(grid);
            grid->setActive(true);
            sprites[3]->setSkewX(25);
            root->setRotation(8);
        },
        [&] {
            sprites[1]->removeChild(child, false);
            grid->setActive(false);
            sprites[5]->setFlipY(true);
            sprites[0]->setAnchorPoint(CCPoint(1, 0));
            root->setPosition(CCPoint(-3.5f, 2.25f));
        },
        [&] {
            // Corners written as a batch node would have them: no longer the
            // sprite's own rectangle.
            sprites[4]->setDirty(true);
            sprites[4]->updateTransform();
        },
        [&] { sprites[4]->setTextureRect(rect(1)); },
    };
    std::vector<Bytes> pictures;
    for (size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE("change " + std::to_string(i));
        changes[i]();
        // Drawn once with the shortcut first, so that a cached answer from the frame
        // before would show.
        pictures.push_back(expectSamePictureBothWays(root).pixels);
        if (i > 0) {
            EXPECT_TRUE(pictures[i] != pictures[i - 1]) << "the change did not show";
        }
    }
}

// Plain siblings share the model-view the parent left on the stack: the stack is
// left alone however many there are, while a sprite with a child, a camera or its
// own grid still pushes, multiplies and pops.
TEST_F(SpriteShortcutTest, PlainSpritesLeaveTheMatrixStackAlone) {
    auto stackChangesFor = [this](CCNode* root) {
        CCDirector::sharedDirector()->setProjection(kCCDirectorProjection2D);
        drawFrame(nullptr);
        const unsigned long long before = kmGLGetMatrixVersion();
        root->visit();
        ccQuadQueueFlush();
        EXPECT_EQ(kmGLGetStackDepth(KM_GL_MODELVIEW), 1u);
        return kmGLGetMatrixVersion() - before;
    };
    CCNode* one = CCNode::create();
    row(one, 20, 1);
    CCNode* many = CCNode::create();
    row(many, 20, 40);
    EXPECT_EQ(stackChangesFor(many), stackChangesFor(one));

    ccQuadQueueSetDirectSprites(false);
    EXPECT_GT(stackChangesFor(many), stackChangesFor(one));
    ccQuadQueueSetDirectSprites(true);

    const std::vector<std::function<void(CCSprite*)>> stackUsers = {
        [this](CCSprite* s) { s->addChild(sprite(1, CCPoint(0, 0))); },
        [](CCSprite* s) { s->getCamera()->setEyeXYZ(0, 0, 5); },
        [](CCSprite* s) {
            CCGrid3D* grid = CCGrid3D::create(CCSize(1, 1));
            s->setGrid(grid);
            grid->setActive(true);
        },
    };
    for (size_t i = 0; i < stackUsers.size(); ++i) {
        SCOPED_TRACE("stack user " + std::to_string(i));
        CCNode* mixed = CCNode::create();
        row(mixed, 20, 1);
        CCSprite* user = sprite(2, CCPoint(30, 30));
        stackUsers[i](user);
        mixed->addChild(user);
        EXPECT_GT(stackChangesFor(mixed), stackChangesFor(one));
    }

    // A subclass draws through its own draw, every frame.
    CornerSprite* corner = CornerSprite::create(quadrants, rect(0));
    corner->setPosition(CCPoint(32, 32));
    drawFrame(corner);
    drawFrame(corner);
    EXPECT_EQ(corner->draws, 2);
    EXPECT_EQ(readPixel(0, 0), (Pixel{255, 0, 255, 255}));
}

// A plain sprite visited on its own, outside any other visit, reaches the frame
// at once.
TEST_F(SpriteShortcutTest, AVisitOnItsOwnIsNotHeldBack) {
    CCSprite* alone = sprite(1, CCPoint(32, 32));
    drawFrame(nullptr);
    alone->visit();
    EXPECT_EQ(g_uQuadQueuePending, 0u);
    glFinish();
    EXPECT_EQ(readPixel(32, 32), (Pixel{0, 255, 0, 255}));
}

// A long run drawn in chunks, each flushed to GL while the visit goes on, paints
// the picture a single call paints, overlaps and a layer between included, for
// sprites queued one by one and for a batch node's atlas alike.
TEST_F(SpriteShortcutTest, ChunkedRunsPaintWhatOneCallPaints) {
    struct Case {
        const char* name;
        bool batched;
        unsigned int wholeDraws, chunkedDraws;
    };
    // Chunks of 256, 1024, 4096 quads. One by one: 1801 quads, the layer, 799
    // quads; batched: 2600 quads in one atlas, then the layer.
    const Case cases[] = {
        {"sprites", false, 3, 5},
        {"batch node", true, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCNode* root = CCNode::create();
        CCNode* holder = root;
        if (c.batched) {
            holder = CCSpriteBatchNode::createWithTexture(quadrants, 2600);
            root->addChild(holder);
        }
        for (int i = 0; i < 2600; ++i) {
            CCSprite* s = sprite(i % 4, CCPoint(2.5f + (i * 7) % 60 + i * 0.01f, 2.25f + (i * 13) % 60), (i % 9) * 10.0f);
            s->setScale(1.7f + (i % 5) * 0.3f);
            s->setOpacity(static_cast<GLubyte>(120 + i % 120));
            holder->addChild(s);
            if (i == 1800) root->addChild(CCLayerColor::create(ccc4(0, 0, 255, 90), 30, 50), c.batched ? 1 : 0);
        }
        ccQuadQueueSetChunk(0);
        const Frame whole = render(root, kCCDirectorProjection2D);
        ccQuadQueueSetChunk(kCCQuadQueueChunk, kCCQuadQueueChunkGrowth);
        const Frame chunked = render(root, kCCDirectorProjection2D);
        EXPECT_TRUE(chunked.pixels == whole.pixels);
        EXPECT_EQ(whole.draws, c.wholeDraws);
        EXPECT_EQ(chunked.draws, c.chunkedDraws);
    }
}

namespace {

// Nodes whose draw() reads a pixel from the target, as code that calls GL by
// itself does: a node of its own class, and a colour layer's subclass (its class
// is not the one declared to draw through the queue, though its base is).
class PixelReader : public CCNode {
public:
    static PixelReader* create() {
        PixelReader* node = new PixelReader();
        node->autorelease();
        return node;
    }
    void draw() override { glReadPixels(12, 12, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, seen); }
    unsigned char seen[4] = {0, 0, 0, 0};
};

class ReadingLayer : public CCLayerColor {
public:
    static ReadingLayer* create() {
        ReadingLayer* layer = new ReadingLayer();
        layer->initWithColor(ccc4(0, 0, 0, 0), 1, 1);
        layer->autorelease();
        return layer;
    }
    void draw() override {
        glReadPixels(12, 12, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, seen);
        CCLayerColor::draw();
    }
    unsigned char seen[4] = {0, 0, 0, 0};
};

}  // namespace

// The quads queued before the draw() of a node of a class not declared to draw
// through the queue are on the target when it runs; declared ones (plain nodes,
// sprites, colour layers, batch nodes) leave them queued.
TEST_F(SpriteShortcutTest, UndeclaredDrawsFindTheQueuedQuadsDrawn) {
    CCNode* root = CCNode::create();
    root->addChild(CCLayerColor::create(ccc4(255, 0, 0, 255), 30, 30));
    root->addChild(sprite(1, CCPoint(40, 40)));
    root->addChild(CCNode::create());
    PixelReader* reader = PixelReader::create();
    root->addChild(reader);
    root->addChild(CCLayerColor::create(ccc4(0, 255, 0, 255), 30, 30));
    ReadingLayer* layer = ReadingLayer::create();
    root->addChild(layer);
    const Frame frame = render(root, kCCDirectorProjection2D);
    EXPECT_EQ(std::vector<int>(reader->seen, reader->seen + 4), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(std::vector<int>(layer->seen, layer->seen + 4), (std::vector<int>{0, 255, 0, 255}));
    // The red layer (the sprite's program differs), the sprite (drawn before the
    // reader), the green layer (before the reading layer) and the reading layer's
    // own rectangle.
    EXPECT_EQ(frame.draws, 4u);
}

// The default schedule sizes the chunks after the first from the quads that
// recent visits sent: a quarter of the largest, which fades by a sixteenth each
// visit, so a small visit between two of the scene's barely moves it. Each frame
// paints what one call paints.
TEST_F(SpriteShortcutTest, ChunksAfterTheFirstShareTheRecentVisitsEvenly) {
    struct Case {
        const char* name;
        bool batched;
    };
    const Case cases[] = {{"sprites", false}, {"batch node", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCNode* big = CCNode::create();
        CCNode* holder = big;
        if (c.batched) {
            holder = CCSpriteBatchNode::createWithTexture(quadrants, 8000);
            big->addChild(holder);
        }
        for (int i = 0; i < 8000; ++i) {
            const CCPoint at(2.5f + (i * 7) % 60 + i * 0.001f, 2.25f + (i * 13) % 60);
            CCSprite* s = sprite(i % 4, at, (i % 9) * 10.0f);
            s->setScale(1.7f + (i % 5) * 0.3f);
            s->setOpacity(static_cast<GLubyte>(120 + i % 120));
            holder->addChild(s);
        }
        CCNode* small = CCNode::create();
        row(small, 20.0f, 10);

        ccQuadQueueSetChunk(0);
        const Frame bigWhole = render(big, kCCDirectorProjection2D);
        const Frame smallWhole = render(small, kCCDirectorProjection2D);
        // Setting a schedule forgets the counts of earlier visits.
        ccQuadQueueSetChunk(kCCQuadQueueChunk, kCCQuadQueueChunkGrowth, kCCQuadQueueChunkSpread);
        struct Step {
            bool big;
            unsigned int draws;
        };
        const Step steps[] = {
            {true, 4},   // nothing counted yet: 256, 1024, 4096, 2624
            {true, 5},   // 256, then a quarter of 8000: 2000, 2000, 2000, 1744
            {false, 1},  // 10 quads; the count fades to 7500
            {true, 6},   // 256, then 1875 four times, 244
        };
        for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i) {
            SCOPED_TRACE(testing::Message() << "frame " << i);
            const Frame frame = render(steps[i].big ? big : small, kCCDirectorProjection2D);
            EXPECT_TRUE(frame.pixels == (steps[i].big ? bigWhole : smallWhole).pixels);
            EXPECT_EQ(frame.draws, steps[i].draws);
        }
    }
}
