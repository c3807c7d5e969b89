// LabelTTFTest.cpp: the system-font label: its defaults, re-rendering only on
// effective changes, its size against the measured text and the content scale,
// drawing in the node's colour, and failures that leave it empty.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "director/CCDirector.h"
#include "label_nodes/CCLabelTTF.h"
#include "platform/FontRasterizer.h"
#include "support/RenderTestSupport.h"
#include "textures/CCTexture2D.h"

using namespace render_test;

namespace {

class LabelTTFTest : public RenderTest {
protected:
    void TearDown() override {
        CCDirector::sharedDirector()->setContentScaleFactor(1.0f);
        RenderTest::TearDown();
    }

    static CCSize measured(const char* text, const char* font, float size, float boxW = 0,
                           float boxH = 0) {
        float w = 0, h = 0;
        EXPECT_TRUE(FontRasterizer::shared()->measure(text, font, size, boxW, boxH, &w, &h));
        return CCSize(std::ceil(w), std::ceil(h));
    }
};

}  // namespace

TEST_F(LabelTTFTest, CreateAndInitDefaults) {
    CCLabelTTF* created = CCLabelTTF::create("Hi", "DejaVu Sans", 20);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->getHorizontalAlignment(), kCCTextAlignmentCenter);
    EXPECT_EQ(created->getVerticalAlignment(), kCCVerticalTextAlignmentTop);
    EXPECT_STREQ(created->getString(), "Hi");
    EXPECT_STREQ(created->getFontName(), "DejaVu Sans");
    EXPECT_EQ(created->getFontSize(), 20);

    CCLabelTTF* initialised = new CCLabelTTF();
    ASSERT_TRUE(initialised->initWithString("Hi", "DejaVu Sans", 20));
    EXPECT_EQ(initialised->getHorizontalAlignment(), kCCTextAlignmentLeft);
    initialised->release();

    CCLabelTTF* empty = CCLabelTTF::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty->getFontName(), "Helvetica");
    EXPECT_EQ(empty->getFontSize(), 12);
    EXPECT_STREQ(empty->getString(), "");
    EXPECT_EQ(empty->getContentSize().width, 0);
    EXPECT_EQ(empty->getContentSize().height, 0);

    // The label is a CCLabelProtocol like every label.
    CCLabelProtocol* protocol = empty;
    protocol->setString("x");
    EXPECT_STREQ(protocol->getString(), "x");
}

TEST_F(LabelTTFTest, ContentSizeIsTheMeasuredTextOrTheBox) {
    const struct {
        const char* text;
        const char* font;
        float size;
    } cases[] = {
        {"Hi", "DejaVu Sans", 20},
        {"two\nlines here", "DejaVu Sans", 13},
        {"\u4E2D\u6587 mixed", "", 16},
        {"fallback", "Nothing Like This", 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CCLabelTTF* label = CCLabelTTF::create(c.text, c.font, c.size);
        ASSERT_NE(label, nullptr);
        const CCSize expected = measured(c.text, c.font, c.size);
        EXPECT_EQ(label->getContentSize().width, expected.width);
        EXPECT_EQ(label->getContentSize().height, expected.height);
    }
    CCLabelTTF* boxed = CCLabelTTF::create("Hi", "DejaVu Sans", 12, CCSize(60, 30),
                                           kCCTextAlignmentRight, kCCVerticalTextAlignmentBottom);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(boxed->getContentSize().width, 60);
    EXPECT_EQ(boxed->getContentSize().height, 30);
}

// A label of spaces only is one line of blank text: it vanished (0 by 0, no
// texture), so a layout that stacks or centres labels lost its row. A label
// placed after "Score: " by the first one's width ran into its text.
TEST_F(LabelTTFTest, SpacesTakeTheirRoomWithoutABox) {
    const CCSize line = measured("x", "DejaVu Sans", 20);
    CCLabelTTF* blank = CCLabelTTF::create(" ", "DejaVu Sans", 20);
    ASSERT_NE(blank, nullptr);
    EXPECT_NE(blank->getTexture(), nullptr);
    EXPECT_EQ(blank->getContentSize().width, measured(" ", "DejaVu Sans", 20).width);
    EXPECT_GT(blank->getContentSize().width, 0);
    EXPECT_EQ(blank->getContentSize().height, line.height);

    CCLabelTTF* score = CCLabelTTF::create("Score: ", "DejaVu Sans", 20);
    ASSERT_NE(score, nullptr);
    EXPECT_GT(score->getContentSize().width, measured("Score:", "DejaVu Sans", 20).width);
    drawFrame(score);  // nothing to check in the blank but that it draws
}

TEST_F(LabelTTFTest, ContentScaleRendersInPixelsAndSizesInPoints) {
    CCDirector::sharedDirector()->setContentScaleFactor(2.0f);
    CCLabelTTF* label = CCLabelTTF::create("Scale", "DejaVu Sans", 12);
    ASSERT_NE(label, nullptr);
    // A 24-pixel font; the content size is the texture's pixels halved.
    const CCSize pixels = measured("Scale", "DejaVu Sans", 24);
    CCTexture2D* texture = label->getTexture();
    EXPECT_EQ(texture->getContentSizeInPixels().width, pixels.width);
    EXPECT_EQ(texture->getContentSizeInPixels().height, pixels.height);
    EXPECT_FLOAT_EQ(label->getContentSize().width, pixels.width / 2);
    EXPECT_FLOAT_EQ(label->getContentSize().height, pixels.height / 2);
}

TEST_F(LabelTTFTest, OnlyEffectiveChangesRender) {
    CCLabelTTF* label = CCLabelTTF::create("same", "DejaVu Sans", 14);
    ASSERT_NE(label, nullptr);
    CCTexture2D* first = label->getTexture();
    label->setString("same");
    label->setFontSize(14);
    label->setFontName("DejaVu Sans");
    label->setDimensions(CCSize(0, 0));
    label->setHorizontalAlignment(kCCTextAlignmentCenter);
    label->setVerticalAlignment(kCCVerticalTextAlignmentTop);
    EXPECT_EQ(label->getTexture(), first);

    const float narrow = label->getContentSize().width;
    label->setFontSize(28);
    EXPECT_NE(label->getTexture(), first);
    EXPECT_GT(label->getContentSize().width, narrow);

    // An empty label does not render on other changes; its next text uses them.
    CCLabelTTF* empty = CCLabelTTF::create("", "DejaVu Sans", 14);
    ASSERT_NE(empty, nullptr);
    CCTexture2D* blank = empty->getTexture();
    empty->setFontName("DejaVu Sans Mono");
    empty->setDimensions(CCSize(50, 20));
    EXPECT_EQ(empty->getTexture(), blank);
    empty->setDimensions(CCSize(0, 0));
    empty->setString("iii");
    EXPECT_EQ(empty->getContentSize().width, measured("iii", "DejaVu Sans Mono", 14).width);
}

TEST_F(LabelTTFTest, DrawsItsTextInTheNodeColourWhereAligned) {
    // A full block fills the middle of its cell; the label shows it in red.
    CCLabelTTF* label = CCLabelTTF::create("\u2588", "DejaVu Sans", 24);
    ASSERT_NE(label, nullptr);
    label->setColor(ccc3(255, 0, 0));
    label->setPosition(CCPoint(32, 32));
    drawFrame(label);
    EXPECT_TRUE(pixelNear(readPixel(32, 32), Pixel{255, 0, 0, 255}));
    EXPECT_EQ(readPixel(2, 2), (Pixel{0, 0, 0, 0}));

    // In a box as wide as the target, left and right alignment put it at the edges.
    const struct {
        CCTextAlignment align;
        int inkX, emptyX;
    } cases[] = {{kCCTextAlignmentLeft, 6, 58}, {kCCTextAlignmentRight, 58, 6},
                 {kCCTextAlignmentCenter, 32, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.align);
        CCLabelTTF* boxed = CCLabelTTF::create("\u2588", "DejaVu Sans", 24, CCSize(64, 40), c.align,
                                               kCCVerticalTextAlignmentCenter);
        ASSERT_NE(boxed, nullptr);
        boxed->setPosition(CCPoint(32, 32));
        drawFrame(boxed);
        EXPECT_TRUE(pixelNear(readPixel(c.inkX, 32), Pixel{255, 255, 255, 255}));
        EXPECT_EQ(readPixel(c.emptyX, 32).a, 0);
    }
}

TEST_F(LabelTTFTest, TextThatCannotRenderLeavesTheLabelEmpty) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CCLabelTTF* label = CCLabelTTF::create("ok", "DejaVu Sans", 14);
    ASSERT_NE(label, nullptr);
    ASSERT_GT(label->getContentSize().width, 0);
    for (float size : {0.0f, -3.0f, 1e9f, nan, std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(size);
        label->setFontSize(size);
        EXPECT_EQ(label->getContentSize().width, 0);
        EXPECT_EQ(label->getContentSize().height, 0);
        label->setFontSize(14);
        EXPECT_GT(label->getContentSize().width, 0);
    }
    label->setDimensions(CCSize(nan, 1e30f));
    label->setDimensions(CCSize(-5, -5));
    EXPECT_GT(label->getContentSize().width, 0);
    label->setVerticalAlignment(static_cast<CCVerticalTextAlignment>(3));
    EXPECT_EQ(label->getContentSize().width, 0);
    label->setString(nullptr);
    EXPECT_STREQ(label->getString(), "");
    label->setFontName(nullptr);
    drawFrame(label);
    EXPECT_EQ(readPixel(32, 32).a, 0);
}
