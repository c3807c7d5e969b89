// Scale9SpriteTest.cpp: the nine-slice sprite's cutting (thirds, insets, rotated
// frames, clamped oversized insets), its layout as pixels at several sizes, its
// colour and opacity, and images or frames that do not load.
#include <gtest/gtest.h>

#include <cmath>

#include "GuiTestSupport.h"
#include "control/CCScale9Sprite.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrameCache.h"

using gui_test::Pixel;

namespace {

// The 3x3 colours of the grid image, by column and row from the top.
Pixel cell(int col, int row) {
    // The table is written as the image looks, so it is indexed row first although the arguments
    // come column first: cell(0, 2) is the bottom left, magenta.
    static const Pixel colours[3][3] = {
        {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}},
        {{255, 255, 0, 255}, {255, 255, 255, 255}, {0, 255, 255, 255}},
        {{255, 0, 255, 255}, {128, 128, 128, 255}, {0, 0, 0, 255}},
    };
    return colours[row][col];
}

}  // namespace

// Each grid cell is 10 x 10 pixels, so a cut in thirds falls on the colour borders and makes each
// piece one flat colour. A wrong cut or scale therefore shows as a wrong colour at a sampled
// pixel.
class Scale9SpriteTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        writeGrid("grid.png", 30, 30, 3, 3, cell);
    }
};

TEST_F(Scale9SpriteTest, ZeroInsetsCutTheWholeImageInThirds) {
    CCScale9Sprite* sprite = CCScale9Sprite::create();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getPiece(4), nullptr) << "empty until an image is given";
    sprite->setOpacity(10);
    EXPECT_EQ(sprite->getOpacity(), 255) << "nothing to colour yet";
    ASSERT_TRUE(sprite->initWithFile("grid.png"));
    EXPECT_FLOAT_EQ(sprite->getOriginalSize().width, 30);
    EXPECT_FLOAT_EQ(sprite->getAnchorPoint().x, 0.5f);
    // With no insets given, the centre is the middle third of the 30 x 30 image: origin 30 / 3 =
    // 10 and size 10 on both axes.
    EXPECT_TRUE(sprite->getInternalCapInsets().equals(CCRect(10, 10, 10, 10)));
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(sprite->getPiece(i), nullptr);
        const CCRect r = sprite->getPiece(i)->getTextureRect();
        // Pieces are numbered along the rows from the top left, so piece 5 is column 2, row 1, cut
        // at (20, 10).
        EXPECT_TRUE(r.equals(CCRect(10.0f * (i % 3), 10.0f * (i / 3), 10, 10)));
    }
    EXPECT_EQ(sprite->getPiece(4)->getTag(), 0);
    EXPECT_EQ(sprite->getPiece(0)->getZOrder(), 2);

    // At its original size every piece keeps scale 1.
    sprite->setPreferredSize(CCSize(30, 30));
    // The scales are read after a draw. The centre has to fill 30 - 10 - 10 = 10 units with a 10
    // unit piece, which gives exactly 1.
    draw(sprite);
    for (int i = 0; i < 9; ++i) {
        EXPECT_FLOAT_EQ(sprite->getPiece(i)->getScaleX(), 1);
        EXPECT_FLOAT_EQ(sprite->getPiece(i)->getScaleY(), 1);
    }
}

TEST_F(Scale9SpriteTest, CornersKeepTheirSizeAtEverySize) {
    struct Size {
        float w, h;
    };
    // The sizes cover the original, a stretch on both axes, a width below the image's with 4 units
    // left for the centre, and 20 x 20, where the corners alone fill the sprite.
    const Size sizes[] = {{30, 30}, {60, 45}, {24, 50}, {20, 20}};
    for (const Size& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
        CCScale9Sprite* sprite = CCScale9Sprite::create();
        ASSERT_TRUE(sprite->initWithFile("grid.png"));
        // With the anchor at the bottom left and the position at (2, 2), the sprite covers pixels
        // from 2 up to but not including right and top, which the sample points below rely on.
        sprite->setAnchorPoint(CCPointZero);
        sprite->setPosition(CCPoint(2, 2));
        sprite->setPreferredSize(CCSize(s.w, s.h));
        draw(sprite);
        const int right = 2 + static_cast<int>(s.w);
        const int top = 2 + static_cast<int>(s.h);
        // pixel() counts y from the bottom while cell() counts rows from the top, so the lowest
        // pixels are compared with row 2.
        EXPECT_EQ(pixel(4, 4), cell(0, 2));
        // This is 8 pixels into a 10 pixel corner, so it fails if the corner shrinks with the
        // sprite. The sample at right - 9, top - 9 checks the opposite corner the same way.
        EXPECT_EQ(pixel(10, 10), cell(0, 2));
        EXPECT_EQ(pixel(right - 3, 4), cell(2, 2));
        EXPECT_EQ(pixel(4, top - 3), cell(0, 0));
        EXPECT_EQ(pixel(right - 9, top - 9), cell(2, 0));
        // At 20 x 20 nothing is left between the corners, so there is no centre or edge to sample.
        if (s.w > 22 && s.h > 22) {
            const int cx = 2 + static_cast<int>(s.w / 2);
            const int cy = 2 + static_cast<int>(s.h / 2);
            EXPECT_EQ(pixel(cx, cy), cell(1, 1)) << "the centre stretches";
            EXPECT_EQ(pixel(6, cy), cell(0, 1)) << "the left edge stretches up";
            EXPECT_EQ(pixel(cx, top - 5), cell(1, 0)) << "the top edge stretches across";
        }
        EXPECT_EQ(pixel(right + 2, top + 2), (Pixel{0, 0, 0, 0}));
    }
}

TEST_F(Scale9SpriteTest, SideInsetsAndCapInsetsRecutThePieces) {
    gui_test::writeText(path("sheet.plist"), gui_test::sheetPlist(gui_test::frame("wide", 0, 0, 30, 20), "grid.png"));
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("sheet.plist");
    CCScale9Sprite* sprite = CCScale9Sprite::create();
    ASSERT_TRUE(sprite->initWithSpriteFrameName("wide"));
    // A left inset of 0 leaves all four sides at 0, which counts as no insets: the cut falls back
    // to thirds of the 30 x 20 frame.
    sprite->setInsetLeft(0);
    EXPECT_TRUE(sprite->getCapInsets().equals(CCRectZero));
    EXPECT_TRUE(sprite->getInternalCapInsets().equals(CCRect(10, 20.0f / 3, 10, 20.0f / 3)));
    // The sides not set stay 0, so the centre runs from x 5 to the right border: 30 - 5 - 0 = 25
    // wide and the full 20 high. That leaves 30 - 5 - 25 = 0 for the right column.
    sprite->setInsetLeft(5);
    EXPECT_TRUE(sprite->getCapInsets().equals(CCRect(5, 0, 25, 20)));
    EXPECT_FLOAT_EQ(sprite->getPiece(2)->getContentSize().width, 0) << "the right column is empty";

    // Recutting keeps the on-screen size; colour and opacity survive it.
    sprite->setPreferredSize(CCSize(50, 40));
    sprite->setColor(ccc3(10, 20, 30));
    sprite->setOpacity(77);
    // The new cut replaces the pieces' rectangles, so size, colour and opacity are checked
    // afterwards on the sprite and on single pieces.
    sprite->setCapInsets(CCRect(3, 3, 4, 4));
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 50);
    EXPECT_EQ(sprite->getOpacity(), 77);
    EXPECT_EQ(sprite->getPiece(4)->getOpacity(), 77);
    EXPECT_EQ(sprite->getPiece(8)->getColor().b, 30);

    // A cascading parent's opacity becomes the sprite's own.
    sprite->updateDisplayedOpacity(128);
    EXPECT_EQ(sprite->getOpacity(), 128);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(sprite->getPiece(i)->getOpacity(), 128);

    // A new frame drops the side insets.
    sprite->setSpriteFrame(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("wide"));
    EXPECT_EQ(sprite->getInsetLeft(), 0);
}

TEST_F(Scale9SpriteTest, ARotatedFrameIsCutWithTheTurnedRectangle) {
    // Stored turned in the texture: 30 wide and 20 high as shown, 20 x 30 stored.
    gui_test::writeText(path("turned.plist"),
                        gui_test::sheetPlist(gui_test::frame("turned", 5, 0, 30, 20, true), "grid.png"));
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("turned.plist");
    CCScale9Sprite* sprite = CCScale9Sprite::create();
    // The insets are given for the frame as shown, not as stored: columns of 6, 18 and 6 across
    // the 30, rows of 4, 12 and 4 down the 20.
    ASSERT_TRUE(sprite->initWithSpriteFrameName("turned", CCRect(6, 4, 18, 12)));
    // Piece (x, y, w, h) lies at (rect x + rect height - y - h, rect y + x), turned.
    struct Expect {
        int piece;
        float x, y, w, h;
    };
    // Piece 4 starts at (6, 4) and is 18 x 12 as shown, so its stored origin is x = 5 + 20 - 4 -
    // 12 = 9, y = 0 + 6 = 6. Width and height stay as shown; the rotated flag tells that they are
    // turned.
    const Expect expects[] = {{0, 5 + 20 - 0 - 4, 0, 6, 4},
                              {4, 5 + 20 - 4 - 12, 6, 18, 12},
                              {8, 5 + 20 - 16 - 4, 24, 6, 4}};
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.piece);
        CCSprite* piece = sprite->getPiece(e.piece);
        EXPECT_TRUE(piece->isTextureRectRotated());
        // The quarter turn is not exact in floats.
        const CCRect r = piece->getTextureRect();
        EXPECT_NEAR(r.origin.x, e.x, 1e-4);
        EXPECT_NEAR(r.origin.y, e.y, 1e-4);
        EXPECT_NEAR(r.size.width, e.w, 1e-4);
        EXPECT_NEAR(r.size.height, e.h, 1e-4);
    }
    sprite->setInsetTop(2);
    EXPECT_TRUE(sprite->getPiece(4)->isTextureRectRotated()) << "still turned after new insets";
}

TEST_F(Scale9SpriteTest, OversizedInsetsAreClampedAndBadImagesRefused) {
    struct Case {
        CCRect insets;
        CCRect used;
    };
    // The origin is clamped to the image first, then the size to what remains. In the first case
    // 30 - 20 leaves 10 of the 50; in the second x 40 becomes 30 with no width left, and y -5
    // becomes 0 with the height still 10. The third has no width but is not an empty rectangle at
    // zero, so it is kept and not replaced by thirds.
    const Case cases[] = {{CCRect(20, 20, 50, 50), CCRect(20, 20, 10, 10)},
                          {CCRect(40, -5, 10, 10), CCRect(30, 0, 0, 10)},
                          {CCRect(10, 10, 0, 0.5f), CCRect(10, 10, 0, 0.5f)}};
    for (const Case& c : cases) {
        CCScale9Sprite* sprite = CCScale9Sprite::create();
        ASSERT_TRUE(sprite->initWithFile(c.insets, "grid.png"));
        EXPECT_TRUE(sprite->getInternalCapInsets().equals(c.used));
        for (int i = 0; i < 9; ++i) {
            EXPECT_GE(sprite->getPiece(i)->getContentSize().width, 0);
            EXPECT_GE(sprite->getPiece(i)->getContentSize().height, 0);
        }
        // In the third case the side columns take 10 and 20 of the 40, leaving 10 for a centre of
        // width 0, where a plain division would give infinity.
        sprite->setPreferredSize(CCSize(40, 40));
        draw(sprite);
        EXPECT_TRUE(std::isfinite(sprite->getPiece(4)->getScaleX())) << "a centre of no width scales to 0";
    }

    // This sprite never gets an image, so each refused call must return false without leaving a
    // batch node behind.
    CCScale9Sprite* sprite = CCScale9Sprite::create();
    EXPECT_FALSE(sprite->initWithFile("missing.png"));
    EXPECT_FALSE(sprite->initWithFile(nullptr));
    EXPECT_FALSE(sprite->initWithSpriteFrameName("no-such-frame"));
    EXPECT_FALSE(sprite->initWithSpriteFrameName(nullptr));
    EXPECT_FALSE(sprite->initWithSpriteFrame(nullptr));
    EXPECT_EQ(sprite->getBatchNode(), nullptr) << "left as it was";
    // No expectation follows these calls: the test passes if recutting, a null frame and drawing
    // all return on a sprite without pieces.
    sprite->setCapInsets(CCRect(1, 1, 1, 1));
    sprite->setSpriteFrame(nullptr);
    draw(sprite);
}
