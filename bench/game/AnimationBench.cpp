// AnimationBench.cpp: the frame cost of 200 players of one 30-layer animation
// running at once on a 480x854 target (the engine's share: the action step that
// shows each player's frame, then the visit that submits the sprites; and the
// time GL then needs), and the time to read a 1 MB animation file.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "BenchWindow.h"
#include "AnimationFileBuilder.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionManager.h"
#include "animation/Animation.h"
#include "animation/AnimationData.h"
#include "animation/AnimationDataManager.h"
#include "base/CCAutoreleasePool.h"
#include "director/CCDirector.h"
#include "layers_scenes/CCLayer.h"
#include "math/MatrixStack.h"
#include "platform/CCConfiguration.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "platform/PlatformWindow.h"
#include "shaders/ccGLStateCache.h"

namespace {

// Generates animation files in a temporary folder and times the engine on them. One benchmark
// starts many players of the same file under a single action manager, then times frames that step
// the manager and draw the shared layer. The other reads a large file over and over, with a pool
// around each read. Both need the GL window and the folder first, and skip with an error when
// either is missing. The folder is on the search paths, which is why files are written by full
// path but loaded by bare name.
const int kWidth = 480;
const int kHeight = 854;

// A folder on the search paths holding the benchmark's image and files.
const std::string& resourceDir() {
    // The initialiser runs once, on the first call, and later calls return the same path. If the
    // folder can't be made the string stays empty for the rest of the run, which the benchmarks
    // test for.
    static const std::string dir = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/anim-bench-XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr) return std::string();
        // 16 x 16 pixels of four bytes, 1024 in all, each byte 200.
        std::vector<unsigned char> pixels(16 * 16 * 4, 200);
        CCImage image;
        image.initWithImageData(pixels.data(), static_cast<int>(pixels.size()), CCImage::kFmtRawData, 16, 16, 8);
        image.saveToFile((pattern + "/p.png").c_str(), false);
        CCFileUtils::sharedFileUtils()->addSearchPath(pattern.c_str());
        std::atexit([] { std::filesystem::remove_all(resourceDir()); });
        return pattern;
    }();
    return dir;
}

// layers x frames records of the image p.png, each layer circling its own point.
anim_test::AnimationFile circlingFile(int layers, int frames, unsigned char fps) {
    anim_test::AnimationFile f;
    f.fps = fps;
    f.resources = {"p.png"};
    f.images = {{"p.png", 0.5f, 0.5f}};
    for (int l = 0; l < layers; ++l) {
        std::vector<anim_test::Record> records;
        for (int i = 0; i < frames; ++i) {
            // Dividing by frames rather than frames - 1 stops the last record one step short of
            // the full circle, so the loop closes without a repeated position. With 60 frames a
            // step is 6 degrees and the last record is at 354.
            const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(frames);
            anim_test::Record r = anim_test::at(0, 8.0f * (l % 6) + 6.0f * std::cos(angle),
                                                8.0f * (l / 6) + 6.0f * std::sin(angle));
            r.rotationX = r.rotationY = 360.0f * static_cast<float>(i) / static_cast<float>(frames);
            // Opacity climbs by 4 from 128 to 252 and starts again every 32 frames: frame 31 gives
            // 252, frame 32 gives 128.
            r.opacity = static_cast<unsigned char>(128 + (i * 4) % 128);
            records.push_back(r);
        }
        f.layers.push_back(records);
    }
    return f;
}

void BM_AnimationPlayers(benchmark::State& state) {
    // The window is tried first, so without a GL context no folder is made here.
    if (benchWindow(kWidth, kHeight) == nullptr || resourceDir().empty()) {
        state.SkipWithError("no GL context or no temporary folder");
        return;
    }
    const int players = static_cast<int>(state.range(0));
    const int layers = static_cast<int>(state.range(1));
    const std::string name = "players-" + std::to_string(layers) + ".anim";
    anim_test::writeAnimation(resourceDir() + "/" + name, circlingFile(layers, 60, 30));

    // Catches what the set-up autoreleases and is popped before timing starts, so that release
    // isn't charged to the first frame. The layer outlives it through its own retain.
    CCPoolManager::sharedPoolManager()->push();
    CCLayer* layer = CCLayer::create();
    layer->retain();
    CCActionManager* manager = new CCActionManager();
    for (int i = 0; i < players; ++i) {
        Animation* animation = Animation::create(name.c_str(), layer);
        if (animation == nullptr) {
            state.SkipWithError("the animation file was not read");
            // Leaves the set-up loop only. After SkipWithError the timed loop runs no iterations,
            // and the clean-up at the end is still reached.
            break;
        }
        // Ten players to a row, 46 apart, with rows 40 apart that wrap after twenty: player 199
        // stands at (434, 780) and player 200 would be back at (20, 20).
        animation->getContainer()->setPosition(CCPoint(static_cast<float>(20 + (i % 10) * 46),
                                                       static_cast<float>(20 + (i / 10) * 40 % 800)));
        manager->addAction(CCRepeatForever::create(animation), layer, false);
    }
    CCPoolManager::sharedPoolManager()->pop();
    benchOrthoFrame(kWidth, kHeight);
    // Takes the actions' first step, of zero length, outside the timed loop.
    manager->update(0);

    BenchFrameTimes times;
    for (auto _ : state) times.frame(layer, [&] { manager->update(1.0f / 60.0f); });
    const double frames = static_cast<double>(state.iterations());
    times.report(state);
    state.counters["step_ms"] = times.stepSeconds() * 1000.0 / frames;  // the players' share of engine_ms
    state.counters["sprites"] = static_cast<double>(players) * layers;
    manager->removeAllActions();
    manager->release();
    layer->release();
    AnimationDataManager::disposeAnimationDataManager();
}

void BM_ReadAnimationFile(benchmark::State& state) {
    if (benchWindow(kWidth, kHeight) == nullptr || resourceDir().empty()) {
        state.SkipWithError("no GL context or no temporary folder");
        return;
    }
    // 140 layers of 255 frames of 29-byte records: about 1 MB.
    const std::vector<unsigned char> bytes = circlingFile(140, 255, 30).bytes();
    // The records alone come to 140 x 255 x 29 = 1,035,300 bytes; the counters below use the real
    // size of the file.
    anim_test::writeBytes(resourceDir() + "/big.anim", bytes);
    for (auto _ : state) {
        CCPoolManager::sharedPoolManager()->push();
        AnimationData* data = AnimationData::initWithFile("big.anim");
        benchmark::DoNotOptimize(data);
        // This doesn't leave the loop body, so the pop below still matches the push.
        if (data == nullptr) state.SkipWithError("the file was refused");
        CCPoolManager::sharedPoolManager()->pop();
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

}  // namespace

// The arguments are players and layers: 200 x 30 = 6000 sprites a frame.
BENCHMARK(BM_AnimationPlayers)->Args({200, 30})->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReadAnimationFile)->Unit(benchmark::kMillisecond)->MinTime(1.0);
