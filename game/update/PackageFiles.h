// PackageFiles.h: what the installer and the archive reader share: the block
// their reads take, the reason they hand back, and the folders they make.
#ifndef GAME_UPDATE_PACKAGEFILES_H
#define GAME_UPDATE_PACKAGEFILES_H

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace package_files {

const size_t kBlockSize = 4096;

inline bool fail(std::string* error, const std::string& why) {
    if (error) {
        *error = why;
    }
    return false;
}

inline std::string errnoText() {
    return std::strerror(errno);
}

inline bool isRealDirectory(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// 0755 whatever the umask, without changing the umask: it is process-wide and
// other threads create files meanwhile.
inline bool makeDirectory(const std::string& path) {
    if (mkdir(path.c_str(), 0755) == 0) {
        return chmod(path.c_str(), 0755) == 0;
    }
    return errno == EEXIST && isRealDirectory(path);
}

}  // namespace package_files

#endif
