// RuntimeFolder.cpp: the runtime folder when the environment names none.
#include "platform/linux/RuntimeFolder.h"

#include <unistd.h>

#include <cstdlib>

#include "support/ccFileSystem.h"

// Returns XDG_RUNTIME_DIR as it stands, even if set but empty; otherwise makes a per-user private
// folder and exports it, so later calls find it set.
std::string ensureRuntimeFolder() {
    if (const char* set = std::getenv("XDG_RUNTIME_DIR")) return set;
    const std::string folder =
        ccPrivateTemporaryFolder("game-runtime-" + std::to_string(static_cast<long>(::getuid())));
    if (folder.empty()) return "";
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 0);
    return folder;
}
