// ccReportedNames.h: the names a loader has already logged a failure for, or
// already failed to load.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>

// A loader that cannot load a file logs it once per name, so that a scene
// asking for a missing file every frame says so once; a loader may also keep
// the files it failed to read so as not to read them again. The names come
// from scripts and files: one that keeps making up new ones cannot grow the
// record without end, so past a bound it starts again (a name may then be
// logged, or read, again). Nor can long names: the record keeps a 128-bit
// digest of each name, not the name (two names with the same digest, about
// one chance in 2^128, count as one).
class ccReportedNames {
public:
    static constexpr std::size_t kMaxNames = 1024;

    // True the first time name is given (since the last clear), false after.
    bool firstTime(const std::string& name) {
        const Digest digest = digestOf(name);
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_names.size() >= kMaxNames && m_names.count(digest) == 0) m_names.clear();
        return m_names.insert(digest).second;
    }

    // Whether name is in the record; does not add it.
    bool contains(const std::string& name) {
        const Digest digest = digestOf(name);
        std::lock_guard<std::mutex> guard(m_lock);
        return m_names.count(digest) != 0;
    }

    void forget(const std::string& name) {
        const Digest digest = digestOf(name);
        std::lock_guard<std::mutex> guard(m_lock);
        m_names.erase(digest);
    }

    void clear() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_names.clear();
    }

private:
    using Digest = std::pair<std::uint64_t, std::uint64_t>;

    // Two unrelated 64-bit hashes of the bytes: the library's and FNV-1a.
    static Digest digestOf(const std::string& name) {
        std::uint64_t fnv = 14695981039346656037ull;
        for (const char c : name) {
            fnv ^= static_cast<unsigned char>(c);
            fnv *= 1099511628211ull;
        }
        return {static_cast<std::uint64_t>(std::hash<std::string>()(name)), fnv};
    }

    std::mutex m_lock;
    std::set<Digest> m_names;
};
