// ccReportedNames.h: the names a loader has already logged a failure for, or
// already failed to load.
#pragma once

#include <mutex>
#include <set>
#include <string>

// A loader that cannot load a file logs it once per name, so that a scene
// asking for a missing file every frame says so once; a loader may also keep
// the files it failed to read so as not to read them again. The names come
// from scripts: one that keeps making up new ones cannot grow the record
// without end, so past a bound it starts again (a name may then be logged, or
// read, again).
class ccReportedNames {
public:
    static constexpr std::size_t kMaxNames = 1024;

    // True the first time name is given (since the last clear), false after.
    bool firstTime(const std::string& name) {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_names.size() >= kMaxNames && m_names.count(name) == 0) m_names.clear();
        return m_names.insert(name).second;
    }

    // Whether name is in the record; does not add it.
    bool contains(const std::string& name) {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_names.count(name) != 0;
    }

    void forget(const std::string& name) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_names.erase(name);
    }

    void clear() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_names.clear();
    }

private:
    std::mutex m_lock;
    std::set<std::string> m_names;
};
