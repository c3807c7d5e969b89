// CutTextTest.cpp: the utility API's text cutting with the system fonts it
// measures in by default. Its own executable: the utility API's other tests
// replace the measurer, and measuring stays off in their process afterwards.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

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

// Long and hostile texts (chat lines, news from the server) cut at the cost of
// one layout, with the answers of measuring every prefix in turn. Tests that
// replace the measurer put the system fonts back when they end.
class CutText : public ::testing::Test {
protected:
    void SetUp() override { CCPoolManager::sharedPoolManager()->push(); }
    void TearDown() override {
        CommonApi::setPrefixMeasurer(CommonApi::systemFontMeasurer());
        CCPoolManager::sharedPoolManager()->pop();
    }
};

// The byte lengths of the prefixes the layout weighs: every code point's end,
// a byte that starts no valid sequence being a code point of its own.
std::vector<std::size_t> codePointEnds(const std::string& s) {
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3
                                             : (c & 0xF8) == 0xF0 ? 4 : 0;
        bool valid = len != 0 && i + len <= s.size();
        for (std::size_t k = 1; valid && k < len; ++k)
            valid = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        // The texts below hold no overlong form, surrogate or value past U+10FFFF.
        i += valid ? len : 1;
        ends.push_back(i);
    }
    return ends;
}

// Texts where a line wraps, breaks or ends early, in scripts that wrap
// differently, with bytes that are no UTF-8.
const char* const kTexts[] = {
    "The quick brown fox jumps over the lazy dog",
    "a                                        xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
    "a\t\t\t\t\t\t\t\tbbbbbbbbbbbbbbbbbbbb cc",
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
    "你好世界，这是一个很长的句子　再见",
    "Score: 得分 12345 分数 ok👍🏽👍🏽 done",
    "two\r\nlines\rand\nmore lines\n\nend\n",
    "\xE4\xBD\xA0\x80\x80\xFF stray \xC3 bytes \xE4\xBD \xF0\x9F\x98",
    "zero\xE2\x80\x8Bwidth\xEF\xB8\x8Fjoin\xE2\x80\x8D" "ers",
    "   leading spaces then words that wrap",
};

TEST_F(CutText, OneLayoutGivesEachPrefixTheWidthMeasuringItAloneGives) {
    FontRasterizer* fonts = FontRasterizer::shared();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const char* text : kTexts) {
        for (float box : {0.0f, -20.0f, nan, inf, 30.0f, 90.0f, 200.0f, 1e9f}) {
            for (float height : {0.0f, 40.0f, 100.0f}) {
                SCOPED_TRACE(testing::Message() << text << " box " << box << " height " << height);
                std::vector<std::size_t> ends;
                std::vector<float> widths;
                ASSERT_TRUE(fonts->measurePrefixes(text, "DejaVu Sans", 20, box, height, &ends,
                                                   &widths));
                ASSERT_EQ(ends, codePointEnds(text));
                ASSERT_EQ(widths.size(), ends.size());
                for (std::size_t k = 0; k < ends.size(); ++k) {
                    float alone = -1;
                    ASSERT_TRUE(fonts->measure(std::string(text, ends[k]), "DejaVu Sans", 20, box,
                                               height, &alone, nullptr));
                    EXPECT_EQ(widths[k], alone) << "prefix of " << ends[k] << " bytes";
                }
            }
        }
    }
    // The measurer cutText starts with gives the same widths, also for a
    // prefix that ends inside a character of the whole text.
    const std::string cjk = "你好 world";
    const std::vector<std::size_t> someEnds{1, 2, 3, 6, 8, cjk.size()};
    std::vector<float> got;
    ASSERT_TRUE(CommonApi::systemFontMeasurer()(cjk, someEnds, "DejaVu Sans", 20, 60.0f, &got));
    ASSERT_EQ(got.size(), someEnds.size());
    for (std::size_t k = 0; k < someEnds.size(); ++k) {
        float alone = -1;
        fonts->measure(cjk.substr(0, someEnds[k]), "DejaVu Sans", 20, 60.0f, 40.0f, &alone, nullptr);
        EXPECT_EQ(got[k], alone) << someEnds[k] << " bytes";
    }

    // As measure() itself: nothing to lay out, or no size to lay it out in.
    std::vector<std::size_t> ends{1};
    std::vector<float> widths{1};
    EXPECT_TRUE(fonts->measurePrefixes("", "DejaVu Sans", 20, 0, 0, &ends, &widths));
    EXPECT_TRUE(ends.empty() && widths.empty());
    for (float size : {0.0f, -1.0f, nan, inf, FontRasterizer::kMaxSizePoints * 2}) {
        EXPECT_FALSE(fonts->measurePrefixes("abc", "DejaVu Sans", size, 0, 0, &ends, &widths));
        EXPECT_TRUE(ends.empty() && widths.empty());
    }
}

TEST_F(CutText, CutsMatchMeasuringEveryPrefixForAnyWidth) {
    for (const char* text : kTexts) {
        for (int width : {INT_MIN, -50, 0, 10, 11, 25, 60, 100, 150, 400, INT_MAX}) {
            for (int size : {12, 20}) {
                SCOPED_TRACE(testing::Message() << text << " width " << width << " size " << size);
                EXPECT_EQ(CommonApi::cutText(text, width, "DejaVu Sans", size),
                          cutByEveryPrefix(text, width, "DejaVu Sans", size));
            }
        }
    }
    EXPECT_STREQ(CommonApi::cutText("", INT_MIN, "DejaVu Sans", 20), "");
}

TEST_F(CutText, SpacesHangingBeforeALongWordCostOneLayout) {
    // The spaces push the word onto a second line the box has no room for, so
    // every prefix past them is as narrow as "a" and the text comes back
    // whole. Measured one prefix at a time from where the unwrapped line
    // first grows too wide, this took a square of the length: hours for
    // this text, where now it is one pass. No clock is read; a square cost
    // fails on the suite's time limit.
    const std::string text = "a" + std::string(40, ' ') + std::string(500000, 'x');
    EXPECT_EQ(CommonApi::cutText(text.c_str(), 100, "DejaVu Sans", 20), text);
    const std::string shortText = text.substr(0, 100);
    EXPECT_EQ(CommonApi::cutText(shortText.c_str(), 100, "DejaVu Sans", 20), shortText);
    EXPECT_EQ(cutByEveryPrefix(shortText, 100, "DejaVu Sans", 20), shortText);

    // The measurer is asked once, about the text's own characters.
    std::size_t calls = 0;
    std::size_t measured = 0;
    const CommonApi::PrefixMeasurer system = CommonApi::systemFontMeasurer();
    CommonApi::setPrefixMeasurer([&](const std::string& s, const std::vector<std::size_t>& ends,
                                     const char* font, int size, float box, std::vector<float>* w) {
        ++calls;
        measured += s.size();
        return system(s, ends, font, size, box, w);
    });
    const std::string chat = "a" + std::string(40, ' ') + std::string(8000, 'x');
    EXPECT_EQ(CommonApi::cutText(chat.c_str(), 100, "DejaVu Sans", 20), chat);
    EXPECT_EQ(calls, 1u);
    EXPECT_LT(measured, 40 * chat.size());
}

// A width that grows by character but shrinks after "V" (as kerning can make
// "AV" narrower than "A"), and cannot be found for a text holding "?".
float synthetic(const std::string& text) {
    if (text.find('?') != std::string::npos) return -1.0f;
    float w = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80) continue;
        w += c < 0x80 ? 10.0f : 20.0f;
        if (c == 'V') w -= 25.0f;
    }
    return w;
}

TEST_F(CutText, AMeasurerOfAllPrefixesCutsAsOneAskedAboutEachPrefix) {
    struct Case {
        const char* text;
        int width;
    };
    const Case cases[] = {
        {"abcdefgh", 50},        {"abcd", 50},          {"", 50},
        {"你好世界再见", 40},    {"xyz", -100},         {"xyz", INT_MIN},
        {"xyz", INT_MAX},        {"abcVVVVdef", 50},    {"abcdVVVVVV", 45},
        {"ab?cdefgh", 30},       {"abcdef?gh", 30},     {"\xFF\x80\x80z\xC3zz", 30},
        {"\x80\x80\x80\x80\x80", 5}, {"é\xE4\xBD 你\xF0\x9F", 45},
    };
    std::vector<std::string> perPrefix;
    std::vector<bool> uncut;  // the text itself came back, not a copy
    CommonApi::setTextMeasurer([](const std::string& text, const char*, int) {
        return synthetic(text);
    });
    for (const Case& c : cases) {
        const char* got = CommonApi::cutText(c.text, c.width, "F", 20);
        perPrefix.push_back(got);
        uncut.push_back(got == c.text);
    }

    std::size_t calls = 0;
    CommonApi::setPrefixMeasurer([&](const std::string& text, const std::vector<std::size_t>& ends,
                                     const char* font, int size, float, std::vector<float>* w) {
        ++calls;
        EXPECT_STREQ(font, "F");
        EXPECT_EQ(size, 20);
        for (std::size_t end : ends) w->push_back(synthetic(text.substr(0, end)));
        return true;
    });
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << cases[i].text << " width " << cases[i].width);
        const char* got = CommonApi::cutText(cases[i].text, cases[i].width, "F", 20);
        EXPECT_EQ(got, perPrefix[i]);
        EXPECT_EQ(got == cases[i].text, uncut[i]);
    }
    EXPECT_EQ(calls, std::size(cases) - 1);  // the empty text needs no measuring

    // A measurer that cannot measure, or answers for the wrong prefixes,
    // leaves the text whole; so does none.
    const char* text = "abcdefgh";
    CommonApi::setPrefixMeasurer(
        [](const std::string&, const std::vector<std::size_t>&, const char*, int, float,
           std::vector<float>*) { return false; });
    EXPECT_EQ(CommonApi::cutText(text, 30, "F", 20), text);
    CommonApi::setPrefixMeasurer(
        [](const std::string&, const std::vector<std::size_t>&, const char*, int, float,
           std::vector<float>* w) {
            w->assign(2, 100.0f);
            return true;
        });
    EXPECT_EQ(CommonApi::cutText(text, 30, "F", 20), text);
    CommonApi::setPrefixMeasurer(nullptr);
    EXPECT_EQ(CommonApi::cutText(text, 30, "F", 20), text);
    EXPECT_EQ(CommonApi::cutText(nullptr, 30, "F", 20), nullptr);
}

}  // namespace
