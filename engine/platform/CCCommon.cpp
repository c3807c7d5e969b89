// CCCommon.cpp: the engine's log lines.
#include "platform/CCCommon.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// One write per line, retried on short writes, so lines from several threads
// do not interleave and a full pipe does not drop the tail.
void writeAll(const char* data, size_t size) {
    fflush(stdout);  // keep order with anything printed through stdio
    while (size > 0) {
        const ssize_t n = write(STDOUT_FILENO, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace

void CCLog(const char* pszFormat, ...) {
    static const char kPrefix[] = "Engine: ";
    const size_t prefixLen = sizeof(kPrefix) - 1;
    char line[sizeof(kPrefix) - 1 + kMaxLogLen + 1];
    memcpy(line, kPrefix, prefixLen);

    char* message = line + prefixLen;
    memset(message, 0, kMaxLogLen);
    if (pszFormat != nullptr) {
        va_list ap;
        va_start(ap, pszFormat);
        vsnprintf(message, kMaxLogLen, pszFormat, ap);
        va_end(ap);
    }
    size_t len = prefixLen + strlen(message);
    line[len++] = '\n';
    writeAll(line, len);
}

void CCLuaLog(const char* pszText) {
    std::string line = pszText != nullptr ? pszText : "";
    line += '\n';
    writeAll(line.data(), line.size());
}
