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
