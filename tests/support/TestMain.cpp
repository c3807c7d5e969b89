// TestMain.cpp: the main of every test executable, and the process set-up that
// runs before any static initialiser of the tests: the test environment and
// private folders for the process.
#include <ftw.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

// The sanitizers read these before main; they hold what LSAN_OPTIONS,
// ASAN_OPTIONS and UBSAN_OPTIONS would say for the tests themselves.
extern "C" const char* __lsan_default_suppressions() {
    // One-time allocations of Mesa's drivers, which the platform layer keeps
    // loaded once a window opens (openPlatformWindow), so that they can be named.
    return "leak:swrast_dri.so\nleak:libEGL_mesa.so\nleak:libEGL.so\nleak:libGLESv2.so\n";
}
// intercept_tls_get_addr=0: the runtime's hook on __tls_get_addr guesses the
// extent of each dynamic TLS block (a __thread block of a library opened at
// run time, such as the one llvmpipe's compiler library takes on first use)
// with a rule for old C libraries: a block that starts 16 bytes past a page
// boundary is taken to follow a {size, start} header. Our C library has no
// such header; it mallocs the block, so those 16 bytes are the allocator's
// own chunk header, and the leak check at exit scans the nonsense range it
// yields and crashes ("Tracer caught signal 11"). Whether a block lands there
// depends only on the heap's layout (the environment, the length of a path),
// so it must not be left to chance. Nothing is lost: for every other block the
// guess gives an empty range, so the leak check never scanned them anyway.
// The environment file (tests/CMakeLists.txt) carries the same option for the
// programs the tests start; it is read after the sanitizer has started, so a
// test process itself takes the option from here.
extern "C" const char* __asan_default_options() { return "detect_leaks=1:intercept_tls_get_addr=0"; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

namespace {

// KEY=VALUE lines written by tests/CMakeLists.txt: offscreen video, null audio
// and the like. Child processes the tests start inherit them, and a test that
// starts its own binary as a child with a changed variable (another audio
// driver, say) must keep that change: the file is read once per process tree.
bool loadTestEnvironment() {
#ifdef TEST_ENV_FILE
    if (std::getenv("TEST_ENV_LOADED") != nullptr) return false;
    setenv("TEST_ENV_LOADED", "1", 1);
    std::ifstream in(TEST_ENV_FILE);
    std::string line;
    while (std::getline(in, line)) {
        const std::string::size_type eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        setenv(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str(), 1);
    }
    return true;
#else
    return false;
#endif
}

// Plain data: set before the C++ static initialisers run.
char g_privateRoot[4096];
pid_t g_privateRootOwner = 0;

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    std::remove(path);
    return 0;
}

void removePrivateFolders() {
    // Forked children that call exit() run this too; only the process that
    // made the folders removes them.
    if (g_privateRoot[0] == '\0' || getpid() != g_privateRootOwner) return;
    nftw(g_privateRoot, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    g_privateRoot[0] = '\0';
}

// Tests run in parallel, and everything the engine writes (user defaults, the
// writable update folder, caches) lives under HOME and the XDG folders: every
// test process tree gets its own, removed when the process ends. TMPDIR points
// inside too, so scratch files made with mkdtemp are private and cleaned up.
void makePrivateFolders() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") +
                          "/game-test-XXXXXX";
    if (pattern.size() >= sizeof g_privateRoot || mkdtemp(pattern.data()) == nullptr) {
        std::perror("test main: cannot make the private folder");
        std::abort();
    }
    pattern.copy(g_privateRoot, pattern.size());
    g_privateRoot[pattern.size()] = '\0';
    g_privateRootOwner = getpid();
    const struct {
        const char* variable;
        const char* folder;
    } folders[] = {
        {"HOME", "home"},         {"XDG_DATA_HOME", "data"},    {"XDG_CONFIG_HOME", "config"},
        {"XDG_CACHE_HOME", "cache"}, {"XDG_STATE_HOME", "state"}, {"XDG_RUNTIME_DIR", "runtime"},
        {"TMPDIR", "tmp"},
    };
    for (const auto& f : folders) {
        const std::string path = pattern + "/" + f.folder;
        ::mkdir(path.c_str(), 0700);  // the runtime folder must be private to its user
        setenv(f.variable, path.c_str(), 1);
    }
    // The system's font configuration includes the user's, a file and a
    // folder under XDG_CONFIG_HOME; when they are missing and their path is
    // long (a TMPDIR of some 70 characters or more) the library loses a
    // buffer, and the leak check then fails every suite that draws text.
    // Empty ones change nothing else.
    const std::string fonts = pattern + "/config/fontconfig";
    ::mkdir(fonts.c_str(), 0700);
    ::mkdir((fonts + "/conf.d").c_str(), 0700);
    std::ofstream(fonts + "/fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig/>\n";
    setenv("TEST_PRIVATE_ROOT", g_privateRoot, 1);
    std::atexit(removePrivateFolders);
}

// Before every other static initialiser of the executable: some read the
// environment (the file utilities' writable path, for one).
// A child given an empty TEST_PRIVATE_ROOT makes folders of its own.
__attribute__((constructor(101))) void prepareTestProcess() {
    const char* root = std::getenv("TEST_PRIVATE_ROOT");
    if (loadTestEnvironment() || root == nullptr || root[0] == '\0') {
        makePrivateFolders();
    }
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
