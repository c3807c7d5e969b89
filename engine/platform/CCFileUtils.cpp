// CCFileUtils.cpp: resolution of resource names, the resolution cache and
// whole-file reads, common to every platform.
#include "platform/CCFileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <new>
#include <vector>

#include "base/CCDictionary.h"
#include "base/CCString.h"
#include "platform/CCCommon.h"
#include "platform/linux/CCFileUtilsLinux.h"
#include "script_support/CCScriptSupport.h"

// Turns resource names into full paths and reads whole files or zip members into buffers made with
// new[], which the caller must delete[]. A name goes through the cache, then the rename
// dictionary, then each search path combined with each resolution folder until a file exists
// there. m_mutex guards the lists, the dictionary and the cache. The generation counter rises
// whenever the cache is cleared, so a lookup that ran unlocked cannot store an outdated path. The
// singleton pointer and the resource root have mutexes of their own.
CCFileUtils* CCFileUtils::s_sharedFileUtils = nullptr;

namespace {

// Guards the singleton pointer: the loader thread may ask for it first.
std::mutex g_singletonMutex;

std::mutex g_resourceRootMutex;
std::string g_resourceRoot;  // absolute with a trailing "/"; empty until first use

bool g_popupNotify = true;

// Starts with 4096 bytes and doubles while getcwd reports ERANGE. The last try has 2 MiB; after
// it, or on another error, the result is "/".
std::string currentDirectory() {
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (1u << 20)) return "/";
        buffer.resize(buffer.size() * 2);
    }
    std::string dir(buffer.data());
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

// A relative folder is joined to the current directory of this moment, so a later change of
// directory does not move it: "assets" under /opt/game gives "/opt/game/assets/". An empty one
// means the current directory itself.
std::string absoluteDirectory(const std::string& dir) {
    if (dir.empty()) return currentDirectory();
    std::string result = dir[0] == '/' ? dir : currentDirectory() + dir;
    if (result.back() != '/') result += '/';
    return result;
}

// "a/b/c.png" -> ("a/b/", "c.png"); no slash -> ("", name).
void splitAtLastSlash(const std::string& name, std::string* directory, std::string* file) {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) {
        directory->clear();
        *file = name;
    } else {
        *directory = name.substr(0, slash + 1);
        *file = name.substr(slash + 1);
    }
}

}  // namespace

CCFileUtils* CCFileUtils::sharedFileUtils() {
    std::lock_guard<std::mutex> lock(g_singletonMutex);
    if (s_sharedFileUtils == nullptr) {
        s_sharedFileUtils = new CCFileUtilsLinux();
        // Runs under the lock, so no other thread gets the object before its lists are filled.
        // Nothing called from here may ask for the singleton again: the mutex is not recursive.
        s_sharedFileUtils->init();
    }
    return s_sharedFileUtils;
}

// Pointers handed out earlier dangle after this. The next sharedFileUtils makes a new object,
// without the search paths or dictionary set on the old one.
void CCFileUtils::purgeFileUtils() {
    std::lock_guard<std::mutex> lock(g_singletonMutex);
    delete s_sharedFileUtils;
    s_sharedFileUtils = nullptr;
}

void CCFileUtils::setResourceRoot(const std::string& dir) {
    {
        // This lock ends with the block, before the singleton's is taken, so the two are not held
        // together and cannot deadlock against each other.
        std::lock_guard<std::mutex> lock(g_resourceRootMutex);
        g_resourceRoot = absoluteDirectory(dir);
    }
    // Names resolved under the old root must not survive the change.
    std::lock_guard<std::mutex> lock(g_singletonMutex);
    if (s_sharedFileUtils != nullptr) s_sharedFileUtils->purgeCachedEntries();
}

std::string CCFileUtils::getResourceRoot() {
    std::lock_guard<std::mutex> lock(g_resourceRootMutex);
    // The first call without a root set fixes the current directory as the root from then on.
    if (g_resourceRoot.empty()) g_resourceRoot = currentDirectory();
    return g_resourceRoot;
}

CCFileUtils::CCFileUtils() : m_pFilenameLookupDict(nullptr), m_cacheGeneration(0) {}

CCFileUtils::~CCFileUtils() {
    if (m_pFilenameLookupDict != nullptr) m_pFilenameLookupDict->release();
    scriptSingletonDestroyed(this, "CCFileUtils");
}

unsigned int CCFileUtils::getClassTypeInfo() {
    static const unsigned int id = getHashCodeByString("N6engine11CCFileUtilsE");
    return id;
}

bool CCFileUtils::init() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The default root must be known before this runs, because it becomes the whole search list.
    m_searchPathArray.assign(1, m_strDefaultResRootPath);
    // The empty entry stands for no resolution folder; without an entry the inner loop of
    // fullPathForFilename would try nothing.
    m_searchResolutionsOrderArray.assign(1, "");
    m_fullPathCache.clear();
    ++m_cacheGeneration;
    return true;
}

void CCFileUtils::purgeCachedEntries() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fullPathCache.clear();
    ++m_cacheGeneration;
}

unsigned char* CCFileUtils::getFileData(const char* pszFileName, const char* pszMode,
                                        unsigned long* pSize) {
    if (pSize != nullptr) *pSize = 0;
    if (pszFileName == nullptr) return nullptr;
    // A name that was not found comes back unchanged, so it is then tried relative to the
    // process's working directory. The buffer is the caller's to delete[].
    return readFileAtPath(fullPathForFilename(pszFileName), pszMode, pSize);
}

namespace {

const char* kindOfFile(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "something else";
}

void logRefusedFile(const std::string& fullPath, mode_t mode) {
    CCLog("CCFileUtils: cannot read %s (%s, not a regular file)", ccTextForLog(fullPath).c_str(), kindOfFile(mode));
}

}  // namespace

int CCFileUtils::openRegularFile(const std::string& fullPath, bool logRefusal) {
    if (fullPath.empty()) return -1;
    // The kind is known before the open: opening a device may itself act on
    // it, and a FIFO's open waits for a writer. O_NONBLOCK covers a FIFO put
    // there between the two calls; fstat checks what was really opened.
    struct stat st;
    if (stat(fullPath.c_str(), &st) != 0) return -1;
    if (!S_ISREG(st.st_mode)) {
        if (logRefusal) logRefusedFile(fullPath, st.st_mode);
        return -1;
    }
    // O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the
    // descriptor out of programs started by exec.
    const int fd = open(fullPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        if (logRefusal) logRefusedFile(fullPath, st.st_mode);
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    // Non-blocking mode was wanted for the open alone; whoever gets the descriptor can then read
    // it in the ordinary way.
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::FILE* CCFileUtils::openRegularFileStream(const std::string& fullPath, bool logRefusal) {
    const int fd = openRegularFile(fullPath, logRefusal);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "rb");
    // Once fdopen succeeds the stream owns the descriptor and fclose closes both; on failure it is
    // still ours to close.
    if (file == nullptr) close(fd);
    return file;
}

// Really opens the file, so a regular file without read permission counts as false too. The answer
// holds for the moment of the call.
bool CCFileUtils::isRegularFile(const std::string& fullPath, bool logRefusal) {
    const int fd = openRegularFile(fullPath, logRefusal);
    if (fd < 0) return false;
    close(fd);
    return true;
}

unsigned char* CCFileUtils::readFileAtPath(const std::string& fullPath, const char* pszMode,
                                           unsigned long* pSize) {
    if (pSize != nullptr) *pSize = 0;
    // Resources are only ever read: whatever the mode, the file is opened for
    // reading and never created or emptied.
    if (pszMode == nullptr) return nullptr;
    FILE* file = openRegularFileStream(fullPath);
    if (file == nullptr) return nullptr;
    // Stays -1 when the seek fails, so that one test below covers a failure of either call.
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    // Files are read whole: one larger than any resource is refused before
    // its length is asked of the allocator.
    if (static_cast<unsigned long long>(length) > kMaxFileSize) {
        std::fclose(file);
        CCLog("CCFileUtils: cannot read %s (%ld bytes, more than the %lu a file read whole may hold)",
              ccTextForLog(fullPath).c_str(), length, kMaxFileSize);
        return nullptr;
    }
    // An empty file gives a non-null buffer of size 0, while failure gives null, so callers must
    // test the pointer and not the size. No terminating zero is added; text has to be bounded by
    // *pSize.
    unsigned char* buffer = new (std::nothrow) unsigned char[static_cast<std::size_t>(length)];
    if (buffer == nullptr) {
        std::fclose(file);
        CCLog("CCFileUtils: cannot read %s (%ld bytes, no memory for them)", ccTextForLog(fullPath).c_str(),
              length);
        return nullptr;
    }
    const std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(length), file);
    // Asked before fclose, after which the stream may not be used. A short read without an error,
    // as when the file shrank meanwhile, is accepted and *pSize tells the bytes really read.
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError) {
        delete[] buffer;
        return nullptr;
    }
    if (pSize != nullptr) *pSize = got;
    return buffer;
}

unsigned char* CCFileUtils::getFileDataFromZip(const char* pszZipFilePath, const char* pszFileName,
                                               unsigned long* pSize) {
    if (pSize != nullptr) *pSize = 0;
    if (pszZipFilePath == nullptr || pszFileName == nullptr || pszZipFilePath[0] == '\0') {
        return nullptr;
    }

    // unzOpen opens the path on its own, so a FIFO or a device has to be turned away before it.
    if (!isRegularFile(pszZipFilePath)) return nullptr;
    unzFile zip = unzOpen(pszZipFilePath);
    if (zip == nullptr) return nullptr;

    char entryName[260];
    unz_file_info info;
    // The 1 makes the name match case-sensitive. The entry is opened last in this chain, so when
    // any step fails there is just the archive to close.
    if (unzLocateFile(zip, pszFileName, 1) != UNZ_OK ||
        unzGetCurrentFileInfo(zip, &info, entryName, sizeof(entryName), nullptr, 0, nullptr, 0) !=
            UNZ_OK ||
        unzOpenCurrentFile(zip) != UNZ_OK) {
        unzClose(zip);
        return nullptr;
    }

    // The header's size is only a claim; refuse what no resource needs.
    const unsigned long claimed = info.uncompressed_size;
    unsigned char* buffer = nullptr;
    if (claimed <= kMaxZipMemberSize) {
        // An empty member gets one byte, so its result is a real buffer with size 0 and differs
        // from the null of a failure.
        buffer = new (std::nothrow) unsigned char[claimed == 0 ? 1 : claimed];
    }
    if (buffer == nullptr) {
        unzCloseCurrentFile(zip);
        unzClose(zip);
        return nullptr;
    }

    unsigned long total = 0;
    bool failed = false;
    while (total < claimed) {
        // Asks for at most 1 MiB and no more than is left, so the buffer cannot overrun: a member
        // of 2.5 MiB takes requests of 1, 1 and 0.5 MiB when each is filled.
        const unsigned chunk = static_cast<unsigned>(std::min<unsigned long>(claimed - total, 1u << 20));
        const int got = unzReadCurrentFile(zip, buffer + total, chunk);
        if (got < 0) {
            failed = true;
            break;
        }
        // The data ended early; the comparison of total and claimed below turns this into a
        // failure.
        if (got == 0) break;
        total += static_cast<unsigned long>(got);
    }
    // Closing the entry checks its CRC only when it was read to the size its
    // header claims: a member that ends before that would pass unchecked.
    if (!failed && total != claimed) {
        CCLog("CCFileUtils: member %s of %s holds %lu bytes where its header says %lu; refused",
              ccTextForLog(pszFileName).c_str(), ccTextForLog(pszZipFilePath).c_str(), total, claimed);
        failed = true;
    }
    // Has to follow the reads, since a wrong CRC is reported by this result. The buffer is given
    // out only after it.
    if (unzCloseCurrentFile(zip) != UNZ_OK) failed = true;
    unzClose(zip);
    if (failed) {
        delete[] buffer;
        return nullptr;
    }
    if (pSize != nullptr) *pSize = total;
    return buffer;
}

std::string CCFileUtils::fullPathForFilename(const char* pszFileName) {
    if (pszFileName == nullptr) return std::string();
    const std::string fileName(pszFileName);
    // An absolute path is returned without a look at the disk, so a result does not prove that the
    // file exists.
    if (fileName.empty() || isAbsolutePath(fileName)) return fileName;

    std::vector<std::string> searchPaths;
    std::vector<std::string> resolutions;
    std::uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto cached = m_fullPathCache.find(fileName);
        // The cache is keyed by the name as asked for, before any renaming, so a hit skips the
        // dictionary as well.
        if (cached != m_fullPathCache.end()) return cached->second;
        searchPaths = m_searchPathArray;
        resolutions = m_searchResolutionsOrderArray;
        generation = m_cacheGeneration;
    }

    // The file-system queries run without the lock; the result is cached only
    // when no list changed meanwhile.
    const std::string newFileName = getNewFilename(pszFileName);
    // Search paths are the outer loop: an earlier path wins even if a later one has the file in a
    // preferred resolution folder. With paths A/ and B/ and resolutions "hd/" and "", the order is
    // A with hd, A plain, B with hd, B plain.
    for (const std::string& searchPath : searchPaths) {
        for (const std::string& resolution : resolutions) {
            const std::string fullPath = getPathForFilename(newFileName, resolution, searchPath);
            if (!fullPath.empty()) {
                std::lock_guard<std::mutex> lock(m_mutex);
                // If the lists changed during the search, this caller still gets the path, but the
                // next call searches again.
                if (generation == m_cacheGeneration) m_fullPathCache[fileName] = fullPath;
                return fullPath;
            }
        }
    }
    // Misses are not cached, so a file that appears later is found, at the price of a full search
    // on each call until then.
    return fileName;
}

void CCFileUtils::loadFilenameLookupDictionaryFromFile(const char* filename) {
    if (filename == nullptr) return;
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) return;
    CCDictionary* dict = createCCDictionaryWithContentsOfFile(fullPath);
    if (dict == nullptr) return;
    CCDictionary* metadata = dynamic_cast<CCDictionary*>(dict->objectForKey("metadata"));
    CCString* version =
        metadata != nullptr ? dynamic_cast<CCString*>(metadata->objectForKey("version")) : nullptr;
    // Another version, or none, leaves the present dictionary in use.
    if (version != nullptr && version->intValue() == 1) {
        // If "filenames" is missing or no dictionary, null is passed on, which removes the present
        // one. The setter retains what it gets, so it outlives the release of dict below.
        setFilenameLookupDictionary(dynamic_cast<CCDictionary*>(dict->objectForKey("filenames")));
    }
    dict->release();
}

void CCFileUtils::setFilenameLookupDictionary(CCDictionary* pFilenameLookupDict) {
    // Retained before the old one is released, so passing the dictionary already in use does not
    // destroy it.
    if (pFilenameLookupDict != nullptr) pFilenameLookupDict->retain();
    CCDictionary* previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fullPathCache.clear();
        ++m_cacheGeneration;
        previous = m_pFilenameLookupDict;
        m_pFilenameLookupDict = pFilenameLookupDict;
    }
    // Released after the lock has ended, so the dictionary's destruction does not run while
    // m_mutex is held.
    if (previous != nullptr) previous->release();
}

// Puts the renamed file into the folder of the other one, without checking that it exists:
// "bg.png" relative to "ui/menu.plist" gives "ui/bg.png".
const char* CCFileUtils::fullPathFromRelativeFile(const char* pszFilename,
                                                  const char* pszRelativeFile) {
    std::string relativeFile = pszRelativeFile != nullptr ? pszRelativeFile : "";
    std::string directory;
    std::string ignored;
    splitAtLastSlash(relativeFile, &directory, &ignored);
    const std::string path = directory + getNewFilename(pszFilename != nullptr ? pszFilename : "");
    // The pointer belongs to the CCString made here and is valid only as long as that object; copy
    // the text to keep it.
    return CCString::create(path)->getCString();
}

void CCFileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fullPathCache.clear();
    ++m_cacheGeneration;
    m_searchResolutionsOrderArray.clear();
    bool hasEmpty = false;
    // Taken by value because the slash is added to the copy: "hd" is stored as "hd/", ready to be
    // put between folder and file name.
    for (std::string order : searchResolutionsOrder) {
        if (order.empty()) {
            hasEmpty = true;
        } else if (order.back() != '/') {
            order += '/';
        }
        m_searchResolutionsOrderArray.push_back(order);
    }
    // Keeps the plain folder as the last choice when the list does not place it itself.
    if (!hasEmpty) m_searchResolutionsOrderArray.push_back("");
}

void CCFileUtils::addSearchResolutionsOrder(const char* order) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_searchResolutionsOrderArray.push_back(order != nullptr ? order : "");
}

std::vector<std::string> CCFileUtils::getSearchResolutionsOrder() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_searchResolutionsOrderArray;
}

// The caller must hold m_mutex. With the root "/opt/game/", "dlc" becomes "/opt/game/dlc/" and an
// empty path becomes the root itself.
std::string CCFileUtils::normalizeSearchPathLocked(const std::string& path) const {
    // isAbsolutePath is virtual but reads no state guarded by m_mutex.
    std::string result = const_cast<CCFileUtils*>(this)->isAbsolutePath(path)
                             ? path
                             : m_strDefaultResRootPath + path;
    if (!result.empty() && result.back() != '/') result += '/';
    return result;
}

void CCFileUtils::setSearchPaths(const std::vector<std::string>& searchPaths) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fullPathCache.clear();
    ++m_cacheGeneration;
    m_searchPathArray.clear();
    bool hasRoot = false;
    for (const std::string& path : searchPaths) {
        const std::string normalized = normalizeSearchPathLocked(path);
        if (normalized == m_strDefaultResRootPath) hasRoot = true;
        m_searchPathArray.push_back(normalized);
    }
    // The bundle root is always searched, last unless placed elsewhere.
    if (!hasRoot) m_searchPathArray.push_back(m_strDefaultResRootPath);
}

void CCFileUtils::addSearchPath(const char* path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The cache can stay: the new path is searched after all others, so it cannot win over a path
    // already found. Null or an empty path adds the root.
    m_searchPathArray.push_back(normalizeSearchPathLocked(path != nullptr ? path : ""));
}

void CCFileUtils::removeSearchPath(const char* path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Normalised as it was when added, so "dlc" and "dlc/" name the same entry.
    const std::string normalized = normalizeSearchPathLocked(path != nullptr ? path : "");
    for (auto it = m_searchPathArray.begin(); it != m_searchPathArray.end(); ++it) {
        if (*it == normalized) {
            m_searchPathArray.erase(it);
            // Ends after the first match: a path added twice stays in the list once. Going on
            // would also use an iterator that erase has made invalid.
            break;
        }
    }
}

std::vector<std::string> CCFileUtils::getSearchPaths() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The return value is a copy made under the lock; changing it does not change the search.
    return m_searchPathArray;
}

bool CCFileUtils::isAbsolutePath(const std::string& strPath) {
    return !strPath.empty() && strPath[0] == '/';
}

void CCFileUtils::setPopupNotify(bool bNotify) {
    g_popupNotify = bNotify;
}

bool CCFileUtils::isPopupNotify() {
    return g_popupNotify;
}

std::string CCFileUtils::getNewFilename(const char* pszFileName) {
    if (pszFileName == nullptr) return std::string();
    // Takes m_mutex itself, so it must not be called with the mutex held; fullPathForFilename
    // leaves its locked block first.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pFilenameLookupDict != nullptr) {
        CCString* renamed = dynamic_cast<CCString*>(m_pFilenameLookupDict->objectForKey(pszFileName));
        // The text is copied into the returned string while the lock still keeps the dictionary in
        // place. An empty replacement counts as none.
        if (renamed != nullptr && renamed->length() > 0) return renamed->getCString();
    }
    return pszFileName;
}

std::string CCFileUtils::getPathForFilename(const std::string& filename,
                                            const std::string& resolutionDirectory,
                                            const std::string& searchPath) {
    std::string directory;
    std::string file;
    splitAtLastSlash(filename, &directory, &file);
    // The resolution folder goes between the name's own folder and the file: "ui/x.png" with "hd/"
    // under "A/" becomes "A/ui/hd/x.png".
    return getFullPathForDirectoryAndFilename(searchPath + directory + resolutionDirectory, file);
}

std::string CCFileUtils::getFullPathForDirectoryAndFilename(const std::string& strDirectory,
                                                            const std::string& strFilename) {
    const std::string candidate = strDirectory + strFilename;
    // The empty string is the sign for fullPathForFilename to try the next combination.
    return isFileExist(candidate) ? candidate : std::string();
}

CCDictionary* CCFileUtils::createCCDictionaryWithContentsOfFile(const std::string&) {
    // With this null, loadFilenameLookupDictionaryFromFile returns early and keeps the dictionary
    // in use.
    return nullptr;
}

bool CCFileUtils::writeToFile(CCDictionary*, const std::string&) {
    return false;
}

CCArray* CCFileUtils::createCCArrayWithContentsOfFile(const std::string&) {
    return nullptr;
}
