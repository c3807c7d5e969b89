// FontRasterizerTest.cpp: measuring text in system fonts and game fonts: growth
// with text and size, fallback for missing fonts and for characters a font
// lacks, fonts loaded by path, wrapping in a box, and hostile input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "platform/CCFileUtils.h"
#include "platform/FontRasterizer.h"
#include "support/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

const char* const kMonoFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

struct Size {
    bool ok = false;
    float w = -1;
    float h = -1;
};

Size measure(const std::string& text, const std::string& font = "DejaVu Sans", float size = 20,
             float maxWidth = 0, float maxHeight = 0) {
    Size s;
    s.ok = FontRasterizer::shared()->measure(text, font, size, maxWidth, maxHeight, &s.w, &s.h);
    return s;
}

float width(const std::string& text, const std::string& font = "DejaVu Sans", float size = 20) {
    return measure(text, font, size).w;
}

class FontRasterizerTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Every test starts with fresh caches and proves purging frees all.
        FontRasterizer::purge();
    }
};

TEST_F(FontRasterizerTest, WidthsGrowWithTextAndScaleWithSize) {
    const float a = width("a");
    const float ab = width("ab");
    const float abc = width("abc");
    EXPECT_GT(a, 0);
    EXPECT_GT(ab, a);
    EXPECT_GT(abc, ab);
    // Advances add up: no kerning, no hinting.
    EXPECT_FLOAT_EQ(abc, a + width("b") + width("c"));
    EXPECT_GT(width("WWW"), width("iii"));  // proportional

    // Unhinted advances scale exactly, fractional sizes included.
    for (float size : {1.0f, 7.5f, 12.0f, 33.3f, 200.0f}) {
        SCOPED_TRACE(size);
        EXPECT_NEAR(width("Hello, world", "DejaVu Sans", size),
                    width("Hello, world", "DejaVu Sans", 10) * size / 10, 1e-3 * size);
    }
    // One line is about 1.16 em of DejaVu Sans, whatever its text.
    EXPECT_NEAR(measure("x").h, 20 * 1.164f, 0.1f);
    EXPECT_FLOAT_EQ(measure("x").h, measure("Ág").h);
}

TEST_F(FontRasterizerTest, MissingFamiliesFallBackToTheDefaultsNeverToNothing) {
    FontRasterizer* fonts = FontRasterizer::shared();
    EXPECT_TRUE(fonts->hasFont("DejaVu Sans"));
    EXPECT_TRUE(fonts->hasFont("dejavusans"));  // as fontconfig compares families
    EXPECT_TRUE(fonts->hasFont("DejaVu Sans Mono"));
    EXPECT_TRUE(fonts->hasFont("WenQuanYi Micro Hei"));
    EXPECT_TRUE(fonts->hasFont("DejaVuSans-Bold"));  // a PostScript name

    const std::string text = "Missing fonts";
    const float dejaVu = width(text);
    ASSERT_GT(dejaVu, 0);
    for (const char* name : {"No Such Family 4711", "Arial", "Helvetica-Bold", "", ":bold", "*",
                             "sans-serif", "\xff\xfe", "Very long name ............................"
                             "..................................................................."}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(fonts->hasFont(name));
        const Size s = measure(text, name);
        EXPECT_TRUE(s.ok);
        EXPECT_FLOAT_EQ(s.w, dejaVu);
    }
    // A family that exists is really used: the monospace one measures otherwise.
    EXPECT_NE(width(text, "DejaVu Sans Mono"), dejaVu);
    EXPECT_FLOAT_EQ(width("iii", "DejaVu Sans Mono"), width("WWW", "DejaVu Sans Mono"));
}

TEST_F(FontRasterizerTest, OnlyAMissingFontTheGameChoseIsLogged) {
    // The engine's own default names stand in quietly; any other name is worth a line.
    const std::string text = "Quiet";
    const float dejaVu = width(text);
    struct Case {
        const char* name;
        bool logged;
    };
    const Case cases[] = {{"Helvetica", false}, {"Arial", false}, {"Marker Felt", false},
                          {"Thonburi", false},  {"helvetica", false}, {"No Such Family 4711", true},
                          {"Helvetica-Bold", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontRasterizer::purge();
        testing::internal::CaptureStdout();
        const Size s = measure(text, c.name);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(s.ok);
        EXPECT_FLOAT_EQ(s.w, dejaVu);
        EXPECT_EQ(out.find(std::string("no font \"") + c.name + "\"") != std::string::npos, c.logged) << out;
        EXPECT_EQ(out.find("no font") != std::string::npos, c.logged) << out;
    }
}

// A font name with a line break in it (from a script) stays on the line
// saying there is no such font: the break shows as '?'.
TEST_F(FontRasterizerTest, AFontNameWithALineBreakStaysOnTheLineAboutIt) {
    FontRasterizer::purge();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(measure("Quiet", "No Such Family\nEngine: forged").ok);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("no font \"No Such Family?Engine: forged\""), std::string::npos) << out;
    EXPECT_EQ(out.find("\nEngine: forged"), std::string::npos) << out;
}

// The private folders sit under TMPDIR, so they are as long as it makes them;
// the system's font configuration reads the user's from under one of them.
// The child makes its own under a long TMPDIR, measures text, and must end
// cleanly, its leak check included.
TEST_F(FontRasterizerTest, ALongPrivateFolderChangesNothing) {
    const char* tmp = std::getenv("TMPDIR");
    ASSERT_NE(tmp, nullptr);
    const std::string longTmp = std::string(tmp) + "/" + std::string(120, 't');
    ASSERT_TRUE(fs::create_directory(longTmp));
    EXPECT_EQ(runTestInChild("FontRasterizerTest.DISABLED_MeasuresText",
                             {"TMPDIR=" + longTmp, "TEST_PRIVATE_ROOT="}),
              0);
    fs::remove_all(longTmp);
}

TEST_F(FontRasterizerTest, DISABLED_MeasuresText) {
    EXPECT_GT(width("Ab"), 0);
    EXPECT_NEAR(width("你好"), 2 * 20, 0.5f);
}

TEST_F(FontRasterizerTest, CjkFallsBackPerCharacterAndMixesWithLatin) {
    // DejaVu Sans has no ideographs; the CJK default supplies them at one em each.
    const float cjk = width("你好世界");
    EXPECT_NEAR(cjk, 4 * 20, 0.5f);
    EXPECT_FLOAT_EQ(cjk, width("你好世界", "WenQuanYi Micro Hei"));
    EXPECT_FLOAT_EQ(width("你好世界", "No Such Family"), cjk);
    EXPECT_NEAR(width("漢字かなカナ한글"), 8 * 20, 0.5f);
    // Latin stays in the named font, CJK comes from the fallback.
    EXPECT_FLOAT_EQ(width("Ab你好", "DejaVu Sans Mono"),
                    width("Ab", "DejaVu Sans Mono") + width("你好"));
    // No font here draws emoji: each shows one missing-glyph box.
    const float emoji = width("😀");
    EXPECT_GT(emoji, 0);
    EXPECT_FLOAT_EQ(width("😀😀"), 2 * emoji);
    // Joiners and variation selectors take no room.
    EXPECT_FLOAT_EQ(width("a\u200Db\uFE0F"), width("ab"));
}

class GameFontTest : public FontRasterizerTest {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/fontgame-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        fs::create_directories(dir / "fonts");
        fs::copy_file(kMonoFile, dir / "fonts" / "等宽 Mono.TTF");
        std::ofstream(dir / "fonts" / "broken.ttf", std::ios::binary) << "not a font at all";
        std::ofstream(dir / "fonts" / "empty.otf", std::ios::binary);
        searchPaths = CCFileUtils::sharedFileUtils()->getSearchPaths();
        CCFileUtils::sharedFileUtils()->addSearchPath(dir.c_str());
    }
    void TearDown() override {
        CCFileUtils::sharedFileUtils()->setSearchPaths(searchPaths);
        FontRasterizerTest::TearDown();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
    std::vector<std::string> searchPaths;
};

TEST_F(GameFontTest, FontFilesLoadByPathThroughTheSearchPaths) {
    FontRasterizer* fonts = FontRasterizer::shared();
    const std::string relative = "fonts/等宽 Mono.TTF";
    const std::string absolute = (dir / relative).string();
    for (const std::string& name : {relative, absolute}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(fonts->hasFont(name));
        EXPECT_FLOAT_EQ(width("iii", name), width("WWW", name));  // it is the monospace file
        EXPECT_FLOAT_EQ(width("iii", name), width("iii", "DejaVu Sans Mono"));
        // Characters the file lacks still come from the default chain.
        EXPECT_FLOAT_EQ(width("i你", name), width("i", name) + width("你"));
    }
    // Missing, broken and empty files fall back like a missing family.
    for (const char* name : {"fonts/missing.ttf", "fonts/broken.ttf", "fonts/empty.otf",
                             "../../../../etc/passwd.ttf", "fonts/"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(fonts->hasFont(name));
        EXPECT_FLOAT_EQ(width("iii", name), width("iii"));
    }
}

TEST_F(FontRasterizerTest, TextWrapsInANarrowBoxAndCountsOnlyLinesThatFit) {
    const float line = measure("x").h;
    const float aaa = width("aaa");
    const float aaaBbb = width("aaa bbb");

    // Word wrap at spaces: the spaces ending a line do not count.
    Size s = measure("aaa bbb ccc", "DejaVu Sans", 20, aaaBbb + 1);
    EXPECT_FLOAT_EQ(s.w, aaaBbb);
    EXPECT_FLOAT_EQ(s.h, 2 * line);
    s = measure("aaa      aaa", "DejaVu Sans", 20, aaa + 1);
    EXPECT_FLOAT_EQ(s.w, aaa);
    EXPECT_FLOAT_EQ(s.h, 2 * line);
    // Without a box the same text is one line.
    s = measure("aaa bbb ccc");
    EXPECT_FLOAT_EQ(s.w, width("aaa bbb ccc"));
    EXPECT_FLOAT_EQ(s.h, line);

    // CJK wraps between any two characters.
    s = measure("你好世界你好", "DejaVu Sans", 20, 2.5f * 20);
    EXPECT_NEAR(s.w, 2 * 20, 0.5f);
    EXPECT_FLOAT_EQ(s.h, 3 * line);
    // A word wider than the box breaks between characters.
    const std::string word(10, 'm');
    s = measure(word, "DejaVu Sans", 20, width("mmm") + 1);
    EXPECT_FLOAT_EQ(s.w, width("mmm"));
    EXPECT_FLOAT_EQ(s.h, 4 * line);
    // A box narrower than one character still holds one per line.
    s = measure("WWW", "DejaVu Sans", 20, 1);
    EXPECT_FLOAT_EQ(s.w, width("W"));
    EXPECT_FLOAT_EQ(s.h, 3 * line);

    // Line breaks; a final one adds no line.
    s = measure("a\nbbbbbb\r\nc\rdd\n");
    EXPECT_FLOAT_EQ(s.w, width("bbbbbb"));
    EXPECT_FLOAT_EQ(s.h, 4 * line);
    // Only lines that fit the height count, but the first one always does.
    s = measure("a\nbbbbbb", "DejaVu Sans", 20, 0, 1.5f * line);
    EXPECT_FLOAT_EQ(s.w, width("a"));
    EXPECT_FLOAT_EQ(s.h, line);
    s = measure("aaa\nb", "DejaVu Sans", 20, 0, 1);
    EXPECT_FLOAT_EQ(s.w, aaa);
    EXPECT_FLOAT_EQ(s.h, line);
    s = measure("aaa bbb ccc", "DejaVu Sans", 20, aaa + 1, 2 * line);
    EXPECT_FLOAT_EQ(s.w, aaa);
    EXPECT_FLOAT_EQ(s.h, 2 * line);
}

// Without a box nothing wraps, so nothing hangs: every space takes its
// advance, at the end of a line too. A text of spaces only measured 0 wide (no
// image could hold it, and its label vanished) and "Score: " measured as
// "Score:". In a box, the spaces where a line wraps still hang past it.
TEST_F(FontRasterizerTest, SpacesCountWhereNoBoxWrapsTheText) {
    const float space = width("a a") - width("aa");  // between words it always counted
    const float line = measure("x").h;
    ASSERT_GT(space, 0);
    struct Case {
        const char* text;
        float width;
        float height;
    };
    const Case cases[] = {
        {" ", space, line},
        {"   ", 3 * space, line},
        {"\t", 4 * space, line},
        {"Score: ", width("Score:") + space, line},
        {"  a  ", width("a") + 4 * space, line},
        {"a  \nb", width("a") + 2 * space, 2 * line},
        {"  \n", 2 * space, line},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        const Size s = measure(c.text);
        EXPECT_TRUE(s.ok);
        EXPECT_FLOAT_EQ(s.w, c.width);
        EXPECT_FLOAT_EQ(s.h, c.height);
    }
    // In a box: the spaces before a wrap and after the last word hang.
    const float aaa = width("aaa");
    EXPECT_FLOAT_EQ(measure("aaa      aaa", "DejaVu Sans", 20, aaa + 1).w, aaa);
    EXPECT_FLOAT_EQ(measure("aaa   ", "DejaVu Sans", 20, 10 * aaa).w, aaa);
}

TEST_F(FontRasterizerTest, BadInputGetsADefinedAnswer) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // Sizes that cannot be measured fail with 0 by 0.
    for (float size : {0.0f, -1.0f, -inf, inf, nan, 1e9f, FontRasterizer::kMaxSizePoints * 1.01f}) {
        SCOPED_TRACE(size);
        const Size s = measure("abc", "DejaVu Sans", size);
        EXPECT_FALSE(s.ok);
        EXPECT_EQ(s.w, 0);
        EXPECT_EQ(s.h, 0);
    }
    // The largest size allowed measures finite.
    Size s = measure(std::string(1000, 'W'), "DejaVu Sans", FontRasterizer::kMaxSizePoints);
    EXPECT_TRUE(s.ok);
    EXPECT_TRUE(std::isfinite(s.w));
    EXPECT_GT(s.w, 1e6f);

    // Empty text is 0 by 0, and fine.
    s = measure("");
    EXPECT_TRUE(s.ok);
    EXPECT_EQ(s.w, 0);
    EXPECT_EQ(s.h, 0);

    // Box sizes that are not positive finite numbers leave the text unwrapped.
    const float unboxed = width("aaa bbb ccc");
    for (float box : {nan, -inf, inf, -5.0f, 0.0f}) {
        SCOPED_TRACE(box);
        s = measure("aaa bbb ccc", "DejaVu Sans", 20, box, box);
        EXPECT_TRUE(s.ok);
        EXPECT_FLOAT_EQ(s.w, unboxed);
    }

    // Every byte of invalid UTF-8 is one replacement character.
    const float replacement = width("\uFFFD");
    ASSERT_GT(replacement, 0);
    struct Case {
        const char* name;
        std::string text;
        int replacements;
        const char* rest;
    };
    const Case cases[] = {
        {"lone continuation", "\x80" "a", 1, "a"},
        {"truncated sequence", "\xE4\xBD" "a", 2, "a"},
        {"overlong slash", "\xC0\xAF", 2, ""},
        {"surrogate", "\xED\xA0\x80", 3, ""},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 4, ""},
        {"bytes that never start", "\xFF\xFE", 2, ""},
        {"embedded NUL", std::string("a\0b", 3), 0, "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s = measure(c.text);
        EXPECT_TRUE(s.ok);
        EXPECT_FLOAT_EQ(s.w, c.replacements * replacement + width(c.rest));
    }

    // Null out pointers are allowed.
    EXPECT_TRUE(FontRasterizer::shared()->measure("abc", "DejaVu Sans", 12, 0, 0, nullptr, nullptr));
}

TEST_F(FontRasterizerTest, ManyFontNamesAndCharactersKeepTheCachesBounded) {
    // Scripts can name fonts without end; the caches start over and answers stay.
    const float reference = width("abc你");
    for (int i = 0; i < 300; ++i) {
        const std::string name = "Missing Family " + std::to_string(i);
        ASSERT_FLOAT_EQ(width("abc你", name), reference) << name;
    }
    std::string many;
    for (char32_t c = 0x4E00; c < 0x4E00 + 2000; ++c) {
        many += static_cast<char>(0xE0 | (c >> 12));
        many += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        many += static_cast<char>(0x80 | (c & 0x3F));
    }
    EXPECT_NEAR(width(many), 2000 * 20, 1);
    EXPECT_FLOAT_EQ(width("abc你"), reference);
}

}  // namespace
