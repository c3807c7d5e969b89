// LogLines.h: counting the lines of a captured log.
#ifndef TESTS_SUPPORT_LOGLINES_H
#define TESTS_SUPPORT_LOGLINES_H

#include <string>

// How many times `line` stands in `log` as a whole line (log lines end with "\n").
inline int linesOf(const std::string& log, const std::string& line) {
    int count = 0;
    const std::string text = "\n" + log;
    const std::string whole = "\n" + line + "\n";
    for (size_t at = text.find(whole); at != std::string::npos; at = text.find(whole, at + 1)) ++count;
    return count;
}

#endif  // TESTS_SUPPORT_LOGLINES_H
