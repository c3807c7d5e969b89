// LabelAtlasTest.cpp: the character-map label: cells in character-code order,
// growing capacity, empty texts, description files (good and bad) and pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "BMFontTestSupport.h"
#include "director/CCDirector.h"
#include "label_nodes/CCLabelAtlas.h"
#include "support/CapturedLog.h"
#include "support/PeakAllocation.h"
#include "support/PlistNumberCases.h"
#include "shaders/ccGLStateCache.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

using namespace render_test;
using namespace bmfont_test;

namespace {

// 40x32: 10x16 cells, four per row from '0': '0' red, '1' green, '2' blue,
// '3' white, then '4' yellow at the start of the second row.
std::string writeCharMap(const std::string& dir) {
    const std::string path = dir + "/digits.png";
    writeFile(path, blockImage(40, 32, {{0, 0, 10, 16, {255, 0, 0, 255}},
                                        {10, 0, 10, 16, {0, 255, 0, 255}},
                                        {20, 0, 10, 16, {0, 0, 255, 255}},
                                        {30, 0, 10, 16, {255, 255, 255, 255}},
                                        {0, 16, 10, 16, {255, 255, 0, 255}}}));
    return path;
}

std::string describe(const std::string& texture, const std::string& width,
                     const std::string& height, const std::string& firstChar) {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "<key>version</key><integer>1</integer>\n";
    if (!texture.empty()) s += "<key>textureFilename</key><string>" + texture + "</string>\n";
    if (!width.empty()) s += "<key>itemWidth</key><integer>" + width + "</integer>\n";
    if (!height.empty()) s += "<key>itemHeight</key><integer>" + height + "</integer>\n";
    if (!firstChar.empty()) s += "<key>firstChar</key><integer>" + firstChar + "</integer>\n";
    return s + "</dict>\n</plist>\n";
}

class LabelAtlasTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        dir = makeTempDir("labelatlas");
        mapPath = writeCharMap(dir);
    }
    void TearDown() override {
        CCDirector::sharedDirector()->setContentScaleFactor(1.0f);
        RenderTest::TearDown();
    }

    std::string dir;
    std::string mapPath;
};

}  // namespace

// With start '0' and 10 items per row, '5' is column 5 of row 0 and ':' column 0 of
// row 1; a character below the start wraps to a cell beyond the image.
TEST_F(LabelAtlasTest, MapsCharactersToCellsFromTheStartCharacter) {
    CCTexture2D* texture = new CCTexture2D();
    Bytes pixels(120 * 64 * 4, 255);
    texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 120, 64,
                          CCSize(120, 64));
    texture->autorelease();
    CCLabelAtlas* label = new CCLabelAtlas();
    ASSERT_TRUE(label->initWithString("5:/", texture, 12, 32, '0'));
    EXPECT_EQ(label->getItemsPerRow(), 10);
    ccV3F_C4B_T2F_Quad* quads = label->getTextureAtlas()->getQuads();

    EXPECT_FLOAT_EQ(quads[0].tl.texCoords.u, 60.0f / 120);  // column 5
    EXPECT_FLOAT_EQ(quads[0].br.texCoords.u, 72.0f / 120);
    EXPECT_FLOAT_EQ(quads[0].tl.texCoords.v, 0.0f);          // row 0
    EXPECT_FLOAT_EQ(quads[0].br.texCoords.v, 0.5f);
    EXPECT_FLOAT_EQ(quads[1].tl.texCoords.u, 0.0f);           // ':' column 0
    EXPECT_FLOAT_EQ(quads[1].tl.texCoords.v, 0.5f);           // row 1
    // '/' is one below '0': code 255, row 25, far outside the image.
    EXPECT_FLOAT_EQ(quads[2].tl.texCoords.u, 60.0f / 120);
    EXPECT_GT(quads[2].tl.texCoords.v, 1.0f);

    // Vertices: one item wide each, side by side.
    EXPECT_FLOAT_EQ(quads[1].bl.vertices.x, 12.0f);
    EXPECT_FLOAT_EQ(quads[1].tr.vertices.x, 24.0f);
    EXPECT_FLOAT_EQ(quads[1].tr.vertices.y, 32.0f);
    EXPECT_EQ(label->getContentSize().width, 36.0f);
    EXPECT_EQ(label->getContentSize().height, 32.0f);
    label->release();
}

// The map above has 8 cells from '0' ('0' to '7'). A character it has no cell for
// is said in one line naming it and the text; a label set to such texts every
// frame says each character once, and the director's statistics say nothing
// (StatsDisplayTest).
TEST_F(LabelAtlasTest, CharactersOutsideTheMapAreSaidOncePerLabel) {
    CapturedLog log;
    CCLabelAtlas* label = CCLabelAtlas::create("0127", mapPath.c_str(), 10, 16, '0');
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(log.text(), "") << "every character has a cell";

    struct Step {
        const char* text;
        std::vector<std::string> said;  // empty: no line
    };
    const Step steps[] = {
        {"1a2", {"\"1a2\"", "8 cells from '0'", "outside it: 'a'\n"}},
        {"1a2", {}},
        {"2a1", {}},
        {"a8/", {"\"a8/\"", "outside it: '8', '/'\n"}},
        {"Score 9", {"outside it: 'S', 'c', 'o', 'r', 'e', \\x20, '9'\n"}},
        {"Score 1\n", {"\"Score 1?\"", "outside it: \\x0A\n"}},
        {"Score 1\n", {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        log.clear();
        label->setString(step.text);
        EXPECT_STREQ(label->getString(), step.text);
        if (step.said.empty()) {
            EXPECT_EQ(log.text(), "");
            continue;
        }
        EXPECT_EQ(std::count(log.text().begin(), log.text().end(), '\n'), 1) << log;
        for (const std::string& part : step.said) EXPECT_TRUE(log.has(part)) << part << " in " << log;
    }

    // Another label says it again: the line is per label.
    log.clear();
    CCLabelAtlas* other = CCLabelAtlas::create("1a2", mapPath.c_str(), 10, 16, '0');
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(log.has("\"1a2\"") && log.has("outside it: 'a'\n")) << log;
}

TEST_F(LabelAtlasTest, GrowsForLongerTextsAndNeverShrinks) {
    CCLabelAtlas* label = CCLabelAtlas::create("01234", mapPath.c_str(), 10, 16, '0');
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getTextureAtlas()->getCapacity(), 5u);

    label->setString("012340123401");
    EXPECT_EQ(label->getTextureAtlas()->getCapacity(), 12u);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 12u);
    EXPECT_EQ(label->getQuadsToDraw(), 12u);

    label->setString("123");
    EXPECT_STREQ(label->getString(), "123");
    EXPECT_EQ(label->getTextureAtlas()->getCapacity(), 12u);
    EXPECT_EQ(label->getQuadsToDraw(), 3u);
    EXPECT_EQ(label->getContentSize().width, 30.0f);

    // Empty: nothing drawn, the old quads stay in the atlas, content width 0.
    const ccV3F_C4B_T2F_Quad before = label->getTextureAtlas()->getQuads()[0];
    label->setString("");
    EXPECT_EQ(label->getQuadsToDraw(), 0u);
    EXPECT_EQ(label->getContentSize().width, 0.0f);
    EXPECT_FLOAT_EQ(label->getTextureAtlas()->getQuads()[0].tl.texCoords.u, before.tl.texCoords.u);
    g_uNumberOfDraws = 0;
    drawFrame(label);
    EXPECT_EQ(g_uNumberOfDraws, 0u);

    label->setString(nullptr);
    EXPECT_STREQ(label->getString(), "");
}

TEST_F(LabelAtlasTest, DrawsTheCellsOfItsCharactersTinted) {
    CCLabelAtlas* label = CCLabelAtlas::create("14", mapPath.c_str(), 10, 16, '0');
    ASSERT_NE(label, nullptr);
    drawFrame(label);
    EXPECT_EQ(g_uNumberOfDraws, 1u);
    EXPECT_TRUE(pixelNear(readPixel(5, 8), Pixel{0, 255, 0, 255}));     // '1'
    EXPECT_TRUE(pixelNear(readPixel(15, 8), Pixel{255, 255, 0, 255}));  // '4'
    EXPECT_TRUE(pixelNear(readPixel(25, 8), Pixel{0, 0, 0, 0}));
    EXPECT_TRUE(pixelNear(readPixel(5, 20), Pixel{0, 0, 0, 0}));

    label->setColor(ccc3(255, 0, 0));
    label->setOpacity(128);
    drawFrame(label);
    EXPECT_TRUE(pixelNear(readPixel(5, 8), Pixel{0, 0, 0, 128}));      // green times red
    EXPECT_TRUE(pixelNear(readPixel(15, 8), Pixel{128, 0, 0, 128}));   // yellow times red
}

TEST_F(LabelAtlasTest, ReadsDescriptionFilesRelativeToTheirDirectory) {
    writeText(dir + "/digits.plist", describe("digits.png", "10", "16", "48"));
    CCLabelAtlas* label = CCLabelAtlas::create("40", (dir + "/digits.plist").c_str());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getItemWidth(), 10u);
    EXPECT_EQ(label->getItemHeight(), 16u);
    EXPECT_EQ(label->getMapStartChar(), '0');
    drawFrame(label);
    EXPECT_TRUE(pixelNear(readPixel(5, 8), Pixel{255, 255, 0, 255}));
    EXPECT_TRUE(pixelNear(readPixel(15, 8), Pixel{255, 0, 0, 255}));
}

// At content scale 2 the cell size in the file is in pixels: 32 pixels are 16 points.
TEST_F(LabelAtlasTest, DescriptionCellSizesAreDividedByTheContentScale) {
    writeText(dir + "/wide.plist", describe("digits.png", "32", "16", "48"));
    CCDirector::sharedDirector()->setContentScaleFactor(2.0f);
    CCLabelAtlas* label = CCLabelAtlas::create("12", (dir + "/wide.plist").c_str());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getItemWidth(), 16u);
    EXPECT_EQ(label->getItemHeight(), 8u);
    EXPECT_EQ(label->getContentSize().width, 32.0f);
}

// Cell sizes written as reals are whole numbers all the same; fractions and
// sizes beyond an int are refused.
TEST_F(LabelAtlasTest, CellSizesInEveryNumberForm) {
    for (const plist_numbers::Case& c : plist_numbers::cases()) {
        SCOPED_TRACE(c.element);
        const std::string path = dir + "/numbers.plist";
        writeText(path, "<plist><dict><key>textureFilename</key><string>digits.png</string>"
                        "<key>itemWidth</key>" + c.element +
                        "<key>itemHeight</key><real>16</real><key>firstChar</key><real>48.0</real></dict></plist>");
        CCLabelAtlas* label = CCLabelAtlas::create("12", path.c_str());
        const bool whole = std::floor(c.value) == c.value;
        if (whole && c.value >= 1 && c.value <= 100000) {
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->getItemWidth(), static_cast<unsigned int>(c.value));
            EXPECT_EQ(label->getItemHeight(), 16u);
            EXPECT_EQ(label->getMapStartChar(), '0');
        } else if (!whole || c.value < 1 || c.value > 2147483647.0) {
            EXPECT_EQ(label, nullptr);
        }
    }
}

TEST_F(LabelAtlasTest, RefusesBadDescriptionFiles) {
    struct Case {
        const char* name;
        std::string body;
    };
    const Case cases[] = {
        {"no texture", describe("", "10", "16", "48")},
        {"missing texture file", describe("nothing.png", "10", "16", "48")},
        {"no width", describe("digits.png", "", "16", "48")},
        {"zero width", describe("digits.png", "0", "16", "48")},
        {"negative height", describe("digits.png", "10", "-16", "48")},
        {"width not a number", describe("digits.png", "ten", "16", "48")},
        {"huge width", describe("digits.png", "99999999999999", "16", "48")},
        {"first char above 255", describe("digits.png", "10", "16", "300")},
        {"no first char", describe("digits.png", "10", "16", "")},
        {"not a property list", "itemWidth=10\n"},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/bad.plist";
        writeText(path, c.body);
        CapturedLog log;
        EXPECT_EQ(CCLabelAtlas::create("12", path.c_str()), nullptr);
        EXPECT_NE(log.text(), "") << "refused without a word";
    }
    EXPECT_EQ(CCLabelAtlas::create("12", (dir + "/none.plist").c_str()), nullptr);
    EXPECT_EQ(CCLabelAtlas::create("12", nullptr), nullptr);
    EXPECT_EQ(CCLabelAtlas::create("12", "nothing.png", 10, 16, '0'), nullptr);
    // Cells without area and texts longer than any atlas, as a script hands them.
    CapturedLog log;
    EXPECT_EQ(CCLabelAtlas::create("12", mapPath.c_str(), 0, 16, '0'), nullptr);
    EXPECT_TRUE(log.has("0 x 16")) << log;
    log.clear();
    const std::string tooLong(CCTextureAtlas::kMaxCapacity + 1, '1');
    EXPECT_EQ(CCLabelAtlas::create(tooLong.c_str(), mapPath.c_str(), 10, 16, '0'), nullptr);
    EXPECT_TRUE(log.has("CCLabelAtlas") && log.has(std::to_string(tooLong.size()))) << log;
}

// A missing description is reported once, yet a script that makes up new names
// does not make the record of them grow without end.
TEST_F(LabelAtlasTest, ReportedNamesAreKeptWithinABound) {
    if (!peak_allocation::available()) GTEST_SKIP() << "no allocation counting in this build";
    const std::string base = dir + "/missing-description-with-a-long-name-";
    testing::internal::CaptureStdout();
    const long long peak = peak_allocation::measure([&] {
        for (int i = 0; i < 12000; ++i) {
            EXPECT_EQ(CCLabelAtlas::create("1", (base + std::to_string(i) + ".plist").c_str()), nullptr);
        }
    });
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_LT(peak, 512 * 1024) << "the names of failed loads pile up";
    EXPECT_NE(log.find(base + "0.plist"), std::string::npos);
}
