// MediaBadInputTest.cpp: sound files from game updates whose headers lie about
// their contents, handed to the sample loader and the sound engine.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "AudioTestSupport.h"
#include "CDConfig.h"
#include "CDPcmLoader.h"
#include "CDSoundEngine.h"

namespace {

using audiotest::ScratchDir;

// A FLAC file of 100 frames of a 16-bit mono ramp at 8,000 Hz, as the sound-file
// library writes it: 114 bytes, one frame of verbatim samples.
const unsigned char kFlac100Frames[] = {
    0x66, 0x4c, 0x61, 0x43, 0x00, 0x00, 0x00, 0x22, 0x10, 0x00, 0x10, 0x00, 0x00, 0x00, 0x1c,
    0x00, 0x00, 0x1c, 0x01, 0xf4, 0x00, 0xf0, 0x00, 0x00, 0x00, 0x64, 0x25, 0xb7, 0xd2, 0xcc,
    0x78, 0xe9, 0xf7, 0xcf, 0x4b, 0x53, 0x54, 0x38, 0x72, 0xe9, 0x0d, 0x0d, 0x84, 0x00, 0x00,
    0x28, 0x20, 0x00, 0x00, 0x00, 0x72, 0x65, 0x66, 0x65, 0x72, 0x65, 0x6e, 0x63, 0x65, 0x20,
    0x6c, 0x69, 0x62, 0x46, 0x4c, 0x41, 0x43, 0x20, 0x31, 0x2e, 0x34, 0x2e, 0x32, 0x20, 0x32,
    0x30, 0x32, 0x32, 0x31, 0x30, 0x32, 0x32, 0x00, 0x00, 0x00, 0x00, 0xff, 0xf8, 0x64, 0x08,
    0x00, 0x63, 0xcd, 0x15, 0x40, 0x00, 0x01, 0x2c, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xc0, 0xcd, 0x8a,
};
constexpr int kFlacFrames = 100;

// The FLAC file with its stream header claiming `frames` (a 36-bit count).
std::vector<unsigned char> flacClaiming(std::uint64_t frames) {
    std::vector<unsigned char> bytes(std::begin(kFlac100Frames), std::end(kFlac100Frames));
    bytes[21] = static_cast<unsigned char>((bytes[21] & 0xF0) | ((frames >> 32) & 0x0F));
    bytes[22] = static_cast<unsigned char>(frames >> 24);
    bytes[23] = static_cast<unsigned char>(frames >> 16);
    bytes[24] = static_cast<unsigned char>(frames >> 8);
    bytes[25] = static_cast<unsigned char>(frames);
    return bytes;
}

using audiotest::Pcm;

TEST(MediaBadInput, CompressedFilesClaimingMoreFramesGiveOnlyWhatTheyHold) {
    // A 114-byte file that claims millions of frames once made a buffer of the
    // claimed size, silence after the first 100 frames, and said it was that long.
    struct Case {
        std::uint64_t claimedFrames;
        bool loads;
    };
    const Case cases[] = {
        {kFlacFrames, true},
        {1000, true},
        {8u << 20, true},
        {(kCDMaxPcmBytes / 2) - 1, true},
        {(1ull << 36) - 1, false},  // past the cap: refused as before
    };
    ScratchDir dir("lying_flac");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "claimed frames " << c.claimedFrames);
        const std::string path = dir.write("claim" + std::to_string(n++) + ".flac", flacClaiming(c.claimedFrames));
        Pcm pcm;
        pcm.data = CDLoadPcmForOpenAL(path.c_str(), &pcm.size, &pcm.format, &pcm.rate);
        if (!c.loads) {
            EXPECT_EQ(pcm.data, nullptr);
            continue;
        }
        ASSERT_NE(pcm.data, nullptr);
        EXPECT_EQ(pcm.size, kFlacFrames * 2);
        EXPECT_EQ(pcm.format, kCDFormatMono16);
        EXPECT_EQ(pcm.rate, 8000);
        // The ramp the file holds: sample i is i * 300.
        const auto* samples = static_cast<const std::int16_t*>(pcm.data);
        EXPECT_EQ(samples[1], 300);
        EXPECT_EQ(samples[kFlacFrames - 1], (kFlacFrames - 1) * 300);

        auto* engine = new CDSoundEngine();
        engine->init();
        if (engine->functioning()) {
            ASSERT_TRUE(engine->loadBuffer(0, path.c_str()));
            EXPECT_EQ(engine->bufferSizeInBytes(0), kFlacFrames * 2);
        }
        engine->release();
    }
}

}  // namespace
