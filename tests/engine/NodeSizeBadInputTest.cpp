// NodeSizeBadInputTest.cpp: sizes, capacities and counts that scripts hand to
// what allocates or loops. A huge one (2^31, 2^32 - 1, 1e300, -1 read as
// unsigned) gets a refusal or a cap with a log line, never an abort, a hang or
// gigabytes of memory; normal sizes work as before.
#include <gtest/gtest.h>

#include <cstdio>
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
