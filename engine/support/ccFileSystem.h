// ccFileSystem.h: the few file-system services the file utilities and the
// user defaults share on Linux: the application's XDG folders, creating
// directories, and atomic whole-file writes.
#pragma once

#include <cstddef>
#include <string>

// The folder name of this application under the XDG directories.
extern const char* const kCCApplicationFolderName;

// "$<envName>/<app>/", or "$HOME/<homeFallback>/<app>/" when the variable is
// unset, empty or not absolute. Not created. Without HOME the user's entry names
// the home; without either, ccPrivateHomeStandIn stands in for it.
std::string ccXdgApplicationDirectory(const char* envName, const char* homeFallback);

// TMPDIR when it is absolute, else /tmp.
std::string ccTemporaryFolder();

// A folder only this user can reach (a real folder, its own, closed to the group and
// others), named name in ccTemporaryFolder(), made when missing. Whatever else stands
// under that name (another user's folder, a link, a file, a folder others may write
// in) could hold files planted by anyone, so a new private folder of a made-up name
// beside it is made instead. The empty text when none could be made (errno says why).
std::string ccPrivateTemporaryFolder(const std::string& name);

// The folder that stands in for a home that neither HOME nor the user's entry names:
// <app>-home-UID in TMPDIR (or /tmp), made private to this user. Whatever else stands
// under that name (another user's folder, a link, a file, a folder others may write
// in) could hold files planted by anyone, so a new private folder of a made-up name
// beside it is made instead, and a line says so.
std::string ccPrivateHomeStandIn();

// Names the game this process runs (its folder's name), so that each game
// keeps its own settings and writable files: ccXdgGameDirectory is then
// "<application directory><name>/". A name that cannot be one folder ("",
// ".", "..", one holding "/" or a NUL) is taken as no name. Set it before the
// first use of the folders.
void ccSetGameName(const std::string& name);

// The game's own folder under ccXdgApplicationDirectory: the application
// directory itself while no game is named. Not created.
std::string ccXdgGameDirectory(const char* envName, const char* homeFallback);

// Whether a file the run writes (a screenshot, a recording) has a folder to go
// into; *folder (when given) receives that folder ("." for a bare file name).
// kUnreachable: the folder may be there, but looking it up failed (no permission
// to search a folder on its path, a loop of symbolic links); *reason (when
// given) receives why. Callers word the message: a command line and an input
// file name it apart.
enum class ccOutputFolder { kUsable, kMissing, kNotAFolder, kUnreachable };
ccOutputFolder ccCheckOutputFolder(const std::string& file, std::string* folder = nullptr,
                                   std::string* reason = nullptr);

// path without repeated slashes and "." folders, which name the same file
// however they are spelled ("./hit.wav" is "hit.wav", "sfx//hit.wav" is
// "sfx/hit.wav"). ".." is kept: through a linked folder "a/../b" need not be "b".
std::string ccTidyPath(const std::string& path);

// Writes size bytes to fd, going on after a partial write or an interruption;
// done, when given, counts what has reached the file as it goes. False on an error
// (errno says which). Only write(2): safe in a signal handler.
bool ccWriteAll(int fd, const char* data, std::size_t size, volatile std::size_t* done = nullptr);

// Creates dir and its missing parents; true when it exists afterwards.
bool ccCreateDirectories(const std::string& dir);

// Writes through a temporary file in the same directory, flushed to disk,
// then renamed over path, so readers see the old or the new file, never a
// partial one. True only when every step succeeded.
bool ccWriteFileAtomically(const std::string& path, const void* data, std::size_t size);

// Holds the lock file at path (made when missing) for as long as it lives, so
// that runs of the game that read, change and replace one file take turns: a
// run replacing the file between another's read and its write would otherwise
// undo what that one wrote. Waits while another run holds it (each holds it
// only for its read and write). held() is false when the lock file could not
// be opened or locked (error() says why): the caller goes on without it and
// says so.
class ccFileLock {
public:
    explicit ccFileLock(const std::string& path);
    ~ccFileLock();
    ccFileLock(const ccFileLock&) = delete;
    ccFileLock& operator=(const ccFileLock&) = delete;
    bool held() const { return m_fd >= 0; }
    int error() const { return m_error; }

private:
    int m_fd;
    int m_error;
};
// Removes what atomic writes of path that were cut short (the process ended
// between creating the temporary file and renaming it) left: the regular
// files named path + ".tmp-" + 6 characters (the name cut to fit the longest
// folder entry, as the writes cut it), unchanged for olderThanSeconds
// (a younger one may be another process's write in progress).
void ccRemoveStaleTemporaryFiles(const std::string& path, int olderThanSeconds);

// Whether the process numbered pid holds the file open (false for one gone, and for
// another user's, whose open files cannot be read).
bool ccProcessHoldsFile(long pid, const std::string& path);

// The local time as "YYYY-MM-DD_HH-MM-SS", with ".mmm" milliseconds when asked:
// file names that sort in the order they were made.
std::string ccLocalTimestamp(bool milliseconds);
