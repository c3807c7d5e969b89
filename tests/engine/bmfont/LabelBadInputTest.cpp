// LabelBadInputTest.cpp: labels and bitmap fonts fed what a game update or a
// script may give them.
#include <gtest/gtest.h>

#include <string>

#include "BMFontTestSupport.h"
#include "label_nodes/CCLabelBMFont.h"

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
