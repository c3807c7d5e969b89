// TextureFileLimitsTest.cpp: PVR files whose headers claim more than a texture
// may hold, or more data than the texture needs, cost no more memory than the
// texture itself; files without image data are refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/PackedFileBytes.h"
#include "support/RenderTestSupport.h"
#include "support/PeakAllocation.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"
#include "textures/CCTexturePVR.h"

using namespace render_test;

namespace {

const uint32_t kRGBA8888 = 0x12;

Bytes pvrV2(uint32_t width, uint32_t height, uint32_t dataLength, size_t trailing) {
    Bytes out;
    putPvrV2Header(out, kRGBA8888, width, height, 0, dataLength, 0xFF);
    out.insert(out.end(), trailing, 0x80);
    return out;
}

Bytes pvrV3(uint32_t width, uint32_t height, uint32_t mipmaps, size_t trailing) {
    Bytes out;
    putPvrV3Header(out, 0, 0x61626772u, 0x08080808u, width, height, mipmaps, 0);
    out.insert(out.end(), trailing, 0x80);
    return out;
}

class TextureFileLimitsTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        dir = makeTempDir("pvr-limits");
    }

    std::string write(const std::string& name, const Bytes& bytes) {
        writeFile(dir + "/" + name, bytes);
        return dir + "/" + name;
    }

    std::string dir;
};

}  // namespace

// A few kilobytes of compressed file may inflate to gigabytes: only the header
// and the bytes the texture it declares can use are ever inflated.
TEST_F(TextureFileLimitsTest, CompressedFilesInflateOnlyWhatTheTextureUses) {
    if (!peak_allocation::available()) GTEST_SKIP() << "needs the sanitizer allocator";
    const size_t kFlood = 4u << 20;  // bytes after the header, far more than any case uses
    const size_t kLimit = 1u << 20;  // a 64x64 texture, GL's copy and bookkeeping fit easily
    struct Case {
        const char* name;
        Bytes bytes;
        bool loads;
    };
    const Bytes huge = pvrV2(1u << 20, 1u << 20, 0xFFFFFFF0u, kFlood);
    const Bytes small = pvrV2(64, 64, 64 * 64 * 4, kFlood);  // one level, then a flood
    const Bytes smallV3 = pvrV3(64, 64, 1, kFlood);
    const Case cases[] = {
        {"huge.pvr.gz", gzipBytes(huge), false},
        {"huge.pvr.ccz", cczBytes(huge), false},
        {"flooded.pvr.gz", gzipBytes(small), true},
        {"flooded.pvr.ccz", cczBytes(small), true},
        {"flooded-v3.pvr.gz", gzipBytes(smallV3), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.name, c.bytes);
        CCTexture2D* texture = nullptr;
        const long long peak = peak_allocation::measure(
            [&] { texture = CCTextureCache::sharedTextureCache()->addImage(path.c_str()); });
        EXPECT_LT(peak, static_cast<long long>(kLimit));
        ASSERT_EQ(texture != nullptr, c.loads);
        if (texture != nullptr) {
            EXPECT_EQ(texture->getPixelsWide(), 64u);
            EXPECT_NE(texture->getName(), 0u);
        }
    }
}

// A header without image data would leave a texture of whatever size it
// claims, with no GL texture behind it.
TEST_F(TextureFileLimitsTest, FilesWithoutImageDataAreRefused) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"no-data-wide.pvr", pvrV2(0xFFFFFFFFu, 1, 0, 0)},
        {"no-data.pvr", pvrV2(4, 4, 0, 0)},
        {"no-data.pvr.gz", gzipBytes(pvrV2(4, 4, 0, 0))},
        {"no-levels-v3.pvr", pvrV3(4, 4, 0, 64)},
        {"no-levels-v3.pvr.ccz", cczBytes(pvrV3(4, 4, 0, 64))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.name, c.bytes);
        EXPECT_EQ(CCTextureCache::sharedTextureCache()->addImage(path.c_str()), nullptr);
        CCTexturePVR* pvr = new CCTexturePVR();
        EXPECT_FALSE(pvr->initWithContentsOfFile(path.c_str()));
        EXPECT_EQ(pvr->getName(), 0u);
        pvr->release();
    }
}

// Each missing name is reported once, yet a script that makes up new names
// (a counter in the name) does not make the record of them grow without end.
TEST_F(TextureFileLimitsTest, ReportedNamesAreKeptWithinABound) {
    if (!peak_allocation::available()) GTEST_SKIP() << "no allocation counting in this build";
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    const std::string base = dir + "/missing-image-with-a-long-name-";
    testing::internal::CaptureStdout();
    const long long peak = peak_allocation::measure([&] {
        for (int i = 0; i < 12000; ++i) cache->addImage((base + std::to_string(i) + ".png").c_str());
    });
    const std::string log = testing::internal::GetCapturedStdout();
    // About 512 KiB for names in /tmp; the names are as long as the private
    // folder makes them.
    const long long bound = peak_allocation::namesWorth(2800, (base + "12000.png").size());
    EXPECT_LT(peak, bound) << "the names of failed loads pile up";
    EXPECT_NE(log.find(base + "0.png"), std::string::npos);
}
