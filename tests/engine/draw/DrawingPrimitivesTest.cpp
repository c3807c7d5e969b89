// DrawingPrimitivesTest.cpp: immediate primitives on screen, their draw counts,
// and bad input that must draw nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "DrawTestSupport.h"
#include "actions/CCActionCatmullRom.h"
#include "director/CCDirector.h"

using namespace render_test;

namespace {

// Draws immediate primitives straight into the fixture's target and judges them by the pixels read
// back and by g_uNumberOfDraws. clearScreen wipes the picture but not that counter, so an expected
// count is a running total for the test unless the test sets it back to zero. The draw colour and
// point size are shared state that outlasts a call and a clear, so the order of the setters
// matters. Coordinates ending in .5 lie on pixel centres and allow exact single-pixel checks;
// curves and circles are looked for in small windows instead.
class DrawingPrimitivesTest : public DrawTest {};

// The fixture's SetUp makes white the current colour, so tests that set no colour expect this.
const Pixel kWhite{255, 255, 255, 255};
// Equals the clear colour, so it means nothing was drawn here; opaque black would differ in alpha.
const Pixel kNone{0, 0, 0, 0};

TEST_F(DrawingPrimitivesTest, LinesAndRectsDrawInTheCurrentColour) {
    ccDrawColor4B(255, 0, 0, 255);
    // y = 10.5 is the centre of row 10, so a line one pixel wide lights that row and leaves row 12
    // empty.
    ccDrawLine(CCPoint(4, 10.5f), CCPoint(40, 10.5f));
    EXPECT_EQ(g_uNumberOfDraws, 1u);
    EXPECT_EQ(readPixel(20, 10), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(readPixel(20, 12), kNone);

    clearScreen();
    ccDrawColor4F(0, 1, 0, 1);
    ccDrawRect(CCPoint(10.5f, 10.5f), CCPoint(50.5f, 40.5f));
    // One draw from the line above plus four from the rectangle: the counter went on through
    // clearScreen.
    EXPECT_EQ(g_uNumberOfDraws, 5u);  // four lines
    EXPECT_EQ(readPixel(30, 10), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(readPixel(30, 40), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(readPixel(10, 25), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(readPixel(50, 25), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(readPixel(30, 25), kNone);
}

TEST_F(DrawingPrimitivesTest, PointsUseThePointSize) {
    ccDrawPoint(CCPoint(10.5f, 10.5f));
    EXPECT_EQ(readPixel(10, 10), kWhite);
    EXPECT_EQ(litPixels(), 1);

    clearScreen();
    ccPointSize(4);
    const CCPoint points[2] = {CCPoint(20, 20), CCPoint(40, 40)};
    ccDrawPoints(points, 2);
    // One draw for the single point and one for the pair: an array of points costs one call.
    EXPECT_EQ(g_uNumberOfDraws, 2u);
    // Size 4 centred on (20, 20) covers 18 to 22 on both axes, so 4 x 4 = 16 pixels, well inside
    // the window.
    EXPECT_EQ(litPixels(16, 16, 24, 24), 16);
    EXPECT_EQ(litPixels(36, 36, 44, 44), 16);

    // Points are sized in points: scale 2 doubles them.
    CCDirector* director = CCDirector::sharedDirector();
    const float oldScale = director->getContentScaleFactor();
    director->setContentScaleFactor(2);
    ccPointSize(3);
    // Restored before drawing, so the 36 pixels below (3 x 2 = 6, and 6 x 6) show that ccPointSize
    // applies the factor when it is called, not at the draw. The director is shared, so a changed
    // scale would also reach later tests.
    director->setContentScaleFactor(oldScale);
    clearScreen();
    ccDrawPoint(CCPoint(32, 32));
    EXPECT_EQ(litPixels(), 36);
}

TEST_F(DrawingPrimitivesTest, SolidShapesFillAndOutlinesDoNot) {
    ccDrawColor4F(0, 0, 1, 1);
    ccDrawSolidRect(CCPoint(8, 8), CCPoint(24, 24), ccc4f(1, 1, 0, 1));
    EXPECT_EQ(readPixel(16, 16), (Pixel{255, 255, 0, 255}));
    // Corners on whole coordinates fall between pixels, so exactly columns and rows 8 to 23 are
    // filled.
    EXPECT_EQ(litPixels(), 16 * 16);

    // The solid colour does not replace the current one.
    clearScreen();
    const CCPoint triangle[3] = {CCPoint(10.5f, 10.5f), CCPoint(50.5f, 10.5f),
                                 CCPoint(30.5f, 50.5f)};
    ccDrawPoly(triangle, 3, true);
    EXPECT_EQ(readPixel(30, 10), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(readPixel(30, 25), kNone);
    const int closed = litPixels();

    clearScreen();
    ccDrawPoly(triangle, 3, false);  // the closing edge from the apex back is missing
    EXPECT_EQ(readPixel(30, 10), (Pixel{0, 0, 255, 255}));
    // The missing edge would pass here: from (10.5, 10.5) to (30.5, 50.5) it rises 2 per unit of
    // x, so it reaches y = 20.5 at x = 15.5.
    EXPECT_EQ(readPixel(15, 20), kNone);
    EXPECT_LT(litPixels(), closed);

    clearScreen();
    ccDrawSolidPoly(triangle, 3, ccc4f(1, 1, 1, 1));
    EXPECT_EQ(readPixel(30, 25), kWhite);
    EXPECT_EQ(readPixel(5, 50), kNone);
}

TEST_F(DrawingPrimitivesTest, CirclesAndCurves) {
    ccDrawCircle(CCPoint(32, 32), 20, 0, 64, false);
    EXPECT_EQ(g_uNumberOfDraws, 1u);
    // Centre 32 plus radius 20 puts the rim at x = 52, inside the window; at 270 degrees it is at
    // y = 32 - 20 = 12.
    EXPECT_GT(litPixels(51, 30, 54, 34), 0);  // on the rim at angle 0
    EXPECT_GT(litPixels(30, 11, 34, 14), 0);  // at 270 degrees
    EXPECT_EQ(litPixels(28, 28, 36, 36), 0);  // nothing near the centre

    clearScreen();
    ccDrawCircle(CCPoint(32, 32), 20, 0, 64, true);
    EXPECT_GT(litPixels(40, 31, 46, 34), 0);  // the spoke to the centre

    clearScreen();
    ccDrawCircle(CCPoint(32, 32), 10, 0, 32, false, 2, 1);  // twice as wide
    // The rim is at 32 + 10 x 2 = 52; without the horizontal scale it would stop at 42.
    EXPECT_GT(litPixels(50, 30, 54, 34), 0);

    // One segment of a quadratic curve is the straight line between its ends.
    clearScreen();
    // The control point at y = 60 must have no effect, hence the check that rows from 22 up stay
    // empty.
    ccDrawQuadBezier(CCPoint(4, 20.5f), CCPoint(32, 60), CCPoint(60, 20.5f), 1);
    EXPECT_EQ(readPixel(32, 20), kWhite);
    EXPECT_EQ(litPixels(0, 22, 64, 64), 0);

    clearScreen();
    ccDrawQuadBezier(CCPoint(4, 20), CCPoint(32, 60), CCPoint(60, 20), 16);
    // At t = 0.5 the height is 20/4 + 60/2 + 20/4 = 40 and x is 32; an even number of segments
    // puts a vertex exactly there.
    EXPECT_GT(litPixels(30, 38, 35, 42), 0);  // the curve peaks at y = 40
    clearScreen();
    ccDrawCubicBezier(CCPoint(4, 20), CCPoint(20, 60), CCPoint(44, 60), CCPoint(60, 20), 16);
    // At t = 0.5 the height is (20 + 3 x 60 + 3 x 60 + 20) / 8 = 50, again at x = 32.
    EXPECT_GT(litPixels(30, 48, 35, 52), 0);  // the curve peaks at y = 50
    // Three circles, two quadratic curves and one cubic, each a single draw whatever its segment
    // count.
    EXPECT_EQ(g_uNumberOfDraws, 6u);
}

TEST_F(DrawingPrimitivesTest, BadInputDrawsNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const CCPoint pts[3] = {CCPoint(1, 1), CCPoint(30, 1), CCPoint(30, 30)};
    CCPointArray* spline = CCPointArray::create(2);
    spline->addControlPoint(CCPoint(1, 1));
    spline->addControlPoint(CCPoint(30, 30));
    // What is refused says so (nothing to draw, a null or empty list, is silent):
    // a script drawing into a render texture has no other way to learn why its
    // picture stays empty.
    const struct {
        const char* name;
        std::function<void()> call;
        // Text the output must contain; null leaves the output uncompared. The limits differ by
        // shape: n segments need n + 1 points, so curves stop one below the vertex limit, and the
        // circle two below, which leaves room for its centre. A refused Catmull-Rom spline reports
        // under ccDrawCardinalSpline's name, and -nan must print without its sign.
        const char* said;
    } cases[] = {
        {"null points", [] { ccDrawPoints(nullptr, 4); }, nullptr},
        {"zero points", [&] { ccDrawPoints(pts, 0); }, nullptr},
        {"huge point count", [&] { ccDrawPoints(pts, 0xFFFFFFFFu); },
         "ccDrawPoints: 4294967295 vertices is more than 1048576, nothing drawn"},
        {"null poly", [] { ccDrawPoly(nullptr, 3, true); }, nullptr},
        {"zero poly", [&] { ccDrawPoly(pts, 0, false); }, nullptr},
        {"huge poly", [&] { ccDrawPoly(pts, kCCDrawMaxVertices + 1, true); },
         "ccDrawPoly: 1048577 vertices is more than 1048576, nothing drawn"},
        {"null solid poly", [] { ccDrawSolidPoly(nullptr, 3, ccc4f(1, 1, 1, 1)); }, nullptr},
        {"huge solid poly", [&] { ccDrawSolidPoly(pts, 0x80000000u, ccc4f(1, 1, 1, 1)); },
         "ccDrawSolidPoly: 2147483648 vertices is more than 1048576, nothing drawn"},
        {"circle no segments", [] { ccDrawCircle(CCPoint(32, 32), 10, 0, 0, true); }, nullptr},
        {"circle huge segments", [] { ccDrawCircle(CCPoint(32, 32), 10, 0, 0xFFFFFFFFu, true); },
         "ccDrawCircle: 4294967295 segments is more than 1048574, nothing drawn"},
        {"circle NaN radius", [&] { ccDrawCircle(CCPoint(32, 32), nan, 0, 16, true); },
         "ccDrawCircle: centre (32, 32), radius nan, angle 0 and scale (1, 1) must be finite; nothing drawn"},
        {"circle infinite angle", [&] { ccDrawCircle(CCPoint(32, 32), 10, inf, 16, false); },
         "ccDrawCircle: centre (32, 32), radius 10, angle inf and scale (1, 1) must be finite; nothing drawn"},
        {"circle NaN scale", [&] { ccDrawCircle(CCPoint(32, 32), 10, 0, 16, false, -nan, 1); },
         "ccDrawCircle: centre (32, 32), radius 10, angle 0 and scale (nan, 1) must be finite; nothing drawn"},
        {"quad no segments", [] { ccDrawQuadBezier(CCPoint(0, 0), CCPoint(9, 9), CCPoint(20, 0), 0); }, nullptr},
        {"quad huge segments",
         [] { ccDrawQuadBezier(CCPoint(0, 0), CCPoint(9, 9), CCPoint(20, 0), 0xFFFFFFFFu); },
         "ccDrawQuadBezier: 4294967295 segments is more than 1048575, nothing drawn"},
        {"cubic no segments",
         [] { ccDrawCubicBezier(CCPoint(0, 0), CCPoint(9, 9), CCPoint(9, 9), CCPoint(20, 0), 0); }, nullptr},
        {"cubic huge segments",
         [] { ccDrawCubicBezier(CCPoint(0, 0), CCPoint(9, 9), CCPoint(9, 9), CCPoint(20, 0), kCCDrawMaxVertices); },
         "ccDrawCubicBezier: 1048576 segments is more than 1048575, nothing drawn"},
        {"spline huge segments", [&] { ccDrawCatmullRom(spline, 0x80000000u); },
         "ccDrawCardinalSpline: 2147483648 segments is more than 1048575, nothing drawn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearScreen();
        // Reset for each case, so that one case that does draw cannot fail those after it.
        g_uNumberOfDraws = 0;
        // Capture must start right before the call and be ended by GetCapturedStdout before the
        // next case, since gtest allows only one stdout capture at a time.
        testing::internal::CaptureStdout();
        c.call();
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(g_uNumberOfDraws, 0u);
        EXPECT_EQ(litPixels(0, 0, 64, 64), 0);
        if (c.said != nullptr) {
            // A substring search, so other text around the message does not matter.
            EXPECT_NE(log.find(c.said), std::string::npos) << log;
        }
    }
}

TEST_F(DrawingPrimitivesTest, FreeingTheStateInitialisesAgain) {
    ccDrawLine(CCPoint(0, 5.5f), CCPoint(64, 5.5f));
    ccDrawFree();
    ccDrawFree();  // twice is harmless
    // Removes the first line, so the pixel checked below can only come from the draw after the
    // free.
    clearScreen();
    ccDrawLine(CCPoint(0, 5.5f), CCPoint(64, 5.5f));
    // No colour is set after the free, so this also requires that drawing is still white then.
    EXPECT_EQ(readPixel(30, 5), kWhite);
    EXPECT_EQ(g_uNumberOfDraws, 2u);
}

}  // namespace
