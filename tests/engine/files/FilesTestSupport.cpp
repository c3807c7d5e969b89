// FilesTestSupport.cpp: scratch folders and per-process XDG folders.
#include "FilesTestSupport.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/CCAutoreleasePool.h"
#include "platform/CCFileUtils.h"
#include "support/user_default/CCUserDefault.h"

namespace files_test {

namespace {

// Gives back a new folder whose path ends with "/", so callers append names directly. mkdtemp
// fills in the six X in place and needs a writable, null-terminated buffer, hence the copy into a
// vector. The parent must end with "/" already.
std::string makeTempDir(const std::string& parent) {
    std::string pattern = parent + "files-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed: " + pattern);
    return std::string(name.data()) + "/";
}

std::string scratchParent() {
    // Under the build tree when CTest gave us a runtime folder.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset, empty or relative value falls back to /tmp, so parent is never empty when back()
    // reads it.
    std::string parent = runtime != nullptr && runtime[0] == '/' ? runtime : "/tmp";
    if (parent.back() != '/') parent += '/';
    return parent;
}

// Runs before main: the XDG folders must be fixed before the first use of the
// file utilities or the user defaults.
struct ProcessScratch {
    std::string dir;
    // The last argument of setenv replaces a value inherited from the environment, so the user's
    // own folders stay out of the tests.
    ProcessScratch() {
        dir = makeTempDir(scratchParent());
        for (const char* sub : {"data", "config", "cache"}) ::mkdir((dir + sub).c_str(), 0755);
        setenv("XDG_DATA_HOME", (dir + "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir + "config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (dir + "cache").c_str(), 1);
    }
    ~ProcessScratch() { removeTree(dir); }
};

ProcessScratch& scratch() {
    // Built by whichever call comes first, so a static initializer in another source file may ask
    // for the folder too.
    static ProcessScratch instance;
    return instance;
}

// Reading dir here builds the scratch folder during static initialization instead of at the first
// TempDir.
const bool g_scratchReady = !scratch().dir.empty();

}  // namespace

const std::string& processScratchDir() {
    (void)g_scratchReady;
    return scratch().dir;
}

TempDir::TempDir() : m_path(makeTempDir(processScratchDir())) {}

TempDir::~TempDir() {
    removeTree(m_path);
}

std::string TempDir::mkdir(const std::string& relative) const {
    std::string full = m_path;
    std::stringstream parts(relative);
    std::string part;
    // Makes one level per part: "a//b" creates a/ and then a/b/. The result of each call is
    // ignored, so folders that exist already do no harm.
    while (std::getline(parts, part, '/')) {
        if (part.empty()) continue;
        full += part + "/";
        ::mkdir(full.c_str(), 0755);
    }
    return full;
}

std::string TempDir::write(const std::string& relative, const std::string& bytes) const {
    const std::size_t slash = relative.rfind('/');
    if (slash != std::string::npos) mkdir(relative.substr(0, slash));
    const std::string full = m_path + relative;
    // The stream closes on return, so the caller finds the bytes on disk.
    std::ofstream out(full, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return full;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

void removeTree(const std::string& path) {
    struct stat st;
    // lstat does not follow a link met during the walk, so the link is unlinked and its target
    // stays. A missing path is no error.
    if (::lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        if (DIR* dir = opendir(path.c_str())) {
            while (dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name == "." || name == "..") continue;
                removeTree(path + (path.back() == '/' ? "" : "/") + name);
            }
            closedir(dir);
        }
        ::rmdir(path.c_str());
    } else {
        ::unlink(path.c_str());
    }
}

void resetFileUtils(const std::string& resourceRoot) {
    CCFileUtils::purgeFileUtils();
    CCFileUtils::setResourceRoot(resourceRoot);
}

void ScratchFilesTest::SetUp() { resetFileUtils(dir.path()); }

// Runs while dir still exists, since the fixture's members are destroyed after it. Removing the
// store file keeps one test's settings from reaching the next.
void ScratchFilesTest::TearDown() {
    CCUserDefault::purgeSharedUserDefault();
    removeTree(CCUserDefault::getStoreFilePath());
    CCFileUtils::purgeFileUtils();
    CCPoolManager::sharedPoolManager()->pop();
}

CCFileUtils* ScratchFilesTest::files() { return CCFileUtils::sharedFileUtils(); }

}  // namespace files_test
