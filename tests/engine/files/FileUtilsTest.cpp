// FileUtilsTest.cpp: search paths, the resolution cache, the filename lookup,
// whole-file and zip-member reads, and resolution from two threads at once.
#include <gtest/gtest.h>
#include <zip.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "FilesTestSupport.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDictionary.h"
#include "base/CCString.h"
#include "platform/CCDevice.h"
#include "platform/CCFileUtils.h"
#include "support/ccFileSystem.h"
#include "support/user_default/CCUserDefault.h"
#include "support/PrivateFolderCases.h"
#include "support/SpecialFiles.h"

using files_test::TempDir;

namespace {

using Strings = std::vector<std::string>;

struct Buffer {
    unsigned char* data = nullptr;
    unsigned long size = 0;
    ~Buffer() { delete[] data; }
    std::string text() const { return std::string(reinterpret_cast<char*>(data), size); }
};

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override { files_test::resetFileUtils(root.path()); }
    void TearDown() override {
        CCFileUtils::purgeFileUtils();
        CCPoolManager::sharedPoolManager()->pop();
    }

    CCFileUtils* files() { return CCFileUtils::sharedFileUtils(); }
    std::string resolve(const std::string& name) { return files()->fullPathForFilename(name.c_str()); }

    TempDir root;  // stands in for the application bundle
};

TEST_F(FileUtilsTest, ListsAreNormalisedAndKeepTheRootEntry) {
    EXPECT_EQ(files()->getSearchPaths(), Strings{""});
    EXPECT_EQ(files()->getSearchResolutionsOrder(), Strings{""});

    files()->setSearchPaths({});
    EXPECT_EQ(files()->getSearchPaths(), Strings{""});
    files()->setSearchPaths({"/abs/dir", "res"});
    EXPECT_EQ(files()->getSearchPaths(), (Strings{"/abs/dir/", "res/", ""}));
    files()->setSearchPaths({"", "res/"});
    EXPECT_EQ(files()->getSearchPaths(), (Strings{"", "res/"}));

    files()->setSearchResolutionsOrder({"hd"});
    EXPECT_EQ(files()->getSearchResolutionsOrder(), (Strings{"hd/", ""}));
    files()->addSearchResolutionsOrder("sd");  // no "/" added
    EXPECT_EQ(files()->getSearchResolutionsOrder(), (Strings{"hd/", "", "sd"}));

    files()->setSearchPaths({"a", "b", "a"});
    files()->removeSearchPath("missing");
    EXPECT_EQ(files()->getSearchPaths(), (Strings{"a/", "b/", "a/", ""}));
    files()->removeSearchPath("a");
    EXPECT_EQ(files()->getSearchPaths(), (Strings{"b/", "a/", ""}));
    files()->addSearchPath("c");
    EXPECT_EQ(files()->getSearchPaths(), (Strings{"b/", "a/", "", "c/"}));

    // Null strings from scripts are read as empty, not dereferenced.
    files()->addSearchPath(nullptr);
    files()->removeSearchPath(nullptr);
    EXPECT_EQ(files()->fullPathForFilename(nullptr), "");
}

TEST_F(FileUtilsTest, SearchPathsOuterResolutionDirectoriesInner) {
    TempDir writable;
    files()->setSearchPaths({writable.path(), ""});
    files()->setSearchResolutionsOrder({"hd/", ""});

    // Candidates in order: /w/a/hd/, /w/a/, <root>/a/hd/, <root>/a/. Each
    // file added shadows the ones added before it.
    const struct {
        const TempDir* dir;
        const char* relative;
    } kCandidates[] = {{&root, "a/b.png"}, {&root, "a/hd/b.png"}, {&writable, "a/b.png"},
                       {&writable, "a/hd/b.png"}};
    EXPECT_EQ(resolve("a/b.png"), "a/b.png");
    for (const auto& c : kCandidates) {
        const std::string full = c.dir->write(c.relative, "x");
        SCOPED_TRACE(full);
        files()->purgeCachedEntries();
        EXPECT_EQ(resolve("a/b.png"), full);
    }
}

TEST_F(FileUtilsTest, CacheKeepsFirstAnswerUntilCleared) {
    TempDir other;
    root.write("img/a.png", "root");
    other.write("img/a.png", "other");

    // Absolute names are returned as they are, existing or not.
    EXPECT_EQ(resolve("/no/such/file.png"), "/no/such/file.png");
    // Not found: unchanged and not cached, so a later path can find it.
    EXPECT_EQ(resolve("late.png"), "late.png");
    other.write("late.png", "x");
    files()->addSearchPath(other.path().c_str());
    EXPECT_EQ(resolve("late.png"), other.path() + "late.png");

    files()->setSearchPaths({""});
    EXPECT_EQ(resolve("img/a.png"), root.path() + "img/a.png");
    files()->setSearchPaths({other.path(), ""});
    EXPECT_EQ(resolve("img/a.png"), other.path() + "img/a.png");

    // Single-entry edits leave the cache alone.
    files()->removeSearchPath(other.path().c_str());
    EXPECT_EQ(resolve("img/a.png"), other.path() + "img/a.png");
    files()->addSearchResolutionsOrder("hd/");
    EXPECT_EQ(resolve("img/a.png"), other.path() + "img/a.png");
    files()->purgeCachedEntries();
    EXPECT_EQ(resolve("img/a.png"), root.path() + "img/a.png");

    // Changing the bundle stand-in drops what was resolved under it.
    TempDir newRoot;
    newRoot.write("img/a.png", "new");
    CCFileUtils::setResourceRoot(newRoot.path());
    EXPECT_EQ(resolve("img/a.png"), newRoot.path() + "img/a.png");
}

TEST_F(FileUtilsTest, RelativeResourceRootIsMadeAbsolute) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(chdir(root.path().c_str()), 0);
    root.write("res/x.txt", "x");
    CCFileUtils::setResourceRoot("res");
    const std::string expected = root.path() + "res/x.txt";
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(resolve("x.txt"), expected);
    EXPECT_EQ(CCFileUtils::getResourceRoot(), root.path() + "res/");
}

TEST_F(FileUtilsTest, LookupDictionaryRenamesBeforeSearching) {
    root.write("b.png", "b");
    root.write("c.png", "c");
    CCDictionary* lookup = new CCDictionary();
    lookup->setObject(CCString::create("b.png"), "a.png");
    lookup->setObject(CCString::create(""), "c.png");
    files()->setFilenameLookupDictionary(lookup);
    lookup->release();

    EXPECT_EQ(resolve("a.png"), root.path() + "b.png");
    EXPECT_EQ(resolve("c.png"), root.path() + "c.png");  // empty value: no rename
    EXPECT_EQ(files()->getNewFilename("a.png"), "b.png");
    EXPECT_STREQ(files()->fullPathFromRelativeFile("a.png", "maps/level.tmx"), "maps/b.png");
    EXPECT_STREQ(files()->fullPathFromRelativeFile("t.png", "level.tmx"), "t.png");

    files()->setFilenameLookupDictionary(nullptr);
    EXPECT_EQ(resolve("a.png"), "a.png");
}

TEST_F(FileUtilsTest, LookupFileNeedsVersionOne) {
    root.write("b.png", "b");
    auto lookup = [](const char* version) {
        return std::string("<plist version=\"1.0\"><dict>"
                           "<key>metadata</key><dict><key>version</key><integer>") +
               version +
               "</integer></dict>"
               "<key>filenames</key><dict><key>a.png</key><string>b.png</string></dict>"
               "</dict></plist>";
    };
    root.write("lookup-v2.plist", lookup("2"));
    root.write("lookup-v1.plist", lookup("1"));
    root.write("lookup-bad.plist", "<plist><dict><key>metadata</key>");

    files()->loadFilenameLookupDictionaryFromFile("lookup-v2.plist");
    files()->loadFilenameLookupDictionaryFromFile("lookup-bad.plist");
    files()->loadFilenameLookupDictionaryFromFile("missing.plist");
    EXPECT_EQ(resolve("a.png"), "a.png");
    files()->loadFilenameLookupDictionaryFromFile("lookup-v1.plist");
    EXPECT_EQ(resolve("a.png"), root.path() + "b.png");
}

TEST_F(FileUtilsTest, GetFileDataReadsRegularFilesOnly) {
    root.write("data/hello.txt", "hello\nworld");
    root.write("data/empty.bin", "");
    root.mkdir("data/folder");

    {
        Buffer b;
        b.data = files()->getFileData("data/hello.txt", "rt", &b.size);
        ASSERT_NE(b.data, nullptr);
        EXPECT_EQ(b.text(), "hello\nworld");
    }
    {
        Buffer b;
        b.data = files()->getFileData("data/empty.bin", "rb", &b.size);
        EXPECT_NE(b.data, nullptr);
        EXPECT_EQ(b.size, 0u);
    }
    for (const char* name : {"data/folder", "data/missing.txt", ""}) {
        SCOPED_TRACE(name);
        Buffer b;
        b.size = 99;
        b.data = files()->getFileData(name, "rb", &b.size);
        EXPECT_EQ(b.data, nullptr);
        EXPECT_EQ(b.size, 0u);
    }
    unsigned long size = 5;
    EXPECT_EQ(files()->getFileData(nullptr, "rb", &size), nullptr);
    EXPECT_EQ(size, 0u);
}

// A FIFO where a file is expected would block the open until some writer
// came (for good on the loader thread); a device would be read for ever.
// Every reader refuses them, and folders and sockets, at once and says so.
TEST_F(FileUtilsTest, SpecialFilesAreRefusedAtOnceWithALogLine) {
    using Reader = std::function<bool(const std::string& name, const std::string& fullPath)>;
    const std::pair<const char*, Reader> readers[] = {
        {"getFileData", [&](const std::string& name, const std::string&) {
             unsigned long size = 0;
             std::unique_ptr<unsigned char[]> data(files()->getFileData(name.c_str(), "rb", &size));
             return data != nullptr;
         }},
        {"readFileAtPath", [&](const std::string&, const std::string& full) {
             unsigned long size = 0;
             std::unique_ptr<unsigned char[]> data(CCFileUtils::readFileAtPath(full, "r", &size));
             return data != nullptr;
         }},
        {"zip archive", [&](const std::string&, const std::string& full) {
             unsigned long size = 0;
             std::unique_ptr<unsigned char[]> data(files()->getFileDataFromZip(full.c_str(), "a.txt", &size));
             return data != nullptr;
         }},
        {"property list", [&](const std::string& name, const std::string&) {
             CCDictionary* dict = CCDictionary::createWithContentsOfFile(name.c_str());
             return dict != nullptr && dict->count() != 0;
         }},
        {"text", [&](const std::string& name, const std::string&) {
             return CCString::createWithContentsOfFile(name.c_str()) != nullptr;
         }},
    };
    for (const SpecialFileKind& kind : specialFileKinds()) {
        SCOPED_TRACE(kind.name);
        for (const auto& reader : readers) {
            SCOPED_TRACE(reader.first);
            const std::string name = std::string("special-") + kind.name + "-" + reader.first;
            const std::string full = root.path() + name;
            ASSERT_TRUE(makeSpecialFile(kind, full)) << std::strerror(errno);
            FifoHangGuard guard({full});
            testing::internal::CaptureStdout();
            const bool read = reader.second(name, full);
            const std::string log = testing::internal::GetCapturedStdout();
            EXPECT_FALSE(guard.released()) << "the read waited on the FIFO";
            EXPECT_FALSE(read);
            EXPECT_NE(log.find(specialFileRefusal(full, kind)), std::string::npos) << log;
        }
    }
    // What an update may have put there is not a reason to stop reading files.
    root.write("plain.txt", "still read");
    Buffer b;
    b.data = files()->getFileData("plain.txt", "rb", &b.size);
    ASSERT_NE(b.data, nullptr);
    EXPECT_EQ(b.text(), "still read");
}

// A file far larger than any resource (a sparse file costs no disk) is not
// taken into memory whole: every reader refuses it at once and says so with
// the file and its size, and the files beside it are still read.
TEST_F(FileUtilsTest, FilesTooLargeToHoldAreRefusedWithALogLine) {
    const unsigned long long huge = 1ULL << 41;
    const std::string full = root.write("huge.bin", "");
    ASSERT_EQ(truncate(full.c_str(), static_cast<off_t>(huge)), 0) << std::strerror(errno);
    const std::pair<const char*, std::function<bool()>> readers[] = {
        {"getFileData", [&] {
             unsigned long size = 7;
             std::unique_ptr<unsigned char[]> data(files()->getFileData("huge.bin", "rb", &size));
             return data != nullptr || size != 0;
         }},
        {"readFileAtPath", [&] {
             unsigned long size = 7;
             std::unique_ptr<unsigned char[]> data(CCFileUtils::readFileAtPath(full, "rb", &size));
             return data != nullptr || size != 0;
         }},
        {"text", [&] { return CCString::createWithContentsOfFile("huge.bin") != nullptr; }},
    };
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.first);
        testing::internal::CaptureStdout();
        const bool read = reader.second();
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(read);
        EXPECT_NE(log.find("CCFileUtils: cannot read " + full + " (" + std::to_string(huge) + " bytes"),
                  std::string::npos)
            << log;
    }
    root.write("small.txt", "still read");
    Buffer b;
    b.data = files()->getFileData("small.txt", "rb", &b.size);
    ASSERT_NE(b.data, nullptr);
    EXPECT_EQ(b.text(), "still read");
}

TEST_F(FileUtilsTest, WritablePathIsTheCreatedXdgDataFolder) {
    const std::string writable = files()->getWritablePath();
    EXPECT_EQ(writable, std::string(std::getenv("XDG_DATA_HOME")) + "/game-client/");
    EXPECT_TRUE(files_test::fileExists(writable));
    EXPECT_TRUE(files()->isFileExist(writable));
    EXPECT_FALSE(files()->isFileExist(""));
    EXPECT_EQ(files()->getClassTypeInfo(), files()->getClassTypeInfo());
    EXPECT_EQ(CCDevice::getDPI(), 163);
}

// With no home (HOME unset, no entry for the user) the folders of a run are made in a
// folder of the user's own under TMPDIR, private and checked, whatever stands under its
// name. Every user's run went to the same /tmp/.local/..., where anyone could plant the
// updates the game then runs.
TEST(HomeStandIn, IsAPrivateFolderWhateverStandsUnderItsName) {
    const std::string root = std::getenv("TMPDIR");  // the test process's own
    const std::string name = std::string(kCCApplicationFolderName) + "-home-" + std::to_string(::getuid());
    int n = 0;
    for (const PrivateFolderCase& c : privateFolderCases()) {
        SCOPED_TRACE(c.what);
        const std::string base = root + "/home-case" + std::to_string(n++);
        ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
        const std::string at = base + "/" + name;
        c.plant(at, base + "/elsewhere");
        ::setenv("TMPDIR", base.c_str(), 1);
        const std::string home = ccPrivateHomeStandIn();
        ::setenv("TMPDIR", root.c_str(), 1);
        EXPECT_EQ(home == at, c.takesTheName) << home;
        EXPECT_EQ(home.rfind(at, 0), 0u) << home;  // the name, or a made-up one beside it
        EXPECT_TRUE(isPrivateFolderOf(home, ::getuid())) << home;
    }
}

// The whole way, as a user without an entry (a uid no passwd line names) and without
// HOME: the writable folder is under that user's private stand-in, not under the shared
// temporary folder. Needs root to take on such a user.
TEST(HomeStandIn, AUserWithoutHomeWritesIntoAPrivateFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "taking on another user needs root";
    uid_t stranger = 54321;
    while (::getpwuid(stranger) != nullptr) ++stranger;
    // A folder of this test's own in /tmp, which every user reaches, shared as /tmp is.
    char made[] = "/tmp/home-stand-in-XXXXXX";
    ASSERT_NE(::mkdtemp(made), nullptr);
    const std::string shared = made;
    struct Remove {
        std::string path;
        ~Remove() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } remove{shared};
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string expected = shared + "/" + kCCApplicationFolderName + "-home-" + std::to_string(stranger);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int failed = 0;
        if (::setgid(stranger) != 0 || ::setuid(stranger) != 0) ::_exit(10);
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            ::unsetenv(name);
        }
        ::setenv("TMPDIR", shared.c_str(), 1);
        const std::string data = ccXdgApplicationDirectory("XDG_DATA_HOME", ".local/share");
        const std::string config = ccXdgApplicationDirectory("XDG_CONFIG_HOME", ".config");
        if (data != expected + "/.local/share/" + kCCApplicationFolderName + "/") failed |= 1;
        if (config != expected + "/.config/" + kCCApplicationFolderName + "/") failed |= 2;
        if (!isPrivateFolderOf(expected, stranger)) failed |= 4;
        ::_exit(failed);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: data folder, 2: settings folder, 4: not private (10: no setuid)";
}

TEST_F(FileUtilsTest, ANamedGameHasItsOwnWritableAndSettingsFolders) {
    const std::string data = std::string(std::getenv("XDG_DATA_HOME")) + "/game-client/";
    const std::string config = std::string(std::getenv("XDG_CONFIG_HOME")) + "/game-client/";
    struct Case {
        const char* name;
        const char* folder;  // under game-client/
    };
    const Case cases[] = {{"alpha", "alpha/"}, {"my game", "my game/"}, {"", ""}, {".", ""}, {"..", ""},
                          {"a/b", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ccSetGameName(c.name);
        EXPECT_EQ(files()->getWritablePath(), data + c.folder);
        EXPECT_TRUE(files_test::fileExists(data + c.folder));
        EXPECT_EQ(CCUserDefault::getStoreFilePath(), config + c.folder + "UserDefault.plist");
    }
    ccSetGameName("");
}

// Builds a zip archive in memory-backed files with minizip's writer.
std::string makeZip(const TempDir& dir, const std::string& name,
                    const std::vector<std::pair<std::string, std::string>>& members) {
    const std::string path = dir.path() + name;
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    EXPECT_NE(zip, nullptr);
    for (const auto& member : members) {
        zip_fileinfo info;
        std::memset(&info, 0, sizeof(info));
        EXPECT_EQ(zipOpenNewFileInZip(zip, member.first.c_str(), &info, nullptr, 0, nullptr, 0,
                                      nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        zipWriteInFileInZip(zip, member.second.data(), static_cast<unsigned>(member.second.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    return path;
}

TEST_F(FileUtilsTest, ZipMembersAreReadAndCheckedAgainstTheirHeaders) {
    const std::string payload(5000, 'q');
    const std::string zip = makeZip(root, "pack.zip", {{"dir/Member.txt", payload}, {"small", "s"}});

    {
        Buffer b;
        b.data = files()->getFileDataFromZip(zip.c_str(), "dir/Member.txt", &b.size);
        ASSERT_NE(b.data, nullptr);
        EXPECT_EQ(b.text(), payload);
    }
    const struct {
        const char* archive;
        const char* member;
    } kMissing[] = {{"", "small"}, {nullptr, "small"}, {zip.c_str(), nullptr},
                    {zip.c_str(), "dir/member.txt"},  // names are case-sensitive
                    {zip.c_str(), "absent"}, {"/no/such.zip", "small"}};
    for (const auto& c : kMissing) {
        SCOPED_TRACE(c.member != nullptr ? c.member : "(null)");
        Buffer b;
        b.size = 7;
        b.data = files()->getFileDataFromZip(c.archive, c.member, &b.size);
        EXPECT_EQ(b.data, nullptr);
        EXPECT_EQ(b.size, 0u);
    }

    // Corrupt copies: a flipped byte inside the compressed data, and a member
    // whose headers claim a size far beyond the cap.
    std::string bytes = files_test::readFile(zip);
    const std::size_t member = bytes.find("dir/Member.txt");
    ASSERT_NE(member, std::string::npos);
    std::string flipped = bytes;
    flipped[member + std::strlen("dir/Member.txt") + 8] ^= 0x5A;
    const std::string flippedPath = root.write("flipped.zip", flipped);

    std::string huge = bytes;
    const std::uint32_t claim = 0x7FFFFFF0u;
    for (std::size_t pos = 0; (pos = huge.find("dir/Member.txt", pos)) != std::string::npos;
         pos += 1) {
        // Local header: size at name - 8; central directory: at name - 22.
        const bool central = pos >= 46 && huge.compare(pos - 46, 4, "PK\x01\x02") == 0;
        const std::size_t field = central ? pos - 22 : pos - 8;
        std::memcpy(&huge[field], &claim, 4);
    }
    const std::string hugePath = root.write("huge.zip", huge);
    const std::string truncatedPath = root.write("truncated.zip", bytes.substr(0, bytes.size() / 2));

    for (const std::string& path : {flippedPath, hugePath, truncatedPath}) {
        SCOPED_TRACE(path);
        Buffer b;
        b.data = files()->getFileDataFromZip(path.c_str(), "dir/Member.txt", &b.size);
        EXPECT_EQ(b.data, nullptr);
        EXPECT_EQ(b.size, 0u);
    }
}

// The armature loader resolves and reads while the main thread edits the
// search paths: every answer must be one that some list state allows.
TEST_F(FileUtilsTest, TwoThreadsResolveWhileThePathsChange) {
    TempDir first;
    TempDir second;
    for (int i = 0; i < 16; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        first.write(name, "first");
        second.write(name, "second");
    }

    std::atomic<bool> stop{false};
    std::atomic<int> badAnswers{0};
    std::atomic<int> reads{0};
    std::thread loader([&] {
        int n = 0;
        while (!stop.load()) {
            const std::string name = "f" + std::to_string(n++ % 16) + ".txt";
            const std::string path = files()->fullPathForFilename(name.c_str());
            if (path != name && path != first.path() + name && path != second.path() + name) {
                ++badAnswers;
            }
            unsigned long size = 0;
            unsigned char* data = files()->getFileData(name.c_str(), "rb", &size);
            if (data != nullptr) {
                const std::string text(reinterpret_cast<char*>(data), size);
                if (text != "first" && text != "second") ++badAnswers;
                ++reads;
            }
            delete[] data;
        }
    });

    // The edits go on until the loader has read through them a few times: on a
    // loaded machine the loader thread may not run at all during 400 quick edits.
    // The deadline only guards a loader thread that never reads.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Every pass of four edits ends with the same list, which the checks below rely on.
    for (int round = 0;; ++round) {
        if (round % 4 == 0 && round >= 400 &&
            (reads.load() >= 32 || std::chrono::steady_clock::now() >= deadline))
            break;
        switch (round % 4) {
            case 0: files()->setSearchPaths({first.path()}); break;
            case 1: files()->addSearchPath(second.path().c_str()); break;
            case 2: files()->removeSearchPath(first.path().c_str()); break;
            case 3: files()->purgeCachedEntries(); break;
        }
        const Strings paths = files()->getSearchPaths();
        EXPECT_FALSE(paths.empty());
        files()->fullPathForFilename("f0.txt");
    }
    stop = true;
    loader.join();
    EXPECT_EQ(badAnswers.load(), 0);
    EXPECT_GT(reads.load(), 0);

    // After the last edit only the second folder (and the root) remain, and
    // once the cache is cleared every name resolves there.
    files()->purgeCachedEntries();
    EXPECT_EQ(resolve("f3.txt"), second.path() + "f3.txt");
}

}  // namespace
