// ProgressBench.cpp: 100 motion streaks following points that circle on a
// 480x854 view (the engine's share of a frame: their updates and draws, and the
// time GL then needs to finish it), and 10,000 nodes each moved along a
// Catmull-Rom path (the cost of one action step).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "BenchWindow.h"
#include "actions/CCActionCatmullRom.h"
#include "base/CCAutoreleasePool.h"
#include "director/CCDirector.h"
#include "math/MatrixStack.h"
#include "misc_nodes/CCMotionStreak.h"
#include "nodes/CCNode.h"
#include "platform/CCConfiguration.h"
#include "platform/PlatformWindow.h"
#include "shaders/ccGLStateCache.h"
#include "textures/CCTexture2D.h"

namespace {

const int kWidth = 480;
const int kHeight = 854;

void BM_MotionStreaks(benchmark::State& state) {
    if (benchWindow(kWidth, kHeight) == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    // All bytes are 255, an opaque white texture, so the streak's own colour shows unchanged.
    std::vector<unsigned char> pixels(32 * 32 * 4, 255);
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 32, 32, CCSize(32, 32));
    CCNode* root = CCNode::create();
    root->retain();
    std::vector<CCMotionStreak*> streaks;
    for (int i = 0; i < count; ++i) {
        // The first argument is the fade time in seconds: at 1/60 s per update a trail needs about
        // 60 frames to reach its full length, so the earliest frames are lighter than the rest.
        CCMotionStreak* streak = CCMotionStreak::create(1.0f, -1, 12, ccc3(255, 128, 0), texture);
        root->addChild(streak);
        streaks.push_back(streak);
    }
    benchOrthoFrame(kWidth, kHeight);
    BenchFrameTimes times;
    unsigned int frame = 0;
    for (auto _ : state) {
        // The lambda is the step part of the frame, the part that stepSeconds() totals for
        // update_ms below.
        times.frame(root, [&] {
            ++frame;
            for (int i = 0; i < count; ++i) {
                // A step of 0.05 radians closes a circle in about 126 frames, and 0.37 per index
                // spreads the streaks around it. With 100 streaks the radius grows from 60 to
                // 208.5, so x stays between 31.5 and 448.5, inside the 480-wide view.
                const float a = 0.05f * static_cast<float>(frame) + 0.37f * static_cast<float>(i);
                const float r = 60.0f + 1.5f * static_cast<float>(i);
                // The position is set before update(), so that the trail is extended to this
                // frame's point and not the previous one.
                streaks[i]->setPosition(CCPoint(240 + r * cosf(a), 427 + r * sinf(a)));
                streaks[i]->update(1.0f / 60);
            }
        });
    }
    const double frames = static_cast<double>(state.iterations());
    times.report(state);
    state.counters["update_ms"] = times.stepSeconds() * 1000.0 / frames;
    // The scheduler is shared and outlives this benchmark, so the streaks are taken off it while
    // they still exist.
    for (CCMotionStreak* streak : streaks) streak->unscheduleUpdate();
    root->removeAllChildrenWithCleanup(true);
    root->release();
    texture->release();
    // Popping the pool drops what was autoreleased here; the push puts a fresh pool in place for
    // the next benchmark.
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
}

void BM_CatmullRomStep(benchmark::State& state) {
    if (benchWindow(kWidth, kHeight) == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    CCPointArray* path = CCPointArray::create(6);
    const float xs[] = {0, 120, 240, 200, 80, 0};
    const float ys[] = {0, 60, 0, 200, 260, 120};
    for (int i = 0; i < 6; ++i) path->addControlPoint(CCPoint(xs[i], ys[i]));
    std::vector<CCNode*> nodes;
    std::vector<CCCatmullRomTo*> actions;
    for (int i = 0; i < count; ++i) {
        CCNode* node = new CCNode();
        node->init();
        // Durations run from 2.000 to 2.099 s by i % 100, or roughly 120 to 126 steps, so the
        // actions do not all finish and restart in one pass.
        CCCatmullRomTo* action = CCCatmullRomTo::create(2.0f + 0.001f * static_cast<float>(i % 100), path);
        // create() returns an autoreleased action; this reference is the one given back in the
        // clean-up loop.
        action->retain();
        action->startWithTarget(node);
        nodes.push_back(node);
        actions.push_back(action);
    }
    using Clock = std::chrono::steady_clock;
    double seconds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (CCCatmullRomTo* action : actions) {
            action->step(1.0f / 60);
            // A finished action starts again on the same node, from where that node now stands, so
            // later passes still move every node along a path. The restart falls inside the timed
            // span.
            if (action->isDone()) action->startWithTarget(action->getTarget());
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    // Divides by passes times actions: 5 ms for a pass over 10,000 actions gives 500 ns per step.
    state.counters["ns_per_step"] = seconds * 1e9 / (static_cast<double>(state.iterations()) * count);
    for (int i = 0; i < count; ++i) {
        // The action goes before its node, since it still holds that node as its target.
        actions[i]->release();
        nodes[i]->release();
    }
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
}

}  // namespace

// Each Arg becomes state.range(0), here the number of streaks, so the two rows show how the cost
// grows from 10 to 100.
BENCHMARK(BM_MotionStreaks)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CatmullRomStep)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
