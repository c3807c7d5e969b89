// FolderWatcher.h: notices files saved under a folder (game --watch), without
// blocking: the run loop asks between frames.
#ifndef ENGINE_PLATFORM_FOLDERWATCHER_H
#define ENGINE_PLATFORM_FOLDERWATCHER_H

#include <sys/types.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class FolderWatcher {
public:
    FolderWatcher() = default;
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // Watches root and every folder below it (folders made later too). False with
    // error saying why when it cannot.
    bool watch(const std::string& root, std::string& error);
    // The files (paths relative to root) written, created, moved or removed since
    // the last call; empty when none. Never blocks. When the root folder was removed or
    // moved away, or its path leads to another folder (a link pointed elsewhere), and a
    // folder is at its path again, it is watched from then on and every file in it is
    // named.
    std::set<std::string> takeChanges();
    // Whether the root folder was removed or moved away, and no folder is at its path
    // yet (as takeChanges last found).
    bool isRootGone() const { return m_rootGone; }
    // The folders below root that could not be watched since the last call (the
    // system's limit of watched folders reached, a folder that may not be read), said
    // in one line: how many, the first with why; empty when every one is watched.
    std::string takeProblems();

private:
    // Watches the folder (relative to root) and those below it; names the files found
    // in them into files when given.
    void addFolder(const std::string& relative, std::set<std::string>* files = nullptr);
    // Stops watching the folder (relative to root, not root itself) and those below it.
    void dropFolder(const std::string& relative);
    // Stops watching every folder: the root is gone.
    void dropAll();

    int m_fd = -1;
    std::string m_root;
    std::map<int, std::string> m_folders;  // watch descriptor -> folder relative to root ("" for root)
    bool m_rootGone = false;
    // The folder watched as root (device, inode), to tell when its path leads elsewhere.
    std::pair<dev_t, ino_t> m_rootFolder{};
    bool m_rootKnown = false;
    // The folders addFolder could not watch since the last takeProblems, and why.
    std::vector<std::pair<std::string, int>> m_unwatched;
    int m_watchError = 0;  // errno of the last watch that failed
};

#endif
