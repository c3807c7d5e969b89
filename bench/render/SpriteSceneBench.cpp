// SpriteSceneBench.cpp: the frame cost of N sprites of one 26x37 texture on a
// 480x854 design resolution, moved every frame, batched and unbatched. Each frame is
// split into the engine's share (visit, transforms, quad updates, draw submission)
// and the time GL then needs to finish the frame.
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
#include "platform/CCConfiguration.h"
#include "platform/PlatformWindow.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "textures/CCTexture2D.h"

namespace {

const int kWidth = 480;
const int kHeight = 854;

CCTexture2D* spriteTexture() {
    static CCTexture2D* texture = [] {
        std::vector<unsigned char> pixels(26 * 37 * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            const size_t p = i / 4;
            pixels[i] = static_cast<unsigned char>(p * 7);
            pixels[i + 1] = static_cast<unsigned char>(p * 3);
            pixels[i + 2] = 200;
            pixels[i + 3] = (p % 26 == 0 || p % 26 == 25) ? 0 : 255;
        }
        CCTexture2D* made = new CCTexture2D();
        made->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 26, 37, CCSize(26, 37));
        return made;
    }();
    return texture;
}

// A small deterministic walk so every sprite moves every frame.
struct Walker {
    unsigned int state = 12345;
    float next(float limit) {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24) * limit;
    }
};

void runScene(benchmark::State& state, bool batched) {
    if (benchWindow(kWidth, kHeight) == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    CCLayer* layer = CCLayer::create();
    layer->retain();
    CCNode* parent = layer;
    if (batched) {
        CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(spriteTexture(), count);
        layer->addChild(batch);
        parent = batch;
    }
    Walker walk;
    std::vector<CCSprite*> sprites;
    sprites.reserve(count);
    for (int i = 0; i < count; ++i) {
        CCSprite* sprite = CCSprite::createWithTexture(spriteTexture());
        sprite->setPosition(CCPoint(walk.next(kWidth), walk.next(kHeight)));
        parent->addChild(sprite);
        sprites.push_back(sprite);
    }
    benchOrthoFrame(kWidth, kHeight);

    using Clock = std::chrono::steady_clock;
    double engineSeconds = 0;
    double glSeconds = 0;
    unsigned int draws = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (CCSprite* sprite : sprites) {
            sprite->setPosition(CCPoint(walk.next(kWidth), walk.next(kHeight)));
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        g_uNumberOfDraws = 0;
        layer->visit();
        const Clock::time_point submitted = Clock::now();
        glFinish();
        const Clock::time_point finished = Clock::now();
        engineSeconds += std::chrono::duration<double>(submitted - start).count();
        glSeconds += std::chrono::duration<double>(finished - submitted).count();
        draws = g_uNumberOfDraws;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["engine_ms"] = engineSeconds * 1000.0 / frames;
    state.counters["gl_ms"] = glSeconds * 1000.0 / frames;
    state.counters["draw_calls"] = draws;
    layer->release();
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
}

void BM_BatchedSprites(benchmark::State& state) { runScene(state, true); }
void BM_PlainSpritesUnderLayer(benchmark::State& state) { runScene(state, false); }

}  // namespace

BENCHMARK(BM_BatchedSprites)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PlainSpritesUnderLayer)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
