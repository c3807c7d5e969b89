// LayerTest.cpp: colour, gradient and multiplex layers on screen, and the input
// defaults of plain layers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "director/CCDirector.h"
#include "input/CCTouchDispatcher.h"
#include "layers_scenes/CCLayer.h"
#include "platform/CCAccelerometer.h"
#include "script_support/CCScriptSupport.h"
#include "support/RenderTestSupport.h"

using namespace render_test;

namespace {

// Draws layers into the render target and reads single pixels back to check size, blending,
// gradient colour and which layer is shown; plain layers are checked through their getters and the
// input dispatchers. The tests share this empty fixture and the helpers drawFrame and readPixel: a
// change to a layer shows up in the pixels after the next drawFrame. Pixel rows count from the
// bottom, so a layer at the origin fills the low coordinates, and an untouched pixel reads as {0,
// 0, 0, 0}.
class LayerTest : public RenderTest {};

}  // namespace

TEST_F(LayerTest, ColourLayerFillsItsSize) {
    CCLayerColor* layer = CCLayerColor::create(ccc4(255, 0, 0, 255), 32, 16);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getBlendFunc().src, static_cast<GLenum>(GL_SRC_ALPHA));
    drawFrame(layer);
    EXPECT_EQ(readPixel(2, 2), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(readPixel(30, 14), (Pixel{255, 0, 0, 255}));
    // One point just past the width of 32 and one just past the height of 16, so a quad too large
    // on either axis is caught.
    EXPECT_EQ(readPixel(34, 2), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(readPixel(2, 18), (Pixel{0, 0, 0, 0}));

    layer->setOpacity(128);
    layer->changeWidthAndHeight(64, 64);
    drawFrame(layer);
    // The source alpha factor scales alpha as well as colour: red is 255 * 128 / 255 = 128, alpha
    // is 128 * 128 / 255 = 64. The point lies outside the old 32 x 16, so it also proves the new
    // size.
    EXPECT_TRUE(pixelNear(readPixel(60, 60), Pixel{128, 0, 0, 64}, 2));

    // The window-size forms take the director's size.
    CCLayerColor* full = CCLayerColor::create(ccc4(0, 0, 255, 255));
    EXPECT_TRUE(full->getContentSize().equals(CCSize(kTargetWidth, kTargetHeight)));
    drawFrame(full);
    EXPECT_EQ(readPixel(63, 63), (Pixel{0, 0, 255, 255}));
}

// A size that is not a finite number (a script's 0/0, a division by a zero
// scale) puts the quad's corners nowhere: the layer drew nothing, and nothing
// said why. Each way of giving a size says so; a finite size draws again.
TEST_F(LayerTest, ASizeThatIsNotFiniteIsSaid) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each layer starts at 32 x 16, so a setter of one side leaves the other finite in the
    // message. The sign of a NaN is not shown (-nan reads "nan"), while that of an infinity is.
    const struct {
        const char* name;
        std::function<void(CCLayerColor*)> size;
        const char* said;
    } cases[] = {
        {"setContentSize", [&](CCLayerColor* l) { l->setContentSize(CCSize(-nan, 16)); }, "nan x 16"},
        {"changeWidth", [&](CCLayerColor* l) { l->changeWidth(inf); }, "inf x 16"},
        {"changeHeight", [&](CCLayerColor* l) { l->changeHeight(-inf); }, "32 x -inf"},
        {"changeWidthAndHeight", [&](CCLayerColor* l) { l->changeWidthAndHeight(nan, nan); }, "nan x nan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCLayerColor* layer = CCLayerColor::create(ccc4(255, 0, 0, 255), 32, 16);
        ASSERT_NE(layer, nullptr);
        // The capture wraps the size call alone, so the message must come from the setter and not
        // from drawing. gtest allows one stdout capture at a time, so it has to end before the
        // next case.
        testing::internal::CaptureStdout();
        c.size(layer);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(std::string("CCLayerColor: the size ") + c.said +
                           " is not finite; the layer draws nothing until it has one"),
                  std::string::npos)
            << log;
        drawFrame(layer);
        EXPECT_EQ(readPixel(2, 2), (Pixel{0, 0, 0, 0}));
        // Sets both sides, since the last case spoiled both.
        layer->changeWidthAndHeight(32, 16);
        drawFrame(layer);
        EXPECT_EQ(readPixel(2, 2), (Pixel{255, 0, 0, 255}));
    }
}

TEST_F(LayerTest, GradientRunsFromStartToEnd) {
    CCLayerGradient* gradient = CCLayerGradient::create(ccc4(255, 0, 0, 255), ccc4(0, 0, 255, 255));
    ASSERT_NE(gradient, nullptr);
    // The pointer is read again after setVector and setStartColor, so the gradient must rewrite
    // this array in place.
    const ccColor4F* colors = gradient->getSquareColors();
    // Vertices 2 and 3 are the top corners.
    EXPECT_FLOAT_EQ(colors[2].r, 1.0f);
    EXPECT_FLOAT_EQ(colors[3].r, 1.0f);
    EXPECT_NEAR(colors[0].b, 1.0f, 1e-6);
    EXPECT_NEAR(colors[1].r, 0.0f, 1e-6);
    drawFrame(gradient);
    // Pixel centres lie half a row inside the edges, so neither end is quite pure; hence the
    // bounds of 245 and 10.
    const Pixel top = readPixel(32, 63);
    const Pixel bottom = readPixel(32, 0);
    EXPECT_GT(top.r, 245);
    EXPECT_LT(top.b, 10);
    EXPECT_GT(bottom.b, 245);
    EXPECT_LT(bottom.r, 10);
    EXPECT_TRUE(pixelNear(readPixel(32, 32), Pixel{128, 0, 128, 255}, 6));

    // A zero vector has no direction to run along: all four corners take the start colour.
    gradient->setVector(CCPoint(0, 0));
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(colors[i].r, 1.0f);
        EXPECT_FLOAT_EQ(colors[i].b, 0.0f);
    }
    EXPECT_EQ(gradient->getStartColor().r, 255);
    gradient->setStartColor(ccc3(0, 255, 0));
    // The vector is still zero, so vertex 0 shows the new start colour; with the default direction
    // it would hold the end colour, blue.
    EXPECT_FLOAT_EQ(colors[0].g, 1.0f);
}

TEST_F(LayerTest, MultiplexShowsOneLayer) {
    CCLayerColor* red = CCLayerColor::create(ccc4(255, 0, 0, 255));
    CCLayerColor* green = CCLayerColor::create(ccc4(0, 255, 0, 255));
    // The null ends the variable argument list. The first layer given is the one shown at the
    // start.
    CCLayerMultiplex* multiplex = CCLayerMultiplex::create(red, green, nullptr);
    ASSERT_NE(multiplex, nullptr);
    drawFrame(multiplex);
    EXPECT_EQ(readPixel(10, 10), (Pixel{255, 0, 0, 255}));

    multiplex->switchTo(1);
    drawFrame(multiplex);
    EXPECT_EQ(readPixel(10, 10), (Pixel{0, 255, 0, 255}));
    multiplex->switchTo(7);  // no such layer: nothing changes
    EXPECT_EQ(multiplex->getEnabledLayer(), 1u);

    // Releasing the shown layer leaves its place empty; the other indices stay.
    green->retain();
    // The test's own reference keeps green alive once the multiplex lets go, so its count and
    // parent can still be read. Comparing with this count leaves out whoever else holds it.
    const unsigned int held = green->retainCount();
    // The argument is the layer to show next; the one released is the layer shown until now, green
    // at index 1.
    multiplex->switchToAndReleaseMe(0);
    EXPECT_EQ(green->retainCount(), held - 2);  // neither a child nor in the list
    EXPECT_EQ(green->getParent(), nullptr);
    green->release();
    drawFrame(multiplex);
    EXPECT_EQ(readPixel(10, 10), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(multiplex->getLayerCount(), 2u);
    multiplex->switchTo(1);  // emptied: ignored
    EXPECT_EQ(multiplex->getEnabledLayer(), 0u);

    CCLayerMultiplex* empty = CCLayerMultiplex::create();
    // Index 0 does not exist yet, so this must do no harm; the same call after addLayer shows the
    // new layer.
    empty->switchTo(0);
    empty->addLayer(CCLayerColor::create(ccc4(0, 0, 255, 255)));
    empty->switchTo(0);
    drawFrame(empty);
    EXPECT_EQ(readPixel(10, 10), (Pixel{0, 0, 255, 255}));
}

TEST_F(LayerTest, PlainLayerDefaults) {
    CCLayer* layer = CCLayer::create();
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_TRUE(layer->getAnchorPoint().equals(CCPoint(0.5f, 0.5f)));
    EXPECT_TRUE(layer->getContentSize().equals(CCSize(kTargetWidth, kTargetHeight)));
    EXPECT_FALSE(layer->isTouchEnabled());
    // Without a script engine a layer claims every touch that begins.
    EXPECT_TRUE(layer->ccTouchBegan(nullptr, nullptr));
    layer->setTouchMode(1);
    layer->setTouchPriority(5);
    EXPECT_EQ(layer->getTouchPriority(), 5);
    layer->setTouchEnabled(true);  // not running: nothing registers yet
    EXPECT_TRUE(layer->isTouchEnabled());
    layer->registerScriptTouchHandler(7, false, -10, true);
    ASSERT_NE(layer->getScriptTouchHandlerEntry(), nullptr);
    // The entry keeps the priority it was registered with, not the 5 given to the layer above.
    EXPECT_EQ(layer->getScriptTouchHandlerEntry()->getPriority(), -10);
    layer->unregisterScriptTouchHandler();
    EXPECT_EQ(layer->getScriptTouchHandlerEntry(), nullptr);
}

// Initialised again while running, a layer that took touches and readings
// gives both up (touch and accelerometer off): its exit no longer would.
TEST_F(LayerTest, InitialisingARunningLayerAgainUnregistersIt) {
    CCDirector* director = CCDirector::sharedDirector();
    CCTouchDispatcher* touches = director->getTouchDispatcher();
    ASSERT_NE(touches, nullptr);
    ASSERT_NE(director->getAccelerometer(), nullptr);
    // The colour layer is there because it has an init of its own. The cast gives both list
    // elements one type, which the braces need.
    for (CCLayer* layer : {CCLayer::create(), static_cast<CCLayer*>(CCLayerColor::create())}) {
        layer->retain();
        layer->setTouchEnabled(true);
        layer->setAccelerometerEnabled(true);
        // Entering is what registers a layer whose flags were set beforehand. The two asserts
        // after it make sure there is something to give up, or the later checks would pass for
        // nothing.
        layer->onEnter();
        ASSERT_NE(touches->findHandler(layer), nullptr);
        ASSERT_EQ(AccelerometerDispatcher::sharedAccelerometerDispather()->delegate(),
                  static_cast<CCAccelerometerDelegate*>(layer));

        ASSERT_TRUE(layer->init());
        EXPECT_FALSE(layer->isTouchEnabled());
        EXPECT_FALSE(layer->isAccelerometerEnabled());
        EXPECT_EQ(touches->findHandler(layer), nullptr);
        EXPECT_EQ(AccelerometerDispatcher::sharedAccelerometerDispather()->delegate(), nullptr);
        layer->onExit();
        layer->release();
    }
}
