// CrashReporter.h: on a fatal signal, a report in the player's state folder
// ($XDG_STATE_HOME/game-client/GAME/crashes/NAME.txt): the signal, the native
// stack, the script traceback, the last log lines and the versions, with the
// run's input so far beside it (NAME.input) so that a headless run replays it up
// to the crash. Everything is prepared at start; the handler itself only opens,
// reads, writes and renames files.
#ifndef ENGINE_PLATFORM_CRASHREPORTER_H
#define ENGINE_PLATFORM_CRASHREPORTER_H

#include <string>
#include <vector>

class InputRecorder;

class CrashReporter {
public:
    // "$XDG_STATE_HOME/game-client/GAME/crashes/" (~/.local/state when unset).
    static std::string folder();

    // The reports (NAME.txt) written since the last start that called
    // takeNewReports, the oldest first; marks them as told.
    static std::vector<std::string> takeNewReports();

    // Prepares this run's report: its name, the game's folder and the versions it
    // names, and handlers for the fatal signals. The run's input is written to
    // inputPath while it runs (the caller records it there); the report takes that
    // file; those that killed runs left behind are removed. False with error when
    // the folder cannot be made.
    static bool install(const std::string& gameFolder, const std::string& versions, std::string& error);
    // The file the run's input is recorded into for the report, and the recorder
    // that writes it (its frame is the crash's).
    static std::string runInputPath();
    static void setRecorder(const InputRecorder* recorder, const std::string& path);
    // The size of the window the run's input is recorded in: the input's touches are its
    // pixels, so the report's replay command gives the replay that size.
    static void setWindowSize(int width, int height);
    // The game started over in its window (--watch): the run's input, and the frames
    // the report counts, start at that restart, the reload-th.
    static void noteRestart(int reload);
    // The run before a restart (--watch) is being closed, after the file changed
    // (said as the log says it): a crash now is in what the scripts before that save
    // left, and the replay runs the game as saved since. endClosing: it is closed.
    static void noteClosing(int reload, const std::string& changed);
    static void endClosing();
    // Writes the running script's traceback to the fd with write(2) alone (null:
    // no script engine).
    static void setScriptTraceback(void (*writer)(int fd));
    // A normal end: the handlers go, and the run's input file with them.
    static void uninstall();
};

#endif
