// CutTextTest.cpp: the utility API's text cutting with the system fonts it
// measures in by default. Its own executable: the utility API's other tests
// replace the measurer, and measuring stays off in their process afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/CCAutoreleasePool.h"
#include "common/CommonApi.h"
#include "platform/FontRasterizer.h"

namespace {

float widthOf(const std::string& text, const char* font, int size, int box) {
    float w = 0;
    EXPECT_TRUE(FontRasterizer::shared()->measure(text, font != nullptr ? font : "",
                                                  static_cast<float>(size), 2.0f * box,
                                                  2.0f * size, &w, nullptr));
    return w;
}

// The cut the plain way: every prefix of whole characters in turn, measured in
// a box of twice the width by twice the size, until one is wider than width - 10.
std::string cutByEveryPrefix(const std::string& s, int width, const char* font, int size) {
    for (std::size_t end = 0; end < s.size();) {
        ++end;
        while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
        if (widthOf(s.substr(0, end), font, size, width) > width - 10.0f) return s.substr(0, end);
    }
    return s;
}

class CutTextTest : public ::testing::Test {
protected:
    // The fonts are not purged here: as in the game, they stay loaded until
    // exit, and the leak check must stay quiet about them all the same.
    void SetUp() override { CCPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { CCPoolManager::sharedPoolManager()->pop(); }
};

TEST_F(CutTextTest, NarrowTextComesBackUnchangedAndWideTextIsCutWhereItCrosses) {
    const char* text = "Hello";
    const float w = widthOf(text, "DejaVu Sans", 20, 1000);
    // Exactly at width - 10 is not wider: the text itself comes back.
    const int fits = static_cast<int>(std::ceil(w)) + 10;
    EXPECT_EQ(CommonApi::cutText(text, fits, "DejaVu Sans", 20), text);
    EXPECT_EQ(CommonApi::cutText(text, 500, "Arial", 20), text);

    // "Hell" is wider than the limit and "Hel" is not: the cut ends with the
    // character that crosses.
    const float hel = widthOf("Hel", "DejaVu Sans", 20, 1000);
    const int width = static_cast<int>(std::floor(hel)) + 10 + 1;
    ASSERT_LE(hel, width - 10.0f);
    EXPECT_STREQ(CommonApi::cutText(text, width, "DejaVu Sans", 20), "Hell");
    // A width at or below 10 leaves room for nothing: the first character.
    EXPECT_STREQ(CommonApi::cutText(text, 10, "DejaVu Sans", 20), "H");
    EXPECT_STREQ(CommonApi::cutText(text, -100000, "DejaVu Sans", 20), "H");
}

TEST_F(CutTextTest, CutsMatchMeasuringEveryPrefixForLatinCjkAndEmoji) {
    struct Case {
        const char* text;
        int width;
        const char* font;
        int size;
    };
    const Case cases[] = {
        {"The quick brown fox jumps over the lazy dog", 120, "DejaVu Sans", 16},
        {"The quick brown fox jumps over the lazy dog", 120, "DejaVu Sans Mono", 16},
        {"The quick brown fox jumps over the lazy dog", 120, nullptr, 16},
        {"The quick brown fox jumps over the lazy dog", 120, "No Such Font", 16},
        {"你好世界，这是一个很长的句子", 100, "DejaVu Sans", 20},
        {"你好世界，这是一个很长的句子", 100, "WenQuanYi Micro Hei", 20},
        {"Score: 得分 12345 分数", 90, "DejaVu Sans", 18},
        {"😀😃😄😁😆😅🤣😂", 60, "DejaVu Sans", 20},
        {"ok👍🏽👍🏽👍🏽 done", 60, "DejaVu Sans", 20},
        {"家族👨‍👩‍👧‍👦家族", 50, "DejaVu Sans", 20},
        {"aaa\nbbbbbbbbbbbbbbbbbbbbbbbbb", 60, "DejaVu Sans", 20},
        {"a                              b", 40, "DejaVu Sans", 20},
        {"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", 15, "DejaVu Sans", 40},
        {"\xE4\xBD\xA0\x80\x80\xFF stray bytes \xC3", 60, "DejaVu Sans", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " in " << (c.font ? c.font : "(null)") << " "
                                        << c.size << " width " << c.width);
        const std::string expected = cutByEveryPrefix(c.text, c.width, c.font, c.size);
        const std::string got = CommonApi::cutText(c.text, c.width, c.font, c.size);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(std::string(c.text).compare(0, got.size(), got), 0);  // a prefix
        // Never ends inside a character: the next byte (if any) starts one.
        if (got.size() < std::string(c.text).size()) {
            EXPECT_NE(static_cast<unsigned char>(c.text[got.size()]) & 0xC0, 0x80);
        }
    }
    // Each emoji is kept whole, four bytes apiece.
    const std::string emoji = CommonApi::cutText("😀😃😄😁😆😅🤣😂", 60, "DejaVu Sans", 20);
    EXPECT_FALSE(emoji.empty());
    EXPECT_EQ(emoji.size() % 4, 0u);
}

TEST_F(CutTextTest, OnlyTheFirstLineOfTheBoxCounts) {
    // The box is two sizes tall, room for one line: what follows a line break
    // is not seen, so a long second line does not cut the text.
    const char* text = "ok\nthis second line is far too long to fit anywhere";
    EXPECT_EQ(CommonApi::cutText(text, 60, "DejaVu Sans", 20), text);
    EXPECT_STREQ(CommonApi::cutText("this first line is too long\nok", 60, "DejaVu Sans", 20),
                 cutByEveryPrefix("this first line is too long\nok", 60, "DejaVu Sans", 20).c_str());
}

TEST_F(CutTextTest, UnmeasurableInputComesBackWhole) {
    const char* text = "some text";
    for (int size : {0, -5, 1000000000}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(CommonApi::cutText(text, 40, "DejaVu Sans", size), text);
    }
    EXPECT_EQ(CommonApi::cutText("", 0, "DejaVu Sans", 20), std::string());
    EXPECT_EQ(CommonApi::cutText(nullptr, 40, "DejaVu Sans", 20), nullptr);
}

TEST_F(CutTextTest, LongTextsCostNoSquareOfTheirLength) {
    // 200,000 characters that cross only near their end: measured prefix by
    // prefix this would lay out some twenty billion characters, hours of work,
    // where the search lays out a few million. No clock is read here: a square
    // cost never returns within the suite's time limit, which fails it, and a
    // bound any tighter would only measure how busy the machine is.
    const std::string text(200000, 'i');
    const float i = widthOf("i", "DejaVu Sans", 12, 0);
    const int width = static_cast<int>(199000 * i);
    const std::string got = CommonApi::cutText(text.c_str(), width, "DejaVu Sans", 12);
    EXPECT_GT(got.size(), 198000u);
    EXPECT_LT(got.size(), 200000u);
    EXPECT_GT(widthOf(got, "DejaVu Sans", 12, width), width - 10.0f);
    EXPECT_LE(widthOf(got.substr(0, got.size() - 1), "DejaVu Sans", 12, width), width - 10.0f);
}

}  // namespace
