// ArmatureBench.cpp: loading a generated armature export (50 armatures of 30
// bones and 10 movements, one file each) as XML and as JSON, at once and on
// the loader thread. The background runs step a 60 fps main loop and count the
// frames whose main-thread work overran the frame.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "armature/utils/ArmatureScheduler.h"
#include "armature/utils/CCArmatureDataManager.h"
#include "armature/utils/CCDataReaderHelper.h"
#include "base/CCAutoreleasePool.h"
#include "platform/CCFileUtils.h"
#include "scheduler/CCScheduler.h"

namespace {

// The sizes multiply: 50 armatures x 10 movements x 30 bones x 5 frames make 75,000 key frames in
// each format, so raising any one scales the whole load.
constexpr int kArmatures = 50;
constexpr int kBones = 30;
constexpr int kMovements = 10;
constexpr int kFramesPerTrack = 5;
// About 16.67 ms. The floating-point 1000.0 matters, as whole-number division would give 16.
constexpr double kFrameBudgetMs = 1000.0 / 60;

// Bone b hangs from bone (b - 1) / 2, a binary tree: bone 5 from bone 2, bone 29 from bone 14.
// Parents come out before their children, and bone 0 has no parent attribute.
std::string xmlExport(int a) {
    const std::string name = "hero" + std::to_string(a);
    std::string text = "<skeleton version=\"2.0\"><armatures><armature name=\"" + name + "\">";
    for (int b = 0; b < kBones; ++b) {
        text += "<b name=\"b" + std::to_string(b) + "\"" +
                (b > 0 ? " parent=\"b" + std::to_string((b - 1) / 2) + "\"" : std::string()) + " z=\"" +
                std::to_string(b) + "\"><d name=\"p" + std::to_string(b) + ".png\"/></b>";
    }
    text += "</armature></armatures><animations><animation name=\"" + name + "\">";
    for (int m = 0; m < kMovements; ++m) {
        text += "<mov name=\"m" + std::to_string(m) + "\" dr=\"20\" to=\"4\" drTW=\"20\" lp=\"1\" twE=\"NaN\">";
        for (int b = 0; b < kBones; ++b) {
            text += "<b name=\"b" + std::to_string(b) + "\" sc=\"1\" dl=\"0\">";
            for (int f = 0; f < kFramesPerTrack; ++f) {
                // Five frames of dr 4 add up to the movement's dr of 20, so a change to
                // kFramesPerTrack needs one of these numbers changed too.
                text += "<f engine_x=\"" + std::to_string(b + f) + "\" engine_y=\"" + std::to_string(f) +
                        "\" cX=\"1\" cY=\"1\" kX=\"" + std::to_string(f * 20) + "\" kY=\"" +
                        std::to_string(f * 20) + "\" dr=\"4\" dI=\"0\" z=\"" + std::to_string(b) + "\"/>";
            }
            text += "</b>";
        }
        text += "</mov>";
    }
    text += "</animation></animations><TextureAtlas>";
    // One entry for each image name that the bones' displays use above, p0.png to p29.png.
    for (int b = 0; b < kBones; ++b) {
        text += "<SubTexture name=\"p" + std::to_string(b) +
                ".png\" engine_pX=\"8\" engine_pY=\"8\" width=\"16\" height=\"16\"/>";
    }
    return text + "</TextureAtlas></skeleton>";
}

// The same tree and counts as xmlExport, though some values differ, such as kX. A raw literal ends
// at the first parenthesis followed by a quote, so no fragment may contain that pair. The root
// bone gets an empty parent here instead of none.
std::string jsonExport(int a) {
    const std::string name = "hero" + std::to_string(a);
    std::string text = R"({"armature_data":[{"name":")" + name + R"(","version":0.3,"bone_data":[)";
    for (int b = 0; b < kBones; ++b) {
        // The comma goes before each element but the first, because JSON allows none after the
        // last.
        if (b > 0) text += ",";
        text += R"({"name":"b)" + std::to_string(b) + R"(","parent":")" +
                (b > 0 ? "b" + std::to_string((b - 1) / 2) : std::string()) + R"(","x":1,"y":2,"z":)" +
                std::to_string(b) + R"(,"display_data":[{"displayType":0,"name":"p)" + std::to_string(b) +
                R"(.png","skin_data":[{"x":0,"y":0}]}]})";
    }
    text += R"(]}],"animation_data":[{"name":")" + name + R"(","mov_data":[)";
    for (int m = 0; m < kMovements; ++m) {
        if (m > 0) text += ",";
        text += R"({"name":"m)" + std::to_string(m) + R"(","dr":20,"to":4,"drTW":20,"lp":true,"mov_bone_data":[)";
        for (int b = 0; b < kBones; ++b) {
            if (b > 0) text += ",";
            text += R"({"name":"b)" + std::to_string(b) + R"(","dl":0,"frame_data":[)";
            for (int f = 0; f < kFramesPerTrack; ++f) {
                if (f > 0) text += ",";
                // Here fi gives 0, 4, 8, 12 and 16, where the XML gives each frame a dr of 4.
                text += R"({"x":)" + std::to_string(b + f) + R"(,"y":)" + std::to_string(f) +
                        R"(,"kX":0.3,"kY":0.3,"cX":1,"cY":1,"fi":)" + std::to_string(f * 4) + R"(,"dI":0})";
            }
            text += "]}";
        }
        text += "]}";
    }
    text += R"(]}],"texture_data":[)";
    for (int b = 0; b < kBones; ++b) {
        if (b > 0) text += ",";
        text += R"({"name":"p)" + std::to_string(b) + R"(.png","width":16,"height":16,"pX":0.5,"pY":0.5})";
    }
    return text + "]}";
}

// The export, written once per process under a fresh temporary folder.
const std::string& exportDir() {
    // The static's initialiser runs on the first call only; later calls just return the path.
    static const std::string dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/armature-bench-XXXXXX";
        // mkdtemp writes the folder's final name over the X's, so it needs a writable buffer with
        // its own terminating zero.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) == nullptr) std::abort();
        const std::string path = std::string(buffer.data()) + "/";
        for (int a = 0; a < kArmatures; ++a) {
            // Each stream is a temporary that closes at the end of its statement, so the files are
            // flushed before a load opens them.
            std::ofstream(path + "hero" + std::to_string(a) + ".xml") << xmlExport(a);
            std::ofstream(path + "hero" + std::to_string(a) + ".ExportJson") << jsonExport(a);
        }
        // The loads ask for bare names such as hero7.xml, so the folder must be a search path
        // before the first one.
        CCFileUtils::sharedFileUtils()->setSearchPaths(std::vector<std::string>{path});
        return path;
    }();
    return dir;
}

// Must match the names exportDir writes.
std::string fileName(int a, bool json) {
    return "hero" + std::to_string(a) + (json ? ".ExportJson" : ".xml");
}

void loadSync(benchmark::State& state, bool json) {
    exportDir();
    // Autoreleased objects from the run gather in this pool and go with the pop at the end.
    CCPoolManager::sharedPoolManager()->push();
    CCArmatureDataManager* manager = CCArmatureDataManager::sharedArmatureDataManager();
    double totalMs = 0;
    for (auto _ : state) {
        // Drops the previous iteration's data before the clock starts, so load_ms leaves it out,
        // though the library's own timing covers the whole loop body.
        manager->removeAll();
        const auto start = std::chrono::steady_clock::now();
        for (int a = 0; a < kArmatures; ++a) {
            CCDataReaderHelper::sharedDataReaderHelper()->addDataFromFile(fileName(a, json).c_str());
        }
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    // This average also gives the missed frames: 40 ms over a 16.67 ms budget is 2.4, cut to 2.
    const double ms = totalMs / static_cast<double>(state.iterations());
    state.counters["load_ms"] = ms;
    // Read at once, the whole load sits in one frame.
    state.counters["frames_missed"] = static_cast<double>(static_cast<int>(ms / kFrameBudgetMs));
    CCArmatureDataManager::purge();
    CCPoolManager::sharedPoolManager()->pop();
}

// Queues all the files, then plays the main loop until none is pending, timing each frame's work
// on this thread.
void loadAsync(benchmark::State& state, bool json) {
    exportDir();
    CCPoolManager::sharedPoolManager()->push();
    CCArmatureDataManager* manager = CCArmatureDataManager::sharedArmatureDataManager();
    CCScheduler* scheduler = armatureScheduler();
    double totalMs = 0, worstFrameMs = 0;
    long frames = 0, missed = 0;
    for (auto _ : state) {
        manager->removeAll();
        CCDataReaderHelper* reader = CCDataReaderHelper::sharedDataReaderHelper();
        const auto start = std::chrono::steady_clock::now();
        for (int a = 0; a < kArmatures; ++a) {
            // With no callback given, the end of the loading is seen through getPendingCount
            // alone.
            reader->addDataFromFileAsync(fileName(a, json).c_str(), nullptr, nullptr);
        }
        auto next = std::chrono::steady_clock::now();
        while (reader->getPendingCount() > 0) {
            const auto frameStart = std::chrono::steady_clock::now();
            scheduler->update(static_cast<float>(kFrameBudgetMs / 1000));
            // Taken before the sleep, so waiting for the next frame does not count as work.
            const double work =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart).count();
            worstFrameMs = std::max(worstFrameMs, work);
            // An overlong frame counts once, however many budgets it spans; loadSync divides its
            // whole time instead.
            if (work > kFrameBudgetMs) ++missed;
            ++frames;
            // Each deadline follows from the last one, not from now, so after a late frame the
            // sleeps shrink or vanish until the loop catches up.
            next += std::chrono::microseconds(static_cast<long>(kFrameBudgetMs * 1000));
            std::this_thread::sleep_until(next);
        }
        // Includes the sleeps, the last one too: a load done in its third on-time frame reads as
        // about 50 ms.
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["load_ms"] = totalMs / n;
    state.counters["frames"] = static_cast<double>(frames) / n;
    state.counters["frames_missed"] = static_cast<double>(missed) / n;
    // The worst over all iterations, so unlike the others it is not divided by n.
    state.counters["worst_frame_ms"] = worstFrameMs;
    CCArmatureDataManager::purge();
    CCPoolManager::sharedPoolManager()->pop();
}

void BM_LoadXmlSync(benchmark::State& state) { loadSync(state, false); }
void BM_LoadJsonSync(benchmark::State& state) { loadSync(state, true); }
void BM_LoadXmlAsync(benchmark::State& state) { loadAsync(state, false); }
void BM_LoadJsonAsync(benchmark::State& state) { loadAsync(state, true); }

// Real time, because the main thread's processor time would miss both the loader thread's work and
// the sleeps.
BENCHMARK(BM_LoadXmlSync)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_LoadJsonSync)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_LoadXmlAsync)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_LoadJsonAsync)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
