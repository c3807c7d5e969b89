// LabelBMFontTest.cpp: the bitmap-font label: glyph layout from the font metrics
// (offsets, advances, kerning, line height), glyph reuse, wrapping, alignment,
// colour and opacity, pixels, and labels on fonts that are missing or odd.
#include <gtest/gtest.h>

#include <string>

#include "BMFontTestSupport.h"
#include "base/CCArray.h"
#include "label_nodes/CCLabelBMFont.h"
#include "nodes/CCNodeRGBA.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CapturedLog.h"
#include "support/ccUTF8.h"

using namespace render_test;
using namespace bmfont_test;

namespace {

class LabelBMFontTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        font = writeFont();
    }
    void TearDown() override {
        FNTConfigRemoveCache();
        RenderTest::TearDown();
    }

    CCLabelBMFont* make(const char* text, float width = kCCLabelAutomaticWidth,
                        CCTextAlignment alignment = kCCTextAlignmentLeft) {
        CCLabelBMFont* label = CCLabelBMFont::create(text, font.c_str(), width, alignment);
        EXPECT_NE(label, nullptr);
        return label;
    }

    static CCSprite* glyph(CCLabelBMFont* label, int index) {
        return dynamic_cast<CCSprite*>(label->getChildByTag(index));
    }

    // The laid-out (wrapped) text; the font is ASCII.
    static std::string current(CCLabelBMFont* label) {
        std::string s;
        const unsigned short* p = label->getCurrentString();
        for (; p != nullptr && *p != 0; ++p) s += static_cast<char>(*p);
        return s;
    }

    static int visibleGlyphs(CCLabelBMFont* label) {
        int n = 0;
        CCObject* object = nullptr;
        CCARRAY_FOREACH(label->getChildren(), object) {
            if (static_cast<CCNode*>(object)->isVisible()) ++n;
        }
        return n;
    }

    std::string font;
};

void expectAt(CCSprite* sprite, float x, float y) {
    ASSERT_NE(sprite, nullptr);
    EXPECT_FLOAT_EQ(sprite->getPositionX(), x);
    EXPECT_FLOAT_EQ(sprite->getPositionY(), y);
}

}  // namespace

// x = pen + xoffset + width / 2 + kerning; y = pen + (line height - yoffset) -
// height / 2; the text hangs from the top of its box.
TEST_F(LabelBMFontTest, PlacesGlyphsByOffsetsAdvancesAndKerning) {
    CCLabelBMFont* label = make("ab");
    expectAt(glyph(label, 0), 4, 5);
    expectAt(glyph(label, 1), 10 + 1 + 4 - 2, 4);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 18);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 10);
    EXPECT_STREQ(label->getString(), "ab");

    // Two lines: the first moves up a line; kerning spans the line feed.
    label->setString("a\nb");
    expectAt(glyph(label, 0), 4, 15);
    EXPECT_FALSE(glyph(label, 1)->isVisible());  // the line feed's index shows nothing
    expectAt(glyph(label, 2), 0 + 1 + 4 - 2, 4);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 10);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 20);

    // A trailing line feed adds no line.
    label->setString("ab\n");
    EXPECT_FLOAT_EQ(label->getContentSize().height, 10);

    // A glyph wider than its advance widens the box by the overhang of the last one.
    label->setString("aW");
    EXPECT_FLOAT_EQ(label->getContentSize().width, 50);

    // Characters the font lacks (here 'c', a euro sign and broken UTF-8) take no
    // room, get no glyph and leave kerning to the placed neighbours.
    label->setString("ac\xE2\x82\xAC\xFF" "b");
    EXPECT_FALSE(glyph(label, 1)->isVisible());
    EXPECT_EQ(glyph(label, 3), nullptr);
    expectAt(glyph(label, 4), 10 + 1 + 4 - 2, 4);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 18);
}

TEST_F(LabelBMFontTest, ReusesGlyphsAndKeepsTheSizeOfAnEmptyText) {
    CCLabelBMFont* label = make("aab");
    EXPECT_EQ(label->getChildrenCount(), 3u);
    CCSprite* first = glyph(label, 0);

    label->setString("");
    EXPECT_STREQ(label->getString(), "");
    EXPECT_EQ(visibleGlyphs(label), 0);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 28);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 10);

    label->setString("b");
    EXPECT_EQ(label->getChildrenCount(), 3u);
    EXPECT_EQ(glyph(label, 0), first);
    EXPECT_EQ(visibleGlyphs(label), 1);
    expectAt(first, 5, 4);

    label->setString(nullptr);
    EXPECT_STREQ(label->getString(), "");
}

TEST_F(LabelBMFontTest, WrapsAtWordsOrAnywhere) {
    struct Case {
        const char* text;
        float width;
        bool anywhere;
        const char* wrapped;
    };
    const Case cases[] = {
        {"aaa bbb", 50, false, "aaa\nbbb"},  // the space before the break goes
        {"aaa bbb", 100, false, "aaa bbb"},
        {"aaaaaaaa", 50, false, "aaaaaaaa"},  // one long word stays whole
        {"aaaaaaaa", 50, true, "aaaaa\naaa"},
        {"aaa\nbbb bbb", 50, false, "aaa\nbbb\nbbb"},
        {"aac aaa", 25, false, "aac\naaa"},  // 'c' is not in the font
        {"WW", 30, true, "W\nW"},            // a glyph wider than the width
        {"WWW", 10, false, "WWW"},
        {"", 50, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" in " << c.width);
        CCLabelBMFont* label = make("");
        label->setLineBreakWithoutSpace(c.anywhere);
        label->setWidth(c.width);
        label->setString(c.text);
        EXPECT_EQ(current(label), c.wrapped);
        EXPECT_STREQ(label->getString(), c.text);
    }
}

// Glyph edges are measured with the label's scale.
TEST_F(LabelBMFontTest, ScalingWrapsAgain) {
    CCLabelBMFont* label = make("aaa aaa", 50);
    EXPECT_EQ(current(label), "aaa\naaa");
    label->setScale(0.5f);
    EXPECT_EQ(current(label), "aaa aaa");
    label->setScaleX(1.0f);
    EXPECT_EQ(current(label), "aaa\naaa");
    label->setWidth(kCCLabelAutomaticWidth);
    EXPECT_EQ(current(label), "aaa aaa");
}

TEST_F(LabelBMFontTest, AlignsEachLine) {
    struct Case {
        CCTextAlignment alignment;
        float firstLine, secondLine[3];
    };
    // Content width 30; line widths are the last glyph's x plus half its width.
    const Case cases[] = {{kCCTextAlignmentLeft, 4, {4, 14, 24}},
                          {kCCTextAlignmentCenter, 4 + 11, {4 + 1, 14 + 1, 24 + 1}},
                          {kCCTextAlignmentRight, 4 + 22, {4 + 2, 14 + 2, 24 + 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        CCLabelBMFont* label = make("a\naaa", kCCLabelAutomaticWidth, c.alignment);
        EXPECT_FLOAT_EQ(glyph(label, 0)->getPositionX(), c.firstLine);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(glyph(label, 2 + i)->getPositionX(), c.secondLine[i]);
    }
    // Wrapped lines align too.
    CCLabelBMFont* label = make("aaa b", 40, kCCTextAlignmentRight);
    EXPECT_EQ(current(label), "aaa\nb");
    EXPECT_FLOAT_EQ(glyph(label, 4)->getPositionX(), 5 + (30 - 9));
}

TEST_F(LabelBMFontTest, ColourAndOpacityReachEveryGlyph) {
    CCLabelBMFont* label = make("ab");
    EXPECT_FALSE(label->isCascadeColorEnabled());
    EXPECT_FALSE(label->isCascadeOpacityEnabled());

    label->setColor(ccc3(0, 255, 0));
    label->setOpacity(100);
    EXPECT_EQ(glyph(label, 1)->getDisplayedColor().g, 255);
    EXPECT_EQ(glyph(label, 1)->getDisplayedColor().r, 0);
    EXPECT_EQ(glyph(label, 1)->getDisplayedOpacity(), 100);
    // Glyphs made later take the label's displayed colour and opacity.
    label->setString("abab");
    EXPECT_EQ(glyph(label, 3)->getDisplayedColor().r, 0);
    EXPECT_EQ(glyph(label, 3)->getDisplayedOpacity(), 100);

    // A parent that cascades multiplies in.
    CCNodeRGBA* parent = CCNodeRGBA::create();
    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(128);
    parent->addChild(label);
    label->setOpacity(255);
    EXPECT_EQ(label->getDisplayedOpacity(), 128);
    EXPECT_EQ(glyph(label, 0)->getDisplayedOpacity(), 128);

    label->setOpacityModifyRGB(false);
    EXPECT_FALSE(glyph(label, 0)->isOpacityModifyRGB());
}

TEST_F(LabelBMFontTest, DrawsGlyphsFromThePageInOneCall) {
    CCLabelBMFont* label = make("ab");
    label->setAnchorPoint(CCPoint(0, 0));
    label->setPosition(CCPoint(0, 0));
    drawFrame(label);
    EXPECT_EQ(g_uNumberOfDraws, 1u);
    EXPECT_TRUE(pixelNear(readPixel(4, 5), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(readPixel(13, 4), Pixel{0, 255, 0, 255}));
    EXPECT_TRUE(pixelNear(readPixel(30, 5), Pixel{0, 0, 0, 0}));
    EXPECT_TRUE(pixelNear(readPixel(4, 12), Pixel{0, 0, 0, 0}));

    label->setOpacity(128);
    drawFrame(label);
    EXPECT_TRUE(pixelNear(readPixel(4, 5), Pixel{128, 0, 0, 128}));

    // Centred on its position by default.
    CCLabelBMFont* centred = make("W");
    centred->setPosition(CCPoint(32, 32));
    drawFrame(centred);
    EXPECT_TRUE(pixelNear(readPixel(32, 32), Pixel{0, 0, 255, 255}));
    EXPECT_TRUE(pixelNear(readPixel(13, 32), Pixel{0, 0, 255, 255}));  // 40 wide
    EXPECT_TRUE(pixelNear(readPixel(10, 32), Pixel{0, 0, 0, 0}));
}

// A font without a page line, a label without a font and a label switched to
// another font: no crash, nothing drawn where there is no page.
TEST_F(LabelBMFontTest, SurvivesMissingPagesAndFonts) {
    const std::string pageless = writeFont(kFontBody, "common lineHeight=10 base=8\n");
    CCLabelBMFont* noPage = CCLabelBMFont::create("ab", pageless.c_str());
    ASSERT_NE(noPage, nullptr);
    EXPECT_EQ(noPage->getTexture(), nullptr);
    EXPECT_FALSE(noPage->isOpacityModifyRGB());
    EXPECT_FLOAT_EQ(noPage->getContentSize().width, 18);
    noPage->setWidth(5);
    noPage->setAlignment(kCCTextAlignmentRight);
    drawFrame(noPage);
    EXPECT_EQ(g_uNumberOfDraws, 0u);

    CCLabelBMFont* bare = CCLabelBMFont::create();
    ASSERT_NE(bare, nullptr);
    bare->setString("ab");
    EXPECT_STREQ(bare->getString(), "ab");
    EXPECT_EQ(bare->getChildrenCount(), 0u);
    drawFrame(bare);

    bare->setFntFile("no-such-font.fnt");
    EXPECT_STREQ(bare->getFntFile(), "");
    bare->setFntFile(font.c_str());
    EXPECT_EQ(bare->getFntFile(), font);
    ASSERT_NE(glyph(bare, 1), nullptr);
    bare->setAnchorPoint(CCPoint(0, 0));
    drawFrame(bare);
    EXPECT_TRUE(pixelNear(readPixel(13, 4), Pixel{0, 255, 0, 255}));

    EXPECT_EQ(CCLabelBMFont::create("ab", "no-such-font.fnt"), nullptr);
}

// A text from a script can be any size; only the first glyphs are laid out,
// and the text that is cut is said to be so once, not at each layout of it.
TEST_F(LabelBMFontTest, HugeTextsLayOutABoundedNumberOfGlyphs) {
    auto linesIn = [](const CapturedLog& log) {
        size_t count = 0;
        for (size_t at = log.text().find("CCLabelBMFont"); at != std::string::npos;
             at = log.text().find("CCLabelBMFont", at + 1)) {
            ++count;
        }
        return count;
    };
    const std::string text(CCLabelBMFont::kMaxGlyphs + 100, 'a');
    CapturedLog log;
    CCLabelBMFont* label = make(text.c_str());
    EXPECT_EQ(linesIn(log), 1u) << log;
    EXPECT_EQ(label->getChildrenCount(), static_cast<unsigned int>(CCLabelBMFont::kMaxGlyphs));
    EXPECT_EQ(std::string(label->getString()).size(), text.size());
    // Wrapping and aligning walk past the last glyph without reading beyond it.
    label->setWidth(200);
    label->setAlignment(kCCTextAlignmentRight);
    EXPECT_EQ(label->getChildrenCount(), static_cast<unsigned int>(CCLabelBMFont::kMaxGlyphs));
    EXPECT_EQ(linesIn(log), 1u) << "laid out again, the same text" << log;
    label->setString(text.c_str());
    EXPECT_EQ(linesIn(log), 2u) << log;
    label->setString("aa");
    EXPECT_EQ(linesIn(log), 2u) << log;
}
