// RenderTestSupport.h: a real GL ES 2.0 context for the rendering tests (the
// headless window of the platform layer), a fixture that draws into a small target
// and reads pixels back, and encoders that make image fixtures in memory.
#ifndef TESTS_ENGINE_RENDER_SUPPORT_RENDERTESTSUPPORT_H
#define TESTS_ENGINE_RENDER_SUPPORT_RENDERTESTSUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ccTypes.h"
#include "platform/CCImage.h"
#include "textures/ccVertexTypes.h"
#include "platform/CCGL.h"

class CCNode;
class CCTexture2D;

namespace render_test {

// The drawing target, in pixels; the design size equals it (content scale 1).
const int kTargetWidth = 64;
const int kTargetHeight = 64;

using Bytes = std::vector<unsigned char>;

// A white quad from x0 to x1 across the whole target's height, every corner
// sampling the texture at (0.1, 0.1): the top-left quadrant of a quadrant
// texture.
ccV3F_C4B_T2F_Quad columnQuad(float x0, float x1);

// Pixels as R, G, B, A rows top to bottom (what CCImage holds).
Bytes solidPixels(int width, int height, ccColor4B color);

// Encoders; `channels` is 3 (RGB) or 4 (RGBA, straight alpha).
Bytes encodePng(int width, int height, int channels, const Bytes& pixels);
// A JPEG of the samples, `components` a pixel: 3 RGB, 1 grey, 4 CMYK (written
// with the Adobe marker, inverted as such files store it).
Bytes encodeJpeg(int width, int height, const Bytes& samples, int components = 3);
Bytes encodeTiff(int width, int height, int channels, const Bytes& pixels);
Bytes encodeWebp(int width, int height, const Bytes& rgba);
// Uncompressed, 24 or 32 bits, rows stored bottom to top.
Bytes encodeTga(int width, int height, int channels, const Bytes& pixels);

// A colour channel premultiplied by alpha a, rounded as the decoders round it.
unsigned int premultiplied(unsigned int c, unsigned int a);

// An image made from the bytes (autoreleased), and whether it took them.
struct Decoded {
    bool ok;
    CCImage* image;
};
Decoded decode(Bytes bytes, CCImage::EImageFormat format = CCImage::kFmtUnKnown);

// A fresh directory under the test's temporary folder.
std::string makeTempDir(const std::string& name);
void writeFile(const std::string& path, const Bytes& bytes);

// A texture whose four quadrants (each half x half pixels) are red (top left),
// green (top right), blue (bottom left) and white (bottom right); nearest sampling.
CCTexture2D* makeQuadrantTexture(int half);

struct Pixel {
    int r, g, b, a;
};
void PrintTo(const Pixel& p, std::ostream* os);
bool operator==(const Pixel& a, const Pixel& b);

// Within `tolerance` on every channel.
::testing::AssertionResult pixelNear(const Pixel& actual, const Pixel& expected,
                                     int tolerance = 2);

// The texture bound to GL_TEXTURE_2D on unit (GL_TEXTURE0 + n), asked of GL;
// the active unit is left as it was.
GLuint boundTextureOnUnit(GLenum unit);

}  // namespace render_test

// Sets up the context once for the executable, and per test an autorelease pool, a
// clean state cache, an orthographic projection over the target and a cleared frame.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Clears to transparent black and visits the node.
    void drawFrame(CCNode* node);

    // A frame drawn by drawFrame: the whole target read back, and the draw calls made.
    struct Frame {
        render_test::Bytes pixels;
        unsigned int draws = 0;
    };
    Frame renderFrame(CCNode* node);
    // Origin bottom left, as GL reads.
    render_test::Pixel readPixel(int x, int y);
};

#endif  // TESTS_ENGINE_RENDER_SUPPORT_RENDERTESTSUPPORT_H
