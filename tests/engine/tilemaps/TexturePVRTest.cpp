// TexturePVRTest.cpp: PVR v2 and v3 files of every uncompressed format, with
// mipmaps, plain, ".ccz" and gzip, drawn and read back; files this GPU cannot
// take and corrupt or hostile files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "TilemapTestSupport.h"
#include "platform/CCConfiguration.h"
#include "shaders/ccGLStateCache.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"
#include "textures/CCTexturePVR.h"

using namespace render_test;
using namespace tilemap_test;

namespace {

// One row per pixel format, read by the encoder, the expected-colour helper and the tests alike.
// v2Code goes into a version 2 header as a single number, while version 3 takes v3Low and v3High
// as two separate words. engineFormat is what the loaded texture must report, which need not match
// the name: BGRA8888 loads as RGBA8888.
struct Format {
    const char* name;
    uint32_t v2Code;
    uint32_t v3Low, v3High;
    int bpp;
    CCTexture2DPixelFormat engineFormat;
};

// The order matters, because tests pick rows by position: [1] is RGBA8888, [5] is RGB888 and [6]
// is A8. New formats belong at the end. The names matter too: encodePixel and shown compare them
// as text, and a capital A in one marks the format as having alpha.
const Format kFormats[] = {
    {"BGRA8888", 0x1A, 0x61726762, 0x08080808, 32, kCCTexture2DPixelFormat_RGBA8888},
    {"RGBA8888", 0x12, 0x61626772, 0x08080808, 32, kCCTexture2DPixelFormat_RGBA8888},
    {"RGBA4444", 0x10, 0x61626772, 0x04040404, 16, kCCTexture2DPixelFormat_RGBA4444},
    {"RGBA5551", 0x11, 0x61626772, 0x01050505, 16, kCCTexture2DPixelFormat_RGB5A1},
    {"RGB565", 0x13, 0x00626772, 0x00050605, 16, kCCTexture2DPixelFormat_RGB565},
    {"RGB888", 0x15, 0x00626772, 0x00080808, 24, kCCTexture2DPixelFormat_RGB888},
    {"A8", 0x1B, 0x61, 0x8, 8, kCCTexture2DPixelFormat_A8},
    {"I8", 0x16, 0x6C, 0x8, 8, kCCTexture2DPixelFormat_I8},
    {"AI88", 0x17, 0x616C, 0x0808, 16, kCCTexture2DPixelFormat_AI88},
};

// Writes the low byte first, whatever the byte order of the machine running the test: 0xFF0F
// becomes 0F FF.
void put16(Bytes& out, unsigned v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

// Appends one pixel in the byte layout of the format. The packed formats keep the top bits of each
// channel, with red in the highest bits: yellow {255, 255, 0, 255} is 0xFF0F in RGBA4444 and
// 0xFFC1 in RGBA5551. I8 and AI88 take their intensity from red alone, and A8 keeps only alpha. A
// name not listed here appends nothing, which would leave the payload empty.
void encodePixel(const Format& f, const ccColor4B& c, Bytes& out) {
    const std::string n = f.name;
    if (n == "BGRA8888") out.insert(out.end(), {c.b, c.g, c.r, c.a});
    else if (n == "RGBA8888") out.insert(out.end(), {c.r, c.g, c.b, c.a});
    else if (n == "RGBA4444") put16(out, (c.r >> 4) << 12 | (c.g >> 4) << 8 | (c.b >> 4) << 4 | c.a >> 4);
    else if (n == "RGBA5551") put16(out, (c.r >> 3) << 11 | (c.g >> 3) << 6 | (c.b >> 3) << 1 | c.a >> 7);
    else if (n == "RGB565") put16(out, (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3);
    else if (n == "RGB888") out.insert(out.end(), {c.r, c.g, c.b});
    else if (n == "A8") out.push_back(c.a);
    else if (n == "I8") out.push_back(c.r);
    else if (n == "AI88") out.insert(out.end(), {c.r, c.a});
}

// What an unblended draw of the colour shows.
Pixel shown(const Format& f, const ccColor4B& c) {
    // Must mirror what encodePixel dropped. In I8 red therefore shows as white, while green, blue
    // and cyan all show as opaque black; in A8 every opaque colour shows as {0, 0, 0, 255}.
    // Formats with fewer bits need no rounding here, because the test colours use only 0 and 255,
    // which survive the packing.
    const std::string n = f.name;
    if (n == "RGB565" || n == "RGB888") return {c.r, c.g, c.b, 255};
    if (n == "A8") return {0, 0, 0, c.a};
    if (n == "I8") return {c.r, c.r, c.r, 255};
    if (n == "AI88") return {c.r, c.r, c.r, c.a};
    return {c.r, c.g, c.b, c.a};
}

const ccColor4B kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kClear{0, 0, 0, 0},
    kYellow{255, 255, 0, 255}, kCyan{0, 255, 255, 255};

// Three levels: 4x4 quadrants red, green (top), blue, clear (bottom); 2x2
// yellow; 1x1 cyan, stored as the 2x2 block the level cutting counts.
Bytes payload(const Format& f) {
    Bytes out;
    // Rows are written top first, so y < 2 is the upper half of the picture. For RGBA8888 the
    // three blocks take 64, 16 and 16 bytes, 96 in all.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) encodePixel(f, y < 2 ? (x < 2 ? kRed : kGreen) : (x < 2 ? kBlue : kClear), out);
    }
    for (int i = 0; i < 4; ++i) encodePixel(f, kYellow, out);
    for (int i = 0; i < 4; ++i) encodePixel(f, kCyan, out);
    return out;
}

// dataLength is given apart from data so that a test can declare more or fewer bytes than the file
// holds. The header's fifth argument stays 2 however many levels the data has, so the tests vary
// the level count through dataLength: 64 bytes of 4x4 RGBA8888 is one level, 96 is three.
Bytes pvrV2(uint32_t code, uint32_t width, uint32_t height, uint32_t dataLength, bool alpha, const Bytes& data) {
    Bytes out;
    putPvrV2Header(out, code, width, height, 2, dataLength, alpha ? 0xFFu : 0u);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes pvrV3(uint32_t low, uint32_t high, uint32_t width, uint32_t height, uint32_t mipmaps, uint32_t metadata,
            const Bytes& data, uint32_t flags = 0) {
    Bytes out;
    putPvrV3Header(out, flags, low, high, width, height, mipmaps, metadata);
    // The header carries the full metadata size but at most 64 filler bytes are written, so a test
    // can claim nearly 2 GB of metadata without building such a file. For sizes up to 64 the claim
    // is true and the levels follow directly.
    out.insert(out.end(), std::min<size_t>(metadata, 64), 0xAB);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

class TexturePVRTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        dir = makeTempDir("pvr");
    }

    std::string write(const std::string& name, const Bytes& bytes) {
        writeFile(dir + "/" + name, bytes);
        return dir + "/" + name;
    }

    // Draws the texture unblended at the origin and shrunk into one pixel at (10, 10).
    void draw(CCTexture2D* texture) {
        // Clearing first keeps the pixels of the previous texture from passing for this one's.
        // With GL_ONE, GL_ZERO the texture's colour and alpha replace the target's, so the alpha
        // can be read back as well.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        ccGLBlendFunc(GL_ONE, GL_ZERO);
        texture->drawAtPoint(CCPoint(0, 0));
        // Squeezing 4 texels into 1 pixel each way asks for level log2(4) = 2, the 1x1 one, when
        // the texture samples its mipmaps.
        texture->drawInRect(CCRect(10, 10, 1, 1));
        glFinish();
    }

    std::string dir;
};

}  // namespace

TEST_F(TexturePVRTest, EveryUncompressedFormatInBothVersionsAndWrappings) {
    for (const Format& f : kFormats) {
        const Bytes data = payload(f);
        // True for names such as A8, AI88 and RGBA4444, false for RGB565, RGB888 and I8. It only
        // sets the alpha mask of the version 2 header.
        const bool alpha = std::string(f.name).find('A') != std::string::npos;
        const Bytes v2 = pvrV2(f.v2Code, 4, 4, static_cast<uint32_t>(data.size()), alpha, data);
        // The 15 bytes of metadata after the 52-byte header put the pixels at an odd offset, so
        // the reader cannot count on aligned 16-bit or 32-bit data.
        const Bytes v3 = pvrV3(f.v3Low, f.v3High, 4, 4, 3, 15, data);  // levels from byte 67
        const struct {
            std::string name;
            Bytes bytes;
        } files[] = {
            {std::string(f.name) + "-v2.pvr", v2},
            {std::string(f.name) + "-v3.pvr", v3},
            {std::string(f.name) + "-v2.pvr.ccz", cczBytes(v2)},
            {std::string(f.name) + "-v3.pvr.ccz", cczBytes(v3)},
            {std::string(f.name) + "-v2.pvr.gz", deflateBytes(v2, 31)},
            {std::string(f.name) + "-v3.PVR.GZ", deflateBytes(v3, 31)},
        };
        // Each name holds the format and the wrapping, so every path is new to the texture cache
        // and each file is really loaded. The upper-case suffix of the last one checks that the
        // case of the ending does not matter.
        for (const auto& file : files) {
            SCOPED_TRACE(file.name);
            const std::string path = write(file.name, file.bytes);
            CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(path.c_str());
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(texture->getPixelFormat(), f.engineFormat);
            EXPECT_EQ(texture->getPixelsWide(), 4u);
            EXPECT_EQ(texture->getContentSizeInPixels().height, 4);
            EXPECT_TRUE(texture->hasMipmaps());
            EXPECT_FLOAT_EQ(texture->getMaxS(), 1.0f);
            draw(texture);
            // Rows are read from the bottom up: y = 3 is the top row of the 4x4 picture and y = 1
            // lies in its lower half, so red is found at (1, 3) and blue at (1, 1).
            EXPECT_TRUE(pixelNear(readPixel(1, 3), shown(f, kRed)));
            EXPECT_TRUE(pixelNear(readPixel(3, 3), shown(f, kGreen)));
            EXPECT_TRUE(pixelNear(readPixel(1, 1), shown(f, kBlue)));
            EXPECT_TRUE(pixelNear(readPixel(3, 1), shown(f, kClear)));
            EXPECT_TRUE(pixelNear(readPixel(10, 10), shown(f, kCyan))) << "the smallest level";
        }
    }
}

// A file whose levels stop before 1 x 1 (a packer limited to fewer levels, or a
// version 2 file whose data ends between levels) still draws its picture, from
// its first level; it has no mipmaps to sample between, even when asked for
// smoothing that would use them.
TEST_F(TexturePVRTest, LevelsStoppingShortOfOnePixelDrawTheFirstLevel) {
    const Format& rgba = kFormats[1];
    const Bytes all = payload(rgba);
    // 20 pixels of 4 bytes: 64 bytes for the 4x4 level and 16 for the 2x2 one, with nothing left
    // for 1x1.
    const Bytes twoLevels(all.begin(), all.begin() + (16 + 4) * 4);
    const struct {
        const char* name;
        Bytes bytes;
    } files[] = {
        {"v2-two-of-three.pvr", pvrV2(rgba.v2Code, 4, 4, static_cast<uint32_t>(twoLevels.size()), true, twoLevels)},
        {"v3-two-of-three.pvr", pvrV3(rgba.v3Low, rgba.v3High, 4, 4, 2, 0, twoLevels)},
        {"v3-two-of-three.pvr.ccz", cczBytes(pvrV3(rgba.v3Low, rgba.v3High, 4, 4, 2, 0, twoLevels))},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(write(file.name, file.bytes).c_str());
        ASSERT_NE(texture, nullptr);
        EXPECT_FALSE(texture->hasMipmaps());
        for (bool smoothed : {false, true}) {
            SCOPED_TRACE(smoothed ? "after setAntiAliasTexParameters" : "as loaded");
            // In OpenGL a texture whose minification filter samples mipmaps is incomplete when its
            // chain stops short of 1x1 and no maximum level is set, and then its picture is not
            // drawn. The smoothing must therefore pick a filter without mipmaps here.
            if (smoothed) texture->setAntiAliasTexParameters();
            draw(texture);
            EXPECT_TRUE(pixelNear(readPixel(1, 3), shown(rgba, kRed)));
            EXPECT_TRUE(pixelNear(readPixel(3, 3), shown(rgba, kGreen)));
            EXPECT_TRUE(pixelNear(readPixel(1, 1), shown(rgba, kBlue)));
        }
    }
}

// Whether a file is packed, and how, comes from its own name: a folder whose
// name holds ".ccz" or ".gz" made every file in it be read as packed that way,
// and a plain or gzip file there failed to load.
TEST_F(TexturePVRTest, AFoldersNameSaysNothingOfItsFilesPacking) {
    const Format& rgba = kFormats[1];
    // The declared 64 bytes cover the 4x4 level alone, although the payload goes on with the
    // smaller ones.
    const Bytes plain = pvrV2(rgba.v2Code, 4, 4, 64, true, payload(rgba));
    const struct {
        const char* folder;
        const char* file;
        Bytes bytes;
    } cases[] = {
        {"pack.ccz", "plain.pvr", plain},
        {"Pack.CCZ.d", "plain.pvr", plain},
        {"pack.ccz", "zipped.pvr.gz", deflateBytes(plain, 31)},
        {"pack.gz", "packed.pvr.ccz", cczBytes(plain)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + "/" + c.file);
        // "pack.ccz" occurs twice in the table, so the second mkdir finds the folder there
        // already; EEXIST counts as success.
        ASSERT_EQ(mkdir((dir + "/" + c.folder).c_str(), 0755) == 0 || errno == EEXIST, true);
        const std::string path = write(std::string(c.folder) + "/" + c.file, c.bytes);
        CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(path.c_str());
        ASSERT_NE(texture, nullptr);
        draw(texture);
        EXPECT_TRUE(pixelNear(readPixel(1, 3), shown(rgba, kRed)));
    }
}

TEST_F(TexturePVRTest, PremultipliedAlphaAndCacheKeys) {
    const Format& rgba = kFormats[1];
    const Bytes data = payload(rgba);
    // The last argument, flags 2, marks the pixels as premultiplied in the file itself. The
    // class-wide flag is turned off before the load, so a true answer can only come from the file.
    const std::string v3 = write("p.pvr", pvrV3(rgba.v3Low, rgba.v3High, 4, 4, 1, 0, data, 2));
    const std::string v2 = write("q.pvr", pvrV2(rgba.v2Code, 4, 4, 64, true, data));
    CCTexture2D::PVRImagesHavePremultipliedAlpha(false);
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addPVRImage(v3.c_str());
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->hasPremultipliedAlpha()) << "a version 3 file says so itself";
    EXPECT_FALSE(texture->hasMipmaps());
    // Asking again for the same path must return the very same object, not a second texture.
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->addPVRImage(v3.c_str()), texture);
    CCTexture2D::PVRImagesHavePremultipliedAlpha(true);
    CCTexture2D* second = CCTextureCache::sharedTextureCache()->addPVRImage(v2.c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->hasPremultipliedAlpha()) << "version 2 files follow the class-wide flag";
    // The flag is shared by the whole class and would otherwise carry over into tests that run
    // later.
    CCTexture2D::PVRImagesHavePremultipliedAlpha(false);
}

// The run's profile counts the GL memory of textures read from PVR files as
// it does that of pictures: every level's bytes while the texture lives, none
// after, and a texture made again from a file gives up what it held before.
TEST_F(TexturePVRTest, TextureBytesCountEveryLevelOfAFile) {
    // The payload always holds all three levels; the header's level count decides how many are
    // uploaded and counted. RGB888 counts 3 bytes a pixel, 63 for three levels, and A8 with two
    // levels counts 20.
    const struct {
        const Format* format;
        uint32_t levels;
        size_t bytes;  // 4x4, then 2x2, then 1x1
    } cases[] = {{&kFormats[1], 3, (16 + 4 + 1) * 4}, {&kFormats[1], 1, 16 * 4},
                 {&kFormats[5], 3, (16 + 4 + 1) * 3}, {&kFormats[6], 2, 16 + 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format->name << ", " << c.levels << " levels");
        const std::string path =
            write("bytes.pvr", pvrV3(c.format->v3Low, c.format->v3High, 4, 4, c.levels, 0, payload(*c.format)));
        const std::size_t before = CCTexture2D::totalTextureBytes();
        // Made directly, not through the texture cache: every case writes the same path, which the
        // cache would answer with the earlier texture. It also leaves this test the sole owner, so
        // the release below frees the texture.
        CCTexture2D* texture = new CCTexture2D();
        ASSERT_TRUE(texture->initWithPVRFile(path.c_str()));
        EXPECT_EQ(CCTexture2D::totalTextureBytes(), before + c.bytes);
        // 256 bytes of a different size and origin: the total must become the baseline plus 256,
        // not plus 256 and the file's bytes.
        Bytes pixels(8 * 8 * 4, 0x80);
        ASSERT_TRUE(texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 8, 8, CCSize(8, 8)));
        EXPECT_EQ(CCTexture2D::totalTextureBytes(), before + pixels.size());
        ASSERT_TRUE(texture->initWithPVRFile(path.c_str()));
        EXPECT_EQ(CCTexture2D::totalTextureBytes(), before + c.bytes) << "made again from the file";
        texture->release();
        EXPECT_EQ(CCTexture2D::totalTextureBytes(), before);
    }
}

// The upload binds through the state cache: a texture bound before the load
// is bound again when next asked for.
TEST_F(TexturePVRTest, LoadingKeepsTheBoundTextureCacheTrue) {
    Bytes green(4 * 4 * 4, 0);
    for (size_t i = 0; i < green.size(); i += 4) green[i + 1] = green[i + 3] = 255;
    CCTexture2D* plain = new CCTexture2D();
    plain->initWithData(green.data(), kCCTexture2DPixelFormat_RGBA8888, 4, 4, CCSize(4, 4));
    plain->autorelease();
    // Leaves plain as the texture the state cache believes is bound. If the load below bound its
    // own texture behind the cache's back, the second draw would skip the bind and sample the PVR
    // picture, giving red at (1, 3) instead of green.
    draw(plain);
    CCTexturePVR* pvr = new CCTexturePVR();
    ASSERT_TRUE(pvr->initWithContentsOfFile(
        write("r.pvr", pvrV2(kFormats[1].v2Code, 4, 4, 64, true, payload(kFormats[1]))).c_str()));
    draw(plain);
    EXPECT_TRUE(pixelNear(readPixel(1, 3), Pixel{0, 255, 0, 255}));
    // Released only after the second draw, since deleting a bound GL texture unbinds it and would
    // change what that draw tests.
    pvr->release();
}

// Files arrive by hot update: each of these is refused (null texture), never
// read past its end.
TEST_F(TexturePVRTest, CorruptHostileAndUnsupportedFiles) {
    const Format& rgba = kFormats[1];
    const Bytes data = payload(rgba);
    Bytes seventeen;
    // In a 1x1 picture each level counts as a 2x2 block of 16 bytes, so these 272 bytes make 17
    // levels.
    for (int i = 0; i < 17 * 4; ++i) encodePixel(rgba, kRed, seventeen);  // 17 levels of 2x2 blocks
    Bytes v3short = pvrV3(rgba.v3Low, rgba.v3High, 4, 4, 1, 0, {});
    // One byte short of the 52-byte version 3 header.
    v3short.resize(51);
    Bytes corruptCcz = cczBytes(pvrV2(rgba.v2Code, 4, 4, 64, true, data));
    corruptCcz.resize(corruptCcz.size() - 10);
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Most cases break one thing and leave the rest plausible. "v2-first-level-short" declares 40
    // bytes where 4x4 RGBA needs 64, although the file holds 96: the declared length must count.
    // "v3-level-past-the-end" has the whole first level but only 6 of the second's 16 bytes.
    // "v2-pvrtc4" carries a full chain at half a byte a pixel, 2048 + 512 + 128 and then four
    // levels at the 32-byte minimum, so its length gives no cause for refusal.
    const Case cases[] = {
        {"empty.pvr", {}},
        {"short.pvr", Bytes(10, 'P')},
        {"v3-51-bytes.pvr", v3short},
        {"v2-data-past-the-end.pvr", pvrV2(rgba.v2Code, 4, 4, 1u << 30, true, Bytes(data.begin(), data.begin() + 20))},
        {"v2-first-level-short.pvr", pvrV2(rgba.v2Code, 4, 4, 40, true, data)},
        {"v2-seventeen-levels.pvr", pvrV2(rgba.v2Code, 1, 1, static_cast<uint32_t>(seventeen.size()), true, seventeen)},
        {"v2-unknown-format.pvr", pvrV2(0x77, 4, 4, 64, true, data)},
        {"v2-pvrtc4.pvr", pvrV2(0x19, 64, 64, 2048 + 512 + 128 + 32 * 4, true, Bytes(2048 + 512 + 128 + 32 * 4, 0))},
        {"v2-zero-width.pvr", pvrV2(rgba.v2Code, 0, 4, 64, true, data)},
        {"v2-too-wide.pvr", pvrV2(rgba.v2Code, 1u << 20, 1, 64, true, data)},
        {"v3-seventeen-mipmaps.pvr", pvrV3(rgba.v3Low, rgba.v3High, 4, 4, 17, 0, data)},
        {"v3-metadata-past-the-end.pvr", pvrV3(rgba.v3Low, rgba.v3High, 4, 4, 1, 0x7FFFFFF0, data)},
        {"v3-level-past-the-end.pvr", pvrV3(rgba.v3Low, rgba.v3High, 4, 4, 3, 0, Bytes(data.begin(), data.begin() + 70))},
        {"v3-pvrtc.pvr", pvrV3(3, 0, 8, 8, 1, 0, Bytes(64, 0))},
        {"v3-unknown-format.pvr", pvrV3(0x1234, 0x5678, 4, 4, 1, 0, data)},
        {"corrupt.pvr.ccz", corruptCcz},
        {"corrupt.pvr.gz", Bytes(64, 0x1f)},
        {"image.pkm", Bytes(64, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.name, c.bytes);
        EXPECT_EQ(CCTextureCache::sharedTextureCache()->addImage(path.c_str()), nullptr);
        // The loader is also called directly, since the cache may turn a file down before the
        // loader sees it. A name of 0 shows that the failed load left no GL texture on the object,
        // which still has to be released.
        CCTexturePVR* pvr = new CCTexturePVR();
        EXPECT_FALSE(pvr->initWithContentsOfFile(path.c_str()));
        EXPECT_EQ(pvr->getName(), 0u);
        pvr->release();
    }
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->addPVRImage((dir + "/missing.pvr").c_str()), nullptr);
    EXPECT_EQ(CCTexturePVR::create(nullptr), nullptr);

    // A version 2 file of a size that is no power of two is taken where the
    // GPU can take it.
    Bytes odd;
    // 3 x 5 pixels of 4 bytes make the 60 bytes declared below, a single level.
    for (int i = 0; i < 15; ++i) encodePixel(rgba, kRed, odd);
    CCTexture2D* npot = CCTextureCache::sharedTextureCache()->addImage(write("odd.pvr", pvrV2(rgba.v2Code, 3, 5, 60, true, odd)).c_str());
    // Compares the two answers instead of expecting a texture, so the test holds on GPUs with and
    // without support for such sizes.
    EXPECT_EQ(npot != nullptr, CCConfiguration::sharedConfiguration()->supportsNPOT());
}
