// StartupBench.cpp: how long the game takes from its launch to its first frame, headless,
// on the bundled sample game, measured from outside the process.
//
// Each repetition starts the built game with `--headless --frames 1 --screenshot FILE` in
// a fresh folder and watches the folder. The screenshot is created right after the first
// frame was drawn and read back (reading the pixels waits for the drawing to finish), so
// the file's creation is the "first frame done" instant; the time to exit after it (PNG
// writing and the shut-down) is reported apart. At that instant the bench also counts the
// shared objects mapped into the game (Mesa's drivers included). `--help` measures what
// the launch costs before main() runs: loading and relocating the libraries.
// STARTUP_BENCH_GAME names another build of the game to measure, for comparisons.
//
// After the benchmarks, the bench scene (bench/startup/scene: sprites of one image moved
// every frame) runs by turns with the same scene written for the `love` program when it
// is installed (bench/render/peer, in its "launch" mode for the first frame):
// launch to the first frame with 1,000 sprites, and the peak resident memory of a run
// of 10,000 sprites (the kernel's high-water mark of the process, from wait4).
// STARTUP_BENCH_PEER=0 leaves these out.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "PeerRun.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kShot = "first.png";
constexpr int kTimeoutMs = 30000;

std::string gameExecutable() {
    const char* other = std::getenv("STARTUP_BENCH_GAME");
    return other != nullptr && *other != '\0' ? other : GAME_EXECUTABLE;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A fresh folder for one benchmark's files, removed at its end.
struct TempFolder {
    TempFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/startup-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    std::string path;
};

// The environment of the bench plus what a headless run needs, unless already set.
std::vector<std::string> childEnvironment(const std::string& runtimeDir) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    const std::pair<const char*, std::string> defaults[] = {
        {"SDL_VIDEODRIVER", "offscreen"}, {"ALSOFT_DRIVERS", "null"}, {"XDG_RUNTIME_DIR", runtimeDir}};
    for (const auto& [name, value] : defaults) {
        if (std::getenv(name) == nullptr) env.push_back(std::string(name) + "=" + value);
    }
    return env;
}

pid_t launch(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<char*> argv;
    std::vector<std::string> argCopies = args;
    for (std::string& a : argCopies) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envCopies = env;
    std::vector<char*> envp;
    for (std::string& e : envCopies) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The distinct shared objects mapped into the process.
int sharedObjectsMapped(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> objects;
    std::string line;
    while (std::getline(maps, line)) {
        const std::size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        if (path.find(".so") != std::string::npos) objects.insert(path);
    }
    return static_cast<int>(objects.size());
}

// The shared libraries the dynamic loader loads before main() (what ldd lists).
int librariesLinked() {
    const std::string command = "LD_TRACE_LOADED_OBJECTS=1 '" + gameExecutable() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    int lines = 0;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) ++lines;
    return pclose(pipe) == 0 ? lines : -1;
}

struct Launch {
    bool ok = false;
    std::string error;
    double firstFrame = 0;  // launch to the screenshot's creation
    double exited = 0;      // launch to the process's end
    int objects = 0;        // shared objects mapped at the first frame
};

// One launch of args to the first frame, which creates folder/shot; the folder must be
// empty.
Launch launchUntilFileAppears(const std::vector<std::string>& args, const std::string& folder, const char* shot,
                              const std::vector<std::string>& env) {
    Launch run;
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_CREATE) < 0) {
        if (watch >= 0) close(watch);
        run.error = "cannot watch " + folder;
        return run;
    }
    const std::string file = folder + "/" + shot;
    const Clock::time_point start = Clock::now();
    const pid_t pid = launch(args, env);
    if (pid < 0) {
        close(watch);
        run.error = "cannot start " + args[0];
        return run;
    }
    bool seen = false;
    while (!seen) {
        pollfd p{watch, POLLIN, 0};
        if (poll(&p, 1, kTimeoutMs) <= 0) break;
        alignas(inotify_event) char buffer[4096];
        const ssize_t got = read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && std::string(event->name) == shot) seen = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
        if (seen) {
            run.firstFrame = secondsSince(start);
            run.objects = sharedObjectsMapped(pid);
        }
    }
    close(watch);
    if (!seen) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    run.exited = secondsSince(start);
    std::error_code ec;
    fs::remove(file, ec);
    if (!seen) {
        run.error = "no first frame within 30 s";
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        run.error = args[0] + " failed";
    } else {
        run.ok = true;
    }
    return run;
}

// One launch of the game to the first frame; the folder must be empty.
Launch launchToFirstFrame(const std::string& folder, const std::vector<std::string>& env) {
    return launchUntilFileAppears({gameExecutable(), "--headless", "--frames", "1", "--screenshot", folder + "/" + kShot},
                                  folder, kShot, env);
}

void BM_LaunchToFirstFrame(benchmark::State& state) {
    TempFolder folder;
    TempFolder runtime;
    if (folder.path.empty() || runtime.path.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::vector<std::string> env = childEnvironment(runtime.path);
    // One launch first: the page cache and Mesa's shader cache warm up as after any
    // earlier run of the game.
    const Launch warm = launchToFirstFrame(folder.path, env);
    if (!warm.ok) {
        state.SkipWithError(warm.error.c_str());
        return;
    }
    Launch last;
    for (auto _ : state) {
        last = launchToFirstFrame(folder.path, env);
        if (!last.ok) {
            state.SkipWithError(last.error.c_str());
            return;
        }
        state.SetIterationTime(last.firstFrame);
    }
    state.counters["first_frame_ms"] = last.firstFrame * 1000;
    state.counters["exit_after_ms"] = (last.exited - last.firstFrame) * 1000;
    state.counters["launch_to_exit_ms"] = last.exited * 1000;
    state.counters["objects_mapped"] = last.objects;
    state.counters["libraries_linked"] = librariesLinked();
}
BENCHMARK(BM_LaunchToFirstFrame)
    ->Iterations(1)
    ->Repetitions(11)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Launch to exit of `--help`: the dynamic loader's work plus a trivial main().
void BM_LaunchToMain(benchmark::State& state) {
    TempFolder runtime;
    const std::vector<std::string> env = childEnvironment(runtime.path);
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const pid_t pid = launch({gameExecutable(), "--help"}, env);
        if (pid < 0) {
            state.SkipWithError("cannot start the game");
            return;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        state.SetIterationTime(secondsSince(start));
    }
}
BENCHMARK(BM_LaunchToMain)
    ->Iterations(1)
    ->Repetitions(11)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

std::vector<std::string> withVariables(std::vector<std::string> env, const std::vector<std::string>& added) {
    env.insert(env.end(), added.begin(), added.end());
    return env;
}

// The bench scene's launch of count sprites to its first frame, ours or the peer's,
// in seconds; 0 when it failed.
double sceneLaunch(bool peer, int count, const std::string& folder, const std::vector<std::string>& env) {
    const std::string sprites = std::to_string(count);
    Launch run;
    if (peer) {
        const char* marker = "peer-first-frame";
        run = launchUntilFileAppears({"/usr/bin/env", "love", BENCH_PEER_DIR, "launch", sprites, folder + "/" + marker},
                                     folder, marker, withVariables(env, {"SDL_AUDIODRIVER=dummy"}));
    } else {
        run = launchUntilFileAppears({gameExecutable(), "--headless", "--size", "480x854", "--frames", "1",
                                      "--screenshot", folder + "/" + kShot, "--resources", BENCH_SCENE_DIR},
                                     folder, kShot, withVariables(env, {"SCENE_SPRITES=" + sprites}));
    }
    return run.ok ? run.firstFrame : 0;
}

// Runs args to its end: its peak resident set in MiB, 0 when it failed.
double peakResidentMiB(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    const pid_t pid = launch(args, env);
    if (pid < 0) return 0;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void printPeerTable() {
    TempFolder folder;
    TempFolder runtime;
    if (folder.path.empty() || runtime.path.empty()) return;
    const bool peer = peerInstalled();
    const std::vector<std::string> env = childEnvironment(runtime.path);
    if (!peer) std::printf("\nThe `love` program is not installed: the peer's figures are 0\n");

    const int launchCount = 1000;
    const int launches = 9;
    std::printf("\nLaunch to first frame, bench scene of %d sprites, headless, ours and the peer's by turns\n"
                "(%d each after one warm-up each), medians and ratio (below 1: ours is faster)\n",
                launchCount, launches);
    sceneLaunch(false, launchCount, folder.path, env);
    if (peer) sceneLaunch(true, launchCount, folder.path, env);
    std::vector<double> ours, theirs;
    for (int i = 0; i < launches; ++i) {
        ours.push_back(sceneLaunch(false, launchCount, folder.path, env) * 1000);
        if (peer) theirs.push_back(sceneLaunch(true, launchCount, folder.path, env) * 1000);
    }
    const double oursMs = median(ours);
    const double peerMs = median(theirs);
    std::printf("%-24s %10s %10s %7s\n", "", "ours", "peer", "ratio");
    std::printf("%-24s %10.1f %10.1f %7.2f\n", "first frame ms", oursMs, peerMs, peerMs > 0 ? oursMs / peerMs : 0.0);
    std::fflush(stdout);

    const int memoryCount = 10000;
    const int frames = 30;
    const int runs = 3;
    std::printf("\nPeak resident memory, bench scene of %d sprites moved for %d frames, headless, ours and\n"
                "the peer's by turns (%d each), MiB medians and ratio (below 1: ours is smaller)\n",
                memoryCount, frames, runs);
    std::printf("%-24s %10s %10s %7s\n", "", "ours", "peer", "ratio");
    const std::string sprites = std::to_string(memoryCount);
    for (const char* mode : {"batch", "draw"}) {
        std::vector<double> oursMiB, peerMiB;
        for (int r = 0; r < runs; ++r) {
            oursMiB.push_back(peakResidentMiB({gameExecutable(), "--headless", "--size", "480x854", "--frames",
                                               std::to_string(frames), "--resources", BENCH_SCENE_DIR},
                                              withVariables(env, {"SCENE_SPRITES=" + sprites,
                                                                  std::string("SCENE_MODE=") + mode})));
            if (peer) {
                peerMiB.push_back(peakResidentMiB({"/usr/bin/env", "love", BENCH_PEER_DIR, mode, sprites,
                                                   "on", std::to_string(frames)},
                                                  withVariables(env, {"SDL_AUDIODRIVER=dummy"})));
            }
        }
        const double o = median(oursMiB);
        const double p = median(peerMiB);
        std::printf("%-24s %10.1f %10.1f %7.2f\n", (std::string("peak MiB, ") + mode).c_str(), o, p,
                    p > 0 ? o / p : 0.0);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const char* peer = std::getenv("STARTUP_BENCH_PEER");
    if (peer == nullptr || std::string(peer) != "0") printPeerTable();
    return 0;
}
