// DrawNodeTest.cpp: polygons accumulated by a draw node, their vertex layout and
// colours on screen, and input the node must ignore.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DrawTestSupport.h"
#include "draw_nodes/CCDrawNode.h"

using namespace render_test;

namespace {

class DrawNodeTest : public DrawTest {};

// Clockwise: the corner offsets then point outwards.
const CCPoint kSquare[4] = {CCPoint(10, 10), CCPoint(10, 30), CCPoint(30, 30), CCPoint(30, 10)};

TEST_F(DrawNodeTest, SquareWithFringeOrBorderAddsThirtyVertices) {
    CCDrawNode* node = CCDrawNode::create();
    ASSERT_NE(node, nullptr);
    node->drawPolygon(kSquare, 4, ccc4f(1, 0, 0, 1), 0, ccc4f(0, 0, 0, 0));
    EXPECT_EQ(node->getVertexCount(), 30u);
    // Without a border the fill is inset by half a unit along the corner offset.
    const ccV2F_C4B_T2F* v = node->getVertices();
    EXPECT_FLOAT_EQ(v[0].vertices.x, 10.5f);
    EXPECT_FLOAT_EQ(v[0].vertices.y, 10.5f);
    EXPECT_EQ(v[0].colors.r, 255);
    EXPECT_EQ(v[0].colors.g, 0);

    node->clear();
    EXPECT_EQ(node->getVertexCount(), 0u);
    node->drawPolygon(kSquare, 4, ccc4f(1, 0, 0, 1), 2, ccc4f(0, 0, 1, 1));
    EXPECT_EQ(node->getVertexCount(), 30u);
    v = node->getVertices();
    EXPECT_FLOAT_EQ(v[0].vertices.x, 10.0f);  // no inset with a border
    // The first border triangle: inner, inner, outer of the left edge, in blue.
    EXPECT_FLOAT_EQ(v[6].vertices.x, 12.0f);
    EXPECT_FLOAT_EQ(v[6].vertices.y, 12.0f);
    EXPECT_FLOAT_EQ(v[8].vertices.x, 8.0f);
    EXPECT_FLOAT_EQ(v[8].vertices.y, 32.0f);
    EXPECT_EQ(v[6].colors.b, 255);
    EXPECT_EQ(v[6].colors.r, 0);

    // A transparent border is no border, whatever its width.
    node->clear();
    node->drawPolygon(kSquare, 4, ccc4f(1, 0, 0, 1), 5, ccc4f(0, 0, 1, 0));
    EXPECT_FLOAT_EQ(node->getVertices()[0].vertices.x, 10.5f);
    EXPECT_EQ(node->getVertices()[6].colors.r, 255);
}

TEST_F(DrawNodeTest, DrawsAllPolygonsInOneCall) {
    CCDrawNode* node = CCDrawNode::create();
    ASSERT_NE(node, nullptr);
    node->drawPolygon(kSquare, 4, ccc4f(1, 0, 0, 1), 0, ccc4f(0, 0, 0, 0));
    const CCPoint other[4] = {CCPoint(40, 40), CCPoint(40, 60), CCPoint(60, 60), CCPoint(60, 40)};
    node->drawPolygon(other, 4, ccc4f(0, 1, 0, 1), 2, ccc4f(0, 0, 1, 1));
    drawFrame(node);
    EXPECT_EQ(g_uNumberOfDraws, 1u);
    EXPECT_EQ(readPixel(20, 20), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(readPixel(50, 50), (Pixel{0, 255, 0, 255}));
    EXPECT_TRUE(pixelNear(readPixel(50, 40), Pixel{0, 0, 255, 255}, 40));  // on the border
    EXPECT_EQ(readPixel(35, 35), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(readPixel(5, 5), (Pixel{0, 0, 0, 0}));

    // The node moves with its transform; clearing empties it.
    node->setPosition(CCPoint(-5, 0));
    drawFrame(node);
    EXPECT_EQ(readPixel(24, 20), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(readPixel(27, 20), (Pixel{0, 0, 0, 0}));
    node->clear();
    g_uNumberOfDraws = 0;
    drawFrame(node);
    EXPECT_EQ(litPixels(), 0);
}

TEST_F(DrawNodeTest, BufferGrowsPastItsFirstCapacity) {
    CCDrawNode* node = CCDrawNode::create();
    ASSERT_NE(node, nullptr);
    for (int i = 0; i < 40; ++i) {  // 40 x 30 vertices, beyond the first 512
        const CCPoint sq[4] = {CCPoint(i, 0), CCPoint(i + 1.0f, 0), CCPoint(i + 1.0f, 64),
                               CCPoint(i, 64)};
        node->drawPolygon(sq, 4, ccc4f(1, 1, 1, 1), 0, ccc4f(0, 0, 0, 0));
    }
    EXPECT_EQ(node->getVertexCount(), 1200u);
    drawFrame(node);
    EXPECT_EQ(readPixel(39, 32).r, 255);
    EXPECT_EQ(readPixel(50, 32).r, 0);
}

TEST_F(DrawNodeTest, BadPolygonsAreIgnored) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const CCPoint two[2] = {CCPoint(1, 1), CCPoint(20, 20)};
    const CCPoint withNan[3] = {CCPoint(1, 1), CCPoint(nan, 20), CCPoint(20, 1)};
    CCDrawNode* node = CCDrawNode::create();
    ASSERT_NE(node, nullptr);
    node->drawPolygon(nullptr, 4, ccc4f(1, 1, 1, 1), 0, ccc4f(0, 0, 0, 0));
    node->drawPolygon(kSquare, 0, ccc4f(1, 1, 1, 1), 0, ccc4f(0, 0, 0, 0));
    node->drawPolygon(two, 1, ccc4f(1, 1, 1, 1), 0, ccc4f(0, 0, 0, 0));
    node->drawPolygon(two, 2, ccc4f(1, 1, 1, 1), 0, ccc4f(0, 0, 0, 0));
    node->drawPolygon(withNan, 3, ccc4f(1, 1, 1, 1), 0, ccc4f(0, 0, 0, 0));
    node->drawPolygon(kSquare, 0xFFFFFFFFu, ccc4f(1, 1, 1, 1), 0, ccc4f(0, 0, 0, 0));
    node->drawPolygon(kSquare, 4, ccc4f(1, 1, 1, 1), nan, ccc4f(1, 1, 1, 1));
    EXPECT_EQ(node->getVertexCount(), 0u);
    drawFrame(node);
    EXPECT_EQ(g_uNumberOfDraws, 0u);
    EXPECT_EQ(litPixels(), 0);

    // A spike that turns straight back and repeated vertices stay finite.
    const CCPoint spike[4] = {CCPoint(10, 10), CCPoint(40, 10), CCPoint(10, 10), CCPoint(10, 10)};
    node->drawPolygon(spike, 4, ccc4f(1, 1, 1, 1), 1, ccc4f(1, 1, 1, 1));
    ASSERT_EQ(node->getVertexCount(), 30u);
    for (unsigned int i = 0; i < node->getVertexCount(); ++i) {
        EXPECT_TRUE(std::isfinite(node->getVertices()[i].vertices.x));
        EXPECT_TRUE(std::isfinite(node->getVertices()[i].vertices.y));
    }
    // Out-of-range colours saturate instead of wrapping.
    node->clear();
    node->drawPolygon(kSquare, 4, ccc4f(2, -1, 0.5f, 1), 0, ccc4f(0, 0, 0, 0));
    EXPECT_EQ(node->getVertices()[0].colors.r, 255);
    EXPECT_EQ(node->getVertices()[0].colors.g, 0);
    EXPECT_EQ(node->getVertices()[0].colors.b, 127);
}

}  // namespace
