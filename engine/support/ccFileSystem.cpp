// ccFileSystem.cpp: XDG folders, directory creation and atomic writes.
#include "support/ccFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

const char* const kCCApplicationFolderName = "game-client";

namespace {

// Empty until a usable name is set; ccXdgGameDirectory then returns the application's folder
// itself.
std::string s_gameName;

// What the temporary files of atomic writes of path are named, before their
// 6 random characters: path + ".tmp-", the file's name cut to what a folder
// entry can hold (NAME_MAX bytes) with the 11 characters added.
std::string temporaryPrefix(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t kAdded = 11;  // ".tmp-XXXXXX"
    // With a NAME_MAX of 255, a name of 250 bytes is cut to 244, so that the temporary name is
    // exactly 255 long.
    const std::size_t nameLength = std::min<std::size_t>(path.size() - nameStart, NAME_MAX - kAdded);
    return path.substr(0, nameStart + nameLength) + ".tmp-";
}

// A folder that only this user can reach: a real folder (not a link), owned by this
// user, with no access for the group or others.
bool isPrivateFolder(const std::string& path) {
    struct stat status {};
    // lstat looks at a link itself, so a link to a private folder does not pass.
    if (lstat(path.c_str(), &status) != 0) return false;
    return S_ISDIR(status.st_mode) && status.st_uid == getuid() && (status.st_mode & 077) == 0;
}

// Relative values are passed over, as they would make the folder depend on the working directory.
std::string homeDirectory() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    if (const passwd* entry = getpwuid(getuid())) {
        if (entry->pw_dir != nullptr && entry->pw_dir[0] == '/') return entry->pw_dir;
    }
    static const std::string standIn = ccPrivateHomeStandIn();
    return standIn;
}

}  // namespace

std::string ccTemporaryFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
}

std::string ccPrivateTemporaryFolder(const std::string& name) {
    std::string folder = ccTemporaryFolder() + "/" + name;
    // The result is ignored because the folder may exist from an earlier run; the check that
    // follows decides whether it can be used.
    mkdir(folder.c_str(), 0700);
    if (!isPrivateFolder(folder)) {
        // Someone else's, a link, a file, or open to others: anything in it could have
        // been planted there.
        std::vector<char> made(folder.begin(), folder.end());
        const char suffix[] = "-XXXXXX";
        made.insert(made.end(), suffix, suffix + sizeof suffix);  // with its terminating zero
        // mkdtemp fills in the X characters in place, so it needs a writable, zero-terminated
        // copy. When it fails, ccPrivateHomeStandIn reads the errno it left.
        if (mkdtemp(made.data()) == nullptr) return "";
        folder = made.data();
    }
    return folder;
}

// The user's number in the name keeps users of one machine apart and lets a later run find the
// same folder again.
std::string ccPrivateHomeStandIn() {
    const std::string name =
        std::string(kCCApplicationFolderName) + "-home-" + std::to_string(static_cast<long>(getuid()));
    const std::string folder = ccPrivateTemporaryFolder(name);
    if (folder.empty()) {
        // Saved at once, before later calls can change errno.
        const int error = errno;
        std::fprintf(stderr, "engine: no home folder (HOME is not set and the user has no entry), and no private "
                             "folder could be made in %s: %s; the game's files cannot be kept\n",
                     ccTemporaryFolder().c_str(), std::strerror(error));
        // No folder can be made under /dev/null, even by root: every write fails.
        return "/dev/null";
    }
    const std::string named = ccTemporaryFolder() + "/" + name;
    if (folder != named) {
        std::fprintf(stderr, "engine: no home folder (HOME is not set and the user has no entry), and %s is not a "
                             "private folder of this user; the game's files go to %s for this run only\n",
                     named.c_str(), folder.c_str());
    }
    return folder;
}

// The result ends in a slash, so callers can append a file name directly. With the variable set to
// "/x/cfg" it is "/x/cfg/game-client/".
std::string ccXdgApplicationDirectory(const char* envName, const char* homeFallback) {
    std::string base;
    const char* value = envName != nullptr ? std::getenv(envName) : nullptr;
    // The XDG rules ignore relative values.
    if (value != nullptr && value[0] == '/') {
        base = value;
    } else {
        base = homeDirectory() + "/" + homeFallback;
    }
    if (base.empty() || base.back() != '/') base += '/';
    return base + kCCApplicationFolderName + "/";
}

void ccSetGameName(const std::string& name) {
    // The name becomes one path component. A slash or ".." would lead to some other folder, so
    // such a name is dropped and the application's folder is used.
    const bool oneFolder = !name.empty() && name != "." && name != ".." &&
                           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
    s_gameName = oneFolder ? name : std::string();
}

std::string ccXdgGameDirectory(const char* envName, const char* homeFallback) {
    const std::string application = ccXdgApplicationDirectory(envName, homeFallback);
    return s_gameName.empty() ? application : application + s_gameName + "/";
}

// write may take only part of the data, so the loop continues from where it stopped. Progress is
// stored in done after each piece, which lets TraceProfile::finishAfterCrash carry on from there
// when a signal interrupts a flush.
bool ccWriteAll(int fd, const char* data, std::size_t size, volatile std::size_t* done) {
    std::size_t at = 0;
    while (at < size) {
        const ssize_t n = write(fd, data + at, size - at);
        if (n < 0 && errno == EINTR) continue;
        // A result of zero counts as failure too, or the loop might never end.
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
        if (done != nullptr) *done = at;
    }
    return true;
}

// Makes each leading part in turn: "/a/b" tries "/a", then "/a/b". Parts made before a failure
// remain.
bool ccCreateDirectories(const std::string& dir) {
    if (dir.empty()) return false;
    std::string partial;
    std::size_t pos = 0;
    while (pos <= dir.size()) {
        std::size_t slash = dir.find('/', pos);
        if (slash == std::string::npos) slash = dir.size();
        partial = dir.substr(0, slash);
        if (!partial.empty()) {
            if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
        pos = slash + 1;
    }
    struct stat st;
    // EEXIST is also reported when a plain file has the name, so the final path is checked to be a
    // folder.
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Waits until the lock is free. On failure m_fd is -1 and m_error holds the reason. The lock file
// is created if needed and never removed here.
ccFileLock::ccFileLock(const std::string& path)
    : m_fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)), m_error(m_fd < 0 ? errno : 0) {
    if (m_fd < 0) return;
    int locked;
    do {
        // A signal can interrupt the wait, which is then resumed.
        locked = flock(m_fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        m_error = errno;
        close(m_fd);
        m_fd = -1;
    }
}

ccFileLock::~ccFileLock() {
    // Closing the descriptor releases the lock.
    if (m_fd >= 0) close(m_fd);
}

// The data goes to a temporary file in the same folder, which is then renamed over the target.
// Readers see the old contents or the new, not a mixture, and a failure before the rename leaves
// the old file alone.
bool ccWriteFileAtomically(const std::string& path, const void* data, std::size_t size) {
    if (path.empty() || path.back() == '/' || (data == nullptr && size > 0)) return false;
    std::string pattern = temporaryPrefix(path) + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) return false;

    bool ok = ccWriteAll(fd, static_cast<const char*>(data), size);
    // mkstemp makes the file private; settings and downloads are ordinary files.
    if (ok) ok = fchmod(fd, 0644) == 0;
    // The data must reach the disk before the rename, or a system crash could leave the final name
    // on an incomplete file.
    if (ok) ok = fsync(fd) == 0;
    // close can report a late write error, so its result counts as well.
    if (close(fd) != 0) ok = false;
    if (ok) ok = std::rename(name.data(), path.c_str()) == 0;
    if (!ok) unlink(name.data());
    return ok;
}

// Clears what ccWriteFileAtomically leaves behind when the process dies before the rename. A path
// without a slash is ignored.
void ccRemoveStaleTemporaryFiles(const std::string& path, int olderThanSeconds) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 >= path.size()) return;
    const std::string dir = path.substr(0, slash + 1);
    const std::string prefix = temporaryPrefix(path).substr(slash + 1);
    DIR* handle = opendir(dir.c_str());
    if (handle == nullptr) return;
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(handle)) {
        const std::string name = entry->d_name;
        // Only the exact prefix followed by 6 characters matches, so the target and similarly
        // named files are kept.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        struct stat st;
        const std::string full = dir + name;
        if (lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // A young file may belong to a write still in progress in another process.
        if (now - st.st_mtime < olderThanSeconds) continue;
        unlink(full.c_str());
    }
    closedir(handle);
}

// Looks through the process's open descriptors under /proc. If they cannot be listed, the answer
// is false, the same as when the file is not held.
bool ccProcessHoldsFile(long pid, const std::string& path) {
    namespace fs = std::filesystem;
    struct stat file {};
    if (pid <= 0 || ::stat(path.c_str(), &file) != 0) return false;
    std::error_code ec;
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), last; !ec && it != last;
         it.increment(ec)) {
        struct stat open {};
        // Device and inode identify the file, so it is found even when it was opened under another
        // name.
        if (::stat(it->path().c_str(), &open) == 0 && open.st_dev == file.st_dev && open.st_ino == file.st_ino) {
            return true;
        }
    }
    return false;
}

std::string ccLocalTimestamp(bool milliseconds) {
    timeval now{};
    gettimeofday(&now, nullptr);
    const time_t seconds = now.tv_sec;
    tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions.
    const int length = std::snprintf(text, sizeof(text), "%04d-%02d-%02d_%02d-%02d-%02d", local.tm_year + 1900,
                                     local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    if (milliseconds && length > 0) {
        // Microseconds are cut to milliseconds, not rounded: 42900 gives ".042".
        std::snprintf(text + length, sizeof(text) - static_cast<size_t>(length), ".%03d",
                      static_cast<int>(now.tv_usec / 1000));
    }
    return text;
}

ccOutputFolder ccCheckOutputFolder(const std::string& file, std::string* folder, std::string* reason) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(file).parent_path();
    // A bare file name has no parent path and means the current folder.
    if (dir.empty()) dir = ".";
    if (folder != nullptr) *folder = dir.string();
    std::error_code ec;
    const fs::file_status status = fs::status(dir, ec);
    // A missing folder may set ec as well, but it has its own result below.
    if (ec && status.type() != fs::file_type::not_found) {
        if (reason != nullptr) *reason = ec.message();
        return ccOutputFolder::kUnreachable;
    }
    if (!fs::exists(status)) return ccOutputFolder::kMissing;
    if (!fs::is_directory(status)) return ccOutputFolder::kNotAFolder;
    return ccOutputFolder::kUsable;
}

// Drops repeated slashes and "./" components by text alone: "a/./b//c" becomes "a/b/c".
std::string ccTidyPath(const std::string& path) {
    if (path.find("//") == std::string::npos && path.find("./") == std::string::npos) return path;
    std::string tidy;
    tidy.reserve(path.size());
    for (std::size_t i = 0; i < path.size();) {
        if (path[i] == '/' && !tidy.empty() && tidy.back() == '/') {
            // "./" is dropped only at the start of a component, so the end of "../" is kept.
            ++i;
        } else if (path.compare(i, 2, "./") == 0 && (tidy.empty() || tidy.back() == '/')) {
            i += 2;
        } else {
            tidy += path[i++];
        }
    }
    return tidy;
}
