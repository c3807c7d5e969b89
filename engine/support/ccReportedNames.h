// ccReportedNames.h: the names a loader has already logged a failure for.
#pragma once

#include <mutex>
#include <set>
#include <string>

// A loader that cannot load a file logs it once per name, so that a scene
// asking for a missing file every frame says so once. The names come from
// scripts: one that keeps making up new ones cannot grow the record without
// end, so past a bound it starts again (a name may then be logged again).
class ccReportedNames {
public:
    static constexpr std::size_t kMaxNames = 1024;

    // True the first time name is given (since the last clear), false after.
    bool firstTime(const std::string& name) {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_names.size() >= kMaxNames && m_names.count(name) == 0) m_names.clear();
        return m_names.insert(name).second;
    }

    void clear() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_names.clear();
    }

private:
    std::mutex m_lock;
    std::set<std::string> m_names;
};
