// RuntimeFolder.h: the runtime folder (XDG_RUNTIME_DIR) that the window system and
// the GL drivers expect, made when the environment names none.
#ifndef ENGINE_PLATFORM_LINUX_RUNTIMEFOLDER_H
#define ENGINE_PLATFORM_LINUX_RUNTIMEFOLDER_H

#include <string>

// Leaves a set XDG_RUNTIME_DIR alone. Otherwise sets it to game-runtime-UID in TMPDIR
// (or /tmp), made private to this user. A folder of that name that is not such a private
// folder (another user's, a link, a file, one others may write in) could be anyone's, so
// it is passed over for a new private folder of a made-up name beside it. Answers the
// folder in use, or the empty text when none could be made (the variable stays unset).
std::string ensureRuntimeFolder();

#endif  // ENGINE_PLATFORM_LINUX_RUNTIMEFOLDER_H
