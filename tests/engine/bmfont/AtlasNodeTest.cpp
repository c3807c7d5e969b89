// AtlasNodeTest.cpp: the tile-sheet node: item counts from the texture, colour
// with and without premultiplied alpha, blend functions, drawing nothing.
#include <gtest/gtest.h>

#include "BMFontTestSupport.h"
#include "misc_nodes/CCAtlasNode.h"
#include "support/CapturedLog.h"
#include "shaders/ccGLStateCache.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

using namespace render_test;
using namespace bmfont_test;

namespace {

// A straight-alpha texture (not premultiplied) of the given size.
CCTexture2D* plainTexture(unsigned int width, unsigned int height) {
    // Each pixel takes four bytes, all 255, so the sheet is opaque white and a tint multiplied
    // into it comes out as the tint itself. The cast makes the whole product a size_t.
    Bytes pixels(static_cast<size_t>(width) * height * 4, 255);
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, width, height,
                          CCSize(static_cast<float>(width), static_cast<float>(height)));
    // The pool takes over the reference from new, so callers pass the texture on without releasing
    // it.
    texture->autorelease();
    return texture;
}

// A texture loaded from a PNG with alpha: premultiplied.
CCTexture2D* premultipliedTexture() {
    const std::string dir = makeTempDir("atlasnode");
    writeFile(dir + "/sheet.png", blockImage(32, 32, {{0, 0, 32, 32, {255, 255, 255, 255}}}));
    // The cache holds the texture, so callers do not release it. They check for null first, since
    // a failed load gives no texture.
    return CCTextureCache::sharedTextureCache()->addImage((dir + "/sheet.png").c_str());
}

// Adds nothing to RenderTest; it gives these tests their own suite name on top of the shared
// set-up.
class AtlasNodeTest : public RenderTest {};

}  // namespace

TEST_F(AtlasNodeTest, CountsWholeItemsOfTheTexture) {
    struct Case {
        unsigned int texW, texH, itemW, itemH;
        int perRow, perColumn;
    };
    // Counts are integer quotients: 256 / 24 gives 10 and drops the 16 pixels left over. An item
    // larger than the sheet is still accepted and simply counts 0 each way.
    const Case cases[] = {{256, 64, 16, 16, 16, 4},
                          {256, 64, 24, 16, 10, 4},  // truncated
                          {256, 64, 300, 70, 0, 0},  // bigger than the sheet
                          {12, 32, 12, 32, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.texW << "x" << c.texH << " by " << c.itemW << "x"
                                        << c.itemH);
        CCAtlasNode* node = new CCAtlasNode();
        // The 3 is the number of quads asked for, not the number of cells: the 300x70 case has no
        // whole cell and still gets room for three.
        ASSERT_TRUE(node->initWithTexture(plainTexture(c.texW, c.texH), c.itemW, c.itemH, 3));
        EXPECT_EQ(node->getItemsPerRow(), c.perRow);
        EXPECT_EQ(node->getItemsPerColumn(), c.perColumn);
        EXPECT_EQ(node->getQuadsToDraw(), 3u);
        EXPECT_EQ(node->getTextureAtlas()->getCapacity(), 3u);
        node->release();
    }
}

// Zero sizes would divide by zero; a missing texture or file has nothing to cut.
// Sizes and counts come from scripts and files: each refusal says what was wrong.
TEST_F(AtlasNodeTest, RefusesUnusableSheets) {
    struct Case {
        const char* name;
        unsigned int itemW, itemH, items;
        const char* said;
    };
    // Each case breaks one argument only. The last has a valid 16x16 item, so the count, one above
    // the limit, must be what is refused.
    const Case cases[] = {{"zero width", 0, 16, 1, "0 x 16"},
                          {"zero height", 16, 0, 1, "16 x 0"},
                          {"too many items", 16, 16, CCTextureAtlas::kMaxCapacity + 1, "items"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so a line logged for one cannot satisfy the check of the next.
        CapturedLog log;
        CCAtlasNode* node = new CCAtlasNode();
        EXPECT_FALSE(node->initWithTexture(plainTexture(16, 16), c.itemW, c.itemH, c.items));
        // A refused init leaves the object with its caller, who still has to release it.
        node->release();
        EXPECT_TRUE(log.has("CCAtlasNode") && log.has(c.said)) << log;
    }
    CCAtlasNode* node = new CCAtlasNode();
    EXPECT_FALSE(node->initWithTexture(nullptr, 16, 16, 1));
    node->release();
    EXPECT_EQ(CCAtlasNode::create("no-such-sheet.png", 16, 16, 1), nullptr);
    EXPECT_EQ(CCAtlasNode::create(nullptr, 16, 16, 1), nullptr);
}

TEST_F(AtlasNodeTest, PremultipliedSheetStoresColourTimesOpacity) {
    CCTexture2D* texture = premultipliedTexture();
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(texture->hasPremultipliedAlpha());
    CCAtlasNode* node = new CCAtlasNode();
    ASSERT_TRUE(node->initWithTexture(texture, 16, 16, 1));
    EXPECT_TRUE(node->isOpacityModifyRGB());
    // The stored colour already contains the opacity, so the source factor is one; source alpha
    // would apply it a second time.
    EXPECT_EQ(node->getBlendFunc().src, static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(node->getBlendFunc().dst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));

    node->setOpacity(128);
    node->setColor(ccc3(200, 100, 50));
    const ccColor3B plain = node->getColor();
    EXPECT_EQ(plain.r, 200);
    EXPECT_EQ(plain.g, 100);
    EXPECT_EQ(plain.b, 50);
    // Opacity 128 scales each channel by 128 / 255: 200 gives 100.4, stored as 100; 100 gives 50
    // and 50 gives 25.
    const ccColor3B stored = node->getDisplayedColor();
    EXPECT_EQ(stored.r, 100);
    EXPECT_EQ(stored.g, 50);
    EXPECT_EQ(stored.b, 25);

    // The stored colour follows later opacity changes.
    node->setOpacity(255);
    EXPECT_EQ(node->getDisplayedColor().r, 200);

    // Switching the flag off keeps the plain colour, now stored unchanged.
    node->setOpacity(128);
    // Opacity is 128 here, so a red still scaled would read 100; 200 shows that the scaling is
    // gone.
    node->setOpacityModifyRGB(false);
    EXPECT_EQ(node->getColor().r, 200);
    EXPECT_EQ(node->getDisplayedColor().r, 200);
    node->release();
}

TEST_F(AtlasNodeTest, StraightAlphaSheetBlendsBySourceAlphaAndKeepsColours) {
    CCAtlasNode* node = new CCAtlasNode();
    ASSERT_TRUE(node->initWithTexture(plainTexture(32, 32), 16, 16, 1));
    EXPECT_FALSE(node->isOpacityModifyRGB());
    EXPECT_EQ(node->getBlendFunc().src, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(node->getBlendFunc().dst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    node->setOpacity(128);
    node->setColor(ccc3(200, 100, 50));
    EXPECT_EQ(node->getColor().r, 200);
    // Scaled by opacity 128, green would be 50; it stays 100 because blending by source alpha
    // applies the opacity later.
    EXPECT_EQ(node->getDisplayedColor().g, 100);

    // A premultiplied texture set later brings its blend function and flag along.
    CCTexture2D* premultiplied = premultipliedTexture();
    ASSERT_NE(premultiplied, nullptr);
    node->setBlendFunc(ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
    node->setTexture(premultiplied);
    EXPECT_EQ(node->getTexture(), premultiplied);
    // The flag was false for the first sheet, so true here comes from the texture just set.
    EXPECT_TRUE(node->isOpacityModifyRGB());
    EXPECT_EQ(node->getBlendFunc().src, static_cast<GLenum>(GL_ONE));
    node->release();
}

// The tint reaches the pixels through the colour uniform; no quads, no draw call.
TEST_F(AtlasNodeTest, DrawsItsQuadsTintedInOneCallAndNothingForZeroQuads) {
    CCAtlasNode* node = new CCAtlasNode();
    ASSERT_TRUE(node->initWithTexture(plainTexture(16, 16), 16, 16, 1));
    ccV3F_C4B_T2F_Quad quad = {};
    const ccColor4B white = {255, 255, 255, 255};
    // Texture v runs downwards while vertex y runs upwards, so the bottom corners take v = 1.
    // Every vertex is white, which leaves the node's colour as the only source of red.
    quad.bl = {{0, 0, 0}, white, {0, 1}};
    quad.br = {{32, 0, 0}, white, {1, 1}};
    quad.tl = {{0, 32, 0}, white, {0, 0}};
    quad.tr = {{32, 32, 0}, white, {1, 0}};
    node->getTextureAtlas()->updateQuad(&quad, 0);
    node->setColor(ccc3(255, 0, 0));

    drawFrame(node);
    EXPECT_EQ(g_uNumberOfDraws, 1u);
    // The quad covers 32x32 from the origin: (10, 10) lies inside it, (40, 40) outside, where the
    // frame stays transparent.
    EXPECT_TRUE(pixelNear(readPixel(10, 10), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(readPixel(40, 40), Pixel{0, 0, 0, 0}));

    // The quad stays in the atlas; only the count to draw drops to zero.
    node->setQuadsToDraw(0);
    // Restarts the count so that it covers the second frame alone.
    g_uNumberOfDraws = 0;
    drawFrame(node);
    EXPECT_EQ(g_uNumberOfDraws, 0u);
    EXPECT_TRUE(pixelNear(readPixel(10, 10), Pixel{0, 0, 0, 0}));
    node->release();
}
