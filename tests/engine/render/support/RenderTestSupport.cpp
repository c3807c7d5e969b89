// RenderTestSupport.cpp: the GL context, the render fixture and the fixture encoders.
#include "support/RenderTestSupport.h"

#include <png.h>
#include <stdio.h>  // jpeglib.h needs FILE declared first
#include <jpeglib.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "base/CCAutoreleasePool.h"
#include "director/CCDirector.h"
#include "math/MatrixStack.h"
#include "platform/CCConfiguration.h"
#include "platform/PlatformWindow.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "nodes/CCNode.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

namespace {

// The window lives in a function-local static, built empty on the first call, so the environment,
// which is registered during static initialisation, and the fixture share one slot whatever the
// initialisation order. It stays null until RenderEnvironment::SetUp opens it.
std::unique_ptr<PlatformWindow>& window() {
    static std::unique_ptr<PlatformWindow> instance;
    return instance;
}

// Adapts the window's member lookup to a plain callback: `user` must be the PlatformWindow that
// ccLoadGLExtensions was given.
void* loadProc(const char* name, void* user) {
    return static_cast<PlatformWindow*>(user)->glProc(name);
}

// One context for the whole executable; the engine's singletons are purged at the
// end so that leak checking sees nothing of ours.
class RenderEnvironment : public ::testing::Environment {
public:
    // The order matters: the context has to be current before extension entry points are loaded
    // and the GPU is queried. If the window can't be opened, the assertion returns early and the
    // slot stays null, which RenderTest::SetUp then reports for each test.
    void SetUp() override {
        PlatformWindowConfig config;
        config.width = render_test::kTargetWidth;
        config.height = render_test::kTargetHeight;
        config.headless = true;
        config.depthBits = 24;
        config.stencilBits = 8;
        std::string error;
        window() = openPlatformWindow(config, error);
        ASSERT_TRUE(window() != nullptr) << error;
        window()->makeCurrent();
        ccLoadGLExtensions(loadProc, window().get());
        CCConfiguration::sharedConfiguration()->gatherGPUInfo();
    }

    // Releases run from users to owners: pooled objects first, then the director, then the shared
    // caches and the pool manager. The window goes last, because deleting textures and shader
    // programs needs the context it holds.
    void TearDown() override {
        CCPoolManager::sharedPoolManager()->finalize();
        // Ending the director purges it with the caches it owns on its next pass.
        if (CCDirector* director = CCDirector::sharedDirectorIfAny()) {
            director->end();
            director->mainLoop();
        }
        CCTextureCache::purgeSharedTextureCache();
        CCShaderCache::purgeSharedShaderCache();
        CCConfiguration::purgeConfiguration();
        CCPoolManager::purgePoolManager();
        window().reset();
    }
};

// Registration happens in a static initialiser, before the tests run. GoogleTest takes ownership
// of the environment and deletes it, so nothing here may.
const ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new RenderEnvironment());

}  // namespace

namespace render_test {

// Every pixel takes four bytes, so a 2 x 2 image gives 16 bytes filled in four passes. A zero
// width or height gives an empty buffer.
Bytes solidPixels(int width, int height, ccColor4B color) {
    Bytes pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = color.r;
        pixels[i + 1] = color.g;
        pixels[i + 2] = color.b;
        pixels[i + 3] = color.a;
    }
    return pixels;
}

// Any channel count other than 4 is encoded as RGB, so `pixels` must hold width * height *
// channels bytes with no padding between rows.
Bytes encodePng(int width, int height, int channels, const Bytes& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports the size needed, which then sizes `out` for the real
    // write. The row stride of 0 tells it that rows are tightly packed.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    Bytes out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
    out.resize(size);
    return out;
}

ccV3F_C4B_T2F_Quad columnQuad(float x0, float x1) {
    ccV3F_C4B_T2F_Quad q;
    // Zeroes the whole struct first, so bytes the assignments below don't reach, such as padding,
    // have a fixed value.
    std::memset(&q, 0, sizeof(q));
    q.bl.vertices = vertex3(x0, 0, 0);
    q.br.vertices = vertex3(x1, 0, 0);
    q.tl.vertices = vertex3(x0, kTargetHeight, 0);
    q.tr.vertices = vertex3(x1, kTargetHeight, 0);
    q.bl.texCoords = q.br.texCoords = q.tl.texCoords = q.tr.texCoords = tex2(0.1f, 0.1f);
    q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = ccc4(255, 255, 255, 255);
    return q;
}

Bytes encodeJpeg(int width, int height, const Bytes& samples, int components) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The standard error manager ends the process on a fatal libjpeg error, so no return codes are
    // checked below.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer and enlarges it as needed; `buffer` and `size` are final
    // only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    // The defaults depend on in_color_space, so that has to be set first. Quality 100 keeps the
    // loss small, but the samples don't necessarily come back exact.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // jpeg_write_scanlines advances next_scanline, which ends the loop. For an RGB image 10
        // pixels wide, row 2 starts at byte 2 * 10 * 3 = 60.
        JSAMPROW row = const_cast<unsigned char*>(samples.data()) +
                       static_cast<size_t>(info.next_scanline) * width * components;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    // jpeg_destroy_compress leaves the memory destination's buffer to the caller, so it is freed
    // here, after the copy.
    free(buffer);
    return out;
}

// Encodes through a file in a fresh temporary directory and reads that file back.
Bytes encodeTiff(int width, int height, int channels, const Bytes& pixels) {
    const std::string dir = makeTempDir("tiff");
    const std::string path = dir + "/fixture.tif";
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(tiff, nullptr);
    // A function that returns a value can't use a fatal ASSERT, so a failed open is recorded by
    // the EXPECT above and gives empty bytes.
    if (tiff == nullptr) return Bytes();
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(channels));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(8));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // The fourth sample has to be declared as unassociated alpha, so that readers know the colours
    // are not premultiplied.
    if (channels == 4) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    for (int row = 0; row < height; ++row) {
        TIFFWriteScanline(tiff,
                          const_cast<unsigned char*>(pixels.data()) +
                              static_cast<size_t>(row) * width * channels,
                          static_cast<uint32_t>(row), 0);
    }
    // Closing flushes the data and writes the image directory, so the file is complete only after
    // this.
    TIFFClose(tiff);
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes encodeWebp(int width, int height, const Bytes& rgba) {
    uint8_t* output = nullptr;
    // The stride is in bytes, four for each pixel. The encoder allocates `output`, which must go
    // back through WebPFree once copied; a failed encode returns 0 and gives an empty vector.
    const size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &output);
    Bytes out(output, output + size);
    WebPFree(output);
    return out;
}

// The 18-byte header stores sizes as little-endian 16-bit values: a width of 300 becomes 44, 1.
// Neither dimension may exceed 65535. The zero descriptor byte means a bottom-left origin, which
// is why rows are written last to first, and pixels go out as B, G, R and then alpha.
Bytes encodeTga(int width, int height, int channels, const Bytes& pixels) {
    Bytes out(18, 0);
    out[2] = 2;
    out[12] = static_cast<unsigned char>(width & 0xFF);
    out[13] = static_cast<unsigned char>(width >> 8);
    out[14] = static_cast<unsigned char>(height & 0xFF);
    out[15] = static_cast<unsigned char>(height >> 8);
    out[16] = static_cast<unsigned char>(channels * 8);
    for (int row = height - 1; row >= 0; --row) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = &pixels[(static_cast<size_t>(row) * width + x) * channels];
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
            if (channels == 4) out.push_back(p[3]);
        }
    }
    return out;
}

// Adding 127 before dividing rounds to nearest: c = 100, a = 129 gives 13027 / 255 = 51, where
// plain division of 12900 would give 50.
unsigned int premultiplied(unsigned int c, unsigned int a) { return (c * a + 127) / 255; }

// The image is returned even when decoding fails, so check `ok` first. It belongs to the current
// autorelease pool, which the fixture pops in TearDown; retain it to keep it longer.
Decoded decode(Bytes bytes, CCImage::EImageFormat format) {
    CCImage* image = new CCImage();
    image->autorelease();
    const bool ok = image->initWithImageData(bytes.data(), static_cast<int>(bytes.size()), format);
    return Decoded{ok, image};
}

std::string makeTempDir(const std::string& name) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/render-" + name + "-XXXXXX";
    // mkdtemp replaces the X characters in place, so `pattern` itself becomes the directory's
    // path.
    char* made = mkdtemp(&pattern[0]);
    EXPECT_NE(made, nullptr);
    return pattern;
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

CCTexture2D* makeQuadrantTexture(int half) {
    const int size = half * 2;
    Bytes pixels(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Row 0 of the upload is the top of the texture (texture v = 0).
            ccColor4B c;
            // With half = 2 the texture is 4 x 4, and the texel at x = 2, y = 1 falls in the upper
            // right, so it is green.
            if (y < half) c = x < half ? ccc4(255, 0, 0, 255) : ccc4(0, 255, 0, 255);
            else c = x < half ? ccc4(0, 0, 255, 255) : ccc4(255, 255, 255, 255);
            unsigned char* p = &pixels[(static_cast<size_t>(y) * size + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888,
                          static_cast<unsigned int>(size), static_cast<unsigned int>(size),
                          CCSize(static_cast<float>(size), static_cast<float>(size)));
    // Nearest sampling keeps neighbouring quadrants from blending at their shared edges.
    texture->setAliasTexParameters();
    texture->autorelease();
    return texture;
}

void PrintTo(const Pixel& p, std::ostream* os) {
    *os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

bool operator==(const Pixel& a, const Pixel& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

::testing::AssertionResult pixelNear(const Pixel& actual, const Pixel& expected, int tolerance) {
    // The bound is inclusive: with a tolerance of 2, 253 matches 255 but 252 does not.
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance && std::abs(actual.a - expected.a) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    std::ostringstream os;
    PrintTo(actual, &os);
    os << " is not within " << tolerance << " of ";
    PrintTo(expected, &os);
    return ::testing::AssertionFailure() << os.str();
}

// GL reports the 2D binding of the active unit only, so the unit is switched for the query and
// then restored. The raw GL calls read the real binding rather than a cached one.
GLuint boundTextureOnUnit(GLenum unit) {
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(unit);
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    glActiveTexture(static_cast<GLenum>(active));
    return static_cast<GLuint>(name);
}

}  // namespace render_test

void RenderTest::SetUp() {
    ASSERT_TRUE(window() != nullptr);
    // This pool collects what the test autoreleases; TearDown pops it.
    CCPoolManager::sharedPoolManager()->push();
    CCDirector* director = CCDirector::sharedDirector();
    director->setWinSize(CCSize(render_test::kTargetWidth, render_test::kTargetHeight));
    ccGLInvalidateStateCache();
    glViewport(0, 0, render_test::kTargetWidth, render_test::kTargetHeight);
    glDisable(GL_DEPTH_TEST);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    kmMat4 ortho;
    // One unit equals one pixel with the origin at the bottom left: x = 0 maps to -1, x = 32 to 0
    // and x = 64 to 1.
    kmMat4OrthographicProjection(&ortho, 0, render_test::kTargetWidth, 0,
                                 render_test::kTargetHeight, -1024, 1024);
    kmGLMultMatrix(&ortho);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    g_uNumberOfDraws = 0;
}

void RenderTest::TearDown() {
    // The pool goes first, dropping the test's autoreleased references while the context still
    // exists; then the texture cache is emptied so that the next test starts without cached
    // textures.
    CCPoolManager::sharedPoolManager()->pop();
    CCTextureCache::sharedTextureCache()->removeAllTextures();
}

// A null node gives just the cleared frame. The clear colour is set each time because drawing may
// change it, and glFinish waits until the drawing is complete.
void RenderTest::drawFrame(CCNode* node) {
    glClearColor(0, 0, 0, 0);
    CCDirector::clearFrame();
    if (node != nullptr) node->visit();
    glFinish();
}

RenderTest::Frame RenderTest::renderFrame(CCNode* node) {
    Frame frame;
    // The counter runs on across frames, so the difference gives this frame's draws alone.
    const unsigned int before = g_uNumberOfDraws;
    drawFrame(node);
    frame.draws = g_uNumberOfDraws - before;
    // That is 64 * 64 * 4 = 16384 bytes. Row 0 is the bottom of the target, so pixel (x, y) starts
    // at (y * 64 + x) * 4.
    frame.pixels.resize(render_test::kTargetWidth * render_test::kTargetHeight * 4);
    glReadPixels(0, 0, render_test::kTargetWidth, render_test::kTargetHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                 frame.pixels.data());
    return frame;
}

// Reads whatever the bound framebuffer holds now, so draw first; x and y must lie inside the
// target.
render_test::Pixel RenderTest::readPixel(int x, int y) {
    unsigned char rgba[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return render_test::Pixel{rgba[0], rgba[1], rgba[2], rgba[3]};
}
