// EaseConformanceTest.cpp: every ease curve and its reverse, the armature's
// easing table and key-frame spans, the spline at its segment ends and the grid
// effects' vertices and tiles at chosen times, each against its curve worked
// out again here in double precision from the formulas the classes document;
// and the effects run under eases that overshoot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "actions/CCActionCatmullRom.h"
#include "actions/CCActionEase.h"
#include "actions/CCActionGrid.h"
#include "actions/CCActionGrid3D.h"
#include "actions/CCActionPageTurn3D.h"
#include "actions/CCActionTiledGrid.h"
#include "armature/CCArmature.h"
#include "armature/CCBone.h"
#include "armature/animation/CCArmatureAnimation.h"
#include "armature/animation/CCTween.h"
#include "armature/datas/CCDatas.h"
#include "armature/utils/CCArmatureDataManager.h"
#include "armature/utils/CCDataReaderHelper.h"
#include "armature/utils/CCEasing.h"
#include "GridTestSupport.h"

namespace {

const double kPi = 3.14159265358979323846;

// The progress the ease hands its inner action, which records it.
class Recorder : public CCActionInterval {
public:
    static Recorder* create(float duration) {
        Recorder* r = new Recorder();
        r->initWithDuration(duration);
        r->autorelease();
        return r;
    }
    void update(float t) override { last = t; }
    CCFiniteTimeAction* reverse() override { return Recorder::create(m_fDuration); }
    float last = -100;
};

using Curve = std::function<double(double)>;
using MakeEase = std::function<CCActionInterval*(CCActionInterval*)>;

double bounce(double t) {
    if (t < 1 / 2.75) return 7.5625 * t * t;
    if (t < 2 / 2.75) {
        const double w = t - 1.5 / 2.75;
        return 7.5625 * w * w + 0.75;
    }
    if (t < 2.5 / 2.75) {
        const double w = t - 2.25 / 2.75;
        return 7.5625 * w * w + 0.9375;
    }
    const double w = t - 2.625 / 2.75;
    return 7.5625 * w * w + 0.984375;
}

Curve power(double rate) {
    return [rate](double t) { return std::pow(t, rate); };
}

Curve powerInOut(double rate) {
    return [rate](double t) {
        const double u = 2 * t;
        return u < 1 ? std::pow(u, rate) / 2 : 1 - std::pow(2 - u, rate) / 2;
    };
}

Curve elasticIn(double period) {
    return [period](double t) {
        if (t == 0 || t == 1) return t;
        const double v = t - 1;
        return -std::pow(2, 10 * v) * std::sin((v - period / 4) * 2 * kPi / period);
    };
}

Curve elasticOut(double period) {
    return [period](double t) {
        if (t == 0 || t == 1) return t;
        return std::pow(2, -10 * t) * std::sin((t - period / 4) * 2 * kPi / period) + 1;
    };
}

Curve elasticInOut(double period) {
    return [period](double t) {
        if (t == 0 || t == 1) return t;
        const double v = 2 * t - 1;
        const double wave = std::sin((v - period / 4) * 2 * kPi / period);
        return v < 0 ? -0.5 * std::pow(2, 10 * v) * wave : std::pow(2, -10 * v) * wave / 2 + 1;
    };
}

const Curve kLinear = [](double t) { return t; };
const Curve kExpoIn = [](double t) { return t == 0 ? 0 : std::pow(2, 10 * (t - 1)) - 0.001; };
const Curve kExpoOut = [](double t) { return t == 1 ? 1 : 1 - std::pow(2, -10 * t); };
const Curve kExpoInOut = [](double t) {
    const double v = 2 * t - 1;
    return v < 0 ? std::pow(2, 10 * v) / 2 : (2 - std::pow(2, -10 * v)) / 2;
};
const Curve kSineIn = [](double t) { return 1 - std::cos(t * kPi / 2); };
const Curve kSineOut = [](double t) { return std::sin(t * kPi / 2); };
const Curve kSineInOut = [](double t) { return (1 - std::cos(t * kPi)) / 2; };
const Curve kBounceIn = [](double t) { return 1 - bounce(1 - t); };
const Curve kBounceOut = [](double t) { return bounce(t); };
const Curve kBounceInOut = [](double t) { return t < 0.5 ? (1 - bounce(1 - 2 * t)) / 2 : bounce(2 * t - 1) / 2 + 0.5; };
const double kOvershoot = 1.70158;
const double kInOutOvershoot = 1.70158 * 1.525;
const Curve kBackIn = [](double t) { return t * t * ((kOvershoot + 1) * t - kOvershoot); };
const Curve kBackOut = [](double t) {
    const double v = t - 1;
    return v * v * ((kOvershoot + 1) * v + kOvershoot) + 1;
};
const Curve kBackInOut = [](double t) {
    const double u = 2 * t;
    if (u < 1) return u * u * ((kInOutOvershoot + 1) * u - kInOutOvershoot) / 2;
    const double v = u - 2;
    return v * v * ((kInOutOvershoot + 1) * v + kInOutOvershoot) / 2 + 1;
};

const float kTimes[] = {0, 0.25f, 0.5f, 0.75f, 0.9f, 1};

// Compares what the ease hands its inner action at each time with the curve.
void expectCurve(CCActionInterval* ease, Recorder* inner, const Curve& curve) {
    ease->startWithTarget(CCNode::create());
    for (float t : kTimes) {
        SCOPED_TRACE(testing::Message() << "t = " << t);
        ease->update(t);
        EXPECT_NEAR(inner->last, curve(t), 2e-6);
    }
}

class EaseConformanceTest : public GridFixture {};

}  // namespace

// Each ease at the quarters of its run, then its reverse around the reversed
// inner action: the curve of the reverse's class with the reverse's parameter.
TEST_F(EaseConformanceTest, EveryEaseAndItsReverseFollowTheirCurves) {
    struct Case {
        const char* name;
        MakeEase make;
        Curve curve;
        Curve reversed;  // null: no reverse
    };
    const Case kCases[] = {
        {"ease", [](CCActionInterval* a) { return CCActionEase::create(a); }, kLinear, kLinear},
        {"rate 3", [](CCActionInterval* a) { return CCEaseRateAction::create(a, 3); }, kLinear, kLinear},
        {"in 2", [](CCActionInterval* a) { return CCEaseIn::create(a, 2); }, power(2), power(0.5)},
        {"in 0.5", [](CCActionInterval* a) { return CCEaseIn::create(a, 0.5f); }, power(0.5), power(2)},
        {"in 3", [](CCActionInterval* a) { return CCEaseIn::create(a, 3); }, power(3), power(1.0 / 3)},
        {"out 2", [](CCActionInterval* a) { return CCEaseOut::create(a, 2); }, power(0.5), power(2)},
        {"out 4", [](CCActionInterval* a) { return CCEaseOut::create(a, 4); }, power(0.25), power(4)},
        {"in-out 2", [](CCActionInterval* a) { return CCEaseInOut::create(a, 2); }, powerInOut(2), powerInOut(2)},
        {"in-out 3", [](CCActionInterval* a) { return CCEaseInOut::create(a, 3); }, powerInOut(3), powerInOut(3)},
        {"in-out 0.5", [](CCActionInterval* a) { return CCEaseInOut::create(a, 0.5f); }, powerInOut(0.5),
         powerInOut(0.5)},
        {"exponential in", [](CCActionInterval* a) { return CCEaseExponentialIn::create(a); }, kExpoIn, kExpoOut},
        {"exponential out", [](CCActionInterval* a) { return CCEaseExponentialOut::create(a); }, kExpoOut, kExpoIn},
        {"exponential in-out", [](CCActionInterval* a) { return CCEaseExponentialInOut::create(a); }, kExpoInOut,
         kExpoInOut},
        {"sine in", [](CCActionInterval* a) { return CCEaseSineIn::create(a); }, kSineIn, kSineOut},
        {"sine out", [](CCActionInterval* a) { return CCEaseSineOut::create(a); }, kSineOut, kSineIn},
        {"sine in-out", [](CCActionInterval* a) { return CCEaseSineInOut::create(a); }, kSineInOut, kSineInOut},
        {"elastic", [](CCActionInterval* a) { return CCEaseElastic::create(a, 0.4f); }, kLinear, nullptr},
        {"elastic in 0.3", [](CCActionInterval* a) { return CCEaseElasticIn::create(a, 0.3f); }, elasticIn(0.3f),
         elasticOut(0.3f)},
        {"elastic in 0.45", [](CCActionInterval* a) { return CCEaseElasticIn::create(a, 0.45f); },
         elasticIn(0.45f), elasticOut(0.45f)},
        {"elastic out 0.3", [](CCActionInterval* a) { return CCEaseElasticOut::create(a, 0.3f); },
         elasticOut(0.3f), elasticIn(0.3f)},
        {"elastic out 0.7", [](CCActionInterval* a) { return CCEaseElasticOut::create(a, 0.7f); },
         elasticOut(0.7f), elasticIn(0.7f)},
        {"elastic in-out 0.3", [](CCActionInterval* a) { return CCEaseElasticInOut::create(a, 0.3f); },
         elasticInOut(0.3f), elasticInOut(0.3f)},
        {"elastic in-out 0.6", [](CCActionInterval* a) { return CCEaseElasticInOut::create(a, 0.6f); },
         elasticInOut(0.6f), elasticInOut(0.6f)},
        {"elastic in-out 0", [](CCActionInterval* a) { return CCEaseElasticInOut::create(a, 0); },
         elasticInOut(0.45000002f), elasticInOut(0.45000002f)},
        {"bounce", [](CCActionInterval* a) { return CCEaseBounce::create(a); }, kLinear, kLinear},
        {"bounce in", [](CCActionInterval* a) { return CCEaseBounceIn::create(a); }, kBounceIn, kBounceOut},
        {"bounce out", [](CCActionInterval* a) { return CCEaseBounceOut::create(a); }, kBounceOut, kBounceIn},
        {"bounce in-out", [](CCActionInterval* a) { return CCEaseBounceInOut::create(a); }, kBounceInOut,
         kBounceInOut},
        {"back in", [](CCActionInterval* a) { return CCEaseBackIn::create(a); }, kBackIn, kBackOut},
        {"back out", [](CCActionInterval* a) { return CCEaseBackOut::create(a); }, kBackOut, kBackIn},
        {"back in-out", [](CCActionInterval* a) { return CCEaseBackInOut::create(a); }, kBackInOut, kBackInOut},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Recorder* inner = Recorder::create(2);
        CCActionInterval* ease = c.make(inner);
        ASSERT_NE(ease, nullptr);
        expectCurve(ease, inner, c.curve);

        CCActionEase* reversed = dynamic_cast<CCActionEase*>(ease->reverse());
        if (!c.reversed) {
            EXPECT_EQ(reversed, nullptr);
            continue;
        }
        ASSERT_NE(reversed, nullptr);
        Recorder* reversedInner = dynamic_cast<Recorder*>(reversed->getInnerAction());
        ASSERT_NE(reversedInner, nullptr);
        EXPECT_NE(reversedInner, inner);
        SCOPED_TRACE("reversed");
        expectCurve(reversed, reversedInner, c.reversed);
    }
}

// The armature's easing types at the quarters of a span, with begin 0, change 1
// and duration 1 as the key-frame tween calls them.
TEST_F(EaseConformanceTest, ArmatureEasingTypesFollowTheirCurves) {
    const double s = 1.70158;
    const double k = s * 1.525;
    const auto inOut = [](double t, const std::function<double(double)>& in) {
        return t < 0.5 ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
    };
    const auto elastic = [](double p, double q) {  // amplitude 1, so the phase shift is q / 4
        return -std::pow(2, 10 * (p - 1)) * std::sin(((p - 1) - q / 4) * 2 * kPi / q);
    };
    const Curve kTypes[] = {
        /* 0 */ kLinear,
        /* 1 */ [](double t) { return 1 - std::cos(t * kPi / 2); },
        /* 2 */ kSineInOut,
        /* 3 */ [](double t) { return std::sin(t * kPi / 2); },
        /* 4 */ [](double t) { return t * t; },
        /* 5 */ [](double t) { return 1 - (1 - t) * (1 - t); },
        /* 6 */ [inOut](double t) { return inOut(t, [](double u) { return u * u; }); },
        /* 7 */ [](double t) { return t * t * t; },
        /* 8 */ [](double t) { return 1 - std::pow(1 - t, 3); },
        /* 9 */ [inOut](double t) { return inOut(t, [](double u) { return u * u * u; }); },
        /* 10 */ [](double t) { return std::pow(t, 4); },
        /* 11 */ [](double t) { return 1 - std::pow(1 - t, 4); },
        /* 12 */ [inOut](double t) { return inOut(t, [](double u) { return std::pow(u, 4); }); },
        /* 13 */ [](double t) { return std::pow(t, 5); },
        /* 14 */ [](double t) { return 1 - std::pow(1 - t, 5); },
        /* 15 */ [inOut](double t) { return inOut(t, [](double u) { return std::pow(u, 5); }); },
        /* 16 */ [](double t) { return t == 0 ? 0 : std::pow(2, 10 * (t - 1)); },
        /* 17 */ [](double t) { return t == 1 ? 1 : 1 - std::pow(2, -10 * t); },
        /* 18 */
        [](double t) {
            if (t == 0 || t == 1) return t;
            return t < 0.5 ? std::pow(2, 10 * (2 * t - 1)) / 2 : (2 - std::pow(2, -10 * (2 * t - 1))) / 2;
        },
        /* 19 */ [](double t) { return 1 - std::sqrt(1 - t * t); },
        /* 20 */ [](double t) { return std::sqrt(1 - (t - 1) * (t - 1)); },
        /* 21 */ [inOut](double t) { return inOut(t, [](double u) { return 1 - std::sqrt(1 - u * u); }); },
        /* 22 */ [elastic](double t) { return t == 0 || t == 1 ? t : elastic(t, 0.3); },
        /* 23 */
        [](double t) {
            return t == 0 || t == 1 ? t : std::pow(2, -10 * t) * std::sin((t - 0.3 / 4) * 2 * kPi / 0.3) + 1;
        },
        /* 24 */
        [](double t) {
            if (t == 0 || t == 1) return t;
            const double q = 0.3 * 1.5;
            const double e = 2 * t - 1;
            const double wave = std::sin((e - q / 4) * 2 * kPi / q);
            return e < 0 ? -0.5 * std::pow(2, 10 * e) * wave : std::pow(2, -10 * e) * wave / 2 + 1;
        },
        /* 25 */ [s](double t) { return t * t * ((s + 1) * t - s); },
        /* 26 */ [s](double t) { return (t - 1) * (t - 1) * ((s + 1) * (t - 1) + s) + 1; },
        /* 27 */
        [k](double t) {
            const double v = 2 * t;
            if (v < 1) return v * v * ((k + 1) * v - k) / 2;
            const double w = v - 2;
            return (w * w * ((k + 1) * w + k) + 2) / 2;
        },
        /* 28 */ kBounceIn,
        /* 29 */ kBounceOut,
        /* 30 */ [](double t) { return t < 0.5 ? (1 - bounce(1 - 2 * t)) / 2 : bounce(2 * t - 1) / 2 + 0.5; },
    };
    const int kCount = static_cast<int>(sizeof(kTypes) / sizeof(kTypes[0]));
    ASSERT_EQ(kCount, 31);
    for (int type = -1; type <= 32; ++type) {
        const Curve& curve = type >= 0 && type < kCount ? kTypes[type] : kTypes[2];
        for (float t : kTimes) {
            SCOPED_TRACE(testing::Message() << "type " << type << " at " << t);
            EXPECT_NEAR(CCEasing::ease(0, 1, t, 1, type), curve(t), 2e-6);
        }
    }
    // The begin and change given are not used: the curve runs from 0 to 1.
    EXPECT_FLOAT_EQ(CCEasing::ease(5, 10, 0.5f, 1, 4), 0.25f);
}

// A spline's target sits on each control point at the end of its segment, for
// any tension; the By form is offset by where the node started.
TEST_F(EaseConformanceTest, SplinesMeetTheirPointsAtSegmentEnds) {
    const CCPoint kPoints[] = {CCPoint(0, 0), CCPoint(30, 10), CCPoint(60, -20), CCPoint(90, 40), CCPoint(120, 0)};
    for (float tension : {0.0f, 0.5f, 1.0f, -1.0f, 3.0f}) {
        CCPointArray* array = CCPointArray::create(5);
        for (const CCPoint& p : kPoints) array->addControlPoint(p);
        CCNode* to = CCNode::create();
        CCNode* by = CCNode::create();
        by->setPosition(CCPoint(5, 7));
        CCCardinalSplineTo* moveTo = CCCardinalSplineTo::create(4, array, tension);
        CCCardinalSplineBy* moveBy = CCCardinalSplineBy::create(4, array, tension);
        moveTo->startWithTarget(to);
        moveBy->startWithTarget(by);
        for (unsigned int k = 0; k < 5; ++k) {
            SCOPED_TRACE(testing::Message() << "tension " << tension << ", point " << k);
            const float t = static_cast<float>(k) / 4;
            moveTo->update(t);
            moveBy->update(t);
            EXPECT_NEAR(to->getPositionX(), kPoints[k].x, 1e-4);
            EXPECT_NEAR(to->getPositionY(), kPoints[k].y, 1e-4);
            EXPECT_NEAR(by->getPositionX(), kPoints[k].x + 5, 1e-4);
            EXPECT_NEAR(by->getPositionY(), kPoints[k].y + 7, 1e-4);
        }
        // Half way along the second segment: the points before and after it
        // weigh in by (1 - tension) / 2.
        moveTo->update(0.375f);
        const double sw = (1 - tension) / 2;
        const double lt = 0.5, t2 = lt * lt, t3 = t2 * lt;
        const double b1 = sw * (2 * t2 - t3 - lt), b2 = sw * (t2 - t3) + (2 * t3 - 3 * t2 + 1);
        const double b3 = (3 * t2 - 2 * t3) + sw * (t3 - 2 * t2 + lt), b4 = sw * (t3 - t2);
        EXPECT_NEAR(to->getPositionX(), 0 * b1 + 30 * b2 + 60 * b3 + 90 * b4, 1e-4) << tension;
        EXPECT_NEAR(to->getPositionY(), 0 * b1 + 10 * b2 + -20 * b3 + 40 * b4, 1e-4) << tension;
    }
}

namespace {

struct Vertex {
    double x, y, z;
};

// The flat grid of a 64 x 48 node: cells of 16 x 16 on a 4 x 3 grid.
Vertex flat(unsigned int i, unsigned int j) { return {16.0 * i, 16.0 * j, 0}; }

void expectVertex(const ccVertex3F& got, const Vertex& expected) {
    EXPECT_NEAR(got.x, expected.x, 1e-3) << "x";
    EXPECT_NEAR(got.y, expected.y, 1e-3) << "y";
    EXPECT_NEAR(got.z, expected.z, 1e-3) << "z";
}

}  // namespace

// The 3D effects on a 4 x 3 grid over the 64 x 48 node: chosen vertices at
// chosen times against the shapes worked out from the flat vertices.
TEST_F(EaseConformanceTest, GridEffectsBendTheirVertices) {
    using Make = std::function<CCActionInterval*()>;
    struct Case {
        const char* name;
        Make make;
        float t;
        unsigned int i, j;
        Vertex expected;
    };
    const auto wavesAt = [](unsigned int i, unsigned int j, double t, double count, double amp, bool horizontal,
                          bool vertical) {
        Vertex q = flat(i, j);
        const double w = t * kPi * count * 2;
        if (vertical) q.x = q.x + std::sin(w + q.y * 0.01) * amp;
        if (horizontal) q.y = q.y + std::sin(w + q.x * 0.01) * amp;
        return q;
    };
    const auto twirl = [](unsigned int i, unsigned int j, double t, double cx, double cy, double twirls, double amp) {
        const Vertex p = flat(i, j);
        const double a = i - 2.0, b = j - 1.5;
        const double alpha = std::sqrt(a * a + b * b) * std::cos(kPi / 2 + t * kPi * twirls * 2) * (amp * 0.1);
        const double dx = p.x - cx, dy = p.y - cy;
        return Vertex{cx + std::cos(alpha) * dx + std::sin(alpha) * dy, cy + std::cos(alpha) * dy - std::sin(alpha) * dx,
                      0};
    };
    const auto lens = [](unsigned int i, unsigned int j, double cx, double cy, double radius) {
        const Vertex p = flat(i, j);
        const double d = std::hypot(cx - p.x, cy - p.y);
        const double length = std::exp(std::log((radius - d) / radius) * 0.7) * radius;
        return Vertex{p.x, p.y, length * 0.7};
    };
    const auto ripple = [](unsigned int i, unsigned int j, double t, double cx, double cy, double radius,
                           double count, double amp) {
        const Vertex p = flat(i, j);
        const double r = radius - std::hypot(cx - p.x, cy - p.y);
        return Vertex{p.x, p.y, (r / radius) * (r / radius) * std::sin(t * kPi * count * 2 + r * 0.1) * amp};
    };
    const auto pageTurn = [](unsigned int i, unsigned int j, double t) {
        const Vertex p = flat(i, j);
        const double tt = t > 0.25 ? t - 0.25 : 0;
        const double ay = -100 - 500 * tt * tt;
        const double theta = kPi / 2 - kPi / 2 * std::sqrt(t);
        const double R = std::hypot(p.x, p.y - ay);
        const double r = R * std::sin(theta);
        const double beta = std::asin(p.x / R) / std::sin(theta);
        const double z = r * (1 - std::cos(beta)) * std::cos(theta) / 7;
        return Vertex{r * std::sin(beta), R + ay - r * (1 - std::cos(beta)) * std::sin(theta), z < 0.5 ? 0.5 : z};
    };
    // The flips work on one cell over the whole node: (0, 0) is (0, 0) and
    // (1, 1) is (64, 48).
    const double half = std::cos(kPi / 4);
    const double fx = 64 - 64 * half, fy = 48 - 48 * half;
    const Case kCases[] = {
        {"waves 3D", [] { return CCWaves3D::create(1, CCSize(4, 3), 2, 5); }, 0.25f, 1, 2,
         {16, 32, std::sin(kPi + 0.48) * 5}},
        {"waves 3D", [] { return CCWaves3D::create(1, CCSize(4, 3), 3, 2); }, 0.1f, 4, 3,
         {64, 48, std::sin(0.1 * kPi * 6 + 1.12) * 2}},
        {"waves both ways", [] { return CCWaves::create(1, CCSize(4, 3), 1, 4, true, true); }, 0.25f, 2, 1,
         wavesAt(2, 1, 0.25, 1, 4, true, true)},
        {"waves horizontal", [] { return CCWaves::create(1, CCSize(4, 3), 1, 4, true, false); }, 0.25f, 2, 1,
         wavesAt(2, 1, 0.25, 1, 4, true, false)},
        {"waves vertical", [] { return CCWaves::create(1, CCSize(4, 3), 1, 4, false, true); }, 0.25f, 2, 1,
         wavesAt(2, 1, 0.25, 1, 4, false, true)},
        {"liquid", [] { return CCLiquid::create(1, CCSize(4, 3), 2, 3); }, 0.3f, 1, 2,
         {16 + std::sin(0.3 * kPi * 4 + 0.16) * 3, 32 + std::sin(0.3 * kPi * 4 + 0.32) * 3, 0}},
        {"twirl", [] { return CCTwirl::create(1, CCSize(4, 3), CCPoint(32, 24), 1, 2); }, 0.1f, 3, 2,
         twirl(3, 2, 0.1, 32, 24, 1, 2)},
        {"twirl", [] { return CCTwirl::create(1, CCSize(4, 3), CCPoint(10, 5), 2, 3); }, 0.3f, 0, 3,
         twirl(0, 3, 0.3, 10, 5, 2, 3)},
        {"ripple", [] { return CCRipple3D::create(1, CCSize(4, 3), CCPoint(32, 16), 30, 2, 6); }, 0.5f, 1, 1,
         ripple(1, 1, 0.5, 32, 16, 30, 2, 6)},
        {"lens", [] { return CCLens3D::create(1, CCSize(4, 3), CCPoint(30, 20), 25); }, 0.5f, 1, 1,
         lens(1, 1, 30, 20, 25)},
        {"flip x, left edge", [] { return CCFlipX3D::create(1); }, 0.5f, 0, 1, {fx, 48, 16}},
        {"flip x, right edge", [] { return CCFlipX3D::create(1); }, 0.5f, 1, 0, {64 - fx, 0, -16}},
        {"flip y, bottom edge", [] { return CCFlipY3D::create(1); }, 0.5f, 1, 0, {64, fy, 12}},
        {"flip y, top edge", [] { return CCFlipY3D::create(1); }, 0.5f, 0, 1, {0, 48 - fy, -12}},
        {"page turn", [] { return CCPageTurn3D::create(1, CCSize(4, 3)); }, 0.5f, 2, 1, pageTurn(2, 1, 0.5)},
        {"page turn", [] { return CCPageTurn3D::create(1, CCSize(4, 3)); }, 0.8f, 4, 3, pageTurn(4, 3, 0.8)},
    };
    CCNode* node = stage(quadrants());
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.name << " at " << c.t << ", vertex (" << c.i << ", " << c.j << ")");
        runTo(node, c.make(), c.t);
        CCGrid3D* grid = dynamic_cast<CCGrid3D*>(node->getGrid());
        ASSERT_NE(grid, nullptr);
        expectVertex(grid->vertexAt(c.i, c.j), c.expected);
    }
}

// The tiled effects on a 4 x 3 grid of 16 x 16 tiles: every corner of chosen
// tiles at chosen times.
TEST_F(EaseConformanceTest, TiledEffectsMoveTheirTiles) {
    using Make = std::function<CCActionInterval*()>;
    struct Case {
        const char* name;
        Make make;
        float t;
        unsigned int i, j;
        // The corners bl, br, tl, tr move by (dx, dy) towards the tile's centre
        // (off: every coordinate is 0) and lift by dz.
        bool off;
        double dx, dy, dz;
    };
    const double up = (1 - std::pow(1 / 1.5, 6)) * 8;      // up tiles at 0.5, row 1
    const double down = (1 - std::pow(1.5 / 2, 6)) * 8;    // down tiles at 0.5, row 2
    const double bl = (1 - std::pow(3.5 / 4, 6)) * 8;      // bottom-left tiles at 0.5, tile (2, 2)
    const double jump = std::sin(kPi * 0.25) * 4;          // jumps at 0.125
    const double wave = std::sin(0.25 * kPi * 2 + 0.48) * 5;  // tile waves at 0.25, tile (2, 1)
    const Case kCases[] = {
        {"fade up, passed row", [] { return CCFadeOutUpTiles::create(1, CCSize(4, 3)); }, 0.5f, 1, 0, true, 0, 0, 0},
        {"fade up, shrinking row", [] { return CCFadeOutUpTiles::create(1, CCSize(4, 3)); }, 0.5f, 3, 1, false, 0,
         up, 0},
        {"fade up, row to come", [] { return CCFadeOutUpTiles::create(1, CCSize(4, 3)); }, 0.5f, 2, 2, false, 0, 0,
         0},
        {"fade down, bottom row", [] { return CCFadeOutDownTiles::create(1, CCSize(4, 3)); }, 0.5f, 0, 0, false, 0,
         0, 0},
        {"fade down, shrinking row", [] { return CCFadeOutDownTiles::create(1, CCSize(4, 3)); }, 0.5f, 1, 2, false,
         0, down, 0},
        {"fade down, all gone", [] { return CCFadeOutDownTiles::create(1, CCSize(4, 3)); }, 1, 1, 1, true, 0, 0, 0},
        {"fade bottom-left, origin", [] { return CCFadeOutBLTiles::create(1, CCSize(4, 3)); }, 1, 0, 0, false, 0, 0,
         0},
        {"fade bottom-left, shrinking", [] { return CCFadeOutBLTiles::create(1, CCSize(4, 3)); }, 0.5f, 2, 2, false,
         bl, bl, 0},
        {"fade bottom-left, whole", [] { return CCFadeOutBLTiles::create(1, CCSize(4, 3)); }, 0.5f, 1, 1, false, 0,
         0, 0},
        {"jumps, even tile", [] { return CCJumpTiles3D::create(1, CCSize(4, 3), 1, 4); }, 0.125f, 2, 0, false, 0, 0,
         jump},
        {"jumps, odd tile", [] { return CCJumpTiles3D::create(1, CCSize(4, 3), 1, 4); }, 0.125f, 1, 2, false, 0, 0,
         -jump},
        {"tile waves", [] { return CCWavesTiles3D::create(1, CCSize(4, 3), 1, 5); }, 0.25f, 2, 1, false, 0, 0, wave},
        {"turn off, start", [] { return CCTurnOffTiles::create(1, CCSize(4, 3), 3); }, 0, 3, 2, false, 0, 0, 0},
        {"turn off, end", [] { return CCTurnOffTiles::create(1, CCSize(4, 3), 3); }, 1, 3, 2, true, 0, 0, 0},
    };
    CCNode* node = stage(quadrants());
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.name << " at " << c.t << ", tile (" << c.i << ", " << c.j << ")");
        runTo(node, c.make(), c.t);
        CCTiledGrid3D* grid = dynamic_cast<CCTiledGrid3D*>(node->getGrid());
        ASSERT_NE(grid, nullptr);
        const ccQuad3& q = grid->tileAt(c.i, c.j);
        const double x0 = 16.0 * c.i, y0 = 16.0 * c.j;
        const Vertex expected[4] = {{x0 + c.dx, y0 + c.dy, c.dz},
                                    {x0 + 16 - c.dx, y0 + c.dy, c.dz},
                                    {x0 + c.dx, y0 + 16 - c.dy, c.dz},
                                    {x0 + 16 - c.dx, y0 + 16 - c.dy, c.dz}};
        const ccVertex3F* corners[4] = {&q.bl, &q.br, &q.tl, &q.tr};
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            expectVertex(*corners[k], c.off ? Vertex{0, 0, 0} : expected[k]);
        }
    }
}

// A shake adds the draw's remainder by twice the range, less the range: within
// [-range, range - 1]. The remainder of a draw (never negative) keeps the sign
// of the draw, so for a negative range every offset lies in
// [-range, -3 * range - 1]: the picture shifts up and right, it is not mirrored.
TEST_F(EaseConformanceTest, ShakesOffsetEveryCoordinateByTheRemainderLessTheRange) {
    struct Case {
        const char* name;
        std::function<CCActionInterval*(int range)> make;
        bool tiled;
    };
    const Case kCases[] = {
        {"shaky 3D", [](int range) { return CCShaky3D::create(1, CCSize(4, 3), range, true); }, false},
        {"shaky tiles", [](int range) { return CCShakyTiles3D::create(1, CCSize(4, 3), range, true); }, true},
        {"shattered tiles", [](int range) { return CCShatteredTiles3D::create(1, CCSize(4, 3), range, true); }, true},
    };
    CCNode* node = stage(quadrants());
    for (const Case& c : kCases) {
        for (int range : {3, -3, 1, -1}) {
            SCOPED_TRACE(testing::Message() << c.name << ", range " << range);
            const int low = -range;
            const int high = range > 0 ? range - 1 : -3 * range - 1;
            runTo(node, c.make(range), 0.5f);
            // Every offset of every coordinate, against the flat grid.
            std::vector<double> offsets;
            if (c.tiled) {
                CCTiledGrid3D* grid = dynamic_cast<CCTiledGrid3D*>(node->getGrid());
                ASSERT_NE(grid, nullptr);
                for (unsigned int i = 0; i < 4; ++i) {
                    for (unsigned int j = 0; j < 3; ++j) {
                        const ccQuad3& q = grid->tileAt(i, j);
                        const ccQuad3& o = grid->originalTileAt(i, j);
                        for (const auto& pair : {std::make_pair(&q.bl, &o.bl), std::make_pair(&q.br, &o.br),
                                                 std::make_pair(&q.tl, &o.tl), std::make_pair(&q.tr, &o.tr)}) {
                            offsets.push_back(pair.first->x - pair.second->x);
                            offsets.push_back(pair.first->y - pair.second->y);
                            offsets.push_back(pair.first->z - pair.second->z);
                        }
                    }
                }
            } else {
                CCGrid3D* grid = dynamic_cast<CCGrid3D*>(node->getGrid());
                ASSERT_NE(grid, nullptr);
                for (unsigned int i = 0; i <= 4; ++i) {
                    for (unsigned int j = 0; j <= 3; ++j) {
                        const ccVertex3F& q = grid->vertexAt(i, j);
                        offsets.push_back(q.x - 16.0 * i);
                        offsets.push_back(q.y - 16.0 * j);
                        offsets.push_back(q.z);
                    }
                }
            }
            double least = offsets.front(), most = offsets.front();
            for (double d : offsets) {
                EXPECT_EQ(d, std::floor(d)) << "a whole number";
                least = std::min(least, d);
                most = std::max(most, d);
            }
            EXPECT_GE(least, low);
            EXPECT_LE(most, high);
            // Dozens of draws over a handful of values reach both ends.
            EXPECT_EQ(least, low);
            EXPECT_EQ(most, high);
        }
    }
}

namespace {
// Plays the armature's movement "m" for nine frames, one interval each, and
// calls check(percent) at each frame whose tween is inside its span (past 0,
// short of 1); answers how many frames were.
template <class Check>
int playInsideTheSpan(CCArmature* armature, CCBone* bone, Check check) {
    armature->getAnimation()->play("m");
    const float dt = armature->getAnimation()->getAnimationInternal();
    int inside = 0;
    for (int frame = 0; frame < 9; ++frame) {
        armature->update(dt);
        const float percent = bone->getTween()->getCurrentPercent();
        if (percent <= 0 || percent >= 1) continue;
        ++inside;
        check(percent);
    }
    return inside;
}
}  // namespace

// A key-frame span from x 0 to x 100 over 10 frames, its first key frame eased
// by one type and the movement by another: the movement's easing replaces the
// key frame's unless it is 10000, 0 makes the span linear, and a key frame's
// 10000 holds the bone at the key frame's values for the whole span.
TEST_F(EaseConformanceTest, ArmatureSpansTakeTheMovementsEasingFirst) {
    struct Case {
        int movement, keyFrame;
        int used;  // -1: the span does not move
    };
    const Case kCases[] = {{10000, 4, 4},  {10000, 26, 26}, {10000, 0, 0},  {7, 4, 7},
                           {0, 4, 0},      {18, 10000, -1}, {10000, 10000, -1}, {10000, 45, 45},
                           {29, 0, 29}};
    int made = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "movement " << c.movement << ", key frame " << c.keyFrame);
        const std::string name = "eased" + std::to_string(made++);
        const std::string text = R"({"armature_data":[{"name":")" + name + R"(","version":0.3,"bone_data":[
            {"name":"b"}]}],
          "animation_data":[{"name":")" + name + R"(","mov_data":[
            {"name":"m","dr":10,"to":0,"lp":false,"twE":)" + std::to_string(c.movement) + R"(,"mov_bone_data":[
              {"name":"b","frame_data":[{"fi":0,"x":0,"dI":-1,"twE":)" + std::to_string(c.keyFrame) + R"(},
                                        {"fi":10,"x":100,"dI":-1}]}]}]}]})";
        CCDataReaderHelper::addDataFromJson(text.data(), text.size());
        CCArmature* armature = CCArmature::create(name.c_str());
        ASSERT_NE(armature, nullptr);
        CCBone* bone = armature->getBone("b");
        ASSERT_NE(bone, nullptr);
        const int moved = playInsideTheSpan(armature, bone, [&](float percent) {
            const double expected = c.used < 0 ? 0 : 100.0 * CCEasing::ease(0, 1, percent, 1, c.used);
            EXPECT_NEAR(bone->getTweenData()->x, expected, 1e-3) << "at " << percent;
        });
        EXPECT_GT(moved, 5);
    }
    CCArmatureDataManager::purge();
}

// Under an overshooting ease a page turn runs slightly before its start (back
// in) or past its end (back out, elastic out). Before its start the page lies
// flat as at the start, instead of every vertex going to NaN (the page
// vanished while the ease wound up); past its end it stays a finite shape.
TEST_F(EaseConformanceTest, PageTurnUnderAnOvershootingEaseStaysAPage) {
    struct Case {
        const char* name;
        std::function<CCActionInterval*(CCActionInterval*)> ease;
        float t;
        bool flat;
    };
    const Case kCases[] = {
        {"back in, winding up", [](CCActionInterval* a) { return CCEaseBackIn::create(a); }, 0.2f, true},
        {"back in-out, winding up", [](CCActionInterval* a) { return CCEaseBackInOut::create(a); }, 0.1f, true},
        {"elastic in, early", [](CCActionInterval* a) { return CCEaseElasticIn::create(a, 0.3f); }, 0.3f, false},
        {"back out, past the end", [](CCActionInterval* a) { return CCEaseBackOut::create(a); }, 0.6f, false},
        {"elastic out, past the end", [](CCActionInterval* a) { return CCEaseElasticOut::create(a, 0.3f); }, 0.1f,
         false},
    };
    CCNode* node = stage(quadrants());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        runTo(node, c.ease(CCPageTurn3D::create(1, CCSize(4, 3))), c.t);
        CCGrid3D* grid = dynamic_cast<CCGrid3D*>(node->getGrid());
        ASSERT_NE(grid, nullptr);
        for (unsigned int i = 0; i <= 4; ++i) {
            for (unsigned int j = 0; j <= 3; ++j) {
                SCOPED_TRACE(testing::Message() << "vertex (" << i << ", " << j << ")");
                const ccVertex3F& v = grid->vertexAt(i, j);
                ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
                if (c.flat) expectVertex(v, {16.0 * i, 16.0 * j, 0.5});
            }
        }
    }
}

// A fade-out of tiles under an ease that winds up before it starts: while the
// eased time is below 0 nothing has faded yet, so every tile shows whole. The
// corner (or row) nearest the fade's start went off there before, a flicker of
// a missing tile as the ease wound up.
TEST_F(EaseConformanceTest, TileFadesWindingUpShowEveryTile) {
    struct Case {
        const char* name;
        std::function<CCActionInterval*()> make;
    };
    const Case kCases[] = {
        {"top-right", [] { return CCFadeOutTRTiles::create(1, CCSize(4, 3)); }},
        {"bottom-left", [] { return CCFadeOutBLTiles::create(1, CCSize(4, 3)); }},
        {"up", [] { return CCFadeOutUpTiles::create(1, CCSize(4, 3)); }},
        {"down", [] { return CCFadeOutDownTiles::create(1, CCSize(4, 3)); }},
    };
    CCNode* node = stage(quadrants());
    for (const Case& c : kCases) {
        for (float t : {0.1f, 0.2f, 0.3f}) {
            SCOPED_TRACE(testing::Message() << c.name << " under back in at " << t);
            runTo(node, CCEaseBackIn::create(c.make()), t);
            CCTiledGrid3D* grid = dynamic_cast<CCTiledGrid3D*>(node->getGrid());
            ASSERT_NE(grid, nullptr);
            for (unsigned int i = 0; i < 4; ++i) {
                for (unsigned int j = 0; j < 3; ++j) {
                    EXPECT_EQ(std::memcmp(&grid->tileAt(i, j), &grid->originalTileAt(i, j), sizeof(ccQuad3)), 0)
                        << "tile (" << i << ", " << j << ")";
                }
            }
        }
    }
}

// Spans whose ends differ in what they show or in whether they tween: a span
// with a hidden end holds the shown end's pose, and a key frame that does not
// tween is copied into the bone, which keeps it for the whole span.
TEST_F(EaseConformanceTest, ArmatureSpansHoldAShownEndOrAKeyFrameThatDoesNotTween) {
    struct Case {
        const char* name;
        const char* first;  // key frame 0; key frame 10 is second
        const char* second;
        double heldX;  // the bone's x all through the span
    };
    const Case kCases[] = {
        {"hidden, then shown", R"("x":0,"dI":-1)", R"("x":100,"dI":0)", 100},
        {"shown, then hidden", R"("x":20,"dI":0)", R"("x":100,"dI":-1)", 20},
        {"no tween", R"("x":30,"dI":-1,"tweenFrame":false)", R"("x":100,"dI":-1)", 30},
    };
    int made = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string name = "held" + std::to_string(made++);
        const std::string text = R"({"armature_data":[{"name":")" + name + R"(","version":0.3,"bone_data":[
            {"name":"b","display_data":[{"displayType":0,"name":"none.png"}]}]}],
          "animation_data":[{"name":")" + name + R"(","mov_data":[
            {"name":"m","dr":10,"to":0,"lp":false,"twE":10000,"mov_bone_data":[
              {"name":"b","frame_data":[{"fi":0,)" + c.first + R"(},{"fi":10,)" + c.second + R"(}]}]}]}]})";
        CCDataReaderHelper::addDataFromJson(text.data(), text.size());
        CCArmature* armature = CCArmature::create(name.c_str());
        ASSERT_NE(armature, nullptr);
        CCBone* bone = armature->getBone("b");
        const int inSpan = playInsideTheSpan(armature, bone, [&](float percent) {
            EXPECT_FLOAT_EQ(bone->getTweenData()->x, c.heldX) << "at " << percent;
        });
        EXPECT_GT(inSpan, 5);
    }
    CCArmatureDataManager::purge();
}

namespace {
// Frame events as "name@key frame".
class FrameEvents : public CCObject {
public:
    void onFrame(CCBone*, const char* name, int origin, int) { seen.push_back(std::string(name) + "@" + std::to_string(origin)); }
    std::vector<std::string> seen;
};
}  // namespace

// A frame that jumps over key frames still fires the event of every key frame
// it passes, once.
TEST_F(EaseConformanceTest, ArmatureFrameJumpsFireEveryPassedKeyFrameOnce) {
    const std::string text = R"({"armature_data":[{"name":"jumps","version":0.3,"bone_data":[{"name":"b"}]}],
      "animation_data":[{"name":"jumps","mov_data":[
        {"name":"m","dr":8,"to":0,"lp":false,"twE":10000,"mov_bone_data":[
          {"name":"b","frame_data":[{"fi":0,"dI":-1},{"fi":2,"dI":-1,"evt":"two"},
            {"fi":4,"dI":-1,"evt":"four"},{"fi":6,"dI":-1,"evt":"six"},{"fi":8,"dI":-1}]}]}]}]})";
    CCDataReaderHelper::addDataFromJson(text.data(), text.size());
    CCArmature* armature = CCArmature::create("jumps");
    ASSERT_NE(armature, nullptr);
    FrameEvents* events = new FrameEvents();
    armature->getAnimation()->setFrameEventCallFunc(events, frameEvent_selector(FrameEvents::onFrame));
    armature->getAnimation()->play("m");
    // One frame per interval; a step of more than a second would be dropped.
    const float dt = armature->getAnimation()->getAnimationInternal();
    ASSERT_LE(dt * 4, 1.0f);
    armature->update(dt);  // the blend-in (of no frames) ends
    armature->update(dt);
    EXPECT_TRUE(events->seen.empty());
    armature->update(dt * 2);  // 1 -> 3: past "two"
    EXPECT_EQ(events->seen, std::vector<std::string>({"two@2"}));
    armature->update(dt * 4);  // 3 -> 7: past "four" and "six"
    EXPECT_EQ(events->seen, std::vector<std::string>({"two@2", "four@4", "six@6"}));
    armature->update(dt);
    EXPECT_EQ(events->seen.size(), 3u);
    armature->getAnimation()->setFrameEventCallFunc(nullptr, nullptr);
    events->release();
    CCArmatureDataManager::purge();
}

// A looping track with a start delay runs its loop that share ahead: with a
// delay of 0.5 the bone starts half way along its track and wraps from there
// (the frame that completes a loop shows the last key frame).
TEST_F(EaseConformanceTest, ArmatureLoopWithADelayStartsThatShareAlong) {
    const std::string text = R"({"armature_data":[{"name":"late","version":0.3,"bone_data":[{"name":"b"}]}],
      "animation_data":[{"name":"late","mov_data":[
        {"name":"m","dr":10,"to":0,"lp":true,"twE":10000,"mov_bone_data":[
          {"name":"b","dl":0.5,"frame_data":[{"fi":0,"x":0,"dI":-1},{"fi":10,"x":100,"dI":-1}]}]}]}]})";
    CCDataReaderHelper::addDataFromJson(text.data(), text.size());
    CCArmature* armature = CCArmature::create("late");
    ASSERT_NE(armature, nullptr);
    CCBone* bone = armature->getBone("b");
    armature->getAnimation()->play("m");
    const float dt = armature->getAnimation()->getAnimationInternal();
    const double kExpected[] = {50, 60, 70, 80, 90, 100, 10, 20};
    for (double x : kExpected) {
        armature->update(dt);
        EXPECT_NEAR(bone->getTweenData()->x, x, 1e-3);
    }
    CCArmatureDataManager::purge();
}

// The bottom-left and downward tile fades under an ease that runs past its end
// (back out): beyond the end everything that fades has gone, so the tiles stay
// as they are at the end. Taken as it is, a time past 1 gave the fade's size a
// negative sign, which the sixth power turns back positive: the tiles already
// off came back, shrunk, for as long as the ease overshot.
TEST_F(EaseConformanceTest, TileFadesRunningPastTheirEndKeepTheirTilesOff) {
    struct Case {
        const char* name;
        std::function<CCActionInterval*()> make;
    };
    const Case kCases[] = {
        {"bottom-left", [] { return CCFadeOutBLTiles::create(1, CCSize(4, 3)); }},
        {"down", [] { return CCFadeOutDownTiles::create(1, CCSize(4, 3)); }},
    };
    CCNode* node = stage(quadrants());
    for (const Case& c : kCases) {
        runTo(node, c.make(), 1);
        CCTiledGrid3D* grid = dynamic_cast<CCTiledGrid3D*>(node->getGrid());
        ASSERT_NE(grid, nullptr);
        std::vector<ccQuad3> atEnd;
        for (unsigned int i = 0; i < 4; ++i) {
            for (unsigned int j = 0; j < 3; ++j) atEnd.push_back(grid->tileAt(i, j));
        }
        for (float t : {0.7f, 0.8f, 0.9f}) {
            SCOPED_TRACE(testing::Message() << c.name << " under back out at " << t);
            runTo(node, CCEaseBackOut::create(c.make()), t);
            grid = dynamic_cast<CCTiledGrid3D*>(node->getGrid());
            ASSERT_NE(grid, nullptr);
            for (unsigned int i = 0; i < 4; ++i) {
                for (unsigned int j = 0; j < 3; ++j) {
                    EXPECT_EQ(std::memcmp(&grid->tileAt(i, j), &atEnd[i * 3 + j], sizeof(ccQuad3)), 0)
                        << "tile (" << i << ", " << j << ")";
                }
            }
        }
    }
}

// An amplitude action under an ease that runs outside 0..1 (back in winds up
// below 0, back out runs past 1): its curve's base goes below 0 there, and a
// rate that is not a whole number raised it to NaN, the effect's amplitude and
// then its vertices with it. The effect lies flat there instead, as at the end
// of the curve it comes from.
TEST_F(EaseConformanceTest, AmplitudeActionsOutsideTheirTimeLieFlat) {
    struct Case {
        const char* name;
        std::function<CCActionInterval*(CCActionInterval*)> wrap;
        std::function<CCActionInterval*(CCActionInterval*)> ease;
        float t;
    };
    const auto accel = [](CCActionInterval* a) {
        CCAccelAmplitude* w = CCAccelAmplitude::create(a, 1);
        w->setRate(1.5f);
        return static_cast<CCActionInterval*>(w);
    };
    const auto deccel = [](CCActionInterval* a) {
        CCDeccelAmplitude* w = CCDeccelAmplitude::create(a, 1);
        w->setRate(1.5f);
        return static_cast<CCActionInterval*>(w);
    };
    const auto both = [](CCActionInterval* a) {
        CCAccelDeccelAmplitude* w = CCAccelDeccelAmplitude::create(a, 1);
        w->setRate(1.5f);
        return static_cast<CCActionInterval*>(w);
    };
    const auto backIn = [](CCActionInterval* a) { return static_cast<CCActionInterval*>(CCEaseBackIn::create(a)); };
    const auto backOut = [](CCActionInterval* a) { return static_cast<CCActionInterval*>(CCEaseBackOut::create(a)); };
    const Case kCases[] = {
        {"accel wound up", accel, backIn, 0.2f},
        {"accel-deccel wound up", both, backIn, 0.2f},
        {"deccel past its end", deccel, backOut, 0.8f},
        {"accel-deccel past its end", both, backOut, 0.8f},
    };
    CCNode* node = stage(quadrants());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCWaves3D* waves = CCWaves3D::create(1, CCSize(4, 3), 1, 20);
        runTo(node, c.ease(c.wrap(waves)), c.t);
        EXPECT_EQ(waves->getAmplitudeRate(), 0.0f);
        CCGrid3D* grid = dynamic_cast<CCGrid3D*>(node->getGrid());
        ASSERT_NE(grid, nullptr);
        for (unsigned int i = 0; i <= 4; ++i) {
            for (unsigned int j = 0; j <= 3; ++j) {
                EXPECT_EQ(grid->vertexAt(i, j).z, grid->originalVertexAt(i, j).z) << "(" << i << ", " << j << ")";
            }
        }
    }
}
