// PeerRun.cpp: the peer program found and its scenes run through a pipe.
#include "PeerRun.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Asks the shell whether `love` can be found, and runs a scene with it as a child process whose
// piped standard output is scanned for one figure.
bool peerInstalled() { return std::system("command -v love >/dev/null 2>&1") == 0; }

double peerFigure(const std::string& folder, const std::vector<std::string>& args, const std::string& key,
                  int timeoutSeconds) {
    std::string command = "SDL_VIDEODRIVER=" + std::string(std::getenv("DISPLAY") != nullptr ? "x11" : "offscreen") +
                          " SDL_AUDIODRIVER=dummy ";
    if (timeoutSeconds > 0) command += "timeout " + std::to_string(timeoutSeconds) + " ";
    command += "love '" + folder + "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    command += " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return 0;
    const std::string prefix = key + " ";
    char line[256];
    double value = 0;
    while (std::fgets(line, sizeof(line), pipe) != nullptr) {
        // The prefix ends in a space, so key "load_ms" takes 12.5 from "load_ms 12.5" but ignores
        // "load_ms_max 20". A later match overwrites an earlier one.
        if (std::strncmp(line, prefix.c_str(), prefix.size()) == 0) value = std::strtod(line + prefix.size(), nullptr);
    }
    pclose(pipe);
    return value;
}
