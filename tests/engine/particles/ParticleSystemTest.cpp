// ParticleSystemTest.cpp: emission, lifetimes, the two emitter modes, the position
// types under a moving parent, the random draws per particle, blend rules, and a
// system that removes itself when it is done. Steps are taken by calling update
// directly, so every count below is exact.
#include <gtest/gtest.h>

#include <cmath>

#include "ParticleTestSupport.h"
#include "nodes/CCNode.h"
#include "textures/CCTexture2D.h"

using namespace particle_test;

namespace {

class ParticleSystemTest : public ParticleTest {};

}  // namespace

TEST_F(ParticleSystemTest, EmissionFollowsTheRateUpToTheCapacity) {
    // A long step creates no more particles than there are free slots, and the
    // accumulator keeps the rest of the time.
    CCParticleSystemQuad* three = makeSystem(3, 10);
    three->update(1.0f);
    EXPECT_EQ(three->getParticleCount(), 3u);
    EXPECT_TRUE(three->isFull());
    EXPECT_FALSE(three->addParticle());

    // Steady steps: about rate x time particles.
    CCParticleSystemQuad* steady = makeSystem(100, 10);
    for (int i = 0; i < 20; ++i) steady->update(0.1f);
    EXPECT_NEAR(static_cast<int>(steady->getParticleCount()), 20, 1);

    // Rate 0 never emits and never advances the elapsed time.
    CCParticleSystemQuad* idle = makeSystem(10, 0);
    idle->setDuration(1);
    for (int i = 0; i < 30; ++i) idle->update(0.1f);
    EXPECT_EQ(idle->getParticleCount(), 0u);
    EXPECT_EQ(idle->getElapsedTime(), 0.0f);
    EXPECT_TRUE(idle->isActive());
}

TEST_F(ParticleSystemTest, DurationStopsTheEmitterExactly) {
    CCParticleSystemQuad* timed = makeSystem(100, 10, 100);
    timed->setDuration(2);
    for (int i = 0; i < 25; ++i) timed->update(0.1f);
    EXPECT_FALSE(timed->isActive());
    EXPECT_EQ(timed->getElapsedTime(), 2.0f);
    const unsigned int emitted = timed->getParticleCount();
    EXPECT_NEAR(static_cast<int>(emitted), 20, 1);
    timed->update(1);
    EXPECT_EQ(timed->getParticleCount(), emitted) << "no new particles once stopped";

    CCParticleSystemQuad* forever = makeSystem(100, 10, 1000);
    for (int i = 0; i < 50; ++i) forever->update(1);
    EXPECT_TRUE(forever->isActive());

    // stopSystem: inactive now, live particles finish their lives.
    forever->stopSystem();
    EXPECT_FALSE(forever->isActive());
    EXPECT_EQ(forever->getParticleCount(), 100u);
}

TEST_F(ParticleSystemTest, ParticlesDieWhenTheirLifeRunsOut) {
    CCParticleSystemQuad* system = makeSystem(10, 1000, 1);
    system->setLifeVar(0.25f);
    system->update(0.02f);
    ASSERT_EQ(system->getParticleCount(), 10u);
    for (unsigned int i = 0; i < 10; ++i) {
        const float ttl = system->getParticles()[i].timeToLive;
        EXPECT_GE(ttl, 0.75f - 0.02f - 1e-5f);
        EXPECT_LE(ttl, 1.25f - 0.02f + 1e-5f);
    }
    system->update(0.5f);
    EXPECT_EQ(system->getParticleCount(), 10u);
    system->update(0.8f);
    EXPECT_EQ(system->getParticleCount(), 0u) << "every life is at most 1.25 s";
    system->update(0.02f);
    EXPECT_EQ(system->getParticleCount(), 10u) << "the free slots fill again";
}

// A dead particle in the middle: the last live one takes its slot and is updated
// in the same pass.
TEST_F(ParticleSystemTest, TheLastParticleFillsADeadOnesSlot) {
    CCParticleSystemQuad* system = makeSystem(3, 1000, 10);
    system->update(0.01f);
    ASSERT_EQ(system->getParticleCount(), 3u);
    system->setEmissionRate(0);
    tCCParticle* particles = system->getParticles();
    particles[0].timeToLive = 0.05f;
    particles[2].size = 3;  // marks the last one
    const float lastLife = particles[2].timeToLive;
    system->update(0.1f);
    ASSERT_EQ(system->getParticleCount(), 2u);
    EXPECT_EQ(particles[0].size, 3.0f);
    EXPECT_NEAR(particles[0].timeToLive, lastLife - 0.1f, 1e-5f) << "updated in the same pass";
}

TEST_F(ParticleSystemTest, ResetKillsTheLiveParticlesAndEmitsAgain) {
    CCParticleSystemQuad* system = makeSystem(20, 100, 10);
    system->update(0.1f);
    const unsigned int before = system->getParticleCount();
    ASSERT_GT(before, 5u);
    system->stopSystem();
    system->resetSystem();
    EXPECT_TRUE(system->isActive());
    EXPECT_EQ(system->getElapsedTime(), 0.0f);
    system->update(0.05f);
    // Only particles born in this step live; each has lived one step.
    ASSERT_GT(system->getParticleCount(), 0u);
    EXPECT_LT(system->getParticleCount(), before);
    for (unsigned int i = 0; i < system->getParticleCount(); ++i) {
        EXPECT_NEAR(system->getParticles()[i].timeToLive, 10 - 0.05f, 1e-4f);
    }
}

// An invisible system keeps emitting, but its particles neither move nor age.
TEST_F(ParticleSystemTest, AnInvisibleSystemEmitsButDoesNotAge) {
    CCParticleSystemQuad* system = makeSystem(5, 1000, 1);
    system->setSpeed(100);
    system->setVisible(false);
    system->update(0.5f);
    EXPECT_EQ(system->getParticleCount(), 5u);
    system->update(2);
    EXPECT_EQ(system->getParticleCount(), 5u);
    for (unsigned int i = 0; i < 5; ++i) {
        EXPECT_EQ(system->getParticles()[i].timeToLive, 1.0f);
        EXPECT_EQ(system->getParticles()[i].position, CCPointZero);
    }
    system->setVisible(true);
    system->update(2);
    EXPECT_EQ(system->getParticleCount(), 0u);
}

TEST_F(ParticleSystemTest, GravityModeAcceleratesAndPointsTheParticle) {
    CCParticleSystemQuad* system = makeSystem(1, 1000, 10);
    system->setGravity(CCPoint(0, -10));
    system->update(0.01f);
    ASSERT_EQ(system->getParticleCount(), 1u);
    tCCParticle& p = system->getParticles()[0];
    p.position = CCPointZero;
    p.gravityMode.direction = CCPointZero;
    // Velocity first, then position: after n steps of dt, y = -g dt^2 n(n+1)/2.
    for (int i = 0; i < 10; ++i) system->update(0.1f);
    EXPECT_NEAR(p.position.y, -10 * 0.01f * 55, 1e-3f);
    EXPECT_NEAR(p.gravityMode.direction.y, -10.0f, 1e-4f);
    EXPECT_EQ(p.position.x, 0.0f);

    // Radial acceleration pushes away from the emitter, tangential turns
    // counter-clockwise.
    CCParticleSystemQuad* radial = makeSystem(1, 1000, 10);
    radial->update(0.01f);
    tCCParticle& r = radial->getParticles()[0];
    r.position = CCPoint(1, 0);
    r.gravityMode.direction = CCPointZero;
    r.gravityMode.radialAccel = 10;
    r.gravityMode.tangentialAccel = 5;
    radial->update(0.1f);
    EXPECT_NEAR(r.gravityMode.direction.x, 1.0f, 1e-5f);
    EXPECT_NEAR(r.gravityMode.direction.y, 0.5f, 1e-5f);

    // rotationIsDir: a particle moving straight up is turned -90 degrees.
    CCParticleSystemQuad* pointed = makeSystem(1, 1000, 10);
    pointed->setSpeed(10);
    pointed->setAngle(90);
    pointed->setRotationIsDir(true);
    tCCParticle fresh{};
    pointed->initParticle(&fresh);
    EXPECT_NEAR(fresh.rotation, -90.0f, 1e-3f);
    EXPECT_NEAR(fresh.gravityMode.direction.y, 10.0f, 1e-4f);
}

// One gravity step gives exactly the floats of the vector formula: the unit
// vector from the emitter ((1, 0) when the length underflows, none at the
// emitter), v += (tangential + radial + gravity) * dt, then p += v * dt.
TEST_F(ParticleSystemTest, TheGravityStepIsTheVectorFormulaExactly) {
    struct Case {
        const char* name;
        CCPoint position, direction, gravity;
        float radialAccel, tangentialAccel;
    };
    const Case kCases[] = {
        {"turning", CCPoint(3.7f, -41.3f), CCPoint(12.1f, 5.3f), CCPoint(0, 0), -40, 30},
        {"with gravity", CCPoint(-0.3f, 0.77f), CCPoint(-1, 2), CCPoint(1.5f, -9.8f), 7.25f, -3},
        {"at the emitter", CCPoint(0, 0), CCPoint(4, 4), CCPoint(0, -10), 20, 20},
        {"length underflows", CCPoint(1e-30f, -1e-30f), CCPoint(0, 0), CCPoint(0, 0), 10, 5},
    };
    const float dt = 1.0f / 60.0f;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCParticleSystemQuad* system = makeSystem(1, 1000, 10);
        system->setGravity(c.gravity);
        system->update(0.01f);
        ASSERT_EQ(system->getParticleCount(), 1u);
        tCCParticle& p = system->getParticles()[0];
        p.position = c.position;
        p.gravityMode.direction = c.direction;
        p.gravityMode.radialAccel = c.radialAccel;
        p.gravityMode.tangentialAccel = c.tangentialAccel;
        system->update(dt);

        CCPoint radial = CCPointZero;
        if (c.position.x != 0 || c.position.y != 0) radial = c.position.normalize();
        const CCPoint tangential = CCPoint(-radial.y, radial.x) * c.tangentialAccel;
        const CCPoint direction = c.direction + (tangential + radial * c.radialAccel + c.gravity) * dt;
        const CCPoint position = c.position + direction * dt;
        EXPECT_EQ(p.gravityMode.direction.x, direction.x);
        EXPECT_EQ(p.gravityMode.direction.y, direction.y);
        EXPECT_EQ(p.position.x, position.x);
        EXPECT_EQ(p.position.y, position.y);
    }
}

TEST_F(ParticleSystemTest, RadiusModeCirclesTheEmitter) {
    CCParticleSystemQuad* system = makeSystem(1, 1000, 4);
    system->setEmitterMode(kCCParticleModeRadius);
    system->setStartRadius(10);
    system->setEndRadius(kCCParticleStartRadiusEqualToEndRadius);
    system->setRotatePerSecond(90);
    system->setAngle(0);
    tCCParticle p{};
    system->initParticle(&p);
    EXPECT_EQ(p.radiusMode.radius, 10.0f);
    EXPECT_EQ(p.radiusMode.radiusDelta, 0.0f);
    EXPECT_NEAR(p.radiusMode.angularSpeed, 3.14159265f / 2, 1e-5f);

    system->update(0.01f);
    ASSERT_EQ(system->getParticleCount(), 1u);
    tCCParticle& live = system->getParticles()[0];
    live.radiusMode.angle = 0;
    system->update(1);
    EXPECT_NEAR(live.position.x, 0.0f, 1e-4f);
    EXPECT_NEAR(live.position.y, -10.0f, 1e-4f);

    // A shrinking radius: from 10 to 2 over the particle's 4 s.
    system->setEndRadius(2);
    system->initParticle(&p);
    EXPECT_NEAR(p.radiusMode.radiusDelta, -2.0f, 1e-5f);
}

// Each variance draws one value, in a fixed order; endSize -1 skips its draw,
// endRadius -1 does not.
TEST_F(ParticleSystemTest, EachParticleDrawsAFixedNumberOfRandomValues) {
    struct Case {
        const char* what;
        int mode;
        float endSize;
        float endRadius;
        int draws;
    };
    const Case kCases[] = {
        {"gravity", kCCParticleModeGravity, 20, 0, 19},
        {"gravity, constant size", kCCParticleModeGravity, -1, 0, 18},
        {"radius", kCCParticleModeRadius, 20, 5, 19},
        {"radius, constant radius", kCCParticleModeRadius, 20, -1, 19},
        {"radius, constant size and radius", kCCParticleModeRadius, -1, -1, 18},
    };
    CCParticleSystemQuad* system = makeSystem(1);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        system->setEmitterMode(c.mode);
        system->setEndSize(c.endSize);
        system->setEndRadius(c.endRadius);
        tCCParticle p{};
        EXPECT_EQ(randomDraws([&] { system->initParticle(&p); }), c.draws);
    }
    system->initParticle(nullptr);  // nothing to fill, nothing drawn
}

// Free particles stay where they were born when the emitter or its parents move;
// relative ones follow the parent but not the emitter; grouped ones follow both.
TEST_F(ParticleSystemTest, PositionTypesUnderAMovingParent) {
    struct Case {
        tCCPositionType type;
        float expectedX;  // the particle's drawn x in the emitter's space
    };
    const Case kCases[] = {
        {kCCPositionTypeFree, -12},     // emitter +5 and parent +7
        {kCCPositionTypeRelative, -5},  // only the emitter's own move
        {kCCPositionTypeGrouped, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.type);
        CCNode* parent = CCNode::create();
        CCParticleSystemQuad* system = makeSystem(1, 1000, 10);
        system->setPosition(CCPoint(10, 10));
        system->setPositionType(c.type);
        parent->addChild(system);
        system->update(0.01f);
        ASSERT_EQ(system->getParticleCount(), 1u);
        EXPECT_EQ(quadCentre(system->getQuads()[0]).x, 0.0f);

        system->setPosition(CCPoint(15, 10));
        parent->setPosition(CCPoint(7, 0));
        system->update(0.001f);
        const CCPoint drawn = quadCentre(system->getQuads()[0]);
        EXPECT_NEAR(drawn.x, c.expectedX, 1e-4f);
        EXPECT_NEAR(drawn.y, 0.0f, 1e-4f);
    }
    // Script-given values beyond the named ones behave as grouped.
    CCParticleSystemQuad* odd = makeSystem(1, 1000, 10);
    odd->setPositionType(static_cast<tCCPositionType>(7));
    odd->update(0.01f);
    odd->setPosition(CCPoint(40, 40));
    odd->update(0.001f);
    EXPECT_EQ(quadCentre(odd->getQuads()[0]).x, 0.0f);
}

TEST_F(ParticleSystemTest, BlendFunctionFollowsTheTexture) {
    CCTexture2D* straight = solidTexture(ccc4(255, 255, 255, 255));
    ASSERT_FALSE(straight->hasPremultipliedAlpha());
    CCParticleSystemQuad* system = makeSystem(1);
    EXPECT_FALSE(system->isBlendAdditive());
    system->setTexture(straight);
    ccBlendFunc blend = system->getBlendFunc();
    EXPECT_EQ(blend.src, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(blend.dst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_FALSE(system->isOpacityModifyRGB());

    // Asking for the default again with a straight-alpha texture ends the same way.
    system->setBlendFunc(ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
    EXPECT_EQ(system->getBlendFunc().src, static_cast<GLenum>(GL_SRC_ALPHA));

    system->setBlendAdditive(true);
    EXPECT_TRUE(system->isBlendAdditive());
    system->setBlendAdditive(false);
    EXPECT_EQ(system->getBlendFunc().src, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(system->getBlendFunc().dst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));

    // No texture: additive off is the default blend.
    CCParticleSystemQuad* bare = makeSystem(1);
    bare->setBlendAdditive(true);
    bare->setBlendAdditive(false);
    EXPECT_EQ(bare->getBlendFunc().src, static_cast<GLenum>(GL_ONE));
}

// The last particle dying removes a system that asked for it; it stays alive until
// its update returns even when its parent held the only reference.
TEST_F(ParticleSystemTest, AutoRemoveOnFinishOutlivesItsOwnUpdate) {
    CCNode* parent = CCNode::create();
    CCParticleSystemQuad* system = new CCParticleSystemQuad();
    ASSERT_TRUE(system->initWithTotalParticles(2));
    system->setEmissionRate(1000);
    system->setLife(0.1f);
    system->setDuration(0.001f);
    system->setAutoRemoveOnFinish(true);
    parent->addChild(system);
    // The parent (and the scheduler) hold the only references now.
    system->release();

    system->update(0.01f);
    ASSERT_EQ(system->getParticleCount(), 2u);
    EXPECT_FALSE(system->isActive());
    system->update(0.5f);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(system->getParticleCount(), 0u);
    EXPECT_TRUE(system->isAutoRemoveOnFinish()) << "still alive until the frame's pool drains";

    // Without a parent there is nothing to remove from.
    CCParticleSystemQuad* orphan = makeSystem(1, 1000, 0.1f);
    orphan->setAutoRemoveOnFinish(true);
    orphan->update(0.01f);
    orphan->update(0.5f);
    EXPECT_EQ(orphan->getParticleCount(), 0u);
}

// Re-initialising with fewer particles forgets the old live ones, which no longer
// fit; counts beyond what 16-bit indices reach are refused.
TEST_F(ParticleSystemTest, CapacityChangesStayWithinTheArrays) {
    CCParticleSystemQuad* system = makeSystem(100);
    system->update(1);
    ASSERT_EQ(system->getParticleCount(), 100u);
    ASSERT_TRUE(system->initWithTotalParticles(10));
    EXPECT_EQ(system->getParticleCount(), 0u);
    system->setEmissionRate(1000);
    system->setLife(10);
    system->update(1);
    EXPECT_EQ(system->getParticleCount(), 10u);

    EXPECT_FALSE(system->initWithTotalParticles(CCParticleSystem::kMaxParticles + 1));
    EXPECT_EQ(system->getTotalParticles(), 10u);
    system->setTotalParticles(CCParticleSystem::kMaxParticles + 1);
    EXPECT_EQ(system->getTotalParticles(), 10u);

    // The emitter base class only stores a smaller count.
    CCParticleSystem* base = new CCParticleSystem();
    ASSERT_TRUE(base->initWithTotalParticles(4));
    base->setTotalParticles(400);
    EXPECT_EQ(base->getTotalParticles(), 4u);
    base->setTotalParticles(2);
    base->setEmissionRate(1000);
    base->setLife(1);
    base->update(0.5f);
    EXPECT_EQ(base->getParticleCount(), 2u);
    base->autorelease();
}
