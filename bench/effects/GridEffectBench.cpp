// GridEffectBench.cpp: a full-screen 480x854 scene (a gradient under 40 coloured
// layers) drawn through a 32x24 grid effect: Waves3D (shared vertices) and
// ShakyTiles3D (separate tiles). Each frame moves the effect on by 1/60 s and
// draws the scene into the grid's texture and the mesh onto the screen; reported
// are the engine's milliseconds per frame and GL's time to finish.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "BenchFigures.h"
#include "BenchWindow.h"
#include "actions/CCActionGrid3D.h"
#include "actions/CCActionTiledGrid.h"
#include "base/CCAutoreleasePool.h"
#include "director/CCDirector.h"
#include "layers_scenes/CCLayer.h"
#include "layers_scenes/CCScene.h"
#include "platform/CCConfiguration.h"
#include "platform/PlatformWindow.h"
#include "shaders/ccGLStateCache.h"

namespace {

const int kWidth = 480;
const int kHeight = 854;

CCScene* fullScreenScene() {
    CCScene* scene = CCScene::create();
    scene->addChild(CCLayerGradient::create(ccc4(30, 60, 200, 255), ccc4(220, 120, 40, 255)));
    for (int i = 0; i < 40; ++i) {
        CCLayerColor* block = CCLayerColor::create(
            ccc4(static_cast<GLubyte>(i * 6), static_cast<GLubyte>(255 - i * 6), 128, 200), 96, 64);
        block->setPosition(CCPoint(static_cast<float>((i % 5) * 96), static_cast<float>((i / 5) * 106)));
        scene->addChild(block);
    }
    return scene;
}

void runEffect(benchmark::State& state, CCActionInterval* effect) {
    if (benchWindow(kWidth, kHeight) == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    CCScene* scene = fullScreenScene();
    scene->retain();
    effect->retain();
    effect->startWithTarget(scene);
    CCDirector::sharedDirector()->setProjection(kCCDirectorProjection3D);

    BenchFrameTimes times;
    float t = 0;
    for (auto _ : state) {
        times.frame(scene, [&] {
            t += 1.0f / 60.0f / 10.0f;
            if (t > 1) t = 0;
            effect->update(t);
        });
    }
    times.report(state);
    state.counters["draw_calls"] = times.draws();
    effect->release();
    scene->release();
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
}

void BM_Waves3D_32x24(benchmark::State& state) {
    if (benchWindow(kWidth, kHeight) == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    runEffect(state, CCWaves3D::create(10, CCSize(32, 24), 5, 40));
}

void BM_ShakyTiles3D_32x24(benchmark::State& state) {
    if (benchWindow(kWidth, kHeight) == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    runEffect(state, CCShakyTiles3D::create(10, CCSize(32, 24), 5, true));
}

}  // namespace

BENCHMARK(BM_Waves3D_32x24)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ShakyTiles3D_32x24)->Unit(benchmark::kMillisecond)->MinTime(1.0);
