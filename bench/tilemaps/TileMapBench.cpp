// TileMapBench.cpp: a 200x200 orthogonal map of 32-pixel tiles with two layers,
// scrolled every frame on a 480x854 view (the engine's share of a frame and the
// time GL then needs to finish it), and the time to load such a map from its
// file; and the load time of a one-layer map of the same size whose tiles are
// base64 over zlib, as map editors save them by default.
// When the `love` program is installed, that one-layer map is also loaded and
// scrolled by the same scene written for it (bench/render/peer, map.lua), by turns with
// ours, and the ratios print.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "BenchWindow.h"
#include "PeerRun.h"
#include "base/CCAutoreleasePool.h"
#include "director/CCDirector.h"
#include "math/MatrixStack.h"
#include "platform/CCConfiguration.h"
#include "platform/CCImage.h"
#include "platform/PlatformWindow.h"
#include "shaders/ccGLStateCache.h"
#include "support/ccMemoryTuning.h"
#include "textures/CCTextureCache.h"
#include "tilemap_parallax_nodes/CCTMXTiledMap.h"

namespace {

const int kWidth = 480;
const int kHeight = 854;
const int kMapTiles = 200;
const int kTile = 32;

std::string base64(const std::vector<unsigned char>& in) {
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        const unsigned v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i + 1 == in.size()) {
        out += kAlphabet[in[i] >> 2];
        out += kAlphabet[(in[i] & 3) << 4];
        out += "==";
    } else if (i + 2 == in.size()) {
        const unsigned v = (in[i] << 8) | in[i + 1];
        out += kAlphabet[v >> 10];
        out += kAlphabet[(v >> 4) & 63];
        out += kAlphabet[(v & 15) << 2];
        out += "=";
    }
    return out;
}

// A folder with "tiles.png" (256x256: 64 tiles of 32 pixels) and "map.tmx": a
// full ground layer and a decoration layer with every third tile set.
const std::string& mapFolder() {
    static const std::string folder = [] {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/bench-tilemap-XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr) return std::string();
        std::vector<unsigned char> pixels(256 * 256 * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            const size_t p = i / 4;
            pixels[i] = static_cast<unsigned char>(p * 7);
            pixels[i + 1] = static_cast<unsigned char>(p / 256);
            pixels[i + 2] = static_cast<unsigned char>(p % 256);
            pixels[i + 3] = 255;
        }
        CCImage image;
        image.initWithImageData(pixels.data(), static_cast<int>(pixels.size()), CCImage::kFmtRawData, 256, 256, 8);
        image.saveToFile((pattern + "/tiles.png").c_str(), false);
        std::string doc = "<?xml version=\"1.0\"?>\n<map version=\"1.0\" orientation=\"orthogonal\" width=\"200\" "
                          "height=\"200\" tilewidth=\"32\" tileheight=\"32\">\n<tileset firstgid=\"1\" "
                          "name=\"t\" tilewidth=\"32\" tileheight=\"32\"><image source=\"tiles.png\"/></tileset>\n";
        for (int layer = 0; layer < 2; ++layer) {
            std::vector<unsigned char> bytes;
            for (int i = 0; i < kMapTiles * kMapTiles; ++i) {
                const unsigned gid = layer == 0 ? 1u + static_cast<unsigned>(i % 64)
                                                : (i % 3 == 0 ? 1u + static_cast<unsigned>((i * 7) % 64) : 0u);
                for (int s = 0; s < 32; s += 8) bytes.push_back(static_cast<unsigned char>(gid >> s));
            }
            doc += "<layer name=\"l" + std::to_string(layer) + "\" width=\"200\" height=\"200\"><data "
                   "encoding=\"base64\">" + base64(bytes) + "</data></layer>\n";
        }
        doc += "</map>\n";
        std::ofstream(pattern + "/map.tmx") << doc;

        // "zlib.tmx": one full layer, every tile of the 64-tile set in turn.
        std::vector<unsigned char> bytes;
        for (int i = 0; i < kMapTiles * kMapTiles; ++i) {
            const unsigned gid = 1u + static_cast<unsigned>((i * 7 + i / kMapTiles) % 64);
            for (int s = 0; s < 32; s += 8) bytes.push_back(static_cast<unsigned char>(gid >> s));
        }
        uLongf packedLength = compressBound(static_cast<uLong>(bytes.size()));
        std::vector<unsigned char> packed(packedLength);
        compress2(packed.data(), &packedLength, bytes.data(), static_cast<uLong>(bytes.size()), 9);
        packed.resize(packedLength);
        std::ofstream(pattern + "/zlib.tmx")
            << "<?xml version=\"1.0\"?>\n<map version=\"1.0\" orientation=\"orthogonal\" width=\"200\" "
               "height=\"200\" tilewidth=\"32\" tileheight=\"32\">\n<tileset firstgid=\"1\" name=\"t\" "
               "tilewidth=\"32\" tileheight=\"32\"><image source=\"tiles.png\"/></tileset>\n<layer name=\"ground\" "
               "width=\"200\" height=\"200\"><data encoding=\"base64\" compression=\"zlib\">"
            << base64(packed) << "</data></layer>\n</map>\n";
        return pattern;
    }();
    return folder;
}

// One frame of the scroll: the map 3 points further down and 1.5 to the left, back at
// the start once its bottom row has passed.
void scrollOn(CCTMXTiledMap* map, float& offset) {
    offset += 3.0f;
    if (offset > static_cast<float>(kMapTiles * kTile - kHeight)) offset = 0;
    map->setPosition(CCPoint(-offset * 0.5f, -offset));
}

void BM_LoadMap(benchmark::State& state) {
    if (benchWindow(kWidth, kHeight) == nullptr || mapFolder().empty()) {
        state.SkipWithError("no GL context or folder");
        return;
    }
    const std::string path = mapFolder() + "/map.tmx";
    for (auto _ : state) {
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        CCTMXTiledMap* map = new CCTMXTiledMap();
        if (!map->initWithTMXFile(path.c_str())) state.SkipWithError("map did not load");
        map->release();
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
    }
}

// The texture stays cached, as in a game that loads a level whose tileset is
// already in memory: the figure is the map's own reading and building.
void BM_LoadOneLayerZlibMap(benchmark::State& state) {
    if (benchWindow(kWidth, kHeight) == nullptr || mapFolder().empty()) {
        state.SkipWithError("no GL context or folder");
        return;
    }
    const std::string path = mapFolder() + "/zlib.tmx";
    for (auto _ : state) {
        CCTMXTiledMap* map = new CCTMXTiledMap();
        if (!map->initWithTMXFile(path.c_str())) state.SkipWithError("map did not load");
        map->release();
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
    }
}

void BM_ScrollMap(benchmark::State& state) {
    if (benchWindow(kWidth, kHeight) == nullptr || mapFolder().empty()) {
        state.SkipWithError("no GL context or folder");
        return;
    }
    CCTMXTiledMap* map = CCTMXTiledMap::create((mapFolder() + "/map.tmx").c_str());
    if (map == nullptr) {
        state.SkipWithError("map did not load");
        return;
    }
    map->retain();
    benchOrthoFrame(kWidth, kHeight);
    BenchFrameTimes times;
    float offset = 0;
    for (auto _ : state) times.frame(map, [&] { scrollOn(map, offset); });
    times.report(state);
    state.counters["draw_calls"] = times.draws();
    map->release();
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
}

// Median ms of count loads of the one-layer zlib map with its tile set cached; 0
// when the map does not load.
double oursLoadMs(int count) {
    if (benchWindow(kWidth, kHeight) == nullptr || mapFolder().empty()) return 0;
    const std::string path = mapFolder() + "/zlib.tmx";
    using Clock = std::chrono::steady_clock;
    std::vector<double> times;
    bool loaded = CCTMXTiledMap::create(path.c_str()) != nullptr;
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
    for (int i = 0; loaded && i < count; ++i) {
        const Clock::time_point start = Clock::now();
        loaded = CCTMXTiledMap::create(path.c_str()) != nullptr;
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
    }
    return loaded ? median(times) : 0;
}

// Median ms of frames of the one-layer zlib map moved by a few pixels a frame,
// each frame finished by reading one pixel back (as the peer's are); 0 when the
// map does not load.
double oursScrollMs(int frames, unsigned int& draws) {
    if (benchWindow(kWidth, kHeight) == nullptr || mapFolder().empty()) return 0;
    CCTMXTiledMap* map = CCTMXTiledMap::create((mapFolder() + "/zlib.tmx").c_str());
    if (map == nullptr) return 0;
    map->retain();
    benchOrthoFrame(kWidth, kHeight);
    using Clock = std::chrono::steady_clock;
    std::vector<double> times;
    float offset = 0;
    unsigned char pixel[4];
    for (int f = 0; f < frames; ++f) {
        const Clock::time_point start = Clock::now();
        scrollOn(map, offset);
        CCDirector::clearFrame();
        g_uNumberOfDraws = 0;
        map->visit();
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        draws = g_uNumberOfDraws;
    }
    map->release();
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
    return median(times);
}

// Ours and the peer's by turns, three runs each, so that both see the same machine
// load; each figure is the median of the runs' medians.
void printPeerTable() {
    if (!peerInstalled()) {
        std::printf("peer map scene skipped: the `love` program is not installed\n");
        return;
    }
    if (mapFolder().empty()) {
        std::printf("peer map scene skipped: no folder for the map\n");
        return;
    }
    const int runs = 3;
    const int loads = 7;
    const int frames = 60;
    std::vector<double> oursLoad, peerLoad, oursScroll, peerScroll;
    unsigned int draws = 0;
    for (int r = 0; r < runs; ++r) {
        oursLoad.push_back(oursLoadMs(loads));
        peerLoad.push_back(peerFigure(BENCH_PEER_DIR, {"load", mapFolder(), std::to_string(loads)}, "load_ms", 120));
        oursScroll.push_back(oursScrollMs(frames, draws));
        peerScroll.push_back(peerFigure(BENCH_PEER_DIR, {"scroll", mapFolder(), std::to_string(frames)}, "frame_ms", 120));
    }
    std::printf("\nThe one-layer 200x200 zlib map, ours and the peer's by turns (%d runs each), ms medians;\n"
                "a ratio below 1 means ours is faster\n",
                runs);
    std::printf("%-28s %10s %10s %7s\n", "", "ours", "peer", "ratio");
    const double ol = median(oursLoad), pl = median(peerLoad);
    std::printf("%-28s %10.2f %10.2f %7.2f\n", "load (median of 7)", ol, pl, pl > 0 ? ol / pl : 0.0);
    const double os = median(oursScroll), ps = median(peerScroll);
    std::printf("%-28s %10.2f %10.2f %7.2f\n", "scroll frame (median of 60)", os, ps, ps > 0 ? os / ps : 0.0);
    std::printf("ours: %u draw calls a frame\n", draws);
    std::fflush(stdout);
}

}  // namespace

BENCHMARK(BM_LoadMap)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LoadOneLayerZlibMap)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ScrollMap)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    // What the application object does first at start-up.
    ccTuneMemoryAllocator();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const char* peer = std::getenv("TILEMAP_BENCH_PEER");
    if (peer == nullptr || std::string(peer) != "0") printPeerTable();
    if (!mapFolder().empty()) {
        for (const char* name : {"/tiles.png", "/map.tmx", "/zlib.tmx"}) std::remove((mapFolder() + name).c_str());
        rmdir(mapFolder().c_str());
    }
    return 0;
}
