// RuntimeFolder.cpp: the runtime folder when the environment names none.
#include "platform/linux/RuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

// A folder that only this user can reach: a real folder (not a link), owned by this
// user, with no access for the group or others.
bool isPrivateFolder(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return false;
    return S_ISDIR(status.st_mode) && status.st_uid == ::getuid() && (status.st_mode & 077) == 0;
}

}  // namespace

std::string ensureRuntimeFolder() {
    if (const char* set = std::getenv("XDG_RUNTIME_DIR")) return set;
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    std::string folder = base + "/game-runtime-" + std::to_string(static_cast<long>(::getuid()));
    ::mkdir(folder.c_str(), 0700);
    if (!isPrivateFolder(folder)) {
        std::vector<char> name(folder.begin(), folder.end());
        const char suffix[] = "-XXXXXX";
        name.insert(name.end(), suffix, suffix + sizeof suffix);  // with its terminating zero
        if (::mkdtemp(name.data()) == nullptr) return "";
        folder = name.data();
    }
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 0);
    return folder;
}
