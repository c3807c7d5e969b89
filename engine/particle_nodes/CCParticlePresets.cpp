// CCParticlePresets.cpp: the eleven presets' values and their shared texture, a
// soft white disc drawn here and stored as a PNG so that it is decoded (and
// premultiplied) like any image file.
#include "particle_nodes/CCParticlePresets.h"

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "director/CCDirector.h"
#include "platform/CCImage.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

namespace particle_presets {

// Builds one soft disc texture in memory and uses it for eleven preset emitters. A create() call
// goes through createPreset to the class's init(), which calls initWithTotalParticles with the
// preset's own count. That method initialises the quad system, lets apply() copy a constant Preset
// row into it, and sets the blend mode. The texture is made the first time apply() asks for it and
// is found in the texture cache under this key afterwards. The particle count has to be in place
// before apply() runs, because most emission rates are derived from it.
const char* const kDefaultTextureKey = "__firePngData";

namespace {

const int kSide = 32;
// With the centre at 15 and a radius of 15, the disc fits in pixels 0 to 30. Row and column 31 are
// 16 away and stay fully transparent.
const int kCentre = 15;
// Alpha along the centre row and column, from the centre outwards, one value per
// pixel; between them it is interpolated by distance, and from 15 on it is 0.
const float kAlphaProfile[16] = {255, 244, 230, 213, 194, 175, 155, 136,
                                 119, 100, 80,  61,  42,  25,  11,  0};

// Interpolates linearly between the two profile entries around the pixel's distance. Pixel (18,
// 19) is 3 and 4 away, so d is 5 and alpha is 175. Pixel (16, 16) has d of about 1.414, giving 244
// - 14 * 0.414, which rounds to 238.
unsigned char discAlpha(int x, int y) {
    const float d = std::hypot(static_cast<float>(x - kCentre), static_cast<float>(y - kCentre));
    // This bound also protects the table: below 15 the index i is at most 14, so reading entry i +
    // 1 stays within the 16 values.
    if (!(d < 15.0f)) return 0;
    const int i = static_cast<int>(d);
    const float f = d - static_cast<float>(i);
    const float a = kAlphaProfile[i] + (kAlphaProfile[i + 1] - kAlphaProfile[i]) * f;
    return static_cast<unsigned char>(std::lround(a));
}

// PNG stores its integers most significant byte first, so 32 is appended as 0, 0, 0, 32 whatever
// the byte order of the machine.
void putBigEndian32(std::vector<unsigned char>& out, std::uint32_t v) {
    out.push_back(static_cast<unsigned char>(v >> 24));
    out.push_back(static_cast<unsigned char>(v >> 16));
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

// Appends one PNG chunk: length, type, data, checksum. The length counts the data only, while the
// checksum covers type and data, which is why start is taken after the length has been written. An
// empty chunk such as IEND still gets a length of 0 and a checksum over its four type bytes.
void putChunk(std::vector<unsigned char>& out, const char type[4], const std::vector<unsigned char>& data) {
    putBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    putBigEndian32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::vector<unsigned char> defaultTexturePng() {
    // Scanlines: a filter byte (0, none), then straight-alpha RGBA pixels.
    std::vector<unsigned char> raw;
    // 32 rows of 1 + 128 bytes make 4128 bytes.
    raw.reserve(kSide * (1 + kSide * 4));
    for (int y = 0; y < kSide; ++y) {
        raw.push_back(0);
        for (int x = 0; x < kSide; ++x) {
            raw.insert(raw.end(), {255, 255, 255, discAlpha(x, y)});
        }
    }
    // compressedLength goes into compress2 as the room available and comes out as the bytes
    // written. compressBound gives the worst case, so the output always fits, and the resize below
    // cuts off the unused tail, which must not end up in the IDAT chunk.
    uLongf compressedLength = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> compressed(compressedLength);
    if (compress2(compressed.data(), &compressedLength, raw.data(), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        // An empty vector signals failure; defaultTexture() turns it into null.
        return {};
    }
    compressed.resize(compressedLength);

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    putBigEndian32(header, kSide);
    putBigEndian32(header, kSide);
    // 8 bits per channel, colour type 6 (RGBA), deflate, adaptive filtering, no interlace.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    // The header data is 13 bytes: two 4-byte sizes and five single bytes. IHDR has to come first
    // and IEND last.
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", compressed);
    putChunk(png, "IEND", {});
    return png;
}

CCTexture2D* defaultTexture() {
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    CCTexture2D* texture = cache->textureForKey(kDefaultTextureKey);
    if (texture != nullptr) return texture;
    std::vector<unsigned char> png = defaultTexturePng();
    if (png.empty()) return nullptr;
    CCImage* image = new CCImage();
    // If decoding fails, texture is still null from the cache lookup, and that null is what gets
    // returned.
    if (image->initWithImageData(png.data(), static_cast<int>(png.size()), CCImage::kFmtPng, 0, 0, 8)) {
        texture = cache->addUIImage(image, kDefaultTextureKey);
    }
    // Drops the reference taken by new, on success and failure alike.
    image->release();
    return texture;
}

}  // namespace particle_presets

namespace {

// How apply() finds the emission rate: particle count over life, count over duration, or the row's
// fixedRate whatever the count.
enum class Rate { PerLife, PerDuration, Fixed };

// What a preset writes. Positions and position variances are a fraction of the
// window's width or height plus points; "written" flags mark the values some
// presets leave alone.
struct Preset {
    // The rows below are filled by position, so adding or moving a field means changing each of
    // them. Their first line runs from duration to angleVar, the second from xOfWidth to
    // fixedRate, the third holds the colours and additive.
    float duration;
    CCPoint gravity;
    float speed, speedVar;
    float radialAccel, radialAccelVar;
    bool tangentialWritten;
    float tangentialAccel, tangentialAccelVar;
    float angle, angleVar;
    float xOfWidth, x, yOfHeight, y;
    bool posVarWritten;
    float posVarXOfWidth, posVarX, posVarY;
    float life, lifeVar;
    float startSize, startSizeVar;
    Rate rate;
    float fixedRate;
    ccColor4F startColor, startColorVar, endColor, endColorVar;
    bool additive;
};

// clang-format off
const Preset kFire = {
    -1, CCPoint(0, 0), 60, 20, 0, 0, false, 0, 0, 90, 10,
    0.5f, 0, 0, 60, true, 0, 40, 20, 3, 0.25f, 54, 10, Rate::PerLife, 0,
    {0.76f, 0.25f, 0.12f, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, true};
// posVarWritten is false, so the three zeros after it are never applied and the system keeps its
// initial position variance.
const Preset kFireworks = {
    -1, CCPoint(0, -90), 180, 50, 0, 0, false, 0, 0, 90, 20,
    0.5f, 0, 0.5f, 0, false, 0, 0, 0, 3.5f, 1, 8, 2, Rate::PerLife, 0,
    {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0.1f}, {0.1f, 0.1f, 0.1f, 0.2f}, {0.1f, 0.1f, 0.1f, 0.2f}, false};
// The end colour is black: with additive blending it adds no light, so particles fade out although
// their alpha stays 1.
const Preset kSun = {
    -1, CCPoint(0, 0), 20, 5, 0, 0, false, 0, 0, 90, 360,
    0.5f, 0, 0.5f, 0, true, 0, 0, 0, 1, 0.5f, 30, 10, Rate::PerLife, 0,
    {0.76f, 0.25f, 0.12f, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, true};
// The negative radial acceleration pulls particles towards the emitter while the tangential one
// pushes them sideways, which bends their paths into a swirl.
const Preset kGalaxy = {
    -1, CCPoint(0, 0), 60, 10, -80, 0, true, 80, 0, 90, 360,
    0.5f, 0, 0.5f, 0, true, 0, 0, 0, 4, 1, 37, 10, Rate::PerLife, 0,
    {0.12f, 0.25f, 0.76f, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, true};
const Preset kFlower = {
    -1, CCPoint(0, 0), 80, 10, -60, 0, true, 15, 0, 90, 360,
    0.5f, 0, 0.5f, 0, true, 0, 0, 0, 4, 1, 30, 10, Rate::PerLife, 0,
    {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0, 1}, {0, 0, 0, 0}, true};
const Preset kMeteor = {
    -1, CCPoint(-200, 200), 15, 5, 0, 0, true, 0, 0, 90, 360,
    0.5f, 0, 0.5f, 0, true, 0, 0, 0, 2, 1, 60, 10, Rate::PerLife, 0,
    {0.2f, 0.4f, 0.7f, 1}, {0, 0, 0.2f, 0.1f}, {0, 0, 0, 1}, {0, 0, 0, 0}, true};
// Speed, angle, life and size have no variance, so particles follow the same course; only the
// colours vary.
const Preset kSpiral = {
    -1, CCPoint(0, 0), 150, 0, -380, 0, true, 45, 0, 90, 0,
    0.5f, 0, 0.5f, 0, true, 0, 0, 0, 12, 0, 20, 0, Rate::PerLife, 0,
    {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0}, false};
// The only row with a rate per duration: 700 particles over 0.1 seconds give 7000 a second, so the
// whole count is released in one burst.
const Preset kExplosion = {
    0.1f, CCPoint(0, 0), 70, 40, 0, 0, true, 0, 0, 90, 360,
    0.5f, 0, 0.5f, 0, true, 0, 0, 0, 5, 2, 15, 10, Rate::PerDuration, 0,
    {0.7f, 0.1f, 0.2f, 1}, {0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 0}, false};
const Preset kSmoke = {
    -1, CCPoint(0, 0), 25, 10, 0, 0, false, 0, 0, 90, 5,
    0.5f, 0, 0, 0, true, 0, 20, 0, 4, 1, 60, 10, Rate::PerLife, 0,
    {0.8f, 0.8f, 0.8f, 1}, {0.02f, 0.02f, 0.02f, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, false};
// Starts 10 points above the top edge, spread by half the window's width. At 10 a second and a
// life of at most 60 seconds, about 600 particles are alive at once, within the default 700.
const Preset kSnow = {
    -1, CCPoint(0, -1), 5, 1, 0, 1, true, 0, 1, -90, 5,
    0.5f, 0, 1, 10, true, 0.5f, 0, 0, 45, 15, 10, 5, Rate::Fixed, 10,
    {1, 1, 1, 1}, {0, 0, 0, 0}, {1, 1, 1, 0}, {0, 0, 0, 0}, false};
const Preset kRain = {
    -1, CCPoint(10, -10), 130, 30, 0, 1, true, 0, 1, -90, 5,
    0.5f, 0, 1, 0, true, 0.5f, 0, 0, 4.5f, 0, 4, 2, Rate::Fixed, 20,
    {0.7f, 0.8f, 1, 1}, {0, 0, 0, 0}, {0.7f, 0.8f, 1, 0.5f}, {0, 0, 0, 0}, false};
// clang-format on

// Writes a preset's values into a system just initialised for its count.
void apply(CCParticleSystem* system, const Preset& p) {
    // The duration has to be set before the rate is worked out, since PerDuration reads it back
    // from the system.
    system->setDuration(p.duration);
    system->setEmitterMode(kCCParticleModeGravity);
    system->setGravity(p.gravity);
    system->setSpeed(p.speed);
    system->setSpeedVar(p.speedVar);
    system->setRadialAccel(p.radialAccel);
    system->setRadialAccelVar(p.radialAccelVar);
    if (p.tangentialWritten) {
        system->setTangentialAccel(p.tangentialAccel);
        system->setTangentialAccelVar(p.tangentialAccelVar);
    }
    system->setAngle(p.angle);
    system->setAngleVar(p.angleVar);

    // The window size is read once, here; a later change of size does not move the emitter. In a
    // 480 x 320 window fire sits at (240, 60) and snow at (240, 330).
    const CCSize& win = CCDirector::sharedDirector()->getWinSize();
    system->setPosition(CCPoint(win.width * p.xOfWidth + p.x, win.height * p.yOfHeight + p.y));
    if (p.posVarWritten) system->setPosVar(CCPoint(win.width * p.posVarXOfWidth + p.posVarX, p.posVarY));

    system->setLife(p.life);
    system->setLifeVar(p.lifeVar);
    system->setStartSize(p.startSize);
    system->setStartSizeVar(p.startSizeVar);
    system->setEndSize(kCCParticleStartSizeEqualToEndSize);

    const float count = static_cast<float>(system->getTotalParticles());
    switch (p.rate) {
        case Rate::PerLife:
            // Uses the system's actual count, not the preset's default, so the emitter can keep
            // its particles in steady supply: fire with 250 and a life of 3 emits about 83 a
            // second, with 500 about 167.
            system->setEmissionRate(count / system->getLife());
            break;
        case Rate::PerDuration:
            // Needs a positive duration; a row with -1 would get a negative rate here.
            system->setEmissionRate(count / system->getDuration());
            break;
        case Rate::Fixed:
            system->setEmissionRate(p.fixedRate);
            break;
    }

    system->setStartColor(p.startColor);
    system->setStartColorVar(p.startColorVar);
    system->setEndColor(p.endColor);
    system->setEndColorVar(p.endColorVar);

    // Without a texture the preset still initialises and its other values stand.
    if (CCTexture2D* texture = particle_presets::defaultTexture()) system->setTexture(texture);
}

template <typename T>
T* createPreset() {
    T* system = new T();
    // init() is virtual and runs before particleSystemCreated, which receives its result along
    // with the system.
    return particleSystemCreated(system, system->init());
}

}  // namespace

CCParticleFire* CCParticleFire::create() { return createPreset<CCParticleFire>(); }
bool CCParticleFire::initWithTotalParticles(unsigned int numberOfParticles) {
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    apply(this, kFire);
    // Comes after apply() so that the blend mode is chosen with the texture already set.
    setBlendAdditive(kFire.additive);
    return true;
}

CCParticleFireworks* CCParticleFireworks::create() { return createPreset<CCParticleFireworks>(); }
bool CCParticleFireworks::initWithTotalParticles(unsigned int numberOfParticles) {
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    apply(this, kFireworks);
    setBlendAdditive(kFireworks.additive);
    return true;
}

CCParticleSun* CCParticleSun::create() { return createPreset<CCParticleSun>(); }
bool CCParticleSun::initWithTotalParticles(unsigned int numberOfParticles) {
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    // Additive before the texture: a blend function that is not the default one
    // is left alone when the texture is set.
    setBlendAdditive(kSun.additive);
    apply(this, kSun);
    return true;
}

CCParticleGalaxy* CCParticleGalaxy::create() { return createPreset<CCParticleGalaxy>(); }
bool CCParticleGalaxy::initWithTotalParticles(unsigned int numberOfParticles) {
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    apply(this, kGalaxy);
    setBlendAdditive(kGalaxy.additive);
    return true;
}

CCParticleFlower* CCParticleFlower::create() { return createPreset<CCParticleFlower>(); }
bool CCParticleFlower::initWithTotalParticles(unsigned int numberOfParticles) {
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    apply(this, kFlower);
    setBlendAdditive(kFlower.additive);
    return true;
}

CCParticleMeteor* CCParticleMeteor::create() { return createPreset<CCParticleMeteor>(); }
bool CCParticleMeteor::initWithTotalParticles(unsigned int numberOfParticles) {
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    apply(this, kMeteor);
    setBlendAdditive(kMeteor.additive);
    return true;
}

CCParticleSpiral* CCParticleSpiral::create() { return createPreset<CCParticleSpiral>(); }
bool CCParticleSpiral::initWithTotalParticles(unsigned int numberOfParticles) {
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    apply(this, kSpiral);
    setBlendAdditive(kSpiral.additive);
    return true;
}

CCParticleExplosion* CCParticleExplosion::create() { return createPreset<CCParticleExplosion>(); }
bool CCParticleExplosion::initWithTotalParticles(unsigned int numberOfParticles) {
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    apply(this, kExplosion);
    setBlendAdditive(kExplosion.additive);
    return true;
}

CCParticleSmoke* CCParticleSmoke::create() { return createPreset<CCParticleSmoke>(); }
bool CCParticleSmoke::initWithTotalParticles(unsigned int numberOfParticles) {
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    apply(this, kSmoke);
    setBlendAdditive(kSmoke.additive);
    return true;
}

CCParticleSnow* CCParticleSnow::create() { return createPreset<CCParticleSnow>(); }
// The rate is fixed, so a larger count raises only the limit on live particles, not how densely
// the snow falls.
bool CCParticleSnow::initWithTotalParticles(unsigned int numberOfParticles) {
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    apply(this, kSnow);
    setBlendAdditive(kSnow.additive);
    return true;
}

CCParticleRain* CCParticleRain::create() { return createPreset<CCParticleRain>(); }
bool CCParticleRain::initWithTotalParticles(unsigned int numberOfParticles) {
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    apply(this, kRain);
    setBlendAdditive(kRain.additive);
    return true;
}
