// DevelopmentLoopBadInput.cpp: the developer loop (--watch's folder watcher,
// --profile, crash reports and their replay) fed names and script text that
// are not what a developer usually writes.
#include <gtest/gtest.h>
#include <json/json.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DevelopmentLoopFixture.h"
#include "platform/FolderWatcher.h"
#include "support/ChildProcess.h"
#include "support/CommaLocale.h"
#include "support/RunningGame.h"
#include "support/ccUtf8Check.h"

namespace fs = std::filesystem;
using namespace devloop_test;

namespace {

class DevelopmentLoopBadInput : public DevelopmentLoopFixture {
protected:
    ChildRun run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        return runGame(args, env);
    }
};

// A game folder and a state folder in a folder of /tmp, which every user may search
// (the test's own folders are private), for a run as a user whom the folders' modes
// bind: root reads and writes every folder, so a run of root's is nobody's (65534).
struct OtherUserRun {
    OtherUserRun() {
        std::string pattern = "/tmp/dev-loop-user-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) return;
        root = pattern;
        fs::permissions(root, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        game = root / "game";
        fs::create_directories(game / "script");
        state = root / "state";
        fs::create_directories(state);
        fs::permissions(state, fs::perms::all);
    }
    ~OtherUserRun() {
        std::error_code ec;
        fs::permissions(game, fs::perms::owner_all, ec);
        fs::remove_all(root, ec);
    }
    OtherUserRun(const OtherUserRun&) = delete;
    OtherUserRun& operator=(const OtherUserRun&) = delete;

    ChildRun run(std::vector<std::string> args, std::vector<std::string> env = {}) const {
        std::string program = GAME_EXECUTABLE;
        if (geteuid() == 0) {
            args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", "--", program});
            program = "/usr/bin/setpriv";
        }
        for (const char* folder : {"XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            env.push_back(std::string(folder) + "=" + state.string());
        }
        return runCapturingOutput(program, args, env);
    }

    fs::path root;
    fs::path game;
    fs::path state;
};

// Takes the step while the game is stopped: the game finds it whole however long this
// process waits for a core within it on a loaded machine (a folder half removed, a new
// one without its Main.lua, a file made and not yet written each restart the game once
// more, or into a game that cannot start).
void whileStopped(const RunningGame& running, const std::function<void()>& step) {
    ASSERT_EQ(::kill(running.pid(), SIGSTOP), 0);
    step();
    ASSERT_EQ(::kill(running.pid(), SIGCONT), 0);
}

}  // namespace

namespace {

// A folder made in the game's folder and replaced by a link before the watcher
// saw it (a tool that makes a folder, then swaps a link in): the watcher follows
// no link. Through one to a folder outside the game, saves out there would restart
// the game (and through one to / the watcher would walk the whole file system);
// through one back to the game's own folder, every file was named under the link.
TEST_F(DevelopmentLoopBadInput, AFolderReplacedByALinkIsNotFollowedByTheWatcher) {
    const fs::path outside = dir / "outside";
    fs::create_directories(outside / "sub");
    const struct {
        const char* what;
        fs::path target;
        fs::path saved;         // written after the link is in place
        const char* reported;   // what the watcher must name; "" for nothing
    } cases[] = {
        {"a link to a folder outside the game", outside, outside / "sub/level.lua", ""},
        {"a link back to the game's folder", game, game / "script/Main.lua", "script/Main.lua"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FolderWatcher watcher;
        std::string error;
        ASSERT_TRUE(watcher.watch(game.string(), error)) << error;
        fs::create_directory(game / "link");
        fs::remove(game / "link");
        fs::create_directory_symlink(c.target, game / "link");
        const std::set<std::string> first = watcher.takeChanges();
        EXPECT_EQ(first.count("link"), 1u);

        std::ofstream(c.saved) << "-- saved\n";
        const std::set<std::string> second = watcher.takeChanges();
        if (c.reported[0] == '\0') {
            EXPECT_TRUE(second.empty()) << *second.begin();
        } else {
            EXPECT_EQ(second, std::set<std::string>{c.reported});
        }
        fs::remove(game / "link");
    }
}

// A folder moved out of the game's folder is no longer the game's: what is saved
// in it afterwards restarts nothing. It went on being watched under its old name,
// and a folder moved within the game is watched under its new one.
TEST_F(DevelopmentLoopBadInput, AFolderMovedOutOfTheGameIsNoLongerWatched) {
    fs::create_directories(game / "levels/deep");
    FolderWatcher watcher;
    std::string error;
    ASSERT_TRUE(watcher.watch(game.string(), error)) << error;

    fs::rename(game / "levels", game / "stages");
    EXPECT_EQ(watcher.takeChanges(), (std::set<std::string>{"levels", "stages"}));
    std::ofstream(game / "stages/deep/one.lua") << "-- saved\n";
    EXPECT_EQ(watcher.takeChanges(), std::set<std::string>{"stages/deep/one.lua"});

    fs::rename(game / "stages", dir / "stages");
    EXPECT_EQ(watcher.takeChanges(), std::set<std::string>{"stages"});
    std::ofstream(dir / "stages/two.lua") << "-- saved\n";
    std::ofstream(dir / "stages/deep/three.lua") << "-- saved\n";
    const std::set<std::string> outside = watcher.takeChanges();
    EXPECT_TRUE(outside.empty()) << *outside.begin();

    // Moved back in, it is the game's again.
    fs::rename(dir / "stages", game / "levels");
    EXPECT_EQ(watcher.takeChanges(), std::set<std::string>{"levels"});
    std::ofstream(game / "levels/deep/four.lua") << "-- saved\n";
    EXPECT_EQ(watcher.takeChanges(), std::set<std::string>{"levels/deep/four.lua"});
}

// The game's folder removed, or moved away, and written anew at its path (a tool that
// exports the whole folder again): the new folder is watched, and each of its files is
// named once it is there. What is saved in the old folder, moved away, is not the
// game's. Nothing was watched after the folder went.
TEST_F(DevelopmentLoopBadInput, AGameFolderWrittenAnewIsWatchedAgain) {
    const struct {
        const char* what;
        bool moved;
    } cases[] = {{"removed", false}, {"moved away", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(game / "script");
        FolderWatcher watcher;
        std::string error;
        ASSERT_TRUE(watcher.watch(game.string(), error)) << error;
        const fs::path old = dir / "old";
        if (c.moved) {
            fs::rename(game, old);
        } else {
            fs::remove_all(game);
        }
        watcher.takeChanges();
        EXPECT_TRUE(watcher.isRootGone());
        if (c.moved) {
            std::ofstream(old / "script/Main.lua") << "-- saved in the old folder\n";
            const std::set<std::string> outside = watcher.takeChanges();
            EXPECT_TRUE(outside.empty()) << *outside.begin();
        }

        fs::create_directories(game / "script");
        std::ofstream(game / "script/Main.lua") << "-- written anew\n";
        EXPECT_EQ(watcher.takeChanges(), std::set<std::string>{"script/Main.lua"});
        EXPECT_FALSE(watcher.isRootGone());
        std::ofstream(game / "script/level.lua") << "-- saved\n";
        EXPECT_EQ(watcher.takeChanges(), std::set<std::string>{"script/level.lua"});
        fs::remove_all(old);
    }
}

// The game's folder given as a link that a tool then points at another folder (a
// new build beside the old, `ln -sfn build-2 current`): the folder the path leads to
// is the game's, and is watched from then on, each of its files named; saves in the
// folder left restart nothing. The old folder went on being watched, and saves in
// the game's own restarted nothing.
TEST_F(DevelopmentLoopBadInput, AGameFolderLinkPointedElsewhereIsWatchedWhereItLeads) {
    const fs::path second = dir / "second";
    fs::create_directories(second / "script");
    std::ofstream(second / "script/Main.lua") << "-- the second build\n";
    const fs::path current = dir / "current";
    fs::create_directory_symlink(game, current);
    FolderWatcher watcher;
    std::string error;
    ASSERT_TRUE(watcher.watch(current.string(), error)) << error;

    // As ln -sfn does it: a new link renamed over the old one.
    fs::create_directory_symlink(second, dir / "current.new");
    fs::rename(dir / "current.new", current);
    EXPECT_EQ(watcher.takeChanges(), std::set<std::string>{"script/Main.lua"});
    EXPECT_FALSE(watcher.isRootGone());
    std::ofstream(second / "script/level.lua") << "-- saved\n";
    EXPECT_EQ(watcher.takeChanges(), std::set<std::string>{"script/level.lua"});
    std::ofstream(game / "script/Main.lua") << "-- saved in the folder left\n";
    const std::set<std::string> left = watcher.takeChanges();
    EXPECT_TRUE(left.empty()) << *left.begin();
}

// Under --watch, the game runs on while its folder is gone, says so once, and restarts
// with the folder written anew; before, it restarted at once into a missing
// script/Main.lua, and no save into the new folder restarted it again.
TEST_F(DevelopmentLoopBadInput, AWatchedGameRestartsWhenItsFolderIsBack) {
    writeMain("CCDirector:sharedDirector():runWithScene(CCScene:create()) print('version 1')\n");
    RunningGame running(GAME_EXECUTABLE, {game.string(), "--headless", "--watch", "--size", "48x64"},
                        {"XDG_STATE_HOME=" + state.string()}, dir / "output.txt");
    ASSERT_TRUE(running.waitFor("version 1")) << running.output();
    whileStopped(running, [&] { fs::remove_all(game); });
    ASSERT_TRUE(running.waitFor("the game folder " + game.string() + " is gone")) << running.output();
    whileStopped(running, [&] {
        fs::create_directories(game / "script");
        writeMain("CCDirector:sharedDirector():runWithScene(CCScene:create()) print('version 2')\n");
    });
    ASSERT_TRUE(running.waitFor("version 2")) << running.output();
    whileStopped(running,
                 [&] { writeMain("CCDirector:sharedDirector():runWithScene(CCScene:create()) print('version 3')\n"); });
    EXPECT_TRUE(running.waitFor("version 3")) << running.output();
    EXPECT_EQ(running.stop(), 0) << running.output();
    EXPECT_EQ(running.output().find("LUA ERROR"), std::string::npos) << running.output();
}

// An editor's own files beside the script it edits (a swap file when the script is
// opened, a lock and auto-saves while it is typed in, a backup and a test file while
// it is saved) restart nothing: the first restart is the save itself. Each of them
// restarted the game, which lost its state while its developer was still typing.
TEST_F(DevelopmentLoopBadInput, AnEditorsOwnFilesRestartNothing) {
    writeMain("CCDirector:sharedDirector():runWithScene(CCScene:create()) print('version 1')\n");
    RunningGame running(GAME_EXECUTABLE, {game.string(), "--headless", "--watch", "--size", "48x64"},
                        {"XDG_STATE_HOME=" + state.string()}, dir / "output.txt");
    ASSERT_TRUE(running.waitFor("version 1")) << running.output();
    for (const char* name : {".Main.lua.swp", ".Main.lua.swo", ".Main.lua.kate-swp", "#Main.lua#", "Main.lua~",
                             "4913"}) {
        std::ofstream(game / "script" / name) << "scratch\n";
    }
    fs::create_symlink("me@host.1234:1", game / "script/.#Main.lua");
    for (const char* name : {".Main.lua.swp", "4913", ".#Main.lua"}) fs::remove(game / "script" / name);
    writeMain("CCDirector:sharedDirector():runWithScene(CCScene:create()) print('version 2')\n");
    ASSERT_TRUE(running.waitFor("version 2")) << running.output();
    EXPECT_NE(running.output().find("restarting the game (reload 1): script/Main.lua changed\n"), std::string::npos)
        << running.output();
    EXPECT_EQ(running.stop(), 0) << running.output();
}

// An editor that saves through a temporary file renamed over the saved one (named
// so that it sorts first): the restart names the file saved, not the temporary one,
// which is gone by then.
TEST_F(DevelopmentLoopBadInput, ARestartNamesTheSavedFileNotTheEditorsTemporaryOne) {
    writeMain("CCDirector:sharedDirector():runWithScene(CCScene:create()) print('version 1')\n");
    RunningGame running(GAME_EXECUTABLE, {game.string(), "--headless", "--watch", "--size", "48x64"},
                        {"XDG_STATE_HOME=" + state.string()}, dir / "output.txt");
    ASSERT_TRUE(running.waitFor("version 1")) << running.output();
    // The editor's two steps come within the game's quiet time, however long this
    // process waits for a core between them on a loaded machine: the game is
    // stopped meanwhile, and finds both changes when it goes on.
    ASSERT_EQ(::kill(running.pid(), SIGSTOP), 0);
    std::ofstream(game / "script/.goutputstream-2Q1XZ2")
        << "CCDirector:sharedDirector():runWithScene(CCScene:create()) print('version 2')\n";
    fs::rename(game / "script/.goutputstream-2Q1XZ2", game / "script/Main.lua");
    ASSERT_EQ(::kill(running.pid(), SIGCONT), 0);
    ASSERT_TRUE(running.waitFor("version 2")) << running.output();
    EXPECT_NE(running.output().find("restarting the game (reload 1): script/Main.lua and 1 more file changed\n"),
              std::string::npos)
        << running.output();
    EXPECT_EQ(running.stop(), 0) << running.output();
}

// A folder written anew with the file saved in it (a checkout, a tool that writes the
// folder again): the restart names the file, not the folder. It said "script and 1
// more file changed".
TEST_F(DevelopmentLoopBadInput, ARestartNamesTheSavedFileNotItsFolder) {
    writeMain("CCDirector:sharedDirector():runWithScene(CCScene:create()) print('version 1')\n");
    RunningGame running(GAME_EXECUTABLE, {game.string(), "--headless", "--watch", "--size", "48x64"},
                        {"XDG_STATE_HOME=" + state.string()}, dir / "output.txt");
    ASSERT_TRUE(running.waitFor("version 1")) << running.output();
    // Within the game's quiet time however loaded the machine is: the game is stopped
    // meanwhile, and finds every change when it goes on.
    ASSERT_EQ(::kill(running.pid(), SIGSTOP), 0);
    fs::remove_all(game / "script");
    fs::create_directories(game / "script");
    writeMain("CCDirector:sharedDirector():runWithScene(CCScene:create()) print('version 2')\n");
    ASSERT_EQ(::kill(running.pid(), SIGCONT), 0);
    ASSERT_TRUE(running.waitFor("version 2")) << running.output();
    EXPECT_NE(running.output().find("restarting the game (reload 1): script/Main.lua and 1 more file changed\n"),
              std::string::npos)
        << running.output();
    EXPECT_EQ(running.stop(), 0) << running.output();
}

// More saves at once than the system queues for the watcher (an archive of assets
// unpacked into the game, a checkout): the system drops the rest and says so.
// The watcher then looks at the whole folder again, so that a folder made among
// the dropped events is watched too. Saves into it restarted nothing.
TEST_F(DevelopmentLoopBadInput, AFolderMadeWhileTheWatchersQueueOverflowedIsWatched) {
    long queued = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queued;
    FolderWatcher watcher;
    std::string error;
    ASSERT_TRUE(watcher.watch(game.string(), error)) << error;
    for (long i = 0; i <= queued; ++i) std::ofstream(game / (std::to_string(i) + ".png"));
    fs::create_directories(game / "levels");
    EXPECT_FALSE(watcher.takeChanges().empty());

    std::ofstream(game / "levels/one.lua") << "-- saved\n";
    EXPECT_EQ(watcher.takeChanges(), std::set<std::string>{"levels/one.lua"});
}

// A game of more folders than the system lets the user watch (its limit counts every
// program's watches: an editor's, a file indexer's): the run says that saves in some
// folders restart nothing, naming one and why, instead of leaving the developer to
// wait for a restart that never comes. The limit is lowered in a user namespace of
// the run's own; a system that makes none skips the test.
TEST_F(DevelopmentLoopBadInput, FoldersBeyondTheSystemsWatchLimitAreSaidToBeUnwatched) {
    const std::string lowerTheLimit = "echo 4 > /proc/sys/user/max_inotify_watches";
    const ChildRun probe = runCapturingOutput("/usr/bin/unshare", {"-U", "-r", "sh", "-c", lowerTheLimit});
    if (probe.status != 0) GTEST_SKIP() << "no user namespace with a limit of its own: " << probe.output;

    for (int i = 1; i <= 6; ++i) fs::create_directories(game / "levels" / ("level" + std::to_string(i)));
    writeMain("CCDirector:sharedDirector():runWithScene(CCScene:create()) print('version 1')\n");
    RunningGame running("/usr/bin/unshare",
                        {"-U", "-r", "sh", "-c", lowerTheLimit + " && exec \"$0\" \"$@\"", GAME_EXECUTABLE,
                         game.string(), "--headless", "--watch", "--size", "48x64"},
                        {"XDG_STATE_HOME=" + state.string()}, dir / "output.txt");
    ASSERT_TRUE(running.waitFor("version 1")) << running.output();
    // Nine folders, four watches: five are not watched.
    const std::string said = "--watch: 5 folders under " + game.string() +
                             " cannot be watched, so saves in them restart nothing: ";
    EXPECT_NE(running.output().find(said), std::string::npos) << running.output();
    EXPECT_NE(running.output().find(" (the first): the system's limit of watched folders is reached "
                                    "(fs.inotify.max_user_watches; other programs' watches count too)\n"),
              std::string::npos)
        << running.output();
    EXPECT_EQ(running.stop(), 0) << running.output();
}

// A profile is JSON, which is UTF-8 text: a scheduled function is named by the
// chunk that defines it, and a chunk's name is any bytes a script gives
// loadstring. Bytes that are not UTF-8 are written as U+FFFD; the file read as
// no JSON at all.
TEST_F(DevelopmentLoopBadInput, AProfileStaysUtf8WhateverAChunkIsNamed) {
    writeMain(R"(
        local scheduler = CCDirector:sharedDirector():getScheduler()
        scheduler:scheduleScriptFunc(loadstring("return function() end", "@bad\255\254\"name")(), 0, false)
        scheduler:scheduleScriptFunc(loadstring("return function() end", "@cut\226\130")(), 0, false)
        CCDirector:sharedDirector():runWithScene(CCScene:create())
    )");
    const fs::path profile = dir / "run.json";
    const ChildRun result = run({game.string(), "--headless", "--size", "48x64", "--frames", "3", "--profile",
                                 profile.string()});
    ASSERT_EQ(result.status, 0) << result.output;
    const std::string text = readFile(profile);
    EXPECT_TRUE(ccIsUtf8(text)) << text;
    // The names keep what was UTF-8 in them.
    EXPECT_NE(text.find("bad\\ufffd\\ufffd\\\"name:1"), std::string::npos) << text;
    EXPECT_NE(text.find("cut\\ufffd\\ufffd:1"), std::string::npos) << text;
}

// The replay command of a crash report is one to paste into a shell: a game
// folder (and so the state folder named after it) with a space, a quote or a
// dollar sign in its name is quoted. The command split at the space and named
// two folders that do not exist.
TEST_F(DevelopmentLoopBadInput, ACrashReportsReplayCommandRunsForAnyFolderName) {
    const fs::path odd = dir / "my game's $HOME";
    fs::create_directories(odd / "script");
    std::ofstream(odd / "script/Main.lua") << R"(
        local ffi = require("ffi")
        ffi.cdef("void lua_settop(void* L, int idx);")
        local scene = CCScene:create()
        local layer = CCLayer:create()
        layer:registerScriptKeypadHandler(function() ffi.C.lua_settop(ffi.cast("void*", 16), 0) end)
        layer:setKeypadEnabled(true)
        scene:addChild(layer)
        CCDirector:sharedDirector():runWithScene(scene)
    )";
    std::ofstream(dir / "crash.input") << "3 key back\n";
    const std::vector<std::string> env = {crashingRunAsanOptions()};
    const ChildRun crashed =
        run({odd.string(), "--headless", "--size", "48x64", "--input", (dir / "crash.input").string()}, env);
    ASSERT_EQ(crashed.status, -1) << crashed.output;
    const fs::path crashes = state / "game-client" / odd.filename() / "crashes";
    auto reports = [&] { return crashReportsIn(crashes); };
    ASSERT_EQ(reports().size(), 1u) << crashed.output;
    const std::string report = readFile(reports()[0]);
    const std::string command = replayCommandOf(report);
    ASSERT_FALSE(command.empty()) << report;

    const ChildRun replayed = runReplayCommand(command, {"XDG_STATE_HOME=" + state.string(), env[0]});
    EXPECT_EQ(replayed.status, -1) << command << "\n" << replayed.output;
    EXPECT_EQ(reports().size(), 2u) << command << "\n" << replayed.output;
}

// A recording or a profile that cannot be opened (here a new file in /proc, where no
// file can be made, even by root) ends the run before it starts with status 1, as one
// that could not be written in full does after the run, naming the option, the file and
// the reason; the options themselves were right. The run leaves nothing of its own
// behind: the profile's failure left the input recorded for a crash report in the
// crash folder until the next start.
TEST_F(DevelopmentLoopBadInput, ARecordingOrProfileThatCannotBeOpenedEndsTheRunAndLeavesNothing) {
    writeMain("CCDirector:sharedDirector():runWithScene(CCScene:create())\n");
    const std::string cannot = "/proc/game-client-test-" + std::to_string(getpid()) + ".out";
    const std::string recording = (dir / "run.input").string();
    const struct {
        std::vector<std::string> args;
        std::string named;
    } cases[] = {
        {{"--record", cannot}, "game: --record: cannot write " + cannot + " (No such file or directory)"},
        {{"--profile", cannot}, "game: --profile: " + cannot + " could not be written: No such file or directory"},
        {{"--record", recording, "--profile", cannot},
         "game: --profile: " + cannot + " could not be written: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        std::vector<std::string> args = {game.string(), "--headless", "--frames", "2"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ChildRun result = run(args);
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_NE(result.output.find(c.named + "\n"), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find("--help"), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find("surface size"), std::string::npos) << "the game ran:\n" << result.output;
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(state, ec)) {
            ADD_FAILURE() << "left behind: " << entry.path();
        }
        fs::remove_all(state);
    }
}

// Two runs of the game at once given one profile file: the second is refused, naming
// the file, and the first's profile stays whole. Both ran to status 0, each writing
// at its own place in the file, and left JSON that no trace viewer reads.
TEST_F(DevelopmentLoopBadInput, AProfileAnotherRunWritesIsRefused) {
    writeMain("CCDirector:sharedDirector():runWithScene(CCScene:create()) CCLuaLog('the first run runs')\n");
    const fs::path profile = dir / "run.json";
    RunningGame first(GAME_EXECUTABLE, {game.string(), "--headless", "--size", "48x64", "--profile", profile.string()},
                      {"XDG_STATE_HOME=" + state.string()}, dir / "first.txt");
    ASSERT_TRUE(first.waitFor("the first run runs")) << first.output();
    const ChildRun second =
        run({game.string(), "--headless", "--size", "48x64", "--frames", "3", "--profile", profile.string()});
    EXPECT_EQ(second.status, 1) << second.output;
    EXPECT_NE(second.output.find("game: --profile: " + profile.string() +
                                 " is being written by another run of the game: give each run a profile of its own\n"),
              std::string::npos)
        << second.output;
    EXPECT_EQ(first.stop(), 0) << first.output();

    Json::Value root;
    std::string errors;
    std::istringstream text(readFile(profile));
    Json::CharReaderBuilder reader;
    reader["failIfExtra"] = true;
    ASSERT_TRUE(Json::parseFromStream(reader, text, &root, &errors)) << errors;
    EXPECT_TRUE(root["traceEvents"].isArray());
}

// Two runs of the game at once that send their profiles to a device (/dev/null, as a
// script that runs its checks side by side without profiles may give; their terminal)
// write no file of the other's: the second runs as the first does. It was refused as
// if the first wrote its file.
TEST_F(DevelopmentLoopBadInput, ProfilesSentToADeviceAreNoOtherRunsFile) {
    writeMain("CCDirector:sharedDirector():runWithScene(CCScene:create()) CCLuaLog('the first run runs')\n");
    RunningGame first(GAME_EXECUTABLE, {game.string(), "--headless", "--size", "48x64", "--profile", "/dev/null"},
                      {"XDG_STATE_HOME=" + state.string()}, dir / "first.txt");
    ASSERT_TRUE(first.waitFor("the first run runs")) << first.output();
    const ChildRun second =
        run({game.string(), "--headless", "--size", "48x64", "--frames", "3", "--profile", "/dev/null"});
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(second.output.find("another run"), std::string::npos) << second.output;
    EXPECT_EQ(first.stop(), 0) << first.output();
}

// Two runs of the game at once given one recording (--record): the second is refused,
// naming the file, and the first's recording stays whole. Both ran to status 0, the
// second emptying the file under the first, and each writing over the other's lines.
TEST_F(DevelopmentLoopBadInput, ARecordingAnotherRunWritesIsRefused) {
    writeMain("CCDirector:sharedDirector():runWithScene(CCScene:create()) CCLuaLog('the first run runs')\n");
    const fs::path recording = dir / "run.input";
    RunningGame first(GAME_EXECUTABLE,
                      {game.string(), "--headless", "--size", "48x64", "--record", recording.string()},
                      {"XDG_STATE_HOME=" + state.string()}, dir / "first.txt");
    ASSERT_TRUE(first.waitFor("the first run runs")) << first.output();
    const ChildRun second =
        run({game.string(), "--headless", "--size", "48x64", "--frames", "3", "--record", recording.string()});
    EXPECT_EQ(second.status, 1) << second.output;
    EXPECT_NE(second.output.find("game: --record: " + recording.string() +
                                 " is being recorded into by another run of the game: give each run a recording "
                                 "of its own\n"),
              std::string::npos)
        << second.output;
    EXPECT_EQ(first.stop(), 0) << first.output();
    // The first run's recording, from its first line to its last.
    const std::string text = readFile(recording);
    EXPECT_EQ(text.rfind("# input recorded in a 48x64 window", 0), 0u) << text;
    EXPECT_EQ(text.find("# input recorded", 1), std::string::npos) << text;
    EXPECT_NE(text.find("\n# the run ended after frame "), std::string::npos) << text;
}

// A game folder the watch may not read (here it may be searched, not listed): --watch
// ends the run before it starts with status 1, saying why, and the run drops the input
// it had begun to record for a crash report, as a run that ends does. It stayed beside
// the crash reports until a later start found its process gone.
TEST_F(DevelopmentLoopBadInput, AWatchThatCannotStartLeavesNoInputForACrashReport) {
    OtherUserRun user;
    ASSERT_FALSE(user.root.empty());
    std::ofstream(user.game / "script/Main.lua") << "CCDirector:sharedDirector():runWithScene(CCScene:create())\n";
    fs::permissions(user.game, fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_exec |
                                   fs::perms::others_exec);
    const fs::path profile = user.state / "run.json";
    const ChildRun result =
        user.run({user.game.string(), "--headless", "--watch", "--frames", "2", "--profile", profile.string()});
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("game: --watch: the folder " + user.game.string() + " cannot be watched: " +
                                 std::make_error_code(std::errc::permission_denied).message() + "\n"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find("surface size"), std::string::npos) << "the game ran:\n" << result.output;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(user.state / "game-client/game/crashes", ec)) {
        EXPECT_NE(entry.path().filename().string().rfind(".run-", 0), 0u) << "left behind: " << entry.path();
    }
    const std::string trace = readFile(profile);
    EXPECT_TRUE(trace.size() > 4 && trace.compare(trace.size() - 4, 4, "\n]}\n") == 0) << trace;
}

// A script that sets a locale whose decimal mark is a comma (os.setlocale, a German
// developer's "de_DE.UTF-8", built here into the test's own folder) changes nothing in
// the files the run writes: the profile stays JSON, and the recording's places keep
// their point and replay. Both were written with commas: the profile's times ("ts":
// 12,500) no JSON reader takes, and the recording's touches ("10,5") refused its replay.
TEST_F(DevelopmentLoopBadInput, AScriptsCommaLocaleLeavesTheProfileAndTheRecordingReadable) {
    const fs::path locales = dir / "locales";
    std::string why;
    if (buildCommaLocale(locales, why).empty()) GTEST_SKIP() << why;
    writeMain(R"(
        print("locale: " .. tostring(os.setlocale("de_DE.UTF-8", "numeric")))
        CCDirector:sharedDirector():runWithScene(CCScene:create())
    )");
    std::ofstream(dir / "play.input") << "2 touch down 0 10.5 20.25\n3 touch move 0 11.75 21\n4 touch up 0 11.75 21\n";
    const fs::path profile = dir / "run.json";
    const fs::path recording = dir / "recorded.input";
    const ChildRun ran = run({game.string(), "--headless", "--dev", "--size", "48x64", "--frames", "6", "--input",
                              (dir / "play.input").string(), "--record", recording.string(), "--profile",
                              profile.string()},
                             {"LOCPATH=" + locales.string()});
    ASSERT_EQ(ran.status, 0) << ran.output;
    ASSERT_NE(ran.output.find("locale: de_DE.UTF-8\n"), std::string::npos) << "the locale was not set:\n"
                                                                               << ran.output;
    // Every number of the profile is JSON's: digits with a point, never a comma.
    const std::string trace = readFile(profile);
    for (const char* key : {"\"ts\":", "\"dur\":", "\"draw calls\":", "\"quads\":"}) {
        SCOPED_TRACE(key);
        size_t count = 0;
        for (size_t at = trace.find(key); at != std::string::npos; at = trace.find(key, at + 1)) {
            const size_t start = at + std::strlen(key);
            const size_t end = trace.find_first_not_of("0123456789.", start);
            ASSERT_NE(end, start) << trace.substr(at, 80);
            // After the number comes the next key or the object's end, not more digits.
            const bool nextKey = trace.compare(end, 2, ",\"") == 0 || trace[end] == '}';
            EXPECT_TRUE(nextKey) << trace.substr(at, 80);
            ++count;
        }
        EXPECT_GT(count, 0u);
    }
    const std::string recorded = readFile(recording);
    EXPECT_NE(recorded.find("touch down 0 10.5 20.25\n"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("touch move 0 11.75 21\n"), std::string::npos) << recorded;
    const ChildRun replayed = run({game.string(), "--headless", "--size", "48x64", "--frames", "6", "--input",
                                   recording.string()});
    EXPECT_EQ(replayed.status, 0) << replayed.output;
}

// A crash report the disk does not take: a crash folder the player may not write, or a
// report cut short (a file size limit here, where a full disk stops it the same way).
// The run says so, at its start for the folder and at the crash for the cut report; it
// said a report was written, naming a file that was not there or held only its start.
TEST_F(DevelopmentLoopBadInput, ACrashReportThatCannotBeWrittenIsNotSaidToBe) {
    const std::string main = R"(
        local ffi = require("ffi")
        ffi.cdef("void lua_settop(void* L, int idx);")
        -- The log's last lines go into the report: more than the file may take.
        for i = 1, 100 do CCLuaLog(string.rep("log line " .. i .. " ", 10)) end
        CCDirector:sharedDirector():runWithScene(CCScene:create())
        local frames = 0
        CCDirector:sharedDirector():getScheduler():scheduleScriptFunc(function()
            frames = frames + 1
            if frames == 3 then ffi.C.lua_settop(ffi.cast("void*", 16), 0) end
        end, 0, false)
    )";
    const std::vector<std::string> args = {"--headless", "--size", "48x64", "--frames", "10"};

    // A folder it may not write.
    OtherUserRun user;
    ASSERT_FALSE(user.root.empty());
    std::ofstream(user.game / "script/Main.lua") << main;
    const fs::path readOnlyCrashes = user.state / "game-client/game/crashes";
    fs::create_directories(readOnlyCrashes);
    fs::permissions(user.state / "game-client/game", fs::perms::all);
    fs::permissions(readOnlyCrashes, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    std::vector<std::string> userArgs = {user.game.string()};
    userArgs.insert(userArgs.end(), args.begin(), args.end());
    const ChildRun readOnly = user.run(userArgs, {crashingRunAsanOptions()});
    EXPECT_EQ(readOnly.status, -1) << readOnly.output;
    EXPECT_NE(readOnly.output.find("game: no crash reports for this run: the crash report folder " +
                                   readOnlyCrashes.string() + "/ cannot be written: " +
                                   std::make_error_code(std::errc::permission_denied).message() + "\n"),
              std::string::npos)
        << readOnly.output;
    EXPECT_EQ(readOnly.output.find("a report was written"), std::string::npos) << readOnly.output;
    EXPECT_TRUE(fs::is_empty(readOnlyCrashes));

    // A report cut short. The run's output goes through a pipe, which the limit leaves
    // alone; the signal a process gets at the limit is ignored, so the write fails.
    writeMain(main);
    std::vector<std::string> limited = {"-c", "(trap '' XFSZ; ulimit -f 4; exec \"$0\" \"$@\") 2>&1 | cat",
                                        GAME_EXECUTABLE, game.string()};
    limited.insert(limited.end(), args.begin(), args.end());
    const ChildRun cut =
        runCapturingOutput("/bin/bash", limited, {crashingRunAsanOptions(), "XDG_STATE_HOME=" + state.string()});
    const fs::path crashes = state / "game-client/game/crashes";
    EXPECT_NE(cut.output.find("engine: the client crashed; its report was written only in part to " +
                              crashes.string() + "/crash-"),
              std::string::npos)
        << cut.output;
    EXPECT_NE(cut.output.find(": " + std::string(std::strerror(EFBIG)) + "\n"), std::string::npos) << cut.output;
    EXPECT_EQ(cut.output.find("a report was written"), std::string::npos) << cut.output;
    const std::vector<fs::path> reports = crashReportsIn(crashes);
    ASSERT_EQ(reports.size(), 1u) << cut.output;
    EXPECT_EQ(readFile(reports[0]).rfind("The game client crashed: signal 11", 0), 0u);
}

// What a run under --watch writes into its game's folder (an input file's screenshot,
// a reference picture written with --update-references) is no save of the developer's:
// it restarts nothing, and the input plays on against the game it started. Each such
// picture restarted the game, whose scripts started over in the middle of the input.
// So does the file a picture is written into first, also for a name so long that the
// file's name holds only its start, and a reference that is a symbolic link to a file
// of the folder not written yet, written where it leads.
TEST_F(DevelopmentLoopBadInput, WhatTheRunWritesIntoTheGameFolderRestartsNothing) {
    writeMain(R"(
        CCDirector:sharedDirector():runWithScene(CCScene:create())
        print("started")
        local frames = 0
        CCDirector:sharedDirector():getScheduler():scheduleScriptFunc(function()
            frames = frames + 1
            if frames == 30 then print("frame 30 since the start") end
        end, 0, false)
    )");
    fs::create_directories(game / "tests");
    const std::string longName = std::string(250, 'l') + ".png";  // NAME_MAX is 255
    std::ofstream(dir / "play.input") << "2 screenshot " << (game / "tests/shot.png").string() << "\n"
                                      << "3 expect screenshot " << (game / "tests/reference.png").string() << "\n"
                                      << "4 screenshot " << (game / "tests" / longName).string() << "\n"
                                      << "5 expect screenshot " << (game / "tests/linked.png").string() << "\n";
    fs::create_directories(game / "tests/kept");
    fs::create_symlink("kept/linked.png", game / "tests/linked.png");
    RunningGame running(GAME_EXECUTABLE,
                        {game.string(), "--headless", "--realtime", "--watch", "--size", "48x64", "--input",
                         (dir / "play.input").string(), "--update-references"},
                        {"XDG_STATE_HOME=" + state.string()}, dir / "output.txt");
    ASSERT_TRUE(running.waitFor("frame 30 since the start")) << running.output();
    EXPECT_TRUE(fs::exists(game / "tests/shot.png"));
    EXPECT_TRUE(fs::exists(game / "tests/reference.png"));
    EXPECT_TRUE(fs::exists(game / "tests" / longName));
    EXPECT_TRUE(fs::exists(game / "tests/kept/linked.png"));
    EXPECT_EQ(running.output().find("restarting the game"), std::string::npos) << running.output();
    // A file the developer saves there restarts it.
    std::ofstream(game / "tests/notes.txt") << "saved\n";
    EXPECT_TRUE(running.waitFor("restarting the game (reload 1): tests/notes.txt changed")) << running.output();
    EXPECT_EQ(running.stop(), 0) << running.output();
}

// A restart names the file saved in one line of the log, whatever bytes its name holds:
// a line break in it (a file name may hold one) made a line of its own, which an
// expect line or a reader of the log took for the engine's ("[LUA ERROR] ..."), and a
// carriage return (macOS's "Icon\r") wrote the line over in a terminal.
TEST_F(DevelopmentLoopBadInput, ARestartNamesTheSavedFileInOneLine) {
    writeMain("CCDirector:sharedDirector():runWithScene(CCScene:create())\nprint('started')\n");
    RunningGame running(GAME_EXECUTABLE, {game.string(), "--headless", "--watch", "--size", "48x64"},
                        {"XDG_STATE_HOME=" + state.string()}, dir / "output.txt");
    ASSERT_TRUE(running.waitFor("started")) << running.output();
    whileStopped(running, [&] { std::ofstream(game / "notes\n[LUA ERROR] fake.lua") << "saved\n"; });
    ASSERT_TRUE(running.waitFor("started", 2)) << running.output();
    whileStopped(running, [&] { std::ofstream(game / "Icon\r") << "saved\n"; });
    ASSERT_TRUE(running.waitFor("started", 3)) << running.output();
    EXPECT_EQ(running.stop(), 0) << running.output();
    const std::string output = running.output();
    EXPECT_NE(output.find("restarting the game (reload 1): notes?[LUA ERROR] fake.lua changed\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("restarting the game (reload 2): Icon? changed\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("\n[LUA ERROR]"), std::string::npos) << output;
    EXPECT_EQ(output.find('\r'), std::string::npos) << output;
}

// A crash during a run that records (--record FILE) leaves the recording so far
// as the report's input. The next run that records into the same file starts it
// anew, and the report's input stays as it was: it was the recording's own file
// (a second name of it), emptied by that run.
TEST_F(DevelopmentLoopBadInput, ACrashReportsInputOutlivesTheNextRecording) {
    writeMain(R"(
        local ffi = require("ffi")
        ffi.cdef("void lua_settop(void* L, int idx);")
        local scene = CCScene:create()
        local layer = CCLayer:create()
        layer:registerScriptKeypadHandler(function() ffi.C.lua_settop(ffi.cast("void*", 16), 0) end)
        layer:setKeypadEnabled(true)
        scene:addChild(layer)
        CCDirector:sharedDirector():runWithScene(scene)
    )");
    std::ofstream(dir / "crash.input") << "3 key back\n";
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::vector<std::string> env = {std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                                          ":handle_segv=0:handle_abort=0"};
    const fs::path recording = dir / "play.input";
    const ChildRun crashed = run({game.string(), "--headless", "--size", "48x64", "--input",
                                  (dir / "crash.input").string(), "--record", recording.string()},
                                 env);
    ASSERT_EQ(crashed.status, -1) << crashed.output;
    fs::path input;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(state / "game-client/game/crashes", ec)) {
        if (entry.path().extension() == ".input" && entry.path().filename().string().rfind("crash-", 0) == 0) {
            input = entry.path();
        }
    }
    ASSERT_FALSE(input.empty()) << crashed.output;
    const std::string saved = readFile(input);
    ASSERT_NE(saved.find("3 key back"), std::string::npos) << saved;

    const ChildRun next = run({game.string(), "--headless", "--size", "48x64", "--frames", "1", "--record",
                               recording.string()});
    ASSERT_EQ(next.status, 0) << next.output;
    EXPECT_EQ(readFile(recording).find("key back"), std::string::npos);
    EXPECT_EQ(readFile(input), saved);
}

// A restart under --watch reads script/Main.lua from the game's folder, as the
// first start does, and looks files up in the search paths a start has: the paths
// the run before set go with it. An update folder it put in front (holding a
// script/Main.lua of its own, as an update may) ran in place of the saved script.
TEST_F(DevelopmentLoopBadInput, ARestartLooksFilesUpAsAFirstStartDoes) {
    const fs::path data = dir / "data";
    fs::create_directories(data / "game-client/game/update/script");
    std::ofstream(data / "game-client/game/update/script/Main.lua") << "print('the update\\'s Main.lua ran')\n";
    fs::create_directories(game / "res");
    std::ofstream(game / "res/only-in-res.txt") << "x";
    writeMain(R"(
        local files = CCFileUtils:sharedFileUtils()
        print("the game's Main.lua ran, res found: " ..
              tostring(files:fullPathForFilename("only-in-res.txt") ~= "only-in-res.txt"))
        VersionUpdate:create():setFirstSearchPath(files:getWritablePath() .. "update/")
        files:addSearchPath("res")
        CCDirector:sharedDirector():runWithScene(CCScene:create())
    )");
    RunningGame running(GAME_EXECUTABLE, {game.string(), "--headless", "--watch", "--size", "48x64"},
                        {"XDG_STATE_HOME=" + state.string(), "XDG_DATA_HOME=" + data.string()}, dir / "output.txt");
    ASSERT_TRUE(running.waitFor("the game's Main.lua ran, res found: false")) << running.output();
    std::ofstream(game / "saved.txt") << "saved\n";
    ASSERT_TRUE(running.waitFor("restarting the game (reload 1)")) << running.output();
    EXPECT_TRUE(running.waitFor("the game's Main.lua ran, res found: false", 2)) << running.output();
    EXPECT_EQ(running.output().find("the update's Main.lua ran"), std::string::npos) << running.output();
    EXPECT_EQ(running.stop(), 0) << running.output();
}

// What a run set on the director, its scheduler, the touches, the view, the
// textures and the menu's font items is not the restart's: it starts as the first start did. A game saved while paused
// (its pause menu) restarted paused, with no scheduled function ever called, and
// a notification node of the closed script state stayed drawn over the new game;
// a pixel format set for the textures loaded the restart's colour images as A8,
// and font items were made in the last run's font.
TEST_F(DevelopmentLoopBadInput, ARestartStartsTheDirectorAsAFirstStartDoes) {
    writeMain(R"(
        local d = CCDirector:sharedDirector()
        local size = d:getWinSize()
        print(string.format("state: paused %s time scale %g interval %g projection %d stats %s touches %s " ..
                            "notification node %s content scale %g design %gx%g pixel format %d menu font %s %d",
                            tostring(d:isPaused()), d:getScheduler():getTimeScale(), d:getAnimationInterval(),
                            d:getProjection(), tostring(d:isDisplayStats()),
                            tostring(d:getTouchDispatcher():isDispatchEvents()),
                            tostring(d:getNotificationNode() ~= nil), d:getContentScaleFactor(), size.width,
                            size.height, CCTexture2D:defaultAlphaPixelFormat(), CCMenuItemFont:fontName(),
                            CCMenuItemFont:fontSize()))
        d:runWithScene(CCScene:create())
        -- What a game may change while it runs.
        d:pause()
        d:getScheduler():setTimeScale(0)
        CommonApi:setAnimationInterval(1)
        d:setProjection(kCCDirectorProjection2D)
        d:setDisplayStats(true)
        d:getTouchDispatcher():setDispatchEvents(false)
        local node = CCNode:create()
        node:registerScriptHandler(function() end)
        d:setNotificationNode(node)
        d:setContentScaleFactor(2)
        d:getOpenGLView():setDesignResolutionSize(100, 100, kResolutionShowAll)
        CCTexture2D:setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_A8)
        CCMenuItemFont:setFontName("Courier")
        CCMenuItemFont:setFontSize(48)
    )");
    RunningGame running(GAME_EXECUTABLE, {game.string(), "--headless", "--watch", "--size", "48x64"},
                        {"XDG_STATE_HOME=" + state.string()}, dir / "output.txt");
    ASSERT_TRUE(running.waitFor("state: ")) << running.output();
    std::ofstream(game / "saved.txt") << "saved\n";
    ASSERT_TRUE(running.waitFor("state: ", 2)) << running.output();
    const std::string output = running.output();
    auto stateLine = [&](size_t from) {
        const size_t at = output.find("state: ", from);
        return output.substr(at, output.find('\n', at) - at);
    };
    const std::string first = stateLine(0);
    EXPECT_EQ(stateLine(output.find("restarting the game")), first) << output;
    EXPECT_NE(first.find("paused false time scale 1 "), std::string::npos) << first;
    EXPECT_EQ(running.stop(), 0) << running.output();
    EXPECT_EQ(running.output().find("LeakSanitizer"), std::string::npos) << running.output();
}

// A run records its input for a crash report beside the reports, and drops it when
// it ends. One killed (kill -9, a closed terminal) cannot: the next start drops
// what such runs left, and keeps the input of a run still going. Each killed run
// left its whole input there for good.
TEST_F(DevelopmentLoopBadInput, InputLeftByAKilledRunIsDroppedAtTheNextStart) {
    writeMain("CCDirector:sharedDirector():runWithScene(CCScene:create())\nprint('started')\n");
    const fs::path crashes = state / "game-client/game/crashes";
    auto runInputs = [&] {
        std::set<std::string> found;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(crashes, ec)) {
            if (entry.path().filename().string().rfind(".run-", 0) == 0) found.insert(entry.path().filename());
        }
        return found;
    };
    const std::vector<std::string> args = {game.string(), "--headless", "--realtime", "--dev", "--size", "48x64"};
    const std::vector<std::string> env = {"XDG_STATE_HOME=" + state.string()};
    RunningGame killed(GAME_EXECUTABLE, args, env, dir / "killed.txt");
    ASSERT_TRUE(killed.waitFor("started")) << killed.output();
    killed.stop(SIGKILL);
    ASSERT_EQ(runInputs().size(), 1u);

    RunningGame going(GAME_EXECUTABLE, args, env, dir / "going.txt");
    ASSERT_TRUE(going.waitFor("started")) << going.output();
    const std::set<std::string> whileGoing = runInputs();
    EXPECT_EQ(whileGoing.size(), 1u);  // the killed run's is gone, the going run's is there

    const ChildRun next = run({game.string(), "--headless", "--size", "48x64", "--frames", "1"});
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_EQ(runInputs(), whileGoing);
    EXPECT_EQ(going.stop(), 0) << going.output();
    EXPECT_TRUE(runInputs().empty());
}

// The input a killed run left, named with a number that another process (here this
// test's) has taken since: it is no run's, and the next start drops it. It was kept
// while any process had that number, which processes get again.
TEST_F(DevelopmentLoopBadInput, InputLeftByAKilledRunWhoseNumberIsTakenAgainIsDropped) {
    writeMain("CCDirector:sharedDirector():runWithScene(CCScene:create())\nprint('started')\n");
    const fs::path crashes = state / "game-client/game/crashes";
    const std::vector<std::string> env = {"XDG_STATE_HOME=" + state.string()};
    RunningGame killed(GAME_EXECUTABLE, {game.string(), "--headless", "--realtime", "--dev", "--size", "48x64"}, env,
                       dir / "killed.txt");
    ASSERT_TRUE(killed.waitFor("started")) << killed.output();
    const fs::path left = crashes / (".run-" + std::to_string(killed.pid()) + ".input");
    killed.stop(SIGKILL);
    ASSERT_TRUE(fs::exists(left));
    const fs::path taken = crashes / (".run-" + std::to_string(getpid()) + ".input");
    fs::rename(left, taken);

    const ChildRun next = run({game.string(), "--headless", "--size", "48x64", "--frames", "1"});
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_FALSE(fs::exists(taken));
}

// A scene's exit handler that schedules (a function, a node's update) while the
// scenes end, at a restart or at the end of the run: what it schedules goes with
// the scenes. At the end of a run it leaked; at a restart the scheduler went on
// calling the closed script state's function every frame (a profile shows each
// call as a "script function" it cannot name).
TEST_F(DevelopmentLoopBadInput, WhatAnExitHandlerSchedulesEndsWithTheScenes) {
    writeMain(R"(
        local d = CCDirector:sharedDirector()
        local scene = CCScene:create()
        scene:registerScriptHandler(function(event)
            if event ~= "exit" then return end
            local node = CCNode:create()
            node:scheduleUpdateWithPriorityLua(function() end, 0)
            d:getScheduler():scheduleScriptFunc(function() end, 0, false)
        end)
        d:runWithScene(scene)
        local ticks = 0
        d:getScheduler():scheduleScriptFunc(function()
            ticks = ticks + 1
            if ticks == 5 then print("ticked 5 times") end
        end, 0, false)
    )");
    const ChildRun ended = run({game.string(), "--headless", "--size", "48x64", "--frames", "3"});
    EXPECT_EQ(ended.status, 0) << ended.output;
    EXPECT_EQ(ended.output.find("LeakSanitizer"), std::string::npos) << ended.output;

    const fs::path profile = dir / "run.json";
    RunningGame running(GAME_EXECUTABLE,
                        {game.string(), "--headless", "--watch", "--size", "48x64", "--profile", profile.string()},
                        {"XDG_STATE_HOME=" + state.string()}, dir / "output.txt");
    ASSERT_TRUE(running.waitFor("ticked 5 times")) << running.output();
    std::ofstream(game / "saved.txt") << "saved\n";
    ASSERT_TRUE(running.waitFor("ticked 5 times", 2)) << running.output();
    EXPECT_EQ(running.stop(), 0) << running.output();
    EXPECT_EQ(running.output().find("LeakSanitizer"), std::string::npos) << running.output();
    const std::string trace = readFile(profile);
    EXPECT_NE(trace.find("\"name\":\"script/Main.lua:12\""), std::string::npos);
    EXPECT_EQ(trace.find("\"name\":\"script function\""), std::string::npos);
}

}  // namespace
