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

// The converter writes whole blocks of pixels, past the end of a row whose
// width is not a multiple of its block: nothing it writes may land outside the
// frame given back. The library is not instrumented, so the sanitizers do not
// see such a write; bytes left past the frame in the vector's spare room must
// come back as they were. Every pixel is checked, so a row out of place shows.
TEST_F(MovieDecoderTest, FramesOfEveryWidthStayInsideTheirBuffer) {
    struct Size { int w, h; };
    const Size kSizes[] = {{2, 2},  {4, 2},  {6, 4},  {8, 2},   {10, 6},  {12, 2}, {14, 4},
                           {16, 2}, {24, 2}, {30, 4}, {40, 2},  {318, 2}, {320, 2}, {1918, 2}};
    constexpr int kFrames = 3;
    constexpr std::size_t kSpare = 256;
    constexpr unsigned char kCanary = 0xA5;
    // The conversion of limited-range grey rounds within a step or two.
    constexpr double kGreyTolerance = 3;
    for (const Size& size : kSizes) {
        SCOPED_TRACE(testing::Message() << size.w << "x" << size.h);
        const std::string path = dir + "/intro" + std::to_string(size.w) + ".y4m";
        ASSERT_TRUE(writeY4mMovie(path, size.w, size.h, kFrames));
        MovieDecoder decoder;
        ASSERT_TRUE(decoder.open(path));
        ASSERT_EQ(decoder.getWidth(), size.w);
        ASSERT_EQ(decoder.getHeight(), size.h);
        const std::size_t bytes = static_cast<std::size_t>(size.w) * size.h * 4;
        std::vector<unsigned char> rgba;
        int frames = 0;
        for (;;) {
            // The spare room past the frame holds the canary; shrinking keeps
            // both the capacity and the bytes.
            rgba.assign(bytes + kSpare, kCanary);
            rgba.resize(0);
            if (!decoder.nextFrame(rgba, nullptr)) break;
            SCOPED_TRACE(testing::Message() << "frame " << frames);
            ASSERT_EQ(rgba.size(), bytes);
            ASSERT_GE(rgba.capacity(), bytes + kSpare);
            const unsigned char* spare = rgba.data() + bytes;
            std::size_t overwritten = 0;
            for (std::size_t i = 0; i < kSpare; ++i) overwritten = spare[i] != kCanary ? i + 1 : overwritten;
            ASSERT_EQ(overwritten, 0u) << "bytes written past the end of the frame";
            for (int y = 0; y < size.h; ++y) {
                for (int x = 0; x < size.w; ++x) {
                    const unsigned char* px = &rgba[(static_cast<std::size_t>(y) * size.w + x) * 4];
                    const double grey = y4mGrey(x, y, frames);
                    ASSERT_NEAR(px[0], grey, kGreyTolerance) << "pixel " << x << "," << y;
                    ASSERT_NEAR(px[1], grey, kGreyTolerance) << "pixel " << x << "," << y;
                    ASSERT_NEAR(px[2], grey, kGreyTolerance) << "pixel " << x << "," << y;
                    ASSERT_EQ(px[3], 255) << "pixel " << x << "," << y;
                }
            }
            ++frames;
        }
        EXPECT_EQ(frames, kFrames);
        // As the movie player does: a vector of exactly the frame's size, kept
        // from frame to frame. Without the sanitizers the heap's own checks
        // stop the process on the free below if anything was written past it.
        ASSERT_TRUE(decoder.open(path));
        std::vector<unsigned char> exact;
        while (decoder.nextFrame(exact, nullptr)) {
        }
        exact = std::vector<unsigned char>();
    }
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

// A movie name with a line break in it (from a script) stays on the line
// saying the movie cannot be opened: the break shows as '?'.
TEST_F(MovieDecoderTest, AMovieNameWithALineBreakStaysOnTheLineAboutIt) {
    MovieDecoder decoder;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(decoder.open(dir + "/missing\nEngine: forged.mp4"));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find(dir + "/missing?Engine: forged.mp4"), std::string::npos) << log;
    EXPECT_EQ(log.find("\nEngine: forged"), std::string::npos) << log;
}

}  // namespace
