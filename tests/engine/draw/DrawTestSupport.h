// DrawTestSupport.h: the render fixture with the drawing primitives' state freed
// after each test, and pixel helpers.
#ifndef TESTS_ENGINE_DRAW_DRAWTESTSUPPORT_H
#define TESTS_ENGINE_DRAW_DRAWTESTSUPPORT_H

#include "director/CCDirector.h"
#include "draw_nodes/CCDrawingPrimitives.h"
#include "shaders/ccGLStateCache.h"
#include "support/RenderTestSupport.h"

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
};

#endif  // TESTS_ENGINE_DRAW_DRAWTESTSUPPORT_H
