// LabelBadInputTest.cpp: labels and bitmap fonts fed what a game update or a
// script may give them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "BMFontTestSupport.h"
#include "base/CCArray.h"
#include "label_nodes/CCLabelAtlas.h"
#include "label_nodes/CCLabelBMFont.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CapturedLog.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

using namespace render_test;
using namespace bmfont_test;

namespace {

class LabelBadInput : public RenderTest {
protected:
    void TearDown() override {
        FNTConfigRemoveCache();
        RenderTest::TearDown();
    }
};

// Character lines for ids first, first + 1, ...: enough of them make the tables grow.
std::string fillerCharacters(int first, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        s += "char id=" + std::to_string(first + i) +
             " x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1\n";
    }
    return s;
}

std::string fillerKernings(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        s += "kerning first=" + std::to_string(200 + i) + " second=300 amount=1\n";
    }
    return s;
}

// A sprite whose exit handler calls back into the label it sits in, as a script's
// node handler on a glyph it took with getChildByTag can.
class ExitHandlerSprite : public CCSprite {
public:
    std::function<void()> handler;
    void onExit() override {
        CCSprite::onExit();
        std::function<void()> run;
        run.swap(handler);  // once
        if (run) run();
    }
};

// A font like the test font whose page is another image (32x32, yellow corner).
std::string fontWithOtherPage(const std::string& name) {
    const std::string dir = makeTempDir(name);
    writeFile(dir + "/other.png", blockImage(32, 32, {{0, 0, 8, 8, {255, 255, 0, 255}}}));
    writeText(dir + "/font.fnt",
              std::string("common lineHeight=10 base=8\npage id=0 file=\"other.png\"\n") +
                  kFontBody);
    return dir + "/font.fnt";
}

}  // namespace

// A repeated character or kerning pair counts as given last, however many lines
// follow it (the tables grow and reorder as lines are added).
TEST_F(LabelBadInput, RepeatedCharactersAndKerningsCountAsGivenLast) {
    for (int following : {0, 10, 300, 1000, 5000}) {
        SCOPED_TRACE(testing::Message() << following << " lines follow");
        const std::string font = writeFont(
            std::string(kFontBody) +
            "char id=66 x=1 y=2 width=3 height=4 xadvance=5\n"
            "char id=66 x=9 y=2 width=3 height=4 xadvance=7\n"
            "kerning first=97 second=98 amount=5\n"
            "kerning first=97 second=98 amount=7\n" +
            fillerCharacters(1000, following) + fillerKernings(following));
        CCBMFontConfiguration* config = CCBMFontConfiguration::create(font.c_str());
        ASSERT_NE(config, nullptr);
        const ccBMFontDef* b = config->fontDefForCharacter('B');
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->xAdvance, 7);
        EXPECT_EQ(b->rect.origin.x, 9.0f);
        EXPECT_EQ(config->kerningAmountForFirst('a', 'b'), 7);
        EXPECT_EQ(config->getCharacterSet()->size(), 5u + following);
    }
}

// Switching the font of a running label removes its glyphs, which runs their exit
// handlers. A handler that lays the text out again or switches the font once more
// leaves a label whose glyphs all come from the page of the font it ends with; one
// that takes the label out of its parent, its only holder, ends the label safely.
TEST_F(LabelBadInput, ExitHandlersOfGlyphsMayChangeTheLabelWhileItSwitchesFonts) {
    const std::string font = writeFont();
    const std::string second = fontWithOtherPage("bmfont-second");
    const std::string third = fontWithOtherPage("bmfont-third");
    struct Case {
        const char* name;
        std::function<void(CCNode* parent, CCLabelBMFont* label)> handler;
        const std::string* endFont;  // null: the label is gone
    };
    const Case cases[] = {
        {"lays the text out again", [](CCNode*, CCLabelBMFont* l) { l->setString("babababa"); },
         &second},
        {"switches to a third font",
         [&third](CCNode*, CCLabelBMFont* l) { l->setFntFile(third.c_str()); }, &third},
        {"takes the label out of its parent",
         [](CCNode* p, CCLabelBMFont* l) { p->removeChild(l, true); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCNode* parent = CCNode::create();
        // Held by its parent (and the test, when it looks at it afterwards) alone,
        // as a label made in an earlier frame is.
        CCLabelBMFont* label = new CCLabelBMFont();
        ASSERT_TRUE(label->initWithString("abab", font.c_str()));
        parent->addChild(label);
        if (c.endFont == nullptr) label->release();
        parent->onEnter();

        ExitHandlerSprite* glyph = new ExitHandlerSprite();
        glyph->initWithTexture(label->getTexture(), CCRect(0, 0, 8, 8));
        label->addChild(glyph, 10, 10);
        glyph->release();
        glyph->handler = [&c, parent, label] { c.handler(parent, label); };

        label->setFntFile(second.c_str());
        if (c.endFont != nullptr) {
            EXPECT_EQ(label->getFntFile(), *c.endFont);
            CCTexture2D* page = CCTextureCache::sharedTextureCache()->addImage(
                label->getConfiguration()->getAtlasName().c_str());
            EXPECT_EQ(label->getTexture(), page);
            EXPECT_GE(label->getChildrenCount(), 4u);
            CCObject* object = nullptr;
            CCARRAY_FOREACH(label->getChildren(), object) {
                EXPECT_EQ(static_cast<CCSprite*>(object)->getTexture(), page);
            }
            label->release();
        } else {
            EXPECT_EQ(parent->getChildrenCount(), 0u);
        }
        parent->onExit();
    }
}

// Cells of any width a script or a description file gives sit side by side: the
// places of the later ones and the label's width were worked out in 32 bits and
// wrapped around onto the first cells.
TEST_F(LabelBadInput, CharacterMapCellsOfAnyWidthSitSideBySide) {
    const std::string dir = makeTempDir("labelatlas-wide");
    writeFile(dir + "/map.png", blockImage(40, 32, {{0, 0, 10, 16, {255, 0, 0, 255}}}));
    const unsigned int widths[] = {10, 0x80000000u, 0xFFFFFFFFu};
    for (unsigned int width : widths) {
        SCOPED_TRACE(testing::Message() << "cells " << width << " wide");
        CCLabelAtlas* label = CCLabelAtlas::create("0000", (dir + "/map.png").c_str(), width, 16, '0');
        ASSERT_NE(label, nullptr);
        const float cell = static_cast<float>(width);
        EXPECT_FLOAT_EQ(label->getContentSize().width, 4 * cell);
        const ccV3F_C4B_T2F_Quad* quads = label->getTextureAtlas()->getQuads();
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(quads[i].bl.vertices.x, i * cell) << "cell " << i;
            EXPECT_FLOAT_EQ(quads[i].br.vertices.x, (i + 1) * cell) << "cell " << i;
        }
    }
}

// A label a script made with new and never initialised has no atlas yet: taking
// its font or emptying it is no crash, and an init later makes it a usable label.
TEST_F(LabelBadInput, AnUninitialisedLabelTakesAFontAndIsEmptiedWithoutACrash) {
    const std::string font = writeFont();
    const std::function<void(CCLabelBMFont*)> calls[] = {
        [&font](CCLabelBMFont* l) { l->setFntFile(font.c_str()); },
        [](CCLabelBMFont* l) { l->removeAllChildrenWithCleanup(true); },
    };
    for (const auto& call : calls) {
        CCLabelBMFont* label = new CCLabelBMFont();
        call(label);
        EXPECT_EQ(label->getChildrenCount(), 0u);
        ASSERT_TRUE(label->initWithString("ab", font.c_str()));
        EXPECT_EQ(label->getChildrenCount(), 2u);
        label->release();
    }
}

// Two fonts on one page image (variants cut from one sheet): switching to the one
// that lacks a character of the text leaves that character undrawn, as the new
// font's layout says, instead of the old font's glyph where it stood.
TEST_F(LabelBadInput, SwitchingToAFontOnTheSamePageDropsTheGlyphsItLacks) {
    const std::string font = writeFont();
    const std::string aOnly = directoryOf(font) + "/a-only.fnt";
    writeText(aOnly, std::string(kFontHeader) +
                         "char id=97 x=0 y=0 width=8 height=8 xoffset=0 yoffset=1 xadvance=10\n");
    CCLabelBMFont* label = CCLabelBMFont::create("ab", font.c_str());
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint(CCPoint(0, 0));
    CCTexture2D* page = label->getTexture();
    label->setFntFile(aOnly.c_str());
    ASSERT_EQ(label->getTexture(), page);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 10);
    ASSERT_NE(label->getChildByTag(0), nullptr);
    EXPECT_TRUE(label->getChildByTag(0)->isVisible());
    CCNode* b = label->getChildByTag(1);
    EXPECT_TRUE(b == nullptr || !b->isVisible());
    drawFrame(label);
    EXPECT_TRUE(pixelNear(readPixel(4, 4), Pixel{255, 0, 0, 255}));   // 'a'
    EXPECT_TRUE(pixelNear(readPixel(13, 4), Pixel{0, 0, 0, 0}));      // where 'b' was
}

// A glyph whose rectangle reaches past the font's page image shows pixels that
// are no part of it (the edge of the page stretched, or the page again): the
// label draws it as before, and says once per font which character and the
// page's size. It said nothing.
TEST_F(LabelBadInput, AGlyphPastItsPageIsSaidOncePerFont) {
    struct Case {
        const char* what;
        const char* glyph;  // the character line of 'a'
        const char* line;   // "" for none
    };
    const Case cases[] = {
        {"inside", "char id=97 x=56 y=24 width=8 height=8 xoffset=0 yoffset=0 xadvance=10\n", ""},
        {"past the right edge", "char id=97 x=60 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=10\n",
         "character 97 at (60, 0), 8x8, reaches past its page image of 64x32; it shows other pixels"},
        {"past the bottom", "char id=97 x=0 y=30 width=8 height=8 xoffset=0 yoffset=0 xadvance=10\n",
         "character 97 at (0, 30), 8x8, reaches past its page image of 64x32; it shows other pixels"},
        {"far away", "char id=97 x=60000 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=10\n",
         "character 97 at (60000, 0), 8x8, reaches past its page image of 64x32; it shows other pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string font = writeFont(std::string(c.glyph) + "char id=98 x=8 y=0 width=8 height=8 xadvance=10\n");
        CapturedLog log;
        CCLabelBMFont* first = CCLabelBMFont::create("aba", font.c_str());
        CCLabelBMFont* second = CCLabelBMFont::create("a", font.c_str());
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        first->setString("ba");
        EXPECT_EQ(first->getChildrenCount(), 3u) << "drawn as before";
        const std::string said = "CCLabelBMFont: font " + font + ": ";
        if (*c.line == '\0') {
            EXPECT_FALSE(log.has("reaches past")) << log;
        } else {
            EXPECT_TRUE(log.has(said + c.line + "\n")) << log;
            EXPECT_EQ(log.text().find("reaches past"), log.text().rfind("reaches past")) << "once\n" << log;
        }
    }
}
