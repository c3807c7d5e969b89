// DrawTestSupport.h: the render fixture with the drawing primitives' state freed
// after each test, and pixel helpers.
#ifndef TESTS_ENGINE_DRAW_DRAWTESTSUPPORT_H
#define TESTS_ENGINE_DRAW_DRAWTESTSUPPORT_H

#include <vector>

#include "director/CCDirector.h"
#include "draw_nodes/CCDrawingPrimitives.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSprite.h"
#include "support/RenderTestSupport.h"
#include "textures/CCTexture2D.h"

class DrawTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        clearScreen();
        ccDrawColor4F(1, 1, 1, 1);
        ccPointSize(1);
    }
    void TearDown() override {
        ccDrawFree();
        RenderTest::TearDown();
    }
    void clearScreen() {
        glClearColor(0, 0, 0, 0);
        CCDirector::clearFrame();
    }
    // Pixels in the rectangle [x0, x1) x [y0, y1) that are not transparent black.
    int litPixels(int x0, int y0, int x1, int y1) {
        int lit = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const render_test::Pixel p = readPixel(x, y);
                if (p.r || p.g || p.b || p.a) ++lit;
            }
        }
        return lit;
    }
    int litPixels() { return litPixels(0, 0, render_test::kTargetWidth, render_test::kTargetHeight); }

    // A 16 x 16 sprite drawn at 24..40 (placed at 32, 32), opaque white in the middle
    // 8 x 8 and every channel `around` outside it, without filtering: a stencil for
    // alpha thresholds.
    static CCSprite* middleOpaqueSprite(unsigned char around) {
        std::vector<unsigned char> pixels(16 * 16 * 4, around);
        for (int y = 4; y < 12; ++y) {
            for (int x = 4; x < 12; ++x) {
                unsigned char* p = &pixels[(y * 16 + x) * 4];
                p[0] = p[1] = p[2] = p[3] = 255;
            }
        }
        CCTexture2D* texture = new CCTexture2D();
        if (!texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 16, 16, CCSize(16, 16))) {
            texture->release();
            return nullptr;
        }
        texture->setAliasTexParameters();
        CCSprite* sprite = CCSprite::createWithTexture(texture);
        texture->release();
        sprite->setPosition(CCPoint(32, 32));
        return sprite;
    }
};

#endif  // TESTS_ENGINE_DRAW_DRAWTESTSUPPORT_H
