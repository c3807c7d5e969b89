// ParticleBench.cpp: 10 emitters of 1,000 live particles each on a 480x854 target,
// drawn as standalone quad systems and through one particle batch node. Each frame
// steps every system by 1/60 s (the particle update: motion, ageing, quads) and
// draws; reported are the engine's milliseconds per frame, the part of it spent
// updating particles in nanoseconds per particle, and GL's time to finish.
// When the `love` program is installed, the same scene written for it
// (bench/render/peer, particles.lua) runs by turns with ours and the ratios print.
// `--frames N --row quads|batched [--chunk QUADS,GROWTH] [--screenshot FILE]` runs N
// frames of one row and nothing else (for counting instructions, see
// count_instructions.sh beside this file) and prints their median ms; --chunk sets
// the visit's chunks of submission (0: none); FILE receives the last frame's pixels
// (binary PPM, bottom row first).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "BenchWindow.h"
#include "PeerRun.h"
#include "base/CCAutoreleasePool.h"
#include "director/CCDirector.h"
#include "layers_scenes/CCLayer.h"
#include "math/MatrixStack.h"
#include "particle_nodes/CCParticleBatchNode.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "platform/CCConfiguration.h"
#include "platform/PlatformWindow.h"
#include "shaders/ccGLStateCache.h"
#include "shaders/ccQuadQueue.h"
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

// The scene under a retained layer; its systems, filled, are listed in systems.
CCLayer* makeScene(bool batched, std::vector<CCParticleSystemQuad*>& systems) {
    CCLayer* layer = CCLayer::create();
    layer->retain();
    CCNode* parent = layer;
    if (batched) {
        CCParticleBatchNode* batch =
            CCParticleBatchNode::createWithTexture(particleTexture(), kEmitters * kParticles);
        layer->addChild(batch);
        parent = batch;
    }
    for (int i = 0; i < kEmitters; ++i) {
        CCParticleSystemQuad* system = fountain(i);
        parent->addChild(system);
        system->update(0.01f);  // fills every slot
        systems.push_back(system);
    }
    benchOrthoFrame(kWidth, kHeight);
    return layer;
}

void releaseScene(CCLayer* layer, const std::vector<CCParticleSystemQuad*>& systems) {
    for (CCParticleSystemQuad* system : systems) system->unscheduleUpdate();
    layer->release();
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
}

void runParticles(benchmark::State& state, bool batched) {
    if (benchWindow(kWidth, kHeight) == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    std::vector<CCParticleSystemQuad*> systems;
    CCLayer* layer = makeScene(batched, systems);

    BenchFrameTimes times;
    unsigned int live = 0;
    for (auto _ : state) {
        times.frame(layer, [&] {
            live = 0;
            for (CCParticleSystemQuad* system : systems) {
                system->update(1.0f / 60.0f);
                live += system->getParticleCount();
            }
        });
    }
    const double frames = static_cast<double>(state.iterations());
    times.report(state);
    state.counters["update_ns_per_particle"] =
        live > 0 ? times.stepSeconds() * 1e9 / frames / static_cast<double>(live) : 0.0;
    state.counters["draw_calls"] = times.draws();
    state.counters["live_particles"] = live;
    releaseScene(layer, systems);
}

// The ms of each of frames frames of the scene, each finished by reading one
// pixel back (as the peer's are).
std::vector<double> pixelFrameMs(CCLayer* layer, const std::vector<CCParticleSystemQuad*>& systems, int frames) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> times;
    unsigned char pixel[4];
    for (int f = 0; f < frames; ++f) {
        const Clock::time_point start = Clock::now();
        for (CCParticleSystemQuad* system : systems) system->update(1.0f / 60.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        layer->visit();
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return times;
}

// Median ms of frames of the scene; 0 without a GL context.
double oursFrameMs(bool batched, int frames) {
    if (benchWindow(kWidth, kHeight) == nullptr) return 0;
    std::vector<CCParticleSystemQuad*> systems;
    CCLayer* layer = makeScene(batched, systems);
    const double ms = median(pixelFrameMs(layer, systems, frames));
    releaseScene(layer, systems);
    return ms;
}

// Ours (as quads and batched) and the peer's by turns, three runs each, so that
// both see the same machine load; each figure is the median of the runs' medians.
void printPeerTable() {
    if (!peerInstalled()) {
        std::printf("peer particle scene skipped: the `love` program is not installed\n");
        return;
    }
    const int runs = 3;
    const int frames = 60;
    std::vector<double> quads, batched, peer;
    for (int r = 0; r < runs; ++r) {
        quads.push_back(oursFrameMs(false, frames));
        batched.push_back(oursFrameMs(true, frames));
        peer.push_back(peerFigure(BENCH_PEER_DIR, {"particles", std::to_string(frames)}, "frame_ms", 120));
    }
    std::printf("\nTen emitters of 1,000 particles, ours and the peer's by turns (%d runs of %d frames each),\n"
                "frame ms medians; a ratio below 1 means ours is faster\n",
                runs, frames);
    std::printf("%-28s %10s %10s %7s\n", "", "ours", "peer", "ratio");
    const double p = median(peer);
    for (const auto& row : {std::make_pair("quads", median(quads)), std::make_pair("batched", median(batched))}) {
        std::printf("%-28s %10.2f %10.2f %7.2f\n", row.first, row.second, p, p > 0 ? row.second / p : 0.0);
    }
    std::fflush(stdout);
}

// Frames of one row only, as oursFrameMs draws them; the last one's pixels go to
// screenshot when it is not empty. False without a GL context or when the file
// cannot be written.
bool runFramesOnly(bool batched, int frames, const std::string& screenshot) {
    if (benchWindow(kWidth, kHeight) == nullptr) return false;
    std::vector<CCParticleSystemQuad*> systems;
    CCLayer* layer = makeScene(batched, systems);
    std::printf("frame_ms %.3f\n", median(pixelFrameMs(layer, systems, frames)));
    bool ok = true;
    if (!screenshot.empty()) {
        std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        FILE* file = std::fopen(screenshot.c_str(), "wb");
        ok = file != nullptr;
        if (ok) {
            std::fprintf(file, "P6\n%d %d\n255\n", kWidth, kHeight);
            for (size_t i = 0; i < pixels.size(); i += 4) ok = ok && std::fwrite(&pixels[i], 3, 1, file) == 1;
            ok = std::fclose(file) == 0 && ok;
        }
    }
    releaseScene(layer, systems);
    return ok;
}

// Takes `--frames N`, `--row quads|batched` and `--screenshot FILE` out of argv;
// frames stays 0 when not given.
struct FramesOnly {
    int frames = 0;
    bool batched = false;
    std::string screenshot;
    bool chunked = false;  // --chunk given
    unsigned int chunk = 0;
    unsigned int growth = 1;
    bool valid = true;
};

FramesOnly takeFramesOnlyArguments(int& argc, char** argv) {
    FramesOnly options;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--frames") == 0 && hasValue) {
            options.frames = std::atoi(argv[++i]);
            options.valid = options.valid && options.frames > 0;
        } else if (std::strcmp(argv[i], "--row") == 0 && hasValue) {
            const std::string row = argv[++i];
            options.batched = row == "batched";
            options.valid = options.valid && (row == "batched" || row == "quads");
        } else if (std::strcmp(argv[i], "--chunk") == 0 && hasValue) {
            options.chunked = std::sscanf(argv[++i], "%u,%u", &options.chunk, &options.growth) >= 1;
            options.valid = options.valid && options.chunked;
        } else if (std::strcmp(argv[i], "--screenshot") == 0 && hasValue) {
            options.screenshot = argv[++i];
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return options;
}

void BM_TenEmittersOfQuads(benchmark::State& state) { runParticles(state, false); }
void BM_TenEmittersBatched(benchmark::State& state) { runParticles(state, true); }

}  // namespace

BENCHMARK(BM_TenEmittersOfQuads)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TenEmittersBatched)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv) {
    const FramesOnly framesOnly = takeFramesOnlyArguments(argc, argv);
    if (!framesOnly.valid) {
        std::fprintf(stderr, "usage: bench_particles --frames N --row quads|batched [--chunk QUADS,GROWTH] [--screenshot FILE]\n");
        return 2;
    }
    if (framesOnly.frames > 0) {
        if (framesOnly.chunked) ccQuadQueueSetChunk(framesOnly.chunk, framesOnly.growth);
        return runFramesOnly(framesOnly.batched, framesOnly.frames, framesOnly.screenshot) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const char* peer = std::getenv("PARTICLE_BENCH_PEER");
    if (peer == nullptr || std::string(peer) != "0") printPeerTable();
    return 0;
}
