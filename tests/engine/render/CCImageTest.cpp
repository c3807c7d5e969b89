// CCImageTest.cpp: decoding each image format from fixtures made here, the alpha
// rules, raw pixels, refusing broken files, and saving.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include <cstdio>  // jpeglib.h needs FILE declared first
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include <jpeglib.h>

#include "platform/CCImage.h"
#include "support/PeakAllocation.h"
#include "support/RenderTestSupport.h"

using namespace render_test;

namespace {

// A 3 x 2 picture whose pixels all differ: rows top to bottom.
const unsigned char kPicture[3 * 2 * 4] = {
    255, 0,   0,   255, /**/ 0,  255, 0,  128, /**/ 0,   0,   255, 0,
    10,  20,  30,  255, /**/ 200, 100, 50, 64, /**/ 255, 255, 255, 255,
};

Bytes rgbaPicture() { return Bytes(kPicture, kPicture + sizeof(kPicture)); }

Bytes rgbPicture() {
    Bytes rgb;
    for (size_t i = 0; i < sizeof(kPicture); i += 4) rgb.insert(rgb.end(), kPicture + i, kPicture + i + 3);
    return rgb;
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The same picture as run-length TGA: one literal packet of every pixel.
Bytes runLengthTga(Bytes tga) {
    const size_t pixels = static_cast<size_t>(tga[12] | (tga[13] << 8)) * (tga[14] | (tga[15] << 8));
    tga[2] = 10;
    tga.insert(tga.begin() + 18, static_cast<unsigned char>(pixels - 1));
    return tga;
}

// A flat grey progressive JPEG of 16 x 16 pixels: one scan of the DC
// coefficients, then for each AC coefficient a first scan and `refinements`
// more, each one bit finer: 1 + 63 x (1 + refinements) scans.
Bytes progressiveJpeg(int refinements) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = 16;
    info.image_height = 16;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    std::vector<jpeg_scan_info> scans;
    jpeg_scan_info scan{};
    scan.comps_in_scan = 1;
    scans.push_back(scan);
    for (int k = 1; k < 64; ++k) {
        scan.Ss = scan.Se = k;
        for (int al = refinements; al >= 0; --al) {
            scan.Ah = al == refinements ? 0 : al + 1;
            scan.Al = al;
            scans.push_back(scan);
        }
    }
    info.scan_info = scans.data();
    info.num_scans = static_cast<int>(scans.size());
    jpeg_start_compress(&info, TRUE);
    unsigned char row[16];
    std::memset(row, 128, sizeof(row));
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    free(buffer);
    return out;
}

class CCImageTest : public RenderTest {};

}  // namespace

// Lossless formats with alpha come out premultiplied (WebP straight, as it decodes).
TEST_F(CCImageTest, LosslessFormatsWithAlphaDecodeExactly) {
    struct Case {
        const char* name;
        Bytes bytes;
        CCImage::EImageFormat format;
        bool premultiplied;
    };
    const Case cases[] = {
        {"png", encodePng(3, 2, 4, rgbaPicture()), CCImage::kFmtPng, true},
        {"tiff", encodeTiff(3, 2, 4, rgbaPicture()), CCImage::kFmtTiff, true},
        {"webp", encodeWebp(3, 2, rgbaPicture()), CCImage::kFmtWebp, false},
        {"tga", encodeTga(3, 2, 4, rgbaPicture()), CCImage::kFmtUnKnown, true},
        {"tga run-length", runLengthTga(encodeTga(3, 2, 4, rgbaPicture())), CCImage::kFmtUnKnown, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = decode(c.bytes, c.format);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.image->getWidth(), 3);
        EXPECT_EQ(d.image->getHeight(), 2);
        EXPECT_EQ(d.image->getDataLen(), 6);
        EXPECT_EQ(d.image->getBitsPerComponent(), 8);
        EXPECT_TRUE(d.image->hasAlpha());
        EXPECT_EQ(d.image->isPremultipliedAlpha(), c.premultiplied);
        const unsigned char* data = d.image->getData();
        for (int i = 0; i < 6; ++i) {
            const unsigned char* want = kPicture + i * 4;
            const unsigned int a = want[3];
            // The WebP encoder drops colour under zero alpha, as it may.
            for (int ch = 0; ch < 3 && (a > 0 || c.premultiplied); ++ch) {
                // TIFF premultiplies with its own rounding.
                const int expected = c.premultiplied ? static_cast<int>(premultiplied(want[ch], a)) : want[ch];
                EXPECT_NEAR(data[i * 4 + ch], expected, 1) << "pixel " << i << " channel " << ch;
            }
            EXPECT_EQ(data[i * 4 + 3], want[3]) << "pixel " << i;
        }
    }
}

// Pictures without alpha get A = 255 and are not flagged premultiplied.
TEST_F(CCImageTest, OpaqueFormatsGetFullAlpha) {
    const Bytes solidRgb(3 * 2 * 3, 0);
    Bytes grey;
    for (int i = 0; i < 6; ++i) grey.insert(grey.end(), {90, 140, 200});
    struct Case {
        const char* name;
        Bytes bytes;
        int tolerance;
    };
    const Case cases[] = {
        {"png rgb", encodePng(3, 2, 3, rgbPicture()), 0},
        {"tiff rgb", encodeTiff(3, 2, 3, rgbPicture()), 0},
        {"tga 24", encodeTga(3, 2, 3, rgbPicture()), 0},
        // JPEG is lossy: a flat colour survives within a few steps.
        {"jpeg", encodeJpeg(3, 2, grey), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = decode(c.bytes);
        ASSERT_TRUE(d.ok);
        EXPECT_TRUE(d.image->hasAlpha());
        EXPECT_FALSE(d.image->isPremultipliedAlpha());
        const unsigned char* data = d.image->getData();
        const Bytes expected = c.tolerance == 0 ? rgbPicture() : grey;
        for (int i = 0; i < 6; ++i) {
            for (int ch = 0; ch < 3; ++ch) {
                EXPECT_NEAR(data[i * 4 + ch], expected[i * 3 + ch], c.tolerance);
            }
            EXPECT_EQ(data[i * 4 + 3], 255);
        }
    }
}

TEST_F(CCImageTest, RawDataIsCopiedAndChecked) {
    unsigned char pixels[16];
    for (int i = 0; i < 16; ++i) pixels[i] = static_cast<unsigned char>(i * 3);
    Decoded d = decode(Bytes(pixels, pixels + 16), CCImage::kFmtRawData);
    EXPECT_FALSE(d.ok);  // no size given

    CCImage* image = new CCImage();
    EXPECT_TRUE(image->initWithImageData(pixels, 16, CCImage::kFmtRawData, 2, 2, 8));
    EXPECT_EQ(std::memcmp(image->getData(), pixels, 16), 0);
    EXPECT_EQ(image->getDataLen(), 4);
    EXPECT_FALSE(image->isPremultipliedAlpha());
    image->release();

    const struct {
        int width, height, length;
    } refused[] = {{0, 2, 16}, {2, 0, 16}, {2, 2, 15}, {-1, 2, 16}, {100000, 1, 16}};
    for (const auto& r : refused) {
        SCOPED_TRACE(testing::Message() << r.width << "x" << r.height << " from " << r.length);
        CCImage* bad = new CCImage();
        EXPECT_FALSE(bad->initWithImageData(pixels, r.length, CCImage::kFmtRawData, r.width, r.height, 8));
        EXPECT_EQ(bad->getData(), nullptr);
        bad->release();
    }
}

// Broken or unknown input is a false and an empty image, never a crash.
TEST_F(CCImageTest, BrokenFilesAreRefused) {
    const Bytes png = encodePng(3, 2, 4, rgbaPicture());
    Bytes grey;
    for (int i = 0; i < 64 * 64; ++i) grey.insert(grey.end(), {90, 140, 200});
    const Bytes jpeg = encodeJpeg(64, 64, grey);
    const Bytes tiff = encodeTiff(3, 2, 4, rgbaPicture());
    const Bytes webp = encodeWebp(3, 2, rgbaPicture());
    auto cut = [](const Bytes& b, size_t keep) { return Bytes(b.begin(), b.begin() + keep); };
    auto flipped = [](Bytes b, size_t from) {
        for (size_t i = from; i < b.size(); ++i) b[i] ^= 0x5A;
        return b;
    };
    // A picture with detail, so that its scan is long enough to cut in.
    Bytes detailed;
    for (int i = 0; i < 64 * 64; ++i) {
        detailed.insert(detailed.end(), {static_cast<unsigned char>(i * 7), static_cast<unsigned char>(i / 64 * 4),
                                         static_cast<unsigned char>(i % 64 * 4)});
    }
    const Bytes detailedJpeg = encodeJpeg(64, 64, detailed);
    // Cut halfway through the scan and closed with an end-of-image marker, as
    // a broken writer or a repair leaves it: libjpeg greys out the rest.
    auto cutInScanAndClosed = [&](const Bytes& b) {
        size_t scan = 0;
        for (size_t i = 0; i + 1 < b.size(); ++i) {
            if (b[i] == 0xFF && b[i + 1] == 0xDA) scan = i;
        }
        Bytes out = cut(b, (scan + b.size()) / 2);
        out.insert(out.end(), {0xFF, 0xD9});
        return out;
    };
    Bytes hugePng = png;
    // Width field of IHDR: claims 0x7FFFFFFF columns.
    hugePng[16] = 0x7F;
    hugePng[17] = hugePng[18] = hugePng[19] = 0xFF;
    struct Case {
        const char* name;
        Bytes bytes;
        CCImage::EImageFormat format;
    };
    const Case cases[] = {
        {"png cut in header", cut(png, 20), CCImage::kFmtPng},
        {"png cut in data", cut(png, png.size() - 20), CCImage::kFmtPng},
        {"png corrupt data", flipped(png, 40), CCImage::kFmtPng},
        {"png huge header", hugePng, CCImage::kFmtPng},
        {"jpeg cut", cut(jpeg, jpeg.size() / 2), CCImage::kFmtJpg},
        {"jpeg header only", cut(jpeg, 4), CCImage::kFmtJpg},
        {"jpeg cut in its scan and closed", cutInScanAndClosed(detailedJpeg), CCImage::kFmtJpg},
        {"tiff cut", cut(tiff, 12), CCImage::kFmtTiff},
        {"tiff corrupt", flipped(tiff, 8), CCImage::kFmtTiff},
        {"webp cut", cut(webp, webp.size() / 2), CCImage::kFmtWebp},
        {"png given as webp", png, CCImage::kFmtWebp},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'}, CCImage::kFmtUnKnown},
        {"one byte", Bytes{0x89}, CCImage::kFmtPng},
        {"tga run-length cut short", cut(runLengthTga(encodeTga(3, 2, 4, rgbaPicture())), 18 + 1 + 5 * 4),
         CCImage::kFmtUnKnown},
        // 4096 x 4096 pixels claimed by one run of two pixels.
        {"tga run-length header alone", Bytes{0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0x10, 32, 0, 0x81, 1, 2, 3, 4},
         CCImage::kFmtUnKnown},
        {"tga type 1", [] { Bytes b(18 + 12, 0); b[1] = 1; b[2] = 1; b[12] = 2; b[14] = 2; b[16] = 24; return b; }(),
         CCImage::kFmtUnKnown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = decode(c.bytes, c.format);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.image->getData(), nullptr);
    }

    // The format hint only matters for WebP and raw data; the rest is sniffed.
    EXPECT_TRUE(decode(webp, CCImage::kFmtPng).ok);

    CCImage* image = new CCImage();
    EXPECT_FALSE(image->initWithImageData(nullptr, 10));
    EXPECT_FALSE(image->initWithImageData(const_cast<unsigned char*>(png.data()), 0));
    EXPECT_FALSE(image->initWithImageData(const_cast<unsigned char*>(png.data()), -5));
    EXPECT_FALSE(image->initWithImageFile("no/such/image.png"));
    EXPECT_FALSE(image->initWithImageFile(nullptr));
    image->release();
}

// Every scan of a progressive JPEG is another pass over the whole picture:
// a file of hundreds of scans would hold the game for seconds, so it is
// refused; the few scans encoders write decode as ever.
TEST_F(CCImageTest, AProgressiveJpegOfHundredsOfScansIsRefused) {
    struct Case {
        const char* name;
        int refinements;
        bool decoded;
    };
    const Case cases[] = {{"64 scans", 0, true}, {"127 scans", 1, false}, {"694 scans", 10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = decode(progressiveJpeg(c.refinements), CCImage::kFmtJpg);
        EXPECT_EQ(d.ok, c.decoded);
        if (!c.decoded) continue;
        const unsigned char* data = d.image->getData();
        ASSERT_NE(data, nullptr);
        EXPECT_NEAR(data[0], 128, 2);
        EXPECT_NEAR(data[15 * 16 * 4 + 15 * 4 + 2], 128, 2);
    }
}

// A run-length TGA of a few megabytes can describe a picture of hundreds of
// megapixels (a packet repeats one pixel 128 times). One larger than an image
// may be is refused as too large before anything the size of its pixels is
// allocated: it was read whole first, and then refused as damaged (or, past
// 32767 a side, only as damaged).
TEST_F(CCImageTest, ARunLengthTgaLargerThanAnImageIsRefusedUnread) {
    if (!peak_allocation::available()) GTEST_SKIP() << "no sanitizer allocator to count with";
    // 24 bits, one packet of 128 grey pixels for every four bytes.
    auto greyRunLength = [](unsigned int width, unsigned int height) {
        Bytes tga{0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        tga.insert(tga.end(), {static_cast<unsigned char>(width), static_cast<unsigned char>(width >> 8),
                               static_cast<unsigned char>(height), static_cast<unsigned char>(height >> 8), 24, 0});
        const size_t packets = (static_cast<size_t>(width) * height + 127) / 128;
        for (size_t i = 0; i < packets; ++i) tga.insert(tga.end(), {0xFF, 0x80, 0x80, 0x80});
        return tga;
    };
    const struct {
        const char* name;
        unsigned int width, height;
    } cases[] = {{"8192 x 8193", 8192, 8193},
                 {"16384 x 16384", 16384, 16384},
                 {"32768 x 1024", 32768, 1024},
                 {"65535 x 300", 65535, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes tga = greyRunLength(c.width, c.height);
        CCImage* image = new CCImage();
        bool ok = true;
        const long long peak = peak_allocation::measure(
            [&] { ok = image->initWithImageData(tga.data(), static_cast<int>(tga.size())); });
        EXPECT_FALSE(ok);
        ASSERT_NE(image->getLoadError(), nullptr);
        EXPECT_STREQ(image->getLoadError(), "too large");
        EXPECT_LT(peak, 16ll << 20);
        image->release();
    }
    // One of a size an image may have still loads.
    Bytes small = greyRunLength(256, 128);
    Decoded decoded = decode(small);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.image->getWidth(), 256);
    EXPECT_EQ(decoded.image->getData()[0], 0x80);
}

// An image that held a picture and then fails to take another is empty, not
// the old picture under the new name (a script reusing one image for several
// files would show the last good one in place of a broken one).
TEST_F(CCImageTest, AFailedInitialisationLeavesTheImageEmpty) {
    const Bytes png = encodePng(3, 2, 4, rgbaPicture());
    Bytes cutPng(png.begin(), png.begin() + png.size() - 20);
    const std::string dir = makeTempDir("image-refill");
    writeFile(dir + "/damaged.png", cutPng);
    unsigned char raw[16] = {};
    struct Case {
        const char* name;
        std::function<bool(CCImage*)> init;
    };
    const Case cases[] = {
        {"damaged data", [&](CCImage* i) { return i->initWithImageData(cutPng.data(), static_cast<int>(cutPng.size())); }},
        {"no data", [](CCImage* i) { return i->initWithImageData(nullptr, 10); }},
        {"raw data of width 0", [&](CCImage* i) { return i->initWithImageData(raw, 16, CCImage::kFmtRawData, 0, 2); }},
        {"damaged file", [&](CCImage* i) { return i->initWithImageFile((dir + "/damaged.png").c_str()); }},
        {"missing file", [&](CCImage* i) { return i->initWithImageFileThreadSafe((dir + "/none.png").c_str()); }},
        {"no path", [](CCImage* i) { return i->initWithImageFile(nullptr); }},
        {"no text", [](CCImage* i) { return i->initWithString(nullptr, 10, 10); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCImage* image = new CCImage();
        ASSERT_TRUE(image->initWithImageData(const_cast<unsigned char*>(png.data()), static_cast<int>(png.size())));
        EXPECT_FALSE(c.init(image));
        EXPECT_EQ(image->getData(), nullptr);
        EXPECT_EQ(image->getWidth(), 0);
        EXPECT_EQ(image->getHeight(), 0);
        EXPECT_EQ(image->getDataLen(), 0);
        EXPECT_FALSE(image->hasAlpha());
        image->release();
    }
}

TEST_F(CCImageTest, LoadsFromFileThroughFileUtilities) {
    const std::string dir = makeTempDir("image-file");
    writeFile(dir + "/picture.png", encodePng(3, 2, 4, rgbaPicture()));
    writeFile(dir + "/empty.png", Bytes());
    CCImage* image = new CCImage();
    EXPECT_TRUE(image->initWithImageFile((dir + "/picture.png").c_str(), CCImage::kFmtPng));
    EXPECT_EQ(image->getWidth(), 3);
    EXPECT_FALSE(image->initWithImageFileThreadSafe((dir + "/empty.png").c_str()));
    EXPECT_FALSE(image->initWithImageFileThreadSafe(dir.c_str()));  // a directory
    image->release();
}

// A 32-bit PNG stores straight alpha: saving undoes the premultiplication, so a
// decoded picture survives a round trip.
TEST_F(CCImageTest, SavesPngAndJpeg) {
    const std::string dir = makeTempDir("image-save");
    Decoded source = decode(encodePng(3, 2, 4, rgbaPicture()));
    ASSERT_TRUE(source.ok);

    const std::string pngPath = dir + "/saved.png.tmp";
    ASSERT_TRUE(source.image->saveToFile(pngPath.c_str(), false));
    const Bytes pngBytes = readFile(pngPath);
    ASSERT_GT(pngBytes.size(), 8u);
    EXPECT_EQ(pngBytes[1], 'P');  // PNG signature although the name ends in .tmp
    Decoded again = decode(pngBytes);
    ASSERT_TRUE(again.ok);
    for (int i = 0; i < 6 * 4; ++i) {
        if (kPicture[(i / 4) * 4 + 3] == 0) continue;  // colour under zero alpha is lost
        EXPECT_NEAR(again.image->getData()[i], source.image->getData()[i], 1) << "byte " << i;
    }

    const std::string rgbPath = dir + "/rgb.png";
    ASSERT_TRUE(source.image->saveToFile(rgbPath.c_str(), true));
    Decoded rgb = decode(readFile(rgbPath));
    ASSERT_TRUE(rgb.ok);
    EXPECT_FALSE(rgb.image->isPremultipliedAlpha());  // no alpha channel in the file
    EXPECT_EQ(rgb.image->getData()[5 * 4 + 3], 255);

    const std::string jpgPath = dir + "/saved.jpg";
    ASSERT_TRUE(source.image->saveToFile(jpgPath.c_str(), false));
    const Bytes jpgBytes = readFile(jpgPath);
    ASSERT_GT(jpgBytes.size(), 3u);
    EXPECT_EQ(jpgBytes[0], 0xFF);
    EXPECT_EQ(jpgBytes[1], 0xD8);

    // Nowhere to write: reported, not claimed.
    EXPECT_FALSE(source.image->saveToFile((dir + "/missing/dir/x.png").c_str(), false));
    CCImage* empty = new CCImage();
    EXPECT_FALSE(empty->saveToFile((dir + "/empty.png").c_str(), false));
    empty->release();
}

// A disk that fills while a picture is written: each write and the close are
// checked, the picture is reported not saved, and no part of it is left (a
// file size limit stands in for the full disk; its signal is ignored so that
// the writes fail instead).
TEST_F(CCImageTest, AFullDiskIsReportedNotClaimed) {
    const std::string dir = makeTempDir("image-full");
    Decoded source = decode(encodePng(3, 2, 4, rgbaPicture()));
    ASSERT_TRUE(source.ok);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = before;
    tiny.rlim_cur = 16;  // smaller than any PNG or JPEG of the picture
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    struct Case {
        const char* name;
        bool toRgb;
    };
    const Case cases[] = {{"full.png", false}, {"full-rgb.png", true}, {"full.jpg", false}};
    bool saved[3] = {};
    for (int i = 0; i < 3; ++i) saved[i] = source.image->saveToFile((dir + "/" + cases[i].name).c_str(), cases[i].toRgb);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_FALSE(saved[i]);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "a partial file was left behind";
}
