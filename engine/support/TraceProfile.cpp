// TraceProfile.cpp: writing the trace-event JSON of a run.
#include "support/TraceProfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/ccFileSystem.h"
#include "support/ccUtf8Check.h"
#include "textures/CCTexture2D.h"

bool TraceProfile::s_on = false;

namespace {

// The events go through a buffer of this file's own rather than stdio's, so that a
// crash can still write what the buffer holds and end the JSON with calls that are
// safe in a signal handler. s_used counts only whole events: one being added when
// the crash comes is left out. s_written is how much of the buffer reached the file.
int s_fd = -1;
char s_buffer[64 * 1024];
volatile std::size_t s_used = 0;
volatile std::size_t s_written = 0;
std::string s_path;
bool s_writeFailed = false;
int s_writeError = 0;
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

void flushBuffer() {
    if (s_fd < 0) return;
    if (s_used > 0 && !ccWriteAll(s_fd, s_buffer, s_used, &s_written)) {
        s_writeFailed = true;
        s_writeError = errno;
    }
    s_used = 0;
    s_written = 0;
}

void append(const char* text, std::size_t size) {
    if (s_fd < 0) return;
    if (s_used + size > sizeof(s_buffer)) flushBuffer();
    if (size > sizeof(s_buffer)) {
        if (!ccWriteAll(s_fd, text, size, nullptr)) {
            s_writeFailed = true;
            s_writeError = errno;
        }
        return;
    }
    std::memcpy(s_buffer + s_used, text, size);
    s_used = s_used + size;
}

void event(const std::string& json) {
    const std::string entry = ",\n" + json;
    append(entry.c_str(), entry.size());
}

// The number with that many decimals, with a point whatever the C locale says (a
// script may set one that writes a comma, which JSON does not take).
std::string fixed(double value, int decimals) {
    char text[64];
    const std::to_chars_result result =
        std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("0");
}

void counter(const char* name, double ts, double value) {
    event(std::string("{\"name\":\"") + name + "\",\"ph\":\"C\",\"ts\":" + fixed(ts, 3) + "," + kWhere +
          ",\"args\":{\"" + name + "\":" + fixed(value, 0) + "}}");
}

// A run that ends by exit() (a script's os.exit, the engine's own exit on an
// allocation that failed) still leaves a whole profile.
void stopAtExit() {
    std::string ignored;
    TraceProfile::stop(ignored);
}

constexpr char kEnd[] = "\n]}\n";

}  // namespace

bool TraceProfile::start(const std::string& path, std::string& error) {
    std::string ignored;
    stop(ignored);
    // Emptied only once it is known that no other run of the game writes it: two runs
    // writing one file each at their own place leave JSON that no viewer reads.
    s_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (s_fd < 0) {
        error = path + " could not be written: " + std::strerror(errno);
        return false;
    }
    // Only a file is one: runs writing to a device (/dev/null, their terminal) each
    // write their own stream. (A file system that keeps no locks writes the profile
    // all the same.)
    struct stat status {};
    const bool regular = ::fstat(s_fd, &status) == 0 && S_ISREG(status.st_mode);
    if (regular && ::flock(s_fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(s_fd);
        s_fd = -1;
        error = path + " is being written by another run of the game: give each run a profile of its own";
        return false;
    }
    if (regular && ::ftruncate(s_fd, 0) != 0) {
        error = path + " could not be written: " + std::strerror(errno);
        ::close(s_fd);
        s_fd = -1;
        return false;
    }
    static const bool stopsAtExit = std::atexit(stopAtExit) == 0;
    (void)stopsAtExit;
    s_path = path;
    s_writeFailed = false;
    s_writeError = 0;
    s_used = 0;
    s_written = 0;
    // Timestamps in microseconds; the first event names the process.
    static const char kStart[] =
        "{\"displayTimeUnit\":\"ms\",\"traceEvents\":[\n"
        "{\"name\":\"process_name\",\"ph\":\"M\",\"pid\":1,\"tid\":1,\"args\":{\"name\":\"game\"}}";
    append(kStart, sizeof(kStart) - 1);
    s_on = true;
    return true;
}

bool TraceProfile::stop(std::string& error) {
    if (s_fd < 0) return true;
    s_on = false;
    append(kEnd, sizeof(kEnd) - 1);
    flushBuffer();
    if (::close(s_fd) != 0 && !s_writeFailed) {
        s_writeFailed = true;
        s_writeError = errno;
    }
    s_fd = -1;
    if (s_writeFailed) error = s_path + " could not be written in full: " + std::strerror(s_writeError);
    return !s_writeFailed;
}

void TraceProfile::finishAfterCrash() {
    const int fd = s_fd;
    if (fd < 0) return;
    s_on = false;
    s_fd = -1;
    const std::size_t from = s_written;
    const std::size_t used = s_used;
    if (used > from) ccWriteAll(fd, s_buffer + from, used - from, nullptr);
    ccWriteAll(fd, kEnd, sizeof(kEnd) - 1, nullptr);
    ::close(fd);
}

double TraceProfile::nowMicros() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

void TraceProfile::span(const char* name, double startMicros) {
    if (!s_on) return;
    const double end = nowMicros();
    const std::string json = "{\"name\":\"" + escaped(name) + "\",\"ph\":\"X\",\"ts\":" + fixed(startMicros, 6) +
                             ",\"dur\":" + fixed(end - startMicros, 6) + "," + kWhere + "}";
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
