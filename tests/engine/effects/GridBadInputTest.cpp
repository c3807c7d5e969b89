// GridBadInputTest.cpp: grids and grid effects driven the way a careless or
// hostile script may drive them: reuse counts at the ends of int, one grid on
// two nodes that draw each other.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "actions/CCActionGrid.h"
#include "actions/CCActionGrid3D.h"
#include "actions/CCActionTiledGrid.h"
#include "base/CCArray.h"
#include "GridTestSupport.h"

using namespace grid_test;

namespace {

class GridBadInput : public GridFixture {
protected:
    static GLint boundFramebuffer() {
        GLint bound = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        return bound;
    }
};

}  // namespace

// Reuse counts from scripts add up without overflowing int.
TEST_F(GridBadInput, ReuseCountsSaturate) {
    CCNode* node = stage(CCNode::create());
    runTo(node, CCWaves3D::create(1, CCSize(4, 4), 1, 0), 0.5f);
    CCGridBase* grid = node->getGrid();
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->isActive());
    struct Step {
        int times;
        int expected;
    };
    const Step steps[] = {{INT_MAX, INT_MAX}, {INT_MAX, INT_MAX}, {1, INT_MAX}, {INT_MIN, -1}, {INT_MIN, INT_MIN},
                          {-5, INT_MIN}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.times);
        node->runAction(CCReuseGrid::create(s.times));
        director->getScheduler()->update(0);
        EXPECT_EQ(grid->getReuseGrid(), s.expected);
    }
}

// One grid set on a node and on one of its children (a script may hand a
// node's grid to another): the inner capture would start over the outer one
// and leave the grid's framebuffer bound, so nothing reached the screen again.
TEST_F(GridBadInput, AGridAlreadyCapturingIsNotStartedAgainInside) {
    CCNode* node = stage(quadrants());
    runTo(node, CCWaves3D::create(1, CCSize(4, 4), 1, 0), 0);
    CCGridBase* grid = node->getGrid();
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->isActive());
    CCNode* inner = static_cast<CCNode*>(node->getChildren()->objectAtIndex(0));
    inner->setGrid(grid);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(0, 0, 0, 0);
    CCDirector::clearFrame();
    director->getRunningScene()->visit();
    EXPECT_EQ(boundFramebuffer(), 0);
    const std::vector<unsigned char> px = frameBytes();
    EXPECT_EQ(at(px, 8, 8), kRed);
    EXPECT_EQ(at(px, 56, 40), kWhite);
    inner->setGrid(nullptr);
}

// An amplitude wrapper raises its progress to its rate: a rate that is not a
// number, or one below 0 (0 raised to it is infinite), gave the effect an
// amplitude that is not a finite number where the curve reaches 0, and the
// effect's last shape, which stays on the node, had its vertices there. The rate
// is kept as given, and the effect lies flat where the curve has no finite value.
TEST_F(GridBadInput, AmplitudeWrapperRatesThatGiveNoAmplitude) {
    struct Case {
        const char* name;
        CCAccelDeccelAmplitude* (*make)(CCActionInterval*);
    };
    const Case kCases[] = {
        {"accel", [](CCActionInterval* a) -> CCAccelDeccelAmplitude* { return CCAccelAmplitude::create(a, 1); }},
        {"deccel", [](CCActionInterval* a) -> CCAccelDeccelAmplitude* { return CCDeccelAmplitude::create(a, 1); }},
        {"accel-deccel", [](CCActionInterval* a) { return CCAccelDeccelAmplitude::create(a, 1); }},
    };
    CCNode* node = stage(quadrants());
    for (const Case& c : kCases) {
        for (float rate : {std::nanf(""), -1.0f, -1e30f}) {
            SCOPED_TRACE(testing::Message() << c.name << " rate " << rate);
            CCWaves3D* waves = CCWaves3D::create(1, CCSize(4, 4), 1, 20);
            CCAccelDeccelAmplitude* wrapper = c.make(waves);
            wrapper->setRate(rate);
            EXPECT_TRUE(std::isnan(rate) ? std::isnan(wrapper->getRate()) : wrapper->getRate() == rate);
            for (float t : {0.0f, 1.0f}) {
                runTo(node, wrapper, t);
                EXPECT_TRUE(std::isfinite(waves->getAmplitudeRate())) << "at " << t;
                CCGrid3D* grid = dynamic_cast<CCGrid3D*>(node->getGrid());
                ASSERT_NE(grid, nullptr);
                for (unsigned int i = 0; i <= 4; ++i) {
                    for (unsigned int j = 0; j <= 4; ++j) {
                        ASSERT_TRUE(std::isfinite(grid->vertexAt(i, j).z)) << "(" << i << ", " << j << ") at " << t;
                    }
                }
            }
        }
    }
}
