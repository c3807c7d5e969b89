// GameFolderTest.cpp: the game executable run on games of its own folders, as a
// game's developer or its CI job meets it: where script errors are said to be,
// the exit status of a headless run, each game's own settings and writable
// folder, and an update left half installed by a killed run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../game/ZipWriter.h"
#include "support/ChildProcess.h"
#include "update/PackageInstaller.h"

namespace fs = std::filesystem;

namespace {

// Writes small Lua games into a fresh temporary folder, runs the real executable on them as a
// child process and judges each run by its exit status, its captured output and the files it
// leaves. A test calls makeGame, then run, then reads the output, with linesAfter picking out the
// lines below a marker. The environment list built in SetUp points the child's data, config and
// cache folders into that same temporary folder. Tests that run a game several times rely on those
// folders lasting between runs, and they add variables to the list for one run and take them off
// again.
class GameFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp replaces the six X's in place, so the pattern has to be a writable string, and
        // it holds the real folder name only after the call.
        std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/game-folder-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // The games' settings and writable folders live here, not in the test's.
        env = {"XDG_DATA_HOME=" + (dir / "data").string(), "XDG_CONFIG_HOME=" + (dir / "config").string(),
               "XDG_CACHE_HOME=" + (dir / "cache").string()};
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed delete from throwing out of TearDown; the code it
        // fills in is ignored.
        fs::remove_all(dir, ec);
    }

    // A game folder holding script/Main.lua with the code, and further files.
    fs::path makeGame(const std::string& name, const std::string& main,
                      const std::vector<std::pair<std::string, std::string>>& files = {}) {
        const fs::path game = dir / name;
        fs::create_directories(game / "script");
        // The temporary stream closes at the end of the statement, so the script is fully written
        // before any child process starts.
        std::ofstream(game / "script/Main.lua") << main;
        for (const auto& file : files) {
            // A file may name folders that do not exist yet, such as script/deep/very/levels.lua,
            // and an ofstream does not create them.
            fs::create_directories((game / file.first).parent_path());
            std::ofstream(game / file.first) << file.second;
        }
        return game;
    }

    // Runs the game headless for two frames, the folder given alone.
    ChildRun run(const fs::path& game) {
        // The frame limit is what lets a game without an error end by itself. env is read at each
        // call, so variables pushed before run reach that child only if they are still in the
        // list.
        return runCapturingOutput(GAME_EXECUTABLE, {"--headless", "--frames", "2", "--size", "16x16", game.string()},
                                  env);
    }

    // The writable folder of the game named name.
    fs::path writable(const std::string& name) const { return dir / "data/game-client" / name; }

    fs::path dir;
    // NAME=value entries. The first three come from SetUp and must stay, so a test removes exactly
    // as many as it added.
    std::vector<std::string> env;
};

// The lines of text that follow the first line holding marker.
std::vector<std::string> linesAfter(const std::string& text, const std::string& marker, size_t count) {
    std::vector<std::string> lines;
    const size_t at = text.find(marker);
    // An absent marker gives an empty list, and output that ends early gives fewer than count
    // lines, so callers check the size before indexing.
    if (at == std::string::npos) return lines;
    std::istringstream in(text.substr(at));
    std::string line;
    // Drops the rest of the marker's own line, so the first line returned is the one below it.
    std::getline(in, line);
    while (lines.size() < count && std::getline(in, line)) lines.push_back(line);
    return lines;
}

TEST_F(GameFolderTest, AnErrorInADeepModuleNamesItsWholePathAndWhereItWasRequired) {
    // Longer than the runtime's limit for a source name, which it would shorten.
    const std::string module = "script/deep/very/long/folder/name/for/the/module/of/a/game/with/many/levels.lua";
    const fs::path game = makeGame("deep", "local x = 1\nrequire 'script.deep.very.long.folder.name.for.the.module.of.a.game.with.many.levels'\n",
                                   {{module, "local t = {}\n\n\nerror('broken deep down')\nreturn t\n"}});
    const ChildRun r = run(game);
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_NE(r.output.find("[LUA ERROR] " + module + ":4: broken deep down"), std::string::npos) << r.output;
    const std::vector<std::string> trace = linesAfter(r.output, "[LUA ERROR]", 4);
    ASSERT_EQ(trace.size(), 4u) << r.output;
    EXPECT_EQ(trace[0], "stack traceback:") << r.output;
    // rfind with position 0 can match only at the start, so this is a prefix test: the innermost
    // frame must begin with the unshortened path.
    EXPECT_EQ(trace[1].rfind("\t" + module + ":4: in main chunk", 0), 0u) << r.output;
    EXPECT_NE(trace[2].find("require"), std::string::npos) << r.output;
    EXPECT_NE(trace[3].find("Main.lua:2: in main chunk"), std::string::npos) << r.output;
}

TEST_F(GameFolderTest, AMissingModuleListsThePlacesTheEngineSearched) {
    // The script puts the update folder first in the search and catches the failed require with
    // pcall, so the run still ends with status 0 and the message can be read from the log.
    const fs::path game = makeGame("seeker", R"(
        local updates = CCFileUtils:sharedFileUtils():getWritablePath() .. "update/"
        VersionUpdate:create():setFirstSearchPath(updates)
        local ok, message = pcall(require, "script.nowhere.found")
        CCLuaLog("require said: " .. message)
    )");
    const ChildRun r = run(game);
    EXPECT_EQ(r.status, 0) << r.output;
    // Asks for eight lines where three are expected, so that surplus search places would show up
    // in the loop below.
    const std::vector<std::string> said = linesAfter(r.output, "require said: module 'script.nowhere.found'", 8);
    // The order counts: the preload table, then the update folder, then the game's own folder.
    const std::vector<std::string> expected = {
        "\tno field package.preload['script.nowhere.found']",
        "\tno file '" + (writable("seeker") / "update/script/nowhere/found.lua").string() + "'",
        "\tno file '" + (game / "script/nowhere/found.lua").string() + "'",
    };
    ASSERT_GE(said.size(), expected.size()) << r.output;
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(said[i], expected[i]) << r.output;
    // Nothing from the machine's Lua folders, nothing run together.
    for (size_t i = expected.size(); i < said.size(); ++i) {
        EXPECT_EQ(said[i].rfind("\tno ", 0), std::string::npos) << said[i] << "\n" << r.output;
    }
    EXPECT_EQ(r.output.find("/usr/"), std::string::npos) << r.output;
}

TEST_F(GameFolderTest, AHeadlessRunSaysInItsStatusWhetherMainLuaRanToItsEnd) {
    struct Case {
        const char* name;
        const char* main;
        int status;
    };
    // An error caught by pcall leaves the status at 0, while indexing nil at run time and a script
    // that does not compile both give 3.
    const Case cases[] = {
        {"fine", "pcall(error, 'handled')\nCCDirector:sharedDirector():runWithScene(CCScene:create())\n", 0},
        {"raises", "local t = nil\nreturn t.field\n", 3},
        {"nosyntax", "local = 1\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path game = makeGame(c.name, c.main);
        const ChildRun r = run(game);
        EXPECT_EQ(r.status, c.status) << r.output;
    }
}

TEST_F(GameFolderTest, EachGameFolderKeepsItsOwnSettingsAndWritableFolder) {
    // Each run reports what the game found, then leaves its own mark.
    const char* const main = R"(
        local name = os.getenv("GAME_NAME")
        local settings = CCUserDefault:sharedUserDefault()
        CCLuaLog("found owner '" .. settings:getStringForKey("owner") .. "'")
        settings:setStringForKey("owner", name)
        settings:flush()
        local writable = CCFileUtils:sharedFileUtils():getWritablePath()
        local file = io.open(writable .. "mark", "rb")
        CCLuaLog("found mark '" .. (file and file:read("*a") or "") .. "'")
        if file then file:close() end
        file = assert(io.open(writable .. "mark", "wb"))
        file:write(name)
        file:close()
        CCLuaLog("writable " .. writable)
    )";
    const fs::path alpha = makeGame("alpha", main);
    const fs::path beta = makeGame("beta", main);
    struct Step {
        const fs::path& game;
        const char* name;
        const char* found;
    };
    // Alpha runs again after beta. With shared storage beta would find 'alpha' in the second step,
    // and alpha would find 'beta' in the third.
    const Step steps[] = {{alpha, "alpha", ""}, {beta, "beta", ""}, {alpha, "alpha", "alpha"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Pushed and popped around the run so that the list never holds two GAME_NAME entries.
        env.push_back(std::string("GAME_NAME=") + step.name);
        const ChildRun r = run(step.game);
        env.pop_back();
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(std::string("found owner '") + step.found + "'"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(std::string("found mark '") + step.found + "'"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("writable " + writable(step.name).string() + "/"), std::string::npos) << r.output;
    }
    EXPECT_TRUE(fs::exists(dir / "config/game-client/alpha/UserDefault.plist"));
    EXPECT_TRUE(fs::exists(dir / "config/game-client/beta/UserDefault.plist"));
    // Alpha ran last, so beta's file still holding its own name shows that the later run did not
    // write there.
    std::ifstream betaMark(writable("beta") / "mark");
    std::string mark;
    std::getline(betaMark, mark);
    EXPECT_EQ(mark, "beta");
}

TEST_F(GameFolderTest, AnUpdateLeftHalfMovedIsFinishedBeforeMainLuaRuns) {
    // First run: the game installs a package into its update folder as the
    // documentation shows.
    const fs::path package = dir / "update.zip";
    ASSERT_TRUE(writeZip(package.string(), {{"script/", ""},
                                            {"script/version.lua", "return 'one'\n"},
                                            {"script/extra.lua", "return 'one'\n"}}));
    const std::string digest = PackageInstaller::sha256OfFile(package.string());
    // One script serves both runs: with INSTALL set it installs the package and logs the final
    // state and folder, otherwise it loads both modules and logs what they return.
    const fs::path game = makeGame("updating", R"(
        local files = CCFileUtils:sharedFileUtils()
        local updates = files:getWritablePath() .. "update/"
        if os.getenv("INSTALL") then
            local vu = VersionUpdate:create()
            vu:setFirstSearchPath(updates)
            vu:uncompress(os.getenv("PACKAGE"), os.getenv("DIGEST"))
            -- Only guards an install that never ends.
            local deadline = os.time() + 120
            while vu:getState() ~= kUpdateSuccess and vu:getState() ~= kUpdateFail and os.time() < deadline do end
            CCLuaLog("install state " .. vu:getState() .. " into " .. updates)
        else
            -- This game reaches its update folder without setFirstSearchPath.
            files:addSearchPath(updates)
            CCLuaLog("version " .. require("script.version") .. ", extra " .. require("script.extra"))
        end
    )");
    env.push_back("INSTALL=1");
    env.push_back("PACKAGE=" + package.string());
    env.push_back("DIGEST=" + digest);
    const ChildRun install = run(game);
    // Takes off the three variables just added; with INSTALL still set the next run would install
    // the package again instead of loading the modules.
    env.resize(env.size() - 3);
    const size_t at = install.output.find("install state 3 into ");
    ASSERT_NE(at, std::string::npos) << install.output;
    const size_t from = at + std::strlen("install state 3 into ");
    // The path runs from the end of the marker text to the end of that line.
    const fs::path updates = install.output.substr(from, install.output.find('\n', from) - from);
    EXPECT_EQ(updates, writable("updating") / "update/");

    // A second package was committed, and the run was killed after it moved
    // one of its two files into place.
    const fs::path committed = updates / ".commit-k1ll3d";
    fs::create_directories(committed / "script");
    // The installed extra.lua still returns 'one' and its new copy waits in the commit folder,
    // while version.lua is already the new one.
    std::ofstream(committed / "script/extra.lua") << "return 'two'\n";
    std::ofstream(updates / "script/version.lua") << "return 'two'\n";

    const ChildRun next = run(game);
    EXPECT_EQ(next.status, 0) << next.output;
    // Without the move being finished, the log would read "version two, extra one".
    EXPECT_NE(next.output.find("version two, extra two"), std::string::npos) << next.output;
    // The commit folder must be gone too, not merely copied from.
    EXPECT_FALSE(fs::exists(committed));
}

}  // namespace
