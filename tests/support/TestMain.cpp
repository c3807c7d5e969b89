// TestMain.cpp: the main of every test executable.
#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

// The sanitizers read these before main; they hold what LSAN_OPTIONS,
// ASAN_OPTIONS and UBSAN_OPTIONS would say for the tests themselves.
extern "C" const char* __lsan_default_suppressions() {
    // One-time allocations of Mesa's drivers (see pinGraphicsDrivers).
    return "leak:swrast_dri.so\nleak:libEGL_mesa.so\nleak:libEGL.so\nleak:libGLESv2.so\n";
}
extern "C" const char* __asan_default_options() { return "detect_leaks=1"; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

namespace {

// KEY=VALUE lines written by tests/CMakeLists.txt: offscreen video, null audio,
// private XDG folders. Child processes the tests start inherit them, and a test
// that starts its own binary as a child with a changed variable (another audio
// driver, say) must keep that change: the file is read once per process tree.
void loadTestEnvironment() {
#ifdef TEST_ENV_FILE
    if (std::getenv("TEST_ENV_LOADED") != nullptr) return;
    setenv("TEST_ENV_LOADED", "1", 1);
    std::ifstream in(TEST_ENV_FILE);
    std::string line;
    while (std::getline(in, line)) {
        const std::string::size_type eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        setenv(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str(), 1);
    }
#endif
}

// SDL loads and unloads Mesa's drivers on its own; LeakSanitizer then reports
// their one-time allocations from a module that is gone and cannot be
// suppressed by name. Keeping the drivers loaded for the whole run lets the
// suppressions name them.
void pinGraphicsDrivers() {
    const char* const libraries[] = {
        "libEGL_mesa.so.0", "libEGL.so.1", "libGLESv2.so.2", "libgbm.so.1", "libglapi.so.0",
        "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
    };
    for (const char* name : libraries) {
        dlopen(name, RTLD_NOW | RTLD_NODELETE);  // absent libraries are fine
    }
}

}  // namespace

int main(int argc, char** argv) {
    loadTestEnvironment();
    pinGraphicsDrivers();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
