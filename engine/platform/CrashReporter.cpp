// CrashReporter.cpp: the fatal-signal handler and the reports it writes.
#include "platform/CrashReporter.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/CCCommon.h"
#include "platform/InputRecorder.h"
#include "support/ccDevMode.h"
#include "support/TraceProfile.h"
#include "support/ccFileSystem.h"

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Everything the handler writes is made before: it may not allocate.
char s_reportPath[4096];
char s_reportInput[4096];
char s_runInput[4096];
std::string s_runInputPath;
std::string s_header;  // client, game and versions, then the replay command's start
std::string s_replayCommand;  // "CLIENT FOLDER --headless [--size WxH] [--dev] --input FILE --frames ", quoted for a shell
std::string s_replayProgram;  // the client's executable, by its full path, quoted for a shell
std::string s_replayFolder;   // the game folder, quoted for a shell
std::string s_replaySize;     // " --size WxH", or empty before the window is known
std::string s_restart;        // a line on the last restart of the game in its window, or empty
std::string s_closing;        // a line on the run being closed for a restart, or empty
const InputRecorder* s_recorder = nullptr;
void (*s_scriptTraceback)(int) = nullptr;
bool s_installed = false;
bool s_ownRunInput = false;  // the input file is this report's own, not a --record file
char s_altStack[64 * 1024];

// The error of the first write of the report that did not reach its file (a full
// disk, a file size limit); 0 while every one did.
int s_reportError = 0;

void put(int fd, const char* text) {
    if (!ccWriteAll(fd, text, std::strlen(text)) && fd != STDERR_FILENO && s_reportError == 0) {
        s_reportError = errno != 0 ? errno : EIO;
    }
}

void putNumber(int fd, long value) {
    char digits[24];
    int at = sizeof(digits) - 1;
    digits[at] = '\0';
    const bool negative = value < 0;
    unsigned long rest = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        digits[--at] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0 && at > 1);
    if (negative) digits[--at] = '-';
    put(fd, digits + at);
}

const char* signalName(int sig) {
    switch (sig) {
    case SIGSEGV: return "SIGSEGV (invalid memory access)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGFPE: return "SIGFPE (arithmetic error)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGABRT: return "SIGABRT (aborted)";
    default: return "a fatal signal";
    }
}

// The file copied with open, read and write alone (a buffer of its own: the
// handler runs once).
void copyFile(const char* from, const char* to) {
    static char buffer[16 * 1024];
    const int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return;
    const int out = open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out >= 0) {
        for (;;) {
            const ssize_t n = read(in, buffer, sizeof(buffer));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            if (!ccWriteAll(out, buffer, static_cast<size_t>(n))) {
                close(out);
                close(in);
                return;
            }
        }
        close(out);
    }
    close(in);
}

void onFatalSignal(int sig, siginfo_t* info, void*) {
    const int fd = open(s_reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) s_reportError = errno;
    if (fd >= 0) {
        put(fd, "The game client crashed: signal ");
        putNumber(fd, sig);
        put(fd, ", ");
        put(fd, signalName(sig));
        if (sig == SIGSEGV || sig == SIGBUS) {
            char address[32];
            // snprintf is not on the safe list; the address is written by hand.
            const unsigned long value = reinterpret_cast<unsigned long>(info != nullptr ? info->si_addr : nullptr);
            static const char kHex[] = "0123456789abcdef";
            int at = sizeof(address) - 1;
            address[at] = '\0';
            unsigned long rest = value;
            do {
                address[--at] = kHex[rest & 15];
                rest >>= 4;
            } while (rest != 0 && at > 2);
            address[--at] = 'x';
            address[--at] = '0';
            put(fd, " at address ");
            put(fd, address + at);
        }
        put(fd, "\n");
        put(fd, s_header.c_str());
        const long frame = s_recorder != nullptr ? s_recorder->frame() : 0;
        put(fd, "frame: ");
        putNumber(fd, frame);
        put(fd, "\n");
        put(fd, s_restart.c_str());
        put(fd, s_closing.c_str());
        put(fd, "\nnative stack (innermost first):\n");
        void* frames[128];
        const int count = backtrace(frames, 128);
        backtrace_symbols_fd(frames, count, fd);
        put(fd, "\nscript traceback:\n");
        if (s_scriptTraceback != nullptr) {
            s_scriptTraceback(fd);
        } else {
            put(fd, "\t(no script was running)\n");
        }
        put(fd, "\nlast lines of the log:\n");
        ccWriteLogTail(fd);
        put(fd, "\nthe run's input up to the crash: ");
        put(fd, s_reportInput);
        put(fd, "\nreplay it with:\n\t");
        put(fd, s_replayCommand.c_str());
        putNumber(fd, frame);
        put(fd, "\n");
        if (close(fd) != 0 && s_reportError == 0) s_reportError = errno;
    }
    // The recording (each line reached its file when written) becomes the report's.
    if (s_runInput[0] != '\0') {
        if (s_ownRunInput) {
            rename(s_runInput, s_reportInput);
        } else {
            // The player's own recording (--record) stays, and is copied: a second
            // name of it would be emptied with it when the next run records there.
            copyFile(s_runInput, s_reportInput);
        }
    }
    // The run's profile (--profile) keeps the frames before the crash.
    TraceProfile::finishAfterCrash();
    if (s_reportError == 0) {
        put(STDERR_FILENO, "engine: the client crashed; a report was written to ");
        put(STDERR_FILENO, s_reportPath);
    } else {
        put(STDERR_FILENO, fd < 0 ? "engine: the client crashed; its report could not be written to "
                                  : "engine: the client crashed; its report was written only in part to ");
        put(STDERR_FILENO, s_reportPath);
        put(STDERR_FILENO, ": ");
        // The text of the error without the locale, which is not safe here.
        const char* reason = strerrordesc_np(s_reportError);
        put(STDERR_FILENO, reason != nullptr ? reason : "unknown error");
    }
    put(STDERR_FILENO, "\n");
    // The handler was reset on entry: the signal now ends the process as it would have.
    raise(sig);
}

bool copyPath(char* into, size_t size, const std::string& path) {
    if (path.size() + 1 > size) return false;
    std::memcpy(into, path.c_str(), path.size() + 1);
    return true;
}

// The path as one word of a shell command: as it is when nothing in it is special
// to a shell, else in single quotes.
std::string shellWord(const std::string& path) {
    const bool plain = !path.empty() && path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                               "0123456789/._-+,:=@%") == std::string::npos;
    if (plain) return path;
    std::string word = "'";
    for (const char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// The input files of runs that were killed (kill -9, a hang-up) and so could not
// drop their own: ".run-PID.input" that no process of that number holds open (a
// number is given again: one gone, or one of ours that holds no such file). The
// process of another user's run cannot be looked into: its file is kept.
void dropInputsOfEndedRuns(const std::string& dir) {
    namespace fs = std::filesystem;
    const std::string prefix = ".run-";
    const std::string suffix = ".input";
    std::error_code ec;
    // (Without /proc, what a process holds cannot be seen.)
    const bool canLook = fs::is_directory("/proc/self/fd", ec);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        if (pid <= 0 || pid == getpid()) continue;
        const int signalled = kill(pid, 0);
        const bool gone = signalled != 0 && errno == ESRCH;
        if (gone || (signalled == 0 && canLook && !ccProcessHoldsFile(pid, it->path().string()))) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

std::string stampPath() { return CrashReporter::folder() + ".told"; }

// The replay runs as the crashed run did where that changes what the game's handlers
// receive: at its window's size (touches are its pixels), and for its developer when
// it was (a key that put a shown script error away was the panel's, not the game's).
void makeReplayCommand() {
    s_replayCommand = s_replayProgram + " " + s_replayFolder + " --headless" + s_replaySize + (ccDevMode() ? " --dev" : "") +
                      " --input " + shellWord(s_reportInput) + " --frames ";
}

}  // namespace

std::string CrashReporter::folder() { return ccXdgGameDirectory("XDG_STATE_HOME", ".local/state") + "crashes/"; }

std::vector<std::string> CrashReporter::takeNewReports() {
    namespace fs = std::filesystem;
    std::vector<std::string> reports;
    const std::string dir = folder();
    std::error_code ec;
    const fs::file_time_type told = fs::last_write_time(stampPath(), ec);
    const bool toldBefore = !ec;
    std::vector<std::pair<fs::file_time_type, std::string>> found;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".txt") continue;
        std::error_code timeError;
        const fs::file_time_type written = fs::last_write_time(it->path(), timeError);
        if (timeError || (toldBefore && written <= told)) continue;
        found.emplace_back(written, it->path().string());
    }
    std::sort(found.begin(), found.end());
    for (const auto& report : found) reports.push_back(report.second);
    if (!found.empty() || !toldBefore) {
        if (ccCreateDirectories(dir)) {
            const int fd = open(stampPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd >= 0) close(fd);
        }
    }
    return reports;
}

bool CrashReporter::install(const std::string& gameFolder, const std::string& versions, std::string& error) {
    const std::string dir = folder();
    if (!ccCreateDirectories(dir)) {
        error = "the crash report folder " + dir + " could not be made: " + std::strerror(errno);
        return false;
    }
    // A report that could not be written would only be announced.
    if (access(dir.c_str(), W_OK | X_OK) != 0) {
        error = "the crash report folder " + dir + " cannot be written: " + std::strerror(errno);
        return false;
    }
    dropInputsOfEndedRuns(dir);
    const std::string name = "crash-" + ccLocalTimestamp(false) + "_" + std::to_string(getpid());
    s_runInputPath = dir + ".run-" + std::to_string(getpid()) + ".input";
    if (!copyPath(s_reportPath, sizeof(s_reportPath), dir + name + ".txt") ||
        !copyPath(s_reportInput, sizeof(s_reportInput), dir + name + ".input")) {
        error = "the crash report folder's path " + dir + " is too long";
        return false;
    }
    // The command is pasted as it stands: the client need not be on the PATH, nor be
    // named as it was started (an installed game's launcher names it after the game).
    std::error_code ec;
    const std::string executable = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    s_replayProgram = shellWord(ec || executable.empty() ? std::string("game") : executable);
    s_replayFolder = shellWord(gameFolder);
    s_replaySize.clear();
    makeReplayCommand();
    s_header = versions;
    // backtrace loads its unwinder on first use, which allocates: done now, not in
    // the handler.
    void* warm[4];
    backtrace(warm, 4);

    stack_t stack{};
    stack.ss_sp = s_altStack;
    stack.ss_size = sizeof(s_altStack);
    sigaltstack(&stack, nullptr);  // a stack overflow still gets its report
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals) sigaction(sig, &action, nullptr);
    s_installed = true;
    return true;
}

std::string CrashReporter::runInputPath() { return s_runInputPath; }

void CrashReporter::setRecorder(const InputRecorder* recorder, const std::string& path) {
    s_recorder = recorder;
    s_ownRunInput = path == s_runInputPath;
    if (!copyPath(s_runInput, sizeof(s_runInput), path)) s_runInput[0] = '\0';
}

void CrashReporter::setWindowSize(int width, int height) {
    if (!s_installed) return;
    s_replaySize = " --size " + std::to_string(width) + "x" + std::to_string(height);
    makeReplayCommand();
}

void CrashReporter::noteRestart(int reload) {
    if (!s_installed) return;
    s_restart = "restarted: the game started over in its window (--watch, reload " + std::to_string(reload) +
                "); the frame and the input count from there\n";
}

void CrashReporter::noteClosing(int reload, const std::string& changed) {
    if (!s_installed) return;
    s_closing = "closing for a restart: the crash came while the run was closed for a restart (--watch, reload " +
                std::to_string(reload) + ", after " + changed +
                "): the script traceback is of the scripts before that save, and the replay runs the game as "
                "saved since, which may not crash there\n";
}

void CrashReporter::endClosing() { s_closing.clear(); }

void CrashReporter::setScriptTraceback(void (*writer)(int fd)) { s_scriptTraceback = writer; }

void CrashReporter::uninstall() {
    if (!s_installed) return;
    for (int sig : kSignals) signal(sig, SIG_DFL);
    s_installed = false;
    s_recorder = nullptr;
    if (!s_runInputPath.empty()) unlink(s_runInputPath.c_str());
    s_runInput[0] = '\0';
}
