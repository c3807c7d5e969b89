// RenderTextureTest.cpp: drawing into a render texture, reading it back, showing
// it through its sprite, saving it, and what it refuses.
#include <gtest/gtest.h>

#include <string>

#include "DrawTestSupport.h"
#include "director/CCDirector.h"
#include "layers_scenes/CCLayer.h"
#include "math/MatrixStack.h"
#include "misc_nodes/CCClippingNode.h"
#include "misc_nodes/CCRenderTexture.h"
#include "platform/CCImage.h"
#include "sprite_nodes/CCSprite.h"

using namespace render_test;

namespace {

// Fills small render textures, then checks the result twice over: as bytes read back through
// newCCImage, and as pixels on the target once the node is drawn. Row order runs through it all:
// the texture keeps its bottom row first, so a read is flipped or not by the flag given to
// newCCImage. Calls that may turn drawing to the texture are followed by restoreViewport, because
// the next frame or test counts on the full target's viewport. Other tests cover clipping, an
// active scissor box, saving, and sizes or formats that must yield null.
const Pixel kRed{255, 0, 0, 255};
const Pixel kBlue{0, 0, 255, 255};
const Pixel kNone{0, 0, 0, 0};

class RenderTextureTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        CCDirector::sharedDirector()->setProjection(kCCDirectorProjection2D);
    }
    // The director has no view here to restore the viewport through.
    void restoreViewport() { glViewport(0, 0, kTargetWidth, kTargetHeight); }

    // 32 x 32: red bottom half, blue top half.
    CCRenderTexture* makeTwoTone() {
        // A null result is handed on, so each caller asserts on it before use.
        CCRenderTexture* rt = CCRenderTexture::create(32, 32);
        if (rt == nullptr) return nullptr;
        rt->beginWithClear(0, 0, 0, 0);
        CCLayerColor* red = CCLayerColor::create(ccc4(255, 0, 0, 255), 32, 16);
        CCLayerColor* blue = CCLayerColor::create(ccc4(0, 0, 255, 255), 32, 16);
        // Lifted by 16, blue fills rows 16 to 31 and meets red's rows 0 to 15 without a gap or
        // overlap.
        blue->setPosition(CCPoint(0, 16));
        // The layers have no parent or scene. Visiting them between begin and end is what sends
        // their drawing into the texture.
        red->visit();
        blue->visit();
        rt->end();
        restoreViewport();
        return rt;
    }
};

// Holds only for tightly packed images of four bytes a pixel. The row counts from the start of the
// data, so whether row 0 is top or bottom depends on how the image was made. For x 5, row 31 and
// width 32 the offset is (31 * 32 + 5) * 4 = 3988.
Pixel imagePixel(CCImage* image, int x, int row) {
    const unsigned char* p = image->getData() + (row * image->getWidth() + x) * 4;
    return Pixel{p[0], p[1], p[2], p[3]};
}

TEST_F(RenderTextureTest, DrawnIntoReadBackAndShownAsASprite) {
    // Taken before the first begin, so that a begin and end which push and pop unequally show up
    // as a changed depth.
    const unsigned int depth = kmGLGetStackDepth(KM_GL_MODELVIEW);
    CCRenderTexture* rt = makeTwoTone();
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(kmGLGetStackDepth(KM_GL_MODELVIEW), depth);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    // The texture's first row is the bottom one, so the sprite is mirrored vertically to stand
    // upright.
    EXPECT_FLOAT_EQ(rt->getSprite()->getScaleY(), -1.0f);
    // A source factor of one suits colours already multiplied by their alpha.
    EXPECT_EQ(rt->getSprite()->getBlendFunc().src, static_cast<GLenum>(GL_ONE));

    // Flipped, the first row is the top.
    CCImage* image = rt->newCCImage(true);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 32);
    EXPECT_EQ(image->getHeight(), 32);
    EXPECT_EQ(imagePixel(image, 5, 0), kBlue);
    EXPECT_EQ(imagePixel(image, 5, 31), kRed);
    // The image belongs to the caller and is deleted here before the pointer is used again.
    delete image;
    image = rt->newCCImage(false);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(imagePixel(image, 5, 0), kRed);
    delete image;
    restoreViewport();

    // On screen the sprite is the right way up, centred on the node.
    rt->setPosition(CCPoint(32, 32));  // covers 16..48
    drawFrame(rt);
    // The 32-pixel picture centred on 32 has its red half at y 16 to 32 and its blue half at 32 to
    // 48. The points at 8 and 52 fall outside it.
    EXPECT_EQ(readPixel(20, 20), kRed);
    EXPECT_EQ(readPixel(20, 44), kBlue);
    EXPECT_EQ(readPixel(8, 8), kNone);
    EXPECT_EQ(readPixel(52, 52), kNone);

    rt->setVisible(false);
    drawFrame(rt);
    EXPECT_EQ(readPixel(20, 20), kNone);

    // Clearing replaces the contents and leaves the screen's clear colour alone.
    glClearColor(0.25f, 0.5f, 0.75f, 1);
    rt->clear(0, 1, 0, 1);
    restoreViewport();
    GLfloat clearColor[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    // The texture is cleared with a red of 0, so 0.25 here can only be the colour set beforehand.
    EXPECT_FLOAT_EQ(clearColor[0], 0.25f);
    image = rt->newCCImage(true);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(imagePixel(image, 16, 16), (Pixel{0, 255, 0, 255}));
    delete image;
    restoreViewport();
}

TEST_F(RenderTextureTest, StencilBufferLetsClippingWorkInside) {
    CCRenderTexture* rt = CCRenderTexture::create(32, 32, kCCTexture2DPixelFormat_RGBA8888,
                                                  GL_DEPTH24_STENCIL8_OES);
    ASSERT_NE(rt, nullptr);
    ASSERT_NE(rt->getDepthRenderBuffer(), 0u);
    // The attachment query below answers for the bound framebuffer, so the texture's own is bound
    // first and the default one put back after.
    glBindFramebuffer(GL_FRAMEBUFFER, rt->getFramebuffer());
    GLint name = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    // Depth and stencil share one packed renderbuffer, so the stencil attachment must carry the
    // same name as the depth one.
    EXPECT_EQ(static_cast<GLuint>(name), rt->getDepthRenderBuffer());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    // A format with depth bits alone must leave the stencil attachment empty.
    CCRenderTexture* depthOnly = CCRenderTexture::create(32, 32, kCCTexture2DPixelFormat_RGBA8888,
                                                         GL_DEPTH_COMPONENT16);
    ASSERT_NE(depthOnly, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, depthOnly->getFramebuffer());
    GLint type = -1;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    EXPECT_EQ(type, GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    // The 8 x 8 layer is the stencil and the 32 x 32 red one the content, so red may appear only
    // where both x and y are below 8.
    CCClippingNode* clipper = CCClippingNode::create(CCLayerColor::create(ccc4(1, 1, 1, 255), 8, 8));
    clipper->addChild(CCLayerColor::create(ccc4(255, 0, 0, 255), 32, 32));
    // The last two values clear depth to 1 and stencil to 0. Clipping needs a known stencil to
    // start from.
    rt->beginWithClear(0, 0, 0, 0, 1, 0);
    clipper->visit();
    rt->end();
    restoreViewport();
    CCImage* image = rt->newCCImage(false);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(imagePixel(image, 4, 4), kRed);
    EXPECT_EQ(imagePixel(image, 20, 20), kNone);
    delete image;
    restoreViewport();
}

// Filled while a scissor box is on (a scroll view clipping what it holds):
// the box is the screen's, and the render texture is cleared and drawn whole
// as outside it; the box holds again after the end.
TEST_F(RenderTextureTest, FilledInsideAScissorBoxItIsDrawnWhole) {
    CCRenderTexture* rt = CCRenderTexture::create(32, 32);
    ASSERT_NE(rt, nullptr);
    // Blue goes in first as a marker: a pixel that the later green clear missed would still be
    // blue.
    rt->clear(0, 0, 1, 1);
    restoreViewport();
    glEnable(GL_SCISSOR_TEST);
    // The box spans 40 to 48, wholly outside the 32 x 32 texture. Were it still applied, neither
    // the clear nor the layer would leave a mark.
    glScissor(40, 40, 8, 8);
    rt->beginWithClear(0, 1, 0, 1);
    CCLayerColor::create(ccc4(255, 0, 0, 255), 16, 32)->visit();
    rt->end();
    restoreViewport();
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 40);
    EXPECT_EQ(box[2], 8);
    // Turned off before the read back, and so that no later test draws through the box.
    glDisable(GL_SCISSOR_TEST);
    glScissor(0, 0, kTargetWidth, kTargetHeight);
    CCImage* image = rt->newCCImage(false);
    restoreViewport();
    ASSERT_NE(image, nullptr);
    // The layer is 16 wide and 32 high, so x 2 and 14 are red up to the top, while 20 and 30 keep
    // the green of the clear.
    EXPECT_EQ(imagePixel(image, 2, 2), kRed);
    EXPECT_EQ(imagePixel(image, 14, 30), kRed);
    EXPECT_EQ(imagePixel(image, 20, 2), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(imagePixel(image, 30, 30), (Pixel{0, 255, 0, 255}));
    delete image;
}

TEST_F(RenderTextureTest, SavesThroughTheImageAndRefusesEscapingNames) {
    CCRenderTexture* rt = makeTwoTone();
    ASSERT_NE(rt, nullptr);
    const std::string dir = makeTempDir("render_texture");
    const std::string path = dir + "/shot.png";
    EXPECT_TRUE(rt->saveToFile(path.c_str()));
    restoreViewport();
    CCImage loaded;
    ASSERT_TRUE(loaded.initWithImageFileThreadSafe(path.c_str(), CCImage::kFmtPng));
    EXPECT_EQ(loaded.getWidth(), 32);
    // Blue in row 0 shows that the file was written top row first, unlike the texture itself.
    EXPECT_EQ(imagePixel(&loaded, 3, 0), kBlue);
    EXPECT_EQ(imagePixel(&loaded, 3, 31), kRed);

    EXPECT_FALSE(rt->saveToFile(nullptr));
    // A missing directory makes the save fail.
    EXPECT_FALSE(rt->saveToFile((dir + "/missing/dir/shot.png").c_str()));
    // The form that takes a format wants a relative name that stays below its folder: null, empty
    // and absolute names fail, as do those with a parent step, even in the middle or between
    // backslashes.
    const char* badNames[] = {nullptr, "", "/tmp/abs.png", "../up.png", "a/../../up.png", "..",
                              "x\\..\\y.png"};
    for (const char* name : badNames) {
        SCOPED_TRACE(name != nullptr ? name : "(null)");
        EXPECT_FALSE(rt->saveToFile(name, kCCImageFormatPNG));
    }
    restoreViewport();
}

TEST_F(RenderTextureTest, UnrenderableOrBadSizesFail) {
    EXPECT_EQ(CCRenderTexture::create(0, 16), nullptr);
    EXPECT_EQ(CCRenderTexture::create(16, -4), nullptr);
    // 1 << 20 is 1048576 pixels wide, far beyond what a texture may measure.
    EXPECT_EQ(CCRenderTexture::create(1 << 20, 16), nullptr);
    // Alpha-only textures cannot be colour attachments.
    EXPECT_EQ(CCRenderTexture::create(16, 16, kCCTexture2DPixelFormat_A8), nullptr);
    // A create that fails must still leave the default framebuffer bound, or later drawing would
    // miss the screen.
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
}

}  // namespace
