// ccLogOnce.cpp: the record of the data-file lines already logged.
#include "support/ccLogOnce.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/CCCommon.h"
#include "support/ccNumberText.h"
#include "support/ccReportedNames.h"

namespace {

// Built on first use, so a line can be logged even while other static objects are being
// constructed. CCLogOnce, CCLogCallOnce and CCDataFileLog share it: a line said through one is
// silent through the others.
ccReportedNames& saidLines() {
    static ccReportedNames lines;
    return lines;
}

std::string formatted(const char* format, va_list ap) {
    // Numbers with a point, whatever locale a script set.
    const ccCNumbersScope cNumbers;
    // The measuring pass uses up ap, so the copy for the writing pass must be taken before it.
    va_list again;
    va_copy(again, ap);
    const int length = std::vsnprintf(nullptr, 0, format, ap);
    std::string text;
    // A negative length is a formatting error; it gives the empty text, as a zero length does.
    if (length > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, again);
        text.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(again);
    return text;
}

bool logOnce(const std::string& line) {
    // The record is keyed on the raw line, before ccTextForLog changes it.
    if (!saidLines().firstTime(line)) return false;
    // Names in these lines come from files and scripts: a line break in one
    // must not start a line of its own.
    CCLog("%s", ccTextForLog(line).c_str());
    return true;
}

}  // namespace

bool CCLogOnce(const char* format, ...) {
    if (format == nullptr) return false;
    va_list ap;
    va_start(ap, format);
    const std::string line = formatted(format, ap);
    va_end(ap);
    return logOnce(line);
}

bool CCLogCallOnce(const char* format, ...) {
    if (format == nullptr) return false;
    va_list ap;
    va_start(ap, format);
    const std::string line = formatted(format, ap);
    va_end(ap);
    if (!saidLines().firstTime(line)) return false;
    CCLogCall("%s", ccTextForLog(line).c_str());
    return true;
}

void CCLogOnceForgetAll() { saidLines().clear(); }

CCDataFileLog::CCDataFileLog(std::string prefix) : m_prefix(std::move(prefix)) {}

CCDataFileLog::~CCDataFileLog() {
    // With 25 mistakes, say passed on 20, so this reports 5 more.
    if (m_mistakes > kMaxLines) {
        logOnce(m_prefix + ": " + std::to_string(m_mistakes - kMaxLines) + " more mistakes not shown");
    }
}

void CCDataFileLog::say(const char* format, ...) {
    // Counted before the checks, so mistakes past the limit, already logged elsewhere or with a
    // null format still count.
    ++m_mistakes;
    if (m_mistakes > kMaxLines || format == nullptr) return;
    va_list ap;
    va_start(ap, format);
    const std::string message = formatted(format, ap);
    va_end(ap);
    logOnce(m_prefix + ": " + message);
}
