// PackageInstaller.h: checks a downloaded update package against the digest
// the scripts expect and unpacks it into the update folder, all or nothing,
// also when the process is killed on the way.
#ifndef GAME_UPDATE_PACKAGEINSTALLER_H
#define GAME_UPDATE_PACKAGEINSTALLER_H

#include <cstdint>
#include <string>

#include "update/PackageArchive.h"

// The archive is downloaded code: it is unpacked only when its SHA-256 digest
// matches, entry names are never trusted, and a package that fails part-way
// leaves the update folder as it was.
class PackageInstaller {
public:
    // The archive's limits (PackageArchive), under the installer's names.
    static const size_t kMaxNameLength = PackageArchive::kMaxNameLength;
    static const unsigned long kMaxEntries = PackageArchive::kMaxEntries;
    static const std::uint64_t kMaxTotalBytes = PackageArchive::kMaxTotalBytes;

    // 64 lowercase hex digits, or empty when the file cannot be read or is not
    // a regular file.
    static std::string sha256OfFile(const std::string& path);

    // Why an entry name is refused, or null: PackageArchive::checkEntryName.
    static const char* checkEntryName(const char* name, size_t length) {
        return PackageArchive::checkEntryName(name, length);
    }

    // Unpacks zipPath into destDir after checking that the archive's SHA-256
    // digest is expectedSha256 (64 hex digits, either case): stage, then
    // apply. An archive must list each directory before the entries in it,
    // unless the folder already has it. Directories are created 0755. On
    // failure returns false with the reason in *error and leaves destDir
    // untouched.
    static bool install(const std::string& zipPath, const std::string& expectedSha256,
                        const std::string& destDir, std::string* error);

    // The first half of install: checks the digest, unpacks the whole archive
    // into a staging folder inside destDir and commits it with one rename.
    // From then on the package counts as installed: *committed names the
    // committed folder, whose files apply moves into place (or recover, at
    // the next start, when the process ended first). Names starting with
    // ".unpack-" or ".commit-" are the installer's own and refused in
    // packages, and so is the journal's name (kJournalName) as any part of
    // a name: the journal stays what the updater wrote, whichever folder the
    // scripts unpack into. Fails at once while another run of the game
    // installs into or recovers destDir: each holds the folder (a lock on it)
    // while it works there.
    static bool stage(const std::string& zipPath, const std::string& expectedSha256,
                      const std::string& destDir, std::string* committed, std::string* error);
    // Moves a committed package's files into place and removes its folder. A
    // link where the package has a folder is replaced by the folder. When an
    // entry cannot take its place (a file where the package has a folder, or
    // the reverse, put there since the commit) nothing moves; when a move
    // fails the others still go. Either way the folder with what is left is
    // kept, so that a later recover finishes the package; so is the whole
    // package while another run holds the folder.
    static bool apply(const std::string& committed, const std::string& destDir,
                      std::string* error);
    // At start: finishes moving a package committed before the process ended,
    // and removes what an unpack cut short left, in destDir or the folder it
    // links to (as stage takes it). False (with the reason) when
    // a committed package had to be kept for a later try. A folder another
    // run holds (a second start of the game while the first installs) is
    // left to that run, with a log line.
    static bool recover(const std::string& destDir, std::string* error = nullptr);

    // The folders packages were installed into, one absolute path a line in
    // the file journal, so that the next start recovers each of them before
    // any script runs, however the game reaches the folder afterwards.
    // destDir is made absolute against the working directory, as the unpack
    // takes it. False when the journal could not be written.
    static bool remember(const std::string& journal, const std::string& destDir);
    // Runs recover on every folder the journal names in the journal's own
    // folder (that folder or below it, through real folders only). A line that
    // is not an absolute path, or leads elsewhere, is skipped with one log line.
    static void recoverRemembered(const std::string& journal);

    // The journal's file name; the updater keeps it in the writable folder.
    static constexpr const char* kJournalName = ".update-folders";

    // Past these the journal is not read further: it is ours, short, and a
    // damaged one must not stall the start.
    static const size_t kMaxJournalFolders = 64;
    static const size_t kMaxJournalBytes = 64 * 1024;
};

#endif
