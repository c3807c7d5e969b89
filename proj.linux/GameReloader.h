// GameReloader.h: restarts the game in its window when a file under its folder
// is saved (game --watch): the scenes end, the game's services start over
// (GameServices::reset), the engine's caches are dropped and a fresh script
// state runs script/Main.lua again.
#ifndef PROJ_LINUX_GAMERELOADER_H
#define PROJ_LINUX_GAMERELOADER_H

#include <functional>
#include <set>
#include <string>
#include <utility>

#include "platform/FolderWatcher.h"

class AppDelegate;

class GameReloader {
public:
    // An editor's save is several writes (a temporary file, a rename, the
    // attributes): the restart waits for this much quiet after the last one.
    static constexpr double kQuietSeconds = 0.15;
    // Saves that never pause that long (a tool that writes a file again and again)
    // restart the game all the same this long after the first of them.
    static constexpr double kLongestWaitSeconds = 0.5;

    explicit GameReloader(AppDelegate& app) : m_app(app) {}

    // Watches the game's folder; false with error saying why it cannot.
    bool watch(const std::string& folder, std::string& error);
    // A file the run itself writes (a screenshot, a reference picture or its
    // difference picture): written into the game's folder, it restarts nothing, as no
    // developer saved it, nor does the temporary file it is written into first. Called
    // once the folder is watched.
    void ignoreOwnFile(const std::string& path);
    // Between frames: restarts the game once the files saved have been quiet for
    // kQuietSeconds, or kLongestWaitSeconds after the first of them.
    void poll();
    // How many restarts were done.
    int reloads() const { return m_reloads; }
    // Called at each restart once the last run is closed, before the new one's
    // scripts run.
    void setRestartListener(std::function<void()> listener) { m_onRestart = std::move(listener); }

private:
    void reload();
    void tellUnwatched();
    // Whether the changed path (relative to the folder) is one of the run's own files.
    bool isOwnFile(const std::string& path) const;

    AppDelegate& m_app;
    FolderWatcher m_watcher;
    std::string m_folder;
    bool m_toldGone = false;
    std::set<std::string> m_changed;
    // The run's own files in the game's folder, relative to it.
    std::set<std::string> m_ownFiles;
    double m_lastChange = 0;
    double m_firstChange = 0;  // of those not restarted for yet
    int m_reloads = 0;
    std::function<void()> m_onRestart;
};

#endif
