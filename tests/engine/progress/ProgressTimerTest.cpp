// ProgressTimerTest.cpp: the radial and bar geometry read back as pixels (each
// midpoint and direction), the rebuild rules, and the progress actions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "actions/CCActionEase.h"
#include "actions/CCActionProgressTimer.h"
#include "misc_nodes/CCProgressTimer.h"
#include "nodes/CCNode.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "shaders/ccGLStateCache.h"
#include "support/RenderTestSupport.h"

using namespace render_test;

namespace {

// The 32x32 quadrant texture: red top left, green top right, blue bottom left,
// white bottom right. The timer covers (16, 16)-(48, 48) on the target.
const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kBlue{0, 0, 255, 255};
const Pixel kWhite{255, 255, 255, 255};
const Pixel kNone{0, 0, 0, 0};

class ProgressTimerTest : public RenderTest {
protected:
    CCProgressTimer* makeTimer() {
        CCProgressTimer* timer = CCProgressTimer::create(CCSprite::createWithTexture(makeQuadrantTexture(16)));
        timer->setPosition(CCPoint(32, 32));
        return timer;
    }
    // Whether the sprite shows at the centre of each quadrant, top left, top
    // right, bottom left, bottom right.
    void expectQuadrants(CCProgressTimer* timer, bool tl, bool tr, bool bl, bool br) {
        drawFrame(timer);
        EXPECT_EQ(readPixel(24, 40), tl ? kRed : kNone) << "top left";
        EXPECT_EQ(readPixel(40, 40), tr ? kGreen : kNone) << "top right";
        EXPECT_EQ(readPixel(24, 24), bl ? kBlue : kNone) << "bottom left";
        EXPECT_EQ(readPixel(40, 24), br ? kWhite : kNone) << "bottom right";
    }
};

TEST_F(ProgressTimerTest, InitialisationDefaults) {
    CCProgressTimer* timer = makeTimer();
    EXPECT_EQ(timer->getType(), kCCProgressTimerTypeRadial);
    EXPECT_EQ(timer->getPercentage(), 0.0f);
    EXPECT_FALSE(timer->isReverseDirection());
    EXPECT_EQ(timer->getMidpoint().x, 0.5f);
    EXPECT_EQ(timer->getBarChangeRate().y, 1.0f);
    EXPECT_EQ(timer->getAnchorPoint().x, 0.5f);
    EXPECT_EQ(timer->getContentSize().width, 32.0f);
    EXPECT_EQ(timer->getVertexData(), nullptr);
    // Nothing is drawn before the first percentage change.
    drawFrame(timer);
    EXPECT_EQ(g_uNumberOfDraws, 0u);
}

TEST_F(ProgressTimerTest, RadialQuarterIsTwelveToThreeOClock) {
    CCProgressTimer* timer = makeTimer();
    timer->setPercentage(25);
    ASSERT_EQ(timer->getVertexDataCount(), 4);
    const ccV2F_C4B_T2F* v = timer->getVertexData();
    // midpoint, top centre, top-right corner, hit (1, 0.5) in sprite points.
    const float expected[4][2] = {{16, 16}, {16, 32}, {32, 32}, {32, 16}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(v[i].vertices.x, expected[i][0], 1e-4) << i;
        EXPECT_NEAR(v[i].vertices.y, expected[i][1], 1e-4) << i;
    }
    expectQuadrants(timer, false, true, false, false);
    EXPECT_EQ(g_uNumberOfDraws, 1u);
}

TEST_F(ProgressTimerTest, RadialSweepsByPercentageDirectionAndMidpoint) {
    struct Case {
        float percent;
        bool reverse;
        CCPoint midpoint;
        bool tl, tr, bl, br;
        int vertices;
    };
    const Case cases[] = {
        {25, false, CCPoint(0.5f, 0.5f), false, true, false, false, 4},
        {50, false, CCPoint(0.5f, 0.5f), false, true, false, true, 5},
        {75, false, CCPoint(0.5f, 0.5f), false, true, true, true, 6},
        {100, false, CCPoint(0.5f, 0.5f), true, true, true, true, 7},
        {25, true, CCPoint(0.5f, 0.5f), true, false, false, false, 4},
        {50, true, CCPoint(0.5f, 0.5f), true, false, true, false, 5},
        // About the bottom-left corner a quarter turn covers the whole square.
        {25, false, CCPoint(0, 0), true, true, true, true, -1},
        {0, false, CCPoint(0.5f, 0.5f), false, false, false, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.percent << "% reverse " << c.reverse << " midpoint " << c.midpoint.x);
        CCProgressTimer* timer = makeTimer();
        timer->setReverseProgress(c.reverse);
        timer->setMidpoint(c.midpoint);
        timer->setPercentage(c.percent == 0 ? 1 : c.percent);
        timer->setPercentage(c.percent);
        if (c.vertices > 0) {
            EXPECT_EQ(timer->getVertexDataCount(), c.vertices);
        }
        expectQuadrants(timer, c.tl, c.tr, c.bl, c.br);
    }
}

// The fan's vertices in sprite points (the sprite is 32x32, midpoint centred)
// from empty to full, at the smallest and largest percentages a float holds
// and past the range, both ways round.
TEST_F(ProgressTimerTest, RadialFanFromEmptyToFull) {
    struct Case {
        float percent;
        bool reverse;
        int vertices;
        float hitX, hitY;  // the last vertex
    };
    const Case cases[] = {
        {0, false, 3, 16, 32},
        {-5, false, 3, 16, 32},
        // A sliver right of 12 o'clock, not the whole sprite.
        {1e-6f, false, 3, 16, 32},
        {1e-7f, false, 3, 16, 32},
        {1e-6f, true, 3, 16, 32},
        {50, false, 5, 16, 0},
        {50, true, 5, 16, 0},
        {99.99999f, false, 7, 16, 32},
        {100, false, 7, 16, 32},
        {150, true, 7, 16, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.percent << "% reverse " << c.reverse);
        CCProgressTimer* timer = makeTimer();
        timer->setReverseProgress(c.reverse);
        timer->setPercentage(1);
        timer->setPercentage(c.percent);
        ASSERT_EQ(timer->getVertexDataCount(), c.vertices);
        const ccV2F_C4B_T2F* v = timer->getVertexData();
        EXPECT_NEAR(v[0].vertices.x, 16, 1e-4);
        EXPECT_NEAR(v[0].vertices.y, 16, 1e-4);
        EXPECT_NEAR(v[1].vertices.x, 16, 1e-4);
        EXPECT_NEAR(v[1].vertices.y, 32, 1e-4);
        EXPECT_NEAR(v[c.vertices - 1].vertices.x, c.hitX, 1e-3);
        EXPECT_NEAR(v[c.vertices - 1].vertices.y, c.hitY, 1e-3);
        if (c.vertices == 5) {
            // Corners clockwise from the top right, or anticlockwise from the top left.
            EXPECT_NEAR(v[2].vertices.x, c.reverse ? 0 : 32, 1e-4);
            EXPECT_NEAR(v[3].vertices.y, 0, 1e-4);
        }
    }

    // A steep ease in starts a cooldown wipe at such a percentage on its first frame.
    CCProgressTimer* timer = makeTimer();
    CCActionInterval* wipe = CCEaseIn::create(CCProgressFromTo::create(1, 0, 100), 5);
    wipe->startWithTarget(timer);
    wipe->update(1.0f / 60);
    EXPECT_GT(timer->getPercentage(), 0.0f);
    EXPECT_EQ(timer->getVertexDataCount(), 3);
    expectQuadrants(timer, false, false, false, false);
}

// The midpoint and setReverseDirection change no geometry by themselves; the
// next percentage draws the fan about the new midpoint and the other way round,
// though the fan keeps its number of vertices.
TEST_F(ProgressTimerTest, RadialFanFollowsAMidpointOrDirectionSetMeanwhile) {
    struct Case {
        const char* name;
        void (*change)(CCProgressTimer*);
        float before, after;
        float fan[5][2];  // midpoint, top, corners, hit: after the change
        int vertices;
    };
    const Case cases[] = {
        {"midpoint lowered",
         [](CCProgressTimer* t) { t->setMidpoint(CCPoint(0.5f, 0.25f)); },
         20, 21, {{16, 8}, {16, 32}, {32, 32}, {32, 0}, {0, 0}}, 4},
        {"direction reversed",
         [](CCProgressTimer* t) { t->setReverseDirection(true); },
         50, 50.5f, {{16, 16}, {16, 32}, {0, 32}, {0, 0}, {0, 0}}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCProgressTimer* timer = makeTimer();
        timer->setPercentage(c.before);
        const int count = timer->getVertexDataCount();
        c.change(timer);
        timer->setPercentage(c.after);
        ASSERT_EQ(timer->getVertexDataCount(), count);
        ASSERT_EQ(count, c.vertices);
        const ccV2F_C4B_T2F* v = timer->getVertexData();
        for (int i = 0; i < c.vertices - 1; ++i) {
            EXPECT_NEAR(v[i].vertices.x, c.fan[i][0], 1e-4) << "vertex " << i;
            EXPECT_NEAR(v[i].vertices.y, c.fan[i][1], 1e-4) << "vertex " << i;
        }
    }
}

// A sprite whose frame is stored turned a quarter in its texture: full, the
// timer shows what the sprite shows, and each part of the sweep the sprite's
// own corner.
TEST_F(ProgressTimerTest, RotatedFramesShowAsTheSpriteDoes) {
    CCTexture2D* texture = makeQuadrantTexture(16);
    CCSprite* plain = CCSprite::createWithSpriteFrame(CCSpriteFrame::createWithTexture(
        texture, CCRect(0, 0, 32, 32), true, CCPointZero, CCSize(32, 32)));
    plain->setPosition(CCPoint(32, 32));
    drawFrame(plain);
    const int probes[4][2] = {{24, 40}, {40, 40}, {24, 24}, {40, 24}};
    Pixel sprite[4];
    for (int i = 0; i < 4; ++i) sprite[i] = readPixel(probes[i][0], probes[i][1]);
    ASSERT_FALSE(sprite[0] == sprite[1]);

    struct Case {
        CCProgressTimerType type;
        float percent;
        bool shown[4];  // top left, top right, bottom left, bottom right
    };
    const Case cases[] = {
        {kCCProgressTimerTypeRadial, 100, {true, true, true, true}},
        {kCCProgressTimerTypeRadial, 25, {false, true, false, false}},
        {kCCProgressTimerTypeRadial, 75, {false, true, true, true}},
        {kCCProgressTimerTypeBar, 50, {true, false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " at " << c.percent);
        CCProgressTimer* timer = CCProgressTimer::create(CCSprite::createWithSpriteFrame(
            CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 32, 32), true, CCPointZero,
                                             CCSize(32, 32))));
        timer->setPosition(CCPoint(32, 32));
        timer->setType(c.type);
        timer->setMidpoint(c.type == kCCProgressTimerTypeBar ? CCPoint(0, 0) : CCPoint(0.5f, 0.5f));
        timer->setBarChangeRate(CCPoint(1, 0));
        timer->setPercentage(c.percent);
        drawFrame(timer);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(readPixel(probes[i][0], probes[i][1]), c.shown[i] ? sprite[i] : kNone)
                << "probe " << i;
        }
    }
}

// The sprite's frame changed under a timer: the next percentage draws every
// kind of timer over the new frame, the part a reversed bar keeps included.
TEST_F(ProgressTimerTest, ANewFrameOfTheSpriteShowsAtTheNextPercentage) {
    struct Case {
        CCProgressTimerType type;
        bool reverse;
    };
    const Case cases[] = {{kCCProgressTimerTypeRadial, false},
                          {kCCProgressTimerTypeBar, false},
                          {kCCProgressTimerTypeBar, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " reverse " << c.reverse);
        CCProgressTimer* timer = makeTimer();
        timer->setType(c.type);
        timer->setReverseProgress(c.reverse);
        timer->setMidpoint(CCPoint(0, 0.5f));
        timer->setBarChangeRate(CCPoint(1, 0));
        timer->setPercentage(99);
        // The top-right quadrant alone, 16x16, drawn at the bottom left of the
        // sprite's 32x32 box (the frame's own size is not the timer's).
        timer->getSprite()->setTextureRect(CCRect(16, 0, 16, 16));
        timer->setPercentage(c.reverse ? 1 : 100);
        drawFrame(timer);
        EXPECT_EQ(readPixel(20, 20), kGreen);
        EXPECT_EQ(readPixel(28, 28), kGreen);
        EXPECT_EQ(readPixel(40, 40), kNone);
        EXPECT_EQ(readPixel(40, 24), kNone);
    }
}

TEST_F(ProgressTimerTest, BarsGrowFromTheMidpointAndReversedBarsCutTheBoxOut) {
    struct Case {
        CCPoint midpoint;
        CCPoint rate;
        bool reverse;
        int litX0, litX1;  // columns shown on row 24, within 16..48
        int vertices;
    };
    const Case cases[] = {
        // Left 30 % at full height.
        {CCPoint(0, 0.5f), CCPoint(1, 0), false, 16, 26, 4},
        // Right 30 %: the box is shifted back inside the square.
        {CCPoint(1, 0.5f), CCPoint(1, 0), false, 38, 48, 4},
        // From the centre both ways.
        {CCPoint(0.5f, 0.5f), CCPoint(1, 0), false, 27, 37, 4},
        // Reversed: everything but the left 30 %.
        {CCPoint(0, 0.5f), CCPoint(1, 0), true, 26, 48, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "midpoint " << c.midpoint.x << " reverse " << c.reverse);
        CCProgressTimer* timer = makeTimer();
        timer->setType(kCCProgressTimerTypeBar);
        timer->setMidpoint(c.midpoint);
        timer->setBarChangeRate(c.rate);
        timer->setReverseProgress(c.reverse);
        timer->setPercentage(30);
        EXPECT_EQ(timer->getVertexDataCount(), c.vertices);
        drawFrame(timer);
        EXPECT_EQ(g_uNumberOfDraws, c.reverse ? 2u : 1u);
        g_uNumberOfDraws = 0;
        for (int x = 16; x < 48; ++x) {
            const bool lit = readPixel(x, 24).a != 0;
            // The box edges fall inside a column at 30 %: skip them.
            if (x == c.litX0 - 1 || x == c.litX0 || x == c.litX1 - 1 || x == c.litX1) continue;
            EXPECT_EQ(lit, x >= c.litX0 && x < c.litX1) << "column " << x;
        }
        EXPECT_EQ(readPixel(20, 12), kNone);
    }
}

TEST_F(ProgressTimerTest, VerticalBarAlongY) {
    CCProgressTimer* timer = makeTimer();
    timer->setType(kCCProgressTimerTypeBar);
    timer->setMidpoint(CCPoint(0.5f, 0));
    timer->setBarChangeRate(CCPoint(0, 1));
    timer->setPercentage(50);
    // The bottom half: blue and white.
    expectQuadrants(timer, false, false, true, true);
}

TEST_F(ProgressTimerTest, PercentageClampsAndOnlyAChangeRebuilds) {
    CCProgressTimer* timer = makeTimer();
    timer->setPercentage(150);
    EXPECT_EQ(timer->getPercentage(), 100.0f);
    timer->setPercentage(-5);
    EXPECT_EQ(timer->getPercentage(), 0.0f);
    timer->setPercentage(NAN);
    EXPECT_EQ(timer->getPercentage(), 0.0f);

    timer->setPercentage(40);
    // A type change drops the geometry; the same percentage does not rebuild it.
    timer->setType(kCCProgressTimerTypeBar);
    EXPECT_EQ(timer->getVertexData(), nullptr);
    timer->setPercentage(40);
    EXPECT_EQ(timer->getVertexData(), nullptr);
    drawFrame(timer);
    EXPECT_EQ(g_uNumberOfDraws, 0u);
    timer->setPercentage(41);
    EXPECT_NE(timer->getVertexData(), nullptr);

    // The midpoint is clamped into the unit square; the rate is not.
    timer->setMidpoint(CCPoint(-1, 3));
    EXPECT_EQ(timer->getMidpoint().x, 0.0f);
    EXPECT_EQ(timer->getMidpoint().y, 1.0f);
    timer->setBarChangeRate(CCPoint(2, -1));
    EXPECT_EQ(timer->getBarChangeRate().x, 2.0f);
}

// NaN is no percentage: a timer given one (by a script, or by a progress
// action that was) draws as at 0 %, with finite vertices, and says so once.
TEST_F(ProgressTimerTest, ANaNPercentageDrawsAsEmptyAndIsSaidOnce) {
    for (CCProgressTimerType type : {kCCProgressTimerTypeRadial, kCCProgressTimerTypeBar}) {
        SCOPED_TRACE(type);
        CCProgressTimer* timer = makeTimer();
        timer->setType(type);
        timer->setPercentage(50);
        testing::internal::CaptureStdout();
        timer->setPercentage(NAN);
        timer->setPercentage(NAN);
        CCProgressFromTo* action = CCProgressFromTo::create(1, NAN, 50);
        action->startWithTarget(timer);
        action->update(0.5f);
        action->update(0.75f);
        const std::string log = testing::internal::GetCapturedStdout();
        const std::string line = "CCProgressTimer::setPercentage: NaN is no percentage; taken as 0";
        const size_t first = log.find(line);
        EXPECT_NE(first, std::string::npos) << log;
        EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
        EXPECT_EQ(timer->getPercentage(), 0.0f);
        ASSERT_NE(timer->getVertexData(), nullptr);
        for (int i = 0; i < timer->getVertexDataCount(); ++i) {
            EXPECT_TRUE(std::isfinite(timer->getVertexData()[i].vertices.x));
            EXPECT_TRUE(std::isfinite(timer->getVertexData()[i].vertices.y));
        }
        expectQuadrants(timer, false, false, false, false);
    }
}

// setReverseDirection changes the flag without dropping a bar's four vertices:
// the next rebuild needs eight and must not write past the old four.
TEST_F(ProgressTimerTest, ReverseDirectionOnABarReallocates) {
    CCProgressTimer* timer = makeTimer();
    timer->setType(kCCProgressTimerTypeBar);
    timer->setBarChangeRate(CCPoint(1, 0));
    timer->setPercentage(50);
    ASSERT_EQ(timer->getVertexDataCount(), 4);
    timer->setReverseDirection(true);
    timer->setPercentage(60);
    EXPECT_EQ(timer->getVertexDataCount(), 8);
    timer->setReverseDirection(false);
    timer->setPercentage(70);
    EXPECT_EQ(timer->getVertexDataCount(), 4);
}

TEST_F(ProgressTimerTest, ColourAndOpacityAreTheSpritesAndTintTheGeometry) {
    CCProgressTimer* timer = makeTimer();
    timer->setPercentage(100);
    timer->setColor(ccc3(0, 255, 0));
    EXPECT_EQ(timer->getSprite()->getColor().r, 0);
    EXPECT_EQ(timer->getColor().g, 255);
    drawFrame(timer);
    // Red tinted by green is black.
    EXPECT_EQ(readPixel(24, 40), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(readPixel(40, 40), kGreen);
    timer->setOpacity(0);
    EXPECT_EQ(timer->getOpacity(), 0);
    EXPECT_EQ(timer->getVertexData()[0].colors.a, 0);
}

TEST_F(ProgressTimerTest, NullSpriteDrawsNothing) {
    CCProgressTimer* timer = CCProgressTimer::create(nullptr);
    ASSERT_NE(timer, nullptr);
    timer->setPercentage(50);
    timer->setColor(ccc3(1, 2, 3));
    timer->setOpacity(4);
    EXPECT_EQ(timer->getVertexData(), nullptr);
    drawFrame(timer);
    EXPECT_EQ(g_uNumberOfDraws, 0u);
    // A sprite given later draws once the percentage changes.
    timer->setSprite(CCSprite::createWithTexture(makeQuadrantTexture(16)));
    timer->setPosition(CCPoint(32, 32));
    timer->setPercentage(100);
    drawFrame(timer);
    EXPECT_EQ(readPixel(24, 40), kRed);
}

TEST_F(ProgressTimerTest, ProgressToStartsFromTheTimersPercentage) {
    struct Case {
        float start;
        float from;
    };
    // A full timer starts again from empty.
    for (const Case& c : {Case{40, 40}, Case{100, 0}, Case{0, 0}}) {
        CCProgressTimer* timer = makeTimer();
        timer->setPercentage(c.start);
        CCProgressTo* action = CCProgressTo::create(2, 100);
        action->startWithTarget(timer);
        action->update(0.5f);
        EXPECT_FLOAT_EQ(timer->getPercentage(), c.from + (100 - c.from) * 0.5f) << c.start;
        action->update(1);
        EXPECT_EQ(timer->getPercentage(), 100.0f);
    }
    EXPECT_EQ(CCProgressTo::create(1, 50)->reverse(), nullptr);
}

TEST_F(ProgressTimerTest, ProgressFromToAndItsReverse) {
    CCProgressTimer* timer = makeTimer();
    CCProgressFromTo* action = CCProgressFromTo::create(1, 20, 80);
    action->startWithTarget(timer);
    action->update(0.25f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 35);

    CCActionInterval* back = action->reverse();
    ASSERT_NE(back, nullptr);
    back->startWithTarget(timer);
    back->update(0);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 80);
    back->update(1);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 20);

    CCProgressFromTo* copy = static_cast<CCProgressFromTo*>(action->copy()->autorelease());
    copy->startWithTarget(timer);
    copy->update(1);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 80);
    EXPECT_FLOAT_EQ(copy->getDuration(), 1);
}

// On anything but a progress timer the actions do nothing.
TEST_F(ProgressTimerTest, ProgressActionsIgnoreOtherTargets) {
    CCNode* node = CCNode::create();
    node->setPosition(CCPoint(3, 4));
    CCProgressTo* to = CCProgressTo::create(1, 50);
    to->startWithTarget(node);
    to->update(0.5f);
    CCProgressFromTo* fromTo = CCProgressFromTo::create(1, 0, 50);
    fromTo->startWithTarget(node);
    fromTo->update(0.5f);
    EXPECT_EQ(node->getPosition().x, 3.0f);
}

}  // namespace
