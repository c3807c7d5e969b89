// CCParticlePresets.h: eleven ready-made emitters that give an effect without a
// particle file. Each is a quad system in gravity mode that differs only in its
// particle count and the values its initWithTotalParticles writes; all share one
// built-in texture, a soft white disc.
#ifndef ENGINE_PARTICLE_NODES_CCPARTICLEPRESETS_H
#define ENGINE_PARTICLE_NODES_CCPARTICLEPRESETS_H

#include <vector>

#include "particle_nodes/CCParticleSystemQuad.h"

namespace particle_presets {

// The cache key of the shared texture.
extern const char* const kDefaultTextureKey;

// The shared texture: the texture cache's entry under kDefaultTextureKey, made
// from defaultTexturePng() on first use; null when it cannot be made.
CCTexture2D* defaultTexture();

// A 32 x 32 RGBA PNG: white, with alpha falling from 255 at pixel (15, 15) to 0
// at 15 pixels from it.
std::vector<unsigned char> defaultTexturePng();

}  // namespace particle_presets

// Each create() returns an autoreleased system, or null when it cannot be made;
// init() initialises for the preset's own particle count.

class CCParticleFire : public CCParticleSystemQuad {
public:
    ~CCParticleFire() override {}
    static CCParticleFire* create();
    bool init() override { return initWithTotalParticles(250); }
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

class CCParticleFireworks : public CCParticleSystemQuad {
public:
    ~CCParticleFireworks() override {}
    static CCParticleFireworks* create();
    bool init() override { return initWithTotalParticles(1500); }
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

class CCParticleSun : public CCParticleSystemQuad {
public:
    ~CCParticleSun() override {}
    static CCParticleSun* create();
    bool init() override { return initWithTotalParticles(350); }
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

class CCParticleGalaxy : public CCParticleSystemQuad {
public:
    ~CCParticleGalaxy() override {}
    static CCParticleGalaxy* create();
    bool init() override { return initWithTotalParticles(200); }
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

class CCParticleFlower : public CCParticleSystemQuad {
public:
    ~CCParticleFlower() override {}
    static CCParticleFlower* create();
    bool init() override { return initWithTotalParticles(250); }
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

class CCParticleMeteor : public CCParticleSystemQuad {
public:
    ~CCParticleMeteor() override {}
    static CCParticleMeteor* create();
    bool init() override { return initWithTotalParticles(150); }
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

class CCParticleSpiral : public CCParticleSystemQuad {
public:
    ~CCParticleSpiral() override {}
    static CCParticleSpiral* create();
    bool init() override { return initWithTotalParticles(500); }
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

class CCParticleExplosion : public CCParticleSystemQuad {
public:
    ~CCParticleExplosion() override {}
    static CCParticleExplosion* create();
    bool init() override { return initWithTotalParticles(700); }
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

class CCParticleSmoke : public CCParticleSystemQuad {
public:
    ~CCParticleSmoke() override {}
    static CCParticleSmoke* create();
    bool init() override { return initWithTotalParticles(200); }
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

class CCParticleSnow : public CCParticleSystemQuad {
public:
    ~CCParticleSnow() override {}
    static CCParticleSnow* create();
    bool init() override { return initWithTotalParticles(700); }
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

class CCParticleRain : public CCParticleSystemQuad {
public:
    ~CCParticleRain() override {}
    static CCParticleRain* create();
    bool init() override { return initWithTotalParticles(1000); }
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

#endif  // ENGINE_PARTICLE_NODES_CCPARTICLEPRESETS_H
