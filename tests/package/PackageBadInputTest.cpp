// PackageBadInputTest.cpp: what a developer hands to `make package` (the GAME folder,
// the MAINTAINER) stays what it is: a quote, a backquote, a $(...), a semicolon or a
// line break in it runs nothing and adds nothing to the package; what cannot go into
// a package is refused with a message, before anything is made.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

fs::path makeTemporaryFolder(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/" + name + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

class PackageBadInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = makeTemporaryFolder("package-bad-input");
        ASSERT_FALSE(dir.empty());
        marker = dir / "made-by-input";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    fs::path makeGame(const fs::path& game, const std::string& gameJson) {
        fs::create_directories(game / "script");
        std::ofstream(game / "script/Main.lua") << "CCDirector:sharedDirector():runWithScene(CCScene:create())\n";
        if (!gameJson.empty()) std::ofstream(game / "game.json") << gameJson;
        return game;
    }

    // The packaging script alone; the time-out only guards a packaging that never ends.
    ChildRun packageScript(const fs::path& game, const std::string& maintainer) {
        return runCapturingOutput("/usr/bin/timeout",
                                  {"300", "/usr/bin/bash", PACKAGE_SCRIPT, game.string(), GAME_EXECUTABLE,
                                   GAME_INFO_EXECUTABLE, (dir / "out").string()},
                                  {"PACKAGE_COMPRESSION=fast", "MAINTAINER=" + maintainer});
    }

    // `make package` (or `make run`) as a developer types it, with the client this
    // configuration built: a `cmake` that does nothing stands in for the release build.
    ChildRun make(const std::string& target, const std::vector<std::string>& variables,
                  const fs::path& project = PROJECT_DIR, const std::vector<std::string>& extraEnv = {}) {
        const fs::path bin = dir / "bin";
        fs::create_directories(bin);
        std::ofstream(bin / "cmake") << "#!/bin/sh\nexit 0\n";
        fs::permissions(bin / "cmake", fs::perms::owner_all);
        const fs::path runDir = fs::path(GAME_EXECUTABLE).parent_path().parent_path();
        // The time-out only guards a run that never ends.
        std::vector<std::string> args = {"300", "/usr/bin/make", "-s", "-C", project.string(), "-o", "run-configured",
                                         target, "RUN_DIR=" + runDir.string(),
                                         "PACKAGE_DIR=" + (dir / "out").string()};
        args.insert(args.end(), variables.begin(), variables.end());
        const char* path = std::getenv("PATH");
        std::vector<std::string> env = {"PATH=" + bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"),
                                        "PACKAGE_COMPRESSION=fast", "MAKEFLAGS=", "DISPLAY=", "WAYLAND_DISPLAY="};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        return runCapturingOutput("/usr/bin/timeout", args, env);
    }

    fs::path dir;
    fs::path marker;
};

// A GAME folder that does not exist is named as given, whatever it holds, and nothing
// in it runs (`make run` takes the same GAME); a MAINTAINER is not run by make either.
TEST_F(PackageBadInputTest, MakePassesGameAndMaintainerOnAsGiven) {
    const std::string m = marker.string();
    const struct {
        std::string game;
        std::string maintainer;
    } cases[] = {
        {dir.string() + "/no game `touch " + m + "`", ""},
        {dir.string() + "/no \"game\"; touch " + m + "; echo \"", ""},
        {dir.string() + "/no 'game'; touch " + m + "; echo '", ""},
        {dir.string() + "/no game $(shell touch " + m + ") $$(touch " + m + ")", ""},
        {dir.string() + "/two\nlines; touch " + m, ""},
        {dir.string() + "/  spaced   out  ", ""},
        {dir.string() + "/nowhere", "Me $(shell touch " + m + ") <me@example.org>"},
        {dir.string() + "/nowhere", "Me `touch " + m + "` <me@example.org>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.game + " / " + c.maintainer);
        std::vector<std::string> variables = {"GAME=" + c.game};
        if (!c.maintainer.empty()) variables.push_back("MAINTAINER=" + c.maintainer);
        const ChildRun packaged = make("package", variables);
        EXPECT_NE(packaged.status, 0) << packaged.output;
        EXPECT_NE(packaged.output.find("package: the game folder " + c.game + " does not exist"), std::string::npos)
            << packaged.output;
        EXPECT_FALSE(fs::exists(marker)) << packaged.output;
        EXPECT_FALSE(fs::exists(dir / "out")) << packaged.output;
        fs::remove(marker);

        const ChildRun ran = make("run", variables);
        EXPECT_NE(ran.output.find("the game folder " + c.game + " does not exist"), std::string::npos)
            << ran.output;
        EXPECT_FALSE(fs::exists(marker)) << ran.output;
        fs::remove(marker);
    }
}

// `make run` without a display from a checkout whose path holds spaces: the path of the
// last frame's screenshot was split into words, its second taken for a game folder.
TEST_F(PackageBadInputTest, MakeRunHeadlessWorksInACheckoutWithSpacesInItsPath) {
    const fs::path checkout = dir / "my projects/game client";
    fs::create_directories(checkout / "build");
    fs::copy_file(fs::path(PROJECT_DIR) / "Makefile", checkout / "Makefile");
    const fs::path game = makeGame(dir / "game", "");
    const ChildRun ran = make("run", {"GAME=" + game.string()}, checkout);
    EXPECT_EQ(ran.status, 0) << ran.output;
    const fs::path shot = checkout / "build/run-screenshot.png";
    EXPECT_TRUE(fs::exists(shot)) << ran.output;
    EXPECT_NE(ran.output.find("make run: ran headless; the last frame is in " + shot.string() + "\n"),
              std::string::npos)
        << ran.output;
}

// `make run` where DISPLAY or WAYLAND_DISPLAY names a display that cannot be opened
// (a shell that kept the variable of a session gone): the client would fall back to a
// headless run of its own without an end; the run is the headless one of 120 frames
// with its screenshot, and says why.
TEST_F(PackageBadInputTest, MakeRunWithADisplayThatCannotBeOpenedRunsHeadless) {
    const fs::path checkout = dir / "checkout";
    fs::create_directories(checkout / "build");
    fs::copy_file(fs::path(PROJECT_DIR) / "Makefile", checkout / "Makefile");
    const fs::path game = makeGame(dir / "game", "");
    const fs::path shot = checkout / "build/run-screenshot.png";
    const struct {
        const char* name;
        std::vector<std::string> env;
    } cases[] = {
        {"an X display nobody serves", {"DISPLAY=:7193"}},
        {"a Wayland socket that is not there", {"WAYLAND_DISPLAY=wayland-gone", "XDG_RUNTIME_DIR=" + dir.string()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove(shot, ignored);
        const ChildRun ran = make("run", {"GAME=" + game.string()}, checkout, c.env);
        EXPECT_EQ(ran.status, 0) << ran.output;
        EXPECT_NE(ran.output.find("make run: the display cannot be opened"), std::string::npos) << ran.output;
        EXPECT_NE(ran.output.find("make run: ran headless; the last frame is in " + shot.string() + "\n"),
                  std::string::npos)
            << ran.output;
        EXPECT_TRUE(fs::exists(shot)) << ran.output;
    }
}

// A maintainer with shell characters in it is the package's maintainer word for word.
TEST_F(PackageBadInputTest, MakePackageShipsAMaintainerWithShellCharactersAsWritten) {
    const fs::path game = makeGame(dir / "quoted game", R"({ "id": "quoted-game", "version": "1.0.0" })");
    const std::string maintainer = "O'Brien \"Q\" `touch " + marker.string() + "` $(x); $HOME <ob@example.org>";
    const ChildRun run = make("package", {"GAME=" + game.string(), "MAINTAINER=" + maintainer});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(fs::exists(marker));
    const ChildRun field = runCapturingOutput(
        "/usr/bin/dpkg-deb", {"-f", (dir / "out/quoted-game_1.0.0_amd64.deb").string(), "Maintainer"});
    EXPECT_EQ(field.output, maintainer + "\n");
}

// A game folder whose name starts with a dash packages like any other, and the tar.gz
// unpacked into such a folder starts from a path given as typed (relative, the dash
// first): neither is taken for an option of a command along the way.
TEST_F(PackageBadInputTest, NamesStartingWithADashAreFoldersNotOptions) {
    makeGame(dir / "-dash game", R"({ "id": "dash-game", "version": "1.0.0" })");
    const std::string cwd = fs::current_path().string();
    fs::current_path(dir);
    const ChildRun packaged = packageScript("-dash game", "Me <me@example.org>");
    fs::create_directories("-players games");
    const ChildRun unpacked = runCapturingOutput(
        "/usr/bin/tar", {"-xzf", (dir / "out/dash-game-1.0.0-linux-x86_64.tar.gz").string(), "-C", "-players games"});
    const ChildRun fromTar =
        runCapturingOutput("-players games/dash-game-1.0.0-linux-x86_64/run", {"--headless", "--frames", "1"});
    const ChildRun launcher = runCapturingOutput("-players games/dash-game-1.0.0-linux-x86_64/usr/games/dash-game",
                                                 {"--headless", "--frames", "1"});
    fs::current_path(cwd);
    ASSERT_EQ(packaged.status, 0) << packaged.output;
    ASSERT_EQ(unpacked.status, 0) << unpacked.output;
    EXPECT_EQ(fromTar.status, 0) << fromTar.output;
    EXPECT_NE(fromTar.output.find("engine: surface size"), std::string::npos) << fromTar.output;
    EXPECT_EQ(launcher.status, 0) << launcher.output;
}

// A maintainer is a name and a mail address in angle brackets: without them the package
// was made and said to be made, and Debian's checks found its maintainer malformed (an
// error) and its changelog's last line unreadable. The packaging stops and says so.
TEST_F(PackageBadInputTest, PackagingRefusesAMaintainerWithoutANameAndAMailAddress) {
    const fs::path game = makeGame(dir / "game", R"({ "id": "contact-game" })");
    for (const std::string maintainer : {"Just Me", "Me me@example.org", "<me@example.org>", "Me <>", "Me <me>",
                                         "Me <me@example.org> (packager)"}) {
        SCOPED_TRACE(maintainer);
        const ChildRun run = packageScript(game, maintainer);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find("is not a name and a mail address: give MAINTAINER=\"Your Name <you@example.org>\""),
                  std::string::npos)
            << run.output;
        EXPECT_FALSE(fs::exists(dir / "out")) << run.output;
        std::error_code ec;
        fs::remove_all(dir / "out", ec);
    }
}

// A line break in a maintainer, or in a folder's name that stands for the title, would
// add lines of its own to the package's control file (a field, another version); a link
// to a folder that holds it would be copied for ever; a link to nothing stopped the copy
// with tar's "File removed before we read it", a FIFO was shipped as one, and a file
// name with a line break stopped dpkg-deb half-way, leaving half a package; a folder
// name, a file's name or a maintainer that is not UTF-8 made a package nobody's tools
// would read. The packaging stops at once and says why.
TEST_F(PackageBadInputTest, PackagingRefusesWhatWouldAddFieldsOrNeverEnd) {
    const fs::path good = makeGame(dir / "good", R"({ "id": "good-game" })");
    const fs::path looped = makeGame(dir / "looped", R"({ "id": "looped-game" })");
    fs::create_directory_symlink("..", looped / "script/up");
    const fs::path locked = makeGame(dir / "locked", R"({ "id": "locked-game" })");
    fs::create_symlink("me@host.1234:1", locked / "script/.#Main.lua");
    const fs::path piped = makeGame(dir / "piped", R"({ "id": "piped-game" })");
    ASSERT_EQ(mkfifo((piped / "script/pipe").c_str(), 0644), 0);
    const fs::path named = makeGame(dir / "named", R"({ "id": "named-game" })");
    std::ofstream(named / "two\nlines.png");
    const fs::path latin = makeGame(dir / "latin", R"({ "id": "latin-game" })");
    fs::create_directories(latin / "res/images");
    std::ofstream(latin / "res/images/caf\xe9.png");
    const struct {
        fs::path game;
        std::string maintainer;
        std::string named;
    } cases[] = {
        {good, "Me <me@example.org>\nPre-Depends: evil", "the maintainer $'Me <me@example.org>\\nPre-Depends: evil'"},
        {good, "Me <me@example.org>\r", "holds a line break or another control character"},
        {makeGame(dir / "x\nversion=9.9", ""), "Me <me@example.org>", "give game.json a title"},
        {makeGame(dir / "y\nid=other\tgame", R"({ "id": "y-game" })"), "Me <me@example.org>",
         "give game.json a title"},
        // Names in an older 8-bit encoding (Latin-1 here) made a package whose fields and
        // menu entry Debian's and the desktop's tools refuse to read.
        {makeGame(dir / "caf\xe9", ""), "Me <me@example.org>", "bytes that are not UTF-8: give game.json a title"},
        {good, "Jos\xe9 <jose@example.org>", "the maintainer $'Jos\\351 <jose@example.org>' is not UTF-8 text"},
        {looped, "Me <me@example.org>", "File system loop detected; '" + (looped / "script/up").string()},
        {locked, "Me <me@example.org>", (locked / "script/.#Main.lua").string() + " is a symbolic link to nothing"},
        {piped, "Me <me@example.org>", (piped / "script/pipe").string() + " is not a file or a folder"},
        {named, "Me <me@example.org>", "/named/two\\nlines.png' has a line break in its name"},
        // A file named so was shipped, and Debian's checks found it an error.
        {latin, "Me <me@example.org>", "/latin/res/images/caf\\351.png' is not named in UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.game.string() + " / " + c.maintainer);
        const ChildRun run = packageScript(c.game, c.maintainer);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(c.named), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(dir / "out")) << run.output;
        // A package made by mistake would make the next case's check fail too.
        std::error_code ec;
        fs::remove_all(dir / "out", ec);
    }
}

}  // namespace
