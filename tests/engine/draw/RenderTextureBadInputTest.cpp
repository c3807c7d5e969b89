// RenderTextureBadInputTest.cpp: render textures used the way a careless or
// hostile script may use them: sprites swapped away, begin and end out of pairs.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DrawTestSupport.h"
#include "base/CCAutoreleasePool.h"
#include "director/CCDirector.h"
#include "layers_scenes/CCLayer.h"
#include "math/MatrixStack.h"
#include "misc_nodes/CCRenderTexture.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "sprite_nodes/CCSprite.h"

using namespace render_test;

namespace {

const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};

class RenderTextureBadInput : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        CCDirector::sharedDirector()->setProjection(kCCDirectorProjection2D);
    }
    void TearDown() override {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        DrawTest::TearDown();
    }
    // The director has no view here to restore the viewport through.
    void restoreViewport() { glViewport(0, 0, kTargetWidth, kTargetHeight); }
    static GLint boundFramebuffer() {
        GLint bound = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        return bound;
    }
    // The depths of the two matrix stacks when made, to compare with after
    // begins and ends.
    struct StackDepths {
        unsigned int projection = kmGLGetStackDepth(KM_GL_PROJECTION);
        unsigned int modelview = kmGLGetStackDepth(KM_GL_MODELVIEW);
    };
    // Drawing goes to the screen again, both stacks as deep as they were.
    static testing::AssertionResult backOnScreen(const StackDepths& before) {
        const GLint bound = boundFramebuffer();
        const StackDepths now;
        if (bound == 0 && now.projection == before.projection && now.modelview == before.modelview) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "framebuffer " << bound << ", projection depth " << now.projection
                                           << " (was " << before.projection << "), model-view depth "
                                           << now.modelview << " (was " << before.modelview << ")";
    }
};

Pixel imagePixel(CCImage* image, int x, int row) {
    const unsigned char* p = image->getData() + (row * image->getWidth() + x) * 4;
    return Pixel{p[0], p[1], p[2], p[3]};
}

// A picture that cannot be written (a folder that does not exist, a name
// that is a folder) gives false, and a line naming the path: the script that
// asked has no other way to learn why its screenshot is missing.
TEST_F(RenderTextureBadInput, APictureThatCannotBeWrittenIsSaid) {
    CCRenderTexture* rt = CCRenderTexture::create(8, 8);
    ASSERT_NE(rt, nullptr);
    const std::string dir = makeTempDir("unwritable");
    const std::string writable = CCFileUtils::sharedFileUtils()->getWritablePath();
    const struct {
        const char* name;
        std::function<bool()> save;
        std::string path;
    } cases[] = {
        {"a path into a missing folder", [&] { return rt->saveToFile((dir + "/missing/shot.png").c_str()); },
         dir + "/missing/shot.png"},
        {"a path that is a folder", [&] { return rt->saveToFile(dir.c_str()); }, dir},
        {"a name in a missing folder",
         [&] { return rt->saveToFile("missing-folder/shot.jpg", kCCImageFormatJPEG); },
         writable + "missing-folder/shot.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        const bool saved = c.save();
        const std::string log = testing::internal::GetCapturedStdout();
        restoreViewport();
        EXPECT_FALSE(saved);
        EXPECT_NE(log.find("CCRenderTexture::saveToFile: could not write " + c.path), std::string::npos) << log;
    }
}

// The texture belongs to the render texture: a script that swaps the sprite
// away and drops the old one must not leave it drawing into freed memory.
TEST_F(RenderTextureBadInput, KeepsItsTextureWhenTheSpriteIsSwappedAndDropped) {
    // Made in a pool of its own, so that nothing but the nodes hold the sprite.
    CCPoolManager::sharedPoolManager()->push();
    CCRenderTexture* rt = CCRenderTexture::create(16, 16);
    if (rt != nullptr) rt->retain();
    CCPoolManager::sharedPoolManager()->pop();
    ASSERT_NE(rt, nullptr);
    CCTexture2D* texture = rt->getTexture();
    struct Swap {
        const char* what;
        bool useOtherSprite;
    };
    const Swap swaps[] = {{"set to null", false}, {"set to another sprite", true}};
    for (const Swap& swap : swaps) {
        SCOPED_TRACE(swap.what);
        rt->setSprite(swap.useOtherSprite ? CCSprite::create() : nullptr);
        rt->removeAllChildren();  // the old sprite had only the child list left
        ASSERT_EQ(rt->getTexture(), texture);

        rt->beginWithClear(0, 1, 0, 1);
        rt->end();
        restoreViewport();
        CCImage* image = rt->newCCImage(true);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getWidth(), 16);
        EXPECT_EQ(imagePixel(image, 8, 8), kGreen);
        delete image;
        restoreViewport();
    }
    rt->release();
}

// A render texture draws its sprite, and a script may give it one that holds
// the render texture (as a child, or deeper): drawing went round that loop
// until the stack overflowed. The loop is drawn once, with a line, and the
// sprite still shows its picture. The sprite: 32x32 quadrants at 16..48.
TEST_F(RenderTextureBadInput, ASpriteThatHoldsTheRenderTextureIsDrawnOnce) {
    const struct {
        const char* name;
        bool throughALayer;
    } cases[] = {{"the render texture a child of the sprite", false},
                 {"the render texture under a layer in the sprite", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCRenderTexture* rt = CCRenderTexture::create(16, 16);
        ASSERT_NE(rt, nullptr);
        CCSprite* sprite = CCSprite::createWithTexture(makeQuadrantTexture(16));
        ASSERT_NE(sprite, nullptr);
        sprite->setPosition(CCPoint(32, 32));
        CCNode* holder = sprite;
        if (c.throughALayer) {
            holder = CCLayer::create();
            sprite->addChild(holder);
        }
        holder->addChild(rt);
        rt->setSprite(sprite);

        testing::internal::CaptureStdout();
        drawFrame(sprite);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("CCRenderTexture::visit: its sprite holds the render texture itself"), std::string::npos)
            << log;
        EXPECT_EQ(readPixel(20, 44), kRed);
        EXPECT_EQ(readPixel(20, 20), (Pixel{0, 0, 255, 255}));
        EXPECT_EQ(readPixel(44, 20), (Pixel{255, 255, 255, 255}));
        // Said once, not in every frame.
        testing::internal::CaptureStdout();
        drawFrame(sprite);
        EXPECT_EQ(testing::internal::GetCapturedStdout().find("CCRenderTexture::visit"), std::string::npos);
        rt->setSprite(nullptr);
    }
}

// A tree nests at most 10,000 levels, but a render texture draws its sprite's
// tree inside its own: a chain of render textures, each in the sprite of the
// one before, drew past the stack. The sprite that would be drawn deeper than
// a tree may is not drawn, with a line; a short chain draws every link. Each
// link: a 1x1 render texture in the last sprite, and a new sprite given to it
// (32x32 quadrants, placed by their lower left corners; the last at 16..48).
TEST_F(RenderTextureBadInput, RenderTexturesChainedThroughTheirSpritesDrawAsDeepAsATree) {
    const struct {
        int links;
        bool refused;
    } cases[] = {{3, false}, {30000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.links);
        CCSprite* top = CCSprite::create();
        ASSERT_NE(top, nullptr);
        CCSprite* last = top;
        for (int i = 0; i < c.links; ++i) {
            CCRenderTexture* rt = CCRenderTexture::create(1, 1);
            ASSERT_NE(rt, nullptr) << i;
            last->addChild(rt);
            last = CCSprite::createWithTexture(makeQuadrantTexture(16));
            ASSERT_NE(last, nullptr);
            last->setAnchorPoint(CCPoint(0, 0));
            rt->setSprite(last);
        }
        last->setPosition(CCPoint(16, 16));
        testing::internal::CaptureStdout();
        drawFrame(top);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(log.find("CCRenderTexture::visit: its sprite would be drawn deeper than 10000 levels") !=
                      std::string::npos,
                  c.refused)
            << log.substr(0, 400);
        // The last link's sprite shows where it is put, unless it is past the limit.
        EXPECT_EQ(readPixel(20, 44), c.refused ? (Pixel{0, 0, 0, 0}) : kRed);
    }
}

// begin and end out of pairs: a second begin on the same texture, an end with
// no begin (also while another texture is being drawn into).
TEST_F(RenderTextureBadInput, UnpairedBeginAndEndKeepTheDrawingTarget) {
    CCRenderTexture* a = CCRenderTexture::create(16, 16);
    CCRenderTexture* b = CCRenderTexture::create(16, 16);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const StackDepths stacks;

    // Begun twice, ended twice: drawing returns to the screen.
    a->begin();
    a->begin();
    a->end();
    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(a->getFramebuffer()));
    a->end();
    EXPECT_TRUE(backOnScreen(stacks));
    restoreViewport();

    // Ended with no begin, inside a drawing that pushed a matrix: nothing changes.
    kmGLPushMatrix();
    b->end();
    EXPECT_EQ(kmGLGetStackDepth(KM_GL_MODELVIEW), stacks.modelview + 1);
    kmGLPopMatrix();
    restoreViewport();

    // Ending b while a is being drawn into leaves a the target.
    a->beginWithClear(0, 0, 0, 0);
    b->end();
    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(a->getFramebuffer()));
    CCLayerColor::create(ccc4(255, 0, 0, 255), 16, 16)->visit();
    a->end();
    EXPECT_TRUE(backOnScreen(stacks));
    restoreViewport();
    CCImage* image = a->newCCImage(true);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(imagePixel(image, 8, 8), kRed);
    delete image;
    restoreViewport();

    // Ended crosswise: a, b begun, a ended first. b stays the target, and once
    // both are ended drawing returns to the screen.
    a->begin();
    b->begin();
    a->end();
    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(b->getFramebuffer()));
    b->end();
    EXPECT_TRUE(backOnScreen(stacks));
    restoreViewport();

    // Freed while begun inside a (a script dropped it mid-drawing): a is the
    // target again, and a later render texture at the same address is not
    // taken for it.
    a->begin();
    CCPoolManager::sharedPoolManager()->push();
    CCRenderTexture::create(16, 16)->begin();
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(a->getFramebuffer()));
    CCPoolManager::sharedPoolManager()->push();
    CCRenderTexture::create(16, 16)->end();
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(a->getFramebuffer()));
    a->end();
    EXPECT_TRUE(backOnScreen(stacks));
    restoreViewport();
}

}  // namespace

namespace {

// A script that failed between begin and end leaves the begin open; the next
// frame must still reach the screen, not the render texture.
TEST_F(RenderTextureBadInput, AFrameEndsTheBeginsLeftOpen) {
    CCRenderTexture* a = CCRenderTexture::create(16, 16);
    CCRenderTexture* b = CCRenderTexture::create(16, 16);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const StackDepths stacks;
    a->begin();
    b->begin();
    CCDirector::sharedDirector()->drawScene();
    EXPECT_TRUE(backOnScreen(stacks));
    // Their late ends change nothing.
    b->end();
    a->end();
    EXPECT_EQ(boundFramebuffer(), 0);
    EXPECT_EQ(kmGLGetStackDepth(KM_GL_PROJECTION), stacks.projection);
    restoreViewport();
}

}  // namespace

namespace {

bool sameMatrix(kmGLEnum mode, const kmMat4& expected) {
    kmMat4 now;
    kmGLGetMatrix(mode, &now);
    for (int i = 0; i < 16; ++i) {
        if (now.mat[i] != expected.mat[i]) return false;
    }
    return true;
}

// Ended crosswise (a begun, b begun inside it, a ended first) by textures of
// other sizes: the misuse is said, and b, still the target, is drawn into at
// its own size until it ends; then the screen's matrices are back.
TEST_F(RenderTextureBadInput, AnEndCrosswiseIsSaidAndTheLaterTextureKeepsItsSize) {
    CCRenderTexture* a = CCRenderTexture::create(16, 16);
    CCRenderTexture* b = CCRenderTexture::create(8, 4);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const StackDepths stacks;
    kmMat4 screenProjection;
    kmMat4 screenModelview;
    kmGLGetMatrix(KM_GL_PROJECTION, &screenProjection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &screenModelview);

    a->beginWithClear(0, 0, 0, 0);
    b->beginWithClear(0, 0, 0, 0);
    kmMat4 bProjection;
    kmMat4 bModelview;
    kmGLGetMatrix(KM_GL_PROJECTION, &bProjection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &bModelview);
    testing::internal::CaptureStdout();
    a->end();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("CCRenderTexture::end: ended before a render texture begun after it"), std::string::npos)
        << log;
    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(b->getFramebuffer()));
    EXPECT_TRUE(sameMatrix(KM_GL_PROJECTION, bProjection));
    EXPECT_TRUE(sameMatrix(KM_GL_MODELVIEW, bModelview));
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 8);
    EXPECT_EQ(viewport[3], 4);
    CCLayerColor::create(ccc4(255, 0, 0, 255), 4, 4)->visit();
    CCLayerColor* green = CCLayerColor::create(ccc4(0, 255, 0, 255), 4, 4);
    green->setPosition(CCPoint(4, 0));
    green->visit();
    b->end();
    EXPECT_TRUE(backOnScreen(stacks));
    EXPECT_TRUE(sameMatrix(KM_GL_PROJECTION, screenProjection));
    EXPECT_TRUE(sameMatrix(KM_GL_MODELVIEW, screenModelview));
    restoreViewport();

    CCImage* image = b->newCCImage(false);
    restoreViewport();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(imagePixel(image, 1, 1), kRed);
    EXPECT_EQ(imagePixel(image, 3, 3), kRed);
    EXPECT_EQ(imagePixel(image, 5, 1), kGreen);
    EXPECT_EQ(imagePixel(image, 7, 3), kGreen);
    delete image;
    // a got nothing drawn after its clear.
    image = a->newCCImage(false);
    restoreViewport();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(imagePixel(image, 2, 2), (Pixel{0, 0, 0, 0}));
    delete image;
}

}  // namespace
