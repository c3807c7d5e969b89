// DevelopmentLoopRestartTest.cpp: what a restart under --watch hands the new run
// of the game's native services (the server connection, the hot-update client,
// the reply queue, the intro movie): what a first start hands it, whatever the
// run before left them doing.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DevelopmentLoopFixture.h"
#include "MovieFixture.h"
#include "game/GameServerPeer.h"
#include "game/HttpTestServer.h"
#include "support/RunningGame.h"

using namespace devloop_test;

namespace {

// Prints, as "services: ...", what the scripts see of each service.
const char* const kReport = R"(
    local update = VersionUpdate:create()
    print(string.format("services: socket %d responses %d update %d progress %d replies %d video %d",
                        SocketConnection:getSocketState(), SocketConnection:getAllResponse():count(),
                        update:getState(), update:getProgress(), CommonApi:getAsyncResponse():count(),
                        CommonApi:getVideoState()))
    CCDirector:sharedDirector():runWithScene(CCScene:create())
)";

// What a first start reports.
const char* const kFreshStart = "services: socket 0 responses 0 update 0 progress 0 replies 0 video 0";

// Whether the process holds a file of this name open.
bool holdsOpen(pid_t pid, const std::string& name) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code link;
        if (fs::read_symlink(entry.path(), link).filename() == name) return true;
    }
    return false;
}

class DevelopmentLoopRestart : public DevelopmentLoopFixture {
protected:
    // Starts the game watched, with Main.lua reporting and then running `then`.
    void start(const std::string& then) {
        writeMain(std::string(kReport) + then);
        running = std::make_unique<RunningGame>(
            GAME_EXECUTABLE, std::vector<std::string>{game.string(), "--headless", "--watch", "--size", "48x64"},
            std::vector<std::string>{"XDG_STATE_HOME=" + state.string(), "XDG_DATA_HOME=" + (dir / "data").string()},
            dir / "output.txt");
    }

    // Saves a Main.lua that reports and then runs `then`, and returns what the
    // restarted run reported.
    std::string restart(const std::string& then = "") {
        const fs::path temporary = game / "script/Main.lua.saving";
        // The game is stopped meanwhile: on a loaded machine it could restart between
        // the two steps and run the old Main.lua again as reload 1.
        if (::kill(running->pid(), SIGSTOP) != 0) return "";
        std::ofstream(temporary) << kReport << then;
        fs::rename(temporary, game / "script/Main.lua");
        if (::kill(running->pid(), SIGCONT) != 0) return "";
        if (!running->waitFor("restarting the game (reload 1)") || !running->waitFor("services: ", 2)) return "";
        const std::string output = running->output();
        const size_t at = output.find("services: ", output.find("restarting the game"));
        return output.substr(at, output.find('\n', at) - at);
    }

    std::unique_ptr<RunningGame> running;
};

// A run connected to its server, with a heartbeat and a reply not yet read:
// the restart closes the connection, so the heartbeat stops and the server
// sees the client go, and the new run starts unconnected with no replies. The
// new run saw the old connection (state 5) and its replies, and the old
// heartbeat went on.
TEST_F(DevelopmentLoopRestart, ARestartClosesTheServerConnection) {
    GameServerPeer server;
    start(R"(
        SocketConnection:create("127.0.0.1", )" + std::to_string(server.port()) + R"()
        local beat = SocketConnection:getHeartBeat()
        beat:setPosition(4)
        beat:writeInt(7)
        SocketConnection:setHeartBeatInterval(50)
        local told = false
        CCDirector:sharedDirector():getScheduler():scheduleScriptFunc(function()
            if not told and SocketConnection:getSocketState() == kConnectSuccess and
               SocketConnection:getAllResponse():count() == 1 then
                told = true
                print("connected, a reply waiting")
            end
        end, 0, false)
    )");
    ASSERT_TRUE(server.accept()) << running->output();
    ASSERT_TRUE(server.sendBytes(GameServerPeer::frame("hello")));
    ASSERT_TRUE(running->waitFor("connected, a reply waiting")) << running->output();
    // The heartbeat runs.
    EXPECT_EQ(server.readFrame(), GameServerPeer::frame(std::string("\0\0\0\7", 4)));

    EXPECT_EQ(restart(), kFreshStart) << running->output();
    EXPECT_TRUE(server.waitForClose(std::chrono::seconds(20))) << running->output();
    EXPECT_EQ(running->stop(), 0) << running->output();
    EXPECT_EQ(running->output().find("LeakSanitizer"), std::string::npos) << running->output();
}

// A run whose download hangs half-way (the server stops sending), with an
// update folder set: the restart stops the download rather than wait for it,
// and the new run's updater is as a first start's: idle, at 0 %, with no
// update folder to unpack into until it sets one. The new run saw the old
// download's state and progress, and its calls were refused while it ran.
TEST_F(DevelopmentLoopRestart, ARestartStopsTheUpdatersDownloadAndForgetsItsFolder) {
    HttpTestServer server;
    server.setFile("/package.zip", std::string(64 * 1024, 'z'));
    std::atomic<bool> sending{false};
    std::atomic<bool> release{false};
    // The server holds the body after its first kilobyte until the test lets it go
    // (or a minute and a half has passed: a guard against a hang only).
    server.setBodyHook("/package.zip", 1024, [&] {
        sending = true;
        for (int i = 0; i < 9000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    start(R"(
        local update = VersionUpdate:create()
        local files = CCFileUtils:sharedFileUtils()
        update:setFirstSearchPath(files:getWritablePath() .. "update/")
        update:downloadAssertFile(")" + server.url("/package.zip") + R"(", 0,
                                  files:getWritablePath() .. "package.zip", "")
    )");
    ASSERT_TRUE(running->waitFor("services: ")) << running->output();
    for (int i = 0; i < 6000 && !sending; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(sending);

    const std::string report = restart(R"(
        local update = VersionUpdate:create()
        update:uncompress("package.zip", "")
        print("unpacked without a folder: state " .. update:getState())
    )");
    release = true;
    EXPECT_EQ(report, kFreshStart) << running->output();
    EXPECT_TRUE(running->waitFor("unpacked without a folder: state 2")) << running->output();
    EXPECT_NE(running->output().find("uncompress refused: no first search path was set"), std::string::npos)
        << running->output();
    EXPECT_EQ(running->stop(), 0) << running->output();
    EXPECT_EQ(running->output().find("LeakSanitizer"), std::string::npos) << running->output();
}

// A run with a reply of the utility API not yet read and its intro movie still
// playing: the new run has no replies, and the movie is stopped, its file
// closed. The new run read the old run's replies as its own, and the movie
// stayed open, held by the closed run.
TEST_F(DevelopmentLoopRestart, ARestartDropsTheRepliesAndStopsTheMovie) {
    // Five minutes of movie: still playing at the restart however fast frames go.
    ASSERT_TRUE(writeTestMovie((game / "start.mp4").string(), 16, 16, std::vector<Rgb>(600, Rgb{200, 0, 0}), 2));
    start(R"(
        CommonApi:asyncRequest('{"type":10}')
        CommonApi:playVideo(0)
        print("a reply waiting, the movie playing")
    )");
    ASSERT_TRUE(running->waitFor("a reply waiting, the movie playing")) << running->output();
    ASSERT_TRUE(holdsOpen(running->pid(), "start.mp4"));

    EXPECT_EQ(restart(), kFreshStart) << running->output();
    EXPECT_FALSE(holdsOpen(running->pid(), "start.mp4"));
    EXPECT_EQ(running->stop(), 0) << running->output();
    EXPECT_EQ(running->output().find("LeakSanitizer"), std::string::npos) << running->output();
}

// A run whose movie ended (no movie file: it ends at once) and that saw it
// end: the new run, which plays none, reads the state of one not ended, as a
// first start does. It read the last run's end.
TEST_F(DevelopmentLoopRestart, AMovieThatEndedBeforeARestartIsNotTheNewRuns) {
    start(R"(
        CommonApi:playVideo(0)
        print("the movie ended: " .. CommonApi:getVideoState())
    )");
    ASSERT_TRUE(running->waitFor("the movie ended: 1")) << running->output();
    EXPECT_EQ(restart(), kFreshStart) << running->output();
    EXPECT_EQ(running->stop(), 0) << running->output();
}

// What a run set on the file look-ups that the scripts read back: the new run
// reads what a first start reads. It read the last run's missing-file notice
// setting.
TEST_F(DevelopmentLoopRestart, ARestartGivesTheFileLookUpSettingsOfAFirstStart) {
    const char* const report = R"(
        print("popup notify " .. tostring(CCFileUtils:sharedFileUtils():isPopupNotify()))
    )";
    start(std::string(report) + "CCFileUtils:sharedFileUtils():setPopupNotify(false)\n");
    ASSERT_TRUE(running->waitFor("popup notify true")) << running->output();
    restart(report);
    EXPECT_TRUE(running->waitFor("popup notify true", 2)) << running->output();
    EXPECT_EQ(running->output().find("popup notify false"), std::string::npos) << running->output();
    EXPECT_EQ(running->stop(), 0) << running->output();
}

}  // namespace
