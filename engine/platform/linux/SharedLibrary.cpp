// SharedLibrary.cpp: libraries opened while the program runs, through the
// dynamic loader.
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

// Success leaves the library open, and the handle goes only to resolve, which returns null to
// accept it or the missing name to refuse.
bool openSharedLibrary(const char* soname, std::string& error,
                       const std::function<const char*(void* handle)>& resolve) {
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror clears its message when read, so it is called just once.
        const char* why = dlerror();
        error = why != nullptr ? why : std::string("cannot load ") + soname;
        return false;
    }
    const char* missing = resolve(handle);
    if (missing != nullptr) {
        error = std::string(soname) + " has no " + missing;
        // Closed only after error is built: missing may point into the library's own memory.
        dlclose(handle);
        return false;
    }
    return true;
}

void* sharedLibrarySymbol(void* handle, const char* name) { return dlsym(handle, name); }
