// GridBadInputTest.cpp: grids and grid effects driven the way a careless or
// hostile script may drive them: eased progress far outside 0..1 or NaN, reuse
// counts at the ends of int, one grid on two nodes that draw each other.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "actions/CCActionEase.h"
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

bool finiteQuad(const ccQuad3& q) {
    for (const ccVertex3F& v : {q.bl, q.br, q.tl, q.tr}) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
    }
    return true;
}

}  // namespace

// An ease with a negative or NaN rate hands the effect progress values like
// +inf, 1e30 or NaN. The tile effects turn progress into tile counts and pixel
// offsets; those must stay defined (and the tiles finite).
TEST_F(GridBadInput, TileEffectsSurviveEasedProgressOutsideAnyRange) {
    CCNode* node = stage(quadrants());
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Rate {
        const char* name;
        float rate;
        float progress;  // where the effect is moved to
    };
    const Rate rates[] = {
        {"NaN rate", kNaN, 0.5f},
        {"negative rate at the start (progress +inf)", -1.0f, 0.0f},
        {"steep negative rate (progress near 1e30)", -30.0f, 0.1f},
    };
    for (const Rate& r : rates) {
        SCOPED_TRACE(r.name);
        {
            SCOPED_TRACE("shuffle tiles");
            CCShuffleTiles* shuffle = CCShuffleTiles::create(1, CCSize(4, 4), 7);
            ASSERT_NE(shuffle, nullptr);
            runTo(node, CCEaseIn::create(shuffle, r.rate), r.progress);
            CCTiledGrid3D* grid = dynamic_cast<CCTiledGrid3D*>(node->getGrid());
            ASSERT_NE(grid, nullptr);
            for (unsigned int i = 0; i < 4; ++i)
                for (unsigned int j = 0; j < 4; ++j) EXPECT_TRUE(finiteQuad(grid->tile(CCPoint(i, j))));
            frameBytes();
        }
        {
            SCOPED_TRACE("turn off tiles");
            CCTurnOffTiles* off = CCTurnOffTiles::create(1, CCSize(4, 4), 3);
            ASSERT_NE(off, nullptr);
            runTo(node, CCEaseIn::create(off, r.rate), r.progress);
            ASSERT_NE(dynamic_cast<CCTiledGrid3D*>(node->getGrid()), nullptr);
            frameBytes();
        }
    }
}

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
