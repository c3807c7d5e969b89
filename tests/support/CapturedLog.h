// CapturedLog.h: what the engine logs while a test looks, through the log
// observer. Watching starts with the object and ends with it; one watches at a
// time.
#ifndef TESTS_SUPPORT_CAPTUREDLOG_H
#define TESTS_SUPPORT_CAPTUREDLOG_H

#include <ostream>
#include <string>

#include "platform/CCCommon.h"

class CapturedLog {
public:
    CapturedLog() { CCSetLogObserver(&CapturedLog::onLog, this); }
    ~CapturedLog() { CCSetLogObserver(nullptr, nullptr); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    // Whether a line logged since the start (or the last clear) contains `part`.
    bool has(const std::string& part) const { return m_text.find(part) != std::string::npos; }
    const std::string& text() const { return m_text; }
    void clear() { m_text.clear(); }

    friend std::ostream& operator<<(std::ostream& out, const CapturedLog& log) { return out << log.m_text; }

private:
    static void onLog(const char* text, unsigned long size, void* context) {
        static_cast<CapturedLog*>(context)->m_text.append(text, size);
    }

    std::string m_text;
};

#endif  // TESTS_SUPPORT_CAPTUREDLOG_H
