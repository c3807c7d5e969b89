// MovieDecoderTest.cpp: decoding a movie the test writes itself, and refusing
// files that are no movie.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "MovieFixture.h"
#include "platform/linux/MovieDecoder.h"

namespace {

class MovieDecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/movie-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string dir;
};

// Lossy coding of a flat colour: a few steps of error, more at edges of the
// chroma blocks, so probe the centre.
constexpr int kTolerance = 12;

TEST_F(MovieDecoderTest, DecodesEveryFrameInOrderAsRgba) {
    const std::vector<Rgb> colours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {20, 20, 20},
                                      {200, 120, 40}};
    const std::string path = dir + "/start.mp4";
    ASSERT_TRUE(writeTestMovie(path, 32, 24, colours, 10));

    MovieDecoder decoder;
    ASSERT_TRUE(decoder.open(path));
    EXPECT_TRUE(decoder.isOpen());
    EXPECT_EQ(decoder.getWidth(), 32);
    EXPECT_EQ(decoder.getHeight(), 24);
    EXPECT_NEAR(decoder.getFrameInterval(), 0.1, 1e-6);

    std::vector<unsigned char> rgba;
    double pts = -1;
    double lastPts = -1;
    std::size_t frames = 0;
    while (decoder.nextFrame(rgba, &pts)) {
        ASSERT_LT(frames, colours.size());
        ASSERT_EQ(rgba.size(), 32u * 24u * 4u);
        SCOPED_TRACE(frames);
        const unsigned char* centre = &rgba[(12 * 32 + 16) * 4];
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(centre[c], colours[frames][c], kTolerance) << "channel " << c;
        EXPECT_EQ(centre[3], 255);
        EXPECT_NEAR(pts, 0.1 * static_cast<double>(frames), 1e-3);
        EXPECT_GT(pts, lastPts);
        lastPts = pts;
        ++frames;
    }
    EXPECT_EQ(frames, colours.size());
    // Stays at the end.
    EXPECT_FALSE(decoder.nextFrame(rgba, &pts));

    // Opening again starts over.
    ASSERT_TRUE(decoder.open(path));
    ASSERT_TRUE(decoder.nextFrame(rgba, nullptr));
    EXPECT_NEAR(rgba[(12 * 32 + 16) * 4], 255, kTolerance);
    decoder.close();
    EXPECT_FALSE(decoder.isOpen());
    EXPECT_FALSE(decoder.nextFrame(rgba, &pts));
    EXPECT_EQ(decoder.getWidth(), 0);
}

TEST_F(MovieDecoderTest, RefusesFilesThatHoldNoMovie) {
    const std::string garbage = dir + "/garbage.mp4";
    {
        std::ofstream out(garbage, std::ios::binary);
        for (int i = 0; i < 4096; ++i) out.put(static_cast<char>((i * 7919) & 0xFF));
    }
    const std::string empty = dir + "/empty.mp4";
    std::ofstream(empty).close();
    // A real movie cut short: the header promises more than the file holds.
    const std::string full = dir + "/full.mp4";
    ASSERT_TRUE(writeTestMovie(full, 32, 24, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 10));
    const std::string cut = dir + "/cut.mp4";
    {
        std::ifstream in(full, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 3);
    }

    MovieDecoder decoder;
    std::vector<unsigned char> rgba;
    for (const std::string& path : {dir + "/missing.mp4", garbage, empty, dir}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(decoder.open(path));
        EXPECT_FALSE(decoder.isOpen());
        EXPECT_FALSE(decoder.nextFrame(rgba, nullptr));
    }
    // A damaged movie may open; then it ends early instead of failing hard.
    if (decoder.open(cut)) {
        int frames = 0;
        while (decoder.nextFrame(rgba, nullptr)) ++frames;
        EXPECT_LE(frames, 3);
    }
}

}  // namespace
