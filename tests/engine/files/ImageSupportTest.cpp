// ImageSupportTest.cpp: TGA loading, the next power of two, the polyline
// strip, and the embedded statistics digits.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstring>

#include "FilesTestSupport.h"
#include "platform/CCFileUtils.h"
#include "support/CCVertex.h"
#include "support/TGAlib.h"
#include "support/ccUtils.h"
#include "support/image_support/ccFPSImages.h"

namespace {

// The defaults describe an uncompressed 2x2 image of 24 bits, which matches the twelve bytes of
// kRows. Each test changes just the fields it is about.
struct TgaHeader {
    unsigned char idLength = 0;
    unsigned char colorMapType = 0;
    unsigned char type = 2;
    unsigned short colorMapLength = 0;
    unsigned char colorMapBits = 0;
    short width = 2;
    short height = 2;
    unsigned char depth = 24;
    unsigned char descriptor = 0;
};

// Lays the fields out at their fixed places in the 18-byte header and appends the body; bytes not
// set here stay zero. Two-byte values go low byte first, so a width of 7 becomes 07 00 and a width
// of -2 becomes FE FF. An identification field or colour map has to be part of the body, ahead of
// the pixels.
std::string tga(const TgaHeader& h, const std::string& body) {
    std::string out(18, '\0');
    out[0] = static_cast<char>(h.idLength);
    out[1] = static_cast<char>(h.colorMapType);
    out[2] = static_cast<char>(h.type);
    out[5] = static_cast<char>(h.colorMapLength & 0xFF);
    out[6] = static_cast<char>(h.colorMapLength >> 8);
    out[7] = static_cast<char>(h.colorMapBits);
    out[12] = static_cast<char>(h.width & 0xFF);
    out[13] = static_cast<char>((h.width >> 8) & 0xFF);
    out[14] = static_cast<char>(h.height & 0xFF);
    out[15] = static_cast<char>((h.height >> 8) & 0xFF);
    out[16] = static_cast<char>(h.depth);
    out[17] = static_cast<char>(h.descriptor);
    return out + body;
}

// Stored rows of a 2x2 24-bit image, blue-green-red: row 0 then row 1.
const std::string kRows = std::string("\x01\x02\x03\x04\x05\x06", 6) +
                          std::string("\x07\x08\x09\x0a\x0b\x0c", 6);

// Owns the loaded image and destroys it at the end of the scope, for failed loads as well.
struct Image {
    ccTGAImage* p;
    explicit Image(const std::string& bytes)
        : p(tgaLoadFromData(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())) {}
    ~Image() { tgaDestroy(p); }
    // Ask for this only once status is TGA_OK. The length comes from the loaded fields: 2 * 2
    // pixels of 24 / 8 bytes are 12.
    std::string pixels() const {
        const std::size_t n = std::size_t(p->width) * p->height * (p->pixelDepth / 8);
        return std::string(reinterpret_cast<char*>(p->imageData), n);
    }
};

TEST(Tga, UncompressedRowsAndChannelOrder) {
    // Without descriptor bit 5 the stored order stays; with it the first
    // stored row ends up last. Blue and red swap either way.
    const std::string swapped0("\x03\x02\x01\x06\x05\x04", 6);
    // Each group of three is reversed and the pixels keep their place within the row: 07 08 09
    // becomes 09 08 07.
    const std::string swapped1("\x09\x08\x07\x0c\x0b\x0a", 6);
    TgaHeader h;
    Image bottomUp(tga(h, kRows));
    ASSERT_EQ(bottomUp.p->status, TGA_OK);
    EXPECT_EQ(bottomUp.pixels(), swapped0 + swapped1);
    EXPECT_EQ(bottomUp.p->flipped, 0);

    h.descriptor = 0x20;
    Image topDown(tga(h, kRows));
    ASSERT_EQ(topDown.p->status, TGA_OK);
    EXPECT_EQ(topDown.pixels(), swapped1 + swapped0);
    // The rows were reordered during loading, so no flip is left for the caller to do.
    EXPECT_EQ(topDown.p->flipped, 0);

    // The identification field and a colour map come before the pixels.
    h = TgaHeader();
    h.idLength = 5;
    h.colorMapType = 1;
    h.colorMapLength = 2;
    h.colorMapBits = 24;
    // The loader has 5 bytes of "ident" and 2 * 24 / 8 = 6 bytes of colour map to step over. The
    // type is still 2, so the pixels hold colours and not indices.
    Image skipped(tga(h, "ident" + std::string(6, '\x7f') + kRows));
    ASSERT_EQ(skipped.p->status, TGA_OK);
    EXPECT_EQ(skipped.pixels(), swapped0 + swapped1);

    // Grey (type 3, 8 bits): copied as it is.
    h = TgaHeader();
    h.type = 3;
    h.depth = 8;
    // One byte per pixel makes four bytes, with no blue and red to swap.
    Image grey(tga(h, "\x10\x20\x30\x40"));
    ASSERT_EQ(grey.p->status, TGA_OK);
    EXPECT_EQ(grey.pixels(), "\x10\x20\x30\x40");
}

TEST(Tga, RunLengthPackets) {
    TgaHeader h;
    h.type = 10;
    // One row of seven pixels is just what the packets below supply: 4 + 3, or 21 bytes.
    h.width = 7;
    h.height = 1;
    // 0x83: one pixel repeated four times; 0x02: three literal pixels.
    const std::string body = std::string("\x83\x01\x02\x03", 4) +
                             std::string("\x02\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c", 10);
    Image image(tga(h, body));
    ASSERT_EQ(image.p->status, TGA_OK);
    EXPECT_EQ(image.pixels(), std::string("\x03\x02\x01\x03\x02\x01\x03\x02\x01\x03\x02\x01"
                                          "\x06\x05\x04\x09\x08\x07\x0c\x0b\x0a",
                                          21));

    // A stream that runs out leaves the rest of the pixels zero.
    h.width = 4;
    // 0x81 repeats one pixel twice and fills 6 of the 12 bytes. The status is still TGA_OK, so a
    // short packed stream is not reported, unlike short uncompressed data.
    Image cut(tga(h, std::string("\x81\x01\x02\x03", 4)));
    ASSERT_EQ(cut.p->status, TGA_OK);
    EXPECT_EQ(cut.pixels(), std::string("\x03\x02\x01\x03\x02\x01", 6) + std::string(6, '\0'));
    // 0x03 announces four literal pixels but four bytes follow. The first three make a pixel; the
    // odd fourth byte is dropped and its pixel stays zero.
    Image cutLiteral(tga(h, std::string("\x03\x01\x02\x03\x04", 5)));
    ASSERT_EQ(cutLiteral.p->status, TGA_OK);
    EXPECT_EQ(cutLiteral.pixels(), std::string("\x03\x02\x01", 3) + std::string(9, '\0'));
}

TEST(Tga, BadFilesGiveTheirStatus) {
    auto header = [](unsigned char type, short w, short hgt, unsigned char depth) {
        TgaHeader h;
        h.type = type;
        h.width = w;
        h.height = hgt;
        h.depth = depth;
        return h;
    };
    // Sizes are chosen against the twelve bytes of kRows: "cut short" has 7 of the 12 it needs,
    // and "ten bytes" ends inside the 18-byte header. "huge" would take 32767 * 32767 * 4 =
    // 4294705156 bytes, beyond a signed 32-bit integer.
    const struct {
        const char* what;
        std::string bytes;
        int status;
    } kCases[] = {
        {"type 11", tga(header(11, 2, 2, 24), kRows), TGA_ERROR_COMPRESSED_FILE},
        {"colour mapped", tga(header(1, 2, 2, 8), kRows), TGA_ERROR_INDEXED_COLOR},
        {"ten bytes", std::string(10, '\0'), TGA_ERROR_MEMORY},
        {"cut short", tga(header(2, 2, 2, 24), kRows.substr(0, 7)), TGA_ERROR_READING_FILE},
        {"negative width", tga(header(2, -2, 2, 24), kRows), TGA_ERROR_MEMORY},
        {"negative height", tga(header(10, 2, -300, 32), kRows), TGA_ERROR_MEMORY},
        {"zero size", tga(header(2, 0, 2, 24), kRows), TGA_ERROR_MEMORY},
        {"huge", tga(header(10, 32767, 32767, 32), kRows), TGA_ERROR_MEMORY},
        {"depth not in bytes", tga(header(2, 2, 2, 15), kRows), TGA_ERROR_MEMORY},
        {"depth zero", tga(header(2, 2, 2, 0), kRows), TGA_ERROR_MEMORY},
        {"colour map past the end", [] {
             TgaHeader h;
             // Skipping 200 bytes runs past the twelve that follow the header.
             h.idLength = 200;
             return tga(h, kRows);
         }(), TGA_ERROR_READING_FILE},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Image image(c.bytes);
        // Bad bytes still give an object, because the status is carried in it.
        ASSERT_NE(image.p, nullptr);
        EXPECT_EQ(image.p->status, c.status);
    }
    tgaDestroy(nullptr);
}

TEST(Tga, LoadsThroughTheFileUtilities) {
    files_test::TempDir dir;
    // The relative names below resolve against this root.
    files_test::resetFileUtils(dir.path());
    TgaHeader h;
    dir.write("maps/tiles.tga", tga(h, kRows));
    ccTGAImage* image = tgaLoad("maps/tiles.tga");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->status, TGA_OK);
    EXPECT_EQ(image->width, 2);
    tgaDestroy(image);
    // A file that is not found gives null and no status object, so callers of tgaLoad check the
    // pointer first.
    EXPECT_EQ(tgaLoad("maps/missing.tga"), nullptr);
    EXPECT_EQ(tgaLoad(nullptr), nullptr);
    // There is no fixture to do this here, and the shared instance would go on pointing at a
    // folder that is about to be removed.
    CCFileUtils::purgeFileUtils();
}

TEST(NextPot, Table) {
    // Powers of two map to themselves and zero stays zero. Above 0x80000000 the next power does
    // not fit in 32 bits, and the result is 0.
    const unsigned int kCases[][2] = {{0, 0},       {1, 1},       {2, 2},          {3, 4},
                                      {5, 8},       {1024, 1024}, {1025, 2048},    {0x80000000u, 0x80000000u},
                                      {0x80000001u, 0}};
    for (const auto& c : kCases) EXPECT_EQ(ccNextPOT(c[0]), c[1]) << c[0];
}

void expectVertex(const ccVertex2F& v, float x, float y) {
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
}

TEST(VertexStrip, StraightLineAndRightAngle) {
    CCPoint line[] = {CCPoint(0, 0), CCPoint(10, 0), CCPoint(20, 0)};
    ccVertex2F v[6];
    ccVertexLineToPolygon(line, 2, v, 0, 3);
    // Point i yields vertices 2i and 2i + 1, each half the stroke of 2 away from it: (10, 0) gives
    // (10, -1) and (10, 1).
    const float kLine[6][2] = {{0, -1}, {0, 1}, {10, -1}, {10, 1}, {20, -1}, {20, 1}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        expectVertex(v[i], kLine[i][0], kLine[i][1]);
    }

    // A right angle uses the midpoint of the two directions, unrotated.
    CCPoint corner[] = {CCPoint(0, 0), CCPoint(10, 0), CCPoint(10, 10)};
    ccVertex2F c[6];
    ccVertexLineToPolygon(corner, 2, c, 0, 3);
    const float d = std::sqrt(0.5f);
    // The two corner vertices, about (9.293, 0.707) and (10.707, -0.707), may come in either
    // order. This finds out which one is first, so the test does not depend on the winding.
    const bool firstWay = std::fabs(c[2].x - (10 - d)) < 1e-4f;
    expectVertex(c[firstWay ? 2 : 3], 10 - d, d);
    expectVertex(c[firstWay ? 3 : 2], 10 + d, -d);

    // Extending a strip from an offset gives what one pass over all points
    // gives (the motion streak adds points this way).
    ccVertex2F partial[6] = {v[0], v[1]};
    ccVertexLineToPolygon(line, 2, partial, 1, 2);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        expectVertex(partial[i], v[i].x, v[i].y);
    }
    // Fewer than two points: nothing is written.
    ccVertex2F untouched[2] = {};
    ccVertexLineToPolygon(line, 2, untouched, 0, 1);
    expectVertex(untouched[0], 0, 0);
}

TEST(VertexStrip, LineIntersection) {
    // The segments cross at (5, 0), half way along both, so 0.5 holds whichever of them t is
    // measured on. The start value of -1 shows that t was written.
    float t = -1;
    EXPECT_TRUE(ccVertexLineIntersect(0, 0, 10, 0, 5, -5, 5, 5, &t));
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FALSE(ccVertexLineIntersect(0, 0, 10, 0, 0, 1, 10, 1, &t));  // parallel
    EXPECT_FALSE(ccVertexLineIntersect(1, 1, 1, 1, 0, 0, 5, 5, &t));    // A == B
    EXPECT_FALSE(ccVertexLineIntersect(0, 0, 5, 5, 2, 2, 2, 2, &t));    // C == D
}

TEST(StatisticsDigits, EmbeddedPngHasTheCellLayout) {
    png_image image;
    std::memset(&image, 0, sizeof(image));
    // libpng wants the structure zeroed and its version set before the read begins.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, cc_fps_images_png, cc_fps_images_len()));
    EXPECT_EQ(image.width, 256u);
    EXPECT_EQ(image.height, 32u);
    // The format has to be chosen after the header is read and before PNG_IMAGE_SIZE, which
    // depends on it: 256 * 32 * 4 = 32768 bytes.
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));

    // Counts the pixels of a cell that are not fully transparent; + 3 picks the alpha byte. Cells
    // are 12 wide and 32 high, so cell 3 covers columns 36 to 47.
    auto cellInk = [&](int cell) {
        int ink = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = cell * 12; x < cell * 12 + 12; ++x) ink += pixels[(y * 256 + x) * 4 + 3] > 0;
        }
        return ink;
    };
    // ".", "/" and the digits are drawn; "8" has more ink than "1".
    for (int cell = 0; cell < 12; ++cell) EXPECT_GT(cellInk(cell), 0) << cell;
    // With "." in cell 0 and "/" in cell 1, digit d sits in cell d + 2: "8" is cell 10 and "1" is
    // cell 3.
    EXPECT_GT(cellInk(10), cellInk(3));
}

}  // namespace
