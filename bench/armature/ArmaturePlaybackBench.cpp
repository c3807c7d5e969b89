// ArmaturePlaybackBench.cpp: 100 armatures of 30 bones, each bone showing a
// sprite of one shared texture, all playing a looping movement on a 480x854
// target. Each frame updates every armature by 1/60 s (movement clock, tweens,
// bone transforms, skins) and draws them; reported are the engine's
// milliseconds per frame, the update's microseconds per bone, the draw calls
// and GL's time to finish.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "BenchWindow.h"
#include "armature/CCArmature.h"
#include "armature/animation/CCArmatureAnimation.h"
#include "armature/utils/CCArmatureDataManager.h"
#include "armature/utils/CCDataReaderHelper.h"
#include "base/CCAutoreleasePool.h"
#include "director/CCDirector.h"
#include "layers_scenes/CCLayer.h"
#include "math/MatrixStack.h"
#include "platform/CCConfiguration.h"
#include "platform/PlatformWindow.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "textures/CCTexture2D.h"

namespace {

const int kWidth = 480;
const int kHeight = 854;
const int kArmatures = 100;
const int kBones = 30;

// "fig": bone b hangs from bone (b - 1) / 2, 6 units out; "loop" turns every
// bone back and forth over 20 frames.
std::string figureExport() {
    std::string bones;
    std::string tracks;
    for (int b = 0; b < kBones; ++b) {
        const std::string name = "b" + std::to_string(b);
        bones += std::string(b > 0 ? "," : "") + "{\"name\":\"" + name + "\"" +
                 (b > 0 ? ",\"parent\":\"b" + std::to_string((b - 1) / 2) + "\",\"x\":6,\"y\":2" : "") +
                 ",\"z\":" + std::to_string(b) +
                 ",\"display_data\":[{\"displayType\":0,\"name\":\"part.png\",\"skin_data\":[{}]}]}";
        tracks += std::string(b > 0 ? "," : "") + "{\"name\":\"" + name +
                  "\",\"frame_data\":[{\"fi\":0,\"dI\":0,\"kX\":-0.2,\"kY\":0.2},"
                  "{\"fi\":10,\"dI\":0,\"kX\":0.2,\"kY\":-0.2,\"twE\":2},{\"fi\":20,\"dI\":0,\"kX\":-0.2,\"kY\":0.2}]}";
    }
    return "{\"armature_data\":[{\"name\":\"fig\",\"version\":0.3,\"bone_data\":[" + bones +
           "]}],\"animation_data\":[{\"name\":\"fig\",\"mov_data\":[{\"name\":\"loop\",\"dr\":20,\"to\":0,"
           "\"lp\":true,\"twE\":10000,\"mov_bone_data\":[" +
           tracks + "]}]}]}";
}

void loadFigure() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    std::vector<unsigned char> pixels(8 * 8 * 4, 200);
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 8, 8, CCSize(8, 8));
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(
        CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 8, 8)), "part.png");
    const std::string text = figureExport();
    CCDataReaderHelper::addDataFromJson(text.data(), text.size());
}

void BM_HundredArmaturesOfThirtyBones(benchmark::State& state) {
    if (benchWindow(kWidth, kHeight) == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    loadFigure();
    CCLayer* layer = CCLayer::create();
    layer->retain();
    std::vector<CCArmature*> armatures;
    for (int i = 0; i < kArmatures; ++i) {
        CCArmature* armature = CCArmature::create("fig");
        armature->setPosition(CCPoint(40.0f + 40.0f * (i % 10), 60.0f + 75.0f * (i / 10)));
        armature->getAnimation()->play("loop");
        armature->unscheduleUpdate();
        layer->addChild(armature);
        armatures.push_back(armature);
    }
    benchOrthoFrame(kWidth, kHeight);

    BenchFrameTimes times;
    for (auto _ : state) {
        times.frame(layer, [&] {
            for (CCArmature* armature : armatures) armature->update(1.0f / 60.0f);
        });
    }
    const double frames = static_cast<double>(state.iterations());
    times.report(state);
    state.counters["update_us_per_bone"] = times.stepSeconds() * 1e6 / frames / (kArmatures * kBones);
    state.counters["draw_calls"] = times.draws();
    layer->release();
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
}

}  // namespace

BENCHMARK(BM_HundredArmaturesOfThirtyBones)->Unit(benchmark::kMillisecond)->MinTime(1.0);
