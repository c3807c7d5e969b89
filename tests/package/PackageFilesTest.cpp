// PackageFilesTest.cpp: the files of a game's package as Debian's tools read them: what
// is installed has the modes a package's files have, and the package's list of its files
// names each as it is, whatever the folders and names it was made from.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

class PackageFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/package-modes-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // The folder made set-group-ID, as a team's shared folder is so that what is made in
    // it keeps the team's group.
    static void shareWithTheGroup(const fs::path& folder) {
        fs::create_directories(folder);
        ASSERT_EQ(chmod(folder.c_str(), 02775), 0);
    }

    // The packaging script on the game, into out, with TMPDIR the folder given.
    ChildRun package(const fs::path& game, const fs::path& out, const std::string& tmpdir) {
        return runCapturingOutput("/usr/bin/timeout",
                                  {"300", "/usr/bin/bash", PACKAGE_SCRIPT, game.string(), GAME_EXECUTABLE,
                                   GAME_INFO_EXECUTABLE, out.string()},
                                  {"PACKAGE_COMPRESSION=fast", "MAINTAINER=A Maker <maker@example.org>",
                                   "TMPDIR=" + tmpdir});
    }

    fs::path makeGame(const fs::path& game) {
        fs::create_directories(game / "script");
        std::ofstream(game / "script/Main.lua") << "CCDirector:sharedDirector():runWithScene(CCScene:create())\n";
        return game;
    }

    // The directory lines of a listing (ls -l style, the mode first) whose mode is not
    // drwxr-xr-x.
    static std::vector<std::string> oddFolders(const std::string& listing) {
        std::vector<std::string> odd;
        std::istringstream lines(listing);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind('d', 0) == 0 && line.rfind("drwxr-xr-x ", 0) != 0) odd.push_back(line);
        }
        return odd;
    }

    fs::path dir;
};

// A game folder with set-group-ID folders in it, packaged with TMPDIR a set-group-ID
// folder: dpkg-deb refused the control folder made there ("bad permissions 2755") and
// the package was not made; with another TMPDIR, the game's folders were installed
// 2755 (Debian's checks warn of it). The package is made, every folder 0755.
TEST_F(PackageFilesTest, FoldersAreInstalled0755WhateverTheFoldersTheyCameFromWere) {
    const fs::path game = makeGame(dir / "game");
    shareWithTheGroup(game / "res/images");
    shareWithTheGroup(game / "res");
    std::ofstream(game / "res/images/a.txt") << "a\n";
    shareWithTheGroup(dir / "shared-tmp");

    for (const char* tmp : {"", "shared-tmp"}) {
        SCOPED_TRACE(*tmp != '\0' ? "TMPDIR a set-group-ID folder" : "TMPDIR a plain folder");
        const fs::path out = dir / (std::string("out-") + tmp);
        const std::string tmpdir = *tmp != '\0' ? (dir / tmp).string() : dir.string();
        const ChildRun run = package(game, out, tmpdir);
        ASSERT_EQ(run.status, 0) << run.output;

        const ChildRun deb =
            runCapturingOutput("/usr/bin/dpkg-deb", {"--contents", (out / "game_0.0.0_amd64.deb").string()});
        ASSERT_EQ(deb.status, 0) << deb.output;
        EXPECT_NE(deb.output.find("./usr/share/games/game/res/images/a.txt"), std::string::npos) << deb.output;
        EXPECT_EQ(oddFolders(deb.output), std::vector<std::string>{}) << deb.output;

        const ChildRun tarball =
            runCapturingOutput("/usr/bin/tar", {"-tvzf", (out / "game-0.0.0-linux-x86_64.tar.gz").string()});
        ASSERT_EQ(tarball.status, 0) << tarball.output;
        EXPECT_NE(tarball.output.find("usr/share/games/game/res/images/a.txt"), std::string::npos)
            << tarball.output;
        EXPECT_EQ(oddFolders(tarball.output), std::vector<std::string>{}) << tarball.output;
    }
    // Nothing of the packaging is left in the temporary folder.
    EXPECT_TRUE(fs::is_empty(dir / "shared-tmp"));
}

// The package's list of its files with their digests (DEBIAN/md5sums), which dpkg reads
// as "DIGEST  PATH" a line: a name holding a backslash (a folder unpacked from an archive
// made on Windows, say) was written escaped, "\\DIGEST  a\\\\b.png", and dpkg --verify
// stopped at the line ("missing value separator"). Each line is the digest of a file
// the package holds, under its own name.
TEST_F(PackageFilesTest, TheListOfFilesNamesEachFileAsItIs) {
    const fs::path game = makeGame(dir / "game");
    const struct {
        std::string name;
        std::string content;
    } files[] = {
        {"res\\images\\hero.png", "a\n"},
        {"res/a b\\\\c.txt", "b\n"},
        {"res/plain.txt", "c\n"},
    };
    fs::create_directories(game / "res");
    for (const auto& f : files) std::ofstream(game / f.name) << f.content;
    const fs::path out = dir / "out";
    const ChildRun run = package(game, out, dir.string());
    ASSERT_EQ(run.status, 0) << run.output;

    const ChildRun md5sums = runCapturingOutput(
        "/usr/bin/dpkg-deb", {"--info", (out / "game_0.0.0_amd64.deb").string(), "md5sums"});
    ASSERT_EQ(md5sums.status, 0) << md5sums.output;
    std::istringstream lines(md5sums.output);
    std::vector<std::string> listed;
    const std::regex digestAndPath("[0-9a-f]{32}  usr/.*");
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(std::regex_match(line, digestAndPath)) << line;
        const size_t path = line.find("usr/share/games/game/res");
        if (path != std::string::npos) listed.push_back(line.substr(path));
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"usr/share/games/game/res/a b\\\\c.txt",
                                                "usr/share/games/game/res/plain.txt",
                                                "usr/share/games/game/res\\images\\hero.png"}))
        << md5sums.output;
    // The digest is that of the file.
    const ChildRun digest = runCapturingOutput("/usr/bin/bash",
        {"-c", "md5sum < \"$1\"", "bash", (game / files[0].name).string()});
    ASSERT_EQ(digest.status, 0) << digest.output;
    EXPECT_NE(md5sums.output.find(digest.output.substr(0, 32) + "  usr/share/games/game/res\\images\\hero.png\n"),
              std::string::npos)
        << md5sums.output;
}

}  // namespace
