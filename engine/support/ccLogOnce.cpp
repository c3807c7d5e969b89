// ccLogOnce.cpp: the record of the data-file lines already logged.
#include "support/ccLogOnce.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/CCCommon.h"
#include "support/ccReportedNames.h"

namespace {

ccReportedNames& saidLines() {
    static ccReportedNames lines;
    return lines;
}

}  // namespace

bool CCLogOnce(const char* format, ...) {
    if (format == nullptr) return false;
    va_list ap;
    va_start(ap, format);
    va_list again;
    va_copy(again, ap);
    const int length = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    std::string line;
    if (length > 0) {
        std::vector<char> text(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        line.assign(text.data(), static_cast<std::size_t>(length));
    }
    va_end(again);
    if (!saidLines().firstTime(line)) return false;
    CCLog("%s", line.c_str());
    return true;
}

void CCLogOnceForgetAll() { saidLines().clear(); }
