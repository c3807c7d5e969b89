// ParticlePresetsTest.cpp: the eleven presets are made, run and drawn where they
// should appear; they share one generated texture, decoded once.
#include <gtest/gtest.h>

#include <functional>

#include "ParticleTestSupport.h"
#include "particle_nodes/CCParticlePresets.h"
#include "platform/CCImage.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

using namespace particle_test;
using render_test::kTargetHeight;
using render_test::kTargetWidth;

namespace {

// Where lit pixels must show after three seconds, in the 64 x 64 target.
enum class Region { Centre, Top, Bottom, Anywhere };

// One row of expectations for a preset. The system comes from a factory function, so it is created
// inside the test loop, under that row's trace, and not while the table is being built.
struct PresetCase {
    const char* name;
    std::function<CCParticleSystemQuad*()> create;
    unsigned int count;
    bool additive;
    // The position the preset must choose for itself; the test compares it and never sets it.
    CCPoint position;  // in the 64 x 64 window
    Region region;
    // Rows that leave this out run for 3 s; only the explosion gives its own value, because its
    // emission is over after 0.1 s.
    float seconds = 3;  // run before drawing
};

std::vector<PresetCase> presetCases() {
    return {
        {"fire", [] { return CCParticleFire::create(); }, 250, true, CCPoint(32, 60), Region::Top},
        {"fireworks", [] { return CCParticleFireworks::create(); }, 1500, false, CCPoint(32, 32), Region::Anywhere},
        {"sun", [] { return CCParticleSun::create(); }, 350, true, CCPoint(32, 32), Region::Centre},
        {"galaxy", [] { return CCParticleGalaxy::create(); }, 200, true, CCPoint(32, 32), Region::Centre},
        {"flower", [] { return CCParticleFlower::create(); }, 250, true, CCPoint(32, 32), Region::Centre},
        {"meteor", [] { return CCParticleMeteor::create(); }, 150, true, CCPoint(32, 32), Region::Anywhere},
        {"spiral", [] { return CCParticleSpiral::create(); }, 500, false, CCPoint(32, 32), Region::Centre},
        {"explosion", [] { return CCParticleExplosion::create(); }, 700, false, CCPoint(32, 32), Region::Anywhere, 0.3f},
        {"smoke", [] { return CCParticleSmoke::create(); }, 200, false, CCPoint(32, 0), Region::Bottom},
        {"snow", [] { return CCParticleSnow::create(); }, 700, false, CCPoint(32, 74), Region::Top},
        {"rain", [] { return CCParticleRain::create(); }, 1000, false, CCPoint(32, 64), Region::Anywhere},
    };
}

class ParticlePresetsTest : public ParticleTest {
protected:
    // Lit pixels (any channel) within a region of the last frame.
    int litPixels(Region region) {
        // Four bytes per pixel, rows packed without gaps, which is what the index arithmetic below
        // relies on.
        std::vector<unsigned char> rgba(kTargetWidth * kTargetHeight * 4);
        glReadPixels(0, 0, kTargetWidth, kTargetHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        int lit = 0;
        for (int y = 0; y < kTargetHeight; ++y) {
            for (int x = 0; x < kTargetWidth; ++x) {
                // glReadPixels returns the bottom row first, so y >= 32 is the upper half of the
                // picture. The centre region is the middle 32 x 32 square, 16 to 47 on both axes.
                const bool inside = region == Region::Anywhere ||
                                    (region == Region::Top && y >= 32) ||
                                    (region == Region::Bottom && y < 32) ||
                                    (region == Region::Centre && x >= 16 && x < 48 && y >= 16 && y < 48);
                const unsigned char* p = &rgba[(y * kTargetWidth + x) * 4];
                // Alpha is ignored, and a colour channel must exceed 8, so an almost black pixel
                // does not count as lit.
                if (inside && (p[0] > 8 || p[1] > 8 || p[2] > 8)) ++lit;
            }
        }
        return lit;
    }
};

}  // namespace

TEST_F(ParticlePresetsTest, EveryPresetIsMadeAndDrawsWhereExpected) {
    for (const PresetCase& c : presetCases()) {
        SCOPED_TRACE(c.name);
        CCParticleSystemQuad* system = c.create();
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->getTotalParticles(), c.count);
        EXPECT_EQ(system->isBlendAdditive(), c.additive);
        EXPECT_EQ(system->getEmitterMode(), kCCParticleModeGravity);
        // An end size of -1 means the particle keeps its start size for its whole life.
        EXPECT_EQ(system->getEndSize(), -1.0f);
        EXPECT_EQ(system->getPosition(), c.position);
        EXPECT_EQ(system->getTexture(), particle_presets::defaultTexture());
        EXPECT_TRUE(system->isActive());

        // This frame must come out black even though the preset before it left lit pixels, so it
        // also shows that the later count belongs to this system alone.
        drawFrame(system);
        EXPECT_EQ(litPixels(Region::Anywhere), 0) << "nothing before the first update";
        // Steps of 0.1 s let particles spread out between births; the explosion's 0.3 s takes
        // three steps.
        for (float t = 0; t < c.seconds; t += 0.1f) system->update(0.1f);
        EXPECT_GT(system->getParticleCount(), 0u);
        drawFrame(system);
        EXPECT_GT(litPixels(c.region), 0);
    }
}

TEST_F(ParticlePresetsTest, TheSharedTextureIsASoftWhiteDiscMadeOnce) {
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    // This must come before the first preset is created, since creating one fills the cache. It
    // also needs a cache that no earlier test has left holding this key.
    EXPECT_EQ(cache->textureForKey(particle_presets::kDefaultTextureKey), nullptr);
    CCParticleSystemQuad* fire = CCParticleFire::create();
    // Counted after the first preset, so the baseline already includes the shared texture and a
    // second copy would show as a rise.
    const unsigned int cached = cache->count();
    CCTexture2D* texture = cache->textureForKey(particle_presets::kDefaultTextureKey);
    ASSERT_NE(texture, nullptr);
    CCParticleSystemQuad* smoke = CCParticleSmoke::create();
    EXPECT_EQ(smoke->getTexture(), texture);
    EXPECT_EQ(fire->getTexture(), texture);
    EXPECT_EQ(cache->count(), cached) << "the second preset finds it in the cache";
    EXPECT_EQ(texture->getPixelsWide(), 32u);
    EXPECT_EQ(texture->getPixelsHigh(), 32u);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    EXPECT_TRUE(smoke->isOpacityModifyRGB());

    // The sun is additive although its texture came after the blend function.
    CCParticleSystemQuad* sun = CCParticleSun::create();
    EXPECT_TRUE(sun->isBlendAdditive());
    // Smoke and sun share one premultiplied texture yet differ in this flag, so it depends on the
    // blend function as well as on the texture.
    EXPECT_FALSE(sun->isOpacityModifyRGB());

    // The image: white, alpha following the profile along the centre row and
    // column, transparent past 15 pixels.
    std::vector<unsigned char> png = particle_presets::defaultTexturePng();
    CCImage image;
    ASSERT_TRUE(image.initWithImageData(png.data(), static_cast<int>(png.size()), CCImage::kFmtPng));
    ASSERT_EQ(image.getWidth(), 32);
    ASSERT_TRUE(image.isPremultipliedAlpha());
    // Indexed by the distance in pixels from the centre pixel (15, 15): opaque at 0, fully
    // transparent at 15.
    const int profile[16] = {255, 244, 230, 213, 194, 175, 155, 136, 119, 100, 80, 61, 42, 25, 11, 0};
    // Gives the first of a pixel's four bytes; (15, 15) starts at (15 * 32 + 15) * 4 = 1980. The
    // pointer is valid only while image lives.
    auto at = [&image](int x, int y) { return image.getData() + (y * 32 + x) * 4; };
    for (int d = 0; d < 16; ++d) {
        SCOPED_TRACE(d);
        EXPECT_EQ(at(15 + d, 15)[3], profile[d]);
        EXPECT_EQ(at(15 - d, 15)[3], profile[d]);
        EXPECT_EQ(at(15, 15 + d)[3], profile[d]);
        // White multiplied by its alpha equals that alpha, so at distance 4 red is 194 too;
        // straight alpha would give 255.
        EXPECT_EQ(at(15 + d, 15)[0], profile[d]) << "white, premultiplied";
    }
    // The disc is round, not square: (4, 4) is 11 pixels off on both axes, about 15.6 from the
    // centre. (31, 15) is 16 away, in the one column the loop above does not reach.
    for (const auto& corner : {std::make_pair(0, 0), std::make_pair(31, 31), std::make_pair(4, 4),
                               std::make_pair(31, 15)}) {
        EXPECT_EQ(at(corner.first, corner.second)[3], 0);
    }
}

TEST_F(ParticlePresetsTest, TheExplosionBurstsOnceAndInitKeepsEachCount) {
    CCParticleSystemQuad* explosion = CCParticleExplosion::create();
    // All 700 particles within 0.1 s make 7000 per second.
    EXPECT_NEAR(explosion->getEmissionRate(), 7000.0f, 0.01f);
    explosion->update(0.05f);
    // The two steps add up to 0.11 s, just past the emission time; the first alone would leave the
    // emitter active.
    explosion->update(0.06f);
    EXPECT_FALSE(explosion->isActive()) << "0.1 s of emission";
    const unsigned int burst = explosion->getParticleCount();
    EXPECT_GE(burst, 690u);
    explosion->update(0.5f);
    // With the emitter stopped nothing can replace a dead particle, so an equal count also proves
    // that none died.
    EXPECT_EQ(explosion->getParticleCount(), burst) << "no more after the burst, none dead yet";

    // init runs the preset's own initialisation with its own count again.
    CCParticleSystemQuad* rain = CCParticleRain::create();
    // Both values are moved away from the preset's own, so the checks after init can pass only if
    // init sets them again.
    rain->setTotalParticles(10);
    rain->setEmissionRate(1);
    ASSERT_TRUE(rain->init());
    EXPECT_EQ(rain->getTotalParticles(), 1000u);
    EXPECT_EQ(rain->getEmissionRate(), 20.0f);

    // Snow and rain spread over the whole width, above the visible area.
    CCParticleSystemQuad* snow = CCParticleSnow::create();
    // The variance reaches to both sides of the position: 32 either way around x = 32 covers 0 to
    // 64, and a y of 0 starts every particle at the emitter's height.
    EXPECT_EQ(snow->getPosVar(), CCPoint(32, 0));
    EXPECT_EQ(rain->getPosVar(), CCPoint(32, 0));
    EXPECT_EQ(snow->getEmissionRate(), 10.0f);
}
