// UpdateTestSupport.cpp: temporary folders and tree snapshots.
#include "UpdateTestSupport.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ZipWriter.h"

namespace {

// Records and deletes folder trees, makes folders, and prepares the environment and content for
// download tests. snapshot() starts walk() with an empty relative path, and walk() calls itself
// for each subfolder, filling one shared map keyed by path below the root. TempFolder creates its
// folder on construction and hands it to removeTreeForTest() on destruction. Both recursions use
// lstat, so a link inside a tree is recorded or unlinked itself and its target is left alone.
void walk(const std::string& root, const std::string& relative,
          std::map<std::string, std::string>& out) {
    const std::string dir = relative.empty() ? root : root + "/" + relative;
    DIR* handle = opendir(dir.c_str());
    if (handle == nullptr) {
        return;
    }
    // Names are gathered and the handle closed before descending, so a deep tree does not hold one
    // open folder per level.
    std::vector<std::string> names;
    while (dirent* entry = readdir(handle)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(handle);
    for (const std::string& name : names) {
        const std::string rel = relative.empty() ? name : relative + "/" + name;
        const std::string full = root + "/" + rel;
        struct stat info;
        if (lstat(full.c_str(), &info) != 0) {
            continue;
        }
        if (S_ISLNK(info.st_mode)) {
            char target[PATH_MAX] = {};
            // readlink adds no terminator, so n sets the length; a failed call (-1) records a link
            // with an empty target.
            const ssize_t n = readlink(full.c_str(), target, sizeof target - 1);
            out[rel] = "<link>" + std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
        } else if (S_ISDIR(info.st_mode)) {
            out[rel] = "<dir>";
            walk(root, rel, out);
        } else {
            out[rel] = readFile(full);
        }
    }
}

}  // namespace

TempFolder::TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/game-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable, NUL-terminated buffer.
    // If it fails, m_path stays empty and the destructor removes nothing.
    std::vector<char> templ(pattern.begin(), pattern.end());
    templ.push_back('\0');
    if (mkdtemp(templ.data()) != nullptr) {
        m_path = templ.data();
    }
}

TempFolder::~TempFolder() {
    if (!m_path.empty()) {
        removeTreeForTest(m_path);
    }
}

std::map<std::string, std::string> snapshot(const std::string& root) {
    std::map<std::string, std::string> out;
    walk(root, "", out);
    return out;
}

void removeTreeForTest(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        DIR* handle = opendir(path.c_str());
        std::vector<std::string> names;
        while (handle != nullptr) {
            dirent* entry = readdir(handle);
            if (entry == nullptr) {
                break;
            }
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                names.emplace_back(entry->d_name);
            }
        }
        if (handle != nullptr) {
            closedir(handle);
        }
        for (const std::string& name : names) {
            removeTreeForTest(path + "/" + name);
        }
        chmod(path.c_str(), 0700);
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

bool makeDirs(const std::string& path) {
    // Searching from 1 skips a leading "/": "/a/b" makes "/a", then, with slash at npos, the whole
    // "/a/b".
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
    }
}

void bypassProxies() {
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        unsetenv(name);
    }
    // This changes the whole process's environment, so call it before other threads read it.
    setenv("no_proxy", "*", 1);
}

std::string remoteFile(size_t size) {
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        // The i / 13 term shifts the sequence: byte 26 is 'c' (184 % 26 = 2), not 'a' again. The
        // pattern comes round after 169 bytes.
        body[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
    }
    return body;
}
