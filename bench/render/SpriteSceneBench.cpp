// SpriteSceneBench.cpp: the frame cost of N sprites of one 26x37 texture on a
// 480x854 design resolution, moved every frame, batched and unbatched, natively and
// from a Lua script (JIT on and off). Each frame is split into the engine's share
// (script, visit, transforms, quad updates, draw submission) and the time GL then
// needs to finish the frame; figures are medians over the frames. A separate case
// gives the engine's own CPU per sprite with rasterisation and the driver taken out.
// When the `love` program is installed, the same scene written for it runs by turns
// with ours from Lua and the ratios print.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "BenchWindow.h"
#include "PeerRun.h"
#include "CCLuaEngine.h"
#include "LuaBindingSupport.h"

#include "base/CCAutoreleasePool.h"
#include "director/CCDirector.h"
#include "layers_scenes/CCLayer.h"
#include "math/MatrixStack.h"
#include "platform/CCConfiguration.h"
#include "platform/PlatformWindow.h"
#include "shaders/ccGLStateCache.h"
#include "shaders/ccQuadQueue.h"
#include "sprite_nodes/CCSprite.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "support/ccMemoryTuning.h"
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

// The native scene: count sprites placed by walk under a retained layer, in a
// batch node between them when batched; the sprites are listed in sprites.
CCLayer* nativeScene(int count, bool batched, Walker& walk, std::vector<CCSprite*>& sprites) {
    CCLayer* layer = CCLayer::create();
    layer->retain();
    CCNode* parent = layer;
    if (batched) {
        CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(spriteTexture(), count);
        layer->addChild(batch);
        parent = batch;
    }
    sprites.reserve(count);
    for (int i = 0; i < count; ++i) {
        CCSprite* sprite = CCSprite::createWithTexture(spriteTexture());
        sprite->setPosition(CCPoint(walk.next(kWidth), walk.next(kHeight)));
        parent->addChild(sprite);
        sprites.push_back(sprite);
    }
    return layer;
}

// A scene run's medians over its frames.
struct Result {
    double frameMs = 0;
    double engineMs = 0;
    double glMs = 0;
    unsigned int draws = 0;
};

lua_State* luaState() {
    static lua_State* L = [] {
        lua_State* made = CCLuaEngine::defaultEngine()->getLuaStack()->getLuaState();
        toluafix_pushresult(made, spriteTexture(), "CCTexture2D");
        lua_setglobal(made, "benchTexture");
        return made;
    }();
    return L;
}

// One scene set up, run frame by frame, and torn down again.
class SceneRun {
public:
    // Lua: 0 natively, 1 from Lua with the JIT on, 2 with it off.
    bool start(int count, bool batched, int lua) {
        if (benchWindow(kWidth, kHeight) == nullptr) {
            m_error = "no GL context";
            return false;
        }
        if (lua != 0) {
            m_L = luaState();
            luaJIT_setmode(m_L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_FLUSH);
            luaJIT_setmode(m_L, 0, LUAJIT_MODE_ENGINE | (lua == 1 ? LUAJIT_MODE_ON : LUAJIT_MODE_OFF));
            toluafix_sync_lookup(m_L);
            // The scene script is the launch scene's, so both benchmarks move the same sprites.
            if (luaL_loadfile(m_L, BENCH_SPRITE_SCENE) != 0 || lua_pcall(m_L, 0, 1, 0) != 0) return luaFailed();
            lua_pushinteger(m_L, count);
            lua_pushboolean(m_L, batched);
            lua_pushnumber(m_L, kWidth);
            lua_pushnumber(m_L, kHeight);
            lua_getglobal(m_L, "benchTexture");
            if (lua_pcall(m_L, 5, 2, 0) != 0) return luaFailed();
            m_stepRef = luaL_ref(m_L, LUA_REGISTRYINDEX);
            m_layer = toluafix_downcast<CCLayer>(toluafix_ccobject_at(m_L, -1));
            lua_pop(m_L, 1);
            if (m_layer == nullptr) {
                m_error = "the scene script returned no layer";
                return false;
            }
            m_layer->retain();
        } else {
            Walker walk;
            m_layer = nativeScene(count, batched, walk, m_sprites);
        }
        benchOrthoFrame(kWidth, kHeight);
        return true;
    }

    // One frame: the engine's share (moving, visit, submission) and GL's finish.
    bool frame() {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        if (m_L != nullptr) {
            lua_rawgeti(m_L, LUA_REGISTRYINDEX, m_stepRef);
            if (lua_pcall(m_L, 0, 0, 0) != 0) return luaFailed();
        } else {
            for (CCSprite* sprite : m_sprites) {
                sprite->setPosition(CCPoint(m_walk.next(kWidth), m_walk.next(kHeight)));
            }
        }
        CCDirector::clearFrame();
        g_uNumberOfDraws = 0;
        m_layer->visit();
        const Clock::time_point submitted = Clock::now();
        glFinish();
        const Clock::time_point finished = Clock::now();
        m_engineTimes.push_back(std::chrono::duration<double, std::milli>(submitted - start).count());
        m_glTimes.push_back(std::chrono::duration<double, std::milli>(finished - submitted).count());
        m_draws = g_uNumberOfDraws;
        return true;
    }

    // Medians over the frames run, then the scene is released.
    Result finish() {
        std::vector<double> frames(m_engineTimes.size());
        for (size_t i = 0; i < frames.size(); ++i) frames[i] = m_engineTimes[i] + m_glTimes[i];
        Result result;
        result.frameMs = median(frames);
        result.engineMs = median(m_engineTimes);
        result.glMs = median(m_glTimes);
        result.draws = m_draws;
        if (m_L != nullptr) {
            if (m_stepRef != LUA_NOREF) luaL_unref(m_L, LUA_REGISTRYINDEX, m_stepRef);
            lua_gc(m_L, LUA_GCCOLLECT, 0);
            luaJIT_setmode(m_L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_ON);
            toluafix_sync_lookup(m_L);
        }
        if (m_layer != nullptr) m_layer->release();
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
        m_layer = nullptr;
        m_sprites.clear();
        m_L = nullptr;
        m_stepRef = LUA_NOREF;
        m_engineTimes.clear();
        m_glTimes.clear();
        return result;
    }

    const std::string& error() const { return m_error; }

private:
    bool luaFailed() {
        m_error = lua_tostring(m_L, -1) != nullptr ? lua_tostring(m_L, -1) : "Lua error";
        lua_pop(m_L, 1);
        return false;
    }

    CCLayer* m_layer = nullptr;
    std::vector<CCSprite*> m_sprites;
    lua_State* m_L = nullptr;
    int m_stepRef = LUA_NOREF;
    Walker m_walk;
    std::vector<double> m_engineTimes;
    std::vector<double> m_glTimes;
    unsigned int m_draws = 0;
    std::string m_error;
};

void runScene(benchmark::State& state, bool batched, int lua) {
    const int count = static_cast<int>(state.range(0));
    SceneRun run;
    if (!run.start(count, batched, lua)) {
        state.SkipWithError(run.error().c_str());
        run.finish();
        return;
    }
    for (auto _ : state) {
        if (!run.frame()) {
            state.SkipWithError(run.error().c_str());
            break;
        }
    }
    const Result result = run.finish();
    state.counters["frame_ms"] = result.frameMs;
    state.counters["engine_ms"] = result.engineMs;
    state.counters["gl_ms"] = result.glMs;
    state.counters["draw_calls"] = result.draws;
}

// The draw calls the engine issues for N sprite quads, issued by hand from a buffer
// uploaded once: what the driver alone spends on them (vertex fetch, shading,
// clipping and binning on the calling thread), to take out of a timed visit.
class ReferenceDraw {
public:
    explicit ReferenceDraw(const std::vector<CCSprite*>& sprites) : m_count(static_cast<unsigned int>(sprites.size())) {
        std::vector<ccV3F_C4B_T2F_Quad> quads(m_count);
        const ccColor4B white = {255, 255, 255, 255};
        for (unsigned int i = 0; i < m_count; ++i) {
            const CCPoint p = sprites[i]->getPosition();
            const float x1 = p.x - 13.0f, y1 = p.y - 18.5f, x2 = x1 + 26.0f, y2 = y1 + 37.0f;
            ccV3F_C4B_T2F_Quad& q = quads[i];
            q.bl = {{x1, y1, 0}, white, {0, 1}};
            q.br = {{x2, y1, 0}, white, {1, 1}};
            q.tl = {{x1, y2, 0}, white, {0, 0}};
            q.tr = {{x2, y2, 0}, white, {1, 0}};
        }
        std::vector<GLushort> indices(kCCQuadsPerDrawCall * 6);
        ccFillQuadIndices(indices.data(), kCCQuadsPerDrawCall);
        ccGLBindVAO(0);
        glGenBuffers(2, m_buffers);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(quads[0])), quads.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
                     indices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    ~ReferenceDraw() { glDeleteBuffers(2, m_buffers); }
    ReferenceDraw(const ReferenceDraw&) = delete;
    ReferenceDraw& operator=(const ReferenceDraw&) = delete;

    void draw() {
        CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor);
        program->use();
        program->setUniformsForBuiltins();
        ccGLBlendFunc(CC_BLEND_SRC, CC_BLEND_DST);
        ccGLBindTexture2D(spriteTexture()->getName());
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1]);
        ccDrawQuadsFromBoundBuffers(0, m_count);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

private:
    unsigned int m_count;
    GLuint m_buffers[2] = {0, 0};
};

// The engine's own CPU per moving sprite, the figure the frame budget is set in:
// the sprites are moved natively (not timed), then visit() is timed with a 1x1
// scissor so that rasterisation costs next to nothing, and the driver's share of
// the same draw calls (ReferenceDraw, timed on its own from an idle pipeline) is
// taken off. What remains is visit, transforms, quad updates and the upload.
void BM_EngineCpuPerSprite(benchmark::State& state) {
    if (benchWindow(kWidth, kHeight) == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    const bool batched = state.range(1) != 0;
    Walker walk;
    std::vector<CCSprite*> sprites;
    CCLayer* layer = nativeScene(count, batched, walk, sprites);
    benchOrthoFrame(kWidth, kHeight);
    glScissor(0, 0, 1, 1);
    glEnable(GL_SCISSOR_TEST);
    std::unique_ptr<ReferenceDraw> reference(new ReferenceDraw(sprites));

    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::vector<double> visitTimes;
    std::vector<double> driverTimes;
    for (auto _ : state) {
        for (CCSprite* sprite : sprites) {
            sprite->setPosition(CCPoint(walk.next(kWidth), walk.next(kHeight)));
        }
        CCDirector::clearFrame();
        glFinish();
        const Clock::time_point start = Clock::now();
        layer->visit();
        const Clock::time_point visited = Clock::now();
        glFinish();
        const Clock::time_point drawStart = Clock::now();
        reference->draw();
        const Clock::time_point drawn = Clock::now();
        glFinish();
        visitTimes.push_back(ms(visited - start));
        driverTimes.push_back(ms(drawn - drawStart));
    }
    glDisable(GL_SCISSOR_TEST);
    const double visitMs = median(visitTimes);
    const double driverMs = median(driverTimes);
    const double engineMs = std::max(0.0, visitMs - driverMs);
    state.counters["visit_ms"] = visitMs;
    state.counters["driver_ms"] = driverMs;
    state.counters["engine_ms"] = engineMs;
    state.counters["engine_us_per_sprite"] = engineMs * 1000.0 / count;
    reference.reset();
    layer->release();
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
}

// Ours and the peer's scene run by turns, three times each, so that both see the
// same machine load (the rasteriser threads of both compete with whatever else
// runs); each figure is the median of the three runs' frame medians.
void printPeerTable() {
    if (!peerInstalled()) {
        std::printf("peer scene skipped: the `love` program is not installed\n");
        return;
    }
    std::printf("\nThe scene from Lua, ours and the peer's run by turns (3 runs each), frame ms medians;\n"
                "a ratio below 1 means ours is faster\n");
    std::printf("%-7s %-5s %-4s %10s %10s %7s %10s %7s\n", "N", "mode", "JIT", "ours", "peer", "ratio",
                "engine", "draws");
    const int counts[] = {1000, 10000, 50000};
    for (int count : counts) {
        const int frames = count >= 50000 ? 12 : 60;
        for (int batched = 0; batched < 2; ++batched) {
            for (int jit = 1; jit >= 0; --jit) {
                std::vector<double> ours, engine, peer;
                unsigned int draws = 0;
                for (int r = 0; r < 3; ++r) {
                    SceneRun run;
                    bool ok = run.start(count, batched != 0, jit == 1 ? 1 : 2);
                    for (int f = 0; ok && f < frames; ++f) ok = run.frame();
                    const Result result = run.finish();
                    if (!ok) {
                        std::printf("%-7d %-5s %-4s failed: %s\n", count, batched ? "batch" : "draw",
                                    jit ? "on" : "off", run.error().c_str());
                        break;
                    }
                    ours.push_back(result.frameMs);
                    engine.push_back(result.engineMs);
                    draws = result.draws;
                    peer.push_back(peerFigure(BENCH_PEER_DIR, {batched ? "batch" : "draw", std::to_string(count), jit ? "on" : "off"},
                                               "frame_ms"));
                }
                if (ours.empty()) continue;
                const double oursMs = median(ours);
                const double peerMs = median(peer);
                std::printf("%-7d %-5s %-4s %10.2f %10.2f %7.2f %10.2f %7u\n", count, batched ? "batch" : "draw",
                            jit ? "on" : "off", oursMs, peerMs, peerMs > 0 ? oursMs / peerMs : 0.0,
                            median(engine), draws);
                std::fflush(stdout);
            }
        }
    }
}

void BM_BatchedSprites(benchmark::State& state) { runScene(state, true, 0); }
// The scene from Lua (JIT on) submitted in chunks. Arguments: N, batched (0/1), the
// first chunk in quads (0: not chunked), the growth of each later chunk, the
// spread (0: growth alone; see ccQuadQueueSetChunk).
void BM_ChunkedSprites(benchmark::State& state) {
    ccQuadQueueSetChunk(static_cast<unsigned int>(state.range(2)), static_cast<unsigned int>(state.range(3)),
                        static_cast<unsigned int>(state.range(4)));
    runScene(state, state.range(1) != 0, 1);
    ccQuadQueueSetChunk(kCCQuadQueueChunk, kCCQuadQueueChunkGrowth, kCCQuadQueueChunkSpread);
}
void BM_PlainSpritesUnderLayer(benchmark::State& state) { runScene(state, false, 0); }
// Arguments: N, batched (0/1), Lua JIT (1 on, 2 off).
void BM_LuaScene(benchmark::State& state) {
    runScene(state, state.range(1) != 0, static_cast<int>(state.range(2)));
}

}  // namespace

BENCHMARK(BM_BatchedSprites)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ChunkedSprites)
    ->Apply([](benchmark::internal::Benchmark* b) {
        const int schedules[][3] = {{0, 1, 0},    {1024, 1, 0}, {256, 4, 0},  {512, 4, 0},  {1024, 4, 0},
                                    {2048, 4, 0}, {1024, 2, 0}, {2048, 2, 0}, {256, 4, 4}, {256, 4, 8}};
        for (int count : {1000, 3000, 10000, 50000}) {
            for (int batched : {0, 1}) {
                for (const auto& s : schedules) b->Args({count, batched, s[0], s[1], s[2]});
            }
        }
    })
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_PlainSpritesUnderLayer)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EngineCpuPerSprite)
    ->ArgsProduct({{1000, 10000, 50000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_LuaScene)
    ->ArgsProduct({{1000, 10000, 50000}, {0, 1}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

int main(int argc, char** argv) {
    // What the application object does first at start-up.
    ccTuneMemoryAllocator();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printPeerTable();
    return 0;
}
