// NodeSizeBadInputTest.cpp: sizes, capacities and counts that scripts hand to
// what allocates or loops. A huge one (2^31, 2^32 - 1, 1e300, -1 read as
// unsigned) gets a refusal or a cap with a log line, never an abort, a hang or
// gigabytes of memory; normal sizes work as before.
#include <gtest/gtest.h>

#include <string>

#include "support/CapturedLog.h"
#include "support/LuaSceneFixture.h"
#include "support/PeakAllocation.h"

namespace {

class SizeBadInput : public LuaSceneTest {
protected:
    // Runs the chunk and a frame after it; the error, and the most heap held
    // meanwhile in `peak`.
    std::string runMeasured(const std::string& code, long long* peak) {
        std::string error;
        *peak = peak_allocation::measure([&] {
            error = run(code);
            frame();
        });
        return error;
    }
};

constexpr long long kMiB = 1024 * 1024;

}  // namespace

// A render texture is an image the size asked for, held twice while it is
// made (the cleared pixels and GL's copy): one larger than the largest image
// the engine reads is refused before either is allocated.
TEST_F(SizeBadInput, RenderTextureLargerThanAnImage) {
    if (!peak_allocation::available()) GTEST_SKIP() << "no sanitizer allocator to count with";
    const char* kSizes[] = {"16384, 16384", "16384, 8192", "8193, 8192"};
    for (const char* size : kSizes) {
        SCOPED_TRACE(size);
        CapturedLog log;
        long long peak = 0;
        EXPECT_EQ(runMeasured(std::string("assert(CCRenderTexture:create(") + size + ") == nil)", &peak), "");
        EXPECT_LT(peak, 64 * kMiB);
        EXPECT_TRUE(log.has("CCRenderTexture")) << log;
    }
    // One as long as GL allows, and a common one, are made as before.
    EXPECT_EQ(run("for _, s in ipairs({ { 1, 16384 }, { 16384, 1 }, { 512, 256 } }) do "
                  "  local rt = assert(CCRenderTexture:create(s[1], s[2])) "
                  "  local size = rt:getSprite():getTexture():getContentSizeInPixels() "
                  "  assert(size.width == s[1] and size.height == s[2], size.width .. 'x' .. size.height) "
                  "end"),
              "");
}

// A sprite batch node's capacity is a reservation of quads, its arrays and
// GL's copy of them: past the most an atlas holds it is no reservation the
// script can mean, and the node starts small and grows as sprites come.
TEST_F(SizeBadInput, SpriteBatchCapacityBeyondTheAtlas) {
    if (!peak_allocation::available()) GTEST_SKIP() << "no sanitizer allocator to count with";
    // Held by the script across the frames: the pool drains at each.
    ASSERT_EQ(run("rt = CCRenderTexture:create(4, 4) rt:retain() tex = rt:getSprite():getTexture()"), "");
    struct Case {
        const char* capacity;
        bool logged;  // 1e300 is out of every integer's range and reads as 0: the default
    };
    const Case kCases[] = {{"2^31", true}, {"2^32 - 1", true}, {"-1", true}, {"1048577", true}, {"1e300", false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.capacity);
        CapturedLog log;
        long long peak = 0;
        EXPECT_EQ(runMeasured(std::string("b = CCSpriteBatchNode:createWithTexture(tex, ") + c.capacity +
                                  ") b:retain() assert(b:getTextureAtlas():getCapacity() < 1000)",
                              &peak),
                  "");
        EXPECT_LT(peak, 16 * kMiB);
        EXPECT_EQ(log.has("CCSpriteBatchNode"), c.logged) << log;
        // It holds as many sprites as one made with a capacity it can have.
        EXPECT_EQ(run("for i = 1, 100 do b:addChild(CCSprite:createWithTexture(tex)) end b:visit() "
                      "assert(b:getDescendants():count() == 100 and b:getTextureAtlas():getTotalQuads() == 100) "
                      "b:release()"),
                  "");
    }
    EXPECT_EQ(run("rt:release() rt, tex, b = nil, nil, nil"), "");
    EXPECT_EQ(run("local t = CCRenderTexture:create(4, 4):getSprite():getTexture() "
                  "for _, n in ipairs({ 1, 100, 5000 }) do "
                  "  assert(CCSpriteBatchNode:createWithTexture(t, n):getTextureAtlas():getCapacity() == n) "
                  "end "
                  "assert(CCSpriteBatchNode:createWithTexture(t, 0):getTextureAtlas():getCapacity() == 29)"),
              "");
}


// A system-font label's text becomes one bitmap of its size, or of its box:
// a font size or box no bitmap can have shows no text, and says why.
TEST_F(SizeBadInput, TextLabelTooLargeForABitmap) {
    struct Case {
        const char* name;
        const char* make;  // a label, or a widget, as `l`
    };
    const Case kCases[] = {
        {"font size 2^31", "l = CCLabelTTF:create('abc', 'Arial', 2^31)"},
        {"font size 1e300", "l = CCLabelTTF:create('abc', 'Arial', 1e300)"},
        {"font size 20000", "l = CCLabelTTF:create('abc', 'Arial', 20000)"},
        {"box 2^31 wide", "l = CCLabelTTF:create('abc', 'Arial', 12, CCSize(2^31, 10), 0)"},
        {"box 2^32 - 1 square", "l = CCLabelTTF:create('abc', 'Arial', 12, CCSize(2^32 - 1, 2^32 - 1), 0)"},
        {"box set later", "l = CCLabelTTF:create('abc', 'Arial', 12) l:setDimensions(CCSize(1e6, 1e6))"},
        {"font size set later", "l = CCLabelTTF:create('abc', 'Arial', 12) l:setFontSize(1e6)"},
        {"widget font size -1", "l = UILabel:create() l:setText('abc') l:setFontSize(-1)"},
        {"widget area 2^31", "l = UILabel:create() l:setText('abc') l:setTextAreaSize(CCSize(2^31, 2^31))"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        // Each case is its own place in the script (the lines are said once a place).
        EXPECT_EQ(run("local case = '" + std::string(c.name) + "' " + c.make + " l = nil"), "");
        EXPECT_TRUE(log.has("text image")) << log;
    }
    // A label of a size a bitmap has draws its text as before, with no line.
    CapturedLog log;
    EXPECT_EQ(run("local l = CCLabelTTF:create('abc', 'Arial', 24, CCSize(300, 40), 0) "
                  "local size = l:getContentSize() assert(size.width == 300 and size.height == 40) "
                  "l = CCLabelTTF:create('abc', 'Arial', 24) assert(l:getContentSize().width > 10)"),
              "");
    EXPECT_EQ(log.text(), "");
}
