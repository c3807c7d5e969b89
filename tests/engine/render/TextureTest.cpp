// TextureTest.cpp: textures (formats, conversions, upload alignment, drawing), the
// texture cache and the texture atlas.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "base/CCAutoreleasePool.h"
#include "platform/CCConfiguration.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/RenderTestSupport.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

using namespace render_test;

namespace {

// Checks textures from the pixel format up to batched drawing: images are converted and uploaded,
// the shared cache hands textures out by path or key, and the atlas orders, uploads and draws
// quads. Conversions are judged by drawing the texture unblended and reading one pixel back, atlas
// order by a number hidden in a vertex of each quad. The default alpha format and the cache are
// shared state that outlives a single texture, so a test that changes the format relies on
// TearDown to put it back.
class TextureTest : public RenderTest {
protected:
    void TearDown() override {
        // The format is static, so without this reset a test that leaves, say, A8 behind would
        // change how later tests convert their images.
        CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_Default);
        RenderTest::TearDown();
    }
};

// Builds an image of one colour from raw pixels with 8 bits per channel. The result is
// autoreleased, so callers pass it straight on without releasing it.
CCImage* rawImage(int width, int height, ccColor4B color) {
    Bytes pixels = solidPixels(width, height, color);
    CCImage* image = new CCImage();
    EXPECT_TRUE(image->initWithImageData(pixels.data(), static_cast<int>(pixels.size()),
                                         CCImage::kFmtRawData, width, height, 8));
    image->autorelease();
    return image;
}

// Draws the texture over the whole target without blending.
Pixel drawnColor(CCTexture2D* texture) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // One and zero make the texture's colour replace the target's, so the alpha read back is the
    // texture's own and not a blend with the cleared background.
    ccGLBlendFunc(GL_ONE, GL_ZERO);
    texture->drawInRect(CCRect(0, 0, kTargetWidth, kTargetHeight));
    glFinish();
    unsigned char rgba[4];
    glReadPixels(kTargetWidth / 2, kTargetHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return Pixel{rgba[0], rgba[1], rgba[2], rgba[3]};
}

// Makes a quad that can be told apart by one vertex coordinate. Everything else is zero, so the
// atlas tests can follow it through moves and removals.
ccV3F_C4B_T2F_Quad quadWithX(float x) {
    ccV3F_C4B_T2F_Quad quad;
    std::memset(&quad, 0, sizeof(quad));
    quad.tl.vertices.x = x;
    return quad;
}

}  // namespace

TEST_F(TextureTest, FormatTable) {
    CCTexture2D* texture = new CCTexture2D();
    // RGB888 counts as 32 bits here, not the 24 its name suggests; code that needs the length of a
    // row of source pixels cannot take it from this value.
    EXPECT_EQ(texture->bitsPerPixelForFormat(kCCTexture2DPixelFormat_RGB888), 32);
    EXPECT_EQ(texture->bitsPerPixelForFormat(kCCTexture2DPixelFormat_RGBA4444), 16);
    EXPECT_EQ(texture->bitsPerPixelForFormat(kCCTexture2DPixelFormat_PVRTC2), 2);
    // The value 10 matches no known format and must give -1 rather than a usable size.
    EXPECT_EQ(texture->bitsPerPixelForFormat(static_cast<CCTexture2DPixelFormat>(10)), -1);
    EXPECT_STREQ(texture->stringForFormat(), "RGBA8888");
    // An unknown format is refused and leaves the texture's format as it was.
    EXPECT_FALSE(texture->initWithData(nullptr, static_cast<CCTexture2DPixelFormat>(10), 2, 2, CCSize(2, 2)));
    EXPECT_STREQ(texture->stringForFormat(), "RGBA8888");
    texture->release();
}

TEST_F(TextureTest, UnpackAlignmentFollowsTheRowLength) {
    struct Case {
        CCTexture2DPixelFormat format;
        unsigned int width;
        GLint alignment;
    };
    // The alignment is the largest of 8, 4, 2 and 1 that divides the bytes in a row. Three RGB888
    // pixels take 9 bytes, which leaves 1; two RGBA8888 pixels take 8; one RGB565 pixel takes 2;
    // four A8 pixels take 4. Too large a value would make GL skip bytes between rows and read past
    // the end of the buffer.
    const Case cases[] = {
        {kCCTexture2DPixelFormat_RGB888, 3, 1},
        {kCCTexture2DPixelFormat_RGBA8888, 2, 8},
        {kCCTexture2DPixelFormat_RGB565, 1, 2},
        {kCCTexture2DPixelFormat_A8, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " width " << c.width);
        // Four bytes per pixel for two rows is enough for the widest format in the table, so one
        // buffer size serves all cases.
        Bytes pixels(c.width * 4 * 2, 0x7F);
        CCTexture2D* texture = new CCTexture2D();
        EXPECT_TRUE(texture->initWithData(pixels.data(), c.format, c.width, 2,
                                          CCSize(static_cast<float>(c.width), 2)));
        GLint alignment = 0;
        // Reads the state the upload left behind, so it has to come before any other upload.
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, c.alignment);
        EXPECT_FLOAT_EQ(texture->getMaxS(), 1.0f);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        texture->release();
    }

    CCTexture2D* compressed = new CCTexture2D();
    // Null data is accepted for a compressed format as well: the texture still gets its GL name
    // and a shader.
    EXPECT_TRUE(compressed->initWithData(nullptr, kCCTexture2DPixelFormat_PVRTC4, 8, 8, CCSize(8, 8)));
    EXPECT_NE(compressed->getName(), 0u);
    EXPECT_NE(compressed->getShaderProgram(), nullptr);
    compressed->release();
}

// The colour (0xFF, 0x80, 0x10, 0xC0) through each default alpha format, as the
// shader samples it back.
TEST_F(TextureTest, ImagesConvertToTheDefaultAlphaFormat) {
    struct Case {
        CCTexture2DPixelFormat format;
        Pixel expected;
    };
    // Fewer bits mean a cut on the way in and a stretch on the way out. In RGBA4444, 0x80 keeps
    // the 8 and returns as 0x88. In RGB565, green 0x80 becomes 32 of 63 and returns as 0x82, while
    // in RGB5A1 it becomes 16 of 31 and returns as 0x84. The usual luminance weights give 0.299 *
    // 255 + 0.587 * 128 + 0.114 * 16, about 153 or 0x99.
    const Case cases[] = {
        {kCCTexture2DPixelFormat_RGBA8888, {0xFF, 0x80, 0x10, 0xC0}},
        {kCCTexture2DPixelFormat_RGBA4444, {0xFF, 0x88, 0x11, 0xCC}},  // 0xF81C
        {kCCTexture2DPixelFormat_RGB5A1, {0xFF, 0x84, 0x10, 0xFF}},    // 0xFC05
        {kCCTexture2DPixelFormat_RGB565, {0xFF, 0x82, 0x10, 0xFF}},    // 0xFC02
        {kCCTexture2DPixelFormat_A8, {0, 0, 0, 0xC0}},
        {kCCTexture2DPixelFormat_RGB888, {0xFF, 0x80, 0x10, 0xFF}},
        // Luminance rather than garbled RGBA bytes.
        {kCCTexture2DPixelFormat_I8, {0x99, 0x99, 0x99, 0xFF}},
        {kCCTexture2DPixelFormat_AI88, {0x99, 0x99, 0x99, 0xC0}},
        // Compressed formats cannot come from pixels: plain RGBA instead.
        {kCCTexture2DPixelFormat_PVRTC4, {0xFF, 0x80, 0x10, 0xC0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        // Must be set before initWithImage, which picks the format while it converts.
        CCTexture2D::setDefaultAlphaPixelFormat(c.format);
        CCTexture2D* texture = new CCTexture2D();
        ASSERT_TRUE(texture->initWithImage(rawImage(4, 4, ccc4(0xFF, 0x80, 0x10, 0xC0))));
        EXPECT_FLOAT_EQ(texture->getMaxS(), 1.0f);
        // The image is one flat colour, so filtering cannot change the sample; the tolerance
        // covers rounding in the conversion and in the shader.
        EXPECT_TRUE(pixelNear(drawnColor(texture), c.expected, 2));
        texture->release();
    }
}

TEST_F(TextureTest, ImagesAboveTheMaximumSizeAreRefused) {
    const int maxSize = CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    ASSERT_GT(maxSize, 0);
    CCTexture2D* texture = new CCTexture2D();
    // The same texture object goes through all the refusals and must still accept a good image at
    // the end.
    EXPECT_FALSE(texture->initWithImage(nullptr));
    CCImage* blank = new CCImage();
    blank->autorelease();
    EXPECT_FALSE(texture->initWithImage(blank));  // never initialised
    // One pixel above the GL limit can be tested only if CCImage itself allows that side;
    // otherwise rawImage would fail before the texture is asked.
    if (maxSize < static_cast<int>(CCImage::kMaxImageSide)) {
        EXPECT_FALSE(texture->initWithImage(rawImage(maxSize + 1, 1, ccc4(1, 2, 3, 4))));
    }
    // The limit itself is allowed. A height of 1 keeps the image small however large the limit is.
    EXPECT_TRUE(texture->initWithImage(rawImage(maxSize, 1, ccc4(1, 2, 3, 4))));
    texture->release();
}

TEST_F(TextureTest, CacheSharesTexturesByFullPath) {
    const std::string dir = makeTempDir("cache");
    // The three good files cover a plain name, an upper-case extension and no extension at all,
    // where only the content can tell the type.
    writeFile(dir + "/a.png", encodePng(2, 2, 4, solidPixels(2, 2, ccc4(255, 0, 0, 255))));
    writeFile(dir + "/photo.JPEG", encodeJpeg(2, 2, Bytes(12, 128)));
    writeFile(dir + "/noext", encodePng(1, 1, 4, solidPixels(1, 1, ccc4(0, 0, 255, 255))));
    writeFile(dir + "/broken.png", Bytes{1, 2, 3});
    // Lets the bare names below resolve into the temporary folder. The file utilities are shared,
    // so the path is taken out again at the end.
    CCFileUtils::sharedFileUtils()->addSearchPath(dir.c_str());
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();

    CCTexture2D* a = cache->addImage("a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->hasPremultipliedAlpha());
    EXPECT_EQ(cache->addImage("a.png"), a);
    // The short name and the full path lead to the same entry, because the key is the resolved
    // path.
    EXPECT_EQ(cache->addImage((dir + "/a.png").c_str()), a);
    EXPECT_EQ(cache->textureForKey("a.png"), a);
    EXPECT_NE(cache->addImage("photo.JPEG"), nullptr);
    EXPECT_NE(cache->addImage("noext"), nullptr);
    // One entry per file: the repeated requests for a.png add none.
    EXPECT_EQ(cache->count(), 3u);

    EXPECT_EQ(cache->addImage("broken.png"), nullptr);
    EXPECT_EQ(cache->addImage("missing.png"), nullptr);
    EXPECT_EQ(cache->addImage("something.pvr"), nullptr);
    EXPECT_EQ(cache->addImage(""), nullptr);
    EXPECT_EQ(cache->textureForKey("never-loaded.png"), nullptr);
    // Failed loads leave no entry behind, so the count is still that of the three good files.
    EXPECT_EQ(cache->count(), 3u);

    // Held by someone else: kept. Held by the cache alone: dropped, loaded again.
    a->retain();
    // The extra reference keeps a.png, while the other two textures are held by the cache alone
    // and go, which leaves one.
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->textureForKey("a.png"), a);
    EXPECT_EQ(cache->count(), 1u);
    a->release();
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->count(), 0u);
    EXPECT_NE(cache->addImage("a.png"), nullptr);

    cache->removeTexture(cache->textureForKey("a.png"));
    EXPECT_EQ(cache->textureForKey("a.png"), nullptr);
    // Null is accepted by both removal calls; so is the null that textureForKey would return for
    // an unknown name.
    cache->removeTexture(nullptr);
    cache->removeTextureForKey(nullptr);

    CCFileUtils::sharedFileUtils()->removeSearchPath(dir.c_str());
}

TEST_F(TextureTest, UIImagesAreCachedUnderARealKeyOnly) {
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    CCTexture2D* first = cache->addUIImage(rawImage(2, 2, ccc4(255, 0, 0, 255)), "generated-key");
    ASSERT_NE(first, nullptr);
    // With a known key the new image is ignored, even though it differs in size and colour; the
    // width of 2 below shows the first texture is untouched.
    EXPECT_EQ(cache->addUIImage(rawImage(4, 4, ccc4(0, 255, 0, 255)), "generated-key"), first);
    EXPECT_EQ(first->getPixelsWide(), 2u);

    // No key, or an empty one: the caller owns the texture and nothing is shared.
    CCTexture2D* loose = cache->addUIImage(rawImage(2, 2, ccc4(0, 0, 255, 255)), "");
    ASSERT_NE(loose, nullptr);
    CCTexture2D* loose2 = cache->addUIImage(rawImage(3, 3, ccc4(0, 0, 255, 255)), "");
    EXPECT_NE(loose, loose2);
    // These two belong to the test, so it must release them itself; the texture under the real key
    // stays with the cache.
    loose->release();
    loose2->release();
    CCImage* blank = new CCImage();
    blank->autorelease();
    // An image without pixels gives no texture, and its key stays free.
    EXPECT_EQ(cache->addUIImage(blank, "empty-image"), nullptr);
    EXPECT_EQ(cache->textureForKey("empty-image"), nullptr);
}

TEST_F(TextureTest, AtlasQuadBookkeeping) {
    CCTextureAtlas* empty = CCTextureAtlas::createWithTexture(makeQuadrantTexture(1), 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getCapacity(), 0u);
    // Drawing with no quads and no capacity has to return quietly.
    empty->drawQuads();

    CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(makeQuadrantTexture(1), 8);
    ccV3F_C4B_T2F_Quad quad = quadWithX(7);
    // Writing at index 5 raises the total to 6, the index plus one. The skipped slots count as
    // quads too, and slot 4 is checked to be zero.
    atlas->updateQuad(&quad, 5);
    EXPECT_EQ(atlas->getTotalQuads(), 6u);
    EXPECT_EQ(atlas->getQuads()[4].tl.vertices.x, 0.0f);
    atlas->updateQuad(&quad, 8);  // beyond the capacity: ignored
    EXPECT_EQ(atlas->getTotalQuads(), 6u);

    // Spells the quads as letters from their x: 0 is A, 1 is B, and so on, so an order can be
    // compared as a short string.
    auto order = [atlas]() {
        std::string letters;
        for (unsigned int i = 0; i < atlas->getTotalQuads(); ++i) {
            letters += static_cast<char>('A' + static_cast<int>(atlas->getQuads()[i].tl.vertices.x));
        }
        return letters;
    };
    // Goes back to ABCDE, x running from 0 to 4, so that the cases below do not build on each
    // other's moves unless they mean to.
    auto reset = [atlas]() {
        atlas->removeAllQuads();
        for (int i = 0; i < 5; ++i) {
            ccV3F_C4B_T2F_Quad q = quadWithX(static_cast<float>(i));
            atlas->insertQuad(&q, static_cast<unsigned int>(i));
        }
    };
    reset();
    EXPECT_EQ(order(), "ABCDE");
    // The arguments are the old index, the amount and the new index: D leaves slot 3 for slot 1,
    // and B and C move up by one.
    atlas->moveQuadsFromIndex(3, 1, 1);
    EXPECT_EQ(order(), "ADBCE");
    reset();
    // Moving towards the end, the new index is where the quad finally stands: B ends in slot 3
    // after C and D have closed the gap.
    atlas->moveQuadsFromIndex(1, 1, 3);
    EXPECT_EQ(order(), "ACDBE");
    reset();
    // Despite its name this moves a quad that is already there; the total stays at 5.
    atlas->insertQuadFromIndex(0, 4);
    EXPECT_EQ(order(), "BCDEA");
    atlas->removeQuadAtIndex(0);
    EXPECT_EQ(order(), "CDEA");
    // Starting from CDEA, two quads from index 1 on are dropped, D and E.
    atlas->removeQuadsStartingAt(1, 2);
    EXPECT_EQ(order(), "CA");
    atlas->removeQuadAtIndex(9);  // out of range: ignored
    // Five quads from index 0 are more than the two that are left, so nothing moves.
    atlas->moveQuadsFromIndex(0, 5, 1);
    EXPECT_EQ(order(), "CA");

    reset();
    // Shrinking below the number of quads cuts the total as well and keeps the first ones in
    // order.
    EXPECT_TRUE(atlas->resizeCapacity(3));
    EXPECT_EQ(atlas->getTotalQuads(), 3u);
    EXPECT_EQ(order(), "ABC");
    ccV3F_C4B_T2F_Quad extra = quadWithX(9);
    atlas->insertQuad(&extra, 0);  // full: ignored
    EXPECT_EQ(order(), "ABC");
    EXPECT_TRUE(atlas->resizeCapacity(29));
    EXPECT_EQ(atlas->getCapacity(), 29u);
    // A capacity above the maximum is refused with false.
    EXPECT_FALSE(atlas->resizeCapacity(CCTextureAtlas::kMaxCapacity + 1));
}

// Uploads happen at draw time and only when needed; a larger draw after a smaller
// one never reads quads that were not uploaded.
TEST_F(TextureTest, AtlasUploadsLazilyAndCompletely) {
    CCTexture2D* texture = makeQuadrantTexture(2);
    CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(texture, 4);
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor);
    // Two quads side by side, each covering half the target, fully textured red
    // (the top-left quadrant of the texture).
    for (int i = 0; i < 2; ++i) {
        // Quad 0 runs from the left edge to the middle and quad 1 from the middle to the right
        // edge.
        const float x0 = i * kTargetWidth / 2.0f;
        ccV3F_C4B_T2F_Quad q = columnQuad(x0, x0 + kTargetWidth / 2.0f);
        atlas->updateQuad(&q, static_cast<unsigned int>(i));
    }
    // The program must be current before its uniforms are set, because GL writes uniforms to the
    // program in use.
    program->use();
    program->setUniformsForBuiltins();
    ccGLBlendFunc(GL_ONE, GL_ZERO);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);

    const unsigned int before = g_uNumberOfDraws;
    // Draws just one quad but must upload both. The full draw that follows finds nothing dirty and
    // uploads nothing more, so the right half is red only if quad 1 went up the first time.
    atlas->drawNumberOfQuads(1, 0);
    EXPECT_EQ(atlas->getUploadCount(), 1u);
    atlas->drawQuads();
    EXPECT_EQ(atlas->getUploadCount(), 1u);
    EXPECT_EQ(g_uNumberOfDraws - before, 2u);
    glFinish();
    EXPECT_EQ(readPixel(kTargetWidth / 4, kTargetHeight / 2), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(readPixel(kTargetWidth * 3 / 4, kTargetHeight / 2), (Pixel{255, 0, 0, 255}));

    atlas->getQuads();  // marks dirty even when nothing changes
    EXPECT_TRUE(atlas->isDirty());
    atlas->drawQuads();
    EXPECT_EQ(atlas->getUploadCount(), 2u);
    // Of two quads, ten from index 1 come down to one, and a start at index 7 leaves nothing to
    // draw.
    atlas->drawNumberOfQuads(10, 1);  // cut to what exists
    atlas->drawNumberOfQuads(1, 7);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// More quads than 16-bit indices reach still draw, in runs.
TEST_F(TextureTest, AtlasDrawsBeyondSixteenBitIndices) {
    // Ten quads more than a run holds force a second run, and the only visible quad is in it.
    const unsigned int count = CCTextureAtlas::kQuadsPerRun + 10;
    CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(makeQuadrantTexture(2), count);
    ASSERT_NE(atlas, nullptr);
    for (unsigned int i = 0; i < count; ++i) {
        ccV3F_C4B_T2F_Quad q;
        // A zeroed quad has all its corners in one point, covers no pixels and so cannot hide a
        // mistake in the last one.
        std::memset(&q, 0, sizeof(q));
        // Only the last quad covers anything: the right half, green.
        if (i == count - 1) {
            q.bl.vertices = vertex3(kTargetWidth / 2.0f, 0, 0);
            q.br.vertices = vertex3(kTargetWidth, 0, 0);
            q.tl.vertices = vertex3(kTargetWidth / 2.0f, kTargetHeight, 0);
            q.tr.vertices = vertex3(kTargetWidth, kTargetHeight, 0);
            // All corners share one point in the top-right quadrant of the texture, so the whole
            // quad is plain green.
            q.bl.texCoords = q.br.texCoords = q.tl.texCoords = q.tr.texCoords = tex2(0.9f, 0.1f);
            q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = ccc4(255, 255, 255, 255);
        }
        atlas->updateQuad(&q, i);
    }
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor);
    program->use();
    program->setUniformsForBuiltins();
    ccGLBlendFunc(GL_ONE, GL_ZERO);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    atlas->drawQuads();
    glFinish();
    EXPECT_EQ(readPixel(kTargetWidth * 3 / 4, kTargetHeight / 2), (Pixel{0, 255, 0, 255}));
    // The left half must stay clear: indices that wrapped round or mixed corners of different
    // quads could spill colour into it.
    EXPECT_EQ(readPixel(kTargetWidth / 4, kTargetHeight / 2), (Pixel{0, 0, 0, 0}));
}

// The sample game's own pictures decode and upload at their sizes.
TEST_F(TextureTest, BundledSampleImagesLoad) {
    const char* fixtures = std::getenv("TEST_FIXTURES_DIR");
    // Building a std::string from a null pointer is undefined, so the test stops here when the
    // variable is not set.
    ASSERT_NE(fixtures, nullptr);
    const std::string images = std::string(fixtures) + "/../../samples/res/images/";
    CCTexture2D* hero = CCTextureCache::sharedTextureCache()->addImage((images + "hero.png").c_str());
    ASSERT_NE(hero, nullptr);
    // The sides 26 and 37 are not powers of two, so this also shows that sizes are kept and not
    // rounded up.
    EXPECT_EQ(hero->getPixelsWide(), 26u);
    EXPECT_EQ(hero->getPixelsHigh(), 37u);
    CCTexture2D* sheet = CCTextureCache::sharedTextureCache()->addImage((images + "sheet.png").c_str());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->getPixelsWide(), 64u);
}
