// TextBadInputTest.cpp: system-font labels, text textures, raw-data textures
// and the texture cache under hostile input: sizes, formats, file names and
// texts that scripts and updated resources may hand them.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "label_nodes/CCLabelTTF.h"
#include "platform/CCCommon.h"
#include "platform/CCConfiguration.h"
#include "platform/CCFileUtils.h"
#include "platform/FontRasterizer.h"
#include "support/PackedFileBytes.h"
#include "support/CapturedLog.h"
#include "support/PeakAllocation.h"
#include "support/RenderTestSupport.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

using namespace render_test;

namespace {

void appendUtf8(std::string& s, char32_t c) {
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The largest texture side GL reports while not 0: a device whose limit is
// below the software renderer's (and below the largest text image).
GLint g_reportedMaxTextureSide = 0;

// Sets the largest texture side the configuration knows for one scope.
class SmallerLargestTexture {
public:
    explicit SmallerLargestTexture(GLint side) {
        g_reportedMaxTextureSide = side;
        CCConfiguration::sharedConfiguration()->gatherGPUInfo();
    }
    ~SmallerLargestTexture() {
        g_reportedMaxTextureSide = 0;
        CCConfiguration::sharedConfiguration()->gatherGPUInfo();
    }
    SmallerLargestTexture(const SmallerLargestTexture&) = delete;
    SmallerLargestTexture& operator=(const SmallerLargestTexture&) = delete;
};

class TextBadInput : public RenderTest {
protected:
    // Whether a line logged since the test began contains `part`.
    bool logged(const std::string& part) const { return log.has(part); }

    CapturedLog log;
};

}  // namespace

// GL's own answer, but for the largest texture side while a test sets another.
extern "C" void glGetIntegerv(GLenum name, GLint* data) {
    using Query = void (*)(GLenum, GLint*);
    static const Query gl = reinterpret_cast<Query>(dlsym(RTLD_NEXT, "glGetIntegerv"));
    gl(name, data);
    if (name == GL_MAX_TEXTURE_SIZE && g_reportedMaxTextureSide > 0) *data = g_reportedMaxTextureSide;
}

TEST_F(TextBadInput, RawDataOfAnUnknownFormatOrPastTheLargestSideIsRefused) {
    const unsigned int maxSide = CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    ASSERT_GT(maxSide, 0u);
    // An out-of-range format is what the script layer passes for numbers past the enum.
    const auto unknown = static_cast<CCTexture2DPixelFormat>(kCCTexture2DPixelFormat_PVRTC2 + 1);
    struct Case {
        const char* name;
        CCTexture2DPixelFormat format;
        unsigned int wide, high;
    };
    const Case cases[] = {
        {"unknown format", unknown, 2, 2},
        {"wider than GL allows", kCCTexture2DPixelFormat_RGBA8888, maxSide + 1, 1},
        {"higher than GL allows", kCCTexture2DPixelFormat_A8, 1, maxSide + 1},
        {"sides no GLsizei holds", kCCTexture2DPixelFormat_RGBA8888, 0x80000000u, 0x80000000u},
    };
    std::vector<unsigned char> pixels(16, 0xFF);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCTexture2D* texture = new CCTexture2D();
        ASSERT_TRUE(texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 2, 2,
                                          CCSize(2, 2)));
        const GLuint name = texture->getName();
        const std::size_t bytes = CCTexture2D::totalTextureBytes();
        log.clear();
        EXPECT_FALSE(texture->initWithData(c.wide * c.high <= 4 ? pixels.data() : nullptr, c.format,
                                           c.wide, c.high, CCSize(2, 2)));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_TRUE(logged("CCTexture2D: cannot make")) << log;
        // The texture it was stays as it was.
        EXPECT_EQ(texture->getName(), name);
        EXPECT_EQ(texture->getPixelsWide(), 2u);
        EXPECT_EQ(texture->getPixelFormat(), kCCTexture2DPixelFormat_RGBA8888);
        EXPECT_EQ(CCTexture2D::totalTextureBytes(), bytes);
        texture->release();
    }
}

// A text whose image is wider or higher than the device's largest texture
// (a GL ES device may allow only 2048 a side) left its label empty without a
// word: the texture refused the image silently.
TEST_F(TextBadInput, TextLargerThanTheLargestTextureIsSaidNotDropped) {
    const std::string wide(40, 'W');
    const std::string tall = "W" + std::string(30, '\n') + "W";
    CCLabelTTF* fits = CCLabelTTF::create("W", "DejaVu Sans", 20);
    ASSERT_NE(fits, nullptr);
    const CCSize oneLetter = fits->getContentSize();
    ASSERT_GT(oneLetter.width, 0);
    const SmallerLargestTexture limit(256);
    ASSERT_EQ(CCConfiguration::sharedConfiguration()->getMaxTextureSize(), 256);
    for (const std::string& text : {wide, tall}) {
        SCOPED_TRACE(text.size());
        log.clear();
        CCLabelTTF* label = CCLabelTTF::create(text.c_str(), "DejaVu Sans", 20);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getContentSize().width, 0);
        EXPECT_TRUE(logged("larger than the largest texture")) << log;
        // A text that fits still shows.
        label->setString("W");
        EXPECT_EQ(label->getContentSize().width, oneLetter.width);
    }
}

TEST_F(TextBadInput, AFolderNameNeverDecidesTheKindOfImage) {
    const std::string dir = makeTempDir("folders");
    const Bytes png = encodePng(2, 2, 4, solidPixels(2, 2, ccc4(255, 0, 0, 255)));
    const char* const names[] = {"maps.pvr.d/hero.png", "old.PKM/hero.png", "skins.webp/hero",
                                 "x.pvr/y.webp.d/hero.jpg"};
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string path = dir + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        writeFile(path, png);
        CCTexture2D* texture = cache->addImage(path.c_str());
        ASSERT_NE(texture, nullptr) << log;
        EXPECT_EQ(texture->getPixelsWide(), 2u);
    }
    cache->removeAllTextures();
}

TEST_F(TextBadInput, GlyphsPiledOnOneAnotherAreRefusedNotDrawnWithoutEnd) {
    // Combining marks take no room, so any number of them pile up on one
    // letter, each drawn at full size: a few kilobytes of text kept a label
    // busy for minutes at a large size.
    std::string piled = "i";
    for (int i = 0; i < 2000; ++i) piled += "\xCC\x81";  // U+0301
    CCLabelTTF* label = CCLabelTTF::create(piled.c_str(), "DejaVu Sans", 1000);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getContentSize().width, 0);
    EXPECT_EQ(label->getContentSize().height, 0);
    EXPECT_TRUE(logged("FontRasterizer: ")) << log;

    // Text that stacks marks as languages and decorations do still draws.
    std::string decorated;
    for (const char* letter : {"Z", "a", "l", "g", "o"}) {
        decorated += letter;
        for (int i = 0; i < 12; ++i) decorated += i % 2 ? "\xCD\x82" : "\xCC\x88";  // U+0342, U+0308
    }
    for (const std::string& text : {decorated, std::string("Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t")}) {
        SCOPED_TRACE(text);
        for (float size : {12.0f, 200.0f}) {
            CCLabelTTF* shown = CCLabelTTF::create(text.c_str(), "DejaVu Sans", size);
            ASSERT_NE(shown, nullptr);
            EXPECT_GT(shown->getContentSize().width, size);
            EXPECT_GT(shown->getContentSize().height, size);
        }
    }
}

TEST_F(TextBadInput, TheCacheKnowsAnImageByAnySpellingOfItsName) {
    const std::string dir = makeTempDir("spellings");
    writeFile(dir + "/a.png", encodePng(2, 2, 4, solidPixels(2, 2, ccc4(255, 0, 0, 255))));
    CCFileUtils::sharedFileUtils()->addSearchPath(dir.c_str());
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    cache->removeAllTextures();

    CCTexture2D* a = cache->addImage("a.png");
    ASSERT_NE(a, nullptr);
    for (const std::string& name : {std::string("./a.png"), dir + "//a.png", dir + "/./a.png"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(cache->textureForKey(name.c_str()), a);
        EXPECT_EQ(cache->addImage(name.c_str()), a);
    }
    EXPECT_EQ(cache->count(), 1u);
    cache->removeTextureForKey("./a.png");
    EXPECT_EQ(cache->textureForKey("a.png"), nullptr);
    EXPECT_EQ(cache->count(), 0u);
    CCFileUtils::sharedFileUtils()->removeSearchPath(dir.c_str());
}

TEST_F(TextBadInput, ACompressedFileAddedByItsOwnCallIsTheOneEveryCallFinds) {
    const std::string dir = makeTempDir("compressed");
    // A 4 x 4 RGBA8888 PVR (version 2) file of one level.
    Bytes pvr;
    putPvrV2Header(pvr, 0x12, 4, 4, 0, 64, 0xFF);
    pvr.resize(pvr.size() + 64, 0x80);
    writeFile(dir + "/b.pvr", pvr);
    CCFileUtils::sharedFileUtils()->addSearchPath(dir.c_str());
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    cache->removeAllTextures();

    CCTexture2D* b = cache->addPVRImage("b.pvr");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(cache->textureForKey("b.pvr"), b);
    EXPECT_EQ(cache->addImage("b.pvr"), b);
    EXPECT_EQ(cache->addPVRImage((dir + "/b.pvr").c_str()), b);
    EXPECT_EQ(cache->count(), 1u);
    cache->removeTextureForKey("b.pvr");
    EXPECT_EQ(cache->count(), 0u);

    CCFileUtils::sharedFileUtils()->removeSearchPath(dir.c_str());
}

TEST_F(TextBadInput, CharactersNoFontHasAreNotSearchedForOneByOne) {
    // Both private-use planes: half a megabyte of text, 131,068 distinct
    // characters that no system font covers. Each was searched for among the
    // system fonts, a millisecond apiece, so measuring took minutes.
    std::string text;
    for (char32_t c = 0xF0000; c <= 0x10FFFF; ++c) {
        if ((c & 0xFFFE) != 0xFFFE) appendUtf8(text, c);
    }
    FontRasterizer* fonts = FontRasterizer::shared();
    const auto start = std::chrono::steady_clock::now();
    float width = 0;
    ASSERT_TRUE(fonts->measure(text, "DejaVu Sans", 1, 0, 0, &width, nullptr));
    // Only a guard against the minutes it took.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // Each shows as the missing-glyph box, as before.
    float box = 0;
    ASSERT_TRUE(fonts->measure("\xF3\xB0\x80\x80", "DejaVu Sans", 1, 0, 0, &box, nullptr));
    EXPECT_GT(box, 0);
    EXPECT_NEAR(width, box * 131068, box * 131068 * 1e-4);
    // A character only another system font covers (U+1D49C, in the math
    // font alone) is still found there, not shown as the box.
    float covered = 0;
    ASSERT_TRUE(fonts->measure("\xF0\x9D\x92\x9C", "DejaVu Sans", 1, 0, 0, &covered, nullptr));
    EXPECT_GT(covered, 0);
    EXPECT_NE(covered, box);
}

TEST_F(TextBadInput, FontFilesHeldInMemoryStayWithinABound) {
    if (!peak_allocation::available()) GTEST_SKIP() << "no sanitizer allocator to count with";
    // One 16 MB font file (a real font with padding after its tables), named
    // in 24 spellings: each spelling was read and kept as a font of its own.
    const std::string dir = makeTempDir("bigfont");
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
    Bytes font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(font.empty());
    font.resize(16u << 20, 0);
    writeFile(dir + "/big.ttf", font);
    FontRasterizer::purge();
    FontRasterizer* fonts = FontRasterizer::shared();
    ASSERT_TRUE(fonts->hasFont(dir + "/big.ttf"));
    std::string name = dir + "/big.ttf";
    const long long peak = peak_allocation::measure([&] {
        for (int i = 0; i < 24; ++i) {
            name.insert(dir.size(), "/.");
            float w = 0;
            ASSERT_TRUE(fonts->measure("iii", name, 20, 0, 0, &w, nullptr));
            ASSERT_FLOAT_EQ(w, 3 * 20 * 1233.0f / 2048.0f) << name;  // the monospace advance
        }
    });
    EXPECT_LT(peak, 160ll << 20);
    FontRasterizer::purge();
}
