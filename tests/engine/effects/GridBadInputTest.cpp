// GridBadInputTest.cpp: grids and grid effects driven the way a careless or
// hostile script may drive them: reuse counts at the ends of int, one grid on
// two nodes that draw each other.
#include <gtest/gtest.h>

#include <climits>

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
