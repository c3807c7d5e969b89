// BMFontConfigurationTest.cpp: parsing bitmap-font files (metrics, kerning, line
// ends, defaults for missing fields), the cache by file name, and hostile files
// from game updates, which must be refused without a crash.
#include <gtest/gtest.h>

#include "BMFontTestSupport.h"
#include "label_nodes/CCLabelBMFont.h"
#include "platform/CCFileUtils.h"
#include "support/CapturedLog.h"

using namespace render_test;
using namespace bmfont_test;

namespace {

// Lines of a captured log that contain `text`.
size_t linesWith(const std::string& log, const std::string& text) {
    size_t count = 0;
    for (size_t start = 0; start < log.size();) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        if (log.substr(start, end - start).find(text) != std::string::npos) ++count;
        start = end + 1;
    }
    return count;
}

class BMFontConfigurationTest : public RenderTest {
protected:
    void TearDown() override {
        FNTConfigRemoveCache();
        RenderTest::TearDown();
    }
};

}  // namespace

TEST_F(BMFontConfigurationTest, ReadsMetricsPageAndKerning) {
    const std::string font = writeFont(std::string(kFontBody) +
                                       "kerning first=97 second=65601 amount=3\n");
    CCBMFontConfiguration* config = CCBMFontConfiguration::create(font.c_str());
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getCommonHeight(), 10);
    EXPECT_EQ(config->getAtlasName(), directoryOf(font) + "/page.png");
    ASSERT_NE(config->getCharacterSet(), nullptr);
    EXPECT_EQ(*config->getCharacterSet(), (std::set<unsigned int>{32, 87, 97, 98}));

    const ccBMFontDef* b = config->fontDefForCharacter('b');
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->charID, 98u);
    EXPECT_EQ(b->rect.origin.x, 8.0f);
    EXPECT_EQ(b->rect.size.width, 8.0f);
    EXPECT_EQ(b->rect.size.height, 8.0f);
    EXPECT_EQ(b->xOffset, 1);
    EXPECT_EQ(b->yOffset, 2);
    EXPECT_EQ(b->xAdvance, 10);
    const ccBMFontDef* w = config->fontDefForCharacter('W');
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->rect.origin.y, 16.0f);
    EXPECT_EQ(config->fontDefForCharacter('c'), nullptr);

    EXPECT_EQ(config->kerningAmountForFirst('a', 'b'), -2);
    EXPECT_EQ(config->kerningAmountForFirst('b', 'a'), 0);
    // A second code above 16 bits is stored under its low 16 bits (65601 -> 'A').
    EXPECT_EQ(config->kerningAmountForFirst('a', 'A'), 3);
}

// Windows line ends: every value stops at the carriage return, the page name at
// its quote.
TEST_F(BMFontConfigurationTest, WindowsLineEndsParseTheSame) {
    std::string text = std::string(kFontHeader) + kFontBody;
    std::string crlf;
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    const std::string font = writeFont("", crlf);
    CCBMFontConfiguration* config = CCBMFontConfiguration::create(font.c_str());
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getCommonHeight(), 10);
    EXPECT_EQ(config->getAtlasName(), directoryOf(font) + "/page.png");
    EXPECT_EQ(config->getCharacterSet()->size(), 4u);
    EXPECT_EQ(config->fontDefForCharacter('a')->xAdvance, 10);
    EXPECT_EQ(config->kerningAmountForFirst('a', 'b'), -2);
}

TEST_F(BMFontConfigurationTest, MissingFieldsReadAsZeroOrDropTheirLine) {
    const std::string font = writeFont(
        "char x=0 y=0 width=8 height=8 xadvance=10\n"          // no id: skipped
        "char id=65 x=1 y=2 width=3 height=4\n"                 // no offsets, no advance
        "char id=66 x=1 y=2 width=3 height=4 xadvance=5\n"
        "char id=66 x=9 y=2 width=3 height=4 xadvance=7\n"      // repeated: the last counts
        "kerning first=65 amount=4\n"                           // no second: skipped
        "kerning first=65 second=66\n",                         // no amount: 0
        "common lineHeight base=8\n");                          // no value: 0, no page
    CCBMFontConfiguration* config = CCBMFontConfiguration::create(font.c_str());
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getCommonHeight(), 0);
    EXPECT_EQ(config->getAtlasName(), "");
    EXPECT_EQ(*config->getCharacterSet(), (std::set<unsigned int>{65, 66}));
    const ccBMFontDef* a = config->fontDefForCharacter('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->rect.origin.y, 2.0f);
    EXPECT_EQ(a->xOffset, 0);
    EXPECT_EQ(a->yOffset, 0);
    EXPECT_EQ(a->xAdvance, 0);
    EXPECT_EQ(config->fontDefForCharacter('B')->xAdvance, 7);
    EXPECT_EQ(config->kerningAmountForFirst('A', 'B'), 0);

    // A file without any character line is a font without characters.
    const std::string empty = writeFont("", kFontHeader);
    CCBMFontConfiguration* none = CCBMFontConfiguration::create(empty.c_str());
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->getCharacterSet()->empty());
}

// Files from a game update with broken numbers: refused as a whole, cached never,
// and a label on them is not made.
TEST_F(BMFontConfigurationTest, RefusesFilesWithBadNumbers) {
    struct Case {
        const char* name;
        const char* line;
        const char* said = nullptr;  // what the log line says of it, where checked
    };
    const Case cases[] = {
        {"id not a number", "char id=abc x=0 y=0 width=8 height=8 xadvance=10\n"},
        {"negative id", "char id=-1 x=0 y=0 width=8 height=8 xadvance=10\n"},
        {"id beyond code points", "char id=1114112 x=0 y=0 width=8 height=8\n"},
        {"id beyond 64 bits", "char id=99999999999999999999999 x=0 width=8\n"},
        {"empty id", "char id= x=0 y=0 width=8 height=8\n"},
        {"x not a number", "char id=97 x=left y=0 width=8 height=8\n", "character 97: x is not a page position"},
        {"nan width", "char id=97 x=0 y=0 width=nan height=8\n", "character 97: width is not a page position"},
        {"infinite height", "char id=97 x=0 y=0 width=8 height=inf\n"},
        {"negative width", "char id=97 x=0 y=0 width=-5 height=8\n"},
        {"huge width", "char id=97 x=0 y=0 width=1e9 height=8\n"},
        {"huge y", "char id=97 x=0 y=70000 width=8 height=8\n"},
        {"offset beyond 16 bits", "char id=97 x=0 y=0 width=8 height=8 xoffset=40000\n",
         "character 97: xoffset is not a 16-bit number"},
        {"advance beyond 16 bits", "char id=97 x=0 y=0 width=8 height=8 xadvance=-40000\n"},
        {"yoffset not a number", "char id=97 x=0 y=0 width=8 height=8 yoffset=?\n",
         "character 97: yoffset is not a 16-bit number"},
        {"negative line height", "common lineHeight=-3 base=8\n"},
        {"line height not a number", "common lineHeight=tall base=8\n"},
        {"huge line height", "common lineHeight=2147483648 base=8\n"},
        {"page without quotes", "page id=0 file=page.png\n"},
        {"page with an open quote", "page id=0 file=\"page.png\n"},
        {"page with an empty name", "page id=0 file=\"\"\n"},
        {"kerning first negative", "kerning first=-1 second=98 amount=1\n"},
        {"kerning second not a number", "kerning first=97 second=x amount=1\n"},
        {"kerning amount huge", "kerning first=97 second=98 amount=99999999999\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string font = writeFont(std::string(kFontBody) + c.line);
        CapturedLog log;
        EXPECT_EQ(CCBMFontConfiguration::create(font.c_str()), nullptr);
        if (c.said != nullptr) {
            EXPECT_TRUE(log.has(std::string(c.said) + "; the font is not loaded")) << log;
        }
        EXPECT_EQ(FNTConfigLoadFile(font.c_str()), nullptr);
        EXPECT_EQ(FNTConfigLoadFile(font.c_str()), nullptr);
        EXPECT_EQ(CCLabelBMFont::create("ab", font.c_str()), nullptr);
    }
}

// A label draws every character from one page image, the one the last page
// line names. A font that names none draws nothing, and one of several pages
// draws the characters of the other pages from the wrong picture: both load,
// and one line says so (they said nothing).
TEST_F(BMFontConfigurationTest, AFontWithoutOneUsablePageSaysSo) {
    struct Case {
        const char* name;
        const char* header;
        const char* atlas;  // the page drawn from, in the font's folder ("" for none)
        const char* line;   // the line about the font, "" for none
    };
    const char* const common = "common lineHeight=10 base=8 scaleW=64 scaleH=32 pages=2 packed=0\n";
    const Case cases[] = {
        {"one page", "page id=0 file=\"page.png\"\n", "page.png", ""},
        {"no page", "", "", "names no page image (no \"page id\" line): its labels draw nothing"},
        {"two pages", "page id=0 file=\"page.png\"\npage id=1 file=\"second.png\"\n", "second.png",
         "has 2 pages: its labels draw every character from the last, second.png, so the characters of the "
         "other pages show other pictures"},
        {"the same page twice", "page id=0 file=\"page.png\"\npage id=0 file=\"page.png\"\n", "page.png", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        const std::string font = writeFont(kFontBody, std::string(common) + c.header);
        CCBMFontConfiguration* config = FNTConfigLoadFile(font.c_str());
        FNTConfigLoadFile(font.c_str());
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_NE(config, nullptr) << log;
        EXPECT_EQ(config->getAtlasName(), *c.atlas != '\0' ? directoryOf(font) + "/" + c.atlas : "");
        EXPECT_EQ(linesWith(log, "CCBMFontConfiguration"), *c.line != '\0' ? 1u : 0u) << log;
        if (*c.line != '\0') {
            EXPECT_EQ(linesWith(log, font + " " + c.line), 1u) << log;
        }
    }
}

TEST_F(BMFontConfigurationTest, UnreadableFilesGiveNoConfiguration) {
    EXPECT_EQ(CCBMFontConfiguration::create("no-such-font.fnt"), nullptr);
    EXPECT_EQ(CCBMFontConfiguration::create(""), nullptr);
    EXPECT_EQ(CCBMFontConfiguration::create(nullptr), nullptr);
    EXPECT_EQ(FNTConfigLoadFile("no-such-font.fnt"), nullptr);
    EXPECT_EQ(FNTConfigLoadFile(nullptr), nullptr);
    // Binary junk is no font line at all: an empty font, not a crash.
    const std::string dir = makeTempDir("bmfont-junk");
    Bytes junk(4096);
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<unsigned char>(i * 7919 % 251);
    writeFile(dir + "/junk.fnt", junk);
    CCBMFontConfiguration* config = CCBMFontConfiguration::create((dir + "/junk.fnt").c_str());
    if (config != nullptr) {
        EXPECT_TRUE(config->getCharacterSet()->empty());
    }
}

TEST_F(BMFontConfigurationTest, CacheSharesByNameAsGiven) {
    const std::string font = writeFont();
    CCBMFontConfiguration* first = FNTConfigLoadFile(font.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FNTConfigLoadFile(font.c_str()), first);

    // Two labels on one name share the configuration.
    CCLabelBMFont* one = CCLabelBMFont::create("a", font.c_str());
    CCLabelBMFont* two = CCLabelBMFont::create("b", font.c_str());
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(one->getConfiguration(), first);
    EXPECT_EQ(two->getConfiguration(), first);

    // The same file under another name is parsed and cached again.
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::vector<std::string> oldPaths = files->getSearchPaths();
    files->addSearchPath(directoryOf(font).c_str());
    CCBMFontConfiguration* byShortName = FNTConfigLoadFile("font.fnt");
    files->setSearchPaths(oldPaths);
    ASSERT_NE(byShortName, nullptr);
    EXPECT_NE(byShortName, first);

    // A purge forgets the cache; labels keep theirs alive, and the next load parses anew.
    first->retain();
    CCLabelBMFont::purgeCachedData();
    EXPECT_EQ(one->getConfiguration(), first);
    EXPECT_GE(first->retainCount(), 3u);
    CCBMFontConfiguration* again = FNTConfigLoadFile(font.c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, first);
    first->release();
}
