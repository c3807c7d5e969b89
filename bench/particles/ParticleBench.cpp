// ParticleBench.cpp: 10 emitters of 1,000 live particles each on a 480x854 target,
// drawn as standalone quad systems and through one particle batch node. Each frame
// steps every system by 1/60 s (the particle update: motion, ageing, quads) and
// draws; reported are the engine's milliseconds per frame, the part of it spent
// updating particles in nanoseconds per particle, and GL's time to finish.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchWindow.h"
#include "base/CCAutoreleasePool.h"
#include "director/CCDirector.h"
#include "layers_scenes/CCLayer.h"
#include "math/MatrixStack.h"
#include "particle_nodes/CCParticleBatchNode.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "platform/CCConfiguration.h"
#include "platform/PlatformWindow.h"
#include "shaders/ccGLStateCache.h"
#include "textures/CCTexture2D.h"

namespace {

const int kWidth = 480;
const int kHeight = 854;
const int kEmitters = 10;
const unsigned int kParticles = 1000;

// A 16x16 white disc, alpha falling towards the edge.
CCTexture2D* particleTexture() {
    static CCTexture2D* texture = [] {
        std::vector<unsigned char> pixels(16 * 16 * 4);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const float dx = x - 7.5f;
                const float dy = y - 7.5f;
                const float d = (dx * dx + dy * dy) / 64.0f;
                unsigned char* p = &pixels[(y * 16 + x) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = d < 1 ? static_cast<unsigned char>((1 - d) * 255) : 0;
            }
        }
        CCTexture2D* made = new CCTexture2D();
        made->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 16, 16, CCSize(16, 16));
        return made;
    }();
    return texture;
}

// A fountain that keeps its 1,000 particles alive: they turn in a gravity well
// around the emitter and never die during the run.
CCParticleSystemQuad* fountain(int i) {
    CCParticleSystemQuad* system = new CCParticleSystemQuad();
    system->initWithTotalParticles(kParticles);
    system->autorelease();
    system->setTexture(particleTexture());
    system->setDuration(kCCParticleDurationInfinity);
    system->setEmissionRate(1e6f);
    system->setLife(1e6f);
    system->setSpeed(60);
    system->setSpeedVar(30);
    system->setAngleVar(360);
    system->setRadialAccel(-40);
    system->setTangentialAccel(30);
    system->setStartSize(12);
    system->setStartSizeVar(4);
    system->setEndSize(kCCParticleStartSizeEqualToEndSize);
    system->setStartSpinVar(180);
    system->setEndSpinVar(180);
    system->setStartColor(ccc4f(1, 0.6f, 0.2f, 1));
    system->setStartColorVar(ccc4f(0, 0.3f, 0.2f, 0));
    system->setEndColor(ccc4f(0.2f, 0.2f, 1, 0.5f));
    system->setPosition(CCPoint(60.0f + 40.0f * i, 100.0f + 65.0f * i));
    return system;
}

void runParticles(benchmark::State& state, bool batched) {
    if (benchWindow(kWidth, kHeight) == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    CCLayer* layer = CCLayer::create();
    layer->retain();
    CCNode* parent = layer;
    if (batched) {
        CCParticleBatchNode* batch =
            CCParticleBatchNode::createWithTexture(particleTexture(), kEmitters * kParticles);
        layer->addChild(batch);
        parent = batch;
    }
    std::vector<CCParticleSystemQuad*> systems;
    for (int i = 0; i < kEmitters; ++i) {
        CCParticleSystemQuad* system = fountain(i);
        parent->addChild(system);
        system->update(0.01f);  // fills every slot
        systems.push_back(system);
    }
    benchOrthoFrame(kWidth, kHeight);

    using Clock = std::chrono::steady_clock;
    double updateSeconds = 0;
    double engineSeconds = 0;
    double glSeconds = 0;
    unsigned int draws = 0;
    unsigned int live = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        live = 0;
        for (CCParticleSystemQuad* system : systems) {
            system->update(1.0f / 60.0f);
            live += system->getParticleCount();
        }
        const Clock::time_point updated = Clock::now();
        CCDirector::clearFrame();
        g_uNumberOfDraws = 0;
        layer->visit();
        const Clock::time_point submitted = Clock::now();
        glFinish();
        const Clock::time_point finished = Clock::now();
        updateSeconds += std::chrono::duration<double>(updated - start).count();
        engineSeconds += std::chrono::duration<double>(submitted - start).count();
        glSeconds += std::chrono::duration<double>(finished - submitted).count();
        draws = g_uNumberOfDraws;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["engine_ms"] = engineSeconds * 1000.0 / frames;
    state.counters["update_ns_per_particle"] =
        live > 0 ? updateSeconds * 1e9 / frames / static_cast<double>(live) : 0.0;
    state.counters["gl_ms"] = glSeconds * 1000.0 / frames;
    state.counters["draw_calls"] = draws;
    state.counters["live_particles"] = live;
    for (CCParticleSystemQuad* system : systems) system->unscheduleUpdate();
    layer->release();
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
}

void BM_TenEmittersOfQuads(benchmark::State& state) { runParticles(state, false); }
void BM_TenEmittersBatched(benchmark::State& state) { runParticles(state, true); }

}  // namespace

BENCHMARK(BM_TenEmittersOfQuads)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TenEmittersBatched)->Unit(benchmark::kMillisecond)->MinTime(1.0);
