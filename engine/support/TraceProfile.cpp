// TraceProfile.cpp: writing the trace-event JSON of a run.
#include "support/TraceProfile.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/ccUtf8Check.h"
#include "textures/CCTexture2D.h"

bool TraceProfile::s_on = false;

namespace {

std::FILE* s_file = nullptr;
std::string s_path;
bool s_writeFailed = false;
std::size_t (*s_heapProbe)() = nullptr;

// The events' process and thread: the game has one of each that draws.
constexpr const char* kWhere = "\"pid\":1,\"tid\":1";

// The text as a JSON string's contents. JSON is UTF-8, and a span's name may come
// from a script (a chunk's name is any bytes): a byte that starts no valid
// sequence is written as U+FFFD.
std::string escaped(const char* text) {
    std::string out;
    const std::size_t size = std::strlen(text);
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x80) {
            const std::size_t left = size - static_cast<std::size_t>(p - text);
            const std::size_t length = ccUtf8SequenceLength(reinterpret_cast<const unsigned char*>(p), left);
            if (length == 0) {
                out += "\\ufffd";
            } else {
                out.append(p, length);
                p += length - 1;
            }
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char code[8];
            std::snprintf(code, sizeof(code), "\\u%04x", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void event(const std::string& json) {
    if (s_file == nullptr) return;
    if (std::fputs(",\n", s_file) < 0 || std::fputs(json.c_str(), s_file) < 0) s_writeFailed = true;
}

void counter(const char* name, double ts, double value) {
    char json[256];
    std::snprintf(json, sizeof(json), "{\"name\":\"%s\",\"ph\":\"C\",\"ts\":%.3f,%s,\"args\":{\"%s\":%.0f}}", name, ts,
                  kWhere, name, value);
    event(json);
}

// A run that ends by exit() (a script's os.exit, the engine's own exit on an
// allocation that failed) still leaves a whole profile.
void stopAtExit() {
    std::string ignored;
    TraceProfile::stop(ignored);
}

}  // namespace

bool TraceProfile::start(const std::string& path, std::string& error) {
    std::string ignored;
    stop(ignored);
    s_file = std::fopen(path.c_str(), "w");
    if (s_file == nullptr) {
        error = path + " could not be written: " + std::strerror(errno);
        return false;
    }
    static const bool stopsAtExit = std::atexit(stopAtExit) == 0;
    (void)stopsAtExit;
    s_path = path;
    s_writeFailed = false;
    // Timestamps in microseconds; the first event names the process.
    if (std::fputs("{\"displayTimeUnit\":\"ms\",\"traceEvents\":[\n"
                   "{\"name\":\"process_name\",\"ph\":\"M\",\"pid\":1,\"tid\":1,\"args\":{\"name\":\"game\"}}",
                   s_file) < 0) {
        s_writeFailed = true;
    }
    s_on = true;
    return true;
}

bool TraceProfile::stop(std::string& error) {
    if (s_file == nullptr) return true;
    s_on = false;
    if (std::fputs("\n]}\n", s_file) < 0) s_writeFailed = true;
    if (std::fclose(s_file) != 0) s_writeFailed = true;
    s_file = nullptr;
    if (s_writeFailed) error = s_path + " could not be written in full: " + std::strerror(errno);
    return !s_writeFailed;
}

double TraceProfile::nowMicros() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

void TraceProfile::span(const char* name, double startMicros) {
    if (!s_on) return;
    const double end = nowMicros();
    const std::string json = "{\"name\":\"" + escaped(name) + "\",\"ph\":\"X\",\"ts\":" + std::to_string(startMicros) +
                             ",\"dur\":" + std::to_string(end - startMicros) + "," + kWhere + "}";
    event(json);
}

void TraceProfile::span(const std::string& name, double startMicros) { span(name.c_str(), startMicros); }

void TraceProfile::frameCounters(unsigned int drawCalls, unsigned int quads) {
    if (!s_on) return;
    const double ts = nowMicros();
    counter("draw calls", ts, drawCalls);
    counter("quads", ts, quads);
    counter("Lua heap bytes", ts, s_heapProbe != nullptr ? static_cast<double>(s_heapProbe()) : 0.0);
    counter("texture bytes", ts, static_cast<double>(CCTexture2D::totalTextureBytes()));
}

void TraceProfile::setScriptHeapProbe(std::size_t (*probe)()) { s_heapProbe = probe; }
