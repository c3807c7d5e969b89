// main.cpp: the program entry: reads the command line and starts the application.
//   --resources DIR   the game's resources (default: the bundled sample game)
//   --size WxH        window size (default 640x1136)
//   --headless        no window: draw into an off-screen surface
//   --frames N        quit after N frames
//   --screenshot F    write the last frame to the PNG file F
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AppController.h"
#include "AppDelegate.h"
#include "base/CCAutoreleasePool.h"
#include "platform/CCFileUtils.h"

namespace {

void usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--resources DIR] [--size WxH] [--headless] [--frames N] "
                 "[--screenshot FILE.png]\n",
                 program);
}

bool parseSize(const char* text, int& width, int& height) {
    int w = 0;
    int h = 0;
    char extra = 0;
    if (std::sscanf(text, "%dx%d%c", &w, &h, &extra) != 2) return false;
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return false;
    width = w;
    height = h;
    return true;
}

bool parseCount(const char* text, long& count) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value <= 0) return false;
    count = value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    LaunchOptions options;
    std::string resources = GAME_DEFAULT_RESOURCES;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--resources" && hasValue) {
            resources = argv[++i];
        } else if (arg == "--size" && hasValue) {
            if (!parseSize(argv[++i], options.width, options.height)) {
                std::fprintf(stderr, "--size wants WxH, for example 640x1136\n");
                return 2;
            }
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--frames" && hasValue) {
            if (!parseCount(argv[++i], options.frames)) {
                std::fprintf(stderr, "--frames wants a positive number\n");
                return 2;
            }
        } else if (arg == "--screenshot" && hasValue) {
            options.screenshot = argv[++i];
        } else {
            usage(argv[0]);
            return 2;
        }
    }
    if (!options.screenshot.empty() && options.frames == 0) {
        std::fprintf(stderr, "--screenshot needs --frames\n");
        return 2;
    }

    CCFileUtils::setResourceRoot(resources);

    int status = 0;
    {
        AppDelegate app;
        status = runApplication(options);
    }
    CCPoolManager::purgePoolManager();
    return status;
}
