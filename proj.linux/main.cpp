// main.cpp: the program entry: reads the command line (--help lists it), checks the
// game's folder and starts the application.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include <sys/stat.h>

#include "AppController.h"
#include "AppDelegate.h"
#include "GameReloader.h"
#include "GameSettings.h"
#include "base/CCAutoreleasePool.h"
#include "platform/CCApplication.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/CrashReporter.h"
#include "platform/EAGLView.h"
#include "platform/InputExpectations.h"
#include "platform/InputPlayback.h"
#include "platform/InputRecorder.h"
#include "platform/PlatformWindow.h"
#include "platform/RunLog.h"
#include "support/TraceProfile.h"
#include "support/ccDevMode.h"
#include "support/ccFileSystem.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMaxSide = kPlatformWindowMaxSide;
constexpr long kMaxFrames = INT_MAX;
constexpr const char* kEntryScript = "script/Main.lua";
constexpr int kEntryScriptFailed = 3;

// folder: the game's folder when the command line gave it before asking for help, as an
// installed game's launcher does; empty otherwise.
void printHelp(const char* program, const std::string& folder) {
    if (folder.empty()) {
        std::printf(
            "usage: %s [options] [DIR]\n"
            "Runs a game: its script/Main.lua and resources.\n"
            "\n"
            "  DIR, --resources DIR the game's folder, holding script/Main.lua\n"
            "                       (default: %s)\n",
            program, GAME_DEFAULT_RESOURCES);
    } else {
        // The build's sample folder would be no folder of the player's machine.
        std::printf(
            "usage: %s [options]\n"
            "Runs the game in %s: its script/Main.lua and resources.\n"
            "\n",
            program, folder.c_str());
    }
    std::printf(
        "  --size WxH           window size in pixels, each side 1..%d\n"
        "                       (default: 640x1136, or game.json's window size, scaled\n"
        "                       down to fit the display)\n"
        "  --fullscreen         cover the whole display (default: a window, unless\n"
        "                       game.json's window asks for full screen)\n"
        "  --window             a window, even when game.json asks for full screen\n"
        "  --headless           no window: draw into an off-screen surface\n"
        "                       (default: a window when a display can be opened)\n"
        "  --realtime           headless, draw a frame every frame interval of the clock,\n"
        "                       as a window does (default: as fast as frames are drawn)\n"
        "  --frames N           quit after N frames, 1..%ld (default: run until the\n"
        "                       window is closed)\n"
        "  --screenshot FILE    write the last frame to the PNG file FILE (needs --frames;\n"
        "                       FILE's folder must exist)\n"
        "  --input FILE         play the input in FILE: one event a line, at the start of\n"
        "                       its frame (touch down|move|up|cancel ID X Y, key back|\n"
        "                       menu|backspace|return, key down|up NAME, mouse wheel DX\n"
        "                       DY X Y, mouse down|up BUTTON X Y, mouse move X Y, pad\n"
        "                       connect|disconnect ID, pad down|up ID BUTTON, pad axis\n"
        "                       ID AXIS VALUE, text TEXT, screenshot FILE.png,\n"
        "                       focus lost|gained, resize W H [SECONDS], time\n"
        "                       SECONDS: the game time the frame advances) and\n"
        "                       its checks (expect log TEXT, expect no log TEXT, expect no\n"
        "                       error, expect screenshot FILE.png [TOLERANCE]); a\n"
        "                       regular file of at most %d events and lines of at\n"
        "                       most %d bytes\n"
        "  --update-references  write each reference of an expect screenshot line that\n"
        "                       does not exist from its frame (default: it fails)\n"
        "  --record FILE        write the input the window receives, and each frame's\n"
        "                       game time, to FILE in the format --input reads (FILE's\n"
        "                       folder must exist; a regular file or a new one)\n"
        "  --profile FILE       write a profile of the run to FILE: what each frame spent\n"
        "                       on scheduled script functions, actions, visiting,\n"
        "                       drawing and presenting, and its draw calls, quads, Lua\n"
        "                       heap and texture memory, as trace-event JSON (open it in\n"
        "                       a trace viewer such as Perfetto's; FILE's folder must exist)\n"
        "  --dev                for the game's developer: print writes to standard output\n"
        "                       with the script's place, and a script error is shown on\n"
        "                       screen with its traceback until a key is pressed (or,\n"
        "                       with --watch, a restart without an error)\n"
        "  --watch              restart the game in its window within a second of a file\n"
        "                       under its folder being saved: scenes, caches and the\n"
        "                       script state start afresh (implies --dev)\n"
        "  -h, --help           show this text and exit\n"
        "\n"
        "Each run writes what it logs to a new file in\n"
        "$XDG_STATE_HOME/game-client/GAME/logs/ (~/.local/state when XDG_STATE_HOME is\n"
        "unset; GAME: game.json's id, else the game folder's name); the last %d runs'\n"
        "files are kept.\n"
        "A crash writes a report, with the run's input so far for --input to replay, to\n"
        "$XDG_STATE_HOME/game-client/GAME/crashes/.\n"
        "\n"
        "Without a window, each frame advances game time by exactly one frame interval\n"
        "(or by the input's time lines, headless or not), so the same input gives the\n"
        "same frames every time, and frames follow each other without waiting (unless\n"
        "--realtime); a window otherwise keeps the clock's time.\n"
        "\n"
        "Exit status: 0 after a normal run; 1 when a screenshot, the recording or the\n"
        "profile could not be written, no OpenGL ES 2.0 context could be made or the game\n"
        "folder cannot be watched; 2 for a bad command line, game folder, game.json or\n"
        "input file (its file and line are named); 3 after a headless run whose\n"
        "script/Main.lua did not run to its end; 4 when an expect line of the input\n"
        "failed (each is named with its line at the end).\n",
        kMaxSide, kMaxFrames, static_cast<int>(InputScript::kMaxEvents), static_cast<int>(InputScript::kMaxLineBytes),
        RunLog::kKept);
}

// The options followed by a value of their own.
bool takesValue(const std::string& option) {
    return option == "--resources" || option == "--size" || option == "--frames" || option == "--screenshot" ||
           option == "--input" || option == "--record" || option == "--profile";
}

// A command line error: the message names what was wrong.
int refuse(const char* program, const std::string& message) {
    std::fprintf(stderr, "%s: %s (%s --help lists the options)\n", program, message.c_str(), program);
    return 2;
}

bool parseSide(const char* text, char** end, int& side) {
    errno = 0;
    const long value = std::strtol(text, end, 10);
    if (*end == text || errno == ERANGE || value < 1 || value > kMaxSide) return false;
    side = static_cast<int>(value);
    return true;
}

bool parseSize(const char* text, int& width, int& height) {
    // Digits only: strtol would also take signs and spaces.
    if (text[0] < '0' || text[0] > '9') return false;
    char* end = nullptr;
    int w = 0;
    int h = 0;
    if (!parseSide(text, &end, w) || *end != 'x') return false;
    const char* second = end + 1;
    if (second[0] < '0' || second[0] > '9') return false;
    if (!parseSide(second, &end, h) || *end != '\0') return false;
    width = w;
    height = h;
    return true;
}

bool parseCount(const char* text, long& count) {
    if (text[0] < '0' || text[0] > '9') return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || errno == ERANGE || value < 1 || value > kMaxFrames) return false;
    count = value;
    return true;
}

// A folder as an absolute path, without a trailing separator.
fs::path absoluteFolder(const std::string& given) {
    std::error_code ec;
    fs::path path = fs::absolute(given, ec);
    if (ec) path = given;
    path = path.lexically_normal();
    if (path.filename().empty() && path.has_parent_path() && path != path.root_path()) {
        path = path.parent_path();
    }
    return path;
}

// Why the folder cannot be a game's: empty when it can.
// A folder or file that is there but cannot be reached (no permission to search a folder
// on its path, a loop of symbolic links) is named with the reason, not as missing.
std::string gameFolderProblem(const fs::path& folder) {
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    if (ec && status.type() != fs::file_type::not_found) {
        return "the game folder " + folder.string() + " cannot be reached: " + ec.message();
    }
    if (!fs::exists(status)) return "the game folder " + folder.string() + " does not exist";
    if (!fs::is_directory(status)) return "the game folder " + folder.string() + " is not a folder";
    const fs::path entry = folder / kEntryScript;
    const fs::file_status entryStatus = fs::status(entry, ec);
    if (ec && entryStatus.type() != fs::file_type::not_found) {
        return "the game folder " + folder.string() + ": its " + kEntryScript + " (" + entry.string() +
               ") cannot be reached: " + ec.message();
    }
    if (!fs::is_regular_file(entryStatus)) {
        return "the game folder " + folder.string() + " has no " + kEntryScript + " (" + entry.string() +
               " is missing)";
    }
    return "";
}

// What a crash report says of the client and the game: the game's id and version as its
// game.json gives them (the defaults without one), and its folder.
std::string versionLines(const fs::path& folder, const GameSettings& settings) {
    return std::string("client: game-client ") + GAME_CLIENT_VERSION + "\n" + "game: " + settings.id + " " +
           settings.version + " (" + folder.string() + ")\n";
}

// Why the file (a screenshot, a recording) cannot be written into its folder: empty
// when it can.
std::string outputFolderProblem(const std::string& file) {
    std::string folder;
    std::string reason;
    switch (ccCheckOutputFolder(file, &folder, &reason)) {
        case ccOutputFolder::kMissing: return "the folder " + absoluteFolder(folder).string() + " does not exist";
        case ccOutputFolder::kNotAFolder: return absoluteFolder(folder).string() + " is not a folder";
        case ccOutputFolder::kUnreachable:
            return "the folder " + absoluteFolder(folder).string() + " cannot be reached: " + reason;
        case ccOutputFolder::kUsable: break;
    }
    return "";
}

// Why the run would wait for ever at the file it writes (a screenshot, a profile):
// opening a FIFO to write waits for a reader. Empty when it would not.
std::string waitingOutputProblem(const std::string& file) {
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (!fs::is_fifo(status)) return "";
    return "is " + InputScript::specialFileKind(status) + ": writing to it would wait for a reader";
}

// Whether the two names lead to one file: the same file through ./, a symbolic or a
// hard link, or a file not written yet named two ways.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    std::error_code ecA;
    std::error_code ecB;
    const fs::path first = fs::weakly_canonical(fs::absolute(a, ecA), ecA);
    const fs::path second = fs::weakly_canonical(fs::absolute(b, ecB), ecB);
    return !ecA && !ecB && first == second;
}

// Why the run would overwrite a file it reads or writes (the input file, the recording)
// with one it writes later: empty when it would not.
std::string overwriteProblem(const std::string& output, const std::string& inputPath, const std::string& recordPath) {
    if (!inputPath.empty() && sameFile(output, inputPath)) return "is the input file: it would be overwritten";
    if (!recordPath.empty() && sameFile(output, recordPath)) {
        return "is the recording (--record '" + recordPath + "'): it would be overwritten";
    }
    return "";
}

// The references of the input's expect screenshot lines, to find a screenshot the run
// would write over one of them: by each one's full path and, for a reference that
// exists, by its file (a hard link names it too).
class References {
public:
    explicit References(const InputScript& script) {
        for (const InputEvent& check : script.expectations()) {
            if (check.check != InputEvent::Check::Screenshot) continue;
            const Place place = placeOf(check.text);
            if (!place.path.empty()) m_byPath.emplace(place.path, &check);
            if (place.exists) m_byFile.emplace(place.file, &check);
        }
    }

    // Why writing the file would overwrite a reference: empty when it would not.
    std::string problem(const std::string& output) const {
        if (m_byPath.empty() && m_byFile.empty()) return "";
        const Place place = placeOf(output);
        auto found = m_byPath.find(place.path);
        const InputEvent* check = found != m_byPath.end() ? found->second : nullptr;
        if (check == nullptr && place.exists) {
            const auto byFile = m_byFile.find(place.file);
            if (byFile != m_byFile.end()) check = byFile->second;
        }
        if (check == nullptr) return "";
        return "is the reference of line " + std::to_string(check->line) + " (expect screenshot " + check->text +
               "): it would be overwritten";
    }

private:
    struct Place {
        std::string path;
        std::pair<dev_t, ino_t> file{};
        bool exists = false;
    };
    static Place placeOf(const std::string& name) {
        Place place;
        std::error_code ec;
        const fs::path path = fs::weakly_canonical(fs::absolute(name, ec), ec);
        if (!ec) place.path = path.string();
        struct stat status {};
        if (::stat(name.c_str(), &status) == 0) {
            place.file = {status.st_dev, status.st_ino};
            place.exists = true;
        }
        return place;
    }

    std::map<std::string, const InputEvent*> m_byPath;
    std::map<std::pair<dev_t, ino_t>, const InputEvent*> m_byFile;
};

// What the run under way was asked for: a script that ends the process itself
// (os.exit) leaves main in the middle of the run, and its checks and pictures would go
// unjudged, the exit status being the script's own (0 for a plain os.exit()).
struct RunUnderWay {
    InputExpectations* checks = nullptr;  // null without expect lines
    const InputPlayback* input = nullptr;  // null without an input file
    bool picture = false;                  // --screenshot
    bool recording = false;                // --record: ended with the frames that replay it
};
const RunUnderWay* s_runUnderWay = nullptr;

// At exit during the run: it is judged as a run that ended early, whose frames after the
// last one drawn never were. A picture not written or a check failed ends the process
// with the status such a run ends with (1, else that of failed checks) instead of the
// script's; after the run loop, a status it ended with that is not 0 stands.
void judgeRunAtExit() {
    const RunUnderWay* run = s_runUnderWay;
    s_runUnderWay = nullptr;
    if (run == nullptr) return;
    long drawn = 0;
    const CCApplication::RunLoopState state = CCApplication::runLoopState(&drawn);
    int status = 0;
    if (state == CCApplication::RunLoopState::kEnded) {
        status = CCApplication::finishRunLoopAtExit();
    } else {
        const std::string when = drawn > 0 ? "after frame " + std::to_string(drawn) : "before the first frame";
        std::fprintf(stderr, "engine: the run was ended by exit() (a script's os.exit, say) %s\n", when.c_str());
        if (state == CCApplication::RunLoopState::kUnderWay) {
            status = CCApplication::finishRunLoopAtExit();
        } else {
            // Ended while the game started (its script/Main.lua): no frame was drawn.
            if (run->input != nullptr && !run->input->finish(0)) status = 1;
            if (run->picture) {
                std::fprintf(stderr, "engine: screenshot not written: the run was ended before the first frame\n");
                status = 1;
            }
            if (run->checks != nullptr && !run->checks->finish(0) && status == 0) {
                status = CCApplication::kExpectationsFailed;
            }
        }
    }
    if (status == 0) return;
    // The exit handlers left (registered before this one) do not run: the profile,
    // whole whatever ends the run, is ended here.
    std::string ignored;
    TraceProfile::stop(ignored);
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string name = argc > 0 ? fs::path(argv[0]).filename().string() : "game";
    const char* program = name.c_str();
    LaunchOptions options;
    std::string inputPath;
    std::string recordPath;
    std::string profilePath;
    bool watch = false;
    std::string resources = GAME_DEFAULT_RESOURCES;
    bool resourcesGiven = false;
    bool updateReferences = false;
    bool fullscreenGiven = false;
    bool windowGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (takesValue(arg) && i + 1 >= argc) return refuse(program, arg + " needs a value");
        if (arg == "-h" || arg == "--help") {
            printHelp(program, resourcesGiven ? absoluteFolder(resources).string() : "");
            return 0;
        } else if (arg == "--resources") {
            if (resourcesGiven) return refuse(program, "the game folder is given twice");
            resources = argv[++i];
            resourcesGiven = true;
            if (resources.empty()) return refuse(program, "--resources needs a folder");
        } else if (arg == "--size") {
            const char* value = argv[++i];
            if (!parseSize(value, options.width, options.height)) {
                return refuse(program, std::string("--size '") + value + "' is not WxH with each side 1.." +
                                           std::to_string(kMaxSide) + ", for example 640x1136");
            }
            options.sizeGiven = true;
        } else if (arg == "--profile") {
            if (!profilePath.empty()) return refuse(program, "--profile is given twice");
            profilePath = argv[++i];
            if (profilePath.empty()) return refuse(program, "--profile needs a file name");
        } else if (arg == "--dev") {
            ccSetDevMode(true);
        } else if (arg == "--watch") {
            watch = true;
            ccSetDevMode(true);
        } else if (arg == "--fullscreen") {
            fullscreenGiven = true;
        } else if (arg == "--window") {
            windowGiven = true;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--realtime") {
            options.realtime = true;
        } else if (arg == "--frames") {
            const char* value = argv[++i];
            if (!parseCount(value, options.frames)) {
                return refuse(program, std::string("--frames '") + value + "' is not a whole number 1.." +
                                           std::to_string(kMaxFrames));
            }
        } else if (arg == "--screenshot") {
            if (!options.screenshot.empty()) return refuse(program, "--screenshot is given twice");
            options.screenshot = argv[++i];
            if (options.screenshot.empty()) return refuse(program, "--screenshot needs a file name");
        } else if (arg == "--input") {
            if (!inputPath.empty()) return refuse(program, "--input is given twice");
            inputPath = argv[++i];
            if (inputPath.empty()) return refuse(program, "--input needs a file name");
        } else if (arg == "--update-references") {
            updateReferences = true;
        } else if (arg == "--record") {
            if (!recordPath.empty()) return refuse(program, "--record is given twice");
            recordPath = argv[++i];
            if (recordPath.empty()) return refuse(program, "--record needs a file name");
        } else if (arg.size() > 1 && arg[0] == '-') {
            // --size=640x1136: the option is known, its value goes after a space.
            const std::size_t equals = arg.find('=');
            const std::string option = arg.substr(0, equals);
            if (equals != std::string::npos && takesValue(option)) {
                return refuse(program, "'" + arg + "': " + option + " takes its value after a space, " + option +
                                           " " + arg.substr(equals + 1));
            }
            return refuse(program, "unknown option '" + arg + "'");
        } else if (!resourcesGiven) {
            // `game DIR`: the folder alone, as with --resources.
            if (arg.empty()) return refuse(program, "the game folder '' is empty: give the game's folder");
            resources = arg;
            resourcesGiven = true;
        } else {
            return refuse(program, "unexpected argument '" + arg + "'" +
                                       (resourcesGiven ? ": the game folder is already given" : ""));
        }
    }
    if (fullscreenGiven && windowGiven) return refuse(program, "--fullscreen and --window: give one of them");
    if (!options.screenshot.empty() && options.frames == 0) {
        return refuse(program, "--screenshot needs --frames");
    }
    if (updateReferences && inputPath.empty()) {
        return refuse(program, "--update-references needs --input (its expect screenshot lines name the references)");
    }
    if (!options.screenshot.empty()) {
        // Found out now rather than when the picture is written, after the whole run.
        const std::string problem = outputFolderProblem(options.screenshot);
        if (!problem.empty()) return refuse(program, "--screenshot '" + options.screenshot + "': " + problem);
        if (const std::string waits = waitingOutputProblem(options.screenshot); !waits.empty()) {
            return refuse(program, "--screenshot '" + options.screenshot + "' " + waits);
        }
    }
    if (!recordPath.empty()) {
        const std::string problem = outputFolderProblem(recordPath);
        if (!problem.empty()) return refuse(program, "--record '" + recordPath + "': " + problem);
        std::error_code ec;
        const fs::file_status status = fs::status(recordPath, ec);
        if (fs::is_directory(status)) return refuse(program, "--record '" + recordPath + "' is a folder");
        // Opening a FIFO to write waits for a reader: found out now, not by a run that hangs.
        if (fs::exists(status) && !fs::is_regular_file(status)) {
            return refuse(program, "--record '" + recordPath + "' is " + InputScript::specialFileKind(status) +
                                       ": a recording is written to a regular file or a new one");
        }
    }
    if (!profilePath.empty()) {
        const std::string problem = outputFolderProblem(profilePath);
        if (!problem.empty()) return refuse(program, "--profile '" + profilePath + "': " + problem);
        if (fs::is_directory(profilePath)) return refuse(program, "--profile '" + profilePath + "' is a folder");
        if (const std::string waits = waitingOutputProblem(profilePath); !waits.empty()) {
            return refuse(program, "--profile '" + profilePath + "' " + waits);
        }
    }
    // What the run writes must not overwrite the input it plays (a recording is
    // emptied when the run starts, before a single event of it is played), nor the
    // recording it writes.
    if (!recordPath.empty()) {
        if (const std::string problem = overwriteProblem(recordPath, inputPath, ""); !problem.empty()) {
            return refuse(program, "--record '" + recordPath + "' " + problem);
        }
    }
    if (!options.screenshot.empty()) {
        if (const std::string problem = overwriteProblem(options.screenshot, inputPath, recordPath); !problem.empty()) {
            return refuse(program, "--screenshot '" + options.screenshot + "' " + problem);
        }
    }
    if (!profilePath.empty()) {
        if (const std::string problem = overwriteProblem(profilePath, inputPath, recordPath); !problem.empty()) {
            return refuse(program, "--profile '" + profilePath + "' " + problem);
        }
        if (!options.screenshot.empty() && sameFile(profilePath, options.screenshot)) {
            return refuse(program, "--profile '" + profilePath + "' is the screenshot (--screenshot '" +
                                       options.screenshot + "'): one would overwrite the other");
        }
    }
    // A mistake in the input is found before anything runs, not at its frame.
    InputPlayback input;
    if (!inputPath.empty()) {
        std::string error;
        if (!input.load(inputPath, error)) {
            std::fprintf(stderr, "%s: %s\n", program, error.c_str());
            return 2;
        }
        // A screenshot over a reference would make the check compare the run with itself
        // from the next run on.
        const References references(input.script());
        if (!options.screenshot.empty()) {
            if (const std::string problem = references.problem(options.screenshot); !problem.empty()) {
                return refuse(program, "--screenshot '" + options.screenshot + "' " + problem);
            }
        }
        // The recording and the profile are emptied when the run starts: the reference
        // would be gone before its check.
        if (!recordPath.empty()) {
            if (const std::string problem = references.problem(recordPath); !problem.empty()) {
                return refuse(program, "--record '" + recordPath + "' " + problem);
            }
        }
        if (!profilePath.empty()) {
            if (const std::string problem = references.problem(profilePath); !problem.empty()) {
                return refuse(program, "--profile '" + profilePath + "' " + problem);
            }
        }
        // The difference from a reference, written when its frame differs, would replace
        // another reference, the input file or the recording.
        for (const InputEvent& check : input.script().expectations()) {
            if (check.check != InputEvent::Check::Screenshot) continue;
            const std::string difference = InputExpectations::differencePath(check.text);
            std::string problem = overwriteProblem(difference, inputPath, recordPath);
            if (problem.empty()) problem = references.problem(difference);
            if (problem.empty()) continue;
            std::fprintf(stderr, "%s: %s:%d: expect screenshot %s: its difference %s %s\n", program,
                         inputPath.c_str(), check.line, check.text.c_str(), difference.c_str(), problem.c_str());
            return 2;
        }
        for (const InputEvent& event : input.script().events()) {
            if (event.kind != InputEvent::Kind::Screenshot) continue;
            std::string problem = overwriteProblem(event.text, inputPath, recordPath);
            if (problem.empty() && !profilePath.empty() && sameFile(event.text, profilePath)) {
                problem = "is the profile (--profile '" + profilePath + "'): one would overwrite the other";
            }
            if (problem.empty()) problem = references.problem(event.text);
            if (problem.empty()) continue;
            std::fprintf(stderr, "%s: %s:%d: screenshot %s %s\n", program, inputPath.c_str(), event.line,
                         event.text.c_str(), problem.c_str());
            return 2;
        }
        options.input = &input;
    }
    // Watches the log from the start: what script/Main.lua logs counts.
    std::unique_ptr<InputExpectations> expectations;
    if (!input.script().expectations().empty()) {
        expectations = std::make_unique<InputExpectations>(input.script(), updateReferences);
        options.expectations = expectations.get();
    }

    // Refused before any window opens: a black window over a missing game helps nobody.
    const fs::path folder = absoluteFolder(resources);
    const std::string problem = gameFolderProblem(folder);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s: %s\n", program, problem.c_str());
        return 2;
    }
    // The game's own settings are its defaults; the command line has the last word.
    GameSettings settings;
    if (std::string error; !loadGameSettings(folder.string(), settings, error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 2;
    }
    options.title = settings.title;
    if (!options.sizeGiven) {
        options.width = settings.width;
        options.height = settings.height;
    }
    options.fullscreen = fullscreenGiven || (settings.fullscreen && !windowGiven);
    options.resizable = settings.resizable;
    options.icon = std::move(settings.iconPixels);
    options.iconWidth = settings.iconWidth;
    options.iconHeight = settings.iconHeight;

    // Opened (and emptied) only once everything else was found right, and before the
    // run leaves anything of its own (its log, its input for a crash report): a file
    // that cannot be written ends it here, as one that could not be written in full
    // ends it after the run.
    InputRecorder recorder;
    if (!recordPath.empty()) {
        std::string error;
        if (!recorder.open(recordPath, error)) {
            std::fprintf(stderr, "%s: --record: %s\n", program, error.c_str());
            return 1;
        }
        options.recorder = &recorder;
    }
    if (!profilePath.empty()) {
        if (std::string error; !TraceProfile::start(profilePath, error)) {
            std::fprintf(stderr, "%s: --profile: %s\n", program, error.c_str());
            std::string ignored;
            recorder.close(ignored);
            return 1;
        }
    }

    CCFileUtils::setResourceRoot(folder.string());
    // Settings and writable files are the game's own: another game's folder
    // holds its own. An installed game's folder is named by its id, so a game that
    // gives one keeps the same folders in development and installed.
    const std::string folderName = folder.filename().empty() ? folder.string() : folder.filename().string();
    ccSetGameName(settings.idGiven ? settings.id : folderName);
    // A player's problem report can carry this run's log; a run that cannot
    // write one still runs.
    if (std::string error; RunLog::open(error).empty()) {
        std::fprintf(stderr, "%s: no log file for this run: %s\n", program, error.c_str());
    }
    for (const std::string& report : CrashReporter::takeNewReports()) {
        CCLog("a crash report is waiting: %s (the .input file beside it replays the run up to the crash)",
              report.c_str());
    }
    // A crash leaves a report with the run's input so far: without --record, the
    // input is recorded for the report alone, and dropped after a normal end.
    InputRecorder crashInput;
    if (std::string error; CrashReporter::install(folder.string(), versionLines(folder, settings), error)) {
        if (options.recorder != nullptr) {
            CrashReporter::setRecorder(&recorder, recordPath);
        } else if (crashInput.open(CrashReporter::runInputPath(), error)) {
            options.recorder = &crashInput;
            CrashReporter::setRecorder(&crashInput, CrashReporter::runInputPath());
        }
    } else {
        std::fprintf(stderr, "%s: no crash reports for this run: %s\n", program, error.c_str());
    }

    int status = 0;
    {
        AppDelegate app;
        GameReloader reloader(app);
        // A watch that cannot start ends the run before it starts, and the run still
        // drops what it left for a crash report below.
        std::string watchError;
        if (watch && !reloader.watch(folder.string(), watchError)) {
            std::fprintf(stderr, "%s: --watch: %s\n", program, watchError.c_str());
            status = 1;
        } else if (watch) {
            // What the run writes into the game's folder is no save of the developer's.
            if (!options.screenshot.empty()) reloader.ignoreOwnFile(options.screenshot);
            for (const InputEvent& event : input.script().events()) {
                if (event.kind == InputEvent::Kind::Screenshot) reloader.ignoreOwnFile(event.text);
            }
            for (const InputEvent& check : input.script().expectations()) {
                if (check.check != InputEvent::Check::Screenshot) continue;
                reloader.ignoreOwnFile(check.text);
                reloader.ignoreOwnFile(InputExpectations::differencePath(check.text));
            }
            options.beforeFrame = [&reloader] { reloader.poll(); };
            // The scripts the run before the restart ran are gone (saved over): a crash
            // from here on replays from a first start of the game as it is now, with
            // the input since the restart. (A --record recording is the developer's
            // own and goes on.)
            reloader.setRestartListener([&] {
                if (options.recorder != &crashInput) return;
                const EAGLView* view = EAGLView::sharedEGLView();
                if (view == nullptr) return;
                const int width = static_cast<int>(view->frame().size.width);
                const int height = static_cast<int>(view->frame().size.height);
                const std::string size = std::to_string(width) + "x" + std::to_string(height);
                std::string error;
                if (!crashInput.startOver("input recorded in a " + size + " window since the game's restart (reload " +
                                              std::to_string(reloader.reloads()) + "): replay it at that size (--size " +
                                              size + ")",
                                          error)) {
                    CCLog("%s", error.c_str());
                    return;
                }
                CrashReporter::setWindowSize(width, height);
                CrashReporter::noteRestart(reloader.reloads());
            });
        }
        if (status == 0) {
            RunUnderWay run;
            run.checks = expectations.get();
            run.input = options.input;
            run.picture = !options.screenshot.empty();
            run.recording = !recordPath.empty();
            if (run.checks != nullptr || run.input != nullptr || run.picture || run.recording) s_runUnderWay = &run;
            static const bool judgedAtExit = std::atexit(judgeRunAtExit) == 0;
            (void)judgedAtExit;
            status = runApplication(options);
            s_runUnderWay = nullptr;
            // Nobody watches a headless run: its status is how a failed start shows.
            // It comes before failed expectations: those of a game that did not start say little.
            const bool checked = status == 0 || status == CCApplication::kExpectationsFailed;
            if (checked && EAGLView::isHeadless() && !app.entryScriptCompleted()) {
                status = kEntryScriptFailed;
            }
        }
    }
    // The run ended without a crash: its input for a report is of no use.
    CrashReporter::uninstall();
    std::string ignored;
    crashInput.close(ignored);
    if (std::string error; !recorder.close(error)) {
        std::fprintf(stderr, "%s: --record: %s\n", program, error.c_str());
        if (status == 0) status = 1;
    }
    if (std::string error; !TraceProfile::stop(error)) {
        std::fprintf(stderr, "%s: --profile: %s\n", program, error.c_str());
        if (status == 0) status = 1;
    }
    CCPoolManager::purgePoolManager();
    RunLog::close();
    return status;
}
