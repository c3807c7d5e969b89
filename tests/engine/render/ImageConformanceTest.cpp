// ImageConformanceTest.cpp: what a decoded picture reports and holds for the
// less common kinds of each format (16-bit and grey PNG, palettes with
// transparency, grey TIFF with alpha), built byte by byte here; what a
// node's components see of each other as they are taken off; the camera's text.
#include <gtest/gtest.h>

#include <tiffio.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cfloat>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "nodes/CCCamera.h"
#include "nodes/CCComponent.h"
#include "nodes/CCNode.h"
#include "platform/CCImage.h"
#include "support/RenderTestSupport.h"

using namespace render_test;

namespace {

void putBE32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

void pngChunk(Bytes& out, const char* type, const Bytes& body) {
    putBE32(out, static_cast<std::uint32_t>(body.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    putBE32(out, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// A PNG of the given colour type and bit depth; `rows` holds the samples of
// each row without the filter byte, big-endian for 16 bits. Extra chunks
// (PLTE, tRNS, gAMA) go before the image data.
Bytes buildPng(int width, int height, int colourType, int bitDepth, const Bytes& rows,
               const std::vector<std::pair<const char*, Bytes>>& extra = {}) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    putBE32(header, static_cast<std::uint32_t>(width));
    putBE32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {static_cast<unsigned char>(bitDepth), static_cast<unsigned char>(colourType), 0, 0, 0});
    pngChunk(out, "IHDR", header);
    for (const auto& chunk : extra) pngChunk(out, chunk.first, chunk.second);
    const size_t rowBytes = rows.size() / static_cast<size_t>(height);
    Bytes raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        raw.insert(raw.end(), rows.begin() + static_cast<long>(y * rowBytes),
                   rows.begin() + static_cast<long>((y + 1) * rowBytes));
    }
    uLongf packedLength = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(packedLength);
    EXPECT_EQ(compress(packed.data(), &packedLength, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
    packed.resize(packedLength);
    pngChunk(out, "IDAT", packed);
    pngChunk(out, "IEND", {});
    return out;
}

// A decoded picture of two pixels side by side: 8 bits, RGBA, flagged
// premultiplied as `premultipliedAlpha` says, holding first and second (to 1).
void expectTwoPixels(const Decoded& d, bool premultipliedAlpha, const Pixel& first, const Pixel& second) {
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image->getWidth(), 2);
    EXPECT_EQ(d.image->getHeight(), 1);
    EXPECT_EQ(d.image->getBitsPerComponent(), 8);
    EXPECT_TRUE(d.image->hasAlpha());
    EXPECT_EQ(d.image->isPremultipliedAlpha(), premultipliedAlpha);
    const unsigned char* data = d.image->getData();
    const Pixel* want[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        const Pixel got{data[i * 4], data[i * 4 + 1], data[i * 4 + 2], data[i * 4 + 3]};
        EXPECT_TRUE(pixelNear(got, *want[i], 1)) << "pixel " << i;
    }
}

class ImageConformanceTest : public RenderTest {};

}  // namespace

// Every kind of PNG comes out as 8-bit RGBA with the samples the file holds:
// 16-bit samples keep their high byte (no gamma is applied to a file that
// names none), grey spreads over R, G and B, and alpha (an alpha channel or a
// tRNS chunk) is premultiplied and flagged.
TEST_F(ImageConformanceTest, EveryKindOfPngDecodesToItsSamples) {
    struct Case {
        const char* name;
        Bytes png;
        Pixel first, second;  // straight colours of the two pixels
        bool alpha;
    };
    const Case cases[] = {
        {"rgb 16-bit", buildPng(2, 1, 2, 16, {0x80, 0x80, 0x40, 0x40, 0xC0, 0xC0, /**/ 0x20, 0x20, 0xFF, 0xFF, 0x00, 0x00}),
         {0x80, 0x40, 0xC0, 255}, {0x20, 0xFF, 0x00, 255}, false},
        {"rgba 16-bit", buildPng(2, 1, 6, 16, {0x80, 0x80, 0x40, 0x40, 0xC0, 0xC0, 0xFF, 0xFF,
                                               /**/ 0x20, 0x20, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80}),
         {0x80, 0x40, 0xC0, 255}, {0x20, 0xFF, 0x00, 0x80}, true},
        {"grey 16-bit", buildPng(2, 1, 0, 16, {0x80, 0x80, 0x33, 0x33}), {0x80, 0x80, 0x80, 255}, {0x33, 0x33, 0x33, 255},
         false},
        {"grey 8-bit", buildPng(2, 1, 0, 8, {0x80, 0x33}), {0x80, 0x80, 0x80, 255}, {0x33, 0x33, 0x33, 255}, false},
        {"grey and alpha 8-bit", buildPng(2, 1, 4, 8, {0x80, 0xFF, 0xC8, 0x40}), {0x80, 0x80, 0x80, 255},
         {0xC8, 0xC8, 0xC8, 0x40}, true},
        {"grey 2-bit", buildPng(2, 1, 0, 2, {0xB0}), {0xAA, 0xAA, 0xAA, 255}, {0xFF, 0xFF, 0xFF, 255}, false},
        {"grey and alpha 16-bit", buildPng(2, 1, 4, 16, {0x80, 0x80, 0xFF, 0xFF, 0xC8, 0xC8, 0x40, 0x40}),
         {0x80, 0x80, 0x80, 255}, {0xC8, 0xC8, 0xC8, 0x40}, true},
        {"palette", buildPng(2, 1, 3, 8, {1, 0}, {{"PLTE", {10, 20, 30, 200, 100, 50}}}), {200, 100, 50, 255},
         {10, 20, 30, 255}, false},
        {"palette with tRNS", buildPng(2, 1, 3, 8, {0, 1}, {{"PLTE", {10, 20, 30, 200, 100, 50}}, {"tRNS", {255, 0x40}}}),
         {10, 20, 30, 255}, {200, 100, 50, 0x40}, true},
        {"rgb with tRNS colour", buildPng(2, 1, 2, 8, {1, 2, 3, 9, 8, 7}, {{"tRNS", {0, 1, 0, 2, 0, 3}}}), {0, 0, 0, 0},
         {9, 8, 7, 255}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto premultipliedPixel = [](const Pixel& w) {
            const unsigned int a = static_cast<unsigned int>(w.a);
            return Pixel{static_cast<int>(premultiplied(w.r, a)), static_cast<int>(premultiplied(w.g, a)),
                         static_cast<int>(premultiplied(w.b, a)), w.a};
        };
        expectTwoPixels(decode(c.png, CCImage::kFmtPng), c.alpha, premultipliedPixel(c.first),
                        premultipliedPixel(c.second));
    }
}

namespace {

// A one-row TIFF: `samples` per pixel of `bits` bits (8 or 16, 16 stored in
// the machine's order as libtiff expects), photometric `photometric`, with
// one extra sample of kind `extra` when the pixels have one more sample than
// the colour needs.
Bytes buildTiff(int width, int samples, int bits, int photometric, int extra, const Bytes& row) {
    const std::string path = makeTempDir("tiff-kinds") + "/picture.tif";
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(tiff, nullptr);
    if (tiff == nullptr) return Bytes();
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 1u);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(samples));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(bits));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, static_cast<uint16_t>(photometric));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    const int colour = photometric == PHOTOMETRIC_RGB ? 3 : 1;
    if (samples > colour) {
        const uint16_t kind = static_cast<uint16_t>(extra);
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    TIFFWriteScanline(tiff, const_cast<unsigned char*>(row.data()), 0, 0);
    TIFFClose(tiff);
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes samples16(std::initializer_list<std::uint16_t> values) {
    Bytes out;
    for (std::uint16_t v : values) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(&v);
        out.insert(out.end(), p, p + 2);
    }
    return out;
}

}  // namespace

// TIFF the same way: whatever the photometric, depth and kind of alpha, the
// picture holds premultiplied colour exactly when it says so. A file whose
// alpha is already associated keeps its colour as stored.
TEST_F(ImageConformanceTest, EveryKindOfTiffHoldsWhatItReports) {
    struct Case {
        const char* name;
        Bytes tiff;
        Pixel first, second;  // the colours the picture should hold, premultiplied where it has alpha
        bool alpha;
    };
    const int kGrey = PHOTOMETRIC_MINISBLACK;
    const int kRgb = PHOTOMETRIC_RGB;
    const Case cases[] = {
        {"grey", buildTiff(2, 1, 8, kGrey, 0, {0x80, 0x33}), {0x80, 0x80, 0x80, 255}, {0x33, 0x33, 0x33, 255}, false},
        {"grey and straight alpha", buildTiff(2, 2, 8, kGrey, EXTRASAMPLE_UNASSALPHA, {0x80, 0xFF, 0xC8, 0x40}),
         {0x80, 0x80, 0x80, 255}, {0x32, 0x32, 0x32, 0x40}, true},
        {"grey and associated alpha", buildTiff(2, 2, 8, kGrey, EXTRASAMPLE_ASSOCALPHA, {0x80, 0xFF, 0x32, 0x40}),
         {0x80, 0x80, 0x80, 255}, {0x32, 0x32, 0x32, 0x40}, true},
        {"grey 16-bit and straight alpha",
         buildTiff(2, 2, 16, kGrey, EXTRASAMPLE_UNASSALPHA, samples16({0x8000, 0xFFFF, 0xC800, 0x4000})),
         {0x80, 0x80, 0x80, 255}, {0x32, 0x32, 0x32, 0x40}, true},
        {"grey 16-bit and associated alpha",
         buildTiff(2, 2, 16, kGrey, EXTRASAMPLE_ASSOCALPHA, samples16({0x8000, 0xFFFF, 0x3200, 0x4000})),
         {0x80, 0x80, 0x80, 255}, {0x32, 0x32, 0x32, 0x40}, true},
        {"white-is-zero grey and straight alpha",
         buildTiff(2, 2, 8, PHOTOMETRIC_MINISWHITE, EXTRASAMPLE_UNASSALPHA, {0x7F, 0xFF, 0x37, 0x40}),
         {0x80, 0x80, 0x80, 255}, {0x32, 0x32, 0x32, 0x40}, true},
        {"rgb and straight alpha", buildTiff(2, 4, 8, kRgb, EXTRASAMPLE_UNASSALPHA, {10, 20, 30, 255, 200, 100, 50, 0x80}),
         {10, 20, 30, 255}, {100, 50, 25, 0x80}, true},
        {"rgb and associated alpha", buildTiff(2, 4, 8, kRgb, EXTRASAMPLE_ASSOCALPHA, {10, 20, 30, 255, 100, 50, 25, 0x80}),
         {10, 20, 30, 255}, {100, 50, 25, 0x80}, true},
        {"rgb 16-bit and straight alpha",
         buildTiff(2, 4, 16, kRgb, EXTRASAMPLE_UNASSALPHA,
                   samples16({0x0A00, 0x1400, 0x1E00, 0xFFFF, 0xC800, 0x6400, 0x3200, 0x8000})),
         {10, 20, 30, 255}, {100, 50, 25, 0x80}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectTwoPixels(decode(c.tiff, CCImage::kFmtTiff), c.alpha, c.first, c.second);
    }
}

namespace {

Bytes buildLossyWebp(const Bytes& rgba) {
    uint8_t* output = nullptr;
    const size_t size = WebPEncodeRGBA(rgba.data(), 8, 8, 8 * 4, 90, &output);
    Bytes out(output, output + size);
    WebPFree(output);
    return out;
}

Bytes flat(const Bytes& sample, int count) {
    Bytes out;
    for (int i = 0; i < count; ++i) out.insert(out.end(), sample.begin(), sample.end());
    return out;
}

}  // namespace

// The lossy formats: every kind says 8 bits, has alpha, and is premultiplied
// never (JPEG has no alpha; WebP decodes straight), and holds its colour
// within what the compression loses.
TEST_F(ImageConformanceTest, EveryKindOfJpegAndWebpReportsTheSameWay) {
    struct Case {
        const char* name;
        Bytes bytes;
        CCImage::EImageFormat format;
        Pixel colour;
        int tolerance;
    };
    const Case cases[] = {
        {"jpeg rgb", encodeJpeg(8, 8, flat({200, 100, 50}, 64), 3), CCImage::kFmtJpg, {200, 100, 50, 255}, 3},
        {"jpeg grey", encodeJpeg(8, 8, flat({90}, 64), 1), CCImage::kFmtJpg, {90, 90, 90, 255}, 1},
        // Adobe CMYK is stored inverted: 255 is no ink. No ink but 50% black.
        {"jpeg cmyk", encodeJpeg(8, 8, flat({255, 255, 255, 127}, 64), 4), CCImage::kFmtJpg, {127, 127, 127, 255}, 3},
        {"webp lossless", encodeWebp(8, 8, flat({200, 100, 50, 128}, 64)), CCImage::kFmtWebp, {200, 100, 50, 128}, 0},
        {"webp lossy", buildLossyWebp(flat({200, 100, 50, 255}, 64)), CCImage::kFmtWebp, {200, 100, 50, 255}, 6},
        {"webp lossy with alpha", buildLossyWebp(flat({200, 100, 50, 128}, 64)), CCImage::kFmtWebp,
         {200, 100, 50, 128}, 6},
        {"webp found by its bytes", encodeWebp(8, 8, flat({200, 100, 50, 128}, 64)), CCImage::kFmtUnKnown,
         {200, 100, 50, 128}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = decode(c.bytes, c.format);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.image->getWidth(), 8);
        EXPECT_EQ(d.image->getHeight(), 8);
        EXPECT_EQ(d.image->getDataLen(), 64);
        EXPECT_EQ(d.image->getBitsPerComponent(), 8);
        EXPECT_TRUE(d.image->hasAlpha());
        EXPECT_FALSE(d.image->isPremultipliedAlpha());
        const unsigned char* data = d.image->getData();
        for (int i : {0, 27, 63}) {
            const Pixel got{data[i * 4], data[i * 4 + 1], data[i * 4 + 2], data[i * 4 + 3]};
            EXPECT_TRUE(pixelNear(got, c.colour, c.tolerance)) << "pixel " << i;
        }
    }
}

namespace {

// Notes, as it leaves, which of the node's components it can still reach.
class SiblingWatcher : public CCComponent {
public:
    static SiblingWatcher* create(const char* name, std::string* log, const char* removeOnExit = nullptr) {
        SiblingWatcher* com = new SiblingWatcher();
        com->init();
        com->setName(name);
        com->m_log = log;
        com->m_removeOnExit = removeOnExit;
        com->autorelease();
        return com;
    }
    void onExit() override {
        CCNode* owner = getOwner();
        *m_log += std::string(getName()) + (owner != nullptr ? " leaves, sees" : " leaves without owner, sees");
        for (const char* name : {"a", "b", "c"}) {
            if (owner != nullptr && owner->getComponent(name) != nullptr) *m_log += std::string(" ") + name;
        }
        *m_log += "; ";
        if (owner != nullptr && m_removeOnExit != nullptr) owner->removeComponent(m_removeOnExit);
    }

private:
    std::string* m_log = nullptr;
    const char* m_removeOnExit = nullptr;
};

}  // namespace

// Taking every component off goes through them one by one in the order they
// were added: each is taken out of the node, told, and let go before the next,
// so one that leaves still reaches those not yet gone (and may take one off
// itself, which then leaves once).
TEST_F(ImageConformanceTest, ComponentsLeaveOneByOneInTheirOrder) {
    struct Case {
        const char* name;
        const char* removedByA;
        const char* log;
    };
    const Case cases[] = {
        {"plain", nullptr, "a leaves, sees b c; b leaves, sees c; c leaves, sees; "},
        {"a takes c off", "c", "a leaves, sees b c; c leaves, sees b c; b leaves, sees; "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string log;
        CCNode* node = CCNode::create();
        node->retain();
        for (const char* name : {"a", "b", "c"}) {
            ASSERT_TRUE(node->addComponent(
                SiblingWatcher::create(name, &log, std::string(name) == "a" ? c.removedByA : nullptr)));
        }
        node->removeAllComponents();
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(node->getComponent("a"), nullptr);
        node->release();
    }
}

namespace {

// Counts its onExit calls; on the first it does what the case asks of its owner.
class ReentrantLeaver : public CCComponent {
public:
    enum Deed { kRemoveAll, kRemoveItself };
    static ReentrantLeaver* create(const char* name, Deed deed, int* exits) {
        ReentrantLeaver* com = new ReentrantLeaver();
        com->init();
        com->setName(name);
        com->m_deed = deed;
        com->m_exits = exits;
        com->autorelease();
        return com;
    }
    void onExit() override {
        if (++*m_exits > 1) return;
        CCNode* owner = getOwner();
        if (owner == nullptr) return;
        switch (m_deed) {
            case kRemoveAll: owner->removeAllComponents(); break;
            case kRemoveItself: owner->removeComponent(getName()); break;
        }
    }

private:
    Deed m_deed = kRemoveAll;
    int* m_exits = nullptr;
};

}  // namespace

// A component taken off by name is told once, whatever its onExit does to its
// owner's components.
TEST_F(ImageConformanceTest, AComponentTakenOffByNameIsToldOnce) {
    const struct {
        const char* name;
        ReentrantLeaver::Deed deed;
    } cases[] = {
        {"takes every component off", ReentrantLeaver::kRemoveAll},
        {"takes itself off again", ReentrantLeaver::kRemoveItself},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int exits = 0;
        CCNode* node = CCNode::create();
        node->retain();
        ReentrantLeaver* leaver = ReentrantLeaver::create("x", c.deed, &exits);
        ASSERT_TRUE(node->addComponent(leaver));
        EXPECT_TRUE(node->removeComponent("x"));
        EXPECT_EQ(exits, 1);
        EXPECT_EQ(node->getComponent("x"), nullptr);
        EXPECT_EQ(leaver->getOwner(), nullptr);
        node->release();
    }
}

// The camera describes its centre whatever floats a script gave it.
TEST_F(ImageConformanceTest, CameraDescriptionShowsAnyCentre) {
    CCCamera* camera = new CCCamera();
    const std::string max = "340282346638528859811704183484516925440.00";
    struct Case {
        float x, y, z;
        std::string text;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, "<CCCamera | center = (0.00,0.00,0.00)>"},
        {1.5f, -2.25f, 415.0f, "<CCCamera | center = (1.50,-2.25,415.00)>"},
        {-FLT_MAX, -FLT_MAX, -FLT_MAX, "<CCCamera | center = (-" + max + ",-" + max + ",-" + max + ")>"},
    };
    for (const Case& c : cases) {
        camera->setCenterXYZ(c.x, c.y, c.z);
        EXPECT_EQ(std::string(camera->description()), c.text);
    }
    camera->release();
}
