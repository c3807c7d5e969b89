// PackageInstaller.cpp: digest check, the staging folder the archive unpacks
// into and its commit, the move of the unpacked tree into the update folder,
// and the journal of update folders.
#include "update/PackageInstaller.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <openssl/evp.h>

#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/SharedLibrary.h"
#include "support/ccFileSystem.h"
#include "update/PackageArchive.h"
#include "update/PackageFiles.h"

namespace {

using namespace package_files;

// Folders the installer keeps for itself in the update folder: a package
// being unpacked, and a package committed whose files are being moved into
// place.
const char kStagingPrefix[] = ".unpack-";
const char kCommitPrefix[] = ".commit-";

bool hasPrefix(const std::string& name, const char* prefix) {
    return name.compare(0, std::strlen(prefix), prefix) == 0;
}

// The first component of an entry name that names something: "./x/y" and
// ".//x" are x as much as "x/y" is.
std::string topComponent(const std::string& name) {
    size_t start = 0;
    for (;;) {
        const size_t end = name.find('/', start);
        const std::string part = name.substr(start, end == std::string::npos ? end : end - start);
        if (end == std::string::npos || (!part.empty() && part != ".")) {
            return part;
        }
        start = end + 1;
    }
}

// True when a component of the entry name is component: "a/b/c" has b.
bool hasComponent(const std::string& name, const char* component) {
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        if (name.compare(start, end - start, component) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// A name the installer keeps for itself, refused as an entry of a package: its
// own folders, and the journal's name anywhere in it: unpacked where the journal
// is (the writable folder made the update folder, or a folder above it), the
// package would replace the record that recovers an interrupted install.
bool isReservedName(const std::string& name) {
    const std::string top = topComponent(name);
    return hasPrefix(top, kStagingPrefix) || hasPrefix(top, kCommitPrefix) ||
           hasComponent(name, PackageInstaller::kJournalName);
}

// The functions of libcrypto the digest uses; the header gives their types.
struct DigestApi {
    decltype(&::EVP_MD_CTX_new) contextNew = nullptr;
    decltype(&::EVP_MD_CTX_free) contextFree = nullptr;
    decltype(&::EVP_sha256) sha256 = nullptr;
    decltype(&::EVP_DigestInit_ex) init = nullptr;
    decltype(&::EVP_DigestUpdate) update = nullptr;
    decltype(&::EVP_DigestFinal_ex) finish = nullptr;
    bool loaded = false;
    std::string error;  // why it did not load
};

// OpenSSL 3's soname. Linked, the library was mapped and relocated at every
// launch (1.4 MiB resident) for a digest that only an update package needs.
constexpr const char* kCryptoLibrary = "libcrypto.so.3";

DigestApi loadDigest() {
    DigestApi api;
    api.loaded = openSharedLibrary(kCryptoLibrary, api.error, [&api](void* handle) -> const char* {
        SharedLibrarySymbols symbols(handle);
        symbols.resolve(api.contextNew, "EVP_MD_CTX_new");
        symbols.resolve(api.contextFree, "EVP_MD_CTX_free");
        symbols.resolve(api.sha256, "EVP_sha256");
        symbols.resolve(api.init, "EVP_DigestInit_ex");
        symbols.resolve(api.update, "EVP_DigestUpdate");
        symbols.resolve(api.finish, "EVP_DigestFinal_ex");
        return symbols.missing();
    });
    return api;
}

// libcrypto, loaded by the first digest (any thread: a static's first use is
// serialised); check `loaded` before use.
const DigestApi& digestApi() {
    static const DigestApi api = loadDigest();
    return api;
}

struct EvpCloser {
    void operator()(EVP_MD_CTX* context) const { digestApi().contextFree(context); }
};

std::vector<std::string> listDirectory(const std::string& dir) {
    std::vector<std::string> names;
    DIR* handle = opendir(dir.c_str());
    if (handle == nullptr) {
        return names;
    }
    while (dirent* entry = readdir(handle)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(handle);
    return names;
}

// Removes a tree that only this installer wrote; links are removed, never
// followed.
void removeTree(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        for (const std::string& name : listDirectory(path)) {
            removeTree(path + "/" + name);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

bool isLink(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Where a package folder meets a link in the update folder. Before the commit
// the package is refused; after it the package counts as installed, and the
// link gives way to the folder: the installer never makes links, and
// following one would write outside the update folder.
enum class LinkInTheWay { Refuse, GivesWay };

// Checks that every entry can take its place: a folder may merge into a
// folder, a file may replace a file or a link, and nothing else.
bool checkMove(const std::string& from, const std::string& to, LinkInTheWay links,
               std::string* error) {
    for (const std::string& name : listDirectory(from)) {
        const std::string source = from + "/" + name;
        const std::string target = to + "/" + name;
        struct stat existing;
        if (lstat(target.c_str(), &existing) != 0) {
            if (errno == ENOENT) {
                continue;
            }
            return fail(error, "cannot inspect " + target + ": " + errnoText());
        }
        const bool sourceIsDir = isRealDirectory(source);
        if (sourceIsDir && S_ISLNK(existing.st_mode) && links == LinkInTheWay::GivesWay) {
            continue;
        }
        if (sourceIsDir != S_ISDIR(existing.st_mode)) {
            return fail(error, "the package would replace a folder with a file (or the reverse) "
                               "at " + target);
        }
        if (sourceIsDir && !checkMove(source, target, links, error)) {
            return false;
        }
    }
    return true;
}

// Moves every entry of a committed package into place. Each step is one
// rename (a link where a folder goes is removed first), and an entry moved is
// gone from the source, so a move cut short (the process ended) finishes by
// running it again. An entry that cannot move does not stop the others.
bool move(const std::string& from, const std::string& to, std::string* error) {
    bool ok = true;
    for (const std::string& name : listDirectory(from)) {
        const std::string source = from + "/" + name;
        const std::string target = to + "/" + name;
        const bool sourceIsDir = isRealDirectory(source);
        if (sourceIsDir && isRealDirectory(target)) {
            ok = move(source, target, error) && ok;
            continue;
        }
        if (sourceIsDir && isLink(target) && unlink(target.c_str()) != 0) {
            ok = fail(error, "cannot remove the link " + target + ": " + errnoText());
            continue;
        }
        if (rename(source.c_str(), target.c_str()) != 0) {
            ok = fail(error, "cannot move " + target + " into place: " + errnoText());
        }
    }
    return ok;
}

void syncDirectory(const std::string& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// The update folder without trailing slashes; empty when none was given.
std::string folderPath(const std::string& destDir) {
    std::string dest = destDir;
    while (dest.size() > 1 && dest.back() == '/') {
        dest.pop_back();
    }
    return dest;
}

bool isHexDigest(const std::string& text) {
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(
                                                                static_cast<unsigned char>(c)); });
}

// The update folder, held for one install or recovery at a time: the game may
// run twice at once, and a second run's start would otherwise take the first
// run's staging folder for a killed run's and empty it while it fills. The
// lock is on the folder itself, so no file of ours stands in it; where the
// file system keeps no such locks the runs go on unguarded.
class FolderLock {
public:
    explicit FolderLock(const std::string& dir)
        : m_fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), m_busy(false) {
        if (m_fd < 0) {
            return;
        }
        int result;
        do {
            result = flock(m_fd, LOCK_EX | LOCK_NB);
        } while (result != 0 && errno == EINTR);
        m_busy = result != 0 && errno == EWOULDBLOCK;
    }
    ~FolderLock() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // True when another install or recovery holds the folder.
    bool busy() const { return m_busy; }

private:
    int m_fd;
    bool m_busy;
};

std::string installingElsewhere(const std::string& dest) {
    return "another run of the game is installing into " + dest;
}

// apply, with the folder held.
bool applyHeld(const std::string& committed, const std::string& dest, std::string* error) {
    // Checked before the first move, so that a conflict met now (something
    // put in the update folder since the commit) leaves it as it was.
    bool ok = checkMove(committed, dest, LinkInTheWay::GivesWay, error) &&
              move(committed, dest, error);
    if (ok) {
        removeTree(committed);
    } else if (error != nullptr) {
        // Its files are the only copy of the rest of the package.
        *error += "; the rest of the package stays in " + committed + " for the next start";
    }
    syncDirectory(dest);
    return ok;
}

// recover, with the folder held.
bool recoverHeld(const std::string& dest, std::string* error) {
    bool finished = true;
    for (const std::string& name : listDirectory(dest)) {
        const std::string path = dest + "/" + name;
        if (!isRealDirectory(path)) {
            continue;
        }
        if (hasPrefix(name, kCommitPrefix)) {
            // Committed before the process ended: its files go into place.
            std::string why;
            if (!applyHeld(path, dest, &why)) {
                // The reason names the package's entries.
                CCLog("PackageInstaller: an interrupted update could not be finished: %s",
                      ccTextForLog(why).c_str());
                finished = fail(error, "an earlier update could not be finished: " + why);
            }
        } else if (hasPrefix(name, kStagingPrefix)) {
            // Unpacking was cut short: nothing of it was installed.
            removeTree(path);
        }
    }
    return finished;
}

}  // namespace

std::string PackageInstaller::sha256OfFile(const std::string& path) {
    FILE* file = CCFileUtils::openRegularFileStream(path);
    if (file == nullptr) {
        return std::string();
    }
    const DigestApi& api = digestApi();
    if (!api.loaded) {
        std::fclose(file);
        CCLog("PackageInstaller: no digest is possible: %s", api.error.c_str());
        return std::string();
    }
    std::unique_ptr<EVP_MD_CTX, EvpCloser> context(api.contextNew());
    bool ok = context && api.init(context.get(), api.sha256(), nullptr) == 1;
    unsigned char block[kBlockSize];
    while (ok) {
        const size_t n = std::fread(block, 1, sizeof block, file);
        if (n > 0 && api.update(context.get(), block, n) != 1) {
            ok = false;
        }
        if (n < sizeof block) {
            ok = ok && !std::ferror(file);
            break;
        }
    }
    std::fclose(file);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!ok || api.finish(context.get(), digest, &size) != 1) {
        return std::string();
    }
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

bool PackageInstaller::recover(const std::string& destDir, std::string* error) {
    const std::string dest = folderPath(destDir);
    // Followed when it is a link, as the unpack follows it: a package
    // committed there is finished there.
    struct stat info;
    if (dest.empty() || stat(dest.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return true;
    }
    FolderLock lock(dest);
    if (lock.busy()) {
        // What it has half done there is its own, not a killed run's.
        CCLog("PackageInstaller: %s; left to it", ccTextForLog(installingElsewhere(dest)).c_str());
        return true;
    }
    return recoverHeld(dest, error);
}

namespace {

// The folders a journal names, in order, without repeats; with the line of
// each in lines when it is given.
std::vector<std::string> journalFolders(const std::string& journal, bool logProblems,
                                        std::vector<size_t>* lines = nullptr) {
    std::vector<std::string> folders;
    // The journal is ours and a regular file; anything else at its place (a
    // FIFO would stall the start before any script runs) is not read.
    FILE* file = CCFileUtils::openRegularFileStream(journal, logProblems);
    if (file == nullptr) {
        return folders;
    }
    std::string text(PackageInstaller::kMaxJournalBytes + 1, '\0');
    text.resize(std::fread(&text[0], 1, text.size(), file));
    std::fclose(file);
    if (text.size() > PackageInstaller::kMaxJournalBytes && logProblems) {
        CCLog("PackageInstaller: %s is longer than %zu bytes; only its beginning is read",
              journal.c_str(), PackageInstaller::kMaxJournalBytes);
    }
    size_t lineNumber = 0;
    size_t start = 0;
    while (start < text.size() && folders.size() < PackageInstaller::kMaxJournalFolders) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        ++lineNumber;
        start = end + 1;
        if (line.empty()) {
            continue;
        }
        if (line[0] != '/' || line.find('\0') != std::string::npos) {
            if (logProblems) {
                CCLog("PackageInstaller: %s:%zu: not an absolute folder; skipped", journal.c_str(),
                      lineNumber);
            }
            continue;
        }
        if (std::find(folders.begin(), folders.end(), line) == folders.end()) {
            folders.push_back(line);
            if (lines != nullptr) {
                lines->push_back(lineNumber);
            }
        }
    }
    return folders;
}

// Why folder is not one the journal in base may lead the start to: nullptr
// for base itself or a folder below it reached through real folders only
// (no link, no "." or ".."); "" when part of it is simply not there.
const char* outsideJournalFolder(const std::string& base, const std::string& folder) {
    if (folder == base) {
        return nullptr;
    }
    const std::string prefix = base == "/" ? base : base + "/";
    if (!hasPrefix(folder, prefix.c_str())) {
        return "not inside";
    }
    std::string path = prefix.substr(0, prefix.size() - 1);
    size_t start = prefix.size();
    while (start <= folder.size()) {
        size_t end = folder.find('/', start);
        if (end == std::string::npos) {
            end = folder.size();
        }
        const std::string part = folder.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return "a name that leads elsewhere in";
        }
        path += "/" + part;
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) {
            return errno == ENOENT || errno == ENOTDIR ? "" : "unreadable inside";
        }
        if (!S_ISDIR(info.st_mode)) {
            return "a link or file on the way inside";
        }
        start = end + 1;
    }
    return nullptr;
}

}  // namespace

bool PackageInstaller::remember(const std::string& journal, const std::string& destDir) {
    std::string dest = folderPath(destDir);
    if (dest.empty() || dest.find('\n') != std::string::npos || dest.find('\0') != std::string::npos) {
        return false;
    }
    if (dest[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) == nullptr) {
            return false;
        }
        dest = folderPath(std::string(cwd) + "/" + dest);
    }
    // Runs of the game started together take turns: each reads the journal
    // and replaces it with one more line.
    const ccFileLock lock(journal + ".lock");
    if (!lock.held()) {
        CCLog("PackageInstaller: could not lock %s.lock (%s); noting %s without it", ccTextForLog(journal).c_str(),
              std::strerror(lock.error()), ccTextForLog(dest).c_str());
    }
    std::vector<std::string> folders = journalFolders(journal, false);
    if (std::find(folders.begin(), folders.end(), dest) != folders.end()) {
        return true;
    }
    if (folders.size() >= kMaxJournalFolders) {
        // The oldest folder gives way: the newest is where the game installs now.
        folders.erase(folders.begin());
    }
    folders.push_back(dest);
    std::string text;
    for (const std::string& folder : folders) {
        text += folder + "\n";
    }
    return ccWriteFileAtomically(journal, text.data(), text.size());
}

void PackageInstaller::recoverRemembered(const std::string& journal) {
    // The journal is kept in the writable folder, with the game's update
    // folders: a line naming any other place is damage, and recovering there
    // would remove or move files that are not the game's.
    const size_t slash = journal.rfind('/');
    const std::string base = slash == std::string::npos ? std::string(".")
                             : slash == 0                ? std::string("/")
                                                         : journal.substr(0, slash);
    std::vector<size_t> lines;
    const std::vector<std::string> folders = journalFolders(journal, true, &lines);
    for (size_t i = 0; i < folders.size(); ++i) {
        const char* why = outsideJournalFolder(base, folders[i]);
        if (why == nullptr) {
            recover(folders[i]);
        } else if (why[0] != '\0') {
            CCLog("PackageInstaller: %s:%zu: %s %s; skipped", journal.c_str(), lines[i], why, base.c_str());
        }
    }
}

bool PackageInstaller::stage(const std::string& zipPath, const std::string& expectedSha256,
                             const std::string& destDir, std::string* committed,
                             std::string* error) {
    if (!isHexDigest(expectedSha256)) {
        return fail(error, "no valid SHA-256 digest given for the package");
    }
    const std::string actual = sha256OfFile(zipPath);
    if (actual.empty()) {
        return fail(error, "cannot read the package " + zipPath);
    }
    std::string expected = expectedSha256;
    std::transform(expected.begin(), expected.end(), expected.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    if (actual != expected) {
        return fail(error, "the package digest " + actual + " is not the expected " + expected);
    }

    const std::string dest = folderPath(destDir);
    if (dest.empty()) {
        return fail(error, "no update folder");
    }
    struct stat info;
    if (stat(dest.c_str(), &info) != 0) {
        if (errno != ENOENT || !makeDirectory(dest)) {
            return fail(error, "cannot create the update folder " + dest + ": " + errnoText());
        }
    } else if (!S_ISDIR(info.st_mode)) {
        return fail(error, "the update folder " + dest + " is not a folder");
    }

    // Held until the package is committed.
    FolderLock lock(dest);
    if (lock.busy()) {
        return fail(error, installingElsewhere(dest));
    }
    // An update the process committed before it ended is finished first, so
    // that this one builds on it; one cut short while unpacking goes. One
    // that cannot be finished would move its files over this one's later.
    if (!recoverHeld(dest, error)) {
        return false;
    }

    // Inside the update folder, so that the renames stay on one file system.
    std::string pattern = (dest == "/" ? std::string() : dest) + "/" + kStagingPrefix + "XXXXXX";
    std::vector<char> templ(pattern.begin(), pattern.end());
    templ.push_back('\0');
    if (mkdtemp(templ.data()) == nullptr) {
        return fail(error, "cannot create a staging folder in " + dest + ": " + errnoText());
    }
    const std::string staging(templ.data());
    chmod(staging.c_str(), 0755);

    if (!PackageArchive::unpack(zipPath, staging, dest, isReservedName, error) ||
        !checkMove(staging, dest, LinkInTheWay::Refuse, error)) {
        removeTree(staging);
        return false;
    }
    // The one step that decides: before it the update folder is as it was
    // (the staging folder goes at the next start); after it the whole
    // package is installed, also when the process ends before every file
    // moved (the next start moves the rest).
    const std::string commit = staging.substr(0, staging.rfind('/') + 1) + kCommitPrefix +
                               staging.substr(staging.rfind('/') + 1 + sizeof kStagingPrefix - 1);
    if (rename(staging.c_str(), commit.c_str()) != 0) {
        const std::string why = errnoText();
        removeTree(staging);
        return fail(error, "cannot commit the package: " + why);
    }
    syncDirectory(dest);
    if (committed) {
        *committed = commit;
    }
    return true;
}

bool PackageInstaller::apply(const std::string& committed, const std::string& destDir,
                             std::string* error) {
    const std::string dest = folderPath(destDir);
    FolderLock lock(dest);
    if (lock.busy()) {
        return fail(error, installingElsewhere(dest) + "; the package stays in " + committed +
                               " for the next start");
    }
    return applyHeld(committed, dest, error);
}

bool PackageInstaller::install(const std::string& zipPath, const std::string& expectedSha256,
                               const std::string& destDir, std::string* error) {
    std::string committed;
    return stage(zipPath, expectedSha256, destDir, &committed, error) &&
           apply(committed, destDir, error);
}
