// ClippingNodeTest.cpp: content drawn only inside (or outside) the stencil, nested
// nodes, the alpha threshold and the stencil state left as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DrawTestSupport.h"
#include "draw_nodes/CCDrawNode.h"
#include "layers_scenes/CCLayer.h"
#include "misc_nodes/CCClippingNode.h"
#include "misc_nodes/CCRenderTexture.h"
#include "platform/CCImage.h"
#include "sprite_nodes/CCSprite.h"
#include "textures/CCTexture2D.h"

using namespace render_test;

namespace {

const Pixel kRed{255, 0, 0, 255};
const Pixel kNone{0, 0, 0, 0};

// A filled rectangle, clockwise, for stencils.
CCDrawNode* box(float x0, float y0, float x1, float y1) {
    CCDrawNode* node = CCDrawNode::create();
    const CCPoint v[4] = {CCPoint(x0, y0), CCPoint(x0, y1), CCPoint(x1, y1), CCPoint(x1, y0)};
    node->drawPolygon(v, 4, ccc4f(1, 1, 1, 1), 0, ccc4f(0, 0, 0, 0));
    return node;
}

CCClippingNode* clipperWithRedContent(CCNode* stencil) {
    CCClippingNode* clipper = CCClippingNode::create(stencil);
    clipper->addChild(CCLayerColor::create(ccc4(255, 0, 0, 255), 64, 64));
    return clipper;
}

// Counts the steps of walks up a tree (getParent) and down it through the
// nodes clipping nodes draw (getOwnedDrawing).
class CountingClipper : public CCClippingNode {
public:
    static long steps;
    static CountingClipper* create(CCNode* stencil) {
        CountingClipper* node = new CountingClipper();
        node->init(stencil);
        node->autorelease();
        return node;
    }
    CCNode* getParent() override {
        ++steps;
        return CCClippingNode::getParent();
    }
    CCNode* getOwnedDrawing() const override {
        ++steps;
        return CCClippingNode::getOwnedDrawing();
    }
};

long CountingClipper::steps = 0;

class ClippingNodeTest : public DrawTest {};

TEST_F(ClippingNodeTest, ContentShowsOnlyInsideTheStencil) {
    CCClippingNode* clipper = clipperWithRedContent(box(10, 10, 30, 30));
    ASSERT_NE(clipper, nullptr);
    EXPECT_EQ(CCClippingNode::stencilBits(), 8);
    EXPECT_FLOAT_EQ(clipper->getAlphaThreshold(), 1.0f);
    drawFrame(clipper);
    EXPECT_EQ(readPixel(20, 20), kRed);
    EXPECT_EQ(readPixel(5, 5), kNone);
    EXPECT_EQ(readPixel(40, 20), kNone);
    EXPECT_EQ(readPixel(20, 40), kNone);

    clipper->setInverted(true);
    drawFrame(clipper);
    EXPECT_EQ(readPixel(20, 20), kNone);
    EXPECT_EQ(readPixel(5, 5), kRed);
    EXPECT_EQ(readPixel(60, 60), kRed);

    // The stencil moves with the clipping node.
    clipper->setInverted(false);
    clipper->setPosition(CCPoint(20, 0));
    drawFrame(clipper);
    EXPECT_EQ(readPixel(40, 20), kRed);
    EXPECT_EQ(readPixel(20, 20), kNone);
}

TEST_F(ClippingNodeTest, MissingOrHiddenStencil) {
    const struct {
        const char* name;
        bool hasStencil;
        bool inverted;
        bool drawn;
    } cases[] = {
        {"no stencil", false, false, false},
        {"no stencil, inverted", false, true, true},
        {"hidden stencil", true, false, false},
        {"hidden stencil, inverted", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCNode* stencil = nullptr;
        if (c.hasStencil) {
            stencil = box(10, 10, 30, 30);
            stencil->setVisible(false);
        }
        CCClippingNode* clipper = clipperWithRedContent(stencil);
        clipper->setInverted(c.inverted);
        drawFrame(clipper);
        EXPECT_EQ(readPixel(20, 20), c.drawn ? kRed : kNone);
        EXPECT_EQ(readPixel(50, 50), c.drawn ? kRed : kNone);
    }
}

TEST_F(ClippingNodeTest, NestedNodesIntersectAndInvertedMovedNodesCoverTheWindow) {
    CCClippingNode* outer = CCClippingNode::create(box(0, 0, 40, 40));
    CCClippingNode* inner = clipperWithRedContent(box(20, 20, 64, 64));
    outer->addChild(inner);
    drawFrame(outer);
    EXPECT_EQ(readPixel(30, 30), kRed);
    EXPECT_EQ(readPixel(10, 10), kNone);  // only in the outer stencil
    EXPECT_EQ(readPixel(50, 50), kNone);  // only in the inner stencil

    // An inverted node under a moved parent still sets its bit over the whole window.
    CCNode* parent = CCNode::create();
    parent->setPosition(CCPoint(40, 40));
    CCClippingNode* inverted = CCClippingNode::create(box(0, 0, 10, 10));
    inverted->setInverted(true);
    CCLayerColor* content = CCLayerColor::create(ccc4(255, 0, 0, 255), 64, 64);
    content->setPosition(CCPoint(-40, -40));  // the whole window
    inverted->addChild(content);
    parent->addChild(inverted);
    drawFrame(parent);
    EXPECT_EQ(readPixel(45, 45), kNone);
    EXPECT_EQ(readPixel(5, 5), kRed);
    EXPECT_EQ(readPixel(55, 55), kRed);
}

TEST_F(ClippingNodeTest, NestingBeyondTheStencilBitsDrawsUnclipped) {
    CCNode* root = CCNode::create();
    CCNode* parent = root;
    for (int i = 0; i < 9; ++i) {
        CCClippingNode* clipper = CCClippingNode::create(box(0, 0, 32, 64));
        parent->addChild(clipper);
        parent = clipper;
    }
    parent->addChild(CCLayerColor::create(ccc4(255, 0, 0, 255), 64, 64));
    drawFrame(root);
    // Eight levels clip to the left half; the ninth adds nothing and breaks nothing.
    EXPECT_EQ(readPixel(10, 10), kRed);
    EXPECT_EQ(readPixel(50, 10), kNone);
}

// The render texture's picture, not flipped. There is no view to restore the
// viewport through: it is set to the target's before and after.
CCImage* readBack(CCRenderTexture* rt) {
    glViewport(0, 0, kTargetWidth, kTargetHeight);
    CCImage* image = rt->newCCImage(false);
    glViewport(0, 0, kTargetWidth, kTargetHeight);
    return image;
}

Pixel pixelOf(CCImage* image, int x, int y) {
    const unsigned char* p = image->getData() + (y * image->getWidth() + x) * 4;
    return Pixel{p[0], p[1], p[2], p[3]};
}

// A render texture made without a stencil buffer cannot clip: the children
// are drawn whole, and the clipping node says so once. On the screen it clips
// again.
TEST_F(ClippingNodeTest, IntoATargetWithoutAStencilItDrawsUnclippedAndSaysSo) {
    CCRenderTexture* rt = CCRenderTexture::create(32, 32);
    ASSERT_NE(rt, nullptr);
    CCClippingNode* clipper = clipperWithRedContent(box(0, 0, 8, 8));
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        testing::internal::CaptureStdout();
        rt->beginWithClear(0, 0, 0, 0);
        clipper->visit();
        rt->end();
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(log.find("CCClippingNode: the target drawn into has no stencil buffer") != std::string::npos,
                  pass == 0)
            << log;
        CCImage* image = readBack(rt);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(pixelOf(image, 20, 20), kRed);
        delete image;
    }
    drawFrame(clipper);
    EXPECT_EQ(readPixel(4, 4), kRed);
    EXPECT_EQ(readPixel(20, 20), kNone);
}

// Draws its content into a render texture (cleared, stencil included) when it
// is visited: a render texture filled while the screen is being drawn.
class DrawsIntoTexture : public CCNode {
public:
    static DrawsIntoTexture* create(CCRenderTexture* rt, CCNode* content) {
        DrawsIntoTexture* node = new DrawsIntoTexture();
        node->m_rt = rt;
        node->m_content = content;
        node->autorelease();
        return node;
    }
    void visit() override {
        m_rt->beginWithClear(0, 0, 0, 0, 1, 0);
        m_content->visit();
        m_rt->end();
        glViewport(0, 0, kTargetWidth, kTargetHeight);  // no view to restore it through
    }

private:
    CCRenderTexture* m_rt = nullptr;
    CCNode* m_content = nullptr;
};

Pixel texturePixel(CCRenderTexture* rt, int x, int y) {
    CCImage* image = rt->newCCImage(false);
    glViewport(0, 0, kTargetWidth, kTargetHeight);
    if (image == nullptr) return Pixel{-1, -1, -1, -1};
    const Pixel pixel = pixelOf(image, x, y);
    delete image;
    return pixel;
}

// A render texture with a stencil of its own is drawn into from inside a
// clipping node on the screen (normal or inverted, one or two deep): its
// picture is the one it gets outside. The content is blue over the whole
// 32 x 32 texture, then red clipped to its bottom-left 8 x 8 by eight nested
// clipping nodes (all a render texture's stencil bits) and a ninth that no
// longer clips.
TEST_F(ClippingNodeTest, ARenderTextureWithItsOwnStencilDrawsInsideAClippingNodeAsOutside) {
    CCRenderTexture* rt =
        CCRenderTexture::create(32, 32, kCCTexture2DPixelFormat_RGBA8888, GL_DEPTH24_STENCIL8_OES);
    ASSERT_NE(rt, nullptr);
    CCNode* content = CCNode::create();
    content->addChild(CCLayerColor::create(ccc4(0, 0, 255, 255), 32, 32));
    CCNode* parent = content;
    for (int level = 0; level < 9; ++level) {
        CCClippingNode* clipper = CCClippingNode::create(level < 8 ? box(0, 0, 8 + level, 8 + level) : box(0, 0, 4, 4));
        parent->addChild(clipper);
        parent = clipper;
    }
    parent->addChild(CCLayerColor::create(ccc4(255, 0, 0, 255), 32, 32));
    const Pixel kBlue{0, 0, 255, 255};

    const struct {
        const char* name;
        int depth;
        bool inverted;
    } cases[] = {{"outside any clipping node", 0, false},
                 {"inside a clipping node", 1, false},
                 {"inside an inverted clipping node", 1, true},
                 {"inside two clipping nodes", 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCNode* root = DrawsIntoTexture::create(rt, content);
        for (int k = 0; k < c.depth; ++k) {
            CCClippingNode* outer = CCClippingNode::create(box(32, 32, 64, 64));
            outer->setInverted(c.inverted);
            outer->addChild(root);
            root = outer;
        }
        drawFrame(root);
        EXPECT_EQ(texturePixel(rt, 2, 2), kRed);
        EXPECT_EQ(texturePixel(rt, 6, 6), kRed);
        EXPECT_EQ(texturePixel(rt, 12, 4), kBlue);
        EXPECT_EQ(texturePixel(rt, 20, 20), kBlue);
        EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
        GLint mask = 0;
        glGetIntegerv(GL_STENCIL_WRITEMASK, &mask);
        EXPECT_EQ(mask & 0xFF, 0xFF);
    }
}

TEST_F(ClippingNodeTest, AlphaThresholdClipsToTheOpaqueShape) {
    // 16 x 16, opaque in the middle 8 x 8, transparent around.
    std::vector<unsigned char> pixels(16 * 16 * 4, 0);
    for (int y = 4; y < 12; ++y) {
        for (int x = 4; x < 12; ++x) {
            unsigned char* p = &pixels[(y * 16 + x) * 4];
            p[0] = p[1] = p[2] = p[3] = 255;
        }
    }
    const struct {
        float threshold;
        bool cornerDrawn;
    } cases[] = {{0.5f, false}, {1.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.threshold);
        CCTexture2D* texture = new CCTexture2D();
        ASSERT_TRUE(texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 16, 16,
                                          CCSize(16, 16)));
        texture->setAliasTexParameters();
        CCSprite* sprite = CCSprite::createWithTexture(texture);
        texture->release();
        sprite->setPosition(CCPoint(32, 32));  // covers 24..40
        CCClippingNode* clipper = clipperWithRedContent(sprite);
        clipper->setAlphaThreshold(c.threshold);
        drawFrame(clipper);
        EXPECT_EQ(readPixel(32, 32), kRed);
        EXPECT_EQ(readPixel(25, 25), c.cornerDrawn ? kRed : kNone);
        EXPECT_EQ(readPixel(10, 10), kNone);
    }
}

// The alpha-test program is the stencil's only while a threshold below 1 is
// set: a threshold put back to 1 clips to the whole quad again, and a sprite
// that is no longer the stencil draws its translucent border as before. The
// sprite: 16 x 16 at 24..40, opaque in the middle 8 x 8, alpha 0.4 around.
TEST_F(ClippingNodeTest, AnAlphaThresholdHoldsOnlyWhileItIsSet) {
    CCSprite* sprite = middleOpaqueSprite(102);
    ASSERT_NE(sprite, nullptr);
    CCGLProgram* own = sprite->getShaderProgram();
    CCClippingNode* clipper = clipperWithRedContent(sprite);

    const struct {
        float threshold;
        Pixel border;
    } steps[] = {{0.5f, kNone}, {1.0f, kRed}, {0.25f, kRed}, {0.5f, kNone}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.threshold);
        clipper->setAlphaThreshold(step.threshold);
        drawFrame(clipper);
        EXPECT_EQ(readPixel(32, 32), kRed);
        EXPECT_EQ(readPixel(25, 25), step.border);
        EXPECT_EQ(readPixel(10, 10), kNone);
        EXPECT_EQ(sprite->getShaderProgram(), own);
    }

    clipper->setStencil(nullptr);
    drawFrame(sprite);
    EXPECT_GT(readPixel(25, 25).a, 0) << "the translucent border";
    EXPECT_EQ(readPixel(32, 32), (Pixel{255, 255, 255, 255}));
}

TEST_F(ClippingNodeTest, StencilStateIsRestored) {
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_LEQUAL, 3, 0x0F);
    glStencilOp(GL_INCR, GL_DECR, GL_INVERT);
    glStencilMask(0xF0);
    drawFrame(clipperWithRedContent(box(10, 10, 30, 30)));
    GLint v = 0;
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
    glGetIntegerv(GL_STENCIL_FUNC, &v);
    EXPECT_EQ(v, GL_LEQUAL);
    glGetIntegerv(GL_STENCIL_REF, &v);
    EXPECT_EQ(v, 3);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &v);
    EXPECT_EQ(v, 0x0F);
    glGetIntegerv(GL_STENCIL_FAIL, &v);
    EXPECT_EQ(v, GL_INCR);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &v);
    EXPECT_EQ(v, GL_DECR);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &v);
    EXPECT_EQ(v, GL_INVERT);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &v);
    EXPECT_EQ(v, 0xF0);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilMask(0xFF);
    glDisable(GL_STENCIL_TEST);

    drawFrame(clipperWithRedContent(box(10, 10, 30, 30)));
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
}

TEST_F(ClippingNodeTest, LifecycleReachesTheStencil) {
    CCNode* stencil = CCNode::create();
    CCClippingNode* clipper = CCClippingNode::create(stencil);
    clipper->onEnter();
    EXPECT_TRUE(stencil->isRunning());
    clipper->onExit();
    EXPECT_FALSE(stencil->isRunning());
    // Replacing the stencil releases the old one without harm.
    clipper->setStencil(CCNode::create());
    clipper->setStencil(nullptr);
    EXPECT_EQ(clipper->getStencil(), nullptr);

    // On a running node a new stencil (a second init's, too) takes over the
    // old one's place on the stage.
    clipper->setStencil(stencil);
    clipper->onEnter();
    CCNode* next = CCNode::create();
    ASSERT_TRUE(clipper->init(next));
    EXPECT_FALSE(stencil->isRunning());
    EXPECT_TRUE(next->isRunning());
    clipper->onExit();
    EXPECT_FALSE(next->isRunning());
}

}  // namespace

namespace {

// Render textures of odd sizes, with a stencil of their own, clip as the
// screen does: red over the whole texture, clipped to its left part (the
// first ceil(w / 2) columns), normal and inverted.
TEST_F(ClippingNodeTest, RenderTexturesOfOddSizesClip) {
    const struct {
        int w, h;
    } sizes[] = {{1, 1}, {3, 5}, {63, 17}, {4097, 2}};
    for (const auto& size : sizes) {
        for (bool inverted : {false, true}) {
            SCOPED_TRACE(testing::Message() << size.w << " x " << size.h << (inverted ? ", inverted" : ""));
            CCRenderTexture* rt = CCRenderTexture::create(size.w, size.h, kCCTexture2DPixelFormat_RGBA8888,
                                                          GL_DEPTH24_STENCIL8_OES);
            ASSERT_NE(rt, nullptr);
            const int left = (size.w + 1) / 2;
            CCClippingNode* clipper = CCClippingNode::create(box(0, 0, static_cast<float>(left), static_cast<float>(size.h)));
            clipper->setInverted(inverted);
            clipper->addChild(CCLayerColor::create(ccc4(255, 0, 0, 255), static_cast<float>(size.w), static_cast<float>(size.h)));
            rt->beginWithClear(0, 0, 0, 0, 1, 0);
            clipper->visit();
            rt->end();
            CCImage* image = readBack(rt);
            ASSERT_NE(image, nullptr);
            ASSERT_EQ(image->getWidth(), size.w);
            auto at = [&](int x, int y) { return pixelOf(image, x, y); };
            EXPECT_EQ(at(0, 0), inverted ? kNone : kRed);
            EXPECT_EQ(at(left - 1, size.h - 1), inverted ? kNone : kRed);
            if (left < size.w) {
                EXPECT_EQ(at(left, 0), inverted ? kRed : kNone);
                EXPECT_EQ(at(size.w - 1, size.h - 1), inverted ? kRed : kNone);
            }
            delete image;
        }
    }
}

// An inverted clipping node whose stencil is a sprite cut by an alpha
// threshold gives the same picture in a render texture of the target's size
// as on the screen. The sprite: 16 x 16 at 24..40, opaque in the middle 8 x 8.
TEST_F(ClippingNodeTest, AnInvertedAlphaThresholdClipsInARenderTextureAsOnTheScreen) {
    CCSprite* sprite = middleOpaqueSprite(0);
    ASSERT_NE(sprite, nullptr);
    CCClippingNode* clipper = clipperWithRedContent(sprite);
    clipper->setInverted(true);
    clipper->setAlphaThreshold(0.5f);

    const Frame screen = renderFrame(clipper);
    CCRenderTexture* rt = CCRenderTexture::create(kTargetWidth, kTargetHeight, kCCTexture2DPixelFormat_RGBA8888,
                                                  GL_DEPTH24_STENCIL8_OES);
    ASSERT_NE(rt, nullptr);
    rt->beginWithClear(0, 0, 0, 0, 1, 0);
    clipper->visit();
    rt->end();
    CCImage* image = readBack(rt);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(screen.pixels.size(), static_cast<size_t>(image->getDataLen()) * 4);
    int differing = 0;
    for (size_t i = 0; i < screen.pixels.size(); ++i) differing += screen.pixels[i] != image->getData()[i];
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(pixelOf(image, 32, 32), kNone);  // the centre
    EXPECT_EQ(pixelOf(image, 25, 25), kRed);   // the border
    delete image;
}

}  // namespace

// A chain of clipping nodes, each the stencil of the one before, grown from
// either end as deep as a tree may go (10,000 levels): each link is checked for
// a loop and for the depth without walking the whole chain again, so the chain
// grows in steps in proportion to its length. It took about length squared
// over two, seconds for a chain this long.
TEST_F(ClippingNodeTest, AChainOfStencilsGrowsInStepsInProportionToItsLength) {
    struct Case {
        const char* name;
        bool fromTheTop;  // each new one made with the last as its stencil
    };
    const Case kCases[] = {
        {"each new one the stencil of the last", false},
        {"each new one made with the last as its stencil", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CountingClipper::steps = 0;
        CCClippingNode* end = CountingClipper::create(nullptr);
        int levels = 1;
        for (int i = 0; i < 12000; ++i) {
            CCClippingNode* next = CountingClipper::create(c.fromTheTop ? end : nullptr);
            if (!c.fromTheTop) end->setStencil(next);
            if ((c.fromTheTop ? next->getStencil() : end->getStencil()) == nullptr) break;
            end = next;
            ++levels;
        }
        EXPECT_EQ(levels, 10000) << "the chain stopped short of the deepest tree, or went past it";
        EXPECT_LT(CountingClipper::steps, 20L * levels);
    }
}

namespace {

// A clipping node that runs a hook while it is cleaned up (as a script's
// cleanup handler would).
class CleanupHookClipper : public CCClippingNode {
public:
    static CleanupHookClipper* create() {
        CleanupHookClipper* node = new CleanupHookClipper();
        node->init(nullptr);
        node->autorelease();
        return node;
    }
    void cleanup() override {
        if (onCleanup) {
            std::function<void()> hook = onCleanup;
            onCleanup = nullptr;
            hook();
        }
        CCClippingNode::cleanup();
    }
    std::function<void()> onCleanup;
};

}  // namespace

// A node being removed from its parent still names it as its parent while its
// cleanup handlers run, though the parent no longer lists it. The parent, a
// leaf to look at, made the stencil of a clipping node in that node's tree
// (reached through a stencil, not through parents) then drew that clipping
// node, which drew it: a loop that the next stencil set on the way walked
// without end. It is refused, as while the parent still listed the node.
TEST_F(ClippingNodeTest, AParentWhoseChildIsLeavingIsNoStencilOfThatChildsTree) {
    CCNode* parent = CCNode::create();
    CCClippingNode* leaving = CCClippingNode::create();
    CleanupHookClipper* inner = CleanupHookClipper::create();
    leaving->setStencil(inner);
    parent->addChild(leaving);
    CCNode* other = CCNode::create();
    other->addChild(CCNode::create());
    bool parentTaken = true;
    inner->onCleanup = [&] {
        inner->setStencil(parent);
        parentTaken = inner->getStencil() == parent;
        // Walks up from the clipping node, as every stencil set does.
        inner->setStencil(other);
    };
    parent->removeChild(leaving, true);
    EXPECT_FALSE(parentTaken) << "the parent became the stencil of a node it drew";
    EXPECT_EQ(inner->getStencil(), other);
    EXPECT_EQ(leaving->getParent(), nullptr);
    EXPECT_EQ(parent->getDrawingOwner(), nullptr);
}
