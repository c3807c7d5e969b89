// CCCommon.cpp: the engine's log lines.
#include "platform/CCCommon.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "script_support/CCScriptSupport.h"
#include "support/ccFileSystem.h"
#include "support/ccNumberText.h"
#include "support/ccReportedNames.h"

namespace {

std::mutex s_observerMutex;
CCLogObserver s_observer = nullptr;
void* s_observerContext = nullptr;

void tellObserver(const char* data, size_t size) {
    std::lock_guard<std::mutex> lock(s_observerMutex);
    if (s_observer != nullptr) s_observer(data, size, s_observerContext);
}

// The run's log file (-1: none). Held across each write to it, so that once
// ccSetLogFile returns no thread still writes to the old descriptor: its
// owner closes it then, and the number goes to the next file opened.
std::mutex s_logFileMutex;
int s_logFile = -1;
// The most a log file takes: some lines follow outside input one for one (each
// frame a server sends, say), and the file is on the player's disk.
constexpr std::size_t kCCLogFileLimit = std::size_t{64} << 20;
// The bytes written to the log file so far; past the limit it takes no more
// lines.
std::size_t s_logFileWritten = 0;
bool s_logFileFull = false;

// Under s_logFileMutex: the line, or, when it would take the file past its
// limit, one last line that says the file is full.
void writeToLogFile(const char* data, size_t size) {
    if (s_logFile < 0 || s_logFileFull) return;
    if (size <= kCCLogFileLimit - s_logFileWritten) {
        ccWriteAll(s_logFile, data, size);
        s_logFileWritten += size;
        return;
    }
    char notice[160];
    const int length = snprintf(notice, sizeof notice,
                                "Engine: the log file reached its limit of %zu bytes; the rest of this run's lines go "
                                "to standard output only\n",
                                kCCLogFileLimit);
    if (length > 0) ccWriteAll(s_logFile, notice, std::min(static_cast<size_t>(length), sizeof notice - 1));
    s_logFileFull = true;
}

// The last bytes logged, a ring: a crash report carries them.
char s_tail[8192];
size_t s_tailEnd = 0;  // where the next byte goes
bool s_tailFull = false;

// Lines come from several threads; the crash handler only reads.
std::mutex s_tailMutex;

void keepTail(const char* data, size_t size) {
    std::lock_guard<std::mutex> lock(s_tailMutex);
    for (size_t i = 0; i < size; ++i) {
        s_tail[s_tailEnd++] = data[i];
        if (s_tailEnd == sizeof(s_tail)) {
            s_tailEnd = 0;
            s_tailFull = true;
        }
    }
}

// One write per line, retried on short writes, so lines from several threads
// do not interleave and a full pipe does not drop the tail.
void writeAll(const char* data, size_t size) {
    tellObserver(data, size);
    fflush(stdout);  // keep order with anything printed through stdio
    ccWriteAll(STDOUT_FILENO, data, size);
    {
        std::lock_guard<std::mutex> lock(s_logFileMutex);
        writeToLogFile(data, size);
    }
    keepTail(data, size);
}

// "Engine: ", the formatted message, then place (when not empty) and a line
// break, as one write.
void logLine(const char* place, const char* pszFormat, va_list ap) {
    static const char kPrefix[] = "Engine: ";
    const size_t prefixLen = sizeof(kPrefix) - 1;
    char line[sizeof(kPrefix) - 1 + kMaxLogLen + 1];
    memcpy(line, kPrefix, prefixLen);

    char* message = line + prefixLen;
    memset(message, 0, kMaxLogLen);
    if (pszFormat != nullptr) {
        // Numbers with a point, whatever locale a script set.
        const ccCNumbersScope cNumbers;
        vsnprintf(message, kMaxLogLen, pszFormat, ap);
    }
    size_t len = prefixLen + strlen(message);
    if (place != nullptr && *place != '\0') {
        len += static_cast<size_t>(snprintf(line + len, kMaxLogLen - (len - prefixLen), " (called at %s)", place));
        len = std::min(len, prefixLen + kMaxLogLen - 1);
    }
    line[len++] = '\n';
    writeAll(line, len);
}

}  // namespace

void ccSetLogFile(int fd) {
    std::lock_guard<std::mutex> lock(s_logFileMutex);
    s_logFile = fd;
    s_logFileWritten = 0;
    s_logFileFull = false;
}

void ccWriteLogTail(int fd) {
    if (s_tailFull) {
        // From the first whole line after the oldest byte.
        size_t from = s_tailEnd;
        while (from < sizeof(s_tail) && s_tail[from] != '\n') ++from;
        if (from < sizeof(s_tail)) ccWriteAll(fd, s_tail + from + 1, sizeof(s_tail) - from - 1);
    }
    ccWriteAll(fd, s_tail, s_tailEnd);
}

std::string ccTextForLog(std::string text) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return text;
}

void CCLog(const char* pszFormat, ...) {
    va_list ap;
    va_start(ap, pszFormat);
    logLine(nullptr, pszFormat, ap);
    va_end(ap);
}

void CCLogCall(const char* pszFormat, ...) {
    CCScriptEngineProtocol* engine = currentScriptEngine();
    const std::string place = engine != nullptr ? engine->currentScriptPlace() : std::string();
    va_list ap;
    va_start(ap, pszFormat);
    logLine(place.c_str(), pszFormat, ap);
    va_end(ap);
}

void CCLogCallOncePerPlace(const char* pszFormat, ...) {
    static ccReportedNames said;
    CCScriptEngineProtocol* engine = currentScriptEngine();
    const std::string place = engine != nullptr ? engine->currentScriptPlace() : std::string();
    if (!place.empty() && !said.firstTime(place + '\n' + (pszFormat != nullptr ? pszFormat : ""))) return;
    va_list ap;
    va_start(ap, pszFormat);
    logLine(place.c_str(), pszFormat, ap);
    va_end(ap);
}

void CCLuaLog(const char* pszText) { CCLuaLog(pszText, pszText != nullptr ? std::strlen(pszText) : 0); }

void CCLuaLog(const char* text, size_t size) {
    std::string line(text != nullptr ? text : "", text != nullptr ? size : 0);
    line += '\n';
    writeAll(line.data(), line.size());
}

void CCSetLogObserver(CCLogObserver observer, void* context) {
    std::lock_guard<std::mutex> lock(s_observerMutex);
    s_observer = observer;
    s_observerContext = context;
}
