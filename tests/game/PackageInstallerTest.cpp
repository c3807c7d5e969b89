// PackageInstallerTest.cpp: the digest check and the all-or-nothing unpack of
// update packages, with every kind of hostile entry name.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UpdateTestSupport.h"
#include "ZipWriter.h"
#include "update/PackageInstaller.h"

namespace {



class PackageInstallerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_root.path().empty());
        m_dest = m_root.path() + "/update";
        m_outside = m_root.path() + "/outside";
        m_zip = m_root.path() + "/package.zip";
        ASSERT_TRUE(makeDirs(m_dest));
        ASSERT_TRUE(makeDirs(m_outside));
        ASSERT_TRUE(writeFile(m_dest + "/old.lua", "old"));
        ASSERT_TRUE(writeFile(m_outside + "/keep.txt", "keep"));
    }

    // Writes the package and installs it with its true digest.
    bool install(const std::vector<ZipEntry>& entries, std::string* error = nullptr) {
        EXPECT_TRUE(writeZip(m_zip, entries));
        return PackageInstaller::install(m_zip, PackageInstaller::sha256OfFile(m_zip), m_dest + "/",
                                         error);
    }

    // Everything outside the update folder, the package excepted.
    Tree outside() {
        Tree tree = snapshot(m_root.path());
        for (auto it = tree.begin(); it != tree.end();) {
            if (it->first == "package.zip" || it->first.compare(0, 7, "update/") == 0) {
                it = tree.erase(it);
            } else {
                ++it;
            }
        }
        return tree;
    }

    TempFolder m_root;
    std::string m_dest;
    std::string m_outside;
    std::string m_zip;
};

TEST_F(PackageInstallerTest, Sha256OfFile) {
    const std::string path = m_root.path() + "/abc";
    ASSERT_TRUE(writeFile(path, "abc"));
    EXPECT_EQ(PackageInstaller::sha256OfFile(path),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    ASSERT_TRUE(writeFile(path, ""));
    EXPECT_EQ(PackageInstaller::sha256OfFile(path),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(PackageInstaller::sha256OfFile(m_root.path() + "/missing"), "");
}

TEST_F(PackageInstallerTest, EntryNames) {
    struct Case {
        std::string name;
        bool accepted;
    };
    const Case cases[] = {
        {"a.lua", true},
        {"script/ui/main.lua", true},
        {"script/", true},
        {"..a/b..c/...", true},
        {std::string(255, 'n'), true},
        {"", false},
        {std::string(256, 'n'), false},
        {"/etc/passwd", false},
        {"../escape.lua", false},
        {"a/../../escape.lua", false},
        {"a/..", false},
        {"..", false},
        {"a\\..\\b.lua", false},
        {"windows\\style.lua", false},
        {std::string("nul\0.lua", 8), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* why = PackageInstaller::checkEntryName(c.name.data(), c.name.size());
        EXPECT_EQ(why == nullptr, c.accepted) << (why ? why : "");
    }
}

TEST_F(PackageInstallerTest, GoodPackageReplacesAndAdds) {
    const mode_t saved = umask(077);  // the folders must not depend on it
    std::string error;
    const bool ok = install({{"old.lua", "new"},
                             {"script/", ""},
                             {"script/ui/", ""},
                             {"script/ui/main.lua", "main"},
                             {"empty.txt", ""}},
                            &error);
    umask(saved);
    ASSERT_TRUE(ok) << error;
    const Tree expected = {{"old.lua", "new"},
                           {"script", "<dir>"},
                           {"script/ui", "<dir>"},
                           {"script/ui/main.lua", "main"},
                           {"empty.txt", ""}};
    EXPECT_EQ(snapshot(m_dest), expected);
    struct stat info;
    ASSERT_EQ(stat((m_dest + "/script/ui").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);

    // A later package merges into the folders already there; a file inside a
    // folder the update folder has needs no folder entry.
    ASSERT_TRUE(install({{"script/ui/extra.lua", "extra"}}, &error)) << error;
    EXPECT_EQ(snapshot(m_dest).at("script/ui/extra.lua"), "extra");
    EXPECT_EQ(snapshot(m_dest).at("script/ui/main.lua"), "main");
}

TEST_F(PackageInstallerTest, DigestMustBeGivenAndMatch) {
    ASSERT_TRUE(writeZip(m_zip, {{"old.lua", "new"}}));
    const std::string digest = PackageInstaller::sha256OfFile(m_zip);
    std::string upper = digest;
    for (char& c : upper) {
        c = static_cast<char>(toupper(c));
    }
    std::string wrong = digest;
    wrong[10] = wrong[10] == '0' ? '1' : '0';
    const Tree before = snapshot(m_dest);
    struct Case {
        const char* name;
        std::string digest;
        bool ok;
    };
    const Case cases[] = {
        {"missing", "", false},
        {"not hex", std::string(64, 'g'), false},
        {"too short", digest.substr(0, 63), false},
        {"different", wrong, false},
        {"upper case", upper, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(PackageInstaller::install(m_zip, c.digest, m_dest, &error), c.ok) << error;
        if (!c.ok) {
            EXPECT_EQ(snapshot(m_dest), before);
            EXPECT_FALSE(error.empty());
        }
    }
    EXPECT_EQ(snapshot(m_dest).at("old.lua"), "new");
}

TEST_F(PackageInstallerTest, BadNamesFailWithNothingWritten) {
    const std::vector<std::string> names = {
        "../escape.lua",
        "script/../../escape.lua",
        "/tmp/absolute-escape.lua",
        "",
        std::string(300, 'x'),
        std::string("nul\0.lua", 8),
        "..\\escape.lua",
        "script\\main.lua",
        // The installer's own folders: a package must not plant a commit
        // that the next start would move into place.
        ".commit-abcdef/evil.lua",
        ".unpack-abcdef/evil.lua",
    };
    const Tree destBefore = snapshot(m_dest);
    const Tree outsideBefore = outside();
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // A good entry first: it must not be installed either.
        std::string error;
        EXPECT_FALSE(install({{"old.lua", "new"}, {name, "evil"}}, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(snapshot(m_dest), destBefore);
        EXPECT_EQ(outside(), outsideBefore);
    }
    // The installer's own folders behind "." components, listed with their
    // directory so that nothing else stops them.
    for (const std::string dir : {"./.commit-abcdef/", ".//./.unpack-abcdef/"}) {
        SCOPED_TRACE(dir);
        std::string error;
        EXPECT_FALSE(install({{"old.lua", "new"}, {dir, ""}, {dir + "evil.lua", "evil"}}, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(snapshot(m_dest), destBefore);
    }
    EXPECT_NE(access("/tmp/absolute-escape.lua", F_OK), 0);
}

TEST_F(PackageInstallerTest, LinksInTheUpdateFolderAreNotFollowed) {
    ASSERT_EQ(symlink(m_outside.c_str(), (m_dest + "/link").c_str()), 0);
    const Tree outsideBefore = outside();
    EXPECT_FALSE(install({{"link/evil.lua", "evil"}}));
    EXPECT_FALSE(install({{"link/", ""}, {"link/evil.lua", "evil"}}));
    EXPECT_EQ(outside(), outsideBefore);
    // A file may replace the link itself.
    ASSERT_TRUE(install({{"link", "now a file"}}));
    EXPECT_EQ(snapshot(m_dest).at("link"), "now a file");
    EXPECT_EQ(outside(), outsideBefore);
}

TEST_F(PackageInstallerTest, StructuralFailuresLeaveTheFolderAlone) {
    ASSERT_TRUE(makeDirs(m_dest + "/folder"));
    const Tree before = snapshot(m_dest);
    struct Case {
        const char* name;
        std::vector<ZipEntry> entries;
    };
    const Case cases[] = {
        {"file before its folder", {{"old.lua", "new"}, {"fresh/a.lua", "a"}, {"fresh/", ""}}},
        {"file over a folder", {{"old.lua", "new"}, {"folder", "file"}}},
        {"folder over a file", {{"old.lua/", ""}, {"old.lua/x", "x"}}},
        {"file and folder of one name", {{"twice", "file"}, {"twice/", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(install(c.entries, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(snapshot(m_dest), before);
    }
}

TEST_F(PackageInstallerTest, DamagedOrForeignArchivesFail) {
    const Tree before = snapshot(m_dest);
    std::string noise(5000, '\0');
    unsigned seed = 12345;
    for (char& c : noise) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    ASSERT_TRUE(writeZip(m_zip, {{"old.lua", noise}}));
    std::string bytes = readFile(m_zip);
    bytes[1000] = static_cast<char>(bytes[1000] ^ 0x55);  // inside the deflated data
    const std::string damaged = m_root.path() + "/damaged.zip";
    ASSERT_TRUE(writeFile(damaged, bytes));
    const std::string foreign = m_root.path() + "/foreign.zip";
    ASSERT_TRUE(writeFile(foreign, "this is not a zip archive"));
    for (const std::string& path : {damaged, foreign, m_root.path() + "/missing.zip"}) {
        SCOPED_TRACE(path);
        std::string error;
        const std::string digest = PackageInstaller::sha256OfFile(path);
        EXPECT_FALSE(PackageInstaller::install(
            path, digest.empty() ? std::string(64, '0') : digest, m_dest, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(snapshot(m_dest), before);
    }
}

TEST_F(PackageInstallerTest, LeftoverStagingFoldersAreRemoved) {
    ASSERT_TRUE(makeDirs(m_dest + "/.unpack-abc123/script"));
    ASSERT_TRUE(writeFile(m_dest + "/.unpack-abc123/script/half.lua", "half"));
    std::string error;
    ASSERT_TRUE(install({{"a.lua", "a"}}, &error)) << error;
    EXPECT_EQ(snapshot(m_dest), (Tree{{"old.lua", "old"}, {"a.lua", "a"}}));
}

TEST_F(PackageInstallerTest, ACommittedPackageCutShortIsFinishedAtStart) {
    // A package committed, two of its files moved into place, then the
    // process ended.
    std::string committed;
    std::string error;
    ASSERT_TRUE(writeZip(m_zip, {{"old.lua", "new"}, {"script/", ""}, {"script/a.lua", "a"},
                                 {"script/b.lua", "b"}}));
    ASSERT_TRUE(PackageInstaller::stage(m_zip, PackageInstaller::sha256OfFile(m_zip), m_dest,
                                        &committed, &error)) << error;
    EXPECT_EQ(snapshot(m_dest).at("old.lua"), "old");
    ASSERT_EQ(rename((committed + "/old.lua").c_str(), (m_dest + "/old.lua").c_str()), 0);
    ASSERT_TRUE(makeDirs(m_dest + "/script"));
    ASSERT_EQ(rename((committed + "/script/a.lua").c_str(), (m_dest + "/script/a.lua").c_str()), 0);

    PackageInstaller::recover(m_dest);
    const Tree expected = {{"old.lua", "new"},
                           {"script", "<dir>"},
                           {"script/a.lua", "a"},
                           {"script/b.lua", "b"}};
    EXPECT_EQ(snapshot(m_dest), expected);
    PackageInstaller::recover(m_dest);  // nothing left to do
    EXPECT_EQ(snapshot(m_dest), expected);
}

// The scripts may name their update folder through a link (to another disk,
// say): packages install there, and a start after a run killed while one
// moved its files finishes it there too, instead of leaving old and new
// scripts mixed. So does the next start after a run killed while unpacking:
// its staging folder goes.
TEST_F(PackageInstallerTest, AnUpdateFolderReachedThroughALinkIsRecoveredAtStart) {
    const std::string link = m_root.path() + "/linked-update";
    ASSERT_EQ(symlink(m_dest.c_str(), link.c_str()), 0);
    std::string committed;
    std::string error;
    ASSERT_TRUE(writeZip(m_zip, {{"old.lua", "new"}, {"b.lua", "b"}}));
    ASSERT_TRUE(PackageInstaller::stage(m_zip, PackageInstaller::sha256OfFile(m_zip), link + "/",
                                        &committed, &error)) << error;
    ASSERT_EQ(rename((committed + "/b.lua").c_str(), (m_dest + "/b.lua").c_str()), 0);
    ASSERT_TRUE(makeDirs(m_dest + "/.unpack-abc123"));
    ASSERT_TRUE(writeFile(m_dest + "/.unpack-abc123/half.lua", "half"));

    EXPECT_TRUE(PackageInstaller::recover(link + "/", &error)) << error;
    EXPECT_EQ(snapshot(m_dest), (Tree{{"old.lua", "new"}, {"b.lua", "b"}}));
}

TEST_F(PackageInstallerTest, TheJournalLeadsTheStartToEveryUpdateFolder) {
    const std::string journal = m_root.path() + "/journal";
    const std::string second = m_root.path() + "/second";
    ASSERT_TRUE(makeDirs(second));
    // Remembered once each, in order, trailing separators and all.
    EXPECT_TRUE(PackageInstaller::remember(journal, m_dest + "/"));
    EXPECT_TRUE(PackageInstaller::remember(journal, second));
    EXPECT_TRUE(PackageInstaller::remember(journal, m_dest));
    EXPECT_EQ(readFile(journal), m_dest + "\n" + second + "\n");
    // A relative folder is the one the unpack would use: from the working directory.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_TRUE(PackageInstaller::remember(journal, "relative/update/"));
    EXPECT_EQ(readFile(journal), m_dest + "\n" + second + "\n" + cwd + "/relative/update\n");
    EXPECT_FALSE(PackageInstaller::remember(journal, ""));
    EXPECT_FALSE(PackageInstaller::remember(journal, "two\nlines"));

    // Both folders were cut short; a damaged line is skipped with a word.
    ASSERT_TRUE(makeDirs(m_dest + "/.commit-aaaaaa"));
    ASSERT_TRUE(writeFile(m_dest + "/.commit-aaaaaa/old.lua", "new"));
    ASSERT_TRUE(makeDirs(second + "/.unpack-bbbbbb"));
    ASSERT_TRUE(writeFile(second + "/.unpack-bbbbbb/half.lua", "half"));
    ASSERT_TRUE(writeFile(journal, "not/absolute\n\n" + m_dest + "\n" + second));
    testing::internal::CaptureStdout();
    PackageInstaller::recoverRemembered(journal);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(snapshot(m_dest), (Tree{{"old.lua", "new"}}));
    EXPECT_EQ(snapshot(second), Tree{});
    EXPECT_NE(log.find(journal + ":1: not an absolute folder"), std::string::npos) << log;

    // No journal: a first start, nothing to do.
    PackageInstaller::recoverRemembered(m_root.path() + "/no-journal");
}

// The journal lives in the writable folder, where the game's update folders
// are: a line that leads anywhere else (up with "..", through a link, or
// straight out) is skipped with a log line, and nothing there is removed or
// moved. The folders inside are still recovered.
TEST_F(PackageInstallerTest, AHostileJournalTouchesNothingOutsideItsFolder) {
    const std::string writable = m_root.path() + "/writable";
    const std::string journal = writable + "/.update-folders";
    const std::string update = writable + "/update";
    ASSERT_TRUE(makeDirs(update + "/.commit-aaaaaa"));
    ASSERT_TRUE(writeFile(update + "/.commit-aaaaaa/a.lua", "new"));
    // Left-overs that a recovery would remove or move into the folder.
    ASSERT_TRUE(makeDirs(m_outside + "/.unpack-bbbbbb"));
    ASSERT_TRUE(writeFile(m_outside + "/.unpack-bbbbbb/mine.txt", "mine"));
    ASSERT_TRUE(makeDirs(m_outside + "/.commit-cccccc"));
    ASSERT_TRUE(writeFile(m_outside + "/.commit-cccccc/keep.txt", "replaced"));
    ASSERT_EQ(symlink(m_outside.c_str(), (writable + "/link").c_str()), 0);
    ASSERT_EQ(symlink(m_root.path().c_str(), (writable + "/up").c_str()), 0);
    const Tree before = snapshot(m_outside);

    const std::vector<std::string> hostile = {
        m_outside,
        writable + "/../outside",
        writable + "/update/../../outside",
        writable + "/link",
        writable + "/up/outside",
        writable + "/./link",
        m_root.path(),
        "/",
        writable + "/" + std::string(60000, 'x'),
    };
    std::string text;
    for (const std::string& line : hostile) text += line + "\n";
    text += update + "\n";
    ASSERT_TRUE(writeFile(journal, text));
    testing::internal::CaptureStdout();
    PackageInstaller::recoverRemembered(journal);
    const std::string log = testing::internal::GetCapturedStdout();

    EXPECT_EQ(snapshot(m_outside), before);
    EXPECT_EQ(snapshot(update), (Tree{{"a.lua", "new"}}));
    for (size_t i = 0; i < hostile.size(); ++i) {
        EXPECT_NE(log.find(journal + ":" + std::to_string(i + 1) + ": "), std::string::npos) << i << " " << log;
    }
}

// Something put in the update folder after a package was committed, met
// when the next start moves the rest of it into place: a link where the
// package has a folder gives way to the folder (nothing is written through
// it); a file or folder of the other kind holds the whole package back, kept
// for the start after the blocker has gone. Never a mix of old and new.
TEST_F(PackageInstallerTest, WhatStandsInACommitsWayKeepsItAllOldOrAllNewAcrossStarts) {
    const std::string journal = m_root.path() + "/.update-folders";
    const Tree allNew = {{"old.lua", "new"},
                         {"sub", "<dir>"},
                         {"sub/a.lua", "a"},
                         {"sub/b.lua", "b"}};
    struct Case {
        const char* name;
        bool halfMoved;                     // old.lua moved before the run ended
        std::function<void()> block;        // what was put in the way
        std::function<void()> mend;         // null: the first start finishes
    };
    const std::string sub = m_dest + "/sub";
    const Case cases[] = {
        {"a link to a folder outside", true,
         [&] { ASSERT_EQ(symlink(m_outside.c_str(), sub.c_str()), 0); }, nullptr},
        {"a dangling link", false,
         [&] { ASSERT_EQ(symlink("nowhere", sub.c_str()), 0); }, nullptr},
        {"a file where the folder goes", true,
         [&] { ASSERT_TRUE(writeFile(sub, "blocker")); },
         [&] { ASSERT_EQ(unlink(sub.c_str()), 0); }},
        {"a folder where a file goes", false,
         [&] {
             ASSERT_EQ(unlink((m_dest + "/old.lua").c_str()), 0);
             ASSERT_TRUE(makeDirs(m_dest + "/old.lua"));
         },
         [&] { ASSERT_EQ(rmdir((m_dest + "/old.lua").c_str()), 0); }},
    };
    ASSERT_TRUE(writeZip(m_zip, {{"old.lua", "new"}, {"sub/", ""}, {"sub/a.lua", "a"},
                                 {"sub/b.lua", "b"}}));
    const std::string digest = PackageInstaller::sha256OfFile(m_zip);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        removeTreeForTest(m_dest);
        ASSERT_TRUE(makeDirs(m_dest));
        ASSERT_TRUE(writeFile(m_dest + "/old.lua", "old"));
        ASSERT_TRUE(PackageInstaller::remember(journal, m_dest));
        std::string committed;
        std::string error;
        ASSERT_TRUE(PackageInstaller::stage(m_zip, digest, m_dest, &committed, &error)) << error;
        if (c.halfMoved) {
            ASSERT_EQ(rename((committed + "/old.lua").c_str(), (m_dest + "/old.lua").c_str()), 0);
        }
        c.block();
        const Tree outsideBefore = outside();
        const Tree held = snapshot(m_dest);

        testing::internal::CaptureStdout();
        PackageInstaller::recoverRemembered(journal);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(outside(), outsideBefore);
        if (!c.mend) {
            EXPECT_EQ(snapshot(m_dest), allNew) << log;
            continue;
        }
        // Held back whole: nothing moved, nothing of the package dropped.
        EXPECT_EQ(snapshot(m_dest), held);
        EXPECT_NE(log.find("for the next start"), std::string::npos) << log;
        // A later package would land under this one's rest: refused meanwhile.
        ASSERT_TRUE(writeZip(m_root.path() + "/later.zip", {{"c.lua", "c"}}));
        EXPECT_FALSE(PackageInstaller::install(
            m_root.path() + "/later.zip",
            PackageInstaller::sha256OfFile(m_root.path() + "/later.zip"), m_dest, &error));
        EXPECT_NE(error.find("earlier update"), std::string::npos) << error;
        EXPECT_EQ(snapshot(m_dest), held);

        // The blocker goes; the next start installs the rest.
        c.mend();
        PackageInstaller::recoverRemembered(journal);
        EXPECT_EQ(snapshot(m_dest), allNew);
    }
}

// A package held back at the start names the entry in its way: the name is
// the package's, and a line break in it must not start a line that reads as
// the game's own.
TEST_F(PackageInstallerTest, AnInterruptedUpdateHeldBackLogsItsEntryOnOneLine) {
    const std::string journal = m_root.path() + "/.update-folders";
    const std::string bent = "x\nEngine: forged";
    ASSERT_TRUE(writeZip(m_zip, {{bent + "/", ""}, {bent + "/a.lua", "a"}}));
    std::string committed;
    std::string error;
    ASSERT_TRUE(PackageInstaller::remember(journal, m_dest));
    ASSERT_TRUE(PackageInstaller::stage(m_zip, PackageInstaller::sha256OfFile(m_zip), m_dest,
                                        &committed, &error)) << error;
    // A file where the package has its folder, put there before the next start.
    ASSERT_TRUE(writeFile(m_dest + "/" + bent, "blocker"));

    testing::internal::CaptureStdout();
    PackageInstaller::recoverRemembered(journal);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("could not be finished: the package would replace a folder with a file "
                       "(or the reverse) at " + m_dest + "/x?Engine: forged"),
              std::string::npos) << log;
    EXPECT_EQ(log.find("\nEngine: forged"), std::string::npos) << log;
}

// The journal is read at every start before any script: whatever stands at
// its place must not stall the start. A FIFO would block the open until a
// writer came.
TEST_F(PackageInstallerTest, AJournalThatIsNoRegularFileDoesNotStallTheStart) {
    const std::string journal = m_root.path() + "/.update-folders";
    ASSERT_EQ(mkfifo(journal.c_str(), 0600), 0);
    struct Call {
        const char* name;
        std::function<void()> run;
    };
    const Call calls[] = {
        {"recoverRemembered", [&] { PackageInstaller::recoverRemembered(journal); }},
        {"remember", [&] { EXPECT_TRUE(PackageInstaller::remember(journal, m_dest)); }},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.name);
        std::future<void> done = std::async(std::launch::async, call.run);
        // A call blocked in the open never returns by itself; the limit allows
        // for a sanitized process on a busy machine.
        if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            // Blocked in the open: a writer end lets it go, so the test ends.
            while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
                const int fd = open(journal.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) close(fd);
            }
            ADD_FAILURE() << "blocked on the FIFO";
        }
        done.get();
    }
    // remember wrote a journal of its own in the FIFO's place.
    EXPECT_EQ(readFile(journal), m_dest + "\n");
}

// The player starts the game a second time while the first run unpacks a
// package into the update folder: the second run's start recovers the folder
// (it took the staging folder for one a killed run left), and it may install
// a package of its own there. The first run's package must still install
// whole, or not at all; the second's is refused while the first's unpacks.
TEST_F(PackageInstallerTest, ASecondRunStartingWhileAPackageUnpacksLeavesItWhole) {
    const int kFiles = 400;
    std::vector<ZipEntry> entries;
    Tree allNew = {{"old.lua", "old"}};
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "f" + std::to_string(i) + ".lua";
        entries.push_back({name, std::string(4096, static_cast<char>('a' + i % 26))});
        allNew[name] = entries.back().content;
    }
    ASSERT_TRUE(writeZip(m_zip, entries));
    const std::string digest = PackageInstaller::sha256OfFile(m_zip);
    std::string error;
    std::future<bool> first = std::async(std::launch::async, [&] {
        return PackageInstaller::install(m_zip, digest, m_dest, &error);
    });
    // Once the first file is unpacked (the limit guards an unpack that never
    // starts), the second run starts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool unpacking = false;
    while (!unpacking && std::chrono::steady_clock::now() < deadline &&
           first.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        for (const auto& entry : snapshot(m_dest)) {
            unpacking = unpacking || (entry.first.compare(0, 8, ".unpack-") == 0 &&
                                      entry.first.find('/') != std::string::npos);
        }
    }
    testing::internal::CaptureStdout();
    EXPECT_TRUE(PackageInstaller::recover(m_dest));
    const std::string log = testing::internal::GetCapturedStdout();
    const std::string second = m_root.path() + "/second.zip";
    ASSERT_TRUE(writeZip(second, {{"second.lua", "second"}}));
    std::string secondError;
    const bool secondInstalled = PackageInstaller::install(
        second, PackageInstaller::sha256OfFile(second), m_dest, &secondError);
    const bool installed = first.get();
    EXPECT_TRUE(unpacking) << "the package was unpacked before the second run started";
    const std::string busy = "another run of the game is installing into " + m_dest;
    EXPECT_NE(log.find(busy + "; left to it"), std::string::npos) << log;
    if (secondInstalled) {
        // Only when the first had already ended: a busy machine.
        allNew["second.lua"] = "second";
    } else {
        EXPECT_EQ(secondError, busy);
    }
    const Tree after = snapshot(m_dest);
    EXPECT_TRUE(after == allNew || (!installed && after == (Tree{{"old.lua", "old"}})))
        << installed << " " << error << ": " << after.size() << " entries";
}

TEST_F(PackageInstallerTest, MissingUpdateFolderIsCreated) {
    m_dest = m_root.path() + "/fresh-update";
    std::string error;
    ASSERT_TRUE(install({{"a.lua", "a"}}, &error)) << error;
    EXPECT_EQ(snapshot(m_dest), (Tree{{"a.lua", "a"}}));
}

// An archive of 65,535 entries or more may say 0xFFFF for its entry count, a
// count the reader cannot trust and walks past: the limit on entries holds
// for the entries walked, not only for the count the archive gives, and the
// walk's end is no failure.
TEST_F(PackageInstallerTest, TheEntryLimitHoldsWhateverCountTheArchiveGives) {
    std::vector<ZipEntry> entries;
    for (unsigned long k = 0; k <= PackageInstaller::kMaxEntries; ++k) {
        entries.push_back({"f" + std::to_string(k), ""});
    }
    const Tree before = snapshot(m_dest);
    std::string error;
    EXPECT_FALSE(install(entries, &error));
    EXPECT_EQ(error, "too many entries");
    EXPECT_EQ(snapshot(m_dest), before);

    // Within the limit such an archive installs whole: its list ends where
    // the archive's end record starts.
    entries.resize(0xFFFF);
    removeTreeForTest(m_dest);
    ASSERT_TRUE(makeDirs(m_dest));
    EXPECT_TRUE(install(entries, &error)) << error;
    EXPECT_EQ(snapshot(m_dest).size(), entries.size());
}

}  // namespace

// Runs of the game started together each note their update folder in the
// journal at once: every folder stays noted, or a run killed while it
// installs would not be finished by the next start.
TEST_F(PackageInstallerTest, RunsNotingTheirFoldersAtOnceKeepEveryFolder) {
    const std::string journal = m_root.path() + "/journal";
    const int kRuns = 8, kFolders = 6;  // 48 folders: fewer than the journal keeps
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> runs;
    for (int r = 0; r < kRuns; ++r) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(gate[1]);
            char byte;
            // Every run starts when the gate closes.
            while (read(gate[0], &byte, 1) < 0 && errno == EINTR) {
            }
            bool ok = true;
            for (int f = 0; f < kFolders; ++f) {
                ok = PackageInstaller::remember(journal, m_root.path() + "/run" + std::to_string(r) + "-" +
                                                             std::to_string(f)) && ok;
            }
            _exit(ok ? 0 : 1);
        }
        runs.push_back(pid);
    }
    close(gate[0]);
    close(gate[1]);
    for (const pid_t pid : runs) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string text = readFile(journal);
    int missing = 0;
    for (int r = 0; r < kRuns; ++r) {
        for (int f = 0; f < kFolders; ++f) {
            const std::string line = m_root.path() + "/run" + std::to_string(r) + "-" + std::to_string(f) + "\n";
            missing += text.find(line) == std::string::npos ? 1 : 0;
        }
    }
    EXPECT_EQ(missing, 0) << text;
}
