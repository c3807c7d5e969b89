// InputExpectationsTest.cpp: a frame compared with its reference picture, pixel by
// pixel, on small pictures made here: the tolerance's edge, half-transparent pixels
// (the reference's bytes as written, not premultiplied), and the difference image.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/InputExpectations.h"
#include "platform/PlatformWindow.h"
#include "support/TestPng.h"

namespace {

std::string tempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/expectations-XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

TEST(InputExpectationsTest, AFrameMatchesItsReferenceWithinTheTolerance) {
    const std::filesystem::path dir = tempFolder();
    ASSERT_FALSE(dir.empty());
    const std::string reference = (dir / "ref.png").string();
    // Two pixels, bottom row first as the frame is read: an opaque one and a
    // half-transparent one, whose colour a premultiplied reading would darken.
    const std::vector<unsigned char> written = {10, 20, 30, 255, 200, 100, 50, 128};
    std::string error;
    ASSERT_TRUE(platformWritePng(reference, 2, 1, written.data(), error)) << error;
    const struct {
        std::vector<unsigned char> frame;
        int tolerance;
        const char* failure;  // a part of the failure; empty: it matches
    } cases[] = {
        {written, 0, ""},
        {{10, 20, 30, 255, 200, 100, 50, 129}, 1, ""},
        {{10, 20, 30, 255, 200, 100, 50, 129}, 0,
         "1 pixel differs from REF by more than 0 (at most 1 in a channel; the first at 1,0 from the top left)"},
        {{0, 20, 30, 255, 200, 100, 60, 128}, 9, "2 pixels differ from REF by more than 9 (at most 10 in a channel; "
                                                 "the first at 0,0"},
        {{0, 20, 30, 255, 200, 100, 60, 128}, 10, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        std::filesystem::remove(dir / "ref.diff.png");
        std::string note;
        const std::string failure =
            InputExpectations::compareWithReference(c.frame.data(), 2, 1, reference, c.tolerance, false, note);
        std::string expected = c.failure;
        if (const size_t at = expected.find("REF"); at != std::string::npos) expected.replace(at, 3, reference);
        if (expected.empty()) {
            EXPECT_EQ(failure, "");
            EXPECT_FALSE(std::filesystem::exists(dir / "ref.diff.png"));
        } else {
            EXPECT_NE(failure.find(expected), std::string::npos) << failure;
            EXPECT_NE(failure.find("the difference is in " + (dir / "ref.diff.png").string()), std::string::npos)
                << failure;
            EXPECT_TRUE(std::filesystem::exists(dir / "ref.diff.png"));
        }
        EXPECT_EQ(note, "");
    }
    // A missing reference fails, or is written when asked.
    const std::string missing = (dir / "missing.png").string();
    std::string note;
    EXPECT_NE(InputExpectations::compareWithReference(written.data(), 2, 1, missing, 0, false, note)
                  .find("the reference " + missing + " does not exist"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(InputExpectations::compareWithReference(written.data(), 2, 1, missing, 0, true, note), "");
    EXPECT_NE(note.find("was written from this frame"), std::string::npos) << note;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(readTestPng(missing, &width, &height, &rgba));
    EXPECT_EQ(rgba, written);
    // Another size, and a file that is no picture.
    EXPECT_NE(InputExpectations::compareWithReference(written.data(), 1, 2, reference, 255, false, note)
                  .find("the frame is 1x2, the reference " + reference + " is 2x1"),
              std::string::npos);
    const std::string junk = (dir / "junk.png").string();
    std::ofstream(junk) << "not a picture";
    EXPECT_NE(InputExpectations::compareWithReference(written.data(), 2, 1, junk, 0, false, note)
                  .find("the reference " + junk + " cannot be read as a PNG file"),
              std::string::npos);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST(InputExpectationsTest, TheDifferenceGoesBesideTheReference) {
    EXPECT_EQ(InputExpectations::differencePath("tests/level 1.png"), "tests/level 1.diff.png");
    EXPECT_EQ(InputExpectations::differencePath("a.b.png"), "a.b.diff.png");
}

}  // namespace
