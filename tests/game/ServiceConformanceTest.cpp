// ServiceConformanceTest.cpp: the game's network services give the answers
// their callers are promised, against real peers on 127.0.0.1: the server
// addresses a connect understands, the heartbeat's pace while a script keeps
// touching its interval, and the download's progress figure part-way.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "DownloadFixture.h"
#include "GameServerPeer.h"
#include "HttpTestServer.h"
#include "SocketFixture.h"
#include "UpdateTestSupport.h"
#include "ZipWriter.h"
#include "base/CCArray.h"
#include "network/Request.h"
#include "network/SocketConnection.h"
#include "update/VersionUpdate.h"

namespace {

using namespace std::chrono_literals;
typedef std::chrono::steady_clock Clock;

class ConnectConformanceTest : public SocketFixture {};

// A dotted address may end with white space and whatever follows it, as an
// address taken from a line of a text (a server list, a version text) does;
// the address itself must still be the whole dotted text before it.
TEST_F(ConnectConformanceTest, ADottedAddressMayEndAtWhiteSpace) {
    struct Case {
        const char* name;
        std::string address;
        signed char state;
    };
    const Case cases[] = {
        {"a line's end", "127.0.0.1\n", kConnectSuccess},
        {"a line's end with a carriage return", "127.0.0.1\r\n", kConnectSuccess},
        {"a space", "127.0.0.1 ", kConnectSuccess},
        {"a tab and a comment", "127.0.0.1\t# the game server", kConnectSuccess},
        {"white space first", " 127.0.0.1", kConnectFail},
        {"a letter after the address", "127.0.0.1x", kConnectFail},
        {"a fifth part", "127.0.0.1.5 ", kConnectFail},
    };
    GameServerPeer peer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connection()->connect(c.address.c_str(), peer.port());
        EXPECT_TRUE(waitUntil([&] {
            const signed char state = connection()->getSocketState();
            return state == kConnectSuccess || state == kConnectFail || state == kSocketFail;
        }));
        EXPECT_EQ(connection()->getSocketState(), c.state);
        if (connection()->getSocketState() == kConnectSuccess) {
            EXPECT_TRUE(peer.accept());
        }
    }
}

// Requests and a heartbeat queued before the first connect, and after a
// connect that failed, wait in the queue and leave in order, one a cycle,
// once a connect succeeds.
TEST_F(ConnectConformanceTest, RequestsQueuedWhileNotConnectedLeaveOnceConnected) {
    Request* beat = connection()->getHeartBeat();
    beat->setPosition(4);
    beat->writeInt(7);
    Request* first = makeRequest(1);
    Request* second = makeRequest(2);
    connection()->send(first);
    connection()->startHeartBeat(true);
    connection()->connect("127.0.0.1", closedLoopbackPort());
    ASSERT_TRUE(waitUntil([&] { return connection()->getSocketState() == kConnectFail; }));
    connection()->send(second);
    EXPECT_EQ(connection()->getAllRequest()->count(), 3u);

    GameServerPeer peer;
    connectTo(peer);
    for (int value : {1, 7, 2}) {
        EXPECT_EQ(peer.readFrame(), GameServerPeer::frame(std::string("\0\0\0", 3) + char(value)));
    }
    EXPECT_TRUE(waitUntil([&] { return connection()->getAllRequest()->count() == 0; }));
    first->release();
    second->release();
}

class HeartBeatConformanceTest : public SocketFixture {};

// The interval only says how long after the last beat the next one is due.
// A script that sets it again while beats run (every frame, or on each visit
// to a scene) keeps them going; a beat must not wait for the calls to stop,
// or the server drops a connection that looks idle.
TEST_F(HeartBeatConformanceTest, SettingTheIntervalAgainDoesNotHoldBeatsBack) {
    GameServerPeer peer;
    connectTo(peer);
    Request* beat = connection()->getHeartBeat();
    beat->setPosition(4);
    beat->writeInt(99);
    const std::string beatFrame = GameServerPeer::frame(std::string("\0\0\0\x63", 4));

    struct Case {
        const char* name;
        long first;
        long again;
    };
    // The same value, and a shorter one: both are due as soon as that long
    // has passed since the last beat.
    const Case cases[] = {{"the same interval", 300, 300}, {"a shorter interval", 900, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connection()->setHeartBeatInterval(c.first);
        ASSERT_EQ(peer.readFrame(), beatFrame);
        // One beat may have been queued before the first call below; a
        // second one shows that beats go on. The limit only guards beats that
        // never come: with a 300 ms interval one is due every cycle or two.
        const auto giveUp = Clock::now() + 20s;
        int beats = 0;
        while (beats < 2 && Clock::now() < giveUp) {
            connection()->setHeartBeatInterval(c.again);
            const std::string got = peer.readFrame(50ms);
            if (!got.empty()) {
                EXPECT_EQ(got, beatFrame);
                ++beats;
            }
        }
        EXPECT_EQ(beats, 2) << "beats stopped while the interval was set again every 50 ms";
        connection()->setHeartBeatInterval(SocketConnection::kNoHeartBeat);
        // A beat queued as the interval was turned off may still come.
        peer.readFrame(1200ms);
    }
}

class ProgressConformanceTest : public DownloadFixture {};

// The progress byte is the received share of the total as the scripts have
// always shown it: received / total * 100 in doubles, cut to an integer, so
// 29 of 100 bytes read 28 (0.29 * 100 is 28.999...). Each case holds the body
// at a point until the client has reported it.
TEST_F(ProgressConformanceTest, PartWayProgressIsTheShareTimesOneHundredCut) {
    struct Case {
        size_t size;
        size_t at;
        int progress;
    };
    const Case cases[] = {{100, 29, 28}, {100, 58, 57}, {300, 87, 28}, {300, 150, 50}, {7, 3, 42}};
    HttpTestServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at << " of " << c.size);
        ASSERT_TRUE(writeFile(m_file, ""));
        const std::string path = "/p" + std::to_string(c.size) + "-" + std::to_string(c.at);
        const std::string body = remoteFile(c.size);
        server.setFile(path, body);
        std::atomic<int> seen{-1};
        VersionUpdate* update = m_update;
        server.setBodyHook(path, c.at, [&seen, update] {
            // The limits only guard a client that never reports.
            const auto giveUp = std::chrono::steady_clock::now() + 20s;
            while (update->getProgress() == 0 && std::chrono::steady_clock::now() < giveUp) {
                std::this_thread::sleep_for(2ms);
            }
            // The bytes came in one piece on the loopback; a later report of
            // the same bytes gives the same figure.
            std::this_thread::sleep_for(100ms);
            seen = update->getProgress();
        });
        m_update->downloadAssertFile(server.url(path).c_str(), 5, m_file.c_str(), nullptr);
        EXPECT_EQ(finish(), kUpdateSuccess);
        EXPECT_EQ(seen, c.progress);
        EXPECT_EQ(m_update->getProgress(), 100);
        EXPECT_EQ(readFile(m_file), body);
    }
}

}  // namespace
