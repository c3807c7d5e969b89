// FolderWatcher.cpp: the folder watcher on inotify.
#include "platform/FolderWatcher.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// An editor saves by writing in place, or by writing a new file and moving it over
// the old one; a folder made, moved in or removed changes what is there too.
constexpr uint32_t kEvents =
    IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ATTRIB;

// Why a folder could not be watched. The system counts the folders every program of
// the user watches against one limit, and says "no space left" when it is reached.
std::string watchErrorText(int error) {
    if (error == ENOSPC) {
        return "the system's limit of watched folders is reached (fs.inotify.max_user_watches; "
               "other programs' watches count too)";
    }
    return std::strerror(error);
}

}  // namespace

FolderWatcher::~FolderWatcher() {
    if (m_fd >= 0) close(m_fd);
}

bool FolderWatcher::watch(const std::string& root, std::string& error) {
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        error = std::string("no file watch could be started: ") + std::strerror(errno);
        return false;
    }
    m_root = root;
    if (!m_root.empty() && m_root.back() == '/') m_root.pop_back();
    addFolder("");
    if (m_folders.empty()) {
        error = "the folder " + m_root + " cannot be watched: " + watchErrorText(m_watchError);
        return false;
    }
    return true;
}

std::string FolderWatcher::takeProblems() {
    if (m_unwatched.empty()) return "";
    const std::pair<std::string, int> first = m_unwatched.front();
    const size_t count = m_unwatched.size();
    m_unwatched.clear();
    return (count == 1 ? std::string("a folder") : std::to_string(count) + " folders") + " under " + m_root +
           " cannot be watched, so saves in " + (count == 1 ? "it" : "them") + " restart nothing: " + first.first +
           (count == 1 ? "" : " (the first)") + ": " + watchErrorText(first.second);
}

void FolderWatcher::addFolder(const std::string& relative, std::set<std::string>* files) {
    namespace fs = std::filesystem;
    const std::string path = relative.empty() ? m_root : m_root + "/" + relative;
    // The root may be a link; a folder below it is watched only as itself. One
    // swapped for a link after it was made (its creation is read later) would
    // otherwise lead the watch out of the game's folder, or back into it under
    // another name. The root moved away is no longer the game's folder.
    const uint32_t follow = relative.empty() ? IN_MOVE_SELF : IN_DONT_FOLLOW;
    const int wd = inotify_add_watch(m_fd, path.c_str(), kEvents | IN_ONLYDIR | follow);
    if (wd >= 0 && relative.empty()) {
        struct stat status {};
        m_rootKnown = ::stat(path.c_str(), &status) == 0;
        m_rootFolder = {status.st_dev, status.st_ino};
    }
    if (wd < 0) {
        m_watchError = errno;
        // A folder gone again, or swapped for a file or a link, is no folder of the
        // game's to watch; any other one is, and saves in it would go unseen.
        if (!relative.empty() && m_watchError != ENOENT && m_watchError != ENOTDIR) {
            m_unwatched.emplace_back(relative, m_watchError);
        }
        return;
    }
    m_folders[wd] = relative;
    std::error_code ec;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string below = relative.empty() ? name : relative + "/" + name;
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            addFolder(below, files);
        } else if (files != nullptr) {
            files->insert(below);
        }
    }
}

void FolderWatcher::dropFolder(const std::string& relative) {
    for (auto it = m_folders.begin(); it != m_folders.end();) {
        const std::string& folder = it->second;
        const bool below = folder.compare(0, relative.size(), relative) == 0 &&
                           (folder.size() == relative.size() || folder[relative.size()] == '/');
        if (below) {
            inotify_rm_watch(m_fd, it->first);
            it = m_folders.erase(it);
        } else {
            ++it;
        }
    }
}

void FolderWatcher::dropAll() {
    for (const auto& watched : m_folders) inotify_rm_watch(m_fd, watched.first);
    m_folders.clear();
    m_rootGone = true;
}

std::set<std::string> FolderWatcher::takeChanges() {
    std::set<std::string> changed;
    if (m_fd < 0) return changed;
    alignas(inotify_event) char buffer[16 * 1024];
    bool overflowed = false;
    for (;;) {
        const ssize_t n = read(m_fd, buffer, sizeof(buffer));
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                overflowed = true;
                continue;
            }
            const auto folder = m_folders.find(event->wd);
            if (folder == m_folders.end()) continue;
            // The game's folder itself removed or moved away: nothing under it is the
            // game's any more, until a folder is at its path again.
            if (folder->second.empty() && (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))) {
                dropAll();
                continue;
            }
            if (event->mask & IN_IGNORED) {
                m_folders.erase(folder);
                continue;
            }
            const std::string name = event->len > 0 ? event->name : "";
            const std::string relative = folder->second.empty() ? name : folder->second + "/" + name;
            if (!name.empty()) changed.insert(relative);
            // A folder moved away: what is saved in it is no longer the game's (if it
            // moved within the game, its arrival below watches it under its new name).
            if ((event->mask & IN_ISDIR) && (event->mask & IN_MOVED_FROM) && !name.empty()) dropFolder(relative);
            // A folder made or moved in: what is saved into it counts too.
            if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO))) addFolder(relative);
        }
    }
    // The path given leads to another folder than the one watched: a link (the game's
    // folder, or one on its path) pointed elsewhere, as a tool that switches builds
    // does. The folder watched is no longer the game's, which is the new one; no
    // event of either says so.
    if (!m_rootGone && m_rootKnown) {
        struct stat status {};
        if (::stat(m_root.c_str(), &status) != 0 ||
            std::make_pair(status.st_dev, status.st_ino) != m_rootFolder) {
            dropAll();
        }
    }
    // More changes came than the system queues, and those past them were dropped:
    // a folder made among them is found by looking at every folder again.
    if (overflowed && !m_rootGone) addFolder("");
    if (m_rootGone) {
        addFolder("", &changed);
        m_rootGone = m_folders.empty();
    }
    return changed;
}
