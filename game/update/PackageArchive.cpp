// PackageArchive.cpp: the walk of an update package's zip directory, the checks
// of each entry against the archive's directory and its local header, and the
// unpack of the entries into the staging folder.
#include "update/PackageArchive.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <unistd.h>
#include <vector>

#include <minizip/unzip.h>

#include "platform/CCFileUtils.h"
#include "support/ccFileSystem.h"
#include "update/PackageFiles.h"

namespace {

using namespace package_files;

// The file an entry name leads to, written one way: "./a//b" is "a/b".
std::string canonicalName(const std::string& name) {
    std::string canonical;
    size_t start = 0;
    while (start < name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        const std::string part = name.substr(start, end - start);
        if (!part.empty() && part != ".") {
            canonical += (canonical.empty() ? "" : "/") + part;
        }
        start = end + 1;
    }
    return canonical;
}

struct UnzCloser {
    void operator()(void* file) const { unzClose(static_cast<unzFile>(file)); }
};
typedef std::unique_ptr<void, UnzCloser> UnzHandle;

// The parent folders of a file entry, in staging, when the archive did not
// list them: allowed only where the update folder already has that folder.
bool makeParentsFromDestination(const std::string& staging, const std::string& dest,
                                const std::string& name) {
    size_t slash = name.find('/');
    while (slash != std::string::npos) {
        const std::string part = name.substr(0, slash);
        if (!part.empty() && !isRealDirectory(staging + "/" + part)) {
            if (!isRealDirectory(dest + "/" + part) || !makeDirectory(staging + "/" + part)) {
                return false;
            }
        }
        slash = name.find('/', slash + 1);
    }
    return true;
}

// The fixed part of an entry of the archive's directory, before its name,
// extra field and comment.
const ZPOS64_T kDirectoryEntrySize = 46;
// The entry count an archive of 65,535 entries or more may give.
const ZPOS64_T kUntrustedCount = 0xFFFF;

// True when the archive's end record (or its 64-bit form) starts at offset.
bool endRecordAt(const std::string& zipPath, ZPOS64_T offset) {
    const int fd = open(zipPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    unsigned char signature[4] = {};
    const bool read = pread(fd, signature, sizeof signature, static_cast<off_t>(offset)) ==
                      static_cast<ssize_t>(sizeof signature);
    close(fd);
    return read && signature[0] == 'P' && signature[1] == 'K' &&
           ((signature[2] == 5 && signature[3] == 6) || (signature[2] == 6 && signature[3] == 6));
}

// The fixed part of an entry's local header, before its name and extra field.
const ZPOS64_T kLocalHeaderSize = 30;

// The local header of the entry open in zip: its name, which the reader has
// checked to be as long as the one in the archive's directory, and where the
// header starts and the data start.
struct LocalHeader {
    std::string name;
    ZPOS64_T at = 0;
    ZPOS64_T dataAt = 0;
};

// False when the header cannot be read.
bool readLocalHeader(const std::string& zipPath, unzFile zip, size_t nameLength,
                     LocalHeader* header) {
    // The name ends where the local extra field starts, which ends where the
    // data starts.
    header->dataAt = unzGetCurrentFileZStreamPos64(zip);
    const int extra = unzGetLocalExtrafield(zip, nullptr, 0);
    if (extra < 0 ||
        header->dataAt < static_cast<ZPOS64_T>(extra) + nameLength + kLocalHeaderSize) {
        return false;
    }
    const ZPOS64_T nameAt = header->dataAt - static_cast<ZPOS64_T>(extra) - nameLength;
    header->at = nameAt - kLocalHeaderSize;
    const int fd = open(zipPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    header->name.assign(nameLength, '\0');
    const ssize_t n = pread(fd, &header->name[0], nameLength, static_cast<off_t>(nameAt));
    close(fd);
    return n == static_cast<ssize_t>(nameLength);
}

// Where each entry unpacked so far lies in the archive, from the start of its
// local header to the end of its data, by the start; with its name.
typedef std::map<ZPOS64_T, std::pair<ZPOS64_T, std::string>> EntrySpans;

// The name of an entry in spans whose bytes meet [start, end), or null.
const std::string* overlappedEntry(const EntrySpans& spans, ZPOS64_T start, ZPOS64_T end) {
    const auto next = spans.lower_bound(start);
    if (next != spans.end() && next->first < end) {
        return &next->second.second;
    }
    if (next != spans.begin() && std::prev(next)->second.first > start) {
        return &std::prev(next)->second.second;
    }
    return nullptr;
}

// The 32-bit size field that points to the entry's zip64 extra field.
const ZPOS64_T kZip64Size = 0xFFFFFFFF;

// The sizes of the current entry where the archive's directory gives them in
// its zip64 extra field (0xFFFFFFFF in the 32-bit field): the reader leaves
// that field unread on 64-bit systems and hands on 0xFFFFFFFF, which no data
// matches. info's other sizes are kept.
void readZip64Sizes(unzFile zip, unz_file_info64* info) {
    if (info->uncompressed_size != kZip64Size && info->compressed_size != kZip64Size) {
        return;
    }
    std::vector<unsigned char> extra(info->size_file_extra);
    unz_file_info64 again;
    if (extra.empty() ||
        unzGetCurrentFileInfo64(zip, &again, nullptr, 0, extra.data(),
                                static_cast<uLong>(extra.size()), nullptr, 0) != UNZ_OK) {
        return;
    }
    const auto read = [&extra](size_t at, size_t bytes) {
        std::uint64_t value = 0;
        for (size_t i = bytes; i-- > 0;) {
            value = (value << 8) | extra[at + i];
        }
        return value;
    };
    // Records of a 2-byte id and a 2-byte length; the zip64 one (id 1) holds
    // the 8-byte sizes whose 32-bit fields say 0xFFFFFFFF, uncompressed first.
    for (size_t at = 0; at + 4 <= extra.size();) {
        const size_t length = static_cast<size_t>(read(at + 2, 2));
        const size_t end = at + 4 + length;
        if (end > extra.size()) {
            return;
        }
        if (read(at, 2) == 1) {
            size_t field = at + 4;
            if (info->uncompressed_size == kZip64Size && field + 8 <= end) {
                info->uncompressed_size = read(field, 8);
                field += 8;
            }
            if (info->compressed_size == kZip64Size && field + 8 <= end) {
                info->compressed_size = read(field, 8);
            }
            return;
        }
        at = end;
    }
}
// info is what the archive's directory gives the entry, storedName the name
// it gives it; spans holds the entries unpacked before it.
bool unpackEntry(const std::string& zipPath, unzFile zip, const std::string& storedName,
                 const unz_file_info64& info, const std::string& target, EntrySpans* spans,
                 std::uint64_t* total, std::string* error) {
    const std::uint64_t declaredSize = info.uncompressed_size;
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        return fail(error, "cannot open the entry: " + storedName);
    }
    // The reader takes the directory's name; a reader that streams the
    // archive shows the local header's. Where they differ the package would
    // install a file such a listing does not show.
    LocalHeader local;
    if (!readLocalHeader(zipPath, zip, storedName.size(), &local)) {
        unzCloseCurrentFile(zip);
        return fail(error, "cannot read the local header of " + storedName);
    }
    if (local.name != storedName) {
        unzCloseCurrentFile(zip);
        return fail(error, "entry refused (its local header names it " + local.name + "): " +
                               storedName);
    }
    // Nor does such a reader see an entry whose header and data lie inside
    // another entry's data: to it they are that entry's bytes.
    const ZPOS64_T end = info.compressed_size > ~ZPOS64_T(0) - local.dataAt
                             ? ~ZPOS64_T(0)
                             : local.dataAt + info.compressed_size;
    if (const std::string* other = overlappedEntry(*spans, local.at, end)) {
        unzCloseCurrentFile(zip);
        return fail(error, "entry refused (it overlaps " + *other + "): " + storedName);
    }
    (*spans)[local.at] = std::make_pair(end, storedName);
    const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                        0644);
    if (fd < 0) {
        const std::string why = errnoText();
        unzCloseCurrentFile(zip);
        return fail(error, "cannot create " + target + ": " + why);
    }
    char block[kBlockSize];
    bool ok = true;
    std::uint64_t entryBytes = 0;
    // The reader checks the CRC only where the size it read is the data's,
    // which a size given in a zip64 extra field is not to it.
    uLong crc = crc32(0L, Z_NULL, 0);
    for (;;) {
        const int n = unzReadCurrentFile(zip, block, sizeof block);
        if (n == 0) {
            // An entry whose data ends before the size its header gives is
            // never CRC-checked by the reader: it would install cut short.
            if (entryBytes != declaredSize) {
                ok = fail(error, "the entry holds " + std::to_string(entryBytes) +
                                     " bytes where its header says " +
                                     std::to_string(declaredSize) + ": " + target);
            } else if (crc != info.crc) {
                ok = fail(error, "the entry fails its CRC check: " + storedName);
            }
            break;
        }
        if (n < 0) {
            ok = fail(error, "the entry is damaged: " + storedName);
            break;
        }
        entryBytes += static_cast<std::uint64_t>(n);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(block), static_cast<uInt>(n));
        *total += static_cast<std::uint64_t>(n);
        if (*total > PackageArchive::kMaxTotalBytes) {
            ok = fail(error, "the package unpacks to more than the size limit");
            break;
        }
        if (!ccWriteAll(fd, block, static_cast<size_t>(n))) {
            ok = fail(error, "cannot write " + target + ": " + errnoText());
            break;
        }
    }
    if (::close(fd) != 0 && ok) {
        ok = fail(error, "cannot write " + target + ": " + errnoText());
    }
    // The CRC is checked when the entry is closed.
    if (unzCloseCurrentFile(zip) != UNZ_OK && ok) {
        ok = fail(error, "the entry fails its CRC check: " + storedName);
    }
    return ok;
}

}  // namespace

const char* PackageArchive::checkEntryName(const char* name, size_t length) {
    if (length == 0 || name == nullptr) {
        return "empty name";
    }
    if (length >= kMaxNameLength) {
        return "name too long";
    }
    if (std::memchr(name, '\0', length) != nullptr) {
        return "NUL in the name";
    }
    if (std::memchr(name, '\\', length) != nullptr) {
        return "backslash in the name";
    }
    if (name[0] == '/') {
        return "absolute name";
    }
    size_t start = 0;
    while (start <= length) {
        const char* slash = static_cast<const char*>(std::memchr(name + start, '/', length - start));
        const size_t end = slash ? static_cast<size_t>(slash - name) : length;
        if (end - start == 2 && name[start] == '.' && name[start + 1] == '.') {
            return "\"..\" in the name";
        }
        start = end + 1;
    }
    return nullptr;
}

bool PackageArchive::unpack(const std::string& zipPath, const std::string& staging,
                            const std::string& dest, ReservedName reserved, std::string* error) {
    if (!CCFileUtils::isRegularFile(zipPath)) {
        return fail(error, "cannot read the package " + zipPath);
    }
    UnzHandle zip(unzOpen64(zipPath.c_str()));
    if (!zip) {
        return fail(error, "not a zip archive: " + zipPath);
    }
    unz_global_info64 global;
    if (unzGetGlobalInfo64(zip.get(), &global) != UNZ_OK) {
        return fail(error, "cannot read the archive directory");
    }
    if (global.number_entry > PackageArchive::kMaxEntries) {
        return fail(error, "too many entries");
    }
    std::uint64_t total = 0;
    // A count of 0xFFFF is one the reader does not trust: it walks on until
    // the list ends, so the limit is kept on the entries walked.
    unsigned long walked = 0;
    // The files unpacked so far: a second entry for one would replace it
    // unseen, and what is installed would differ from what a listing shows.
    std::set<std::string> files;
    EntrySpans spans;
    int step = global.number_entry > 0 ? unzGoToFirstFile(zip.get()) : UNZ_END_OF_LIST_OF_FILE;
    while (step == UNZ_OK) {
        if (++walked > PackageArchive::kMaxEntries) {
            return fail(error, "too many entries");
        }
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) !=
            UNZ_OK) {
            return fail(error, "cannot read an entry");
        }
        if (info.size_filename >= PackageArchive::kMaxNameLength) {
            return fail(error, "entry name too long");
        }
        char raw[PackageArchive::kMaxNameLength + 1] = {};
        if (unzGetCurrentFileInfo64(zip.get(), &info, raw, sizeof raw, nullptr, 0, nullptr,
                                    0) != UNZ_OK) {
            return fail(error, "cannot read an entry");
        }
        readZip64Sizes(zip.get(), &info);
        const size_t length = info.size_filename;
        if (const char* why = PackageArchive::checkEntryName(raw, length)) {
            return fail(error, std::string("entry refused (") + why + "): " +
                                   std::string(raw, strnlen(raw, length)));
        }
        std::string name(raw, length);
        if (reserved(name)) {
            return fail(error, "entry refused (reserved name): " + name);
        }
        if (name.back() == '/') {
            while (!name.empty() && name.back() == '/') {
                name.pop_back();
            }
            if (!makeParentsFromDestination(staging, dest, name) ||
                !makeDirectory(staging + "/" + name)) {
                return fail(error, "cannot create the directory " + name + ": " + errnoText());
            }
        } else {
            if (!files.insert(canonicalName(name)).second) {
                return fail(error, "entry refused (listed twice): " + name);
            }
            if (!makeParentsFromDestination(staging, dest, name)) {
                return fail(error, "the archive lists " + name + " before its directory");
            }
            // The reader hands out the bytes of a bzip2 entry as they are
            // stored, unchecked: they would be installed still compressed.
            if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) {
                return fail(error, name + " is compressed with method " +
                                       std::to_string(info.compression_method) +
                                       ", which cannot be unpacked");
            }
            if (!unpackEntry(zipPath, zip.get(), name, info, staging + "/" + name, &spans,
                             &total, error)) {
                return false;
            }
        }
        // Where the next directory entry would start.
        const ZPOS64_T next = unzGetOffset64(zip.get()) + kDirectoryEntrySize +
                              info.size_filename + info.size_file_extra + info.size_file_comment;
        step = unzGoToNextFile(zip.get());
        if (step != UNZ_OK && global.number_entry == kUntrustedCount &&
            endRecordAt(zipPath, next)) {
            // The walk past an untrusted count ends by failing to read one
            // more entry: where the end record starts, the list is whole.
            step = UNZ_END_OF_LIST_OF_FILE;
        }
    }
    if (step != UNZ_END_OF_LIST_OF_FILE) {
        return fail(error, "cannot move to the next entry");
    }
    return true;
}
