// SpriteTest.cpp: sprites drawn on their own: texture rects, rotation, flips,
// colour and opacity read back from the frame, and the quad arithmetic behind them.
#include <gtest/gtest.h>

#include "nodes/CCNode.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "shaders/ccGLStateCache.h"
#include "support/RenderTestSupport.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

using namespace render_test;

namespace {

// Draws single sprites made from a four-colour texture and compares pixels read back from the
// target with the expected colours; where pixels would not tell enough, the tests look at the
// sprite's quad, offsets and sizes instead. centredSprite and expectQuadrants belong together: a
// new scale or position in the first moves the colours away from the points the second samples.
// Sprite state is set before drawFrame, because the pixels show only what held at the last draw.
const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kBlue{0, 0, 255, 255};
const Pixel kWhite{255, 255, 255, 255};
const Pixel kClear{0, 0, 0, 0};

class SpriteTest : public RenderTest {
protected:
    // A quadrant texture of 4x4 pixels, shown 8 times enlarged in the middle.
    CCSprite* centredSprite() {
        // Four texture pixels times scale 8 make 32 on screen, so around the centre (32, 32) the
        // sprite covers 16 to 48 on both axes and each quadrant is 16 pixels wide.
        CCSprite* sprite = CCSprite::createWithTexture(makeQuadrantTexture(2));
        sprite->setPosition(CCPoint(32, 32));
        sprite->setScale(8);
        return sprite;
    }

    // Top-left, top-right, bottom-left and bottom-right quarter of the sprite.
    void expectQuadrants(const Pixel& tl, const Pixel& tr, const Pixel& bl, const Pixel& br) {
        // The sample points 24 and 40 are the middles of the ranges 16 to 32 and 32 to 48, far
        // from any edge where filtering could mix colours. The larger y is the upper row.
        EXPECT_EQ(readPixel(24, 40), tl) << "top left";
        EXPECT_EQ(readPixel(40, 40), tr) << "top right";
        EXPECT_EQ(readPixel(24, 24), bl) << "bottom left";
        EXPECT_EQ(readPixel(40, 24), br) << "bottom right";
        EXPECT_EQ(readPixel(4, 4), kClear) << "outside";
    }
};

}  // namespace

TEST_F(SpriteTest, DrawsTheTextureUpright) {
    CCSprite* sprite = centredSprite();
    // Taken as a difference, so draws counted before this test do not matter.
    const unsigned int before = g_uNumberOfDraws;
    drawFrame(sprite);
    EXPECT_EQ(g_uNumberOfDraws - before, 1u);
    expectQuadrants(kRed, kGreen, kBlue, kWhite);
}

TEST_F(SpriteTest, RotationAndFlipsMoveTheQuadrants) {
    struct Case {
        const char* name;
        float rotation;
        bool flipX, flipY;
        Pixel tl, tr, bl, br;
    };
    // The expected colours follow from moving the upright picture. Turning red, green / blue,
    // white by 90 degrees clockwise brings blue from bottom left to top left and red from top left
    // to top right. Flipping both axes must look the same as turning by 180 degrees.
    const Case cases[] = {
        {"rotated 90 clockwise", 90, false, false, kBlue, kRed, kWhite, kGreen},
        {"rotated 180", 180, false, false, kWhite, kBlue, kGreen, kRed},
        {"flip x", 0, true, false, kGreen, kRed, kWhite, kBlue},
        {"flip y", 0, false, true, kBlue, kWhite, kRed, kGreen},
        {"flip both", 0, true, true, kWhite, kBlue, kGreen, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCSprite* sprite = centredSprite();
        sprite->setRotation(c.rotation);
        sprite->setFlipX(c.flipX);
        sprite->setFlipY(c.flipY);
        drawFrame(sprite);
        expectQuadrants(c.tl, c.tr, c.bl, c.br);
    }
}

TEST_F(SpriteTest, TextureRectShowsOnlyItsPart) {
    // The top-right quadrant of the texture, 2x2 pixels, enlarged 8 times.
    CCSprite* sprite = CCSprite::createWithTexture(makeQuadrantTexture(2), CCRect(2, 0, 2, 2));
    sprite->setPosition(CCPoint(32, 32));
    sprite->setScale(8);
    EXPECT_TRUE(sprite->getContentSize().equals(CCSize(2, 2)));
    drawFrame(sprite);
    // Two pixels at scale 8 cover 24 to 40, so both points lie just inside opposite corners. Were
    // the whole texture drawn, 16 to 48, the point at x = 20 below would be coloured.
    EXPECT_EQ(readPixel(26, 26), kGreen);
    EXPECT_EQ(readPixel(38, 38), kGreen);
    EXPECT_EQ(readPixel(20, 32), kClear);  // the rect is 16 pixels wide on screen

    // Flipping twice gives the first coordinates back; the same flag does nothing.
    const ccV3F_C4B_T2F_Quad first = sprite->getQuad();
    sprite->setFlipX(true);
    EXPECT_NE(sprite->getQuad().bl.texCoords.u, first.bl.texCoords.u);
    // If a repeated true swapped the coordinates again, the following false would leave them
    // mirrored and the last two comparisons would fail.
    sprite->setFlipX(true);
    sprite->setFlipX(false);
    EXPECT_EQ(sprite->getQuad().bl.texCoords.u, first.bl.texCoords.u);
    EXPECT_EQ(sprite->getQuad().br.texCoords.u, first.br.texCoords.u);
}

TEST_F(SpriteTest, ColourAndOpacity) {
    CCSprite* sprite = centredSprite();
    sprite->setColor(ccc3(255, 0, 0));
    drawFrame(sprite);
    // The colour multiplies the texture: green and blue lose their only channel and turn black
    // with full alpha, while white keeps just its red.
    expectQuadrants(kRed, Pixel{0, 0, 0, 255}, Pixel{0, 0, 0, 255}, kRed);

    // A straight-alpha texture blends by source alpha and keeps its colours.
    sprite->setColor(ccWHITE);
    sprite->setOpacity(128);
    EXPECT_FALSE(sprite->isOpacityModifyRGB());
    EXPECT_EQ(sprite->getQuad().tl.colors.r, 255);
    EXPECT_EQ(sprite->getQuad().tl.colors.a, 128);
    drawFrame(sprite);
    // Over a cleared target, red becomes 255 * 128 / 255 = 128 and alpha, scaled by itself, 128 *
    // 128 / 255 = 64. The tolerance of 2 allows for rounding.
    EXPECT_TRUE(pixelNear(readPixel(24, 40), Pixel{128, 0, 0, 64}, 2));

    // Now the vertex colour carries the opacity in its RGB too: 255 * 128 / 255 = 128.
    sprite->setOpacityModifyRGB(true);
    const ccColor4B corner = sprite->getQuad().tr.colors;
    EXPECT_EQ(corner.r, 128);
    EXPECT_EQ(corner.g, 128);
    EXPECT_EQ(corner.a, 128);
}

TEST_F(SpriteTest, EmptySpriteUsesTheWhiteTexture) {
    CCSprite* sprite = CCSprite::create();
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->getTexture(), nullptr);
    EXPECT_EQ(sprite->getTexture(), CCTextureCache::sharedTextureCache()->textureForKey("cc_2x2_white_image"));
    EXPECT_TRUE(sprite->getContentSize().equals(CCSize(0, 0)));
    EXPECT_TRUE(sprite->getAnchorPoint().equals(CCPoint(0.5f, 0.5f)));
    // With a size of zero even the far corner stays at the origin, so the white texture is set but
    // covers nothing.
    EXPECT_EQ(sprite->getQuad().tr.vertices.x, 0.0f);
    EXPECT_EQ(sprite->getQuad().tr.vertices.y, 0.0f);

    // Stretched, it draws white.
    sprite->setTextureRect(CCRect(0, 0, 2, 2));
    sprite->setPosition(CCPoint(32, 32));
    // The 2x2 rect becomes 8 pixels wide, 28 to 36, around the point read below.
    sprite->setScale(4);
    drawFrame(sprite);
    EXPECT_EQ(readPixel(32, 32), kWhite);

    EXPECT_EQ(CCSprite::create("no-such-file.png"), nullptr);
    EXPECT_EQ(CCSprite::createWithSpriteFrame(nullptr), nullptr);
}

TEST_F(SpriteTest, FramesPlaceTrimmedRects) {
    CCTexture2D* texture = makeQuadrantTexture(16);
    CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 10, 20), false,
                                                            CCPoint(3, -2), CCSize(16, 24));
    CCSprite* sprite = CCSprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    // The trimmed rect is centred in the original size and then shifted by the frame's offset: 3 +
    // (16 - 10) / 2 = 6 and -2 + (24 - 20) / 2 = 0.
    EXPECT_TRUE(sprite->getOffsetPosition().equals(CCPoint(6, 0)));
    EXPECT_TRUE(sprite->getContentSize().equals(CCSize(16, 24)));
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));
    sprite->setFlipX(true);
    // The flip mirrors the offset's x before centring: -3 + 3 = 0.
    EXPECT_TRUE(sprite->getOffsetPosition().equals(CCPoint(0, 0)));
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));  // flipping changes neither rect nor offset

    CCSpriteFrame* shown = sprite->displayFrame();
    EXPECT_TRUE(shown->getRect().equals(CCRect(0, 0, 10, 20)));
    EXPECT_TRUE(shown->getOffset().equals(CCPoint(3, -2)));

    // A rotated rect on a 256x256 texture.
    CCTexture2D* big = new CCTexture2D();
    // No pixel data is needed, since only texture coordinates are checked on this texture.
    big->initWithData(nullptr, kCCTexture2DPixelFormat_RGBA8888, 256, 256, CCSize(256, 256));
    big->autorelease();
    CCSpriteFrame* rotated = CCSpriteFrame::createWithTexture(big, CCRect(10, 20, 30, 40), true,
                                                              CCPoint(0, 0), CCSize(30, 40));
    // A flip left on would swap the coordinates compared below.
    sprite->setFlipX(false);
    sprite->setDisplayFrame(rotated);
    const ccV3F_C4B_T2F_Quad q = sprite->getQuad();
    // The 30x40 rect lies on its side in the texture, so it spans 40 pixels in u (10 to 50) and 30
    // in v (20 to 50). Going from bottom left to bottom right on the sprite therefore moves along
    // v, and going up moves along u.
    EXPECT_FLOAT_EQ(q.bl.texCoords.u, 10 / 256.0f);
    EXPECT_FLOAT_EQ(q.bl.texCoords.v, 20 / 256.0f);
    EXPECT_FLOAT_EQ(q.br.texCoords.v, 50 / 256.0f);
    EXPECT_FLOAT_EQ(q.tl.texCoords.u, 50 / 256.0f);
    EXPECT_FLOAT_EQ(q.tr.texCoords.u, 50 / 256.0f);
    EXPECT_FLOAT_EQ(q.tr.texCoords.v, 50 / 256.0f);
    EXPECT_EQ(sprite->getTexture(), big);
}

TEST_F(SpriteTest, SpriteFramesKeepPointsAndPixels) {
    CCTexture2D* texture = makeQuadrantTexture(4);
    CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(texture, CCRect(1, 2, 3, 4));
    EXPECT_TRUE(frame->getRectInPixels().equals(CCRect(1, 2, 3, 4)));
    EXPECT_TRUE(frame->getOriginalSizeInPixels().equals(CCSize(3, 4)));
    frame->setOriginalSize(CCSize(9, 9));
    // Setting the size in points leaves the size in pixels alone.
    EXPECT_TRUE(frame->getOriginalSizeInPixels().equals(CCSize(3, 4)));

    CCSpriteFrame* copy = static_cast<CCSpriteFrame*>(frame->copy());
    EXPECT_EQ(copy->getTexture(), texture);
    EXPECT_TRUE(copy->getRect().equals(frame->getRect()));
    // copy() hands its reference to the caller, unlike the create functions used above.
    copy->release();

    // Made from a file name, the frame asks the texture cache each time.
    CCSpriteFrame* byName = CCSpriteFrame::create("never-there.png", CCRect(0, 0, 1, 1));
    EXPECT_EQ(byName->getTexture(), nullptr);
    // A texture set directly is returned without a file having to exist.
    byName->setTexture(texture);
    EXPECT_EQ(byName->getTexture(), texture);
}
