// PackageTest.cpp: a game as its players get it. The sample game's package holds what
// an installed game needs, with its dependencies and lintian's approval; unpacked into a
// folder it runs from its launcher, arguments passed on, without writing a file under
// that folder. A game's hot update and saves live in the player's folders, so they
// outlive an upgrade of the package and its removal.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/ChildProcess.h"
#include "support/SmallPng.h"

namespace fs = std::filesystem;

namespace {

// Packages are compressed fast here: the test unpacks them at once, and xz over the
// client built with sanitizers would take most of a minute.
const std::vector<std::string> kPackageEnv = {"PACKAGE_COMPRESSION=fast",
                                              "MAINTAINER=Package Test <package-test@example.org>"};

fs::path makeTemporaryFolder(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/" + name + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

ChildRun package(const fs::path& game, const fs::path& out) {
    return runCapturingOutput("/usr/bin/bash", {PACKAGE_SCRIPT, game.string(), GAME_EXECUTABLE,
                                                GAME_INFO_EXECUTABLE, out.string()},
                              kPackageEnv);
}

ChildRun unpack(const fs::path& deb, const fs::path& root) {
    return runCapturingOutput("/usr/bin/dpkg-deb", {"-x", deb.string(), root.string()});
}

// Every file and folder under root with its kind, size, permissions and time: what a
// run could have changed.
std::map<std::string, std::tuple<int, uintmax_t, unsigned, long long>> snapshot(const fs::path& root) {
    std::map<std::string, std::tuple<int, uintmax_t, unsigned, long long>> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat info {};
        lstat(entry.path().c_str(), &info);
        entries[fs::relative(entry.path(), root).string()] = {
            static_cast<int>(info.st_mode & S_IFMT), static_cast<uintmax_t>(info.st_size), info.st_mode & 07777u,
            static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
    }
    return entries;
}

class SamplePackageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new fs::path(makeTemporaryFolder("sample-package"));
        s_built = new ChildRun(package(SAMPLE_RESOURCES_DIR, *s_dir / "out"));
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(*s_dir, ec);
        delete s_dir;
        delete s_built;
    }
    void SetUp() override { ASSERT_EQ(s_built->status, 0) << s_built->output; }

    static fs::path deb() { return *s_dir / "out/sample-game_1.0.0_amd64.deb"; }
    static fs::path tarball() { return *s_dir / "out/sample-game-1.0.0-linux-x86_64.tar.gz"; }

    static fs::path* s_dir;
    static ChildRun* s_built;
};

fs::path* SamplePackageTest::s_dir = nullptr;
ChildRun* SamplePackageTest::s_built = nullptr;

TEST_F(SamplePackageTest, HoldsTheClientTheReadOnlyGameTheLauncherAndTheMenuEntry) {
    const ChildRun contents = runCapturingOutput("/usr/bin/dpkg-deb", {"-c", deb().string()});
    ASSERT_EQ(contents.status, 0) << contents.output;
    // "MODE OWNER SIZE DATE TIME ./PATH"
    std::map<std::string, std::string> modes;
    std::istringstream lines(contents.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string mode, owner, size, date, time, path;
        fields >> mode >> owner >> size >> date >> time >> path;
        EXPECT_EQ(owner, "root/root") << line;
        modes[path] = mode;
    }
    const struct {
        const char* path;
        const char* mode;
    } expected[] = {
        {"./usr/games/sample-game", "-rwxr-xr-x"},
        {"./usr/lib/games/sample-game/game", "-rwxr-xr-x"},
        {"./usr/share/games/sample-game/game.json", "-rw-r--r--"},
        {"./usr/share/games/sample-game/script/Main.lua", "-rw-r--r--"},
        {"./usr/share/games/sample-game/res/images/hero.png", "-rw-r--r--"},
        {"./usr/share/applications/sample-game.desktop", "-rw-r--r--"},
        {"./usr/share/icons/hicolor/64x64/apps/sample-game.png", "-rw-r--r--"},
        {"./usr/share/doc/sample-game/copyright", "-rw-r--r--"},
        {"./usr/share/doc/sample-game/changelog.gz", "-rw-r--r--"},
        {"./usr/share/man/man6/sample-game.6.gz", "-rw-r--r--"},
    };
    for (const auto& e : expected) EXPECT_EQ(modes[e.path], e.mode) << e.path << "\n" << contents.output;
    // The game folder is the players' to read, nobody's to write but root's.
    for (const auto& [path, mode] : modes) {
        if (path.rfind("./usr/share/games/", 0) != 0) continue;
        EXPECT_TRUE(mode == "-rw-r--r--" || mode == "drwxr-xr-x") << path << " " << mode;
    }

    // Nothing runs at installation or removal that could touch the player's folders.
    const ChildRun control = runCapturingOutput("/usr/bin/dpkg-deb", {"-I", deb().string()});
    EXPECT_EQ(control.output.find("postrm"), std::string::npos) << control.output;
    EXPECT_EQ(control.output.find("preinst"), std::string::npos) << control.output;

    // The tar.gz: the same files under one folder, and `run` at its top.
    const ChildRun listed = runCapturingOutput("/usr/bin/tar", {"-tzvf", tarball().string()});
    ASSERT_EQ(listed.status, 0) << listed.output;
    for (const char* path : {"-rwxr-xr-x 0/0", " sample-game-1.0.0-linux-x86_64/run\n",
                             " sample-game-1.0.0-linux-x86_64/usr/lib/games/sample-game/game\n",
                             " sample-game-1.0.0-linux-x86_64/usr/share/games/sample-game/script/Main.lua\n"}) {
        EXPECT_NE(listed.output.find(path), std::string::npos) << path << "\n" << listed.output;
    }
}

TEST_F(SamplePackageTest, ItsFieldsComeFromGameJsonAndItsDependenciesFromWhatTheClientUses) {
    const ChildRun fields = runCapturingOutput("/usr/bin/dpkg-deb", {"-f", deb().string(), "Package", "Version",
                                                                     "Architecture", "Section", "Depends"});
    ASSERT_EQ(fields.status, 0) << fields.output;
    for (const char* line : {"Package: sample-game\n", "Version: 1.0.0\n", "Architecture: amd64\n",
                             "Section: games\n"}) {
        EXPECT_NE(fields.output.find(line), std::string::npos) << line << fields.output;
    }
    const std::string depends = fields.output.substr(fields.output.find("Depends: "));
    // Linked (found by dpkg-shlibdeps, with versions), opened while running, and fonts.
    for (const char* needed : {"libsdl2-2.0-0 (>= ", "libluajit-5.1-2", "libopenal1 (>= ", "libsndfile1 (>= ",
                               "libfreetype6 (>= ", "libc6 (>= ", "libcurl4", "libssl3", "libavformat", "libavcodec",
                               "libswscale", "libegl1", "libegl-mesa0", "libgl1-mesa-dri", "fonts-dejavu-core",
                               "fonts-wqy-microhei"}) {
        EXPECT_NE(depends.find(needed), std::string::npos) << needed << "\n" << depends;
    }
    // Nothing a player needs only for building.
    const std::regex name("[:,|] *([^ ,|]+)");
    for (auto it = std::sregex_iterator(depends.begin(), depends.end(), name); it != std::sregex_iterator(); ++it) {
        const std::string package = (*it)[1];
        EXPECT_FALSE(std::regex_match(package, std::regex(".*-dev|cmake|gcc(-[0-9]+)?|g\\+\\+|make|pkg-config|tolua.*")))
            << package << " in " << depends;
    }
}

TEST_F(SamplePackageTest, LintianFindsNothingToFixAndTheMenuEntryIsValid) {
    const ChildRun lintian = runCapturingOutput("/usr/bin/lintian", {"--fail-on", "error,warning", deb().string()});
    EXPECT_EQ(lintian.status, 0) << lintian.output;
    EXPECT_FALSE(std::regex_search(lintian.output, std::regex("^[EW]: ", std::regex::multiline))) << lintian.output;

    const fs::path root = *s_dir / "menu";
    ASSERT_EQ(unpack(deb(), root).status, 0);
    const ChildRun valid = runCapturingOutput("/usr/bin/desktop-file-validate",
                                              {(root / "usr/share/applications/sample-game.desktop").string()});
    EXPECT_EQ(valid.status, 0) << valid.output;
    EXPECT_EQ(valid.output, "");
    std::ifstream entry(root / "usr/share/applications/sample-game.desktop");
    const std::string text((std::istreambuf_iterator<char>(entry)), std::istreambuf_iterator<char>());
    for (const char* line : {"Name=Sample Game\n", "Exec=sample-game\n", "Icon=sample-game\n", "Categories=Game;\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    }
}

TEST_F(SamplePackageTest, TheUnpackedLauncherRunsTheGameWithItsArgumentsAndWritesNothingUnderIt) {
    const fs::path root = *s_dir / "root";
    ASSERT_EQ(unpack(deb(), root).status, 0);
    const fs::path shots = *s_dir / "shots";
    fs::create_directories(shots);
    const auto before = snapshot(root);

    // Started from another folder, as a menu starts it: the launcher alone finds the game.
    const std::string cwd = fs::current_path().string();
    fs::current_path(shots);
    const ChildRun run = runCapturingOutput((root / "usr/games/sample-game").string(),
                                            {"--headless", "--frames", "30", "--screenshot", "shot.png"});
    const ChildRun help = runCapturingOutput((root / "usr/games/sample-game").string(), {"--help"});
    const ChildRun another = runCapturingOutput((root / "usr/games/sample-game").string(), {shots.string()});
    fs::current_path(cwd);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("LUA ERROR"), std::string::npos) << run.output;
    EXPECT_EQ(pngSize(shots / "shot.png"), "640x1136") << run.output;
    EXPECT_EQ(help.status, 0) << help.output;
    EXPECT_NE(help.output.find("--headless"), std::string::npos) << help.output;
    // The help speaks of the game by the launcher's name and of its installed folder: the
    // folder the client was built beside is on no player's machine, and another folder
    // would be refused.
    const std::string installed = fs::canonical(root / "usr/share/games/sample-game").string();
    EXPECT_EQ(help.output.rfind("usage: sample-game [options]\nRuns the game in " + installed + ":", 0), 0u)
        << help.output;
    EXPECT_EQ(help.output.find(SAMPLE_RESOURCES_DIR), std::string::npos) << help.output;
    EXPECT_EQ(help.output.find("DIR"), std::string::npos) << help.output;
    EXPECT_EQ(another.status, 2) << another.output;
    EXPECT_NE(another.output.find("sample-game: unexpected argument '" + shots.string() +
                                  "': the game folder is already given (sample-game --help lists the options)"),
              std::string::npos)
        << another.output;

    EXPECT_EQ(snapshot(root), before) << "the run wrote under the unpacked package";

    // The tar.gz's `run` does the same from wherever it was unpacked.
    const fs::path unpacked = *s_dir / "tar";
    fs::create_directories(unpacked);
    ASSERT_EQ(runCapturingOutput("/usr/bin/tar", {"-xzf", tarball().string(), "-C", unpacked.string()}).status, 0);
    const auto tarBefore = snapshot(unpacked);
    const ChildRun fromTar = runCapturingOutput(
        (unpacked / "sample-game-1.0.0-linux-x86_64/run").string(),
        {"--headless", "--frames", "2", "--size", "64x96", "--screenshot", (shots / "tar.png").string()});
    EXPECT_EQ(fromTar.status, 0) << fromTar.output;
    EXPECT_EQ(pngSize(shots / "tar.png"), "64x96") << fromTar.output;
    EXPECT_EQ(snapshot(unpacked), tarBefore) << "the run wrote under the unpacked tar.gz";

    // Its players have no package to ask what to install: DEPENDS at its top lists the
    // package's dependencies, and with libraries missing `run` names them and the
    // packages, where the loader would name only the first library (here an `ldd` of
    // the test's own reports two as the real one reports them).
    const fs::path top = unpacked / "sample-game-1.0.0-linux-x86_64";
    std::ifstream dependsFile(top / "DEPENDS");
    const std::string listedDepends((std::istreambuf_iterator<char>(dependsFile)), std::istreambuf_iterator<char>());
    const ChildRun depends = runCapturingOutput("/usr/bin/dpkg-deb", {"-f", deb().string(), "Depends"});
    EXPECT_EQ(listedDepends, depends.output);
    const fs::path bin = *s_dir / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "ldd") << "#!/bin/sh\nprintf '\\tlinux-vdso.so.1 (0x00007ffd)\\n"
                                  "\\tlibchipmunk.so.7 => not found\\n\\tlibSDL2-2.0.so.0 => not found\\n'\n";
    fs::permissions(bin / "ldd", fs::perms::owner_all);
    const ChildRun missing = runCapturingOutput((top / "run").string(), {"--headless", "--frames", "1"},
                                                {"PATH=" + bin.string() + ":/usr/bin:/bin"});
    EXPECT_EQ(missing.status, 127) << missing.output;
    EXPECT_NE(missing.output.find("sample-game: these libraries are missing: libchipmunk.so.7 libSDL2-2.0.so.0\n"),
              std::string::npos)
        << missing.output;
    // (The test's client, built with sanitizers, depends on their libraries too.)
    EXPECT_TRUE(std::regex_search(missing.output,
                                  std::regex("\nsample-game: the game needs the packages listed in " +
                                             fs::canonical(top).string() +
                                             "/DEPENDS; on Debian 12: sudo apt install ([a-z0-9.+-]+ )*libchipmunk7 "
                                             "([a-z0-9.+-]+ )*libsdl2-2.0-0 ([a-z0-9.+-]+ )*libgl1-mesa-dri( [a-z0-9.+-]+)*\n")))
        << missing.output;
    EXPECT_EQ(missing.output.find("(>="), std::string::npos) << missing.output;
    EXPECT_EQ(missing.output.find("engine:"), std::string::npos) << "the client started\n" << missing.output;
}

// The steps docs/running-your-game.md gives for testing a package, run as written on
// the sample's package (with its id and version for ID and VERSION, and a folder of the
// test's own for /tmp/).
TEST_F(SamplePackageTest, TheDocsStepsForTestingAPackageRunAsWritten) {
    std::ifstream docs(DOCS_DIR "/running-your-game.md");
    const std::string text((std::istreambuf_iterator<char>(docs)), std::istreambuf_iterator<char>());
    const size_t section = text.find("### Testing the package before shipping");
    ASSERT_NE(section, std::string::npos);
    const size_t start = text.find("```\n", section) + 4;
    std::string steps = text.substr(start, text.find("```", start) - start);
    const fs::path work = *s_dir / "docs";
    fs::create_directories(work / "build");
    fs::create_directory_symlink(*s_dir / "out", work / "build/package");
    steps = std::regex_replace(steps, std::regex("ID_VERSION"), "sample-game_1.0.0");
    steps = std::regex_replace(steps, std::regex("\\bID\\b"), "sample-game");
    steps = std::regex_replace(steps, std::regex("/tmp/"), work.string() + "/");

    const std::string cwd = fs::current_path().string();
    fs::current_path(work);
    const ChildRun run = runCapturingOutput("/usr/bin/bash", {"-e", "-c", steps});
    // The last step prints what the run wrote under the unpacked package: nothing.
    const std::string last = steps.substr(steps.rfind("find "));
    const ChildRun written = runCapturingOutput("/usr/bin/bash", {"-e", "-c", last});
    fs::current_path(cwd);
    EXPECT_EQ(run.status, 0) << steps << "\n" << run.output;
    EXPECT_EQ(pngSize(work / "check-shot.png"), "640x1136") << run.output;
    EXPECT_EQ(written.status, 0) << written.output;
    EXPECT_EQ(written.output, "") << last;
}

// A game that logs which copy of a module it runs (the shipped one, or the hot update in
// the player's writable folder) and counts its runs in its settings.
class InstalledGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = makeTemporaryFolder("installed-game");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    fs::path makeGame(const std::string& version) {
        const fs::path game = dir / ("updating-" + version);
        fs::create_directories(game / "script");
        std::ofstream(game / "game.json") << R"({ "id": "updating-game", "title": "Updating Game", "version": ")"
                                          << version << "\" }\n";
        std::ofstream(game / "script/message.lua") << "return 'shipped " << version << "'\n";
        std::ofstream(game / "script/Main.lua") << R"(
local updates = CCFileUtils:sharedFileUtils():getWritablePath() .. "update/"
VersionUpdate:create():setFirstSearchPath(updates)
local settings = CCUserDefault:sharedUserDefault()
local runs = settings:getIntegerForKey("runs") + 1
settings:setIntegerForKey("runs", runs)
settings:flush()
CCLuaLog("main )" << version << R"(, run " .. runs .. ": " .. require("script.message"))
CCDirector:sharedDirector():runWithScene(CCScene:create())
)";
        return game;
    }

    ChildRun play(const fs::path& root) {
        return runCapturingOutput((root / "usr/games/updating-game").string(), {"--headless", "--frames", "1"});
    }

    fs::path dir;
};

TEST_F(InstalledGameTest, AHotUpdateIsUsedFromTheNextStartAndOutlivesUpgradeAndRemoval) {
    const fs::path root = dir / "root";
    ChildRun built = package(makeGame("1.0.0"), dir / "out");
    ASSERT_EQ(built.status, 0) << built.output;
    ASSERT_EQ(unpack(dir / "out/updating-game_1.0.0_amd64.deb", root).status, 0);

    ChildRun run = play(root);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("main 1.0.0, run 1: shipped 1.0.0"), std::string::npos) << run.output;

    // What a finished download leaves in the game's writable folder.
    const fs::path data = std::getenv("XDG_DATA_HOME");
    const fs::path update = data / "game-client/updating-game/update/script/message.lua";
    fs::create_directories(update.parent_path());
    std::ofstream(update) << "return 'hot update'\n";
    run = play(root);
    EXPECT_NE(run.output.find("main 1.0.0, run 2: hot update"), std::string::npos) << run.output;

    // An upgrade replaces the installed files; the player's folders stay as they are.
    built = package(makeGame("1.1.0"), dir / "out");
    ASSERT_EQ(built.status, 0) << built.output;
    ASSERT_EQ(unpack(dir / "out/updating-game_1.1.0_amd64.deb", root).status, 0);
    run = play(root);
    EXPECT_NE(run.output.find("main 1.1.0, run 3: hot update"), std::string::npos) << run.output;

    // Removed, the package takes only its own files.
    fs::remove_all(root);
    EXPECT_TRUE(fs::exists(update));
    EXPECT_TRUE(fs::exists(fs::path(std::getenv("XDG_CONFIG_HOME")) / "game-client/updating-game/UserDefault.plist"));
}

// A folder without game.json packages with every default: its id and title from the
// folder's name, version 0.0.0, no icon; Debian's checks still find nothing to fix (a
// summary made of the folder's name would start with the package's name, which they
// refuse).
TEST_F(InstalledGameTest, AGameWithoutGameJsonPackagesWithTheDefaults) {
    const fs::path game = dir / "plain-game";
    fs::create_directories(game / "script");
    std::ofstream(game / "script/Main.lua") << "CCDirector:sharedDirector():runWithScene(CCScene:create())\n";
    const ChildRun built = package(game, dir / "out");
    ASSERT_EQ(built.status, 0) << built.output;
    const fs::path deb = dir / "out/plain-game_0.0.0_amd64.deb";
    const ChildRun lintian = runCapturingOutput("/usr/bin/lintian", {"--fail-on", "error,warning", deb.string()});
    EXPECT_EQ(lintian.status, 0) << lintian.output;
    const fs::path root = dir / "root";
    ASSERT_EQ(unpack(deb, root).status, 0);
    EXPECT_EQ(runCapturingOutput("/usr/bin/desktop-file-validate",
                                 {(root / "usr/share/applications/plain-game.desktop").string()})
                  .output,
              "");
    const ChildRun run = runCapturingOutput((root / "usr/games/plain-game").string(), {"--headless", "--frames", "1"});
    EXPECT_EQ(run.status, 0) << run.output;
}

// Whatever title and description game.json may hold make a package Debian's checks and
// the desktop's find nothing in: a title of the most bytes game.json takes (with the
// package's name first) and a description that repeats it, a title that starts with an
// article and a description of CJK text without spaces (its lines are broken between
// characters, never inside one), and a game named "game" whose title starts with it.
TEST_F(InstalledGameTest, EveryTitleAndDescriptionGameJsonTakesMakesAGoodPackage) {
    const std::string longTitle = "Dragon " + std::string(73, 'x');
    std::string cjk = "a";
    for (int i = 0; i < 40; ++i) cjk += "\u7adc\u306e\u5192\u967a";
    const struct {
        const char* id;
        std::string json;
    } cases[] = {
        {"dragon", R"({ "id": "dragon", "title": ")" + longTitle + R"(", "description": "dragon )" +
                       std::string(73, 'X') + "\" }"},
        {"quest", R"({ "id": "quest", "title": "The Quest", "description": ")" + cjk + "\" }"},
        // The summary's own first word, "game", is the package's name.
        {"game", R"({ "title": "Game of Life" })"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const fs::path game = dir / c.id;
        fs::create_directories(game / "script");
        std::ofstream(game / "script/Main.lua") << "CCDirector:sharedDirector():runWithScene(CCScene:create())\n";
        std::ofstream(game / "game.json") << c.json;
        const ChildRun built = package(game, dir / "out");
        ASSERT_EQ(built.status, 0) << built.output;
        const fs::path deb = dir / "out" / (std::string(c.id) + "_0.0.0_amd64.deb");
        const ChildRun lintian = runCapturingOutput("/usr/bin/lintian", {"--fail-on", "error,warning", deb.string()});
        EXPECT_EQ(lintian.status, 0) << lintian.output;
        EXPECT_FALSE(std::regex_search(lintian.output, std::regex("^[EW]: ", std::regex::multiline))) << lintian.output;
        const fs::path root = dir / "root" / c.id;
        fs::create_directories(root);
        ASSERT_EQ(unpack(deb, root).status, 0);
        const ChildRun valid = runCapturingOutput(
            "/usr/bin/desktop-file-validate", {(root / "usr/share/applications" / (std::string(c.id) + ".desktop")).string()});
        EXPECT_EQ(valid.output, "");
    }
}

// Packaging stops before anything is made, naming what is wrong: a mistake in game.json
// (with the client's own message), a folder that is no game's, or no maintainer to name.
TEST_F(InstalledGameTest, PackagingRefusesWhatItCannotShip) {
    const fs::path bad = dir / "bad";
    fs::create_directories(bad / "script");
    std::ofstream(bad / "script/Main.lua") << "";
    std::ofstream(bad / "game.json") << "{\n  \"id\": \"Bad Id\"\n}\n";
    const fs::path good = makeGame("1.0.0");
    fs::create_directories(dir / "no-script");
    std::ofstream(dir / "plain-file") << "not a folder";
    const struct {
        fs::path game;
        std::vector<std::string> env;
        std::string named;
    } cases[] = {
        {bad, kPackageEnv, (bad / "game.json").string() + ":2:9: id: 'Bad Id' must be"},
        // A mistyped GAME is said as the client says it, not as a folder without its script.
        {dir / "nowhere", kPackageEnv, "package: the game folder " + (dir / "nowhere").string() + " does not exist"},
        {dir / "plain-file", kPackageEnv, "package: the game folder " + (dir / "plain-file").string() + " is not a folder"},
        {dir / "no-script", kPackageEnv,
         (dir / "no-script").string() + " is not a game folder: it has no script/Main.lua"},
        // The test's HOME has no git settings, and its folder is no git checkout.
        {good, {"PACKAGE_COMPRESSION=fast", "MAINTAINER=", "GIT_CONFIG_NOSYSTEM=1"}, "no maintainer: give MAINTAINER="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        const ChildRun run = runCapturingOutput(
            "/usr/bin/bash", {PACKAGE_SCRIPT, c.game.string(), GAME_EXECUTABLE, GAME_INFO_EXECUTABLE, (dir / "out").string()},
            c.env);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(c.named), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(dir / "out")) << run.output;
    }
}

}  // namespace
