// UpdateInterruptTest.cpp: a hot update killed (SIGKILL) at many points of
// its download, its unpacking and the move of its files into place, each in a
// child process running the update as the scripts do; then the client starts
// again: every script is the old one or every script is the new one, and a
// second attempt completes.
#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "HttpTestServer.h"
#include "UpdateTestSupport.h"
#include "ZipWriter.h"
#include "base/CCAutoreleasePool.h"
#include "platform/CCFileUtils.h"
#include "update/PackageInstaller.h"
#include "update/VersionUpdate.h"

namespace {

using namespace std::chrono_literals;

const int kScripts = 40;

std::string scriptName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "script/m%03d.lua", i);
    return name;
}

// Some bulk per script, so that the package is downloaded in many pieces.
std::string scriptText(const char* version, int i) {
    std::string text = "return '" + std::string(version) + " " + std::to_string(i) + "' --";
    for (int j = 0; j < 60; ++j) {
        text += ' ' + std::to_string((i * 7919 + j * 104729) % 100003);
    }
    return text + "\n";
}

int countEntries(const std::string& dir) {
    DIR* handle = opendir(dir.c_str());
    if (handle == nullptr) {
        return -1;
    }
    int count = 0;
    while (dirent* entry = readdir(handle)) {
        count += entry->d_name[0] != '.' ? 1 : 0;
    }
    closedir(handle);
    return count;
}

// The scripts of the folder the installer keeps for itself (staging or
// committed), -1 when there is none.
int scriptsInInstallerFolder(const std::string& updateDir, const char* prefix) {
    DIR* handle = opendir(updateDir.c_str());
    if (handle == nullptr) {
        return -1;
    }
    int count = -1;
    while (dirent* entry = readdir(handle)) {
        if (std::strncmp(entry->d_name, prefix, std::strlen(prefix)) == 0) {
            count = countEntries(updateDir + "/" + entry->d_name + "/script");
        }
    }
    closedir(handle);
    return count;
}

// The limit only guards an update that never ends.
signed char waitForState(VersionUpdate* update) {
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    signed char state = update->getState();
    while ((state == kUpdateNone || state == kUpdateProgress) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
        state = update->getState();
    }
    return state;
}

// The update as a script runs it: resume the download where the file ends,
// then unpack with the digest the version text gave.
signed char runUpdate(VersionUpdate* update, const std::string& url, const std::string& file,
                      long long remoteSize, const std::string& digest) {
    struct stat info;
    const long long have = stat(file.c_str(), &info) == 0 ? info.st_size : 0;
    if (have < remoteSize) {
        const std::string range = std::to_string(have) + "-";
        update->downloadAssertFile(url.c_str(), 5, file.c_str(), have > 0 ? range.c_str() : nullptr);
        const signed char state = waitForState(update);
        if (state != kUpdateSuccess) {
            return state;
        }
    }
    update->uncompress(file.c_str(), digest.c_str());
    return waitForState(update);
}

}  // namespace

// The child's part: runs one update and kills itself, from a watcher thread,
// the moment the update reaches the point given:
//   download N: the package file holds N bytes or more;
//   unpack N:   the staging folder holds N scripts or more;
//   move N:     N scripts or more have left the unpacked (or committed)
//               package for their place.
// Ends the process: killed, or _exit(0) when the update completed first.
[[noreturn]] void updateUntilKilled(const std::string& dir, const std::string& file,
                                    const std::string& url, long long size,
                                    const std::string& digest, const std::string& phase,
                                    int count) {
    std::thread watcher([=] {
        int most = -1;
        for (;;) {
            bool kill = false;
            if (phase == "download") {
                struct stat info;
                kill = stat(file.c_str(), &info) == 0 && info.st_size >= count;
            } else if (phase == "unpack") {
                kill = scriptsInInstallerFolder(dir, ".unpack-") >= count;
            } else {
                // Before the fix the staging folder was emptied in place;
                // now the committed one is.
                int left = scriptsInInstallerFolder(dir, ".commit-");
                if (left < 0) {
                    left = scriptsInInstallerFolder(dir, ".unpack-");
                }
                most = std::max(most, left);
                kill = most == kScripts && left >= 0 && left <= kScripts - count;
            }
            if (kill) {
                ::kill(getpid(), SIGKILL);
            }
            // Often enough to catch the move of the scripts half way.
            std::this_thread::sleep_for(50us);
        }
    });
    watcher.detach();
    VersionUpdate* update = VersionUpdate::create();
    update->setFirstSearchPath(dir + "/");
    const signed char state = runUpdate(update, url, file, size, digest);
    _exit(state == kUpdateSuccess ? 0 : 1);
}

class UpdateInterruptTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        bypassProxies();
    }

    void SetUp() override {
        ASSERT_FALSE(m_temp.path().empty());
        m_savedPaths = CCFileUtils::sharedFileUtils()->getSearchPaths();
        std::vector<ZipEntry> entries = {{"script/", ""}};
        for (int i = 0; i < kScripts; ++i) {
            entries.push_back({scriptName(i), scriptText("new", i)});
        }
        const std::string zip = m_temp.path() + "/package.zip";
        ASSERT_TRUE(writeZip(zip, entries));
        m_package = readFile(zip);
        m_digest = PackageInstaller::sha256OfFile(zip);
        m_server.setFile("/package.zip", m_package);
    }

    void TearDown() override {
        CCFileUtils::sharedFileUtils()->setSearchPaths(m_savedPaths);
        CCPoolManager::sharedPoolManager()->finalize();
    }

    // An update folder holding the old version of every script.
    std::string oldInstall(const std::string& name) {
        const std::string dir = m_temp.path() + "/" + name;
        EXPECT_TRUE(makeDirs(dir + "/script"));
        for (int i = 0; i < kScripts; ++i) {
            EXPECT_TRUE(writeFile(dir + "/" + scriptName(i), scriptText("old", i)));
        }
        return dir;
    }

    // "old", "new", or what the mix is.
    std::string version(const std::string& dir) {
        const Tree tree = snapshot(dir);
        int olds = 0;
        int news = 0;
        for (int i = 0; i < kScripts; ++i) {
            const auto it = tree.find(scriptName(i));
            olds += it != tree.end() && it->second == scriptText("old", i) ? 1 : 0;
            news += it != tree.end() && it->second == scriptText("new", i) ? 1 : 0;
        }
        if (olds == kScripts && tree.size() == kScripts + 1) return "old";
        if (news == kScripts && tree.size() == kScripts + 1) return "new";
        return std::to_string(olds) + " old, " + std::to_string(news) + " new, " +
               std::to_string(tree.size()) + " entries";
    }

    TempFolder m_temp;
    HttpTestServer m_server;
    std::string m_package;
    std::string m_digest;
    std::vector<std::string> m_savedPaths;
};

TEST_F(UpdateInterruptTest, KilledAnywhereTheScriptsAreAllOldOrAllNewAndASecondAttemptCompletes) {
    struct Point {
        const char* phase;
        int count;
    };
    const int size = static_cast<int>(m_package.size());
    const Point points[] = {
        {"download", 1},  {"download", size / 2},       {"unpack", 1},
        {"unpack", kScripts / 2}, {"unpack", kScripts}, {"move", 1},
        {"move", kScripts / 4},   {"move", kScripts / 2}, {"move", kScripts * 3 / 4},
    };
    // The download is slow enough to be caught half way. The download's points
    // do not rest on the watcher being quick: each of those children has a
    // path of its own, and the server kills the child when it has sent that
    // much of the package (if the watcher has not already).
    m_server.setThrottle(1024, 3);
    // The children run side by side, each on its own folder. They are forks
    // of this process rather than new programs: a sanitized start of the
    // whole test program costs a second or more, a fork a few milliseconds.
    // A fork copies locks as they are, so no other thread may be busy while
    // they are made: an earlier update's worker is joined first (a refused
    // reset would mean one still runs), and the children wait for every fork
    // before they talk to the server.
    VersionUpdate* update = VersionUpdate::create();
    update->resetState();
    ASSERT_EQ(update->getState(), kUpdateNone);
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    std::vector<std::string> dirs;
    for (const Point& p : points) {
        const std::string name = std::string(p.phase) + "-" + std::to_string(p.count);
        dirs.push_back(oldInstall(name));
    }
    std::vector<std::string> paths;
    for (size_t i = 0; i < dirs.size(); ++i) {
        const bool download = std::strcmp(points[i].phase, "download") == 0;
        paths.push_back(download ? "/package-" + std::to_string(i) + ".zip" : "/package.zip");
        m_server.setFile(paths[i], m_package);
    }
    for (size_t i = 0; i < dirs.size(); ++i) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(go[1]);
            char byte;
            while (read(go[0], &byte, 1) < 0 && errno == EINTR) {
            }
            updateUntilKilled(dirs[i], dirs[i] + ".zip", m_server.url(paths[i]), size, m_digest,
                              points[i].phase, points[i].count);
        }
        children.push_back(pid);
        if (paths[i] != "/package.zip") {
            m_server.setBodyHook(paths[i], static_cast<size_t>(points[i].count), [pid] { ::kill(pid, SIGKILL); });
        }
    }
    close(go[0]);
    close(go[1]);  // every child reads the end of the pipe and starts

    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(dirs[i]);
        int status = 0;
        ASSERT_EQ(waitpid(children[i], &status, 0), children[i]);
        const bool wasKilled = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        if (paths[i] != "/package.zip") {
            // The server stops there: the download's points are always met.
            EXPECT_TRUE(wasKilled) << status;
        } else {
            // A point passed before the watcher looked lets the update finish
            // (a busy machine may keep the watcher waiting through the whole
            // unpacking).
            EXPECT_TRUE(wasKilled || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
        }
    }
    m_server.setThrottle(0, 0);

    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(dirs[i]);

        // The client starts again: the folder holds one version whole, and
        // nothing of the installer's own.
        update->setFirstSearchPath(dirs[i] + "/");
        const std::string after = version(dirs[i]);
        EXPECT_TRUE(after == "old" || after == "new") << after;
        EXPECT_EQ(scriptsInInstallerFolder(dirs[i], ".unpack-"), -1);
        EXPECT_EQ(scriptsInInstallerFolder(dirs[i], ".commit-"), -1);

        // A second attempt, resuming what the first downloaded.
        const std::string file = dirs[i] + ".zip";
        EXPECT_EQ(runUpdate(update, m_server.url("/package.zip"), file, size, m_digest), kUpdateSuccess);
        EXPECT_EQ(version(dirs[i]), "new");
    }
}
