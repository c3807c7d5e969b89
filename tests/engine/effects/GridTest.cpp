// GridTest.cpp: grids on their own (sizes, vertices, tiles, reuse, refusals),
// nodes drawing through them, and the grid actions that install, reuse and stop
// them.
#include <gtest/gtest.h>

#include <algorithm>

#include "actions/CCActionGrid3D.h"
#include "actions/CCActionPageTurn3D.h"
#include "actions/CCActionTiledGrid.h"
#include "math/MatrixStack.h"
#include "misc_nodes/CCClippingNode.h"
#include "misc_nodes/CCRenderTexture.h"
#include "platform/CCImage.h"
#include "shaders/ccQuadQueue.h"
#include "particle_nodes/CCParticleBatchNode.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "textures/CCTexture2D.h"
#include "GridTestSupport.h"

using namespace grid_test;

namespace {

class GridTest : public GridFixture {};

bool sameVertex(const ccVertex3F& a, const ccVertex3F& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

CCTexture2D* solidRed(int side) {
    std::vector<unsigned char> rgba;
    for (int i = 0; i < side * side; ++i) rgba.insert(rgba.end(), {255, 0, 0, 255});
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(rgba.data(), kCCTexture2DPixelFormat_RGBA8888, static_cast<unsigned int>(side),
                          static_cast<unsigned int>(side), CCSize(static_cast<float>(side), static_cast<float>(side)));
    texture->autorelease();
    return texture;
}

// The grids' own buffers, for a look at the mesh they draw.
struct OpenGrid3D : CCGrid3D {
    const GLushort* indices() const { return m_pIndices; }
    const GLfloat* texCoords() const { return m_pTexCoordinates; }
};
struct OpenTiledGrid3D : CCTiledGrid3D {
    const GLushort* indices() const { return m_pIndices; }
    const GLfloat* texCoords() const { return m_pTexCoordinates; }
};

// Pixels at which two pictures of one size differ by more than rounding.
int differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int count = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
        for (size_t c = i; c < i + 4; ++c) {
            if (std::abs(a[c] - b[c]) > 8) {
                ++count;
                break;
            }
        }
    }
    return count;
}

// Design resolutions on the 64 x 48 window: its own, letterboxed either way,
// and cropped.
struct Design {
    float width, height;
    ResolutionPolicy policy;
};
const Design kDesigns[] = {{64, 48, kResolutionExactFit},
                           {128, 48, kResolutionShowAll},
                           {64, 96, kResolutionShowAll},
                           {32, 32, kResolutionNoBorder}};

// Clips what it draws to a box of the design's points with the scissor test,
// as a scroll view does.
class ScissorBox : public CCNode {
public:
    static ScissorBox* create(const CCRect& box) {
        ScissorBox* node = new ScissorBox();
        node->m_box = box;
        node->autorelease();
        return node;
    }
    void visit() override {
        ccQuadQueueFlush();
        glEnable(GL_SCISSOR_TEST);
        CCEGLView::sharedOpenGLView()->setScissorInPoints(m_box.origin.x, m_box.origin.y, m_box.size.width,
                                                          m_box.size.height);
        CCNode::visit();
        ccQuadQueueFlush();
        glDisable(GL_SCISSOR_TEST);
    }

private:
    CCRect m_box;
};

}  // namespace

TEST_F(GridTest, TextureIsTheWindowRoundedUpToPowersOfTwo) {
    CCGrid3D* grid = CCGrid3D::create(CCSize(4, 3));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getTexture()->getPixelsWide(), 64u);
    EXPECT_EQ(grid->getTexture()->getPixelsHigh(), 64u);
    EXPECT_TRUE(grid->getTexture()->getContentSizeInPixels().equals(CCSize(kWidth, kHeight)));
    EXPECT_TRUE(grid->getStep().equals(CCPoint(16, 16)));
    EXPECT_FALSE(grid->isActive());
    EXPECT_EQ(grid->getReuseGrid(), 0);
}

TEST_F(GridTest, VerticesAndTilesSitOnTheCells) {
    CCGrid3D* grid = CCGrid3D::create(CCSize(2, 1));
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(sameVertex(grid->vertex(CCPoint(1, 0)), vertex3(32, 0, 0)));
    EXPECT_TRUE(sameVertex(grid->vertex(CCPoint(2, 1)), vertex3(64, 48, 0)));
    EXPECT_TRUE(sameVertex(grid->originalVertex(CCPoint(0, 1)), vertex3(0, 48, 0)));
    grid->setVertex(CCPoint(1, 1), vertex3(1, 2, 3));
    EXPECT_TRUE(sameVertex(grid->vertex(CCPoint(1, 1)), vertex3(1, 2, 3)));
    EXPECT_TRUE(sameVertex(grid->originalVertex(CCPoint(1, 1)), vertex3(32, 48, 0)));

    CCTiledGrid3D* tiles = CCTiledGrid3D::create(CCSize(2, 1));
    ASSERT_NE(tiles, nullptr);
    const ccQuad3 q = tiles->tile(CCPoint(1, 0));
    EXPECT_TRUE(sameVertex(q.bl, vertex3(32, 0, 0)));
    EXPECT_TRUE(sameVertex(q.br, vertex3(64, 0, 0)));
    EXPECT_TRUE(sameVertex(q.tl, vertex3(32, 48, 0)));
    EXPECT_TRUE(sameVertex(q.tr, vertex3(64, 48, 0)));
}

TEST_F(GridTest, PositionsOutsideTheGridReadZeroAndWriteNothing) {
    CCGrid3D* grid = CCGrid3D::create(CCSize(2, 2));
    CCTiledGrid3D* tiles = CCTiledGrid3D::create(CCSize(2, 2));
    ASSERT_TRUE(grid && tiles);
    for (const CCPoint& p : {CCPoint(3, 0), CCPoint(0, 3), CCPoint(-1, 0), CCPoint(NAN, 1), CCPoint(1e30f, 0)}) {
        EXPECT_TRUE(sameVertex(grid->vertex(p), vertex3(0, 0, 0)));
        grid->setVertex(p, vertex3(9, 9, 9));
    }
    for (const CCPoint& p : {CCPoint(2, 0), CCPoint(0, 2), CCPoint(-1, -1)}) {
        EXPECT_TRUE(sameVertex(tiles->tile(p).tr, vertex3(0, 0, 0)));
        tiles->setTile(p, ccQuad3());
    }
    EXPECT_TRUE(sameVertex(grid->vertex(CCPoint(2, 2)), vertex3(64, 48, 0)));
}

TEST_F(GridTest, SizesBelowOneNotWholeOrBeyondShortIndicesAreRefused) {
    struct Case {
        CCSize size;
        bool grid3D;
        bool tiled;
    };
    const Case cases[] = {
        {CCSize(1, 1), true, true},        {CCSize(0, 4), false, false},    {CCSize(4, -1), false, false},
        {CCSize(1.5f, 2), false, false},   {CCSize(NAN, 2), false, false},  {CCSize(255, 255), true, false},
        {CCSize(256, 256), false, false},  {CCSize(128, 128), true, true},  {CCSize(129, 128), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width << "x" << c.size.height);
        EXPECT_EQ(CCGrid3D::create(c.size) != nullptr, c.grid3D);
        EXPECT_EQ(CCTiledGrid3D::create(c.size) != nullptr, c.tiled);
    }
}

TEST_F(GridTest, ReuseCopiesTheShapeOnlyWhileCounted) {
    CCGrid3D* grid = CCGrid3D::create(CCSize(1, 1));
    ASSERT_NE(grid, nullptr);
    grid->setVertex(CCPoint(0, 0), vertex3(5, 5, 5));
    grid->reuse();
    EXPECT_TRUE(sameVertex(grid->originalVertex(CCPoint(0, 0)), vertex3(0, 0, 0)));
    grid->setReuseGrid(2);
    grid->reuse();
    EXPECT_TRUE(sameVertex(grid->originalVertex(CCPoint(0, 0)), vertex3(5, 5, 5)));
    EXPECT_EQ(grid->getReuseGrid(), 1);
}

TEST_F(GridTest, FlatGridsDrawTheNodeAsWithoutAGrid) {
    CCNode* node = stage(quadrants());
    const std::vector<unsigned char> plain = frameBytes();
    EXPECT_EQ(at(plain, 8, 8), kRed);
    EXPECT_EQ(at(plain, 56, 40), kWhite);

    struct Case {
        const char* name;
        CCActionInterval* action;
    };
    const Case cases[] = {
        {"waves 3D with amplitude 0", CCWaves3D::create(1, CCSize(8, 6), 2, 0)},
        {"turn off tiles at 0", CCTurnOffTiles::create(1, CCSize(8, 6))},
        {"shaky tiles of range 0", CCShakyTiles3D::create(1, CCSize(4, 3), 0, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runTo(node, c.action, 0);
        ASSERT_NE(node->getGrid(), nullptr);
        EXPECT_TRUE(node->getGrid()->isActive());
        EXPECT_LE(maxDifference(frameBytes(), plain), 3);
    }
}

TEST_F(GridTest, StopGridMakesTheNodeDrawNormallyAndKeepsTheGrid) {
    CCNode* node = stage(quadrants());
    const std::vector<unsigned char> plain = frameBytes();
    runTo(node, CCTurnOffTiles::create(1, CCSize(4, 4)), 1);
    EXPECT_EQ(at(frameBytes(), 8, 8), kNone);
    CCGridBase* grid = node->getGrid();
    node->runAction(CCStopGrid::create());
    director->getScheduler()->update(0);
    EXPECT_EQ(node->getGrid(), grid);
    EXPECT_FALSE(grid->isActive());
    EXPECT_EQ(maxDifference(frameBytes(), plain), 0);

    // Stop and reuse leave a node without a grid alone.
    CCNode* bare = CCNode::create();
    node->addChild(bare);
    bare->runAction(CCStopGrid::create());
    bare->runAction(CCReuseGrid::create(2));
    director->getScheduler()->update(0);
    EXPECT_EQ(bare->getGrid(), nullptr);
}

TEST_F(GridTest, ASecondEffectReplacesTheGridUnlessTheGridIsReused) {
    CCNode* node = stage(CCNode::create());
    runTo(node, CCWaves3D::create(1, CCSize(4, 4), 1, 10), 0.3f);
    CCGrid3D* first = dynamic_cast<CCGrid3D*>(node->getGrid());
    ASSERT_NE(first, nullptr);
    const ccVertex3F bent = first->vertex(CCPoint(2, 2));
    EXPECT_NE(bent.z, 0.0f);

    // Reused once: the next effect of the same size starts from the bent shape.
    node->stopAllActions();
    node->runAction(CCReuseGrid::create(1));
    director->getScheduler()->update(0);
    EXPECT_EQ(first->getReuseGrid(), 1);
    runTo(node, CCWaves3D::create(1, CCSize(4, 4), 1, 0), 0.5f);
    EXPECT_EQ(node->getGrid(), first);
    EXPECT_EQ(first->getReuseGrid(), 0);
    EXPECT_TRUE(sameVertex(first->originalVertex(CCPoint(2, 2)), bent));

    // Not reused: a new, flat grid.
    node->stopAllActions();
    runTo(node, CCWaves3D::create(1, CCSize(4, 4), 1, 0), 0.5f);
    EXPECT_NE(node->getGrid(), first);
    EXPECT_EQ(dynamic_cast<CCGrid3D*>(node->getGrid())->originalVertex(CCPoint(2, 2)).z, 0.0f);

    // Reuse on an inactive grid counts nothing.
    node->runAction(CCStopGrid::create());
    node->runAction(CCReuseGrid::create(2));
    director->getScheduler()->update(0);
    EXPECT_EQ(node->getGrid()->getReuseGrid(), 0);
}

TEST_F(GridTest, AGridActionThatMakesNoGridTakesTheOldGridOff) {
    CCNode* node = stage(quadrants());
    const std::vector<unsigned char> plain = frameBytes();
    runTo(node, CCTurnOffTiles::create(1, CCSize(4, 4)), 1);
    EXPECT_EQ(at(frameBytes(), 8, 8), kNone);
    CCGridBase* old = node->getGrid();
    ASSERT_NE(old, nullptr);
    old->retain();
    CCGridAction* plainAction = CCGridAction::create(1, CCSize(4, 4));
    ASSERT_NE(plainAction, nullptr);
    runTo(node, plainAction, 0.5f);
    EXPECT_EQ(node->getGrid(), nullptr);
    EXPECT_FALSE(old->isActive());
    old->release();
    EXPECT_EQ(maxDifference(frameBytes(), plain), 0);
}

TEST_F(GridTest, AnEffectMeetingAGridOfAnotherKindLeavesItAlone) {
    CCNode* node = stage(CCNode::create());
    runTo(node, CCWaves3D::create(1, CCSize(4, 4), 1, 10), 1);
    CCGridBase* grid = node->getGrid();
    node->runAction(CCReuseGrid::create(1));
    director->getScheduler()->update(0);
    CCShakyTiles3D* shake = CCShakyTiles3D::create(1, CCSize(4, 4), 5, true);
    runTo(node, shake, 0.5f);
    EXPECT_EQ(node->getGrid(), grid);
    EXPECT_TRUE(sameVertex(shake->tile(CCPoint(0, 0)).bl, vertex3(0, 0, 0)));
    director->getScheduler()->update(1);
}

TEST_F(GridTest, AmplitudeWrappersDriveTheInnerRate) {
    struct Case {
        const char* name;
        CCAccelDeccelAmplitude* (*make)(CCActionInterval*);
        float t;
        float want;  // with rate 2
    };
    const Case cases[] = {
        {"accel-deccel 0.25", [](CCActionInterval* a) { return CCAccelDeccelAmplitude::create(a, 1); }, 0.25f, 0.25f},
        {"accel-deccel 0.5", [](CCActionInterval* a) { return CCAccelDeccelAmplitude::create(a, 1); }, 0.5f, 1.0f},
        {"accel-deccel 0.75", [](CCActionInterval* a) { return CCAccelDeccelAmplitude::create(a, 1); }, 0.75f, 0.25f},
        {"accel 0.5", [](CCActionInterval* a) -> CCAccelDeccelAmplitude* { return CCAccelAmplitude::create(a, 1); },
         0.5f, 0.25f},
        {"deccel 1", [](CCActionInterval* a) -> CCAccelDeccelAmplitude* { return CCDeccelAmplitude::create(a, 1); },
         1.0f, 0.0f},
    };
    CCNode* node = stage(CCNode::create());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCWaves3D* waves = CCWaves3D::create(1, CCSize(2, 2), 1, 10);
        CCAccelDeccelAmplitude* wrapper = c.make(waves);
        ASSERT_NE(wrapper, nullptr);
        wrapper->setRate(2);
        wrapper->startWithTarget(node);
        wrapper->update(c.t);
        EXPECT_FLOAT_EQ(waves->getAmplitudeRate(), c.want);
        CCAccelDeccelAmplitude* back = dynamic_cast<CCAccelDeccelAmplitude*>(wrapper->reverse());
        ASSERT_NE(back, nullptr);
        EXPECT_FLOAT_EQ(back->getRate(), 1.0f);
        CCAccelDeccelAmplitude* copy = dynamic_cast<CCAccelDeccelAmplitude*>(wrapper->copy()->autorelease());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(typeid(*copy), typeid(*wrapper));
    }
    EXPECT_EQ(CCAccelAmplitude::create(nullptr, 1), nullptr);
}

TEST_F(GridTest, BatchNodesAndRenderTexturesDrawThroughTheirGrid) {
    CCRenderTexture* rt = CCRenderTexture::create(kWidth, kHeight);
    ASSERT_NE(rt, nullptr);
    rt->setPosition(CCPoint(kWidth / 2, kHeight / 2));
    rt->beginWithClear(1, 0, 0, 1);
    rt->end();
    stage(rt);
    const std::vector<unsigned char> plain = frameBytes();
    EXPECT_EQ(at(plain, 5, 5), kRed);
    runTo(rt, CCTurnOffTiles::create(1, CCSize(2, 2)), 1);
    EXPECT_EQ(at(frameBytes(), 5, 5), kNone);
    rt->runAction(CCStopGrid::create());
    director->getScheduler()->update(0);
    EXPECT_EQ(at(frameBytes(), 5, 5), kRed);
}

// Nodes that draw their own quads rather than through their children's visits:
// a red square centred at (8, 24) of a parent at (16, 0), so at x 16..32 on screen.
TEST_F(GridTest, BatchNodesAndRenderTexturesUnderAMovedParentStayInPlaceUnderAGrid) {
    struct Case {
        const char* name;
        CCNode* (*make)();
    };
    const Case cases[] = {
        {"sprite batch",
         []() -> CCNode* {
             CCTexture2D* red = solidRed(16);
             CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(red);
             CCSprite* sprite = CCSprite::createWithTexture(red);
             sprite->setPosition(CCPoint(8, 24));
             batch->addChild(sprite);
             return batch;
         }},
        {"particle batch",
         []() -> CCNode* {
             CCTexture2D* red = solidRed(4);
             CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(red);
             CCParticleSystemQuad* system = new CCParticleSystemQuad();
             EXPECT_TRUE(system->initWithTotalParticles(1));
             system->autorelease();
             system->setTexture(red);
             system->setEmissionRate(1000);
             system->setLife(100);
             system->setDuration(kCCParticleDurationInfinity);
             system->setStartSize(16);
             system->setEndSize(kCCParticleStartSizeEqualToEndSize);
             system->setStartColor(ccc4f(1, 0, 0, 1));
             system->setEndColor(ccc4f(1, 0, 0, 1));
             system->setPositionType(kCCPositionTypeGrouped);
             system->setPosition(CCPoint(8, 24));
             batch->addChild(system);
             system->update(0.01f);
             EXPECT_EQ(system->getParticleCount(), 1u);
             return batch;
         }},
        {"render texture",
         []() -> CCNode* {
             CCRenderTexture* rt = CCRenderTexture::create(16, 16);
             rt->setPosition(CCPoint(8, 24));
             rt->beginWithClear(1, 0, 0, 1);
             rt->end();
             return rt;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCNode* parent = CCNode::create();
        parent->setPosition(CCPoint(16, 0));
        CCNode* node = c.make();
        parent->addChild(node);
        stage(parent);
        // Inside the square, away from its edges, and outside it on either side.
        const struct {
            int x, y;
            Rgba want;
        } probes[] = {{18, 18, kRed}, {24, 24, kRed}, {30, 30, kRed}, {8, 24, kNone}, {13, 24, kNone}, {36, 24, kNone}};
        const std::vector<unsigned char> plain = frameBytes();
        for (const auto& p : probes) ASSERT_EQ(at(plain, p.x, p.y), p.want) << p.x << "," << p.y;
        runTo(node, CCWaves3D::create(1, CCSize(8, 6), 2, 0), 0);
        ASSERT_NE(node->getGrid(), nullptr);
        const std::vector<unsigned char> flat = frameBytes();
        for (const auto& p : probes) EXPECT_EQ(at(flat, p.x, p.y), p.want) << p.x << "," << p.y;
        node->stopAllActions();
        parent->removeFromParentAndCleanup(true);
    }
}

// Grid points are numbered column by column and each cell draws two triangles
// (a, b, d) and (b, c, d); a tiled grid gives each cell four own corners, bl,
// br, tl, tr. Texture v counts from the top of the picture when the texture
// is flipped.
TEST_F(GridTest, MeshIndicesAndTextureCoordinates) {
    OpenGrid3D* grid = new OpenGrid3D();
    ASSERT_TRUE(grid->initWithSize(CCSize(1, 1)));
    const GLushort cell[] = {0, 2, 1, 2, 3, 1};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(grid->indices()[k], cell[k]) << k;
    grid->release();

    OpenTiledGrid3D* tiles = new OpenTiledGrid3D();
    ASSERT_TRUE(tiles->initWithSize(CCSize(2, 1)));
    const GLushort second[] = {4, 5, 6, 5, 6, 7};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(tiles->indices()[6 + k], second[k]) << k;
    // Cell (1, 0) spans x 32..64 and y 0..48 of a 64 x 64 texture.
    const GLfloat corners[] = {0.5f, 0, 1, 0, 0.5f, 0.75f, 1, 0.75f};
    for (int k = 0; k < 8; ++k) EXPECT_FLOAT_EQ(tiles->texCoords()[8 + k], corners[k]) << k;
    tiles->release();

    std::vector<unsigned char> zeros(64 * 64 * 4, 0);
    CCTexture2D* texture = new CCTexture2D();
    ASSERT_TRUE(texture->initWithData(zeros.data(), kCCTexture2DPixelFormat_RGBA8888, 64, 64, CCSize(64, 48)));
    texture->autorelease();
    OpenGrid3D* flipped = new OpenGrid3D();
    ASSERT_TRUE(flipped->initWithSize(CCSize(1, 2), texture, true));
    struct Point {
        unsigned int element;  // i * 3 + j
        float u, v;
    };
    const Point points[] = {{0, 0, 48.0f / 64}, {1, 0, 24.0f / 64}, {2, 0, 0}, {5, 1, 0}, {3, 1, 48.0f / 64}};
    for (const Point& p : points) {
        SCOPED_TRACE(p.element);
        EXPECT_FLOAT_EQ(flipped->texCoords()[p.element * 2], p.u);
        EXPECT_FLOAT_EQ(flipped->texCoords()[p.element * 2 + 1], p.v);
    }
    flipped->release();
}

// Switching a grid off gives the screen back the director's projection;
// switching it on leaves the projection alone. A capture draws into the grid's
// framebuffer on transparent black and then binds the framebuffer and clear
// colour that were there before.
TEST_F(GridTest, SwitchingOffAndCapturingRestoreWhatWasThere) {
    CCGrid3D* grid = CCGrid3D::create(CCSize(2, 2));
    ASSERT_NE(grid, nullptr);
    kmMat4 screen;
    kmGLGetMatrix(KM_GL_PROJECTION, &screen);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    grid->setActive(true);
    kmMat4 now;
    kmGLGetMatrix(KM_GL_PROJECTION, &now);
    EXPECT_EQ(now.mat[0], 1.0f) << "switching on changes no projection";
    grid->setActive(false);
    kmGLGetMatrix(KM_GL_PROJECTION, &now);
    EXPECT_EQ(std::memcmp(screen.mat, now.mat, sizeof(now.mat)), 0);

    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    grid->setActive(true);
    grid->beforeDraw();
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    GLfloat clear[4] = {1, 1, 1, 1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_NE(bound, static_cast<GLint>(framebuffer));
    EXPECT_NE(bound, 0);
    EXPECT_EQ(clear[0] + clear[1] + clear[2] + clear[3], 0.0f);
    grid->afterDraw(CCNode::create());
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(bound, static_cast<GLint>(framebuffer));
    EXPECT_EQ(clear[0], 0.25f);
    EXPECT_EQ(clear[1], 0.5f);
    EXPECT_EQ(clear[2], 0.75f);
    EXPECT_EQ(clear[3], 1.0f);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    grid->setActive(false);
}

// A grid counted for reuse that an effect of another size meets is kept as it
// is, count and all: the effect installs nothing. In a sequence, effect, reuse,
// effect and stop leave the second effect's start the first one's end, and the
// grid off.
TEST_F(GridTest, ReuseAcrossSizesAndInASequence) {
    CCNode* node = stage(CCNode::create());
    runTo(node, CCWaves3D::create(1, CCSize(4, 4), 1, 10), 1);
    CCGridBase* first = node->getGrid();
    node->runAction(CCReuseGrid::create(1));
    director->getScheduler()->update(0);
    runTo(node, CCWaves3D::create(1, CCSize(2, 2), 1, 10), 0.5f);
    EXPECT_EQ(node->getGrid(), first);
    EXPECT_EQ(first->getReuseGrid(), 1);
    EXPECT_TRUE(first->isActive());

    for (float step : {0.25f, 10.0f}) {
        SCOPED_TRACE(step);
        CCNode* other = stage(CCNode::create());
        other->runAction(CCSequence::create(CCWaves3D::create(1, CCSize(4, 4), 1, 10), CCReuseGrid::create(1),
                                            CCWaves3D::create(1, CCSize(4, 4), 1, 0), CCStopGrid::create(), nullptr));
        director->getScheduler()->update(0);
        CCGrid3D* grid = dynamic_cast<CCGrid3D*>(other->getGrid());
        ASSERT_NE(grid, nullptr);
        for (int k = 0; k < 20 && other->numberOfRunningActions() > 0; ++k) director->getScheduler()->update(step);
        EXPECT_EQ(other->getGrid(), grid);
        EXPECT_FALSE(grid->isActive());
        EXPECT_EQ(grid->getReuseGrid(), 0);
        // The first waves end at sin(2 pi + (x + y) / 100) * 10, at (32, 24) here.
        EXPECT_NEAR(grid->originalVertex(CCPoint(2, 2)).z, sinf(2 * 3.1415927f + 0.56f) * 10, 1e-3);
    }
}

// The wrappers start their effect (which installs its grid) and at the ends of
// their time give it the amplitude rate 0 or 1. A plain grid action's copy keeps
// its grid size; the instants copy and reverse into their own class.
TEST_F(GridTest, AmplitudeWrappersAtTheirEndsAndCopiesOfGridActions) {
    enum Kind { kAccel, kDeccel, kAccelDeccel };
    struct Case {
        Kind kind;
        float t;
        float rate;
    };
    const Case cases[] = {{kAccel, 0, 0},       {kAccel, 1, 1},       {kDeccel, 0, 1},
                          {kDeccel, 0.5f, 0.25f}, {kAccelDeccel, 0, 0}, {kAccelDeccel, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " at " << c.t);
        CCWaves3D* waves = CCWaves3D::create(1, CCSize(2, 2), 1, 10);
        CCAccelDeccelAmplitude* wrapper =
            c.kind == kAccel    ? CCAccelAmplitude::create(waves, 2)
            : c.kind == kDeccel ? static_cast<CCAccelDeccelAmplitude*>(CCDeccelAmplitude::create(waves, 2))
                                : CCAccelDeccelAmplitude::create(waves, 2);
        ASSERT_NE(wrapper, nullptr);
        wrapper->setRate(2);
        CCNode* node = stage(CCNode::create());
        node->runAction(wrapper);
        director->getScheduler()->update(0);
        EXPECT_NE(dynamic_cast<CCGrid3D*>(node->getGrid()), nullptr);
        EXPECT_TRUE(node->getGrid()->isActive());
        wrapper->update(c.t);
        EXPECT_FLOAT_EQ(waves->getAmplitudeRate(), c.rate);
        EXPECT_EQ(wrapper->getDuration(), 2);
    }

    CCGridAction* plain = CCGridAction::create(2, CCSize(3, 5));
    ASSERT_NE(plain, nullptr);
    CCGridAction* copy = dynamic_cast<CCGridAction*>(plain->copy()->autorelease());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->getGridSize().equals(CCSize(3, 5)));
    EXPECT_EQ(copy->getDuration(), 2);
    EXPECT_NE(dynamic_cast<CCReverseTime*>(plain->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<CCReuseGrid*>(CCReuseGrid::create(3)->copy()->autorelease()), nullptr);
    EXPECT_NE(dynamic_cast<CCReuseGrid*>(CCReuseGrid::create(3)->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<CCStopGrid*>(CCStopGrid::create()->reverse()), nullptr);
}

// A node with a grid drawn into a render texture smaller (or larger) than the
// window: the grid draws at the window's size and the render texture keeps
// the viewport of its own size, so that what is drawn after the node lands
// where it would without it. A red 8 x 8 layer with a flat grid, then a green
// one beside it at (8, 0), in the texture's own pixels.
TEST_F(GridTest, ARenderTextureDrawsOnInItsOwnSizeAfterANodeWithAGrid) {
    const struct {
        int width, height;
    } sizes[] = {{32, 24}, {16, 16}, {128, 96}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        CCRenderTexture* rt = CCRenderTexture::create(size.width, size.height);
        ASSERT_NE(rt, nullptr);
        CCLayerColor* gridded = CCLayerColor::create(ccc4(255, 0, 0, 255), 8, 8);
        CCGrid3D* grid = CCGrid3D::create(CCSize(1, 1));
        ASSERT_NE(grid, nullptr);
        gridded->setGrid(grid);
        grid->setActive(true);
        CCLayerColor* after = CCLayerColor::create(ccc4(0, 255, 0, 255), 8, 8);
        after->setPosition(CCPoint(8, 0));

        rt->beginWithClear(0, 0, 0, 0);
        gridded->visit();
        after->visit();
        rt->end();
        grid->setActive(false);

        CCImage* image = rt->newCCImage(false);
        ASSERT_NE(image, nullptr);
        auto pixel = [image](int x, int y) {
            const unsigned char* p = image->getData() + (y * image->getWidth() + x) * 4;
            return Rgba{p[0], p[1], p[2], p[3]};
        };
        EXPECT_EQ(pixel(4, 4), kRed);
        EXPECT_EQ(pixel(12, 4), kGreen);
        EXPECT_EQ(pixel(12, 12), kNone);
        EXPECT_EQ(pixel(4, 12), kNone);
        delete image;
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], kWidth);
        EXPECT_EQ(viewport[3], kHeight);
    }
}

// Clipping nodes under a node with a grid (a scene in a tile or page-turn
// transition, say) clip inside the grid's picture as they do on the screen:
// the picture of a flat grid is the picture without one. Red content behind a
// stencil over x 16..48, y 8..24; in the last case the node with the grid is
// itself inside a clipping node that shows the left half of the window only.
TEST_F(GridTest, ClippingNodesUnderAGridClipAsOnTheScreen) {
    auto box = [](float x, float y, float w, float h) {
        CCLayerColor* stencil = CCLayerColor::create(ccc4(255, 255, 255, 255), w, h);
        stencil->setPosition(CCPoint(x, y));
        return stencil;
    };
    auto clipper = [&box](bool inverted) {
        CCClippingNode* clip = CCClippingNode::create(box(16, 8, 32, 16));
        clip->setInverted(inverted);
        clip->addChild(CCLayerColor::create(ccc4(255, 0, 0, 255), kWidth, kHeight));
        return clip;
    };
    const struct Case {
        const char* name;
        bool inverted;
        bool insideAnother;
        Rgba at24x16, at40x16, at8x16, at40x36;
    } cases[] = {
        {"clipped", false, false, kRed, kRed, kNone, kNone},
        {"inverted", true, false, kNone, kNone, kRed, kRed},
        {"clipped inside a clipping node", false, true, kRed, kNone, kNone, kNone},
    };
    for (int k = 0; k < 6; ++k) {
        const Case& c = cases[k % 3];
        // With the depth test on (a game's choice) the grid's picture is the same.
        const bool depthTest = k >= 3;
        SCOPED_TRACE(testing::Message() << c.name << (depthTest ? ", depth test on" : ""));
        director->setDepthTest(depthTest);
        CCNode* gridded = CCNode::create();
        gridded->setContentSize(CCSize(kWidth, kHeight));
        gridded->addChild(clipper(c.inverted));
        CCNode* root = gridded;
        if (c.insideAnother) {
            root = CCClippingNode::create(box(0, 0, kWidth / 2, kHeight));
            root->addChild(gridded);
        }
        stage(root);
        for (int withGrid = 0; withGrid < 2; ++withGrid) {
            SCOPED_TRACE(withGrid ? "under a flat grid" : "without a grid");
            if (withGrid) {
                runTo(gridded, CCWaves3D::create(1, CCSize(8, 6), 2, 0), 0);
                ASSERT_NE(gridded->getGrid(), nullptr);
                ASSERT_TRUE(gridded->getGrid()->isActive());
            }
            const std::vector<unsigned char> px = frameBytes();
            EXPECT_EQ(at(px, 24, 16), c.at24x16);
            EXPECT_EQ(at(px, 40, 16), c.at40x16);
            EXPECT_EQ(at(px, 8, 16), c.at8x16);
            EXPECT_EQ(at(px, 40, 36), c.at40x36);
        }
        gridded->stopAllActions();
        root->removeFromParentAndCleanup(true);
    }
    director->setDepthTest(false);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
}

// A letterboxed view (a design resolution shown whole in a frame of another
// shape, or cut to fill it) with a node under a flat grid: drawn into a render
// texture of any size, and on the screen, the picture is the one the node
// gives without the grid (up to the cells' edges). The textures are no larger
// than the window: a grid's picture holds the window only.
TEST_F(GridTest, UnderADesignResolutionAFlatGridDrawsAsWithoutOnScreenAndInARenderTexture) {
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    for (const Design& d : kDesigns) {
        view->setDesignResolutionSize(d.width, d.height, d.policy);
        const CCSize win = director->getWinSize();
        CCNode* node = stage(quadrants());
        CCGrid3D* grid = CCGrid3D::create(CCSize(4, 4));
        ASSERT_NE(grid, nullptr);
        node->setGrid(grid);
        {
            SCOPED_TRACE(testing::Message() << "design " << d.width << " x " << d.height << " (policy " << d.policy
                                            << ") on the screen");
            const std::vector<unsigned char> plain = frameBytes();
            grid->setActive(true);
            const std::vector<unsigned char> gridded = frameBytes();
            grid->setActive(false);
            EXPECT_LE(differingPixels(plain, gridded), (kWidth + kHeight) * 2);
        }
        const struct {
            int width, height;
        } sizes[] = {{static_cast<int>(win.width), static_cast<int>(win.height)}, {32, 24}, {16, 16}, {24, 30}, {31, 17}, {1, 1}};
        for (const auto& size : sizes) {
            SCOPED_TRACE(testing::Message() << "design " << d.width << " x " << d.height << " (policy " << d.policy
                                            << "), a render texture of " << size.width << " x " << size.height);
            CCRenderTexture* rt = CCRenderTexture::create(size.width, size.height);
            ASSERT_NE(rt, nullptr);
            auto picture = [&]() {
                rt->beginWithClear(0, 0, 0, 0);
                node->visit();
                rt->end();
                CCImage* image = rt->newCCImage(false);
                std::vector<unsigned char> px(image->getData(), image->getData() + size.width * size.height * 4);
                delete image;
                return px;
            };
            const std::vector<unsigned char> plain = picture();
            grid->setActive(true);
            const std::vector<unsigned char> gridded = picture();
            grid->setActive(false);
            EXPECT_LE(differingPixels(plain, gridded), (size.width + size.height) * 2) << "of " << size.width * size.height;
            // The screen's viewport is back for what follows.
            GLint viewport[4] = {0, 0, 0, 0};
            glGetIntegerv(GL_VIEWPORT, viewport);
            const CCRect box = view->getViewPortRect();
            EXPECT_EQ(viewport[0], static_cast<int>(box.origin.x));
            EXPECT_EQ(viewport[2], static_cast<int>(box.size.width));
        }
        node->removeFromParentAndCleanup(true);
    }
    view->setDesignResolutionSize(kWidth, kHeight, kResolutionExactFit);
}

namespace {

// Fills a render texture when visited: a render texture drawn into while the
// node around it is drawn; through a scroll view's box of its own when asked.
class FillsTexture : public CCNode {
public:
    static FillsTexture* create(CCRenderTexture* rt, bool throughABox = false) {
        FillsTexture* node = new FillsTexture();
        node->m_rt = rt;
        node->m_throughABox = throughABox;
        node->autorelease();
        return node;
    }
    void visit() override {
        m_rt->beginWithClear(0, 1, 0, 1);
        if (m_throughABox) {
            ScissorBox* inner = ScissorBox::create(CCRect(0, 0, 2, 2));
            inner->addChild(CCLayerColor::create(ccc4(0, 0, 255, 255), 8, 8));
            inner->visit();
        }
        m_rt->end();
    }

private:
    CCRenderTexture* m_rt = nullptr;
    bool m_throughABox = false;
};

}  // namespace

// A render texture filled while a node under a grid is drawn (the grid's
// picture being the target then), with a letterboxing design resolution:
// what the node draws after it lands in the picture where it would without
// the render texture.
TEST_F(GridTest, ARenderTextureFilledDuringAGridsCaptureLeavesThePictureInPlace) {
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    view->setDesignResolutionSize(128, 48, kResolutionShowAll);
    CCRenderTexture* rt = CCRenderTexture::create(8, 8);
    ASSERT_NE(rt, nullptr);
    CCNode* node = CCNode::create();
    node->setContentSize(CCSize(128, 48));
    node->addChild(FillsTexture::create(rt));
    node->addChild(quadrants());
    stage(node);
    CCGrid3D* grid = CCGrid3D::create(CCSize(4, 4));
    ASSERT_NE(grid, nullptr);
    node->setGrid(grid);
    const std::vector<unsigned char> plain = frameBytes();
    grid->setActive(true);
    const std::vector<unsigned char> gridded = frameBytes();
    grid->setActive(false);
    EXPECT_LE(differingPixels(plain, gridded), (kWidth + kHeight) * 2);
    view->setDesignResolutionSize(kWidth, kHeight, kResolutionExactFit);
}


// A scroll view's box drawn off the screen: into a render texture (a
// transition's picture of a scene, a screenshot) and into a grid's picture,
// under each design policy. The box names points of what is drawn there, not
// pixels of the screen's letterbox; and one around a node under a grid is the
// screen's, not a box of the grid's picture.
TEST_F(GridTest, AScissorBoxDrawnOffTheScreenClipsThePointsItNames) {
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    for (const Design& d : kDesigns) {
        SCOPED_TRACE(testing::Message() << "design " << d.width << " x " << d.height << " (policy " << d.policy
                                        << ")");
        view->setDesignResolutionSize(d.width, d.height, d.policy);
        const CCSize win = director->getWinSize();
        const CCRect box(win.width / 4, win.height / 4, win.width / 2, win.height / 2);
        {
            SCOPED_TRACE("in a render texture of the window's size");
            const int w = static_cast<int>(win.width), h = static_cast<int>(win.height);
            CCRenderTexture* rt = CCRenderTexture::create(w, h);
            ASSERT_NE(rt, nullptr);
            ScissorBox* clipped = ScissorBox::create(box);
            clipped->addChild(CCLayerColor::create(ccc4(255, 0, 0, 255), win.width, win.height));
            rt->beginWithClear(0, 0, 0, 0);
            clipped->visit();
            rt->end();
            CCImage* image = rt->newCCImage(false);
            ASSERT_NE(image, nullptr);
            int red = 0, left = w, right = -1, low = h, high = -1;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    if (image->getData()[(y * w + x) * 4] < 128) continue;
                    ++red;
                    left = std::min(left, x), right = std::max(right, x);
                    low = std::min(low, y), high = std::max(high, y);
                }
            }
            delete image;
            EXPECT_EQ(red, w / 2 * (h / 2));
            EXPECT_EQ(left, w / 4);
            EXPECT_EQ(right, w / 4 + w / 2 - 1);
            EXPECT_EQ(low, h / 4);
            EXPECT_EQ(high, h / 4 + h / 2 - 1);
        }
        for (const bool boxAroundGrid : {false, true}) {
            // Inside a grid's picture, and around a node under a grid (the
            // picture is then cut on the screen).
            SCOPED_TRACE(boxAroundGrid ? "around a node under a flat grid" : "under a flat grid");
            CCNode* node = CCNode::create();
            node->setContentSize(win);
            ScissorBox* clipped = ScissorBox::create(box);
            CCNode* inside = quadrants();
            inside->setContentSize(win);
            clipped->addChild(inside);
            node->addChild(clipped);
            CCNode* gridded = boxAroundGrid ? inside : node;
            stage(node);
            CCGrid3D* grid = CCGrid3D::create(CCSize(4, 4));
            ASSERT_NE(grid, nullptr);
            gridded->setGrid(grid);
            const std::vector<unsigned char> plain = frameBytes();
            grid->setActive(true);
            const std::vector<unsigned char> drawn = frameBytes();
            grid->setActive(false);
            // The picture's edges blur where the design is scaled up: those of the
            // quadrants and of the box.
            EXPECT_LE(differingPixels(plain, drawn), (kWidth + kHeight) * 3) << "of " << kWidth * kHeight;
            EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
            node->removeFromParentAndCleanup(true);
        }
    }
    view->setDesignResolutionSize(kWidth, kHeight, kResolutionExactFit);
}

// A scroll view on the screen whose content fills a render texture through a
// scroll view of its own: what the outer one draws after that is still cut
// by the outer box (and a grid's picture taken inside it too).
TEST_F(GridTest, ABoxInsideARenderTextureLeavesTheScreensBoxAsItWas) {
    CCRenderTexture* rt = CCRenderTexture::create(8, 8);
    ASSERT_NE(rt, nullptr);
    for (const bool gridded : {false, true}) {
        SCOPED_TRACE(gridded ? "the render texture filled inside a grid's picture" : "filled on the screen");
        ScissorBox* outer = ScissorBox::create(CCRect(16, 12, 32, 24));
        CCNode* content = CCNode::create();
        content->setContentSize(CCSize(kWidth, kHeight));
        content->addChild(FillsTexture::create(rt, true));
        content->addChild(CCLayerColor::create(ccc4(255, 0, 0, 255), kWidth, kHeight));
        outer->addChild(content);
        stage(outer);
        CCGrid3D* grid = CCGrid3D::create(CCSize(4, 4));
        ASSERT_NE(grid, nullptr);
        content->setGrid(grid);
        grid->setActive(gridded);
        const std::vector<unsigned char> px = frameBytes();
        grid->setActive(false);
        int red = 0;
        for (size_t i = 0; i < px.size(); i += 4) red += px[i] > 128 ? 1 : 0;
        EXPECT_EQ(red, 32 * 24);
        EXPECT_EQ(at(px, 20, 16), kRed);
        EXPECT_EQ(at(px, 40, 30), kRed);
        outer->removeFromParentAndCleanup(true);
    }
}
