// PackageArchive.h: reads an update package's zip archive and unpacks its
// entries into a staging folder, trusting neither its names nor its sizes.
#ifndef GAME_UPDATE_PACKAGEARCHIVE_H
#define GAME_UPDATE_PACKAGEARCHIVE_H

#include <cstddef>
#include <cstdint>
#include <string>

// The archive is downloaded code: every entry name is checked, the entries,
// their bytes and the whole are limited, and an entry is unpacked only where
// the archive's directory and the entry's own header agree on it.
class PackageArchive {
public:
    // Entry names this long or longer are refused rather than cut.
    static const size_t kMaxNameLength = 256;
    static const unsigned long kMaxEntries = 65536;
    static const std::uint64_t kMaxTotalBytes = 1024ULL * 1024 * 1024;

    // Why a name is refused (absolute, a ".." component, empty, a NUL, a
    // backslash, too long), or null when it is acceptable. length is the
    // stored length of the name, which may hold NULs.
    static const char* checkEntryName(const char* name, size_t length);

    // True for an entry name the caller keeps for itself: the entry is refused.
    typedef bool (*ReservedName)(const std::string& name);

    // Unpacks every entry of the archive at zipPath into staging. The archive
    // must list each directory before the entries in it, unless dest (the
    // folder the staged tree goes into) already has it. Directories are
    // created 0755. On failure returns false with the reason in *error; what
    // was unpacked stays in staging.
    static bool unpack(const std::string& zipPath, const std::string& staging,
                       const std::string& dest, ReservedName reserved, std::string* error);
};

#endif
