// RunLog.h: the log file of a run, kept in the player's state folder so that a
// problem report can carry what the game logged.
#ifndef ENGINE_PLATFORM_RUNLOG_H
#define ENGINE_PLATFORM_RUNLOG_H

#include <string>

class RunLog {
public:
    // How many runs' logs are kept: the new one and the nine before it.
    static const int kKept = 10;

    // "$XDG_STATE_HOME/game-client/GAME/logs/" (~/.local/state when unset), GAME
    // as named by ccSetGameName.
    static std::string folder();

    // Creates a new "YYYY-MM-DD_HH-MM-SS.mmm_PID.log" in folder(), removes the
    // oldest logs beyond kKept (not those of runs still going), and sends every
    // logged line to it. Returns its path, or "" with error saying why no log file
    // is written.
    static std::string open(std::string& error);
    // Stops writing to the file and closes it.
    static void close();
    // The open log's path ("" when none).
    static const std::string& path();
};

#endif
