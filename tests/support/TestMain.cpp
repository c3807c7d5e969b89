// TestMain.cpp: the main of every test executable.
#include <dlfcn.h>

#include <gtest/gtest.h>

namespace {

// SDL loads and unloads Mesa's drivers on its own; LeakSanitizer then reports
// their one-time allocations from a module that is gone and cannot be
// suppressed by name. Keeping the drivers loaded for the whole run lets the
// suppression file name them.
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
    pinGraphicsDrivers();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
