// GridBadInputTest.cpp: grids and grid effects driven the way a careless or
// hostile script may drive them: reuse counts at the ends of int, one grid on
// two nodes that draw each other.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>

#include "actions/CCActionGrid.h"
#include "actions/CCActionGrid3D.h"
#include "actions/CCActionTiledGrid.h"
#include "base/CCArray.h"
#include "GridTestSupport.h"

using namespace grid_test;

namespace {

class GridBadInput : public GridFixture {
protected:
    // Whether every vertex of the node's grid lies at a finite place.
    static bool shapeIsFinite(CCNode* node) {
        auto finite = [](const ccVertex3F& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
        const CCGridBase* base = node->getGrid();
        if (base == nullptr) return false;
        const unsigned int w = static_cast<unsigned int>(base->getGridSize().width);
        const unsigned int h = static_cast<unsigned int>(base->getGridSize().height);
        if (auto* grid = dynamic_cast<CCGrid3D*>(node->getGrid())) {
            for (unsigned int i = 0; i <= w; ++i) {
                for (unsigned int j = 0; j <= h; ++j) {
                    if (!finite(grid->vertexAt(i, j))) return false;
                }
            }
            return true;
        }
        auto* tiles = dynamic_cast<CCTiledGrid3D*>(node->getGrid());
        if (tiles == nullptr) return false;
        for (unsigned int i = 0; i < w; ++i) {
            for (unsigned int j = 0; j < h; ++j) {
                const ccQuad3& q = tiles->tileAt(i, j);
                if (!finite(q.bl) || !finite(q.br) || !finite(q.tl) || !finite(q.tr)) return false;
            }
        }
        return true;
    }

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

// A number that shapes an effect (its amplitude or amplitude rate, a radius,
// the lens effect, the twirl's centre) that is not finite gave the grid's
// vertices no place, and the last shape stays on the node after the effect:
// its picture was gone for good. Such a number is refused with a line: create
// gives null, and a setter keeps the number the effect had.
TEST_F(GridBadInput, NumbersThatShapeAnEffectAreFinite) {
    using Make = std::function<CCActionInterval*(float)>;
    using Set = std::function<void(CCActionInterval*, float)>;
    using Get = std::function<float(CCActionInterval*)>;
    struct Case {
        const char* what;
        float bad;
        Make make;       // an effect of 4 x 4 cells given the number
        Set set;         // gives a running effect the number, or nothing
        Get get;         // the number as the effect keeps it
        const char* line;  // the start of the line that refuses it
    };
    const CCSize s(4, 4);
    const CCPoint c(20, 16);
    auto amplitudeOf = [](CCActionInterval* a) {
        if (auto* e = dynamic_cast<CCWaves3D*>(a)) return e->getAmplitude();
        if (auto* e = dynamic_cast<CCRipple3D*>(a)) return e->getAmplitude();
        if (auto* e = dynamic_cast<CCLiquid*>(a)) return e->getAmplitude();
        if (auto* e = dynamic_cast<CCWaves*>(a)) return e->getAmplitude();
        if (auto* e = dynamic_cast<CCTwirl*>(a)) return e->getAmplitude();
        if (auto* e = dynamic_cast<CCWavesTiles3D*>(a)) return e->getAmplitude();
        if (auto* e = dynamic_cast<CCJumpTiles3D*>(a)) return e->getAmplitude();
        return -1.0f;
    };
    auto setAmplitude = [](CCActionInterval* a, float v) {
        if (auto* e = dynamic_cast<CCWaves3D*>(a)) e->setAmplitude(v);
        if (auto* e = dynamic_cast<CCRipple3D*>(a)) e->setAmplitude(v);
        if (auto* e = dynamic_cast<CCLiquid*>(a)) e->setAmplitude(v);
        if (auto* e = dynamic_cast<CCWaves*>(a)) e->setAmplitude(v);
        if (auto* e = dynamic_cast<CCTwirl*>(a)) e->setAmplitude(v);
        if (auto* e = dynamic_cast<CCWavesTiles3D*>(a)) e->setAmplitude(v);
        if (auto* e = dynamic_cast<CCJumpTiles3D*>(a)) e->setAmplitude(v);
    };
    auto setRate = [](CCActionInterval* a, float v) { a->setAmplitudeRate(v); };
    auto rateOf = [](CCActionInterval* a) { return a->getAmplitudeRate(); };
    const float nan = std::nanf("");
    const float inf = INFINITY;
    const Make waves3D = [s](float v) { return CCWaves3D::create(1, s, 2, v); };
    const Make ripple = [s, c](float v) { return CCRipple3D::create(1, s, c, 30, 2, v); };
    const Make liquid = [s](float v) { return CCLiquid::create(1, s, 2, v); };
    const Make waves = [s](float v) { return CCWaves::create(1, s, 2, v, true, true); };
    const Make twirl = [s, c](float v) { return CCTwirl::create(1, s, c, 2, v); };
    const Make wavesTiles = [s](float v) { return CCWavesTiles3D::create(1, s, 2, v); };
    const Make jumpTiles = [s](float v) { return CCJumpTiles3D::create(1, s, 2, v); };
    const Case cases[] = {
        {"waves 3D amplitude", nan, waves3D, setAmplitude, amplitudeOf, "CCWaves3D: refused amplitude nan"},
        {"waves 3D rate", nan, waves3D, setRate, rateOf, "CCWaves3D::setAmplitudeRate: refused nan"},
        {"ripple amplitude", -inf, ripple, setAmplitude, amplitudeOf, "CCRipple3D: refused amplitude -inf"},
        {"ripple rate", inf, ripple, setRate, rateOf, "CCRipple3D::setAmplitudeRate: refused inf"},
        {"ripple radius", inf, [s, c](float v) { return CCRipple3D::create(1, s, c, v, 2, 5); }, nullptr, nullptr,
         "CCRipple3D: refused radius inf"},
        {"lens radius", inf, [s, c](float v) { return CCLens3D::create(1, s, c, v); }, nullptr, nullptr,
         "CCLens3D: refused radius inf"},
        {"lens effect", nan, [s, c](float) { return CCLens3D::create(1, s, c, 30); },
         [](CCActionInterval* a, float v) {
             // The lens shapes the grid again once moved.
             static_cast<CCLens3D*>(a)->setLensEffect(v);
             static_cast<CCLens3D*>(a)->setPosition(CCPoint(24, 20));
         },
         [](CCActionInterval* a) { return static_cast<CCLens3D*>(a)->getLensEffect(); },
         "CCLens3D::setLensEffect: refused nan"},
        {"liquid amplitude", inf, liquid, setAmplitude, amplitudeOf, "CCLiquid: refused amplitude inf"},
        {"liquid rate", nan, liquid, setRate, rateOf, "CCLiquid::setAmplitudeRate: refused nan"},
        {"waves amplitude", nan, waves, setAmplitude, amplitudeOf, "CCWaves: refused amplitude nan"},
        {"waves rate", -inf, waves, setRate, rateOf, "CCWaves::setAmplitudeRate: refused -inf"},
        {"twirl amplitude", nan, twirl, setAmplitude, amplitudeOf, "CCTwirl: refused amplitude nan"},
        {"twirl rate", inf, twirl, setRate, rateOf, "CCTwirl::setAmplitudeRate: refused inf"},
        {"twirl centre", nan, [s](float v) { return CCTwirl::create(1, s, CCPoint(v, 2), 2, 1); },
         [](CCActionInterval* a, float v) { static_cast<CCTwirl*>(a)->setPosition(CCPoint(3, v)); },
         [](CCActionInterval* a) { return static_cast<CCTwirl*>(a)->getPosition().y; },
         "CCTwirl: refused position (nan, 2)"},
        {"tile waves amplitude", nan, wavesTiles, setAmplitude, amplitudeOf, "CCWavesTiles3D: refused amplitude nan"},
        {"tile waves rate", nan, wavesTiles, setRate, rateOf, "CCWavesTiles3D::setAmplitudeRate: refused nan"},
        {"tile jumps amplitude", inf, jumpTiles, setAmplitude, amplitudeOf, "CCJumpTiles3D: refused amplitude inf"},
        {"tile jumps rate", nan, jumpTiles, setRate, rateOf, "CCJumpTiles3D::setAmplitudeRate: refused nan"},
    };
    CCNode* node = stage(quadrants());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        testing::internal::CaptureStdout();
        CCActionInterval* refused = k.make(k.bad);
        std::string log = testing::internal::GetCapturedStdout();
        if (k.set == nullptr) {
            EXPECT_EQ(refused, nullptr);
            EXPECT_NE(log.find(k.line), std::string::npos) << log;
            continue;
        }
        // The lens effect and the twirl's centre given later: made with sound numbers.
        if (std::string(k.line).find("::") == std::string::npos) {
            EXPECT_EQ(refused, nullptr);
            EXPECT_NE(log.find(k.line), std::string::npos) << log;
        }
        CCActionInterval* effect = k.make(2);
        ASSERT_NE(effect, nullptr);
        runTo(node, effect, 0.25f);
        const float kept = k.get(effect);
        testing::internal::CaptureStdout();
        k.set(effect, k.bad);
        log = testing::internal::GetCapturedStdout();
        if (std::string(k.line).find("::") != std::string::npos) {
            EXPECT_NE(log.find(k.line), std::string::npos) << log;
        }
        EXPECT_EQ(k.get(effect), kept);
        for (int step = 0; step < 3; ++step) {
            director->getScheduler()->update(0.25f);
            EXPECT_TRUE(shapeIsFinite(node)) << "at step " << step;
        }
    }
    node->stopAllActions();
}

// Reuses counted on a grid that stop-grid then switched off (a reuse-grid of 2
// followed by one effect and a stop) kept every later grid effect on the node
// off the screen: the effect found reuses left, installed nothing and ran on
// the switched-off grid. Such reuses lapse with the grid's picture.
TEST_F(GridBadInput, ReusesLeftOnAGridSwitchedOffKeepNoLaterEffectOff) {
    struct Case {
        const char* what;
        CCActionInterval* (*make)();
    };
    const Case cases[] = {
        {"waves of the same size", []() -> CCActionInterval* { return CCWaves3D::create(1, CCSize(4, 4), 1, 10); }},
        {"tiles of the same size", []() -> CCActionInterval* { return CCTurnOffTiles::create(1, CCSize(4, 4)); }},
        {"waves of another size", []() -> CCActionInterval* { return CCWaves3D::create(1, CCSize(2, 2), 1, 10); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCNode* node = stage(quadrants());
        const std::vector<unsigned char> plain = frameBytes();
        runTo(node, CCWaves3D::create(1, CCSize(4, 4), 1, 10), 1);
        node->runAction(CCReuseGrid::create(2));
        director->getScheduler()->update(0);
        runTo(node, CCWaves3D::create(1, CCSize(4, 4), 1, 10), 1);
        node->runAction(CCStopGrid::create());
        director->getScheduler()->update(0);
        EXPECT_EQ(maxDifference(frameBytes(), plain), 0);

        CCActionInterval* later = c.make();
        runTo(node, later, 0.5f);
        ASSERT_NE(node->getGrid(), nullptr);
        EXPECT_TRUE(node->getGrid()->isActive());
        EXPECT_EQ(node->getGrid()->getReuseGrid(), 0);
        const CCSize size = node->getGrid()->getGridSize();
        const CCSize wanted = static_cast<CCGridAction*>(later)->getGridSize();
        EXPECT_TRUE(size.width == wanted.width && size.height == wanted.height);
        EXPECT_GT(maxDifference(frameBytes(), plain), 0) << "the later effect shows";
        node->stopAllActions();
    }
}
