// RunLog.cpp: the log file of a run and the pruning of old ones.
#include "platform/RunLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/CCCommon.h"
#include "support/ccFileSystem.h"

namespace {

int s_fd = -1;
std::string s_path;

// Names sort in the order the runs started.
std::string timestampName() {
    return ccLocalTimestamp(true) + "_" + std::to_string(static_cast<int>(getpid())) + ".log";
}

// Whether the log file is that of a run still going: the process its name ends with
// holds it open. Several runs of a game at once (a game's checks run side by side, a
// window beside them) each write their own until they end.
bool isOfARunningRun(const std::string& folder, const std::string& name) {
    const size_t start = name.rfind('_');
    const size_t end = name.size() - 4;  // ".log"
    if (start == std::string::npos || start + 1 >= end || end - start - 1 > 9) return false;
    const std::string digits = name.substr(start + 1, end - start - 1);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
    return ccProcessHoldsFile(std::stol(digits), folder + name);
}

// Removes the oldest ".log" files of the folder until `keep` are left; the
// newest (by name) are kept, and always the run's own file, own: after the clock
// was turned back, others may be named later than it. The file of a run still
// going is not removed: it would take the rest of that run's lines with it.
void prune(const std::string& folder, const std::string& own, size_t keep) {
    namespace fs = std::filesystem;
    std::vector<std::string> logs;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& file = it->path();
        const std::string name = file.filename().string();
        if (file.extension() == ".log" && name != own && it->is_regular_file(ec)) logs.push_back(name);
    }
    if (keep > 0) --keep;  // the run's own
    if (logs.size() <= keep) return;
    std::sort(logs.begin(), logs.end());
    for (size_t i = 0; i + keep < logs.size(); ++i) {
        if (!isOfARunningRun(folder, logs[i])) fs::remove(folder + logs[i], ec);
    }
}

}  // namespace

std::string RunLog::folder() { return ccXdgGameDirectory("XDG_STATE_HOME", ".local/state") + "logs/"; }

std::string RunLog::open(std::string& error) {
    close();
    const std::string dir = folder();
    if (!ccCreateDirectories(dir)) {
        error = "the log folder " + dir + " could not be made: " + std::strerror(errno);
        return "";
    }
    const std::string name = timestampName();
    const std::string path = dir + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "the log file " + path + " could not be made: " + std::strerror(errno);
        return "";
    }
    s_fd = fd;
    s_path = path;
    prune(dir, name, kKept);
    ccSetLogFile(fd);
    return path;
}

void RunLog::close() {
    if (s_fd < 0) return;
    ccSetLogFile(-1);
    ::close(s_fd);
    s_fd = -1;
    s_path.clear();
}

const std::string& RunLog::path() { return s_path; }
