// MovieHeapCheck.cpp: plays movies of awkward widths through the movie decoder
// on the C library's own heap, built without the sanitizers as a release build
// is. The frame converter is a library the sanitizers do not instrument, so a
// write of its past the end of a buffer is seen only by the heap's checks
// (run with them on: see CMakeLists.txt), when the block is freed.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "MovieFixture.h"
#include "platform/CCCommon.h"
#include "platform/linux/MovieDecoder.h"

void CCLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

// The engine's log is not linked in: names go to stderr as they are.
std::string ccTextForLog(std::string text) { return text; }

int main() {
    char pattern[] = "/tmp/movie-heap-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 2;
    const std::string dir = pattern;
    const int kWidths[] = {2, 4, 6, 8, 10, 12, 14, 16, 24, 30, 40, 318, 1918};
    int failures = 0;
    for (const int width : kWidths) {
        const std::string path = dir + "/intro.y4m";
        MovieDecoder decoder;
        if (!writeY4mMovie(path, width, 2, 20) || !decoder.open(path)) {
            std::fprintf(stderr, "%dx2: cannot write or open the movie\n", width);
            ++failures;
            continue;
        }
        // As the movie player keeps it: exactly one frame's size, from frame
        // to frame, with other blocks allocated and freed around it.
        std::vector<unsigned char> rgba;
        int frames = 0;
        while (decoder.nextFrame(rgba, nullptr)) {
            std::vector<unsigned char> neighbour(rgba.size());
            ++frames;
        }
        rgba = std::vector<unsigned char>();
        unlink(path.c_str());
        if (frames != 20) {
            std::fprintf(stderr, "%dx2: %d frames of 20\n", width, frames);
            ++failures;
        }
    }
    rmdir(dir.c_str());
    std::printf("%s\n", failures == 0 ? "every movie decoded" : "some movies failed");
    return failures == 0 ? 0 : 1;
}
