// RenderTextureConformanceTest.cpp: the answers of render textures and the
// texture cache for well-formed use: sizes at a content scale, clears of
// colour, depth and stencil, saved files and cache keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DrawTestSupport.h"
#include "director/CCDirector.h"
#include "layers_scenes/CCLayer.h"
#include "math/MatrixStack.h"
#include "misc_nodes/CCRenderTexture.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "shaders/ccQuadQueue.h"
#include "sprite_nodes/CCSprite.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

using namespace render_test;

namespace {

class RenderTextureConformance : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        CCDirector::sharedDirector()->setProjection(kCCDirectorProjection2D);
    }
    void TearDown() override {
        CCDirector::sharedDirector()->setContentScaleFactor(1.0f);
        DrawTest::TearDown();
    }
    void restoreViewport() { glViewport(0, 0, kTargetWidth, kTargetHeight); }

    Pixel pixelOf(CCRenderTexture* rt, int x, int row) {
        CCImage* image = rt->newCCImage(true);
        restoreViewport();
        if (image == nullptr) return Pixel{-1, -1, -1, -1};
        const unsigned char* p = image->getData() + (row * image->getWidth() + x) * 4;
        const Pixel pixel{p[0], p[1], p[2], p[3]};
        delete image;
        return pixel;
    }
};

std::string fileStart(const std::string& path, size_t n) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return std::string();
    std::string bytes(n, '\0');
    bytes.resize(std::fread(&bytes[0], 1, n, f));
    std::fclose(f);
    return bytes;
}

// Width and height are points: the texture holds them times the content scale.
TEST_F(RenderTextureConformance, SizesAreMadeInPixelsAtTheContentScale) {
    CCDirector::sharedDirector()->setContentScaleFactor(2.0f);
    CCRenderTexture* rt = CCRenderTexture::create(20, 10);
    ASSERT_NE(rt, nullptr);
    CCTexture2D* texture = rt->getSprite()->getTexture();
    EXPECT_EQ(texture->getPixelsWide(), 40u);
    EXPECT_EQ(texture->getPixelsHigh(), 20u);
    EXPECT_FLOAT_EQ(texture->getContentSizeInPixels().width, 40.0f);
    EXPECT_FLOAT_EQ(texture->getContentSize().width, 20.0f);
    EXPECT_FLOAT_EQ(rt->getSprite()->getContentSize().width, 20.0f);
    EXPECT_FLOAT_EQ(rt->getSprite()->getContentSize().height, 10.0f);

    // Everything drawn covers every pixel: the point-sized layer fills it.
    rt->beginWithClear(0, 0, 0, 0);
    CCLayerColor* red = CCLayerColor::create(ccc4(255, 0, 0, 255), 20, 5);
    red->visit();
    rt->end();
    restoreViewport();
    CCImage* image = rt->newCCImage(true);
    restoreViewport();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 40);
    EXPECT_EQ(image->getHeight(), 20);
    const unsigned char* top = image->getData() + (1 * 40 + 39) * 4;
    const unsigned char* bottom = image->getData() + (18 * 40 + 39) * 4;
    EXPECT_EQ((Pixel{top[0], top[1], top[2], top[3]}), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ((Pixel{bottom[0], bottom[1], bottom[2], bottom[3]}), (Pixel{255, 0, 0, 255}));
    delete image;
}

// The long beginWithClear clears the stencil too and puts every clear value
// back; clearStencil clears whichever target is bound.
TEST_F(RenderTextureConformance, ClearsOfDepthAndStencilReachTheirTargetAndRestoreTheClearValues) {
    CCRenderTexture* rt = CCRenderTexture::create(16, 16, kCCTexture2DPixelFormat_RGBA8888,
                                                  GL_DEPTH24_STENCIL8_OES);
    ASSERT_NE(rt, nullptr);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClearDepthf(0.25f);
    glClearStencil(5);

    // Draws green where the stencil holds `value`.
    auto drawWhereStencilIs = [](int value) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_EQUAL, value, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        CCLayerColor::create(ccc4(0, 255, 0, 255), 16, 16)->visit();
        ccQuadQueueFlush();
        glDisable(GL_STENCIL_TEST);
    };

    rt->beginWithClear(1, 0, 0, 1, 0.75f, 9);
    GLfloat color[4] = {0, 0, 0, 0};
    GLfloat depth = 0;
    GLint stencil = 0;
    glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencil);
    EXPECT_FLOAT_EQ(color[1], 0.5f);
    EXPECT_FLOAT_EQ(depth, 0.25f);
    EXPECT_EQ(stencil, 5);
    drawWhereStencilIs(9);
    rt->end();
    restoreViewport();
    EXPECT_EQ(pixelOf(rt, 8, 8), (Pixel{0, 255, 0, 255}));

    // Inside begin the render texture's stencil is cleared, and the screen's
    // is not.
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    rt->beginWithClear(1, 0, 0, 1, 1, 0);
    rt->clearStencil(3);
    drawWhereStencilIs(3);
    rt->end();
    restoreViewport();
    EXPECT_EQ(pixelOf(rt, 8, 8), (Pixel{0, 255, 0, 255}));
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencil);
    EXPECT_EQ(stencil, 0);
    clearScreen();
    drawWhereStencilIs(0);
    EXPECT_EQ(readPixel(8, 8), (Pixel{0, 255, 0, 255}));

    // Outside begin it is the screen's stencil that is cleared.
    rt->clearStencil(7);
    glClear(GL_COLOR_BUFFER_BIT);
    drawWhereStencilIs(7);
    EXPECT_EQ(readPixel(8, 8), (Pixel{0, 255, 0, 255}));
    rt->beginWithClear(1, 0, 0, 1);
    drawWhereStencilIs(3);
    rt->end();
    restoreViewport();
    EXPECT_EQ(pixelOf(rt, 8, 8), (Pixel{0, 255, 0, 255}));
}

// A begin inside another's (or a clear inside the render texture's own begin)
// hands drawing back to the enclosing render texture at its end: the rest is
// drawn over the whole enclosing texture, not in the inner one's corner.
TEST_F(RenderTextureConformance, DrawingAfterAnInnerEndCoversTheEnclosingTexture) {
    CCRenderTexture* outer = CCRenderTexture::create(16, 16);
    CCRenderTexture* inner = CCRenderTexture::create(8, 4);
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    const struct {
        const char* name;
        void (*between)(CCRenderTexture* outer, CCRenderTexture* inner);
    } cases[] = {
        {"another's begin and end",
         [](CCRenderTexture*, CCRenderTexture* in) {
             in->beginWithClear(0, 0, 1, 1);
             in->end();
         }},
        {"a clear of another", [](CCRenderTexture*, CCRenderTexture* in) { in->clear(0, 0, 1, 1); }},
        {"a clear of its own", [](CCRenderTexture* out, CCRenderTexture*) { out->clear(0, 0, 1, 1); }},
        {"an image of another",
         [](CCRenderTexture*, CCRenderTexture* in) { delete in->newCCImage(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        outer->beginWithClear(0, 0, 0, 0);
        c.between(outer, inner);
        CCLayerColor::create(ccc4(255, 0, 0, 255), 16, 16)->visit();
        outer->end();
        restoreViewport();
        EXPECT_EQ(pixelOf(outer, 1, 1), (Pixel{255, 0, 0, 255}));
        EXPECT_EQ(pixelOf(outer, 14, 14), (Pixel{255, 0, 0, 255}));
        EXPECT_EQ(pixelOf(outer, 14, 1), (Pixel{255, 0, 0, 255}));
    }
}

// Drawn into itself (a script capturing a scene that holds the render
// texture): the drawing reads what it writes, so only the size and the
// drawing target afterwards are certain.
TEST_F(RenderTextureConformance, DrawnIntoItselfLeavesTheTargetsAsTheyWere) {
    CCRenderTexture* rt = CCRenderTexture::create(16, 16);
    ASSERT_NE(rt, nullptr);
    rt->clear(1, 0, 0, 1);
    const unsigned int depth = kmGLGetStackDepth(KM_GL_MODELVIEW);
    rt->begin();
    rt->setPosition(CCPoint(8, 8));
    rt->visit();
    rt->end();
    restoreViewport();
    EXPECT_EQ(kmGLGetStackDepth(KM_GL_MODELVIEW), depth);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    CCImage* image = rt->newCCImage(true);
    restoreViewport();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 16);
    delete image;
}

// The name decides the kind of file, whatever format is asked; the picture
// goes into the writable folder without its alpha.
TEST_F(RenderTextureConformance, SavesByNameIntoTheWritableFolder) {
    CCRenderTexture* rt = CCRenderTexture::create(8, 8);
    ASSERT_NE(rt, nullptr);
    rt->clear(1, 0, 0, 0.5f);
    restoreViewport();
    const std::string dir = CCFileUtils::sharedFileUtils()->getWritablePath();
    struct Case {
        const char* name;
        tCCImageFormat format;
        std::string magic;
    };
    const Case cases[] = {
        {"shot.jpg", kCCImageFormatPNG, std::string("\xFF\xD8\xFF", 3)},
        // A PNG's header says colour type 2: RGB, no alpha.
        {"shot.png", kCCImageFormatJPEG, std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x08\0\0\0\x08\x08\x02", 26)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(rt->saveToFile(c.name, c.format));
        restoreViewport();
        EXPECT_EQ(fileStart(dir + c.name, c.magic.size()), c.magic);
        CCImage loaded;
        ASSERT_TRUE(loaded.initWithImageFileThreadSafe((dir + c.name).c_str(), CCImage::kFmtUnKnown));
        EXPECT_EQ(loaded.getWidth(), 8);
        std::remove((dir + c.name).c_str());
    }
}

// A hot update puts its folder in front of the search paths: the same name
// then loads the updated file as a texture of its own, while the old one
// stays under its own full path until nothing holds it.
TEST_F(RenderTextureConformance, CachedTexturesFollowTheSearchPathsOfAnUpdate) {
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::vector<std::string> original = files->getSearchPaths();
    const std::string shipped = makeTempDir("shipped");
    const std::string update = makeTempDir("update");
    writeFile(shipped + "/hero.png", encodePng(2, 2, 4, solidPixels(2, 2, ccc4(255, 0, 0, 255))));
    writeFile(update + "/hero.png", encodePng(4, 4, 4, solidPixels(4, 4, ccc4(0, 255, 0, 255))));
    files->addSearchPath(shipped.c_str());
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    const unsigned int before = cache->count();

    CCTexture2D* old = cache->addImage("hero.png");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->getPixelsWide(), 2u);
    old->retain();  // a sprite still shows it

    std::vector<std::string> paths = files->getSearchPaths();
    paths.insert(paths.begin(), update);
    files->setSearchPaths(paths);
    EXPECT_EQ(cache->textureForKey("hero.png"), nullptr);  // not loaded from the update yet
    CCTexture2D* updated = cache->addImage("hero.png");
    ASSERT_NE(updated, nullptr);
    EXPECT_NE(updated, old);
    EXPECT_EQ(updated->getPixelsWide(), 4u);
    EXPECT_EQ(cache->textureForKey("hero.png"), updated);
    EXPECT_EQ(cache->textureForKey((shipped + "/hero.png").c_str()), old);
    EXPECT_EQ(cache->count(), before + 2);

    // The old one is held by its sprite, the updated one by the cache alone.
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->textureForKey((shipped + "/hero.png").c_str()), old);
    EXPECT_EQ(cache->textureForKey("hero.png"), nullptr);
    old->release();
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->textureForKey((shipped + "/hero.png").c_str()), nullptr);
    EXPECT_EQ(cache->count(), before);
    files->setSearchPaths(original);
}

}  // namespace
