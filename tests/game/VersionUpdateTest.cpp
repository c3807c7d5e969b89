// VersionUpdateTest.cpp: the hot-update client against a real HTTP server on
// 127.0.0.1: version text, size query, ranged and resumed downloads, error
// statuses, progress, and verified packages that replace script files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "DownloadFixture.h"
#include "GameServerPeer.h"
#include "HttpTestServer.h"
#include "UpdateTestSupport.h"
#include "ZipWriter.h"
#include "base/CCAutoreleasePool.h"
#include "platform/CCFileUtils.h"
#include "update/PackageInstaller.h"
#include "update/VersionUpdate.h"

namespace {

using namespace std::chrono_literals;

class VersionUpdateTest : public DownloadFixture {
protected:
    void SetUp() override {
        DownloadFixture::SetUp();
        m_server.setFile("/file.bin", m_remote);
    }

    signed char download(const char* range) {
        m_update->downloadAssertFile(m_server.url("/file.bin").c_str(), 5, m_file.c_str(), range);
        return finish();
    }

    HttpTestServer m_server;
};

TEST_F(VersionUpdateTest, CreateGivesTheOneInstance) {
    EXPECT_EQ(VersionUpdate::create(), m_update);
    m_update->resetState();
    EXPECT_EQ(m_update->getState(), kUpdateNone);
}

TEST_F(VersionUpdateTest, VersionText) {
    m_server.setFile("/version.txt", "1.0.3");
    const char* text = m_update->getVersionCode(m_server.url("/version.txt").c_str(), 5);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "1.0.3");
    EXPECT_EQ(m_update->getState(), kUpdateSuccess);

    // A reply in many pieces comes back whole.
    const std::string longText = remoteFile(50000);
    m_server.setFile("/long.txt", longText);
    m_server.setThrottle(4096, 5);
    text = m_update->getVersionCode(m_server.url("/long.txt").c_str(), 5);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), longText);
    m_server.setThrottle(0, 0);

    // Each failure gives the scripts "0" alone, so the log names the URL (with
    // no password or query, which may carry secrets) and the reason.
    struct Case {
        const char* name;
        std::string url;
        std::string logged;
        signed char state;
    };
    m_server.setStatus("/broken.txt", 500);
    m_server.setFile("/empty.txt", "");
    // The scripts get a C text: cut at the NUL, it would read as the whole.
    m_server.setFile("/nul.txt", std::string("version=1\0version=2", 19));
    const std::string refused = "http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/v";
    const std::string withSecrets = "http://runner:s3cret@" + m_server.url("/missing.txt").substr(7) +
                                    "?token=abc123";
    const Case failures[] = {
        {"404", m_server.url("/missing.txt"), m_server.url("/missing.txt") + ": answered with status 404",
         kUpdateFail},
        {"500", m_server.url("/broken.txt"), m_server.url("/broken.txt") + ": answered with status 500",
         kUpdateFail},
        {"empty", m_server.url("/empty.txt"), m_server.url("/empty.txt") + ": the answer was empty",
         kUpdateSuccess},
        {"a NUL byte", m_server.url("/nul.txt"),
         m_server.url("/nul.txt") + ": the answer holds a NUL byte (at 9)", kUpdateSuccess},
        {"nobody listening", refused, refused + ": ", kUpdateFail},
        {"not the web", "file:///etc/hostname", "file:///etc/hostname: ", kUpdateFail},
        {"user, password and token", withSecrets,
         m_server.url("/missing.txt") + "?...: answered with status 404", kUpdateFail},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        EXPECT_EQ(m_update->getVersionCode(c.url.c_str(), 2), nullptr);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(m_update->getState(), c.state);
        EXPECT_NE(log.find("VersionUpdate: no version text from " + c.logged), std::string::npos) << log;
        EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
        EXPECT_EQ(log.find("abc123"), std::string::npos) << log;
    }
    EXPECT_EQ(m_update->getVersionCode(nullptr, 2), nullptr);

    // urlGet logs a URL as the failures above do: host and path, no secret.
    testing::internal::CaptureStdout();
    m_update->urlGet(withSecrets.c_str());
    m_update->urlGet("http://host/a\nforged line");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("reqUrl = " + m_server.url("/missing.txt") + "?...\n"), std::string::npos) << log;
    EXPECT_NE(log.find("reqUrl = http://host/a?forged line\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
    EXPECT_EQ(log.find("abc123"), std::string::npos) << log;
}

TEST_F(VersionUpdateTest, RemoteSize) {
    EXPECT_EQ(m_update->getAssertFileSize(m_server.url("/file.bin").c_str(), 5), 1000);
    EXPECT_EQ(m_update->getState(), kUpdateSuccess);

    m_server.setNoLength(true);
    EXPECT_EQ(m_update->getAssertFileSize(m_server.url("/file.bin").c_str(), 5), -1);
    EXPECT_EQ(m_update->getState(), kUpdateSuccess);
    m_server.setNoLength(false);

    // A failure gives the scripts -1, as an unknown length does: the log says
    // what failed, naming the URL and the reason.
    const std::string refused = "http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/f";
    const struct {
        const char* name;
        std::string url;
        std::string logged;
    } failures[] = {
        {"404", m_server.url("/missing.bin"), m_server.url("/missing.bin") + ": answered with status 404"},
        {"nobody listening", refused, refused + ": "},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        EXPECT_EQ(m_update->getAssertFileSize(c.url.c_str(), 5), -1);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(m_update->getState(), kUpdateFail);
        EXPECT_NE(log.find("VersionUpdate: no remote size from " + c.logged), std::string::npos) << log;
    }

    // A length the int answer cannot hold fails instead of wrapping, also one
    // past 64 bits (which is not an unknown length), and the log names it.
    struct Case {
        const char* length;
        int size;
        signed char state;
    };
    const Case lengths[] = {
        {"2147483647", 2147483647, kUpdateSuccess},
        {"2147483648", -1, kUpdateFail},
        {"4294967296", -1, kUpdateFail},
        {"9223372036854775807", -1, kUpdateFail},
        {"9223372036854775808", -1, kUpdateFail},
        {"99999999999999999999999", -1, kUpdateFail},
    };
    for (const Case& c : lengths) {
        SCOPED_TRACE(c.length);
        m_server.setHeadLength("/file.bin", c.length);
        testing::internal::CaptureStdout();
        EXPECT_EQ(m_update->getAssertFileSize(m_server.url("/file.bin").c_str(), 5), c.size);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(m_update->getState(), c.state);
        if (c.state == kUpdateFail) {
            EXPECT_NE(log.find("VersionUpdate: no remote size from " + m_server.url("/file.bin") +
                               ": the size " + c.length + " does not fit the answer"),
                      std::string::npos)
                << log;
        }
    }
}

TEST_F(VersionUpdateTest, DownloadsAndResumes) {
    EXPECT_EQ(download(nullptr), kUpdateSuccess);
    EXPECT_EQ(readFile(m_file), m_remote);
    EXPECT_EQ(m_update->getProgress(), 100);

    // Resume: the file holds the first 400 bytes and asks for the rest.
    ASSERT_TRUE(writeFile(m_file, m_remote.substr(0, 400)));
    EXPECT_EQ(download("400-"), kUpdateSuccess);
    EXPECT_EQ(readFile(m_file), m_remote);
    EXPECT_EQ(m_server.ranges().back(), "bytes=400-");

    // Two downloads from byte 0 append the file twice.
    ASSERT_TRUE(writeFile(m_file, ""));
    EXPECT_EQ(download("0-"), kUpdateSuccess);
    EXPECT_EQ(download("0-"), kUpdateSuccess);
    EXPECT_EQ(readFile(m_file), m_remote + m_remote);
}

// A download onto a full disk fails with a line naming the file, whether the
// disk fills on a write or only at the close (a file smaller than the stdio
// buffer).
TEST_F(VersionUpdateTest, ADownloadOntoAFullDiskFailsWithItsFile) {
    m_file = "/dev/full";
    for (const size_t size : {size_t{1000}, size_t{200000}}) {
        SCOPED_TRACE(size);
        m_server.setFile("/file.bin", remoteFile(size));
        testing::internal::CaptureStdout();
        const signed char state = download(nullptr);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(state, kUpdateFail);
        EXPECT_NE(log.find("VersionUpdate: cannot write /dev/full: No space left on device"), std::string::npos)
            << log;
    }
}

TEST_F(VersionUpdateTest, ServerIgnoringRangesRestartsTheFile) {
    m_server.setIgnoreRange(true);
    ASSERT_TRUE(writeFile(m_file, m_remote.substr(0, 400)));
    EXPECT_EQ(download("400-"), kUpdateSuccess);
    EXPECT_EQ(readFile(m_file), m_remote);

    // A file that cannot be started over (a device cannot be emptied) fails,
    // and the log says why.
    m_file = "/dev/null";
    testing::internal::CaptureStdout();
    EXPECT_EQ(download("400-"), kUpdateFail);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("VersionUpdate: the server sent the whole file for bytes from 400 and "
                       "/dev/null cannot start over: Invalid argument: " +
                       m_server.url("/file.bin")),
              std::string::npos)
        << log;
}

TEST_F(VersionUpdateTest, ErrorAnswersNeverReachTheFile) {
    ASSERT_TRUE(writeFile(m_file, m_remote.substr(0, 400)));
    struct Case {
        const char* name;
        std::string url;
        const char* range;
        // What the log says of an error status, naming the URL.
        std::string logged;
    };
    m_server.setStatus("/gone.bin", 404);
    m_server.setStatus("/error.bin", 500);
    const Case cases[] = {
        {"404", m_server.url("/gone.bin"), "400-",
         "download answered with status 404: " + m_server.url("/gone.bin")},
        {"500 without a range", m_server.url("/error.bin"), nullptr,
         "download answered with status 500: " + m_server.url("/error.bin")},
        {"416: nothing after the end", m_server.url("/file.bin"), "1000-",
         "download answered with status 416: " + m_server.url("/file.bin")},
        {"nobody listening",
         "http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/file.bin", "400-", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        m_update->downloadAssertFile(c.url.c_str(), 5, m_file.c_str(), c.range);
        EXPECT_EQ(finish(), kUpdateFail);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(readFile(m_file), m_remote.substr(0, 400));
    }

    // A file that cannot be opened.
    const std::string nowhere = m_temp.path() + "/no/such/folder/file.bin";
    m_update->downloadAssertFile(m_server.url("/file.bin").c_str(), 5, nowhere.c_str(), nullptr);
    EXPECT_EQ(finish(), kUpdateFail);
    m_update->downloadAssertFile(nullptr, 5, m_file.c_str(), nullptr);
    EXPECT_EQ(finish(), kUpdateFail);
}

// A FIFO at the download's path takes bytes that nobody reads: once its buffer
// is full the download thread would wait on it for good, and with it every
// later call and the end of the run. It fails at once, saying why, and the
// FIFO is left alone.
TEST_F(VersionUpdateTest, ADownloadIntoAFifoFailsAtOnce) {
    m_file = m_temp.path() + "/download.fifo";
    ASSERT_EQ(mkfifo(m_file.c_str(), 0600), 0);
    m_server.setFile("/file.bin", remoteFile(200000));
    testing::internal::CaptureStdout();
    m_update->downloadAssertFile(m_server.url("/file.bin").c_str(), 5, m_file.c_str(), nullptr);
    // The limit only guards the wait: a thread stuck on the FIFO is let go
    // below, so that a failing test still ends.
    signed char state = finish(30s);
    const bool stuck = state == kUpdateProgress;
    if (stuck) {
        const int reader = open(m_file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        char buffer[4096];
        while (m_update->getState() == kUpdateProgress) {
            if (reader < 0 || read(reader, buffer, sizeof buffer) <= 0) {
                std::this_thread::sleep_for(5ms);
            }
        }
        if (reader >= 0) close(reader);
        state = m_update->getState();
    }
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(stuck) << "the download thread waited on the FIFO";
    EXPECT_EQ(state, kUpdateFail);
    EXPECT_NE(log.find("VersionUpdate: cannot download into " + m_file + ": it is a FIFO"),
              std::string::npos)
        << log;
    struct stat info;
    ASSERT_EQ(lstat(m_file.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(VersionUpdateTest, ProgressAndOverlappingCalls) {
    const std::string big = remoteFile(20000);
    m_server.setFile("/big.bin", big);
    m_server.setThrottle(1000, 40);
    // The server holds the download half-way until the calls below were tried,
    // so the middle is seen however the threads are scheduled (the wait's limit
    // only guards a test that never lets go).
    std::atomic<bool> release{false};
    m_server.setBodyHook("/big.bin", big.size() / 2, [&release] {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!release && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
    });
    m_update->downloadAssertFile(m_server.url("/big.bin").c_str(), 5, m_file.c_str(), nullptr);
    EXPECT_EQ(m_update->getState(), kUpdateProgress);

    bool sawMiddle = false;
    int last = 0;
    bool monotonic = true;
    const std::string other = m_temp.path() + "/other.bin";
    bool triedOverlap = false;
    while (m_update->getState() == kUpdateProgress) {
        const int progress = m_update->getProgress();
        monotonic = monotonic && progress >= last;
        last = progress;
        if (progress > 0 && progress < 100) {
            sawMiddle = true;
            if (!triedOverlap) {
                // Refused while the first runs; the state stays the first's.
                triedOverlap = true;
                m_update->downloadAssertFile(m_server.url("/file.bin").c_str(), 5, other.c_str(),
                                             nullptr);
                EXPECT_EQ(m_update->getState(), kUpdateProgress);
                EXPECT_EQ(m_update->getVersionCode(m_server.url("/file.bin").c_str(), 5), nullptr);
                m_update->uncompress(m_file.c_str(), std::string(64, '0').c_str());
                EXPECT_EQ(m_update->getState(), kUpdateProgress);
                // Not even a reset: the download is still writing.
                m_update->resetState();
                EXPECT_EQ(m_update->getState(), kUpdateProgress);
                release = true;
            }
        }
        std::this_thread::sleep_for(5ms);
    }
    release = true;
    EXPECT_EQ(m_update->getState(), kUpdateSuccess);
    EXPECT_TRUE(sawMiddle);
    EXPECT_TRUE(monotonic);
    EXPECT_EQ(m_update->getProgress(), 100);
    EXPECT_EQ(readFile(m_file), big);
    EXPECT_NE(access(other.c_str(), F_OK), 0);
    m_server.setThrottle(0, 0);
}

class VersionUpdatePackageTest : public VersionUpdateTest {
protected:
    void SetUp() override {
        VersionUpdateTest::SetUp();
        CCFileUtils* files = CCFileUtils::sharedFileUtils();
        m_savedPaths = files->getSearchPaths();
        m_savedRoot = CCFileUtils::getResourceRoot();
        m_resources = m_temp.path() + "/resources";
        ASSERT_TRUE(makeDirs(m_resources + "/script"));
        ASSERT_TRUE(writeFile(m_resources + "/script/Main.lua", "return 'shipped'"));
        CCFileUtils::setResourceRoot(m_resources);
        // The update folder lives under the writable path, as the game's does.
        m_updateDir = files->getWritablePath() + "update-test-" + std::to_string(getpid()) + "/";
        removeTreeForTest(m_updateDir);
        ASSERT_TRUE(makeDirs(m_updateDir));
        m_update->setFirstSearchPath(m_updateDir);
        m_zip = m_temp.path() + "/package.zip";
    }

    void TearDown() override {
        CCFileUtils::sharedFileUtils()->setSearchPaths(m_savedPaths);
        CCFileUtils::setResourceRoot(m_savedRoot);
        removeTreeForTest(m_updateDir);
        VersionUpdateTest::TearDown();
    }

    std::string loadScript() {
        CCFileUtils* files = CCFileUtils::sharedFileUtils();
        unsigned long size = 0;
        unsigned char* data = files->getFileData("script/Main.lua", "rb", &size);
        std::string text(reinterpret_cast<char*>(data), data ? size : 0);
        delete[] data;
        return text;
    }

    std::vector<std::string> m_savedPaths;
    std::string m_savedRoot;
    std::string m_resources;
    std::string m_updateDir;
    std::string m_zip;
};

TEST_F(VersionUpdatePackageTest, FirstSearchPathGoesInFront) {
    const std::vector<std::string> before = CCFileUtils::sharedFileUtils()->getSearchPaths();
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.front(), m_updateDir);
    const std::string second = m_temp.path() + "/second/";
    m_update->setFirstSearchPath(second);
    const std::vector<std::string> after = CCFileUtils::sharedFileUtils()->getSearchPaths();
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[0], second);
    EXPECT_EQ(after[1], m_updateDir);
    m_update->setFirstSearchPath(m_updateDir);
}

TEST_F(VersionUpdatePackageTest, VerifiedPackageReplacesAScript) {
    EXPECT_EQ(loadScript(), "return 'shipped'");  // resolved once: now cached

    // Download the package as the scripts do, then unpack it.
    ASSERT_TRUE(writeZip(m_zip, {{"script/", ""}, {"script/Main.lua", "return 'updated'"}}));
    m_server.setFile("/package.zip", readFile(m_zip));
    const std::string downloaded = m_temp.path() + "/downloaded.zip";
    m_update->downloadAssertFile(m_server.url("/package.zip").c_str(), 5, downloaded.c_str(),
                                 nullptr);
    ASSERT_EQ(finish(), kUpdateSuccess);
    const std::string digest = PackageInstaller::sha256OfFile(m_zip);

    m_update->uncompress(downloaded.c_str(), digest.c_str());
    EXPECT_EQ(finish(), kUpdateSuccess);
    EXPECT_EQ(loadScript(), "return 'updated'");
}

TEST_F(VersionUpdatePackageTest, UnverifiedOrHostilePackagesInstallNothing) {
    const Tree before = snapshot(m_temp.path());
    ASSERT_TRUE(writeZip(m_zip, {{"script/", ""}, {"script/Main.lua", "return 'evil'"}}));
    const std::string digest = PackageInstaller::sha256OfFile(m_zip);
    std::string wrong = digest;
    wrong[0] = wrong[0] == 'a' ? 'b' : 'a';

    m_update->uncompress(m_zip.c_str(), wrong.c_str());
    EXPECT_EQ(finish(), kUpdateFail);
    m_update->uncompress(m_zip.c_str(), nullptr);
    EXPECT_EQ(finish(), kUpdateFail);
    m_update->uncompress(nullptr, digest.c_str());
    EXPECT_EQ(finish(), kUpdateFail);
    EXPECT_EQ(loadScript(), "return 'shipped'");

    // Only regular files are packages: a device never ends, a FIFO blocks.
    const std::string fifo = m_temp.path() + "/fifo.zip";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& special : {std::string("/dev/zero"), fifo, m_temp.path()}) {
        SCOPED_TRACE(special);
        m_update->uncompress(special.c_str(), digest.c_str());
        EXPECT_EQ(finish(), kUpdateFail);
    }

    const std::string slip = m_temp.path() + "/slip.zip";
    ASSERT_TRUE(writeZip(slip, {{"script/", ""},
                                {"script/Main.lua", "return 'evil'"},
                                {"../../resources/script/Main.lua", "return 'evil'"}}));
    m_update->uncompress(slip.c_str(), PackageInstaller::sha256OfFile(slip).c_str());
    EXPECT_EQ(finish(), kUpdateFail);
    EXPECT_EQ(loadScript(), "return 'shipped'");
    EXPECT_TRUE(snapshot(m_updateDir).empty());
    EXPECT_EQ(readFile(m_resources + "/script/Main.lua"), "return 'shipped'");
}

// The updater notes every folder it installs into in a journal in the
// writable folder, to finish an install a killed run left half done. A game
// may make the writable folder itself (or a folder above it) its update
// folder: a package must not replace or block that journal from there.
TEST_F(VersionUpdatePackageTest, APackageCannotReplaceTheUpdateJournal) {
    const std::string writable = CCFileUtils::sharedFileUtils()->getWritablePath();
    ASSERT_EQ(writable.back(), '/');
    const std::string journal = writable + PackageInstaller::kJournalName;
    const std::string parent = writable.substr(0, writable.rfind('/', writable.size() - 2) + 1);
    const std::string below = writable.substr(parent.size());  // "<game>/"
    struct Case {
        const char* name;
        std::string dir;
        std::vector<ZipEntry> entries;
    };
    const Case cases[] = {
        {"a file in its place", writable, {{".update-folders", writable + "elsewhere\n"}}},
        {"a folder in its place", writable, {{".update-folders/", ""}, {".update-folders/x", "x"}}},
        {"a file through \".\"", writable, {{"./.update-folders", "\n"}}},
        {"from a folder above", parent, {{below, ""}, {below + ".update-folders", "\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_update->setFirstSearchPath(c.dir);
        ASSERT_TRUE(writeZip(m_zip, c.entries));
        testing::internal::CaptureStdout();
        m_update->uncompress(m_zip.c_str(), PackageInstaller::sha256OfFile(m_zip).c_str());
        EXPECT_EQ(finish(), kUpdateFail);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("entry refused (reserved name): "), std::string::npos) << log;
        // Still the journal the updater wrote: it names the folder just used.
        const std::string folder = c.dir.substr(0, c.dir.size() - 1);
        EXPECT_NE(("\n" + readFile(journal)).find("\n" + folder + "\n"), std::string::npos)
            << readFile(journal);
        EXPECT_TRUE(CCFileUtils::isRegularFile(journal));
    }
}

// File names come from the scripts, and entry names from the package: the
// line that says a call failed stays one line whatever they hold (a control
// character shows as '?'), so that no text of theirs reads as a line of the
// game's own.
TEST_F(VersionUpdatePackageTest, FailuresNamingScriptFilesStayOnOneLine) {
    const std::string bent = m_temp.path() + "/no\nEngine: forged";
    const std::string bentShown = m_temp.path() + "/no?Engine: forged";
    const std::string fifo = m_temp.path() + "/fifo\nEngine: forged";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(writeZip(m_zip, {{"bad\nEngine: forged/../x.lua", "x"}}));
    const std::string digest = PackageInstaller::sha256OfFile(m_zip);
    struct Case {
        const char* name;
        std::function<void()> call;
        std::string logged;
    };
    const Case cases[] = {
        {"a download file that cannot be opened",
         [&] {
             m_update->downloadAssertFile(m_server.url("/file.bin").c_str(), 5,
                                          (bent + "/file.bin").c_str(), nullptr);
         },
         "VersionUpdate: cannot open " + bentShown + "/file.bin: No such file or directory"},
        {"a download into a FIFO",
         [&] {
             m_update->downloadAssertFile(m_server.url("/file.bin").c_str(), 5, fifo.c_str(),
                                          nullptr);
         },
         "VersionUpdate: cannot download into " + m_temp.path() +
             "/fifo?Engine: forged: it is a FIFO"},
        {"a package that cannot be read",
         [&] { m_update->uncompress((bent + ".zip").c_str(), digest.c_str()); },
         "VersionUpdate: " + bentShown + ".zip not installed: cannot read the package " +
             bentShown + ".zip"},
        {"an entry name refused",
         [&] { m_update->uncompress(m_zip.c_str(), digest.c_str()); },
         "entry refused (\"..\" in the name): bad?Engine: forged/../x.lua"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        c.call();
        EXPECT_EQ(finish(), kUpdateFail);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(log.find("\nEngine: forged"), std::string::npos) << log;
    }
}

}  // namespace
