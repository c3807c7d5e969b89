// PackageModesTest.cpp: a game packaged from a team's shared folders: what is installed
// has the modes a package's files have, whatever the folders it was made from had.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

class PackageModesTest : public ::testing::Test {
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
TEST_F(PackageModesTest, FoldersAreInstalled0755WhateverTheFoldersTheyCameFromWere) {
    const fs::path game = dir / "game";
    fs::create_directories(game / "script");
    std::ofstream(game / "script/Main.lua") << "CCDirector:sharedDirector():runWithScene(CCScene:create())\n";
    shareWithTheGroup(game / "res/images");
    shareWithTheGroup(game / "res");
    std::ofstream(game / "res/images/a.txt") << "a\n";
    shareWithTheGroup(dir / "shared-tmp");

    for (const char* tmp : {"", "shared-tmp"}) {
        SCOPED_TRACE(*tmp != '\0' ? "TMPDIR a set-group-ID folder" : "TMPDIR a plain folder");
        const fs::path out = dir / (std::string("out-") + tmp);
        const std::string tmpdir = *tmp != '\0' ? (dir / tmp).string() : dir.string();
        const ChildRun run = runCapturingOutput(
            "/usr/bin/timeout",
            {"300", "/usr/bin/bash", PACKAGE_SCRIPT, game.string(), GAME_EXECUTABLE, GAME_INFO_EXECUTABLE,
             out.string()},
            {"PACKAGE_COMPRESSION=fast", "MAINTAINER=A Maker <maker@example.org>", "TMPDIR=" + tmpdir});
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

}  // namespace
