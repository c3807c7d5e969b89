// ParticleConformanceTest.cpp: the answers the particle systems, their batch and
// the presets owe their callers, checked over long random runs of additions,
// removals and reorderings (every run must leave the atlas in the order the tree
// draws in), and value by value where a formula fixes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include "ParticleTestSupport.h"
#include "base/CCArray.h"
#include "director/CCDirector.h"
#include "nodes/CCNode.h"
#include "particle_nodes/CCParticleBatchNode.h"
#include "particle_nodes/CCParticlePresets.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "tilemap_parallax_nodes/CCParallaxNode.h"
#include "tilemap_parallax_nodes/CCTileMapAtlas.h"

using namespace particle_test;

namespace {

class ParticleConformanceTest : public ParticleTest {};

// The byte a channel of (k + 0.5) / 255 becomes: k, whatever the rounding.
float channelFor(int k) { return (static_cast<float>(k) + 0.5f) / 255.0f; }

bool collapsed(const ccV3F_C4B_T2F_Quad& q) {
    return q.bl.vertices.x == 0 && q.bl.vertices.y == 0 && q.br.vertices.x == 0 && q.br.vertices.y == 0 &&
           q.tl.vertices.x == 0 && q.tl.vertices.y == 0 && q.tr.vertices.x == 0 && q.tr.vertices.y == 0;
}

}  // namespace

// Systems join, leave and change their z order at random, some with live
// particles, while their particles are born and die. After every operation the
// runs follow the child order (equal z orders in order of arrival) without gaps,
// every system's records number the quads of its run once each, and every live
// particle's quad carries its own system's colour at its system's place.
TEST_F(ParticleConformanceTest, BatchRunsStayInChildOrderThroughRandomChanges) {
    CCTexture2D* white = solidTexture(ccc4(255, 255, 255, 255));
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(white, 4);
    std::mt19937 random(77);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned int>(n)); };

    struct Member {
        CCParticleSystemQuad* system;
        int colour;
    };
    std::vector<Member> pool;
    for (int k = 0; k < 7; ++k) {
        CCParticleSystemQuad* system = makeSystem(static_cast<unsigned int>(1 + pick(9)), 200, 10);
        system->setTexture(white);
        system->setPositionType(kCCPositionTypeGrouped);
        system->setPosition(CCPoint(static_cast<float>(4 + 8 * k), static_cast<float>(60 - 7 * k)));
        const ccColor4F colour = ccc4f(channelFor(30 * k + 10), channelFor(200 - 20 * k), channelFor(k), 1);
        system->setStartColor(colour);
        system->setEndColor(colour);
        system->retain();
        pool.push_back({system, 30 * k + 10});
    }
    // The children as they must be: in z order, equal z orders by arrival.
    std::vector<Member*> expected;
    auto placeInModel = [&expected](Member* m) {
        size_t at = 0;
        while (at < expected.size() && expected[at]->system->getZOrder() <= m->system->getZOrder()) ++at;
        expected.insert(expected.begin() + static_cast<long>(at), m);
    };
    auto memberOf = [&pool](CCObject* o) -> Member* {
        for (Member& m : pool) {
            if (m.system == o) return &m;
        }
        return nullptr;
    };

    auto check = [&](int step) {
        SCOPED_TRACE(testing::Message() << "after step " << step);
        CCArray* children = batch->getChildren();
        const unsigned int count = children != nullptr ? children->count() : 0;
        ASSERT_EQ(count, expected.size());
        unsigned int run = 0;
        const ccV3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
        for (unsigned int i = 0; i < count; ++i) {
            Member* m = memberOf(children->objectAtIndex(i));
            ASSERT_EQ(m, expected[i]) << "child " << i;
            CCParticleSystemQuad* s = m->system;
            EXPECT_EQ(s->getBatchNode(), batch);
            EXPECT_EQ(s->getAtlasIndex(), run) << "child " << i;
            std::set<unsigned int> numbers;
            for (unsigned int r = 0; r < s->getTotalParticles(); ++r) numbers.insert(s->getParticles()[r].atlasIndex);
            EXPECT_EQ(numbers.size(), s->getTotalParticles()) << "each quad of the run numbered once";
            EXPECT_LT(*numbers.rbegin(), s->getTotalParticles());
            run += s->getTotalParticles();
        }
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), run);

        // One step of every member draws each live particle in its run.
        for (unsigned int i = 0; i < count; ++i) {
            CCParticleSystemQuad* s = expected[i]->system;
            s->update(0.001f);
            for (unsigned int p = 0; p < s->getParticleCount(); ++p) {
                const ccV3F_C4B_T2F_Quad& q = quads[s->getAtlasIndex() + s->getParticles()[p].atlasIndex];
                EXPECT_EQ(q.bl.colors.r, expected[i]->colour) << "child " << i << " particle " << p;
                EXPECT_EQ(quadCentre(q), s->getPosition()) << "child " << i << " particle " << p;
            }
        }
        // A quad of a run that no live particle of its system uses is blank, or
        // one of that system's own.
        for (unsigned int i = 0; i < count; ++i) {
            CCParticleSystemQuad* s = expected[i]->system;
            for (unsigned int r = 0; r < s->getTotalParticles(); ++r) {
                const ccV3F_C4B_T2F_Quad& q = quads[s->getAtlasIndex() + r];
                EXPECT_TRUE(collapsed(q) || q.bl.colors.r == expected[i]->colour) << "child " << i << " quad " << r;
            }
        }
    };

    int adds = 0, removals = 0, reorders = 0;
    for (int step = 0; step < 250; ++step) {
        Member& m = pool[static_cast<size_t>(pick(static_cast<int>(pool.size())))];
        const bool inBatch = m.system->getParent() == batch;
        const int z = pick(4) - 1;
        switch (pick(6)) {
            case 0:
            case 1:
                if (!inBatch) {
                    // Sometimes with particles it made on its own.
                    if (pick(2) == 0) m.system->update(0.004f);
                    batch->addChild(m.system, z);
                    placeInModel(&m);
                    ++adds;
                }
                break;
            case 2:
                if (inBatch) {
                    if (pick(2) == 0) {
                        batch->removeChild(m.system, pick(2) == 0);
                    } else {
                        const unsigned int index = batch->getChildren()->indexOfObject(m.system);
                        batch->removeChildAtIndex(index, true);
                    }
                    expected.erase(std::find(expected.begin(), expected.end(), &m));
                    ++removals;
                    EXPECT_EQ(m.system->getBatchNode(), nullptr);
                    ASSERT_NE(m.system->getQuads(), nullptr) << "standalone again";
                }
                break;
            case 3:
                if (inBatch) {
                    const bool moves = z != m.system->getZOrder();
                    batch->reorderChild(m.system, z);
                    if (moves) {
                        expected.erase(std::find(expected.begin(), expected.end(), &m));
                        placeInModel(&m);
                        ++reorders;
                    }
                }
                break;
            case 4:
                // Some particles die in the middle of the array.
                for (unsigned int p = 0; p < m.system->getParticleCount(); ++p) {
                    if (pick(3) == 0) m.system->getParticles()[p].timeToLive = 0.0005f;
                }
                m.system->update(0.001f);
                break;
            default:
                m.system->update(0.003f);
                break;
        }
        check(step);
        if (HasFatalFailure() || testing::Test::HasFailure()) break;
    }
    EXPECT_GT(adds, 20);
    EXPECT_GT(removals, 15);
    EXPECT_GT(reorders, 8);
    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);
    for (Member& m : pool) {
        EXPECT_EQ(m.system->getBatchNode(), nullptr);
        m.system->release();
    }
}

// A batched system that removes itself when its last particle dies leaves its
// batch as a removal does: the runs after it close up, and the particles of the
// others keep drawing in their own runs.
TEST_F(ParticleConformanceTest, ABatchedSystemThatFinishesLeavesItsBatchWhole) {
    CCTexture2D* white = solidTexture(ccc4(255, 255, 255, 255));
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(white, 4);
    CCParticleSystemQuad* systems[3];
    for (int k = 0; k < 3; ++k) {
        systems[k] = makeSystem(static_cast<unsigned int>(3 + k), 1000, k == 1 ? 0.05f : 10);
        systems[k]->setPositionType(kCCPositionTypeGrouped);
        systems[k]->setPosition(CCPoint(static_cast<float>(10 + 20 * k), 10));
        const ccColor4F colour = ccc4f(channelFor(50 * k + 20), 0, 0, 1);
        systems[k]->setStartColor(colour);
        systems[k]->setEndColor(colour);
        batch->addChild(systems[k]);
    }
    systems[1]->setDuration(0.01f);
    systems[1]->setAutoRemoveOnFinish(true);
    systems[1]->retain();
    for (CCParticleSystemQuad* s : systems) s->update(0.02f);
    ASSERT_EQ(systems[1]->getParticleCount(), 4u);
    EXPECT_EQ(systems[2]->getAtlasIndex(), 7u);

    systems[1]->update(0.1f);
    EXPECT_EQ(systems[1]->getParent(), nullptr);
    EXPECT_EQ(systems[1]->getBatchNode(), nullptr);
    EXPECT_EQ(batch->getChildrenCount(), 2u);
    EXPECT_EQ(systems[2]->getAtlasIndex(), 3u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 8u);
    for (int k : {0, 2}) {
        CCParticleSystemQuad* s = systems[k];
        s->update(0.01f);
        ASSERT_EQ(s->getParticleCount(), s->getTotalParticles());
        for (unsigned int p = 0; p < s->getParticleCount(); ++p) {
            const ccV3F_C4B_T2F_Quad& q =
                batch->getTextureAtlas()->getQuads()[s->getAtlasIndex() + s->getParticles()[p].atlasIndex];
            EXPECT_EQ(q.bl.colors.r, 50 * k + 20);
            EXPECT_EQ(quadCentre(q), s->getPosition());
        }
    }
    systems[1]->release();
}

namespace {

struct PresetValues {
    const char* name;
    std::function<CCParticleSystem*()> create;
    unsigned int count;
    float duration;
    CCPoint gravity;
    float speed, speedVar, radial, radialVar, tangential, tangentialVar, angle, angleVar;
    CCPoint position, posVar;
    float life, lifeVar, startSize, startSizeVar, rate;
    ccColor4F startColor, startColorVar, endColor, endColorVar;
    bool additive;
};

bool sameColour(const ccColor4F& a, const ccColor4F& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

}  // namespace

// Every value each preset writes, in the 64 x 64 window (W = H = 64); what a
// preset does not write keeps the constructor's value.
TEST_F(ParticleConformanceTest, EveryPresetWritesItsValues) {
    const float W = 64, H = 64;
    // clang-format off
    const PresetValues kPresets[] = {
        {"fire", [] { return CCParticleFire::create(); }, 250, -1, {0, 0}, 60, 20, 0, 0, 0, 0, 90, 10,
         {W / 2, 60}, {40, 20}, 3, 0.25f, 54, 10, 250 / 3.0f,
         {0.76f, 0.25f, 0.12f, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, true},
        {"fireworks", [] { return CCParticleFireworks::create(); }, 1500, -1, {0, -90}, 180, 50, 0, 0, 0, 0, 90, 20,
         {W / 2, H / 2}, {0, 0}, 3.5f, 1, 8, 2, 1500 / 3.5f,
         {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0.1f}, {0.1f, 0.1f, 0.1f, 0.2f}, {0.1f, 0.1f, 0.1f, 0.2f}, false},
        {"sun", [] { return CCParticleSun::create(); }, 350, -1, {0, 0}, 20, 5, 0, 0, 0, 0, 90, 360,
         {W / 2, H / 2}, {0, 0}, 1, 0.5f, 30, 10, 350,
         {0.76f, 0.25f, 0.12f, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, true},
        {"galaxy", [] { return CCParticleGalaxy::create(); }, 200, -1, {0, 0}, 60, 10, -80, 0, 80, 0, 90, 360,
         {W / 2, H / 2}, {0, 0}, 4, 1, 37, 10, 50,
         {0.12f, 0.25f, 0.76f, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, true},
        {"flower", [] { return CCParticleFlower::create(); }, 250, -1, {0, 0}, 80, 10, -60, 0, 15, 0, 90, 360,
         {W / 2, H / 2}, {0, 0}, 4, 1, 30, 10, 62.5f,
         {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0, 1}, {0, 0, 0, 0}, true},
        {"meteor", [] { return CCParticleMeteor::create(); }, 150, -1, {-200, 200}, 15, 5, 0, 0, 0, 0, 90, 360,
         {W / 2, H / 2}, {0, 0}, 2, 1, 60, 10, 75,
         {0.2f, 0.4f, 0.7f, 1}, {0, 0, 0.2f, 0.1f}, {0, 0, 0, 1}, {0, 0, 0, 0}, true},
        {"spiral", [] { return CCParticleSpiral::create(); }, 500, -1, {0, 0}, 150, 0, -380, 0, 45, 0, 90, 0,
         {W / 2, H / 2}, {0, 0}, 12, 0, 20, 0, 500 / 12.0f,
         {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0}, false},
        {"explosion", [] { return CCParticleExplosion::create(); }, 700, 0.1f, {0, 0}, 70, 40, 0, 0, 0, 0, 90, 360,
         {W / 2, H / 2}, {0, 0}, 5, 2, 15, 10, 700 / 0.1f,
         {0.7f, 0.1f, 0.2f, 1}, {0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 0}, false},
        {"smoke", [] { return CCParticleSmoke::create(); }, 200, -1, {0, 0}, 25, 10, 0, 0, 0, 0, 90, 5,
         {W / 2, 0}, {20, 0}, 4, 1, 60, 10, 50,
         {0.8f, 0.8f, 0.8f, 1}, {0.02f, 0.02f, 0.02f, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, false},
        {"snow", [] { return CCParticleSnow::create(); }, 700, -1, {0, -1}, 5, 1, 0, 1, 0, 1, -90, 5,
         {W / 2, H + 10}, {W / 2, 0}, 45, 15, 10, 5, 10,
         {1, 1, 1, 1}, {0, 0, 0, 0}, {1, 1, 1, 0}, {0, 0, 0, 0}, false},
        {"rain", [] { return CCParticleRain::create(); }, 1000, -1, {10, -10}, 130, 30, 0, 1, 0, 1, -90, 5,
         {W / 2, H}, {W / 2, 0}, 4.5f, 0, 4, 2, 20,
         {0.7f, 0.8f, 1, 1}, {0, 0, 0, 0}, {0.7f, 0.8f, 1, 0.5f}, {0, 0, 0, 0}, false},
    };
    // clang-format on
    for (const PresetValues& p : kPresets) {
        SCOPED_TRACE(p.name);
        CCParticleSystem* s = p.create();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getTotalParticles(), p.count);
        EXPECT_EQ(s->getDuration(), p.duration);
        EXPECT_EQ(s->getEmitterMode(), kCCParticleModeGravity);
        EXPECT_EQ(s->getGravity(), p.gravity);
        EXPECT_EQ(s->getSpeed(), p.speed);
        EXPECT_EQ(s->getSpeedVar(), p.speedVar);
        EXPECT_EQ(s->getRadialAccel(), p.radial);
        EXPECT_EQ(s->getRadialAccelVar(), p.radialVar);
        EXPECT_EQ(s->getTangentialAccel(), p.tangential);
        EXPECT_EQ(s->getTangentialAccelVar(), p.tangentialVar);
        EXPECT_EQ(s->getAngle(), p.angle);
        EXPECT_EQ(s->getAngleVar(), p.angleVar);
        EXPECT_EQ(s->getPosition(), p.position);
        EXPECT_EQ(s->getPosVar(), p.posVar);
        EXPECT_EQ(s->getSourcePosition(), CCPointZero);
        EXPECT_EQ(s->getLife(), p.life);
        EXPECT_EQ(s->getLifeVar(), p.lifeVar);
        EXPECT_EQ(s->getStartSize(), p.startSize);
        EXPECT_EQ(s->getStartSizeVar(), p.startSizeVar);
        EXPECT_EQ(s->getEndSize(), kCCParticleStartSizeEqualToEndSize);
        EXPECT_EQ(s->getEndSizeVar(), 0.0f);
        EXPECT_FLOAT_EQ(s->getEmissionRate(), p.rate);
        EXPECT_TRUE(sameColour(s->getStartColor(), p.startColor));
        EXPECT_TRUE(sameColour(s->getStartColorVar(), p.startColorVar));
        EXPECT_TRUE(sameColour(s->getEndColor(), p.endColor));
        EXPECT_TRUE(sameColour(s->getEndColorVar(), p.endColorVar));
        EXPECT_EQ(s->isBlendAdditive(), p.additive);
        // Left at the constructor's values.
        EXPECT_EQ(s->getStartSpin(), 0.0f);
        EXPECT_EQ(s->getStartSpinVar(), 0.0f);
        EXPECT_EQ(s->getEndSpin(), 0.0f);
        EXPECT_EQ(s->getEndSpinVar(), 0.0f);
        EXPECT_EQ(s->getStartRadius(), 0.0f);
        EXPECT_EQ(s->getEndRadius(), 0.0f);
        EXPECT_EQ(s->getRotatePerSecond(), 0.0f);
        EXPECT_FALSE(s->getRotationIsDir());
        EXPECT_EQ(s->getPositionType(), kCCPositionTypeFree);
        EXPECT_FALSE(s->isAutoRemoveOnFinish());
        EXPECT_EQ(s->getParticleCount(), 0u);
    }
}

// A new particle's fields from the system's values and the random terms, drawn
// from rand() in the order of the fields: life, position, start and end colour
// (clamped to [0, 1]), sizes, spins, where the emitter was, angle, then the
// mode's values. The expected values repeat the draws from the same seed.
TEST_F(ParticleConformanceTest, ANewParticleTakesEachValueFromItsDraws) {
    struct Case {
        const char* name;
        int mode;
        tCCPositionType type;
        float endSize, endRadius;
        bool rotationIsDir;
    };
    const Case kCases[] = {
        {"gravity, free", kCCParticleModeGravity, kCCPositionTypeFree, 30, 0, false},
        {"gravity, pointed, relative", kCCParticleModeGravity, kCCPositionTypeRelative, 30, 0, true},
        {"gravity, constant size, grouped", kCCParticleModeGravity, kCCPositionTypeGrouped, -1, 0, false},
        {"radius", kCCParticleModeRadius, kCCPositionTypeFree, 30, 12, false},
        {"radius, constant radius", kCCParticleModeRadius, kCCPositionTypeFree, 30, -1, false},
    };
    const float toRadians = 0.017453292f;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCNode* parent = CCNode::create();
        parent->setPosition(CCPoint(7, 3));
        parent->setScale(2);
        CCParticleSystemQuad* s = makeSystem(4, 10, 2);
        parent->addChild(s);
        s->setPosition(CCPoint(10, 11));
        s->setEmitterMode(c.mode);
        s->setPositionType(c.type);
        s->setLifeVar(0.5f);
        s->setSourcePosition(CCPoint(1, -2));
        s->setPosVar(CCPoint(3, 4));
        s->setStartColor(ccc4f(0.9f, 0.1f, 0.5f, 1));
        s->setStartColorVar(ccc4f(0.3f, 0.3f, 0.1f, 0.2f));
        s->setEndColor(ccc4f(0.2f, 0.8f, 0.4f, 0.5f));
        s->setEndColorVar(ccc4f(0.25f, 0.25f, 0.1f, 0.6f));
        s->setStartSize(20);
        s->setStartSizeVar(25);
        s->setEndSize(c.endSize);
        s->setEndSizeVar(5);
        s->setStartSpin(10);
        s->setStartSpinVar(4);
        s->setEndSpin(-30);
        s->setEndSpinVar(6);
        s->setAngle(30);
        s->setAngleVar(20);
        s->setSpeed(40);
        s->setSpeedVar(8);
        s->setRadialAccel(-5);
        s->setRadialAccelVar(2);
        s->setTangentialAccel(6);
        s->setTangentialAccelVar(3);
        s->setRotationIsDir(c.rotationIsDir);
        s->setStartRadius(50);
        s->setStartRadiusVar(10);
        s->setEndRadius(c.endRadius);
        s->setEndRadiusVar(3);
        s->setRotatePerSecond(45);
        s->setRotatePerSecondVar(15);

        tCCParticle p{};
        p.startPosition = CCPoint(-77, -77);
        srand(99);
        s->initParticle(&p);

        srand(99);
        auto u = [] { return 2.0f * (static_cast<float>(rand()) / 2147483648.0f) - 1.0f; };
        const float life = std::max(0.0f, 2 + 0.5f * u());
        EXPECT_EQ(p.timeToLive, life);
        const float px = 1 + 3 * u();
        const float py = -2 + 4 * u();
        EXPECT_EQ(p.position, CCPoint(px, py));
        auto clamp01 = [](float v) { return std::min(1.0f, std::max(0.0f, v)); };
        const ccColor4F start = {clamp01(0.9f + 0.3f * u()), clamp01(0.1f + 0.3f * u()), clamp01(0.5f + 0.1f * u()),
                                 clamp01(1 + 0.2f * u())};
        const ccColor4F end = {clamp01(0.2f + 0.25f * u()), clamp01(0.8f + 0.25f * u()), clamp01(0.4f + 0.1f * u()),
                               clamp01(0.5f + 0.6f * u())};
        EXPECT_TRUE(sameColour(p.color, start));
        EXPECT_EQ(p.colorDelta.r, (end.r - start.r) / life);
        EXPECT_EQ(p.colorDelta.g, (end.g - start.g) / life);
        EXPECT_EQ(p.colorDelta.b, (end.b - start.b) / life);
        EXPECT_EQ(p.colorDelta.a, (end.a - start.a) / life);
        const float startSize = std::max(0.0f, 20 + 25 * u());
        EXPECT_EQ(p.size, startSize);
        if (c.endSize == -1) {
            EXPECT_EQ(p.sizeDelta, 0.0f);
        } else {
            const float endSize = std::max(0.0f, c.endSize + 5 * u());
            EXPECT_EQ(p.sizeDelta, (endSize - startSize) / life);
        }
        const float startSpin = 10 + 4 * u();
        const float endSpin = -30 + 6 * u();
        EXPECT_EQ(p.rotationDelta, (endSpin - startSpin) / life);
        const CCPoint born = c.type == kCCPositionTypeFree       ? CCPoint(27, 25)
                             : c.type == kCCPositionTypeRelative ? CCPoint(10, 11)
                                                                 : CCPoint(-77, -77);
        EXPECT_EQ(p.startPosition, born);
        const float a = (30 + 20 * u()) * toRadians;
        if (c.mode == kCCParticleModeRadius) {
            const float startRadius = 50 + 10 * u();
            const float u2 = u();
            EXPECT_EQ(p.radiusMode.radius, startRadius);
            EXPECT_EQ(p.radiusMode.radiusDelta,
                      c.endRadius == -1 ? 0.0f : (c.endRadius + 3 * u2 - startRadius) / life);
            EXPECT_EQ(p.radiusMode.angle, a);
            EXPECT_EQ(p.radiusMode.angularSpeed, (45 + 15 * u()) * toRadians);
            EXPECT_EQ(p.rotation, startSpin);
        } else {
            const float speed = 40 + 8 * u();
            EXPECT_EQ(p.gravityMode.direction, CCPoint(cosf(a) * speed, sinf(a) * speed));
            EXPECT_EQ(p.gravityMode.radialAccel, -5 + 2 * u());
            EXPECT_EQ(p.gravityMode.tangentialAccel, 6 + 3 * u());
            const CCPoint& d = p.gravityMode.direction;
            EXPECT_EQ(p.rotation, c.rotationIsDir ? -(atan2f(d.y, d.x) * 57.29578f) : startSpin);
        }
        const int next = rand();
        srand(99);
        s->initParticle(&p);
        EXPECT_EQ(rand(), next) << "no other value drawn";
    }
}

// Systems drawn by a batch paint what they paint on their own: the same
// particles, turned, sized and coloured alike, at the same places (the batch
// adds the position that the system's own transform would), in one draw.
TEST_F(ParticleConformanceTest, ABatchPaintsWhatItsSystemsPaintAlone) {
    CCTexture2D* quadrants = render_test::makeQuadrantTexture(4);
    auto scene = [&](bool batched) {
        srand(3);
        CCNode* root = CCNode::create();
        CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(quadrants, 8);
        if (batched) root->addChild(batch);
        const tCCPositionType types[] = {kCCPositionTypeFree, kCCPositionTypeRelative, kCCPositionTypeGrouped};
        std::vector<CCParticleSystemQuad*> systems;
        for (int k = 0; k < 3; ++k) {
            CCParticleSystemQuad* s = makeSystem(6, 40, 100);
            s->setTexture(quadrants);
            s->setPositionType(types[k]);
            s->setPosition(CCPoint(static_cast<float>(14 + 18 * k), static_cast<float>(20 + 12 * k)));
            s->setPosVar(CCPoint(6, 6));
            s->setStartSize(9);
            s->setStartSizeVar(4);
            s->setEndSize(4);
            s->setStartSpin(30);
            s->setStartSpinVar(60);
            s->setEndSpin(-90);
            s->setSpeed(15);
            s->setAngleVar(180);
            s->setStartColor(ccc4f(1, 0.5f, 0.25f, 1));
            s->setStartColorVar(ccc4f(0, 0.5f, 0.5f, 0));
            s->setEndColor(ccc4f(0.5f, 1, 1, 1));
            if (batched) {
                batch->addChild(s);
            } else {
                root->addChild(s);
            }
            systems.push_back(s);
        }
        for (int step = 0; step < 6; ++step) {
            for (CCParticleSystemQuad* s : systems) s->update(0.05f);
        }
        // Emitters and the whole scene move: free particles stay where they
        // were born, relative ones follow the parent, grouped ones the emitter.
        root->setPosition(CCPoint(5, -4));
        for (CCParticleSystemQuad* s : systems) s->setPosition(s->getPosition() + CCPoint(-3, 2));
        for (int step = 0; step < 3; ++step) {
            for (CCParticleSystemQuad* s : systems) s->update(0.05f);
        }
        for (CCParticleSystemQuad* s : systems) EXPECT_GT(s->getParticleCount(), 3u);
        return renderFrame(root);
    };
    const Frame alone = scene(false);
    const Frame batched = scene(true);
    EXPECT_EQ(alone.draws, 3u);
    EXPECT_EQ(batched.draws, 1u);
    int lit = 0;
    int differing = 0;
    for (size_t i = 0; i < alone.pixels.size(); i += 4) {
        if (alone.pixels[i + 3] != 0) ++lit;
        for (size_t c = 0; c < 4; ++c) {
            if (alone.pixels[i + c] != batched.pixels[i + c]) {
                ++differing;
                break;
            }
        }
    }
    EXPECT_GT(lit, 200);
    EXPECT_EQ(differing, 0);
}

namespace {

// Sets the director's content scale factor for a scope.
class ScaleFactor {
public:
    explicit ScaleFactor(float factor) : m_saved(CCDirector::sharedDirector()->getContentScaleFactor()) {
        CCDirector::sharedDirector()->setContentScaleFactor(factor);
    }
    ~ScaleFactor() { CCDirector::sharedDirector()->setContentScaleFactor(m_saved); }

private:
    float m_saved;
};

}  // namespace

// With two pixels to a point, rects and item sizes in points are taken to
// pixels for the texture coordinates; positions stay in points.
TEST_F(ParticleConformanceTest, TextureCoordinatesTakePointsToPixels) {
    const ScaleFactor two(2);
    // An 8 x 8 pixel texture of 4 x 4 points.
    const render_test::Bytes pixels = render_test::solidPixels(8, 8, ccc4(255, 255, 255, 255));
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 8, 8, CCSize(4, 4));
    texture->autorelease();
    CCParticleSystemQuad* system = makeSystem(2);
    system->setTextureWithRect(texture, CCRect(2, 0, 2, 2));
    const ccV3F_C4B_T2F_Quad& q = system->getQuads()[1];
    EXPECT_EQ(q.tl.texCoords.u, 0.5f);
    EXPECT_EQ(q.tl.texCoords.v, 0.0f);
    EXPECT_EQ(q.br.texCoords.u, 1.0f);
    EXPECT_EQ(q.br.texCoords.v, 0.5f);

    // A 64 x 16 pixel sheet of 8 x 8 pixel items is 32 x 8 points of 4 x 4
    // point items, 8 to a row; cell (2, 1) with red 10 shows column 2 of row 1.
    writeBytes("sheet.png", render_test::encodePng(64, 16, 4, render_test::solidPixels(64, 16, ccc4(9, 9, 9, 255))));
    render_test::Bytes cells(4 * 3 * 3, 0);
    cells[(1 * 4 + 2) * 3] = 10;  // row 1 (rows stored bottom first), column 2
    cells[(0 * 4 + 0) * 3] = 1;
    writeBytes("map.tga", render_test::encodeTga(4, 3, 3, cells));
    CCTileMapAtlas* map = CCTileMapAtlas::create("sheet.png", "map.tga", 4, 4);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getTextureAtlas()->getTotalQuads(), 2u);
    EXPECT_EQ(map->getContentSize().width, 16.0f);
    EXPECT_EQ(map->getContentSize().height, 12.0f);
    EXPECT_EQ(map->tileAt(CCPoint(2, 1)).r, 10);
    const ccV3F_C4B_T2F_Quad& tile = map->getTextureAtlas()->getQuads()[1];
    EXPECT_EQ(tile.tl.texCoords.u, 0.25f);
    EXPECT_EQ(tile.tr.texCoords.u, 0.375f);
    EXPECT_EQ(tile.tl.texCoords.v, 0.5f);
    EXPECT_EQ(tile.bl.texCoords.v, 1.0f);
    EXPECT_EQ(tile.bl.vertices.x, 8.0f);
    EXPECT_EQ(tile.bl.vertices.y, 4.0f);
    EXPECT_EQ(tile.tr.vertices.x, 12.0f);
    EXPECT_EQ(tile.tr.vertices.y, 8.0f);
}

// A system joining a batch brings the quads of its live particles, each at its
// own place, and nothing of the particles that died before: those were left in
// its own quads past the live ones, where its own draw does not reach, but the
// batch draws its whole run.
TEST_F(ParticleConformanceTest, ASystemJoiningABatchLeavesItsDeadParticlesBehind) {
    CCTexture2D* white = solidTexture(ccc4(255, 255, 255, 255));
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(white, 4);
    CCParticleSystemQuad* system = makeSystem(4, 1000, 10);
    system->setTexture(white);
    system->setPositionType(kCCPositionTypeGrouped);
    system->setPosition(CCPointZero);
    system->update(0.01f);
    ASSERT_EQ(system->getParticleCount(), 4u);
    system->setEmissionRate(0);
    for (unsigned int i = 0; i < 4; ++i) system->getParticles()[i].position = CCPoint(8.0f + 16 * i, 32);
    system->update(0.001f);
    // The two on the right die; the one at x 40 takes the second slot.
    system->getParticles()[1].timeToLive = 0.0001f;
    system->getParticles()[3].timeToLive = 0.0001f;
    system->update(0.001f);
    ASSERT_EQ(system->getParticleCount(), 2u);
    const int lit[] = {255, 0, 255, 0};  // at x 8, 24, 40, 56
    drawFrame(system);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(readPixel(8 + 16 * i, 32).a, lit[i]) << "alone, at x " << 8 + 16 * i;

    batch->addChild(system);
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step == 0 ? "joined" : "joined and updated");
        drawFrame(batch);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(readPixel(8 + 16 * i, 32).a, lit[i]) << "at x " << 8 + 16 * i;
        system->update(0.001f);
    }
    // A particle born later in a freed slot shows the texture as the others do.
    system->setEmissionRate(1000);
    system->update(0.002f);
    ASSERT_EQ(system->getParticleCount(), 4u);
    const ccV3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
    for (unsigned int r = 0; r < 4; ++r) {
        EXPECT_EQ(quads[system->getAtlasIndex() + r].tr.texCoords.u, 1.0f) << r;
        EXPECT_EQ(quads[system->getAtlasIndex() + r].tr.texCoords.v, 0.0f) << r;
    }
}

// A system that writes no quads of its own (the emitter base class) still owns
// its run in the batch: the run is blank, not a copy of the quads that moved
// out of its way to make room, which the batch would draw on as ghosts of the
// other systems' particles.
TEST_F(ParticleConformanceTest, ASystemWithoutQuadsGetsABlankRun) {
    CCTexture2D* white = solidTexture(ccc4(255, 255, 255, 255));
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(white, 4);
    CCParticleSystemQuad* drawn = makeSystem(2, 1000, 10);
    drawn->setPositionType(kCCPositionTypeGrouped);
    drawn->setPosition(CCPoint(40, 32));
    batch->addChild(drawn);
    drawn->update(0.01f);
    ASSERT_EQ(drawn->getParticleCount(), 2u);
    drawFrame(batch);
    EXPECT_EQ(readPixel(40, 32).a, 255);

    CCParticleSystem* plain = new CCParticleSystem();
    ASSERT_TRUE(plain->initWithTotalParticles(2));
    plain->autorelease();
    batch->addChild(plain, -1);
    EXPECT_EQ(plain->getAtlasIndex(), 0u);
    EXPECT_EQ(drawn->getAtlasIndex(), 2u);
    for (unsigned int r = 0; r < 2; ++r) EXPECT_TRUE(collapsed(batch->getTextureAtlas()->getQuads()[r])) << r;

    // The drawn system's particles die: nothing is left at their place.
    drawn->setEmissionRate(0);
    drawn->resetSystem();
    drawn->update(0.01f);
    EXPECT_EQ(drawn->getParticleCount(), 0u);
    drawFrame(batch);
    EXPECT_EQ(readPixel(40, 32).a, 0);
}

// A batched system made invisible is hidden as one standing alone is: the batch
// draws nothing of it, and its particles show again, where they were, once it
// is visible and has been updated.
TEST_F(ParticleConformanceTest, AnInvisibleBatchedSystemIsNotDrawn) {
    CCTexture2D* white = solidTexture(ccc4(255, 255, 255, 255));
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(white, 4);
    CCParticleSystemQuad* hidden = makeSystem(2, 1000, 10);
    CCParticleSystemQuad* shown = makeSystem(2, 1000, 10);
    hidden->setPosition(CCPoint(16, 32));
    shown->setPosition(CCPoint(48, 32));
    batch->addChild(hidden);
    batch->addChild(shown);
    for (CCParticleSystemQuad* s : {hidden, shown}) s->update(0.01f);
    drawFrame(batch);
    EXPECT_EQ(readPixel(16, 32).a, 255);
    EXPECT_EQ(readPixel(48, 32).a, 255);

    hidden->setVisible(false);
    for (CCParticleSystemQuad* s : {hidden, shown}) s->update(0.01f);
    drawFrame(batch);
    EXPECT_EQ(readPixel(16, 32).a, 0) << "hidden";
    EXPECT_EQ(readPixel(48, 32).a, 255);
    EXPECT_EQ(hidden->getParticleCount(), 2u) << "its particles live on";

    hidden->setVisible(true);
    hidden->update(0.01f);
    drawFrame(batch);
    EXPECT_EQ(readPixel(16, 32).a, 255);
}

// A system without a texture of its own takes the batch's texture when it joins:
// its particles show the whole of it, not the one texel at the corner that
// coordinates never set would give (transparent, for the usual soft dot).
TEST_F(ParticleConformanceTest, ASystemWithoutATextureShowsTheBatchTexture) {
    CCTexture2D* quadrants = render_test::makeQuadrantTexture(2);
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(quadrants, 4);
    CCParticleSystemQuad* system = makeSystem(1, 1000, 10);
    system->setStartSize(16);
    ASSERT_EQ(system->getTexture(), nullptr);
    batch->addChild(system);
    system->update(0.01f);
    ASSERT_EQ(system->getParticleCount(), 1u);
    drawFrame(batch);
    // The quadrants: red top left, green top right, blue bottom left, white bottom right.
    EXPECT_EQ(readPixel(28, 36), (render_test::Pixel{255, 0, 0, 255}));
    EXPECT_EQ(readPixel(36, 36), (render_test::Pixel{0, 255, 0, 255}));
    EXPECT_EQ(readPixel(28, 28), (render_test::Pixel{0, 0, 255, 255}));
    EXPECT_EQ(readPixel(36, 28), (render_test::Pixel{255, 255, 255, 255}));
}

// Systems join and leave a batch, are hidden and shown, reset and stepped at
// random, their particles dying all the while: at the end the batch paints
// exactly what the same systems paint on their own. They add their light
// (additive blending, opaque), so the order of the quads does not matter.
TEST_F(ParticleConformanceTest, ABatchPaintsWhatItsSystemsPaintAloneThroughRandomChanges) {
    CCTexture2D* white = solidTexture(ccc4(255, 255, 255, 255));
    int lit = 0;
    for (unsigned int seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        auto scene = [&](bool batched) {
            srand(seed);
            std::mt19937 random(seed);
            auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned int>(n)); };
            CCNode* root = CCNode::create();
            CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(white, 2);
            root->addChild(batch);
            CCNode* parent = batched ? static_cast<CCNode*>(batch) : root;
            std::vector<CCParticleSystemQuad*> systems;
            for (int k = 0; k < 4; ++k) {
                CCParticleSystemQuad* s = makeSystem(static_cast<unsigned int>(2 + pick(6)), 30, 0.3f);
                s->setLifeVar(0.25f);
                s->setTexture(white);
                s->setBlendAdditive(true);
                s->setPositionType(static_cast<tCCPositionType>(pick(3)));
                s->setPosition(CCPoint(static_cast<float>(10 + pick(44)), static_cast<float>(10 + pick(44))));
                s->setPosVar(CCPoint(8, 8));
                s->setStartSize(6);
                const ccColor4F c = ccc4f(k == 0 ? 0.25f : 0, k == 1 ? 0.25f : 0, k == 2 ? 0.25f : 0, 1);
                s->setStartColor(c);
                s->setEndColor(c);
                s->retain();
                systems.push_back(s);
            }
            std::vector<bool> in(4, false);
            for (int step = 0; step < 80; ++step) {
                const int k = pick(4);
                CCParticleSystemQuad* s = systems[static_cast<size_t>(k)];
                switch (pick(6)) {
                    case 0:
                        if (!in[k]) {
                            parent->addChild(s, k);
                            in[k] = true;
                        }
                        break;
                    case 1:
                        if (in[k]) {
                            parent->removeChild(s, false);
                            in[k] = false;
                        }
                        break;
                    case 2:
                        s->setVisible(!s->isVisible());
                        break;
                    case 3:
                        s->resetSystem();
                        break;
                    default:
                        for (CCParticleSystemQuad* t : systems) t->update(0.05f);
                        break;
                }
            }
            for (CCParticleSystemQuad* t : systems) t->update(0.01f);
            Frame f = renderFrame(root);
            for (CCParticleSystemQuad* t : systems) {
                t->removeFromParentAndCleanup(true);
                t->release();
            }
            return f;
        };
        const Frame alone = scene(false);
        const Frame batched = scene(true);
        int differing = 0;
        for (size_t i = 0; i < alone.pixels.size(); ++i) {
            if (std::abs(alone.pixels[i] - batched.pixels[i]) > 1) ++differing;
            if (i % 4 == 3 && alone.pixels[i] != 0) ++lit;
        }
        EXPECT_EQ(differing, 0);
    }
    EXPECT_GT(lit, 2000) << "particles were drawn";
}
