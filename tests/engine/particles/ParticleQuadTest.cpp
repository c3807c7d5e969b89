// ParticleQuadTest.cpp: particles drawn as textured squares, read back as pixels:
// one draw call per system, rotation turns the texture clockwise, colours become
// bytes, and the texture coordinates follow setTexture, frames and regrowth.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ParticleTestSupport.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "textures/CCTexture2D.h"

using namespace particle_test;
using render_test::Pixel;

namespace {

const Pixel kBlack{0, 0, 0, 0};
const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kBlue{0, 0, 255, 255};
const Pixel kWhite{255, 255, 255, 255};

class ParticleQuadTest : public ParticleTest {
protected:
    // One still particle of size 16 at (32, 32).
    CCParticleSystemQuad* oneParticle(CCTexture2D* texture, float spin = 0) {
        CCParticleSystemQuad* system = makeSystem(1);
        system->setStartSize(16);
        system->setStartSpin(spin);
        system->setEndSpin(spin);
        if (texture != nullptr) system->setTexture(texture);
        system->update(0.01f);
        return system;
    }
};

}  // namespace

TEST_F(ParticleQuadTest, EachParticleIsASquareOfTheTexture) {
    CCParticleSystemQuad* system = oneParticle(solidTexture(ccc4(255, 0, 0, 255)));
    const unsigned int before = g_uNumberOfDraws;
    drawFrame(system);
    EXPECT_EQ(g_uNumberOfDraws - before, 1u);
    EXPECT_EQ(readPixel(32, 32), kRed);
    EXPECT_EQ(readPixel(25, 39), kRed);
    EXPECT_EQ(readPixel(42, 32), kBlack);
    EXPECT_EQ(readPixel(32, 22), kBlack);

    // Many particles still take one call.
    CCParticleSystemQuad* many = makeSystem(50);
    many->setTexture(solidTexture(ccc4(0, 255, 0, 255)));
    many->setPosVar(CCPoint(20, 20));
    many->update(1);
    ASSERT_EQ(many->getParticleCount(), 50u);
    const unsigned int manyBefore = g_uNumberOfDraws;
    drawFrame(many);
    EXPECT_EQ(g_uNumberOfDraws - manyBefore, 1u);

    // Without a texture nothing is drawn.
    CCParticleSystemQuad* bare = oneParticle(nullptr);
    const unsigned int bareBefore = g_uNumberOfDraws;
    drawFrame(bare);
    EXPECT_EQ(g_uNumberOfDraws, bareBefore);
    EXPECT_EQ(readPixel(32, 32), kBlack);
}

// A particle turned 90 degrees occupies the same square, its texture turned
// clockwise.
TEST_F(ParticleQuadTest, RotationTurnsTheTextureClockwise) {
    CCTexture2D* quadrants = render_test::makeQuadrantTexture(2);
    drawFrame(oneParticle(quadrants));
    EXPECT_EQ(readPixel(28, 36), kRed);
    EXPECT_EQ(readPixel(36, 36), kGreen);
    EXPECT_EQ(readPixel(28, 28), kBlue);
    EXPECT_EQ(readPixel(36, 28), kWhite);

    drawFrame(oneParticle(quadrants, 90));
    EXPECT_EQ(readPixel(36, 36), kRed);
    EXPECT_EQ(readPixel(36, 28), kGreen);
    EXPECT_EQ(readPixel(28, 36), kBlue);
    EXPECT_EQ(readPixel(28, 28), kWhite);
    EXPECT_EQ(readPixel(42, 32), kBlack);
    EXPECT_EQ(readPixel(32, 42), kBlack);
}

// Colours become bytes, premultiplied when the texture asks for it; channels
// that drift out of [0, 1] saturate.
TEST_F(ParticleQuadTest, ColoursBecomeBytes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        ccColor4F color;
        bool premultiply;
        ccColor4B expected;
    };
    const Case kCases[] = {
        {{1, 0, 0.5f, 0.5f}, false, {255, 0, 127, 127}},
        {{1, 0, 0.5f, 0.5f}, true, {127, 0, 63, 127}},
        {{2, -1, nan, 1}, false, {255, 0, 0, 255}},
        {{1e30f, -1e30f, 0.999f, 0}, false, {255, 0, 254, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.color.r << "," << c.color.g << "," << c.color.b);
        CCParticleSystemQuad* system = makeSystem(1);
        system->setOpacityModifyRGB(c.premultiply);
        system->update(0.01f);
        ASSERT_EQ(system->getParticleCount(), 1u);
        system->getParticles()[0].color = c.color;
        system->getParticles()[0].colorDelta = ccc4f(0, 0, 0, 0);
        system->update(0.01f);
        const ccColor4B got = system->getQuads()[0].tl.colors;
        EXPECT_EQ(got.r, c.expected.r);
        EXPECT_EQ(got.g, c.expected.g);
        EXPECT_EQ(got.b, c.expected.b);
        EXPECT_EQ(got.a, c.expected.a);
    }
}

TEST_F(ParticleQuadTest, TextureCoordinatesFollowTheTextureAndRect) {
    CCTexture2D* texture = solidTexture(ccc4(255, 255, 255, 255), 4);
    CCParticleSystemQuad* system = makeSystem(3);
    system->setTextureWithRect(texture, CCRect(2, 0, 2, 2));
    const ccV3F_C4B_T2F_Quad& q = system->getQuads()[2];
    EXPECT_EQ(q.tl.texCoords.u, 0.5f);
    EXPECT_EQ(q.tl.texCoords.v, 0.0f);
    EXPECT_EQ(q.br.texCoords.u, 1.0f);
    EXPECT_EQ(q.br.texCoords.v, 0.5f);

    // A frame cut from a sheet gives its texture only: the whole sheet shows.
    CCTexture2D* sheet = solidTexture(ccc4(0, 0, 255, 255), 8);
    system->setDisplayFrame(CCSpriteFrame::createWithTexture(sheet, CCRect(4, 4, 2, 2)));
    EXPECT_EQ(system->getTexture(), sheet);
    EXPECT_EQ(system->getQuads()[0].tl.texCoords.u, 0.0f);
    EXPECT_EQ(system->getQuads()[0].br.texCoords.u, 1.0f);
    EXPECT_EQ(system->getQuads()[0].br.texCoords.v, 1.0f);
    system->setDisplayFrame(nullptr);
    EXPECT_EQ(system->getTexture(), sheet);
    system->setTexture(nullptr);
    EXPECT_EQ(system->getTexture(), nullptr);
}

// A count lowered and raised again within the capacity keeps the arrays: the
// quads above the lowered count show the texture set in between, like the rest.
TEST_F(ParticleQuadTest, TextureSetWhileTheCountIsLoweredReachesEveryQuad) {
    CCTexture2D* texture = solidTexture(ccc4(255, 255, 255, 255), 4);
    CCParticleSystemQuad* system = makeSystem(6);
    system->setTextureWithRect(texture, CCRect(0, 0, 2, 2));
    system->setTotalParticles(2);
    system->setTextureWithRect(texture, CCRect(2, 0, 2, 2));
    system->setTotalParticles(6);
    ASSERT_EQ(system->getAllocatedParticles(), 6u);
    for (unsigned int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const ccV3F_C4B_T2F_Quad& q = system->getQuads()[i];
        EXPECT_EQ(q.tl.texCoords.u, 0.5f);
        EXPECT_EQ(q.br.texCoords.u, 1.0f);
    }
}

// Growing the capacity clears the live particles and the texture coordinates
// until a texture is set again; shrinking keeps the arrays and lowers the count.
TEST_F(ParticleQuadTest, GrowingAndShrinkingTheCapacity) {
    CCParticleSystemQuad* system = makeSystem(5);
    system->setTexture(solidTexture(ccc4(255, 0, 0, 255)));
    system->update(1);
    ASSERT_EQ(system->getParticleCount(), 5u);

    system->setTotalParticles(20);
    EXPECT_EQ(system->getTotalParticles(), 20u);
    EXPECT_EQ(system->getAllocatedParticles(), 20u);
    EXPECT_EQ(system->getQuads()[0].br.texCoords.u, 0.0f);
    system->update(1);
    EXPECT_EQ(system->getParticleCount(), 15u) << "the five cleared ones died, new ones took the free slots";
    system->update(1);
    EXPECT_EQ(system->getParticleCount(), 20u);
    system->setTexture(system->getTexture());
    EXPECT_EQ(system->getQuads()[19].br.texCoords.u, 1.0f);
    drawFrame(system);
    EXPECT_EQ(readPixel(32, 32), kRed);

    system->setTotalParticles(4);
    EXPECT_EQ(system->getTotalParticles(), 4u);
    EXPECT_EQ(system->getAllocatedParticles(), 20u);
    system->update(0.01f);
    system->update(1);
    EXPECT_EQ(system->getParticleCount(), 4u);
    drawFrame(system);
    EXPECT_EQ(readPixel(32, 32), kRed);
}
